// Menu items, main and popup menus, shortcuts and scripted popup answers.
#include "vcl/Menus.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "vcl/StdCtrls.h"

// ---------------------------------------------------------------------------
// Shortcuts

namespace {

const char* const kMenuKeyCaps[] = {"BkSp", "Tab",   "Esc", "Enter", "Space", "PgUp", "PgDn", "End",
                                    "Home", "Left",  "Up",  "Right", "Down",  "Ins",  "Del",  "Shift+",
                                    "Ctrl+", "Alt+"};
enum { mkcBkSp, mkcTab, mkcEsc, mkcEnter, mkcSpace, mkcPgUp, mkcPgDn, mkcEnd, mkcHome, mkcLeft, mkcUp,
       mkcRight, mkcDown, mkcIns, mkcDel, mkcShift, mkcCtrl, mkcAlt };

std::string KeyName(BYTE key) {
    if (key == 0x08 || key == 0x09) return kMenuKeyCaps[mkcBkSp + key - 0x08];
    if (key == 0x0D) return kMenuKeyCaps[mkcEnter];
    if (key == 0x1B) return kMenuKeyCaps[mkcEsc];
    if (key >= 0x20 && key <= 0x28) return kMenuKeyCaps[mkcSpace + key - 0x20];
    if (key >= 0x2D && key <= 0x2E) return kMenuKeyCaps[mkcIns + key - 0x2D];
    if (key >= 0x30 && key <= 0x39) return std::string(1, static_cast<char>('0' + key - 0x30));
    if (key >= 0x41 && key <= 0x5A) return std::string(1, static_cast<char>('A' + key - 0x41));
    if (key >= 0x60 && key <= 0x69) return std::string(1, static_cast<char>('0' + key - 0x60));
    if (key >= 0x70 && key <= 0x87) return "F" + IntToStr(key - 0x6F);
    // The keys whose names the US keyboard layout gives.
    switch (key) {
    case 0x6A: return "Num *";
    case 0x6B: return "Num +";
    case 0x6D: return "Num -";
    case 0x6E: return "Num Del";
    case 0x6F: return "Num /";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: return "";
    }
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift) {
    if ((Key & 0xFF00) != 0) return 0;
    TShortCut result = Key;
    if (Shift.Contains(ssShift)) result += scShift;
    if (Shift.Contains(ssCtrl)) result += scCtrl;
    if (Shift.Contains(ssAlt)) result += scAlt;
    return result;
}

void ShortCutToKey(TShortCut ShortCut, WORD& Key, TShiftState& Shift) {
    Key = ShortCut & static_cast<WORD>(~(scShift | scCtrl | scAlt));
    Shift = TShiftState{};
    if (ShortCut & scShift) Shift.Include(ssShift);
    if (ShortCut & scCtrl) Shift.Include(ssCtrl);
    if (ShortCut & scAlt) Shift.Include(ssAlt);
}

std::string ShortCutToText(TShortCut ShortCut) {
    std::string name = KeyName(static_cast<BYTE>(ShortCut & 0xFF));
    if (name.empty()) return "";
    std::string result;
    if (ShortCut & scShift) result += kMenuKeyCaps[mkcShift];
    if (ShortCut & scCtrl) result += kMenuKeyCaps[mkcCtrl];
    if (ShortCut & scAlt) result += kMenuKeyCaps[mkcAlt];
    return result + name;
}

TShortCut TextToShortCut(const std::string& Text) {
    std::string text = Text;
    auto front = [&](const std::string& f) {
        if (text.size() >= f.size() && AnsiSameText(text.substr(0, f.size()), f)) {
            text.erase(0, f.size());
            return true;
        }
        return false;
    };
    TShortCut shift = 0;
    for (;;) {
        if (front(kMenuKeyCaps[mkcShift])) shift |= scShift;
        else if (front("^")) shift |= scCtrl;
        else if (front(kMenuKeyCaps[mkcCtrl])) shift |= scCtrl;
        else if (front(kMenuKeyCaps[mkcAlt])) shift |= scAlt;
        else break;
    }
    if (text.empty()) return 0;
    for (WORD key = 0x08; key <= 0xFF; ++key) {
        std::string name = KeyName(static_cast<BYTE>(key));
        if (!name.empty() && AnsiCompareText(text, name) == 0) return static_cast<TShortCut>(key | shift);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Command numbers and the window that takes the popup menus' commands

namespace {

std::unordered_map<WORD, TMenuItem*>& Commands() {
    static auto* map = new std::unordered_map<WORD, TMenuItem*>();
    return *map;
}
WORD gNextCommand = 0;

WORD AllocateCommand(TMenuItem* item) {
    auto& map = Commands();
    do {
        ++gNextCommand;
    } while (gNextCommand == 0 || map.count(gNextCommand) != 0);
    map[gNextCommand] = item;
    return gNextCommand;
}

constexpr const char* kPopupListClass = "TPopupList";

LRESULT PopupListWndProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND) {
        auto it = Commands().find(LOWORD(wParam));
        if (it != Commands().end()) mirvane::CallAtEdge(nullptr, [item = it->second] { item->Click(); });
        return 0;
    }
    return DefWindowProcA(h, msg, wParam, lParam);
}

// Below the application's window, so clearing the top-level windows between
// tests leaves it alone.
HWND PopupListWindow() {
    static HWND window = nullptr;
    if (window != nullptr && IsWindow(window)) return window;
    WNDCLASSA existing{};
    if (!GetClassInfoA(nullptr, kPopupListClass, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PopupListWndProc;
        wc.lpszClassName = kPopupListClass;
        RegisterClassA(&wc);
    }
    window = CreateWindowExA(0, kPopupListClass, "", WS_CHILD, 0, 0, 0, 0, Application->Handle(), nullptr,
                             nullptr, nullptr);
    return window;
}

struct PopupAnswerEntry {
    int id;
    std::string name;
    mirvane::PopupAnswer answer;
};
std::deque<PopupAnswerEntry>& PopupAnswers() {
    static auto* list = new std::deque<PopupAnswerEntry>();
    return *list;
}
std::vector<std::string>& PopupLogList() {
    static auto* log = new std::vector<std::string>();
    return *log;
}
int gNextPopupAnswer = 1;

// Whether the user can reach the item: it and every sub-menu on the way
// are visible and enabled.
bool Reachable(TMenuItem* item) {
    for (TMenuItem* i = item; i != nullptr && i->Parent() != nullptr; i = i->Parent())
        if (!i->Visible() || !i->Enabled()) return false;
    return true;
}

// The sub-menus on the way to the item open: their OnClick, outermost first.
void OpenSubMenus(TMenuItem* item) {
    std::vector<TMenuItem*> path;
    for (TMenuItem* i = item->Parent(); i != nullptr && i->Parent() != nullptr; i = i->Parent()) path.push_back(i);
    for (auto it = path.rbegin(); it != path.rend(); ++it) (*it)->Click();
}

}  // namespace

int mirvane::AddPopupAnswer(const std::string& MenuName, PopupAnswer Answer) {
    int id = gNextPopupAnswer++;
    PopupAnswers().push_back(PopupAnswerEntry{id, MenuName, std::move(Answer)});
    return id;
}
void mirvane::ClearPopupAnswers() { PopupAnswers().clear(); }

namespace {
// A test's answers and log do not leak into the next one.
const bool gPopupResetHook = (mirvane::AddResetHook([] {
                                  mirvane::ClearPopupAnswers();
                                  mirvane::ClearPopupLog();
                              }),
                              true);
}  // namespace
int mirvane::PendingPopupAnswers() { return static_cast<int>(PopupAnswers().size()); }
const std::vector<std::string>& mirvane::PopupLog() { return PopupLogList(); }
void mirvane::ClearPopupLog() { PopupLogList().clear(); }

bool mirvane::ChooseMenuItem(TMenuItem* Item) {
    if (Item == nullptr || Item->Count() > 0 || Item->IsLine() || !Reachable(Item)) return false;
    OpenSubMenus(Item);
    Item->Click();
    return true;
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { FCommand = AllocateCommand(this); }

TMenuItem::~TMenuItem() {
    Commands().erase(FCommand);
    if (FParent != nullptr) FParent->Remove(this);
    while (!FItems.empty()) {
        TMenuItem* child = FItems.back();
        FItems.pop_back();
        child->FParent = nullptr;
        delete child;
    }
}

void TMenuItem::SetCaption(const std::string& Value) {
    if (FCaption == Value) return;
    FCaption = Value;
    MenuChanged();
}

void TMenuItem::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    MenuChanged();
}

void TMenuItem::SetVisible(bool Value) {
    if (FVisible == Value) return;
    FVisible = Value;
    MenuChanged();
}

void TMenuItem::MenuChanged() {
    if (auto* menu = dynamic_cast<TMainMenu*>(GetParentMenu())) mirvane::MainMenuChanged(menu);
}

void TMenuItem::SetChecked(bool Value) {
    if (FChecked == Value) return;
    FChecked = Value;
    if (Value && FRadioItem) TurnSiblingsOff();
}

void TMenuItem::TurnSiblingsOff() {
    if (FParent == nullptr) return;
    for (TMenuItem* item : FParent->FItems)
        if (item != this && item->FRadioItem && item->FGroupIndex == FGroupIndex) item->FChecked = false;
}

void TMenuItem::SetDefault(bool Value) {
    if (FDefault == Value) return;
    if (Value && FParent != nullptr)
        for (TMenuItem* item : FParent->FItems) item->FDefault = false;
    FDefault = Value;
}

void TMenuItem::SetRadioItem(bool Value) {
    if (FRadioItem == Value) return;
    FRadioItem = Value;
    if (FChecked && Value) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(BYTE Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    if (FChecked && FRadioItem) TurnSiblingsOff();
}

TMenuItem* TMenuItem::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EMenuError(mirvane::msg::SMenuIndexError);
    return FItems[static_cast<size_t>(Index)];
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (Item == nullptr) return;
    if (Item->FParent != nullptr) throw EMenuError(mirvane::msg::SMenuReinserted);
    if (Index < 0 || Index > Count()) throw EMenuError(mirvane::msg::SMenuIndexError);
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
    if (Item->FChecked && Item->FRadioItem) Item->TurnSiblingsOff();
    MenuChanged();
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) throw EMenuError(mirvane::msg::SMenuIndexError);
    TMenuItem* item = FItems[static_cast<size_t>(Index)];
    FItems.erase(FItems.begin() + Index);
    item->FParent = nullptr;
    MenuChanged();
}

void TMenuItem::Remove(TMenuItem* Item) {
    int i = IndexOf(Item);
    if (i < 0) throw EMenuError(mirvane::msg::SMenuNotFound);
    Delete(i);
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
    std::string want = mirvane::StripAccelChar(ACaption);
    for (TMenuItem* item : FItems)
        if (AnsiSameText(mirvane::StripAccelChar(item->FCaption), want)) return item;
    return nullptr;
}

int TMenuItem::MenuIndex() const { return FParent != nullptr ? FParent->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

void TMenuItem::SetMenuIndex(int Value) {
    if (FParent == nullptr) return;
    TMenuItem* parent = FParent;
    int count = parent->Count();
    Value = std::clamp(Value, 0, count - 1);
    if (Value == MenuIndex()) return;
    parent->Remove(this);
    parent->Insert(Value, this);
}

TMenu* TMenuItem::GetParentMenu() const {
    const TMenuItem* item = this;
    while (item->FParent != nullptr) item = item->FParent;
    return item->FMenu;
}

void TMenuItem::Click() {
    if (OnClick) OnClick(this);
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) { FItems->FMenu = this; }

TMenu::~TMenu() {
    FItems->FMenu = nullptr;
    delete FItems;
}

void TMenu::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages != nullptr) FImages->RemoveFreeNotification(this);
    FImages = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
}

TMenuItem* TMenu::FindItem(WORD Command) const {
    auto it = Commands().find(Command);
    if (it == Commands().end() || it->second->GetParentMenu() != this) return nullptr;
    return it->second;
}

bool TMenu::IsShortCut(WORD Key, TShiftState Shift) {
    TShortCut wanted = ::ShortCut(Key, Shift);
    if (wanted == 0) return false;
    // Depth first, in menu order: the first item with the shortcut.
    std::vector<TMenuItem*> stack{FItems};
    TMenuItem* found = nullptr;
    while (!stack.empty() && found == nullptr) {
        TMenuItem* item = stack.back();
        stack.pop_back();
        if (item != FItems && item->ShortCut() == wanted && item->Count() == 0) {
            found = item;
            break;
        }
        for (int i = item->Count() - 1; i >= 0; --i) stack.push_back(item->Items(i));
    }
    if (found == nullptr) return false;
    OpenSubMenus(found);
    if (!Reachable(found)) return false;
    found->Click();
    return true;
}

bool TMenu::DispatchCommand(WORD Command) {
    TMenuItem* item = FindItem(Command);
    if (item == nullptr) return false;
    item->Click();
    return true;
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

void TPopupMenu::SetPopupComponent(TComponent* Value) {
    if (FPopupComponent == Value) return;
    if (FPopupComponent != nullptr) FPopupComponent->RemoveFreeNotification(this);
    FPopupComponent = Value;
    if (Value != nullptr) Value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
    TMenu::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPopupComponent) FPopupComponent = nullptr;
}

void TPopupMenu::DoPopup(TObject* Sender) {
    if (OnPopup) OnPopup(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    FPopupPoint = TPoint(X, Y);
    PopupLogList().push_back(Name());
    DoPopup(this);
    auto& answers = PopupAnswers();
    auto it = std::find_if(answers.begin(), answers.end(),
                           [&](const PopupAnswerEntry& e) { return e.name.empty() || e.name == Name(); });
    if (it == answers.end()) throw EModalNotAnswered(Format(mirvane::msg::SPopupNotAnswered, Name()));
    mirvane::PopupAnswer answer = std::move(it->answer);
    answers.erase(it);
    TMenuItem* chosen = answer(this);
    if (chosen == nullptr || chosen->GetParentMenu() != this || chosen->Count() > 0 || chosen->IsLine() ||
        !Reachable(chosen))
        return;
    OpenSubMenus(chosen);
    if (!Reachable(chosen)) return;
    PostMessageA(PopupListWindow(), WM_COMMAND, chosen->Command(), 0);
}

// ---------------------------------------------------------------------------
// Main menus on a form's menu bar

namespace {
struct MenuBarAnswerEntry {
    std::string caption;
    mirvane::MenuBarAnswer answer;
};
std::deque<MenuBarAnswerEntry>& MenuBarAnswers() {
    static auto* list = new std::deque<MenuBarAnswerEntry>();
    return *list;
}
const bool gMenuBarResetHook = (mirvane::AddResetHook([] { mirvane::ClearMenuBarAnswers(); }), true);

std::vector<TMenuItem*> BarEntries(TMainMenu* menu) {
    std::vector<TMenuItem*> out;
    TMenuItem* root = menu->Items();
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i)->Visible()) out.push_back(root->Items(i));
    return out;
}

bool Below(TMenuItem* item, TMenuItem* ancestor) {
    for (TMenuItem* i = item->Parent(); i != nullptr; i = i->Parent())
        if (i == ancestor) return true;
    return false;
}

void DropEntry(TMainMenu* menu, int index, HWND form) {
    std::vector<TMenuItem*> entries = BarEntries(menu);
    if (index < 0 || index >= static_cast<int>(entries.size())) return;
    TMenuItem* entry = entries[static_cast<size_t>(index)];
    if (!entry->Enabled()) return;
    if (entry->Count() == 0) {
        PostMessageA(form, WM_COMMAND, entry->Command(), 0);
        return;
    }
    std::string caption = mirvane::StripAccelChar(entry->Caption());
    entry->Click();
    auto& answers = MenuBarAnswers();
    auto it = std::find_if(answers.begin(), answers.end(), [&](const MenuBarAnswerEntry& e) {
        return e.caption.empty() || AnsiSameText(mirvane::StripAccelChar(e.caption), caption);
    });
    if (it == answers.end()) throw EModalNotAnswered(Format(mirvane::msg::SMenuBarNotAnswered, caption));
    mirvane::MenuBarAnswer answer = std::move(it->answer);
    answers.erase(it);
    TMenuItem* chosen = answer(entry);
    if (chosen == nullptr || !Below(chosen, entry) || chosen->Count() > 0 || chosen->IsLine() || !Reachable(chosen))
        return;
    // The sub-menus between the entry and the item open on the way.
    std::vector<TMenuItem*> path;
    for (TMenuItem* i = chosen->Parent(); i != nullptr && i != entry; i = i->Parent()) path.push_back(i);
    for (auto p = path.rbegin(); p != path.rend(); ++p) (*p)->Click();
    if (!Reachable(chosen)) return;
    PostMessageA(form, WM_COMMAND, chosen->Command(), 0);
}
}  // namespace

int mirvane::AddMenuBarAnswer(const std::string& EntryCaption, MenuBarAnswer Answer) {
    MenuBarAnswers().push_back(MenuBarAnswerEntry{EntryCaption, std::move(Answer)});
    return static_cast<int>(MenuBarAnswers().size());
}
void mirvane::ClearMenuBarAnswers() { MenuBarAnswers().clear(); }
int mirvane::PendingMenuBarAnswers() { return static_cast<int>(MenuBarAnswers().size()); }

// ---------------------------------------------------------------------------
// The menus' part in the controls: automatic popups and shortcuts.

namespace {
struct InstallMenuHooks {
    InstallMenuHooks() {
        mirvane::MenuHooks hooks;
        hooks.PopupAsComponent = [](TPopupMenu* menu) -> TComponent* { return menu; };
        hooks.AutoPopup = [](TPopupMenu* menu, TControl* control, POINT screen) {
            if (!menu->AutoPopup()) return false;
            menu->SetPopupComponent(control);
            menu->Popup(screen.x, screen.y);
            return true;
        };
        hooks.PopupShortCut = [](TPopupMenu* menu, WORD key, TShiftState shift) { return menu->IsShortCut(key, shift); };
        hooks.MainMenuAsComponent = [](TMainMenu* menu) -> TComponent* { return menu; };
        hooks.MainMenuShortCut = [](TMainMenu* menu, WORD key, TShiftState shift) { return menu->IsShortCut(key, shift); };
        hooks.MainMenuBar = [](TMainMenu* menu) {
            std::vector<mirvane::MenuBarItem> items;
            for (TMenuItem* entry : BarEntries(menu)) items.push_back(mirvane::MenuBarItem{entry->Caption(), entry->Enabled()});
            return items;
        };
        hooks.MainMenuDrop = DropEntry;
        hooks.MainMenuCommand = [](TMainMenu* menu, WORD command) {
            TMenuItem* item = menu->FindItem(command);
            if (item == nullptr) return false;
            mirvane::CallAtEdge(nullptr, [item] { item->Click(); });
            return true;
        };
        mirvane::SetMenuHooks(hooks);
    }
} gInstallMenuHooks;
}  // namespace
