// Modules loading and unloading on some threads while others read resources:
// the tables register under one lock, and a lookup never waits on the loader
// while holding it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/ResourcesTestFiles.h"
#include "win/Resources.h"

namespace {

TEST(ResourcesThreads, LoadUnloadAndLookUpAtOnce) {
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (const char* name : {"us", "de", "us", "none"}) {
        threads.emplace_back([&, name] {
            const std::string path = mirvane::test::FixtureModule(name);
            const std::string expected = std::string(name) == "us" ? "US fixture"
                                         : std::string(name) == "de" ? "DE fixture"
                                                                     : "No version";
            for (int i = 0; i < 60; ++i) {
                HMODULE m = LoadLibraryA(path.c_str());
                if (!m) {
                    ++wrong;
                    continue;
                }
                if (mirvane::LoadStr(m, 100) != expected) ++wrong;
                char buffer[16];
                if (LoadStringA(m, 100, buffer, sizeof buffer) != static_cast<int>(expected.size())) ++wrong;
                if (std::string(name) == "us" && !FindResourceA(m, "MAINICON", RT_GROUP_ICON)) ++wrong;
                FreeLibrary(m);
            }
        });
    }
    // Lookups in the program and by name while the others come and go.
    std::thread reader([&] {
        while (!stop) {
            if (mirvane::LoadStr(nullptr, 100) != "") ++wrong;
            GetModuleHandleA("libversionfixture_us.so");
            if (GetFileVersionInfoSizeA(mirvane::test::FixtureModule("us").c_str(), nullptr) == 0) ++wrong;
        }
    });
    for (auto& t : threads) t.join();
    stop = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
