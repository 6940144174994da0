// Fields and properties of a class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/model/CodeObject.h"
#include "core/model/ModelNames.h"

class TClassDescription;

// The property part of a field.
class TPropertyDescription : public TObject, public mirvane::model::PooledObject {
public:
    void Assign(const TPropertyDescription* Other) {
        Params = Other->Params;
        Index = Other->Index;
        Read = Other->Read;
        Write = Other->Write;
        Stored = Other->Stored;
        Default = Other->Default;
    }

    std::string Params;  // index parameters of an array property, without brackets
    std::string Index;
    std::string Read;
    std::string Write;
    std::string Stored;
    std::string Default;
};

class TFieldDescription : public TCodeObject {
public:
    TFieldDescription(TClassDescription* AOwner, uint8_t ALanguage);
    ~TFieldDescription() override;

    // Field record: code part, visibility, property flag, the six property
    // strings of a property, suffix and type.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    std::string GetDisplayText(int Style) const override;
    std::string GetDeclarationText(int Options) const override;

    // A property is a field with IsProperty 1 and a property part.
    bool IsPropertyDeclared() const { return IsProperty != 0 && PropertyInfo != nullptr; }

    // The small fields first, where they pack behind the code part.
    uint8_t Visibility = vsPublic;
    uint8_t IsProperty = 0;
    TClassDescription* OwnerClass = nullptr;  // not owned
    std::unique_ptr<TPropertyDescription> PropertyInfo;
    std::string FieldType;
    std::string Suffix;  // C++ array brackets after the declarator
};
