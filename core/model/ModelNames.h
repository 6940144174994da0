// The words of the model's codes and the tree image index of every kind of
// model node, shared by every window and generator, so that all of them
// show the same words and pictures.
// A code outside its table leaves the output as it was (DirectiveToStr
// answers empty); VisibilityToStr and LanguageToStr also leave it for a
// language other than 0 and 1. Codes come from files, so every image
// function answers for a code it does not know too (see each).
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

class TClassDescription;
class TCommonClassList;
class TFieldDescription;
class TFileDescription;
class TMethodDescription;

// Whether some ancestor name along the class's chain equals AncestorName
// (CompareIdent in the language of the class that names it); ancestors are
// looked up in ListA first, then in ListB (either may be nil). The class's
// own name is not compared; a chain that comes back to a class already seen
// answers false. A nil class, or an empty wanted name, answers false.
bool InheritsFromClass(TCommonClassList* ListA, TCommonClassList* ListB, const std::string& AncestorName,
                       TClassDescription* Class);

// Tree images. Unknown kinds count as a plain class (1) or a procedure,
// unknown visibilities as public; a nil node answers -1 (no image).
int GetClassImageIndex(TClassDescription* Class);
int GetFieldImageIndex(TFieldDescription* Field);
int GetMethodImageIndex(TMethodDescription* Method);
int GetDomainImageIndex();
int GetRoutinesImageIndex();
// File tree images: 5 for nil.
int GetFileImageIndex(TFileDescription* File);
// By the name alone: 6 C++ header (".H", ".HPP", ".HXX"), 7 other C++ file
// with a form file beside it, else 6; Pascal 3 with a form file, else 2;
// 5 for an empty name.
int GetFileKindImageIndex(const std::string& FileName);

namespace mirvane::model {
// The visibility word as a value (empty for an unknown code or language).
std::string VisibilityWord(uint8_t Visibility, uint8_t Language);
}  // namespace mirvane::model
