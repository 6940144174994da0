#include "core/project/OptionReading.h"

#include <algorithm>
#include <climits>

#include "vcl/SysUtils.h"

namespace mirvane::project {

namespace {

// The index a key name carries after the prefix: canonical decimal only
// ("bh7", not "bh07" or "bh+7"), since the writers use IntToStr.
bool IndexAfterPrefix(const std::string& Name, const std::string& Prefix, int& Index) {
    if (Name.size() <= Prefix.size() || !SameText(Name.substr(0, Prefix.size()), Prefix)) return false;
    std::string digits = Name.substr(Prefix.size());
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > INT_MAX) return false;
    Index = static_cast<int>(value);
    return true;
}

}  // namespace

std::vector<int> ExistingIndices(const TStrings& KeyNames, const std::vector<std::string>& Prefixes, int Count) {
    std::vector<int> result;
    if (Count <= 0) return result;
    for (int i = 0; i < KeyNames.Count(); ++i) {
        std::string name = Trim(KeyNames.Strings(i));
        for (const std::string& prefix : Prefixes) {
            int index = 0;
            if (IndexAfterPrefix(name, prefix, index) && index < Count) {
                result.push_back(index);
                break;
            }
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

}  // namespace mirvane::project
