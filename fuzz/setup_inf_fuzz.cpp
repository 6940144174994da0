// Feeds arbitrary bytes to setup's ".inf" reader. Reading never crashes,
// hangs or leaks; each field is one line without blanks or control bytes
// around it; the setup is valid exactly when all four are filled; and the
// four fields written as a ".inf" of their own read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ScratchFolder.h"
#include "setup/installtype.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "setup_inf_fuzz: %s\n", why.c_str());
    __builtin_trap();
}

bool IsOneTrimmedLine(const std::string& s) {
    if (s.find_first_of("\r\n") != std::string::npos) return false;
    return s.empty() || (static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ');
}

std::string Snapshot(const TInstallEnvironmentSet& e) {
    return e.Version + '\x01' + e.EnvironmentName + '\x01' + e.EnvironmentVersion + '\x01' + e.EnvironmentRegKey;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = mirvane::fuzz::ScratchFolder("setup-inf-fuzz").string();
    const std::string input = folder + "/setup.inf", output = folder + "/again.inf";
    if (!mirvane::fuzz::WriteBytes(input, data, size)) return 0;
    TInstallEnvironmentSet env;
    env.Version = "left over";
    env.LoadFromFile(input);
    const std::string* fields[] = {&env.Version, &env.EnvironmentName, &env.EnvironmentVersion, &env.EnvironmentRegKey};
    bool filled = true;
    for (const std::string* f : fields) {
        if (!IsOneTrimmedLine(*f)) Fail("a field is not one trimmed line");
        filled = filled && !f->empty();
    }
    if (env.IsValid() != filled) Fail("IsValid does not follow the fields");
    if (env.GetEnvironmentName() != env.EnvironmentName + " " + env.EnvironmentVersion) Fail("the environment name");
    if (!filled) return 0;
    std::string text;
    for (const std::string* f : fields) text += *f + "\r\n";
    if (!mirvane::fuzz::WriteBytes(output, text)) return 0;
    TInstallEnvironmentSet again;
    again.LoadFromFile(output);
    if (Snapshot(again) != Snapshot(env)) Fail("the fields written as a .inf read back otherwise");
    return 0;
}
