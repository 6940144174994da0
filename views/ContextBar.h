// The context bar: a slim window with a class box and a method box that
// follows the editor. A timer reads the text around the cursor, finds the
// routine header the cursor stands in (Pascal "procedure TFoo.Bar", C++
// "void TFoo::Bar()") and selects that class and method; choosing a method
// jumps to it. In idle mode it follows only while an idle-priority thread
// finds the machine idle.
//
// The scanners, the idle measuring step and the layout are plain functions
// over plain data; the window and the thread are built on them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "views/CustomClassDetailsForm.h"
#include "vcl/Threads.h"

class TClasslist;
class TImageList;
class TImageListComboBox;
class TMenuItem;
class TMutex;
class TPanel;
class TPopupMenu;
class TSpeedButton;
class TTimer;

namespace mirvane::contextbar {

enum : unsigned {
    SDockToEditor = 65276,
    SFloat = 65278,
    SProjectClasses = 65328,
    SExternalClasses = 65329,
    SRoutines = 65357,
    SContextBar = 65408,
};
inline constexpr int kHelpContext = 200;

// What a header scanner found: for a method the class and method names;
// for a global Pascal routine its name in ClassName and no MethodName.
struct THeaderNames {
    std::string ClassName;
    std::string MethodName;
    bool operator==(const THeaderNames&) const = default;
};
// CursorIndex counts the bytes of Text before the cursor. Bytes are read
// unsigned: every code of 128 or above breaks a word.
THeaderNames ScanPascalHeader(std::string_view Text, int CursorIndex);
THeaderNames ScanCppHeader(std::string_view Text, int CursorIndex);

// How busy the machine is, as the idle thread measures it.
struct TIdleState {
    double Current = -1;  // ms per measuring step in the last closed window
    double Min = -1;      // the idle reference
    double Max = -1;
    int32_t State = -1;   // -1 not known yet, 0 idle, 1 busy
};
inline constexpr uint32_t kNoWindow = 0x7FFFFFFF;
struct TIdleMeter {
    TIdleState Idle;
    int32_t Windows = 0;  // windows closed since the last re-basing
    int32_t Ticks = 0;    // steps in the current window
    uint32_t WindowStart = kNoWindow;
    double Factor = 1.1;  // busy threshold relative to Min
};
// One measuring step at millisecond clock value Now (the caller holds the
// mutex): opens a window, or closes one at least 500 ms old and judges it.
void IdleStep(TIdleMeter& Meter, uint32_t Now);

// Where the boxes and the options button go in a panel of that size.
struct TBarLayout {
    int ClassLeft = 4, ClassWidth = 0;
    int MethodLeft = 0, MethodWidth = 0;
    int ComboTop = 0;
    int ButtonTop = 0;
};
TBarLayout LayoutBar(int ComboPanelWidth, int ComboPanelHeight, int ComboHeight, int OptionsPanelHeight,
                     int ButtonHeight);
// The follow timer's period for a speed setting (0 low, 1 normal, 2 high).
unsigned TimerInterval(int Speed);

// What the bar reads around the cursor: up to this many bytes, starting
// this many before the cursor.
inline constexpr int kReadSize = 8192;
inline constexpr int kReadBack = kReadSize - kReadSize / 8 - 1;

}  // namespace mirvane::contextbar

// Measures how busy the machine is: an idle-priority loop that sleeps 20 ms
// per step. It belongs to its creator, which stops it with Stop (woken at
// once, joined) before it frees it.
class TIdleThread : public TThread {
public:
    TIdleThread();
    ~TIdleThread() override;

    // The last judged state; waits at most Timeout ms for the mutex, and
    // State -1 when it was not obtained.
    void GetIdleState(mirvane::contextbar::TIdleState& Out, DWORD Timeout = 0);
    // Tells the loop to end, wakes it and waits for it.
    void Stop();

protected:
    void Execute() override;

private:
    std::unique_ptr<TMutex> FMutex;
    mirvane::contextbar::TIdleMeter FMeter;  // under FMutex
    HANDLE FWake = nullptr;
};

// What the bar asks of the manager above it; the manager installs it.
class TContextBarHost {
public:
    virtual ~TContextBarHost() = default;
    // Closes the docked bar (it is freed) and shows it floating.
    virtual void FloatContextBar(TDockableDisplayForm* Bar) = 0;
    // Closes the floating bar (it is freed) and shows it docked.
    virtual void RedockContextBar() = 0;
    // The open class view (Hierarchy false) or class hierarchy window.
    virtual TCustomRepresentationDisplayForm* OpenBrowserWindow(bool Hierarchy) = 0;
};
TContextBarHost* ContextBarHost();
// Answers the host installed before.
TContextBarHost* SetContextBarHost(TContextBarHost* Host);

class TContextBarDLG : public TDockableDisplayForm {
public:
    explicit TContextBarDLG(TComponent* AOwner);
    ~TContextBarDLG() override;
    void BeforeDestruction() override;

    void SynchronizeWithEditor();
    void FillClassesCombo(bool WithProject, bool WithExternal);
    void FillMethodsCombo(TObject* Source);
    // False when a model was busy: nothing changed, try again later.
    bool SelectInCombos(std::string ClassName, std::string MethodName, const std::string& FileName);
    void ApplySyncOptions();
    void JumpToSelection();
    bool IsSystemIdle();
    // One tick of the follow timer.
    void GetCodeTimerTimer();
    // The user chose in a box.
    void ClassesCOBChange();
    void MethodsCOBChange();

    // Display-form operations.
    TWindowPlacementSettings* GetPlacementSettings() override;
    void ClassListCleared(TClasslist* ClassList) override;
    void ClassListChanged(TClasslist* ClassList, std::string FileName) override;
    void ClassesModified(TClasslist* ClassList, std::string FileName) override;
    void ClassesRemoved(TClasslist* ClassList, std::string FileName) override;
    void ShowHelp() override;
    void DockButtonClick() override;
    bool CanDock() override;
    void PanelButtonClick(TEIPanel* Panel, TTitleBarButtonID Button, bool& Cancel) override;
    TWinControl* GetFocusControl() override;
    void PreparePanel(TEIPanel* Panel) override;
    void DockStateChanged(bool SettingsChanged) override;

    TPanel* ComboPanel;
    TImageListComboBox* ClassesCOB;
    TImageListComboBox* MethodsCOB;
    TPanel* OptionsPanel;
    TSpeedButton* OptionsBTN;
    TTimer* GetCodeTimer;
    TImageList* ImageList;
    TPopupMenu* OptionsPM;
    TMenuItem* FindInClassViewItem;
    TMenuItem* FindInHierarchyItem;
    TMenuItem* SynchronizeItem;
    TMenuItem* SpeedItem;
    TMenuItem* SpeedLowItem;
    TMenuItem* SpeedNormalItem;
    TMenuItem* SpeedHighItem;
    TMenuItem* ModeItem;
    TMenuItem* ModeIdleItem;
    TMenuItem* ModeFixedItem;
    TPopupMenu* DockFormPM;
    TMenuItem* DockItem;
    TMenuItem* CloseItem;
    TMenuItem* HelpItem;

    int32_t HoldOff = 0;
    TIdleThread* IdleThread = nullptr;  // owned
    std::string LastText;
    int32_t LastCursorIndex = -1;

protected:
    void DoShow() override;
    void WndProc(TMessage& Message) override;
    void KeyDown(WORD& Key, TShiftState Shift) override;

private:
    enum TCommand : LPARAM { bcFloat = 1, bcRedock = 2 };
    void PostCommand(TCommand Command);
    void RunCommand(LPARAM Command);
    void ComboPanelResize();
    void ComboKeyDown(TImageListComboBox* Combo, WORD& Key);
    void OptionsPMPopup();
    void DockFormPMPopup();
    void FindInWindow(bool Hierarchy);
    void SetSpeed(int Speed);
    void SetModeIdle(bool Idle);
    void DockItemClick();
    void CloseItemClick();
    void StopIdleThread();
    int PanelSize(TEIPanel* Panel) const;
    // The selected item's object, or nil.
    TObject* SelectedObject(TImageListComboBox* Combo) const;
    TObject* MethodSourceOf(TObject* Item) const;
    void SelectTarget(TObject* Target);
    void SelectMember(TObject* Member);
    void AddModelItems(TClasslist* Model, TObject* Source, int& Select);

    struct TItemView {
        int Indent;
        int Image;
    };
    // Each item's look, taken when it was added: painting never reads the
    // model.
    std::vector<TItemView> FClassViews;
    std::vector<TItemView> FMethodViews;
    // A fill that found a model busy waits for the next tick.
    bool FFillPending = false;
};
