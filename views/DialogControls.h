// Building a dialog's controls in code: each control is owned by the form
// (the parent's owner), named, parented and placed in one call; and the
// small pieces every dialog shares: its run-once form, its F1 key and its
// update brackets.
#pragma once

#include <memory>
#include <string>

#include "controls/HelpCalls.h"
#include "core/model/SourceUtils.h"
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

// A dialog made for one run through the form-creation helper and freed
// when the run is over, however it ends.
template <typename T>
struct FreeForm {
    void operator()(T* Form) const { Form->Free(); }
};
template <typename T>
using OwnedForm = std::unique_ptr<T, FreeForm<T>>;
template <typename T>
OwnedForm<T> CreateOwnedForm() {
    T* form = nullptr;
    CreateFormIfNeeded(form);
    return OwnedForm<T>(form);
}

// F1 opens the dialog's help topic; answers whether the key was used.
inline bool HelpKey(WORD& Key, int HelpContext) {
    if (Key != VK_F1) return false;
    Key = 0;
    ShowHelpContext(HelpContext);
    return true;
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
