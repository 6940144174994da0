// The class library's controls: TControl, TWinControl, TGraphicControl and
// TCustomControl, over the windows of win/Window.h.
//
// A windowed control's handle is made on demand; its window procedure is
// one shared function that finds the control by handle (the object-instance
// thunk as a handle-to-object map), so a hook installed with
// SetWindowLongPtr(GWLP_WNDPROC) sees every message first. Messages reach
// the control's WindowProc (replaceable, like the class library's), then
// WndProc, Dispatch and DefaultHandler, which calls the previous window
// procedure. A handler may destroy the control it runs for: the dispatch
// code checks that the control still lives before it goes on.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "win/Window.h"

class TWinControl;
class TControl;
class TPopupMenu;
class TMainMenu;
class TCustomForm;
namespace mirvane {
struct ControlAccess;
struct DragAccess;
}

// ---------------------------------------------------------------------------
// Messages

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;

    WORD WParamLo() const { return LOWORD(WParam); }
    WORD WParamHi() const { return HIWORD(WParam); }
    WORD LParamLo() const { return LOWORD(static_cast<DWORD_PTR>(LParam)); }
    WORD LParamHi() const { return HIWORD(static_cast<DWORD_PTR>(LParam)); }
};
using TWndMethod = std::function<void(TMessage& Message)>;

// The class library's own messages.
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_GOTFOCUS = CM_BASE + 2;
constexpr UINT CM_LOSTFOCUS = CM_BASE + 3;
constexpr UINT CM_CANCELMODE = CM_BASE + 4;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_HITTEST = CM_BASE + 10;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 11;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_BUTTONPRESSED = CM_BASE + 24;
constexpr UINT CM_SHOWINGCHANGED = CM_BASE + 25;
constexpr UINT CM_ENTER = CM_BASE + 26;
constexpr UINT CM_EXIT = CM_BASE + 27;
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 30;
constexpr UINT CM_RELEASE = CM_BASE + 33;
constexpr UINT CM_SHOWHINTCHANGED = CM_BASE + 34;
constexpr UINT CM_PARENTSHOWHINTCHANGED = CM_BASE + 35;
constexpr UINT CM_TABSTOPCHANGED = CM_BASE + 40;
constexpr UINT CM_CHILDKEY = CM_BASE + 46;
constexpr UINT CM_HINTSHOW = CM_BASE + 48;
constexpr UINT CM_RECREATEWND = CM_BASE + 51;
constexpr UINT CM_INVALIDATE = CM_BASE + 52;
constexpr UINT CM_CHANGED = CM_BASE + 55;
// Messages a parent reflects back to the control that sent them.
constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_NOTIFY = CN_BASE + WM_NOTIFY;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;
constexpr UINT CN_HSCROLL = CN_BASE + WM_HSCROLL;
constexpr UINT CN_VSCROLL = CN_BASE + WM_VSCROLL;
constexpr UINT CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// ---------------------------------------------------------------------------
// Types

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = mirvane::SetOf<TAnchorKind>;
enum TShiftStateItem { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = mirvane::SetOf<TShiftStateItem>;
enum TMouseButton { mbLeft, mbRight, mbMiddle };
// Border styles of forms; controls take bsNone and bsSingle.
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderStyle = TFormBorderStyle;
using TCaption = std::string;

enum TControlStyleFlag {
    csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
    csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
    csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector
};
using TControlStyle = mirvane::SetOf<TControlStyleFlag>;
enum TControlStateFlag {
    csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
    csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle
};
using TControlState = mirvane::SetOf<TControlStateFlag>;

using TCursor = SHORT;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSize = -22;
constexpr TCursor crSizeAll = -22;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

// Drag and drop between controls (DragDrop.cpp).
enum TDragMode { dmManual, dmAutomatic };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;

// Shift state from the key flags of a mouse message, and from the key state
// (GetKeyState) with the Alt bit of a key message's data.
TShiftState KeysToShiftState(WORD Keys);
TShiftState KeyDataToShiftState(LPARAM KeyData);

// The parameters a windowed control's window is made with.
struct TCreateParams {
    std::string Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    HWND WndParent = nullptr;
    void* Param = nullptr;
    WNDCLASSA WindowClass{};
    std::string WinClassName;
};

namespace mirvane {
// The menus unit's part in controls, set by that unit: the component of a
// popup menu (for free notification), its automatic popup for a control at
// a screen point (answers whether it popped up), and the shortcuts of popup
// and main menus (answer whether a menu item took the key).
struct MenuHooks {
    TComponent* (*PopupAsComponent)(TPopupMenu* Menu) = nullptr;
    bool (*AutoPopup)(TPopupMenu* Menu, TControl* Control, POINT Screen) = nullptr;
    bool (*PopupShortCut)(TPopupMenu* Menu, WORD Key, TShiftState Shift) = nullptr;
    TComponent* (*MainMenuAsComponent)(TMainMenu* Menu) = nullptr;
    bool (*MainMenuShortCut)(TMainMenu* Menu, WORD Key, TShiftState Shift) = nullptr;
    // The menu bar a form shows for its main menu; the drop-down of its
    // visible entry Index (the user picks from it); the menu's WM_COMMAND.
    std::vector<mirvane::MenuBarItem> (*MainMenuBar)(TMainMenu* Menu) = nullptr;
    void (*MainMenuDrop)(TMainMenu* Menu, int Index, HWND Form) = nullptr;
    bool (*MainMenuCommand)(TMainMenu* Menu, WORD Command) = nullptr;
};
void SetMenuHooks(const MenuHooks& Hooks);
const MenuHooks& GetMenuHooks();

// Called after every immediate repaint (Repaint, Update) with the control
// repainted; a test takes a picture there. Empty: none.
using RepaintHook = std::function<void(TControl* Control)>;
void SetRepaintHook(RepaintHook Hook);

// Creates T and runs its AfterConstruction, so that virtual operations
// called there reach T (a C++ base constructor cannot call them).
template <typename T, typename... Args>
T* Make(Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    try {
        object->AfterConstruction();
    } catch (...) {
        object->Free();
        throw;
    }
    return object;
}

// The control (windowed) behind a handle, or null.
TWinControl* FindControl(HWND Handle);

// Sets a windowed control's own scroll bar (SB_VERT or SB_HORZ): range,
// page and position; a bar the page covers hides (is disabled with
// DisableNoScroll). Nothing happens before the control has a window.
void SetScrollBar(TWinControl* Control, int Bar, int Min, int Max, int Page, int Pos,
                  bool DisableNoScroll = false);
// The position a WM_VSCROLL / WM_HSCROLL request asks the control's bar
// for: a line steps by Line, a page by the bar's page, the thumb gives its
// (32-bit) track position; the bar's own position for SB_ENDSCROLL. The
// result lies within the bar's range.
int ScrollRequestPos(HWND Handle, int Bar, WPARAM WParam, int Line = 1);
}  // namespace mirvane

// Same as mirvane::FindControl, under the class library's name.
TWinControl* FindControl(HWND Handle);

// ---------------------------------------------------------------------------
// A canvas over a control's client area, made on demand from GetDC.

class TControlCanvas : public TCanvas {
public:
    TControlCanvas() = default;
    ~TControlCanvas() override;
    TControl* Control() const { return FControl; }
    void SetControl(TControl* Value);
    // Gives back the DC made on demand (a paint's DC is the painter's).
    void FreeHandle();

protected:
    void CreateHandle() override;

private:
    TControl* FControl = nullptr;
    HDC FDeviceContext = nullptr;
    HWND FWindowHandle = nullptr;
};

// ---------------------------------------------------------------------------
// TControl

class TControl : public TComponent {
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    // Construction and destruction hooks: AfterConstruction runs once the
    // object is complete (mirvane::Make, Application->CreateForm, or at the
    // latest when a handle or a show needs it); BeforeDestruction runs at
    // the start of Free, before any destructor, and for children and owned
    // controls that this platform frees.
    void AfterConstruction() override;
    void BeforeDestruction() override;
    // BeforeDestruction (once), then delete. Null-safe through FreeAndNil.
    void Free();
    bool Constructed() const { return FConstructed; }

    // Messages
    TWndMethod WindowProc;  // starts as WndProc; replace to hook the control
    LRESULT Perform(UINT Msg, WPARAM WParam, LPARAM LParam);
    virtual void WndProc(TMessage& Message);
    // Routes a message to the handler of its number (the class library's
    // message methods); unknown ones go to DefaultHandler.
    virtual void Dispatch(TMessage& Message);
    virtual void DefaultHandler(TMessage& Message);

    // Geometry, in the parent's client coordinates.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return TRect(FLeft, FTop, FLeft + FWidth, FTop + FHeight); }
    void SetBoundsRect(const TRect& R) { SetBounds(R.left, R.top, R.Width(), R.Height()); }
    virtual TRect GetClientRect();
    TRect ClientRect() { return GetClientRect(); }
    int ClientWidth() { return GetClientRect().Width(); }
    int ClientHeight() { return GetClientRect().Height(); }
    void SetClientWidth(int Value);
    void SetClientHeight(int Value);
    virtual void SetClientSize(int W, int H);
    // The screen position of the client area's top-left corner.
    virtual TPoint ClientOrigin();
    TPoint ClientToScreen(const TPoint& Point);
    TPoint ScreenToClient(const TPoint& Point);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors Anchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);

    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    bool HasParent() const { return FParent != nullptr; }

    bool Visible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show();
    void Hide() { SetVisible(false); }
    bool Enabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    // Caption and Text are one value; setting it to what it already is
    // does nothing (no CM_TEXTCHANGED, so no OnChange).
    std::string Caption() { return GetText(); }
    void SetCaption(const std::string& Value) { SetText(Value); }
    std::string Text() { return GetText(); }
    void SetText(const std::string& Value);
    virtual std::string GetText();
    int GetTextLen() { return static_cast<int>(GetText().size()); }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    TFont* Font() const { return FFont.get(); }
    void SetFont(TFont* Value) { FFont->Assign(Value); }
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    bool ParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value);
    TPopupMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(TPopupMenu* Value);

    TControlStyle ControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }
    TControlState ControlState() const { return FControlState; }
    void SetControlState(TControlState Value) { FControlState = Value; }

    // Z order among the siblings; a graphic control stays below windows.
    void BringToFront() { SetZOrder(true); }
    void SendToBack() { SetZOrder(false); }
    virtual void SetZOrder(bool TopMost);
    // Marks the control for painting (it comes when the queue is idle).
    virtual void Invalidate();
    // Paints what is invalid now.
    virtual void Update();
    // Invalidate and Update: paints at once.
    virtual void Repaint();
    void Refresh() { Repaint(); }
    // Visible and every parent visible (and shown).
    virtual bool IsVisibleNow() const;

    virtual void Click();
    virtual void DblClick();

    // Drag and drop. Automatic: a left press starts a drag that begins once
    // the mouse moves past the drag threshold. While it runs the mouse is
    // captured; each control under the pointer is asked through DragOver
    // (X, Y its client point) whether it takes the source, the release
    // drops on the last one that did (DragDrop), and the source hears
    // EndDrag with the target or nil. A release before the threshold is a
    // plain click; a right press or a lost capture cancels.
    TDragMode DragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // Threshold < 0: the system's drag distance.
    void BeginDrag(bool Immediate, int Threshold = -1);
    void EndDrag(bool Drop);
    bool Dragging() const;
    virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
    virtual void DragDrop(TObject* Source, int X, int Y);
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnResize;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void Resize();
    virtual void DoEndDrag(TObject* Target, int X, int Y);
    virtual void SetTextBuf(const std::string& Value);
    virtual void Changed();
    // The window (own or parent's) that shows this control.
    virtual HWND GetDeviceWindow();
    // Font and colour change notifications.
    void FontChanged(TObject* Sender);
    virtual void RequestAlign();
    void SendCancelMode(TControl* Sender);
    // True while this control still exists (a handler may have freed it).
    std::weak_ptr<bool> AliveToken() const { return FAlive; }
    void UpdateBoundsRect(const TRect& R);

    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;  // a graphic control's caption; a window keeps its own

private:
    friend class TWinControl;
    friend class TControlCanvas;
    friend struct mirvane::ControlAccess;
    friend struct mirvane::DragAccess;
    void UpdateAnchorRules();
    void HandleMouseMessage(TMessage& Message);
    void HandleContextMenu(TMessage& Message);
    void ApplyParentFont();
    void ApplyParentColor();

    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
    bool FConstructed = false;
    bool FBeforeDestructionDone = false;
    TWinControl* FParent = nullptr;
    int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // Distances kept for right and bottom anchors (from the parent's
    // client size at the time the anchors or bounds were set).
    int FAnchorRight = 0, FAnchorBottom = 0;
    bool FAnchorsValid = false;
    TColor FColor = clWindow;
    bool FParentColor = true;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    TCursor FCursor = crDefault;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TPopupMenu* FPopupMenu = nullptr;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    TControlState FControlState;
    bool FInResize = false;
    TDragMode FDragMode = dmManual;
};

// ---------------------------------------------------------------------------
// TWinControl

class TWinControl : public TControl {
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;

    void BeforeDestruction() override;

    HWND Handle();
    bool HandleAllocated() const { return FHandle != nullptr; }
    void HandleNeeded();
    // Destroys and remakes the window (style changes).
    void RecreateWnd();
    // The window the control's window is made inside when it has no parent
    // control (a form parented into a foreign window).
    HWND ParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value);

    // Children: the graphic controls first, then the windowed ones, each in
    // Z order from the back (as the class library lists them).
    int ControlCount() const { return static_cast<int>(FControls.size() + FWinControls.size()); }
    TControl* Controls(int Index) const;
    void InsertControl(TControl* AControl);
    void RemoveControl(TControl* AControl);
    bool ContainsControl(TControl* Control);
    // The child control (graphic or windowed, visible and enabled unless
    // AllowDisabled) under a client point.
    TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled);
    void Broadcast(TMessage& Message);
    void NotifyControls(UINT Msg);

    // Layout of aligned and anchored children.
    void DisableAlign();
    void EnableAlign();
    bool AlignDisabled() const { return FAlignLevel > 0; }
    void Realign();
    void ReAlign() { Realign(); }

    // Focus
    virtual bool CanFocus();
    virtual bool Focused();
    virtual void SetFocus();
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    int TabOrder() const;
    void SetTabOrder(int Value);
    // Windowed children in tab order, depth first.
    void GetTabOrderList(std::vector<TWinControl*>& List);
    // The next (or previous) control that can take the focus after
    // CurControl within this control; null when none.
    TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                                 bool CheckParent);
    void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
    bool Showing() const { return FShowing; }

    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    TRect GetClientRect() override;
    TPoint ClientOrigin() override;
    void SetParent(TWinControl* AParent) override;
    void SetZOrder(bool TopMost) override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;
    void DefaultHandler(TMessage& Message) override;
    std::string GetText() override;
    void SetEnabled(bool Value) override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

protected:
    void WndProc(TMessage& Message) override;
    void Dispatch(TMessage& Message) override;
    virtual void CreateParams(TCreateParams& Params);
    virtual void CreateWnd();
    virtual void CreateWindowHandle(const TCreateParams& Params);
    virtual void CreateHandle();
    virtual void DestroyWnd();
    virtual void DestroyWindowHandle();
    void DestroyHandle();
    // The client area the aligned children share.
    virtual void AdjustClientRect(TRect& Rect);
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    // Paints the window: background, Paint of a custom control, then the
    // graphic children.
    virtual void PaintWindow(HDC DC);
    void PaintHandler(TMessage& Message);
    void PaintControls(HDC DC, TControl* First);
    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(WORD& Key, TShiftState Shift);
    virtual void KeyPress(char& Key);
    virtual void KeyUp(WORD& Key, TShiftState Shift);
    // The key handling steps: the form's preview, then the control's own
    // handler; answer true when the key was used up.
    bool DoKeyDown(TMessage& Message);
    bool DoKeyPress(TMessage& Message);
    bool DoKeyUp(TMessage& Message);
    void RequestAlign() override;
    HWND GetDeviceWindow() override;
    void SetTextBuf(const std::string& Value) override;
    virtual void UpdateShowing();
    void UpdateControlState();
    // The previous window procedure (that of the window class).
    WNDPROC DefWndProc() const { return FDefWndProc; }
    // A popup menu along the parents or the form's menus took the key.
    bool IsMenuKey(TMessage& Message);
    void AlignControl(TControl* AControl);

    HWND FHandle = nullptr;
    // True while CreateParams runs only to learn the frame (GetClientRect
    // without a window): no parent handle may be made then.
    bool FFrameQuery = false;

private:
    friend class TControl;
    friend class TCustomForm;
    friend struct mirvane::ControlAccess;
    void Insert(TControl* AControl);
    void Remove(TControl* AControl);
    void CreateParamsForFrame(TCreateParams& Params);
    void UpdateBounds();
    void HandleKeyMessage(TMessage& Message);
    void HandleFocusMessage(TMessage& Message);
    void PaintChildrenAndSelf();

    std::vector<TControl*> FControls;     // graphic children, back to front
    std::vector<TWinControl*> FWinControls;  // windowed children, back to front
    std::vector<TWinControl*> FTabList;   // windowed children in tab order
    HWND FParentWindow = nullptr;
    WNDPROC FDefWndProc = nullptr;
    int FAlignLevel = 0;
    bool FTabStop = false;
    bool FShowing = false;
    bool FInAlign = false;
};

// ---------------------------------------------------------------------------
// Controls that paint themselves on a canvas.

class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void WndProc(TMessage& Message) override;
    virtual void Paint();

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

class TCustomControl : public TWinControl {
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;
    TCanvas* Canvas() const { return FCanvas.get(); }

protected:
    void WndProc(TMessage& Message) override;
    void PaintWindow(HDC DC) override;
    virtual void Paint();

private:
    std::unique_ptr<TControlCanvas> FCanvas;
};

// The small window that shows a control's hint near the pointer: a popup
// of class "THintWindow" shown topmost without activation.
class THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);
    // Shows AHint (its caption) over Rect, in screen coordinates.
    virtual void ActivateHint(const TRect& Rect, const std::string& AHint);
    // The rectangle at the origin that AHint needs, margins and border
    // included, its lines broken at blanks so that it is at most MaxWidth
    // wide (a word wider than that stays whole on its own line).
    virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Paint() override;
    void WndProc(TMessage& Message) override;
};

// A hint "short|long": the short part (all of it without a bar) shows in
// the hint window.
std::string GetShortHint(const std::string& Hint);

// The control that has the mouse captured through the class library (a
// graphic control's capture goes to its parent window), or null.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);

// The control at a screen point: the class library's control of the window
// there (or of its nearest parent window that is one), or a graphic child
// of it at that point (disabled ones too when AllowDisabled). Null: none.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);

namespace mirvane {
// The control under the pointer as last checked, or null.
TControl* MouseControl();
// Checks which control is under the pointer and, when it changed, sends
// CM_MOUSELEAVE to the one left and CM_MOUSEENTER to the one entered; while
// the mouse is captured only the capturing control hears of it. The
// application runs it after each mouse move and when idle.
void UpdateMouseControl();
}  // namespace mirvane
