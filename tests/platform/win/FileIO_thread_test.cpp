#include "win/FileIO.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/FailingDisk.h"
#include "support/TempDir.h"

namespace {

using mirvane::test::DiskFault;
using mirvane::test::FailingDisk;
using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

// The failing disk belongs to the thread that made it: a thread saving at
// the same time, while the hook comes and goes, is not touched by it.
TEST(FileIOThreads, TheFaultsStayOnTheirThread) {
    TempDir dir;
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, saves{0};
    std::thread other([&] {
        const std::string path = dir.file("other.txt");
        for (int i = 0; !stop.load() || i < 50; ++i) {
            const std::string text = "save " + std::to_string(i);
            if (mirvane::WriteFileAtomically(path, text, mirvane::SaveSync::Lazy) != 0 || ReadFileBytes(path) != text)
                ++failures;
            ++saves;
        }
    });
    const std::string mine = dir.file("mine.txt");
    for (int round = 0; round < 50; ++round) {
        FailingDisk disk(DiskFault::NoSpace, 1);
        EXPECT_EQ(mirvane::WriteFileAtomically(mine, "never", mirvane::SaveSync::Lazy), ENOSPC);
        EXPECT_EQ(disk.Writes(), 1u);
    }
    stop = true;
    other.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GE(saves.load(), 50);
    EXPECT_EQ(ReadFileBytes(mine), "");
}

}  // namespace
