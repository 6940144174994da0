// Small character and text tests shared by the parsers, the model's text
// splitting and the code finders.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvane::text {

// Identifier characters: the digits, the ASCII letters and the underscore.
constexpr bool IsIdentChar(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// Trim's rule (codes up to the blank go) without a copy.
inline std::string_view TrimView(std::string_view s) {
    size_t from = 0;
    size_t to = s.size();
    while (from < to && static_cast<unsigned char>(s[from]) <= ' ') ++from;
    while (to > from && static_cast<unsigned char>(s[to - 1]) <= ' ') --to;
    return s.substr(from, to - from);
}

}  // namespace mirvane::text
