#include "core/model/FieldDescription.h"

#include "core/model/ClassInfoFileError.h"
#include "core/model/MethodDescription.h"

using namespace mirvane::model;

TFieldDescription::TFieldDescription(TClassDescription* AOwner, uint8_t ALanguage)
    : TCodeObject(ALanguage), OwnerClass(AOwner) {
    Valid = 1;
}

TFieldDescription::~TFieldDescription() = default;

void TFieldDescription::LoadFromStream(TStream* Stream) {
    TRecordReader in(Stream);
    ReadCodePart(in);
    Visibility = in.Byte();
    IsProperty = in.Byte();
    if (IsProperty != 0) {
        auto info = std::make_unique<TPropertyDescription>();
        in.String(info->Params);
        in.String(info->Index);
        in.String(info->Read);
        in.String(info->Write);
        in.String(info->Stored);
        in.String(info->Default);
        PropertyInfo = std::move(info);
    } else {
        PropertyInfo.reset();
    }
    in.String(Suffix);
    in.String(FieldType);
    Valid = 1;
    Changed(-1);
}

void TFieldDescription::SaveToStream(TStream* Stream) {
    WriteCodePart(Stream);
    WriteByte(Stream, Visibility);
    WriteByte(Stream, IsProperty);
    if (IsProperty != 0) {
        // A property flag without a property part still needs its six
        // strings, or the record could not be read back.
        static const TPropertyDescription kNone;
        const TPropertyDescription* p = PropertyInfo ? PropertyInfo.get() : &kNone;
        WriteString(Stream, p->Params);
        WriteString(Stream, p->Index);
        WriteString(Stream, p->Read);
        WriteString(Stream, p->Write);
        WriteString(Stream, p->Stored);
        WriteString(Stream, p->Default);
    }
    WriteString(Stream, Suffix);
    WriteString(Stream, FieldType);
}

std::string TFieldDescription::GetDisplayText(int Style) const {
    if ((Style & dsWithType) == 0 || Trim(FieldType).empty()) return Name;
    if (Language != 1) return Name + ": " + FieldType;
    return FieldType + " " + Name + Suffix;
}

std::string TFieldDescription::GetDeclarationText(int Options) const {
    bool property = IsPropertyDeclared();
    bool accessors = property && (Options & doNoAccessors) == 0;
    std::string s;
    if (Language != 1) {
        if (property) s = "property ";
        else if (!Suffix.empty()) s = Suffix + " ";
        s += Name;
        if (property && !PropertyInfo->Params.empty()) s += " [" + PropertyInfo->Params + "]";
        if (!FieldType.empty()) s += ": " + FieldType;
        if (accessors) {
            const TPropertyDescription& p = *PropertyInfo;
            if (!p.Index.empty()) s += " Index " + p.Index;
            if (!p.Read.empty()) s += " read " + p.Read;
            if (!p.Write.empty()) s += " write " + p.Write;
            if (!p.Stored.empty()) s += " stored " + p.Stored;
            if (!p.Default.empty()) s += " default " + p.Default;
        }
    } else {
        if (property) s = "__property ";
        s += FieldType + " " + Name;
        // The array brackets belong to the declarator of a plain field.
        if (!property) s += Suffix;
        if (property && !PropertyInfo->Params.empty()) s += " [" + PropertyInfo->Params + "]";
        if (accessors) {
            const TPropertyDescription& p = *PropertyInfo;
            std::string parts;
            auto part = [&parts](const char* word, const std::string& value) {
                if (value.empty()) return;
                if (!parts.empty()) parts += ", ";
                parts += std::string(word) + " = " + value;
            };
            part("index", p.Index);
            part("read", p.Read);
            part("write", p.Write);
            part("stored", p.Stored);
            part("default", p.Default);
            if (!parts.empty()) s += " = { " + parts + " }";
        }
    }
    return s + ";";
}
