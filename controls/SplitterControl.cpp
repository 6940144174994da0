#include "controls/SplitterControl.h"

#include <algorithm>

TSplitControl::TSplitControl(TCustomForm* AForm) : Form(AForm) {}

TSplitControl::~TSplitControl() {
    if (IsActive()) Finish(true);
}

void TSplitControl::BeginSplit(TControl* ASplitter, TControl* AReference, int ALo, int AHi, bool AVertical) {
    if (IsActive()) Finish(true);
    if (!ASplitter || !Form || !Form->HandleAllocated()) return;
    auto* win = dynamic_cast<TWinControl*>(ASplitter);
    if (!win && !ASplitter->Parent()) return;
    Splitter = ASplitter;
    Reference = AReference ? AReference : ASplitter;
    Lo = ALo;
    Hi = AHi;
    Vertical = AVertical;
    Position = TPoint(0, 0);
    // A graphic splitter has no window: its parent's gets the mouse.
    FHooked = win ? static_cast<TControl*>(win) : static_cast<TControl*>(Splitter->Parent());
    FCaptureWnd = win ? win->Handle() : Splitter->Parent()->Handle();
    SetCapture(FCaptureWnd);
    FOldProc = FHooked->WindowProc;
    FHooked->WindowProc = [self = this](TMessage& Message) { self->HookedProc(Message); };
    FDC = GetDCEx(Form->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS);
    FCanvas = NewXorLineCanvas(FDC, Vertical ? Splitter->Height() : Splitter->Width());
    DrawLine();
}

std::unique_ptr<TCanvas> NewXorLineCanvas(HDC DC, int Width) {
    auto canvas = std::make_unique<TCanvas>();
    canvas->SetHandle(DC);
    canvas->Pen()->SetColor(clWhite);
    canvas->Pen()->SetWidth(Width);
    canvas->Pen()->SetMode(pmXor);
    return canvas;
}

void TSplitControl::DrawLine() {
    // Along the splitter's full length at Position; the pen, as thick as
    // the splitter, runs down the middle of where the splitter would be.
    TPoint at = Form->ScreenToClient(Splitter->ClientToScreen(Position));
    const int w = Splitter->Width(), h = Splitter->Height();
    if (Vertical) {
        FCanvas->MoveTo(at.x, at.y + h / 2);
        FCanvas->LineTo(at.x + w, at.y + h / 2);
    } else {
        FCanvas->MoveTo(at.x + w / 2, at.y);
        FCanvas->LineTo(at.x + w / 2, at.y + h);
    }
}

void TSplitControl::MoveSplit(int X, int Y) {
    if (!IsActive()) return;
    DrawLine();
    // Lo wins over Hi: a narrow window can leave no room between them.
    if (Vertical) Position.y = std::max(Lo, std::min(Hi, Y));
    else Position.x = std::max(Lo, std::min(Hi, X));
    DrawLine();
}

int TSplitControl::EndSplit() {
    if (!IsActive()) return 0;
    TPoint at = Reference->ScreenToClient(Splitter->ClientToScreen(Position));
    Finish(true);
    return Vertical ? at.y : at.x;
}

void TSplitControl::Finish(bool ReleaseMouse) {
    DrawLine();
    FCanvas->SetHandle(nullptr);
    FCanvas.reset();
    ReleaseDC(Form->HandleAllocated() ? Form->Handle() : nullptr, FDC);
    FDC = nullptr;
    TControl* hooked = FHooked;
    HWND capture = FCaptureWnd;
    FHooked = nullptr;
    FCaptureWnd = nullptr;
    Splitter = nullptr;
    Reference = nullptr;
    // Idle before the capture goes, so its notice finds nothing to end.
    hooked->WindowProc = std::move(FOldProc);
    FOldProc = nullptr;
    if (ReleaseMouse && GetCapture() == capture) ReleaseCapture();
}

void TSplitControl::HookedProc(TMessage& Message) {
    // Finish replaces the hook that runs this: keep what is needed after it.
    TWndMethod next = FOldProc;
    if (Message.Msg == WM_CAPTURECHANGED && IsActive() && reinterpret_cast<HWND>(Message.LParam) != FCaptureWnd)
        Finish(false);
    next(Message);
}

void TSplitControl::AttachBar(TControl* Bar, std::function<void(int Place)> Apply) {
    Bar->SetControlStyle(Bar->ControlStyle() - TControlStyle{csCaptureMouse});
    Bar->OnMouseMove = [this](TObject*, TShiftState, int X, int Y) { MoveSplit(X, Y); };
    Bar->OnMouseUp = [this, Bar, Apply = std::move(Apply)](TObject*, TMouseButton, TShiftState, int, int) {
        if (!IsActive() || Splitter != Bar) return;
        Apply(EndSplit());
    };
}
