// Message dialogs: modal forms with a text and a row of buttons.
#include "vcl/Dialogs.h"

#include <algorithm>

namespace {

// The push button of a message form: a click, or Enter/Esc when it is the
// default/cancel button and the focused control leaves the key alone,
// gives the form its result.
class TMessageButton : public TCustomControl {
public:
    // The result and both key roles are fixed at construction. One button may hold both roles: in
    // a dialog with only OK, that button is the default and the cancel button.
    TMessageButton(TComponent* AOwner, TModalResult Result, bool Default, bool Cancel)
        : TCustomControl(AOwner), FResult(Result), FDefault(Default), FCancel(Cancel) {
        SetTabStop(true);
    }

    void Click() override {
        // The result is stored before the base click runs, so whatever that runs finds the form
        // already answered. Without a parent form only the base click happens.
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(FResult);
        TCustomControl::Click();
    }

protected:
    void WndProc(TMessage& Message) override {
        if (Message.Msg == CM_DIALOGKEY) {
            // True when a different message button has the focus, in which case the default button
            // gives up Enter. With Yes as default and No focused, Enter passes Yes by and is taken
            // by No through its own Focused() test.
            bool focusedOther = false;
            if (TCustomForm* form = GetParentForm(this))
                focusedOther = dynamic_cast<TMessageButton*>(form->ActiveControl()) != nullptr &&
                               form->ActiveControl() != this;
            // Enter or Esc with a modifier key held is not an answer and goes on to the base
            // class.
            bool plain = KeyDataToShiftState(Message.LParam).Empty();
            // Esc, unlike Enter, ignores which button has the focus. CanFocus keeps a button that
            // can't take the focus from answering by key.
            if (plain && ((Message.WParam == VK_RETURN && (Focused() || (FDefault && !focusedOther))) ||
                          (Message.WParam == VK_ESCAPE && FCancel)) &&
                CanFocus()) {
                Click();
                // A nonzero result marks the key as handled.
                Message.Result = 1;
                return;
            }
        }
        if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_SPACE) {
            Click();
            return;
        }
        TCustomControl::WndProc(Message);
    }

    void Paint() override {
        TRect r = GetClientRect();
        RECT frame = r;
        HDC dc = Canvas()->Handle();
        DrawFrameControl(dc, &frame, DFC_BUTTON, DFCS_BUTTONPUSH);
        Canvas()->Brush()->SetStyle(bsClear);
        std::string text = Caption();
        // Captions carry '&' as accelerator marks, so "&Yes" is drawn and measured as "Yes".
        // Caption() itself keeps the mark.
        text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
        TSize size = Canvas()->TextExtent(text);
        Canvas()->TextOut((r.Width() - size.cx) / 2, (r.Height() - size.cy) / 2, text);
    }

private:
    TModalResult FResult;
    bool FDefault;
    bool FCancel;
};

// Null for mtCustom, which has no caption of its own; CreateMessageDialog then takes the
// application's title.
const char* CaptionOf(TMsgDlgType type) {
    switch (type) {
    case mtWarning: return mirvane::msg::SMsgDlgWarning;
    case mtError: return mirvane::msg::SMsgDlgError;
    case mtInformation: return mirvane::msg::SMsgDlgInformation;
    case mtConfirmation: return mirvane::msg::SMsgDlgConfirm;
    default: return nullptr;
    }
}

const char* ButtonCaption(TMsgDlgBtn b) {
    switch (b) {
    case mbYes: return mirvane::msg::SMsgDlgYes;
    case mbNo: return mirvane::msg::SMsgDlgNo;
    case mbOK: return mirvane::msg::SMsgDlgOK;
    case mbCancel: return mirvane::msg::SMsgDlgCancel;
    case mbAbort: return mirvane::msg::SMsgDlgAbort;
    case mbRetry: return mirvane::msg::SMsgDlgRetry;
    case mbIgnore: return mirvane::msg::SMsgDlgIgnore;
    case mbAll: return mirvane::msg::SMsgDlgAll;
    case mbHelp: return mirvane::msg::SMsgDlgHelp;
    }
    return "";
}

}  // namespace

// The constructor hands this value to each button. Help maps to mrNone, the value of a modal form
// not yet answered, so it doesn't count as an answer.
TModalResult TMessageForm::ResultOf(TMsgDlgBtn Kind) {
    switch (Kind) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbHelp: return mrNone;
    }
    return mrNone;
}

TMessageForm::TMessageForm(TComponent* AOwner, const std::string& Msg, TMsgDlgType DlgType,
                           TMsgDlgButtons Buttons, const std::string& Caption)
    : TForm(AOwner), FMessage(Msg), FDlgType(DlgType), FButtons(Buttons) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(Caption);
    // Yes/No/Cancel gives Yes as default and Cancel for Esc. Abort/Retry/Ignore gives Retry as
    // default, while the cancel choice falls to an OK that isn't in the set, so no button there
    // takes Esc.
    TMsgDlgBtn defaultButton = Buttons.Contains(mbOK) ? mbOK : Buttons.Contains(mbYes) ? mbYes : mbRetry;
    TMsgDlgBtn cancelButton = Buttons.Contains(mbCancel) ? mbCancel : Buttons.Contains(mbNo) ? mbNo : mbOK;
    // Text measured in the platform's font: lines of the message.
    std::vector<std::string> lines;
    {
        std::string line;
        // CR, LF and CR LF each end one line, so "a\r\nb" makes two lines. An empty message still
        // makes one empty line. Paint splits the text by the same rule; change both together or
        // the text will no longer fit the measured size.
        for (size_t i = 0; i < Msg.size(); ++i) {
            char c = Msg[i];
            if (c == '\r' || c == '\n') {
                lines.push_back(line);
                line.clear();
                if (c == '\r' && i + 1 < Msg.size() && Msg[i + 1] == '\n') ++i;
            } else {
                line += c;
            }
        }
        lines.push_back(line);
    }
    // The bitmap only lends a canvas to measure on, set to the form's font because Paint draws
    // with that font.
    TBitmap measure;
    measure.Canvas()->SetFont(Font());
    int textWidth = 0, lineHeight = measure.Canvas()->TextHeight("W");
    for (const std::string& l : lines) textWidth = std::max(textWidth, measure.Canvas()->TextWidth(l));
    const int buttonWidth = 75, buttonHeight = 25, gap = 6, margin = 12;
    // The sign takes 32 pixels plus a margin, 44 in all; Paint uses the same figures.
    int iconSpace = DlgType == mtCustom ? 0 : 32 + margin;
    int count = 0;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (Buttons.Contains(static_cast<TMsgDlgBtn>(b))) ++count;
    // OK and Cancel need 2 * 75 + 6 = 156. The max keeps an empty set from giving a negative gap.
    int buttonsWidth = count * buttonWidth + std::max(count - 1, 0) * gap;
    // The wider of text and button row decides. With a sign, text 200 wide and OK/Cancel, the
    // width is max(24 + 44 + 200, 24 + 156) = 268, and the row starts at x = (268 - 156) / 2 = 56.
    int clientWidth = std::max(margin * 2 + iconSpace + textWidth, margin * 2 + buttonsWidth);
    int textHeight = std::max(static_cast<int>(lines.size()) * lineHeight, DlgType == mtCustom ? 0 : 32);
    SetClientSize(clientWidth, margin + textHeight + margin + buttonHeight + margin);
    int x = (clientWidth - buttonsWidth) / 2;
    int y = margin + textHeight + margin;
    // Buttons run left to right in the order of the enum, whatever order the set was written in.
    // The loop relies on mbYes being the first value, mbHelp the last, and no holes between.
    for (int b = mbYes; b <= mbHelp; ++b) {
        auto kind = static_cast<TMsgDlgBtn>(b);
        if (!Buttons.Contains(kind)) continue;
        // The form is the button's owner and frees it; FButtonControls only refers to it.
        auto* button = new TMessageButton(this, ResultOf(kind), kind == defaultButton, kind == cancelButton);
        // Names follow the enum's value, so OK is "Button2" in every dialog.
        button->SetName(std::string("Button") + std::to_string(b));
        button->SetCaption(ButtonCaption(kind));
        button->SetBounds(x, y, buttonWidth, buttonHeight);
        button->SetParent(this);
        FButtonControls.emplace_back(kind, button);
        // Comes after SetParent, when the button already sits in the form.
        if (kind == defaultButton) SetActiveControl(button);
        x += buttonWidth + gap;
    }
}

// Rebuilt from the kinds rather than read from the controls, with the '&' marks kept.
std::vector<std::string> TMessageForm::ButtonCaptions() const {
    std::vector<std::string> out;
    for (const auto& [kind, control] : FButtonControls) out.push_back(ButtonCaption(kind));
    return out;
}

TWinControl* TMessageForm::Button(TMsgDlgBtn Kind) const {
    for (const auto& [kind, control] : FButtonControls)
        if (kind == Kind) return control;
    return nullptr;
}

// Repeats the constructor's margin of 12 and sign size of 32, which must stay equal to those
// there.
void TMessageForm::Paint() {
    TForm::Paint();
    TCanvas* c = Canvas();
    const int margin = 12;
    int x = margin;
    if (FDlgType != mtCustom) {
        // The kind's sign: a disc in the kind's colour.
        static const TColor colours[] = {clYellow, clRed, clBlue, clBlue, clBtnFace};
        c->Pen()->SetColor(clBlack);
        // Indexed by the enum's value, so the table must keep the order of TMsgDlgType.
        c->Brush()->SetColor(colours[FDlgType]);
        c->Ellipse(margin, margin, margin + 32, margin + 32);
        x += 32 + margin;
    }
    // A clear brush lets the text be drawn without a filled box behind it.
    c->Brush()->SetStyle(bsClear);
    c->Font()->Assign(Font());
    int y = margin;
    int lineHeight = c->TextHeight("W");
    std::string line;
    // Runs one step past the end, where a made-up '\n' flushes the last line.
    for (size_t i = 0; i <= FMessage.size(); ++i) {
        char ch = i < FMessage.size() ? FMessage[i] : '\n';
        if (ch == '\r' || ch == '\n') {
            c->TextOut(x, y, line);
            y += lineHeight;
            line.clear();
            if (ch == '\r' && i + 1 < FMessage.size() && FMessage[i + 1] == '\n') ++i;
        } else {
            line += ch;
        }
    }
}

TMessageForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) {
    const char* caption = CaptionOf(DlgType);
    return mirvane::Make<TMessageForm>(Application, Msg, DlgType, Buttons,
                                       caption != nullptr ? std::string(caption) : Application->Title());
}

// A negative X or Y means "not given", and with both negative the form stays centred. The help
// context is not used.
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int, int X, int Y) {
    TMessageForm* form = CreateMessageDialog(Msg, DlgType, Buttons);
    try {
        if (X >= 0) form->SetLeft(X);
        if (Y >= 0) form->SetTop(Y);
        // The constructor asked for screen centring, which would override the coordinates just
        // set.
        if (X >= 0 || Y >= 0) form->SetPosition(poDesigned);
        int result = form->ShowModal();
        // The form is freed on both paths, after the result has been copied out; an exception from
        // the modal loop is passed on.
        form->Free();
        return result;
    } catch (...) {
        form->Free();
        throw;
    }
}

int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
    return MessageDlgPos(Msg, DlgType, Buttons, HelpCtx, -1, -1);
}

// mtCustom leaves out the sign and its space. Enter and Esc both answer OK, the only button.
void ShowMessage(const std::string& Msg) {
    TMessageForm* form = mirvane::Make<TMessageForm>(Application, Msg, mtCustom, TMsgDlgButtons{mbOK},
                                                     Application->Title());
    try {
        form->ShowModal();
        form->Free();
    } catch (...) {
        form->Free();
        throw;
    }
}

int MessageBoxA(HWND, LPCSTR Text, LPCSTR Caption, UINT Type) {
    TMsgDlgButtons buttons;
    // The low four bits choose the buttons and the next four the sign: 0x34 is MB_YESNO with
    // MB_ICONEXCLAMATION, a warning with Yes and No. MB_OK and unlisted values get a single OK.
    switch (Type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = mbOKCancel; break;
    case MB_ABORTRETRYIGNORE: buttons = mbAbortRetryIgnore; break;
    case MB_YESNOCANCEL: buttons = mbYesNoCancel; break;
    case MB_YESNO: buttons = TMsgDlgButtons{mbYes, mbNo}; break;
    case MB_RETRYCANCEL: buttons = TMsgDlgButtons{mbRetry, mbCancel}; break;
    default: buttons = TMsgDlgButtons{mbOK}; break;
    }
    // Stays mtCustom when no icon bits match, so no sign is drawn.
    TMsgDlgType kind = mtCustom;
    switch (Type & MB_ICONMASK) {
    case MB_ICONHAND: kind = mtError; break;
    case MB_ICONQUESTION: kind = mtConfirmation; break;
    case MB_ICONEXCLAMATION: kind = mtWarning; break;
    case MB_ICONASTERISK: kind = mtInformation; break;
    default: break;
    }
    // A null caption becomes "Error", as in Win32, and a null text an empty message.
    std::string caption = Caption != nullptr ? Caption : "Error";
    TMessageForm* form = mirvane::Make<TMessageForm>(Application, Text != nullptr ? Text : "", kind, buttons, caption);
    try {
        int result = form->ShowModal();
        form->Free();
        return result;  // the IDOK.. values are the modal results
    } catch (...) {
        form->Free();
        throw;
    }
}
