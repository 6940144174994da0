// Drag and drop between controls. A drag owns the mouse through a hidden
// window of its own, so the source's and the targets' own mouse handling
// sees nothing of it; the window's procedure moves the drag along.
#include <cstdlib>
#include <memory>
#include <optional>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

namespace mirvane {
// Forwards the few TControl internals that the free functions below need.
struct DragAccess {
    // Expires with the control's FAlive, so a stored TControl pointer can be tested before it is
    // used.
    static std::weak_ptr<bool> Alive(TControl* Control) { return Control->FAlive; }
    static void EndDrag(TControl* Source, TObject* Target, int X, int Y) { Source->DoEndDrag(Target, X, Y); }
    // Once the drag begins, the press that started it is no click.
    static void NoClick(TControl* Source) { Source->FControlState.Exclude(csClicked); }
};
}  // namespace mirvane

namespace {

using mirvane::DragAccess;

// State of one drag. Each control pointer is paired with a weak token, because handlers run during
// the drag may free either control; test the token before following the pointer.
struct DragSession {
    TControl* Source = nullptr;
    std::weak_ptr<bool> SourceAlive;
    bool Started = false;
    POINT Start{};
    int Threshold = 0;
    TControl* Target = nullptr;
    std::weak_ptr<bool> TargetAlive;
    bool Accepted = false;
};

// Empty means no drag is running. Handlers can empty it through EndDrag, so code that goes on
// after calling one has to look again.
std::optional<DragSession> gDrag;
HWND gCaptureWindow = nullptr;

constexpr const char* kCaptureClass = "TDragCapture";

POINT CursorNow() {
    POINT p{};
    GetCursorPos(&p);
    return p;
}

TPoint ClientPoint(TControl* Control, POINT Screen) { return Control->ScreenToClient(TPoint(Screen.x, Screen.y)); }

void AskTarget(DragSession& S, TControl* Target, TDragState State, POINT Screen) {
    bool accept = false;
    TPoint p = ClientPoint(Target, Screen);
    Target->DragOver(S.Source, p.x, p.y, State, accept);
    // A leave is sent after S.Target has moved on, so its answer must not overwrite the new
    // target's.
    if (State != dsDragLeave) S.Accepted = accept;
}

void MoveTo(POINT Screen) {
    if (!gDrag) return;
    DragSession& s = *gDrag;
    if (!s.Started) {
        // Both axes must stay under the threshold for the press to remain a click. With a
        // threshold of 5 and a start at (100,100), (104,97) still waits and (105,100) starts the
        // drag.
        if (std::abs(Screen.x - s.Start.x) < s.Threshold && std::abs(Screen.y - s.Start.y) < s.Threshold) return;
        s.Started = true;
        if (!s.SourceAlive.expired()) DragAccess::NoClick(s.Source);
    }
    TControl* target = FindDragTarget(TPoint(Screen.x, Screen.y), false);
    // The token is tested as well as the address, since a new control may sit where a freed one
    // was.
    if (target != s.Target || (s.Target != nullptr && s.TargetAlive.expired())) {
        TControl* old = s.Target;
        bool oldAlive = old != nullptr && !s.TargetAlive.expired();
        // The session switches to the new target before any handler runs; the old one is kept in
        // locals for its leave call.
        s.Target = target;
        s.TargetAlive = target != nullptr ? DragAccess::Alive(target) : std::weak_ptr<bool>();
        s.Accepted = false;
        if (oldAlive) AskTarget(s, old, dsDragLeave, Screen);
        // The leave handler may have ended the drag or freed the new target, so both are tested
        // again before the enter.
        if (gDrag && target != nullptr && !s.TargetAlive.expired()) AskTarget(*gDrag, target, dsDragEnter, Screen);
    } else if (target != nullptr) {
        AskTarget(s, target, dsDragMove, Screen);
    }
}

// Ends the drag: the capture goes first, so whatever the handlers do runs
// with the mouse free.
void Finish(bool Drop, bool ForwardRelease) {
    if (!gDrag) return;
    // Works on a copy with gDrag already empty: ReleaseCapture sends WM_CAPTURECHANGED to the
    // capture window, and the nested Finish then returns at once.
    DragSession s = *gDrag;
    gDrag.reset();
    if (gCaptureWindow != nullptr && GetCapture() == gCaptureWindow) ReleaseCapture();
    POINT screen = CursorNow();
    bool sourceAlive = !s.SourceAlive.expired();
    if (!s.Started) {
        // Released before the threshold: the source gets its release.
        if (ForwardRelease && sourceAlive) {
            TPoint p = ClientPoint(s.Source, screen);
            s.Source->Perform(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        }
        return;
    }
    bool targetAlive = s.Target != nullptr && !s.TargetAlive.expired();
    TControl* dropped = nullptr;
    if (targetAlive) {
        TPoint p = ClientPoint(s.Target, screen);
        // A target that accepted gets the drop; on a cancel or a refusal it gets a leave instead,
        // so an enter is still closed.
        if (Drop && s.Accepted) {
            dropped = s.Target;
            s.Target->DragDrop(s.Source, p.x, p.y);
        } else {
            bool ignored = false;
            s.Target->DragOver(s.Source, p.x, p.y, dsDragLeave, ignored);
        }
    }
    // Tested afresh, because the target's handler may have freed the source.
    if (!s.SourceAlive.expired()) {
        TPoint p = ClientPoint(s.Source, screen);
        // A target freed by its own drop is reported as null, just like a drag without a drop.
        if (dropped != nullptr && s.TargetAlive.expired()) dropped = nullptr;
        DragAccess::EndDrag(s.Source, dropped, p.x, p.y);
    }
}

LRESULT CaptureProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    TControl* source = gDrag ? gDrag->Source : nullptr;
    LRESULT result = 0;
    mirvane::CallAtEdge(source, gDrag ? gDrag->SourceAlive : std::weak_ptr<bool>(), [&] {
        switch (msg) {
        // Takes the screen position from the cursor, as lParam counts from the hidden window's own
        // client area.
        case WM_MOUSEMOVE: MoveTo(CursorNow()); break;
        case WM_LBUTTONUP: Finish(true, true); break;
        case WM_RBUTTONDOWN: Finish(false, false); break;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window cancels the drag.
            if (reinterpret_cast<HWND>(lParam) != h) Finish(false, false);
            break;
        default: result = DefWindowProcA(h, msg, wParam, lParam);
        }
    });
    return result;
}

HWND CaptureWindow() {
    // The window is kept between drags and made again if it has been destroyed.
    if (gCaptureWindow != nullptr && IsWindow(gCaptureWindow)) return gCaptureWindow;
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kCaptureClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = CaptureProc;
        wc.lpszClassName = kCaptureClass;
        RegisterClassA(&wc);
    }
    gCaptureWindow = CreateWindowExA(0, kCaptureClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return gCaptureWindow;
}

}  // namespace

void TControl::BeginDrag(bool Immediate, int Threshold) {
    // One drag at a time: a repeat from the same source is ignored, while another source cancels
    // the running drag first.
    if (gDrag) {
        if (gDrag->Source == this) return;
        Finish(false, false);
    }
    DragSession s;
    s.Source = this;
    s.SourceAlive = FAlive;
    s.Start = CursorNow();
    // A negative threshold asks for the system's drag distance.
    s.Threshold = Threshold >= 0 ? Threshold : GetSystemMetrics(SM_CXDRAG);
    s.Started = Immediate;
    HWND capture = CaptureWindow();
    if (Immediate) FControlState.Exclude(csClicked);
    gDrag = s;
    SetCapture(capture);
    // An immediate drag asks the control under the cursor at once, without waiting for a move.
    if (Immediate) MoveTo(s.Start);
}

void TControl::EndDrag(bool Drop) {
    // Has no effect unless this control is the source.
    if (gDrag && gDrag->Source == this) Finish(Drop, false);
}

bool TControl::Dragging() const { return gDrag && gDrag->Source == this; }

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
    Accept = false;
    if (OnDragOver) {
        // With a handler the default is yes and the handler may refuse; without one the control
        // refuses every drag.
        Accept = true;
        OnDragOver(this, Source, X, Y, State, Accept);
    }
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
    if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
    if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
