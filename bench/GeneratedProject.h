// A generated C++Builder project for the parse-run benchmarks and the host
// check of a big project: N C++ units below "src", each with its own header
// (2N files), the project file (include path "src") and the project source
// whose USEUNIT lines list the units, as the IDE opens it. The standard
// library only, so that tests can write one too.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace mirvane::bench {

// What each header declares: Classes classes (each after the first derives
// from the first), each with a constructor, a destructor, Methods methods
// and Fields fields; the unit's source implements the first class's methods.
// With IncludeCycle each header also includes the next unit's header, the
// last one the first's: one include cycle through all headers.
struct TProjectShape {
    int Classes = 3;
    int Methods = 5;
    int Fields = 4;
    bool IncludeCycle = false;
};

class TGeneratedProject {
public:
    // In a folder of its own below the temporary folder, which goes when
    // the project does; the project file is Gen.bpr.
    explicit TGeneratedProject(int Units, const std::string& Tag = "gen", TProjectShape Shape = {})
        : TGeneratedProject(std::filesystem::temp_directory_path() / ("mirvane-" + Tag + "-" + std::to_string(::getpid())),
                            Units, "Gen", Shape) {
        FOwned = true;
    }
    // Into Folder (made when missing, kept afterwards) as Name.bpr and
    // Name.cpp.
    TGeneratedProject(const std::filesystem::path& Folder, int Units, const std::string& Name, TProjectShape Shape = {})
        : FFolder(Folder), FName(Name) {
        namespace fs = std::filesystem;
        fs::create_directories(FFolder / "src");
        Write(FFolder / (Name + ".bpr"), "PROJECT = " + Name +
                                             ".exe\r\n!ifdef IDEOPTIONS\r\n[HistoryLists\\hlIncludePath]\r\nCount=1\r\n"
                                             "Item0=src\r\n!endif\r\n");
        std::string uses;
        for (int i = 0; i < Units; ++i) {
            const std::string unit = "Unit" + std::to_string(i);
            Write(FFolder / "src" / (unit + ".h"), Header(i, Shape, (i + 1) % Units));
            Write(FFolder / "src" / (unit + ".cpp"), Source(i, Shape));
            FUnits.push_back((FFolder / "src" / (unit + ".cpp")).string());
            uses += "USEUNIT(\"src\\" + unit + ".cpp\");\r\n";
        }
        Write(FFolder / (Name + ".cpp"), "#include <vcl.h>\r\n#pragma hdrstop\r\n" + uses +
                                             "//---------------------------------------------------------------------------\r\n"
                                             "WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)\r\n{\r\n    return 0;\r\n}\r\n");
    }
    ~TGeneratedProject() {
        if (!FOwned) return;
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
    }
    TGeneratedProject(const TGeneratedProject&) = delete;
    TGeneratedProject& operator=(const TGeneratedProject&) = delete;

    const std::filesystem::path& Folder() const { return FFolder; }
    std::string ProjectFile() const { return (FFolder / (FName + ".bpr")).string(); }
    // The units' sources, in order.
    const std::vector<std::string>& Units() const { return FUnits; }

private:
    static void Write(const std::filesystem::path& Path, const std::string& Text) {
        std::ofstream out(Path, std::ios::binary);
        out << Text;
        if (!out.flush()) throw std::runtime_error("cannot write " + Path.string());
    }

    static std::string Header(int N, const TProjectShape& Shape, int Next) {
        std::string n = std::to_string(N);
        std::string s = "#ifndef Unit" + n + "H\r\n#define Unit" + n + "H\r\n\r\n";
        if (Shape.IncludeCycle) s += "#include \"Unit" + std::to_string(Next) + ".h\"\r\n\r\n";
        for (int c = 0; c < Shape.Classes; ++c) {
            std::string name = "TUnit" + n + "Class" + std::to_string(c);
            s += "class " + name + (c ? " : public TUnit" + n + "Class0" : std::string()) + "\r\n{\r\npublic:\r\n";
            s += "    " + name + "();\r\n    virtual ~" + name + "();\r\n";
            for (int m = 0; m < Shape.Methods; ++m) s += "    int Method" + std::to_string(m) + "(int A, const char *B);\r\n";
            s += "protected:\r\n";
            for (int f = 0; f < Shape.Fields; ++f) s += "    int FField" + std::to_string(f) + ";\r\n";
            s += "};\r\n\r\n";
        }
        return s + "#endif\r\n";
    }

    static std::string Source(int N, const TProjectShape& Shape) {
        std::string n = std::to_string(N);
        std::string s = "#include \"Unit" + n + ".h\"\r\n\r\n";
        for (int m = 0; m < Shape.Methods && Shape.Classes > 0; ++m)
            s += "int TUnit" + n + "Class0::Method" + std::to_string(m) +
                 "(int A, const char *B)\r\n{\r\n    return A;\r\n}\r\n";
        return s;
    }

    std::filesystem::path FFolder;
    std::string FName;
    std::vector<std::string> FUnits;
    bool FOwned = false;
};

}  // namespace mirvane::bench
