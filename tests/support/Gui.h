// Driving windows as a user does. Clicks, drags and keys are real input:
// they go into the queue, are aimed through capture and WindowFromPoint,
// and reach the controls through their window procedures; every call pumps
// the queue before it returns. Modifier keys are held down around the
// action, so handlers see them both in the message and in GetKeyState.
//
// Scripted answers register who answers the next modal forms and message
// dialogs; pictures paint a window whole and read or save its pixels.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Clock.h"
#include "win/Gdi.h"
#include "win/Window.h"

namespace mirvane::test {

// ---------------------------------------------------------------------------
// Points

// The screen point of a client point of a control.
POINT ScreenPoint(TControl* Control, int X, int Y);
// The middle of a control's client area.
TPoint ClientCenter(TControl* Control);

// ---------------------------------------------------------------------------
// Mouse

// Runs every queued message (paints and due timers too).
void Pump();

void MoveMouse(POINT Screen);
void MoveMouse(TControl* Control, int X, int Y);
// One press or release where the mouse is moved to first.
void Press(POINT Screen, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void Press(TControl* Control, int X, int Y, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void Release(POINT Screen, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void Release(TControl* Control, int X, int Y, MouseButton Button = MouseButton::Left, TShiftState Shift = {});

// A fresh click: no earlier press counts towards a double-click. Keys and
// buttons held down stay down.
void Click(POINT Screen, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void Click(TControl* Control, int X, int Y, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
// At the middle of the control.
void Click(TControl* Control, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void RightClick(TControl* Control, int X, int Y, TShiftState Shift = {});
// Two presses within the double-click time and distance.
void DoubleClick(POINT Screen, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
void DoubleClick(TControl* Control, int X, int Y, MouseButton Button = MouseButton::Left,
                 TShiftState Shift = {});

// Press at From, moves in Steps even steps (at least one), release at To.
void Drag(POINT From, POINT To, int Steps = 4, MouseButton Button = MouseButton::Left, TShiftState Shift = {});
// Client points of one control (the release may lie outside it).
void Drag(TControl* Control, TPoint From, TPoint To, int Steps = 4, MouseButton Button = MouseButton::Left,
          TShiftState Shift = {});

// Turns the wheel by Notches (positive: away from the user, scrolling up);
// it goes to the focused window, as the wheel does.
void Wheel(int Notches);

// ---------------------------------------------------------------------------
// Scroll bars and the menu bar

enum class BarPart { LineUp, PageUp, Thumb, PageDown, LineDown };
// The screen rectangle of a part of a window's own scroll bar (SB_VERT or
// SB_HORZ) as it is painted now; empty when the bar or part is not shown.
RECT ScrollBarPartRect(HWND Window, int Bar, BarPart Part);
RECT ScrollBarPartRect(TWinControl* Control, int Bar, BarPart Part);
// A click in the middle of the part (the queue runs the repaint first, so
// the bar is up to date). False when the part is not shown.
bool ClickScrollBar(TWinControl* Control, int Bar, BarPart Part);
// Holds the part down while the manual clock moves on by Ms in 10 ms steps
// (the repeats of a held arrow or track fire), then releases it.
bool HoldScrollBar(TWinControl* Control, int Bar, BarPart Part, ManualClock& Clock, int Ms);
// Drags the thumb by Pixels along the bar, in Steps moves.
bool DragScrollThumb(TWinControl* Control, int Bar, int Pixels, int Steps = 4);
// The screen rectangle of the menu bar entry with that caption (compared
// without "&", in any case); empty when the form shows no such entry.
RECT MenuBarEntryRect(TCustomForm* Form, const std::string& Caption);
// A click on that entry; false when there is none.
bool ClickMenuBar(TCustomForm* Form, const std::string& Caption);

// ---------------------------------------------------------------------------
// Keyboard

// One press and release of a key with the modifiers of Shift held down
// (ssAlt: WM_SYSKEYDOWN, as real input gives).
void Key(WORD VirtKey, TShiftState Shift = {});
// A key held down or let go (modifiers, repeats).
void KeyDown(WORD VirtKey);
void KeyUp(WORD VirtKey);
// Each character as the keys of the US layout give it (WM_KEYDOWN, the
// character through TranslateMessage, WM_KEYUP); a character no key gives
// (Windows-1252 letters) comes as WM_CHAR alone. The queue runs after each
// character, so the focus may move between them as it would for a user.
void Type(const std::string& Text);

// ---------------------------------------------------------------------------
// Scripted answers to modal forms and message dialogs

// What a message dialog showed when it was answered.
struct SeenDialog {
    std::string Caption;
    std::string Message;
    TMsgDlgType DlgType = mtCustom;
    std::vector<std::string> Buttons;
};

// The next modal form with this caption (any when empty) runs Action on the
// live form; Action clicks, types or sets ModalResult. Answers the entry.
int AnswerForm(const std::string& Caption, std::function<void(TCustomForm* Form)> Action);
// The next modal form with this caption closes with Result.
int AnswerForm(const std::string& Caption, TModalResult Result);
// The next message dialog (with this caption, any when empty) is answered
// by a click on its button of kind Button; Seen (may be null, must outlive
// the answer) gets what it showed. A form that is no message dialog, or a
// dialog without that button, fails the test and is cancelled.
int AnswerMessage(TMsgDlgBtn Button, SeenDialog* Seen = nullptr, const std::string& Caption = "");

// Scripted answers for one test: whatever it registers through this object
// and nobody used fails the test when the object goes, and is withdrawn.
class Answers {
public:
    Answers() = default;
    ~Answers();
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    Answers& Form(const std::string& Caption, std::function<void(TCustomForm* Form)> Action);
    Answers& Form(const std::string& Caption, TModalResult Result);
    Answers& Message(TMsgDlgBtn Button, SeenDialog* Seen = nullptr, const std::string& Caption = "");
    // Answers registered here not used yet.
    int Unused() const;

private:
    struct Entry {
        int Id;
        std::string What;
        std::shared_ptr<bool> Used;
    };
    int Add(const std::string& What, const std::string& Caption, std::function<void(TCustomForm*)> Action);
    std::vector<Entry> FEntries;
};

// ---------------------------------------------------------------------------
// Pictures

// The pixels of a window painted up to date, frame included: a top-level
// window's whole surface, a child window's part of it. Empty for no window.
Surface Picture(HWND Window);
Surface Picture(TWinControl* Control);
// Writes that picture as a PNG file; false when it cannot be written.
bool SavePicture(HWND Window, const std::string& Path);
bool SavePicture(TWinControl* Control, const std::string& Path);
// The colour on the screen at a client point of a control (graphic ones
// too), painted up to date. CLR_INVALID outside its top-level window.
COLORREF PixelAt(TControl* Control, int X, int Y);
// The colour at a point of a window's own picture (frame included).
COLORREF WindowPixel(HWND Window, int X, int Y);

}  // namespace mirvane::test
