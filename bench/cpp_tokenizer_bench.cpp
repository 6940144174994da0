// Tokenizes the g++ 12 standard library headers (every regular file below
// /usr/include/c++/12, those without an extension included) with the C++
// tokenizer.
#include "bench/TokenizerBench.h"
#include "core/source/CPPTokenizer.h"

namespace {

void BM_CPPTokenizer_GccHeaders(benchmark::State& state) {
    static const std::vector<std::string> files =
        mirvane::bench::ReadCorpus("/usr/include/c++/12", [](const std::filesystem::path&) { return true; });
    mirvane::bench::TokenizeCorpus<TCPPTokenizer>(state, files, "no g++ 12 headers below /usr/include/c++/12");
}
BENCHMARK(BM_CPPTokenizer_GccHeaders)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
