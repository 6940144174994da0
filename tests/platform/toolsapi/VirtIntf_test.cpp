#include "toolsapi/VirtIntf.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "support/InterfaceTracker.h"
#include "toolsapi/ToolsAPI.h"

using mirvane::InterfacePtr;
using mirvane::TToolCall;
using mirvane::test::InterfaceTracker;

namespace {

// Logs its destruction; may release another interface when it goes.
class Probe : public TInterface {
public:
    Probe(std::vector<int>& Log, int Id, TInterface* Held = nullptr) : FLog(Log), FId(Id), FHeld(Held) {}
    ~Probe() override {
        FLog.push_back(FId);
        if (FHeld) {
            TToolCall call("Probe.Destroy");
            FHeld->Release();
        }
    }

private:
    std::vector<int>& FLog;
    int FId;
    TInterface* FHeld;
};

TEST(Interface, CountsAndFreesAtZeroOutsideCalls) {
    InterfaceTracker tracker;
    std::vector<int> log;
    auto* p = new Probe(log, 1);
    EXPECT_EQ(p->RefCount(), 1);
    EXPECT_EQ(p->AddRef(), 2);
    EXPECT_EQ(p->Release(), 1);
    EXPECT_EQ(p->GetVersion(), mirvane::ToolsInterfaceVersion);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(p->Release(), 0);
    EXPECT_EQ(log, std::vector<int>{1});
    tracker.ExpectClean();
}

TEST(Interface, ReleaseUnderACallIsFreedWhenTheOutermostCallEnds) {
    InterfaceTracker tracker;
    std::vector<int> log;
    auto* p = new Probe(log, 1);
    {
        TToolCall outer("outer");
        {
            TToolCall inner("inner");
            p->Release();
            // A notifier that released itself is still there for the caller.
            EXPECT_EQ(p->RefCount(), 0);
        }
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(mirvane::ToolCallDepth(), 1);
    }
    EXPECT_EQ(log, std::vector<int>{1});
    EXPECT_EQ(mirvane::ToolCallDepth(), 0);
    tracker.ExpectClean();
}

TEST(Interface, ADestructorThatReleasesMoreFreesThemAll) {
    InterfaceTracker tracker;
    std::vector<int> log;
    auto* last = new Probe(log, 3);
    auto* middle = new Probe(log, 2, last);
    auto* first = new Probe(log, 1, middle);
    {
        TToolCall call("dispatch");
        first->Release();
    }
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tracker.LiveCount(), 0);
    tracker.ExpectClean();
}

TEST(Interface, ReleasingTooOftenIsReportedAndKeepsZero) {
    InterfaceTracker tracker;
    std::vector<int> log;
    auto* p = new Probe(log, 1);
    {
        TToolCall call("dispatch");
        p->Release();
        EXPECT_EQ(p->Release(), 0);
        EXPECT_EQ(p->RefCount(), 0);
    }
    EXPECT_EQ(tracker.ReleasedTooOftenCount(), 1);
    EXPECT_EQ(log.size(), 1u);
    tracker.ClearFaults();
    tracker.ExpectClean();
}

TEST(Interface, FreeIgnoresNil) {
    InterfaceTracker tracker;
    TInterface::Free(nullptr);
    std::vector<int> log;
    TInterface::Free(new Probe(log, 1));
    EXPECT_EQ(log.size(), 1u);
    tracker.ExpectClean();
}

TEST(Interface, HolderReleasesWhenAnExceptionPasses) {
    InterfaceTracker tracker;
    std::vector<int> log;
    EXPECT_THROW(
        {
            InterfacePtr<Probe> held(new Probe(log, 1));
            throw std::runtime_error("fails");
        },
        std::runtime_error);
    EXPECT_EQ(log.size(), 1u);
    InterfacePtr<Probe> a(new Probe(log, 2));
    InterfacePtr<Probe> b(std::move(a));
    EXPECT_FALSE(a);
    b.reset(new Probe(log, 3));
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    Probe* raw = b.release();
    EXPECT_EQ(log.size(), 2u);
    raw->Release();
    tracker.ExpectClean();
}

TEST(InterfaceTracker, ReportsWhatIsLeftAndCallsOffTheMainThread) {
    InterfaceTracker tracker;
    std::vector<int> log;
    auto* kept = new Probe(log, 1);
    kept->AddRef();
    ASSERT_EQ(tracker.Unreleased().size(), 1u);
    EXPECT_NE(tracker.Unreleased()[0].find("count 2"), std::string::npos);

    std::thread worker([&] { TToolCall call("TIEditView.GetPos"); });
    worker.join();
    EXPECT_EQ(tracker.WrongThreadCalls(), std::vector<std::string>{"TIEditView.GetPos"});
    EXPECT_EQ(mirvane::ToolCallDepth(), 0);

    kept->Release();
    kept->Release();
    EXPECT_TRUE(tracker.Unreleased().empty());
    tracker.ClearFaults();
    tracker.ExpectClean();
}

TEST(InterfaceTracker, IgnoresWhatTheTestOwns) {
    InterfaceTracker tracker;
    std::vector<int> log;
    InterfacePtr<Probe> root(new Probe(log, 1));
    tracker.Ignore(root.get());
    EXPECT_TRUE(tracker.Unreleased().empty());
    tracker.ExpectClean();
}

}  // namespace
