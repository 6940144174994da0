// The queue of background parse runs as the manager sees it. The runs
// themselves come with the parse unit, which installs its list into the
// manager; without one there are no runs.
#pragma once

#include <functional>

class TMVThreadList {
public:
    virtual ~TMVThreadList() = default;
    // Asks every queued and started run to stop; queued runs never start.
    virtual void CancelAll() = 0;
    // Frees the runs that never started.
    virtual void FreeQueued() = 0;
    // Whether a started run has not finished yet.
    virtual bool HasStartedRuns() const = 0;
    // Waits a little for the started runs (a run may wait for the main
    // thread meanwhile, so the caller services the synchronise queue).
    virtual void WaitForStartedRuns(int Milliseconds) = 0;
};
