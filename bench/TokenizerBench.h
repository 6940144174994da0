// What both tokenizer benchmarks share: reading a corpus folder and
// tokenizing every file with one fresh tokenizer per file, on one thread.
// Counters: "MB" (10^6 bytes per second of that one core), "tok" (tokens per
// second) and "tokens" (the token count of one pass, end tokens included).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace mirvane::bench {

// The bytes of every regular file below Root that Wanted accepts.
inline std::vector<std::string> ReadCorpus(const char* Root,
                                           const std::function<bool(const std::filesystem::path&)>& Wanted) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(Root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || !Wanted(it->path())) continue;
        std::ifstream in(it->path(), std::ios::binary);
        out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return out;
}

template <typename Tokenizer>
void TokenizeCorpus(benchmark::State& state, const std::vector<std::string>& files, const char* missing) {
    if (files.empty()) {
        state.SkipWithError(missing);
        return;
    }
    int64_t bytes = 0;
    for (const std::string& f : files) bytes += static_cast<int64_t>(f.size());

    int64_t tokens = 0;
    for (auto _ : state) {
        tokens = 0;
        for (const std::string& f : files) {
            Tokenizer t;
            t.SetText(f.c_str(), static_cast<int32_t>(f.size()));
            tokens += t.Starts->Count();
            benchmark::DoNotOptimize(t.Kinds->Items(t.LastIndex()));
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["tokens"] = static_cast<double>(tokens);
    state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) * iterations / 1e6, benchmark::Counter::kIsRate);
    state.counters["tok"] = benchmark::Counter(static_cast<double>(tokens) * iterations, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(bytes * state.iterations());
}

}  // namespace mirvane::bench
