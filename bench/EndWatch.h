// A window for the parse-run benchmarks that notes when a run's completion
// reaches the windows.
#pragma once

#include <chrono>
#include <thread>

#include "core/model/ClassList.h"
#include "ide/MVManager.h"
#include "vcl/Forms.h"
#include "vcl/Threads.h"

namespace mirvane::bench {

using Clock = std::chrono::steady_clock;

// Notes when the windows hear the end of a run.
class TEndWatch : public TCustomDisplayForm {
public:
    using TCustomDisplayForm::TCustomDisplayForm;
    void EndUpdate(TClasslist*) override {
        Ended = true;
        At = Clock::now();
    }
    bool Ended = false;
    Clock::time_point At;
};

// Runs what the threads hand the main thread until the end is heard; a
// short sleep between looks leaves the processors to the run.
inline void WaitForEnd(TEndWatch* Watch) {
    while (!Watch->Ended) {
        if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

}  // namespace mirvane::bench
