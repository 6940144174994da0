// The older names of the GUI test helpers, kept for suites written against
// them; each forwards to tests/support/Gui.h. New tests use Gui.h itself.
#pragma once

#include <string>

#include "support/Gui.h"

namespace controls_test {

inline POINT ScreenOf(TControl* c, int x, int y) { return mirvane::test::ScreenPoint(c, x, y); }
inline void MoveTo(TControl* c, int x, int y) { mirvane::test::MoveMouse(c, x, y); }
inline void Press(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    mirvane::test::Press(c, x, y, b);
}
inline void Release(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    mirvane::test::Release(c, x, y, b);
}
inline void Click(TControl* c, int x, int y, mirvane::MouseButton b = mirvane::MouseButton::Left) {
    mirvane::test::Click(c, x, y, b);
}
inline void DoubleClick(TControl* c, int x, int y) { mirvane::test::DoubleClick(c, x, y); }
inline void Key(WORD vk) { mirvane::test::Key(vk); }
inline void KeyWith(WORD modifier, WORD vk) {
    TShiftState shift;
    if (modifier == VK_CONTROL) shift.Include(ssCtrl);
    if (modifier == VK_SHIFT) shift.Include(ssShift);
    if (modifier == VK_MENU) shift.Include(ssAlt);
    mirvane::test::Key(vk, shift);
}
inline void Type(const std::string& text) { mirvane::test::Type(text); }
inline COLORREF PixelAt(TControl* c, int x, int y) { return mirvane::test::PixelAt(c, x, y); }
inline COLORREF Sys(TColor c) { return ColorToRGB(c); }

}  // namespace controls_test
