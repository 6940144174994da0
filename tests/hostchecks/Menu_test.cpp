// The add-in's menu in the simulated IDE as a user's script sees it.
#include <gtest/gtest.h>

#include "support/HostCheck.h"

namespace {

using mirvane::test::HostCheck;
using mirvane::test::ReadFileBytes;

TEST(HostMenu, AfterStartTheMenuEqualsItsGolden) {
    HostCheck check;
    ASSERT_EQ(check.Run("form \"About Mirvane\" result OK\nmenudump started.txt\n"), 0) << check.Output();
    EXPECT_EQ(ReadFileBytes(check.OutFile("started.txt")),
              ReadFileBytes(mirvane::test::FixturePath("menu/started.txt")));
}

TEST(HostMenu, WithoutTheAddInTheMenuHasNoneOfItsEntries) {
    HostCheck check;
    check.SetAddIn(false);
    ASSERT_EQ(check.Run("menudump ide.txt\n"), 0) << check.Output();
    const std::string ide = ReadFileBytes(check.OutFile("ide.txt"));
    ASSERT_FALSE(ide.empty());
    EXPECT_EQ(ide.find("MV"), std::string::npos) << ide;
    // The IDE's own entries are all there with the add-in, in their order.
    const std::string started = ReadFileBytes(mirvane::test::FixturePath("menu/started.txt"));
    std::string own;
    size_t at = 0;
    while (at < started.size()) {
        size_t end = started.find('\n', at);
        if (end == std::string::npos) end = started.size() - 1;
        const std::string line = started.substr(at, end - at + 1);
        if (line.find(" MV") == std::string::npos) own += line;
        at = end + 1;
    }
    EXPECT_EQ(own, ide);
}

}  // namespace
