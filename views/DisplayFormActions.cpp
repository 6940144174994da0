#include "views/DisplayFormActions.h"

#include "core/model/ClassList.h"
#include "core/model/ModelNames.h"
#include "core/model/SourceUtils.h"
#include "core/project/MVSettings.h"
#include "core/project/WindowPlacementSettings.h"
#include "core/source/EditorStreams.h"
#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"
#include "vcl/Dialogs.h"
#include "win/Resources.h"

using namespace mirvane::views;

namespace {

TDisplayFormHost* GHost = nullptr;

// The window's own message for a posted action: the action in WParam, the
// guard in LParam, so a stray WM_USER message does nothing.
constexpr UINT WM_DISPLAYFORMACTION = 0x0400 + 0x2A0;
constexpr LPARAM kActionGuard = 0x4D564641;

bool IntegrationActive() { return ManagerServices() && ManagerServices()->IsEditorIntegrationActive(); }

}  // namespace

void SetDisplayFormHost(TDisplayFormHost* Host) { GHost = Host; }
TDisplayFormHost* DisplayFormHost() { return GHost; }

bool mirvane::views::CanDockDisplayForm() {
    TManagerServices* m = ManagerServices();
    return m && m->IsEditorIntegrationActive() && m->HasEditWindowManager() && Settings &&
           Settings->UseEditorIntegration;
}

void mirvane::views::PrepareDockedPanel(TDockableDisplayForm* Form, TEIPanel* Panel, const std::string& Caption,
                                        bool ShowTitleBar, TPopupMenu* Menu) {
    Panel->SetSplitterVisible(true);
    if (Settings) Panel->SetTitleBarColor(Settings->TitlebarColor());
    Panel->SetTitleBarAlign(talLeft);
    Panel->SetTitleBarCaption(Caption);
    Panel->SetSize(Form->ClientWidth() + (ShowTitleBar ? Panel->GetTitleBarSize() : 0));
    Panel->SetTitleBarVisible(ShowTitleBar);
    TTitleBarButtonIDs buttons{tbbeX, tbbeLeft, tbbeRight, tbbeTop, tbbeFloat, tbbeMinMax, tbbeHelp};
    Panel->SetTitleBarButtonVisible(buttons);
    Panel->SetTitleBarButtonEnabled(buttons);
    Panel->SetTitleBarPopupMenu(Menu);
}

void mirvane::views::FollowDockedPanelSettings(TDockableDisplayForm* Form, bool Docking, bool ShowTitleBar) {
    TEIPanel* panel = Form->Panel();
    if (!panel || !Docking) return;
    if (panel->TitleBarVisible() != ShowTitleBar) {
        // A panel minimised to its title bar would vanish without it.
        if (!ShowTitleBar && panel->Minimized()) panel->SetMinimized(false);
        panel->SetTitleBarVisible(ShowTitleBar);
    }
    if (Settings && panel->TitleBarColor() != Settings->TitlebarColor()) panel->SetTitleBarColor(Settings->TitlebarColor());
}

void mirvane::views::DockedPanelButtonClick(TDockableDisplayForm* Form, TTitleBarButtonID Button) {
    TWindowPlacementSettings* placement = Form->GetPlacementSettings();
    TEIPanel* panel = Form->Panel();
    if (!placement || Button > tbbeHelp) return;
    auto side = [&](uint8_t Align, TTitleBarAlign TitleBar) {
        placement->DockAlign = Align;
        if (panel) panel->SetTitleBarAlign(TitleBar);
    };
    switch (Button) {
    case tbbeX:
        Form->SuspendPlacement();
        placement->Visible = false;
        break;
    case tbbeLeft: side(dalLeft, talLeft); break;
    case tbbeRight: side(dalRight, talLeft); break;
    case tbbeTop: side(dalTop, talTop); break;
    case tbbeFloat: PostDisplayFormAction(Form, TDisplayFormAction::Float); break;
    case tbbeHelp: Form->ShowHelp(); break;
    default: break;
    }
}

void mirvane::views::PostDisplayFormAction(TDockableDisplayForm* Form, TDisplayFormAction Action) {
    PostMessageA(Form->Handle(), WM_DISPLAYFORMACTION, static_cast<WPARAM>(Action), kActionGuard);
}

bool mirvane::views::HandleDisplayFormAction(TDockableDisplayForm* Form, TMessage& Message) {
    if (Message.Msg != WM_DISPLAYFORMACTION || Message.LParam != kActionGuard) return false;
    Message.Result = 0;
    TDisplayFormHost* host = DisplayFormHost();
    if (!host) return true;
    switch (static_cast<TDisplayFormAction>(Message.WParam)) {
    case TDisplayFormAction::Float:
        if (Form->IsDocked()) host->FloatForm(Form);
        break;
    case TDisplayFormAction::Redock:
        if (!Form->IsDocked()) host->RedockForm(Form);
        break;
    case TDisplayFormAction::ToggleDock:
        if (Form->IsDocked())
            host->FloatForm(Form);
        else
            host->RedockForm(Form);
        break;
    }
    return true;
}

// ---------------------------------------------------------------------------
// TDockFormMenu

TDockFormMenu::TDockFormMenu(TDockableDisplayForm* AForm, TPopupMenu* AMenu) : Form(AForm), Menu(AMenu) {
    auto item = [this](const char* Name, const char* Caption, std::function<void()> Click) {
        auto* i = new TMenuItem(Menu->Owner() ? Menu->Owner() : Menu);
        i->SetName(Name);
        i->SetCaption(Caption);
        if (Click) i->OnClick = [Click](TObject*) { Click(); };
        Menu->Items()->Add(i);
        return i;
    };
    DockItem = item("DocktoEditor1", "&Dock to editor",
                    [this] { PostDisplayFormAction(Form, TDisplayFormAction::ToggleDock); });
    item("N1", "-", nullptr);
    CloseItem = item("Close1", "&Close", [this] { Close(); });
    HelpItem = item("Help1", "&Help", [this] { Form->ShowHelp(); });
    AlignLeftItem = item("AlignLeft1", "Align &Left", [this] { Align(talLeft); });
    AlignRightItem = item("AlignRight1", "Align &Right", [this] { Align(talRight); });
    AlignTopItem = item("AlignTop1", "Align &Top", [this] { Align(talTop); });
    Menu->OnPopup = [this](TObject*) { Popup(); };
}

void TDockFormMenu::Popup() {
    bool active = IntegrationActive();
    bool docked = Form->IsDocked();
    DockItem->SetEnabled(active);
    DockItem->SetCaption(mirvane::LoadStr(docked ? SFloat : SDockToEditor));
    for (TMenuItem* i : {AlignLeftItem, AlignRightItem, AlignTopItem}) i->SetEnabled(active && docked);
    HelpItem->SetEnabled(active);
    CloseItem->SetEnabled(active);
}

void TDockFormMenu::Close() {
    if (!Form->IsDocked()) {
        Form->Close();
        return;
    }
    PostEIPanelClose(Form->Panel()->Handle());
}

void TDockFormMenu::Align(TTitleBarAlign Side) {
    TEIPanel* panel = Form->Panel();
    if (!panel) return;
    panel->SetAlign(Side == talLeft ? alLeft : Side == talRight ? alRight : alTop);
    panel->SetTitleBarAlign(Side == talTop ? talTop : talLeft);
}

// ---------------------------------------------------------------------------
// Class and description commands

bool mirvane::views::DescendsFromForm(TClassDescription* Class) {
    TManagerServices* m = ManagerServices();
    if (!Class || !m) return false;
    return InheritsFromClass(m->GetClassList(true), m->GetClassList(false), "TForm", Class);
}

void mirvane::views::OpenFormOfClass(TClassDescription* Class) {
    if (!DescendsFromForm(Class)) return;
    if (ShowFormOfFile(Class->FileName())) return;
    if (Settings && Settings->ShowWarnings)
        MessageDlg(Format(mirvane::LoadStr(SCannotOpenForm).c_str(), Class->FileName()), mtWarning,
                   TMsgDlgButtons{mbOK}, 0);
}

void mirvane::views::GotoItemDescription(TClasslist* ClassList, TObject* Object) {
    TDisplayFormHost* host = DisplayFormHost();
    if (!host || !Object) return;
    if (host->GotoDescription(Object, true) != -1) {
        host->ShowEditor();
        return;
    }
    std::string question =
        Format(mirvane::LoadStr(SAddDescription).c_str(), GetQualifiedName(Object), GetItemFileName(Object));
    if (MessageDlg(question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes)
        host->AddDescription(ClassList, Object);
}
