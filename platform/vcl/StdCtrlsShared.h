// What the standard controls' files (StdCtrls*.cpp) share; no other unit
// includes it.
#pragma once

#include <string>

#include "vcl/StdCtrls.h"

namespace mirvane::stdctrls {

// Sorts or unsorts a control's items; the selected item stays selected.
inline void ResortKeepingSelection(mirvane::ControlStrings& Items, bool Sorted, int& ItemIndex) {
    const bool had = ItemIndex >= 0;
    const std::string selected = had ? Items.Get(ItemIndex) : std::string();
    Items.SetSorted(Sorted);
    if (had) ItemIndex = Items.IndexOf(selected);
}

inline bool Inside(const TRect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The canvas's brush and font for an item in a state, as the native owner
// drawing sets them before the item is drawn.
inline void PrepareItemCanvas(TCanvas* canvas, TControl* control, TOwnerDrawState state) {
    canvas->SetFont(control->Font());
    canvas->Brush()->SetStyle(bsSolid);
    if (state.Contains(odSelected)) {
        canvas->Brush()->SetColor(clHighlight);
        canvas->Font()->SetColor(clHighlightText);
    } else {
        canvas->Brush()->SetColor(control->Color());
    }
}

}  // namespace mirvane::stdctrls
