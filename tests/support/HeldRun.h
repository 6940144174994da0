// A background parse run of one file, held in that file through the runs'
// parse entry (so holding its model's lock) until the test lets it go, and
// a check of what a thread waits for: a command that must wait for the run
// is seen waiting in the system before the run goes on.
#pragma once

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "core/model/ClassList.h"
#include "core/source/ParserThread.h"
#include "ide/MVManagerThread.h"
#include "support/Latch.h"
#include "vcl/Threads.h"

namespace mirvane::test {

// The thread's current system call as the kernel shows it to its own
// process: its number, -1 while the thread runs, -2 when it cannot be read.
inline long CurrentSystemCall(pid_t Thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(Thread) + "/syscall");
    std::string word;
    if (!(in >> word)) return -2;
    if (word == "running") return -1;
    try {
        return std::stol(word);
    } catch (const std::exception&) {
        return -2;
    }
}

inline pid_t CurrentThreadId() { return static_cast<pid_t>(syscall(SYS_gettid)); }

class HeldRun {
public:
    // Starts the run; Holding tells whether it reached its file with the
    // model's lock.
    HeldRun(TClasslist* Model, const std::string& File) {
        FPrevious = mirvane::runs::SetRunParseEntry(
            [this](TClasslist* C, const std::string& F, TStrings* Found, TStrings* Skip, TStrings* Dirs) {
                FLatch.Wait();
                ParseFileInThread(C, F, Found, Skip, Dirs);
            });
        TStringList files;
        files.Add(File);
        auto* run = new TMVManagerThread("Held", Model, nullptr, false, &files, nullptr, nullptr);
        run->Resume();
        for (int i = 0; i < 5000 && FLatch.Waiting.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Holding = FLatch.Waiting.load() > 0;
        if (Holding && Model->TryLock()) {
            Model->Unlock();
            Holding = false;
        }
    }
    ~HeldRun() { Finish(); }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    // Lets the run go once Thread waits in the system (for the model lock)
    // and not before; a wait that never comes ends at Finish or after ten
    // seconds. False, and nothing started, when the system does not show
    // what a thread waits for.
    bool ReleaseOnceWaiting(pid_t Thread) {
        if (CurrentSystemCall(Thread) == -2) return false;
        FReleaser = std::thread([this, Thread] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!FFinishing.load() && std::chrono::steady_clock::now() < until) {
                if (CurrentSystemCall(Thread) == SYS_futex) {
                    SawWait = true;
                    break;
                }
                std::this_thread::yield();
            }
            Released = true;
            FLatch.Release();
        });
        return true;
    }
    // Lets the run go, waits for it to end and puts the entry back; true
    // when the run ended.
    bool Finish() {
        if (FFinished) return true;
        FFinished = true;
        FFinishing = true;
        FLatch.Release();
        if (FReleaser.joinable()) FReleaser.join();
        const bool ended = mirvane::WaitForLiveThreads(10000);
        mirvane::runs::SetRunParseEntry(FPrevious);
        return ended;
    }

    bool Holding = false;
    std::atomic<bool> SawWait{false};
    std::atomic<bool> Released{false};

private:
    Latch FLatch;
    std::atomic<bool> FFinishing{false};
    bool FFinished = false;
    mirvane::runs::TRunParseEntry FPrevious;
    std::thread FReleaser;
};

}  // namespace mirvane::test
