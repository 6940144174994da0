// The IDE's Open Tools interfaces: what an add-in reaches of the IDE (tool
// services, modules, editors, readers, writers, views, the main menu) and
// what the IDE calls in an add-in (expert, add-in and module notifiers, the
// expert entry point). Abstract classes; the IDE (platform/idehost, or a
// test's fake) implements the first group, the add-in the second.
//
// Every returned interface carries one count for the caller, who releases
// it (mirvane::InterfacePtr does so on every path); nil or False means the
// IDE has nothing to give. Lifetime, late release and the main-thread rule
// are in VirtIntf.h. Notifiers are not counted by AddNotifier: the add-in
// removes them before it releases them.
//
// Text positions: offsets are 0-based character offsets into an edit
// buffer. Edit positions (TEditPos) count columns and lines from 1, with a
// tab advancing the column to the next multiple of 8, plus 1. Character
// positions (TCharPos) hold the 0-based index of a character in its line.
// CR LF, LF and CR each end one line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "toolsapi/VirtIntf.h"
#include "win/Windows.h"

class TIModuleInterface;
class TIEditorInterface;
class TIMainMenuIntf;
class TIMenuItemIntf;
class TIAddInNotifier;
class TIModuleNotifier;
class TIExpert;

// ---------------------------------------------------------------------------
// Positions

struct TEditPos {
    int16_t Col = 0;
    int32_t Line = 0;
};

struct TCharPos {
    int16_t CharIndex = 0;
    int32_t Line = 0;
};

inline bool operator==(const TEditPos& A, const TEditPos& B) { return A.Col == B.Col && A.Line == B.Line; }
inline bool operator==(const TCharPos& A, const TCharPos& B) {
    return A.CharIndex == B.CharIndex && A.Line == B.Line;
}

// Tab stops of the edit views.
inline constexpr int EditTabWidth = 8;

// ---------------------------------------------------------------------------
// Notification codes

enum TFileNotification : int32_t {
    fnFileOpening = 0,
    fnFileOpened = 1,
    fnFileClosing = 2,
    fnProjectOpening = 3,
    fnProjectOpened = 4,
    fnProjectClosing = 5,
    fnAddedToProject = 6,
    fnRemovedFromProject = 7,
};

enum TEventNotification : int32_t {
    enBeforeCompile = 0,
    enAfterCompile = 1,
};

enum TNotifyCode : int32_t {
    ncModuleDeleted = 0,
    ncModuleRenamed = 1,
    ncEditorModified = 2,
    ncFormModified = 3,
    ncEditorSelected = 4,
    ncFormSelected = 5,
    ncBeforeSave = 6,
    ncAfterSave = 7,
};

// ---------------------------------------------------------------------------
// Calls from the IDE into the add-in

class TIAddInNotifier : public TInterface {
public:
    // Cancel may be set by the add-in to stop an opening or closing.
    virtual void FileNotification(TFileNotification NotifyCode, const std::string& FileName,
                                  bool& Cancel) = 0;
    virtual void EventNotification(TEventNotification NotifyCode, bool& Cancel) = 0;
};

class TIModuleNotifier : public TInterface {
public:
    virtual void Notify(TNotifyCode NotifyCode) = 0;
    virtual void ComponentRenamed(void* ComponentHandle, const std::string& OldName,
                                  const std::string& NewName) = 0;
};

enum TExpertStyle : int32_t { esStandard = 0, esForm = 1, esProject = 2, esAddIn = 3 };
enum TExpertStateFlag : uint32_t { esEnabled = 1, esChecked = 2 };
using TExpertState = uint32_t;  // a set of TExpertStateFlag

class TIExpert : public TInterface {
public:
    // Identity queries and the command, in the IDE's slot order.
    virtual std::string GetName() = 0;
    virtual std::string GetAuthor() = 0;
    virtual std::string GetComment() = 0;
    virtual std::string GetPage() = 0;
    virtual HICON GetGlyph() = 0;
    virtual TExpertStyle GetStyle() = 0;
    virtual TExpertState GetState() = 0;
    virtual std::string GetIDString() = 0;
    virtual std::string GetMenuText() = 0;
    virtual void Execute() = 0;
};

// The expert entry point: the IDE passes its tool services, a procedure
// that registers an expert (the IDE takes over the expert's count), and a
// termination procedure the library may set (nil allowed), called at
// shutdown before the experts are released.
using TExpertRegisterProc = bool (*)(TIExpert* Expert);
using TExpertTerminateProc = void (*)();
class TIToolServices;
using TExpertInitProc = bool (*)(TIToolServices* ToolServices, TExpertRegisterProc RegisterProc,
                                 TExpertTerminateProc& Terminate);
// The name the IDE looks the entry point up by.
inline constexpr const char* ExpertEntryPoint = "INITEXPERT0017";

// ---------------------------------------------------------------------------
// Editor

class TIEditReader : public TInterface {
public:
    // Copies up to Count characters from Position into Buffer; answers how
    // many: fewer only at the end of the buffer, 0 at or past it.
    virtual int32_t GetText(int32_t Position, char* Buffer, int32_t Count) = 0;
};

// Writes a new text over the buffer's original one: the part up to a point
// is copied, new text inserted, the rest of the original follows when the
// writer is released. Everything written through one writer is one undo
// step.
class TIEditWriter : public TInterface {
public:
    // Copies the original text from the writer's point up to Pos, an offset
    // in the original text. False, with nothing copied, when Pos lies
    // before the point or past the original text's end.
    virtual bool CopyTo(int32_t Pos) = 0;
    // Inserts the zero-terminated text at the writer's point.
    virtual bool Insert(const char* Text) = 0;
    // The writer's point as an offset into the new text.
    virtual int32_t Position() = 0;
};

class TIEditView : public TInterface {
public:
    // Index 0 is the cursor, 1 the top of the view.
    virtual TEditPos GetPos(int32_t Index) = 0;
    virtual void SetPos(int32_t Index, TEditPos Value) = 0;
    // Converts EditPos into CharPos (EdPosToCharPos) or back. A column past
    // the end of its line lands past the line's last character.
    virtual void ConvertPos(bool EdPosToCharPos, TEditPos& EditPos, TCharPos& CharPos) = 0;
    // The buffer offset of a character position; an index past the line's
    // end gives the offset of the line's end (its break).
    virtual int32_t CharPosToPos(TCharPos CharPos) = 0;

    TEditPos CursorPos() { return GetPos(0); }
    TEditPos TopPos() { return GetPos(1); }
};

class TIEditorInterface : public TInterface {
public:
    virtual TIEditReader* CreateReader() = 0;
    virtual TIEditWriter* CreateUndoableWriter() = 0;
    virtual std::string FileName() = 0;
    virtual bool GetModified() = 0;
    virtual int32_t GetViewCount() = 0;
    virtual TIEditView* GetView(int32_t Index) = 0;
};

// ---------------------------------------------------------------------------
// Modules

class TIModuleInterface : public TInterface {
public:
    // The editor of the module's source.
    virtual TIEditorInterface* GetEditorInterface() = 0;
    virtual bool ShowSource() = 0;
    virtual bool ShowForm() = 0;
    virtual bool AddNotifier(TIModuleNotifier* Notifier) = 0;
    virtual bool RemoveNotifier(TIModuleNotifier* Notifier) = 0;
    // The header's editor of a C++ unit, else nil.
    virtual TIEditorInterface* GetAuxEditorInterface() = 0;
};

// ---------------------------------------------------------------------------
// Menus

enum TIMenuFlag : uint32_t { mfEnabled = 2, mfVisible = 4, mfChecked = 8 };
using TIMenuFlags = uint32_t;  // a set of TIMenuFlag
using TShortCut = WORD;
using TIMenuClickEvent = std::function<void(TIMenuItemIntf* Sender)>;

class TIMenuItemIntf : public TInterface {
public:
    // Removes the item (and its children) from the menu.
    virtual bool DestroyMenuItem() = 0;
    virtual int32_t GetIndex() = 0;
    virtual int32_t GetItemCount() = 0;
    virtual TIMenuItemIntf* GetItem(int32_t Index) = 0;
    virtual std::string GetName() = 0;
    virtual TIMenuItemIntf* GetParent() = 0;
    virtual TIMenuFlags GetFlags() = 0;
    // Only the flags in Mask change.
    virtual bool SetFlags(TIMenuFlags Mask, TIMenuFlags Flags) = 0;
    virtual std::string GetCaption() = 0;
    virtual bool SetCaption(const std::string& Caption) = 0;
    virtual TShortCut GetShortCut() = 0;
    virtual bool SetShortCut(TShortCut ShortCut) = 0;
    // A new child at Index (clamped to 0..count); answers its interface.
    virtual TIMenuItemIntf* InsertItem(int32_t Index, const std::string& Caption,
                                       const std::string& Name, const std::string& Hint,
                                       TShortCut ShortCut, int32_t Context, int32_t GroupIndex,
                                       TIMenuFlags Flags, TIMenuClickEvent EventHandler) = 0;
};

class TIMainMenuIntf : public TInterface {
public:
    // The menu bar as an item whose children are the top-level menus.
    virtual TIMenuItemIntf* GetMenuItems() = 0;
    // Any item of the menu by its component name, else nil.
    virtual TIMenuItemIntf* FindMenuItem(const std::string& Name) = 0;
};

// ---------------------------------------------------------------------------
// Tool services

// Called per project unit; answers whether to go on.
using TProjectEnumProc = bool (*)(void* Param, const std::string& FileName);

enum TCreateModuleFlag : uint32_t { cmAddToProject = 1, cmShowSource = 2, cmExisting = 4 };
using TCreateModuleFlags = uint32_t;  // a set of TCreateModuleFlag

class TIToolServices : public TInterface {
public:
    // The project file's full name, empty without a project.
    virtual std::string GetProjectName() = 0;
    virtual bool EnumProjectUnits(TProjectEnumProc EnumProc, void* Param) = 0;
    virtual TIModuleInterface* GetModuleInterface(const std::string& FileName) = 0;
    virtual TIMainMenuIntf* GetMainMenu() = 0;
    virtual bool AddNotifier(TIAddInNotifier* Notifier) = 0;
    virtual bool RemoveNotifier(TIAddInNotifier* Notifier) = 0;
    // The IDE shows the message.
    virtual void RaiseException(const std::string& Message) = 0;
    virtual bool OpenFile(const std::string& FileName) = 0;
    // Replaces an open file's buffer by the disk's text.
    virtual bool ReloadFile(const std::string& FileName) = 0;
    virtual bool IsFileOpen(const std::string& FileName) = 0;
    // The file of the active edit buffer (a C++ unit's source file also
    // while its header is on view); empty when none.
    virtual std::string GetCurrentFile() = 0;
    // Source and Form: the new module's text and form, nil for an existing
    // file.
    virtual bool CreateModule(const std::string& ModuleName, TStream* Source, TStream* Form,
                              TCreateModuleFlags CreateFlags) = 0;
};

// The IDE's tool services as the expert entry point received them; nil
// outside the IDE.
extern TIToolServices* ToolServices;
