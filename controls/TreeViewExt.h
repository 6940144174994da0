// The tree view of every model tree: dragging with the left button moves
// the selection (scrolling on past the top or bottom edge), Enter does
// nothing, and labels too long for a tooltip of the old common controls get
// one of their own, all subject to the tree-tooltip switch.
#pragma once

#include <memory>

#include "vcl/ComCtrls.h"

class TTreeViewExt : public TTreeView {
public:
    explicit TTreeViewExt(TComponent* AOwner);
    ~TTreeViewExt() override;

    bool SelectionTrack() const { return FSelectionTrack; }
    void SetSelectionTrack(bool Value);

    // The wide text last handed to the tooltip (160 zeroed bytes, owned),
    // or none.
    const char16_t* TipBuffer() const { return FTipBuffer.get(); }
    bool Tracking() const { return FTracking; }
    int ScrollPending() const { return FScrollPending; }

    // Characters a tooltip text keeps, its terminator included.
    static constexpr int kTipChars = 80;

protected:
    void WndProc(TMessage& Message) override;

private:
    void StartTracking();
    void StopTracking(bool Release);
    void TrackMove(int X, int Y);
    void ScrollStep();
    // True when the request was answered here (or left unanswered on
    // purpose); false hands it to the tree view.
    bool ToolTipText(TMessage& Message);

    std::unique_ptr<char16_t[]> FTipBuffer;
    bool FTracking = false;
    int FScrollPending = 0;
    bool FSelectionTrack = true;
};
