#include "controls/CoolAbout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/project/MVSettings.h"
#include "support/Gui.h"
#include "support/TestRegistry.h"
#include "win/Shell.h"

using mirvane::test::Answers;
using mirvane::test::Click;

namespace {

class CoolAboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        settings->VersionInfo = std::make_unique<TVersionInfo>("");
        settings->VersionInfo->ProductVersion = "1.0";
        settings->VersionInfo->Comments = "Class browser for C++Builder";
        Settings = settings.get();
        mirvane::SetShellHook([this](const mirvane::ShellRequest& r) {
            opened.push_back(r.Operation + " " + r.File);
            return 42;
        });
        mirvane::about::SetHelpContextHook([this](int context) { help.push_back(context); });
    }
    void TearDown() override {
        mirvane::ResetApplication();
        mirvane::SetShellHook(nullptr);
        mirvane::about::SetHelpContextHook(nullptr);
        Settings = nullptr;
    }
    mirvane::test::TestRegistry registry;
    std::unique_ptr<TMVSettings> settings;
    std::vector<std::string> opened;
    std::vector<int> help;
};

TEST_F(CoolAboutTest, ShowsTheProductAndTheLibrarysVersion) {
    auto* about = mirvane::Make<TCoolAboutDLG>(Application);
    EXPECT_EQ(about->Caption(), "About Mirvane");
    EXPECT_EQ(about->ClientWidth(), 408);
    EXPECT_EQ(about->ClientHeight(), 317);
    EXPECT_EQ(about->AppNameL->Caption(), "Mirvane Pro");
    EXPECT_EQ(about->VersionL->Caption(), "Version: 1.0");
    EXPECT_EQ(about->CommentL->Caption(), "Class browser for C++Builder");
    EXPECT_EQ(about->URLLinkL->Caption(), "Mirvane on the web");
    EXPECT_EQ(about->URLLinkL->Font()->Color(), 8071456);
    EXPECT_EQ(about->URLLinkL->Cursor(), LinkCursorIndex);
    EXPECT_EQ(about->LogoImage->Cursor(), LinkCursorIndex);
    EXPECT_NE(Screen->Cursors(LinkCursorIndex), nullptr);
}

TEST_F(CoolAboutTest, TheNormalBoxHasTheLinkAndAClickOnALabelClosesIt) {
    auto* about = mirvane::Make<TCoolAboutDLG>(Application);
    bool checkShown = true, linkShown = false;
    Answers answers;
    answers.Form("About Mirvane", [&](TCustomForm*) {
        checkShown = about->DonShowAgainCHB->Visible();
        linkShown = about->URLLinkL->Visible();
        Click(about->URLLinkL);
        Click(about->LogoImage);
        mirvane::test::Key(VK_F1);
        EXPECT_EQ(about->ModalResult(), mrNone);
        Click(about->VersionL);
    });
    about->ShowAbout(false);
    EXPECT_FALSE(checkShown);
    EXPECT_TRUE(linkShown);
    EXPECT_EQ(about->ModalResult(), mrOk);
    EXPECT_EQ(opened, (std::vector<std::string>{std::string("open ") + MirvaneHomePage,
                                                 std::string("open ") + MirvaneHomePage}));
    EXPECT_EQ(help, std::vector<int>{900});
    EXPECT_TRUE(Settings->ShowAbout);
}

TEST_F(CoolAboutTest, CheckingTheBoxAtStartUpTurnsTheOptionOff) {
    for (bool check : {false, true}) {
        auto* about = mirvane::Make<TCoolAboutDLG>(Application);
        Settings->ShowAbout = true;
        bool checkShown = false, linkShown = true;
        Answers answers;
        answers.Form("About Mirvane", [&](TCustomForm*) {
            checkShown = about->DonShowAgainCHB->Visible();
            linkShown = about->URLLinkL->Visible();
            if (check) Click(about->DonShowAgainCHB);
            Click(about->BackPanel, 200, 20);
        });
        about->ShowAbout(true);
        EXPECT_TRUE(checkShown);
        EXPECT_FALSE(linkShown);
        EXPECT_EQ(Settings->ShowAbout, !check);
        delete about;
    }
}

}  // namespace
