// The class library's forms, application and screen.
//
// Modal forms never block: ShowModal shows the form, runs the queue (the
// form's OnShow and whatever it posted), then hands the live form to the
// answer registered for it (mirvane::AddModalAnswer); the answer clicks,
// types or sets ModalResult, and the loop goes on until ModalResult is set.
// A modal form nobody answers raises EModalNotAnswered naming its caption.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Controls.h"

class TMainMenu;
namespace mirvane {
// The entries of a main menu changed: the forms that show it redraw their
// menu bar.
void MainMenuChanged(TMainMenu* Menu);
}  // namespace mirvane

MIRVANE_EXCEPTION_CLASS(EInvalidOperation, Exception);
// A modal form or message dialog came up that nobody had answered. It is
// not handled like other failures: it passes window procedures and
// Application->HandleException on its way to the caller that ran the loop.
MIRVANE_EXCEPTION_CLASS(EModalNotAnswered, Exception);

namespace mirvane {
// Modal forms and file dialogs that were not answered (or left open by
// their answer) since the program started: a script run that met one
// failed, whoever caught the exception.
int UnansweredModals();
void NoteUnansweredModal();
}  // namespace mirvane

namespace mirvane::msg {
inline constexpr const char* SCannotShowModal = "Cannot make a visible window modal";
inline constexpr const char* SCannotFocus =
    "Cannot focus a disabled or invisible window";
inline constexpr const char* SModalNotAnswered = "Modal dialog \"%s\" was not answered";
inline constexpr const char* SModalLeftOpen =
    "Modal dialog \"%s\" is still open after its answer";
}  // namespace mirvane::msg

enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using TBorderIcons = mirvane::SetOf<TBorderIcon>;
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormStateFlag { fsCreating, fsVisible, fsShowing, fsModal, fsActivated };
using TFormState = mirvane::SetOf<TFormStateFlag>;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrAll = 8;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// ---------------------------------------------------------------------------

class TCustomForm : public TWinControl {
public:
    explicit TCustomForm(TComponent* AOwner);
    ~TCustomForm() override;

    // OnCreate runs here; OnDestroy at the start of destruction, after the
    // form is hidden.
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Shows and activates (brings to the front).
    void Show();
    void Hide();
    void SetVisible(bool Value) override;
    // Runs a modal loop (see the top of this file); answers ModalResult.
    virtual TModalResult ShowModal();
    // A modal form sets ModalResult to mrCancel. Otherwise CloseQuery, then
    // OnClose with caHide; caFree releases the form, caMinimize minimises.
    // Closing the main form terminates the application.
    void Close();
    virtual bool CloseQuery();
    // Frees the form once the messages already queued have run.
    void Release();

    TModalResult ModalResult() const { return FModalResult; }
    void SetModalResult(TModalResult Value) { FModalResult = Value; }
    TFormBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TFormBorderStyle Value);
    TBorderIcons BorderIcons() const { return FBorderIcons; }
    void SetBorderIcons(TBorderIcons Value);
    TFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TFormStyle Value);
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value);
    TWindowState WindowState();
    void SetWindowState(TWindowState Value);
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool Value) { FKeyPreview = Value; }
    TFormState FormState() const { return FFormState; }
    TMainMenu* Menu() const { return FMenu; }
    // A top-level form shows the menu's visible entries as its menu bar.
    void SetMenu(TMainMenu* Value);
    // Before the window exists, the menu bar's row counts as frame too.
    TRect GetClientRect() override;

    // The focused control within the form (or the one to focus when the
    // form becomes active).
    TWinControl* ActiveControl() const { return FActiveControl; }
    void SetActiveControl(TWinControl* Control);
    // Focuses Control when the form is active, else remembers it.
    void FocusControl(TWinControl* Control);
    // Called as the focus moves to Control inside the form: runs the exit
    // and enter events along the way; answers false when a handler moved
    // the focus elsewhere.
    virtual bool SetFocusedControl(TWinControl* Control);
    bool Active() const { return FActive; }
    // The form's menu took the key as a shortcut.
    virtual bool IsShortCut(TMessage& Message);
    void SetFocus() override;
    bool CanFocus() override;

    TCanvas* Canvas() const { return FCanvas.get(); }
    TControlCanvas* ControlCanvas() const { return FCanvas.get(); }

    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TNotifyEvent OnPaint;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void WndProc(TMessage& Message) override;
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void PaintWindow(HDC DC) override;
    virtual void Paint();
    // The show and hide steps; overrides run their own steps around them.
    virtual void DoShow();
    virtual void DoHide();
    virtual void DoClose(TCloseAction& Action);
    virtual void DoCreate();
    virtual void DoDestroy();
    virtual void Activate();
    virtual void Deactivate();
    void UpdateShowing() override;
    // Makes the window as the form's settings ask for (styles, topmost).
    void UpdateWindowStyles();
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TApplication;
    friend void mirvane::MainMenuChanged(TMainMenu* Menu);
    void UpdateMenuBar();
    friend class TWinControl;
    void SetActive(bool Value);
    void SetWindowToMonitor();
    void CloseModal();
    void ApplyWindowState();

    std::unique_ptr<TControlCanvas> FCanvas;
    TModalResult FModalResult = mrNone;
    TFormBorderStyle FBorderStyle = bsSizeable;
    TBorderIcons FBorderIcons{biSystemMenu, biMinimize, biMaximize};
    TFormStyle FFormStyle = fsNormal;
    TPosition FPosition = poDesigned;
    TWindowState FWindowState = wsNormal;
    bool FKeyPreview = false;
    TFormState FFormState;
    TMainMenu* FMenu = nullptr;
    TWinControl* FActiveControl = nullptr;
    TWinControl* FFocusedControl = nullptr;
    bool FActive = false;
    bool FReleasePosted = false;
};

class TForm : public TCustomForm {
public:
    explicit TForm(TComponent* AOwner) : TCustomForm(AOwner) {}
};

// The form a control sits on (its outermost form), or null.
TCustomForm* GetParentForm(TControl* Control);
// As GetParentForm; EInvalidOperation when there is none.
TCustomForm* ValidParentForm(TControl* Control);

// ---------------------------------------------------------------------------

using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TExceptionEvent = std::function<void(TObject* Sender, Exception* E)>;

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    // A hidden window of its own (the owner of the application's dialogs).
    HWND Handle();
    // Creates T as the application's component, makes the first one the
    // main form.
    template <typename T>
    void CreateForm(T*& Reference) {
        Reference = mirvane::Make<T>(this);
        if (FMainForm == nullptr) FMainForm = Reference;
    }
    TCustomForm* MainForm() const { return FMainForm; }
    void SetMainForm(TCustomForm* Value) { FMainForm = Value; }
    // Runs queued messages until the queue is empty (paints and due timers
    // included); WM_QUIT sets Terminated.
    void ProcessMessages();
    // One message, or idle processing and a wait when there is none.
    void HandleMessage();
    // Shows the main form and runs the message loop until Terminate (or the
    // main form closes).
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    // Clears Terminated (a host running several scripts in one process).
    void ResetTerminated() { FTerminated = false; }
    // The failure's report: OnException when set, else the error box.
    void HandleException(TObject* Sender);
    void ShowException(Exception* E);
    // Win32's MessageBox through the scripted-dialog path.
    int MessageBox(const std::string& Text, const std::string& Caption, UINT Flags);
    bool Active() const { return FActive; }
    // At first the program's name as the class library makes it
    // (ApplicationTitleOf); the caption of the error box among others.
    const std::string& Title() const;
    void SetTitle(const std::string& Value) {
        FTitle = Value;
        FTitleSet = true;
    }
    std::string ExeName() const;
    // Hints: the hint of the control under a resting pointer shows after
    // HintPause ms (HintShortPause when one is already up) and goes after
    // HintHidePause ms, when the pointer leaves the control, on a click or
    // a key. Off: no hint window at all.
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value);
    int HintPause() const { return FHintPause; }
    void SetHintPause(int Value) { FHintPause = Value; }
    int HintShortPause() const { return FHintShortPause; }
    void SetHintShortPause(int Value) { FHintShortPause = Value; }
    int HintHidePause() const { return FHintHidePause; }
    void SetHintHidePause(int Value) { FHintHidePause = Value; }
    void CancelHint();
    // Runs OnIdle; answers Done.
    bool Idle();

    TIdleEvent OnIdle;
    TNotifyEvent OnActivate;
    TNotifyEvent OnDeactivate;
    TExceptionEvent OnException;

    // Internal: the active state of the whole application changed.
    void SetActive(bool Value);
    // Internal: a message from the queue, as the class library's loop
    // handles it (key messages to the control first); true when handled.
    bool ProcessMessage(MSG& Msg);
    // Internal: the hint timer ran out.
    void HintTimerExpired();
    // Internal: back to no hint window and the default pauses (tests).
    void ResetHints();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    HWND FHandle = nullptr;
    TCustomForm* FMainForm = nullptr;
    bool FTerminated = false;
    bool FActive = false;
    bool FShowHint = true;
    // Made from the module's name at the first use: the application object
    // comes before the module tables are there.
    mutable std::string FTitle;
    mutable bool FTitleSet = false;

    enum class HintTimerMode { Show, Hide };
    void HintMouseMessage();
    void ActivateHint(POINT CursorPos);
    void HideHint();
    void SetHintControl(TControl* Control);
    void StartHintTimer(int Delay, HintTimerMode Mode);
    void StopHintTimer();
    int FHintPause = 500;
    int FHintShortPause = 50;
    int FHintHidePause = 2500;
    TControl* FHintControl = nullptr;  // freed: told through Notification
    THintWindow* FHintWindow = nullptr;  // owned as a component
    TRect FHintCursorRect;
    bool FHintActive = false;
    bool FHintTimerRunning = false;
    HintTimerMode FHintTimerMode = HintTimerMode::Show;
};

// ---------------------------------------------------------------------------

class TScreen : public TComponent {
public:
    explicit TScreen(TComponent* AOwner);
    ~TScreen() override;

    int FormCount() const { return static_cast<int>(FForms.size()); }
    TForm* Forms(int Index) const;
    int CustomFormCount() const { return static_cast<int>(FForms.size()); }
    TCustomForm* CustomForms(int Index) const { return FForms.at(static_cast<size_t>(Index)); }
    TForm* ActiveForm() const;
    TCustomForm* ActiveCustomForm() const { return FActiveForm; }
    TWinControl* ActiveControl() const { return FActiveControl; }

    int Width() const;
    int Height() const;
    void SetWidth(int Value);
    void SetHeight(int Value);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);

    // The cursor shown while not crDefault (a busy cursor over the whole
    // application).
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value);
    // The cursor handles by index; the built-in ones (crArrow .. crSize)
    // are the system's and the split and drag cursors the platform's own.
    // Setting an index (a cursor resource) replaces it.
    HCURSOR Cursors(int Index) const;
    void SetCursors(int Index, HCURSOR Handle);

    TNotifyEvent OnActiveFormChange;
    TNotifyEvent OnActiveControlChange;

    // Internal: forms add and remove themselves; activation reports here.
    void AddForm(TCustomForm* Form);
    void RemoveForm(TCustomForm* Form);
    void SetActiveForm(TCustomForm* Form);
    void SetActiveControl(TWinControl* Control);

private:
    std::vector<TCustomForm*> FForms;  // in creation order
    TCustomForm* FActiveForm = nullptr;
    TWinControl* FActiveControl = nullptr;
    TCursor FCursor = crDefault;
    int FPixelsPerInch = 96;
    std::vector<std::pair<int, HCURSOR>> FCursors;
};

// The one application and screen of the process (libplatform's).
extern TApplication* Application;
extern TScreen* Screen;

namespace mirvane {
// Runs Call at the edge of an event handler or window procedure, where no
// failure may pass: it goes to Application->HandleException(Sender) and ends
// there. An unanswered modal dialog goes on up, so the loop that ran it (a
// test) fails instead. With Alive, Sender is reported only while Alive has
// not expired (the handler may have freed it).
template <typename TCall>
void CallAtEdge(TObject* Sender, TCall&& Call) {
    try {
        std::forward<TCall>(Call)();
    } catch (EModalNotAnswered&) {
        throw;
    } catch (...) {
        Application->HandleException(Sender);
    }
}
template <typename TCall>
void CallAtEdge(TObject* Sender, const std::weak_ptr<bool>& Alive, TCall&& Call) {
    try {
        std::forward<TCall>(Call)();
    } catch (EModalNotAnswered&) {
        throw;
    } catch (...) {
        Application->HandleException(Alive.expired() ? nullptr : Sender);
    }
}
}  // namespace mirvane

// ---------------------------------------------------------------------------
// Answers for modal forms and dialogs

namespace mirvane {

// A modal form waiting for its answer.
using ModalAnswer = std::function<void(TCustomForm* Form)>;

// Queues an answer for the next modal form whose caption equals Caption
// (any form when empty). Answers are used once, oldest first. Answers the
// entry's id.
int AddModalAnswer(const std::string& Caption, ModalAnswer Answer);
void RemoveModalAnswer(int Id);
void ClearModalAnswers();
int PendingModalAnswers();
// Every modal form shown, by caption, in order (a test checks what came).
const std::vector<std::string>& ModalLog();
void ClearModalLog();

// Resets the application and screen state between tests: closes and frees
// every form, clears answers (every unit's that registered a reset hook),
// the queue and the input state.
void ResetApplication();

// The title the class library gives an application from its module's file
// name: the name without folder, cut at its first '.', the letters after
// the first in lower case ("C:\CBUILDER3\BIN\BCB.EXE" is "Bcb").
std::string ApplicationTitleOf(const std::string& ModuleFileName);
// Units above this one (menus, file dialogs) keep scripted state of their
// own; they register how to clear it here, so the reset reaches it without
// this unit knowing them. Hooks run in registration order, after the forms
// are freed.
void AddResetHook(std::function<void()> Hook);

}  // namespace mirvane
