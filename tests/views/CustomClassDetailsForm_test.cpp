/*
 * Exercises the display windows in layers: the list that broadcasts to its forms, the placement
 * record a form reads and writes, the dock button in the caption, and a form docked in a simulated
 * host's edit window. The recording form writes its notifications into a log vector shared with
 * the test, so one comparison shows who was called and in which order. A test that needs a
 * placement record creates the form with plain new, assigns the record and then calls
 * AfterConstruction by hand, because the record has to be in place by that point. Painting, posted
 * messages and docking show their results after the message queue has been pumped or the host is
 * idle.
 */
#include "views/CustomClassDetailsForm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/model/Representation.h"
#include "core/project/WindowPlacementSettings.h"
#include "idehost/HostForms.h"
#include "integration/EIManager.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/IniFiles.h"
#include "vcl/StdCtrls.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace {

using mirvane::test::HostFixture;

// Logs every notification it hears, with its name.
class TRecordingForm : public TDockableDisplayForm {
public:
    TRecordingForm(TComponent* AOwner, std::vector<std::string>* ALog, std::string AName)
        : TDockableDisplayForm(AOwner), Log(ALog), Label(std::move(AName)) {}
    ~TRecordingForm() override {
        // Takes another form down in the middle of this one's destruction, so that a list freeing
        // its forms loses an entry it has not reached yet.
        if (AlsoFree != nullptr) AlsoFree->Free();
    }

    void ClassListChanged(TClasslist*, std::string FileName) override { Note("ClassListChanged " + FileName); }
    void ProjectChanged() override {
        Note("ProjectChanged");
        if (FreeOnProjectChanged != nullptr) {
            // The pointer is copied and cleared before Free because the target may be this very
            // form; after that call no member may be touched.
            TCustomForm* f = FreeOnProjectChanged;
            FreeOnProjectChanged = nullptr;
            f->Free();
        }
    }
    void DockStateChanged(bool SettingsChanged) override {
        Note(std::string("DockStateChanged ") + (SettingsChanged ? "1" : "0"));
        // The base handler still runs, so a test can change Dockable, call this and then look at
        // the redrawn caption.
        TDockableDisplayForm::DockStateChanged(SettingsChanged);
    }
    // Stays null until a test assigns Placement, which is also how a window without a record is
    // set up.
    TWindowPlacementSettings* GetPlacementSettings() override { return Placement; }
    bool CanDock() override { return Dockable; }
    void DockButtonClick() override { ++Clicks; }
    void PanelButtonClick(TEIPanel* P, TTitleBarButtonID Button, bool& Cancel) override {
        // Other buttons return with Cancel untouched, so the caller's own value stands for them.
        if (Button != tbbeFloat) return;
        // Never freed inside its own handler: both releases are posted.
        Cancel = true;
        Release();
        PostEIPanelClose(P->Handle());
    }

    void Note(const std::string& What) {
        // A null log is allowed for tests that look at state and not at calls.
        if (Log != nullptr) Log->push_back(Label + ": " + What);
    }

    // Not owned. It must outlive the form, since a late notification would still write to it.
    std::vector<std::string>* Log;
    std::string Label;
    TCustomForm* AlsoFree = nullptr;
    // Works once: ProjectChanged clears it before freeing the target, so a second broadcast does
    // not free the same form again.
    TCustomForm* FreeOnProjectChanged = nullptr;
    TWindowPlacementSettings* Placement = nullptr;
    bool Dockable = true;
    int Clicks = 0;
};

// A plain display form, not dockable.
class TPlainForm : public TCustomDisplayForm {
public:
    // The log is not checked for null here, unlike in the recording form, so a real vector must be
    // passed.
    TPlainForm(TComponent* AOwner, std::vector<std::string>* ALog) : TCustomDisplayForm(AOwner), Log(ALog) {}
    void ProjectChanged() override { Log->push_back("plain: ProjectChanged"); }
    std::vector<std::string>* Log;
};

class DisplayFormTest : public ::testing::Test {
protected:
    // Runs while log still exists, which matters because the forms owned by Application hold a
    // pointer to it.
    void TearDown() override { mirvane::ResetApplication(); }
    TRecordingForm* Make(const std::string& Name) {
        return mirvane::Make<TRecordingForm>(Application, &log, Name);
    }
    std::vector<std::string> log;
};

// ---------------------------------------------------------------------------
// The list

TEST_F(DisplayFormTest, BroadcastsReachTheNewestFormFirstAndDockStateOnlyDockableForms) {
    TCustomDisplayFormList list;
    TRecordingForm* a = Make("a");
    auto* plain = mirvane::Make<TPlainForm>(Application, &log);
    TRecordingForm* b = Make("b");
    list.Add(a);
    list.Add(plain);
    list.Add(b);
    list.ClassListChanged(nullptr, "x.h");
    list.ProjectChanged();
    list.DockStateChanged(true);
    // The forms were added as a, plain, b, so a walk from the newest runs b, plain, a. The plain
    // form records nothing but ProjectChanged, which is why it appears once, between the other
    // two.
    EXPECT_EQ(log, (std::vector<std::string>{"b: ClassListChanged x.h", "a: ClassListChanged x.h", "b: ProjectChanged",
                                             "plain: ProjectChanged", "a: ProjectChanged", "b: DockStateChanged 1",
                                             "a: DockStateChanged 1"}));
}

TEST_F(DisplayFormTest, AFormFreedOnItsOwnLeavesTheListAndAddTwiceKeepsOneEntry) {
    TCustomDisplayFormList list;
    TRecordingForm* a = Make("a");
    TRecordingForm* b = Make("b");
    list.Add(a);
    list.Add(b);
    // a is already listed, so the count stays at 2 and freeing a below must leave no second entry
    // behind.
    list.Add(a);
    EXPECT_EQ(list.Count(), 2);
    // Nobody calls Remove for a; the list has to learn of the destruction from the form itself.
    a->Free();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Forms(0), b);
    list.Remove(b);
    EXPECT_EQ(list.Count(), 0);
    // Remove must also take back the callback. b lives on after the local list is gone, and a
    // callback left in place would then call into a dead list.
    EXPECT_FALSE(static_cast<bool>(b->DestroyNotify));
}

TEST_F(DisplayFormTest, ABroadcastWhoseHandlerFreesFormsStopsAtTheListsEnd) {
    TCustomDisplayFormList list;
    TRecordingForm* a = Make("a");
    TRecordingForm* b = Make("b");
    TRecordingForm* c = Make("c");
    list.Add(a);
    list.Add(b);
    list.Add(c);
    // The entries are a at 0, b at 1 and c at 2. When c's handler frees b, c slides down to 1, so
    // a walk that merely stepped from 2 to 1 would call c a second time. The expected log has c
    // once and then a.
    c->FreeOnProjectChanged = b;
    b->FreeOnProjectChanged = nullptr;
    // c frees b (and then itself is still listed); the walk goes on with a.
    list.ProjectChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"c: ProjectChanged", "a: ProjectChanged"}));
    log.clear();
    // Now c frees itself while its own handler is running. The walk may not touch c afterwards,
    // yet must still reach a, the one form left in the list.
    c->FreeOnProjectChanged = c;
    list.ProjectChanged();
    EXPECT_EQ(log, (std::vector<std::string>{"c: ProjectChanged", "a: ProjectChanged"}));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(DisplayFormTest, FreeAllDestroysEachFormOnceWhenOneFreesAnother) {
    auto list = std::make_unique<TCustomDisplayFormList>();
    TRecordingForm* a = Make("a");
    TRecordingForm* b = Make("b");
    TRecordingForm* c = Make("c");
    // a keeps a bare pointer that is not cleared when c dies, so a has to be destroyed before c. c
    // then leaves the list from inside a's destructor, while FreeAll is still at work.
    a->AlsoFree = c;
    for (TRecordingForm* f : {a, b, c}) list->Add(f);
    // Taken after the three forms exist, so exactly three fewer at the end means that none was
    // left behind.
    const int forms = Screen->CustomFormCount();
    list->FreeAll();
    EXPECT_EQ(list->Count(), 0);
    // The flag must be down again after FreeAll, or the list would go on acting as if it were
    // being emptied.
    EXPECT_FALSE(list->Freeing());
    EXPECT_EQ(Screen->CustomFormCount(), forms - 3);
}

TEST_F(DisplayFormTest, ConstructionAsksTheDerivedWindowAndDestructionNotifiesAfterTheSlotIsBack) {
    TWindowPlacementSettings record("ClassView", 0xFF);
    struct TPlaced : TRecordingForm {
        using TRecordingForm::TRecordingForm;
        // A virtual call made from a base constructor does not reach this override. Finding
        // Record's address in the form therefore shows that the question was asked once the object
        // was complete.
        TWindowPlacementSettings* GetPlacementSettings() override { return &Record; }
        TWindowPlacementSettings Record{"x", 0};
    };
    auto* f = mirvane::Make<TPlaced>(Application, nullptr, "f");
    EXPECT_EQ(f->PlacementSettings(), &f->Record);
    int slot = f->RepresentationSlot();
    EXPECT_GE(RepresentationManager()->IndexOfSlot(slot), 0);
    bool slotBack = false;
    // The slot number was read while the form was alive, so the callback need not ask a form that
    // is being destroyed. A negative index means the slot is no longer in use, which must already
    // hold when the notification arrives.
    f->DestroyNotify = [&](TCustomDisplayForm*) { slotBack = RepresentationManager()->IndexOfSlot(slot) < 0; };
    f->Free();
    EXPECT_TRUE(slotBack);
}

// ---------------------------------------------------------------------------
// Placement

TEST_F(DisplayFormTest, MovingAndResizingTrackTheRecordUnlessSuspended) {
    // The flags choose what the record keeps: here position, size and visibility, but nothing
    // about docking.
    TWindowPlacementSettings record("ClassView", wpPosition | wpWidth | wpHeight | wpVisibility);
    auto* f = new TRecordingForm(Application, nullptr, "f");
    f->Placement = &record;
    f->AfterConstruction();
    f->SetBounds(10, 20, 300, 200);
    f->Show();
    EXPECT_TRUE(record.Visible);
    f->SetBounds(30, 40, 320, 220);
    // TRect takes edges and not sizes: 30 + 320 = 350 and 40 + 220 = 260.
    EXPECT_EQ(TRect(record.Left, record.Top, record.Left + record.Width, record.Top + record.Height),
              TRect(30, 40, 350, 260));
    // While suspended, neither the new bounds nor the Hide may reach the record, so it still says
    // 30, 320 and visible.
    f->SuspendPlacement();
    f->SetBounds(50, 60, 100, 100);
    f->Hide();
    EXPECT_EQ(record.Left, 30);
    EXPECT_EQ(record.Width, 320);
    EXPECT_TRUE(record.Visible);
    // At this point the window was last set to 50, 60 with a size of 100 by 100, while the record
    // holds 30, 40 and 320 by 220. The record has to win when the form is shown again.
    f->ResumePlacement();
    f->Hide();
    f->Show();
    // Showing applies the record first.
    EXPECT_EQ(f->BoundsRect(), TRect(30, 40, 350, 260));

    mirvane::test::TempDir dir;
    const std::string ini = dir.file("p.ini");
    {
        // The writer lives in its own scope, so it is closed before the reader opens the same
        // file.
        TIniFile file(ini);
        record.SaveToIniFile(&file, "ClassView");
    }
    // Built with the same flags as the saved record, so that the same fields are kept on both
    // sides.
    TWindowPlacementSettings loaded("ClassView", record.Flags);
    {
        TIniFile file(ini);
        loaded.LoadFromIniFile(&file, "ClassView");
    }
    auto* g = new TRecordingForm(Application, nullptr, "g");
    g->Placement = &loaded;
    g->AfterConstruction();
    EXPECT_TRUE(loaded.StateSaved);
    EXPECT_EQ(loaded.Left, 30) << loaded.Top << " " << loaded.Width;
    // Laid out before it is shown: the stored placement survives.
    g->HandleNeeded();
    g->SetBounds(0, 0, 200, 100);
    g->Show();
    EXPECT_EQ(g->BoundsRect(), TRect(30, 40, 350, 260));
    f->Free();
    g->Free();
}

TEST_F(DisplayFormTest, AWindowWithoutARecordTracksNothing) {
    auto* f = Make("f");
    f->SetBounds(10, 10, 200, 100);
    f->Show();
    f->SetBounds(20, 20, 220, 120);
    f->Hide();
    // Moving, showing and hiding above all ran with a null record, so the tracking code has to
    // accept one. The bounds are simply those last set: 20 + 220 = 240 and 20 + 120 = 140.
    EXPECT_EQ(f->PlacementSettings(), nullptr);
    EXPECT_EQ(f->BoundsRect(), TRect(20, 20, 240, 140));
}

// ---------------------------------------------------------------------------
// The caption dock button

class DockButtonTest : public DisplayFormTest {
protected:
    void SetUp() override {
        form = Make("f");
        // A tool window has the small caption, which is why the expected geometry below uses the
        // small caption metrics.
        form->SetBorderStyle(bsSizeToolWin);
        form->SetBounds(100, 100, 300, 200);
        form->Show();
        // Lets the caption be painted before a test reads pixels from it.
        mirvane::test::Pump();
    }
    POINT ButtonPoint() {
        RECT w{};
        GetWindowRect(form->Handle(), &w);
        const TRect& r = form->DockButtonRect();
        // The button's rectangle counts from the window's outer corner and not from the client
        // area, so adding the window's screen position to its centre gives a screen point.
        return POINT{w.left + (r.left + r.right) / 2, w.top + (r.top + r.bottom) / 2};
    }
    COLORREF At(int X, int Y) { return mirvane::test::WindowPixel(form->Handle(), X, Y); }
    TRecordingForm* form = nullptr;
};

TEST_F(DockButtonTest, SitsOneSmallCaptionButtonLeftOfClose) {
    const int f = GetSystemMetrics(SM_CXFRAME), s = GetSystemMetrics(SM_CXSMSIZE), h = GetSystemMetrics(SM_CYSMSIZE);
    // 300 is the window width set in SetUp; the frame and two button widths are taken off it, one
    // for close and one for this button. With a frame of 4 and buttons of 15 by 15, left is 300 -
    // 4 - 30 = 266 and the rectangle is 266, 6, 279, 17.
    const int left = 300 - f - 2 * s;
    EXPECT_EQ(form->DockButtonRect(), TRect(left, f + 2, left + s - 2, f + h - 2));
    // The window's close button answers to the point one button to the right.
    RECT w{};
    GetWindowRect(form->Handle(), &w);
    POINT close{ButtonPoint().x + s, ButtonPoint().y};
    EXPECT_EQ(SendMessageA(form->Handle(), WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
}

TEST_F(DockButtonTest, PressPushesTheButtonAndReleaseOverItClicks) {
    const TRect r = form->DockButtonRect();
    // Sampled before the press, as the reference for both the pushed look and the return to
    // normal.
    const COLORREF raised = At(r.left, r.top);
    const COLORREF glyph = At(r.left + 2, r.top + 6);
    EXPECT_EQ(glyph, GetSysColor(COLOR_WINDOWTEXT));
    mirvane::test::Press(ButtonPoint());
    EXPECT_EQ(form->DockButtonState(), 1);
    EXPECT_EQ(At(r.left, r.top), GetSysColor(COLOR_WINDOWFRAME));
    EXPECT_NE(At(r.left, r.top), raised);
    // The glyph moved one pixel right and down.
    EXPECT_EQ(At(r.left + 3, r.top + 7), GetSysColor(COLOR_WINDOWTEXT));
    // The click belongs to the release; the press has only changed the state and the drawing.
    mirvane::test::Release(ButtonPoint());
    EXPECT_EQ(form->DockButtonState(), 0);
    EXPECT_EQ(form->Clicks, 1);
    EXPECT_EQ(At(r.left, r.top), raised);
}

TEST_F(DockButtonTest, ADoubleClickOnTheButtonClicksTwiceAndLeavesTheCaptionAlone) {
    mirvane::test::DoubleClick(ButtonPoint());
    EXPECT_EQ(form->Clicks, 2);
    // A double click on a caption normally maximizes the window, so staying normal shows that the
    // button kept both presses to itself.
    EXPECT_EQ(form->WindowState(), wsNormal);
}

TEST_F(DockButtonTest, LeavingTheButtonReleasesItWithoutAClick) {
    mirvane::test::Press(ButtonPoint());
    POINT off{ButtonPoint().x - 40, ButtonPoint().y};
    mirvane::test::MoveMouse(off);
    EXPECT_EQ(form->DockButtonState(), 0);
    mirvane::test::MoveMouse(ButtonPoint());
    // Coming back over the button does not push it again, so the release that follows must not
    // count as a click.
    EXPECT_EQ(form->DockButtonState(), 0);
    mirvane::test::Release(ButtonPoint());
    EXPECT_EQ(form->Clicks, 0);
    // Into the client area and back: no click either.
    mirvane::test::Press(ButtonPoint());
    EXPECT_EQ(form->DockButtonState(), 1);
    mirvane::test::MoveMouse(form, 20, 20);
    EXPECT_EQ(form->DockButtonState(), 0);
    mirvane::test::Release(ButtonPoint());
    EXPECT_EQ(form->Clicks, 0);
}

TEST_F(DockButtonTest, WhenDockingIsImpossibleTheButtonIsEmbossedAndAPressDoesNothing) {
    // Changing the field tells the form nothing; the DockStateChanged call makes it look again,
    // and the pump lets it repaint.
    form->Dockable = false;
    form->DockStateChanged(false);
    mirvane::test::Pump();
    const TRect r = form->DockButtonRect();
    // Highlight moved right and down, shadow over it at the place itself.
    EXPECT_EQ(At(r.left + 2, r.top + 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(At(r.left + 6, r.top + 5), GetSysColor(COLOR_BTNHIGHLIGHT));
    // The drag goes 30 pixels left and down. Had the press been handed on to the caption, the
    // window would have moved from 100, 100 to 70, 130.
    const TRect before = form->BoundsRect();
    mirvane::test::Press(ButtonPoint());
    mirvane::test::MoveMouse(POINT{ButtonPoint().x - 30, ButtonPoint().y + 30});
    mirvane::test::Release(POINT{ButtonPoint().x - 30, ButtonPoint().y + 30});
    EXPECT_EQ(form->DockButtonState(), 0);
    EXPECT_EQ(form->Clicks, 0);
    EXPECT_EQ(form->BoundsRect(), before) << "the caption's own press moved the window";
}

// ---------------------------------------------------------------------------
// Docking into the host's edit window

TEST(DockableDisplayForm, DocksIntoTheHostsEditWindowAndLetsGoWhenFreed) {
    HostFixture f;
    mirvane::idehost::TIdeHost& host = f.Host();
    ASSERT_TRUE(host.OpenProject(f.ProjectFile()));
    ASSERT_TRUE(host.OpenFile(f.File("Commands.cpp")));
    TEditWindow* window = host.EditWindow(0);
    TIDEManager* ide = GetIDEManager("Mirvane Pro");
    TEIManager* e = ide->FindEIManager(window);
    ASSERT_NE(e, nullptr);

    TWindowPlacementSettings record("ClassView", wpDocked | wpDockAlign | wpDockSize);
    // Marks the record as holding stored state, so its right alignment and size of 180 are what
    // the panel is expected to take on.
    record.StateSaved = true;
    record.DockAlign = dalRight;
    record.DockSize = 180;
    auto* form = new TRecordingForm(Application, nullptr, "docked");
    form->Placement = &record;
    form->AfterConstruction();
    // Two levels of children: the focus checks need a direct child that takes the focus and a
    // deeper one that still counts as inside the form.
    auto* inner = new TPanel(form);
    inner->SetParent(form);
    auto* edit = new TEdit(form);
    edit->SetParent(inner);
    // Suspended so that the attaching does not write passing bounds into the record; DockInto
    // lifts the suspension again, as checked below.
    form->SuspendPlacement();
    TEIPanel* panel = ide->AttachComponent(e, form);
    form->DockInto(panel);
    EXPECT_TRUE(form->IsDocked());
    EXPECT_FALSE(form->PlacementSuspended());
    EXPECT_EQ(form->Parent(), panel);
    EXPECT_EQ(form->Align(), alClient);
    EXPECT_TRUE(panel->Visible());
    EXPECT_EQ(panel->Align(), alRight);
    EXPECT_EQ(panel->Width(), 180);
    EXPECT_FALSE(panel->Dragable());
    // Resizing the panel reaches the record through the panel's placement.
    panel->SetSize(210);
    EXPECT_TRUE(record.Docked);
    EXPECT_EQ(record.DockSize, 210);

    // Active while the focus is anywhere inside it.
    window->TForm::Show();
    // Minimized on purpose: activating the form has to open its panel before a child can take the
    // focus.
    panel->SetMinimized(true);
    ActivateDisplayForm(form);
    host.WaitIdle();
    EXPECT_FALSE(panel->Minimized());
    EXPECT_EQ(window->ActiveControl(), inner) << "the first windowed child takes the focus";
    edit->SetFocus();
    EXPECT_TRUE(form->IsActiveWindow());
    window->EditControl()->SetFocus();
    EXPECT_FALSE(form->IsActiveWindow());

    // The float button frees the form after the current message.
    mirvane::test::Click(panel->Buttons(tbbeFloat));
    // The posted release and panel close run here. Afterwards form and panel point to freed
    // objects, and form serves just as an address to look up.
    host.WaitIdle();
    EXPECT_FALSE(e->HasComponent(form)) << "the freed form is still listed";
    auto* next = mirvane::Make<TRecordingForm>(Application, nullptr, "next");
    TEIPanel* again = nullptr;
    // Attaching a second form to the same manager shows that the first one left nothing behind
    // that gets in the way.
    EXPECT_NO_THROW(again = ide->AttachComponent(e, next));
    next->DockInto(again);
    EXPECT_TRUE(e->HasComponent(next));
    next->Free();
    EXPECT_FALSE(e->HasComponent(next));
    // The panel outlives the form, so the form must take its handler back, or the next button
    // click would call into a freed object.
    EXPECT_FALSE(static_cast<bool>(again->OnButtonClick));
}

}  // namespace
