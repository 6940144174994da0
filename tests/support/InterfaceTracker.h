// Watches the IDE interfaces of a test: every interface created while the
// tracker lives must be released to 0 by the end, no interface may be
// released too often, and no tool call may come from another thread. What
// is left is reported as a test failure when the tracker goes, unless the
// test looked at it itself.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "toolsapi/VirtIntf.h"

namespace mirvane::test {

class InterfaceTracker : public InterfaceObserver {
public:
    InterfaceTracker();
    ~InterfaceTracker() override;
    InterfaceTracker(const InterfaceTracker&) = delete;
    InterfaceTracker& operator=(const InterfaceTracker&) = delete;

    // Interfaces created since the tracker started whose count is above 0,
    // one line each: class name and count.
    std::vector<std::string> Unreleased() const;
    // Operations called off the main thread, in order.
    std::vector<std::string> WrongThreadCalls() const { return FWrongThread; }
    int ReleasedTooOftenCount() const { return FTooOften; }
    // Live objects of the tracked ones (released ones wait while a tool call
    // runs).
    int LiveCount() const { return static_cast<int>(FLive.size()); }

    // An interface the test owns and frees itself (a fake IDE's root).
    void Ignore(TInterface* Intf);
    // Forgets the off-thread calls and extra releases seen so far (a test
    // that provoked them on purpose).
    void ClearFaults();
    // Fails the test for anything left; the destructor then adds nothing.
    void ExpectClean();

    void Created(TInterface* Intf) override;
    void ReleasedToZero(TInterface* Intf) override;
    void Destroyed(TInterface* Intf) override;
    void ReleasedTooOften(TInterface* Intf) override;

private:
    InterfaceObserver* FPrevious;
    ToolsThreadHandler FPreviousHandler;
    std::map<TInterface*, bool> FLive;  // value: ignored
    std::vector<std::string> FWrongThread;
    int FTooOften = 0;
    bool FChecked = false;
};

}  // namespace mirvane::test
