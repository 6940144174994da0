// The help generator configuration editor as formshot shows it: over the
// default configuration, one picture per page (help.settings.0 ..
// help.settings.15; help.settings is the first page).
#include <stdlib.h>

#include <string>

#include "generate/help/HelpGeneratorSettings.h"
#include "generate/help/RTFConfigReader.h"
#include "tools/formshot/FormGallery.h"
#include "vcl/SysUtils.h"

namespace {

// The default configuration in a folder of its own for the run.
const std::string& DefaultConfig() {
    static const std::string file = [] {
        char folder[] = "/tmp/mirvane-formshot-XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "/tmp";
        const std::string f = made + "/default.cfg";
        WriteDefaultHelpGeneratorFile(f);
        return f;
    }();
    return file;
}

TCustomForm* Settings(TComponent* Owner, int Page) {
    auto* form = mirvane::Make<THelpGeneratorSettingsDLG>(Owner);
    form->LoadPages(DefaultConfig());
    form->SetCaption("Help Generator Configuration [default.cfg]");
    form->ShowPage(Page);
    return form;
}

bool RegisterPages() {
    bool ok = mirvane::gallery::RegisterForm("help.settings", "the help generator configuration editor",
                                             [](TComponent* o) { return Settings(o, 0); });
    for (int p = 0; p < THelpGeneratorSettingsDLG::kPageCount; ++p)
        ok = mirvane::gallery::RegisterPage("help.settings." + IntToStr(p),
                                            "page " + IntToStr(p) + " of the help generator configuration editor",
                                            "help.settings", [p](TComponent* o) { return Settings(o, p); }) &&
             ok;
    return ok;
}

[[maybe_unused]] const bool registered = RegisterPages();

}  // namespace
