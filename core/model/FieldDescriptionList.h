// The fields and properties of a class: sorted by name (one entry per
// name), merged in place on a re-parse. The list owns its fields.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/model/FieldDescription.h"
#include "core/model/SortedBlockList.h"

class TFieldDescriptionList : public TObject, public mirvane::model::PooledObject {
public:
    TFieldDescriptionList(TClassDescription* AOwnerClass, uint8_t ALanguage);
    ~TFieldDescriptionList() override;

    virtual void Changed(int Code);

    int Count() const { return FNames.Count(); }
    // Raises EStringListError for an index outside 0..Count-1.
    TFieldDescription* Items(int Index) const;
    bool Find(const std::string& Name, int& Index) const { return FNames.Find(Name, Index); }
    TFieldDescription* FindField(const std::string& Name) const;
    void Delete(int Index);
    void Clear();
    // Replaces (and frees) a field of that name, else inserts; the field
    // becomes valid.
    TFieldDescription* Add(std::unique_ptr<TFieldDescription> Field);
    TFieldDescription* AddField(const std::string& Name, uint8_t ALanguage, uint8_t Visibility,
                                const std::string& TypeText);
    // A Pascal declaration such as "A, B: Integer".
    void AddPascalFields(const std::string& Declaration, uint8_t Visibility, int32_t StartPos, int32_t StartLine,
                         int32_t EndPos, int32_t EndLine, uint8_t IsProperty);
    // The declarators of one C++ declaration ("a, *b, &c") with its type.
    void AddCppFields(const std::string& Declarators, const std::string& TypeText, uint8_t Visibility,
                      int32_t StartPos, int32_t StartLine, int32_t EndPos, int32_t EndLine, uint8_t IsProperty);
    // Frees and removes, in one pass, every field whose Valid is Mark.
    int DeleteValid(uint8_t Mark);
    void SetValidAll(uint8_t Mark);

    // Count and the field records.
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);

    TClassDescription* OwnerClass;  // not owned
    const uint8_t Language;

private:
    void CheckIndex(int Index) const;
    mirvane::model::SortedBlockList<TFieldDescription*, mirvane::model::NameOfRef> FNames;
};
