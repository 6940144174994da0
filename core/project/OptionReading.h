// Reading options so that one bad value costs only itself, and walking
// counted key lists without trusting the count.
//
// Every option is written again at shutdown (and the project settings file
// at project close), so a load that stopped at the first unreadable value
// would lose every value after it. A TLoadGuard runs each read on its own:
// a failing read leaves its default, the rest are still read, and Finish
// raises the first failure afterwards so the caller can still report it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "vcl/Classes.h"

namespace mirvane::project {

class TLoadGuard {
public:
    // Runs one read; a failure is remembered (the first one only).
    template <typename Fn>
    void Run(Fn&& fn) {
        try {
            fn();
        } catch (...) {
            if (!FFirst) FFirst = std::current_exception();
        }
    }
    bool Failed() const { return static_cast<bool>(FFirst); }
    // Raises the first remembered failure, if any, and forgets it.
    void Finish() {
        if (FFirst) std::rethrow_exception(std::exchange(FFirst, nullptr));
    }

private:
    std::exception_ptr FFirst;
};

// The reads of one INI-like object (TIniFile or TRegIniFile) through a
// guard. Default is the value kept when the key is missing or unreadable.
template <typename Ini>
std::string GuardedString(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident,
                          const std::string& Default) {
    std::string result = Default;
    Guard.Run([&] { result = IniObj.ReadString(Section, Ident, Default); });
    return result;
}

template <typename Ini>
int GuardedInteger(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident,
                   int Default) {
    int result = Default;
    Guard.Run([&] { result = IniObj.ReadInteger(Section, Ident, Default); });
    return result;
}

template <typename Ini>
bool GuardedBool(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident,
                 bool Default) {
    bool result = Default;
    Guard.Run([&] { result = IniObj.ReadBool(Section, Ident, Default); });
    return result;
}

// Reads into a field, with the field's current value as default.
template <typename Ini>
void ReadInto(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident,
              std::string& Field) {
    Field = GuardedString(Guard, IniObj, Section, Ident, Field);
}
template <typename Ini>
void ReadInto(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident, bool& Field) {
    Field = GuardedBool(Guard, IniObj, Section, Ident, Field);
}
template <typename Ini>
void ReadInto(TLoadGuard& Guard, Ini& IniObj, const std::string& Section, const std::string& Ident,
              int32_t& Field) {
    Field = GuardedInteger(Guard, IniObj, Section, Ident, Field);
}

// The indices below Count for which the section holds a key named Prefix
// followed by the index in decimal (as IntToStr writes it), ascending. Names
// compare without regard to case, as INI and registry names do. A count far
// beyond the keys present costs nothing: only existing keys are visited.
std::vector<int> ExistingIndices(const TStrings& KeyNames, const std::vector<std::string>& Prefixes, int Count);

// The key names of one section of an INI-like object.
template <typename Ini>
std::vector<int> ExistingIndices(Ini& IniObj, const std::string& Section, const std::vector<std::string>& Prefixes,
                                 int Count) {
    if (Count <= 0) return {};
    TStringList names;
    IniObj.ReadSection(Section, &names);
    return ExistingIndices(names, Prefixes, Count);
}

}  // namespace mirvane::project
