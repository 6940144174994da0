/*
 * Builds the about box entirely in its constructor and shows it modally through ShowAbout, which
 * picks between the link and the check box that share one row. Clicks on the background and plain
 * labels end the modal loop, while the link and logo start the browser and leave the box open. F1
 * goes to a process-wide hook that may be set at any time, so a mutex guards it. The global
 * Settings supplies the version texts and receives the start-up answer; the box also works without
 * it.
 */
#include "controls/CoolAbout.h"

#include <mutex>

#include "core/project/MVSettings.h"
#include "vcl/SysUtils.h"
#include "win/Resources.h"
#include "win/Shell.h"
#include "win/Window.h"

namespace {

// A function-local static is built on first use, so the hook can be set even while other units'
// globals are still being constructed.
std::mutex& HookLock() {
    static std::mutex m;
    return m;
}
// Hands out a reference, so the caller must hold HookLock for as long as it reads or assigns the
// hook.
mirvane::about::HelpContextHook& Hook() {
    static mirvane::about::HelpContextHook hook;
    return hook;
}

constexpr int SVersionFormat = 65370;
constexpr TColor LinkColor = 8071456;

// Draws one horizontal rule. It runs from 20 to 389 in a client width of 408, which leaves nearly
// equal margins of 20 and 19.
TBevel* Separator(TCoolAboutDLG* Form, TWinControl* Parent, int Top, const char* Name) {
    auto* b = new TBevel(Form);
    b->SetName(Name);
    b->SetParent(Parent);
    b->SetShape(bsTopLine);
    b->SetBounds(20, Top, 369, 1);
    return b;
}

// A label takes the clicks that land on it, so each one needs its own handler to close the box as
// the panel behind it does.
TLabel* Label(TCoolAboutDLG* Form, TWinControl* Parent, const char* Name, int Left, int Top) {
    auto* l = new TLabel(Form);
    l->SetName(Name);
    l->SetParent(Parent);
    l->SetTransparent(true);
    l->SetLeft(Left);
    l->SetTop(Top);
    l->OnClick = [Form](TObject* Sender) { Form->CloseClick(Sender); };
    return l;
}

}  // namespace

// Replaces the earlier hook; an empty function switches F1 off again.
void mirvane::about::SetHelpContextHook(HelpContextHook NewHook) {
    std::lock_guard<std::mutex> guard(HookLock());
    Hook() = std::move(NewHook);
}

TCoolAboutDLG::TCoolAboutDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("CoolAboutDLG");
    SetCaption("About Mirvane");
    SetBorderStyle(bsNone);
    SetColor(clWhite);
    SetPosition(poScreenCenter);
    // Lets the form see F1 before the focused control does.
    SetKeyPreview(true);
    SetClientWidth(408);
    SetClientHeight(317);
    OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };

    // The panel covers the whole client area, so background clicks reach it and not the form; the
    // closing handler has to sit here.
    BackPanel = new TPanel(this);
    BackPanel->SetName("BackPanel");
    BackPanel->SetParent(this);
    BackPanel->SetAlign(alClient);
    BackPanel->SetBevelInner(bvRaised);
    BackPanel->SetBevelOuter(bvLowered);
    BackPanel->SetBevelWidth(2);
    BackPanel->SetColor(clWhite);
    BackPanel->SetCaption("");
    BackPanel->OnClick = [this](TObject* Sender) { CloseClick(Sender); };

    AppNameL = Label(this, BackPanel, "AppNameL", 78, 68);
    AppNameL->Font()->SetName("Arial");
    AppNameL->Font()->SetHeight(-21);
    TFontStyles bold;
    bold.Include(fsBold);
    AppNameL->Font()->SetStyle(bold);
    AppNameL->Font()->SetColor(clBlack);
    AppNameL->SetCaption("Mirvane Pro");

    LogoImage = new TImage(this);
    LogoImage->SetName("LogoImage");
    LogoImage->SetParent(BackPanel);
    LogoImage->SetBounds(33, 69, 32, 32);
    LogoImage->OnClick = [this](TObject* Sender) { URLLinkLClick(Sender); };
    DrawLogo();

    VersionL = Label(this, BackPanel, "VersionL", 78, 92);
    VersionL->SetCaption("");
    CommentL = Label(this, BackPanel, "CommentL", 78, 108);
    CommentL->SetCaption("");

    Separator1 = Separator(this, BackPanel, 134, "Separator1");
    Separator2 = Separator(this, BackPanel, 236, "Separator2");
    Separator3 = Separator(this, BackPanel, 263, "Separator3");

    URLLinkL = new TLabel(this);
    URLLinkL->SetName("URLLinkL");
    URLLinkL->SetParent(BackPanel);
    URLLinkL->SetTransparent(true);
    URLLinkL->SetBounds(78, 243, 0, 0);
    URLLinkL->Font()->SetName("Arial");
    TFontStyles link;
    link.Include(fsBold);
    link.Include(fsUnderline);
    URLLinkL->Font()->SetStyle(link);
    URLLinkL->Font()->SetColor(LinkColor);
    URLLinkL->SetCaption("Mirvane on the web");
    URLLinkL->SetHint("Click here to browse to the Mirvane homepage.");
    URLLinkL->SetShowHint(true);
    URLLinkL->OnClick = [this](TObject* Sender) { URLLinkLClick(Sender); };

    DonShowAgainCHB = new TCheckBox(this);
    DonShowAgainCHB->SetName("DonShowAgainCHB");
    DonShowAgainCHB->SetParent(BackPanel);
    // Ends at 209 + 180 = 389, flush with the right end of the separators.
    DonShowAgainCHB->SetBounds(209, 243, 180, 17);
    DonShowAgainCHB->SetAlignment(lrLeft);
    DonShowAgainCHB->SetCaption("&Don't show this message again");
    DonShowAgainCHB->SetColor(clWhite);

    // Without settings or version information both labels keep their empty captions.
    if (Settings != nullptr && Settings->VersionInfo != nullptr) {
        VersionL->SetCaption(Format(mirvane::LoadStr(SVersionFormat).c_str(), Settings->VersionInfo->ProductVersion));
        CommentL->SetCaption(Settings->VersionInfo->Comments);
    }

    HCURSOR cursor = LoadCursorA(HInstance(), "LINKCURSOR");
    if (cursor != nullptr) Screen->SetCursors(LinkCursorIndex, cursor);
    URLLinkL->SetCursor(LinkCursorIndex);
    LogoImage->SetCursor(LinkCursorIndex);
}

void TCoolAboutDLG::DrawLogo() {
    TBitmap* bmp = LogoImage->Picture()->Bitmap();
    bmp->SetSize(32, 32);
    TCanvas* c = bmp->Canvas();
    // A class tree on a dark blue tile: the browser's own picture.
    c->Brush()->SetColor(0x804000);
    // Fills leave out the right and bottom edges, so this box covers rows 5 to 10 and the trunk
    // starts at row 11. The branches at 17 and 26 meet the middles of the lower boxes (14 to 20
    // and 23 to 29). A line leaves out its last pixel, so the last branch itself paints the corner
    // at (10, 26).
    c->FillRect(TRect(0, 0, 32, 32));
    c->Brush()->SetColor(clWhite);
    c->FillRect(TRect(6, 5, 16, 11));
    c->FillRect(TRect(16, 14, 26, 20));
    c->FillRect(TRect(16, 23, 26, 29));
    c->Pen()->SetColor(clWhite);
    c->MoveTo(10, 11);
    c->LineTo(10, 26);
    c->MoveTo(10, 17);
    c->LineTo(16, 17);
    c->MoveTo(10, 26);
    c->LineTo(16, 26);
}

// Setting the modal result is what makes ShowModal return.
void TCoolAboutDLG::CloseClick(TObject*) { SetModalResult(mrOk); }

void TCoolAboutDLG::URLLinkLClick(TObject*) {
    ShellExecuteA(Handle(), "open", MirvaneHomePage, nullptr, nullptr, SW_SHOWNORMAL);
}

void TCoolAboutDLG::FormKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_F1) return;
    // The hook is copied under the lock and called after it is released. A hook that calls
    // SetHelpContextHook would otherwise lock the same non-recursive mutex twice.
    mirvane::about::HelpContextHook hook;
    {
        std::lock_guard<std::mutex> guard(HookLock());
        hook = Hook();
    }
    if (hook) hook(AboutHelpContext);
    // Marks F1 as handled, so the focused control doesn't get it, even when no hook is set.
    Key = 0;
}

void TCoolAboutDLG::ShowAbout(bool AStartupMode) {
    StartupMode = AStartupMode;
    DonShowAgainCHB->SetVisible(StartupMode);
    URLLinkL->SetVisible(!StartupMode);
    ShowModal();
    // Read after the modal loop, so it applies however the box was closed. Outside start-up mode
    // the option stays as it was.
    if (StartupMode && Settings != nullptr) Settings->ShowAbout = !DonShowAgainCHB->Checked();
}
