#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/TempDir.h"
#include "win/Gdi.h"

extern char** environ;

namespace {

int Formshot(const std::vector<std::string>& args, const mirvane::test::TempDir& dir, std::string& err) {
    const std::string program = std::string(MIRVANE_TEST_BIN) + "/formshot";
    const std::string errFile = dir.file("stderr.txt");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    err = mirvane::test::ReadFileBytes(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SetupFormsTest, EveryWizardPageIsPicturedWithTheLeftPicture) {
    mirvane::test::TempDir dir;
    for (const char* page : {"setup.welcome", "setup.location", "setup.doit", "setup.finished"}) {
        const std::string png = dir.file(std::string(page) + ".png");
        std::string err;
        ASSERT_EQ(Formshot({page, png}, dir, err), 0) << page << ": " << err;
        mirvane::Surface s;
        ASSERT_TRUE(mirvane::LoadPng(png, s)) << page;
        // The client area (426 by 305) plus the frame and the caption.
        EXPECT_GT(s.Width, 426) << page;
        EXPECT_LT(s.Width, 426 + 20) << page;
        EXPECT_GT(s.Height, 305 + 10) << page;
        // The picture at the left is drawn dark blue at its top, not the
        // button face of the form.
        const int frame = (s.Width - 426) / 2;
        const int top = s.Height - 305 - frame;
        uint32_t p = s.At(frame + 10 + 26, top + 8 + 5);
        EXPECT_GT(p & 0xFF, (p >> 16) & 0xFF) << page << std::hex << " pixel " << p;
    }
}

TEST(SetupFormsTest, TheBackdropRunsFromBlueToBlack) {
    mirvane::test::TempDir dir;
    const std::string png = dir.file("backdrop.png");
    std::string err;
    ASSERT_EQ(Formshot({"setup.backdrop", png}, dir, err), 0) << err;
    mirvane::Surface s;
    ASSERT_TRUE(mirvane::LoadPng(png, s));
    ASSERT_GT(s.Height, 100);
    uint32_t top = s.At(s.Width / 2, 3), bottom = s.At(s.Width / 2, s.Height - 4);
    EXPECT_GT(top & 0xFF, 0x70u) << std::hex << top;  // blue near 0x80
    EXPECT_LT(bottom & 0xFF, 0x08u) << std::hex << bottom;
    EXPECT_EQ((top >> 16) & 0xFF, 0u);  // no red in the gradient
}

}  // namespace
