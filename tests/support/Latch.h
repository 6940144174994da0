// A gate a test's stand-in thread waits at until the test opens it (a parse
// entry held in the middle of a file, say). Waiting counts the threads that
// have reached it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace mirvane::test {

struct Latch {
    std::mutex M;
    std::condition_variable Cv;
    bool Open = false;
    std::atomic<int> Waiting{0};
    void Wait() {
        std::unique_lock<std::mutex> lock(M);
        ++Waiting;
        Cv.wait(lock, [this] { return Open; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(M);
        Open = true;
        Cv.notify_all();
    }
};

}  // namespace mirvane::test
