// Helpers the common controls share.
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

namespace mirvane {

// Passing "" is the way to ask for the line height alone: "Wg" gives cy and the width comes back
// as 0.
TSize FontTextExtent(TFont* Font, const std::string& Text) {
    // One small bitmap serves every measurement (main thread only).
    static TBitmap* measure = [] {
        auto* b = new TBitmap();
        b->SetSize(1, 1);
        return b;
    }();
    TCanvas* c = measure->Canvas();
    c->Font()->Assign(Font);
    if (!Text.empty()) return c->TextExtent(Text);
    TSize line = c->TextExtent("Wg");
    line.cx = 0;
    return line;
}

// Owner and parent can be different components, so both chains are walked up from the control
// itself.
bool IsBeingDestroyed(TControl* Control) {
    for (TComponent* c = Control; c != nullptr; c = c->Owner())
        if (c->ComponentState() & csDestroying) return true;
    for (TControl* p = Control; p != nullptr; p = p->Parent())
        if (p->ComponentState() & csDestroying) return true;
    return false;
}

// The focus is cleared before the parent goes, also when it sits on a control inside this one.
void DetachControl(TWinControl* Control) {
    if (Screen != nullptr && Screen->ActiveControl() != nullptr &&
        (Screen->ActiveControl() == Control || Control->ContainsControl(Screen->ActiveControl())))
        Screen->SetActiveControl(nullptr);
    if (Control->Parent() != nullptr) Control->SetParent(nullptr);
}

}  // namespace mirvane
