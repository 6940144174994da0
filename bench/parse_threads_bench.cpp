// The cost of the parse handshake: every ".pas" file below /usr/share/fpcsrc
// (package fpc-source) is parsed with its include files, once on this
// thread and once through ParseFileInThread (a worker thread and the
// semaphore handshake per file), each pass into a fresh model. Both passes
// load the files from disk and parse exactly the same files: the
// single-thread pass resolves and parses the includes as the worker does.
// Prints the best of a few rounds of each, the overhead per file and in per
// cent of the single-thread time (target at most 10%).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core/model/ClassList.h"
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

// What one worker does, on this thread: the file, then its includes.
void ParseHere(TClasslist* Model, const std::string& File, int& Parsed) {
    std::vector<std::string> queue{File};
    std::set<std::string> seen{File};
    while (!queue.empty()) {
        const std::string name = queue.back();
        queue.pop_back();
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
                queue.push_back(resolved);
        }
    }
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
    const std::string root = "/usr/share/fpcsrc";
    const std::vector<std::string> files = PascalFiles(root);
    if (files.empty()) {
        std::printf("no .pas files below %s (install fpc-source-3.2.2)\n", root.c_str());
        return 0;
    }
    constexpr int kRounds = 3;
    double single = 1e30, threaded = 1e30;
    int parsed = 0;
    size_t includesFound = 0;
    for (int round = 0; round < kRounds; ++round) {
        {
            TClasslist model;
            parsed = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& f : files) ParseHere(&model, f, parsed);
            single = std::min(single, Seconds(std::chrono::steady_clock::now() - start));
        }
        {
            TClasslist model;
            TStringList empty;
            TStringList found;
            const auto start = std::chrono::steady_clock::now();
            {
                TModelLock lock(&model);
                for (const std::string& f : files) ParseFileInThread(&model, f, &found, &empty, &empty);
            }
            threaded = std::min(threaded, Seconds(std::chrono::steady_clock::now() - start));
            includesFound = static_cast<size_t>(found.Count());
        }
    }
    const double perFileUs = (threaded - single) / static_cast<double>(files.size()) * 1e6;
    std::printf("files: %zu .pas (%d parsed with includes single-threaded; %zu include entries via threads)\n",
                files.size(), parsed, includesFound);
    std::printf("single-threaded: %.3f s   through parser threads: %.3f s   (best of %d)\n", single, threaded,
                kRounds);
    std::printf("handshake and thread start: %.1f us per file, %.1f%% over single-threaded (target <= 10%%)\n",
                perFileUs, (threaded - single) / single * 100.0);
    return 0;
}
