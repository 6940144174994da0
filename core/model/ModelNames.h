// The words of the model's codes, shared by every window and generator.
// A code outside its table leaves the output as it was (DirectiveToStr
// answers empty); VisibilityToStr and LanguageToStr also leave it for a
// language other than 0 and 1.
#pragma once

#include <cstdint>
#include <string>

// Visibility codes, method kinds, class kinds and languages of the model.
enum : uint8_t { vsPublic = 0, vsPrivate = 1, vsProtected = 2, vsPublished = 3, vsAutomated = 4 };
enum : uint8_t { mkProcedure = 0, mkFunction = 1, mkConstructor = 2, mkDestructor = 3, mkOperator = 4 };
enum : uint8_t { ckClass = 0, ckInterface = 1, ckDispInterface = 2, ckTemplate = 3, ckStruct = 4 };
enum : uint8_t { lgPascal = 0, lgCpp = 1 };

// Bits of the method-directive word.
enum : uint16_t {
    mdVirtual = 1u << 0,
    mdDynamic = 1u << 1,
    mdOverride = 1u << 2,
    mdAbstract = 1u << 3,
    mdMessage = 1u << 4,
    mdStdcall = 1u << 5,
    mdClassMethod = 1u << 6,
    mdRegister = 1u << 7,
    mdPascal = 1u << 8,
    mdCdecl = 1u << 9,
    mdSafecall = 1u << 10,
    mdFastcall = 1u << 11,
    mdInline = 1u << 12,
    mdImplicitInline = 1u << 13,
    mdConst = 1u << 14,
    mdOverload = 1u << 15,
};

void VisibilityToStr(uint8_t Visibility, uint8_t Language, std::string& Text);
void MethodKindToStr(uint8_t Kind, std::string& Text);
void ClassKindToStr(uint8_t Kind, std::string& Text);
void DirectiveToStr(int Bit, uint8_t Language, std::string& Text);
void LanguageToStr(uint8_t Language, std::string& Text);

namespace mirvane::model {
// The visibility word as a value (empty for an unknown code or language).
std::string VisibilityWord(uint8_t Visibility, uint8_t Language);
}  // namespace mirvane::model
