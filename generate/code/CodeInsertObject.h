// Insert objects: one pending insertion each (a field, a property, a method's
// declaration or implementation, a message-map entry, a visibility header, a
// description block). Each knows where its text goes, computed against a
// fresh parse of the file's current text, and how its text is built from the
// code templates. The code generator creates, positions, sorts and writes
// them. Insert objects reference model objects and own nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Classes.h"

class TClassDescription;
class TClasslist;
class TCodeObject;
class TFieldDescription;
class TMethodDescription;
class TTokenizer;
struct TCodeTemplate;

// A position that found no place: the end of the text it is written into
// (a declaration's missing section is added by the generator first).
inline constexpr int32_t NoInsertPlace = 2147483647;

namespace mirvane::codegen {

// One source text with its tokens, as positions are computed against it.
class TSourceText {
public:
    TSourceText(uint8_t ALanguage, std::string AText);
    ~TSourceText();
    TSourceText(const TSourceText&) = delete;
    TSourceText& operator=(const TSourceText&) = delete;

    const std::string& Text() const { return FText; }
    int32_t Length() const { return static_cast<int32_t>(FText.size()); }

    // Where text goes "after" the element whose recorded end is EndPos: just
    // past the last token that starts at or before EndPos and is no blank,
    // line break or comment, then past blanks and comments that end on the
    // same line (a comment behind a member stays with it). -1 for -1.
    int32_t After(int32_t EndPos) const;
    // As After, and past a Pascal member's trailing directives that the
    // parse leaves out of its range ("default;" behind a property,
    // "reintroduce;" behind a method).
    int32_t AfterMember(int32_t EndPos) const;
    // The offset of the first character of Pos's line.
    int32_t LineStart(int32_t Pos) const;
    // The first token at or after Pos that is no blank, break or comment:
    // its index, or -1 at the end of the text.
    int32_t SignificantAt(int32_t Pos) const;
    // The text of token I, lower case for Pascal.
    std::string TokenWord(int32_t I) const;
    int32_t TokenStart(int32_t I) const;
    int32_t TokenEnd(int32_t I) const;

    const uint8_t Language;

private:
    bool IsTrivia(int32_t Kind) const;
    bool IsComment(int32_t Kind) const;
    // Past blanks and single-line comments behind offset At, up to the end
    // of its line.
    int32_t PastLineTail(int32_t At) const;

    std::string FText;
    std::unique_ptr<TTokenizer> FTokens;
};

// The line break a file uses: its first one; CR LF when it has none.
std::string LineBreakOf(std::string_view Text);
// Every line break of Text (CR LF, LF or CR) as Break.
std::string ConvertLineBreaks(std::string_view Text, std::string_view Break);
// Description text as the inside of its comment (Pascal braces, C++ block
// comment), split where it would close the comment early or read as an end
// marker, so that the description reader gives the typed text back.
std::string EscapeDescriptionText(uint8_t Language, const std::string& Text);
// The template of a language (0 Pascal, else C++) from the settings' copy,
// the built-in table without settings.
const TCodeTemplate& CodeTemplate(uint8_t Language, int Index);
// The "AlphabeticCodeGen" option (off without settings).
bool AlphabeticCodeGen();
// A visibility code for sorting: private, protected, public, published,
// automated, then codes outside 0-4.
int VisibilityRank(uint8_t Visibility);

}  // namespace mirvane::codegen

class TCodeInsertObject : public TObject {
public:
    TCodeInsertObject() = default;
    ~TCodeInsertObject() override;

    // Virtual operations in slot order.
    // Class: the class of the fresh parse; ClassList: the add-in's model.
    virtual int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList);
    virtual void BuildCodeText(std::string& Text);
    virtual uint8_t GetVisibility();

    // Code, built on the first call.
    const std::string& GetCode();
    // InsertPos := GetInsertLine.
    int32_t ComputeLine(TClassDescription* Class, TClasslist* ClassList);

    std::string Code;
    int32_t InsertPos = -1;  // -1: not placed, nothing is written
    int32_t SortKind = 0;
    bool BreakBefore = true;
    bool BreakAfter = false;
    // The text the class was parsed from (declaration objects; not owned).
    const mirvane::codegen::TSourceText* Source = nullptr;
};

class TVisibilityInsertObject : public TCodeInsertObject {
public:
    TVisibilityInsertObject(uint8_t AVisibility, uint8_t ALanguage, int32_t Position);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override { return Visibility; }

    uint8_t Visibility;
    uint8_t Language;
};

class TFieldInsertObject : public TCodeInsertObject {
public:
    explicit TFieldInsertObject(TFieldDescription* AField);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override;

    TFieldDescription* Field;  // not owned
};

class TPropertyInsertObject : public TCodeInsertObject {
public:
    explicit TPropertyInsertObject(TFieldDescription* AProp);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override;

    TFieldDescription* Prop;  // not owned
};

class TMessageMapInsertObject : public TCodeInsertObject {
public:
    explicit TMessageMapInsertObject(TMethodDescription* AMethod);

    // Clears NewMap when the class has a map already.
    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override { return 2; }

    TMethodDescription* Method;  // not owned
    bool NewMap = true;
};

class TMethodDeclInsertObject : public TCodeInsertObject {
public:
    explicit TMethodDeclInsertObject(TMethodDescription* AMethod);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override;

    TMethodDescription* Method;  // not owned
};

class TMethodDeclInlineImplicitInsertObject : public TMethodDeclInsertObject {
public:
    TMethodDeclInlineImplicitInsertObject(TMethodDescription* AMethod, const std::string& ABody);

    void BuildCodeText(std::string& Text) override;

    std::string Body;
};

class TImplementationInsertObject : public TCodeInsertObject {
public:
    explicit TImplementationInsertObject(const std::string& AFileName) : FileName(AFileName) {}

    std::string FileName;
};

class TMethodImplInsertObject : public TImplementationInsertObject {
public:
    TMethodImplInsertObject(TMethodDescription* AMethod, const std::string& AFileName, const std::string& ABody);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;

    TMethodDescription* Method;  // not owned
    std::string Body;
};

class THelpDescriptionDeclInsertObject : public TCodeInsertObject {
public:
    THelpDescriptionDeclInsertObject(TCodeObject* AItem, const std::string& AText);

    // The start of the line of the item's counterpart in the fresh parse;
    // -1 when it has none there.
    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override { return 0; }

    TCodeObject* Item;  // not owned
    std::string Text;
};

class THelpDescriptionPositionInsertObject : public TImplementationInsertObject {
public:
    // Position 0: the beginning of the item's file; NoInsertPlace: its end.
    THelpDescriptionPositionInsertObject(TCodeObject* AItem, const std::string& AText, int32_t APosition);

    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;
    uint8_t GetVisibility() override { return 0; }

    int32_t Position;
    std::string Text;
    TCodeObject* Item;  // not owned
};

class THelpDescriptionImplInsertObject : public TImplementationInsertObject {
public:
    THelpDescriptionImplInsertObject(TMethodDescription* AItem, const std::string& AText);

    // FileName becomes the file that holds the implementation.
    int32_t GetInsertLine(TClassDescription* Class, TClasslist* ClassList) override;
    void BuildCodeText(std::string& Text) override;

    TMethodDescription* Item;  // not owned
    std::string Text;
};

namespace mirvane::codegen {
// The owning list of one kind of insert object.
template <class T>
class TInsertObjectListOf : public TObject {
public:
    ~TInsertObjectListOf() override { Clear(); }

    T* Add(std::unique_ptr<T> Object) {
        FItems.push_back(std::move(Object));
        return FItems.back().get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside 0..Count-1.
    T* Items(int Index) const {
        if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
        return FItems[static_cast<size_t>(Index)].get();
    }
    void Clear() { FItems.clear(); }

protected:
    std::vector<std::unique_ptr<T>> FItems;
};
}  // namespace mirvane::codegen

// Declarations, all into the class's declaration file.
class TCodeInsertObjectList : public mirvane::codegen::TInsertObjectListOf<TCodeInsertObject> {
public:
    // Index may be Count (append).
    TCodeInsertObject* Insert(int Index, std::unique_ptr<TCodeInsertObject> Object);
    // By position; ties by visibility (private, protected, public,
    // published, automated), then fields before methods before the rest,
    // then in the order queued.
    void Sort();
};

// Implementations and descriptions at file positions.
class TImplementationInsertObjectList : public mirvane::codegen::TInsertObjectListOf<TImplementationInsertObject> {
public:
    // By file name (exact, either separator), then by position, then in the
    // order queued: a writer only moves forward through its file.
    void Sort();
};

// File names compare exactly, with "\" and "/" alike.
std::string NormalizedFileKey(const std::string& FileName);
