// A model lock held by another thread, as a background parse run holds it,
// for as long as the object lives.
#pragma once

#include <atomic>
#include <thread>

#include "core/model/ClassList.h"

namespace mirvane::test {

class HeldModelLock {
public:
    explicit HeldModelLock(TClasslist& Model) : FModel(Model) {
        FThread = std::thread([this] {
            FModel.Lock();
            FLocked = true;
            while (!FRelease) std::this_thread::yield();
            FModel.Unlock();
        });
        while (!FLocked) std::this_thread::yield();
    }
    ~HeldModelLock() {
        FRelease = true;
        FThread.join();
    }
    HeldModelLock(const HeldModelLock&) = delete;
    HeldModelLock& operator=(const HeldModelLock&) = delete;

private:
    TClasslist& FModel;
    std::atomic<bool> FLocked{false}, FRelease{false};
    std::thread FThread;
};

}  // namespace mirvane::test
