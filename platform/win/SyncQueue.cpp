/*
 * Lets a thread run a function on the main thread and blocks until it has finished. Synchronize
 * queues a record from its own stack, wakes the main thread and waits; RunSynchronizeCalls drains
 * the queue in arrival order and marks each record done. An exception travels back in the record
 * and is rethrown in the waiting thread.
 */
#include "win/SyncQueue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "win/Kernel.h"

namespace {

struct SyncCall {
    const std::function<void()>* method;
    std::exception_ptr error;
    bool done = false;
};

struct SyncQueue {
    std::mutex lock;
    std::condition_variable done;
    std::deque<SyncCall*> calls;
    std::function<void()> wake;
};

// Never destroyed: a detached thread may still queue while the process ends.
SyncQueue& Queue() {
    static SyncQueue* queue = new SyncQueue;
    return *queue;
}

}  // namespace

namespace mirvane {

bool RunSynchronizeCalls() {
    SyncQueue& queue = Queue();
    bool ran = false;
    for (;;) {
        SyncCall* call;
        {
            // The lock covers only the removal, so a running method can let other threads queue
            // more calls, which this same loop picks up.
            std::lock_guard<std::mutex> guard(queue.lock);
            if (queue.calls.empty()) break;
            call = queue.calls.front();
            queue.calls.pop_front();
        }
        ran = true;
        try {
            (*call->method)();
        } catch (...) {
            call->error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> guard(queue.lock);
            // Once this is set and the lock released, the waiter may return and destroy the
            // record, so it must not be touched afterwards.
            call->done = true;
        }
        queue.done.notify_all();
    }
    return ran;
}

void Synchronize(const std::function<void()>& Method) {
    // Waiting here would block the very thread expected to drain the queue.
    if (IsMainThread()) {
        Method();
        return;
    }
    SyncQueue& queue = Queue();
    SyncCall call{&Method, nullptr, false};
    std::function<void()> wake;
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.calls.push_back(&call);
        wake = queue.wake;
    }
    WakeThread(MainThreadId());
    if (wake) wake();
    {
        std::unique_lock<std::mutex> lock(queue.lock);
        // The shared condition wakes every waiter, so each checks its own flag; this also covers a
        // call finished before the wait began.
        queue.done.wait(lock, [&] { return call.done; });
    }
    if (call.error) std::rethrow_exception(call.error);
}

int PendingSynchronizeCount() {
    SyncQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    return static_cast<int>(queue.calls.size());
}

void SetWakeMainThread(std::function<void()> wake) {
    SyncQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.wake = std::move(wake);
}

}  // namespace mirvane
