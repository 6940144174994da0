// The script's window verbs: clicks on controls, tree node labels, caption
// and title-bar buttons, and keys to a window's focused control. Every
// action is real input through the queue, aimed as a user's would be.
#include <algorithm>
#include <fstream>
#include <memory>

#include "idehost/HostScript.h"
#include "vcl/AnswerFile.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"
#include "win/Window.h"

namespace mirvane::idehost {

namespace {

struct ClickArgs {
    std::string Window;
    std::string Target;
    TShiftState Shift;
};

// "Ctrl", "Shift+Alt", ...: false for any other word.
bool ParseModifiers(const std::string& Text, TShiftState& Shift) {
    Shift = {};
    if (Text.empty()) return false;
    std::string upper = UpperCase(Text);
    size_t start = 0;
    while (start <= upper.size()) {
        size_t plus = upper.find('+', start);
        std::string part = upper.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (part == "CTRL") Shift.Include(ssCtrl);
        else if (part == "SHIFT") Shift.Include(ssShift);
        else if (part == "ALT") Shift.Include(ssAlt);
        else return false;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    return true;
}

// WINDOW, then the target (the words between, joined by one blank), then
// modifiers when the last of three or more words reads as such.
bool ParseClickArgs(const std::vector<std::string>& Args, ClickArgs& Out, std::string& Reason) {
    if (Args.size() < 2) {
        Reason = "a window and a target are needed";
        return false;
    }
    Out.Window = Args[0];
    size_t end = Args.size();
    TShiftState shift;
    if (Args.size() >= 3 && ParseModifiers(Args.back(), shift)) {
        Out.Shift = shift;
        --end;
    }
    Out.Target.clear();
    for (size_t i = 1; i < end; ++i) Out.Target += (i > 1 ? " " : "") + Args[i];
    if (Out.Target.rfind("panel:", 0) == 0) {
        const std::string n = Out.Target.substr(6);
        if (n.size() != 1 || n[0] < '0' || n[0] > '7') {
            Reason = "panel buttons are panel:0 to panel:7, not \"" + Out.Target + "\"";
            return false;
        }
    }
    size_t colon = Out.Target.find(":/");
    if (colon == 0) {
        Reason = "a tree path needs the tree's name before \":/\"";
        return false;
    }
    return true;
}

// A control of the form by name, through the control tree.
TControl* FindControl(TWinControl* Root, const std::string& Name) {
    std::vector<TWinControl*> work{Root};
    while (!work.empty()) {
        TWinControl* c = work.back();
        work.pop_back();
        for (int i = 0; i < c->ControlCount(); ++i) {
            TControl* child = c->Controls(i);
            if (SameText(child->Name(), Name)) return child;
            if (auto* w = dynamic_cast<TWinControl*>(child)) work.push_back(w);
        }
    }
    return nullptr;
}

POINT CenterOf(TControl* Control, const TRect& R) {
    TPoint p = Control->ClientToScreen(TPoint(R.left + R.Width() / 2, R.top + R.Height() / 2));
    return POINT{p.x, p.y};
}

// Whether a user can click the control: it and every parent shown and
// enabled (a disabled parent's children take no clicks either).
bool Clickable(TControl* Control) {
    for (TControl* c = Control; c != nullptr; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return true;
}

// The part of a rectangle of the control's client area that shows on the
// screen, in screen coordinates: what lies inside its client area and
// those of all its parents. Empty when none of it does.
TRect ShownPart(TControl* Control, const TRect& R) {
    auto onScreen = [](TControl* c, const TRect& r) {
        const TPoint a = c->ClientToScreen(TPoint(r.left, r.top));
        return TRect(a.x, a.y, a.x + r.Width(), a.y + r.Height());
    };
    TRect shown = onScreen(Control, R);
    for (TControl* c = Control; c != nullptr; c = c->Parent()) {
        const TRect client = onScreen(c, c->ClientRect());
        shown = TRect(std::max(shown.left, client.left), std::max(shown.top, client.top),
                      std::min(shown.right, client.right), std::min(shown.bottom, client.bottom));
        if (shown.right <= shown.left || shown.bottom <= shown.top) return TRect();
    }
    return shown;
}

// The middle of what shows of a rectangle of the control; false when none
// of it shows.
bool ShownCenter(TControl* Control, const TRect& R, POINT& At) {
    const TRect shown = ShownPart(Control, R);
    if (shown.right <= shown.left || shown.bottom <= shown.top) return false;
    At = POINT{shown.left + shown.Width() / 2, shown.top + shown.Height() / 2};
    return true;
}

// Scrolls the tree sideways, as its bar's arrow does, until the node's
// label starts on view or fits; the tree is painted first so that its bar
// knows the widest row.
void ScrollLabelIntoView(TCustomTreeView* Tree, TTreeNode* Node) {
    mirvane::PaintWindowNow(Tree->Handle());
    for (int step = 0; step < 4096; ++step) {
        const TRect label = Node->DisplayRect(true);
        if (label.right <= Tree->ClientWidth() || label.left <= 0) return;
        const int before = label.left;
        SendMessage(Tree->Handle(), WM_HSCROLL, SB_LINEDOWN, 0);
        SendMessage(Tree->Handle(), WM_HSCROLL, SB_ENDSCROLL, 0);
        if (Node->DisplayRect(true).left == before) return;  // the bar's end
    }
}

void MouseClick(POINT At, MouseButton Button, int Presses, TShiftState Shift) {
    mirvane::ForgetDoubleClick();
    mirvane::HoldModifierKeys(Shift, true);
    mirvane::InputMouseMove(At);
    Application->ProcessMessages();
    for (int i = 0; i < Presses; ++i) {
        mirvane::InputMouseButton(Button, true, At);
        Application->ProcessMessages();
        mirvane::InputMouseButton(Button, false, At);
        Application->ProcessMessages();
    }
    mirvane::HoldModifierKeys(Shift, false);
}

// Expands a node as a user does: a click on its button; answers whether
// it is expanded now.
bool ExpandByButton(TCustomTreeView* Tree, TTreeNode* Node) {
    if (Node->Expanded()) return true;
    Node->MakeVisible();
    TRect row = Node->DisplayRect(false);
    TRect label = Node->DisplayRect(true);
    int y = row.top + row.Height() / 2;
    int first = -1, last = -1;
    for (int x = std::max(0, row.left); x < label.left; ++x) {
        if (!Tree->GetHitTestInfoAt(x, y).Contains(htOnButton)) continue;
        if (first < 0) first = x;
        last = x;
    }
    if (first < 0) {
        // No button on view (buttons hidden): the keyboard's way.
        Node->Expand(false);
        return Node->Expanded();
    }
    int x = (first + last) / 2;
    MouseClick(CenterOf(Tree, TRect(x, y, x + 1, y + 1)), MouseButton::Left, 1, {});
    return Node->Expanded();
}

// The node a path of captions names ("/root/child/..."), its parents
// expanded on the way; null with Reason.
TTreeNode* FindNodeByPath(TCustomTreeView* Tree, const std::string& Path, std::string& Reason) {
    std::vector<std::string> parts;
    size_t start = 1;
    while (start <= Path.size()) {
        size_t slash = Path.find('/', start);
        parts.push_back(Path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    TTreeNode* node = nullptr;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (node && !ExpandByButton(Tree, node)) {
            Reason = "node \"" + node->Text() + "\" does not expand";
            return nullptr;
        }
        TTreeNode* child = node ? node->GetFirstChild() : Tree->Items()->GetFirstNode();
        while (child && child->Text() != parts[i]) child = child->GetNextSibling();
        if (!child) {
            Reason = "no node \"" + parts[i] + "\"" + (node ? " below \"" + node->Text() + "\"" : std::string());
            return nullptr;
        }
        node = child;
    }
    if (!node) Reason = "an empty tree path";
    return node;
}

// The screen point a target names; false with Reason.
bool TargetPoint(TCustomForm* Form, const std::string& Target, POINT& At, std::string& Reason) {
    if (Target == "dockbutton") {
        // Where a dockable display form paints its dock button: the small
        // caption button's place left of the close button.
        RECT r{};
        if (Form->Parent() != nullptr || !Form->Visible() || !GetWindowRect(Form->Handle(), &r)) {
            Reason = "window " + Form->Name() + " is not floating";
            return false;
        }
        int f = GetSystemMetrics(SM_CXFRAME);
        int s = GetSystemMetrics(SM_CXSMSIZE);
        int h = GetSystemMetrics(SM_CYSMSIZE);
        At = POINT{r.right - f - 2 * s + s / 2 - 1, r.top + f + h / 2};
        return true;
    }
    if (Target.rfind("panel:", 0) == 0) {
        int n = Target[6] - '0';
        TWinControl* panel = Form->Parent();
        std::vector<TSpeedButton*> buttons;
        for (int i = 0; panel && i < panel->ComponentCount(); ++i)
            if (auto* b = dynamic_cast<TSpeedButton*>(panel->Components(i))) buttons.push_back(b);
        if (!panel || n >= static_cast<int>(buttons.size())) {
            Reason = "window " + Form->Name() + " sits in no docking panel";
            return false;
        }
        TSpeedButton* button = buttons[static_cast<size_t>(n)];
        if (!button->Visible()) {
            Reason = Format("button %d of the panel is hidden", n);
            return false;
        }
        At = CenterOf(button, button->ClientRect());
        return true;
    }
    size_t colon = Target.find(":/");
    std::string name = colon == std::string::npos ? Target : Target.substr(0, colon);
    TControl* control = FindControl(Form, name);
    if (!control) {
        Reason = "no control " + name + " in " + Form->Name();
        return false;
    }
    if (!Clickable(control)) {
        Reason = name + " cannot be clicked: it is hidden or disabled";
        return false;
    }
    const std::string offView = name + " is not on view in " + Form->Name();
    if (colon == std::string::npos) {
        if (ShownCenter(control, control->ClientRect(), At)) return true;
        Reason = offView;
        return false;
    }
    if (auto* list = dynamic_cast<TCustomListView*>(control)) {
        // A list view's row by its caption: NAME:/caption.
        const std::string caption = Target.substr(colon + 2);
        for (int i = 0; i < list->Items()->Count(); ++i) {
            TListItem* item = list->Items()->Item(i);
            if (item->Caption() != caption) continue;
            item->MakeVisible(false);
            Application->ProcessMessages();
            if (ShownCenter(list, item->DisplayRect(true), At)) return true;
            Reason = "row \"" + caption + "\" of " + offView;
            return false;
        }
        Reason = "no row \"" + caption + "\" in " + name;
        return false;
    }
    auto* tree = dynamic_cast<TCustomTreeView*>(control);
    if (auto* list = dynamic_cast<TCustomListBox*>(control); list && !tree) {
        // A list box line by its whole text, the first of equal lines.
        const std::string text = Target.substr(colon + 2);
        for (int i = 0; i < list->Items()->Count(); ++i) {
            if (list->Items()->Strings(i) != text) continue;
            if (i < list->TopIndex() || list->ItemAtPos(TPoint(2, list->ItemRect(i).top), true) != i)
                list->SetTopIndex(i);
            Application->ProcessMessages();
            if (ShownCenter(list, list->ItemRect(i), At)) return true;
            Reason = "line \"" + text + "\" of " + offView;
            return false;
        }
        Reason = "no line \"" + text + "\" in " + name;
        return false;
    }
    if (!tree) {
        Reason = name + " is no tree, list view or list box";
        return false;
    }
    TTreeNode* node = FindNodeByPath(tree, Target.substr(colon + 1), Reason);
    if (!node) return false;
    node->MakeVisible();
    Application->ProcessMessages();
    // A label past the pane's right edge is clicked on what shows of it,
    // scrolled to first when none of it does.
    if (ShownPart(tree, node->DisplayRect(true)).Width() <= 0) {
        ScrollLabelIntoView(tree, node);
        Application->ProcessMessages();
    }
    if (ShownCenter(tree, node->DisplayRect(true), At)) return true;
    Reason = "the label of node \"" + node->Text() + "\" of " + offView;
    return false;
}

bool RunClick(TIdeHost& Host, const std::string& Verb, const ClickArgs& A, std::string& Reason) {
    TCustomForm* form = ScriptWindow(Host, A.Window);
    if (!form) {
        Reason = "no window " + A.Window;
        return false;
    }
    POINT at{};
    if (!TargetPoint(form, A.Target, at, Reason)) return false;
    if (Verb != "rightclick") {
        MouseClick(at, MouseButton::Left, Verb == "dblclick" ? 2 : 1, A.Shift);
        return true;
    }
    // A menu the script has no answer for is dismissed, as Escape would.
    auto used = std::make_shared<bool>(false);
    bool dismiss = mirvane::PendingPopupAnswers() == 0;
    if (dismiss)
        mirvane::AddPopupAnswer("", [used](TPopupMenu*) -> TMenuItem* {
            *used = true;
            return nullptr;
        });
    MouseClick(at, MouseButton::Right, 1, A.Shift);
    if (dismiss && !*used) mirvane::ClearPopupAnswers();
    return true;
}

void DumpPopupItems(TMenuItem* Parent, int Depth, std::string& Text) {
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* item = Parent->Items(i);
        Text += std::to_string(Depth) + " " + (item->Name().empty() ? std::string("-") : item->Name()) + " " +
                QuotedWord(item->Caption()) + (item->Enabled() ? " enabled" : " disabled") +
                (item->Visible() ? " visible" : " hidden") + (item->Checked() ? " checked" : " unchecked") +
                (item->Default() ? " default" : " -") + "\n";
        DumpPopupItems(item, Depth + 1, Text);
    }
}

// The item by component name or caption without "&" (any case), depth first.
TMenuItem* FindPopupItem(TMenuItem* Parent, const std::string& Name) {
    for (int i = 0; i < Parent->Count(); ++i) {
        TMenuItem* item = Parent->Items(i);
        if (SameText(item->Name(), Name) || SameText(mirvane::StripAccelChar(item->Caption()), Name)) return item;
        if (TMenuItem* below = FindPopupItem(item, Name)) return below;
    }
    return nullptr;
}

bool Reachable(TMenuItem* Item) {
    for (TMenuItem* i = Item; i && i->Parent(); i = i->Parent())
        if (!i->Visible() || !i->Enabled()) return false;
    return true;
}

// A right click on the target; the menu that opens is written to File as
// it shows, then Item (when given) is chosen from it, else it is dismissed.
bool RunPopup(TIdeHost& Host, const std::vector<std::string>& Args, std::string& Reason) {
    ClickArgs a;
    if (!ParseClickArgs({Args.at(0), Args.at(1)}, a, Reason)) return false;
    TCustomForm* form = ScriptWindow(Host, a.Window);
    if (!form) {
        Reason = "no window " + a.Window;
        return false;
    }
    POINT at{};
    if (!TargetPoint(form, a.Target, at, Reason)) return false;
    const std::string path = ExpandFileName(Args.at(2));
    const std::string item = Args.size() > 3 ? Args[3] : std::string();
    struct State {
        bool Opened = false;
        std::string Text, Menu, Problem;
    };
    auto state = std::make_shared<State>();
    mirvane::ClearPopupAnswers();
    mirvane::AddPopupAnswer("", [state, item](TPopupMenu* Menu) -> TMenuItem* {
        state->Opened = true;
        state->Menu = Menu->Name();
        DumpPopupItems(Menu->Items(), 0, state->Text);
        if (item.empty()) return nullptr;
        TMenuItem* chosen = FindPopupItem(Menu->Items(), item);
        if (!chosen) state->Problem = "no item " + item + " in popup menu " + Menu->Name();
        else if (!Reachable(chosen) || chosen->Count() > 0 || chosen->IsLine())
            state->Problem = "item " + item + " of popup menu " + Menu->Name() + " is disabled or hidden";
        return state->Problem.empty() ? chosen : nullptr;
    });
    // A speed button opens its menu on a left click.
    const bool left = a.Target.find(":/") == std::string::npos &&
                      dynamic_cast<TSpeedButton*>(FindControl(form, a.Target)) != nullptr;
    MouseClick(at, left ? MouseButton::Left : MouseButton::Right, 1, {});
    mirvane::ClearPopupAnswers();
    if (!state->Opened) {
        Reason = "no popup menu opened on " + a.Target;
        return false;
    }
    std::ofstream out(HostPath(path), std::ios::binary | std::ios::trunc);
    out << state->Text;
    out.close();
    if (!out) {
        Reason = "cannot write " + path;
        return false;
    }
    if (!state->Problem.empty()) {
        Reason = state->Problem;
        return false;
    }
    // The pick is posted, as a native menu's command is.
    Application->ProcessMessages();
    return true;
}

bool RunKeyTo(TIdeHost& Host, const std::string& Window, const std::string& KeyText, std::string& Reason) {
    TCustomForm* form = ScriptWindow(Host, Window);
    if (!form) {
        Reason = "no window " + Window;
        return false;
    }
    if (!mirvane::PressKeyIn(form, ScriptKey(KeyText))) {
        Reason = "window " + Window + " cannot take the focus";
        return false;
    }
    return true;
}

// A menu item of a form's own main menu, as the user picks it from the
// form's menu bar.
bool RunFormMenu(TIdeHost& Host, const std::string& Window, const std::string& Item, std::string& Reason) {
    TCustomForm* form = ScriptWindow(Host, Window);
    if (!form) {
        Reason = "no window " + Window;
        return false;
    }
    auto* owner = dynamic_cast<TForm*>(form);
    TMenuItem* item = FindMenuItemIn(owner ? owner->Menu() : nullptr, Item);
    if (!item) {
        Reason = "no menu item " + Item + " in " + Window;
        return false;
    }
    if (!mirvane::ChooseMenuItem(item)) {
        Reason = "menu item " + Item + " is disabled or hidden";
        return false;
    }
    Application->ProcessMessages();
    Host.WaitIdle();
    return true;
}

}  // namespace

bool CheckWindowVerb(const std::string& Verb, const std::vector<std::string>& Args, std::string& Reason) {
    if (Verb == "keyto") {
        if (Args.size() == 2 && ScriptKey(Args[1]) != 0) return true;
        Reason = "unknown key \"" + (Args.size() > 1 ? Args[1] : std::string()) + "\"";
        return false;
    }
    if (Verb == "popup") {
        ClickArgs args;
        if (Args.size() < 3 || Args.size() > 4) {
            Reason = "popup takes a window, a target, a file and an item";
            return false;
        }
        return ParseClickArgs({Args[0], Args[1]}, args, Reason);
    }
    if (Verb != "click" && Verb != "dblclick" && Verb != "rightclick") return true;
    ClickArgs args;
    return ParseClickArgs(Args, args, Reason);
}

bool RunWindowVerb(TIdeHost& Host, const std::string& Verb, const std::vector<std::string>& Args, std::string& Reason) {
    if (Verb == "keyto") return RunKeyTo(Host, Args.at(0), Args.at(1), Reason);
    if (Verb == "formmenu") return RunFormMenu(Host, Args.at(0), Args.at(1), Reason);
    if (Verb == "popup") return RunPopup(Host, Args, Reason);
    ClickArgs args;
    if (!ParseClickArgs(Args, args, Reason)) return false;
    return RunClick(Host, Verb, args, Reason);
}

}  // namespace mirvane::idehost
