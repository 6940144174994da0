#include "setup/background.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "setup/filemake.h"
#include "setup/installtype.h"
#include "setup/setupmain.h"
#include "support/Gui.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/AnswerFile.h"
#include "vcl/SysUtils.h"
#include "win/Window.h"

namespace fs = std::filesystem;
using mirvane::test::Answers;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;
using mirvane::test::TestRegistry;

namespace {

const char* const kInf = "2.5\r\nC++ Builder\r\n3.0\r\nSoftware\\Borland\\C++ Builder\\3.0\r\n";

TEST(ShowBackdropTest, OnlyTheFirstArgumentCanTurnTheBackdropOff) {
    struct Case {
        std::vector<std::string> args;
        bool shown;
    };
    for (const Case& c : {Case{{}, true}, Case{{"/nobackground"}, false}, Case{{"/NoBackground"}, false},
                          Case{{"/UNINSTALL"}, false}, Case{{"/uninstall", "x"}, false},
                          Case{{"x", "/nobackground"}, true}, Case{{"/nobackgroundx"}, true},
                          Case{{"nobackground"}, true}})
        EXPECT_EQ(ShowBackdropFor(c.args), c.shown) << (c.args.empty() ? "" : c.args[0]);
}

class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        driveRoot.emplace("MIRVANE_DRIVE_ROOT", drives.str());
        SetupProgramFile = program.write("setup", "program");
        program.write("setup.inf", kInf);
        WriteSetupArchiveFile(program.file("setup.dat"), {{"mirvol.dll", "lib"}, {"readme.txt", "r"}});
        SetupArguments.clear();
        env.LoadFromFile(program.file("setup.inf"));
        InstallEnvironment = &env;
        screenW = GetSystemMetrics(SM_CXSCREEN);
        screenH = GetSystemMetrics(SM_CYSCREEN);
    }
    void TearDown() override {
        mirvane::ResetApplication();
        mirvane::SetScreenSize(screenW, screenH);
        InstallEnvironment = nullptr;
        SetupProgramFile.clear();
        SetupArguments.clear();
        unsetenv("MIRVANE_ANSWERS");
        driveRoot.reset();
    }
    fs::path Installed() const { return drives.path() / "c" / "Mirvane"; }

    TestRegistry registry;
    TempDir drives;
    TempDir program;
    TInstallEnvironmentSet env;
    std::optional<mirvane::test::ScopedEnv> driveRoot;
    int screenW = 0, screenH = 0;
};

TEST_F(BackdropTest, CoversTheScreenLessASixteenthOnEachSide) {
    mirvane::SetScreenSize(1024, 768);
    auto* b = mirvane::Make<TBackgroundDLG>(Application);
    EXPECT_EQ(b->BoundsRect(), TRect(64, 48, 64 + 896, 48 + 672));
    EXPECT_EQ(b->Caption(), "Mirvane Setup");
    EXPECT_EQ(b->BorderStyle(), bsNone);
    EXPECT_EQ(b->FormStyle(), fsStayOnTop);
    EXPECT_EQ(b->ProductL->Caption(), "Mirvane Pro 2.5");
    EXPECT_EQ(b->SubProductL->Caption(), "for C++ Builder 3.0");
    EXPECT_EQ(b->GradientPanel1->NumColors(), 128u);
    EXPECT_EQ(b->GradientPanel1->BeginColor(), 0x804000);
    EXPECT_EQ(b->GradientPanel1->EndColor(), clBlack);
    EXPECT_EQ(b->GradientPanel1->Align(), alClient);
    EXPECT_TRUE(b->ProductL->Transparent());
}

TEST_F(BackdropTest, OnlyTheGuardedMessageStartsTheWizardAndTheResultIsAlwaysOne) {
    auto* b = mirvane::Make<TBackgroundDLG>(Application);
    bool freed = false;
    b->OnDestroy = [&](TObject*) { freed = true; };
    EXPECT_EQ(b->Perform(WM_STARTWIZARD, StartWizardGuard, 1), 1);
    EXPECT_EQ(b->Perform(WM_STARTWIZARD, 0, StartWizardGuard), 1);
    EXPECT_TRUE(mirvane::ModalLog().empty());
    Answers answers;
    answers.Form("Mirvane Setup", [&](TCustomForm* form) {
        EXPECT_NE(dynamic_cast<TSetupDLG*>(form), nullptr);
        EXPECT_EQ(form->Owner(), b);
        form->SetModalResult(mrCancel);
    });
    EXPECT_EQ(b->Perform(WM_STARTWIZARD, StartWizardGuard, StartWizardGuard), 1);
    mirvane::test::Pump();
    EXPECT_EQ(mirvane::ModalLog(), std::vector<std::string>{"Mirvane Setup"});
    EXPECT_TRUE(freed);
}

TEST_F(BackdropTest, TheProgramInstallsBehindTheBackdrop) {
    Answers answers;
    answers.Form("Mirvane Setup", [](TCustomForm* form) {
        auto* w = dynamic_cast<TSetupDLG*>(form);
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->UninstallMode());
        EXPECT_EQ(w->FormStyle(), fsStayOnTop);
        // The question comes up in front of the backdrop and the wizard:
        // the click on its button lands there.
        {
            Answers no;
            no.Message(mbNo);
            mirvane::test::Click(w->CancelBTN);
        }
        EXPECT_TRUE(w->Visible());
        for (int i = 0; i < 3; ++i) mirvane::test::Click(w->NextBTN);
        mirvane::test::Click(w->CancelBTN);
    });
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_TRUE(ShowBackdrop);
    EXPECT_EQ(Application->Title(), "Mirvane Setup");
    EXPECT_EQ(ReadFileBytes((Installed() / "mirvol.dll").string()), "lib");
    EXPECT_EQ(ReadFileBytes((Installed() / "setup").string()), "program");
}

// Without the backdrop the wizard is the main window, not modal: an answer
// file drives it when it waits, and an unattended run that nothing answers
// ends instead of waiting for ever.
TEST_F(BackdropTest, NoBackgroundShowsTheWizardAsTheMainWindow) {
    TempDir answerDir;
    setenv("MIRVANE_ANSWERS",
           answerDir.write("answers.txt", "form \"Mirvane Setup\" click NextBTN click NextBTN click NextBTN "
                                          "click CancelBTN\r\n")
               .c_str(),
           1);
    std::string error;
    ASSERT_TRUE(mirvane::LoadAnswersFromEnvironment(error, true)) << error;
    SetupArguments = {"/NoBackground"};
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_FALSE(ShowBackdrop);
    EXPECT_FALSE(mirvane::UnattendedFailed());
    EXPECT_TRUE(mirvane::ModalLog().empty());
    EXPECT_EQ(ReadFileBytes((Installed() / "mirvol.dll").string()), "lib");
}

TEST_F(BackdropTest, AnUnattendedRunWithoutAnswersEnds) {
    TempDir answerDir;
    setenv("MIRVANE_ANSWERS", answerDir.write("answers.txt", "# nothing\n").c_str(), 1);
    std::string error;
    ASSERT_TRUE(mirvane::LoadAnswersFromEnvironment(error, true)) << error;
    SetupArguments = {"/uninstall"};
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_TRUE(mirvane::UnattendedFailed());
}

}  // namespace
