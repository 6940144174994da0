#include "vcl/IniFiles.h"

#include <gtest/gtest.h>

#include "support/FailingDisk.h"
#include "support/TempDir.h"

namespace {

// The write-back of a changed key rewrites the whole file through a
// temporary file.
TEST(IniFileOnAFailingDisk, AWrittenKeyKeepsTheOldFile) {
    mirvane::test::TempDir dir;
    const std::string name = dir.file("options.ini");
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        dir.str(),
        name,
        [&] { dir.write("options.ini", "; mine\r\n[Main]\r\nKey=old\r\nOther=kept\r\n"); },
        [&] {
            TIniFile ini(name);
            return mirvane::test::SavesOrRaises<EIniFileException>([&] {
                ini.WriteString("Main", "Key", "new");
                ini.UpdateFile();
            },
                                                                   "Unable to write to " + name);
        },
    });
}

}  // namespace
