#include "support/InterfaceTracker.h"

#include <gtest/gtest.h>

namespace mirvane::test {

InterfaceTracker::InterfaceTracker() {
    FPrevious = SetInterfaceObserver(this);
    FPreviousHandler = SetToolsThreadHandler([this](const std::string& Operation) {
        FWrongThread.push_back(Operation);
    });
}

InterfaceTracker::~InterfaceTracker() {
    if (!FChecked) ExpectClean();
    SetInterfaceObserver(FPrevious);
    SetToolsThreadHandler(std::move(FPreviousHandler));
}

std::vector<std::string> InterfaceTracker::Unreleased() const {
    std::vector<std::string> result;
    for (const auto& [intf, ignored] : FLive)
        if (!ignored && intf->RefCount() > 0)
            result.push_back(intf->ClassName() + " (count " + std::to_string(intf->RefCount()) + ")");
    return result;
}

void InterfaceTracker::Ignore(TInterface* Intf) {
    auto it = FLive.find(Intf);
    if (it != FLive.end()) it->second = true;
}

void InterfaceTracker::ClearFaults() {
    FWrongThread.clear();
    FTooOften = 0;
}

void InterfaceTracker::ExpectClean() {
    FChecked = true;
    for (const std::string& left : Unreleased()) ADD_FAILURE() << "interface not released: " << left;
    for (const std::string& call : FWrongThread) ADD_FAILURE() << "tool call off the main thread: " << call;
    EXPECT_EQ(FTooOften, 0) << "interfaces released more often than counted";
}

void InterfaceTracker::Created(TInterface* Intf) { FLive[Intf] = false; }

void InterfaceTracker::ReleasedToZero(TInterface*) {}

void InterfaceTracker::Destroyed(TInterface* Intf) { FLive.erase(Intf); }

void InterfaceTracker::ReleasedTooOften(TInterface*) { ++FTooOften; }

}  // namespace mirvane::test
