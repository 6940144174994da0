#include "core/model/ModelNames.h"

void VisibilityToStr(uint8_t Visibility, uint8_t Language, std::string& Text) {
    static const char* const kPascal[] = {"public", "private", "protected", "published", "automated"};
    static const char* const kCpp[] = {"public", "private", "protected", "__published", "__automated"};
    if (Visibility > 4 || Language > 1) return;
    Text = Language == 0 ? kPascal[Visibility] : kCpp[Visibility];
}

void MethodKindToStr(uint8_t Kind, std::string& Text) {
    static const char* const kWords[] = {"procedure", "function", "constructor", "destructor", "operator"};
    if (Kind <= 4) Text = kWords[Kind];
}

void ClassKindToStr(uint8_t Kind, std::string& Text) {
    static const char* const kWords[] = {"class", "interface", "dispatch interface", "template", "struct"};
    if (Kind <= 4) Text = kWords[Kind];
}

void DirectiveToStr(int Bit, uint8_t Language, std::string& Text) {
    static const char* const kPascal[16] = {"virtual", "dynamic", "override", "abstract", "message", "stdcall",
                                            "class method", "register", "pascal", "cdecl", "safecall", "",
                                            "", "", "", "overload"};
    static const char* const kCpp[16] = {"virtual", "", "", "abstract (pure virtual)", "message handler",
                                         "__stdcall", "", "", "__pascal", "__cdecl", "", "__fastcall",
                                         "inline", "implicit inline", "const", ""};
    Text.clear();
    if (Bit < 0 || Bit > 15) return;
    if (Language == 0) Text = kPascal[Bit];
    else if (Language == 1) Text = kCpp[Bit];
}

void LanguageToStr(uint8_t Language, std::string& Text) {
    if (Language == 0) Text = "Pascal";
    else if (Language == 1) Text = "C++";
}

namespace mirvane::model {
std::string VisibilityWord(uint8_t Visibility, uint8_t Language) {
    std::string s;
    VisibilityToStr(Visibility, Language, s);
    return s;
}
}  // namespace mirvane::model
