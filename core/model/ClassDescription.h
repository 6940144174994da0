// One parsed class, struct, template class or interface: ancestors,
// members, nested classes, domain, file, kind, and the section and member
// end positions that code insertion reads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/model/CodeObject.h"
#include "core/model/FieldDescriptionList.h"
#include "core/model/FileIndex.h"
#include "core/model/MethodDescriptionList.h"
#include "core/model/ModelNames.h"

class TCommonClassList;
class TDomain;

namespace mirvane::model {
// Classes nest at most this deep (the parsers stop there; a file that nests
// deeper is damaged).
inline constexpr int kMaxNesting = 256;
}  // namespace mirvane::model

class TClassAncestor : public TObject, public mirvane::model::PooledObject {
public:
    uint8_t Visibility = 0;
    std::string Name;
};

// Ancestors in the order they were given. A long list finds names through
// an index by the language's name rule, so a heading of many bases stays
// linear; a listed ancestor's name changes only through the list.
class TClassAncestorList : public TObject, public mirvane::model::PooledObject {
public:
    explicit TClassAncestorList(uint8_t ALanguage) : Language(ALanguage) {}

    // Updates the visibility of an ancestor of that name, else appends one.
    void Add(uint8_t Visibility, const std::string& Name);
    int IndexOf(const std::string& Name) const;
    void Assign(const TClassAncestorList* Other);
    void Clear() {
        FItems.clear();
        FIndex.reset();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Raises EListError for an index outside 0..Count-1.
    TClassAncestor* Items(int Index) const;
    // "A, B"; in C++ "public A, private B".
    std::string GetText() const;

    uint8_t Language;

private:
    // The index key of a name: itself in C++, its ASCII letters folded
    // otherwise (the rule of CompareIdent).
    static std::string IndexKey(uint8_t ALanguage, const std::string& Name);

    std::vector<std::unique_ptr<TClassAncestor>> FItems;
    struct TIndex {
        uint8_t Language;
        std::unordered_map<std::string, int> Positions;  // the first of each key
    };
    mutable std::unique_ptr<TIndex> FIndex;  // built when the list grows long
};

// Start line, end line, start offset, end offset; -1 when not recorded.
struct TPositionRecord {
    int32_t StartLine = -1;
    int32_t EndLine = -1;
    int32_t StartPos = -1;
    int32_t EndPos = -1;
};

class TPositionInfo : public TObject {
public:
    TPositionInfo() { Reset(); }

    // All 80 integers of the four tables to -1 (markers stay).
    void Reset();
    // The largest end offset over the four tables, or -1.
    int32_t GetDeclarationEnd() const;
    // The largest end offset of one visibility, or -1.
    int32_t GetSectionEnd(uint8_t Visibility) const;
    // Copies a marker's record; leaves Record as it was for another name.
    void GetMarker(const std::string& Name, TPositionRecord& Record) const;
    // Stores a record under one of the four marker names only.
    void SetMarker(const std::string& Name, const TPositionRecord& Record);
    static bool IsMarkerName(const std::string& Name);
    // The marker's start and end offsets are both recorded.
    bool HasMarker(const std::string& Name) const;

    // The marker names, sorted.
    static const std::array<const char*, 4>& MarkerNames();

    std::array<TPositionRecord, 5> Sections;
    std::array<TPositionRecord, 5> FieldEnds;
    std::array<TPositionRecord, 5> PropertyEnds;
    std::array<TPositionRecord, 5> MethodEnds;

private:
    static int MarkerIndex(const std::string& Name);
    std::array<TPositionRecord, 4> FMarkers;
};

class TClassDescription : public TCodeObject {
public:
    TClassDescription(TCommonClassList* AOwnerList, uint8_t ALanguage);
    ~TClassDescription() override;

    // Class record: code part, ancestors, file, kind, template arguments,
    // GUID, methods, fields and the nested classes.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    // This class, then its nested classes, fields and methods.
    void Changed(int Code) override;

    std::string GetAncestorName() const;
    // Created on first call.
    TCommonClassList* GetNestedClasses();
    bool HasNestedClasses() const { return NestedClasses != nullptr; }
    void SetDomain(TDomain* ADomain) { Domain = ADomain; }
    // With the flag the class and its nested classes take the mark too;
    // the members of this class always do.
    void SetMarkRecursive(uint8_t Mark, bool WithSelf);
    // Frees the stale nested classes and members (Valid = Mark).
    void DeleteMarkedMembers(uint8_t Mark);
    bool HasMembers() const;
    int MemberCount() const;
    int GetNestingLevel() const;
    bool IsNested() const { return GetNestingLevel() != 0; }
    std::string GetScopedName() const;
    std::string GetHeaderText() const;

    // Full path of the declaring source; the holding list indexes it.
    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& Value);

    TCommonClassList* OwnerList;  // not owned
    std::unique_ptr<TCommonClassList> NestedClasses;
    TDomain* Domain = nullptr;  // not owned
    std::unique_ptr<TClassAncestorList> Ancestors;
    std::string DefaultAncestor;
    std::unique_ptr<TPositionInfo> PositionInfo;
    std::unique_ptr<TMethodDescriptionList> Methods;
    std::unique_ptr<TFieldDescriptionList> Fields;
    uint8_t Kind = ckClass;
    std::string TemplateArgs;
    std::string Guid;

    mirvane::model::FileIndexLink FileLink;  // the holding list's file index

private:
    friend class TCommonClassList;
    void LoadRecord(TStream* Stream, int Depth);
    std::string FFileName;
};
