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
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"
#include "vcl/Threads.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kUnits = 1000;

// Notes when the windows hear the end of a run.
class TEndWatch : public TCustomDisplayForm {
public:
    using TCustomDisplayForm::TCustomDisplayForm;
    void EndUpdate(TClasslist*) override {
        Ended = true;
        At = Clock::now();
    }
    bool Ended = false;
    Clock::time_point At;
};

void Write(const std::filesystem::path& Path, const std::string& Text) {
    std::ofstream out(Path, std::ios::binary);
    out << Text;
}

std::string Header(int N) {
    std::string n = std::to_string(N);
    std::string s = "#ifndef Unit" + n + "H\r\n#define Unit" + n + "H\r\n\r\n";
    for (int c = 0; c < 3; ++c) {
        std::string name = "TUnit" + n + "Class" + std::to_string(c);
        s += "class " + name + (c ? " : public TUnit" + n + "Class0" : std::string()) + "\r\n{\r\npublic:\r\n";
        s += "    " + name + "();\r\n    virtual ~" + name + "();\r\n";
        for (int m = 0; m < 5; ++m) s += "    int Method" + std::to_string(m) + "(int A, const char *B);\r\n";
        s += "protected:\r\n";
        for (int f = 0; f < 4; ++f) s += "    int FField" + std::to_string(f) + ";\r\n";
        s += "};\r\n\r\n";
    }
    return s + "#endif\r\n";
}

std::string Source(int N) {
    std::string n = std::to_string(N);
    std::string s = "#include \"Unit" + n + ".h\"\r\n\r\n";
    for (int m = 0; m < 5; ++m)
        s += "int TUnit" + n + "Class0::Method" + std::to_string(m) + "(int A, const char *B)\r\n{\r\n    return A;\r\n}\r\n";
    return s;
}

void WaitForEnd(TEndWatch* Watch) {
    while (!Watch->Ended) {
        if (!CheckSynchronize()) std::this_thread::yield();
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("mirvane-reparse-" + std::to_string(::getpid()));
    fs::create_directories(folder / "src");
    Write(folder / "Gen.bpr",
          "PROJECT = Gen.exe\r\n!ifdef IDEOPTIONS\r\n[HistoryLists\\hlIncludePath]\r\nCount=1\r\nItem0=src\r\n!endif\r\n");
    std::vector<std::string> units;
    for (int i = 0; i < kUnits; ++i) {
        Write(folder / "src" / ("Unit" + std::to_string(i) + ".h"), Header(i));
        Write(folder / "src" / ("Unit" + std::to_string(i) + ".cpp"), Source(i));
        units.push_back((folder / "src" / ("Unit" + std::to_string(i) + ".cpp")).string());
    }

    int code = 0;
    {
        TMVSettings settings("/opt/bcb/bin/bcb.exe");
        Settings = &settings;
        settings.ProjectSettings->SetProjectFile((folder / "Gen.bpr").string());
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
    std::error_code ec;
    fs::remove_all(folder, ec);
    return code;
}
