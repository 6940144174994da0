#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include "support/FailingDisk.h"
#include "support/TempDir.h"

namespace {

// Setup installs its own program and .inf this way: a copy that fails
// answers false and keeps the file it would have replaced.
TEST(CopyFileOnAFailingDisk, TheOldCopyStays) {
    mirvane::test::TempDir source, target;
    std::string data(150000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31 + 7);
    const std::string from = source.write("Setup.exe", data);
    const std::string to = target.file("Setup.exe");
    mirvane::test::ExpectFileSaveSurvivesFailingDisk({
        target.str(),
        to,
        [&] { target.write("Setup.exe", "the old program"); },
        [&] { return CopyFileA(from, to, false); },
    });
}

}  // namespace
