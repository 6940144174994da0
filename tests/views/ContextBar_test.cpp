// The context bar over the manager in the simulated IDE: following the
// cursor, the timer's pauses, idle mode, jumps, what a re-parse leaves,
// deferring to a run, the idle thread's life, layout and docking.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "controls/StructureViewers.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/project/CurrentProjectSettings.h"
#include "core/project/MVSettings.h"
#include "core/source/ParserThread.h"
#include "core/util/KernelNames.h"
#include "core/util/SyncObjects.h"
#include "ide/MVManager.h"
#include "integration/EIManager.h"
#include "integration/EIPanel.h"
#include "support/Gui.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Menus.h"
#include "vcl/Threads.h"
#include "views/ContextBar.h"
#include "win/Clock.h"

namespace {

using mirvane::test::HostFixture;
using namespace mirvane::contextbar;

const std::string FooBarUnit =
    "unit FooBar;\r\n\r\ninterface\r\n\r\ntype\r\n  TFoo = class(TObject)\r\n  public\r\n    procedure Bar;\r\n"
    "    procedure Baz;\r\n  end;\r\n\r\nprocedure Helper;\r\n\r\nimplementation\r\n\r\nprocedure TFoo.Bar;\r\n"
    "begin\r\n  Baz; {in Bar}\r\nend;\r\n\r\nprocedure TFoo.Baz;\r\nbegin\r\nend;\r\n\r\nprocedure Helper;\r\n"
    "begin\r\n  {in Helper}\r\nend;\r\n\r\nend.\r\n";
const std::string DrawHeader = "class TDraw\r\n{\r\npublic:\r\n    void Paint();\r\n};\r\n";
// Paint is declared in the header and has its body here, so the cursor tests for C++ work in this
// file.
const std::string DrawSource =
    "#include \"Draw.h\"\r\n\r\nvoid TDraw::Paint()\r\n{\r\n    // in Paint\r\n}\r\n";

// Builds a project of one Pascal unit and one C++ pair, parses it into a real manager and opens
// the sources in the simulated host. No bar exists until a test shows one, so a test can change
// the clock, the mode or the placement first.
class ContextBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<TMVSettings>("C:\\Builder\\bin\\bcb.exe");
        // A global that does not own the object. Project() goes through it, so it is set before
        // the project options below are touched.
        Settings = settings.get();
        Project()->SetProjectFile(f.ProjectFile());
        // Fixed mode unless a test asks for idle detection.
        Project()->SynchronizeContextBarModeIdle = false;
        // Modal forms are answered with mrOk from this queue rather than by a user. The tear-down
        // clears the answers that were not used.
        for (int i = 0; i < 10; ++i)
            mirvane::AddModalAnswer("", [](TCustomForm* Form) { Form->SetModalResult(mrOk); });
        manager = std::make_unique<TMVManager>();
        pas = f.Dir().write("FooBar.pas", FooBarUnit);
        h = f.Dir().write("Draw.h", DrawHeader);
        cpp = f.Dir().write("Draw.cpp", DrawSource);
        // Each source is parsed into the model first, then listed in the project together with the
        // files the parse reports, then opened in the host.
        for (const std::string& file : {pas, cpp}) {
            TStringList found;
            ParseFileInThread(manager->ProjectClasses.get(), file, &found, nullptr, nullptr);
            manager->ProjectFiles->AddFile(file);
            for (int i = 0; i < found.Count(); ++i) manager->ProjectFiles->AddFile(found.Get(i));
            EXPECT_TRUE(f.Host().OpenFile(file));
        }
        // Borrowed pointers into the model, which the manager owns; they are valid only while the
        // manager lives and the model keeps the entries.
        foo = manager->ProjectClasses->FindClass("TFoo");
        // A fatal failure here makes GoogleTest skip the test body, though the tear-down still
        // runs.
        ASSERT_TRUE(foo && manager->ProjectClasses->FindClass("TDraw"));
        bar = foo->Methods->FindMethod("Bar");
        ASSERT_TRUE(bar);
    }
    void TearDown() override {
        // The manager goes first, while the settings, the host and the installed clock are still
        // there for its windows and threads. A test that has already reset it loses nothing by
        // this second reset.
        manager.reset();
        delete FindIDEManager();
        mirvane::ClearModalAnswers();
        mirvane::ClearPopupAnswers();
        // Both globals are cleared here because the objects behind them are members, destroyed
        // only after the tear-down.
        mirvane::SetClock(nullptr);
        Settings = nullptr;
    }
    TCurrentProjectSettings* Project() { return Settings->ProjectSettings.get(); }
    // Looks the form up on each call, because docking and floating can put another form in its
    // place. The result is null when no bar is open.
    TContextBarDLG* Bar() { return dynamic_cast<TContextBarDLG*>(manager->FindForm(TWindowKind::ContextBar)); }
    // ASSERT macros need a void function, so this one only records a failure; the callers assert
    // the returned pointer before using it.
    TContextBarDLG* Open() {
        manager->ShowContextBar(false, false);
        TContextBarDLG* b = Bar();
        EXPECT_TRUE(b != nullptr && b->Visible());
        return b;
    }
    // The cursor right after the marker text in the file.
    void CursorAt(const std::string& File, const std::string& Marker) {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(f.Host().ShowFile(File));
        const std::string text = f.Host().BufferText(File);
        const size_t at = text.find(Marker);
        ASSERT_NE(at, std::string::npos) << Marker;
        // The first occurrence counts, so a marker has to be unique up to its place: "unit" gives
        // offset 4 on the first line.
        f.Host().Buffer(File)->SetCursorOffset(static_cast<int32_t>(at + Marker.size()));
    }
    // An ItemIndex of -1 shows as "(none)", so a test can tell an empty selection from an item
    // without text.
    static std::string Shown(TImageListComboBox* Combo) {
        const int i = Combo->ItemIndex();
        return i >= 0 ? Combo->Items()->Get(i) : "(none)";
    }
    static std::string Items(TImageListComboBox* Combo) {
        std::string out;
        for (int i = 0; i < Combo->Items()->Count(); ++i) out += (i ? "|" : "") + Combo->Items()->Get(i);
        return out;
    }

    // Outlives the tear-down, which still runs on it.
    mirvane::ManualClock clock{1000};
    // Members are destroyed in reverse order, so the host outlives the settings and the manager
    // declared below it.
    HostFixture f;
    std::unique_ptr<TMVSettings> settings;
    std::unique_ptr<TMVManager> manager;
    std::string pas, h, cpp;
    TClassDescription* foo = nullptr;
    TMethodDescription* bar = nullptr;
};

TEST_F(ContextBarTest, TheBoxesFollowTheRoutineTheCursorStandsIn) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Caption(), "Mirvane - Context Bar");
    EXPECT_EQ(b->ClientWidth(), 464);
    EXPECT_EQ(b->ClientHeight(), 59);
    // The two group headings are entries of the same list as the classes, and "[Routines]" appears
    // once under each of them.
    EXPECT_EQ(Items(b->ClassesCOB), "Project Classes|TDraw|TFoo|[Routines]|External Classes|[Routines]");
    struct Case {
        // The cases run in order on one bar. The fourth expects what the third left behind, so
        // they cannot be reordered freely.
        std::string File, Marker, Class, Method;
    } cases[] = {
        {pas, "{in Bar", "TFoo", "Bar"},
        {cpp, "// in Paint", "TDraw", "Paint"},
        {pas, "{in Helper", "[Routines]", "Helper"},
        // Outside any routine the boxes stay as they were.
        {pas, "interface", "[Routines]", "Helper"},
        {pas, "TFoo.Baz;\r\nbegin", "TFoo", "Baz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Marker);
        CursorAt(c.File, c.Marker);
        // Called directly, so the result does not depend on the timer.
        b->SynchronizeWithEditor();
        EXPECT_EQ(Shown(b->ClassesCOB), c.Class);
        EXPECT_EQ(Shown(b->MethodsCOB), c.Method);
    }
    // The last case stands in TFoo, and the method box lists all its methods, not only the
    // selected one.
    EXPECT_EQ(Items(b->MethodsCOB), "Bar|Baz");
}

TEST_F(ContextBarTest, TheTimerPausesForAnOpenListAndAfterAClassChosenByHand) {
    // Installed before the bar opens, so that its timer counts on the manual clock from the start.
    mirvane::SetClock(&clock);
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetCodeTimer->Interval(), 1100u);
    CursorAt(pas, "{in Bar");
    // One millisecond short of the interval no tick comes; the single millisecond after it
    // completes the 1100 and brings the first one.
    clock.Advance(1099);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->MethodsCOB), "(none)");
    clock.Advance(1);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->MethodsCOB), "Bar");

    // A class chosen by hand holds the bar still for ten ticks.
    b->ClassesCOB->SetItemIndex(b->ClassesCOB->Items()->IndexOf("TDraw"));
    // Stands in for the user's choice: the index is set in code, then the change handler is called
    // by hand. The handler refills the method box and starts the hold.
    b->ClassesCOBChange();
    EXPECT_EQ(Items(b->MethodsCOB), "Paint");
    CursorAt(pas, "{in Helper");
    // The clock advances and the messages are pumped once per round, so each round is one tick of
    // the hold. The eleventh tick, after the loop, is the first to follow the cursor again.
    for (int tick = 0; tick < 10; ++tick) {
        clock.Advance(1100);
        mirvane::test::Pump();
    }
    EXPECT_EQ(Shown(b->ClassesCOB), "TDraw");
    clock.Advance(1100);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->ClassesCOB), "[Routines]");

    // Nothing changes while a list is open.
    CursorAt(pas, "{in Bar");
    // An open list suspends the update without starting a hold of ten ticks: the first tick after
    // it closes already follows the cursor.
    b->ClassesCOB->SetDroppedDown(true);
    clock.Advance(1100);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->ClassesCOB), "[Routines]");
    b->ClassesCOB->SetDroppedDown(false);
    clock.Advance(1100);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->ClassesCOB), "TFoo");
}

TEST_F(ContextBarTest, IdleModeFollowsOnlyAnIdleMachineAndNeverWaitsForTheMutex) {
    mirvane::SetClock(&clock);
    // Set before the bar opens, which takes the mode over from the project options, as the checked
    // menu item shows.
    Project()->SynchronizeContextBarModeIdle = true;
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b && b->IdleThread);
    EXPECT_TRUE(b->ModeIdleItem->Checked());
    // Not measured yet counts as busy: the clock has not moved, so the
    // thread has closed no window.
    EXPECT_FALSE(b->IsSystemIdle());
    CursorAt(pas, "{in Bar");
    // The handler is called directly because advancing the clock to get a tick would also give the
    // idle thread time to measure.
    b->GetCodeTimerTimer();
    EXPECT_EQ(Shown(b->MethodsCOB), "(none)");

    // A mutex held elsewhere answers "busy" at once: on the manual clock a
    // wait with a timeout would never end.
    std::atomic<int> phase{0};
    // The mutex has to be held by another thread, since a Windows mutex lets its owner acquire it
    // again at once. The phase goes to 1 when the mutex is held and to 2 when it may be released.
    std::thread holder([&] {
        TMutex mutex(IdleThreadMutexName());
        if (!mutex.Wait(INFINITE)) return;
        phase = 1;
        while (phase != 2) std::this_thread::yield();
        mutex.Release();
    });
    while (phase != 1) std::this_thread::yield();
    EXPECT_FALSE(b->IsSystemIdle());
    // The release signal has to come before the join; the other way round both threads would wait
    // for each other.
    phase = 2;
    holder.join();

    // Fixed mode follows every tick.
    b->ModeFixedItem->Click();
    EXPECT_FALSE(Project()->SynchronizeContextBarModeIdle);
    clock.Advance(1100);
    mirvane::test::Pump();
    EXPECT_EQ(Shown(b->MethodsCOB), "Bar");
}

TEST_F(ContextBarTest, TheIdleThreadRunsExactlyWhileSynchronisationIsOn) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    // Kept for comparison: a change of speed must alter only the timer's interval and leave this
    // same thread running.
    TIdleThread* thread = b->IdleThread;
    ASSERT_TRUE(thread);
    b->SpeedHighItem->Click();
    EXPECT_EQ(b->GetCodeTimer->Interval(), 700u);
    b->SpeedLowItem->Click();
    EXPECT_EQ(b->GetCodeTimer->Interval(), 2000u);
    EXPECT_TRUE(b->SpeedLowItem->Checked() && !b->SpeedHighItem->Checked());
    EXPECT_EQ(b->IdleThread, thread) << "one thread across speed changes";
    // Switching synchronisation off ends the thread, stops the timer and disables the speed menu
    // together.
    b->SynchronizeItem->Click();
    EXPECT_FALSE(Project()->SynchronizeContextBar);
    EXPECT_EQ(b->IdleThread, nullptr);
    EXPECT_FALSE(b->GetCodeTimer->Enabled());
    EXPECT_FALSE(b->SpeedItem->Enabled());
    b->SynchronizeItem->Click();
    // Tested only for being there. A new thread object may get the address of the old one, so
    // comparing the pointers would prove nothing.
    EXPECT_NE(b->IdleThread, nullptr);
    EXPECT_TRUE(b->GetCodeTimer->Enabled());
}

// Stopping wakes the thread: no clock needs to move for it to end.
TEST(ContextBarIdleThread, StopsAtOnceAndMeasuresInBetween) {
    // Never advanced, so a thread that waited on this clock for its next step would hang the test
    // in Stop.
    mirvane::ManualClock clock(50);
    mirvane::SetClock(&clock);
    TIdleThread* thread = mirvane::NewThread<TIdleThread>();
    TIdleState state;
    // With a timeout of 0 the call does not wait for a measurement; no window has closed, so the
    // state is still -1.
    thread->GetIdleState(state, 0);
    EXPECT_EQ(state.State, -1);
    thread->Stop();
    // The thread does not free itself, so the test owns it and may delete it after Stop.
    EXPECT_FALSE(thread->FreeOnTerminate());
    delete thread;
    // Only after the thread is gone, as the clock it measures with is a local of this test.
    mirvane::SetClock(nullptr);
}

TEST_F(ContextBarTest, ReturnJumpsToTheImplementationCtrlReturnToTheDeclaration) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    CursorAt(pas, "{in Bar");
    b->SynchronizeWithEditor();
    ASSERT_EQ(Shown(b->MethodsCOB), "Bar");
    // Moves the cursor away so that the jump can be seen. This place is outside any routine, so
    // the boxes keep Bar even if a tick comes in between.
    CursorAt(pas, "unit");
    b->MethodsCOB->SetFocus();
    mirvane::test::Key(VK_RETURN);
    EXPECT_EQ(f.Host().Buffer(pas)->Cursor().Line, 16) << "procedure TFoo.Bar;";
    // The focus is set again before the second key, so that the key reaches the box wherever the
    // first jump left the focus.
    b->MethodsCOB->SetFocus();
    mirvane::test::Key(VK_RETURN, TShiftState{ssCtrl});
    EXPECT_EQ(f.Host().Buffer(pas)->Cursor().Line, 8) << "the declaration";
    // Jumping from the box is not a class chosen by hand, so it starts no pause.
    EXPECT_EQ(b->HoldOff, 0);
}

// A re-parse that loses the shown method: the broadcast before the sweep
// refills the boxes, so nothing is left pointing at the freed method.
TEST_F(ContextBarTest, ARemovedMethodLeavesNothingBehindForThePaint) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    CursorAt(pas, "{in Bar");
    b->SynchronizeWithEditor();
    ASSERT_EQ(Shown(b->MethodsCOB), "Bar");
    TClasslist* model = manager->ProjectClasses.get();
    {
        // Marking, broadcast and sweep happen under one lock, in this order. The broadcast must
        // come while the method still exists, because the sweep frees it and the items of the box
        // would then point at freed memory.
        TModelLock lock(model);
        bar->SetValid(0);
        manager->NotifyClassesRemoved(model, pas);
        model->DeleteMarked(0, pas);
    }
    // The sweep has freed the method, so the fixture's pointer must not be used any more.
    bar = nullptr;
    EXPECT_EQ(Items(b->MethodsCOB), "Baz");
    EXPECT_EQ(Shown(b->ClassesCOB), "TFoo");
    // Opening the list and painting it makes the bar read its items, which is where a pointer to
    // the freed method would be followed.
    b->MethodsCOB->SetDroppedDown(true);
    EXPECT_FALSE(mirvane::test::Picture(b).Pixels.empty());
    b->MethodsCOB->SetDroppedDown(false);
    b->MethodsCOB->SetItemIndex(0);
    b->MethodsCOB->SetFocus();
    mirvane::test::Key(VK_RETURN);
    EXPECT_EQ(f.Host().Buffer(pas)->Cursor().Line, 21) << "procedure TFoo.Baz;";
}

// While a run holds the model the step is not recorded as done: the next
// one, after the run, selects.
TEST_F(ContextBarTest, AModelARunHoldsIsReadAtALaterStep) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    CursorAt(pas, "{in Bar");
    std::atomic<int> phase{0};
    // The lock is taken on a second thread so that the bar, on this one, really finds the model in
    // other hands.
    std::thread run([&] {
        manager->ProjectClasses->Lock();
        phase = 1;
        while (phase != 2) std::this_thread::yield();
        manager->ProjectClasses->Unlock();
    });
    while (phase != 1) std::this_thread::yield();
    b->SynchronizeWithEditor();
    EXPECT_EQ(Shown(b->MethodsCOB), "(none)");
    // The position is still unrecorded. Had it been stored, the next step would find the same
    // cursor and have nothing to do, and Bar would never be selected.
    EXPECT_EQ(b->LastCursorIndex, -1);
    phase = 2;
    run.join();
    b->SynchronizeWithEditor();
    EXPECT_EQ(Shown(b->MethodsCOB), "Bar");
}

TEST_F(ContextBarTest, TheBoxesShareTheWidthAndTheBarKeepsItsHeight) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    b->SetClientWidth(700);
    mirvane::test::Pump();
    // The panel is 25 pixels narrower than the client area. 675 less 12 leaves 663, over 500, so
    // the class box stays at 250 and the method box gets 413.
    EXPECT_EQ(b->ComboPanel->Width(), 675);
    EXPECT_EQ(b->ClassesCOB->Width(), 250);
    EXPECT_EQ(b->MethodsCOB->Left(), 258);
    EXPECT_EQ(b->MethodsCOB->Width(), 675 - 12 - 250);
    EXPECT_EQ(b->ClassesCOB->Top(), (59 - b->ClassesCOB->Height()) / 2);
    // Zeroed first, so the values below can only come from the bar's handler. Equal minimum and
    // maximum heights keep the user from dragging the bar taller or lower.
    MINMAXINFO info{};
    b->Perform(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 170);
    EXPECT_EQ(info.ptMinTrackSize.y, b->Height());
    EXPECT_EQ(info.ptMaxTrackSize.y, b->Height());
}

TEST_F(ContextBarTest, DockedAtTheTopFloatedAndDockedAgainThroughTheManager) {
    ASSERT_TRUE(manager->HasEditWindowManager());
    TWindowPlacementSettings* placement = Project()->Placements->Find("ContextBar");
    // ShowContextBar reads the placement, so the flag is set before the call.
    placement->Docked = true;
    manager->ShowContextBar(false, false);
    TContextBarDLG* b = Bar();
    ASSERT_TRUE(b && b->IsDocked());
    TEIPanel* panel = b->Panel();
    EXPECT_EQ(panel->Align(), alTop);
    EXPECT_FALSE(panel->SplitterVisible());
    EXPECT_EQ(panel->TitleBarCaption(), "Context Bar");
    EXPECT_EQ(panel->Height(), 59 + 2 + panel->GetTitleBarSize());
    EXPECT_EQ(panel->TitleBarButtonVisible(), (TTitleBarButtonIDs{tbbeX, tbbeFloat, tbbeMinMax, tbbeHelp}));

    // The answer is queued before the menu pops up; it checks the caption and then returns the
    // item as if the user had clicked it.
    mirvane::AddPopupAnswer("DockFormPM", [](TPopupMenu* Menu) {
        EXPECT_EQ(Menu->Items()->Items(0)->Caption(), "&Float");
        return Menu->Items()->Items(0);
    });
    b->DockFormPM->Popup(0, 0);
    // The change from docked to floating is complete only once the host is idle, and the bar is
    // looked up afresh afterwards instead of going on with the old pointer.
    f.Host().WaitIdle();
    TContextBarDLG* floating = Bar();
    ASSERT_TRUE(floating);
    EXPECT_FALSE(floating->IsDocked());
    EXPECT_TRUE(floating->Visible());
    EXPECT_FALSE(placement->Docked);

    floating->DockButtonClick();
    f.Host().WaitIdle();
    ASSERT_TRUE(Bar() && Bar()->IsDocked());

    // Closed docked from its menu, it is not shown again with the project.
    mirvane::AddPopupAnswer("DockFormPM", [](TPopupMenu* Menu) { return Menu->Items()->Items(2); });
    // Taken while the bar still exists, because after the close there is no bar left to ask for
    // its panel.
    HWND panelWindow = Bar()->Panel()->Handle();
    Bar()->DockFormPM->Popup(0, 0);
    f.Host().WaitIdle();
    EXPECT_FALSE(placement->Visible);
    EXPECT_FALSE(IsWindow(panelWindow));
    EXPECT_EQ(Bar(), nullptr);
}

}  // namespace

namespace {

// The manager goes (the IDE quits) with the bar docked: the bar stops its
// idle thread and joins it before it is freed.
TEST_F(ContextBarTest, QuittingWithTheBarDockedEndsItsThread) {
    // A thread counts from when its system thread runs until its start
    // routine has returned, a moment after a wait for it ends: the count is
    // awaited, within a bound, not read at once.
    const auto settlesAt = [](int expected) {
        // Waits up to 5000 rounds of at least a millisecond and returns the last count either way,
        // so a failed expectation shows the real number.
        for (int i = 0; i < 5000 && mirvane::LiveThreadCount() != expected; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mirvane::LiveThreadCount();
    };
    // Threads of the set-up (a parse run of the project) end first, so the
    // count below is the bar's own.
    ASSERT_TRUE(mirvane::WaitForLiveThreads(10000));
    // The reference count: the docked bar must add exactly one thread to it, and freeing the
    // manager must bring it back.
    const int before = mirvane::LiveThreadCount();
    Project()->Placements->Find("ContextBar")->Docked = true;
    manager->ShowContextBar(false, false);
    ASSERT_TRUE(Bar() && Bar()->IsDocked() && Bar()->IdleThread);
    EXPECT_EQ(settlesAt(before + 1), before + 1);
    manager.reset();
    EXPECT_EQ(settlesAt(before), before);
}

}  // namespace

#include "win/WinHelp.h"

namespace {

// A class view that records what it was asked to select.
class TRecordingView : public TCustomRepresentationDisplayForm {
public:
    using TCustomRepresentationDisplayForm::TCustomRepresentationDisplayForm;
    // Only notes the pointer, so the test can compare it with the model's method without a real
    // view.
    void SelectObject(TRepObject* ModelObject) override { Selected = ModelObject; }
    TRepObject* Selected = nullptr;
};

TEST_F(ContextBarTest, TheOptionsFindTheChosenMethodInAnOpenClassView) {
    TRecordingView* view = nullptr;
    // The factory holds a reference to a local of this test, so the previous one is kept and
    // registered again at the end.
    TWindowFactory before = RegisterWindowKind(TWindowKind::ClassView, [&view](TComponent* Owner) {
        view = mirvane::Make<TRecordingView>(Owner);
        return view;
    });
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    // The expectations run inside the popup answer, when the bar has already updated its items for
    // this opening. The answer picks the class view item when that should be enabled, and
    // otherwise nothing.
    auto popup = [&](bool ViewItem, bool HierarchyItem) {
        mirvane::AddPopupAnswer("OptionsPM", [&](TPopupMenu*) -> TMenuItem* {
            EXPECT_EQ(b->FindInClassViewItem->Enabled(), ViewItem);
            EXPECT_EQ(b->FindInHierarchyItem->Enabled(), HierarchyItem);
            return ViewItem ? b->FindInClassViewItem : nullptr;
        });
        mirvane::test::Click(b->OptionsBTN);
        // Waiting here also keeps the two parameters alive while the answer, which holds
        // references to them, can still run.
        f.Host().WaitIdle();
    };
    popup(false, false);  // no method chosen, no class view open
    CursorAt(pas, "{in Bar");
    b->SynchronizeWithEditor();
    popup(false, false);  // a method, but no class view
    // The third state: a method is chosen and a class view is open, so its item becomes enabled.
    // The hierarchy item stays disabled throughout.
    manager->ShowClassView(false, true);
    ASSERT_TRUE(view);
    popup(true, false);
    EXPECT_EQ(view->Selected, bar);
    RegisterWindowKind(TWindowKind::ClassView, before);
}

TEST_F(ContextBarTest, KeysOpenTheListAndTheHelp) {
    TContextBarDLG* b = Open();
    ASSERT_TRUE(b);
    b->ClassesCOB->SetFocus();
    mirvane::test::Key(VK_DOWN);
    EXPECT_TRUE(b->ClassesCOB->DroppedDown());
    // The list is closed again so that F1 goes to the box and not to an open list.
    b->ClassesCOB->SetDroppedDown(false);
    // Emptied so that the one call expected below can only come from this F1.
    mirvane::ClearWinHelpCalls();
    mirvane::test::Key(VK_F1);
    const auto calls = mirvane::WinHelpCalls();
    // Fatal on purpose, because the next line reads the first element.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Data, 200u);
}

}  // namespace
