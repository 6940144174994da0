// Tokenizes the Pascal units of the Free Pascal sources (every ".pas" and
// ".pp" file below /usr/share/fpcsrc, extension in any case) with the
// Pascal tokenizer, one fresh tokenizer per file, on one thread. Counters:
// "MB" (10^6 bytes per second of that one core), "tok" (tokens per second)
// and "tokens" (the token count of one pass, end tokens included).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/source/PascalTokenizer.h"
#include "vcl/SysUtils.h"

namespace {

const char* const kCorpus = "/usr/share/fpcsrc";

const std::vector<std::string>& Corpus() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(kCorpus, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string ext = LowerCase(it->path().extension().string());
            if (ext != ".pas" && ext != ".pp") continue;
            std::ifstream in(it->path(), std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return out;
    }();
    return files;
}

void BM_PascalTokenizer_FpcSources(benchmark::State& state) {
    const std::vector<std::string>& files = Corpus();
    if (files.empty()) {
        state.SkipWithError("no Free Pascal sources below /usr/share/fpcsrc (package fpc-source)");
        return;
    }
    int64_t bytes = 0;
    for (const std::string& f : files) bytes += static_cast<int64_t>(f.size());

    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const std::string& f : files) {
            TPascalTokenizer t;
            t.SetText(f.c_str(), static_cast<int32_t>(f.size()));
            tokens += t.Starts->Count();
            benchmark::DoNotOptimize(t.Kinds->Items(t.LastIndex()));
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) * iterations / 1e6,
                                              benchmark::Counter::kIsRate);
    state.counters["tok"] = benchmark::Counter(static_cast<double>(tokens) * iterations,
                                               benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes * state.iterations());
}
BENCHMARK(BM_PascalTokenizer_FpcSources)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
