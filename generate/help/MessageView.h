// The export log's list box: a line too wide for the box shows whole in a
// hint window laid exactly over it, while the box has the focus, so the
// user reads it without scrolling.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vcl/Controls.h"
#include "vcl/StdCtrls.h"

// The hint window of the log list: the tooltip colour, and it hides when
// the application is deactivated.
class TLogHintWindow : public THintWindow {
public:
    explicit TLogHintWindow(TComponent* AOwner);

    // Hides the window when it shows; OnHide follows every hide.
    void HideHint();
    bool Showing();

    TNotifyEvent OnHide;

protected:
    void WndProc(TMessage& Message) override;
};

using TOnGetHintTextEvent = std::function<void(TObject* Sender, int32_t Index, std::string& Text, bool& Suppress)>;

class TMessageViewListBox : public TListBox {
public:
    explicit TMessageViewListBox(TComponent* AOwner);
    ~TMessageViewListBox() override;

    // The hint window to use (not owned; nil: no hints). Its destruction
    // clears the reference.
    TLogHintWindow* HintWindow() const { return FHintWindow; }
    void SetHintWindow(TLogHintWindow* Value);
    // A line fits when its text is at most its rectangle's width less 4.
    bool LineFits(int Index);

    // The line whose hint shows; -1 when none.
    int32_t LastHintIndex = -1;
    // The text of a line's hint; unassigned: the line's own text.
    TOnGetHintTextEvent OnGetHintText;

protected:
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void Click() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void WndProc(TMessage& Message) override;

private:
    void HideHint();
    void ShowHint(int Index, const std::string& Text);

    TLogHintWindow* FHintWindow = nullptr;
    // What the shown hint stands over, to notice items and scrolling.
    std::string FHintLine;
    int FHintTop = 0;
};
