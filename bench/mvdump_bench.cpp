// Times the mvdump program as a whole process against Universal Ctags on
// the same file lists, output to /dev/null:
//   - C++: every regular file below /usr/include/c++/12;
//   - Pascal: every ".pas", ".inc" and ".int" file (any letter case) below
//     /usr/share/fpcsrc (package fpc-source);
//   - Qt: every regular file below /usr/include/x86_64-linux-gnu/qt5
//     (package qtbase5-dev), a class-dense C++ tree.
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
// half of ctags' wall time on each corpus.
#include <fcntl.h>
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

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Corpus {
    const char* Name;
    const char* Language;  // ctags' name
    std::vector<std::string> Files;
    long long Bytes = 0;
};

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
    Corpus c{name, language, {}, 0};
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

struct Run {
    double Wall = -1;  // seconds; -1 when it failed to start or crashed
    double Cpu = 0;    // user and system seconds of the process
    int Exit = -1;
};

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Runs a program with stdout to /dev/null and stderr to errors (appended).
Run Spawn(const std::vector<std::string>& args, const std::string& errors) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    Run r;
    pid_t pid = 0;
    const double start = Now();
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            r.Wall = Now() - start;
            r.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            if (WIFEXITED(status)) r.Exit = WEXITSTATUS(status);
            else r.Wall = -1;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return r;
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

std::string Beside(const char* name) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(name) : (self.parent_path() / name).string();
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
    const auto lines = CommandLines(mvdump, c.Files);
    const std::vector<std::string> ctags{"ctags", "--options=NONE", std::string("--language-force=") + c.Language,
                                         "-f", "-", "-L", list};
    const std::string dumpErrors = scratch + "/mvdump.err", ctagsErrors = scratch + "/ctags.err";
    Run bestDump, bestCtags;
    int dumpExit = 0;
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
        }
        if (dump.Wall < 0) {
            std::printf("  mvdump did not run (%s)\n", mvdump.c_str());
            return;
        }
        dumpExit = dump.Exit;
        if (bestDump.Wall < 0 || dump.Wall < bestDump.Wall) bestDump = dump;
        std::remove(ctagsErrors.c_str());
        const Run tags = Spawn(ctags, ctagsErrors);
        if (tags.Wall < 0 || tags.Exit != 0) {
            std::printf("  ctags did not run (bench/run-benchmarks.sh installs universal-ctags)\n");
            return;
        }
        if (bestCtags.Wall < 0 || tags.Wall < bestCtags.Wall) bestCtags = tags;
    }
    std::printf("  mvdump (%zu process%s): %.3f s wall, %.3f s CPU; exit %d, %lld lines on stderr\n", lines.size(),
                lines.size() == 1 ? "" : "es", bestDump.Wall, bestDump.Cpu, dumpExit, Lines(dumpErrors));
    std::printf("  ctags -L --language-force=%s: %.3f s wall, %.3f s CPU\n", c.Language, bestCtags.Wall,
                bestCtags.Cpu);
    std::printf("  ratio mvdump/ctags wall: %.2f (target <= 0.5)\n", bestDump.Wall / bestCtags.Wall);
}

}  // namespace

int main() {
    int rounds = 5;
    if (const char* v = std::getenv("MVDUMP_BENCH_ROUNDS")) rounds = std::max(1, std::atoi(v));
    const std::string mvdump = Beside("mvdump");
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
        Collect("Qt 5 headers", "C++", "/usr/include/x86_64-linux-gnu/qt5", false),
    };
    for (const Corpus& c : corpora) Measure(c, mvdump, rounds, dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
