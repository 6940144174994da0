#include "core/model/ClassDescription.h"

#include <algorithm>
#include <cstring>

#include "core/model/ClassInfoFileError.h"
#include "core/model/ClassList.h"

using namespace mirvane::model;

// ---------------------------------------------------------------------------

namespace {
// Lists up to this long are searched one by one.
constexpr size_t kShortAncestorList = 8;
}  // namespace

std::string TClassAncestorList::IndexKey(uint8_t ALanguage, const std::string& Name) {
    if (ALanguage == 1) return Name;
    std::string key = Name;
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return key;
}

void TClassAncestorList::Add(uint8_t Visibility, const std::string& Name) {
    int i = IndexOf(Name);
    if (i >= 0) {
        FItems[static_cast<size_t>(i)]->Visibility = Visibility;
        return;
    }
    auto a = std::make_unique<TClassAncestor>();
    a->Visibility = Visibility;
    a->Name = Name;
    FItems.push_back(std::move(a));
    if (FIndex) FIndex->Positions.emplace(IndexKey(FIndex->Language, Name), static_cast<int>(FItems.size()) - 1);
}

int TClassAncestorList::IndexOf(const std::string& Name) const {
    if (FItems.size() <= kShortAncestorList) {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (CompareIdent(Language, FItems[i]->Name, Name) == 0) return static_cast<int>(i);
        return -1;
    }
    if (!FIndex || FIndex->Language != Language) {
        FIndex = std::make_unique<TIndex>();
        FIndex->Language = Language;
        for (size_t i = 0; i < FItems.size(); ++i)
            FIndex->Positions.emplace(IndexKey(Language, FItems[i]->Name), static_cast<int>(i));
    }
    const auto it = FIndex->Positions.find(IndexKey(Language, Name));
    return it == FIndex->Positions.end() ? -1 : it->second;
}

void TClassAncestorList::Assign(const TClassAncestorList* Other) {
    if (Other == this) return;
    Clear();
    for (const auto& a : Other->FItems) Add(a->Visibility, a->Name);
}

TClassAncestor* TClassAncestorList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FItems[static_cast<size_t>(Index)].get();
}

std::string TClassAncestorList::GetText() const {
    std::string s;
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (i > 0) s += ", ";
        if (Language == 1) s += VisibilityWord(FItems[i]->Visibility, 1) + " ";
        s += FItems[i]->Name;
    }
    return s;
}

// ---------------------------------------------------------------------------

const std::array<const char*, 4>& TPositionInfo::MarkerNames() {
    static const std::array<const char*, 4> kNames = {"BEGIN_MESSAGE_MAP", "END_MESSAGE_MAP", "MESSAGE_HANDLER",
                                                      "VCL_MESSAGE_HANDLER"};
    return kNames;
}

int TPositionInfo::MarkerIndex(const std::string& Name) {
    const auto& names = MarkerNames();
    for (size_t i = 0; i < names.size(); ++i)
        if (Name == names[i]) return static_cast<int>(i);
    return -1;
}

bool TPositionInfo::IsMarkerName(const std::string& Name) { return MarkerIndex(Name) >= 0; }

void TPositionInfo::Reset() {
    for (auto* table : {&Sections, &FieldEnds, &PropertyEnds, &MethodEnds}) table->fill(TPositionRecord{});
}

int32_t TPositionInfo::GetDeclarationEnd() const {
    int32_t end = -1;
    for (uint8_t v = 0; v < 5; ++v) end = std::max(end, GetSectionEnd(v));
    return end;
}

int32_t TPositionInfo::GetSectionEnd(uint8_t Visibility) const {
    if (Visibility > 4) return -1;
    return std::max({Sections[Visibility].EndPos, FieldEnds[Visibility].EndPos, PropertyEnds[Visibility].EndPos,
                     MethodEnds[Visibility].EndPos, -1});
}

void TPositionInfo::GetMarker(const std::string& Name, TPositionRecord& Record) const {
    int i = MarkerIndex(Name);
    if (i >= 0) Record = FMarkers[static_cast<size_t>(i)];
}

void TPositionInfo::SetMarker(const std::string& Name, const TPositionRecord& Record) {
    int i = MarkerIndex(Name);
    if (i >= 0) FMarkers[static_cast<size_t>(i)] = Record;
}

bool TPositionInfo::HasMarker(const std::string& Name) const {
    int i = MarkerIndex(Name);
    if (i < 0) return false;
    const auto& r = FMarkers[static_cast<size_t>(i)];
    return r.StartPos != -1 && r.EndPos != -1;
}

// ---------------------------------------------------------------------------

TClassDescription::TClassDescription(TCommonClassList* AOwnerList, uint8_t ALanguage)
    : TCodeObject(ALanguage),
      OwnerList(AOwnerList),
      Ancestors(std::make_unique<TClassAncestorList>(ALanguage)),
      DefaultAncestor(ALanguage == 0 ? "TObject" : ""),
      Methods(std::make_unique<TMethodDescriptionList>(this, ALanguage)),
      Fields(std::make_unique<TFieldDescriptionList>(this, ALanguage)) {
    Valid = 1;
}

TClassDescription::~TClassDescription() {
    // Never touches OwnerList: a nested class may outlive its list by a
    // moment while the enclosing class is taken apart.
    PositionInfo.reset();
    NestedClasses.reset();
    Methods.reset();
    Fields.reset();
    Ancestors.reset();
}

void TClassDescription::SetFileName(const std::string& Value) {
    if (OwnerList) OwnerList->ChangeFileName(this, Value);
    else FFileName = Value;
}

std::string TClassDescription::GetAncestorName() const {
    return Ancestors->Count() > 0 ? Ancestors->Items(0)->Name : DefaultAncestor;
}

TCommonClassList* TClassDescription::GetNestedClasses() {
    if (!NestedClasses) NestedClasses = std::make_unique<TCommonClassList>(OwnerList->RootList, OwnerList, this);
    return NestedClasses.get();
}

void TClassDescription::SetMarkRecursive(uint8_t Mark, bool WithSelf) {
    Methods->SetValidAll(Mark);
    Fields->SetValidAll(Mark);
    if (!WithSelf) return;
    Valid = Mark;
    // Iterative over the nesting, so a deep model cannot exhaust the stack.
    std::vector<TClassDescription*> work;
    if (NestedClasses) NestedClasses->FNames.ForEach([&](TClassDescription* c) { work.push_back(c); });
    while (!work.empty()) {
        TClassDescription* c = work.back();
        work.pop_back();
        c->Valid = Mark;
        c->Methods->SetValidAll(Mark);
        c->Fields->SetValidAll(Mark);
        if (c->NestedClasses) c->NestedClasses->FNames.ForEach([&](TClassDescription* n) { work.push_back(n); });
    }
}

void TClassDescription::DeleteMarkedMembers(uint8_t Mark) {
    // Children before parents, without recursion: the classes of this
    // subtree in pre-order, handled from the back.
    std::vector<TClassDescription*> order{this};
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i]->NestedClasses)
            order[i]->NestedClasses->FNames.ForEach([&](TClassDescription* c) { order.push_back(c); });
    for (size_t i = order.size(); i-- > 0;) {
        TClassDescription* c = order[i];
        if (c->NestedClasses)
            c->NestedClasses->FreeClassesMarked(Mark);
        c->Fields->DeleteValid(Mark);
        c->Methods->DeleteValid(Mark);
    }
}

bool TClassDescription::HasMembers() const {
    bool found = false;
    if (NestedClasses)
        NestedClasses->FNames.ForEach([&](TClassDescription* c) { found = found || c->Valid != 0; });
    for (int i = 0; !found && i < Methods->Count(); ++i) found = Methods->Items(i)->Valid != 0;
    for (int i = 0; !found && i < Fields->Count(); ++i) found = Fields->Items(i)->Valid != 0;
    return found;
}

int TClassDescription::MemberCount() const {
    int total = 0;
    std::vector<const TClassDescription*> work{this};
    while (!work.empty()) {
        const TClassDescription* c = work.back();
        work.pop_back();
        total += c->Fields->Count() + c->Methods->Count();
        if (c->NestedClasses)
            c->NestedClasses->FNames.ForEach([&](TClassDescription* n) {
                ++total;
                work.push_back(n);
            });
    }
    return total;
}

int TClassDescription::GetNestingLevel() const {
    int level = 0;
    const TCommonClassList* list = OwnerList;
    while (list && list != static_cast<const TCommonClassList*>(list->RootList)) {
        ++level;
        list = list->ParentList;
    }
    return level;
}

std::string TClassDescription::GetScopedName() const {
    std::string s = Name;
    const TCommonClassList* list = OwnerList;
    while (list && list != static_cast<const TCommonClassList*>(list->RootList) && list->OwnerClass) {
        s = list->OwnerClass->Name + "::" + s;
        list = list->ParentList;
    }
    return s;
}

std::string TClassDescription::GetHeaderText() const {
    if (Language != 1) {
        std::string s = Name + " = Class";
        std::string ancestor = GetAncestorName();
        if (!Trim(ancestor).empty()) s += "(" + ancestor + ")";
        return s;
    }
    std::string s;
    if (Kind == ckTemplate) s = "template <" + TemplateArgs + "> ";
    s += "class " + Name;
    if (Ancestors->Count() > 0) s += " : " + Ancestors->GetText();
    return s;
}

void TClassDescription::Changed(int Code) {
    TCodeObject::Changed(Code);
    if (NestedClasses) NestedClasses->Changed(Code);
    Fields->Changed(Code);
    Methods->Changed(Code);
}

void TClassDescription::LoadRecord(TStream* Stream, int Depth) {
    TRecordReader in(Stream);
    ReadCodePart(in);
    int32_t ancestors = in.Count(5);
    for (int32_t i = 0; i < ancestors; ++i) {
        uint8_t visibility = in.Byte();
        Ancestors->Add(visibility, in.String());
    }
    in.String(FFileName);
    Kind = in.Byte();
    in.String(TemplateArgs);
    in.String(Guid);
    // The member lists and nested classes are read through the stream.
    in.Release();
    Methods->LoadFromStream(Stream);
    Fields->LoadFromStream(Stream);
    in.Resume();
    const bool nested = in.Byte() != 0;
    in.Release();
    if (nested) GetNestedClasses()->LoadClasses(Stream, Depth + 1);
    Valid = 1;
    Changed(-1);
}

void TClassDescription::LoadFromStream(TStream* Stream) { LoadRecord(Stream, GetNestingLevel()); }

void TClassDescription::SaveToStream(TStream* Stream) {
    WriteCodePart(Stream);
    WriteInt32(Stream, Ancestors->Count());
    for (int i = 0; i < Ancestors->Count(); ++i) {
        WriteByte(Stream, Ancestors->Items(i)->Visibility);
        WriteString(Stream, Ancestors->Items(i)->Name);
    }
    WriteString(Stream, FFileName);
    WriteByte(Stream, Kind);
    WriteString(Stream, TemplateArgs);
    WriteString(Stream, Guid);
    Methods->SaveToStream(Stream);
    Fields->SaveToStream(Stream);
    WriteByte(Stream, NestedClasses ? 1 : 0);
    if (NestedClasses) NestedClasses->SaveClasses(Stream);
}
