#include "core/util/SyncObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(TSemaphore, AWaitWithTimeoutZeroOnAnUnsignalledSemaphoreTimesOut) {
    TSemaphore s("SyncObjects.Test.Zero", 0, 1);
    EXPECT_EQ(s.Name(), "SyncObjects.Test.Zero");
    EXPECT_NE(s.Handle(), nullptr);
    EXPECT_FALSE(s.Wait(0));
    EXPECT_EQ(s.LastWaitResult(), WAIT_TIMEOUT);
    EXPECT_EQ(s.Release(1), 0);
    EXPECT_TRUE(s.Wait(0));
    EXPECT_EQ(s.LastWaitResult(), WAIT_OBJECT_0);
}

TEST(TSemaphore, CreatingUnderAnExistingNameOpensItWithItsCounts) {
    TSemaphore first("SyncObjects.Test.Existing", 1, 1);
    TSemaphore second("SyncObjects.Test.Existing", 0, 5);
    EXPECT_EQ(second.LastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first.Handle(), second.Handle());
    EXPECT_EQ(second.Release(1), -1);  // the first's maximum of 1 holds
    EXPECT_TRUE(second.Wait(0));       // and so does its count
    EXPECT_FALSE(first.Wait(0));
}

TEST(TSemaphore, ReleaseAnswersThePreviousCountOrMinusOne) {
    TSemaphore s("", 0, 3);
    EXPECT_EQ(s.Release(2), 0);
    EXPECT_EQ(s.Release(1), 2);
    EXPECT_EQ(s.Release(1), -1);
    EXPECT_EQ(s.Release(0), -1);
}

TEST(TSemaphore, CreateFailureRaisesTheSemaphoreError) {
    TMutex holder("SyncObjects.Test.Taken");
    struct Case {
        const char* name;
        LONG initial, maximum;
    } cases[] = {{"SyncObjects.Test.Bad", 0, 0}, {"SyncObjects.Test.Bad", 2, 1},
                 {"SyncObjects.Test.Taken", 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TSemaphore s(c.name, c.initial, c.maximum);
            ADD_FAILURE() << "created";
        } catch (const ESemaphoreError& e) {
            EXPECT_EQ(e.Message(), "Cannot create semaphore.");
            EXPECT_STREQ(e.ClassName(), "ESemaphoreError");
        }
    }
}

TEST(TSemaphore, OpenFindsAnExistingSemaphoreOrAbortsSilently) {
    TSemaphore created("SyncObjects.Test.Open", 0, 1);
    TSemaphore opened("SyncObjects.Test.Open");
    EXPECT_EQ(opened.Name(), "SyncObjects.Test.Open");
    EXPECT_EQ(opened.Release(1), 0);
    EXPECT_TRUE(created.Wait(0));
    EXPECT_THROW(TSemaphore("SyncObjects.Test.Missing"), EAbort);
    TMutex mutex("SyncObjects.Test.AMutex");
    EXPECT_THROW(TSemaphore("SyncObjects.Test.AMutex"), EAbort);
}

int gApcs = 0;
void CountApc(ULONG_PTR) { ++gApcs; }

TEST(TSemaphore, AnAlertableWaitEndedByAnApcIsNotAFailure) {
    TSemaphore s("", 0, 1);
    gApcs = 0;
    QueueUserAPC(&CountApc, GetCurrentThread(), 0);
    EXPECT_TRUE(s.Wait(INFINITE, true));
    EXPECT_EQ(s.LastWaitResult(), WAIT_IO_COMPLETION);
    EXPECT_EQ(gApcs, 1);
}

TEST(THandledObject, TheDestructorClosesTheHandle) {
    HANDLE h;
    {
        TSemaphore s("SyncObjects.Test.Closed", 1, 1);
        h = s.Handle();
    }
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, "SyncObjects.Test.Closed"), nullptr);
}

TEST(TMutex, WaitReleaseAndRecursion) {
    TMutex m("SyncObjects.Test.Mutex");
    EXPECT_EQ(m.Name(), "SyncObjects.Test.Mutex");
    EXPECT_FALSE(m.Release());  // created not owned
    EXPECT_TRUE(m.Wait(0));
    EXPECT_TRUE(m.Wait(0));
    EXPECT_TRUE(m.Release());
    EXPECT_TRUE(m.Release());
    EXPECT_FALSE(m.Release());
    TMutex same("SyncObjects.Test.Mutex");  // opens the same mutex
    EXPECT_TRUE(m.Wait(0));
    EXPECT_TRUE(same.Release());
}

TEST(TMutex, ANameHeldByASemaphoreAbortsSilently) {
    TSemaphore s("SyncObjects.Test.Sem", 0, 1);
    EXPECT_THROW(TMutex("SyncObjects.Test.Sem"), EAbort);
}

TEST(TCriticalSection, EntersRecursively) {
    TCriticalSection cs;
    cs.Enter();
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
    cs.Leave();
}

}  // namespace
