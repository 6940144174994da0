#include "HelpCompiler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "HelpProject.h"
#include "RTFCheck.h"
#include "win/FileIO.h"
#include "win/Paths.h"

namespace hcrtf {

namespace {

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool EndsWithNoCase(const std::string& S, const std::string& Tail) {
    return S.size() >= Tail.size() && SameName(std::string_view(S).substr(S.size() - Tail.size()), Tail);
}

bool HasDrive(const std::string& P) {
    return P.size() >= 2 && P[1] == ':' && ((P[0] >= 'a' && P[0] <= 'z') || (P[0] >= 'A' && P[0] <= 'Z'));
}

// The folder part of a name (either separator), without the separator.
std::string FolderOf(const std::string& Name) {
    const size_t sep = Name.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : Name.substr(0, sep);
}

std::string WithExtension(const std::string& Name, const std::string& Ext) {
    const size_t sep = Name.find_last_of("/\\:");
    const size_t dot = Name.rfind('.');
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return Name.substr(0, dot) + Ext;
    return Name + Ext;
}

// A project's file name: absolute with a drive; rooted (a leading
// separator) on the drive of the project's folder, as Windows takes a
// rooted name on the current drive; else below the project's folder.
std::string InFolder(const std::string& Folder, const std::string& Name) {
    if (Name.empty() || HasDrive(Name)) return Name;
    if (Name[0] == '/' || Name[0] == '\\') {
        std::error_code ec;
        const auto here = std::filesystem::absolute(mirvane::HostPath(Folder.empty() ? "." : Folder), ec);
        const std::string drive = ec ? std::string() : mirvane::DrivePath(here.string());
        return HasDrive(drive) ? drive.substr(0, 2) + Name : Name;
    }
    if (Folder.empty()) return Name;
    return Folder + "/" + Name;
}

bool Exists(const std::string& Name) {
    std::error_code ec;
    return !Name.empty() && std::filesystem::is_regular_file(mirvane::HostPath(Name), ec);
}

// The file's bytes, or false with the reason (a pipe never holds the read).
bool ReadAll(const std::string& Name, std::string& Bytes, std::string& Reason) {
    const int err = mirvane::ReadUserFile(mirvane::HostPath(Name), Bytes);
    if (err) Reason = mirvane::SystemErrorText(err);
    return err == 0;
}

bool IsLetters(std::string_view S) {
    return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; });
}

}  // namespace

// A switch is a letter group behind "/" or "-" ("/nc", "/xhr", "/a"), or
// "/o" with the output's name glued to it ("/OX.hlp"); anything else is a
// file, so that a path of this system ("/tmp/X.rtf") is one. A name glued
// to "/o" holds no "/" for that reason ("-o" takes any).
bool IsSwitch(const std::string& A) {
    if (A.size() < 2 || (A[0] != '/' && A[0] != '-')) return false;
    const std::string_view sw = std::string_view(A).substr(1);
    if (IsLetters(sw)) return true;
    return (sw[0] | 0x20) == 'o' && (A[0] == '-' || sw.find('/') == std::string_view::npos);
}

std::string ParseArguments(const std::vector<std::string>& Args, TOptions& Options) {
    Options = TOptions();
    for (size_t i = 0; i < Args.size(); ++i) {
        const std::string& a = Args[i];
        if (IsSwitch(a)) {
            const std::string sw = a.substr(1);
            if (SameName(sw, "nc")) {
                Options.NoCompress = true;
            } else if (sw[0] == 'o' || sw[0] == 'O') {
                if (sw.size() > 1) {
                    Options.Output = sw.substr(1);
                } else if (i + 1 < Args.size()) {
                    Options.Output = Args[++i];
                } else {
                    return "/o needs a file name";
                }
                if (Options.Output.empty()) return "/o needs a file name";
            } else if (sw[0] == 'x' || sw[0] == 'X') {
                Options.Exit = true;
                for (size_t k = 1; k < sw.size(); ++k) {
                    const char c = static_cast<char>(sw[k] | 0x20);
                    if (c == 'h') Options.ShowHelp = true;
                    else if (c == 'n') Options.NoMessages = true;
                    else if (c == 'r') Options.RtfInput = true;
                    else return "unknown letter '" + std::string(1, sw[k]) + "' in " + a;
                }
            } else {
                return "unknown switch " + a;
            }
        } else if (a.empty()) {
            return "an empty argument";
        } else if (!Options.Input.empty()) {
            return "more than one input file: " + Options.Input + ", " + a;
        } else {
            Options.Input = a;
        }
    }
    if (Options.Input.empty()) return "no input file";
    const bool rtf = EndsWithNoCase(Options.Input, ".rtf");
    const bool hpj = EndsWithNoCase(Options.Input, ".hpj");
    if (!rtf && !hpj) return "the input must be an .rtf or .hpj file: " + Options.Input;
    if (rtf && !Options.RtfInput) return "an .rtf input needs /xr";
    if (hpj && Options.RtfInput) return "/xr needs an .rtf input, not a help project";
    return {};
}

TCompileResult Compile(const TOptions& Options) {
    TCompileResult result;
    auto error = [&](const std::string& Where, const std::string& What) { result.Errors.push_back(Where + ": " + What); };

    std::vector<std::string> rtfFiles;
    std::string contentsFile;
    bool haveProject = false;
    THelpProject project;
    if (Options.RtfInput) {
        rtfFiles.push_back(Options.Input);
        result.HelpFile = Options.Output.empty() ? WithExtension(Options.Input, ".hlp") : Options.Output;
    } else {
        std::string text;
        std::string reason;
        if (!ReadAll(Options.Input, text, reason)) {
            error(Options.Input, "cannot be read: " + reason);
            return result;
        }
        haveProject = true;
        project = ParseHelpProject(text);
        const std::string folder = FolderOf(Options.Input);
        if (project.Files.empty()) error(Options.Input, "[FILES] lists no file");
        for (const std::string& f : project.Files) {
            const std::string file = InFolder(folder, f);
            if (Exists(file)) rtfFiles.push_back(file);
            else error(Options.Input, "[FILES] entry \"" + f + "\" does not exist");
        }
        const std::string hlp = project.Option("HLP").value_or("");
        result.HelpFile = !Options.Output.empty() ? Options.Output
                          : !hlp.empty()          ? InFolder(folder, hlp)
                                                  : WithExtension(Options.Input, ".hlp");
        const std::string cnt = project.Option("CNT").value_or("");
        if (!cnt.empty()) {
            contentsFile = InFolder(folder, cnt);
            if (!Exists(contentsFile)) {
                error(Options.Input, "the contents file \"" + cnt + "\" does not exist");
                contentsFile.clear();
            }
        }
    }
    if (contentsFile.empty() && Exists(WithExtension(result.HelpFile, ".cnt")))
        contentsFile = WithExtension(result.HelpFile, ".cnt");

    // Every file's topics first: links may cross files.
    std::map<std::string, std::string> ids;  // upper-case id -> where first defined
    std::vector<std::pair<std::string, rtfcheck::TCheckResult>> checked;
    for (const std::string& file : rtfFiles) {
        std::string bytes;
        std::string reason;
        if (!ReadAll(file, bytes, reason)) {
            error(file, "cannot be read: " + reason);
            continue;
        }
        rtfcheck::TCheckResult r = rtfcheck::CheckHelpRTF(bytes, nullptr, false);
        for (const std::string& p : r.Problems) error(file, p);
        for (size_t t = 0; t < r.TopicFootnotes.size(); ++t) {
            const size_t n = r.TopicFootnotes[t];
            const bool last = t + 1 == r.TopicFootnotes.size();
            if (n > 1 || (n == 0 && !last))
                error(file, "topic " + std::to_string(t + 1) + " has " + std::to_string(n) + " \"#\" footnotes");
        }
        for (const std::string& id : r.TopicIds) {
            if (id.empty()) {
                error(file, "an empty topic id");
                continue;
            }
            const auto [at, fresh] = ids.emplace(Upper(id), file);
            if (!fresh) error(file, "the topic id \"" + id + "\" is defined twice");
            result.TopicIds.push_back(id);
        }
        checked.emplace_back(file, std::move(r));
    }
    auto windowDefined = [&](const std::string& Window) { return !haveProject || project.DefinesWindow(Window); };
    for (const auto& [file, r] : checked) {
        for (const rtfcheck::TTarget& t : r.Targets) {
            const std::string where = "offset " + std::to_string(t.Offset);
            if (!ids.count(Upper(t.Id))) error(file, where + ": no topic " + t.Id);
            if (t.HasWindow && !windowDefined(t.Window))
                error(file, where + ": no window \"" + t.Window + "\" in [WINDOWS]");
        }
    }

    size_t contentsEntries = 0;
    if (!contentsFile.empty()) {
        std::string text;
        std::string reason;
        if (!ReadAll(contentsFile, text, reason)) {
            error(contentsFile, "cannot be read: " + reason);
        } else {
            const TContentsFile contents = ParseContentsFile(text);
            // Reported in line order, whatever found them.
            std::vector<std::pair<int, std::string>> problems = contents.Problems;
            if (contents.BaseHasWindow && !windowDefined(contents.BaseWindow))
                problems.emplace_back(0, "no window \"" + contents.BaseWindow + "\" in [WINDOWS]");
            for (const TContentsEntry& e : contents.Entries) {
                if (!e.Topic.empty() && e.File.empty() && !ids.count(Upper(e.Topic)))
                    problems.emplace_back(e.Line, "no topic " + e.Topic);
                if (e.HasWindow && !windowDefined(e.Window))
                    problems.emplace_back(e.Line, "no window \"" + e.Window + "\" in [WINDOWS]");
                ++contentsEntries;
            }
            std::stable_sort(problems.begin(), problems.end(),
                             [](const auto& A, const auto& B) { return A.first < B.first; });
            for (const auto& [line, what] : problems)
                error(line == 0 ? contentsFile : contentsFile + "(" + std::to_string(line) + ")", what);
        }
    }

    std::string& out = result.Listing;
    out = "; Mirvane help compiler stand-in: a listing of the topics, not a WinHelp file\r\n";
    out += "Source: " + Options.Input + "\r\n";
    if (!contentsFile.empty())
        out += "Contents: " + contentsFile + " (" + std::to_string(contentsEntries) + " entries)\r\n";
    out += "Topics: " + std::to_string(result.TopicIds.size()) + "\r\n";
    for (const std::string& id : result.TopicIds) out += "Topic: " + id + "\r\n";
    return result;
}

int Run(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
    if (const char* log = std::getenv("MIRVANE_HCRTF_LOG"); log != nullptr && *log != '\0') {
        std::error_code ec;
        std::string record = "cwd: " + std::filesystem::current_path(ec).string() + "\n";
        for (const std::string& a : Args) record += "arg: " + a + "\n";
        record += "end\n";
        // One write per run, so that records of runs side by side stay whole.
        const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0 || mirvane::file::WriteAll(fd, record.data(), record.size()) != 0) {
            Err << "hcrtf: " << log << ": the log cannot be written\n";
            if (fd >= 0) ::close(fd);
            return 1;
        }
        ::close(fd);
    }
    TOptions options;
    const std::string usage = ParseArguments(Args, options);
    if (!usage.empty()) {
        Err << "hcrtf: " << usage << "\n"
            << "usage: hcrtf [/o OUT.hlp] [/nc] [/x[h][n][r]] FILE.rtf|FILE.hpj\n";
        return 2;
    }
    const TCompileResult result = Compile(options);
    for (const std::string& e : result.Errors) Err << "hcrtf: " << e << "\n";
    if (!result.Errors.empty()) return 1;
    if (mirvane::WriteFileAtomically(mirvane::HostPath(result.HelpFile), result.Listing, mirvane::SaveSync::Durable) !=
        0) {
        Err << "hcrtf: " << result.HelpFile << ": cannot be written\n";
        return 1;
    }
    Out << result.HelpFile << ": " << result.TopicIds.size() << " topics\n";
    return 0;
}

}  // namespace hcrtf
