// A single-file parse run in a big project: a generated project of 1,000
// C++ units (each with its own header: 2,000 files, 3 classes per header)
// is parsed whole once through the manager's ParseProject; then one unit
// at a time is re-parsed through ReparseFile, and the time from the call
// to the completion's EndUpdate broadcast (the run started, its file and
// header parsed on the worker, the result swept and announced on the main
// thread) is measured. Prints the median and the slowest of the rounds
// (first argument, 25 by default); target: at most 50 ms in the release
// build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "EndWatch.h"
#include "GeneratedProject.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"
#include "vcl/Threads.h"

namespace {

using mirvane::bench::Clock;
using mirvane::bench::TEndWatch;
using mirvane::bench::WaitForEnd;

constexpr int kUnits = 1000;

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    const mirvane::bench::TGeneratedProject project(kUnits, "reparse");
    const std::vector<std::string>& units = project.Units();

    int code = 0;
    {
        TMVSettings settings("/opt/bcb/bin/bcb.exe");
        Settings = &settings;
        settings.ProjectSettings->SetProjectFile(project.ProjectFile());
        auto* manager = new TMVManager();
        auto* watch = mirvane::Make<TEndWatch>(Application);
        manager->Forms->Add(watch);

        TStringList list;
        for (const std::string& u : units) list.Add(u);
        const auto fullStart = Clock::now();
        manager->ParseProject(&list);
        WaitForEnd(watch);
        const double fullMs = std::chrono::duration<double, std::milli>(watch->At - fullStart).count();
        std::printf("full run: %d units, %d files, %d classes in %.1f ms\n", kUnits, manager->ProjectFiles->Count(),
                    manager->ProjectClasses->Count(), fullMs);

        std::vector<double> times;
        for (int r = 0; r < rounds; ++r) {
            watch->Ended = false;
            const std::string& unit = units[static_cast<size_t>((r * 37 + 500) % kUnits)];
            const auto start = Clock::now();
            manager->ReparseFile(unit);
            WaitForEnd(watch);
            times.push_back(std::chrono::duration<double, std::milli>(watch->At - start).count());
        }
        std::sort(times.begin(), times.end());
        const double median = times[times.size() / 2];
        std::printf("ReparseFile to EndUpdate: median %.2f ms, slowest %.2f ms over %d rounds (target <= 50 ms)\n",
                    median, times.back(), rounds);
        if (median > 50.0) code = 1;
        delete manager;  // frees its windows, the watch among them
        Settings = nullptr;
    }
    return code;
}
