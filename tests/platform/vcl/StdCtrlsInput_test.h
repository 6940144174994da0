// Input and pixels for the control tests: clicks and keys go through
// WindowFromPoint, the queue and the window procedures, as a user's do.
#pragma once

#include <string>

#include "vcl/Forms.h"
#include "win/Window.h"

namespace controls_test {

inline POINT ScreenOf(TControl* c, int x, int y) {
    TPoint p = c->ClientToScreen(TPoint(x, y));
    return POINT{p.x, p.y};
}

inline void MoveTo(TControl* c, int x, int y) {
    mirvane::InputMouseMove(ScreenOf(c, x, y));
    Application->ProcessMessages();
}

inline void Press(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    POINT p = ScreenOf(c, x, y);
    mirvane::InputMouseMove(p);
    mirvane::InputMouseButton(b, true, p);
    Application->ProcessMessages();
}

inline void Release(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    POINT p = ScreenOf(c, x, y);
    mirvane::InputMouseMove(p);
    mirvane::InputMouseButton(b, false, p);
    Application->ProcessMessages();
}

// A fresh click: no earlier press counts towards a double-click.
inline void Click(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    mirvane::ResetInputState();
    Press(c, x, y, b);
    Release(c, x, y, b);
}

inline void DoubleClick(TControl* c, int x, int y) {
    mirvane::ResetInputState();
    POINT p = ScreenOf(c, x, y);
    mirvane::InputMouseMove(p);
    for (int i = 0; i < 2; ++i) {
        mirvane::InputMouseButton(mirvane::MouseButton::Left, true, p);
        mirvane::InputMouseButton(mirvane::MouseButton::Left, false, p);
    }
    Application->ProcessMessages();
}

inline void Key(WORD vk) {
    mirvane::InputKey(vk, true);
    mirvane::InputKey(vk, false);
    Application->ProcessMessages();
}

inline void KeyWith(WORD modifier, WORD vk) {
    mirvane::InputKey(modifier, true);
    mirvane::InputKey(vk, true);
    mirvane::InputKey(vk, false);
    mirvane::InputKey(modifier, false);
    Application->ProcessMessages();
}

inline void Type(const std::string& text) {
    for (char ch : text) mirvane::InputChar(ch);
    Application->ProcessMessages();
}

// The colour on the screen at a client point of a control (its form's
// pixels, painted up to date).
inline COLORREF PixelAt(TControl* c, int x, int y) {
    TCustomForm* form = GetParentForm(c);
    HWND h = form->Handle();
    mirvane::PaintWindowNow(h);
    mirvane::Surface* s = mirvane::WindowSurface(h);
    RECT wr;
    GetWindowRect(h, &wr);
    POINT p = ScreenOf(c, x, y);
    return mirvane::PixelToColorRef(s->At(p.x - wr.left, p.y - wr.top));
}

inline COLORREF Sys(TColor c) { return ColorToRGB(c); }

}  // namespace controls_test
