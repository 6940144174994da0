/*
 * Drives the forms as a user would, by injecting mouse and keyboard input and then pumping the
 * application's messages so that the handlers have run when a helper returns. The overloads taking
 * a control turn client coordinates into screen ones and pass them on to the POINT versions. Modal
 * dialogs are answered by actions registered before they open, either one at a time or through
 * Answers, which reports those left unused. Pictures and pixels are read from the surface of the
 * top-level window after a forced paint.
 */
#include "support/Gui.h"

#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace mirvane::test {

namespace {

// The modifiers of a shift state, in the order a user presses them.
std::vector<WORD> ModifierKeys(TShiftState Shift) {
    // Held presses the keys in this order and lets them go in reverse, so Ctrl+Shift is Ctrl down,
    // Shift down, Shift up, Ctrl up.
    std::vector<WORD> keys;
    if (Shift.Contains(ssCtrl)) keys.push_back(VK_CONTROL);
    if (Shift.Contains(ssShift)) keys.push_back(VK_SHIFT);
    if (Shift.Contains(ssAlt)) keys.push_back(VK_MENU);
    return keys;
}

// Holds the modifiers down for its lifetime; only those not already down,
// so a caller's own KeyDown stays as it was.
class Held {
public:
    explicit Held(TShiftState Shift) {
        for (WORD k : ModifierKeys(Shift)) {
            // A negative value means the top bit is set, that is, the key is down now. Such a key
            // is not recorded, so the destructor leaves it down.
            if (GetAsyncKeyState(k) < 0) continue;
            InputKey(k, true);
            FKeys.push_back(k);
        }
    }
    ~Held() {
        for (auto it = FKeys.rbegin(); it != FKeys.rend(); ++it) InputKey(*it, false);
        // The key releases are pumped here, after the caller's last step, so handlers of the input
        // itself still see the modifiers down.
        if (!FKeys.empty()) Pump();
    }
    // A copy would release the same keys a second time.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::vector<WORD> FKeys;
};

// Point i of n on the way from a to b. Going from 0 to 10 in 4 steps gives 2, 5, 7 and 10:
// division drops the fraction, but i = n lands exactly on b. The product is formed in 64 bits so
// that it cannot overflow; n must not be 0.
POINT Lerp(POINT a, POINT b, int i, int n) {
    return POINT{a.x + static_cast<LONG>((static_cast<long long>(b.x) - a.x) * i / n),
                 a.y + static_cast<LONG>((static_cast<long long>(b.y) - a.y) * i / n)};
}

// The top-level window whose surface shows the control.
HWND RootWindowOf(TControl* Control) {
    // A control without a window of its own is drawn on a parent's, so the search climbs to the
    // nearest windowed one. Null means the chain has none.
    TControl* c = Control;
    while (c != nullptr && dynamic_cast<TWinControl*>(c) == nullptr) c = c->Parent();
    auto* w = dynamic_cast<TWinControl*>(c);
    if (w == nullptr) return nullptr;
    return GetAncestor(w->Handle(), GA_ROOT);
}

}  // namespace

POINT ScreenPoint(TControl* Control, int X, int Y) {
    TPoint p = Control->ClientToScreen(TPoint(X, Y));
    return POINT{p.x, p.y};
}

TPoint ClientCenter(TControl* Control) {
    TRect r = Control->ClientRect();
    return TPoint(r.left + r.Width() / 2, r.top + r.Height() / 2);
}

void Pump() { Application->ProcessMessages(); }

void MoveMouse(POINT Screen) {
    InputMouseMove(Screen);
    Pump();
}

void MoveMouse(TControl* Control, int X, int Y) { MoveMouse(ScreenPoint(Control, X, Y)); }

// The button is still down on return, so a Release has to follow, but the modifiers are let go;
// give them to Release again if they matter there. Double-click tracking is not reset here.
void Press(POINT Screen, MouseButton Button, TShiftState Shift) {
    Held held(Shift);
    InputMouseMove(Screen);
    InputMouseButton(Button, true, Screen);
    Pump();
}

void Press(TControl* Control, int X, int Y, MouseButton Button, TShiftState Shift) {
    Press(ScreenPoint(Control, X, Y), Button, Shift);
}

void Release(POINT Screen, MouseButton Button, TShiftState Shift) {
    Held held(Shift);
    InputMouseMove(Screen);
    InputMouseButton(Button, false, Screen);
    Pump();
}

void Release(TControl* Control, int X, int Y, MouseButton Button, TShiftState Shift) {
    Release(ScreenPoint(Control, X, Y), Button, Shift);
}

void Click(POINT Screen, MouseButton Button, TShiftState Shift) {
    // Without this, two Clicks in a row at one spot could be taken for a double click.
    ForgetDoubleClick();
    Held held(Shift);
    InputMouseMove(Screen);
    // Pumping after each input lets the handlers of one step finish before the next, for example
    // when moving the mouse changes what lies under it.
    Pump();
    InputMouseButton(Button, true, Screen);
    Pump();
    InputMouseButton(Button, false, Screen);
    Pump();
}

void Click(TControl* Control, int X, int Y, MouseButton Button, TShiftState Shift) {
    Click(ScreenPoint(Control, X, Y), Button, Shift);
}

void Click(TControl* Control, MouseButton Button, TShiftState Shift) {
    TPoint c = ClientCenter(Control);
    Click(Control, c.x, c.y, Button, Shift);
}

void RightClick(TControl* Control, int X, int Y, TShiftState Shift) {
    Click(Control, X, Y, MouseButton::Right, Shift);
}

void DoubleClick(POINT Screen, MouseButton Button, TShiftState Shift) {
    // Reset once before the pair and not between its clicks, so an earlier click cannot join in
    // while these two still belong together.
    ForgetDoubleClick();
    Held held(Shift);
    InputMouseMove(Screen);
    Pump();
    for (int i = 0; i < 2; ++i) {
        InputMouseButton(Button, true, Screen);
        Pump();
        InputMouseButton(Button, false, Screen);
        Pump();
    }
}

void DoubleClick(TControl* Control, int X, int Y, MouseButton Button, TShiftState Shift) {
    DoubleClick(ScreenPoint(Control, X, Y), Button, Shift);
}

void Wheel(int Notches) {
    // One notch is 120 units on Windows, so 2 gives 240 and -1 gives -120. No position is passed;
    // move the mouse over the target first.
    InputMouseWheel(static_cast<short>(Notches * 120));
    Pump();
}

// ---------------------------------------------------------------------------
// Scroll bars and the menu bar

namespace {
// The helpers below take an empty rectangle to mean that the part or entry is not there, and
// answer False without any input.
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
POINT Middle(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
}  // namespace

RECT ScrollBarPartRect(HWND Window, int Bar, BarPart Part) {
    ScrollBarParts p = GetScrollBarParts(Window, Bar);
    switch (Part) {
    case BarPart::LineUp: return p.lineUp;
    case BarPart::PageUp: return p.pageUp;
    case BarPart::Thumb: return p.thumb;
    case BarPart::PageDown: return p.pageDown;
    case BarPart::LineDown: return p.lineDown;
    }
    // Reached only by a value outside the enumeration; empty, so callers treat it as a missing
    // part.
    return RECT{0, 0, 0, 0};
}

RECT ScrollBarPartRect(TWinControl* Control, int Bar, BarPart Part) {
    // Lets waiting messages, such as those of a resize, take effect before the parts are measured.
    Pump();
    return ScrollBarPartRect(Control->Handle(), Bar, Part);
}

bool ClickScrollBar(TWinControl* Control, int Bar, BarPart Part) {
    RECT r = ScrollBarPartRect(Control, Bar, Part);
    if (EmptyRect(r)) return false;
    Click(Middle(r));
    return true;
}

bool HoldScrollBar(TWinControl* Control, int Bar, BarPart Part, ManualClock& Clock, int Ms) {
    // Measured once: the pointer stays at this spot for the whole hold, even if the thumb moves
    // under it.
    RECT r = ScrollBarPartRect(Control, Bar, Part);
    if (EmptyRect(r)) return false;
    ForgetDoubleClick();
    Press(Middle(r));
    // Time moves in steps of 10 ms with a pump after each, so timers fire along the way and not
    // all at the end. Ms is rounded up to a full step: 25 advances the clock by 30.
    for (int t = 0; t < Ms; t += 10) {
        Clock.Advance(10);
        Pump();
    }
    Release(Middle(r));
    return true;
}

bool DragScrollThumb(TWinControl* Control, int Bar, int Pixels, int Steps) {
    RECT r = ScrollBarPartRect(Control, Bar, BarPart::Thumb);
    if (EmptyRect(r)) return false;
    POINT from = Middle(r);
    // Any bar other than SB_VERT is dragged sideways. Negative Pixels go up or left.
    POINT to = Bar == SB_VERT ? POINT{from.x, from.y + Pixels} : POINT{from.x + Pixels, from.y};
    Drag(from, to, Steps);
    return true;
}

RECT MenuBarEntryRect(TCustomForm* Form, const std::string& Caption) {
    Pump();
    TMainMenu* menu = Form->Menu();
    if (menu == nullptr) return RECT{0, 0, 0, 0};
    // Position on the bar, where hidden entries take no place: with File, a hidden Edit and View,
    // View has index 1 although it is item 2 of the menu.
    int index = 0;
    for (int i = 0; i < menu->Items()->Count(); ++i) {
        TMenuItem* entry = menu->Items()->Items(i);
        if (!entry->Visible()) continue;
        // Accelerator marks and case are ignored on both sides, so "file" finds "&File". The first
        // visible match wins.
        if (AnsiSameText(StripAccelChar(entry->Caption()), StripAccelChar(Caption)))
            return MenuBarItemRect(Form->Handle(), index);
        ++index;
    }
    return RECT{0, 0, 0, 0};
}

bool ClickMenuBar(TCustomForm* Form, const std::string& Caption) {
    RECT r = MenuBarEntryRect(Form, Caption);
    if (EmptyRect(r)) return false;
    Click(Middle(r));
    return true;
}

void Drag(POINT From, POINT To, int Steps, MouseButton Button, TShiftState Shift) {
    // At least one step is needed, both for Lerp's division and so that the pointer reaches To
    // before the button goes up.
    Steps = std::max(Steps, 1);
    ForgetDoubleClick();
    Held held(Shift);
    InputMouseMove(From);
    Pump();
    InputMouseButton(Button, true, From);
    Pump();
    for (int i = 1; i <= Steps; ++i) {
        // Every step is pumped by itself, so the control sees a series of moves and not one jump;
        // the last one lies exactly on To.
        InputMouseMove(Lerp(From, To, i, Steps));
        Pump();
    }
    InputMouseButton(Button, false, To);
    Pump();
}

void Drag(TControl* Control, TPoint From, TPoint To, int Steps, MouseButton Button, TShiftState Shift) {
    // Both points become screen points before any input is sent, so the path stays fixed even if
    // the control moves during the drag.
    Drag(ScreenPoint(Control, From.x, From.y), ScreenPoint(Control, To.x, To.y), Steps, Button, Shift);
}

void Key(WORD VirtKey, TShiftState Shift) {
    Held held(Shift);
    InputKey(VirtKey, true);
    Pump();
    InputKey(VirtKey, false);
    Pump();
}

// The key stays down until KeyUp. Helpers called in between with the same modifier find it down
// and do not release it.
void KeyDown(WORD VirtKey) {
    InputKey(VirtKey, true);
    Pump();
}

void KeyUp(WORD VirtKey) {
    InputKey(VirtKey, false);
    Pump();
}

void Type(const std::string& Text) {
    for (char ch : Text) {
        // The low byte is the virtual key and the high byte the shift state for the current
        // keyboard layout. On a US layout "A" gives 0x141, so Shift is held while key 0x41 is
        // pressed.
        SHORT scan = VkKeyScanA(ch);
        // No key produces this character, so it is sent as a character and no key press comes with
        // it.
        if (scan == -1) {
            InputChar(ch);
            Pump();
            continue;
        }
        TShiftState shift;
        if (scan & 0x100) shift.Include(ssShift);
        if (scan & 0x200) shift.Include(ssCtrl);
        if (scan & 0x400) shift.Include(ssAlt);
        Key(static_cast<WORD>(scan & 0xFF), shift);
    }
}

// ---------------------------------------------------------------------------

int AnswerForm(const std::string& Caption, std::function<void(TCustomForm* Form)> Action) {
    // Register the answer before the code that opens the dialog, since showing a modal form does
    // not return until it is closed.
    return AddModalAnswer(Caption, std::move(Action));
}

int AnswerForm(const std::string& Caption, TModalResult Result) {
    return AddModalAnswer(Caption, [Result](TCustomForm* Form) { Form->SetModalResult(Result); });
}

namespace {

// Builds the action without running it. Seen is kept as a plain pointer, so it must live until the
// dialog has come.
ModalAnswer MessageAnswer(TMsgDlgBtn Button, SeenDialog* Seen) {
    return [Button, Seen](TCustomForm* Form) {
        TMessageForm* m = AsMessageForm(Form);
        if (m == nullptr) {
            ADD_FAILURE() << "a message dialog was expected, \"" << Form->Caption() << "\" came";
            // Closes the unexpected form after reporting it; otherwise its modal loop would keep
            // the test waiting.
            Form->SetModalResult(mrCancel);
            return;
        }
        // Filled before the button is looked up, so the dialog's details are there even when the
        // button is missing.
        if (Seen != nullptr) {
            Seen->Caption = m->Caption();
            Seen->Message = m->Message();
            Seen->DlgType = m->DlgType();
            Seen->Buttons = m->ButtonCaptions();
        }
        TWinControl* b = m->Button(Button);
        if (b == nullptr) {
            ADD_FAILURE() << "the dialog \"" << m->Message() << "\" has no such button";
            m->SetModalResult(mrCancel);
            return;
        }
        // Clicks the real button instead of setting a result, so the dialog closes the way it does
        // for a user.
        Click(b);
    };
}

}  // namespace

int AnswerMessage(TMsgDlgBtn Button, SeenDialog* Seen, const std::string& Caption) {
    return AddModalAnswer(Caption, MessageAnswer(Button, Seen));
}

Answers::~Answers() {
    for (const Entry& e : FEntries) {
        if (*e.Used) continue;
        ADD_FAILURE() << "scripted answer never used: " << e.What;
        // An answer left registered could be given to a dialog of a later test.
        RemoveModalAnswer(e.Id);
    }
}

int Answers::Add(const std::string& What, const std::string& Caption, std::function<void(TCustomForm*)> Action) {
    // Shared by the action and the entry, so the flag stays valid whichever of the two goes first.
    auto used = std::make_shared<bool>(false);
    int id = AddModalAnswer(Caption, [used, Action = std::move(Action)](TCustomForm* Form) {
        *used = true;
        // The flag is already set at this point, so an answer whose action fails still counts as
        // used.
        Action(Form);
    });
    FEntries.push_back(Entry{id, What, used});
    return id;
}

Answers& Answers::Form(const std::string& Caption, std::function<void(TCustomForm* Form)> Action) {
    Add("form \"" + Caption + "\"", Caption, std::move(Action));
    return *this;
}

Answers& Answers::Form(const std::string& Caption, TModalResult Result) {
    Add("form \"" + Caption + "\"", Caption, [Result](TCustomForm* f) { f->SetModalResult(Result); });
    return *this;
}

Answers& Answers::Message(TMsgDlgBtn Button, SeenDialog* Seen, const std::string& Caption) {
    Add("message dialog \"" + Caption + "\"", Caption, MessageAnswer(Button, Seen));
    return *this;
}

int Answers::Unused() const {
    return static_cast<int>(std::count_if(FEntries.begin(), FEntries.end(), [](const Entry& e) { return !*e.Used; }));
}

// ---------------------------------------------------------------------------

Surface Picture(HWND Window) {
    // Failures give an empty Surface, which SavePicture turns into False and WindowPixel into
    // CLR_INVALID.
    if (!IsWindow(Window)) return Surface();
    HWND root = GetAncestor(Window, GA_ROOT);
    if (root == nullptr) root = Window;
    // Waiting messages first, then the paint, so the picture shows the state those messages lead
    // to.
    Pump();
    PaintWindowNow(root);
    Surface* s = WindowSurface(root);
    if (s == nullptr) return Surface();
    if (root == Window) return *s;
    RECT rr, wr;
    GetWindowRect(root, &rr);
    GetWindowRect(Window, &wr);
    // Cuts the window's rectangle to what the root's surface holds. A child from x 50 to 150 on a
    // surface 100 wide gives a picture 50 wide.
    int left = std::max<LONG>(wr.left - rr.left, 0), top = std::max<LONG>(wr.top - rr.top, 0);
    int right = std::min<LONG>(wr.right - rr.left, s->Width), bottom = std::min<LONG>(wr.bottom - rr.top, s->Height);
    // A window wholly outside the surface would give a negative size here; it becomes an empty
    // picture.
    Surface part(std::max(right - left, 0), std::max(bottom - top, 0));
    for (int y = 0; y < part.Height; ++y)
        for (int x = 0; x < part.Width; ++x) part.At(x, y) = s->At(left + x, top + y);
    return part;
}

Surface Picture(TWinControl* Control) { return Picture(Control->Handle()); }

bool SavePicture(HWND Window, const std::string& Path) {
    Surface s = Picture(Window);
    if (s.Width == 0 || s.Height == 0) return false;
    return SavePng(s, Path);
}

bool SavePicture(TWinControl* Control, const std::string& Path) { return SavePicture(Control->Handle(), Path); }

// X and Y are client coordinates, and the pixel comes from the top-level window's surface, so
// controls without a window work too. CLR_INVALID means no window, no surface or a point outside
// it.
COLORREF PixelAt(TControl* Control, int X, int Y) {
    HWND root = RootWindowOf(Control);
    if (root == nullptr) return CLR_INVALID;
    Pump();
    PaintWindowNow(root);
    Surface* s = WindowSurface(root);
    if (s == nullptr) return CLR_INVALID;
    RECT wr;
    GetWindowRect(root, &wr);
    POINT p = ScreenPoint(Control, X, Y);
    int x = p.x - wr.left, y = p.y - wr.top;
    if (!s->Contains(x, y)) return CLR_INVALID;
    return PixelToColorRef(s->At(x, y));
}

// X and Y count from the window's outer corner, borders included, unlike PixelAt. Each call paints
// and copies the window; to check many pixels, take one Picture and read from that.
COLORREF WindowPixel(HWND Window, int X, int Y) {
    Surface s = Picture(Window);
    if (!s.Contains(X, Y)) return CLR_INVALID;
    return PixelToColorRef(s.At(X, Y));
}

}  // namespace mirvane::test
