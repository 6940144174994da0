/*
 * Carries typing and menu commands to the edit buffers and draws the result. A key runs from
 * WndProc to EditKey or EditChar, which change the buffer, and then to BufferEdited, which
 * scrolls, repaints and tells the host so that other windows can follow. The windows hold buffers
 * through weak pointers and lock them before use, so a closed file leaves an empty view. Refresh
 * is the step that brings tabs, caption and status bar back in line with the host's open files;
 * tab clicks and file commands go to the host by file name.
 */
#include "idehost/HostForms.h"

#include <algorithm>

#include "idehost/IdeHost.h"
#include "vcl/FileDialogs.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

using mirvane::idehost::EditBuffer;

namespace {

// Tabs as blanks to the next stop, for painting.
std::string Expanded(const std::string& Line) {
    // The column starts at 1 as in edit positions, and the result has one character per column:
    // "a\tb" becomes the a, seven blanks and the b at column 9. Paint relies on this when it takes
    // Col - 1 as an index into the expanded line.
    std::string out;
    int col = 1;
    for (char c : Line) {
        int next = mirvane::idehost::NextColumn(col, c);
        out.append(static_cast<size_t>(next - col), c == '\t' ? ' ' : c);
        col = next;
    }
    return out;
}

// The line break a buffer uses: the first one in its text, else CR LF.
std::string LineBreakOf(const std::string& Text) {
    // A CR counts as half of a CR LF only when the LF follows at once; a CR that is the last
    // character of the text gives "\r". In a text with mixed breaks the first one decides for new
    // lines.
    size_t i = Text.find_first_of("\r\n");
    if (i == std::string::npos) return "\r\n";
    if (Text[i] == '\n') return "\n";
    return i + 1 < Text.size() && Text[i + 1] == '\n' ? "\r\n" : "\r";
}

}  // namespace

// ---------------------------------------------------------------------------
// TEditControl

TEditControl::TEditControl(TComponent* AOwner) : TCustomControl(AOwner) {
    SetColor(clWindow);
    SetTabStop(true);
    // The IDE's editor font: fixed pitch, so columns line up.
    SetParentFont(false);
    Font()->SetName("Courier New");
    Font()->SetSize(10);
    // VisibleLines and Paint measure with the canvas, so it has to carry the editor font for the
    // line height and the caret's place to agree with the drawn text.
    Canvas()->SetFont(Font());
}

// Cursor and top line live in the buffer, not here, so a buffer that comes back into view shows
// its old place, and two windows on one buffer share it. The control does not keep the buffer
// alive; null empties the view.
void TEditControl::SetBuffer(const std::shared_ptr<EditBuffer>& Buffer) {
    FBuffer = Buffer;
    Invalidate();
}

// Counts whole lines: 300 pixels at 16 a line give 18. The inner max keeps the division from a
// zero height, the outer one makes a very low control count as one line, which ScrollToCursor and
// the page keys need to make headway.
int TEditControl::VisibleLines() {
    int h = std::max(Canvas()->TextHeight("Wg"), 1);
    return std::max(ClientHeight() / h, 1);
}

void TEditControl::ScrollToCursor() {
    auto b = Buffer();
    if (!b) return;
    TEditPos cursor = b->Cursor(), top = b->Top();
    int lines = VisibleLines();
    if (cursor.Line < top.Line) top.Line = cursor.Line;
    else if (cursor.Line >= top.Line + lines) top.Line = cursor.Line - lines + 1;
    b->SetTop(TEditPos{top.Col, top.Line});
}

// Runs after plain cursor moves as well as edits, since the status bar shows the cursor's place.
// The host is reached through the owning window; under another kind of owner only this control is
// repainted.
void TEditControl::BufferEdited() {
    ScrollToCursor();
    Invalidate();
    // Every window that shows the buffer, and the captions.
    if (auto* w = dynamic_cast<TEditWindow*>(Owner())) w->Host()->BuffersChanged();
}

bool TEditControl::EditKey(WORD Key, bool Ctrl) {
    auto b = Buffer();
    if (!b) return false;
    TEditPos c = b->Cursor();
    auto lines = mirvane::idehost::LinesOf(b->Text());
    // The index e - s is one past the line's last character, and CharToEditPos turns it into a
    // column with tabs counted: a line of a tab and "ab" has three characters, and its end is
    // column 11.
    auto lineEnd = [&](int32_t line) {
        auto [s, e] = lines[static_cast<size_t>(std::clamp<int32_t>(line, 1, static_cast<int32_t>(lines.size())) - 1)];
        return mirvane::idehost::CharToEditPos(b->Text(), TCharPos{static_cast<int16_t>(e - s), line}).Col;
    };
    switch (Key) {
    case VK_LEFT: if (c.Col > 1) --c.Col; break;
    // Right has no limit at the line's end because a column may lie past it; Left stops at column
    // 1 and does not go up a line.
    case VK_RIGHT: ++c.Col; break;
    case VK_UP: --c.Line; break;
    case VK_DOWN: ++c.Line; break;
    case VK_PRIOR: c.Line -= VisibleLines(); break;
    case VK_NEXT: c.Line += VisibleLines(); break;
    case VK_HOME:
        c.Col = 1;
        if (Ctrl) c.Line = 1;
        break;
    case VK_END:
        if (Ctrl) c.Line = static_cast<int32_t>(lines.size());
        c.Col = lineEnd(std::clamp<int32_t>(c.Line, 1, static_cast<int32_t>(lines.size())));
        break;
    // Delete and undo return early: c still holds the cursor from before the edit, and the
    // SetCursor below would put it back over the place the buffer has chosen. In a read-only
    // buffer Delete is used up without effect.
    case VK_DELETE:
        if (b->ReadOnly()) return true;
        b->DeleteAfterCursor();
        BufferEdited();
        return true;
    // The virtual key code of a letter is its capital, with or without Shift. A plain Z is
    // declined here so that it comes in as WM_CHAR; the control character that Ctrl+Z also
    // produces is dropped by EditChar.
    case 'Z':
        if (!Ctrl) return false;
        if (!b->ReadOnly()) b->Undo();
        BufferEdited();
        return true;
    default:
        return false;
    }
    b->SetCursor(c);
    BufferEdited();
    return true;
}

void TEditControl::EditChar(char Ch) {
    auto b = Buffer();
    if (!b || b->ReadOnly()) return;
    // Where char is signed, a byte such as 0xE9 is -23 and would fail the test for 32 and above;
    // as unsigned it is 233 and gets typed.
    unsigned char u = static_cast<unsigned char>(Ch);
    if (Ch == '\b') b->DeleteBeforeCursor();
    else if (Ch == '\r') b->InsertAtCursor(LineBreakOf(b->Text()));
    else if (Ch == '\t' || u >= 32) b->InsertAtCursor(std::string(1, Ch));
    else return;  // other control characters (Ctrl+letter) type nothing
    BufferEdited();
}

void TEditControl::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE:
        // Without these flags, dialog-style key handling would take the arrows, Tab and Return to
        // move between controls, and they would not reach the editor.
        Message.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS | DLGC_WANTALLKEYS;
        return;
    case WM_KEYDOWN:
        // GetKeyState sets the top bit of its result while the key is down, which makes the value
        // negative.
        if (EditKey(static_cast<WORD>(Message.WParam), GetKeyState(VK_CONTROL) < 0)) {
            Message.Result = 0;
            return;
        }
        break;
    case WM_CHAR:
        EditChar(static_cast<char>(Message.WParam));
        Message.Result = 0;
        return;
    case WM_LBUTTONDOWN:
        // The click takes the focus so that the keys arrive here; the message still goes on to the
        // inherited handler.
        if (CanFocus()) SetFocus();
        break;
    default:
        break;
    }
    TCustomControl::WndProc(Message);
}

void TEditControl::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(GetClientRect());
    auto b = Buffer();
    if (!b) return;
    c->Font()->SetColor(clBlack);
    int h = std::max(c->TextHeight("Wg"), 1);
    auto lines = mirvane::idehost::LinesOf(b->Text());
    TEditPos top = b->Top(), cursor = b->Cursor();
    int y = 0;
    // Lines count from 1 and the vector from 0. The loop ends after the last line or once y passes
    // the bottom, so a line that fits only in part is drawn too, though VisibleLines does not
    // count it.
    for (int32_t line = top.Line; line <= static_cast<int32_t>(lines.size()) && y < ClientHeight(); ++line, y += h) {
        auto [s, e] = lines[static_cast<size_t>(line - 1)];
        std::string text = Expanded(b->Text().substr(static_cast<size_t>(s), static_cast<size_t>(e - s)));
        c->TextOut(2, y, text);
        if (line == cursor.Line) {
            // The caret: a bar before the cursor's column.
            std::string before = text.substr(0, std::min<size_t>(text.size(), static_cast<size_t>(cursor.Col - 1)));
            // A cursor past the line's end is placed by adding blanks: at column 10 on a line of 5
            // characters, the width of the 5 characters plus 4 blanks.
            int x = 2 + c->TextWidth(before) +
                    std::max(0, cursor.Col - 1 - static_cast<int>(text.size())) * c->TextWidth(" ");
            c->Pen()->SetColor(clBlack);
            c->MoveTo(x, y);
            c->LineTo(x, y + h);
        }
    }
}

// ---------------------------------------------------------------------------
// TMessageView

TMessageView::TMessageView(TComponent* AOwner) : TCustomControl(AOwner), FLines(std::make_unique<TStringList>()) {
    SetColor(clWindow);
    SetHeight(60);
}

TMessageView::~TMessageView() = default;

void TMessageView::Add(const std::string& Line) {
    // Whoever changes the list through Lines() has to invalidate the view as well, as the
    // "mvClear" item does.
    FLines->Add(Line);
    Invalidate();
}

void TMessageView::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWindow);
    c->FillRect(GetClientRect());
    int h = std::max(c->TextHeight("Wg"), 1);
    // Shows the tail of the list, so the newest message is in view: with 10 lines and room for 4,
    // drawing starts at index 6. When they all fit it starts at 0.
    int first = std::max(0, FLines->Count() - std::max(ClientHeight() / h, 1));
    for (int i = first, y = 0; i < FLines->Count(); ++i, y += h) c->TextOut(2, y, FLines->Get(i));
}

// ---------------------------------------------------------------------------
// TEditWindow

TEditWindow::TEditWindow(TComponent* AOwner, mirvane::idehost::TIdeHost* Host) : TForm(AOwner), FHost(Host) {
    SetBounds(40, 80, 640, 480);
    FTabControl = new TTabControl(this);
    FTabControl->SetName("TabControl");
    FTabControl->SetParent(this);
    FTabControl->SetAlign(alClient);
    FTabControl->OnChange = [this](TObject* Sender) { TabChanged(Sender); };
    FEditControl = new TEditControl(this);
    FEditControl->SetName("EditControl");
    FEditControl->SetParent(FTabControl);
    FEditControl->SetAlign(alClient);
    FMessageView = new TMessageView(this);
    FMessageView->SetName("MessageView");
    FMessageView->SetParent(this);
    FStatusBar = new TStatusBar(this);
    FStatusBar->SetName("StatusBar");
    FStatusBar->SetParent(this);
    FStatusBar->SetSimplePanel(true);
    // The status bar at the very bottom, the messages above it.
    FStatusBar->SetAlign(alBottom);
    FMessageView->SetAlign(alBottom);
    FEditorLocalMenu = new TPopupMenu(this);
    FEditorLocalMenu->SetName("EditorLocalMenu");
    FMsgViewPopupMenu = new TPopupMenu(this);
    FMsgViewPopupMenu->SetName("MsgViewPopupMenu");
    // The item belongs to its menu and is freed with it. The handlers ask for the buffer on view
    // at the click, not when the menu is built, so they act on the tab then showing.
    auto popupItem = [](TPopupMenu* Menu, const std::string& Name, const std::string& Caption, TNotifyEvent Click) {
        auto* item = new TMenuItem(Menu);
        item->SetName(Name);
        item->SetCaption(Caption);
        item->OnClick = std::move(Click);
        Menu->Items()->Add(item);
    };
    popupItem(FEditorLocalMenu, "ecClosePage", "&Close Page", [this](TObject*) {
        if (auto b = OnView()) FHost->CloseFile(b->FileName());
    });
    popupItem(FEditorLocalMenu, "ecUndo", "&Undo", [this](TObject*) {
        if (auto b = OnView()) FHost->Undo(b->FileName());
    });
    popupItem(FMsgViewPopupMenu, "mvClear", "C&lear", [this](TObject*) {
        FMessageView->Lines()->Clear();
        FMessageView->Invalidate();
    });
    FEditControl->SetPopupMenu(FEditorLocalMenu);
    FMessageView->SetPopupMenu(FMsgViewPopupMenu);
    SetActiveControl(FEditControl);
}

TEditWindow::~TEditWindow() {
    // The host hears of it while the window's controls still exist; the base destructor frees them
    // afterwards.
    if (FHost) FHost->EditWindowGone(this);
}

// The control pointer is null until the constructor has made the control, so a call during
// construction gets null.
std::shared_ptr<EditBuffer> TEditWindow::OnView() const { return FEditControl ? FEditControl->Buffer() : nullptr; }

// The buffer has to be among the host's open files by now, or Refresh puts the first tab in its
// place.
void TEditWindow::Show(const std::shared_ptr<EditBuffer>& Buffer) {
    FEditControl->SetBuffer(Buffer);
    Refresh();
}

void TEditWindow::Refresh() {
    std::vector<std::string> files = FHost->OpenFiles();
    FTabs.clear();
    auto onView = OnView();
    // A buffer that went (its file closed) leaves the view to the first tab.
    if (onView && !FHost->Buffer(onView->FileName())) onView = nullptr;
    TStringList captions;
    int index = -1;
    for (const std::string& f : files) {
        auto b = FHost->Buffer(f);
        // A file without a buffer gets no tab, so positions come from FTabs and not from the file
        // list: of three files where the second has none, the third gets tab 1. FTabs and the
        // captions grow together, which lets TabChanged use the tab index directly.
        if (!b) continue;
        if (!onView) onView = b;
        if (b == onView) index = static_cast<int>(FTabs.size());
        FTabs.push_back(b);
        captions.Add(ExtractFileName(f));
    }
    if (FEditControl->Buffer() != onView) FEditControl->SetBuffer(onView);
    FTabControl->SetTabs(&captions);
    // Follows SetTabs because the index refers to the new tabs; -1 selects none.
    FTabControl->SetTabIndex(index);
    // The file as the IDE's system names it (C:\...) when it lies below the
    // drive root.
    SetCaption(onView ? mirvane::DrivePath(onView->FileName()) : std::string());
    if (onView) {
        TEditPos c = onView->Cursor();
        FStatusBar->SetSimpleText(Format("%d: %d", c.Line, static_cast<int>(c.Col)) +
                                  (onView->Modified() ? "  Modified" : ""));
    } else {
        FStatusBar->SetSimpleText("");
    }
    FEditControl->Invalidate();
}

void TEditWindow::TabChanged(TObject*) {
    // The tab's buffer may have gone since the last Refresh, in which case the lock fails and the
    // click does nothing. The switch goes through the host's ShowFile, not straight to the edit
    // control.
    int i = FTabControl->TabIndex();
    if (i < 0 || i >= static_cast<int>(FTabs.size())) return;
    if (auto b = FTabs[static_cast<size_t>(i)].lock()) FHost->ShowFile(b->FileName());
}

bool TEditWindow::IsShortCut(TMessage& Message) {
    if (TForm::IsShortCut(Message)) return true;
    TMainMenu* menu = FHost ? FHost->MainMenu() : nullptr;
    return menu && menu->IsShortCut(static_cast<WORD>(Message.WParam), KeyDataToShiftState(Message.LParam));
}

void TEditWindow::Activate() {
    TForm::Activate();
    if (FHost) FHost->EditWindowActivated(this);
}

// ---------------------------------------------------------------------------
// TAppBuilder

TAppBuilder::TAppBuilder(TComponent* AOwner, mirvane::idehost::TIdeHost* Host) : TForm(AOwner), FHost(Host) {
    SetBounds(0, 0, 800, 76);
    SetCaption("C++Builder");
    FMainMenu = new TMainMenu(this);
    FMainMenu->SetName("MainMenu1");
    SetMenu(FMainMenu);
    TMenuItem* root = FMainMenu->Items();
    // The handlers copy this small function and read FHost when they run. The file they act on is
    // likewise looked up at the click.
    auto host = [this] { return FHost; };
    TMenuItem* file = AddItem(root, "FileMenu", "&File");
    AddItem(file, "FileOpenItem", "&Open...", [this](TObject* s) { OpenClick(s); });
    AddItem(file, "FileSaveItem", "&Save", [host](TObject*) { host()->SaveFile(host()->FileOnView()); },
            ShortCut('S', TShiftState{ssCtrl}));
    AddItem(file, "FileSaveAsItem", "Save &As...", [this](TObject* s) { SaveAsClick(s); });
    AddItem(file, "FileSaveAllItem", "Save A&ll", [host](TObject*) {
        for (const std::string& f : host()->OpenFiles()) {
            auto b = host()->Buffer(f);
            if (b && b->Modified()) host()->SaveFile(f);
        }
        if (!host()->ProjectName().empty()) host()->SaveProject();
    });
    AddItem(file, "FileCloseItem", "&Close", [host](TObject*) { host()->CloseFile(host()->FileOnView()); });
    AddItem(file, "FileCloseAllItem", "Close All", [host](TObject*) { host()->CloseProject(); });
    AddItem(file, "FileExitItem", "E&xit", [](TObject*) { Application->Terminate(); });
    TMenuItem* edit = AddItem(root, "EditMenu", "&Edit");
    AddItem(edit, "EditUndoItem", "&Undo", [host](TObject*) { host()->Undo(host()->FileOnView()); });
    AddItem(root, "SearchMenu", "&Search");
    TMenuItem* view = AddItem(root, "ViewMenu", "&View");
    AddItem(view, "ViewNewEditorItem", "New &Edit Window", [host](TObject*) { host()->NewEditWindow(); });
    TMenuItem* project = AddItem(root, "ProjectMenu", "&Project");
    AddItem(project, "ProjectAddItem", "&Add to Project...", [this](TObject* s) { AddClick(s); },
            ShortCut(VK_F11, TShiftState{ssShift}));
    AddItem(project, "ProjectRemoveItem", "&Remove from Project...",
            [host](TObject*) { host()->RemoveFromProject(host()->CurrentFile()); });
    AddItem(root, "RunMenu", "&Run");
    AddItem(root, "ComponentMenu", "&Component");
    AddItem(root, "ToolsMenu", "&Tools");
    AddItem(root, "HelpMenu", "&Help");
}

// The item is owned by the main window and placed under Parent. Tools look items up by Name, so a
// changed name breaks their FindMenuItem calls.
TMenuItem* TAppBuilder::AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                                TNotifyEvent OnClick, TShortCut ShortCut) {
    auto* item = new TMenuItem(this);
    item->SetName(Name);
    item->SetCaption(Caption);
    item->SetShortCut(ShortCut);
    item->OnClick = std::move(OnClick);
    Parent->Add(item);
    return item;
}

void TAppBuilder::OpenClick(TObject*) {
    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Open");
    if (dialog.Execute()) FHost->OpenFile(dialog.FileName());
}

void TAppBuilder::SaveAsClick(TObject*) {
    // The name is taken before the dialog runs, so the file saved is the one that was on view when
    // the command was chosen.
    std::string current = FHost->FileOnView();
    if (current.empty()) return;
    TSaveDialog dialog(nullptr);
    dialog.SetTitle("Save As");
    dialog.SetFileName(current);
    if (dialog.Execute()) FHost->SaveFileAs(current, dialog.FileName());
}

void TAppBuilder::AddClick(TObject*) {
    if (FHost->ProjectName().empty()) return;
    TOpenDialog dialog(nullptr);
    dialog.SetTitle("Add to project");
    if (dialog.Execute()) FHost->AddToProject(dialog.FileName());
}

// ---------------------------------------------------------------------------
// TSplashForm

TSplashForm::TSplashForm(TComponent* AOwner) : TForm(AOwner) {
    SetBorderStyle(bsNone);
    SetBounds(200, 160, 400, 260);
    SetPosition(poScreenCenter);
    SetColor(clWhite);
}

void TSplashForm::Paint() {
    TCanvas* c = Canvas();
    c->Brush()->SetColor(clWhite);
    c->FillRect(GetClientRect());
    c->Pen()->SetColor(clNavy);
    c->FrameRect(GetClientRect());
    c->Font()->SetColor(clNavy);
    c->Font()->SetSize(18);
    c->Font()->SetStyle(TFontStyles{fsBold});
    c->TextOut(24, 24, "C++Builder 3");
    c->Font()->SetSize(8);
    // The canvas font keeps its settings from one TextOut to the next, so bold and the large size
    // have to be undone before the small line.
    c->Font()->SetStyle(TFontStyles{});
    c->TextOut(24, 60, "Loading experts...");
}
