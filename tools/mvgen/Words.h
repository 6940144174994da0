// The words of one line as mvgen's batch file and the code generation case
// table write them: blanks separate words, double quotes keep blanks
// inside one (and give an empty word as "").
#pragma once

#include <string>
#include <vector>

namespace mirvane::mvgen {

inline std::vector<std::string> SplitWords(const std::string& Line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false, any = false;
    for (char c : Line) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t' || c == '\r') && !quoted) {
            if (any) words.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) words.push_back(word);
    return words;
}

}  // namespace mirvane::mvgen
