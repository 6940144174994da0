// The whole-project walks a user starts on a big project, on generated
// projects of 1,000 and 16,000 C++ units (each with its own header: 2N
// files, 3 classes per header), the class browser open:
//   - re-parse all: the completion on the main thread (the run's result
//     merged and swept and the windows updated), from the run's last
//     progress broadcast to the end of its update bracket; the parse run
//     itself is timed beside it for reference;
//   - the class browser's fill when it is shown, and its F5 re-sync;
//   - find over all classes: the find dialog over the shared view of both
//     models, a search that matches a third of the classes;
//   - the project options dialog's file lists: the fill, moving every file
//     to the excluded list and back, and storing the exclusions;
//   - the programs: `mvhelp --export` of every class and `mvdump` of the
//     project, whole processes.
// Prints each walk's time per unit at both sizes and how much it grows
// (1 when the walk is linear). The first argument sets the rounds per walk
// (the best is kept; 3 by default, re-parse all runs once); the second and
// third the two sizes.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EndWatch.h"
#include "GeneratedProject.h"
#include "Spawn.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "controls/TreeViewExt.h"
#include "ide/MVManager.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "vcl/Threads.h"
#include "views/ClassBrowserForm.h"
#include "views/FindDLG.h"
#include "views/TProjectOptionsDLG.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mirvane::bench::Beside;
using mirvane::bench::Clock;

double Ms(Clock::time_point From, Clock::time_point To) {
    return std::chrono::duration<double, std::milli>(To - From).count();
}

double Best(int Rounds, const std::function<double()>& Walk) {
    double best = -1;
    for (int r = 0; r < Rounds; ++r) {
        const double ms = Walk();
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

// Hears a run's broadcasts: the last progress report (the completion's
// first broadcast) and the end of the update bracket. Added before the
// browser it hears last, added after it first.
class TWalkWatch : public TCustomDisplayForm {
public:
    using TCustomDisplayForm::TCustomDisplayForm;
    void ParseProgress(TClasslist*, std::string, int32_t Current, int32_t Total) override {
        if (Current == Total) Progress = Clock::now();
    }
    void EndUpdate(TClasslist*) override {
        Ended = true;
        End = Clock::now();
    }
    bool Ended = false;
    Clock::time_point Progress, End;
};

void WaitFor(TWalkWatch* Watch) {
    while (!Watch->Ended) {
        if (!CheckSynchronize()) std::this_thread::yield();
    }
}

void Pump() {
    for (int i = 0; i < 3; ++i) Application->ProcessMessages();
}

// A whole process, output to /dev/null; milliseconds, -1 (and the reason
// on stderr) when it failed.
double Spawn(const std::vector<std::string>& Args) {
    mirvane::bench::TSpawnOptions options;
    options.ErrorsHere = true;  // a failing program says why
    const mirvane::bench::TProcessRun r = mirvane::bench::Spawn(Args, options);
    if (r.Succeeded()) return r.Wall * 1000.0;
    std::fprintf(stderr, "walks_bench: %s failed (exit %d)\n", Args[0].c_str(), r.Exit);
    return -1;
}

const char* const kWalks[] = {
    "re-parse all: completion", "class browser fill", "class browser F5", "find over all classes",
    "options: file lists fill", "options: move all and back", "options: store", "mvhelp --export",
    "mvdump", "re-parse all: parse run",
};

std::map<std::string, double> Measure(int Units, int Rounds) {
    std::map<std::string, double> ms;
    const mirvane::bench::TGeneratedProject project(Units, "walks");
    TMVSettings settings("/opt/bcb/bin/bcb.exe");
    Settings = &settings;
    settings.OnTop = false;
    settings.ProjectSettings->SetProjectFile(project.ProjectFile());
    {
        auto* manager = new TMVManager();
        auto* last = mirvane::Make<TWalkWatch>(Application);
        manager->Forms->Add(last);
        TStringList list;
        for (const std::string& u : project.Units()) list.Add(u);
        manager->ParseProject(&list);
        WaitFor(last);

        // The browser's fill: every show rebuilds both trees.
        ms["class browser fill"] = Best(Rounds, [&] {
            if (TCustomDisplayForm* open = manager->FindForm(TWindowKind::ClassView)) {
                open->Close();
                Pump();
            }
            const auto start = Clock::now();
            manager->ShowClassView(false, true);
            Pump();
            return Ms(start, Clock::now());
        });
        auto* browser = dynamic_cast<TClassBrowser*>(manager->FindForm(TWindowKind::ClassView));
        if (!browser) {
            std::fprintf(stderr, "walks_bench: the class browser did not open\n");
            std::exit(1);
        }
        TTreeNode* root = browser->ClassTree->Items()->GetFirstNode();
        if (!root || root->Count() < 3 * Units) {
            std::fprintf(stderr, "walks_bench: the class tree holds %d nodes for %d classes\n",
                         root ? root->Count() : 0, 3 * Units);
            std::exit(1);
        }

        ms["class browser F5"] = Best(Rounds, [&] {
            // What the browser's F5 key calls.
            const auto start = Clock::now();
            manager->NotifyAllChanged(true);
            Pump();
            return Ms(start, Clock::now());
        });

        // Re-parse all with the browser open.
        auto* first = mirvane::Make<TWalkWatch>(Application);
        manager->Forms->Add(first);
        last->Ended = false;
        const auto start = Clock::now();
        manager->ReparseAll();
        WaitFor(last);
        ms["re-parse all: completion"] = Ms(first->Progress, last->End);
        ms["re-parse all: parse run"] = Ms(start, first->Progress);

        // Find, as the find command opens it.
        ms["find over all classes"] = Best(Rounds, [&] {
            TFindDLG* dialog = mirvane::Make<TFindDLG>(Application);
            const auto begin = Clock::now();
            TClasslist view;
            view.SetShared(true);
            view.Merge(manager->ProjectClasses.get(), manager->ExternalClasses.get());
            dialog->Prepare(nullptr, &view, "", nullptr);
            dialog->ShowClassesCHB->SetChecked(true);
            dialog->ShowFieldsCHB->SetChecked(true);
            dialog->ShowMethodsCHB->SetChecked(true);
            dialog->ShowRoutinesCHB->SetChecked(true);
            dialog->Show();
            dialog->FindCOB->SetText("Class2");
            dialog->FindNowClick();
            Pump();
            const double t = Ms(begin, Clock::now());
            const int rows = dialog->ResultList->Items()->Count();
            dialog->Free();
            Pump();
            if (rows < Units) {
                std::fprintf(stderr, "walks_bench: find shows %d rows for %d units\n", rows, Units);
                std::exit(1);
            }
            return t;
        });

        // The project options dialog over the project's files, every
        // tenth unit excluded.
        TCurrentProjectSettings* options = settings.ProjectSettings.get();
        for (int i = 0; i < Units; i += 10) options->ExcludeList->Add(project.Units()[static_cast<size_t>(i)]);
        double fill = -1, move = -1, store = -1;
        for (int r = 0; r < Rounds; ++r) {
            TProjectOptionsDLG* dialog = mirvane::Make<TProjectOptionsDLG>(Application);
            auto t0 = Clock::now();
            dialog->Prepare(manager->ProjectFiles.get(), options);
            auto t1 = Clock::now();
            for (TListView* from : {dialog->IncludeListView, dialog->ExcludeListView}) {
                TListItems* items = from->Items();
                for (int i = 0; i < items->Count(); ++i) items->Item(i)->SetSelected(true);
                if (from == dialog->IncludeListView) dialog->MoveRightBTNClick();
                else dialog->MoveLeftBTNClick();
            }
            auto t2 = Clock::now();
            // A tenth excluded again, so the store has a change to write.
            TListItems* items = dialog->IncludeListView->Items();
            for (int i = 0; i < items->Count(); i += 10) items->Item(i)->SetSelected(true);
            dialog->MoveRightBTNClick();
            auto t3 = Clock::now();
            dialog->Store();
            auto t4 = Clock::now();
            if (dialog->ExcludeListView->Items()->Count() < Units / 10) {
                std::fprintf(stderr, "walks_bench: the options dialog lost files\n");
                std::exit(1);
            }
            dialog->Free();
            Pump();
            auto keep = [](double& best, double t) { best = best < 0 || t < best ? t : best; };
            keep(fill, Ms(t0, t1));
            keep(move, Ms(t1, t2));
            keep(store, Ms(t3, t4));
        }
        ms["options: file lists fill"] = fill;
        ms["options: move all and back"] = move;
        ms["options: store"] = store;

        delete manager;  // frees its windows, the watches among them
    }
    Settings = nullptr;

    // The programs, as a user runs them, on the project source that lists
    // every unit.
    {
        std::ofstream source(fs::path(project.ProjectFile()).replace_extension(".cpp"), std::ios::binary);
        source << "#include <vcl.h>\r\n#pragma hdrstop\r\n";
        for (int i = 0; i < Units; ++i) source << "USEUNIT(\"src\\Unit" << i << ".cpp\");\r\n";
        source << "WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)\r\n{\r\n    return 0;\r\n}\r\n";
    }
    const std::string config = (fs::temp_directory_path() / ("mirvane-walks-" + std::to_string(::getpid()) + ".cfg")).string();
    const std::string rtf = (fs::temp_directory_path() / ("mirvane-walks-" + std::to_string(::getpid()) + ".rtf")).string();
    Spawn({Beside("mvhelp"), "--default-config", config});
    ms["mvhelp --export"] = Best(Rounds, [&] { return Spawn({Beside("mvhelp"), "--export", config, rtf, project.ProjectFile()}); });
    ms["mvdump"] = Best(Rounds, [&] { return Spawn({Beside("mvdump"), project.ProjectFile()}); });
    std::error_code ec;
    for (const std::string& f : {config, rtf, fs::path(rtf).replace_extension(".cnt").string()}) fs::remove(f, ec);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> numbers = mirvane::bench::NumberArguments(argc, argv);
    const int rounds = numbers.size() > 0 ? std::max(1, numbers[0]) : 3;
    // The sizes may be given too (for profiling a walk at other sizes).
    const int small = numbers.size() > 1 ? std::max(10, numbers[1]) : 1000;
    const int large = numbers.size() > 2 ? std::max(small, numbers[2]) : 16000;
    std::printf("whole-project walks, best of %d rounds (re-parse all once), class browser open\n", rounds);
    const auto a = Measure(small, rounds);
    const auto b = Measure(large, rounds);
    const std::string sa = std::to_string(small) + " units", sb = std::to_string(large) + " units";
    std::printf("  %-28s %12s %12s %12s %12s %7s\n", "walk", sa.c_str(), "per unit", sb.c_str(), "per unit", "growth");
    for (const char* walk : kWalks) {
        const double x = a.at(walk), y = b.at(walk);
        if (x < 0 || y < 0) {
            std::printf("  %-28s failed\n", walk);
            continue;
        }
        const double px = x * 1000.0 / small, py = y * 1000.0 / large;
        std::printf("  %-28s %9.1f ms %9.2f us %9.1f ms %9.2f us %6.2fx\n", walk, x, px, y, py, px > 0 ? py / px : 0.0);
    }
    std::printf("growth: time per unit at %d units against %d (1 when the walk is linear)\n", large, small);
    return 0;
}
