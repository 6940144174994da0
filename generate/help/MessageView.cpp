#include "generate/help/MessageView.h"

#include <algorithm>
#include <memory>

#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "win/Window.h"

TLogHintWindow::TLogHintWindow(TComponent* AOwner) : THintWindow(AOwner) { SetColor(clInfoBk); }

bool TLogHintWindow::Showing() { return HandleAllocated() && IsWindowVisible(Handle()); }

void TLogHintWindow::HideHint() {
    if (Showing()) ShowWindow(Handle(), SW_HIDE);
    if (OnHide) OnHide(this);
}

void TLogHintWindow::WndProc(TMessage& Message) {
    THintWindow::WndProc(Message);
    // Another application came to the front: the hint would stay on top of it.
    if (Message.Msg == WM_ACTIVATEAPP && Message.WParam == 0) HideHint();
}

// ---------------------------------------------------------------------------

TMessageViewListBox::TMessageViewListBox(TComponent* AOwner) : TListBox(AOwner) {}

TMessageViewListBox::~TMessageViewListBox() { SetHintWindow(nullptr); }

void TMessageViewListBox::SetHintWindow(TLogHintWindow* Value) {
    if (FHintWindow == Value) return;
    if (FHintWindow != nullptr) {
        FHintWindow->OnHide = nullptr;
        FHintWindow->RemoveFreeNotification(this);
    }
    FHintWindow = Value;
    LastHintIndex = -1;
    if (FHintWindow != nullptr) {
        FHintWindow->FreeNotification(this);
        // Every hide, also one the window makes itself, forgets the line.
        FHintWindow->OnHide = [this](TObject*) { LastHintIndex = -1; };
    }
}

void TMessageViewListBox::Notification(TComponent* AComponent, TOperation Operation) {
    TListBox::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FHintWindow) {
        FHintWindow = nullptr;
        LastHintIndex = -1;
    }
}

bool TMessageViewListBox::LineFits(int Index) {
    Canvas()->SetFont(Font());
    return Canvas()->TextWidth(Items()->Strings(Index)) <= ItemRect(Index).Width() - 4;
}

void TMessageViewListBox::HideHint() {
    LastHintIndex = -1;
    if (FHintWindow != nullptr) FHintWindow->HideHint();
}

void TMessageViewListBox::ShowHint(int Index, const std::string& Text) {
    const TRect line = ItemRect(Index);
    const TPoint corner = ClientToScreen(TPoint(line.left, line.top));
    const int screenW = Screen->Width(), screenH = Screen->Height();
    // Wider than the screen, the text is broken into lines: the widest
    // hint that the clamp below leaves whole ends left of the last column.
    const TRect size = FHintWindow->CalcHintRect(screenW - 1, Text);
    TRect r(corner.x - 1, corner.y - 3, 0, 0);
    r.right = r.left + std::min(size.Width(), screenW);
    r.bottom = r.top + size.Height();
    // Kept on the screen: shifted in first, then cut at the edges.
    if (r.left < 0) {
        r.right -= r.left;
        r.left = 0;
    } else if (r.right > screenW - 1) {
        r.left -= r.right - (screenW - 1);
        r.right = screenW - 1;
    }
    if (r.top < 0) {
        r.bottom -= r.top;
        r.top = 0;
    } else if (r.bottom > screenH - 1) {
        r.top -= r.bottom - (screenH - 1);
        r.bottom = screenH - 1;
    }
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, screenW - 1);
    r.bottom = std::min(r.bottom, screenH - 1);
    FHintWindow->ActivateHint(r, Text);
    LastHintIndex = Index;
    FHintLine = Items()->Strings(Index);
    FHintTop = TopIndex();
}

void TMessageViewListBox::MouseMove(TShiftState Shift, int X, int Y) {
    TListBox::MouseMove(Shift, X, Y);
    if (FHintWindow == nullptr) return;
    const int index = Focused() ? ItemAtPos(TPoint(X, Y), true) : -1;
    if (index >= 0 && !LineFits(index)) {
        std::string text;
        bool suppress = false;
        if (OnGetHintText)
            OnGetHintText(this, index, text, suppress);
        else
            text = Items()->Strings(index);
        if (!suppress && !text.empty()) {
            if (!FHintWindow->Showing()) LastHintIndex = -1;
            if (index != LastHintIndex) ShowHint(index, text);
            return;
        }
    }
    HideHint();
}

void TMessageViewListBox::Click() {
    const std::weak_ptr<bool> alive = AliveToken();
    TListBox::Click();
    if (!alive.expired()) HideHint();
}

void TMessageViewListBox::WndProc(TMessage& Message) {
    // A handler of the message may free the box (a double click that
    // closes the window).
    const std::weak_ptr<bool> alive = AliveToken();
    TListBox::WndProc(Message);
    if (alive.expired()) return;
    switch (Message.Msg) {
    case CM_MOUSELEAVE:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
        HideHint();
        return;
    default: break;
    }
    // The line under the hint moved or changed (items came and went, the
    // list scrolled by keys): the hint would show a stale text.
    if (LastHintIndex >= 0 && (LastHintIndex >= Items()->Count() || TopIndex() != FHintTop ||
                               Items()->Strings(LastHintIndex) != FHintLine))
        HideHint();
}
