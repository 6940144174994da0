// The host's options for an add-in's start (--expert, --splash) and its
// background work (--trace-runs, a wait that outlasts live threads).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "idehost/HostScript.h"
#include "support/HostFixture.h"
#include "support/TempDir.h"
#include "vcl/Threads.h"
#include "win/DebugOutput.h"

namespace mirvane::test {
namespace {

using idehost::ScriptCommand;
using idehost::ScriptRunner;

// Sleeps, then asks the main thread for a call, so a wait must both
// outlast it and serve the queue.
class TSleeper : public TThread {
public:
    // Created suspended, so nothing runs before Resume. The thread frees itself at its end, so a
    // test must not touch the pointer after starting it.
    TSleeper(int Ms, std::atomic<bool>* Ran) : TThread(true), FMs(Ms), FRan(Ran) { SetFreeOnTerminate(true); }

protected:
    void Execute() override {
        std::this_thread::sleep_for(std::chrono::milliseconds(FMs));
        // Synchronize holds this thread until the main thread runs the call. A wait that only
        // slept on the main thread would never see it end.
        Synchronize([this] { *FRan = true; });
    }

private:
    int FMs;
    // Belongs to the test and must outlive the thread, which writes to it from the synchronized
    // call.
    std::atomic<bool>* FRan;
};

// Parses the whole text before running any of it, so a syntax error answers false with Error
// filled and the host untouched. Watchdog limits how long the script waits for background work.
bool RunScript(idehost::TIdeHost& Host, const std::string& Text, std::string& Error, int Watchdog = 60) {
    std::vector<ScriptCommand> commands;
    if (!idehost::ParseScript(Text, commands, Error)) return false;
    ScriptRunner runner(Host, "");
    runner.SetRunWatchdog(Watchdog);
    return runner.Run(commands, Error);
}

TEST(HostWait, WaitsForLiveThreadsAndTheirCallsToTheMainThread) {
    HostFixture f;
    std::atomic<bool> ran{false};
    (new TSleeper(200, &ran))->Resume();
    std::string error;
    // The flag is set only by a synchronized call, so this passes only if the wait served the main
    // thread's queue while the sleeper was alive.
    ASSERT_TRUE(RunScript(f.Host(), "wait\n", error)) << error;
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
}

TEST(HostWait, AThreadThatOutlastsTheWatchdogFailsTheScript) {
    HostFixture f;
    std::atomic<bool> ran{false};
    (new TSleeper(2500, &ran))->Resume();
    std::string error;
    // The sleeper needs 2500 ms, longer than a watchdog of 1 allows, so the wait gives up first.
    EXPECT_FALSE(RunScript(f.Host(), "wait\n", error, 1));
    // The leading number is the script line on which the failing command stands.
    EXPECT_EQ(error, "1: parse runs did not finish");
    // The thread still ends; the fixture must not leave it running.
    EXPECT_TRUE(mirvane::WaitForLiveThreads(10000));
    while (!ran) CheckSynchronize();
}

TEST(HostOptions, AnExpertFromTheOptionsLoadsLikeARegistryValueAndTheSplashIsPictured) {
    TempDir out;
    idehost::HostOptions options;
    options.Experts.push_back(HostFixture::TestLibrary("hostexpert"));
    options.SplashPicture = out.file("splash.png");
    // True starts the host inside the constructor, so the options must be complete before this
    // line.
    HostFixture f(true, options);
    EXPECT_EQ(f.Host().ExpertCount(), 1);
    ASSERT_EQ(f.Host().Libraries().size(), 1u);
    EXPECT_TRUE(f.Host().Libraries()[0].EntryRan);
    ASSERT_TRUE(std::filesystem::exists(out.file("splash.png")));
    const std::string png = ReadFileBytes(out.file("splash.png"));
    // A PNG file begins with one non-text byte followed by these three letters, hence the offset
    // of 1.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(f.Host().SplashForm(), nullptr) << "the splash goes after the picture";
}

TEST(HostOptions, AMissingExpertFromTheOptionsIsReportedAndSkipped) {
    TempDir out;
    idehost::HostOptions options;
    // The folder is new and nothing creates this file, so the host meets a path that does not
    // exist.
    options.Experts.push_back(out.file("nothere.so"));
    HostFixture f(true, options);
    EXPECT_EQ(f.Host().ExpertCount(), 0);
    bool reported = false;
    for (const std::string& m : f.Host().Messages()) reported = reported || m.find("is skipped") != std::string::npos;
    EXPECT_TRUE(reported);
}

TEST(HostOptions, TracedRunsReachTheReportOnlyWithTheOption) {
    // Each pass builds a new host, so messages from the first pass cannot be counted in the
    // second.
    for (bool trace : {false, true}) {
        idehost::HostOptions options = HostFixture::NoExperts();
        options.TraceRuns = trace;
        HostFixture f(true, options);
        OutputDebugStringA("Mirvane parse run: full, 3 files");
        size_t found = 0;
        // The comparison adds 0 or 1, so the sum also catches a line that was reported twice.
        for (const std::string& m : f.Host().Messages()) found += m == "Mirvane parse run: full, 3 files";
        EXPECT_EQ(found, trace ? 1u : 0u);
    }
    // Nobody listens once the host is gone.
    OutputDebugStringA("Mirvane parse run: full, 1 files");
}

}  // namespace
}  // namespace mirvane::test
