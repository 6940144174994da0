// Times the mvdump program as a whole process against Universal Ctags on
// the same file lists, output to /dev/null:
//   - C++: every regular file below /usr/include/c++/12;
//   - Pascal: every ".pas", ".inc" and ".int" file (any letter case) below
//     /usr/share/fpcsrc (package fpc-source), below the Lazarus component
//     library /usr/lib/lazarus/VERSION/lcl (package lazarus-src), a class
//     library dense in classes and in the routines of its widget-set
//     bindings, and below /usr/src/castle-game-engine-VERSION (package
//     castle-game-engine-src);
//   - Qt: every regular file below /usr/include/x86_64-linux-gnu/qt5
//     (package qtbase5-dev), a class-dense C++ tree;
//   - wxWidgets: every regular file below /usr/include/wx-3.2 (package
//     wx3.2-headers), the headers of another C++ class library, for its
//     peak memory as much as for its time;
//   - small project files: a tree that this program writes, shaped like a
//     collection of C++Builder projects: 178 project folders of 4 form
//     units, 1,424 files of about 3 KB (.cpp/.h pairs), whose includes name
//     the class library's headers and a few shared headers that are not
//     there;
//   - the example project (examples/Sketchpad.bpr), dumped as a project,
//     for its peak memory only (target: under 20 MB): its 15 KB take less
//     time to read than either program takes to start, so ctags is not run.
// mvdump takes the files on its command line (as xargs would give them; a
// list longer than the system allows is split over several runs, each
// timed), ctags reads the list with -L. mvdump reads ".pas", ".inc" and
// ".int" files in any case as Pascal and everything else as C++, so each
// list holds files of one language and ctags is told that language: it
// then reads every file the dump reads, extension or not. The quoted
// includes mvdump follows are files of the same list, read once.
//
// The two programs run alternately, several rounds (MVDUMP_BENCH_ROUNDS,
// default 5); the best wall time of each counts. Target: mvdump at most
// half of ctags' wall time on each C++ corpus, at most 0.4 of it on each
// Pascal one. With MVDUMP_BENCH_CPU=N the benchmark holds itself, and so
// both programs, to processor N: the figures of one core, where the dump's
// page helper shares the core with the parser.
//
// Beside the times each program's peak memory (resident set) is printed,
// the largest of all rounds and, for a list split over several runs, of
// all its processes. Target: the dump's peak at most 3 times the sources'
// size plus 16 MB.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "Spawn.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Corpus {
    const char* Name;
    const char* Language;  // ctags' name; nullptr where ctags is not run
    std::vector<std::string> Files;
    long long Bytes = 0;
    // What mvdump is given instead of the files, when not empty.
    std::vector<std::string> DumpArgs;
    // Peak memory target in MB when the corpus is there for its memory
    // alone; 0 for a corpus timed against ctags.
    double MemoryOnly = 0;
};

// The first folder ROOT/PREFIX*/SUB in name order (a versioned install);
// when there is none, a path to nothing, so that the corpus shows as
// missing.
std::string Versioned(const char* root, const char* prefix, const char* sub) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0 && fs::is_directory(it->path() / sub, ec))
            found.push_back((it->path() / sub).string());
    }
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string(root) + "/" + prefix + "*/" + sub : found.front();
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The dump's rule for a file's language.
bool ReadAsPascal(const fs::path& p) {
    const std::string ext = Lower(p.extension().string());
    return ext == ".pas" || ext == ".inc" || ext == ".int";
}

Corpus Collect(const char* name, const char* language, const char* root, bool pascal) {
    Corpus c{name, language, {}, 0, {}, 0};
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec) || ReadAsPascal(it->path()) != pascal) continue;
        c.Files.push_back(it->path().string());
        c.Bytes += static_cast<long long>(it->file_size(ec));
    }
    std::sort(c.Files.begin(), c.Files.end());
    return c;
}

// Adds a file of CR LF lines to the corpus.
void WriteSource(Corpus& c, const fs::path& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    std::ofstream(path, std::ios::binary) << text;
    c.Files.push_back(path.string());
    c.Bytes += static_cast<long long>(text.size());
}

// Many small C++Builder projects: per folder a few form units, each a
// header and a source, with the class library's headers (<...>, not
// followed) and shared headers of the collection (quoted, missing) named.
Corpus SmallProjects(const std::string& scratch) {
    Corpus c{"Small C++ project files (generated)", "C++", {}, 0, {}, 0};
    constexpr int kFolders = 178, kUnits = 4;
    const char* const libraryHeaders[] = {"Classes.hpp", "Controls.hpp", "StdCtrls.hpp", "Forms.hpp",
                                          "ExtCtrls.hpp", "ComCtrls.hpp", "Dialogs.hpp", "Menus.hpp"};
    const char* const rule = "//---------------------------------------------------------------------------";
    for (int f = 0; f < kFolders; ++f) {
        const fs::path folder = fs::path(scratch) / "projects" / ("Project" + std::to_string(f));
        fs::create_directories(folder);
        for (int u = 1; u <= kUnits; ++u) {
            const std::string unit = "Unit" + std::to_string(u);
            const std::string form = "TForm" + std::to_string(f) + "_" + std::to_string(u);
            std::vector<std::string> h{rule, "#ifndef " + unit + "H", "#define " + unit + "H", rule};
            for (int i = 0; i < 5 + (u + f) % 4; ++i) h.push_back(std::string("#include <") + libraryHeaders[i] + ">");
            h.push_back("#include \"Globals.h\"");
            if (u > 1) h.push_back("#include \"Unit" + std::to_string(u - 1) + ".h\"");
            h.insert(h.end(), {rule, "class " + form + " : public TForm", "{", "__published:\t// IDE-managed Components"});
            for (int i = 0; i < 14; ++i) h.push_back("\tTButton *Button" + std::to_string(i) + ";");
            for (int i = 0; i < 8; ++i) h.push_back("\tTEdit *Edit" + std::to_string(i) + ";");
            for (int i = 0; i < 14; ++i)
                h.push_back("\tvoid __fastcall Button" + std::to_string(i) + "Click(TObject *Sender);");
            h.insert(h.end(), {"\tvoid __fastcall FormCreate(TObject *Sender);", "private:\t// User declarations",
                               "\tint FCount;", "\tAnsiString FCaption;", "\tvoid __fastcall UpdateView();",
                               "public:\t\t// User declarations", "\t__fastcall " + form + "(TComponent* Owner);",
                               "\t__property int Count = {read=FCount, write=FCount};", "};", rule,
                               "extern PACKAGE " + form + " *Form" + std::to_string(u) + ";", rule, "#endif"});
            WriteSource(c, folder / (unit + ".h"), h);
            std::vector<std::string> cpp{rule, "#include <vcl.h>", "#pragma hdrstop", "", "#include \"" + unit + ".h\"",
                                         "#include \"DataModule.h\"", "#include \"Globals.h\"", rule,
                                         "#pragma package(smart_init)", "#pragma resource \"*.dfm\"",
                                         form + " *Form" + std::to_string(u) + ";", rule,
                                         "__fastcall " + form + "::" + form + "(TComponent* Owner)", "\t: TForm(Owner)",
                                         "{", "\tFCount = 0;", "}"};
            for (int i = 0; i < 14; ++i)
                cpp.insert(cpp.end(), {rule, "void __fastcall " + form + "::Button" + std::to_string(i) +
                                                 "Click(TObject *Sender)",
                                       "{", "\tFCount += " + std::to_string(i) + ";",
                                       "\tEdit" + std::to_string(i % 8) + "->Text = IntToStr(FCount);",
                                       "\tUpdateView();", "}"});
            cpp.insert(cpp.end(), {rule, "void __fastcall " + form + "::UpdateView()", "{",
                                   "\tCaption = \"Form \" + IntToStr(FCount);", "}"});
            WriteSource(c, folder / (unit + ".cpp"), cpp);
        }
    }
    return c;
}

// The example project as the dump reads it, the project file given.
Corpus ExampleProject() {
    Corpus c{"Example project (examples/Sketchpad.bpr)", nullptr, {}, 0, {}, 20};
    const fs::path examples = MIRVANE_EXAMPLES;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(examples, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string ext = Lower(it->path().extension().string());
        if (!it->is_regular_file(ec) || (ext != ".cpp" && ext != ".h" && ext != ".pas" && ext != ".inc")) continue;
        c.Files.push_back(it->path().string());
        c.Bytes += static_cast<long long>(it->file_size(ec));
    }
    std::sort(c.Files.begin(), c.Files.end());
    if (!c.Files.empty()) c.DumpArgs = {(examples / "Sketchpad.bpr").string()};
    return c;
}

using Run = mirvane::bench::TProcessRun;
using mirvane::bench::Beside;
using mirvane::bench::MonotonicSeconds;

// Runs a program with stdout to /dev/null and stderr to errors (appended).
Run Spawn(const std::vector<std::string>& args, const std::string& errors) {
    mirvane::bench::TSpawnOptions options;
    options.Errors = errors;
    return mirvane::bench::Spawn(args, options);
}

// The files in command lines the system accepts, as xargs would split them.
std::vector<std::vector<std::string>> CommandLines(const std::string& program, const std::vector<std::string>& files) {
    std::size_t environment = 0;
    for (char** e = environ; *e; ++e) environment += std::char_traits<char>::length(*e) + 1 + sizeof(char*);
    const long argMax = sysconf(_SC_ARG_MAX);
    const std::size_t limit = (argMax > 0 ? static_cast<std::size_t>(argMax) : 131072) - environment - 4096;
    std::vector<std::vector<std::string>> lines;
    std::size_t used = 0;
    for (const std::string& f : files) {
        const std::size_t size = f.size() + 1 + sizeof(char*);
        if (lines.empty() || used + size > limit) {
            lines.push_back({program});
            used = program.size() + 1 + sizeof(char*);
        }
        lines.back().push_back(f);
        used += size;
    }
    return lines;
}

bool Installed(const char* program) {
    std::vector<std::string> args{program, "--version"};
    const Run r = Spawn(args, "/dev/null");
    return r.Wall >= 0 && r.Exit == 0;
}

long long Lines(const std::string& path) {
    std::ifstream in(path);
    long long n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

void Measure(const Corpus& c, const std::string& mvdump, int rounds, const std::string& scratch) {
    std::printf("\n%s: %zu files, %.1f MB\n", c.Name, c.Files.size(), static_cast<double>(c.Bytes) / 1e6);
    if (c.Files.empty()) {
        std::printf("  corpus missing (bench/run-benchmarks.sh installs it)\n");
        return;
    }
    const std::string list = scratch + "/files";
    {
        std::ofstream l(list);
        for (const std::string& f : c.Files) l << f << '\n';
    }
    std::vector<std::vector<std::string>> lines;
    if (c.DumpArgs.empty()) {
        lines = CommandLines(mvdump, c.Files);
    } else {
        lines.push_back({mvdump});
        lines.back().insert(lines.back().end(), c.DumpArgs.begin(), c.DumpArgs.end());
    }
    std::vector<std::string> ctags{"ctags", "--options=NONE", "-f", "-", "-L", list};
    if (c.Language) ctags.insert(ctags.begin() + 2, std::string("--language-force=") + c.Language);
    const std::string dumpErrors = scratch + "/mvdump.err", ctagsErrors = scratch + "/ctags.err";
    Run bestDump, bestCtags;
    int dumpExit = 0;
    long dumpPeak = 0, ctagsPeak = 0;
    for (int round = 0; round < rounds; ++round) {
        std::remove(dumpErrors.c_str());
        Run dump{0, 0, 0};
        for (const auto& line : lines) {
            const Run r = Spawn(line, dumpErrors);
            if (r.Wall < 0) {
                dump.Wall = -1;
                break;
            }
            dump.Wall += r.Wall;
            dump.Cpu += r.Cpu;
            dump.Exit = std::max(dump.Exit, r.Exit);
            dumpPeak = std::max(dumpPeak, r.PeakKB);
        }
        if (dump.Wall < 0) {
            std::printf("  mvdump did not run (%s)\n", mvdump.c_str());
            return;
        }
        dumpExit = dump.Exit;
        if (bestDump.Wall < 0 || dump.Wall < bestDump.Wall) bestDump = dump;
        if (c.MemoryOnly > 0) continue;
        std::remove(ctagsErrors.c_str());
        const Run tags = Spawn(ctags, ctagsErrors);
        if (tags.Wall < 0 || tags.Exit != 0) {
            std::printf("  ctags did not run (bench/run-benchmarks.sh installs universal-ctags)\n");
            return;
        }
        if (bestCtags.Wall < 0 || tags.Wall < bestCtags.Wall) bestCtags = tags;
        ctagsPeak = std::max(ctagsPeak, tags.PeakKB);
    }
    std::printf("  mvdump (%zu process%s): %.3f s wall, %.3f s CPU; exit %d, %lld lines on stderr\n", lines.size(),
                lines.size() == 1 ? "" : "es", bestDump.Wall, bestDump.Cpu, dumpExit, Lines(dumpErrors));
    if (c.MemoryOnly > 0) {
        std::printf("  peak memory: mvdump %.1f MB (target < %.0f MB)\n", static_cast<double>(dumpPeak) / 1024.0,
                    c.MemoryOnly);
        return;
    }
    std::printf("  ctags -L --language-force=%s: %.3f s wall, %.3f s CPU\n", c.Language, bestCtags.Wall,
                bestCtags.Cpu);
    const bool pascal = std::string(c.Language) == "Pascal";
    std::printf("  ratio mvdump/ctags wall: %.2f (target <= %s)\n", bestDump.Wall / bestCtags.Wall,
                pascal ? "0.4" : "0.5");
    const double mb = 1024.0 * 1024.0;
    const double target = 3.0 * static_cast<double>(c.Bytes) / mb + 16.0;
    std::printf("  peak memory: mvdump %.1f MB, ctags %.1f MB (target for mvdump <= 3 x sources + 16 MB = %.1f MB)\n",
                static_cast<double>(dumpPeak) / 1024.0, static_cast<double>(ctagsPeak) / 1024.0, target);
}

}  // namespace

int main() {
    int rounds = 5;
    if (const char* v = std::getenv("MVDUMP_BENCH_ROUNDS")) rounds = std::max(1, std::atoi(v));
    const std::string mvdump = Beside("mvdump");
    if (const char* v = std::getenv("MVDUMP_BENCH_CPU")) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(std::atoi(v), &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0) {
            std::perror("sched_setaffinity");
            return 1;
        }
        std::printf("held to processor %d\n", std::atoi(v));
    }
    if (!Installed("ctags")) std::printf("ctags is missing (bench/run-benchmarks.sh installs universal-ctags)\n");
    char dir[] = "/tmp/mirvane-mvdump-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    std::printf("mvdump against ctags, whole processes, output to /dev/null, best of %d alternating rounds\n",
                rounds);
    const Corpus corpora[] = {
        Collect("C++ standard headers", "C++", "/usr/include/c++/12", false),
        Collect("Free Pascal sources", "Pascal", "/usr/share/fpcsrc", true),
        Collect("Lazarus component library", "Pascal", Versioned("/usr/lib/lazarus", "", "lcl").c_str(), true),
        Collect("Castle Game Engine sources", "Pascal", Versioned("/usr/src", "castle-game-engine-", "").c_str(), true),
        Collect("Qt 5 headers", "C++", "/usr/include/x86_64-linux-gnu/qt5", false),
        Collect("wxWidgets 3.2 headers", "C++", "/usr/include/wx-3.2", false),
        SmallProjects(dir),
        ExampleProject(),
    };
    for (const Corpus& c : corpora) Measure(c, mvdump, rounds, dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
