// Setup's windows: each page of the wizard and the backdrop. They read the
// environment of a sample ".inf" and the archive beside formshot (the build
// writes setup.dat there), so the wizard shows its install pages.
#include "setup/background.h"
#include "setup/installtype.h"
#include "setup/setupmain.h"
#include "tools/formshot/FormGallery.h"

namespace {

void SampleEnvironment() {
    if (InstallEnvironment != nullptr) return;
    static TInstallEnvironmentSet sample;
    sample.Version = "1.0";
    sample.EnvironmentName = "C++ Builder";
    sample.EnvironmentVersion = "3.0";
    sample.EnvironmentRegKey = "Software\\Borland\\C++ Builder\\3.0";
    InstallEnvironment = &sample;
    if (SetupProgramFile.empty()) SetupProgramFile = ExtractFilePath(Application->ExeName()) + "setup";
}

TCustomForm* WizardPage(TComponent* Owner, int Page) {
    SampleEnvironment();
    auto* w = mirvane::Make<TSetupDLG>(Owner);
    w->PageControl->SetActivePageIndex(Page);
    w->UpdateButtons();
    return w;
}

[[maybe_unused]] const bool registered =
    mirvane::gallery::RegisterForm("setup.welcome", "the first page of the setup wizard",
                                   [](TComponent* Owner) { return WizardPage(Owner, 0); }) &&
    mirvane::gallery::RegisterForm("setup.location", "the wizard's target folder page",
                                   [](TComponent* Owner) { return WizardPage(Owner, 1); }) &&
    mirvane::gallery::RegisterForm("setup.doit", "the wizard's page before the installation",
                                   [](TComponent* Owner) { return WizardPage(Owner, 2); }) &&
    mirvane::gallery::RegisterForm("setup.finished", "the wizard's last page",
                                   [](TComponent* Owner) { return WizardPage(Owner, 3); }) &&
    mirvane::gallery::RegisterForm("setup.backdrop", "the gradient backdrop behind the wizard",
                                   [](TComponent* Owner) -> TCustomForm* {
                                       SampleEnvironment();
                                       auto* b = mirvane::Make<TBackgroundDLG>(Owner);
                                       // The picture is of the backdrop alone.
                                       b->OnShow = nullptr;
                                       return b;
                                   });

}  // namespace
