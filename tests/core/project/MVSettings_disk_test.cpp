#include "core/project/MVSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "support/FailingDisk.h"
#include "support/TestRegistry.h"
#include "vcl/Registry.h"
#include "win/FileIO.h"

namespace {

const char kIDEForDiskTest[] = "C:\\Builder\\bin\\bcb.exe";

void PutBack(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The options save writes every changed option in one write of the hive
// file: a fault at its write, sync or rename leaves the old file byte for
// byte, and the error names the file and the system's reason.
TEST(OptionsSaveOnAFailingDisk, ASaveKeepsTheOldFileAndNamesTheFileAndTheReason) {
    mirvane::test::TestRegistry registry;
    const std::string hive = registry.HiveFile(HKEY_CURRENT_USER);
    TMVSettings(kIDEForDiskTest).SaveSettings();
    const std::string old = mirvane::test::ReadFileBytes(hive);
    std::unique_ptr<TMVSettings> settings;
    mirvane::test::ExpectSaveSurvivesFailingDisk({
        registry.Folder(),
        [&] {
            PutBack(hive, old);
            settings = std::make_unique<TMVSettings>(kIDEForDiskTest);
            settings->LoadSettings();
            settings->ShowWarnings = true;
            settings->HKClassHierarchy = 0x4000 | 'J';
            settings->DialogPlacements->Find("Add_Method")->StateSaved = true;
        },
        [&] {
            try {
                settings->SaveSettings();
                return true;
            } catch (const ERegistryException& e) {
                const int err = mirvane::test::DiskFaultErrno(mirvane::test::CurrentDiskFault());
                EXPECT_EQ(e.Message(), "Cannot write registry file " + hive + ": " + mirvane::SystemErrorText(err));
                return false;
            }
        },
    });
}

}  // namespace
