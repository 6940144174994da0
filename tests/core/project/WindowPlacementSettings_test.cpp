#include "core/project/WindowPlacementSettings.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/IniFiles.h"
#include "vcl/Registry.h"

using mirvane::test::TempDir;
using mirvane::test::TestRegistry;

namespace {

struct FakePanel : TPlacementDockPanel {
    uint8_t align = dalLeft;
    bool onTop = false;
    bool minimized = false;
    int width = 200, height = 150;
    uint8_t Align() const override { return align; }
    void SetAlign(uint8_t v) override { align = v; }
    void SetTitleBarOnTop(bool v) override { onTop = v; }
    bool Minimized() const override { return minimized; }
    int Width() const override { return width; }
    void SetWidth(int v) override { width = v; }
    int Height() const override { return height; }
    void SetHeight(int v) override { height = v; }
};

struct FakeForm : TPlacementForm {
    int left = 10, top = 20, width = 300, height = 200;
    uint8_t state = 0;
    bool visible = true;
    int screenW = 1024, screenH = 768;
    FakePanel* panel = nullptr;
    // A form that records its own move, as the framework's resize hook does.
    TWindowPlacementSettings* captureOnMove = nullptr;
    int Left() const override { return left; }
    int Top() const override { return top; }
    int Width() const override { return width; }
    int Height() const override { return height; }
    void SetLeft(int v) override { left = v; Moved(); }
    void SetTop(int v) override { top = v; Moved(); }
    void SetWidth(int v) override { width = v; Moved(); }
    void SetHeight(int v) override { height = v; Moved(); }
    uint8_t WindowState() const override { return state; }
    void SetWindowState(uint8_t v) override { state = v; }
    bool Visible() const override { return visible; }
    int ScreenWidth() const override { return screenW; }
    int ScreenHeight() const override { return screenH; }
    TPlacementDockPanel* HostDockPanel() override { return panel; }
    void Moved() {
        if (captureOnMove) captureOnMove->CapturePlacement(this);
    }
};

TEST(WindowPlacement, NewRecordDefaults) {
    TWindowPlacementSettings r("ClassView", 239);
    EXPECT_FALSE(r.StateSaved);
    EXPECT_EQ(r.Left, kPlacementNotSet);
    EXPECT_EQ(r.DockSize, kPlacementNotSet);
    EXPECT_EQ(r.DockAlign, dalLeft);
    EXPECT_EQ(r.AllowedDockAligns, 0x1E);
}

TEST(WindowPlacement, UnsavedRecordAppliesNothing) {
    TWindowPlacementSettings r("x", 255);
    r.Left = 5;
    r.Top = 5;
    FakeForm f;
    r.ApplyPlacement(&f);
    EXPECT_EQ(f.left, 10);
    EXPECT_FALSE(r.Applying);
}

TEST(WindowPlacement, ApplyFloatingSkipsUnsetValuesAndKeepsNegativeEdges) {
    TWindowPlacementSettings r("x", 255);
    r.StateSaved = true;
    r.Left = -1;  // as read from a settings file that lacks the key
    r.Top = -1;
    r.Width = kPlacementNotSet;
    r.Height = 400;
    r.WindowState = 2;
    FakeForm f;
    r.ApplyPlacement(&f);
    EXPECT_EQ(f.left, -1);
    EXPECT_EQ(f.top, -1);
    EXPECT_EQ(f.width, 300);
    EXPECT_EQ(f.height, 400);
    EXPECT_EQ(f.state, 2);
    // A position with one unset edge moves nothing.
    r.Left = kPlacementNotSet;
    r.Top = 50;
    FakeForm g;
    r.ApplyPlacement(&g);
    EXPECT_EQ(g.left, 10);
    EXPECT_EQ(g.top, 20);
}

TEST(WindowPlacement, ApplyBringsWindowBackOnScreen) {
    struct Case {
        int left, top, width, height, wantLeft, wantTop;
    };
    for (const Case& c : {Case{1500, 900, 300, 200, 724, 568}, Case{1024, 100, 2000, 200, 0, 100},
                          Case{1023, 767, 300, 200, 1023, 767}}) {
        TWindowPlacementSettings r("x", wpPosition | wpWidth | wpHeight);
        r.StateSaved = true;
        r.Left = c.left;
        r.Top = c.top;
        r.Width = c.width;
        r.Height = c.height;
        FakeForm f;
        r.ApplyPlacement(&f);
        EXPECT_EQ(f.left, c.wantLeft) << c.left;
        EXPECT_EQ(f.top, c.wantTop) << c.top;
    }
}

TEST(WindowPlacement, ApplyDockedSetsSideAndSize) {
    TWindowPlacementSettings r("x", 239);
    r.StateSaved = true;
    r.DockAlign = dalTop;
    r.DockSize = 120;
    FakePanel p;
    FakeForm f;
    f.panel = &p;
    r.ApplyPlacement(&f);
    EXPECT_EQ(p.align, dalTop);
    EXPECT_TRUE(p.onTop);
    EXPECT_EQ(p.height, 120);
    EXPECT_EQ(p.width, 200);
    r.DockAlign = dalRight;
    r.DockSize = 90;
    r.ApplyPlacement(&f);
    EXPECT_FALSE(p.onTop);
    EXPECT_EQ(p.width, 90);
    // Ten pixels or less, unset, or a minimised panel leave the size alone.
    for (int size : {10, 0, kPlacementNotSet}) {
        r.DockSize = size;
        r.ApplyPlacement(&f);
        EXPECT_EQ(p.width, 90) << size;
    }
    r.DockSize = 300;
    p.minimized = true;
    r.ApplyPlacement(&f);
    EXPECT_EQ(p.width, 90);
    // The floating bounds are not touched while docked.
    EXPECT_EQ(f.left, 10);
}

TEST(WindowPlacement, CaptureFloatingAndDocked) {
    TWindowPlacementSettings r("ContextBar", 43);
    FakeForm f;
    f.left = 7;
    f.top = 8;
    f.width = 99;
    f.height = 55;
    f.state = 1;
    r.CapturePlacement(&f);
    EXPECT_TRUE(r.StateSaved);
    EXPECT_FALSE(r.Docked);
    EXPECT_EQ(r.Left, 7);
    EXPECT_EQ(r.Width, 99);
    EXPECT_EQ(r.Height, kPlacementNotSet);  // the context bar keeps no height
    EXPECT_EQ(r.WindowState, 0);
    EXPECT_TRUE(r.Visible);

    TWindowPlacementSettings d("ClassView", 239);
    FakePanel p;
    p.align = dalBottom;
    p.height = 140;
    f.panel = &p;
    d.CapturePlacement(&f);
    EXPECT_TRUE(d.Docked);
    EXPECT_EQ(d.DockAlign, dalBottom);
    EXPECT_EQ(d.DockSize, 140);
    EXPECT_EQ(d.Left, kPlacementNotSet);
    p.minimized = true;
    p.height = 16;
    d.CapturePlacement(&f);
    EXPECT_EQ(d.DockSize, 140);
}

TEST(WindowPlacement, ResizeWhileApplyingDoesNotOverwrite) {
    TWindowPlacementSettings r("x", 255);
    r.StateSaved = true;
    r.Left = 500;
    r.Top = 400;
    r.Width = 250;
    r.Height = kPlacementNotSet;
    FakeForm f;
    f.captureOnMove = &r;
    r.ApplyPlacement(&f);
    EXPECT_EQ(r.Left, 500);
    EXPECT_EQ(r.Width, 250);
    EXPECT_EQ(r.Height, kPlacementNotSet);
    EXPECT_FALSE(r.Applying);
}

TEST(WindowPlacement, IniRoundTripWritesOnlyFlaggedKeys) {
    TempDir dir;
    std::string file = dir.file("p.ini");
    TIniFile ini(file);
    TWindowPlacementSettings r("ContextBar", 43);
    r.StateSaved = true;
    r.Left = -5;
    r.Top = 12;
    r.Width = 640;
    r.Height = 77;
    r.Visible = true;
    r.Docked = true;
    r.SaveToIniFile(&ini, "W\\ContextBar");
    ini.UpdateFile();
    EXPECT_EQ(mirvane::test::ReadFileBytes(file),
              "[W\\ContextBar]\r\nStateSaved=1\r\nPositionX=-5\r\nPositionY=12\r\nWidth=640\r\nVisible=1\r\n"
              "Docked=1\r\n");
    TWindowPlacementSettings back("ContextBar", 43);
    back.LoadFromIniFile(&ini, "W\\ContextBar");
    EXPECT_TRUE(back.StateSaved);
    EXPECT_EQ(back.Left, -5);
    EXPECT_EQ(back.Top, 12);
    EXPECT_EQ(back.Width, 640);
    EXPECT_EQ(back.Height, kPlacementNotSet);
    EXPECT_TRUE(back.Visible);
    EXPECT_TRUE(back.Docked);
}

TEST(WindowPlacement, MissingKeysDifferBetweenIniAndRegistry) {
    TempDir dir;
    TestRegistry registry;
    std::string file = dir.write("p.ini", "[S]\r\nStateSaved=1\r\n");
    TIniFile ini(file);
    TWindowPlacementSettings fromIni("x", 255);
    fromIni.LoadFromIniFile(&ini, "S");
    EXPECT_TRUE(fromIni.StateSaved);
    EXPECT_EQ(fromIni.Left, -1);
    EXPECT_EQ(fromIni.DockSize, -1);
    EXPECT_EQ(fromIni.WindowState, 0);
    EXPECT_EQ(fromIni.DockAlign, dalLeft);

    TRegIniFile reg("Software\\Test");
    reg.WriteBool("S", "StateSaved", true);
    TWindowPlacementSettings fromReg("x", 255);
    fromReg.LoadFromRegistry(&reg, "S");
    EXPECT_TRUE(fromReg.StateSaved);
    EXPECT_EQ(fromReg.Left, kPlacementNotSet);
    EXPECT_EQ(fromReg.Height, kPlacementNotSet);
    FakeForm f;
    fromReg.ApplyPlacement(&f);
    EXPECT_EQ(f.left, 10);
    EXPECT_EQ(f.width, 300);
}

TEST(WindowPlacement, StateAndAlignAreRangeTestedOthersApplyAsStored) {
    struct Case {
        const char* state;
        const char* align;
        int wantState;
        int wantAlign;
    };
    const Case cases[] = {
        {"2", "2", 2, dalBottom}, {"3", "5", 0, dalTop}, {"-1", "0", 0, dalTop},
        {"1", "9", 1, dalLeft},   {"x", "x", 0, dalLeft}, {"0", "4", 0, dalRight},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::string file = dir.write("a.ini", std::string("[S]\r\nStateSaved=1\r\nState=") + c.state +
                                                  "\r\nAlign=" + c.align + "\r\nWidth=99999\r\nSize=-40\r\n");
        TIniFile ini(file);
        TWindowPlacementSettings r("x", 255);
        r.LoadFromIniFile(&ini, "S");
        EXPECT_EQ(r.WindowState, c.wantState) << c.state;
        EXPECT_EQ(r.DockAlign, c.wantAlign) << c.align;
        EXPECT_EQ(r.Width, 99999);
        EXPECT_EQ(r.DockSize, -40);
    }
}

TEST(WindowPlacement, BadRegistryValueKeepsDefaultAndRestIsRead) {
    TestRegistry registry;
    {
        TRegIniFile reg("Software\\Test");
        reg.WriteBool("S", "StateSaved", true);
        reg.WriteInteger("S", "PositionY", 33);
        reg.WriteInteger("S", "Size", 120);
        TRegistry raw;
        ASSERT_TRUE(raw.OpenKey("Software\\Test\\S", false));
        const char junk[3] = {1, 2, 3};
        raw.WriteBinaryData("PositionX", junk, 3);
    }
    TRegIniFile reg("Software\\Test");
    TWindowPlacementSettings r("x", 255);
    EXPECT_THROW(r.LoadFromRegistry(&reg, "S"), ERegistryException);
    EXPECT_TRUE(r.StateSaved);
    EXPECT_EQ(r.Left, kPlacementNotSet);
    EXPECT_EQ(r.Top, 33);
    EXPECT_EQ(r.DockSize, 120);
}

TEST(WindowPlacementList, NamesAreUniqueWithoutRegardToCase) {
    TWindowPlacementList l;
    l.Add("ClassView", 239);
    l.Add("BrowseHistory", 15);
    EXPECT_THROW(l.Add("classview", 1), EStringListError);
    EXPECT_EQ(l.Count(), 2);
    ASSERT_NE(l.Find("CLASSVIEW"), nullptr);
    EXPECT_EQ(l.Find("CLASSVIEW")->Flags, 239);
    EXPECT_EQ(l.Find("Nothing"), nullptr);
    EXPECT_EQ(l.Items(0)->Name, "BrowseHistory");
}

TEST(WindowPlacementList, IsVisibleNeedsSavedAndVisible) {
    TWindowPlacementList l;
    l.Add("A", 15);
    EXPECT_FALSE(l.IsVisible("A"));
    l.Find("A")->Visible = true;
    EXPECT_FALSE(l.IsVisible("A"));
    l.Find("A")->StateSaved = true;
    EXPECT_TRUE(l.IsVisible("a"));
    EXPECT_FALSE(l.IsVisible("B"));
    l.ClearSaved();
    EXPECT_FALSE(l.IsVisible("A"));
    EXPECT_TRUE(l.Find("A")->Visible);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
}

TEST(WindowPlacementList, RegistryRoundTripUsesOneSubkeyPerWindow) {
    TestRegistry registry;
    const std::string key = "Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0\\Windows";
    TWindowPlacementList l;
    l.Add("Add_Field", wpPosition);
    l.Add("Add_Method", wpPosition);
    l.Find("Add_Field")->StateSaved = true;
    l.Find("Add_Field")->Left = 44;
    l.Find("Add_Field")->Top = 55;
    l.SaveToRegistry(key);
    TRegistry raw;
    ASSERT_TRUE(raw.OpenKey(key + "\\Add_Field", false));
    EXPECT_EQ(raw.ReadString("PositionX"), "44");
    EXPECT_FALSE(raw.ValueExists("Width"));
    registry.Restart();
    TWindowPlacementList back;
    back.Add("Add_Field", wpPosition);
    back.Add("Add_Method", wpPosition);
    back.LoadFromRegistry(key);
    EXPECT_TRUE(back.Find("Add_Field")->StateSaved);
    EXPECT_EQ(back.Find("Add_Field")->Top, 55);
    EXPECT_FALSE(back.Find("Add_Method")->StateSaved);
    EXPECT_EQ(back.Find("Add_Method")->Left, 2147483647);
}

}  // namespace
