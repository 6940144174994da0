/*
 * Keeps strings with attached object pointers in one item array and guards access to it by index.
 * While the sorted flag is set, Add finds the place by binary search, and Put and Insert are
 * refused because they could break the order that Find relies on. Subclasses change the ordering
 * through FCompare and the placing of equal entries through InsertPosition.
 */
#include "core/util/AdvancedClasses.h"

void TAdvancedStringList::CheckIndex(int Index) const {
    if (Index < 0 || Index >= FList.Count()) Error(mirvane::msg::SListIndexError, Index);
}

std::string TAdvancedStringList::Get(int Index) const {
    CheckIndex(Index);
    return FList[Index].FString;
}

TObject* TAdvancedStringList::GetObject(int Index) const {
    CheckIndex(Index);
    return FList[Index].FObject;
}

void TAdvancedStringList::Put(int Index, const std::string& S) {
    if (FSorted) Error(mirvane::msg::SSortedListError, 0);
    CheckIndex(Index);
    FList[Index].FString = S;
}

void TAdvancedStringList::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    FList[Index].FObject = AObject;
}

int TAdvancedStringList::GetCount() const { return FList.Count(); }

int TAdvancedStringList::GetCapacity() const { return FList.Capacity(); }

void TAdvancedStringList::SetCapacity(int NewCapacity) { FList.SetCapacity(NewCapacity); }

int TAdvancedStringList::Add(const std::string& S) {
    if (!FSorted) {
        int result = FList.Count();
        FList.InsertItem(result, S, nullptr);
        return result;
    }
    int result;
    // On a miss, Find has already set result to the insertion point, so the insert below works for
    // both outcomes.
    if (Find(S, result)) {
        switch (FDuplicates) {
            case dupIgnore: return result;
            case dupError: Error(mirvane::msg::SDuplicateString, 0);
            case dupAccept: result = InsertPosition(S, result); break;
        }
    }
    FList.InsertItem(result, S, nullptr);
    return result;
}

int TAdvancedStringList::AddObject(const std::string& S, TObject* AObject) {
    int result = Add(S);
    // On a sorted list that ignores duplicates, Add returns the index of the existing entry, so
    // its object is replaced here.
    PutObject(result, AObject);
    return result;
}

void TAdvancedStringList::Clear() { FList.Clear(); }

void TAdvancedStringList::Delete(int Index) {
    CheckIndex(Index);
    FList.DeleteItem(Index);
}

void TAdvancedStringList::Exchange(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    FList.ExchangeItems(Index1, Index2);
}

int TAdvancedStringList::IndexOf(const std::string& S) const {
    if (!FSorted) return TStrings::IndexOf(S);
    int result;
    return Find(S, result) ? result : -1;
}

void TAdvancedStringList::Insert(int Index, const std::string& S) {
    if (FSorted) Error(mirvane::msg::SSortedListError, 0);
    // Unlike CheckIndex, this admits Index equal to the count, which appends.
    if (Index < 0 || Index > FList.Count()) Error(mirvane::msg::SListIndexError, Index);
    FList.InsertItem(Index, S, nullptr);
}

int TAdvancedStringList::InsertPosition(const std::string&, int FoundIndex) const { return FoundIndex; }

bool TAdvancedStringList::Find(const std::string& S, int& Index) const {
    return FList.Find(S, Index, FCompare, FDuplicates == dupAccept);
}

void TAdvancedStringList::Sort() {
    if (FSorted || FList.Count() < 2) return;
    FList.Sort(FCompare);
}

void TAdvancedStringList::SetSorted(bool Value) {
    if (FSorted == Value) return;
    // Sort returns at once when the flag is set, so it has to run before the flag changes.
    if (Value) Sort();
    FSorted = Value;
}

TCaseStringlist::TCaseStringlist(bool ACaseSensitive) : FCaseSensitive(ACaseSensitive) {
    FCompare = ACaseSensitive ? AnsiCompareStr : AnsiCompareText;
}

int TCaseStringlist::InsertPosition(const std::string& S, int FoundIndex) const {
    // Steps over the run of equal entries. With a, b, b, c and a new b found at 1, i moves to 3
    // and the new entry lands before c.
    int i = FoundIndex;
    while (i < FList.Count() && CompareStrings(FList[i].FString, S) == 0) ++i;
    return i;
}
