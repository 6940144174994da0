#include "core/model/FieldDescriptionList.h"

#include <string_view>

#include "core/model/ClassInfoFileError.h"
#include "core/model/MethodDescription.h"
#include "core/model/MethodDescriptionList.h"
#include "core/util/TextScan.h"

using namespace mirvane::model;

namespace {
using mirvane::text::IsIdentChar;
using mirvane::text::TrimView;
// The smallest field record: named part, positions, visibility, property
// flag and two strings.
constexpr int64_t kMinFieldRecord = 5 + 16 + 1 + 1 + 8;
}  // namespace

TFieldDescriptionList::TFieldDescriptionList(TClassDescription* AOwnerClass, uint8_t ALanguage)
    : OwnerClass(AOwnerClass), Language(ALanguage), FNames(NameRuleOf(ALanguage)) {}

TFieldDescriptionList::~TFieldDescriptionList() { Clear(); }

void TFieldDescriptionList::Changed(int Code) {
    FNames.ForEach([Code](TFieldDescription* f) { f->Changed(Code); });
}

void TFieldDescriptionList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Count()) throw EStringListError(Format(mirvane::msg::SListIndexError, Index));
}

TFieldDescription* TFieldDescriptionList::Items(int Index) const {
    CheckIndex(Index);
    return FNames[Index];
}

TFieldDescription* TFieldDescriptionList::FindField(const std::string& Name) const {
    int index;
    return FNames.Find(Name, index) ? FNames[index] : nullptr;
}

void TFieldDescriptionList::Delete(int Index) {
    CheckIndex(Index);
    delete FNames.Take(Index);
}

void TFieldDescriptionList::Clear() {
    FNames.ForEach([](TFieldDescription* f) { delete f; });
    FNames.Clear();
}

TFieldDescription* TFieldDescriptionList::Add(std::unique_ptr<TFieldDescription> Field) {
    TFieldDescription* f = Field.release();
    f->Valid = 1;
    int index;
    if (FNames.Find(f->Name, index)) {
        TFieldDescription* old = FNames[index];
        FNames.Set(index, f);
        delete old;
    } else {
        FNames.Insert(index, f);
    }
    return f;
}

TFieldDescription* TFieldDescriptionList::AddField(const std::string& Name, uint8_t ALanguage, uint8_t Visibility,
                                                   const std::string& TypeText) {
    int index;
    TFieldDescription* f;
    if (FNames.Find(Name, index)) {
        f = FNames[index];
    } else {
        f = new TFieldDescription(OwnerClass, ALanguage);
        f->Name = Name;
        FNames.Insert(index, f);
    }
    f->Valid = 1;
    f->Visibility = Visibility;
    f->FieldType = TypeText;
    return f;
}

void TFieldDescriptionList::AddPascalFields(const std::string& Declaration, uint8_t Visibility, int32_t StartPos,
                                            int32_t StartLine, int32_t EndPos, int32_t EndLine, uint8_t IsProperty) {
    TParameterList parsed(0);
    parsed.ParseText(Declaration);
    for (int i = 0; i < parsed.Count(); ++i) {
        const TParameter* p = parsed.Items(i);
        TFieldDescription* f = AddField(p->Name, Language, Visibility, p->ParamType);
        f->SetPositions(StartPos, StartLine, EndPos, EndLine);
        f->IsProperty = IsProperty;
    }
}

void TFieldDescriptionList::AddCppFields(const std::string& Declarators, const std::string& TypeText,
                                         uint8_t Visibility, int32_t StartPos, int32_t StartLine, int32_t EndPos,
                                         int32_t EndLine, uint8_t IsProperty) {
    // The declarators are taken by index: copying the rest of the text at
    // every comma would make a long list quadratic.
    const std::string_view text(Declarators);
    std::string type = TypeText;
    bool typeCut = false;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t comma = text.find(',', pos);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        const std::string_view item = TrimView(text.substr(pos, end - pos));
        pos = comma == std::string_view::npos ? text.size() : comma + 1;
        const bool more = pos < text.size();  // text follows, if only blanks
        if (item.empty()) continue;
        size_t p = 0;
        while (p < item.size() && !IsIdentChar(item[p])) ++p;
        const std::string_view prefix = TrimView(item.substr(0, p));
        const std::string name(TrimView(item.substr(p)));
        std::string fieldType;
        fieldType.reserve(type.size() + 1 + prefix.size());
        fieldType.append(type).append(1, ' ').append(prefix);
        TFieldDescription* f = AddField(name, 1, Visibility, fieldType);
        f->SetPositions(StartPos, StartLine, EndPos, EndLine);
        f->IsProperty = IsProperty;
        if (IsProperty == 0) f->PropertyInfo.reset();
        if (!typeCut && more) {
            // Pointer and reference marks written with the type belong to
            // the first declarator only.
            typeCut = true;
            size_t e = type.size();
            while (e > 0 && (type[e - 1] == ' ' || type[e - 1] == '&' || type[e - 1] == '*')) --e;
            if (e > 0) type = Trim(type.substr(0, e));
        }
    }
}

int TFieldDescriptionList::DeleteValid(uint8_t Mark) {
    return FNames.RemoveIf([Mark](TFieldDescription* f) {
        if (f->Valid != Mark) return false;
        delete f;
        return true;
    });
}

void TFieldDescriptionList::SetValidAll(uint8_t Mark) {
    FNames.ForEach([Mark](TFieldDescription* f) { f->Valid = Mark; });
}

void TFieldDescriptionList::LoadFromStream(TStream* Stream) {
    int32_t count = ReadCount(Stream, kMinFieldRecord);
    FNames.Reserve(count);
    uint64_t lastKey = mirvane::model::kNoCollationPrefix;
    for (int32_t i = 0; i < count; ++i) {
        auto f = std::make_unique<TFieldDescription>(OwnerClass, Language);
        f->LoadFromStream(Stream);
        // A stream holds the fields in order: each goes behind the last.
        f->Valid = 1;
        if (FNames.AppendInOrder(f.get(), lastKey)) {
            f.release();
            continue;
        }
        Add(std::move(f));
    }
}

void TFieldDescriptionList::SaveToStream(TStream* Stream) {
    WriteInt32(Stream, Count());
    FNames.ForEach([Stream](TFieldDescription* f) { f->SaveToStream(Stream); });
}
