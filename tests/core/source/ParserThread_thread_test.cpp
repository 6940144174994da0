#include "core/source/ParserThread.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "core/model/ClassList.h"
#include "core/model/IncludeFilesList.h"
#include "core/project/MVSettings.h"
#include "core/util/KernelNames.h"
#include "core/util/SyncObjects.h"
#include "support/TempDir.h"
#include "support/TestRegistry.h"
#include "vcl/Classes.h"
#include "win/Clock.h"
#include "win/Kernel.h"

using mirvane::parsethreads::SetParseFaultHook;
using mirvane::parsethreads::TParseStep;
using mirvane::test::TempDir;

namespace {

// Runs Body on a thread of its own and fails the process when it has not
// finished within real seconds: a hang must never block the suite.
void WithWatchdog(const std::function<void()>& Body, int Seconds = 20) {
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread runner([&] {
        Body();
        std::lock_guard<std::mutex> g(m);
        finished = true;
        cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(Seconds), [&] { return finished; })) {
        std::fprintf(stderr, "watchdog: the parse did not return within %d s\n", Seconds);
        std::fflush(stderr);
        std::abort();
    }
    lock.unlock();
    runner.join();
}

// A gate the worker waits at (inside a fault hook) until the test opens it.
class Gate {
public:
    void Open() {
        std::lock_guard<std::mutex> g(FMutex);
        FOpen = true;
        FCv.notify_all();
    }
    void Pass() {
        std::unique_lock<std::mutex> l(FMutex);
        FReached = true;
        FCv.notify_all();
        FCv.wait(l, [&] { return FOpen; });
    }
    bool WaitReached(int Seconds = 20) {
        std::unique_lock<std::mutex> l(FMutex);
        return FCv.wait_for(l, std::chrono::seconds(Seconds), [&] { return FReached; });
    }

private:
    std::mutex FMutex;
    std::condition_variable FCv;
    bool FOpen = false;
    bool FReached = false;
};

class ParserThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        FSettings = std::make_unique<TMVSettings>("/opt/ide/bin/bcb.exe");
        Settings = FSettings.get();
    }
    void TearDown() override {
        SetParseFaultHook(nullptr);
        Settings = nullptr;
        mirvane::SetClock(nullptr);
        EXPECT_TRUE(mirvane::WaitForLiveThreads(10000));
    }

    // Parses under the model lock, as every caller does, within a watchdog.
    void Parse(const std::string& File, TStrings* Found = nullptr, TStrings* Skip = nullptr,
               TStrings* Folders = nullptr) {
        TStringList empty;
        WithWatchdog([&] {
            TModelLock lock(&Model);
            ParseFileInThread(&Model, File, Found, Skip ? Skip : &empty, Folders ? Folders : &empty);
        });
    }

    // Counts the load attempts per file name.
    std::map<std::string, int>& CountLoads() {
        SetParseFaultHook([this](TParseStep step, const std::string& name) {
            if (step != TParseStep::LoadFile) return;
            std::lock_guard<std::mutex> g(FLoadsMutex);
            ++FLoads[std::filesystem::path(name).filename().string()];
        });
        return FLoads;
    }

    mirvane::test::TestRegistry FRegistry;
    std::unique_ptr<TMVSettings> FSettings;
    TempDir Dir;
    TClasslist Model;
    std::mutex FLoadsMutex;
    std::map<std::string, int> FLoads;
};

// The lines in sorted order.
std::vector<std::string> Lines(TStrings& List) {
    std::vector<std::string> out;
    for (int i = 0; i < List.Count(); ++i) out.push_back(List.Strings(i));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(ParserThreadTest, ParsesTheFileAndItsIncludesBesideItAndInASearchFolder) {
    const std::string main = Dir.write("src/main.cpp", "#include \"a.h\"\r\n#include \"b.h\"\r\nclass TMain {};\r\n");
    const std::string a = Dir.write("src/a.h", "class TA { int x; };\n");
    const std::string b = Dir.write("inc/b.h", "class TB {};\n");
    TStringList found, folders;
    folders.Add(Dir.file("inc"));
    auto& loads = CountLoads();
    Parse(main, &found, nullptr, &folders);

    EXPECT_NE(Model.FindClass("TMain"), nullptr);
    EXPECT_NE(Model.FindClass("TA"), nullptr);
    EXPECT_NE(Model.FindClass("TB"), nullptr);
    EXPECT_EQ(Lines(found), (std::vector<std::string>{b, a}));  // inc/ sorts before src/
    TIncludeUnit* unit = Model.Includes->Find(main);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->Count(), 2);
    EXPECT_GE(unit->IndexOf(a), 0);
    EXPECT_GE(unit->IndexOf(b), 0);
    EXPECT_EQ(loads["a.h"], 1);
    EXPECT_EQ(loads["b.h"], 1);
}

TEST_F(ParserThreadTest, IncludeCyclesAreParsedOnceAndTheCallReturns) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        std::vector<std::string> found;  // file names below the folder
    };
    const std::vector<Case> cases = {
        {"self include", {{"a.h", "#include \"a.h\"\nclass TA {};\n"}}, {}},
        {"self include spelt another way", {{"a.h", "#include \"./A.H\"\nclass TA {};\n"}}, {}},
        {"mutual include",
         {{"a.h", "#include \"b.h\"\nclass TA {};\n"}, {"b.h", "#include \"a.h\"\nclass TB {};\n"}},
         {"b.h"}},
        {"shared include",
         {{"a.h", "#include \"b.h\"\n#include \"c.h\"\n"}, {"b.h", "#include \"c.h\"\n"}, {"c.h", "#include \"b.h\"\n"}},
         {"b.h", "c.h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, text] : c.files) dir.write(name, text);
        FLoads.clear();
        auto& loads = CountLoads();
        TStringList found;
        Parse(dir.file("a.h"), &found);
        for (const auto& [name, text] : c.files) EXPECT_EQ(loads[name], 1) << name;
        std::vector<std::string> expected;
        for (const std::string& n : c.found) expected.push_back(dir.file(n));
        EXPECT_EQ(Lines(found), expected);
    }
}

TEST_F(ParserThreadTest, SkippedFilesAreNeitherParsedNorMarkedButCountAsIncludes) {
    const std::string main = Dir.write("main.cpp", "#include \"skip.h\"\nclass TMain {};\n");
    const std::string skip = Dir.write("skip.h", "class TNew {};\n");
    TClassDescription* old = nullptr;
    {
        TModelLock lock(&Model);
        old = Model.AddClass("TOld", 1);
        old->SetFileName(skip);
    }
    TStringList found, skipList;
    skipList.Add(skip);
    auto& loads = CountLoads();
    Parse(main, &found, &skipList);
    EXPECT_EQ(Model.FindClass("TNew"), nullptr);
    EXPECT_EQ(old->Valid, 1);
    EXPECT_EQ(loads["skip.h"], 0);
    EXPECT_EQ(Lines(found), std::vector<std::string>{skip});
}

// One skip list after another, as a run's grows and as other callers hand
// other lists: each parse skips what its own list names (in any letter case
// or spelling of the path), nothing a list before it named.
TEST_F(ParserThreadTest, EachParseSkipsWhatItsOwnListNames) {
    const std::string main = Dir.write("main.cpp", "#include \"a.h\"\n#include \"b.h\"\n");
    const std::string a = Dir.write("a.h", "class TA {};\n");
    const std::string b = Dir.write("b.h", "class TB {};\n");
    const std::string other = Dir.file("other.h");
    struct Case {
        const char* what;
        std::vector<std::string> skip;
        int loadsOfA, loadsOfB;
    };
    const Case cases[] = {
        {"nothing skipped", {}, 1, 1},
        {"the list grows", {other}, 1, 1},
        {"and grows again", {other, a}, 0, 1},
        {"and again", {other, a, Dir.str() + "/./B.H"}, 0, 0},
        {"an earlier name changes", {other, b}, 1, 0},
        {"a shorter list", {other}, 1, 1},
        {"another list", {Dir.str() + "/sub/../A.h"}, 0, 1},
        {"an empty one again", {}, 1, 1},
    };
    auto& loads = CountLoads();
    for (const Case& c : cases) {
        TStringList skip;
        for (const std::string& name : c.skip) skip.Add(name);
        {
            std::lock_guard<std::mutex> g(FLoadsMutex);
            loads.clear();
        }
        Parse(main, nullptr, &skip);
        std::lock_guard<std::mutex> g(FLoadsMutex);
        EXPECT_EQ(loads["a.h"], c.loadsOfA) << c.what;
        EXPECT_EQ(loads["b.h"], c.loadsOfB) << c.what;
        EXPECT_EQ(loads["main.cpp"], 1) << c.what;
    }
}

// One list changed in place between parses, as a run's list grows and as
// any other change may leave it: each parse skips what the list names at
// that moment. A TParseSkipList is looked up where it stands, its index
// following appends; a plain list is read afresh by every parse.
TEST_F(ParserThreadTest, AListChangedInPlaceBetweenParsesIsSkippedAsItStands) {
    const std::string main = Dir.write("main.cpp", "#include \"a.h\"\n#include \"b.h\"\n");
    const std::string a = Dir.write("a.h", "class TA {};\n");
    const std::string b = Dir.write("b.h", "class TB {};\n");
    const std::string other = Dir.file("other.h");
    struct Step {
        const char* what;
        std::function<void(TStringList&)> change;
        int loadsOfA, loadsOfB;
    };
    const std::vector<Step> steps = {
        {"empty", [](TStringList&) {}, 1, 1},
        {"an append", [&](TStringList& l) { l.Add(other); }, 1, 1},
        {"a name in another case and spelling", [&](TStringList& l) { l.Add(Dir.str() + "/./A.H"); }, 0, 1},
        {"an earlier name replaced", [&](TStringList& l) { l.Put(1, b); }, 1, 0},
        {"a name deleted", [&](TStringList& l) { l.Delete(1); }, 1, 1},
        {"a name inserted in front", [&](TStringList& l) { l.Insert(0, a); }, 0, 1},
        {"sorted", [&](TStringList& l) { l.Add(b); l.SetSorted(true); }, 0, 0},
        {"a sorted insert and a duplicate left out", [&](TStringList& l) { l.Add(Dir.file("0.h")); l.Add(a); }, 0, 0},
        {"cleared", [](TStringList& l) { l.Clear(); }, 1, 1},
        {"an object put", [&](TStringList& l) { l.AddObject(b, &l); }, 1, 0},
        {"assigned", [&](TStringList& l) { TStringList n; n.Add(a); l.Assign(&n); }, 0, 1},
    };
    auto& loads = CountLoads();
    for (const bool lookup : {true, false}) {
        std::unique_ptr<TStringList> list = lookup ? std::make_unique<TParseSkipList>() : std::make_unique<TStringList>();
        for (const Step& step : steps) {
            step.change(*list);
            {
                std::lock_guard<std::mutex> g(FLoadsMutex);
                loads.clear();
            }
            Parse(main, nullptr, list.get());
            std::lock_guard<std::mutex> g(FLoadsMutex);
            EXPECT_EQ(loads["a.h"], step.loadsOfA) << step.what << (lookup ? " (lookup list)" : " (plain list)");
            EXPECT_EQ(loads["b.h"], step.loadsOfB) << step.what << (lookup ? " (lookup list)" : " (plain list)");
        }
    }
}

TEST_F(ParserThreadTest, AReparsedIncludeIsMarkedStaleFirst) {
    const std::string main = Dir.write("main.cpp", "#include \"a.h\"\n");
    const std::string a = Dir.write("a.h", "class TKept {};\n");
    TClassDescription* gone = nullptr;
    {
        TModelLock lock(&Model);
        gone = Model.AddClass("TGone", 1);
        gone->SetFileName(a);
    }
    Parse(main);
    ASSERT_NE(Model.FindClass("TKept"), nullptr);
    EXPECT_EQ(Model.FindClass("TKept")->Valid, 1);
    EXPECT_EQ(gone->Valid, 0);  // left for the caller's sweep
}

TEST_F(ParserThreadTest, AFileWithoutIncludesLosesItsIncludeEntry) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    {
        TModelLock lock(&Model);
        Model.Includes->Add(main)->Add("/old/x.h");
    }
    Parse(main);
    EXPECT_EQ(Model.Includes->Find(main), nullptr);
    EXPECT_NE(Model.FindClass("TMain"), nullptr);
}

TEST_F(ParserThreadTest, PascalUnitsGetTheirIncludeFilesAndTheImplementationOption) {
    const std::string unit = Dir.write("u.pas",
                                       "unit u;\r\ninterface\r\n{$I u.inc}\r\ntype TPub = class end;\r\n"
                                       "implementation\r\ntype THidden = class end;\r\nend.\r\n");
    const std::string inc = Dir.write("u.inc", "type TInc = class end;\r\n");
    for (bool implementation : {false, true}) {
        SCOPED_TRACE(implementation);
        TClasslist model;
        FSettings->ParseImplementation = implementation;
        TStringList found, empty;
        WithWatchdog([&] {
            TModelLock lock(&model);
            ParseFileInThread(&model, unit, &found, &empty, &empty);
        });
        EXPECT_NE(model.FindClass("TPub"), nullptr);
        EXPECT_NE(model.FindClass("TInc"), nullptr);
        EXPECT_EQ(model.FindClass("THidden") != nullptr, implementation);
        EXPECT_EQ(Lines(found), std::vector<std::string>{inc});
    }
}

TEST_F(ParserThreadTest, LoadFailuresAreRetriedOnTheClockThenDropped) {
    const std::string main = Dir.write("main.cpp", "#include \"bad.h\"\nclass TMain {};\n");
    Dir.write("bad.h", "class TBad {};\n");
    // The worker's retry sleeps move the manual clock themselves while this
    // thread waits for the parse.
    mirvane::ManualClock clock(1000);
    clock.SetAdvanceForSleepers(true);
    mirvane::SetClock(&clock);
    for (int retries : {0, 1, 3}) {
        SCOPED_TRACE(retries);
        FSettings->LoadRetries = retries;
        std::vector<uint64_t> attempts;
        std::mutex m;
        SetParseFaultHook([&](TParseStep step, const std::string& name) {
            if (step != TParseStep::LoadFile || name.find("bad.h") == std::string::npos) return;
            std::lock_guard<std::mutex> g(m);
            attempts.push_back(mirvane::NowMs());
            throw EFOpenError("Cannot open file " + name);
        });
        TClasslist model;
        TStringList found, empty;
        WithWatchdog([&] {
            TModelLock lock(&model);
            ParseFileInThread(&model, main, &found, &empty, &empty);
        });
        ASSERT_EQ(attempts.size(), static_cast<size_t>(retries + 1));
        for (size_t i = 1; i < attempts.size(); ++i) EXPECT_EQ(attempts[i] - attempts[i - 1], 100u);
        EXPECT_EQ(model.FindClass("TBad"), nullptr);
        EXPECT_NE(model.FindClass("TMain"), nullptr);
        EXPECT_EQ(found.Count(), 1);  // still an include of the file
    }
}

TEST_F(ParserThreadTest, AFileHeldOpenForWritingIsDroppedAndReadLater) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    FSettings->LoadRetries = 0;
    {
        TFileStream writer(main, fmOpenWrite | fmShareDenyWrite);
        Parse(main);
        EXPECT_EQ(Model.FindClass("TMain"), nullptr);
    }
    Parse(main);
    EXPECT_NE(Model.FindClass("TMain"), nullptr);
}

TEST_F(ParserThreadTest, AFileThatVanishesMidRunIsSkipped) {
    const std::string main = Dir.write("main.cpp", "#include \"gone.h\"\n#include \"kept.h\"\n");
    const std::string gone = Dir.write("gone.h", "class TGone {};\n");
    Dir.write("kept.h", "class TKept {};\n");
    SetParseFaultHook([&](TParseStep step, const std::string& name) {
        if (step == TParseStep::LoadFile && name == gone) std::filesystem::remove(gone);
    });
    TStringList found;
    Parse(main, &found);
    EXPECT_EQ(Model.FindClass("TGone"), nullptr);
    EXPECT_NE(Model.FindClass("TKept"), nullptr);
    EXPECT_EQ(found.Count(), 2);
}

TEST_F(ParserThreadTest, NothingEscapesTheWorker) {
    const std::string main = Dir.write("main.cpp", "#include \"a.h\"\nclass TMain {};\n");
    Dir.write("a.h", "class TA {};\n");
    SetParseFaultHook([&](TParseStep step, const std::string& name) {
        if (step == TParseStep::LoadFile && name == main) throw std::runtime_error("not of the class library");
    });
    Parse(main);
    EXPECT_EQ(Model.FindClass("TMain"), nullptr);
    // The process and the next parse go on.
    SetParseFaultHook(nullptr);
    Parse(main);
    EXPECT_NE(Model.FindClass("TA"), nullptr);
}

TEST_F(ParserThreadTest, TheWorkerRunsAtTheSettingsPriority) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    // Only lowering is allowed without privileges; the rest must not fail.
    const std::vector<std::pair<int, int>> cases = {
        {3, THREAD_PRIORITY_NORMAL}, {1, THREAD_PRIORITY_LOWEST}, {2, THREAD_PRIORITY_BELOW_NORMAL},
        {9, THREAD_PRIORITY_NORMAL}, {255, THREAD_PRIORITY_NORMAL}};
    for (const auto& [setting, expected] : cases) {
        SCOPED_TRACE(setting);
        FSettings->ParsePriority = static_cast<uint8_t>(setting);
        std::atomic<int> seen{-100};
        SetParseFaultHook([&](TParseStep step, const std::string&) {
            if (step == TParseStep::LoadFile) seen = GetThreadPriority(GetCurrentThread());
        });
        Parse(main);
        EXPECT_EQ(seen.load(), expected);
    }
}

// ---------------------------------------------------------------------------
// The handshake's failures.

TEST_F(ParserThreadTest, ASemaphoreThatCannotBeCreatedRaisesBeforeAnythingElse) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    // Another kind of object holds the name: creating the semaphore fails.
    TMutex squatter(ParseSemaphoreName());
    const int live = mirvane::LiveThreadCount();
    auto& loads = CountLoads();
    TStringList empty;
    try {
        TModelLock lock(&Model);
        ParseFileInThread(&Model, main, nullptr, &empty, &empty);
        FAIL() << "no exception";
    } catch (const ESemaphoreError& e) {
        EXPECT_STREQ(e.what(), "Cannot create semaphore.");
    }
    EXPECT_EQ(mirvane::LiveThreadCount(), live);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(Model.FindClass("TMain"), nullptr);
}

TEST_F(ParserThreadTest, FailuresToOpenOrStartLeaveNoThreadAndTheNextCallWorks) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    struct Case {
        TParseStep step;
        std::function<void()> fail;
        const char* className;
    };
    const std::vector<Case> cases = {
        {TParseStep::OpenSemaphore, [] { Abort(); }, "EAbort"},
        {TParseStep::CreateThread, [] { throw EThread("Thread creation error (8)"); }, "EThread"},
        {TParseStep::StartThread, [] { throw EThread("Thread error: cannot resume (6)"); }, "EThread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        TClasslist model;
        SetParseFaultHook([&](TParseStep step, const std::string&) {
            if (step == c.step) c.fail();
            if (step == TParseStep::LoadFile) ADD_FAILURE() << "the worker ran";
        });
        TStringList empty;
        bool raised = false;
        WithWatchdog([&] {
            try {
                TModelLock lock(&model);
                ParseFileInThread(&model, main, nullptr, &empty, &empty);
            } catch (const Exception& e) {
                raised = std::string(e.ClassName()) == c.className;
            }
        });
        EXPECT_TRUE(raised);
        EXPECT_TRUE(mirvane::WaitForLiveThreads(5000));
        EXPECT_EQ(model.FindClass("TMain"), nullptr);
        SetParseFaultHook(nullptr);
        WithWatchdog([&] {
            TModelLock lock(&model);
            ParseFileInThread(&model, main, nullptr, &empty, &empty);
        });
        EXPECT_NE(model.FindClass("TMain"), nullptr);
    }
}

// The caller and its worker keep to one processor for the run (the caller
// only waits), and the caller gets its own binding back afterwards, also
// when the worker cannot be started.
TEST_F(ParserThreadTest, TheCallerSharesItsWorkersProcessorForTheRunOnly) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    auto affinity = [](pid_t Thread) {
        cpu_set_t set;
        CPU_ZERO(&set);
        EXPECT_EQ(sched_getaffinity(Thread, sizeof set, &set), 0);
        return set;
    };
    std::atomic<pid_t> caller{0};
    cpu_set_t workerSet, callerSet;
    CPU_ZERO(&workerSet);
    CPU_ZERO(&callerSet);
    std::atomic<bool> seen{false};
    SetParseFaultHook([&](TParseStep step, const std::string&) {
        if (step != TParseStep::LoadFile || seen.exchange(true)) return;
        workerSet = affinity(0);
        callerSet = affinity(caller.load());
    });
    TStringList empty;
    cpu_set_t before, after;
    WithWatchdog([&] {
        caller = static_cast<pid_t>(gettid());
        before = affinity(0);
        TModelLock lock(&Model);
        ParseFileInThread(&Model, main, nullptr, &empty, &empty);
        after = affinity(0);
    });
    ASSERT_TRUE(seen.load());
    EXPECT_EQ(CPU_COUNT(&workerSet), 1);
    EXPECT_TRUE(CPU_EQUAL(&workerSet, &callerSet));
    EXPECT_TRUE(CPU_EQUAL(&before, &after)) << CPU_COUNT(&before) << " " << CPU_COUNT(&after);
    EXPECT_NE(Model.FindClass("TMain"), nullptr);

    SetParseFaultHook([](TParseStep step, const std::string&) {
        if (step == TParseStep::StartThread) throw EThread("Thread error: cannot resume (6)");
    });
    WithWatchdog([&] {
        before = affinity(0);
        try {
            TModelLock lock(&Model);
            ParseFileInThread(&Model, main, nullptr, &empty, &empty);
            ADD_FAILURE() << "the failed start was not passed on";
        } catch (const EThread&) {
        }
        after = affinity(0);
    });
    EXPECT_TRUE(CPU_EQUAL(&before, &after)) << CPU_COUNT(&before) << " " << CPU_COUNT(&after);
}

// A wait that ends for another reason (an APC, a stray count) waits on.
TEST_F(ParserThreadTest, TheCallerReturnsOnlyAfterItsOwnWorker) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    for (const char* disturbance : {"apc", "stray release"}) {
        SCOPED_TRACE(disturbance);
        TClasslist model;
        Gate gate;
        SetParseFaultHook([&](TParseStep step, const std::string&) {
            if (step == TParseStep::LoadFile) gate.Pass();
        });
        std::atomic<bool> returned{false};
        static std::atomic<int> apcs;
        apcs = 0;
        HANDLE callerThread = nullptr;
        std::thread caller([&] {
            DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &callerThread, 0, FALSE,
                            DUPLICATE_SAME_ACCESS);
            TStringList empty;
            TModelLock lock(&model);
            ParseFileInThread(&model, main, nullptr, &empty, &empty);
            returned = true;
        });
        ASSERT_TRUE(gate.WaitReached());
        if (std::string(disturbance) == "apc") {
            ASSERT_NE(QueueUserAPC([](ULONG_PTR) { ++apcs; }, callerThread, 0), 0u);
            for (int i = 0; i < 2000 && apcs.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(apcs.load(), 1);
        } else {
            TSemaphore other(ParseSemaphoreName());
            EXPECT_EQ(other.Release(1), 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(returned.load());
        gate.Open();
        const auto start = std::chrono::steady_clock::now();
        while (!returned.load() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(returned.load()) << "the caller hangs";
        caller.join();
        CloseHandle(callerThread);
        EXPECT_NE(model.FindClass("TMain"), nullptr);
        SetParseFaultHook(nullptr);
        // A count left behind does not end the next call early.
        TClasslist next;
        const std::string other = Dir.write("other.cpp", "class TOther {};\n");
        TStringList empty;
        WithWatchdog([&] {
            TModelLock lock(&next);
            ParseFileInThread(&next, other, nullptr, &empty, &empty);
        });
        EXPECT_NE(next.FindClass("TOther"), nullptr);
    }
}

TEST_F(ParserThreadTest, TwoCallersAtOnceEachGetTheirOwnResult) {
    constexpr int kCallers = 3;
    constexpr int kRounds = 15;
    std::vector<std::string> files;
    for (int c = 0; c < kCallers; ++c)
        files.push_back(Dir.write("f" + std::to_string(c) + ".cpp",
                                  "#include \"common.h\"\nclass TC" + std::to_string(c) + " {};\n"));
    Dir.write("common.h", "class TCommon {};\n");
    std::vector<std::unique_ptr<TClasslist>> models;
    for (int c = 0; c < kCallers; ++c) models.push_back(std::make_unique<TClasslist>());
    std::atomic<int> failures{0};
    WithWatchdog([&] {
        std::vector<std::thread> callers;
        for (int c = 0; c < kCallers; ++c)
            callers.emplace_back([&, c] {
                for (int r = 0; r < kRounds; ++r) {
                    TStringList found, empty;
                    TModelLock lock(models[static_cast<size_t>(c)].get());
                    ParseFileInThread(models[static_cast<size_t>(c)].get(), files[static_cast<size_t>(c)], &found,
                                      &empty, &empty);
                    // Right after the return this caller's result is whole.
                    if (!models[static_cast<size_t>(c)]->FindClass("TC" + std::to_string(c)) ||
                        !models[static_cast<size_t>(c)]->FindClass("TCommon") || found.Count() != 1)
                        ++failures;
                }
            });
        for (auto& t : callers) t.join();
    }, 60);
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ParserThreadTest, ShutdownDuringAParseWaitsForTheWorker) {
    const std::string main = Dir.write("main.cpp", "class TMain {};\n");
    Gate gate;
    SetParseFaultHook([&](TParseStep step, const std::string&) {
        if (step == TParseStep::LoadFile) gate.Pass();
    });
    std::thread run([&] {
        TStringList empty;
        TModelLock lock(&Model);
        ParseFileInThread(&Model, main, nullptr, &empty, &empty);
    });
    ASSERT_TRUE(gate.WaitReached());
    EXPECT_GE(mirvane::LiveThreadCount(), 1);
    // The unload waits for the live threads; the worker is one of them.
    EXPECT_FALSE(mirvane::WaitForLiveThreads(20));
    gate.Open();
    EXPECT_TRUE(mirvane::WaitForLiveThreads(20000));
    EXPECT_EQ(mirvane::LiveThreadCount(), 0);
    run.join();
    TModelLock lock(&Model);
    EXPECT_NE(Model.FindClass("TMain"), nullptr);
}

}  // namespace
