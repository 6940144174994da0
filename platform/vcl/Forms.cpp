// Forms, the application and the screen; modal loops with scripted answers.
#include "vcl/Forms.h"

#include <algorithm>
#include <atomic>
#include <deque>

#include "vcl/Dialogs.h"
#include "vcl/Threads.h"
#include "win/Resources.h"

namespace mirvane {
namespace {
std::atomic<int> gUnansweredModals{0};
}  // namespace
int UnansweredModals() { return gUnansweredModals.load(); }
void NoteUnansweredModal() { gUnansweredModals.fetch_add(1); }
}  // namespace mirvane

namespace {

struct AnswerEntry {
    int id;
    std::string caption;
    mirvane::ModalAnswer answer;
};

std::deque<AnswerEntry>& Answers() {
    static auto* list = new std::deque<AnswerEntry>();
    return *list;
}
int gNextAnswerId = 1;

std::vector<std::string>& Log() {
    static auto* log = new std::vector<std::string>();
    return *log;
}

std::vector<std::function<void()>>& ResetHooks() {
    static auto* hooks = new std::vector<std::function<void()>>();
    return *hooks;
}

bool TakeAnswer(const std::string& caption, mirvane::ModalAnswer& out) {
    auto& list = Answers();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->caption.empty() || it->caption == caption) {
            out = std::move(it->answer);
            list.erase(it);
            return true;
        }
    return false;
}

constexpr UINT_PTR kHintTimer = 1;

LRESULT AppWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_ACTIVATEAPP && Application != nullptr) {
        Application->SetActive(wParam != 0);
        return 0;
    }
    if (msg == WM_TIMER && wParam == kHintTimer && Application != nullptr) {
        Application->HintTimerExpired();
        return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace

TApplication* Application = nullptr;
TScreen* Screen = nullptr;

namespace {
struct GlobalObjects {
    GlobalObjects() {
        Application = new TApplication(nullptr);
        Screen = new TScreen(nullptr);
    }
};
GlobalObjects gGlobals;
}  // namespace

// ---------------------------------------------------------------------------
// Answers

int mirvane::AddModalAnswer(const std::string& Caption, ModalAnswer Answer) {
    int id = gNextAnswerId++;
    Answers().push_back(AnswerEntry{id, Caption, std::move(Answer)});
    return id;
}

void mirvane::RemoveModalAnswer(int Id) {
    auto& list = Answers();
    list.erase(std::remove_if(list.begin(), list.end(), [Id](const AnswerEntry& e) { return e.id == Id; }),
               list.end());
}

void mirvane::ClearModalAnswers() { Answers().clear(); }
int mirvane::PendingModalAnswers() { return static_cast<int>(Answers().size()); }
const std::vector<std::string>& mirvane::ModalLog() { return Log(); }
void mirvane::ClearModalLog() { Log().clear(); }

void mirvane::AddResetHook(std::function<void()> Hook) { ResetHooks().push_back(std::move(Hook)); }

void mirvane::ResetApplication() {
    Application->ResetHints();
    for (int round = 0; round < 4 && Screen->CustomFormCount() > 0; ++round) {
        std::vector<TCustomForm*> forms;
        for (int i = 0; i < Screen->CustomFormCount(); ++i) forms.push_back(Screen->CustomForms(i));
        for (TCustomForm* f : forms) {
            bool still = false;
            for (int i = 0; i < Screen->CustomFormCount(); ++i) still |= Screen->CustomForms(i) == f;
            if (still && f->Parent() == nullptr) f->Free();
        }
    }
    Application->SetMainForm(nullptr);
    Application->ResetTerminated();
    Application->OnIdle = nullptr;
    Application->OnException = nullptr;
    Application->OnActivate = nullptr;
    Application->OnDeactivate = nullptr;
    Screen->OnActiveFormChange = nullptr;
    Screen->OnActiveControlChange = nullptr;
    Screen->SetCursor(crDefault);
    ClearModalAnswers();
    ClearModalLog();
    for (auto& hook : ResetHooks()) hook();
    HWND app = Application->Handle();
    std::vector<HWND> others;
    EnumWindows([&](HWND h) {
        if (h != app) others.push_back(h);
        return TRUE;
    });
    for (HWND h : others) DestroyWindow(h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    ResetInputState();
}

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TControlCanvas>()) {
    FCanvas->SetControl(this);
    FVisible = false;
    SetControlStyle(TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(0, 0, 320, 240);
    SetParentColor(false);
    SetColor(clBtnFace);
    SetParentFont(false);
    FFormState.Include(fsCreating);
    Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
    if (!(ComponentState() & csDestroying)) Destroying();
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    Screen->RemoveForm(this);
    FCanvas->SetControl(nullptr);
}

void TCustomForm::AfterConstruction() {
    TWinControl::AfterConstruction();
    FFormState.Exclude(fsCreating);
    DoCreate();
}

void TCustomForm::BeforeDestruction() {
    Destroying();
    TWinControl::BeforeDestruction();
    if (FVisible) {
        try {
            Hide();
        } catch (EModalNotAnswered&) {
            throw;
        } catch (...) {
        }
    }
    DoDestroy();
}

void TCustomForm::DoCreate() {
    if (OnCreate) OnCreate(this);
}
void TCustomForm::DoDestroy() {
    if (OnDestroy) OnDestroy(this);
}
void TCustomForm::DoShow() {
    if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
    if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& Action) {
    if (OnClose) OnClose(this, Action);
}
void TCustomForm::Activate() {
    if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
    if (OnDeactivate) OnDeactivate(this);
}
void TCustomForm::Paint() {
    if (OnPaint) OnPaint(this);
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::SetVisible(bool Value) {
    if (!Constructed()) AfterConstruction();
    if (FVisible == Value) return;
    TWinControl::SetVisible(Value);
}

void TCustomForm::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    if (Parent() == nullptr && ParentWindow() == nullptr) {
        Params.WndParent = FFrameQuery ? nullptr : Application->Handle();
        Params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
    }
    Params.WindowClass.style = CS_DBLCLKS;
    bool topLevel = Parent() == nullptr && ParentWindow() == nullptr;
    if (FFormStyle == fsStayOnTop && topLevel) Params.ExStyle |= WS_EX_TOPMOST;
    switch (FBorderStyle) {
    case bsNone:
        if (topLevel) Params.Style |= WS_POPUP;
        break;
    case bsSingle:
    case bsToolWindow: Params.Style |= WS_CAPTION | WS_BORDER; break;
    case bsSizeable:
    case bsSizeToolWin: Params.Style |= WS_CAPTION | WS_THICKFRAME; break;
    case bsDialog:
        Params.Style |= WS_POPUP | WS_CAPTION;
        Params.ExStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
        break;
    }
    if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) Params.ExStyle |= WS_EX_TOOLWINDOW;
    if (FBorderStyle != bsNone) {
        if (FBorderIcons.Contains(biSystemMenu)) Params.Style |= WS_SYSMENU;
        if (FBorderStyle != bsDialog && FBorderStyle != bsToolWindow && FBorderStyle != bsSizeToolWin) {
            if (FBorderIcons.Contains(biMinimize)) Params.Style |= WS_MINIMIZEBOX;
            if (FBorderIcons.Contains(biMaximize)) Params.Style |= WS_MAXIMIZEBOX;
        }
        if (FBorderStyle == bsDialog && FBorderIcons.Contains(biHelp)) Params.ExStyle |= WS_EX_CONTEXTHELP;
    }
}

void TCustomForm::CreateWnd() {
    TWinControl::CreateWnd();
    UpdateMenuBar();
    if (FWindowState != wsNormal) ApplyWindowState();
}

void TCustomForm::SetMenu(TMainMenu* Value) {
    if (FMenu == Value) return;
    const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
    if (FMenu != nullptr && hooks.MainMenuAsComponent != nullptr)
        hooks.MainMenuAsComponent(FMenu)->RemoveFreeNotification(this);
    FMenu = Value;
    if (Value != nullptr && hooks.MainMenuAsComponent != nullptr) hooks.MainMenuAsComponent(Value)->FreeNotification(this);
    UpdateMenuBar();
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
    if (Operation == opRemove && FMenu != nullptr && hooks.MainMenuAsComponent != nullptr &&
        hooks.MainMenuAsComponent(FMenu) == AComponent) {
        FMenu = nullptr;
        if ((ComponentState() & csDestroying) == 0) UpdateMenuBar();
    }
}

TRect TCustomForm::GetClientRect() {
    TRect r = TWinControl::GetClientRect();
    if (HandleAllocated() || FMenu == nullptr || Parent() != nullptr || ParentWindow() != nullptr) return r;
    const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
    if (hooks.MainMenuBar != nullptr && !hooks.MainMenuBar(FMenu).empty())
        r.bottom = std::max(r.top, r.bottom - GetSystemMetrics(SM_CYMENU));
    return r;
}

void TCustomForm::UpdateMenuBar() {
    // A form inside another control has no frame of its own to show it in.
    if (!HandleAllocated() || Parent() != nullptr || ParentWindow() != nullptr) return;
    const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
    std::vector<mirvane::MenuBarItem> items;
    if (FMenu != nullptr && hooks.MainMenuBar != nullptr) items = hooks.MainMenuBar(FMenu);
    mirvane::SetMenuBar(Handle(), items);
}

void mirvane::MainMenuChanged(TMainMenu* Menu) {
    if (Screen == nullptr || Menu == nullptr) return;
    for (int i = 0; i < Screen->CustomFormCount(); ++i) {
        TCustomForm* form = Screen->CustomForms(i);
        if (form->Menu() == Menu) form->UpdateMenuBar();
    }
}

void TCustomForm::UpdateWindowStyles() {
    if (!HandleAllocated()) return;
    TCreateParams params;
    CreateParams(params);
    HWND h = Handle();
    SetWindowLongA(h, GWL_STYLE, static_cast<LONG>(params.Style | (FVisible ? WS_VISIBLE : 0)));
    SetWindowLongA(h, GWL_EXSTYLE, static_cast<LONG>(params.ExStyle));
    SetWindowPos(h, (params.ExStyle & WS_EX_TOPMOST) ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    UpdateWindowStyles();
}

void TCustomForm::SetBorderIcons(TBorderIcons Value) {
    if (FBorderIcons == Value) return;
    FBorderIcons = Value;
    UpdateWindowStyles();
}

void TCustomForm::SetFormStyle(TFormStyle Value) {
    if (FFormStyle == Value) return;
    FFormStyle = Value;
    if (HandleAllocated() && Parent() == nullptr)
        SetWindowPos(Handle(), Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetPosition(TPosition Value) { FPosition = Value; }

TWindowState TCustomForm::WindowState() {
    if (HandleAllocated() && Parent() == nullptr) {
        if (IsIconic(Handle())) return wsMinimized;
        if (IsZoomed(Handle())) return wsMaximized;
        if (FVisible) return wsNormal;
    }
    return FWindowState;
}

void TCustomForm::SetWindowState(TWindowState Value) {
    FWindowState = Value;
    if (HandleAllocated() && FVisible) ApplyWindowState();
}

void TCustomForm::ApplyWindowState() {
    if (!HandleAllocated() || Parent() != nullptr) return;
    static const int commands[] = {SW_RESTORE, SW_MINIMIZE, SW_SHOWMAXIMIZED};
    if (FVisible) ShowWindow(Handle(), commands[FWindowState]);
}

void TCustomForm::SetWindowToMonitor() {
    if (FPosition != poScreenCenter || Parent() != nullptr) return;
    int x = (Screen->Width() - Width()) / 2;
    int y = (Screen->Height() - Height()) / 2;
    SetBounds(std::max(x, 0), std::max(y, 0), Width(), Height());
}

void TCustomForm::UpdateShowing() {
    TWinControl::UpdateShowing();
}

void TCustomForm::WndProc(TMessage& Message) {
    std::weak_ptr<bool> alive = AliveToken();
    switch (Message.Msg) {
    case CM_SHOWINGCHANGED: {
        if (FFormState.Contains(fsShowing)) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
        FFormState.Include(fsShowing);
        struct Clear {
            TCustomForm* f;
            std::weak_ptr<bool> a;
            ~Clear() {
                if (!a.expired()) f->FFormState.Exclude(fsShowing);
            }
        } clear{this, alive};
        if (Showing()) {
            mirvane::CallAtEdge(this, [this] { DoShow(); });
            if (alive.expired()) return;
            if (Parent() != nullptr) {
                TWinControl::WndProc(Message);
                return;
            }
            SetWindowToMonitor();
            if (FWindowState == wsMaximized) ShowWindow(Handle(), SW_SHOWMAXIMIZED);
            else if (FWindowState == wsMinimized) ShowWindow(Handle(), SW_SHOWMINIMIZED);
            else ShowWindow(Handle(), SW_SHOWNORMAL);
        } else {
            mirvane::CallAtEdge(this, [this] { DoHide(); });
            if (alive.expired()) return;
            if (Parent() != nullptr) {
                TWinControl::WndProc(Message);
                return;
            }
            ShowWindow(Handle(), SW_HIDE);
        }
        return;
    }
    case WM_ACTIVATE:
        SetActive(LOWORD(Message.WParam) != WA_INACTIVE);
        return;
    case WM_INITMENUPOPUP: {
        // An entry of the menu bar dropped down.
        const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
        if (Message.WParam == 0 && FMenu != nullptr && hooks.MainMenuDrop != nullptr) {
            hooks.MainMenuDrop(FMenu, LOWORD(static_cast<DWORD_PTR>(Message.LParam)), Handle());
            return;
        }
        break;
    }
    case WM_COMMAND: {
        const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
        if (Message.LParam == 0 && HIWORD(Message.WParam) == 0 && FMenu != nullptr &&
            hooks.MainMenuCommand != nullptr && hooks.MainMenuCommand(FMenu, LOWORD(Message.WParam)))
            return;
        break;
    }
    case CM_ACTIVATE:
        Activate();
        return;
    case CM_DEACTIVATE:
        Deactivate();
        return;
    case WM_CLOSE:
        Close();
        return;
    case WM_SYSCOMMAND:
        if ((Message.WParam & 0xFFF0) == SC_MINIMIZE || (Message.WParam & 0xFFF0) == SC_MAXIMIZE ||
            (Message.WParam & 0xFFF0) == SC_RESTORE) {
            TWinControl::WndProc(Message);
            if (!alive.expired()) FWindowState = WindowState();
            return;
        }
        break;
    case WM_GETDLGCODE:
        Message.Result = 0;
        return;
    case CM_DIALOGKEY:
        if (GetKeyState(VK_MENU) >= 0) {
            WPARAM key = Message.WParam;
            if (key == VK_TAB && GetKeyState(VK_CONTROL) >= 0) {
                SelectNext(FActiveControl, GetKeyState(VK_SHIFT) >= 0, true);
                Message.Result = 1;
                return;
            }
            if (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN) {
                if (FActiveControl != nullptr && FActiveControl->Parent() != nullptr) {
                    FActiveControl->Parent()->SelectNext(FActiveControl, key == VK_RIGHT || key == VK_DOWN, false);
                    Message.Result = 1;
                }
                return;
            }
        }
        break;
    case CM_RELEASE:
        Free();
        return;
    default:
        break;
    }
    TWinControl::WndProc(Message);
}

void TCustomForm::PaintWindow(HDC DC) {
    ControlCanvas()->Lock();
    ControlCanvas()->SetHandle(DC);
    try {
        Paint();
    } catch (...) {
        ControlCanvas()->SetHandle(nullptr);
        ControlCanvas()->Unlock();
        throw;
    }
    ControlCanvas()->SetHandle(nullptr);
    ControlCanvas()->Unlock();
}

bool TCustomForm::IsShortCut(TMessage& Message) {
    const mirvane::MenuHooks& hooks = mirvane::GetMenuHooks();
    if (FMenu == nullptr || hooks.MainMenuShortCut == nullptr) return false;
    return hooks.MainMenuShortCut(FMenu, static_cast<WORD>(Message.WParam), KeyDataToShiftState(Message.LParam));
}

void TCustomForm::SetActive(bool Value) {
    FActive = Value;
    if (Value) {
        if (FActiveControl == nullptr) FActiveControl = FindNextControl(nullptr, true, true, false);
        HWND focus = FActiveControl != nullptr && FActiveControl->CanFocus() ? FActiveControl->Handle() : Handle();
        ::SetFocus(focus);
    }
}

void TCustomForm::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    if (Control != nullptr && (Control == this || GetParentForm(Control) != this || (FVisible && !Control->CanFocus())))
        throw EInvalidOperation(mirvane::msg::SCannotFocus);
    FActiveControl = Control;
    if (FActive) ::SetFocus(Control != nullptr ? Control->Handle() : Handle());
}

void TCustomForm::FocusControl(TWinControl* Control) {
    bool wasActive = FActive;
    SetActiveControl(Control);
    if (!wasActive) SetFocus();
}

void TCustomForm::SetFocus() {
    if (FActive) return;
    if (Parent() != nullptr) {
        TWinControl::SetFocus();
        return;
    }
    if (!(FVisible && Enabled())) throw EInvalidOperation(mirvane::msg::SCannotFocus);
    HWND focus = FActiveControl != nullptr ? FActiveControl->Handle() : Handle();
    ::SetFocus(focus);
}

bool TCustomForm::CanFocus() {
    if (Parent() != nullptr) return TWinControl::CanFocus();
    return FVisible && Enabled();
}

namespace {
int gFocusCount = 0;
bool SendFocusMessage(TWinControl* control, UINT msg) {
    int count = gFocusCount;
    if (control != nullptr) control->Perform(msg, 0, 0);
    return gFocusCount == count;
}
}  // namespace

bool TCustomForm::SetFocusedControl(TWinControl* Control) {
    ++gFocusCount;
    if (Parent() != nullptr) {
        // A form inside a panel: its outer form keeps the focus books.
        if (TCustomForm* outer = GetParentForm(Parent())) {
            FActiveControl = Control != this ? Control : nullptr;
            return outer->SetFocusedControl(Control);
        }
    }
    FActiveControl = Control != this ? Control : nullptr;
    Screen->SetActiveControl(Control);
    Screen->SetActiveForm(this);
    if (Control->ControlState().Contains(csFocusing)) return false;
    TControlState st = Control->ControlState();
    Control->SetControlState(st.Include(csFocusing));
    std::weak_ptr<bool> alive = Control->AliveToken();
    struct Clear {
        TWinControl* c;
        std::weak_ptr<bool> a;
        ~Clear() {
            if (!a.expired()) {
                TControlState s = c->ControlState();
                c->SetControlState(s.Exclude(csFocusing));
            }
        }
    } clear{Control, alive};
    static TCustomForm* focusedForm = nullptr;
    if (focusedForm != nullptr && Screen->CustomFormCount() > 0) {
        bool exists = false;
        for (int i = 0; i < Screen->CustomFormCount(); ++i) exists |= Screen->CustomForms(i) == focusedForm;
        if (!exists) focusedForm = nullptr;
    }
    if (focusedForm != this) {
        if (focusedForm != nullptr) {
            TCustomForm* old = focusedForm;
            focusedForm = nullptr;
            if (!SendFocusMessage(old, CM_DEACTIVATE)) return false;
        }
        focusedForm = this;
        if (!SendFocusMessage(this, CM_ACTIVATE)) return false;
    }
    if (FFocusedControl == nullptr) FFocusedControl = this;
    if (FFocusedControl != Control) {
        while (FFocusedControl != nullptr && !FFocusedControl->ContainsControl(Control)) {
            TWinControl* leaving = FFocusedControl;
            FFocusedControl = FFocusedControl->Parent();
            if (!SendFocusMessage(leaving, CM_EXIT)) return false;
        }
        while (FFocusedControl != Control) {
            TWinControl* temp = Control;
            while (temp->Parent() != FFocusedControl) temp = temp->Parent();
            FFocusedControl = temp;
            if (!SendFocusMessage(temp, CM_ENTER)) return false;
        }
        Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(Control));
    }
    return true;
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::Close() {
    if (FFormState.Contains(fsModal)) {
        FModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    std::weak_ptr<bool> alive = AliveToken();
    DoClose(action);
    if (alive.expired() || action == caNone) return;
    if (Application->MainForm() == this) {
        Application->Terminate();
        if (action == caFree) Release();
        else Hide();
        return;
    }
    switch (action) {
    case caHide: Hide(); break;
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: Release(); break;
    default: break;
    }
}

void TCustomForm::CloseModal() {
    TCloseAction action = caHide;
    if (!CloseQuery()) {
        FModalResult = mrNone;
        return;
    }
    std::weak_ptr<bool> alive = AliveToken();
    DoClose(action);
    if (alive.expired()) return;
    if (action == caNone) FModalResult = mrNone;
    else if (action == caFree) Release();
}

void TCustomForm::Release() {
    if (FReleasePosted) return;
    FReleasePosted = true;
    PostMessageA(Handle(), CM_RELEASE, 0, 0);
}

TModalResult TCustomForm::ShowModal() {
    if (!Constructed()) AfterConstruction();
    if (FVisible || !Enabled() || FFormState.Contains(fsModal))
        throw EInvalidOperation(mirvane::msg::SCannotShowModal);
    std::string caption = Caption();
    Log().push_back(caption);
    if (GetCapture() != nullptr) ReleaseCapture();
    FFormState.Include(fsModal);
    HWND activeBefore = GetActiveWindow();
    std::weak_ptr<bool> alive = AliveToken();
    // Every other window of the application is disabled meanwhile.
    std::vector<HWND> disabled;
    EnumWindows([&](HWND h) {
        if (HandleAllocated() && h == Handle()) return TRUE;
        if (IsWindowVisible(h) && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            disabled.push_back(h);
        }
        return TRUE;
    });
    auto restore = [&] {
        for (HWND h : disabled)
            if (IsWindow(h)) EnableWindow(h, TRUE);
        if (!alive.expired()) {
            if (FVisible) Hide();
            FFormState.Exclude(fsModal);
        }
        if (activeBefore != nullptr && IsWindow(activeBefore)) SetActiveWindow(activeBefore);
    };
    try {
        Show();
        FModalResult = mrNone;
        bool answered = false;
        for (;;) {
            if (alive.expired()) break;
            Application->ProcessMessages();
            if (alive.expired()) break;
            if (Application->Terminated()) FModalResult = mrCancel;
            if (FModalResult != mrNone) {
                CloseModal();
                if (alive.expired() || FModalResult != mrNone) break;
                continue;
            }
            if (mirvane::QueueHasWork()) continue;
            mirvane::ModalAnswer answer;
            if (!TakeAnswer(caption, answer)) {
                mirvane::NoteUnansweredModal();
                throw EModalNotAnswered(Format(answered ? mirvane::msg::SModalLeftOpen : mirvane::msg::SModalNotAnswered,
                                               caption));
            }
            answered = true;
            answer(this);
        }
    } catch (...) {
        restore();
        throw;
    }
    TModalResult result = alive.expired() ? mrCancel : FModalResult;
    restore();
    return result;
}

TCustomForm* GetParentForm(TControl* Control) {
    TControl* c = Control;
    while (c != nullptr && c->Parent() != nullptr) c = c->Parent();
    return dynamic_cast<TCustomForm*>(c);
}

TCustomForm* ValidParentForm(TControl* Control) {
    TCustomForm* form = GetParentForm(Control);
    if (form == nullptr)
        throw EInvalidOperation(Format("Control '%s' has no parent window", Control != nullptr ? Control->Name() : std::string()));
    return form;
}

// ---------------------------------------------------------------------------
// TApplication

std::string mirvane::ApplicationTitleOf(const std::string& ModuleFileName) {
    const size_t slash = ModuleFileName.find_last_of("\\/");
    std::string name = slash == std::string::npos ? ModuleFileName : ModuleFileName.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    if (name.size() > 1) name = name.substr(0, 1) + AnsiLowerCase(name.substr(1));
    return name;
}

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

const std::string& TApplication::Title() const {
    if (!FTitleSet) {
        FTitle = mirvane::ApplicationTitleOf(mirvane::GetModuleFileName(nullptr));
        FTitleSet = true;
    }
    return FTitle;
}

TApplication::~TApplication() {
    if (FHandle != nullptr) DestroyWindow(FHandle);
}

HWND TApplication::Handle() {
    if (FHandle == nullptr || !IsWindow(FHandle)) {
        WNDCLASSA wc{};
        if (!GetClassInfoA(nullptr, "TApplication", &wc)) {
            wc.lpfnWndProc = AppWndProc;
            wc.lpszClassName = "TApplication";
            RegisterClassA(&wc);
        }
        FHandle = CreateWindowExA(0, "TApplication", Title().c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 0,
                                  nullptr, nullptr, nullptr, nullptr);
    }
    return FHandle;
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FMainForm) FMainForm = nullptr;
    if (Operation == opRemove && AComponent == FHintControl) {
        FHintControl = nullptr;
        CancelHint();
    }
    if (Operation == opRemove && AComponent == FHintWindow) FHintWindow = nullptr;
}

bool TApplication::ProcessMessage(MSG& Msg) {
    static bool wakeInstalled = false;
    if (!wakeInstalled) {
        // A queued Synchronize call wakes a loop waiting for messages.
        wakeInstalled = true;
        mirvane::SetWakeMainThread([] { PostMessageA(nullptr, WM_NULL, 0, 0); });
    }
    if (!PeekMessageA(&Msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (Msg.message == WM_QUIT) {
        FTerminated = true;
        return true;
    }
    // A click or a key puts a shown or pending hint away.
    if ((FHintActive && Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) ||
        (Msg.message > WM_MOUSEMOVE && Msg.message <= WM_MOUSELAST) ||
        Msg.message == WM_NCMOUSEMOVE || Msg.message == WM_COMMAND)
        CancelHint();
    // Keys go to the control first (CN_KEYDOWN ...): dialog keys and menus.
    if (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST) {
        HWND target = GetCapture();
        if (target == nullptr) {
            target = Msg.hwnd;
            while (target != nullptr && FindControl(target) == nullptr) target = GetParent(target);
            if (target == nullptr) target = Msg.hwnd;
        }
        if (SendMessageA(target, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0) {
            CheckSynchronize();
            return true;
        }
    }
    TranslateMessage(&Msg);
    DispatchMessageA(&Msg);
    if ((Msg.message == WM_MOUSEMOVE || Msg.message == WM_NCMOUSEMOVE) && mirvane::IsMainThread()) {
        mirvane::UpdateMouseControl();
        if (Msg.message == WM_MOUSEMOVE) HintMouseMessage();
    }
    return true;
}

// ---------------------------------------------------------------------------
// Hints

namespace {
// The control whose hint shows at a point: the first up from the control
// there that shows hints.
TControl* HintControlAt(POINT p) {
    TControl* c = FindDragTarget(TPoint(p), true);
    while (c != nullptr && !c->ShowHint()) c = c->Parent();
    return c;
}
}  // namespace

void TApplication::SetShowHint(bool Value) {
    if (FShowHint == Value) return;
    FShowHint = Value;
    if (!Value) {
        CancelHint();
        if (FHintWindow != nullptr) {
            THintWindow* window = FHintWindow;
            FHintWindow = nullptr;
            window->Free();
        }
    }
}

void TApplication::SetHintControl(TControl* Control) {
    if (FHintControl == Control) return;
    if (FHintControl != nullptr) FHintControl->RemoveFreeNotification(this);
    FHintControl = Control;
    if (Control != nullptr) Control->FreeNotification(this);
}

void TApplication::StartHintTimer(int Delay, HintTimerMode Mode) {
    StopHintTimer();
    FHintTimerMode = Mode;
    FHintTimerRunning = SetTimer(Handle(), kHintTimer, static_cast<UINT>(std::max(Delay, 0)), nullptr) != 0;
}

void TApplication::StopHintTimer() {
    if (!FHintTimerRunning) return;
    FHintTimerRunning = false;
    KillTimer(Handle(), kHintTimer);
}

void TApplication::HintMouseMessage() {
    if (!FShowHint) return;
    POINT p{};
    GetCursorPos(&p);
    TControl* control = HintControlAt(p);
    if (control == nullptr) {
        CancelHint();
        return;
    }
    if (control != FHintControl || !PtInRect(&FHintCursorRect, p))
        StartHintTimer(FHintActive ? FHintShortPause : FHintPause, HintTimerMode::Show);
    SetHintControl(control);
}

void TApplication::HintTimerExpired() {
    StopHintTimer();
    if (FHintTimerMode == HintTimerMode::Show) {
        POINT p{};
        GetCursorPos(&p);
        ActivateHint(p);
    } else {
        CancelHint();
    }
}

void TApplication::ActivateHint(POINT CursorPos) {
    TControl* control = FShowHint ? HintControlAt(CursorPos) : nullptr;
    if (control == nullptr) {
        CancelHint();
        return;
    }
    SetHintControl(control);
    TPoint origin = control->ClientToScreen(TPoint(0, 0));
    FHintCursorRect = TRect(origin.x, origin.y, origin.x + control->Width(), origin.y + control->Height());
    std::string text = GetShortHint(control->Hint());
    if (text.empty()) {
        HideHint();
        FHintActive = false;
        return;
    }
    if (FHintWindow == nullptr) FHintWindow = new THintWindow(this);
    TRect r = FHintWindow->CalcHintRect(Screen->Width(), text);
    // Below the pointer, kept on the screen.
    int x = std::max(0, std::min<int>(CursorPos.x, Screen->Width() - r.Width()));
    int y = CursorPos.y + 16;
    if (y + r.Height() > Screen->Height()) y = std::max(0, static_cast<int>(CursorPos.y) - r.Height());
    FHintWindow->ActivateHint(TRect(x, y, x + r.Width(), y + r.Height()), text);
    FHintActive = true;
    if (FHintHidePause > 0) StartHintTimer(FHintHidePause, HintTimerMode::Hide);
}

void TApplication::HideHint() {
    if (FHintWindow != nullptr && FHintWindow->HandleAllocated() && IsWindowVisible(FHintWindow->Handle()))
        ShowWindow(FHintWindow->Handle(), SW_HIDE);
}

void TApplication::CancelHint() {
    StopHintTimer();
    if (FHintControl == nullptr && !FHintActive) return;
    HideHint();
    SetHintControl(nullptr);
    FHintActive = false;
}

void TApplication::ResetHints() {
    CancelHint();
    if (FHintWindow != nullptr) {
        THintWindow* window = FHintWindow;
        FHintWindow = nullptr;
        window->Free();
    }
    FShowHint = true;
    FHintPause = 500;
    FHintShortPause = 50;
    FHintHidePause = 2500;
}

void TApplication::ProcessMessages() {
    MSG msg;
    for (;;) {
        bool any = ProcessMessage(msg);
        if (mirvane::IsMainThread() && CheckSynchronize()) any = true;
        if (!any) break;
    }
}

bool TApplication::Idle() {
    // The pointer may have left for no window of ours, or a control may
    // have moved under it, without a mouse move.
    if (mirvane::IsMainThread()) {
        mirvane::UpdateMouseControl();
        if (mirvane::MouseControl() == nullptr) CancelHint();
    }
    bool done = true;
    if (OnIdle) OnIdle(this, done);
    if (mirvane::IsMainThread()) CheckSynchronize();
    return done;
}

void TApplication::HandleMessage() {
    MSG msg;
    if (!ProcessMessage(msg)) {
        bool done = Idle();
        if (done && !FTerminated && !mirvane::QueueHasWork()) WaitMessage();
    }
}

void TApplication::Run() {
    if (FMainForm != nullptr) FMainForm->Show();
    while (!FTerminated) {
        mirvane::CallAtEdge(this, [this] { HandleMessage(); });
        if (FMainForm == nullptr) break;
    }
}

void TApplication::Terminate() {
    FTerminated = true;
    PostQuitMessage(0);
}

void TApplication::HandleException(TObject* Sender) {
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    try {
        std::rethrow_exception(current);
    } catch (EModalNotAnswered&) {
        throw;
    } catch (Exception& e) {
        if (OnException) OnException(Sender, &e);
        else ShowException(&e);
    } catch (std::exception& e) {
        Exception wrapped(e.what());
        if (OnException) OnException(Sender, &wrapped);
        else ShowException(&wrapped);
    } catch (...) {
        Exception wrapped("Unknown exception");
        if (OnException) OnException(Sender, &wrapped);
        else ShowException(&wrapped);
    }
}

void TApplication::ShowException(Exception* E) {
    std::string msg = E != nullptr ? E->Message() : std::string();
    if (!msg.empty() && msg.back() > '.') msg += '.';
    MessageBox(msg, Title(), MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& Text, const std::string& Caption, UINT Flags) {
    return MessageBoxA(Handle(), Text.c_str(), Caption.c_str(), Flags);
}

std::string TApplication::ExeName() const { return mirvane::GetModuleFileName(nullptr); }

void TApplication::SetActive(bool Value) {
    if (FActive == Value) return;
    FActive = Value;
    if (Value) {
        if (OnActivate) OnActivate(this);
    } else {
        if (OnDeactivate) OnDeactivate(this);
    }
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {
    struct Builtin {
        TCursor index;
        LPCSTR system;
        const char* own;
    };
    static const Builtin builtins[] = {
        {crArrow, IDC_ARROW, nullptr},       {crCross, IDC_CROSS, nullptr},      {crIBeam, IDC_IBEAM, nullptr},
        {crSizeNESW, IDC_SIZENESW, nullptr}, {crSizeNS, IDC_SIZENS, nullptr},    {crSizeNWSE, IDC_SIZENWSE, nullptr},
        {crSizeWE, IDC_SIZEWE, nullptr},     {crUpArrow, IDC_UPARROW, nullptr},  {crHourGlass, IDC_WAIT, nullptr},
        {crNo, IDC_NO, nullptr},             {crAppStart, IDC_APPSTARTING, nullptr}, {crHelp, IDC_HELP, nullptr},
        {crHandPoint, IDC_HAND, nullptr},    {crSizeAll, IDC_SIZEALL, nullptr},  {crDrag, nullptr, "DRAG"},
        {crNoDrop, nullptr, "NODROP"},       {crHSplit, nullptr, "HSPLIT"},      {crVSplit, nullptr, "VSPLIT"},
        {crMultiDrag, nullptr, "MULTIDRAG"}, {crSQLWait, nullptr, "SQLWAIT"}};
    for (const Builtin& b : builtins)
        FCursors.emplace_back(b.index, b.system != nullptr ? LoadCursorA(nullptr, b.system)
                                                           : mirvane::LoadBuiltinCursor(b.own));
}

TScreen::~TScreen() = default;

TForm* TScreen::Forms(int Index) const { return dynamic_cast<TForm*>(FForms.at(static_cast<size_t>(Index))); }
TForm* TScreen::ActiveForm() const { return dynamic_cast<TForm*>(FActiveForm); }

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }
void TScreen::SetWidth(int Value) { mirvane::SetScreenSize(Value, Height()); }
void TScreen::SetHeight(int Value) { mirvane::SetScreenSize(Width(), Value); }

void TScreen::SetPixelsPerInch(int Value) {
    FPixelsPerInch = Value;
    mirvane::SetDefaultPixelsPerInch(Value);
}

void TScreen::SetCursor(TCursor Value) {
    if (FCursor == Value) return;
    FCursor = Value;
    ::SetCursor(Cursors(Value == crDefault ? crArrow : Value));
}

HCURSOR TScreen::Cursors(int Index) const {
    if (Index == crNone) return nullptr;
    for (const auto& [i, h] : FCursors)
        if (i == Index) return h;
    for (const auto& [i, h] : FCursors)
        if (i == crArrow) return h;
    return nullptr;
}

void TScreen::SetCursors(int Index, HCURSOR Handle) {
    if (Index == crDefault) return;
    for (auto& [i, h] : FCursors)
        if (i == Index) {
            h = Handle != nullptr ? Handle : LoadCursorA(nullptr, IDC_ARROW);
            return;
        }
    if (Handle != nullptr) FCursors.emplace_back(Index, Handle);
}

void TScreen::AddForm(TCustomForm* Form) { FForms.push_back(Form); }

void TScreen::RemoveForm(TCustomForm* Form) {
    FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
    if (FActiveForm == Form) {
        FActiveForm = nullptr;
        if (OnActiveFormChange) OnActiveFormChange(this);
    }
    if (FActiveControl != nullptr && GetParentForm(FActiveControl) == Form) FActiveControl = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* Form) {
    if (FActiveForm == Form) return;
    FActiveForm = Form;
    if (OnActiveFormChange) OnActiveFormChange(this);
}

void TScreen::SetActiveControl(TWinControl* Control) {
    if (FActiveControl == Control) return;
    FActiveControl = Control;
    if (OnActiveControlChange) OnActiveControlChange(this);
}
