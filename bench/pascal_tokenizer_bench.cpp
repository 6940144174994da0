// Tokenizes the Pascal units of the Free Pascal sources (every ".pas" and
// ".pp" file below /usr/share/fpcsrc, extension in any case) with the
// Pascal tokenizer.
#include "bench/TokenizerBench.h"
#include "core/source/PascalTokenizer.h"
#include "vcl/SysUtils.h"

namespace {

void BM_PascalTokenizer_FpcSources(benchmark::State& state) {
    static const std::vector<std::string> files =
        mirvane::bench::ReadCorpus("/usr/share/fpcsrc", [](const std::filesystem::path& p) {
            const std::string ext = LowerCase(p.extension().string());
            return ext == ".pas" || ext == ".pp";
        });
    mirvane::bench::TokenizeCorpus<TPascalTokenizer>(
        state, files, "no Free Pascal sources below /usr/share/fpcsrc (package fpc-source)");
}
BENCHMARK(BM_PascalTokenizer_FpcSources)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
