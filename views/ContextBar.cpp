/*
 * Keeps a class combo and a method combo in step with the routine header found at or before the
 * editor's cursor, and jumps to the method chosen in them. A timer reads the text around the
 * cursor, a backward scan picks out the names, and these are looked up in a model under a
 * try-lock. A thread of idle priority times its own steps, which tells the timer in idle mode
 * whether the machine is busy. Combo items point straight into the models, so model notifications
 * refill them. Docking and floating go through posted messages, because both free the window.
 */
#include "views/ContextBar.h"

#include <algorithm>
#include <deque>
#include <optional>

#include "controls/HelpCalls.h"
#include "controls/ImageStrips.h"
#include "controls/StructureViewers.h"
#include "core/model/ClassList.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/source/EditorStreams.h"
#include "core/util/FileTypes.h"
#include "core/util/KernelNames.h"
#include "core/util/SyncObjects.h"
#include "views/ManagerServices.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "win/Clock.h"
#include "win/Resources.h"

using namespace mirvane::contextbar;

// ---------------------------------------------------------------------------
// Header scanners

namespace {

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Takes in tabs and line breaks, so a header split over several lines still reads as one. A zero
// byte is not a blank and empties the token list in ScanBackward.
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

bool IsIdentifier(std::string_view S) {
    if (S.empty() || !IsLetter(static_cast<unsigned char>(S[0]))) return false;
    return std::all_of(S.begin(), S.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return IsLetter(u) || IsDigit(u);
    });
}

bool IsRoutineKeyword(std::string_view S) {
    // Pascal keywords are matched in any letter case, so "Procedure" and "PROCEDURE" are the same.
    // Other letters than a to z stay as they are.
    std::string upper(S);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper == "PROCEDURE" || upper == "FUNCTION" || upper == "CONSTRUCTOR" || upper == "DESTRUCTOR";
}

// Positions count from 1, as the cursor index does, which leaves 0 free to mean "none" in the
// scanners. Position must lie between 1 and the text's length.
unsigned char At(std::string_view Text, int Position) { return static_cast<unsigned char>(Text[Position - 1]); }

// The 1-based start of the backward scan: the byte before the cursor,
// moved on over the rest of the word (and what may join it) under the
// cursor.
template <typename Joins>
int ScanStart(std::string_view Text, int CursorIndex, Joins&& Extends) {
    // The text must not be empty: clamp needs its upper bound to be at least 1, and both scanners
    // return early on empty text.
    const int length = static_cast<int>(Text.size());
    int p = std::clamp(CursorIndex, 1, length);
    while (p < length && Extends(At(Text, p + 1))) ++p;
    return p;
}

// The backward walk both scanners share: words of letters, digits and "_"
// go to the front of the token list when a blank (or a joiner) ends them;
// any other byte empties the list. Joiner(p) answers how many bytes at p
// (and before it) join words, and the token it stands for; Match looks at
// the list after every byte once a blank has ended a word.
template <typename TJoiner, typename TMatch>
void ScanBackward(std::string_view Text, int Start, TJoiner&& Joiner, TMatch&& Match) {
    // From the body of "procedure TFoo.Bar(A: Integer);" the walk empties the list at each ";",
    // ")", ":" and "(", so that what is left when it reaches the name is the name alone. The list
    // then grows from the front: "Bar", then ".", then "TFoo", then "procedure", and reads in
    // source order.
    std::deque<std::string> tokens;
    int wordEnd = 0;  // the last byte of the word being read; 0: none
    bool testing = false;
    auto endWord = [&](int Before) {
        std::string word;
        // A byte passed over inside the word is no part of it.
        for (int i = Before + 1; i <= wordEnd; ++i)
            if (const unsigned char b = At(Text, i); IsLetter(b) || IsDigit(b)) word += static_cast<char>(b);
        tokens.push_front(std::move(word));
        wordEnd = 0;
    };
    // The walk goes towards the start of the text, so the first match is the header nearest above
    // the cursor. If it reaches the start without a match, the names stay empty.
    for (int p = Start; p >= 1; --p) {
        const unsigned char c = At(Text, p);
        std::string_view join;
        if (IsLetter(c) || IsDigit(c)) {
            // Walking backwards, the first byte met is the word's last one. It is kept until the
            // word's start is known.
            if (wordEnd == 0) wordEnd = p;
        } else if (IsBlank(c)) {
            if (wordEnd != 0) {
                endWord(p);
                testing = true;
            }
        } else if (const int width = Joiner(p, join); width > 0) {
            // A joiner counts only when a word follows it directly. After a blank there is no open
            // word, and the joiner adds no token.
            if (wordEnd != 0) {
                endWord(p);
                tokens.emplace_front(join);
            }
            // The loop takes off one byte itself, so a joiner of two bytes such as "::" needs one
            // more here. Otherwise its first colon would be looked at again as a single one.
            p -= width - 1;
        } else if (width < 0) {
            // Passed over without effect.
        } else {
            // The word being read is dropped together with the finished ones: a byte such as "("
            // or ";" cuts it off from what stands before.
            wordEnd = 0;
            tokens.clear();
        }
        if (testing && Match(tokens)) return;
    }
}

}  // namespace

THeaderNames mirvane::contextbar::ScanPascalHeader(std::string_view Text, int CursorIndex) {
    THeaderNames names;
    if (Text.empty()) return names;
    // A dot and blanks extend the start as well, so a cursor on "TFoo" in "procedure TFoo.Bar;"
    // starts the walk at the "r" of "Bar" and both names are found.
    const int start = ScanStart(Text, CursorIndex, [](unsigned char c) {
        return IsLetter(c) || IsDigit(c) || c == '.' || IsBlank(c);
    });
    ScanBackward(
        Text, start,
        [&](int p, std::string_view& Join) {
            if (At(Text, p) != '.') return 0;
            Join = ".";
            return 1;
        },
        [&](const std::deque<std::string>& L) {
            // The keyword must be the front token, which it becomes when the blank before it is
            // read. "procedure TFoo.Bar" then stands as four tokens: "procedure", "TFoo", "." and
            // "Bar".
            if (L.size() < 2 || !IsRoutineKeyword(L[0]) || !IsIdentifier(L[1])) return false;
            // For a plain routine such as "procedure Foo;" this holds the routine's name and
            // MethodName stays empty. SelectInCombos relies on that to tell the two kinds apart.
            names.ClassName = L[1];
            if (L.size() >= 4 && L[2] == ".") names.MethodName = L[3];
            return true;
        });
    return names;
}

THeaderNames mirvane::contextbar::ScanCppHeader(std::string_view Text, int CursorIndex) {
    THeaderNames names;
    if (Text.empty()) return names;
    const int start = ScanStart(Text, CursorIndex, [](unsigned char c) {
        return IsLetter(c) || IsDigit(c) || c == ':' || IsBlank(c);
    });
    ScanBackward(
        Text, start,
        [&](int p, std::string_view& Join) {
            if (At(Text, p) != ':') return 0;
            // "::" joins a class and a member; a single ':' is passed over.
            if (p < 2 || At(Text, p - 1) != ':') return -1;
            Join = "::";
            return 2;
        },
        [&](const std::deque<std::string>& L) {
            // A class name only together with its "::": "static int f()"
            // names no class.
            if (L.size() != 3 || L[1] != "::") return false;
            names.ClassName = L[0];
            names.MethodName = L[2];
            return true;
        });
    return names;
}

// ---------------------------------------------------------------------------
// Idle measuring, layout, speeds

void mirvane::contextbar::IdleStep(TIdleMeter& Meter, uint32_t Now) {
    // A window opens with one step and is closed by a later one; the step that opens it counts as
    // its first tick. Steps at 0, 20 and so on up to 500 ms make 25 ticks before the closing step,
    // hence 500 / 25 = 20 ms per step.
    if (Meter.WindowStart == kNoWindow) {
        Meter.WindowStart = Now;
        Meter.Ticks = 0;
    } else {
        // Wraps with the clock every 49.7 days.
        const uint32_t elapsed = Now - Meter.WindowStart;
        // The unsigned difference stays right across the wrap: a start of 4294967040 and a Now of
        // 256 give 512. A window under 500 ms stays open and goes on collecting ticks.
        if (elapsed >= 500 && Meter.Ticks > 0) {
            TIdleState& s = Meter.Idle;
            s.Current = static_cast<double>(elapsed) / Meter.Ticks;
            // A negative Min or Max means nothing has been measured yet, so the first window sets
            // both.
            if (s.Current < s.Min || s.Min < 0) s.Min = s.Current;
            if (s.Current > s.Max || s.Max < 0) s.Max = s.Current;
            // The shortest time per step seen is the measure of a free machine. A window slower
            // than Factor times that sets State to 1, busy; otherwise State is 0, idle.
            if (s.Min * Meter.Factor < s.Current) {
                s.State = 1;
            } else {
                s.State = 0;
                // After ten windows the extremes start afresh from the current value, so one
                // unusually fast window does not set the measure for good. This is done only in an
                // idle window, since a busy one would raise the measure and make load look normal.
                if (Meter.Windows >= 10) {
                    s.Min = s.Max = s.Current;
                    Meter.Windows = 0;
                }
            }
            // The next step opens a new window and sets Ticks to 0, so the increment at the end of
            // this step has no effect on it.
            Meter.WindowStart = kNoWindow;
            ++Meter.Windows;
        }
    }
    ++Meter.Ticks;
}

TBarLayout mirvane::contextbar::LayoutBar(int ComboPanelWidth, int ComboPanelHeight, int ComboHeight,
                                          int OptionsPanelHeight, int ButtonHeight) {
    TBarLayout l;
    // The 12 pixels are the margins and the gap between the combos. A panel 439 wide leaves 427,
    // so both get 213 and the method combo starts at 221. A panel 612 wide leaves 600, shared as
    // 250 and 350. At exactly 500 both rules give 250 each, so nothing jumps while resizing.
    const int w = std::max(0, ComboPanelWidth - 12);
    if (w <= 500) {
        l.ClassWidth = l.MethodWidth = w / 2;
    } else {
        l.ClassWidth = 250;
        l.MethodWidth = w - 250;
    }
    l.MethodLeft = l.ClassWidth + 8;
    l.ComboTop = std::max(0, (ComboPanelHeight - ComboHeight) / 2);
    l.ButtonTop = std::max(0, (OptionsPanelHeight - ButtonHeight) / 2);
    return l;
}

unsigned mirvane::contextbar::TimerInterval(int Speed) {
    switch (Speed) {
    case 0: return 2000;
    case 2: return 700;
    // Any stored speed other than 0 and 2 counts as normal, and ApplySyncOptions ticks the normal
    // menu item by the same rule.
    default: return 1100;
    }
}

// ---------------------------------------------------------------------------
// TIdleThread

TIdleThread::TIdleThread()
    : TThread(false), FMutex(std::make_unique<TMutex>(IdleThreadMutexName())),
      FWake(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    // Idle priority is what makes the measurement work: the thread gets the processor late when
    // others want it, and its steps then lie further apart. With normal priority the load would
    // hardly show.
    SetPriority(tpIdle);
}

TIdleThread::~TIdleThread() {
    // The loop uses the mutex, the meter and the event, so it must have ended before the handle is
    // closed and the members go.
    Stop();
    if (FWake != nullptr) CloseHandle(FWake);
}

void TIdleThread::Stop() {
    // The flag is set before the event, so the loop sees it as soon as it wakes. The event is a
    // manual-reset one and stays set, so a signal given before the loop waits is not lost. Stop
    // may run twice, as it does when StopIdleThread is followed by the destructor.
    Terminate();
    if (FWake != nullptr) SetEvent(FWake);
    WaitFor();
}

void TIdleThread::Execute() {
    while (!Terminated()) {
        // A step that does not get the mutex is skipped, not counted.
        if (FMutex->Wait(1000)) {
            IdleStep(FMeter, timeGetTime());
            FMutex->Release();
        }
        // The wait is both the 20 ms pace of the steps and the way to end early. Without the event
        // the loop sleeps, and Stop has to wait for that sleep to finish.
        if (FWake != nullptr)
            WaitForSingleObject(FWake, 20);
        else
            Sleep(20);
    }
}

void TIdleThread::GetIdleState(TIdleState& Out, DWORD Timeout) {
    // Stays -1 when the mutex is not got within Timeout. That is neither idle (0) nor busy (1),
    // and IsSystemIdle takes it as not idle.
    Out.State = -1;
    if (!FMutex->Wait(Timeout)) return;
    Out = FMeter.Idle;
    FMutex->Release();
}

// ---------------------------------------------------------------------------
// The host

namespace {
TContextBarHost* gHost = nullptr;

constexpr UINT WM_CONTEXTBARCOMMAND = 0x0400 + 0x2B;
// RunCommand is reached only by a message that carries this value in WParam. One with the same
// number and another WParam goes to the base class.
constexpr WPARAM kCommandGuard = 0x43425244;

// Null without settings or without an open project. Callers then fall back to their own defaults:
// synchronizing on, normal speed, idle mode.
TCurrentProjectSettings* Project() { return Settings != nullptr ? Settings->ProjectSettings.get() : nullptr; }

TMenuItem* NewItem(TComponent* Owner, TMenuItem* Parent, const char* Name, const std::string& Caption) {
    auto* item = new TMenuItem(Owner);
    if (Name != nullptr) item->SetName(Name);
    item->SetCaption(Caption);
    Parent->Add(item);
    return item;
}

// A small down arrow on olive, the strip's transparent colour.
void DrawOptionsGlyph(TSpeedButton* Button) {
    TBitmap glyph;
    glyph.SetSize(12, 12);
    TCanvas* c = glyph.Canvas();
    c->Brush()->SetColor(clOlive);
    c->FillRect(TRect(0, 0, 12, 12));
    // Four rows, each a pixel shorter at both ends: the first covers x 2 to 9 and the last x 5 to
    // 6.
    for (int row = 0; row < 4; ++row)
        for (int x = 2 + row; x <= 9 - row; ++x) c->SetPixels(x, 4 + row, clBlack);
    Button->SetGlyph(&glyph);
}
}  // namespace

TContextBarHost* ContextBarHost() { return gHost; }
TContextBarHost* SetContextBarHost(TContextBarHost* Host) {
    // The previous host is handed back so that a caller can put it in place again.
    TContextBarHost* before = gHost;
    gHost = Host;
    return before;
}

// ---------------------------------------------------------------------------
// TContextBarDLG

TContextBarDLG::TContextBarDLG(TComponent* AOwner) : TDockableDisplayForm(AOwner) {
    SetName("ContextBarDLG");
    SetCaption("Mirvane - Context Bar");
    SetBorderStyle(bsSizeToolWin);
    SetFormStyle(fsStayOnTop);
    SetKeyPreview(true);
    SetClientWidth(464);
    SetClientHeight(59);

    ImageList = new TImageList(this, 16, 16);
    ImageList->SetName("ImageList");
    mirvane::LoadImageStrip(ImageList, "MIRVANE_RESID_CLASSVIEW");

    DockFormPM = new TPopupMenu(this);
    DockFormPM->SetName("DockFormPM");
    DockItem = NewItem(this, DockFormPM->Items(), "DockItem", "&Dock to editor");
    NewItem(this, DockFormPM->Items(), nullptr, "-");
    CloseItem = NewItem(this, DockFormPM->Items(), "CloseItem", "&Close");
    HelpItem = NewItem(this, DockFormPM->Items(), "HelpItem", "&Help");
    DockFormPM->OnPopup = [this](TObject*) { DockFormPMPopup(); };
    DockItem->OnClick = [this](TObject*) { DockItemClick(); };
    CloseItem->OnClick = [this](TObject*) { CloseItemClick(); };
    HelpItem->OnClick = [this](TObject*) { ShowHelp(); };

    OptionsPM = new TPopupMenu(this);
    OptionsPM->SetName("OptionsPM");
    // This menu opens from the button's click handler alone. A right click on the panels brings up
    // DockFormPM instead.
    OptionsPM->SetAutoPopup(false);
    TMenuItem* root = OptionsPM->Items();
    FindInClassViewItem = NewItem(this, root, "FindInClassViewItem", "Find method in Class &View");
    FindInHierarchyItem = NewItem(this, root, "FindInHierarchyItem", "Find method in Class &Hierachy");
    NewItem(this, root, nullptr, "-");
    SynchronizeItem = NewItem(this, root, "SynchronizeItem", "&Synchronize with source");
    SpeedItem = NewItem(this, root, "SpeedItem", "&Update Speed");
    SpeedLowItem = NewItem(this, SpeedItem, "SpeedLowItem", "&Low (2.0s)");
    SpeedNormalItem = NewItem(this, SpeedItem, "SpeedNormalItem", "&Normal (1.1s)");
    SpeedHighItem = NewItem(this, SpeedItem, "SpeedHighItem", "&High (0.7s)");
    ModeItem = NewItem(this, root, "ModeItem", "Synchronize &mode");
    ModeIdleItem = NewItem(this, ModeItem, "ModeIdleItem", "&Idle detection");
    ModeFixedItem = NewItem(this, ModeItem, "ModeFixedItem", "&Fixed");
    // Checking one radio item unchecks the others of its group, which ApplySyncOptions relies on
    // when it checks just one of the two mode items.
    for (TMenuItem* item : {SpeedLowItem, SpeedNormalItem, SpeedHighItem}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(1);
    }
    for (TMenuItem* item : {ModeIdleItem, ModeFixedItem}) {
        item->SetRadioItem(true);
        item->SetGroupIndex(2);
    }
    OptionsPM->OnPopup = [this](TObject*) { OptionsPMPopup(); };
    FindInClassViewItem->OnClick = [this](TObject*) { FindInWindow(false); };
    FindInHierarchyItem->OnClick = [this](TObject*) { FindInWindow(true); };
    SynchronizeItem->OnClick = [this](TObject*) {
        // Without a project there is nothing to store the choice in, and ApplySyncOptions puts the
        // default back.
        if (TCurrentProjectSettings* p = Project()) p->SynchronizeContextBar = !p->SynchronizeContextBar;
        ApplySyncOptions();
        HoldOff = 0;
    };
    SpeedLowItem->OnClick = [this](TObject*) { SetSpeed(0); };
    SpeedNormalItem->OnClick = [this](TObject*) { SetSpeed(1); };
    SpeedHighItem->OnClick = [this](TObject*) { SetSpeed(2); };
    ModeIdleItem->OnClick = [this](TObject*) { SetModeIdle(true); };
    ModeFixedItem->OnClick = [this](TObject*) { SetModeIdle(false); };

    OptionsPanel = new TPanel(this);
    OptionsPanel->SetName("OptionsPanel");
    OptionsPanel->SetParent(this);
    OptionsPanel->SetAlign(alRight);
    OptionsPanel->SetWidth(25);
    OptionsPanel->SetBevelOuter(bvNone);
    OptionsPanel->SetCaption("");
    OptionsPanel->SetPopupMenu(DockFormPM);
    OptionsBTN = new TSpeedButton(this);
    OptionsBTN->SetName("OptionsBTN");
    OptionsBTN->SetParent(OptionsPanel);
    OptionsBTN->SetBounds(2, 5, 20, 20);
    DrawOptionsGlyph(OptionsBTN);
    OptionsBTN->OnClick = [this](TObject*) {
        const TPoint at = OptionsBTN->ClientToScreen(TPoint(OptionsBTN->Width(), 0));
        OptionsPM->Popup(at.x, at.y);
    };

    ComboPanel = new TPanel(this);
    ComboPanel->SetName("ComboPanel");
    ComboPanel->SetParent(this);
    ComboPanel->SetAlign(alClient);
    ComboPanel->SetBevelOuter(bvNone);
    ComboPanel->SetCaption("");
    ComboPanel->SetPopupMenu(DockFormPM);
    ComboPanel->OnResize = [this](TObject*) { ComboPanelResize(); };

    auto combo = [this](const char* Name, int Left, int Width, int Indent, std::vector<TItemView>* Views) {
        auto* c = new TImageListComboBox(this);
        c->SetName(Name);
        c->SetParent(ComboPanel);
        c->SetStyle(csOwnerDrawFixed);
        c->SetDropDownCount(20);
        c->SetItemHeight(16);
        c->SetImageList(ImageList);
        c->SetIndentWidth(Indent);
        c->SetFullTextSelect(true);
        c->SetBounds(Left, 4, Width, 22);
        // The handler keeps a pointer to the vector and not a copy, so later fills are seen. The
        // vector must be a member that outlives the combo's painting.
        c->OnGetItemViewProps = [Views](TObject*, int Index, int& IndentIndex, int& ImageIndex) {
            // An item is added to the combo before its view is pushed, so a request in between can
            // ask for an index that has no view yet.
            if (Index < 0 || Index >= static_cast<int>(Views->size())) return;
            IndentIndex = (*Views)[static_cast<size_t>(Index)].Indent;
            ImageIndex = (*Views)[static_cast<size_t>(Index)].Image;
        };
        c->OnKeyDown = [this, c](TObject*, WORD& Key, TShiftState) { ComboKeyDown(c, Key); };
        return c;
    };
    ClassesCOB = combo("ClassesCOB", 4, 201, 10, &FClassViews);
    MethodsCOB = combo("MethodsCOB", 208, 217, 0, &FMethodViews);
    ClassesCOB->OnChange = [this](TObject*) { ClassesCOBChange(); };
    MethodsCOB->OnChange = [this](TObject*) { MethodsCOBChange(); };

    GetCodeTimer = new TTimer(this);
    GetCodeTimer->SetName("GetCodeTimer");
    GetCodeTimer->SetEnabled(false);
    GetCodeTimer->OnTimer = [this](TObject*) { GetCodeTimerTimer(); };

    // Closing the form destroys it, so no pointer to it may be used after Close.
    OnClose = [](TObject*, TCloseAction& Action) { Action = caFree; };
    // Comes last, because it sets the timer and the menu items made above and may start the idle
    // thread.
    ApplySyncOptions();
}

TContextBarDLG::~TContextBarDLG() { StopIdleThread(); }

void TContextBarDLG::BeforeDestruction() {
    // The timer goes first, so that no tick can read the editor or ask the idle thread while the
    // window is being taken down. The destructor stops the thread again, which does nothing once
    // the pointer is null.
    GetCodeTimer->SetEnabled(false);
    StopIdleThread();
    TDockableDisplayForm::BeforeDestruction();
}

void TContextBarDLG::StopIdleThread() {
    if (IdleThread == nullptr) return;
    TIdleThread* thread = IdleThread;
    // The member is cleared before the thread is stopped, so IsSystemIdle never sees a thread that
    // is being deleted.
    IdleThread = nullptr;
    thread->Stop();
    delete thread;
}

TWindowPlacementSettings* TContextBarDLG::GetPlacementSettings() {
    TCurrentProjectSettings* p = Project();
    return p != nullptr && p->Placements != nullptr ? p->Placements->Find("ContextBar") : nullptr;
}

// ---------------------------------------------------------------------------
// Options and the idle thread

void TContextBarDLG::ApplySyncOptions() {
    // Each change of an option ends here, so timer, menu marks and thread follow the stored
    // settings in one place. The thread exists while synchronizing is on, in fixed mode too, so a
    // switch to idle mode need not start it.
    TCurrentProjectSettings* p = Project();
    const bool sync = p == nullptr || p->SynchronizeContextBar;
    const int speed = p != nullptr ? p->SynchronizeContextBarSpeed : 1;
    const bool idle = p == nullptr || p->SynchronizeContextBarModeIdle;
    GetCodeTimer->SetInterval(TimerInterval(speed));
    GetCodeTimer->SetEnabled(sync);
    SynchronizeItem->SetChecked(sync);
    SpeedItem->SetEnabled(sync);
    ModeItem->SetEnabled(sync);
    SpeedLowItem->SetChecked(speed == 0);
    SpeedNormalItem->SetChecked(speed != 0 && speed != 2);
    SpeedHighItem->SetChecked(speed == 2);
    (idle ? ModeIdleItem : ModeFixedItem)->SetChecked(true);
    if (sync && IdleThread == nullptr)
        IdleThread = mirvane::NewThread<TIdleThread>();
    else if (!sync)
        StopIdleThread();
}

void TContextBarDLG::SetSpeed(int Speed) {
    if (TCurrentProjectSettings* p = Project()) p->SynchronizeContextBarSpeed = Speed;
    ApplySyncOptions();
}

void TContextBarDLG::SetModeIdle(bool Idle) {
    if (TCurrentProjectSettings* p = Project()) p->SynchronizeContextBarModeIdle = Idle;
    ApplySyncOptions();
}

bool TContextBarDLG::IsSystemIdle() {
    // Without a thread nothing measures the load, and synchronizing is not held back.
    if (IdleThread == nullptr) return true;
    // No wait: a mutex the thread holds already means "busy".
    TIdleState state;
    IdleThread->GetIdleState(state, 0);
    return state.State == 0;
}

void TContextBarDLG::OptionsPMPopup() {
    const bool method = dynamic_cast<TMethodDescription*>(SelectedObject(MethodsCOB)) != nullptr;
    TContextBarHost* host = ContextBarHost();
    // The host is asked each time the menu opens, since browser windows come and go. FindInWindow
    // asks once more and does nothing if the window or the method is gone.
    FindInClassViewItem->SetEnabled(method && host != nullptr && host->OpenBrowserWindow(false) != nullptr);
    FindInHierarchyItem->SetEnabled(method && host != nullptr && host->OpenBrowserWindow(true) != nullptr);
}

void TContextBarDLG::FindInWindow(bool Hierarchy) {
    auto* method = dynamic_cast<TMethodDescription*>(SelectedObject(MethodsCOB));
    TContextBarHost* host = ContextBarHost();
    TCustomRepresentationDisplayForm* window = host != nullptr ? host->OpenBrowserWindow(Hierarchy) : nullptr;
    if (method != nullptr && window != nullptr) window->SelectObject(method);
}

// ---------------------------------------------------------------------------
// Following the editor

void TContextBarDLG::GetCodeTimerTimer() {
    // An open list belongs to the user: neither a refill nor a new selection may change it under
    // the cursor.
    if (ClassesCOB->DroppedDown() || MethodsCOB->DroppedDown()) return;
    if (FFillPending) {
        // A fill that found a model locked is made up for here, always with both models. If it
        // fails again the tick ends, because the combos would be searched with old items.
        FillClassesCombo(true, true);
        if (FFillPending) return;
    }
    if (HoldOff > 0) {
        // Counts timer ticks and not milliseconds: a value of 10 skips ten ticks, about 11 seconds
        // at 1100 ms and 20 seconds at 2000 ms.
        --HoldOff;
        return;
    }
    TCurrentProjectSettings* p = Project();
    const bool idleMode = p == nullptr || p->SynchronizeContextBarModeIdle;
    if (!idleMode || IsSystemIdle()) SynchronizeWithEditor();
}

void TContextBarDLG::SynchronizeWithEditor() {
    TEditorFileInfo info;
    if (!info.Fill()) return;
    std::string buffer(static_cast<size_t>(kReadSize), '\0');
    // Both numbers go in as what is wanted and are read back afterwards: count as the bytes in the
    // buffer, back as the cursor's index in it.
    int32_t count = kReadSize;
    int32_t back = kReadBack;
    if (!ReadTextAround(&info, buffer.data(), count, back)) return;
    buffer.resize(static_cast<size_t>(std::max(count, 0)));
    const int32_t cursor = back;
    // With text and cursor unchanged the combos are left alone, so a choice made by hand survives
    // while the editor stands still. The model notifications clear LastText to force a new scan
    // after a parse.
    if (buffer == LastText && cursor == LastCursorIndex) return;
    THeaderNames names;
    if (!buffer.empty())
        names = IsCppFile(info.FileName) ? ScanCppHeader(buffer, cursor) : ScanPascalHeader(buffer, cursor);
    if (!names.ClassName.empty() || !names.MethodName.empty()) {
        // A model a run is writing is read at a later tick: the step is not
        // recorded as done.
        if (!SelectInCombos(names.ClassName, names.MethodName, info.FileName)) return;
    }
    LastText = std::move(buffer);
    LastCursorIndex = cursor;
}

bool TContextBarDLG::SelectInCombos(std::string ClassName, std::string MethodName, const std::string& FileName) {
    TManagerServices* services = ManagerServices();
    if (services == nullptr) return true;
    TClasslist* model = nullptr;
    // The project's model is tried before the external one, so a file listed in both is looked up
    // in the project.
    for (bool project : {true, false}) {
        TFilesList* files = services->GetFilesList(project);
        if (files != nullptr && files->FindByFullName(FileName) != nullptr) {
            model = services->GetClassList(project);
            break;
        }
    }
    if (model == nullptr) return true;
    // Held to the end of the method, because filling the method combo reads the same model. False
    // is returned for a failed lock alone; a file or name that is not found counts as done, so it
    // is not retried at each tick.
    TModelTryLock lock(model);
    if (!lock) return false;
    // Turns the scanner's result for a plain routine round: ("Foo", "") becomes ("", "Foo"), and
    // the empty class name leads to the search among the routines.
    if (MethodName.empty()) std::swap(ClassName, MethodName);
    TObject* target = nullptr;
    TObject* member = nullptr;
    if (!ClassName.empty()) {
        if (TClassDescription* cls = model->FindClass(ClassName)) {
            // A class without the method still becomes the target: the class is selected and the
            // method selection is left to what the refill gives.
            member = cls->Methods != nullptr ? cls->Methods->FindMethod(MethodName) : nullptr;
            target = cls;
        }
    } else if (model->Routines != nullptr) {
        if (TProcDescription* routine = model->Routines->FindRoutine(MethodName)) {
            member = routine;
            target = model->Routines.get();
        }
    }
    // Names the model does not know leave the combos as they are.
    if (target == nullptr) return true;
    SelectTarget(target);
    SelectMember(member);
    return true;
}

void TContextBarDLG::SelectTarget(TObject* Target) {
    // The same class needs no refill, so moving between its methods changes just the method
    // selection.
    if (SelectedObject(ClassesCOB) == Target) return;
    ClassesCOB->Items()->BeginUpdate();
    // Ends the update on every way out, exceptions included. Without it the combo would stay
    // frozen.
    struct End {
        TStrings* Items;
        ~End() { Items->EndUpdate(); }
    } end{ClassesCOB->Items()};
    const int index = ClassesCOB->Items()->IndexOfObject(Target);
    if (index >= 0) {
        ClassesCOB->SetItemIndex(index);
        FillMethodsCombo(MethodSourceOf(Target));
    } else {
        // A class the combo does not list, for instance one no longer valid, leaves the method
        // combo empty.
        FillMethodsCombo(nullptr);
    }
}

void TContextBarDLG::SelectMember(TObject* Member) {
    if (SelectedObject(MethodsCOB) == Member) return;
    const int index = Member != nullptr ? MethodsCOB->Items()->IndexOfObject(Member) : -1;
    if (index >= 0) MethodsCOB->SetItemIndex(index);
}

TObject* TContextBarDLG::SelectedObject(TImageListComboBox* Combo) const {
    const int i = Combo->ItemIndex();
    return i >= 0 && i < Combo->Items()->Count() ? Combo->Items()->Objects(i) : nullptr;
}

TObject* TContextBarDLG::MethodSourceOf(TObject* Item) const {
    // A class gives its own method list, the routines entry gives itself. The two heading items
    // are class lists and give null, which empties the method combo.
    if (auto* cls = dynamic_cast<TClassDescription*>(Item)) return cls->Methods.get();
    if (auto* routines = dynamic_cast<TRoutineList*>(Item)) return routines;
    return nullptr;
}

void TContextBarDLG::AddModelItems(TClasslist* Model, TObject* Source, int& Select) {
    TStrings* items = ClassesCOB->Items();
    for (int i = 0; i < Model->Count(); ++i) {
        TClassDescription* cls = Model->Items(i);
        if (!cls->Valid) continue;
        // The index is taken before the item is added, so it is the place the item will get.
        // Source is checked for null because a class without methods would otherwise match it.
        if (Select < 0 && Source != nullptr && cls->Methods.get() == Source) Select = items->Count();
        items->AddObject(cls->Name, cls);
        // Items and views are filled in step, one view per item, because the paint handler looks
        // up the view by the item's index.
        FClassViews.push_back({1, GetClassImageIndex(cls)});
    }
    if (Model->Routines == nullptr) return;
    if (Select < 0 && Source != nullptr && Model->Routines.get() == Source) Select = items->Count();
    items->AddObject(mirvane::LoadStr(SRoutines), Model->Routines.get());
    FClassViews.push_back({1, GetRoutinesImageIndex()});
}

void TContextBarDLG::FillClassesCombo(bool WithProject, bool WithExternal) {
    TManagerServices* services = ManagerServices();
    TClasslist* project = services != nullptr && WithProject ? services->GetClassList(true) : nullptr;
    TClasslist* external = services != nullptr && WithExternal ? services->GetClassList(false) : nullptr;
    // Inside a broadcast the lock is this thread's already; outside, a run
    // that holds it makes the fill wait for a later tick.
    std::optional<TModelTryLock> projectLock, externalLock;
    if (project != nullptr) projectLock.emplace(project);
    // If both calls give the same list, it is locked once.
    if (external != nullptr && external != project) externalLock.emplace(external);
    // One missing lock is enough to give up. The combo keeps its old items, and the lock that was
    // got is released on return.
    if ((projectLock && !*projectLock) || (externalLock && !*externalLock)) {
        FFillPending = true;
        return;
    }
    FFillPending = false;
    // Must be read before Clear removes the selection. The selected object is cast here, so it has
    // to be alive still; the notifications must therefore arrive before the objects are freed.
    TObject* source = MethodSourceOf(SelectedObject(ClassesCOB));
    TStrings* items = ClassesCOB->Items();
    items->BeginUpdate();
    // Declared after the locks and so destroyed before them: a repaint caused by EndUpdate still
    // runs with the models locked.
    struct End {
        TStrings* Items;
        ~End() { Items->EndUpdate(); }
    } end{items};
    items->Clear();
    FClassViews.clear();
    int select = -1;
    if (project != nullptr) {
        items->AddObject(mirvane::LoadStr(SProjectClasses), project);
        FClassViews.push_back({0, 0});
        AddModelItems(project, source, select);
    }
    if (external != nullptr) {
        items->AddObject(mirvane::LoadStr(SExternalClasses), external);
        FClassViews.push_back({0, 0});
        AddModelItems(external, source, select);
    }
    ClassesCOB->SetItemIndex(select);
    // The old source is passed on only if it turned up again among the new items. Otherwise the
    // method combo is emptied.
    FillMethodsCombo(select >= 0 ? source : nullptr);
}

void TContextBarDLG::FillMethodsCombo(TObject* Source) {
    TStrings* items = MethodsCOB->Items();
    items->BeginUpdate();
    struct End {
        TStrings* Items;
        ~End() { Items->EndUpdate(); }
    } end{items};
    // After Clear this serves as an identity to search for. It keeps the selected method across a
    // refill if the method is listed again.
    TObject* remembered = SelectedObject(MethodsCOB);
    items->Clear();
    FMethodViews.clear();
    // Stale members are about to go: only what the last parse found.
    if (auto* list = dynamic_cast<TMethodDescriptionList*>(Source)) {
        for (int i = 0; i < list->Count(); ++i) {
            TMethodDescription* m = list->Items(i);
            if (!m->Valid) continue;
            items->AddObject(m->Name, m);
            FMethodViews.push_back({1, GetMethodImageIndex(m)});
        }
    }
    MethodsCOB->SetItemIndex(remembered != nullptr ? items->IndexOfObject(remembered) : -1);
}

// ---------------------------------------------------------------------------
// Choosing

void TContextBarDLG::ClassesCOBChange() {
    // Holds the timer off for ten ticks, so the editor does not take the combos back while a
    // method is being picked from the new class.
    HoldOff = 10;
    FillMethodsCombo(MethodSourceOf(SelectedObject(ClassesCOB)));
}

void TContextBarDLG::MethodsCOBChange() {
    // With the list open, a change can be a mere step through the items; Enter does the jump then,
    // in ComboKeyDown.
    if (MethodsCOB->DroppedDown()) return;
    HoldOff = 0;
    JumpToSelection();
}

void TContextBarDLG::ComboKeyDown(TImageListComboBox* Combo, WORD& Key) {
    // The Down key opens a closed list in place of moving the selection, which in the method combo
    // would jump with each press. Setting Key to 0 keeps the combo from acting on it as well.
    if (Key == VK_DOWN && !Combo->DroppedDown()) {
        Combo->SetDroppedDown(true);
        Key = 0;
    } else if (Key == VK_RETURN && Combo == MethodsCOB) {
        HoldOff = 0;
        JumpToSelection();
        Key = 0;
    }
}

void TContextBarDLG::JumpToSelection() {
    TObject* selected = SelectedObject(MethodsCOB);
    if (dynamic_cast<TMethodDescription*>(selected) == nullptr) return;
    TManagerServices* services = ManagerServices();
    if (services == nullptr) return;
    // GetKeyState sets the top bit while a key is held, which makes the result negative. Holding
    // Ctrl thus turns the first argument of GotoSymbol to false.
    const bool declaration = GetKeyState(VK_CONTROL) < 0;
    services->GotoSymbol(!declaration, selected);
}

void TContextBarDLG::KeyDown(WORD& Key, TShiftState Shift) {
    // The form gets the key before the focused combo does, because the constructor turns
    // KeyPreview on.
    if (Key == VK_F1) {
        Key = 0;
        ShowHelp();
        return;
    }
    TDockableDisplayForm::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------
// Notifications

void TContextBarDLG::DoShow() {
    TDockableDisplayForm::DoShow();
    FillClassesCombo(true, true);
}

void TContextBarDLG::ClassListCleared(TClasslist* ClassList) {
    LastText.clear();
    TManagerServices* services = ManagerServices();
    const bool external = services != nullptr && ClassList == services->GetClassList(false);
    // Lists just the other model: when the external one is cleared the project stays, and the
    // other way round. No item is left pointing into the cleared list.
    FillClassesCombo(external, !external);
}

void TContextBarDLG::ClassListChanged(TClasslist*, std::string) {
    LastText.clear();
    FillClassesCombo(true, true);
}

void TContextBarDLG::ClassesModified(TClasslist*, std::string) {
    LastText.clear();
    FillClassesCombo(true, true);
}

void TContextBarDLG::ClassesRemoved(TClasslist*, std::string) { FillClassesCombo(true, true); }

void TContextBarDLG::ShowHelp() { ShowHelpContext(kHelpContext); }

// ---------------------------------------------------------------------------
// Layout and docking

void TContextBarDLG::ComboPanelResize() {
    const TBarLayout l =
        LayoutBar(ComboPanel->Width(), ComboPanel->Height(), ClassesCOB->Height(), OptionsPanel->Height(), 20);
    ClassesCOB->SetBounds(l.ClassLeft, l.ComboTop, l.ClassWidth, ClassesCOB->Height());
    MethodsCOB->SetBounds(l.MethodLeft, l.ComboTop, l.MethodWidth, MethodsCOB->Height());
    OptionsBTN->SetTop(l.ButtonTop);
}

void TContextBarDLG::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_CONTEXTBARCOMMAND:
        // RunCommand may free this window, so the method returns at once and does not go on to the
        // base class.
        if (Message.WParam == kCommandGuard) {
            RunCommand(Message.LParam);
            return;
        }
        break;
    case WM_GETMINMAXINFO:
        // The base class fills the structure first, so that the limits below are not overwritten.
        TDockableDisplayForm::WndProc(Message);
        if (!IsDocked())
            if (auto* info = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
                info->ptMinTrackSize.x = 170;
                // Equal lower and upper limits fix the height: a floating bar can be made wider or
                // narrower, down to 170 pixels, but not taller.
                info->ptMinTrackSize.y = info->ptMaxTrackSize.y = Height();
            }
        return;
    default: break;
    }
    TDockableDisplayForm::WndProc(Message);
}

void TContextBarDLG::PostCommand(TCommand Command) {
    // Posted and not called, so the click handler or panel event that asks for it has returned
    // before the window is freed.
    PostMessageA(Handle(), WM_CONTEXTBARCOMMAND, kCommandGuard, static_cast<LPARAM>(Command));
}

void TContextBarDLG::RunCommand(LPARAM Command) {
    TContextBarHost* host = ContextBarHost();
    if (host == nullptr) return;
    // Both free this window: nothing of it is touched afterwards.
    if (Command == bcFloat && IsDocked())
        host->FloatContextBar(this);
    else if (Command == bcRedock && !IsDocked())
        host->RedockContextBar();
}

void TContextBarDLG::DockButtonClick() { PostCommand(bcRedock); }

bool TContextBarDLG::CanDock() {
    TManagerServices* services = ManagerServices();
    return services != nullptr && services->IsEditorIntegrationActive() && services->HasEditWindowManager() &&
           Settings != nullptr && Settings->UseEditorIntegration;
}

TWinControl* TContextBarDLG::GetFocusControl() { return ClassesCOB; }

int TContextBarDLG::PanelSize(TEIPanel* Panel) const {
    const bool titleBar = Settings == nullptr || Settings->ShowDockedContextBarTitlebar;
    // A client height of 59 gives 61 without a title bar; with one, the panel's own title bar size
    // is added.
    return const_cast<TContextBarDLG*>(this)->ClientHeight() + 2 + (titleBar ? Panel->GetTitleBarSize() : 0);
}

void TContextBarDLG::PreparePanel(TEIPanel* Panel) {
    TDockableDisplayForm::PreparePanel(Panel);
    const bool titleBar = Settings == nullptr || Settings->ShowDockedContextBarTitlebar;
    Panel->SetAlign(alTop);
    Panel->SetSplitterVisible(false);
    Panel->SetTitleBarAlign(talTop);
    if (Settings != nullptr) Panel->SetTitleBarColor(Settings->TitlebarColor());
    Panel->SetTitleBarCaption(mirvane::LoadStr(SContextBar));
    Panel->SetSize(PanelSize(Panel));
    Panel->SetTitleBarVisible(titleBar);
    const TTitleBarButtonIDs buttons{tbbeX, tbbeFloat, tbbeMinMax, tbbeHelp};
    Panel->SetTitleBarButtonVisible(buttons);
    Panel->SetTitleBarButtonEnabled(buttons);
    Panel->SetTitleBarPopupMenu(DockFormPM);
}

void TContextBarDLG::DockStateChanged(bool SettingsChanged) {
    TDockableDisplayForm::DockStateChanged(SettingsChanged);
    // A floating bar has no panel to adjust, and PreparePanel has already set up a newly docked
    // one from the same settings.
    if (!IsDocked() || !SettingsChanged || Settings == nullptr) return;
    TEIPanel* panel = Panel();
    const bool titleBar = Settings->ShowDockedContextBarTitlebar;
    if (panel->TitleBarVisible() != titleBar) {
        // The button that restores a minimized panel sits on the title bar. The panel is restored
        // before the bar is hidden, or it could not be opened again.
        if (!titleBar && panel->Minimized()) panel->SetMinimized(false);
        panel->SetTitleBarVisible(titleBar);
        // The size includes the title bar, so it has to follow each change of its visibility.
        panel->SetSize(PanelSize(panel));
    }
    if (panel->TitleBarColor() != Settings->TitlebarColor()) panel->SetTitleBarColor(Settings->TitlebarColor());
}

void TContextBarDLG::PanelButtonClick(TEIPanel*, TTitleBarButtonID Button, bool&) {
    TWindowPlacementSettings* placement = PlacementSettings();
    // Without a stored placement every button is ignored here, Float and Help among them.
    if (placement == nullptr) return;
    switch (Button) {
    case tbbeX:
        SuspendPlacement();
        placement->Visible = false;
        break;
    case tbbeLeft: placement->DockAlign = dalLeft; break;
    case tbbeRight: placement->DockAlign = dalRight; break;
    case tbbeTop: placement->DockAlign = dalTop; break;
    case tbbeFloat: PostCommand(bcFloat); break;
    case tbbeHelp: ShowHelp(); break;
    // The minimize button needs nothing stored and is left to the panel.
    default: break;
    }
}

void TContextBarDLG::DockFormPMPopup() {
    TManagerServices* services = ManagerServices();
    const bool active = services != nullptr && services->IsEditorIntegrationActive();
    // The same item docks and floats: its caption is set on each opening, and DockItemClick makes
    // the choice by the same test.
    DockItem->SetCaption(mirvane::LoadStr(IsDocked() ? SFloat : SDockToEditor));
    for (TMenuItem* item : {DockItem, CloseItem, HelpItem}) item->SetEnabled(active);
}

void TContextBarDLG::DockItemClick() { PostCommand(IsDocked() ? bcFloat : bcRedock); }

void TContextBarDLG::CloseItemClick() {
    // A floating window goes through Close, whose OnClose handler frees it. Past this return the
    // bar is docked, which the use of Panel at the end depends on.
    if (!IsDocked()) {
        Close();
        return;
    }
    // Closed docked, it is not shown again with the project.
    if (TWindowPlacementSettings* placement = PlacementSettings()) {
        SuspendPlacement();
        placement->Visible = false;
    }
    PostEIPanelClose(Panel()->Handle());
}
