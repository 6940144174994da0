#include "setup/background.h"

#include <memory>

#include "setup/installtype.h"
#include "setup/setupmain.h"
#include "vcl/SysUtils.h"
#include "win/Window.h"

bool ShowBackdrop = true;

bool ShowBackdropFor(const std::vector<std::string>& Arguments) {
    if (Arguments.empty()) return true;
    return !(AnsiSameText(Arguments[0], "/nobackground") || AnsiSameText(Arguments[0], "/uninstall"));
}

TBackgroundDLG::TBackgroundDLG(TComponent* AOwner) : TForm(AOwner) {
    SetName("BackgroundDLG");
    SetCaption("Mirvane Setup");
    SetBorderStyle(bsNone);
    SetBorderIcons(TBorderIcons{});
    SetFormStyle(fsStayOnTop);

    GradientPanel1 = new TGradientPanel(this);
    GradientPanel1->SetName("GradientPanel1");
    GradientPanel1->SetParent(this);
    GradientPanel1->SetAlign(alClient);
    GradientPanel1->SetCaption("");
    GradientPanel1->SetNumColors(128);
    GradientPanel1->SetBeginColor(8404992);
    GradientPanel1->SetEndColor(clBlack);
    GradientPanel1->SetPaintMode(gfmUpToDown);

    TFontStyles boldItalic;
    boldItalic.Include(fsBold);
    boldItalic.Include(fsItalic);
    ProductL = new TLabel(this);
    ProductL->SetName("ProductL");
    ProductL->SetParent(GradientPanel1);
    ProductL->SetTransparent(true);
    ProductL->SetLeft(8);
    ProductL->SetTop(8);
    ProductL->Font()->SetName("Arial");
    ProductL->Font()->SetHeight(-35);
    ProductL->Font()->SetStyle(boldItalic);
    ProductL->Font()->SetColor(clWhite);

    TFontStyles bold;
    bold.Include(fsBold);
    SubProductL = new TLabel(this);
    SubProductL->SetName("SubProductL");
    SubProductL->SetParent(GradientPanel1);
    SubProductL->SetTransparent(true);
    SubProductL->SetLeft(13);
    SubProductL->SetTop(48);
    SubProductL->Font()->SetName("Arial");
    SubProductL->Font()->SetHeight(-16);
    SubProductL->Font()->SetStyle(bold);
    SubProductL->Font()->SetColor(clWhite);

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnShow = [this](TObject* Sender) { FormShow(Sender); };
    OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

void TBackgroundDLG::FormCreate(TObject*) {
    const int left = Screen->Width() / 16, top = Screen->Height() / 16;
    SetBounds(left, top, Screen->Width() - 2 * left, Screen->Height() - 2 * top);
    ProductL->SetCaption("Mirvane Pro " + InstallEnvironment->Version);
    SubProductL->SetCaption("for " + InstallEnvironment->GetEnvironmentName());
}

void TBackgroundDLG::FormShow(TObject*) {
    PostMessageA(Handle(), WM_STARTWIZARD, StartWizardGuard, StartWizardGuard);
}

void TBackgroundDLG::FormClose(TObject*, TCloseAction& Action) { Action = caFree; }

void TBackgroundDLG::StartWizard(TMessage& Message) {
    Message.Result = 1;
    if (Message.WParam != StartWizardGuard || Message.LParam != StartWizardGuard) return;
    std::unique_ptr<TSetupDLG> wizard(mirvane::Make<TSetupDLG>(this));
    // Windows keeps a window above the topmost window that owns it; the
    // platform's windows have no such rule, so the wizard stays on top too
    // and comes up in front of the backdrop.
    wizard->SetFormStyle(fsStayOnTop);
    try {
        wizard->ShowModal();
    } catch (...) {
        wizard.reset();
        Close();
        throw;
    }
    wizard.reset();
    Close();
}

void TBackgroundDLG::WndProc(TMessage& Message) {
    if (Message.Msg == WM_STARTWIZARD) {
        StartWizard(Message);
        return;
    }
    TForm::WndProc(Message);
}

int RunSetup() {
    SetupOutcome = TSetupOutcome{};
    auto environment = std::make_unique<TInstallEnvironmentSet>();
    InstallEnvironment = environment.get();
    struct Reset {
        ~Reset() { InstallEnvironment = nullptr; }
    } reset;
    InstallEnvironment->LoadFromFile(InfFileName(SetupProgram()));
    Application->SetTitle("Mirvane Setup");
    ShowBackdrop = ShowBackdropFor(SetupArguments);
    TCustomForm* main = nullptr;
    if (ShowBackdrop) main = mirvane::Make<TBackgroundDLG>(Application);
    else main = mirvane::Make<TSetupDLG>(Application);
    Application->SetMainForm(main);
    Application->Run();
    return 0;
}
