// The hook on the IDE's source-editor control: its window procedure is
// replaced by one that calls a "before" event, passes the message on to the
// control's own procedure unless the before event swallowed it (result 1),
// and calls an "after" event.
//
// The wrapper is owned by the editor control, so it lives exactly as long
// as the control. Each wrapper gets a window procedure of its own (a slot
// of a fixed pool of distinct functions, the stand-in for the class
// library's object-instance thunk), so two hooks stacked on one control
// never mistake each other's messages.
//
// Messages keep the platform's pointer-sized parameters and result: an
// LPARAM cut to 32 bits would lose the pointers that editor messages carry.
#pragma once

#include <functional>
#include <memory>

#include "vcl/Classes.h"
#include "vcl/Controls.h"

// (sender, the message as it arrived, the message itself).
using TEIMessageEvent = std::function<void(TObject* Sender, const TMessage& MsgCopy, TMessage& Message)>;

class TEIEditWrapper : public TComponent {
public:
    // AOwner must be the editor control (class "TEditControl" in any case);
    // any other owner raises Exception "Invalid create class for
    // TEIEditWrapper" and nothing is created. Hooks at once.
    TEIEditWrapper(TComponent* AOwner, TEIMessageEvent ABefore, TEIMessageEvent AAfter);
    ~TEIEditWrapper() override;

    void Hook();
    void Unhook();
    bool Hooked() const { return OldWndProc != nullptr; }

    TWinControl* EditControl = nullptr;
    WNDPROC OldWndProc = nullptr;
    WNDPROC NewWndProc = nullptr;
    TEIMessageEvent OnBeforeMessage;
    TEIMessageEvent OnAfterMessage;

    // The window procedure of the hooked control (through NewWndProc).
    LRESULT MessageProc(UINT Msg, WPARAM WParam, LPARAM LParam);

private:
    static TComponent* CheckOwner(TComponent* AOwner);

    HWND FHandle = nullptr;  // the window hooked, kept for the unhook
    int FSlot = -1;
    // Expires when the wrapper goes, so a message whose handler freed the
    // control (and with it the wrapper) touches nothing afterwards.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
