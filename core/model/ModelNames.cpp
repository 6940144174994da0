/*
 * Turns the model's numeric codes into display words and its nodes into image numbers. The word
 * functions check a code against the table's size before indexing and write into the caller's
 * string. The member images come from a base number plus a step for visibility, while a class of
 * the plain kind first has its ancestor chain walked by name to tell forms apart. File images
 * depend on the name and on whether a form file exists. Nothing is kept between calls, so they may
 * come in any order.
 */
#include "core/model/ModelNames.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/ClassList.h"
#include "core/model/FieldDescription.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "core/model/SourceUtils.h"
#include "vcl/SysUtils.h"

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
    // The index is the bit's number, not its mask: mdOverload is 1 << 15, so its word stands at
    // 15. An empty entry means the language shows no word for that bit; bit 11 gives "__fastcall"
    // in C++ and nothing in Pascal.
    static const char* const kPascal[16] = {"virtual", "dynamic", "override", "abstract", "message", "stdcall",
                                            "class method", "register", "pascal", "cdecl", "safecall", "",
                                            "", "", "", "overload"};
    static const char* const kCpp[16] = {"virtual", "", "", "abstract (pure virtual)", "message handler",
                                         "__stdcall", "", "", "__pascal", "__cdecl", "", "__fastcall",
                                         "inline", "implicit inline", "const", ""};
    // Cleared first, so a caller reusing one string over several bits never sees the previous
    // bit's word.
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

// ---------------------------------------------------------------------------

namespace {

// kPropertyOffset is a distance, not an image: it moves the field images 2 to 4 to 8 to 10, the
// gap left between 7 and 11.
enum : int {
    kImageClass = 1,
    kImageFieldPublic = 2,
    kImageFieldProtected = 3,
    kImageFieldPrivate = 4,
    kImageMethodPublic = 5,
    kImageMethodProtected = 6,
    kImageMethodPrivate = 7,
    kPropertyOffset = 6,
    kImageConstructor = 11,
    kImageDestructor = 12,
    kImageDomain = 13,
    kImageRoutines = 14,
    kImageInterface = 15,
    kImageForm = 16,
    kImageOperatorPublic = 17,
    kImageOperatorProtected = 18,
    kImageOperatorPrivate = 19,
    kImageTemplate = 20,
    kImageStruct = 21,
};

// A numbering of its own for the file tree: 2 is a Pascal file here but a public field above.
enum : int {
    kFilePascal = 2,
    kFilePascalForm = 3,
    kFileNone = 5,
    kFileCpp = 6,
    kFileCppForm = 7,
};

// 0 public (also published, automated and unknown codes), 1 protected,
// 2 private: the order of the three pictures of each member kind.
int VisibilityStep(uint8_t Visibility) {
    // The stored codes have private as 1 and protected as 2, the reverse of the picture order, so
    // the code cannot be added directly.
    switch (Visibility) {
    case vsProtected:
        return 1;
    case vsPrivate:
        return 2;
    default:
        return 0;
    }
}

// The classes seen along one ancestor chain; small chains stay in a vector.
class VisitedClasses {
public:
    bool Contains(const TClassDescription* c) const {
        // An empty set means the vector still holds everything; once the set is filled, the vector
        // is out of date.
        if (FSet.empty()) return std::find(FList.begin(), FList.end(), c) != FList.end();
        return FSet.count(c) != 0;
    }
    void Add(const TClassDescription* c) {
        if (FSet.empty() && FList.size() < 32) {
            FList.push_back(c);
            return;
        }
        // The 33rd class moves the first 32 into the set; later ones go straight there.
        if (FSet.empty()) FSet.insert(FList.begin(), FList.end());
        FSet.insert(c);
    }

private:
    std::vector<const TClassDescription*> FList;
    std::unordered_set<const TClassDescription*> FSet;
};

}  // namespace

bool InheritsFromClass(TCommonClassList* ListA, TCommonClassList* ListB, const std::string& AncestorName,
                       TClassDescription* Class) {
    if (!Class || AncestorName.empty()) return false;
    VisitedClasses visited;
    visited.Add(Class);
    TClassDescription* current = Class;
    for (;;) {
        const std::string ancestor = current->GetAncestorName();
        if (ancestor.empty()) return false;  // no ancestor: the chain ends
        // Compared before the lookup, so an ancestor that neither list holds still matches by its
        // name.
        if (CompareIdent(current->Language, ancestor, AncestorName) == 0) return true;
        if (CompareIdent(current->Language, ancestor, current->Name) == 0) return false;
        TClassDescription* next = ListA ? ListA->FindClass(ancestor) : nullptr;
        if (!next && ListB) next = ListB->FindClass(ancestor);
        // The start class was added too, so a loop such as A, B, A ends here.
        if (!next || visited.Contains(next)) return false;
        visited.Add(next);
        current = next;
    }
}

int GetClassImageIndex(TClassDescription* Class) {
    if (!Class) return -1;
    switch (Class->Kind) {
    case ckInterface:
    case ckDispInterface:
        return kImageInterface;
    case ckTemplate:
        return kImageTemplate;
    case ckStruct:
        return kImageStruct;
    case ckClass: {
        // Without a root list no ancestor can be looked up, so only a direct ancestor named TForm
        // gives the form image.
        TCommonClassList* root = Class->OwnerList ? Class->OwnerList->RootList : nullptr;
        return InheritsFromClass(root, nullptr, "TForm", Class) ? kImageForm : kImageClass;
    }
    default:
        return kImageClass;
    }
}

int GetFieldImageIndex(TFieldDescription* Field) {
    if (!Field) return -1;
    // A protected property gets 2 + 1 + 6 = 9.
    int index = kImageFieldPublic + VisibilityStep(Field->Visibility);
    return Field->IsProperty != 0 ? index + kPropertyOffset : index;
}

int GetMethodImageIndex(TMethodDescription* Method) {
    if (!Method) return -1;
    switch (Method->Kind) {
    case mkConstructor:
        return kImageConstructor;
    case mkDestructor:
        return kImageDestructor;
    case mkOperator:
        return kImageOperatorPublic + VisibilityStep(Method->Visibility);
    default:
        return kImageMethodPublic + VisibilityStep(Method->Visibility);
    }
}

int GetDomainImageIndex() { return kImageDomain; }

int GetRoutinesImageIndex() { return kImageRoutines; }

int GetFileImageIndex(TFileDescription* File) {
    return File ? GetFileKindImageIndex(File->GetFullName()) : kFileNone;
}

int GetFileKindImageIndex(const std::string& FileName) {
    if (ExtractFileName(FileName).empty()) return kFileNone;
    if (IsCppFile(FileName)) {
        const std::string ext = UpperCase(ExtractFileExt(FileName));
        // Headers return before the form check, so one beside a form file keeps the plain image.
        if (ext == ".H" || ext == ".HPP" || ext == ".HXX") return kFileCpp;
        return FormFileExists(FileName) ? kFileCppForm : kFileCpp;
    }
    // Every name IsCppFile turns down lands here, whatever its extension.
    return FormFileExists(FileName) ? kFilePascalForm : kFilePascal;
}
