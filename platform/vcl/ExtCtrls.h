// The class library's extra controls: panels, bevels, images, timers,
// splitters, paint boxes and radio groups.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/StdCtrls.h"

// ---------------------------------------------------------------------------
// Bevels

enum TBevelStyle { bsLowered, bsRaised };
enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine };

class TBevel : public TGraphicControl {
public:
    explicit TBevel(TComponent* AOwner);

    TBevelShape Shape() const { return FShape; }
    void SetShape(TBevelShape Value);
    TBevelStyle Style() const { return FStyle; }
    void SetStyle(TBevelStyle Value);

protected:
    void Paint() override;

private:
    TBevelShape FShape = bsBox;
    TBevelStyle FStyle = bsLowered;
};

// ---------------------------------------------------------------------------
// Panels

enum TPanelBevel { bvNone, bvLowered, bvRaised };
using TBevelWidth = int;
using TBorderWidth = int;

class TCustomPanel : public TCustomControl {
public:
    explicit TCustomPanel(TComponent* AOwner);

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TPanelBevel BevelInner() const { return FBevelInner; }
    void SetBevelInner(TPanelBevel Value);
    TPanelBevel BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TPanelBevel Value);
    TBevelWidth BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(TBevelWidth Value);
    TBorderWidth BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(TBorderWidth Value);
    // bsSingle: a one-pixel window frame around the panel.
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value);

protected:
    void CreateParams(TCreateParams& Params) override;
    // The children's area: inside the bevels and the border.
    void AdjustClientRect(TRect& Rect) override;
    // Bevels, border, face and the caption centred vertically.
    void Paint() override;
    void WndProc(TMessage& Message) override;

private:
    TAlignment FAlignment = taCenter;
    TPanelBevel FBevelInner = bvNone;
    TPanelBevel FBevelOuter = bvRaised;
    TBevelWidth FBevelWidth = 1;
    TBorderWidth FBorderWidth = 0;
    TBorderStyle FBorderStyle = bsNone;
};

class TPanel : public TCustomPanel {
public:
    using TCustomPanel::TCustomPanel;
};

// ---------------------------------------------------------------------------
// Images

class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(TPicture* Value) { FPicture->Assign(Value); }
    // The picture's bitmap canvas (the picture becomes a bitmap).
    TCanvas* Canvas();
    // Takes the picture's size whenever the picture changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value);
    // The picture's transparent pixels show what lies below.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value);

protected:
    void Paint() override;

private:
    void PictureChanged(TObject* Sender);
    TRect DestRect();

    std::unique_ptr<TPicture> FPicture;
    bool FAutoSize = false;
    bool FCenter = false;
    bool FStretch = false;
    bool FTransparent = false;
    bool FDrawing = false;
};

// ---------------------------------------------------------------------------
// Paint boxes

class TPaintBox : public TGraphicControl {
public:
    explicit TPaintBox(TComponent* AOwner);
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
};

// ---------------------------------------------------------------------------
// Timers: WM_TIMER of the platform's timers, on a hidden window of their
// own; so they fire from the queue on the process clock.

MIRVANE_EXCEPTION_CLASS(EOutOfResources, Exception);

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* AOwner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    // Milliseconds; 0 stops the timer.
    UINT Interval() const { return FInterval; }
    void SetInterval(UINT Value);

    TNotifyEvent OnTimer;

protected:
    virtual void Timer();

private:
    friend struct TimerAccess;
    void UpdateTimer();

    bool FEnabled = true;
    UINT FInterval = 1000;
    UINT_PTR FId = 0;
    HWND FWindow = nullptr;
};

// ---------------------------------------------------------------------------
// Splitters

class TSplitter : public TGraphicControl {
public:
    explicit TSplitter(TComponent* AOwner);

    bool Beveled() const { return FBeveled; }
    void SetBeveled(bool Value);
    // The neighbour's smallest size, and the room the drag leaves for the
    // rest of the parent.
    int MinSize() const { return FMinSize; }
    void SetMinSize(int Value) { FMinSize = Value > 0 ? Value : 1; }

    // A drag ended and the neighbour has its new size.
    TNotifyEvent OnMoved;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void WndProc(TMessage& Message) override;

private:
    TControl* FindNeighbour();
    void UpdateSize(int X, int Y);
    void DrawLine();
    void StopSizing();
    void FocusKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

    bool FBeveled = true;
    int FMinSize = 30;
    TControl* FControl = nullptr;  // the neighbour being resized
    TPoint FDownPos;
    int FSplit = 0;
    int FNewSize = 0;
    int FMaxSize = 0;
    HDC FLineDC = nullptr;
    bool FLineVisible = false;
    TWinControl* FActiveControl = nullptr;
    TKeyEvent FOldKeyDown;
};

// ---------------------------------------------------------------------------
// Radio groups

class TCustomRadioGroup : public TCustomGroupBox {
public:
    explicit TCustomRadioGroup(TComponent* AOwner);
    ~TCustomRadioGroup() override;

    // One radio button per line.
    TStrings* Items() const;
    void SetItems(TStrings* Value);
    // Setting it checks that button, which runs OnClick as a user's choice
    // does (the class library's rule); -1 checks none.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int Value);
    int Columns() const { return FColumns; }
    void SetColumns(int Value);
    // The radio button of an item (for a test or a hint).
    TRadioButton* Buttons(int Index) const;

protected:
    void WndProc(TMessage& Message) override;
    void Resize() override;

private:
    void UpdateButtons();
    void ArrangeButtons();
    void ButtonClick(TObject* Sender);

    std::unique_ptr<mirvane::ControlStrings> FItems;
    std::vector<TRadioButton*> FButtons;
    int FItemIndex = -1;
    int FColumns = 1;
    bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
public:
    using TCustomRadioGroup::TCustomRadioGroup;
};
