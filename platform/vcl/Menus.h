// The class library's menus: items, main menus and popup menus, and the
// shortcut encoding.
//
// Menus have no windows here. A user's choice comes through
// mirvane::ChooseMenuItem (the item picked from an open menu) or through a
// shortcut key; a popup menu that pops up asks the answer registered for it
// (mirvane::AddPopupAnswer) which item the user picks, and the pick reaches
// the item the way the native menu's WM_COMMAND does: posted, so the item's
// OnClick runs when the queue is next served. A popup nobody answered
// raises EModalNotAnswered naming the menu.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/Forms.h"

// Key code in the low byte, modifiers in the high bits.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

// 0 for a key above 0xFF.
TShortCut ShortCut(WORD Key, TShiftState Shift);
void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift);
// "Ctrl+F5", "Shift+Alt+Del", ...; empty for a key without a name.
std::string ShortCutToText(TShortCut ShortCut);
// The reverse, without regard to case ("^" also means Ctrl); 0 when the
// text names no key.
TShortCut TextToShortCut(const std::string& Text);

class TMenu;
class TMenuItem;

namespace mirvane::msg {
inline constexpr const char* SMenuIndexError = "Menu index out of range";
inline constexpr const char* SMenuReinserted = "Menu inserted twice";
inline constexpr const char* SMenuNotFound = "Sub-menu is not in menu";
inline constexpr const char* SPopupNotAnswered = "Popup menu \"%s\" was not answered";
inline constexpr const char* SMenuBarNotAnswered = "Menu \"%s\" was not answered";
}  // namespace mirvane::msg

MIRVANE_EXCEPTION_CLASS(EMenuError, Exception);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    // Frees the sub-items too.
    ~TMenuItem() override;

    // "&" marks the accelerator; "-" makes a separator line.
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& Value);
    bool IsLine() const { return FCaption == "-"; }
    bool Checked() const { return FChecked; }
    // Checking a radio item unchecks the radio items of its group beside it.
    void SetChecked(bool Value);
    bool Default() const { return FDefault; }
    void SetDefault(bool Value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    bool RadioItem() const { return FRadioItem; }
    void SetRadioItem(bool Value);
    BYTE GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(BYTE Value);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut Value) { FShortCut = Value; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    int HelpContext() const { return FHelpContext; }
    void SetHelpContext(int Value) { FHelpContext = Value; }
    // The command number the item's WM_COMMAND carries (unique among the
    // items that exist).
    WORD Command() const { return FCommand; }

    // Sub-items
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem* Items(int Index) const;
    TMenuItem* operator[](int Index) const { return Items(Index); }
    void Add(TMenuItem* Item);
    // Index up to Count; EMenuError when the item has a parent already.
    void Insert(int Index, TMenuItem* Item);
    // Takes the item out (it is not freed).
    void Delete(int Index);
    void Remove(TMenuItem* Item);
    // Frees every sub-item.
    void Clear();
    int IndexOf(TMenuItem* Item) const;
    // The sub-item whose caption without "&" marks equals ACaption (any case).
    TMenuItem* Find(const std::string& ACaption) const;
    TMenuItem* Parent() const { return FParent; }
    int MenuIndex() const;
    void SetMenuIndex(int Value);
    // The menu whose item tree holds this item, or null.
    TMenu* GetParentMenu() const;

    // Runs OnClick (the user chose the item, or opened its sub-menu).
    virtual void Click();

    TNotifyEvent OnClick;

private:
    friend class TMenu;
    void TurnSiblingsOff();
    // A main menu's bar shows the change.
    void MenuChanged();

    std::string FCaption;
    bool FChecked = false;
    bool FDefault = false;
    bool FEnabled = true;
    bool FVisible = true;
    bool FRadioItem = false;
    BYTE FGroupIndex = 0;
    int FImageIndex = -1;
    TShortCut FShortCut = 0;
    std::string FHint;
    int FHelpContext = 0;
    WORD FCommand = 0;
    TMenuItem* FParent = nullptr;
    TMenu* FMenu = nullptr;  // set on the root item of a menu
    std::vector<TMenuItem*> FItems;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;

    // The root item; its sub-items are the menu's entries.
    TMenuItem* Items() const { return FItems; }
    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* Value);
    // The item of a command number, or null.
    TMenuItem* FindItem(WORD Command) const;
    // The visible, enabled item with that shortcut: its sub-menus open (their
    // OnClick) and the item is clicked. Answers whether an item was clicked.
    bool IsShortCut(WORD Key, TShiftState Shift);
    // Clicks the item of a command number (the native menu's WM_COMMAND).
    bool DispatchCommand(WORD Command);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TMenuItem* FItems;
    TCustomImageList* FImages = nullptr;
};

// A form whose Menu it is shows its visible entries as the menu bar; a
// click on an entry (or Alt and its accelerator) drops it down: the entry's
// OnClick runs, then the answer registered for it (mirvane::AddMenuBarAnswer)
// picks the item, which is clicked through a posted WM_COMMAND. An entry
// without sub-items is itself the command.
class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
};

enum TPopupAlignment { paLeft, paRight, paCenter };

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);

    // Off: a right click shows nothing; Popup still works.
    bool AutoPopup() const { return FAutoPopup; }
    void SetAutoPopup(bool Value) { FAutoPopup = Value; }
    TPopupAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TPopupAlignment Value) { FAlignment = Value; }
    // The control the menu popped up for (set on an automatic popup).
    TComponent* PopupComponent() const { return FPopupComponent; }
    void SetPopupComponent(TComponent* Value);
    // The screen point of the last popup.
    TPoint PopupPoint() const { return FPopupPoint; }
    // Runs OnPopup, then lets the user pick (the registered answer).
    virtual void Popup(int X, int Y);

    TNotifyEvent OnPopup;

protected:
    virtual void DoPopup(TObject* Sender);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    bool FAutoPopup = true;
    TPopupAlignment FAlignment = paLeft;
    TComponent* FPopupComponent = nullptr;
    TPoint FPopupPoint;
};

namespace mirvane {

// Picks an item of an open popup menu: the item chosen, or null when the
// user dismisses the menu. It sees the live menu after its OnPopup.
using PopupAnswer = std::function<TMenuItem*(TPopupMenu* Menu)>;
// Queues an answer for the next popup of the menu with that component name
// (any menu when empty); used once, oldest first. Answers an id.
int AddPopupAnswer(const std::string& MenuName, PopupAnswer Answer);
void ClearPopupAnswers();
int PendingPopupAnswers();
// The names of the popup menus that popped up, in order.
const std::vector<std::string>& PopupLog();
void ClearPopupLog();

// A user's pick of an item from an open menu: the sub-menus on the way open
// (their OnClick, outermost first), then the item is clicked; nothing when
// the item or a sub-menu on the way is hidden or disabled, or the item has
// sub-items of its own. Answers whether the item was clicked.
bool ChooseMenuItem(TMenuItem* Item);

// Picks an item from a main menu entry that dropped down: the item chosen
// (a sub-item of the entry, at any depth), or null when the user closes the
// menu. It sees the entry after its OnClick.
using MenuBarAnswer = std::function<TMenuItem*(TMenuItem* Entry)>;
// Queues an answer for the next drop-down of the entry with that caption
// (compared without "&", in any case; any entry when empty); used once,
// oldest first. A drop-down nobody answered raises EModalNotAnswered.
int AddMenuBarAnswer(const std::string& EntryCaption, MenuBarAnswer Answer);
void ClearMenuBarAnswers();
int PendingMenuBarAnswers();

}  // namespace mirvane
