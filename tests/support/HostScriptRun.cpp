#include "support/HostScriptRun.h"

#include <vector>

#include "idehost/HostScript.h"

namespace mirvane::test {

bool RunHostScript(HostFixture& F, const std::string& Text, std::string& Error) {
    std::vector<idehost::ScriptCommand> commands;
    if (!idehost::ParseScript(Text, commands, Error)) return false;
    idehost::ScriptRunner runner(F.Host(), F.ProjectFolder());
    runner.RegisterAnswers(commands);
    return runner.Run(commands, Error);
}

}  // namespace mirvane::test
