// The help generator configuration editor as formshot shows it: over the
// default configuration, one picture per page (help.settings.0 ..
// help.settings.15; help.settings is the first page).
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "generate/help/HelpGeneratorSettings.h"
#include "generate/help/RTFConfigReader.h"
#include "tools/formshot/FormGallery.h"
#include "vcl/SysUtils.h"

namespace {

// The default configuration in a folder of its own for the run (below
// TMPDIR), removed when the program ends.
class TConfigFolder {
public:
    TConfigFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvane-formshot-XXXXXX";
        if (mkdtemp(pattern.data())) FFolder = pattern;
        File = (FFolder.empty() ? std::filesystem::temp_directory_path().string() : FFolder) + "/default.cfg";
        WriteDefaultHelpGeneratorFile(File);
    }
    ~TConfigFolder() {
        std::error_code ignored;
        if (!FFolder.empty()) std::filesystem::remove_all(FFolder, ignored);
    }
    std::string File;

private:
    std::string FFolder;
};

const std::string& DefaultConfig() {
    static const TConfigFolder folder;
    return folder.File;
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
