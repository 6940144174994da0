#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "win/Gdi.h"

extern char** environ;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun Formshot(const std::vector<std::string>& args, const mirvane::test::TempDir& dir) {
    const std::string program = std::string(MIRVANE_TEST_BIN) + "/formshot";
    const std::string outFile = dir.file("stdout.txt"), errFile = dir.file("stderr.txt");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ToolRun r;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return r;
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = mirvane::test::ReadFileBytes(outFile);
    r.err = mirvane::test::ReadFileBytes(errFile);
    return r;
}

TEST(FormshotTest, ListsTheDemonstrationForm) {
    mirvane::test::TempDir dir;
    ToolRun r = Formshot({"--list"}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("demo.controls\t"), std::string::npos) << r.out;
}

TEST(FormshotTest, WritesAPictureOfTheWholeFormThatAPngReaderLoads) {
    mirvane::test::TempDir dir;
    const std::string png = dir.file("demo.png");
    ToolRun r = Formshot({"demo.controls", png}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    // 520 x 340 of client area inside a dialog frame and caption.
    EXPECT_GT(s.Width, 520);
    EXPECT_GT(s.Height, 340);
    // The tree view's white and the button face's grey are both there: the
    // form was laid out and painted, not left blank.
    int white = 0, face = 0;
    for (uint32_t p : s.Pixels) {
        white += p == 0xFFFFFF;
        face += p == 0xC0C0C0;
    }
    EXPECT_GT(white, s.Width * s.Height / 10);
    EXPECT_GT(face, s.Width * s.Height / 10);
}

TEST(FormshotTest, RefusesUnknownNamesBadArgumentsAndUnwritablePaths) {
    mirvane::test::TempDir dir;
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* error;
    };
    const Case cases[] = {
        {{"no.such.form", dir.file("x.png")}, 2, "no form is named \"no.such.form\""},
        {{}, 2, "usage:"},
        {{"--list", "extra"}, 2, "usage:"},
        {{"demo.controls", dir.file("missing/folder/x.png")}, 1, "cannot write"},
    };
    for (const Case& c : cases) {
        ToolRun r = Formshot(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.png")));
}

}  // namespace

namespace {

// The add-in's shared controls: each entry draws, and the progress dialog
// has its 305 x 65 client area inside a tool-window frame.
TEST(FormshotTest, DrawsTheSharedControlsOfTheAddin) {
    mirvane::test::TempDir dir;
    for (const char* name : {"mirvol.progress", "mirvol.imagecombo", "mirvol.treeext", "mirvol.split"}) {
        const std::string png = dir.file(std::string(name) + ".png");
        ToolRun r = Formshot({name, png}, dir);
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.err;
        mirvane::Surface s;
        ASSERT_TRUE(mirvane::LoadPng(png, s)) << name;
        EXPECT_GT(s.Width, 100) << name;
    }
    mirvane::Surface p;
    ASSERT_TRUE(mirvane::LoadPng(dir.file("mirvol.progress.png"), p));
    const int frame = (p.Width - 305) / 2;
    EXPECT_EQ(p.Width, 305 + 2 * frame);
    EXPECT_GE(frame, 1);
    EXPECT_LE(frame, 6);
    const int caption = p.Height - 65 - 2 * frame;
    EXPECT_GE(caption, 12);
    EXPECT_LE(caption, 24);
}

TEST(FormshotTest, TheSplitPictureShowsTheDraggedBand) {
    mirvane::test::TempDir dir;
    const std::string png = dir.file("split.png");
    ToolRun r = Formshot({"mirvol.split", png}, dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    const int frame = (s.Width - 240) / 2;
    const int top = s.Height - 180 - frame;
    // The bar moved 40 pixels down from 70: the white pane shows inverted.
    EXPECT_EQ(s.At(frame + 20, top + 111), 0x000000u);
    EXPECT_EQ(s.At(frame + 20, top + 130), 0xFFFFFFu);
}

}  // namespace
