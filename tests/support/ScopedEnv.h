// Sets (or, with no value, removes) an environment variable for a scope
// and puts back what was there before.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace mirvane::test {

class ScopedEnv {
public:
    ScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
        if (const char* old = std::getenv(Name)) FOld = old;
        if (Value) ::setenv(Name, Value->c_str(), 1);
        else ::unsetenv(Name);
    }
    ~ScopedEnv() {
        if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
        else ::unsetenv(FName.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string FName;
    std::optional<std::string> FOld;
};

}  // namespace mirvane::test
