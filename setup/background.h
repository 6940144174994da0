// The backdrop behind the setup wizard: a borderless, always-on-top
// gradient window of the screen less a sixteenth on each side, with the
// product's name. Once it is on the screen it starts the wizard through a
// private message (posted to itself, so the wizard comes up after the
// backdrop is painted) and closes when the wizard has gone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/GradientPanel.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

// The message that starts the wizard, and the value both its parameters
// carry; any other value is ignored.
inline constexpr UINT WM_STARTWIZARD = 0x0400 + 2;
inline constexpr uint32_t StartWizardGuard = 0x4D565354;  // "MVST"

// Whether the backdrop shows for these arguments (the program's own name
// left out): not when the first is "/nobackground" or "/uninstall", in any
// letter case. Later arguments play no part.
bool ShowBackdropFor(const std::vector<std::string>& Arguments);

// The program: loads the environment from the program's ".inf", makes the
// backdrop (or, without it, the wizard) the main window and runs until it
// closes. Answers the exit code.
int RunSetup();

class TBackgroundDLG : public TForm {
public:
    explicit TBackgroundDLG(TComponent* AOwner);

    void FormCreate(TObject* Sender);
    void FormShow(TObject* Sender);
    void FormClose(TObject* Sender, TCloseAction& Action);
    // Message 1026; its result is 1 in every case.
    void StartWizard(TMessage& Message);

    TGradientPanel* GradientPanel1 = nullptr;
    TLabel* ProductL = nullptr;
    TLabel* SubProductL = nullptr;

protected:
    void WndProc(TMessage& Message) override;
};

// True while the backdrop is shown (cleared by the start-up switches).
extern bool ShowBackdrop;
