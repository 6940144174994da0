// The model lock rule: a run holds the lock for its whole run and adds;
// main-thread readers try-enter and defer when the run has it; the sweep
// frees only under the lock.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "core/model/ClassList.h"
#include "core/model/DomainList.h"

namespace {

TEST(ClassListThreads, RunUnderTheLockAgainstTryEnteringReaders) {
    TClasslist model;
    model.Domains->AddDomain("D")->AddMemberName("C10");
    std::atomic<bool> runHolds{false};
    std::atomic<bool> done{false};
    std::thread run([&] {
        for (int round = 0; round < 20; ++round) {
            model.Lock();
            runHolds = true;
            model.MarkFile("", 0);
            for (int i = 0; i < 200; ++i) {
                TClassDescription* c = model.AddClass("C" + std::to_string(i), 1);
                c->SetFileName("f" + std::to_string(i % 7) + ".cpp");
                c->Methods->AddMethod("m", nullptr, 1, 0, "");
                model.MarkFile("f3.cpp", 0);
                model.AddClass("C3", 1)->Methods->AddMethod("m", nullptr, 1, 0, "");
            }
            runHolds = false;
            model.Unlock();
            std::this_thread::yield();
        }
        done = true;
    });
    int reads = 0;
    int deferred = 0;
    while (!done) {
        if (TModelTryLock guard(&model); guard) {
            // Holding the lock: the walk sees a consistent model; the sweep
            // (the main thread's job) runs here too.
            EXPECT_FALSE(runHolds.load());
            int total = 0;
            for (int i = 0; i < model.Count(); ++i) total += model.Items(i)->Methods->Count();
            EXPECT_EQ(total, model.Count());
            model.DeleteMarked(0, "");
            ++reads;
        } else {
            ++deferred;  // a window would re-sync on the run's completion
        }
        std::this_thread::yield();
    }
    run.join();
    EXPECT_GT(reads, 0);
    SUCCEED() << deferred << " reads deferred";
}

TEST(ClassListThreads, RepresentationSlotsWhileObjectsComeAndGo) {
    TRepresentationManager* m = RepresentationManager();
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // Model objects created on a worker while windows take slots.
        while (!stop) {
            TClasslist model;
            for (int i = 0; i < 50; ++i) model.AddClass("W" + std::to_string(i), 1)->Representations();
        }
    });
    for (int i = 0; i < 200; ++i) {
        int s = m->AllocateSlot();
        TNamedObject o(1);
        EXPECT_NE(o.Representations()->GetRepresentation(s), nullptr);
        m->FreeSlot(s);
    }
    stop = true;
    worker.join();
}

}  // namespace
