// An IDE edit window as the editor integration finds it: a form of class
// "TEditWindow" owning a tab control, an editor control that keeps what
// reaches its own window procedure, a message view, a status bar and the
// two popup menus. Parts can be left out.
#pragma once

#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace eifixture {

// Its class name is what the integration looks for, so it lives in a
// namespace of its own (class names carry no namespace).
class TEditControl : public TWinControl {
public:
    explicit TEditControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }
    using TWinControl::DestroyHandle;

    // Key messages and the private test message, in order.
    std::vector<TMessage> Seen;
    std::string Typed;

    static constexpr UINT WM_ECHO = WM_USER + 77;  // answers WParam * 2

protected:
    void WndProc(TMessage& Message) override {
        switch (Message.Msg) {
        case WM_KEYDOWN:
            Seen.push_back(Message);
            break;
        case WM_CHAR:
            Seen.push_back(Message);
            Typed += static_cast<char>(Message.WParam);
            break;
        case WM_ECHO:
            Seen.push_back(Message);
            Message.Result = static_cast<LRESULT>(Message.WParam * 2);
            return;
        default:
            break;
        }
        TWinControl::WndProc(Message);
    }
};

class TMessageView : public TWinControl {
public:
    explicit TMessageView(TComponent* AOwner) : TWinControl(AOwner) {}
};

struct Parts {
    bool EditControl = true;
    bool TabControl = true;
    bool MessageView = true;
    bool Statusbar = true;
    bool Menus = true;
};

class TEditWindow : public TForm {
public:
    TEditWindow(TComponent* AOwner, Parts P = Parts()) : TForm(AOwner) {
        SetBounds(50, 50, 640, 480);
        SetCaption("Unit1.cpp");
        if (P.Menus) {
            auto* local = new TPopupMenu(this);
            local->SetName("EditorLocalMenu");
            auto* msg = new TPopupMenu(this);
            msg->SetName("MsgViewPopupMenu");
            auto* other = new TPopupMenu(this);
            other->SetName("OtherMenu");
        }
        if (P.TabControl) {
            Tabs = new TTabControl(this);
            Tabs->SetParent(this);
            Tabs->SetBounds(0, 0, 640, 300);
        }
        if (P.EditControl) {
            Editor = new TEditControl(this);
            Editor->SetParent(Tabs != nullptr ? static_cast<TWinControl*>(Tabs) : this);
            Editor->SetAlign(alClient);
        }
        if (P.Statusbar) {
            Status = new TStatusBar(this);
            Status->SetParent(this);
            Status->SetBounds(0, 300, 640, 20);
        }
        if (P.MessageView) {
            Messages = new TMessageView(this);
            Messages->SetParent(this);
            Messages->SetBounds(0, 330, 640, 60);
        }
    }

    TTabControl* Tabs = nullptr;
    TEditControl* Editor = nullptr;
    TStatusBar* Status = nullptr;
    TMessageView* Messages = nullptr;
};

}  // namespace eifixture
