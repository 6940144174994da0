// Code templates: short texts with named placeholders that every piece of
// generated source is filled from, and the built-in Pascal and C++ tables.
//
// A placeholder is a name between two delimiters, each "%" or "$": %N%,
// $N%, %N$ and $N$. A "$" side drops one adjacent blank on that side when
// the value is empty. Names match without regard to case.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "vcl/Classes.h"

struct TCodeTemplate {
    std::string Name;
    int32_t Count = 0;
    std::array<std::string, 10> Names;
    std::string Text;
    std::array<std::string, 10> Samples;
    std::string Description;
};

extern const std::array<TCodeTemplate, 12> TCODEBUILD_PASCAL_TEMPLATES;
extern const std::array<TCodeTemplate, 14> TCODEBUILD_CPP_TEMPLATES;

// The text being filled while one template is built.
class TCodeBuilder : public TObject {
public:
    explicit TCodeBuilder(const std::string& AText) : Text(AText) {}

    // Replaces every occurrence of the four forms of Name with Value. A
    // form that Value itself contains is left alone; the search goes on
    // after each inserted value, so a value never feeds its own search.
    void Replace(const std::string& Name, const std::string& Value);

    std::string Text;
};

// Fills the first Count placeholders of the template with Values, one per
// name in order. Missing values count as empty.
void BuildCode(const TCodeTemplate& Template, const std::vector<std::string>& Values, std::string& Result);
// The same with the values of a string list.
void BuildCode(const TCodeTemplate& Template, const TStrings* Values, std::string& Result);
