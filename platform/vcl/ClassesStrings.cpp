// TStrings, TStringList and the entry array they share.
#include <algorithm>

#include "vcl/Classes.h"

// ---------------------------------------------------------------------------
// TStrings

void TStrings::Error(const char* Msg, int Data) { throw EStringListError(Format(Msg, Data)); }

int TStrings::GetCapacity() const { return GetCount(); }

// The base list stores no objects: every entry answers null here, and PutObject discards what it
// is given.
TObject* TStrings::GetObject(int) const { return nullptr; }

// The last line gets its CR LF too, so "a" and "b" give "a\r\nb\r\n", and an empty list gives an
// empty string.
std::string TStrings::GetTextStr() const {
    std::string result;
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        result += Get(i);
        result += "\r\n";
    }
    return result;
}

// Fallback built on Delete and InsertObject. The object is fetched first because it would go with
// the deleted entry.
void TStrings::Put(int Index, const std::string& S) {
    TObject* tempObject = GetObject(Index);
    Delete(Index);
    InsertObject(Index, S, tempObject);
}

void TStrings::PutObject(int, TObject*) {}

void TStrings::SetCapacity(int) {}

// A final line break adds no empty line: "a\r\n" gives one line, while "a\n\nb" gives "a", "" and
// "b". LF followed by CR counts as two breaks.
void TStrings::SetTextStr(const std::string& Value) {
    BeginUpdate();
    try {
        Clear();
        size_t p = 0, n = Value.size();
        while (p < n) {
            size_t start = p;
            while (p < n && Value[p] != '\r' && Value[p] != '\n') ++p;
            Add(Value.substr(start, p - start));
            // CR LF, a lone CR and a lone LF each end one line.
            if (p < n && Value[p] == '\r') ++p;
            if (p < n && Value[p] == '\n') ++p;
        }
    } catch (...) {
        // The update count must drop on failure too, or the list would stay in its updating state
        // for good.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SetUpdateState(bool) {}

int TStrings::Add(const std::string& S) {
    int result = GetCount();
    Insert(result, S);
    return result;
}

int TStrings::AddObject(const std::string& S, TObject* AObject) {
    // The index has to come from Add, since a sorted list chooses the place itself. When it
    // ignores a duplicate, the index is that of the existing entry, whose object is then replaced.
    int result = Add(S);
    PutObject(result, AObject);
    return result;
}

void TStrings::AddStrings(TStrings* Strings) {
    BeginUpdate();
    try {
        // The count is taken once, so adding a list to itself still ends.
        int count = Strings->GetCount();
        for (int i = 0; i < count; ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TStrings*>(Source)) {
        // Without this test, Clear would empty the source before it is copied.
        if (source == this) return;
        BeginUpdate();
        try {
            Clear();
            // AddStrings opens its own update inside this one; the nesting makes clearing and
            // filling count as a single change.
            AddStrings(source);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(Source);
}

void TStrings::Exchange(int Index1, int Index2) {
    BeginUpdate();
    try {
        // The first entry's string and object are kept aside because they are overwritten before
        // the second entry is written.
        TObject* tempObject = GetObject(Index1);
        std::string tempString = Get(Index1);
        Put(Index1, Get(Index2));
        PutObject(Index1, GetObject(Index2));
        Put(Index2, tempString);
        PutObject(Index2, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TStrings::IndexOf(const std::string& S) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (AnsiCompareText(Get(i), S) == 0) return i;
    return -1;
}

void TStrings::LoadFromFile(const std::string& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TStrings::LoadFromStream(TStream* Stream) {
    std::string text;
    // Loading starts at the stream's current position, not its beginning. With nothing left to
    // read, the list ends up empty.
    int64_t left = Stream->Size() - Stream->Position();
    if (left > 0) {
        if (left > INT32_MAX) throw EReadError(mirvane::msg::SReadError);
        text.resize(static_cast<size_t>(left));
        // A short read is no error here: the text is cut to the bytes that arrived.
        text.resize(static_cast<size_t>(Stream->Read(text.data(), static_cast<int32_t>(left))));
    }
    SetTextStr(text);
}

void TStrings::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    BeginUpdate();
    try {
        std::string tempString = Get(CurIndex);
        TObject* tempObject = GetObject(CurIndex);
        Delete(CurIndex);
        // NewIndex counts after the removal, so it is where the entry ends up: moving 0 to 2 in A
        // B C D gives B C A D.
        InsertObject(NewIndex, tempString, tempObject);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStrings::SaveToFile(const std::string& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TStrings::SaveToStream(TStream* Stream) {
    std::string text = GetTextStr();
    if (text.size() > INT32_MAX) throw EWriteError(mirvane::msg::SWriteError);
    Stream->WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TStrings::BeginUpdate() {
    // Called while the count is still 0, so that TStringList's Changing lets the event through. If
    // a handler throws, the count is unchanged, which is why callers begin the update outside
    // their try block.
    if (FUpdateCount == 0) SetUpdateState(true);
    ++FUpdateCount;
}

void TStrings::EndUpdate() {
    if (FUpdateCount <= 0) return;
    // Decrement first: Changed reports only at a count of 0, so only the outermost EndUpdate fires
    // it.
    --FUpdateCount;
    if (FUpdateCount == 0) SetUpdateState(false);
}

// Compares exactly and in order, unlike the AnsiCompareText used by IndexOf; objects are not
// compared.
bool TStrings::Equals(TStrings* Strings) const {
    int count = GetCount();
    if (count != Strings->GetCount()) return false;
    for (int i = 0; i < count; ++i)
        if (Get(i) != Strings->Get(i)) return false;
    return true;
}

int TStrings::IndexOfName(const std::string& Name) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        size_t p = s.find('=');
        // A line without "=" never matches, not even an empty Name; "=x" does match one.
        if (p != std::string::npos && AnsiCompareText(s.substr(0, p), Name) == 0) return i;
    }
    return -1;
}

int TStrings::IndexOfObject(TObject* AObject) const {
    int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (GetObject(i) == AObject) return i;
    return -1;
}

void TStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    Insert(Index, S);
    PutObject(Index, AObject);
}

namespace {
// Quoted with doubled inner quotes, as the class library quotes.
std::string DoubleQuoted(const std::string& s) {
    std::string result = "\"";
    for (char c : s) {
        if (c == '"') result += '"';
        result += c;
    }
    result += '"';
    return result;
}

bool IsBlank(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    // NUL is not a blank, because SetCommaText treats it as the end of the text outside quotes.
    return u >= 1 && u <= ' ';
}
}  // namespace

std::string TStrings::CommaText() const {
    int count = GetCount();
    // A single empty line would otherwise read the same as an empty list.
    if (count == 1 && Get(0).empty()) return "\"\"";
    std::string result;
    for (int i = 0; i < count; ++i) {
        std::string s = Get(i);
        // Blanks, control characters, commas and quotes would split or alter the item when
        // SetCommaText reads it back, so such items are quoted.
        bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            unsigned char u = static_cast<unsigned char>(c);
            return u <= ' ' || c == '"' || c == ',';
        });
        if (i > 0) result += ',';
        result += quote ? DoubleQuoted(s) : s;
    }
    return result;
}

// Items are separated by a comma or by blanks alone: a, "b ""c""" d gives the three lines a, b "c"
// and d.
void TStrings::SetCommaText(const std::string& Value) {
    BeginUpdate();
    try {
        Clear();
        size_t p = 0, n = Value.size();
        while (p < n && IsBlank(Value[p])) ++p;
        while (p < n && Value[p] != '\0') {
            std::string s;
            if (Value[p] == '"') {
                ++p;
                // A doubled quote stands for one quote and a single one closes the item. Without a
                // closing quote the item runs to the end of the text.
                while (p < n) {
                    if (Value[p] == '"') {
                        if (p + 1 < n && Value[p + 1] == '"') {
                            s += '"';
                            p += 2;
                            continue;
                        }
                        ++p;
                        break;
                    }
                    s += Value[p++];
                }
            } else {
                size_t start = p;
                while (p < n && static_cast<unsigned char>(Value[p]) > ' ' && Value[p] != ',') ++p;
                s = Value.substr(start, p - start);
            }
            Add(s);
            while (p < n && IsBlank(Value[p])) ++p;
            if (p < n && Value[p] == ',') {
                // Only one comma is consumed, so "a,,b" yields an empty line between "a" and "b".
                do ++p;
                while (p < n && IsBlank(Value[p]));
            }
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TStrings::Names(int Index) const {
    std::string s = Get(Index);
    size_t p = s.find('=');
    return p == std::string::npos ? std::string() : s.substr(0, p);
}

std::string TStrings::Values(const std::string& Name) const {
    int i = IndexOfName(Name);
    if (i < 0) return std::string();
    // Cut at the line's own "=": the name found may differ from Name in length.
    std::string s = Get(i);
    // IndexOfName only finds lines with "=", so the search cannot fail. Later "=" signs belong to
    // the value: "a=b=c" gives "b=c".
    return s.substr(s.find('=') + 1);
}

void TStrings::SetValue(const std::string& Name, const std::string& Value) {
    int i = IndexOfName(Name);
    if (!Value.empty()) {
        if (i < 0) i = Add(std::string());
        // The whole line is rewritten, so it also takes on the spelling of Name passed here.
        Put(i, Name + "=" + Value);
    } else if (i >= 0) {
        Delete(i);
    }
}

// ---------------------------------------------------------------------------
// The shared entry array

namespace mirvane {

void StringItemArray::SetCapacity(int NewCapacity) {
    // The vector's size is the capacity, so going below the count would cut off live entries.
    if (NewCapacity < FCount || NewCapacity > MaxListSize)
        throw EStringListError(Format(msg::SListCapacityError, NewCapacity));
    FItems.resize(static_cast<size_t>(NewCapacity));
    if (NewCapacity == 0) FItems.shrink_to_fit();
}

void StringItemArray::InsertItem(int Index, std::string S, TObject* AObject) {
    // Starting from zero, the capacity runs 4, 8, 12, 28, 44, 60, 76, 95. S is passed by value, so
    // it stays valid even if it was copied from an entry that growth moves.
    if (FCount == Capacity()) Grow();
    // Shifts from the last entry down, since the ranges overlap and a forward move would overwrite
    // entries not yet moved.
    std::move_backward(FItems.begin() + Index, FItems.begin() + FCount, FItems.begin() + FCount + 1);
    FItems[static_cast<size_t>(Index)] = TStringItem{std::move(S), AObject};
    ++FCount;
}

void StringItemArray::DeleteItem(int Index) {
    std::move(FItems.begin() + Index + 1, FItems.begin() + FCount, FItems.begin() + Index);
    --FCount;
    // The vacated last slot is reset so that it keeps no string or object pointer beyond the
    // count.
    FItems[static_cast<size_t>(FCount)] = TStringItem{};
}

void StringItemArray::ExchangeItems(int Index1, int Index2) {
    std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void StringItemArray::Clear() {
    FItems.clear();
    FItems.shrink_to_fit();
    FCount = 0;
}

// The entries must already be in Compare's order. Looking for "c" in a, b, d ends with Index 2,
// where it belongs.
bool StringItemArray::Find(const std::string& S, int& Index, CompareFn Compare, bool FirstOfEqual) const {
    bool result = false;
    int l = 0, h = FCount - 1;
    while (l <= h) {
        int i = l + (h - l) / 2;
        int c = Compare(FItems[static_cast<size_t>(i)].FString, S);
        if (c < 0) {
            l = i + 1;
        } else {
            h = i - 1;
            if (c == 0) {
                result = true;
                // Setting l to i, just above h, ends the loop with this entry as the answer.
                // Otherwise the search goes on to the left: in b, b, b it meets entry 1 first but
                // ends at 0.
                if (!FirstOfEqual) l = i;
            }
        }
    }
    Index = l;
    return result;
}

// Entries move together with their objects; equal ones may change their relative order.
void StringItemArray::Sort(CompareFn Compare) {
    if (FCount < 2) return;
    TStringItem* items = FItems.data();
    QuickSortIndexes(
        0, FCount - 1, [&](int a, int b) { return Compare(items[a].FString, items[b].FString); },
        [&](int a, int b) { std::swap(items[a], items[b]); });
}

}  // namespace mirvane

// ---------------------------------------------------------------------------
// TStringList

void TStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= FList.Count()) Error(mirvane::msg::SListIndexError, Index);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

std::string TStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[Index].FString;
}

int TStringList::GetCapacity() const { return FList.Capacity(); }

int TStringList::GetCount() const { return FList.Count(); }

TObject* TStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[Index].FObject;
}

void TStringList::Put(int Index, const std::string& S) {
    // Overwriting a string in place could break the order that Find's binary search depends on.
    // PutObject needs no such test, as objects play no part in the order.
    if (FSorted) Error(mirvane::msg::SSortedListError, 0);
    CheckIndex(Index);
    Changing();
    FList[Index].FString = S;
    Changed();
}

void TStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FList[Index].FObject = AObject;
    Changed();
}

void TStringList::SetCapacity(int NewCapacity) { FList.SetCapacity(NewCapacity); }

// Only a sorted list looks at Duplicates. With "a" and "c" present, adding "B" finds no match and
// inserts at 1; under dupAccept an equal string goes in front of its equals.
int TStringList::Add(const std::string& S) {
    int result;
    if (!FSorted) {
        result = FList.Count();
    } else if (Find(S, result)) {
        if (FDuplicates == dupIgnore) return result;
        if (FDuplicates == dupError) Error(mirvane::msg::SDuplicateString, 0);
    }
    InsertItem(result, S);
    return result;
}

void TStringList::Clear() {
    // An already empty list fires no events and keeps its capacity.
    if (FList.Count() == 0) return;
    Changing();
    FList.Clear();
    Changed();
}

void TStringList::Delete(int Index) {
    CheckIndex(Index);
    Changing();
    FList.DeleteItem(Index);
    Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
    // Both indexes are checked before Changing, so a bad one raises with no event fired and
    // nothing moved.
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    FList.ExchangeItems(Index1, Index2);
    Changed();
}

bool TStringList::Find(const std::string& S, int& Index) const {
    return FList.Find(S, Index, AnsiCompareText, FDuplicates == dupAccept);
}

int TStringList::IndexOf(const std::string& S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    int result;
    return Find(S, result) ? result : -1;
}

void TStringList::Insert(int Index, const std::string& S) {
    if (FSorted) Error(mirvane::msg::SSortedListError, 0);
    // An index equal to the count is allowed and appends.
    if (Index < 0 || Index > FList.Count()) Error(mirvane::msg::SListIndexError, Index);
    InsertItem(Index, S);
}

void TStringList::InsertItem(int Index, const std::string& S) {
    Changing();
    // The object starts as null; AddObject and InsertObject set it afterwards through PutObject,
    // which fires its own pair of events.
    FList.InsertItem(Index, S, nullptr);
    Changed();
}

void TStringList::Sort() {
    if (FSorted || FList.Count() < 2) return;
    Changing();
    FList.Sort(AnsiCompareText);
    Changed();
}

// Compare receives current positions, which refer to different entries as the sort swaps them.
// Swaps go straight to the array, so one pair of events covers the whole sort. A sorted list is
// left alone.
void TStringList::CustomSort(const TStringListSortCompare& Compare) {
    if (FSorted || FList.Count() < 2) return;
    Changing();
    mirvane::QuickSortIndexes(
        0, FList.Count() - 1, [&](int a, int b) { return Compare(this, a, b); },
        [&](int a, int b) { FList.ExchangeItems(a, b); });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Must come before the flag is set, because Sort does nothing on a list already marked sorted.
    // Turning the flag off leaves the order as it is.
    if (Value) Sort();
    FSorted = Value;
}
