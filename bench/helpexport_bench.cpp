// The help export as a user runs it, on generated projects of 1,000 and
// 16,000 C++ units (one class of one field and one method per unit, each
// unit with its own header): the help export manager's "Generate Only" in
// the add-in, the project parsed and every class, member and routine
// checked, from the menu item's click to its return (the progress dialog
// on screen, the log filled), against `mvhelp --export` of the same
// project, a whole process that parses the project too. Target: at 16,000
// units the dialog within 1.5 times the command line.
//
// Prints the best of the rounds (first argument, 3 by default; further
// arguments give other sizes) and, to hold the output to what it was, the
// size and a checksum of the RTF, the contents file and the log lines, and
// whether the RTF equals the command line's.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "EndWatch.h"
#include "GeneratedProject.h"
#include "Spawn.h"
#include "core/model/ClassList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/HelpExportConfiguration.h"
#include "core/project/MVSettings.h"
#include "generate/help/MessageView.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "views/ExportMain.h"

namespace {

namespace fs = std::filesystem;
using mirvane::bench::Beside;
using mirvane::bench::Clock;

std::string ReadAll(const fs::path& File) {
    std::ifstream in(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t Fnv(const std::string& Bytes) {
    uint64_t h = 14695981039346656037ull;
    for (const char c : Bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

struct TOutput {
    std::string Rtf, Contents, Log;
};

void PrintOutput(const char* Who, const TOutput& O) {
    std::printf("    %-13s RTF %10zu bytes %016llx, contents %8zu bytes %016llx, log %8zu bytes %016llx\n", Who,
                O.Rtf.size(), static_cast<unsigned long long>(Fnv(O.Rtf)), O.Contents.size(),
                static_cast<unsigned long long>(Fnv(O.Contents)), O.Log.size(),
                static_cast<unsigned long long>(Fnv(O.Log)));
}

// `mvhelp --export` as a whole process; seconds, -1 when it failed.
double CommandLine(const std::string& Config, const fs::path& Rtf, const std::string& Project, TOutput& Out) {
    mirvane::bench::TSpawnOptions options;
    options.Output = (Rtf.parent_path() / "mvhelp.out").string();
    options.ErrorsHere = true;
    const mirvane::bench::TProcessRun r = mirvane::bench::Spawn({Beside("mvhelp"), "--export", Config, Rtf.string(), Project}, options);
    if (!r.Succeeded()) {
        std::fprintf(stderr, "helpexport_bench: mvhelp --export failed (exit %d)\n", r.Exit);
        return -1;
    }
    Out.Rtf = ReadAll(Rtf);
    Out.Contents = ReadAll(Rtf.parent_path() / "auto.cnt");
    Out.Log = ReadAll(options.Output);
    return r.Wall;
}

// The add-in's parse of the project, the help export manager opened as
// the menu opens it, everything checked; then each round clicks "Generate
// Only". Seconds of the best round, -1 when it failed.
double Dialog(const mirvane::bench::TGeneratedProject& Project, const std::string& Config, const fs::path& Rtf,
              int Rounds, TOutput& Out) {
    TMVSettings settings("/opt/bcb/bin/bcb.exe");
    Settings = &settings;
    settings.OnTop = false;
    settings.CheckHelpConfiguration = false;
    settings.HelpGeneratorWarningLevel = 2;
    settings.ProjectSettings->SetProjectFile(Project.ProjectFile());
    THelpExportConfiguration* config = settings.HelpExportConfiguration.get();
    config->Configfile = Config;
    config->Outputfile = Rtf.string();
    config->HelpTitle = Rtf.stem().string();  // what mvhelp names it
    config->Compile = false;
    config->UseExtraTexts = false;
    double best = -1;
    {
        auto* manager = new TMVManager();
        auto* watch = mirvane::Make<mirvane::bench::TEndWatch>(Application);
        manager->Forms->Add(watch);
        TStringList list;
        for (const std::string& u : Project.Units()) list.Add(u);
        manager->ParseProject(&list);
        mirvane::bench::WaitForEnd(watch);
        manager->ShowHelpExportManager();
        Application->ProcessMessages();
        auto* dlg = dynamic_cast<THelpExportManagerDLG*>(manager->FindForm(TWindowKind::HelpExport));
        if (dlg == nullptr) {
            std::fprintf(stderr, "helpexport_bench: the help export manager did not open\n");
            delete manager;
            Settings = nullptr;
            return -1;
        }
        TClasslist* view = dlg->View.get();
        for (int i = 0; i < view->Count(); ++i) {
            TClassDescription* cls = view->Items(i);
            dlg->SetStateOf(cls, mirvane::helpexport::csChecked);
            for (int f = 0; f < cls->Fields->Count(); ++f) dlg->SetStateOf(cls->Fields->Items(f), mirvane::helpexport::csChecked);
            for (int m = 0; m < cls->Methods->Count(); ++m)
                dlg->SetStateOf(cls->Methods->Items(m), mirvane::helpexport::csChecked);
        }
        for (int i = 0; view->Routines && i < view->Routines->Count(); ++i)
            dlg->SetStateOf(view->Routines->Items(i), mirvane::helpexport::csChecked);
        dlg->RefreshStates();
        dlg->ConfigurationToControls();
        Application->ProcessMessages();
        for (int r = 0; r < Rounds; ++r) {
            const auto start = Clock::now();
            dlg->GenerateOnlyItem->Click();
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            Application->ProcessMessages();
            if (best < 0 || s < best) best = s;
        }
        Out.Rtf = ReadAll(Rtf);
        Out.Contents = ReadAll(Rtf.parent_path() / "auto.cnt");
        Out.Log.clear();
        for (int i = 0; i < dlg->LogLB->Items()->Count(); ++i) Out.Log += dlg->LogLB->Items()->Strings(i) + "\n";
        if (Out.Rtf.empty()) best = -1;
        delete manager;  // frees its windows, the watch among them
    }
    Settings = nullptr;
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> numbers = mirvane::bench::NumberArguments(argc, argv);
    const int rounds = !numbers.empty() ? std::max(1, numbers[0]) : 3;
    std::vector<int> sizes{1000, 16000};
    if (numbers.size() > 1) sizes.assign(numbers.begin() + 1, numbers.end());
    std::printf("help export: the help export manager's Generate Only against mvhelp --export, best of %d rounds\n",
                rounds);
    int failed = 0;
    for (const int units : sizes) {
        const fs::path folder = fs::temp_directory_path() / ("mirvane-helpexport-" + std::to_string(::getpid()));
        {
            const mirvane::bench::TGeneratedProject project(folder, units, "Big", {1, 1, 1});
            for (const char* sub : {"cli", "dlg"}) fs::create_directories(folder / sub);
            const std::string config = (folder / "help.cfg").string();
            mirvane::bench::Spawn({Beside("mvhelp"), "--default-config", config});
            TOutput cli, dlg;
            double line = -1;
            for (int r = 0; r < rounds; ++r) {
                const double s = CommandLine(config, folder / "cli" / "Help.rtf", project.ProjectFile(), cli);
                if (s < 0) {
                    line = -1;
                    break;
                }
                if (line < 0 || s < line) line = s;
            }
            const double dialog = line < 0 ? -1 : Dialog(project, config, folder / "dlg" / "Help.rtf", rounds, dlg);
            if (line < 0 || dialog < 0) {
                std::printf("  %5d units: failed\n", units);
                ++failed;
            } else {
                std::printf("  %5d units: Generate Only %7.2f s, mvhelp --export %7.2f s: %.2f times (target: at most "
                            "1.5)\n",
                            units, dialog, line, dialog / line);
                PrintOutput("mvhelp:", cli);
                PrintOutput("Generate Only:", dlg);
                std::printf("    the RTF of both %s\n", cli.Rtf == dlg.Rtf ? "is the same" : "differs");
            }
        }
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    return failed == 0 ? 0 : 1;
}
