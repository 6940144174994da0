// A host script run on a test's simulated IDE, from its project folder.
#pragma once

#include <string>

#include "support/HostFixture.h"

namespace mirvane::test {

// Parses, registers the answers and runs; false with Error = "<line>:
// <reason>" when the script is bad or a command fails.
bool RunHostScript(HostFixture& F, const std::string& Text, std::string& Error);

}  // namespace mirvane::test
