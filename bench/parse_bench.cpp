// Parses three corpora into the class model, one fresh model per pass, on
// one thread, and runs Universal Ctags over the same files in the same run:
//   - C++: every regular file below /usr/include/c++/12 (most have no
//     extension), read as C++, ctags with --language-force=C++;
//   - Qt: every regular file below /usr/include/x86_64-linux-gnu/qt5
//     (package qtbase5-dev), a class-dense C++ tree, read likewise;
//   - Pascal: every ".pas" file below /usr/share/fpcsrc (package
//     fpc-source), implementation parts included (the add-in's default
//     reads interface parts only: PARSE_BENCH_DEFAULT=1 measures that),
//     ctags with --language-force=Pascal.
// Tokenizing is part of the parse; reading the files is not (ctags reads
// them itself, which favours ctags slightly). Throughput is per core: CPU
// time of this thread against the CPU time of the ctags process.
//
// After the benchmarks a summary prints per corpus: both throughputs,
// their ratio (target at least 2), the classes and members found and the
// tags ctags wrote, and the peak memory of parsing the whole corpus into
// one model over the source size (target at most 5), measured in a child
// process as the rise of its peak resident size over the loaded texts; then
// the load of the corpus's class-information file against its parse (target
// at least 10 times faster) and the load's peak memory over the source size.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/model/ClassInfoFile.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/MethodDescriptionList.h"
#include "core/source/CPPParser.h"
#include "core/source/PascalParser.h"
#include "vcl/Classes.h"

extern char** environ;

namespace {

struct Source {
    std::string Name;
    std::string Text;
};

struct Corpus {
    const char* Title;
    const char* Language;  // ctags' name
    std::vector<Source> Files;
    int64_t Bytes = 0;
};

bool IsPasFile(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".pas";
}

Corpus Load(const char* title, const char* language, const char* root, bool pasOnly) {
    Corpus c{title, language, {}, 0};
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || (pasOnly && !IsPasFile(it->path()))) continue;
        std::ifstream in(it->path(), std::ios::binary);
        Source s{it->path().string(), std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
        c.Bytes += static_cast<int64_t>(s.Text.size());
        c.Files.push_back(std::move(s));
    }
    return c;
}

const Corpus& Cpp() {
    static const Corpus c = Load("C++", "C++", "/usr/include/c++/12", false);
    return c;
}
const Corpus& Qt() {
    static const Corpus c = Load("Qt (C++)", "C++", "/usr/include/x86_64-linux-gnu/qt5", false);
    return c;
}
const Corpus& Pascal() {
    static const Corpus c = Load("Pascal", "Pascal", "/usr/share/fpcsrc", true);
    return c;
}

// By the corpus's own language: asking Pascal() here would load that corpus
// into a memory child measuring the C++ parse.
bool IsPascal(const Corpus& c) { return std::string_view(c.Language) == "Pascal"; }

// Implementation parts are read, as ctags reads them; PARSE_BENCH_DEFAULT=1
// measures the add-in's default instead (interface parts only).
const bool gPascalImplementation = [] {
    const char* v = std::getenv("PARSE_BENCH_DEFAULT");
    return !(v && std::string(v) == "1");
}();

void ParseInto(TClasslist& model, const Corpus& c) {
    for (const Source& s : c.Files) {
        if (IsPascal(c))
            ParsePascalText(&model, s.Name, s.Text, false, gPascalImplementation, nullptr);
        else
            ParseCPPText(&model, s.Name, s.Text, false, nullptr);
    }
}

void CountClasses(const TCommonClassList* list, int64_t& classes, int64_t& members, int depth) {
    for (int i = 0; i < list->Count(); ++i) {
        const TClassDescription* c = list->Items(i);
        ++classes;
        members += c->Methods->Count() + c->Fields->Count();
        if (c->NestedClasses && depth < mirvane::model::kMaxNesting)
            CountClasses(c->NestedClasses.get(), classes, members, depth + 1);
    }
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Figures {
    double BestSeconds = 0;  // CPU seconds of the fastest pass
    int64_t Passes = 0;      // passes the benchmark ran
    int64_t Classes = 0, Members = 0, Routines = 0;
};
Figures gCpp, gQt, gPascal;

void RunParse(benchmark::State& state, const Corpus& c, Figures& f) {
    if (c.Files.empty()) {
        state.SkipWithError("corpus missing (bench/run-benchmarks.sh installs it)");
        return;
    }
    for (auto _ : state) {
        TClasslist model;
        const double start = ThreadCpuSeconds();
        ParseInto(model, c);
        const double seconds = ThreadCpuSeconds() - start;
        if (f.BestSeconds == 0 || seconds < f.BestSeconds) f.BestSeconds = seconds;
        state.PauseTiming();
        f.Classes = f.Members = 0;
        CountClasses(&model, f.Classes, f.Members, 0);
        f.Routines = model.Routines->Count();
        model.Clear();
        state.ResumeTiming();
    }
    f.Passes = static_cast<int64_t>(state.iterations());
    state.counters["files"] = static_cast<double>(c.Files.size());
    state.counters["classes"] = static_cast<double>(f.Classes);
    state.counters["members"] = static_cast<double>(f.Members);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(c.Bytes) * static_cast<double>(state.iterations()) / 1e6,
                                              benchmark::Counter::kIsRate);
    state.SetBytesProcessed(c.Bytes * state.iterations());
}

void BM_Parse_GccHeaders(benchmark::State& state) { RunParse(state, Cpp(), gCpp); }
void BM_Parse_QtHeaders(benchmark::State& state) { RunParse(state, Qt(), gQt); }
void BM_Parse_FpcSources(benchmark::State& state) { RunParse(state, Pascal(), gPascal); }
BENCHMARK(BM_Parse_GccHeaders)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse_QtHeaders)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Parse_FpcSources)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ctags over the corpus's files (named in a list file), language forced,
// tags written to a scratch file: CPU seconds of the process, or -1.
double RunCtags(const Corpus& c, int64_t& tags) {
    tags = -1;
    char dir[] = "/tmp/mirvane-parse-bench-XXXXXX";
    if (!mkdtemp(dir)) return -1;
    const std::string list = std::string(dir) + "/files", out = std::string(dir) + "/tags";
    {
        std::ofstream l(list);
        for (const Source& s : c.Files) l << s.Name << '\n';
    }
    std::vector<std::string> args{"ctags", std::string("--language-force=") + c.Language, "-f", out, "-L", list};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    double seconds = -1;
    if (posix_spawnp(&pid, "ctags", nullptr, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            std::ifstream t(out);
            tags = 0;
            for (std::string line; std::getline(t, line);)
                if (!line.empty() && line[0] != '!') ++tags;
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return seconds;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

long CurrentRssKb() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs Measure in a forked child, so that the peak memory it reads is its
// own work's alone, and answers its figure (-1 when the child fails).
double MeasureInChild(const std::function<double()>& Measure) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double ratio = Measure();
        if (write(fds[1], &ratio, sizeof ratio) != sizeof ratio) _exit(1);
        _exit(0);
    }
    close(fds[1]);
    double ratio = -1;
    if (pid > 0) {
        if (read(fds[0], &ratio, sizeof ratio) != sizeof ratio) ratio = -1;
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return ratio;
}

// Peak memory of parsing the corpus into one model, over its size.
double PeakMemoryRatio(const Corpus& c) {
    return MeasureInChild([&c] {
        const long before = CurrentRssKb();  // the texts are loaded already
        {
            TClasslist model;
            ParseInto(model, c);
        }
        const long after = PeakRssKb();
        return (static_cast<double>(after - before) * 1024.0 + static_cast<double>(c.Bytes)) /
               static_cast<double>(c.Bytes);
    });
}

// Peak memory of loading the saved class information into a fresh model,
// with the file's bytes, over the source size.
double LoadPeakMemoryRatio(TMemoryStream& stream, const Corpus& c) {
    return MeasureInChild([&stream, &c] {
        const long before = CurrentRssKb();
        {
            TClasslist loaded;
            TFilesList loadedFiles;
            stream.Seek(0, soFromBeginning);
            LoadClassInfoStream(&stream, &loaded, &loadedFiles);
        }
        const long after = PeakRssKb();
        return (static_cast<double>(after - before) * 1024.0 + static_cast<double>(stream.Size())) /
               static_cast<double>(c.Bytes);
    });
}

// Loading the class information of the corpus against parsing it: the
// model is parsed once, saved to memory, then loaded (CPU seconds of this
// thread) into a fresh model: the best of as many passes as the parse
// benchmark ran (ten at least), so that both figures are the best of alike
// many tries on a busy machine.
double ClassInfoLoadSeconds(const Corpus& c, int64_t passes, int64_t& bytes, double& memory) {
    TClasslist parsed;
    TFilesList files;
    ParseInto(parsed, c);
    for (const Source& s : c.Files) files.AddFile(s.Name);
    TMemoryStream stream;
    SaveClassInfoStream(&stream, &parsed, &files);
    bytes = stream.Size();
    double best = 0;
    for (int64_t pass = 0; pass < std::max<int64_t>(passes, 10); ++pass) {
        TClasslist loaded;
        TFilesList loadedFiles;
        stream.Seek(0, soFromBeginning);
        const double start = ThreadCpuSeconds();
        LoadClassInfoStream(&stream, &loaded, &loadedFiles);
        const double seconds = ThreadCpuSeconds() - start;
        if (best == 0 || seconds < best) best = seconds;
    }
    // After the timed passes: the child's copy-on-write pages would make
    // this process's first write to every page a fault.
    memory = LoadPeakMemoryRatio(stream, c);
    return best;
}

void Summary(const Corpus& c, const Figures& f, double memory) {
    std::printf("\n%s: %zu files, %.1f MB\n", c.Title, c.Files.size(), static_cast<double>(c.Bytes) / 1e6);
    if (c.Files.empty() || f.BestSeconds <= 0) {
        std::printf("  not measured\n");
        return;
    }
    const double ours = static_cast<double>(c.Bytes) / 1e6 / f.BestSeconds;
    std::printf("  parse into the model: %.1f MB/s per core; %lld classes, %lld members, %lld routines\n", ours,
                static_cast<long long>(f.Classes), static_cast<long long>(f.Members),
                static_cast<long long>(f.Routines));
    int64_t tags = 0;
    const double ctagsSeconds = RunCtags(c, tags);
    if (ctagsSeconds > 0) {
        const double theirs = static_cast<double>(c.Bytes) / 1e6 / ctagsSeconds;
        std::printf("  ctags --language-force=%s: %.1f MB/s per core; %lld tags\n", c.Language, theirs,
                    static_cast<long long>(tags));
        std::printf("  ratio parse/ctags: %.2f (target >= 2)\n", ours / theirs);
    } else {
        std::printf("  ctags did not run (bench/run-benchmarks.sh installs universal-ctags)\n");
    }
    std::printf("  peak memory / source size: %.2f (target <= 5)\n", memory);
    int64_t infoBytes = 0;
    double loadMemory = -1;
    const double load = ClassInfoLoadSeconds(c, f.Passes, infoBytes, loadMemory);
    if (load > 0) {
        std::printf("  load its .cinfo (%.1f MB): %.4f s against parsing %.4f s: %.1f times faster (target >= 10)\n",
                    static_cast<double>(infoBytes) / 1e6, load, f.BestSeconds, f.BestSeconds / load);
        std::printf("  load peak memory (with the file) / source size: %.2f (target <= 5)\n", loadMemory);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The memory children start before any parse has run here.
    const double cppMemory = Cpp().Files.empty() ? -1 : PeakMemoryRatio(Cpp());
    const double qtMemory = Qt().Files.empty() ? -1 : PeakMemoryRatio(Qt());
    const double pascalMemory = Pascal().Files.empty() ? -1 : PeakMemoryRatio(Pascal());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summary(Cpp(), gCpp, cppMemory);
    Summary(Qt(), gQt, qtMemory);
    Summary(Pascal(), gPascal, pascalMemory);
    return 0;
}
