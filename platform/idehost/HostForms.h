// The IDE's windows: the main window with the main menu, the source-editor
// windows and the splash form.
//
// An edit window (class "TEditWindow", caption: the full name of the file
// on view, a drive path below the drive root) owns, in this component order: the tab control "TabControl"
// (a tab per open file, client-aligned), the editor control "EditControl"
// (class "TEditControl", client-aligned inside the tab control), the message
// view "MessageView" (class "TMessageView", at the bottom, above the status
// bar), the status bar "StatusBar" (cursor line and column, "Modified"),
// and the popup menus "EditorLocalMenu" and "MsgViewPopupMenu".
//
// The editor control edits the buffer on view in its own message handling:
// WM_KEYDOWN moves the cursor (arrows, Home, End, PageUp, PageDown, Ctrl+Home,
// Ctrl+End), deletes (Delete) and undoes (Ctrl+Z); WM_CHAR inserts the
// character (Return: the buffer's line break; Backspace deletes before the
// cursor). A window-procedure hook sees every message first. It draws in the
// IDE's editor font, Courier New at 10 points (fixed pitch).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "idehost/EditBuffer.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace mirvane::idehost {
class TIdeHost;
}

class TEditControl : public TCustomControl {
public:
    explicit TEditControl(TComponent* AOwner);

    std::shared_ptr<mirvane::idehost::EditBuffer> Buffer() const { return FBuffer.lock(); }
    void SetBuffer(const std::shared_ptr<mirvane::idehost::EditBuffer>& Buffer);
    // Lines that fit the control.
    int VisibleLines();
    // Keeps the cursor line inside the view.
    void ScrollToCursor();

protected:
    void WndProc(TMessage& Message) override;
    void Paint() override;

private:
    bool EditKey(WORD Key, bool Ctrl);
    void EditChar(char Ch);
    void BufferEdited();

    std::weak_ptr<mirvane::idehost::EditBuffer> FBuffer;
};

// The compiler's and the IDE's messages, one a line.
class TMessageView : public TCustomControl {
public:
    explicit TMessageView(TComponent* AOwner);
    ~TMessageView() override;

    TStrings* Lines() const { return FLines.get(); }
    void Add(const std::string& Line);

protected:
    void Paint() override;

private:
    std::unique_ptr<TStringList> FLines;
};

class TEditWindow : public TForm {
public:
    TEditWindow(TComponent* AOwner, mirvane::idehost::TIdeHost* Host);
    ~TEditWindow() override;

    TTabControl* TabControl() const { return FTabControl; }
    TEditControl* EditControl() const { return FEditControl; }
    TMessageView* MessageView() const { return FMessageView; }
    TStatusBar* StatusBar() const { return FStatusBar; }
    TPopupMenu* EditorLocalMenu() const { return FEditorLocalMenu; }
    TPopupMenu* MsgViewPopupMenu() const { return FMsgViewPopupMenu; }

    // The buffer on view (null: none).
    std::shared_ptr<mirvane::idehost::EditBuffer> OnView() const;
    void Show(const std::shared_ptr<mirvane::idehost::EditBuffer>& Buffer);
    // Tabs, caption and status from the host's open files.
    void Refresh();
    mirvane::idehost::TIdeHost* Host() const { return FHost; }

    // The main menu's shortcuts work in the edit windows too.
    bool IsShortCut(TMessage& Message) override;

protected:
    void Activate() override;

private:
    void TabChanged(TObject* Sender);

    mirvane::idehost::TIdeHost* FHost;
    TTabControl* FTabControl = nullptr;
    TEditControl* FEditControl = nullptr;
    TMessageView* FMessageView = nullptr;
    TStatusBar* FStatusBar = nullptr;
    TPopupMenu* FEditorLocalMenu = nullptr;
    TPopupMenu* FMsgViewPopupMenu = nullptr;
    std::vector<std::weak_ptr<mirvane::idehost::EditBuffer>> FTabs;
};

// The main window: its caption names the project; it holds the main menu.
class TAppBuilder : public TForm {
public:
    TAppBuilder(TComponent* AOwner, mirvane::idehost::TIdeHost* Host);

    TMainMenu* MainMenu() const { return FMainMenu; }

private:
    TMenuItem* AddItem(TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                       TNotifyEvent OnClick = nullptr, TShortCut ShortCut = 0);
    void OpenClick(TObject*);
    void SaveAsClick(TObject*);
    void AddClick(TObject*);

    mirvane::idehost::TIdeHost* FHost;
    TMainMenu* FMainMenu = nullptr;
};

// Shown while the experts load; no caption (add-ins find it so).
class TSplashForm : public TForm {
public:
    explicit TSplashForm(TComponent* AOwner);

protected:
    void Paint() override;
};
