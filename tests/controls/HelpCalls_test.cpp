#include "controls/HelpCalls.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "controls/CoolAbout.h"
#include "core/project/MVSettings.h"
#include "support/Gui.h"
#include "support/TestRegistry.h"
#include "win/WinHelp.h"

namespace {

using mirvane::WinHelpCall;

class HelpCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        settings->ModuleFileName = "/opt/mirvane/lib/libmirvol.so";
        Settings = settings.get();
        mirvane::ClearWinHelpCalls();
    }
    void TearDown() override {
        mirvane::about::SetHelpContextHook(nullptr);
        mirvane::ClearWinHelpCalls();
        mirvane::ResetApplication();
        Settings = nullptr;
    }
    WinHelpCall Expected(UINT Command, ULONG_PTR Data) {
        return WinHelpCall{Application->Handle(), "/opt/mirvane/lib/mirvol.hlp", Command, Data};
    }
    mirvane::test::TestRegistry registry;
    std::unique_ptr<TMVSettings> settings;
};

TEST_F(HelpCallsTest, ContentsTopicAndQuitReachWinHelpWithTheLibrarysHelpFile) {
    ShowHelpContext(-1);
    ShowHelpContext(550);
    ShowHelpContext(0);
    CloseHelp();
    EXPECT_EQ(mirvane::WinHelpCalls(),
              (std::vector<WinHelpCall>{Expected(HELP_FINDER, 0), Expected(HELP_CONTEXT, 550),
                                        Expected(HELP_CONTEXT, 0), Expected(HELP_QUIT, 0)}));
    EXPECT_NE(Application->Handle(), nullptr);
}

TEST_F(HelpCallsTest, TheHelpFileFollowsTheLibraryWhateverItsSeparators) {
    settings->ModuleFileName = "C:\\Program Files\\Mirvane\\mirvol.dll";
    EXPECT_EQ(mirvane::help::HelpFileName(), "C:\\Program Files\\Mirvane\\mirvol.hlp");
    settings->ModuleFileName = "";
    EXPECT_EQ(mirvane::help::HelpFileName(), "mirvol.hlp");
}

TEST_F(HelpCallsTest, F1InTheAboutBoxOpensItsTopicOnceTheHookIsInstalled) {
    auto* about = mirvane::Make<TCoolAboutDLG>(Application);
    mirvane::test::Answers answers;
    answers.Form("About Mirvane", [&](TCustomForm*) {
        mirvane::test::Key(VK_F1);
        about->SetModalResult(mrOk);
    });
    about->ShowAbout(false);
    EXPECT_TRUE(mirvane::WinHelpCalls().empty());

    mirvane::help::InstallAboutHelp();
    answers.Form("About Mirvane", [&](TCustomForm*) {
        mirvane::test::Key(VK_F1);
        about->SetModalResult(mrOk);
    });
    about->ShowAbout(false);
    EXPECT_EQ(mirvane::WinHelpCalls(), (std::vector<WinHelpCall>{Expected(HELP_CONTEXT, 900)}));
}

}  // namespace
