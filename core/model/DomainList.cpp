#include "core/model/DomainList.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/model/ClassInfoFile.h"
#include "core/model/ClassInfoFileError.h"
#include "core/model/ClassList.h"
#include "core/util/StreamTools.h"
#include "win/FileIO.h"
#include "win/Paths.h"

using namespace mirvane::model;

namespace {
constexpr uint32_t kDomainMarker = 0xF0F1F2F3;
constexpr int32_t kDomainFileMagic = 10006;
constexpr char kNotice[] = "Domain definitions of a Mirvane project. Oskvale 1998-1999.";
static_assert(sizeof(kNotice) - 1 == 59, "the notice line of the domain file has 59 bytes");
}  // namespace

// ---------------------------------------------------------------------------

TDomain::TDomain(const std::string& AName, TDomainList* ADomainList)
    : TNamedObject(0), Classes(&AnsiCompareText), DomainList(ADomainList), MemberNames(&AnsiCompareText) {
    Name = AName;
}

TDomain::~TDomain() {
    Classes.ForEach([this](TClassDescription* c) {
        if (c->Domain == this) c->Domain = nullptr;
    });
}

TClassDescription* TDomain::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return Classes[Index];
}

const std::string& TDomain::MemberName(int Index) const {
    if (Index < 0 || Index >= MemberNames.Count())
        throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return MemberNames[Index];
}

void TDomain::AddMemberName(const std::string& Name) {
    int index;
    if (!MemberNames.Find(Name, index)) MemberNames.Insert(index, Name);
}

void TDomain::SetName(const std::string& Text) {
    bool resort = AnsiCompareText(Text, Name) != 0;
    Name = Text;
    if (resort && DomainList) DomainList->Sort(false);
}

void TDomain::Clear() {
    Changed(-1);
    Classes.ForEach([this](TClassDescription* c) {
        if (c->Domain == this) c->Domain = nullptr;
    });
    Classes.Clear();
    MemberNames.Clear();
}

int TDomain::IndexOfClass(TClassDescription* Class) const {
    if (!Class) return -1;
    int index;
    if (!Classes.Find(Class->Name, index)) return -1;
    int end = Classes.EndOfRun(Class->Name, index);
    for (int i = index; i < end; ++i)
        if (Classes[i] == Class) return i;
    return -1;
}

void TDomain::AddClass(TClassDescription* Class) {
    if (!Class || IndexOfClass(Class) >= 0) return;
    AddMemberName(Class->Name);
    // Inserted in order, behind classes of an equal name.
    int index;
    if (Classes.Find(Class->Name, index)) index = Classes.EndOfRun(Class->Name, index);
    Classes.Insert(index, Class);
    Class->Domain = this;
    ClassesSorted = 1;
}

void TDomain::RemoveClass(TClassDescription* Class, bool RemoveName) {
    int i = IndexOfClass(Class);
    if (i < 0) return;
    if (Class->Domain == this) Class->Domain = nullptr;
    Classes.Take(i);
    if (RemoveName) {
        int index;
        if (MemberNames.Find(Class->Name, index)) MemberNames.Take(index);
    }
}

void TDomain::Relink() {
    TClasslist* model = DomainList ? DomainList->ClassList : nullptr;
    if (!model) return;
    for (const std::string& name : MemberNames.ToVector())
        if (TClassDescription* c = model->FindClass(name)) AddClass(c);
}

void TDomain::LoadFromStream(TStream* Stream) {
    ReadNamedPart(Stream);
    int32_t count = ReadCount(Stream, 4);
    MemberNames.Clear();
    for (int32_t i = 0; i < count; ++i) AddMemberName(ReadString(Stream));
    Changed(-1);
}

void TDomain::SaveToStream(TStream* Stream) {
    WriteNamedPart(Stream);
    WriteInt32(Stream, MemberNames.Count());
    MemberNames.ForEach([Stream](const std::string& n) { WriteString(Stream, n); });
}

// ---------------------------------------------------------------------------

TDomainList::TDomainList(TClasslist* AClassList) : ClassList(AClassList) {}

TDomainList::~TDomainList() { Clear(); }

void TDomainList::Changed(int Code) {
    for (auto& d : FItems) d->Changed(Code);
}

TDomain* TDomainList::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Format(mirvane::msg::SListIndexError, Index));
    return FItems[static_cast<size_t>(Index)].get();
}

void TDomainList::Clear() {
    auto items = std::move(FItems);
    FItems.clear();
    items.clear();
}

TDomain* TDomainList::FindDomain(const std::string& Name) const {
    for (const auto& d : FItems)
        if (AnsiCompareText(d->Name, Name) == 0) return d.get();
    return nullptr;
}

TDomain* TDomainList::AddDomain(const std::string& Name) {
    if (FindDomain(Name)) return nullptr;
    auto it = std::upper_bound(FItems.begin(), FItems.end(), Name, [](const std::string& n, const auto& d) {
        return AnsiCompareText(n, d->Name) < 0;
    });
    return FItems.insert(it, std::make_unique<TDomain>(Name, this))->get();
}

void TDomainList::DeleteDomain(TDomain* Domain) {
    auto it = std::find_if(FItems.begin(), FItems.end(), [Domain](const auto& d) { return d.get() == Domain; });
    if (it == FItems.end()) return;
    std::unique_ptr<TDomain> doomed = std::move(*it);
    FItems.erase(it);
}

void TDomainList::Sort(bool) {
    // Classes stay in order as they are added, so only the domains move.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [](const auto& a, const auto& b) { return AnsiCompareText(a->Name, b->Name) < 0; });
    DomainsSorted = 1;
}

void TDomainList::RemoveClassFromDomains(TClassDescription* Class, bool RemoveName) {
    for (auto& d : FItems)
        if (d->IndexOfClass(Class) >= 0) {
            d->RemoveClass(Class, RemoveName);
            return;
        }
}

void TDomainList::RemoveClassFromAllDomains(TClassDescription* Class, bool RemoveName) {
    if (Class->Domain) Class->Domain->RemoveClass(Class, RemoveName);
    for (auto& d : FItems) d->RemoveClass(Class, RemoveName);
}

void TDomainList::RelinkClass(TClassDescription* Class) {
    int index;
    for (auto& d : FItems)
        if (d->FindName(Class->Name, index)) {
            Class->Domain = d.get();
            d->AddClass(Class);
            return;
        }
}

void TDomainList::RelinkAll() {
    for (auto& d : FItems) d->Relink();
}

void TDomainList::LoadFromStream(TStream* Stream, bool WithMarker) {
    Clear();
    if (WithMarker && ReadDWord(Stream) != kDomainMarker) RaiseClassInfoVersionError(1);
    // The count is not held against the bytes left: a section cut off keeps
    // the whole domains in front of the cut, so each entry is checked as it
    // is read, and the loop ends at the cut, however large the count.
    int32_t count = ReadCount(Stream, 0);
    for (int32_t i = 0; i < count; ++i) {
        std::string name = ReadString(Stream);
        auto d = std::make_unique<TDomain>(name, this);
        d->LoadFromStream(Stream);
        // Two domains of one name: damage, like a file cut short.
        if (FindDomain(d->Name)) RaiseClassInfoEOF();
        auto it = std::upper_bound(FItems.begin(), FItems.end(), d->Name, [](const std::string& n, const auto& e) {
            return AnsiCompareText(n, e->Name) < 0;
        });
        TDomain* added = FItems.insert(it, std::move(d))->get();
        added->Relink();
    }
}

void TDomainList::SaveToStream(TStream* Stream, bool WithMarker) {
    if (WithMarker) WriteDWord(Stream, kDomainMarker);
    WriteInt32(Stream, Count());
    for (auto& d : FItems) {
        WriteString(Stream, d->Name);
        d->SaveToStream(Stream);
    }
}

const std::string& TDomainList::FileHeaderText() {
    static const std::string kHeader = std::string("Mirvane File, ") + kNotice;
    return kHeader;
}

namespace {

bool FileIdentity(const std::string& FileName, std::pair<uint64_t, uint64_t>& Id) {
    struct stat st;
    if (::stat(mirvane::HostPath(FileName).c_str(), &st) != 0) return false;
    Id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

}  // namespace

void TDomainList::MarkUnread(const std::string& FileName, bool Unread) {
    std::pair<uint64_t, uint64_t> id;
    if (!FileIdentity(FileName, id)) return;
    auto it = std::find(FUnreadFiles.begin(), FUnreadFiles.end(), id);
    if (Unread && it == FUnreadFiles.end()) FUnreadFiles.push_back(id);
    if (!Unread && it != FUnreadFiles.end()) FUnreadFiles.erase(it);
}

void TDomainList::LoadFromFile(const std::string& FileName) {
    TMemoryStream stream;
    stream.LoadFromFile(FileName);
    // Until the whole file is read, its domains are not all in the list.
    MarkUnread(FileName, true);
    const std::string& header = FileHeaderText();
    auto length = static_cast<int32_t>(header.size());
    unsigned char buffer[4];
    auto readInt = [&](int32_t& value) {
        if (stream.Read(buffer, 4) != 4) return false;
        value = static_cast<int32_t>(static_cast<uint32_t>(buffer[0]) | static_cast<uint32_t>(buffer[1]) << 8 |
                                     static_cast<uint32_t>(buffer[2]) << 16 | static_cast<uint32_t>(buffer[3]) << 24);
        return true;
    };
    int32_t value = 0;
    if (!readInt(value) || value != kDomainFileMagic) return;
    if (!readInt(value) || value != kDomainFileMagic) return;
    if (!readInt(value) || value != length) return;
    std::string text;
    if (!ReadStreamStringMax(&stream, text, length)) return;
    if (static_cast<int32_t>(text.size()) != length || text != header) return;
    LoadFromStream(&stream, false);
    MarkUnread(FileName, false);
}

void TDomainList::SaveToFile(const std::string& FileName) {
    TMemoryStream stream;
    WriteInt32(&stream, kDomainFileMagic);
    WriteInt32(&stream, kDomainFileMagic);
    const std::string& header = FileHeaderText();
    WriteInt32(&stream, static_cast<int32_t>(header.size()));
    WriteString(&stream, header);
    SaveToStream(&stream, false);

    std::pair<uint64_t, uint64_t> id;
    if (!FUnreadFiles.empty() && FileIdentity(FileName, id) &&
        std::find(FUnreadFiles.begin(), FUnreadFiles.end(), id) != FUnreadFiles.end()) {
        std::string keptAs;
        if (int err = mirvane::KeepBeside(mirvane::HostPath(FileName), keptAs))
            throw EFCreateError(mirvane::SaveErrorMessage(FileName, err));
        FUnreadFiles.erase(std::find(FUnreadFiles.begin(), FUnreadFiles.end(), id));
    }
    // Beside the old file, then renamed over it: a failed save keeps it.
    ReplaceFileContents(FileName, stream.Memory(), stream.Size());
}
