// Panels, bevels, images, paint boxes, timers, splitters and radio groups.
#include "vcl/ExtCtrls.h"

#include <algorithm>
#include <unordered_map>

// ---------------------------------------------------------------------------
// TBevel

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle().Include(csReplicatable));
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape Value) {
    if (FShape == Value) return;
    FShape = Value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    Invalidate();
}

// Draws one-pixel lines in a light and a dark colour. Lowered puts the dark one at the top and
// left, raised swaps the two, and the shape decides which edges are drawn.
void TBevel::Paint() {
    TCanvas* c = Canvas();
    c->Pen()->SetWidth(1);
    c->Pen()->SetStyle(psSolid);
    TColor color1 = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
    TColor color2 = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
    int w = Width(), h = Height();
    auto bevelRect = [&](const TRect& r, TColor c1, TColor c2) {
        c->Pen()->SetColor(c1);
        c->Polyline({TPoint(r.left, r.bottom), TPoint(r.left, r.top), TPoint(r.right, r.top)});
        c->Pen()->SetColor(c2);
        c->Polyline({TPoint(r.right, r.top), TPoint(r.right, r.bottom), TPoint(r.left, r.bottom)});
    };
    auto bevelLine = [&](TColor col, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(col);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    switch (FShape) {
    // The corners are pixel positions, so a 50 by 50 bevel runs from 0 to 49.
    case bsBox: bevelRect(TRect(0, 0, w - 1, h - 1), color1, color2); break;
    case bsFrame:
        // An etched frame: the light frame one pixel in, the dark one over it.
        bevelRect(TRect(1, 1, w - 1, h - 1), color2, color2);
        // Drawn second so that it covers the first where they cross. At 50 by 50 the first frame
        // spans 1 to 49 and this one 0 to 48, which leaves a second line beside each edge.
        bevelRect(TRect(0, 0, w - 2, h - 2), color1, color1);
        break;
    case bsTopLine:
        bevelLine(color1, 0, 0, w, 0);
        bevelLine(color2, 0, 1, w, 1);
        break;
    case bsBottomLine:
        // The pair fills the last two pixel rows: at height 50, rows 48 and 49.
        bevelLine(color1, 0, h - 2, w, h - 2);
        bevelLine(color2, 0, h - 1, w, h - 1);
        break;
    case bsLeftLine:
        bevelLine(color1, 0, 0, 0, h);
        bevelLine(color2, 1, 0, 1, h);
        break;
    case bsRightLine:
        bevelLine(color1, w - 2, 0, w - 2, h);
        bevelLine(color2, w - 1, 0, w - 1, h);
        break;
    }
}

// ---------------------------------------------------------------------------
// TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    // Writes the whole style set instead of adding to the inherited one, so a style missing here
    // is off.
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csOpaque,
                                  csDoubleClicks, csReplicatable});
    SetBounds(0, 0, 185, 41);
    // The panel keeps its own face colour instead of following its parent's.
    SetParentColor(false);
    SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    // Alignment moves just the caption, so a repaint is enough and the children stay where they
    // are.
    Invalidate();
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    // The bevels take room from the children's area, so the children are laid out again before the
    // repaint. The same holds for the bevel and border widths.
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(TBevelWidth Value) {
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(TBorderWidth Value) {
    if (FBorderWidth == Value) return;
    FBorderWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    // The border is a window style set in CreateParams, so a change needs a new window; the
    // children are then aligned to the changed client area.
    RecreateWnd();
    Realign();
}

void TCustomPanel::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    if (FBorderStyle == bsSingle) Params.Style |= WS_BORDER;
    // Without these two class styles a change of size does not invalidate the whole client area.
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Shrinks the area by the border plus the bevel width for each bevel in use. With both bevels of
// width 1 and a border of 2, each side loses 4, so 185 by 41 leaves 177 by 33. Paint draws the
// same widths; change both together, or children will cover the bevels or leave gaps.
void TCustomPanel::AdjustClientRect(TRect& Rect) {
    TCustomControl::AdjustClientRect(Rect);
    int size = FBorderWidth;
    if (FBevelOuter != bvNone) size += FBevelWidth;
    if (FBevelInner != bvNone) size += FBevelWidth;
    InflateRect(&Rect, -size, -size);
}

void TCustomPanel::Paint() {
    // Indexed by FAlignment, so the entries must keep the order of TAlignment.
    static const UINT alignments[] = {DT_LEFT, DT_RIGHT, DT_CENTER};
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    auto colors = [](TPanelBevel bevel, TColor& top, TColor& bottom) {
        top = bevel == bvLowered ? clBtnShadow : clBtnHighlight;
        bottom = bevel == bvLowered ? clBtnHighlight : clBtnShadow;
    };
    TColor top, bottom;
    if (FBevelOuter != bvNone) {
        colors(FBevelOuter, top, bottom);
        // Each Frame3D call draws a frame and narrows r to what is inside it, so the calls run
        // from the outside in: outer bevel, border in the face colour, inner bevel. What remains
        // is the face.
        Frame3D(c, r, top, bottom, FBevelWidth);
    }
    Frame3D(c, r, Color(), Color(), FBorderWidth);
    if (FBevelInner != bvNone) {
        colors(FBevelInner, top, bottom);
        Frame3D(c, r, top, bottom, FBevelWidth);
    }
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    std::string text = Caption();
    if (text.empty()) return;
    c->SetFont(Font());
    int h = c->TextHeight("W");
    // Centres one text line in the face. With r from 1 to 40 and a text height of 13, the top is
    // (40 + 1 - 13) / 2 = 14 and the bottom 27.
    r.top = (r.bottom + r.top - h) / 2;
    r.bottom = r.top + h;
    mirvane::DrawCaptionText(c, r, text, DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | alignments[FAlignment],
                             Enabled());
}

void TCustomPanel::WndProc(TMessage& Message) {
    // The caption, its font and its enabled look are all drawn by Paint, so a change to one of
    // them needs a repaint.
    if (Message.Msg == CM_TEXTCHANGED || Message.Msg == CM_FONTCHANGED || Message.Msg == CM_ENABLEDCHANGED)
        Invalidate();
    TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// TImage

TImage::TImage(TComponent* AOwner) : TGraphicControl(AOwner), FPicture(std::make_unique<TPicture>()) {
    SetControlStyle(ControlStyle().Include(csReplicatable));
    // Changes made directly to the picture also arrive here, so size, opacity and display follow
    // without a call to a setter.
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
    SetBounds(0, 0, 105, 105);
}

// The picture is destroyed after this body has run; detaching the handler keeps a late change from
// calling into an image that is being torn down.
TImage::~TImage() { FPicture->OnChange = nullptr; }

TCanvas* TImage::Canvas() {
    // An empty picture gets a bitmap of the control's size, so there is something to draw on. A
    // picture holding another kind of graphic is not converted: it raises the exception below.
    if (FPicture->Graphic() == nullptr) {
        TBitmap* bitmap = FPicture->Bitmap();
        bitmap->SetSize(Width(), Height());
    }
    auto* bitmap = dynamic_cast<TBitmap*>(FPicture->Graphic());
    if (bitmap == nullptr) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bitmap->Canvas();
}

void TImage::SetAutoSize(bool Value) {
    // Has no test for an equal value, so setting true again takes the picture's size again.
    FAutoSize = Value;
    PictureChanged(this);
}

void TImage::SetCenter(bool Value) {
    if (FCenter == Value) return;
    FCenter = Value;
    PictureChanged(this);
}

void TImage::SetStretch(bool Value) {
    if (FStretch == Value) return;
    FStretch = Value;
    PictureChanged(this);
}

void TImage::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    PictureChanged(this);
}

// Brings the control in line with its picture: size first, then the graphic's transparency, then
// the opaque style, which depends on both. The setters above call it too.
void TImage::PictureChanged(TObject*) {
    // An empty picture has no size to take, so the control keeps its bounds.
    if (FAutoSize && FPicture->Width() > 0 && FPicture->Height() > 0)
        SetBounds(Left(), Top(), FPicture->Width(), FPicture->Height());
    if (TGraphic* g = FPicture->Graphic()) {
        // Icons are left out, and comparing first avoids a needless change notice from the
        // graphic.
        if (dynamic_cast<TIcon*>(g) == nullptr && g->Transparent() != FTransparent) {
            FDrawing = true;  // the graphic's own change comes back here
            g->SetTransparent(FTransparent);
            FDrawing = false;
        }
        TControlStyle s = ControlStyle();
        // Opaque means nothing below shows through, so the graphic must be solid and cover the
        // whole control. A solid 64 by 64 picture in a 105 by 105 control is opaque only when
        // stretched.
        if (!g->Transparent() && (FStretch || (g->Width() >= Width() && g->Height() >= Height())))
            s.Include(csOpaque);
        else
            s.Exclude(csOpaque);
        SetControlStyle(s);
    }
    // A change that arises while painting, or from SetTransparent above, must not ask for another
    // paint; otherwise painting could keep itself going.
    if (!FDrawing) Invalidate();
}

// Stretch wins over centre. Centring a 64 pixel picture in 105 pixels gives an offset of 20; one
// of 205 pixels gets -50 and is cut on both sides.
TRect TImage::DestRect() {
    if (FStretch) return TRect(0, 0, Width(), Height());
    if (FCenter)
        return Bounds((Width() - FPicture->Width()) / 2, (Height() - FPicture->Height()) / 2, FPicture->Width(),
                      FPicture->Height());
    return TRect(0, 0, FPicture->Width(), FPicture->Height());
}

void TImage::Paint() {
    // The earlier value is put back on both ways out; a flag left on after an exception would
    // silence later repaints.
    bool save = FDrawing;
    FDrawing = true;
    try {
        // The base class is named because TImage::Canvas hides it and would return the picture's
        // canvas instead of the screen's.
        TGraphicControl::Canvas()->StretchDraw(DestRect(), FPicture->Graphic());
    } catch (...) {
        FDrawing = save;
        throw;
    }
    FDrawing = save;
}

// ---------------------------------------------------------------------------
// TPaintBox

TPaintBox::TPaintBox(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetControlStyle(ControlStyle().Include(csReplicatable));
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    // Font and brush colour are set before each OnPaint, so the handler starts from the control's
    // own settings.
    Canvas()->SetFont(Font());
    Canvas()->Brush()->SetColor(Color());
    if (OnPaint) OnPaint(this);
}

// ---------------------------------------------------------------------------
// TTimer

struct TimerAccess {
    // Timer is protected and virtual: the window procedure reaches it through this friend, and a
    // derived class's override still runs.
    static void Fire(TTimer* timer) { timer->Timer(); }
};

namespace {

constexpr const char* kTimerWindowClass = "TPUtilWindow";

LRESULT TimerWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_TIMER) {
        // The window's user data holds the timer. It is null until UpdateTimer stores it and again
        // once the destructor has cleared it, and a tick in between is dropped.
        auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (timer != nullptr) mirvane::CallAtEdge(nullptr, [timer] { TimerAccess::Fire(timer); });
        return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

// A hidden window below the application's, so that clearing the top-level
// windows between tests leaves it alone.
HWND AllocateTimerWindow() {
    WNDCLASSA existing{};
    // The window class is registered once and shared by the timers; each timer then has a window
    // of its own.
    if (!GetClassInfoA(nullptr, kTimerWindowClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TimerWndProc;
        wc.lpszClassName = kTimerWindowClass;
        RegisterClassA(&wc);
    }
    return CreateWindowExA(0, kTimerWindowClass, "", WS_CHILD, 0, 0, 0, 0, Application->Handle(), nullptr,
                           nullptr, nullptr);
}

}  // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    FEnabled = false;
    // The window is a child of the application's and may have gone with it, so the handle is
    // checked first. The user data is cleared before the window is destroyed, so no message can
    // lead back to this object.
    if (FWindow != nullptr && IsWindow(FWindow)) {
        KillTimer(FWindow, 1);
        SetWindowLongPtrA(FWindow, GWLP_USERDATA, 0);
        DestroyWindow(FWindow);
    }
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(UINT Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    // The old timer is stopped first, so a new interval counts from the moment of the change.
    if (FWindow != nullptr && IsWindow(FWindow)) KillTimer(FWindow, 1);
    if (FInterval == 0 || !FEnabled) return;
    // The window is made when the timer first has to run. A stopped timer keeps its window for the
    // next start.
    if (FWindow == nullptr || !IsWindow(FWindow)) {
        FWindow = AllocateTimerWindow();
        if (FWindow == nullptr) throw EOutOfResources("Not enough timers available");
        SetWindowLongPtrA(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    if (SetTimer(FWindow, 1, FInterval, nullptr) == 0) throw EOutOfResources("Not enough timers available");
}

void TTimer::Timer() {
    // KillTimer leaves a tick that is already queued, so the enabled state is tested again here.
    if (FEnabled && OnTimer) OnTimer(this);
}

// ---------------------------------------------------------------------------
// TSplitter

TSplitter::TSplitter(TComponent* AOwner) : TGraphicControl(AOwner) {
    SetAlign(alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(crHSplit);
    SetParentColor(true);
}

void TSplitter::SetBeveled(bool Value) {
    if (FBeveled == Value) return;
    FBeveled = Value;
    Invalidate();
}

void TSplitter::WndProc(TMessage& Message) {
    // The split cursor follows the side the splitter is aligned to.
    if (Cursor() == crHSplit || Cursor() == crVSplit) {
        // Switches between the two split cursors only; a different cursor set on the splitter
        // stays.
        TCursor want = Align() == alTop || Align() == alBottom ? crVSplit : crHSplit;
        if (Cursor() != want) SetCursor(want);
    }
    if (Message.Msg == WM_CANCELMODE && FControl != nullptr) {
        // The line is erased before StopSizing, which gives up the device context needed to erase
        // it.
        if (FLineVisible) DrawLine();
        StopSizing();
    }
    TGraphicControl::WndProc(Message);
}

void TSplitter::Paint() {
    TCanvas* c = Canvas();
    TRect r = GetClientRect();
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    if (!FBeveled) return;
    // Narrows the frame across the splitter and lengthens it along it. For 3 by 100 on the left, r
    // becomes (1,-2,2,102) and after the shift (2,-1,3,103), so the short ends fall outside the
    // control and the long edges show.
    if (Align() == alLeft || Align() == alRight) InflateRect(&r, -1, 2);
    else InflateRect(&r, 2, -1);
    OffsetRect(&r, 1, 1);
    Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

// Finds the control to resize by testing the point one pixel beyond the splitter's side, level
// with its corner. A left-aligned splitter at 100 tests 99; a right-aligned one 3 wide tests 103.
// Other alignments have no neighbour.
TControl* TSplitter::FindNeighbour() {
    TWinControl* parent = Parent();
    if (parent == nullptr) return nullptr;
    TPoint p(Left(), Top());
    switch (Align()) {
    case alLeft: p.x -= 1; break;
    case alRight: p.x += Width(); break;
    case alTop: p.y -= 1; break;
    case alBottom: p.y += Height(); break;
    default: return nullptr;
    }
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        // Hidden controls keep their bounds and could be found in place of the visible one.
        if (c == this || !c->Visible()) continue;
        TRect b = c->BoundsRect();
        if (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom) return c;
    }
    return nullptr;
}

void TSplitter::UpdateSize(int X, int Y) {
    bool horizontal = Align() == alLeft || Align() == alRight;
    // The splitter stays put during the drag and just the line moves, so this is the whole
    // distance from the press, not the step since the last move.
    FSplit = horizontal ? X - FDownPos.x : Y - FDownPos.y;
    int s = 0;
    switch (Align()) {
    case alLeft: s = FControl->Width() + FSplit; break;
    // On the right and bottom the neighbour grows as the mouse moves towards smaller coordinates,
    // hence the minus.
    case alRight: s = FControl->Width() - FSplit; break;
    case alTop: s = FControl->Height() + FSplit; break;
    case alBottom: s = FControl->Height() - FSplit; break;
    default: break;
    }
    FNewSize = s;
    if (s < FMinSize) FNewSize = FMinSize;
    else if (s > FMaxSize) FNewSize = FMaxSize;
    // Pulls the line back to where the limited size ends. On the left, width 100 moved by 20 wants
    // 120; with a maximum of 110 the difference is -10 and FSplit becomes 10. On the right the
    // sign is reversed.
    if (s != FNewSize) {
        if (Align() == alRight || Align() == alBottom) s = s - FNewSize;
        else s = FNewSize - s;
        FSplit += s;
    }
}

// Inverts the pixels under the line, so a second call at the same FSplit erases it. FSplit must
// therefore not change while the line is visible.
void TSplitter::DrawLine() {
    if (FLineDC == nullptr) return;
    FLineVisible = !FLineVisible;
    TPoint p(Left(), Top());
    if (Align() == alLeft || Align() == alRight) p.x = Left() + FSplit;
    else p.y = Top() + FSplit;
    PatBlt(FLineDC, p.x, p.y, Width(), Height(), PATINVERT);
}

void TSplitter::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft || Parent() == nullptr) return;
    FControl = FindNeighbour();
    FDownPos = TPoint(X, Y);
    // A null FControl means no sizing is in progress; the move and release handlers test it too.
    if (FControl == nullptr) return;
    TWinControl* parent = Parent();
    bool horizontal = Align() == alLeft || Align() == alRight;
    // The largest size leaves FMinSize for the rest of the parent. With a client width of 400, a
    // minimum of 30, a neighbour of 100 and this splitter of 3, it is 370 - 103 + 100 = 367. The
    // loop takes off the neighbour as well, so its size is added back at the end.
    FMaxSize = (horizontal ? parent->ClientWidth() : parent->ClientHeight()) - FMinSize;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible()) continue;
        if (horizontal && (c->Align() == alLeft || c->Align() == alRight)) FMaxSize -= c->Width();
        if (!horizontal && (c->Align() == alTop || c->Align() == alBottom)) FMaxSize -= c->Height();
    }
    FMaxSize += horizontal ? FControl->Width() : FControl->Height();
    // Sets FSplit to the start before the first line is drawn, in place of the value from the last
    // drag.
    UpdateSize(X, Y);
    // The parent's device context is taken without clipping its children, so the line shows across
    // them.
    FLineDC = GetDCEx(parent->Handle(), nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    SelectObject(FLineDC, GetStockObject(WHITE_BRUSH));
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form->ActiveControl() != nullptr) {
        // Esc during the drag cancels it.
        FActiveControl = form->ActiveControl();
        // The splitter has no window and cannot take the focus, so it borrows the key handler of
        // the active control until StopSizing gives it back.
        FOldKeyDown = FActiveControl->OnKeyDown;
        FActiveControl->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState S) { FocusKeyDown(Sender, Key, S); };
        FActiveControl->FreeNotification(this);
    }
    DrawLine();
}

void TSplitter::MouseMove(TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseMove(Shift, X, Y);
    if (FControl == nullptr) return;
    // Erases at the old position before UpdateSize moves it, then draws at the new one.
    DrawLine();
    UpdateSize(X, Y);
    DrawLine();
}

void TSplitter::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGraphicControl::MouseUp(Button, Shift, X, Y);
    if (FControl == nullptr) return;
    if (FLineVisible) DrawLine();
    TControl* control = FControl;
    TWinControl* parent = Parent();
    switch (Align()) {
    // On the left and top the neighbour's near edge stays, so its size is enough. On the right and
    // bottom its position changes too.
    case alLeft: control->SetWidth(FNewSize); break;
    case alTop: control->SetHeight(FNewSize); break;
    case alRight:
        // Alignment is held back so the new bounds are set in one step and the siblings are laid
        // out afterwards. A neighbour at 300 with width 100 that grows to 150 moves to 250.
        parent->DisableAlign();
        control->SetBounds(control->Left() + (control->Width() - FNewSize), control->Top(), FNewSize,
                           control->Height());
        parent->EnableAlign();
        break;
    case alBottom:
        parent->DisableAlign();
        control->SetBounds(control->Left(), control->Top() + (control->Height() - FNewSize), control->Width(),
                           FNewSize);
        parent->EnableAlign();
        break;
    default: break;
    }
    // Sizing is over before OnMoved runs, so the handler finds the borrowed key handler restored.
    StopSizing();
    if (OnMoved) OnMoved(this);
}

// Ends the sizing without changing the neighbour, for both a finished and a cancelled drag. It
// does not erase the line, so callers do that first.
void TSplitter::StopSizing() {
    FControl = nullptr;
    if (FLineDC != nullptr) {
        ReleaseDC(Parent() != nullptr && Parent()->HandleAllocated() ? Parent()->Handle() : nullptr, FLineDC);
        FLineDC = nullptr;
    }
    FLineVisible = false;
    if (FActiveControl != nullptr) {
        FActiveControl->OnKeyDown = FOldKeyDown;
        FActiveControl->RemoveFreeNotification(this);
        FActiveControl = nullptr;
        FOldKeyDown = nullptr;
    }
}

void TSplitter::FocusKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE) {
        if (FLineVisible) DrawLine();
        // Copied first, because StopSizing clears FOldKeyDown; the control's own handler still
        // gets the Esc key.
        TKeyEvent old = FOldKeyDown;
        StopSizing();
        SetCaptureControl(nullptr);
        if (old) old(Sender, Key, Shift);
        return;
    }
    if (FOldKeyDown) FOldKeyDown(Sender, Key, Shift);
}

// ---------------------------------------------------------------------------
// TCustomRadioGroup

namespace {
// A radio button of a group: it tells the group of its click.
class TGroupButton : public TRadioButton {
public:
    using TRadioButton::TRadioButton;
};
}  // namespace

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomGroupBox(AOwner) {
    SetControlStyle(TControlStyle{csSetCaption, csDoubleClicks});
    mirvane::ControlStrings::Listener l;
    auto changed = [this] {
        // Keeps the index within the list: with item 2 of three chosen, deleting one makes it 1,
        // and an emptied list gives -1.
        if (FItemIndex >= FItems->Count()) FItemIndex = FItems->Count() - 1;
        UpdateButtons();
    };
    // Every kind of change to the lines runs the same update, which compares counts and so needs
    // no position.
    l.Inserted = [changed](int) { changed(); };
    l.Deleted = [changed](int) { changed(); };
    l.Cleared = changed;
    l.Changed = changed;
    FItems = std::make_unique<mirvane::ControlStrings>(std::move(l));
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // The buttons go with the group's children; the list only refers.
    FButtons.clear();
}

TStrings* TCustomRadioGroup::Items() const { return FItems.get(); }

void TCustomRadioGroup::SetItems(TStrings* Value) { FItems->Assign(Value); }

TRadioButton* TCustomRadioGroup::Buttons(int Index) const {
    if (Index < 0 || Index >= static_cast<int>(FButtons.size())) TList::Error(mirvane::msg::SListIndexError, Index);
    return FButtons[static_cast<size_t>(Index)];
}

void TCustomRadioGroup::SetItemIndex(int Value) {
    // Values outside the list are limited, not refused: with three buttons 7 becomes 2, and with
    // none it becomes -1.
    int n = static_cast<int>(FButtons.size());
    if (Value < -1) Value = -1;
    if (Value >= n) Value = n - 1;
    if (FItemIndex == Value) return;
    if (FItemIndex >= 0 && FItemIndex < n) FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(false);
    // Stored before the button is checked, so a click handler run by that call reads the new
    // index.
    FItemIndex = Value;
    if (FItemIndex >= 0) FButtons[static_cast<size_t>(FItemIndex)]->SetChecked(true);
}

void TCustomRadioGroup::SetColumns(int Value) {
    // At least one column, since ArrangeButtons divides by this.
    Value = std::clamp(Value, 1, 16);
    if (FColumns == Value) return;
    FColumns = Value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ButtonClick(TObject* Sender) {
    // UpdateButtons sets the checks itself, and those must not count as a user's choice.
    if (FUpdating) return;
    auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
    if (it == FButtons.end()) return;
    // The index is updated before Changed and Click, so their handlers see the new choice.
    FItemIndex = static_cast<int>(it - FButtons.begin());
    Changed();
    Click();
}

// Matches the buttons to the lines by adding or removing at the end, then rewrites each caption
// and check. A button belongs to a position, not to a text, so one held from Buttons may later
// show another line.
void TCustomRadioGroup::UpdateButtons() {
    int n = FItems->Count();
    while (static_cast<int>(FButtons.size()) < n) {
        auto* b = new TGroupButton(this);
        // Hidden until ArrangeButtons has given it a place.
        b->SetVisible(false);
        b->SetEnabled(Enabled());
        b->SetParentShowHint(false);
        b->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
        b->SetParent(this);
        FButtons.push_back(b);
    }
    while (static_cast<int>(FButtons.size()) > n) {
        TRadioButton* b = FButtons.back();
        // Leaves the list before it is freed, so FButtons never holds a deleted button.
        FButtons.pop_back();
        b->SetParent(nullptr);  // out of the child list before it goes
        b->Free();
    }
    FUpdating = true;
    for (int i = 0; i < n; ++i) {
        TRadioButton* b = FButtons[static_cast<size_t>(i)];
        b->SetCaption(FItems->Get(i));
        b->SetChecked(i == FItemIndex);
    }
    FUpdating = false;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ArrangeButtons() {
    int n = static_cast<int>(FButtons.size());
    if (n == 0) return;
    int tm = mirvane::FontHeightOf(Font());
    // Rounded up, and filled column by column: five items in two columns give three rows, and item
    // 3 starts the second column.
    int perCol = (n + FColumns - 1) / FColumns;
    int buttonWidth = (Width() - 10) / FColumns;
    int room = Height() - tm - 5;
    int buttonHeight = room / perCol;
    // Half of the height left over from the division goes above the rows. With height 107 and a
    // font height of 13 the room is 89; three rows take 29 each, 2 remain, and the margin is 14 +
    // 1 = 15.
    int topMargin = tm + 1 + (room % perCol) / 2;
    for (int i = 0; i < n; ++i) {
        TRadioButton* b = FButtons[static_cast<size_t>(i)];
        b->SetBounds((i / perCol) * buttonWidth + 8, (i % perCol) * buttonHeight + topMargin, buttonWidth,
                     buttonHeight);
        b->SetVisible(true);
    }
}

void TCustomRadioGroup::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_ENABLEDCHANGED:
        for (TRadioButton* b : FButtons) b->SetEnabled(Enabled());
        break;
    case CM_FONTCHANGED:
        // The base class handles the change first; the rows are then placed again, as the font's
        // height sets their top margin and room.
        TCustomGroupBox::WndProc(Message);
        ArrangeButtons();
        return;
    default:
        break;
    }
    TCustomGroupBox::WndProc(Message);
}

void TCustomRadioGroup::Resize() {
    // The buttons are placed before the base class's Resize runs, so code called from there finds
    // the new layout.
    ArrangeButtons();
    TCustomGroupBox::Resize();
}
