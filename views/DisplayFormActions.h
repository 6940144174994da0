// What the browser windows share beyond the display-form framework: the
// dock menu and the docked panel's set-up and buttons, opening a class's
// form, going to a description comment, and the manager's window actions
// that TManagerServices does not carry (method viewer, find, float and
// redock of any dockable kind), which the manager, one layer up, installs
// as a TDisplayFormHost.
//
// Float and redock free the window that asks for them, so they are posted
// to the window and run from its own message (HandleDisplayFormAction),
// never inside the click that asked.
#pragma once

#include <string>

#include "integration/EIPanel.h"
#include "vcl/Menus.h"

class TClassDescription;
class TClasslist;
class TCustomDisplayForm;
class TDockableDisplayForm;
class TObject;
struct TMessage;

namespace mirvane::views {
enum : unsigned {
    SDockToEditor = 65276,
    SFloat = 65278,
    SCannotOpenForm = 65506,
    SAddDescription = 65527,
};
}  // namespace mirvane::views

// The manager's side of the windows' commands.
class TDisplayFormHost {
public:
    virtual ~TDisplayFormHost() = default;
    virtual void ShowMethodViewer(TClassDescription* Class) = 0;
    virtual void ExecuteFindDialog(TCustomDisplayForm* View, TClassDescription* SelectedClass) = 0;
    // The docked window goes and its kind is shown floating.
    virtual void FloatForm(TDockableDisplayForm* Form) = 0;
    // The floating window goes and its kind is shown docked.
    virtual void RedockForm(TDockableDisplayForm* Form) = 0;
    virtual void ShowEditor() = 0;
    // The line of the object's description comment, -1 without one; with
    // Open the editor goes there.
    virtual int GotoDescription(TObject* Object, bool Open) = 0;
    // The add-description dialog for the object; false when there is none.
    virtual bool AddDescription(TClasslist* ClassList, TObject* Object) = 0;
};

// Not owned; nil uninstalls. Without a host the commands do nothing.
void SetDisplayFormHost(TDisplayFormHost* Host);
TDisplayFormHost* DisplayFormHost();

namespace mirvane::views {

// Editor integration active, an edit window known and the option set.
bool CanDockDisplayForm();

// The docked panel as the browser windows set it up (after the framework's
// own): splitter, title bar on the left in the settings' colour, Caption,
// the panel as wide as the form (plus the title bar when shown), buttons
// 0-3 and 5-7, Menu as the title bar's menu.
void PrepareDockedPanel(TDockableDisplayForm* Form, TEIPanel* Panel, const std::string& Caption,
                        bool ShowTitleBar, TPopupMenu* Menu);
// A changed title-bar option or colour reaches the docked panel.
void FollowDockedPanelSettings(TDockableDisplayForm* Form, bool Docking, bool ShowTitleBar);
// Close, the three sides, float and help of the panel's title bar.
void DockedPanelButtonClick(TDockableDisplayForm* Form, TTitleBarButtonID Button);

// The form's window actions, posted to it.
enum class TDisplayFormAction { Float, Redock, ToggleDock };
void PostDisplayFormAction(TDockableDisplayForm* Form, TDisplayFormAction Action);
// Runs a posted action; false for any other message. The form may be gone
// afterwards.
bool HandleDisplayFormAction(TDockableDisplayForm* Form, TMessage& Message);

// The dock menu: "&Dock to editor" (Float when docked), "&Close", "&Help"
// and the three align items, with their enabling on popup.
class TDockFormMenu {
public:
    TDockFormMenu(TDockableDisplayForm* AForm, TPopupMenu* AMenu);

    TDockableDisplayForm* Form;
    TPopupMenu* Menu;
    TMenuItem* DockItem;
    TMenuItem* CloseItem;
    TMenuItem* HelpItem;
    TMenuItem* AlignLeftItem;
    TMenuItem* AlignRightItem;
    TMenuItem* AlignTopItem;

    void Popup();
    void Close();
    void Align(TTitleBarAlign Side);
};

// Whether the class descends from "TForm" over both models.
bool DescendsFromForm(TClassDescription* Class);
// The form of the class's file in the designer; the warning 65506 (with
// "ShowWarnings") when it cannot be opened.
void OpenFormOfClass(TClassDescription* Class);
// The object's description comment in the editor; when there is none,
// question 65527 and, on Yes, the add-description dialog for ClassList.
void GotoItemDescription(TClasslist* ClassList, TObject* Object);

}  // namespace mirvane::views
