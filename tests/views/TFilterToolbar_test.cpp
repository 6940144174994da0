// The filter toolbar on the manual clock, for a stand-in class browser that
// docks it as the browser does: the filter applies one period after the
// last click, a click that undoes the change applies nothing, manual mode,
// docking that survives a close, two browsers, and a run holding a model.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/ClassList.h"
#include "core/project/ClassMemberFilter.h"
#include "core/project/MVSettings.h"
#include "ide/MVManager.h"
#include "support/Gui.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Registry.h"
#include "views/ManagerWindowTest.h"
#include "views/TFilterToolbar.h"
#include "win/Clock.h"
#include "win/WinHelp.h"

namespace {

// The class browser's side of the docking protocol, and what it hears.
class TFakeBrowser : public TDockableDisplayForm {
public:
    explicit TFakeBrowser(TComponent* AOwner) : TDockableDisplayForm(AOwner) {
        SetBounds(100, 100, 240, 388);
        DockPanel = new TPanel(this);
        DockPanel->SetParent(this);
        DockPanel->SetAlign(alTop);
        DockPanel->SetHeight(5);
    }
    TWindowPlacementSettings* GetPlacementSettings() override {
        return Settings->ProjectSettings->Placements->Find("ClassView");
    }
    void ToolBarDocked(TCustomForm* ToolBar) override { static_cast<TFilterToolbar*>(ToolBar)->DockInto(DockPanel); }
    void ToolBarFloated(TCustomForm* ToolBar, bool KeepHidden) override {
        static_cast<TFilterToolbar*>(ToolBar)->FloatFrom(DockPanel, KeepHidden);
    }
    void ToolBarClosed(TCustomForm* ToolBar) override {
        if (ToolBar == FilterToolbar) FilterToolbar = nullptr;
    }
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override {
        Fills.push_back((ClassList == Manager->ProjectClasses.get() ? "project" : "external") + FileName);
    }
    void ShowFilterToolbar() {
        FilterToolbar = mirvane::Make<TFilterToolbar>(Application, Settings->MemberFilter.get());
        FilterToolbar->ShowFor(this);
    }
    TPanel* DockPanel;
    TFilterToolbar* FilterToolbar = nullptr;
    std::vector<std::string> Fills;
};

class FilterToolbarTest : public mirvane::test::ManagerWindowTest {
protected:
    void SetUp() override {
        mirvane::SetClock(&clock);
        ManagerWindowTest::SetUp();
        browser = mirvane::Make<TFakeBrowser>(Application);
        manager->Forms->Add(browser);
        browser->Show();
        browser->ShowFilterToolbar();
        toolbar = browser->FilterToolbar;
        ASSERT_NE(toolbar, nullptr);
    }
    void TearDown() override {
        ManagerWindowTest::TearDown();
        mirvane::SetClock(nullptr);
    }
    void Wait(uint64_t Ms) {
        clock.Advance(Ms);
        mirvane::test::Pump();
    }
    TClassMemberFilter* Filter() { return Settings->MemberFilter.get(); }
    bool Stored(const char* Key) {
        TRegIniFile reg(SettingsRegistryKey);
        return reg.ReadBool("Filter", Key, true);
    }

    mirvane::ManualClock clock{10000};
    TFakeBrowser* browser = nullptr;
    TFilterToolbar* toolbar = nullptr;
};

TEST_F(FilterToolbarTest, TheFilterAppliesOnePeriodAfterTheClick) {
    ASSERT_TRUE(toolbar->FilterPubFieldSBTN->Down());
    mirvane::test::Click(toolbar->FilterPubFieldSBTN);
    EXPECT_FALSE(toolbar->FilterPubFieldSBTN->Down());
    EXPECT_TRUE(toolbar->ApplychangesPM->Enabled());
    Wait(999);
    EXPECT_TRUE(Filter()->IsShown(0, 0));
    EXPECT_TRUE(browser->Fills.empty());
    EXPECT_TRUE(Stored("F00"));
    Wait(1);
    for (int v : {0, 3, 4}) EXPECT_FALSE(Filter()->IsShown(0, v)) << v;
    EXPECT_TRUE(Filter()->IsShown(0, 1));
    EXPECT_EQ(browser->Fills, (std::vector<std::string>{"project", "external"}));
    EXPECT_FALSE(Stored("F00"));
    EXPECT_FALSE(Stored("F03"));
    EXPECT_FALSE(Stored("F04"));
    EXPECT_TRUE(Stored("F01"));
    EXPECT_FALSE(toolbar->ApplychangesPM->Enabled());
    EXPECT_FALSE(toolbar->StartTimer->Enabled());
    // The one button shows all three again.
    mirvane::test::Click(toolbar->FilterPubFieldSBTN);
    Wait(1000);
    for (int v : {0, 3, 4}) EXPECT_TRUE(Filter()->IsShown(0, v)) << v;
}

TEST_F(FilterToolbarTest, EachClickRestartsThePeriod) {
    mirvane::test::Click(toolbar->FilterPrivMethodSBTN);
    Wait(600);
    mirvane::test::Click(toolbar->FilterProtPropertySBTN);
    Wait(600);
    EXPECT_TRUE(browser->Fills.empty()) << "the first click's period was restarted";
    EXPECT_TRUE(Filter()->IsShown(1, 1));
    Wait(400);
    EXPECT_EQ(browser->Fills.size(), 2u);
    EXPECT_FALSE(Filter()->IsShown(1, 1));
    EXPECT_FALSE(Filter()->IsShown(2, 2));
}

TEST_F(FilterToolbarTest, ASecondClickWithinThePeriodRefillsNothing) {
    mirvane::test::Click(toolbar->FilterProtFieldSBTN);
    Wait(500);
    mirvane::test::Click(toolbar->FilterProtFieldSBTN);
    EXPECT_FALSE(toolbar->ApplychangesPM->Enabled());
    Wait(3000);
    EXPECT_TRUE(browser->Fills.empty());
    EXPECT_TRUE(Filter()->IsShown(0, 2));
}

TEST_F(FilterToolbarTest, InManualModeOnlyApplyFilterApplies) {
    toolbar->ManualPM->Click();
    EXPECT_FALSE(Settings->FilterUpdateAutomatic);
    EXPECT_TRUE(toolbar->ManualPM->Checked());
    EXPECT_FALSE(toolbar->AutomaticPM->Checked());
    mirvane::test::Click(toolbar->FilterPrivFieldSBTN);
    EXPECT_TRUE(toolbar->ApplychangesPM->Enabled());
    Wait(5000);
    EXPECT_TRUE(browser->Fills.empty());
    mirvane::test::Click(toolbar->FilterPrivFieldSBTN);
    EXPECT_FALSE(toolbar->ApplychangesPM->Enabled()) << "the change was undone";
    mirvane::test::Click(toolbar->FilterPrivFieldSBTN);
    toolbar->ApplychangesPM->Click();
    EXPECT_FALSE(Filter()->IsShown(0, 1));
    EXPECT_EQ(browser->Fills.size(), 2u);
    toolbar->AutomaticPM->Click();
    EXPECT_TRUE(Settings->FilterUpdateAutomatic);
}

TEST_F(FilterToolbarTest, DockedItStaysDockedAcrossACloseAndFloatsBackToItsPlace) {
    toolbar->SetLeft(321);
    toolbar->SetTop(123);
    toolbar->dockPM->Click();
    ASSERT_TRUE(toolbar->IsDocked());
    EXPECT_EQ(toolbar->Parent(), browser->DockPanel);
    EXPECT_EQ(browser->DockPanel->Height(), 25);
    EXPECT_EQ(toolbar->Width(), 196);
    EXPECT_EQ(toolbar->Left(), 0);
    EXPECT_EQ(toolbar->Top(), 0);
    EXPECT_TRUE(toolbar->DockBevel->Visible());
    EXPECT_EQ(toolbar->dockPM->Caption(), "&Float");
    EXPECT_TRUE(Settings->FilterDocked);

    toolbar->Close();
    mirvane::test::Pump();
    EXPECT_EQ(browser->FilterToolbar, nullptr);
    EXPECT_TRUE(Settings->FilterDocked);
    EXPECT_FALSE(Settings->FilterToolbarVisible);
    EXPECT_EQ(browser->DockPanel->Height(), 5);

    browser->ShowFilterToolbar();
    toolbar = browser->FilterToolbar;
    EXPECT_TRUE(toolbar->IsDocked());
    EXPECT_TRUE(toolbar->Visible());
    EXPECT_EQ(browser->DockPanel->Height(), 25);
    EXPECT_TRUE(Settings->FilterToolbarVisible);

    toolbar->dockPM->Click();
    EXPECT_FALSE(toolbar->IsDocked());
    EXPECT_FALSE(Settings->FilterDocked);
    EXPECT_EQ(browser->DockPanel->Height(), 5);
    EXPECT_EQ(toolbar->ClientWidth(), 193);
    EXPECT_EQ(toolbar->Left(), 321);
    EXPECT_EQ(toolbar->Top(), 123);
    EXPECT_TRUE(toolbar->Visible());
    EXPECT_EQ(toolbar->dockPM->Caption(), "&Dock");

    toolbar->SetLeft(40);
    toolbar->Close();
    mirvane::test::Pump();
    browser->ShowFilterToolbar();
    EXPECT_FALSE(browser->FilterToolbar->IsDocked());
    EXPECT_EQ(browser->FilterToolbar->Left(), 40);
    EXPECT_EQ(browser->FilterToolbar->Top(), 123);
}

TEST_F(FilterToolbarTest, KeepOnTopFollowsTheOption) {
    EXPECT_EQ(toolbar->FormStyle(), fsStayOnTop);
    EXPECT_TRUE(toolbar->ontopPM->Checked());
    toolbar->ontopPM->Click();
    EXPECT_FALSE(Settings->FilterOntop);
    EXPECT_EQ(toolbar->FormStyle(), fsNormal);
    EXPECT_FALSE(toolbar->ontopPM->Checked());
}

TEST_F(FilterToolbarTest, WhileARunHoldsAModelTheApplyWaits) {
    mirvane::test::RunHoldingModel run(manager->ExternalClasses.get());
    mirvane::test::Click(toolbar->FilterPubMethodSBTN);
    Wait(1000);
    EXPECT_TRUE(browser->Fills.empty());
    EXPECT_TRUE(Filter()->IsShown(1, 0));
    EXPECT_TRUE(toolbar->ApplychangesPM->Enabled());
    toolbar->ApplychangesPM->Click();
    EXPECT_TRUE(browser->Fills.empty());
    run.Release();
    Wait(1000);
    EXPECT_FALSE(Filter()->IsShown(1, 0));
    EXPECT_EQ(browser->Fills.size(), 2u);
    EXPECT_FALSE(toolbar->ApplychangesPM->Enabled());
}

TEST_F(FilterToolbarTest, WithTwoBrowsersAnApplyReloadsEveryToolbarAndResyncsEveryClassView) {
    auto* second = mirvane::Make<TFakeBrowser>(Application);
    manager->Forms->Add(second);
    second->Show();
    second->ShowFilterToolbar();
    mirvane::test::Click(toolbar->FilterPrivPropertySBTN);
    Wait(1000);
    EXPECT_FALSE(second->FilterToolbar->FilterPrivPropertySBTN->Down());
    EXPECT_FALSE(second->FilterToolbar->ButtonsDiffer());
    EXPECT_EQ(browser->Fills.size(), 2u);
    EXPECT_EQ(second->Fills.size(), 2u);
}

TEST_F(FilterToolbarTest, DisagreeingPublicValuesAreMadeToAgreeOnLoad) {
    toolbar->Close();
    mirvane::test::Pump();
    Filter()->Shown[5 * 1 + 3] = false;  // published methods hidden, public shown
    browser->ShowFilterToolbar();
    toolbar = browser->FilterToolbar;
    EXPECT_TRUE(Filter()->IsShown(1, 3));
    EXPECT_TRUE(toolbar->FilterPubMethodSBTN->Down());
    EXPECT_FALSE(toolbar->ButtonsDiffer());
    EXPECT_EQ(browser->Fills.size(), 2u) << "the views follow the changed filter";
    mirvane::test::Click(toolbar->FilterPubMethodSBTN);
    mirvane::test::Click(toolbar->FilterPubMethodSBTN);
    EXPECT_FALSE(toolbar->ApplychangesPM->Enabled());
}

TEST_F(FilterToolbarTest, FreeingTheBrowserFirstLeavesNoDanglingBrowser) {
    browser->Free();
    ASSERT_EQ(toolbar->Browser(), nullptr);
    toolbar->dockPM->Click();  // no browser: nothing
    mirvane::test::Click(toolbar->FilterPubFieldSBTN);
    Wait(1000);
    EXPECT_FALSE(Filter()->IsShown(0, 0));
    toolbar->Free();
}

}  // namespace

namespace {

TEST_F(FilterToolbarTest, FreeingTheBrowserWithTheToolbarDockedIsClean) {
    toolbar->dockPM->Click();
    ASSERT_TRUE(toolbar->IsDocked());
    browser->Free();
    mirvane::test::Pump();
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
        EXPECT_NE(Screen->CustomForms(i), toolbar) << "it went with the browser";
    EXPECT_TRUE(Settings->FilterDocked) << "it reopens docked";
}

}  // namespace

namespace {

TEST_F(FilterToolbarTest, F1OpensItsHelpTopic) {
    toolbar->SetFocus();
    mirvane::ClearWinHelpCalls();
    mirvane::test::Key(VK_F1);
    std::vector<mirvane::WinHelpCall> calls = mirvane::WinHelpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Data, 800u);
}

}  // namespace
