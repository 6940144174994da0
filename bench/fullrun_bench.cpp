// A full parse run of a generated project (N C++ units, each with its own
// header: 2N files, 3 classes per header) through the manager's
// ParseProject, from the call to the completion's EndUpdate broadcast, for
// N of 250, 500, 1,000 and 2,000. Each parse of the run is handed the files
// met so far as its skip list, so work per parse that grows with that list
// makes the run quadratic: the time per unit should stay about the same as
// N grows. Prints the best of the rounds (first argument, 3 by default) for
// each N, the time per 100 units and how much that grows from the smallest
// project to the largest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "GeneratedProject.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"

namespace {

using mirvane::bench::TEndWatch;

// One full run of a fresh manager over the project; milliseconds.
double FullRun(const mirvane::bench::TGeneratedProject& Project, int& Classes) {
    TMVSettings settings("/opt/bcb/bin/bcb.exe");
    Settings = &settings;
    settings.ProjectSettings->SetProjectFile(Project.ProjectFile());
    auto* manager = new TMVManager();
    auto* watch = mirvane::Make<TEndWatch>(Application);
    manager->Forms->Add(watch);
    TStringList list;
    for (const std::string& u : Project.Units()) list.Add(u);
    const auto start = mirvane::bench::Clock::now();
    manager->ParseProject(&list);
    mirvane::bench::WaitForEnd(watch);
    const double ms = std::chrono::duration<double, std::milli>(watch->At - start).count();
    Classes = manager->ProjectClasses->Count();
    delete manager;  // frees its windows, the watch among them
    Settings = nullptr;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::printf("full parse runs through ParseProject, best of %d rounds\n", rounds);
    double first = 0, last = 0;
    for (const int units : {250, 500, 1000, 2000}) {
        const mirvane::bench::TGeneratedProject project(units, "fullrun");
        double best = -1;
        int classes = 0;
        for (int r = 0; r < rounds; ++r) {
            const double ms = FullRun(project, classes);
            if (best < 0 || ms < best) best = ms;
        }
        const double per100 = best * 100.0 / units;
        if (first == 0) first = per100;
        last = per100;
        std::printf("  %4d units, %4d files, %4d classes: %8.1f ms, %6.2f ms per 100 units\n", units, 2 * units,
                    classes, best, per100);
    }
    std::printf("time per unit, 2,000 units against 250: %.2f times (1 when the run is linear)\n", last / first);
    return 0;
}
