#include "core/model/IncludeFilesList.h"

#include <algorithm>

#include "core/model/ClassInfoFileError.h"

using namespace mirvane::model;

TIncludeUnit::TIncludeUnit(const std::string& AFileName, TIncludeFilesList* AOwner)
    : FileName(AFileName), FEntries(&AnsiCompareText), FOwner(AOwner) {}

TIncludeUnit::~TIncludeUnit() { Clear(); }

const std::string& TIncludeUnit::Get(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FEntries[Index];
}

void TIncludeUnit::Clear() {
    if (FOwner) {
        FEntries.ForEach([this](const std::string& e) {
            auto it = FOwner->FHolders.find(e);
            if (it != FOwner->FHolders.end() && --it->second <= 0) FOwner->FHolders.erase(it);
        });
    }
    FEntries.Clear();
}

void TIncludeUnit::Add(const std::string& Name) {
    int index;
    if (FEntries.Find(Name, index)) return;
    FEntries.Insert(index, Name);
    if (FOwner) ++FOwner->FHolders[Name];
}

int TIncludeUnit::IndexOf(const std::string& Name) const {
    int index;
    return FEntries.Find(Name, index) ? index : -1;
}

void TIncludeUnit::LoadFromStream(TStream* Stream) {
    FileName = ReadString(Stream);
    int32_t count = ReadCount(Stream, 4);
    for (int32_t i = 0; i < count; ++i) Add(ReadString(Stream));
}

void TIncludeUnit::SaveToStream(TStream* Stream) {
    WriteString(Stream, FileName);
    WriteInt32(Stream, Count());
    FEntries.ForEach([Stream](const std::string& e) { WriteString(Stream, e); });
}

// ---------------------------------------------------------------------------

TIncludeFilesList::~TIncludeFilesList() { Clear(); }

TIncludeUnit* TIncludeFilesList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FUnits[static_cast<size_t>(Index)].get();
}

void TIncludeFilesList::Clear() {
    FUnits.clear();
    FByName.clear();
    FHolders.clear();
}

TIncludeUnit* TIncludeFilesList::Find(const std::string& FileName) const {
    auto it = FByName.find(FileName);
    return it == FByName.end() ? nullptr : it->second;
}

TIncludeUnit* TIncludeFilesList::Add(const std::string& FileName) {
    if (TIncludeUnit* u = Find(FileName)) return u;
    FUnits.push_back(std::make_unique<TIncludeUnit>(FileName, this));
    FByName[FileName] = FUnits.back().get();
    return FUnits.back().get();
}

void TIncludeFilesList::Remove(const std::string& FileName) {
    TIncludeUnit* u = Find(FileName);
    if (!u) return;
    FByName.erase(FileName);
    auto it = std::find_if(FUnits.begin(), FUnits.end(), [u](const auto& p) { return p.get() == u; });
    FUnits.erase(it);
}

void TIncludeFilesList::GetExclusiveEntries(const std::string& FileName, TStrings* List) const {
    List->Clear();
    TIncludeUnit* u = Find(FileName);
    if (!u) return;
    for (int i = 0; i < u->Count(); ++i) {
        auto it = FHolders.find(u->Get(i));
        if (it != FHolders.end() && it->second == 1) List->Add(u->Get(i));
    }
}

bool TIncludeFilesList::GetUnitsUsing(const std::string& Entry, TStrings* List) const {
    for (const auto& u : FUnits)
        if (u->IndexOf(Entry) >= 0) List->Add(u->FileName);
    return List->Count() > 0;
}

void TIncludeFilesList::LoadFromStream(TStream* Stream) {
    Clear();
    int32_t count = ReadCount(Stream, 8);
    for (int32_t i = 0; i < count; ++i) {
        auto u = std::make_unique<TIncludeUnit>();
        u->LoadFromStream(Stream);
        // A second unit of one file replaces the first.
        Remove(u->FileName);
        TIncludeUnit* added = Add(u->FileName);
        for (int k = 0; k < u->Count(); ++k) added->Add(u->Get(k));
    }
}

void TIncludeFilesList::SaveToStream(TStream* Stream) {
    WriteInt32(Stream, Count());
    for (const auto& u : FUnits) u->SaveToStream(Stream);
}
