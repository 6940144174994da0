// The "Properties" popup: a small stay-on-top tool window that describes
// one model object (class, field or property, method, global routine, file,
// domain, the routine list, or a whole class list) as a name line, a type
// line, a glyph and rows of properties. The manager keeps one; it follows
// the selection of the browser windows, closes when it loses activation
// unless locked, and its "..." button selects the ancestor or field type
// class in the window that asked.
//
// The popup keeps texts only, never a model object: a sweep cannot leave it
// pointing at freed memory. The asking window is held through a free
// notification.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "views/CustomClassDetailsForm.h"
#include "views/ManagerServices.h"
#include "vcl/Buttons.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

class TClassDescription;
class TClasslist;
class TCommonClassList;
class TDomain;
class TFieldDescription;
class TFileDescription;
class TFilesList;
class TMethodDescription;
class TProcDescription;
class TRoutineList;

namespace mirvane::info {
enum : unsigned {
    SMethodsAndFields = 65264,
    SFileProperties = 65265,
    SModified = 65266,
    SSize = 65267,
    SKiloBytes = 65268,
    SBytes = 65269,
    SInaccessible = 65270,
    SDomainProperties = 65271,
    SDomainClasses = 65272,
    SRoutinesProperties = 65273,
    SRoutines = 65274,
    SCount = 65275,
    SMethodProperties = 65280,
    SArguments = 65281,
    SMethodDirectives = 65282,
    SRoutineProperties = 65283,
    SDeclaredIn = 65284,
    SPath = 65285,
    SAncestors = 65286,
    SClassProperties = 65287,
    SNestedClasses = 65288,
    SFields = 65289,
    SMethods = 65290,
    SGuid = 65291,
    SProjectProperties = 65292,
    SClasses = 65293,
    SExternalFiles = 65294,
    SFiles = 65295,
    SType = 65302,
    SPropertyProperties = 65303,
    SArray = 65304,
    SIndex = 65305,
    SReads = 65306,
    SWrites = 65307,
    SStored = 65308,
    SDefault = 65309,
    SFieldProperties = 65310,
    SReturns = 65311,
};
inline constexpr int kHelpContext = 890;

// "%d bytes" below 1024 bytes, else "%d KB" (rounded down); any size.
std::string FileSizeText(int64_t Size);
// A packed DOS stamp as local date and time ("yyyy-mm-dd hh:nn:ss"), or
// empty when it holds no valid date.
std::string FileDateText(int FileDate);
// The "modified:" text of an existing file: its DOS stamp, or for a time the
// DOS format cannot hold, the file's own time from the file system.
std::string FileModifiedText(const std::string& FileName, int FileDate);

// Read access to every model a window reads outside a broadcast: try-enters
// each lock (nil and repeated lists skipped) and holds them for the scope;
// false when a parse run holds one (the reader then changes nothing).
class TModelsTryLock {
public:
    explicit TModelsTryLock(std::vector<TClasslist*> Lists);
    ~TModelsTryLock();
    TModelsTryLock(const TModelsTryLock&) = delete;
    TModelsTryLock& operator=(const TModelsTryLock&) = delete;
    explicit operator bool() const { return FOwns; }

private:
    std::vector<TClasslist*> FTaken;
    bool FOwns = true;
};
}  // namespace mirvane::info

class TInfoDLG : public TCustomDisplayForm, public TInfoWindow {
public:
    explicit TInfoDLG(TComponent* AOwner);
    ~TInfoDLG() override;

    // Fills the popup for Object (nil: the class list itself) and shows it
    // at ScreenPoint; an open popup stays where it is. While a parse run
    // holds a model the popup keeps what it shows.
    void ShowInfo(TObject* Object, TClasslist* ClassList, TCustomDisplayForm* AView, const TPoint& ScreenPoint,
                  TFilesList* FilesList);
    void ShowInfoFor(TObject* Object, TClasslist* ClassList, TCustomDisplayForm* AView, const TPoint& Point,
                     TFilesList* FilesList) override {
        ShowInfo(Object, ClassList, AView, Point, FilesList);
    }

    // "...": selects the class named RefName in View.
    void GotoRefBTNClick();
    bool Locked() const { return LockBTN->Down(); }
    TCustomDisplayForm* View() const { return FView; }

    TPanel* Panel1;
    TSpeedButton* LockBTN;
    TLabel* Label1;
    TEdit* NameE;
    TLabel* tyL;
    TEdit* TypeE;
    TButton* GotoRefBTN;
    TPanel* GlyphPanel;
    TPaintBox* PaintBox;
    TListView* PropListView;
    TImageList* ClassImageList;
    TImageList* FilesImageList;

    std::string RefName;
    bool RefIsProject = true;
    int GlyphIndex = -1;
    TImageList* GlyphImages = nullptr;

protected:
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void WndProc(TMessage& Message) override;
    void DoClose(TCloseAction& Action) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void SetView(TCustomDisplayForm* AView);
    void AddRow(const std::string& Property, const std::string& Value);
    // Empties the rows and sets the caption, name, type line and glyph.
    void StartPage(const std::string& Caption, const std::string& Name, unsigned TypeLabel, const std::string& TypeText,
                   TImageList* Images, int Glyph);
    void ShowClassListPage(TClasslist* ClassList, TFilesList* FilesList);
    void ShowClassPage(TClassDescription* Class);
    void ShowFieldPage(TFieldDescription* Field);
    void ShowMethodPage(TMethodDescription* Method);
    void ShowRoutinePage(TProcDescription* Routine);
    void ShowFilePage(TFileDescription* File);
    void ShowDomainPage(TDomain* Domain);
    void ShowRoutinesPage(TRoutineList* Routines);
    void AddFileRows(const std::string& FileName);
    // Where "..." finds Name: the manager's list of ClassList's side first
    // (project then external for any other list); false when in neither.
    bool FindReference(const std::string& Name, TClasslist* ClassList);
    void ShowAt(const TPoint& ScreenPoint);
    void PaintGlyph();

    TCustomDisplayForm* FView = nullptr;  // held through a free notification
    bool FJumping = false;
};
