// The drag tracker of the pane splitters (class hierarchy window, help
// export manager): while a splitter is held it draws an inverted band on
// the form where the splitter would go, and yields the new position.
//
// It draws through a canvas of its own over a window DC it takes and gives
// back itself, and ends (band erased, capture and DC released) however the
// drag ends: EndSplit, a capture taken by someone else, or its destruction.
#pragma once

#include <functional>
#include <memory>

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"

// A canvas over DC that draws a white XOR line Width pixels thick: drawn
// twice, it leaves the pixels as they were. The splitters draw their band
// with it.
std::unique_ptr<TCanvas> NewXorLineCanvas(HDC DC, int Width);

class TSplitControl : public TObject {
public:
    explicit TSplitControl(TCustomForm* AForm);
    ~TSplitControl() override;
    TSplitControl(const TSplitControl&) = delete;
    TSplitControl& operator=(const TSplitControl&) = delete;

    bool IsActive() const { return Splitter != nullptr; }
    // Vertical: the splitter moves up and down (a horizontal bar). Lo and Hi
    // bound the offset from the splitter's place along that axis.
    void BeginSplit(TControl* ASplitter, TControl* AReference, int ALo, int AHi, bool AVertical);
    // A pointer position relative to the splitter. Nothing while idle.
    void MoveSplit(int X, int Y);
    // The band's place along the axis in Reference's client coordinates;
    // 0 while idle, when nothing is touched.
    int EndSplit();
    // Makes Bar one of the form's splitters: moving the held mouse moves the
    // band, releasing it hands the band's place to Apply. The split holds
    // the mouse itself: the bar's own capture would be released before its
    // button-up handler runs and end the split early. The drag's start
    // (BeginSplit with its bounds) stays the form's.
    void AttachBar(TControl* Bar, std::function<void(int Place)> Apply);

    TCustomForm* Form;
    TControl* Splitter = nullptr;
    TControl* Reference = nullptr;
    bool Vertical = false;
    TPoint Position;
    int Lo = 0;
    int Hi = 0;

private:
    void DrawLine();
    // Band erased, hook, capture and DC given back, idle again.
    void Finish(bool ReleaseMouse);
    void HookedProc(TMessage& Message);

    HDC FDC = nullptr;
    std::unique_ptr<TCanvas> FCanvas;
    HWND FCaptureWnd = nullptr;
    TControl* FHooked = nullptr;  // whose WindowProc hears of a lost capture
    TWndMethod FOldProc;
};
