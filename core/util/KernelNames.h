// Names of the kernel objects through which the add-in's threads meet. They
// carry the process id, so two IDE processes never share an object. Each is
// built at its first use, so statics of other units may read it safely.
#pragma once

#include <string>

// "Mirvane.ParseSemaphore." followed by the decimal process id.
const std::string& ParseSemaphoreName();
// "Mirvane.IdleThreadMutex." followed by the decimal process id.
const std::string& IdleThreadMutexName();
