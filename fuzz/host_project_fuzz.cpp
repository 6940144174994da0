// Feeds arbitrary bytes to the simulated IDE's project reader: a project
// file, a NUL byte, then its project source (without a NUL the input is
// the project file alone, beside an empty source). The project is opened,
// its units listed from the source's USE lines and its include path read,
// then closed. Nothing crashes, hangs or leaks; the units start with the
// project file and its source, each is a name, one per USE line at most;
// the include path is one line; and the project closes with every file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "HostWorld.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "host_project_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

mirvane::fuzz::THostWorld& World() {
    static auto* world = new mirvane::fuzz::THostWorld("host-project-fuzz");  // lives for the process
    return *world;
}

size_t LineCount(const std::string& text) {
    size_t lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    mirvane::fuzz::THostWorld& world = World();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    const std::string project = input.substr(0, nul);
    const std::string source = nul == std::string::npos ? std::string() : input.substr(nul + 1);
    const std::string folder = world.Folder.string() + "/";
    if (!mirvane::fuzz::WriteBytes(folder + "Fuzz.bpr", project) || !mirvane::fuzz::WriteBytes(folder + "Fuzz.cpp", source)) return 0;

    mirvane::idehost::TIdeHost& ide = *world.Ide;
    if (!ide.OpenProject(folder + "Fuzz.bpr")) Fail("a project file that is there does not open");
    const std::vector<std::string> units = ide.ProjectUnits();
    if (units.size() < 2 || units[0] != ide.ProjectName()) Fail("the units do not start with the project file");
    // The source the project names (the fuzzer's own unless its PROJECT
    // macro names another).
    std::string named;
    if (FILE* f = std::fopen(units[1].c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) named.append(buffer, n);
        std::fclose(f);
    }
    if (units.size() - 2 > LineCount(named)) Fail("more units than the source has lines");
    for (const std::string& unit : units)
        if (unit.empty()) Fail("a unit without a name");
    if (ide.IncludePath().find_first_of("\r\n") != std::string::npos) Fail("the include path holds a line break");
    if (!ide.CloseProject()) Fail("the project does not close");
    if (!ide.ProjectName().empty() || !world.CloseAll()) Fail("something stays open after the project closed");
    return 0;
}
