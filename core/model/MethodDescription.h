// Methods, global routines and their parameters, with the texts the windows
// show and the code generators write.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/CodeObject.h"
#include "core/model/FileIndex.h"
#include "core/model/ModelNames.h"
#include "core/model/RareString.h"
#include "core/model/SharedString.h"

class TClassDescription;
class TRoutineList;

// Option bits of the texts.
enum : int {
    dsWithParams = 1,     // GetDisplayText: methods with their parameter list
    dsWithType = 2,       // GetDisplayText: fields with their type
    dsNamesOnly = 4,      // parameters by name only
    doShort = 1,          // GetDeclarationText: no keyword, result or directives
    doAbstract = 2,       // GetDeclarationText: declared abstract
    itHeadOnly = 8,       // GetImplementationText: without an empty body
    doNoAccessors = 16,   // GetDeclarationText: property without accessors
};

class TParameter : public TObject, public mirvane::model::PooledObject {
public:
    explicit TParameter(uint8_t ALanguage = 0) : Language(ALanguage) {}

    // Options: dsNamesOnly.
    std::string GetText(int Options) const;
    // The same text appended to s.
    void AppendText(std::string& s, int Options) const;
    int CompareType(const TParameter* Other) const { return CompareIdent(Language, ParamType, Other->ParamType); }

    uint8_t Language;
    std::string Name;
    mirvane::model::RareString Modifier;
    std::string ParamType;
    mirvane::model::RareString DefaultValue;
};

class TParameterList : public TObject, public mirvane::model::PooledObject {
public:
    explicit TParameterList(uint8_t ALanguage) : Language(ALanguage) {}

    // Takes the parameter over; answers it.
    TParameter* Add(std::unique_ptr<TParameter> Parameter);
    // Raises EListError for an index outside 0..Count-1.
    TParameter* Items(int Index) const;
    int Count() const { return static_cast<int>(FItems.Count()); }
    void Clear() { FItems.Clear(); }
    // Takes the other's language and copies its parameters.
    void Assign(const TParameterList* Other);
    // Takes the other's language and its parameters themselves; the other
    // ends empty.
    void TakeFrom(TParameterList& Other);
    // Count difference, else the first type difference; 0 when alike.
    int Compare(const TParameterList* Other) const;
    std::string GetText(bool Full) const;
    // Appends the parameters of an argument-list text; answers how many
    // pieces gave parameters.
    int ParseText(const std::string& Text);
    // The same for a Pascal text whose top-level separators (";", "=", ":"
    // and ",", outside literals, comments and brackets) a reader already
    // knows: TopLevel holds the offset of each of them in Text, in order,
    // and none else. The text is then not scanned for them.
    int ParseText(const std::string& Text, const std::vector<uint32_t>& TopLevel);

private:
    // Two parameters live in the list itself; Language fills its padding.
    [[no_unique_address]] mirvane::model::InlineOwnedArray<TParameter, 2> FItems;

public:
    uint8_t Language;

private:
    // One Pascal group of a parameter text ("const A, B: Integer = 0") and
    // where its top-level separators stand in it.
    struct TPascalGroup {
        std::string_view Text;
        size_t Equals, Colon;          // npos when there is none
        std::vector<size_t> Commas;    // before Colon and Equals
    };
    int ParsePascalGroup(const TPascalGroup& Group);
    template <typename NextSeparator>
    int ParsePascalText(const std::string& Text, NextSeparator Next);
    bool ParseCppParameter(std::string_view Text);
    TParameter* NewParameter();
};

class TMethodDescription : public TCodeObject {
public:
    TMethodDescription(TClassDescription* AOwner, uint8_t ALanguage);
    ~TMethodDescription() override;

    // Method record: code part, kind, visibility, directives, result type,
    // message name and the parameters.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    std::string GetDisplayText(int Style) const override;
    // The display text appended to s.
    void AppendDisplayText(std::string& s, int Style) const;
    std::string GetDeclarationText(int Options) const override;
    virtual void SetOwner(TClassDescription* AOwner);
    virtual TClassDescription* GetOwner() const;

    // Options: itHeadOnly.
    std::string GetImplementationText(int Options) const;

    // The small fields first, where they pack behind the code part.
    uint8_t Kind = mkProcedure;
    uint8_t Visibility = vsPublic;
    uint16_t Directives = 0;
    TClassDescription* OwnerClass = nullptr;  // not owned
    std::string ResultType;
    std::unique_ptr<TParameterList> Parameters;
    mirvane::model::RareString MessageName;

protected:
    void ReadMethodRecord(TStream* Stream);
    void ReadMethodRecord(mirvane::model::TRecordReader& In);
    void WriteMethodRecord(TStream* Stream) const;
};

// A global routine; it never has an owner class.
class TProcDescription : public TMethodDescription {
public:
    explicit TProcDescription(uint8_t ALanguage);
    ~TProcDescription() override;

    // Routine record: method record, then the file name.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void SetOwner(TClassDescription* AOwner) override;
    TClassDescription* GetOwner() const override;

    // Full path of the declaring source; the routine list indexes it.
    const std::string& FileName() const { return FFileName.str(); }
    void SetFileName(const std::string& Value);

    TRoutineList* RoutineList = nullptr;  // set by the list that holds it
    mirvane::model::FileIndexLink FileLink;  // the holding list's file index

private:
    friend class TRoutineList;
    mirvane::model::SharedString FFileName;
};
