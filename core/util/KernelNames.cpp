/*
 * Appends the current process id to a fixed prefix and keeps each result in a function-local
 * static, initialised once.
 */
#include "core/util/KernelNames.h"

#include "vcl/SysUtils.h"
#include "win/Kernel.h"

const std::string& ParseSemaphoreName() {
    static const std::string name = "Mirvane.ParseSemaphore." + IntToStr(GetCurrentProcessId());
    return name;
}

const std::string& IdleThreadMutexName() {
    static const std::string name = "Mirvane.IdleThreadMutex." + IntToStr(GetCurrentProcessId());
    return name;
}
