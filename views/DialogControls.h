// Building a dialog's controls in code: each control is owned by the form
// (the parent's owner), named, parented and placed in one call.
#pragma once

#include <string>

#include "vcl/Controls.h"

namespace mirvane::dialogs {

template <typename T>
T* Place(TWinControl* Parent, const char* Name, int Left, int Top, int Width, int Height) {
    auto* c = new T(Parent->Owner() ? static_cast<TComponent*>(Parent->Owner()) : Parent);
    c->SetName(Name);
    c->SetParent(Parent);
    c->SetBounds(Left, Top, Width, Height);
    return c;
}

template <typename T>
T* Place(TWinControl* Parent, const char* Name, const std::string& Caption, int Left, int Top, int Width,
         int Height) {
    T* c = Place<T>(Parent, Name, Left, Top, Width, Height);
    c->SetCaption(Caption);
    return c;
}

// Begin-update for a scope: the end-update comes on every path.
template <typename T>
class UpdateBracket {
public:
    explicit UpdateBracket(T* Items) : FItems(Items) { FItems->BeginUpdate(); }
    ~UpdateBracket() { FItems->EndUpdate(); }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    T* FItems;
};

}  // namespace mirvane::dialogs
