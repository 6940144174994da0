// Every program the README tells a user to run from build/main/bin is one
// the main build preset builds: a name there that the preset lacks is a
// command that fails on a fresh clone after the main job.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

const std::string kSource = std::string(MIRVANE_FIXTURES) + "/../..";

// The target a program file of the bin folder comes from: "libNAME.so" is
// the library NAME.
std::string TargetOf(const std::string& file) {
    static const std::regex library("lib(.+)\\.so");
    std::smatch m;
    return std::regex_match(file, m, library) ? m[1].str() : file;
}

std::set<std::string> ProgramsTheReadmeNames(const std::string& readme) {
    static const std::regex named("build/main/bin/([A-Za-z0-9_.+-]*[A-Za-z0-9_+])");
    std::set<std::string> programs;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), named); it != std::sregex_iterator(); ++it)
        programs.insert((*it)[1].str());
    return programs;
}

std::set<std::string> MainPresetTargets(const std::string& presets) {
    const nlohmann::json doc = nlohmann::json::parse(presets);
    std::set<std::string> targets;
    for (const auto& preset : doc.at("buildPresets"))
        if (preset.at("name") == "main")
            for (const auto& t : preset.at("targets")) targets.insert(t.get<std::string>());
    return targets;
}

TEST(MainJob, EveryProgramTheReadmeRunsFromTheMainBuildIsBuiltByIt) {
    const std::string readme = mirvane::test::ReadFileBytes(kSource + "/README.md");
    const std::string presets = mirvane::test::ReadFileBytes(kSource + "/CMakePresets.json");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(presets.empty());
    const std::set<std::string> programs = ProgramsTheReadmeNames(readme);
    const std::set<std::string> targets = MainPresetTargets(presets);
    // The README's own main job and tools sections name these at least.
    for (const char* known : {"mvdump", "idehost", "libmirvol.so", "rtfcheck", "hcrtf"})
        EXPECT_TRUE(programs.count(known)) << known << " is no longer found in the README: the scan misses names";
    ASSERT_FALSE(targets.empty()) << "no main build preset with targets";
    for (const std::string& p : programs)
        EXPECT_TRUE(targets.count(TargetOf(p))) << "the README runs build/main/bin/" << p
                                                 << ", which the main build preset does not build";
}

TEST(MainJob, ABinFileNamesItsTarget) {
    EXPECT_EQ(TargetOf("libmirvol.so"), "mirvol");
    EXPECT_EQ(TargetOf("mvdump"), "mvdump");
    EXPECT_EQ(ProgramsTheReadmeNames("run `build/main/bin/rtfcheck`, then build/main/bin/hcrtf. and "
                                     "build/main/bin/libmirvol.so;"),
              (std::set<std::string>{"rtfcheck", "hcrtf", "libmirvol.so"}));
}

}  // namespace
