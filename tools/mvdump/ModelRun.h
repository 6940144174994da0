// The model run that mvdump and mvhelp share: source files or a
// C++Builder project parsed with the add-in's own parsers into one model,
// the way a parse run of the add-in makes it (see mvdump.cpp).
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ProjectFile.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/IncludeFilesList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/source/CPPParser.h"
#include "core/source/ParserThread.h"
#include "core/source/PascalParser.h"
#include "core/util/FileTools.h"
#include "core/util/FileTypes.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "core/util/TextScan.h"
#include "vcl/SysUtils.h"
#include "win/FileIO.h"
#include "win/Paths.h"

namespace mvdump {

// The add-in's default for reading Pascal implementation parts.
constexpr bool kParseImplementation = false;
// Nested classes are walked at most this deep, as everywhere in the model.
constexpr int kMaxDepth = mirvane::model::kMaxNesting;

inline std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

inline bool IsAbsolute(const std::string& s) {
    return (!s.empty() && (s[0] == '/' || s[0] == '\\')) || (s.size() > 1 && s[1] == ':');
}

// The name on disk of a path, in the letter case the file system has.
inline std::string DiskName(const std::string& path) { return ExpandFileName(mirvane::HostPath(Slashes(path))); }

inline std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return Slashes(name);
    return Slashes(IncludeTrailingBackslash(Slashes(folder)) + name);
}

inline std::string IdentityOf(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// One file under all its names (links included), so that it is parsed once;
// its name when it cannot be looked at.
inline std::string FileIdentity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return path;
    return IdentityOf(st);
}

// A "." or ".." part: the name a path has after ExpandFileName may then be
// another file than the one the path itself leads to (links).
inline bool HasDotParts(const std::string& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const size_t n = end - start;
        if ((n == 1 || n == 2) && path.compare(start, n, std::string("..", n)) == 0) return true;
        if (end == path.size()) return false;
        start = end + 1;
    }
}

// What the disk said of a name: its DiskName and its FileIdentity.
struct TFileRecord {
    std::string Disk;
    std::string Identity;
};

// The run's look at the disk: each name is looked up once per run, with one
// stat where it exists as given, and answers what DiskName, FileIdentity
// and FileExists would; following the includes of a whole tree meets the
// same headers thousands of times. A name missing from its folder costs
// one stat and, once per folder, a read of the folder's names. The files
// are taken not to change while the dump runs.
class TFileTable {
public:
    // The record of a name met before, under this name or, for a relative
    // name, under its full name; nil when the disk has to be asked.
    const TFileRecord* Known(const std::string& name) {
        if (const auto it = FRecords.find(name); it != FRecords.end()) return &it->second;
        if (IsAbsolute(name) || Slashes(name) != name || HasDotParts(name)) return nullptr;
        const auto full = FRecords.find(Expanded(name));
        if (full == FRecords.end()) return nullptr;
        return &FRecords.try_emplace(name, full->second).first->second;
    }

    // The record of a name whose file was just opened as native, Info from
    // its fstat: no further look at the disk.
    const TFileRecord& Opened(const std::string& name, const std::string& native, const struct stat& Info) {
        return Keep(name, native, Info);
    }

    // DiskName and FileIdentity of the name.
    const TFileRecord& Look(const std::string& name) {
        if (const TFileRecord* known = Known(name)) return *known;
        const std::string native = mirvane::NativePath(Slashes(name));
        struct stat st {};
        if (!native.empty() && ::stat(native.c_str(), &st) == 0) return Keep(name, native, st);
        // Another letter case, a dangling link, or nothing there.
        TFileRecord& r = FRecords[name];
        r.Disk = DiskName(name);
        r.Identity = FileIdentity(r.Disk);
        return r;
    }

    // FileExists of the name.
    bool IsFile(const std::string& name) {
        if (const auto it = FIsFile.find(name); it != FIsFile.end()) return it->second;
        bool found = false;
        const std::string native = mirvane::NativePath(name);
        // A folder read before for a missing name answers the next misses
        // in it without a look at the disk: a tree's units look for their
        // includes in many folders that do not hold them.
        if (!native.empty() && KnownMissing(native)) {
            FIsFile.emplace(name, false);
            return false;
        }
        struct stat st {};
        const bool there = !native.empty() && ::stat(native.c_str(), &st) == 0;
        const bool missing = !native.empty() && !there && errno == ENOENT;
        std::string other;  // the one name of the folder in another case
        if (there && !S_ISDIR(st.st_mode)) {
            found = true;
            if (!FRecords.count(name) && Slashes(name) == name) Keep(name, native, st);
        } else if (missing && !InAnyCase(native, &other)) {
            found = false;
        } else if (!other.empty() && ::stat(other.c_str(), &st) == 0) {
            // Named in another letter case (sources written on Windows):
            // the folder's one name of that spelling is the file, looked
            // at once.
            found = !S_ISDIR(st.st_mode);
            if (found && !FRecords.count(name) && Slashes(name) == name) Keep(name, other, st);
        } else {
            found = FileExists(name);
        }
        FIsFile.emplace(name, found);
        return found;
    }

private:
    // The record of a name whose native path exists as given, also kept
    // under its disk name when looking that up would give the same.
    const TFileRecord& Keep(const std::string& name, const std::string& native, const struct stat& st) {
        TFileRecord r;
        r.Disk = Expanded(native);
        r.Identity = HasDotParts(native) ? FileIdentity(r.Disk) : IdentityOf(st);
        if (r.Disk != name && !HasDotParts(native) && Slashes(r.Disk) == r.Disk && r.Disk[0] == '/')
            FRecords.try_emplace(r.Disk, r);
        return FRecords.insert_or_assign(name, std::move(r)).first->second;
    }

    // Whether the folder of a path that is not there as written may hold
    // its name in another letter case; true when that cannot be told from
    // the folder's names, so that FileExists decides. Other gets the path
    // of the folder's one name of that spelling, when it has just one.
    bool InAnyCase(const std::string& native, std::string* Other = nullptr) {
        return LeafIn(native, true, Other) != TLeaf::Missing;
    }

    // Whether a folder already read holds no name of the path's leaf in
    // any case; false when it was not read or the leaf cannot be told.
    bool KnownMissing(const std::string& native) { return LeafIn(native, false, nullptr) == TLeaf::Missing; }

    enum class TLeaf { Unknown, Missing, Found };
    // The path's leaf among its folder's names, the folder read first when
    // Read and it was not (Unknown where the names cannot tell); Other as
    // for InAnyCase.
    TLeaf LeafIn(const std::string& native, bool Read, std::string* Other) {
        if (!Read && FFolders.empty()) return TLeaf::Unknown;  // most runs read no folder
        const size_t slash = native.rfind('/');
        const std::string leaf = slash == std::string::npos ? native : native.substr(slash + 1);
        if (leaf.empty() || leaf == "." || leaf == "..") return TLeaf::Unknown;
        const std::string path = slash == std::string::npos ? "." : native.substr(0, std::max<size_t>(slash, 1));
        auto it = FFolders.find(path);
        if (it == FFolders.end()) {
            if (!Read) return TLeaf::Unknown;
            it = FFolders.try_emplace(path).first;
            if (DIR* d = ::opendir(path.c_str())) {
                it->second.Readable = true;
                while (const dirent* e = ::readdir(d)) {
                    const auto [name, first] = it->second.Names.try_emplace(AnsiUpperCase(e->d_name), e->d_name);
                    if (!first) name->second.clear();  // two spellings: the class library picks
                }
                ::closedir(d);
            }
        }
        const TFolderNames& folder = it->second;
        if (!folder.Readable) return TLeaf::Unknown;
        const auto name = folder.Names.find(AnsiUpperCase(leaf));
        if (name == folder.Names.end()) return TLeaf::Missing;
        if (Other && !name->second.empty() && name->second != leaf)
            *Other = native.substr(0, slash + 1) + name->second;
        return TLeaf::Found;
    }

    // ExpandFileName, the working folder asked once.
    std::string Expanded(const std::string& native) {
        if (native[0] == '/') return ExpandFileName(native);
        if (!FCurrentRead) {
            FCurrent = GetCurrentDir();
            FCurrentRead = true;
        }
        return ExpandFileName(FCurrent + "/" + native);
    }

    std::unordered_map<std::string, TFileRecord> FRecords;
    std::unordered_map<std::string, bool> FIsFile;
    // The names of each folder a missing name was looked for in, folded.
    struct TFolderNames {
        bool Readable = false;
        // Folded name to the name itself; empty where two fold alike.
        std::unordered_map<std::string, std::string> Names;
    };
    std::unordered_map<std::string, TFolderNames> FFolders;
    std::string FCurrent;
    bool FCurrentRead = false;
};

// The model, with the classes of one file at hand, so that what a parse
// added is looked at without a walk over the whole model.
class TDumpModel : public TClasslist {
public:
    using TCommonClassList::ClassesOfFile;
};

// A file named on the command line or by the project, as it is shown in
// messages.
struct TUnit {
    std::string Path;
    std::string Shown;
};

// Where one class of the model was declared in the run, in parse order.
struct TDeclarations {
    std::string Name;
    std::vector<std::pair<std::string, int32_t>> Where;  // file, line
};

struct Dump {
    TDumpModel Model;
    std::string Base;                    // paths are shown relative to it
    TStringList SearchPath;              // folders for included names, in order
    std::vector<TUnit> Units;
    std::set<std::string> Done;          // files parsed in the run, by FileIdentity
    TFileTable Files;
    std::vector<std::pair<std::string, std::string>> Errors;  // shown name, message
    bool Failed = false;
    std::string Program = "mvdump";      // names the messages
    std::unordered_map<const TClassDescription*, size_t> DeclarationIndex;
    std::vector<TDeclarations> Declarations;
    // Called after each unit of the run; may be empty.
    std::function<void()> AfterUnit;
    // The texts of the unit and of the include being read.
    TTextBuffer FUnitText, FIncludeText;
    // Folder and include name to the file found, nil for none; the records
    // live in Files.
    std::unordered_map<std::string, const TFileRecord*> FResolved;

    std::string Shown(const std::string& full) const {
        const std::string base = IncludeTrailingBackslash(Base);
        if (!Base.empty() && full.compare(0, base.size(), base) == 0) return full.substr(base.size());
        return full;
    }

    void Fail(const std::string& shown, const std::string& message) {
        std::cerr << Program << ": " << shown << ": " << message << "\n";
        Errors.emplace_back(shown, message);
        Failed = true;
    }

    // Why the class library's open of a file fails: the system's reason.
    static std::string OpenFailure(const std::string& full) {
        const int fd = ::open(mirvane::HostPath(full).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return mirvane::SystemErrorText(errno);
        ::close(fd);
        return mirvane::SystemErrorText(EIO);
    }

    // The file's text, or false with the reason.
    static bool Load(const std::string& full, std::string& text, std::string& reason) {
        struct stat st {};
        return Loaded(ReadWholeFile(full, text, st), st, full, text, reason);
    }

    // The same into a buffer that keeps its size.
    static bool Load(const std::string& full, TTextBuffer& text, std::string& reason) {
        struct stat st {};
        const TWholeFileRead read = ReadWholeFileInto(full, text, st);
        if (read == TWholeFileRead::Read) return true;
        std::string whole;
        if (!Loaded(read, st, full, whole, reason)) return false;
        text.Assign(whole);
        return true;
    }

    // What a direct read of the file came to (st as it left it), and where
    // it failed, the class library's open, or the reason.
    static bool Loaded(TWholeFileRead read, const struct stat& st, const std::string& full, std::string& text,
                       std::string& reason) {
        switch (read) {
            case TWholeFileRead::Read: return true;
            case TWholeFileRead::Folder: reason = "is a folder, not a file"; return false;
            case TWholeFileRead::NotRead: break;
        }
        // A pipe, device or socket: nothing to read a text from.
        if (st.st_mode != 0 && !S_ISREG(st.st_mode)) {
            reason = "is not a regular file";
            return false;
        }
        // Not there as named: the class library's open
        // finds it in another letter case or says why it cannot.
        if (DirectoryExists(full)) {
            reason = "is a folder, not a file";
            return false;
        }
        try {
            TSharedLoadMemoryStream stream;
            stream.LoadFromFile(full);
            text.assign(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
            return true;
        } catch (const Exception& e) {
            reason = e.Message();
            // The class library names the file only: the system's reason
            // comes from an open of the same name.
            if (reason == Format(mirvane::msg::SFOpenError, full)) reason += ": " + OpenFailure(full);
        } catch (const std::exception& e) {
            reason = e.what();
        }
        return false;
    }

    // A C++Builder project: the project source and those of the files it
    // lists that are sources, with the include path of its options.
    void AddProject(const std::string& name) {
        const std::string full = DiskName(name);
        std::string text, reason;
        if (!Load(full, text, reason)) {
            Fail(name, "cannot be read: " + reason);
            return;
        }
        const std::string folder = ExtractFilePath(full);
        for (const std::string& entry : mvdump::ProjectIncludePath(text))
            SearchPath.Add(IsAbsolute(entry) ? Slashes(entry) : Join(folder, entry));

        const std::string sourcePath = Join(folder, mvdump::ProjectSourceName(text, full));
        std::string sourceText;
        if (!Load(DiskName(sourcePath), sourceText, reason)) {
            Fail(Shown(DiskName(sourcePath)), "project source cannot be read: " + reason);
            return;
        }
        Units.push_back({sourcePath, Shown(DiskName(sourcePath))});
        for (const std::string& unit : mvdump::ProjectUnits(sourceText)) {
            // A project lists files of any type; only sources are parsed.
            if (!IsParsableSourceFile(unit)) continue;
            Units.push_back({Join(folder, unit), Slashes(unit)});
        }
    }

    // The command line's files and projects: paths are shown relative to
    // a lone project's folder, else to the working folder.
    void AddInputs(const std::vector<std::string>& names) {
        const bool project = names.size() == 1 && UpperCase(ExtractFileExt(names[0])) == ".BPR";
        Base = project ? ExcludeTrailingBackslash(ExtractFilePath(DiskName(names[0])))
                       : ExcludeTrailingBackslash(GetCurrentDir());
        for (const std::string& n : names) {
            if (UpperCase(ExtractFileExt(n)) == ".BPR")
                AddProject(n);
            else
                Units.push_back({n, n});
        }
    }

    // The run: everything stale, each unit marked and parsed with its
    // includes, then the sweep of what no file declared again.
    void Run() {
        Model.MarkFile("", 0);
        for (const TUnit& unit : Units) {
            TTextBuffer& text = FUnitText;
            TFileRecord file;
            // Listed twice, or included by a unit before it: parsed already.
            if (!ReadUnit(unit, file, text)) continue;
            const std::string& full = file.Disk;
            Model.MarkFile(full, 0);
            TStringList exclusive;
            Model.Includes->GetExclusiveEntries(full, &exclusive);
            for (int i = 0; i < exclusive.Count(); ++i) Model.MarkFile(exclusive.Strings(i), 0);
            ParseUnit(full, file.Identity, text);
            if (AfterUnit) AfterUnit();
        }
        Model.DeleteMarked(0, "");
        ReportRedeclarations();
    }

    // The unit's record and text; false when it was parsed already or
    // cannot be read (reported). A unit met for the first time is opened
    // as named, and what the open found names it: one look at the disk.
    bool ReadUnit(const TUnit& unit, TFileRecord& file, TTextBuffer& text) {
        const TFileRecord* known = Files.Known(unit.Path);
        if (!known) {
            const std::string native = mirvane::NativePath(Slashes(unit.Path));
            struct stat st {};
            if (!native.empty() &&
                ReadWholeFileInto(native, text, st) == TWholeFileRead::Read) {
                file = Files.Opened(unit.Path, native, st);
                return !Done.count(file.Identity);
            }
        }
        file = known ? *known : Files.Look(unit.Path);
        if (Done.count(file.Identity)) return false;
        std::string reason;
        if (Load(file.Disk, text, reason)) return true;
        Fail(unit.Shown, "cannot be read: " + reason);
        return false;
    }

    // The file an include name of a file leads to, nil when none: each name
    // is resolved once per folder and run.
    const TFileRecord* Resolve(const std::string& name, const std::string& includingFile) {
        const auto isFile = [this](const std::string& candidate) { return Files.IsFile(candidate); };
        auto [it, fresh] = FResolved.try_emplace(ExtractFilePath(includingFile) + '\n' + name, nullptr);
        if (fresh) {
            std::string resolved;
            if (ResolveInclude(name, includingFile, &SearchPath, resolved, isFile)) it->second = &Files.Look(resolved);
        }
        return it->second;
    }

    // A unit and, in name order, every include that can be found; a file
    // parsed before in the run still counts as an include of the unit.
    void ParseUnit(const std::string& unit, const std::string& unitIdentity, const TTextBuffer& unitText) {
        TStringList queue;
        queue.SetSorted(true);
        queue.SetDuplicates(dupIgnore);
        queue.Add(unit);
        std::set<std::string> visited{unitIdentity};
        std::vector<std::string> included;
        while (queue.Count() > 0) {
            const std::string file = queue.Strings(0);
            queue.Delete(0);
            const bool self = file == unit;
            if (!self) included.push_back(file);
            const std::string identity = self ? unitIdentity : Files.Look(file).Identity;
            if (!self && Done.count(identity)) continue;
            TTextBuffer& text = FIncludeText;
            std::string reason;
            if (!self) {
                // An include that cannot be read is passed over, as the
                // add-in passes it over.
                if (!Load(file, text, reason)) continue;
                Model.MarkFile(file, 0);
            }
            Done.insert(identity);
            TStringList includes;
            ParseFile(file, self ? unitText : text, &includes);
            for (int i = 0; i < includes.Count(); ++i) {
                const TFileRecord* found = Resolve(includes.Strings(i), file);
                if (found && visited.insert(found->Identity).second) queue.Add(found->Disk);
            }
        }
        if (included.empty()) {
            Model.Includes->Remove(unit);
        } else {
            TIncludeUnit* record = Model.Includes->Add(unit);
            record->Clear();
            for (const std::string& f : included) record->Add(f);
        }
    }

    void ParseFile(const std::string& file, const TTextBuffer& buffer, TStrings* includes) {
        const std::string_view text = buffer.View();
        // The parsers read a text up to its first NUL.
        const size_t nul = text.find('\0');
        if (nul != std::string::npos)
            std::cerr << Program << ": " << Shown(file) << ": a NUL byte at offset " << nul
                      << " ends the text the parsers read; the rest is not parsed\n";
        if (IsCppFile(file))
            ParseCPPText(&Model, file, text.data(), text.size(), false, includes);
        else
            ParsePascalText(&Model, file, text.data(), text.size(), false, kParseImplementation, includes);
        for (TClassDescription* c : Model.ClassesOfFile(file)) NoteDeclaration(c, file);
    }

    void NoteDeclaration(const TClassDescription* c, const std::string& file) {
        const auto [it, fresh] = DeclarationIndex.try_emplace(c, Declarations.size());
        if (fresh) {
            Declarations.push_back({c->Name, {{file, c->StartLine}}});
            return;
        }
        auto& where = Declarations[it->second].Where;
        if (where.back().first == file)
            where.back().second = c->StartLine;
        else
            where.emplace_back(file, c->StartLine);
    }

    // One line per class name that more than one file declared, written
    // at once: the error stream writes each piece on its own.
    void ReportRedeclarations() const {
        std::string report;
        for (const TDeclarations& d : Declarations) {
            if (d.Where.size() < 2) continue;
            report += Program + ": " + d.Name + " of " + Shown(d.Where[0].first) + ':' +
                      std::to_string(d.Where[0].second) + " is declared again in ";
            for (size_t i = 1; i < d.Where.size(); ++i)
                report += (i > 1 ? ", " : "") + Shown(d.Where[i].first) + ':' + std::to_string(d.Where[i].second);
            report += "; the model keeps the last\n";
        }
        std::cerr << report;
    }
};

}  // namespace mvdump
