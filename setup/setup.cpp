// The setup program's entry: the arguments, the unattended answers, then
// the backdrop or the wizard until the main window closes.
#include <cstdio>
#include <string>
#include <vector>

#include "setup/background.h"
#include "setup/setupmain.h"
#include "vcl/AnswerFile.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) SetupArguments.emplace_back(argv[i]);
    std::string error;
    if (!mirvane::LoadAnswersFromEnvironment(error, true)) {
        std::fprintf(stderr, "setup: %s\n", error.c_str());
        return 2;
    }
    try {
        int code = RunSetup();
        return mirvane::UnattendedFailed() ? 3 : code;
    } catch (Exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.Message().c_str());
    } catch (std::exception& e) {
        std::fprintf(stderr, "setup: %s\n", e.what());
    }
    return 3;
}
