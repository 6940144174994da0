// Message dialogs. Each is a modal form of kind TMessageForm, so it is
// answered like any modal form (mirvane::AddModalAnswer), and a test can
// read its text, kind and buttons.
#pragma once

#include <string>
#include <vector>

#include "vcl/Forms.h"

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbHelp };
using TMsgDlgButtons = mirvane::SetOf<TMsgDlgBtn>;
inline constexpr TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline constexpr TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline constexpr TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

namespace mirvane::msg {
inline constexpr const char* SMsgDlgWarning = "Warning";
inline constexpr const char* SMsgDlgError = "Error";
inline constexpr const char* SMsgDlgInformation = "Information";
inline constexpr const char* SMsgDlgConfirm = "Confirm";
inline constexpr const char* SMsgDlgYes = "&Yes";
inline constexpr const char* SMsgDlgNo = "&No";
inline constexpr const char* SMsgDlgOK = "OK";
inline constexpr const char* SMsgDlgCancel = "Cancel";
inline constexpr const char* SMsgDlgAbort = "&Abort";
inline constexpr const char* SMsgDlgRetry = "&Retry";
inline constexpr const char* SMsgDlgIgnore = "&Ignore";
inline constexpr const char* SMsgDlgAll = "&All";
inline constexpr const char* SMsgDlgHelp = "&Help";
}  // namespace mirvane::msg

// The form of a message dialog: an icon by kind, the text, and one button
// per entry of its set, in the set's order. The default button (OK, else
// Yes, else Retry) answers Enter; the cancel button (Cancel, else No, else
// OK) answers Esc.
class TMessageForm : public TForm {
public:
    TMessageForm(TComponent* AOwner, const std::string& Msg, TMsgDlgType DlgType,
                 TMsgDlgButtons Buttons, const std::string& Caption);

    const std::string& Message() const { return FMessage; }
    TMsgDlgType DlgType() const { return FDlgType; }
    TMsgDlgButtons Buttons() const { return FButtons; }
    // The buttons' captions in order ("&Yes", "&No", ...).
    std::vector<std::string> ButtonCaptions() const;
    // The button control of a kind, or null.
    TWinControl* Button(TMsgDlgBtn Kind) const;
    // The result a button gives.
    static TModalResult ResultOf(TMsgDlgBtn Kind);

protected:
    void Paint() override;

private:
    std::string FMessage;
    TMsgDlgType FDlgType;
    TMsgDlgButtons FButtons;
    std::vector<std::pair<TMsgDlgBtn, TWinControl*>> FButtonControls;
};

// A message form, not shown; the caller shows it modally and frees it.
TMessageForm* CreateMessageDialog(const std::string& Msg, TMsgDlgType DlgType,
                                  TMsgDlgButtons Buttons);
// Shows a message dialog; answers the button's modal result.
int MessageDlg(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
               int HelpCtx);
int MessageDlgPos(const std::string& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                  int HelpCtx, int X, int Y);
// An information box with OK, captioned with the application's title.
void ShowMessage(const std::string& Msg);

// Win32's message box, through the same dialogs.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
int MessageBoxA(HWND Owner, LPCSTR Text, LPCSTR Caption, UINT Type);

namespace mirvane {
// The message form among the modal forms answered, or null (an answer
// reads the text and kind through it).
inline TMessageForm* AsMessageForm(TCustomForm* Form) { return dynamic_cast<TMessageForm*>(Form); }
}  // namespace mirvane
