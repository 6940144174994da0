// The host's interfaces belong to the main thread: a call from another
// thread is reported.
#include <gtest/gtest.h>

#include <thread>

#include "support/HostFixture.h"
#include "support/InterfaceTracker.h"

namespace mirvane::test {
namespace {

TEST(IdeHostThreads, ACallFromAnotherThreadIsReported) {
    InterfaceTracker tracker;
    {
        HostFixture f;
        ASSERT_TRUE(f.Host().OpenProject(f.ProjectFile()));
        TIToolServices* services = ToolServices;
        std::thread([services] { services->IsFileOpen("Sketchpad.cpp"); }).join();
        ASSERT_EQ(tracker.WrongThreadCalls().size(), 1u);
        EXPECT_EQ(tracker.WrongThreadCalls()[0], "TIToolServices.IsFileOpen");
        tracker.ClearFaults();
    }
    tracker.ExpectClean();
}

}  // namespace
}  // namespace mirvane::test
