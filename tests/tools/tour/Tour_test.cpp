// scripts/tour.sh, the main job's tour of the simulated IDE: run from two
// copies of the clone in different folders, it gives the same pictures,
// the ones the README shows, and the same header with the field it added.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

const fs::path kSource = fs::path(MIRVANE_FIXTURES).parent_path().parent_path();

// Copies what the tour reads (the script and the example project) as a
// clone at Root would hold them.
void CopyClone(const fs::path& Root) {
    fs::create_directories(Root / "scripts");
    fs::copy_file(kSource / "scripts/tour.sh", Root / "scripts/tour.sh");
    fs::copy(kSource / "examples", Root / "examples", fs::copy_options::recursive);
}

// Runs the clone's tour with the built idehost in Out; the exit code.
int RunTour(const fs::path& Root, const fs::path& Out, const fs::path& Scratch) {
    fs::create_directories(Out);
    fs::create_directories(Scratch);
    std::string command = "cd '" + Out.string() + "' && TMPDIR='" + Scratch.string() + "' '" +
                          (Root / "scripts/tour.sh").string() + "' '" + MIRVANE_TEST_BIN + "/idehost' 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Tour, PicturesAreTheSameFromClonesInDifferentFoldersAndTheReadmeShowsTheScreen) {
    TempDir dir;
    const fs::path a = dir.path() / "a", b = dir.path() / "somewhere else/deeper/clone";
    CopyClone(a);
    CopyClone(b);
    ASSERT_EQ(RunTour(a, a / "out", dir.path() / "tmp-a"), 0);
    ASSERT_EQ(RunTour(b, b / "out", dir.path() / "tmp-b"), 0);
    for (const char* picture : {"tour-splash.png", "tour-editor.png", "tour-main.png", "tour-screen.png",
                                "tour-classview.png", "tour-docked.png", "tour-classview.txt", "tour-browser.png",
                                "tour-Shapes.h.txt", "tour-helpexport.png", "tour-Sketchpad.rtf",
                                "tour-Sketchpad.hlp.txt"}) {
        std::string first = ReadFileBytes((a / "out" / picture).string());
        EXPECT_FALSE(first.empty()) << picture;
        EXPECT_TRUE(first == ReadFileBytes((b / "out" / picture).string())) << picture << " differs";
    }
    EXPECT_TRUE(ReadFileBytes((a / "out/tour-screen.png").string()) ==
                ReadFileBytes((kSource / "docs/idehost-tour.png").string()))
        << "docs/idehost-tour.png is not the tour's screen: run scripts/tour.sh and copy tour-screen.png";
    EXPECT_TRUE(ReadFileBytes((a / "out/tour-docked.png").string()) ==
                ReadFileBytes((kSource / "docs/tour-docked.png").string()))
        << "docs/tour-docked.png is not the tour's docked browser: run scripts/tour.sh and copy tour-docked.png";
    EXPECT_TRUE(ReadFileBytes((a / "out/tour-browser.png").string()) ==
                ReadFileBytes((kSource / "docs/tour-browser.png").string()))
        << "docs/tour-browser.png is not the tour's browser: run scripts/tour.sh and copy tour-browser.png";
    // The field the "Add Field" dialog wrote into the copy's header, saved.
    EXPECT_EQ(ReadFileBytes((a / "out/tour-Shapes.h.txt").string()),
              ReadFileBytes(mirvane::test::FixturePath("tour/Shapes.h")));
    // The browser's class tree: the project's classes under its root, the
    // routines after them, then the external side.
    const std::string trees = ReadFileBytes((a / "out/tour-classview.txt").string());
    size_t at = trees.find("node \"Sketchpad - Classes\"");
    ASSERT_NE(at, std::string::npos) << trees;
    for (const char* node : {"\"IColorSource\"", "\"TCommandStack\"", "\"TShape\"", "\"TStoredPalette\"",
                             "\"Routines\"", "\"External Classes\"", "\"Sketchpad - Files\"", "\"Shapes.h\""}) {
        at = trees.find(node, at);
        EXPECT_NE(at, std::string::npos) << node << " missing or out of order in\n" << trees;
        if (at == std::string::npos) break;
    }
    // The help exported through the export manager, every class checked,
    // which the help compiler stand-in accepted (tour.sh fails otherwise).
    const std::string rtf = ReadFileBytes((a / "out/tour-Sketchpad.rtf").string());
    const std::string topics = ReadFileBytes((a / "out/tour-Sketchpad.hlp.txt").string());
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(topics.find("Topic: List_overview"), std::string::npos) << topics;
    for (const char* name : {"IColorSource", "TCommandStack", "TShape", "TStoredPalette", "TMainForm"})
        EXPECT_NE(rtf.find(name), std::string::npos) << name << " is not in the exported help";
    // The scratch folder went, and the project's files are as they were.
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp-a"));
    for (const auto& e : fs::recursive_directory_iterator(kSource / "examples")) {
        if (!e.is_regular_file()) continue;
        fs::path rel = fs::relative(e.path(), kSource);
        EXPECT_TRUE(ReadFileBytes(e.path().string()) == ReadFileBytes((a / rel).string())) << rel;
    }
}

TEST(Tour, AMissingIdeHostIsNamed) {
    TempDir dir;
    CopyClone(dir.path() / "clone");
    std::string command = "'" + (dir.path() / "clone/scripts/tour.sh").string() + "' '" +
                          (dir.path() / "no/idehost").string() + "' 2>'" + dir.file("err.txt") + "'";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(ReadFileBytes(dir.file("err.txt")).find("no/idehost is missing"), std::string::npos);
}

}  // namespace
