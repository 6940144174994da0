// The about box: product name, version and comment of the add-in library,
// a link to the product's web page and, when shown at start-up, a check box
// that turns the start-up box off. Any click outside the link closes it.
#pragma once

#include <functional>
#include <string>

#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The product's web page, opened by the link and the logo.
inline constexpr const char MirvaneHomePage[] = "https://www.oskvale.com/mirvane/";
// The about box's help topic.
inline constexpr int AboutHelpContext = 900;
// The screen cursor the link cursor resource is registered as.
inline constexpr int LinkCursorIndex = 11;

namespace mirvane::about {
// Opens a help topic by context number (F1). The add-in's help calls set it
// when they start; without one F1 does nothing.
using HelpContextHook = std::function<void(int HelpContext)>;
void SetHelpContextHook(HelpContextHook Hook);
}  // namespace mirvane::about

class TCoolAboutDLG : public TForm {
public:
    explicit TCoolAboutDLG(TComponent* AOwner);

    // Shows the box modally. In start-up mode the check box replaces the
    // link, and afterwards the "About" option is the box's answer.
    void ShowAbout(bool StartupMode);

    TPanel* BackPanel = nullptr;
    TLabel* AppNameL = nullptr;
    TImage* LogoImage = nullptr;
    TLabel* VersionL = nullptr;
    TLabel* CommentL = nullptr;
    TLabel* URLLinkL = nullptr;
    TCheckBox* DonShowAgainCHB = nullptr;
    TBevel* Separator1 = nullptr;
    TBevel* Separator2 = nullptr;
    TBevel* Separator3 = nullptr;

    bool StartupMode = false;

    void CloseClick(TObject* Sender);
    void URLLinkLClick(TObject* Sender);
    void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);

private:
    void DrawLogo();
};
