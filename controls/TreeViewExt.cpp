#include "controls/TreeViewExt.h"

#include <algorithm>
#include <cstring>

#include "core/project/MVSettings.h"
#include "win/Resources.h"
#include "win/Window.h"

namespace {

constexpr UINT_PTR kScrollTimer = 1;
// Texts this long or longer are cut to kCutChars and "..." added.
constexpr size_t kLongText = 80;
constexpr size_t kCutChars = 76;

}  // namespace

TTreeViewExt::TTreeViewExt(TComponent* AOwner) : TTreeView(AOwner) {}

TTreeViewExt::~TTreeViewExt() {
    if (FTracking) StopTracking(true);
}

void TTreeViewExt::SetSelectionTrack(bool Value) {
    FSelectionTrack = Value;
    if (!Value && FTracking) StopTracking(true);
}

void TTreeViewExt::StartTracking() {
    FTracking = true;
    SetCapture(Handle());
}

void TTreeViewExt::StopTracking(bool Release) {
    FTracking = false;
    FScrollPending = 0;
    if (HandleAllocated()) KillTimer(Handle(), kScrollTimer);
    if (Release && HandleAllocated() && GetCapture() == Handle()) ReleaseCapture();
}

void TTreeViewExt::TrackMove(int X, int Y) {
    if (X < 0 || X > ClientWidth()) return;
    if (Y >= 0 && Y <= ClientHeight()) {
        TTreeNode* node = GetNodeAt(X, Y);
        if (node && !node->Selected()) SetSelected(node);
    } else if (FScrollPending < 1) {
        FScrollPending = 1;
        ScrollStep();
    }
}

void TTreeViewExt::ScrollStep() {
    if (FScrollPending > 0) --FScrollPending;
    if (!FTracking || !HandleAllocated()) return;
    POINT p;
    GetCursorPos(&p);
    TPoint c = ScreenToClient(TPoint(p));
    if (c.x < 0 || c.x > ClientWidth() || !Selected()) return;
    TTreeNode* next = nullptr;
    if (c.y > ClientHeight()) next = Selected()->GetNextVisible();
    else if (c.y < 0) next = Selected()->GetPrevVisible();
    if (!next) return;
    SetSelected(next);
    // Selecting ran the owner's events, which may have ended the drag.
    if (!FTracking || !HandleAllocated()) return;
    FScrollPending = 1;
    SetTimer(Handle(), kScrollTimer, 0, nullptr);
}

bool TTreeViewExt::ToolTipText(TMessage& Message) {
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(Message.LParam);
    POINT p;
    GetCursorPos(&p);
    TPoint c = ScreenToClient(TPoint(p));
    TTreeNode* node = GetNodeAt(c.x, c.y);
    if (!node || node->Text().empty() || (info->uFlags & TTF_IDISHWND) == 0) return true;
    const bool native = mirvane::CommonControlsMajorVersion() > 4 ||
                        (mirvane::CommonControlsMajorVersion() == 4 && mirvane::CommonControlsMinorVersion() >= 71);
    if (native && node->Text().size() < kLongText) return false;
    std::string text = node->Text();
    if (text.size() >= kLongText) text = text.substr(0, kCutChars) + "...";
    // 16-bit text from the fixed code page, whatever the locale.
    std::u16string wide = mirvane::Cp1252ToUtf16(text);
    FTipBuffer = std::make_unique<char16_t[]>(kTipChars);  // zeroed
    std::copy_n(wide.data(), std::min<size_t>(wide.size(), kTipChars - 1), FTipBuffer.get());
    static_assert(sizeof(info->szText) == kTipChars * sizeof(char16_t));
    info->lpszText = FTipBuffer.get();
    std::memset(info->szText, 0, sizeof(info->szText));
    std::memcpy(info->szText, FTipBuffer.get(), sizeof(info->szText));
    info->hinst = nullptr;
    SetWindowPos(info->hdr.hwndFrom, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE | SWP_NOOWNERZORDER);
    Message.Result = 1;
    return true;
}

void TTreeViewExt::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_LBUTTONDOWN:
        // A double-click comes as WM_LBUTTONDBLCLK and starts nothing.
        if (FSelectionTrack && (Message.WParam & MK_LBUTTON) != 0) StartTracking();
        break;
    case WM_LBUTTONUP:
    case WM_KILLFOCUS:
        if (FTracking) StopTracking(true);
        break;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the drag is over.
        if (FTracking && reinterpret_cast<HWND>(Message.LParam) != Handle()) StopTracking(false);
        break;
    case WM_MOUSEMOVE:
        if (FTracking) {
            if ((Message.WParam & MK_LBUTTON) == 0) StopTracking(true);  // the release went elsewhere
            else TrackMove(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
        }
        break;
    case WM_TIMER:
        if (Message.WParam == kScrollTimer) {
            KillTimer(Handle(), kScrollTimer);
            // A tick with no step scheduled (one left in the queue) starts
            // nothing.
            if (FScrollPending > 0) ScrollStep();
            Message.Result = 0;
            return;
        }
        break;
    case WM_CHAR:
        if (Message.WParam == 13) {
            Message.Result = 1;
            return;
        }
        break;
    case CM_WANTSPECIALKEY:
        // Enter belongs to the tree (its owners act on it); the form's
        // default button must not take it.
        if (Message.WParam == VK_RETURN) {
            Message.Result = 1;
            return;
        }
        break;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
        if (!hdr || !HandleAllocated() || hdr->hwndFrom != ToolTipHandle() || !ToolTipHandle()) break;
        if (!ShowTreeToolTipsFlag) {
            Message.Result = 1;
            return;
        }
        if (hdr->code == TTN_NEEDTEXTW && ToolTipText(Message)) return;
        break;
    }
    default:
        break;
    }
    TTreeView::WndProc(Message);
}
