// mvdump: parses source files or a C++Builder project with the add-in's own
// parsers and prints the class model they give.
//
//   mvdump [--json] FILE|PROJECT.bpr ...
//
// Each file is read by its language (".pas", ".inc" and ".int" in any case
// are Pascal, everything else C++); its quoted includes are followed, beside
// the including file first, then along the project's include path. A
// project file names its project source, whose USEFORM/USEUNIT lines list
// the units (examples/README.md describes the format). Implementation parts
// of Pascal units are not read, as the add-in's default setting has it.
//
// The text output has one line per class (kind, name, ancestors, file and
// line) with its members indented beneath (visibility, kind, text, line),
// then the global routines; --json prints the same as one JSON document.
// Everything comes in a stable order: classes by file, line and name,
// members by line, position and name. Paths are shown relative to the
// project's folder, or to the working folder for plain files.
//
// A file that cannot be read is reported on stderr by name; the others are
// still dumped and the exit code is 1. Usage errors exit with 2.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/model/ClassList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "core/model/SourceUtils.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"

namespace {

// The add-in's default for reading Pascal implementation parts.
constexpr bool kParseImplementation = false;
// Nested classes are walked at most this deep, as everywhere in the model.
constexpr int kMaxDepth = mirvane::model::kMaxNesting;

using json = nlohmann::ordered_json;

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

bool IsAbsolute(const std::string& s) {
    return (!s.empty() && (s[0] == '/' || s[0] == '\\')) || (s.size() > 1 && s[1] == ':');
}

// The name on disk of a path, in the letter case the file system has.
std::string DiskName(const std::string& path) { return ExpandFileName(mirvane::HostPath(Slashes(path))); }

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return Slashes(name);
    return Slashes(IncludeTrailingBackslash(Slashes(folder)) + name);
}

struct Dump {
    TClasslist Model;
    std::string Base;                   // paths are shown relative to it
    std::vector<std::string> SearchPath;  // folders for included names
    std::set<std::string> Done;         // files parsed, by disk name
    std::vector<std::pair<std::string, std::string>> Errors;  // shown name, message
    bool Failed = false;

    std::string Shown(const std::string& full) const {
        const std::string base = IncludeTrailingBackslash(Base);
        if (!Base.empty() && full.compare(0, base.size(), base) == 0) return full.substr(base.size());
        return full;
    }

    void Fail(const std::string& shown, const std::string& message) {
        std::cerr << "mvdump: " << shown << ": " << message << "\n";
        Errors.emplace_back(shown, message);
        Failed = true;
    }

    // The file's text, or false with the reason.
    static bool Load(const std::string& full, std::string& text, std::string& reason) {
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
        } catch (const std::exception& e) {
            reason = e.what();
        }
        return false;
    }

    // A unit named on the command line or by the project: parsed with the
    // files it includes. Missing units are errors, missing includes are not.
    void AddUnit(const std::string& name, const std::string& shownAs) {
        const std::string full = DiskName(name);
        std::vector<std::string> queue{full};
        bool unit = true;
        while (!queue.empty()) {
            const std::string file = queue.back();
            queue.pop_back();
            if (!Done.insert(file).second) continue;
            std::string text, reason;
            if (!Load(file, text, reason)) {
                if (unit) Fail(shownAs, "cannot be read: " + reason);
                unit = false;
                continue;
            }
            unit = false;
            TStringList includes;
            if (IsCppFile(file))
                ParseCPPText(&Model, file, text, false, &includes);
            else
                ParsePascalText(&Model, file, text, false, kParseImplementation, &includes);
            // Reversed, so that the first include is parsed first.
            for (int i = includes.Count() - 1; i >= 0; --i) {
                const std::string found = Resolve(file, includes.Get(i));
                if (!found.empty() && !Done.count(found)) queue.push_back(found);
            }
        }
    }

    // An include name beside the including file, else along the search
    // path; empty when nowhere.
    std::string Resolve(const std::string& including, const std::string& name) const {
        std::vector<std::string> candidates;
        if (IsAbsolute(name)) {
            candidates.push_back(Slashes(name));
        } else {
            candidates.push_back(Join(ExtractFilePath(including), name));
            for (const std::string& folder : SearchPath) candidates.push_back(Join(folder, name));
        }
        for (const std::string& c : candidates)
            if (FileExists(c)) return DiskName(c);
        return {};
    }

    // A C++Builder project: the project source and the units it lists, with
    // the include path of its "HistoryLists\hlIncludePath" section.
    void AddProject(const std::string& name) {
        const std::string full = DiskName(name);
        std::string text, reason;
        if (!Load(full, text, reason)) {
            Fail(name, "cannot be read: " + reason);
            return;
        }
        const std::string folder = ExtractFilePath(full);
        TIniFile ini(full);
        const std::string includePath = ini.ReadString("HistoryLists\\hlIncludePath", "Item0", "");
        std::stringstream paths(includePath);
        for (std::string entry; std::getline(paths, entry, ';');) {
            entry = Trim(entry);
            // "$(BCB)" and other macros name the IDE's folders, not the project's.
            if (entry.empty() || entry.find("$(") != std::string::npos) continue;
            SearchPath.push_back(IsAbsolute(entry) ? Slashes(entry) : Join(folder, entry));
        }

        std::string source = ProjectMacro(text, "PROJECT");
        source = source.empty() ? ChangeFileExt(ExtractFileName(full), ".cpp") : ChangeFileExt(source, ".cpp");
        const std::string sourcePath = Join(folder, source);
        std::string sourceText;
        if (!Load(DiskName(sourcePath), sourceText, reason)) {
            Fail(Shown(DiskName(sourcePath)), "project source cannot be read: " + reason);
            return;
        }
        AddUnit(sourcePath, Shown(DiskName(sourcePath)));
        for (const std::string& unit : ProjectUnits(sourceText)) {
            const std::string path = Join(folder, unit);
            AddUnit(path, Slashes(unit));
        }
    }

    // The value of a "NAME = value" line of the project's make section.
    static std::string ProjectMacro(const std::string& text, const std::string& macro) {
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            if (Trim(line.substr(0, eq)) == macro) return Trim(line.substr(eq + 1));
        }
        return {};
    }

    // The first quoted argument of every USEFORM, USEUNIT, USEDATAMODULE
    // (and their ...NS forms) and USEFILE line of the project source.
    static std::vector<std::string> ProjectUnits(const std::string& text) {
        static const std::set<std::string> kMacros = {"USEFORM", "USEFORMNS", "USEUNIT", "USEDATAMODULE",
                                                      "USEDATAMODULENS", "USEFILE"};
        std::vector<std::string> units;
        std::string normal = text;
        std::replace(normal.begin(), normal.end(), '\r', '\n');
        std::stringstream lines(normal);
        for (std::string line; std::getline(lines, line);) {
            line = Trim(line);
            const size_t open = line.find('(');
            if (open == std::string::npos || !kMacros.count(Trim(line.substr(0, open)))) continue;
            const size_t q1 = line.find('"', open);
            const size_t q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
            if (q2 == std::string::npos) continue;
            units.push_back(line.substr(q1 + 1, q2 - q1 - 1));
        }
        return units;
    }
};

// ---------------------------------------------------------------------------
// Output

std::string Word(void (*fn)(uint8_t, std::string&), uint8_t code) {
    std::string s;
    fn(code, s);
    return s;
}

std::string VisibilityText(uint8_t visibility, uint8_t language) {
    std::string s = mirvane::model::VisibilityWord(visibility, language);
    return s.empty() ? "visibility " + std::to_string(visibility) : s;
}

std::vector<std::string> DirectiveWords(uint16_t directives, uint8_t language) {
    std::vector<std::string> words;
    for (int bit = 0; bit < 16; ++bit) {
        if ((directives & (1u << bit)) == 0) continue;
        std::string w;
        DirectiveToStr(bit, language, w);
        words.push_back(w.empty() ? "bit " + std::to_string(bit) : w);
    }
    return words;
}

struct Member {
    int32_t Line, Pos;
    std::string Name, Visibility, Kind, Text;
    std::vector<std::string> Directives;
    std::string Message;
    const TFieldDescription* Field = nullptr;
};

std::vector<Member> MembersOf(const TClassDescription* c) {
    std::vector<Member> out;
    for (int i = 0; i < c->Fields->Count(); ++i) {
        const TFieldDescription* f = c->Fields->Items(i);
        Member m{f->StartLine, f->StartPos, f->Name, VisibilityText(f->Visibility, f->Language),
                 f->IsPropertyDeclared() ? "property" : "field", f->GetDisplayText(dsWithType), {}, {}, f};
        out.push_back(std::move(m));
    }
    for (int i = 0; i < c->Methods->Count(); ++i) {
        const TMethodDescription* md = c->Methods->Items(i);
        Member m{md->StartLine, md->StartPos, md->Name, VisibilityText(md->Visibility, md->Language),
                 Word(MethodKindToStr, md->Kind), md->GetDisplayText(dsWithParams),
                 DirectiveWords(md->Directives, md->Language), md->MessageName, nullptr};
        out.push_back(std::move(m));
    }
    std::stable_sort(out.begin(), out.end(), [](const Member& a, const Member& b) {
        if (a.Line != b.Line) return a.Line < b.Line;
        if (a.Pos != b.Pos) return a.Pos < b.Pos;
        return a.Name < b.Name;
    });
    return out;
}

std::vector<const TClassDescription*> Sorted(const TCommonClassList* list, const Dump& d) {
    std::vector<const TClassDescription*> out;
    for (int i = 0; i < list->Count(); ++i) out.push_back(list->Items(i));
    std::stable_sort(out.begin(), out.end(), [&d](const TClassDescription* a, const TClassDescription* b) {
        const std::string fa = d.Shown(a->FileName()), fb = d.Shown(b->FileName());
        if (fa != fb) return fa < fb;
        if (a->StartLine != b->StartLine) return a->StartLine < b->StartLine;
        return a->Name < b->Name;
    });
    return out;
}

std::string Ancestors(const TClassDescription* c) { return c->Ancestors->GetText(); }

void PrintClass(std::ostream& out, const TClassDescription* c, const Dump& d, int depth) {
    const std::string indent(static_cast<size_t>(depth) * 4, ' ');
    out << indent << Word(ClassKindToStr, c->Kind) << ' ' << c->Name;
    if (!c->TemplateArgs.empty()) out << " <" << c->TemplateArgs << '>';
    const std::string ancestors = Ancestors(c);
    if (!ancestors.empty()) out << " : " << ancestors;
    if (!c->Guid.empty()) out << " [" << c->Guid << ']';
    out << "  " << d.Shown(c->FileName()) << ':' << c->StartLine << '\n';
    for (const Member& m : MembersOf(c)) {
        out << indent << "  " << m.Visibility << ' ' << m.Kind << ' ' << m.Text;
        if (m.Field && m.Field->IsPropertyDeclared()) {
            const TPropertyDescription* p = m.Field->PropertyInfo.get();
            if (!p->Read.empty()) out << " read " << p->Read;
            if (!p->Write.empty()) out << " write " << p->Write;
        }
        for (const std::string& w : m.Directives) out << " [" << w << ']';
        if (!m.Message.empty()) out << " (" << m.Message << ')';
        out << "  line " << m.Line << '\n';
    }
    if (c->NestedClasses && depth < kMaxDepth)
        for (const TClassDescription* n : Sorted(c->NestedClasses.get(), d)) PrintClass(out, n, d, depth + 1);
}

std::vector<const TProcDescription*> SortedRoutines(const Dump& d) {
    std::vector<const TProcDescription*> out;
    const TRoutineList* r = d.Model.Routines.get();
    for (int i = 0; i < r->Count(); ++i) out.push_back(r->Items(i));
    std::stable_sort(out.begin(), out.end(), [&d](const TProcDescription* a, const TProcDescription* b) {
        const std::string fa = d.Shown(a->FileName()), fb = d.Shown(b->FileName());
        if (fa != fb) return fa < fb;
        if (a->StartLine != b->StartLine) return a->StartLine < b->StartLine;
        return a->Name < b->Name;
    });
    return out;
}

void PrintText(std::ostream& out, const Dump& d) {
    for (const TClassDescription* c : Sorted(&d.Model, d)) PrintClass(out, c, d, 0);
    for (const TProcDescription* r : SortedRoutines(d)) {
        out << "routine " << Word(MethodKindToStr, r->Kind) << ' ' << r->GetDisplayText(dsWithParams);
        for (const std::string& w : DirectiveWords(r->Directives, r->Language)) out << " [" << w << ']';
        out << "  " << d.Shown(r->FileName()) << ':' << r->StartLine << '\n';
    }
}

json ClassJson(const TClassDescription* c, const Dump& d, int depth) {
    std::string language;
    LanguageToStr(c->Language, language);
    json j;
    j["name"] = c->Name;
    j["kind"] = Word(ClassKindToStr, c->Kind);
    j["language"] = language;
    j["file"] = d.Shown(c->FileName());
    j["line"] = c->StartLine;
    json ancestors = json::array();
    for (int i = 0; i < c->Ancestors->Count(); ++i) {
        const TClassAncestor* a = c->Ancestors->Items(i);
        ancestors.push_back({{"name", a->Name}, {"visibility", VisibilityText(a->Visibility, c->Language)}});
    }
    j["ancestors"] = ancestors;
    if (!c->TemplateArgs.empty()) j["templateArgs"] = c->TemplateArgs;
    if (!c->Guid.empty()) j["guid"] = c->Guid;
    json members = json::array();
    for (const Member& m : MembersOf(c)) {
        json jm;
        jm["name"] = m.Name;
        jm["visibility"] = m.Visibility;
        jm["kind"] = m.Kind;
        jm["text"] = m.Text;
        jm["line"] = m.Line;
        if (!m.Directives.empty()) jm["directives"] = m.Directives;
        if (!m.Message.empty()) jm["message"] = m.Message;
        if (m.Field && m.Field->IsPropertyDeclared()) {
            const TPropertyDescription* p = m.Field->PropertyInfo.get();
            json jp;
            for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"params", &p->Params},
                                              {"index", &p->Index}, {"read", &p->Read}, {"write", &p->Write},
                                              {"stored", &p->Stored}, {"default", &p->Default}})
                if (!value->empty()) jp[key] = *value;
            jm["property"] = jp.is_null() ? json::object() : jp;
        }
        members.push_back(std::move(jm));
    }
    j["members"] = members;
    if (c->NestedClasses && c->NestedClasses->Count() > 0 && depth < kMaxDepth) {
        json nested = json::array();
        for (const TClassDescription* n : Sorted(c->NestedClasses.get(), d)) nested.push_back(ClassJson(n, d, depth + 1));
        j["nested"] = nested;
    }
    return j;
}

void PrintJson(std::ostream& out, const Dump& d) {
    json doc;
    json classes = json::array();
    for (const TClassDescription* c : Sorted(&d.Model, d)) classes.push_back(ClassJson(c, d, 0));
    doc["classes"] = classes;
    json routines = json::array();
    for (const TProcDescription* r : SortedRoutines(d)) {
        json jr;
        jr["name"] = r->Name;
        jr["kind"] = Word(MethodKindToStr, r->Kind);
        jr["text"] = r->GetDisplayText(dsWithParams);
        jr["file"] = d.Shown(r->FileName());
        jr["line"] = r->StartLine;
        const std::vector<std::string> words = DirectiveWords(r->Directives, r->Language);
        if (!words.empty()) jr["directives"] = words;
        routines.push_back(std::move(jr));
    }
    doc["routines"] = routines;
    json errors = json::array();
    for (const auto& [file, message] : d.Errors) errors.push_back({{"file", file}, {"message", message}});
    doc["errors"] = errors;
    // Bytes outside UTF-8 (Windows-1252 text) are replaced, not fatal.
    out << doc.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

void Usage(std::ostream& out) {
    out << "usage: mvdump [--json] FILE|PROJECT.bpr ...\n"
           "Parses the files, or the units of a C++Builder project, and prints\n"
           "their classes, members and global routines.\n";
}

}  // namespace

int main(int argc, char** argv) {
    bool asJson = false;
    std::vector<std::string> names;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--json") {
            asJson = true;
        } else if (options && (a == "--help" || a == "-h")) {
            Usage(std::cout);
            return 0;
        } else if (options && a.size() > 1 && a[0] == '-') {
            std::cerr << "mvdump: unknown option " << a << "\n";
            Usage(std::cerr);
            return 2;
        } else {
            names.push_back(a);
        }
    }
    if (names.empty()) {
        Usage(std::cerr);
        return 2;
    }

    try {
        Dump d;
        const bool project = names.size() == 1 && UpperCase(ExtractFileExt(names[0])) == ".BPR";
        d.Base = project ? ExcludeTrailingBackslash(ExtractFilePath(DiskName(names[0])))
                         : ExcludeTrailingBackslash(GetCurrentDir());
        for (const std::string& n : names) {
            if (UpperCase(ExtractFileExt(n)) == ".BPR")
                d.AddProject(n);
            else
                d.AddUnit(n, n);
        }
        if (asJson)
            PrintJson(std::cout, d);
        else
            PrintText(std::cout, d);
        std::cout.flush();
        return d.Failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "mvdump: " << e.what() << "\n";
        return 1;
    }
}
