// The queue of calls for the main thread, below the class library: the
// window layer sends messages across threads through it, and the class
// library's Synchronize and CheckSynchronize are this queue
// (vcl/Threads.h). A call is never run on the thread that queued it.
#pragma once

#include <functional>

namespace mirvane {

// Runs Method on the main thread: directly when called there, else through
// the queue, blocking until it has run. An exception it raises is raised
// again in the caller.
void Synchronize(const std::function<void()>& Method);
// Runs the queued calls in order (on the main thread only: the caller
// checks); answers whether any ran.
bool RunSynchronizeCalls();
// Calls queued for the main thread and not yet run.
int PendingSynchronizeCount();
// Called (on the queuing thread) whenever a call is queued, so a message
// loop blocked elsewhere can wake; the main thread's WaitForObjectOrWake
// is woken in any case.
void SetWakeMainThread(std::function<void()> wake);

}  // namespace mirvane
