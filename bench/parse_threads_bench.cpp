// The cost of the parse handshake: every ".pas" file below /usr/share/fpcsrc
// (package fpc-source) is parsed with its include files, once on this
// thread and once through ParseFileInThread (a worker thread and the
// semaphore handshake per file), each pass into a model of its own under
// its lock. Both passes load the files from disk and do the same work on
// the model: the single-thread pass resolves, marks and parses the includes
// and records the include entries as the worker does, so the difference is
// the handshake and the thread start alone.
//
// The passes take turns in blocks of files (the single-thread pass first in
// even rounds, second in odd ones), so that a slow spell of a shared
// machine falls on both alike. Each round starts both models afresh; over
// the rounds (first argument, 7 by default) each block keeps its fastest
// time per pass, and the sums of those are compared. Prints the overhead
// per file and in per cent of the single-thread time (target at most 10%),
// and the best whole round of each pass for comparison.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/IncludeFilesList.h"
#include "core/source/ParserThread.h"
#include "core/source/PascalParser.h"
#include "core/util/SharedLoadMemoryStream.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

std::vector<std::string> PascalFiles(const std::string& Root) {
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(Root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (ext == ".pas") files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// What one worker does, on this thread: the file, then its includes in
// name order, each include marked stale before it is parsed; then the
// file's include entry and the found list.
void ParseHere(TClasslist* Model, const std::string& File, TStrings* Found, int& Parsed) {
    std::set<std::string> queue{File};
    std::set<std::string> seen{File};
    std::vector<std::string> done;
    while (!queue.empty()) {
        const std::string name = *queue.begin();
        queue.erase(queue.begin());
        if (name != File) {
            Model->MarkFile(name, 0);
            done.push_back(name);
        }
        if (!FileExists(name)) continue;
        TStringList includes;
        includes.SetSorted(true);
        try {
            TSharedLoadMemoryStream stream;
            stream.LoadFromFile(name);
            const char nul = 0;
            stream.Seek(0, soFromEnd);
            stream.WriteBuffer(&nul, 1);
            stream.SetPosition(0);
            TPascalFileParser parser(name, &stream, Model);
            parser.ParseImplementation = false;
            parser.Run();
            includes.Assign(parser.Includes.get());
            ++Parsed;
        } catch (const Exception&) {
            continue;
        }
        for (int i = 0; i < includes.Count(); ++i) {
            std::string resolved;
            if (ResolveInclude(includes.Strings(i), name, nullptr, resolved) && seen.insert(resolved).second)
                queue.insert(resolved);
        }
    }
    if (done.empty()) {
        Model->Includes->Remove(File);
    } else {
        TIncludeUnit* unit = Model->Includes->Add(File);
        unit->Clear();
        for (const std::string& name : done) unit->Add(name);
    }
    for (const std::string& name : done) Found->Add(name);
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const std::string root = "/usr/share/fpcsrc";
    const std::vector<std::string> files = PascalFiles(root);
    if (files.empty()) {
        std::printf("no .pas files below %s (install fpc-source-3.2.2)\n", root.c_str());
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    constexpr size_t kBlock = 32;
    const size_t blocks = (files.size() + kBlock - 1) / kBlock;
    std::vector<double> bestSingle(blocks, 1e30), bestThreaded(blocks, 1e30);
    double roundSingle = 1e30, roundThreaded = 1e30;
    int parsed = 0;
    int foundSingle = 0, foundThreaded = 0;
    for (int round = 0; round < rounds; ++round) {
        TClasslist singleModel, threadedModel;
        TStringList singleFound, threadedFound, empty;
        double singleSum = 0, threadedSum = 0;
        parsed = 0;
        {
            TModelLock singleLock(&singleModel);
            TModelLock threadedLock(&threadedModel);
            for (size_t b = 0; b < blocks; ++b) {
                const size_t first = b * kBlock, last = std::min(files.size(), first + kBlock);
                auto single = [&] {
                    const auto start = std::chrono::steady_clock::now();
                    for (size_t i = first; i < last; ++i) ParseHere(&singleModel, files[i], &singleFound, parsed);
                    return Seconds(std::chrono::steady_clock::now() - start);
                };
                auto threaded = [&] {
                    const auto start = std::chrono::steady_clock::now();
                    for (size_t i = first; i < last; ++i)
                        ParseFileInThread(&threadedModel, files[i], &threadedFound, &empty, &empty);
                    return Seconds(std::chrono::steady_clock::now() - start);
                };
                double s, t;
                if (round % 2 == 0) {
                    s = single();
                    t = threaded();
                } else {
                    t = threaded();
                    s = single();
                }
                bestSingle[b] = std::min(bestSingle[b], s);
                bestThreaded[b] = std::min(bestThreaded[b], t);
                singleSum += s;
                threadedSum += t;
            }
        }
        roundSingle = std::min(roundSingle, singleSum);
        roundThreaded = std::min(roundThreaded, threadedSum);
        foundSingle = singleFound.Count();
        foundThreaded = threadedFound.Count();
    }
    double single = 0, threaded = 0;
    for (size_t b = 0; b < blocks; ++b) {
        single += bestSingle[b];
        threaded += bestThreaded[b];
    }
    const double perFileUs = (threaded - single) / static_cast<double>(files.size()) * 1e6;
    std::printf("files: %zu .pas, %d parsed with their includes; include entries found: %d single-threaded, %d via "
                "threads\n",
                files.size(), parsed, foundSingle, foundThreaded);
    std::printf("best whole round: single-threaded %.3f s, through parser threads %.3f s (%.1f%% over)\n",
                roundSingle, roundThreaded, (roundThreaded - roundSingle) / roundSingle * 100.0);
    std::printf("fastest of %d rounds per block of %zu files: single-threaded %.3f s, through parser threads %.3f s\n",
                rounds, kBlock, single, threaded);
    std::printf("handshake and thread start: %.1f us per file, %.1f%% over single-threaded (target <= 10%%)\n",
                perFileUs, (threaded - single) / single * 100.0);
    return foundSingle == foundThreaded ? 0 : 1;
}
