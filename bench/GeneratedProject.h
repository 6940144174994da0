// A generated C++Builder project for the parse-run benchmarks: N C++ units,
// each with its own header (2N files, 3 classes per header), in a folder of
// its own that goes when the project does; and a window that notes when a
// run's completion reaches the windows.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/model/ClassList.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"
#include "vcl/Threads.h"

namespace mirvane::bench {

using Clock = std::chrono::steady_clock;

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

inline void WaitForEnd(TEndWatch* Watch) {
    while (!Watch->Ended) {
        if (!CheckSynchronize()) std::this_thread::yield();
    }
}

class TGeneratedProject {
public:
    explicit TGeneratedProject(int Units, const std::string& Tag = "gen") {
        namespace fs = std::filesystem;
        FFolder = fs::temp_directory_path() / ("mirvane-" + Tag + "-" + std::to_string(::getpid()));
        fs::create_directories(FFolder / "src");
        Write(FFolder / "Gen.bpr",
              "PROJECT = Gen.exe\r\n!ifdef IDEOPTIONS\r\n[HistoryLists\\hlIncludePath]\r\nCount=1\r\nItem0=src\r\n!endif\r\n");
        for (int i = 0; i < Units; ++i) {
            Write(FFolder / "src" / ("Unit" + std::to_string(i) + ".h"), Header(i));
            Write(FFolder / "src" / ("Unit" + std::to_string(i) + ".cpp"), Source(i));
            FUnits.push_back((FFolder / "src" / ("Unit" + std::to_string(i) + ".cpp")).string());
        }
    }
    ~TGeneratedProject() {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    TGeneratedProject(const TGeneratedProject&) = delete;
    TGeneratedProject& operator=(const TGeneratedProject&) = delete;

    std::string ProjectFile() const { return (FFolder / "Gen.bpr").string(); }
    const std::vector<std::string>& Units() const { return FUnits; }

private:
    static void Write(const std::filesystem::path& Path, const std::string& Text) {
        std::ofstream out(Path, std::ios::binary);
        out << Text;
    }

    static std::string Header(int N) {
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

    static std::string Source(int N) {
        std::string n = std::to_string(N);
        std::string s = "#include \"Unit" + n + ".h\"\r\n\r\n";
        for (int m = 0; m < 5; ++m)
            s += "int TUnit" + n + "Class0::Method" + std::to_string(m) +
                 "(int A, const char *B)\r\n{\r\n    return A;\r\n}\r\n";
        return s;
    }

    std::filesystem::path FFolder;
    std::vector<std::string> FUnits;
};

}  // namespace mirvane::bench
