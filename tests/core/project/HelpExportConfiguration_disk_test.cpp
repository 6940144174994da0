#include "core/project/HelpExportConfiguration.h"

#include <gtest/gtest.h>

#include "support/FailingDisk.h"
#include "support/TempDir.h"

namespace {

TEST(HelpExportConfigurationOnAFailingDisk, ASaveKeepsTheOldFile) {
    mirvane::test::TempDir dir;
    const std::string name = dir.file("Manual.hec");
    THelpExportConfiguration c;
    c.HelpTitle = "The Manual";
    c.Outputfile = "C:\\Help\\manual.rtf";
    c.UseExtraTexts = true;
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        dir.str(),
        name,
        [&] { THelpExportConfiguration().SaveToFile(name); },
        [&] {
            return mirvane::test::SavesOrRaises<EFCreateError>([&] { c.SaveToFile(name); },
                                                               mirvane::test::ExpectedSaveError(name));
        },
    });
}

}  // namespace
