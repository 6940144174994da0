// The class library's core classes: the object root, persistent objects,
// components with owners, pointer and string lists, and streams.
// Strings are bytes of the Windows-1252 code page.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

// ---------------------------------------------------------------------------
// Exceptions of the class library's list, stream and component units.

MIRVANE_EXCEPTION_CLASS(EListError, Exception);
MIRVANE_EXCEPTION_CLASS(EStringListError, Exception);
MIRVANE_EXCEPTION_CLASS(EComponentError, Exception);
MIRVANE_EXCEPTION_CLASS(EResNotFound, Exception);
MIRVANE_EXCEPTION_CLASS(EStreamError, Exception);
MIRVANE_EXCEPTION_CLASS(EFCreateError, EStreamError);
MIRVANE_EXCEPTION_CLASS(EFOpenError, EStreamError);
MIRVANE_EXCEPTION_CLASS(EFilerError, EStreamError);
MIRVANE_EXCEPTION_CLASS(EReadError, EFilerError);
MIRVANE_EXCEPTION_CLASS(EWriteError, EFilerError);

// The class library's message texts.
namespace mirvane::msg {
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted string list";
inline constexpr const char* SAssignError = "Cannot assign a %s to a %s";
inline constexpr const char* SInvalidName = "'%s' is not a valid component name";
inline constexpr const char* SDuplicateName = "A component named %s already exists";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFOpenError = "Cannot open file %s";
inline constexpr const char* SFCreateError = "Cannot create file %s";
}  // namespace mirvane::msg

// ---------------------------------------------------------------------------
// Root of the class hierarchy.

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = default;
    TObject& operator=(const TObject&) = default;
    virtual ~TObject() = default;

    // The object's class name as written in its declaration ("TStringList").
    std::string ClassName() const;

    // Run once the most derived constructor has finished and once before the
    // destructor starts, so virtual operations reach the derived class (a C++
    // base constructor or destructor cannot call them).
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}
};

// Objects that can copy themselves from others of a kind they know.
class TPersistent : public TObject {
public:
    // Copies Source into this object; raises EConvertError when neither side
    // knows how.
    virtual void Assign(TPersistent* Source);

protected:
    virtual void AssignTo(TPersistent* Dest);

private:
    [[noreturn]] void AssignError(TPersistent* Source);
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Sorting helper shared by the lists: the class library's quicksort around
// the middle entry. Compare(i, j) compares the entries at two indexes,
// Exchange(i, j) swaps them. Recursion goes into the smaller part only.

namespace mirvane {
template <typename CompareFn, typename ExchangeFn>
void QuickSortIndexes(int L, int R, CompareFn&& Compare, ExchangeFn&& Exchange) {
    while (L < R) {
        int I = L, J = R, P = L + (R - L) / 2;
        do {
            while (I < R && Compare(I, P) < 0) ++I;
            while (J > L && Compare(J, P) > 0) --J;
            if (I <= J) {
                if (I != J) {
                    Exchange(I, J);
                    if (P == I) P = J;
                    else if (P == J) P = I;
                }
                ++I;
                --J;
            }
        } while (I <= J);
        if (J - L < R - I) {
            if (L < J) QuickSortIndexes(L, J, Compare, Exchange);
            L = I;
        } else {
            if (I < R) QuickSortIndexes(I, R, Compare, Exchange);
            R = J;
        }
    }
}

// Capacity growth of the class library's lists.
inline int ListGrowDelta(int Capacity) {
    if (Capacity > 64) return Capacity / 4;
    if (Capacity > 8) return 16;
    return 4;
}

inline constexpr int MaxListSize = 0x7FFFFFFF / 16;
}  // namespace mirvane

// ---------------------------------------------------------------------------
// A list of untyped pointers; it owns nothing.

class TList : public TObject {
public:
    using TListSortCompare = std::function<int(void* Item1, void* Item2)>;

    TList() = default;
    ~TList() override = default;

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    int Remove(void* Item);
    int IndexOf(void* Item) const;
    void Clear();
    void Exchange(int Index1, int Index2);
    void Move(int CurIndex, int NewIndex);
    void Sort(const TListSortCompare& Compare);
    void Pack();
    TList* Expand();
    void* First() const;
    void* Last() const;

    void* Items(int Index) const { return Get(Index); }
    void* operator[](int Index) const { return Get(Index); }
    void SetItems(int Index, void* Item) { Put(Index, Item); }
    int Count() const { return FCount; }
    void SetCount(int NewCount);
    int Capacity() const { return static_cast<int>(FList.size()); }
    void SetCapacity(int NewCapacity);

    [[noreturn]] static void Error(const char* Msg, int Data);

protected:
    void* Get(int Index) const;
    void Put(int Index, void* Item);
    virtual void Grow();

private:
    std::vector<void*> FList;  // sized to the capacity
    int FCount = 0;
};

// ---------------------------------------------------------------------------
// Strings

class TStream;

// The abstract string list.
class TStrings : public TPersistent {
public:
    TStrings() = default;
    ~TStrings() override = default;

    // The list's own operations.
    virtual std::string Get(int Index) const = 0;
    virtual int GetCapacity() const;
    virtual int GetCount() const = 0;
    virtual TObject* GetObject(int Index) const;
    virtual std::string GetTextStr() const;
    virtual void Put(int Index, const std::string& S);
    virtual void PutObject(int Index, TObject* AObject);
    virtual void SetCapacity(int NewCapacity);
    virtual void SetTextStr(const std::string& Value);
    virtual void SetUpdateState(bool Updating);

    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual void AddStrings(TStrings* Strings);
    void Assign(TPersistent* Source) override;
    virtual void Clear() = 0;
    virtual void Delete(int Index) = 0;
    virtual void Exchange(int Index1, int Index2);
    virtual int IndexOf(const std::string& S) const;
    virtual void Insert(int Index, const std::string& S) = 0;
    virtual void LoadFromFile(const std::string& FileName);
    virtual void LoadFromStream(TStream* Stream);
    virtual void Move(int CurIndex, int NewIndex);
    virtual void SaveToFile(const std::string& FileName);
    virtual void SaveToStream(TStream* Stream);

    void Append(const std::string& S) { Add(S); }
    void BeginUpdate();
    void EndUpdate();
    bool Equals(TStrings* Strings) const;
    int IndexOfName(const std::string& Name) const;
    int IndexOfObject(TObject* AObject) const;
    void InsertObject(int Index, const std::string& S, TObject* AObject);

    // Property accessors.
    int Count() const { return GetCount(); }
    int Capacity() const { return GetCapacity(); }
    std::string Strings(int Index) const { return Get(Index); }
    std::string operator[](int Index) const { return Get(Index); }
    TObject* Objects(int Index) const { return GetObject(Index); }
    // Lines joined, each followed by CR LF.
    std::string Text() const { return GetTextStr(); }
    // Splits at CR LF, LF or CR (each one line break).
    void SetText(const std::string& Value) { SetTextStr(Value); }
    std::string CommaText() const;
    void SetCommaText(const std::string& Value);
    // The part before the first "=" of a line ("" when it has none).
    std::string Names(int Index) const;
    // The part after the "=" of the first line whose name matches.
    std::string Values(const std::string& Name) const;
    // Sets or (with an empty value) removes a "name=value" line.
    void SetValue(const std::string& Name, const std::string& Value);

protected:
    [[noreturn]] static void Error(const char* Msg, int Data);
    int UpdateCount() const { return FUpdateCount; }

private:
    int FUpdateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

namespace mirvane {
struct TStringItem {
    std::string FString;
    TObject* FObject = nullptr;
};

// The entry array both concrete string lists keep: capacity growth,
// shifting, binary search and sorting under a given comparison.
class StringItemArray {
public:
    using CompareFn = int (*)(const std::string&, const std::string&);

    int Count() const { return FCount; }
    int Capacity() const { return static_cast<int>(FItems.size()); }
    // Raises EStringListError when below the count or beyond the maximum.
    void SetCapacity(int NewCapacity);
    void Grow() { SetCapacity(Capacity() + ListGrowDelta(Capacity())); }
    TStringItem& operator[](int Index) { return FItems[static_cast<size_t>(Index)]; }
    const TStringItem& operator[](int Index) const { return FItems[static_cast<size_t>(Index)]; }
    // Unchecked; grows when full.
    void InsertItem(int Index, std::string S, TObject* AObject);
    void DeleteItem(int Index);
    void ExchangeItems(int Index1, int Index2);
    // Count and capacity to zero.
    void Clear();
    // Binary search; Index is the insertion point when absent. When present:
    // the first equal entry if FirstOfEqual, else the equal entry met.
    bool Find(const std::string& S, int& Index, CompareFn Compare, bool FirstOfEqual) const;
    void Sort(CompareFn Compare);

private:
    std::vector<TStringItem> FItems;  // sized to the capacity
    int FCount = 0;
};
}  // namespace mirvane

// The class library's string list; it compares with AnsiCompareText.
class TStringList : public TStrings {
public:
    using TStringListSortCompare = std::function<int(TStringList* List, int Index1, int Index2)>;

    TStringList() = default;
    ~TStringList() override = default;

    std::string Get(int Index) const override;
    int GetCapacity() const override;
    int GetCount() const override;
    TObject* GetObject(int Index) const override;
    void Put(int Index, const std::string& S) override;
    void PutObject(int Index, TObject* AObject) override;
    void SetCapacity(int NewCapacity) override;
    void SetUpdateState(bool Updating) override;

    int Add(const std::string& S) override;
    void Clear() override;
    void Delete(int Index) override;
    void Exchange(int Index1, int Index2) override;
    virtual bool Find(const std::string& S, int& Index) const;
    int IndexOf(const std::string& S) const override;
    void Insert(int Index, const std::string& S) override;
    virtual void Sort();
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

protected:
    virtual void Changed();
    virtual void Changing();

private:
    void CheckIndex(int Index) const;
    void InsertItem(int Index, const std::string& S);

    mirvane::StringItemArray FList;
    bool FSorted = false;
    TDuplicates FDuplicates = dupIgnore;
};

// ---------------------------------------------------------------------------
// Components

enum TOperation { opInsert, opRemove };

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0,
    csReading = 1u << 1,
    csWriting = 1u << 2,
    csDestroying = 1u << 3,
    csDesigning = 1u << 4,
    csFreeNotification = 1u << 9,
};
using TComponentState = unsigned;

// A component with an owner that frees it. The owner registration is made by
// TComponent's own constructor and undone by its destructor, so a derived
// constructor that throws leaves nothing behind in the owner's list.
// Components without an owner are freed by whoever created them.
class TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    // Frees the owned components, the last created first.
    void DestroyComponents();
    // Marks this component and its owned ones as being destroyed.
    void Destroying();
    TComponent* FindComponent(const std::string& AName) const;
    // Both components hear of each other's destruction.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);
    // Takes AComponent over from its current owner, if any.
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    virtual void SetName(const std::string& NewName);
    intptr_t Tag() const { return FTag; }
    void SetTag(intptr_t Value) { FTag = Value; }
    int ComponentCount() const;
    TComponent* Components(int Index) const;
    int ComponentIndex() const;
    TComponentState ComponentState() const { return FComponentState; }

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName);
    virtual void ValidateContainer(TComponent* AComponent);
    virtual void ValidateInsert(TComponent* AComponent);
    void SetComponentStateFlag(TComponentStateFlag Flag, bool On);

private:
    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void RemoveNotification(TComponent* AComponent);

    TComponent* FOwner = nullptr;
    std::string FName;
    intptr_t FTag = 0;
    std::vector<TComponent*> FComponents;    // owned, in creation order
    std::vector<TComponent*> FFreeNotifies;  // references only
    TComponentState FComponentState = 0;
};

// ---------------------------------------------------------------------------
// Streams

enum : uint16_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
public:
    ~TStream() override = default;

    // Answer the bytes moved (0 for a negative count).
    virtual int32_t Read(void* Buffer, int32_t Count) = 0;
    virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
    // Answers the new position, or -1 when the stream cannot seek there.
    virtual int64_t Seek(int64_t Offset, uint16_t Origin) = 0;
    virtual void SetSize(int64_t NewSize);

    // Raise EReadError / EWriteError when fewer than Count bytes move.
    void ReadBuffer(void* Buffer, int32_t Count);
    void WriteBuffer(const void* Buffer, int32_t Count);
    // Copies Count bytes from Source's position; Count 0 copies all of
    // Source from its start. Answers the bytes copied.
    int64_t CopyFrom(TStream* Source, int64_t Count);

    int64_t Position() { return Seek(0, soFromCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, soFromBeginning); }
    virtual int64_t Size();
};

// A stream over an open file descriptor that it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, uint16_t Origin) override;
    void SetSize(int64_t NewSize) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle;
};

// File open modes: one access mode combined with one share mode, or fmCreate.
enum : uint16_t {
    fmCreate = 0xFFFF,
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareCompat = 0x0000,
    fmShareExclusive = 0x0010,
    fmShareDenyWrite = 0x0020,
    fmShareDenyRead = 0x0030,
    fmShareDenyNone = 0x0040,
};

// A file opened by name. The share modes hold between the file streams of
// this process, with the Windows rules: an open fails when it wants access
// that an earlier open does not share, or denies access an earlier open has.
// fmShareCompat counts as exclusive, as on Win32.
class TFileStream : public THandleStream {
public:
    // Raises EFCreateError "Cannot create file %s" or EFOpenError
    // "Cannot open file %s".
    TFileStream(const std::string& FileName, uint16_t Mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    uint64_t FShareEntry = 0;
};

// A stream over a caller's memory block.
class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, uint16_t Origin) override;
    int64_t Size() override { return FSize; }
    void SaveToStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);
    void* Memory() const { return FMemory; }

protected:
    void SetPointer(void* Ptr, int64_t Size);

    char* FMemory = nullptr;
    int64_t FSize = 0;
    int64_t FPosition = 0;
};

// A growable memory stream that owns its block.
class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    int32_t Write(const void* Buffer, int32_t Count) override;
    void SetSize(int64_t NewSize) override;
    void Clear();
    // Replaces the content with all of Stream (read from its start).
    void LoadFromStream(TStream* Stream);
    // Opens the file for reading with the default (exclusive) sharing.
    virtual void LoadFromFile(const std::string& FileName);

protected:
    void SetCapacity(int64_t NewCapacity);

private:
    int64_t FCapacity = 0;
};

// A stream over a string of bytes.
class TStringStream : public TStream {
public:
    explicit TStringStream(std::string AString = {}) : FDataString(std::move(AString)) {}

    int32_t Read(void* Buffer, int32_t Count) override;
    int32_t Write(const void* Buffer, int32_t Count) override;
    int64_t Seek(int64_t Offset, uint16_t Origin) override;
    void SetSize(int64_t NewSize) override;
    int64_t Size() override { return static_cast<int64_t>(FDataString.size()); }
    std::string ReadString(int32_t Count);
    void WriteString(const std::string& AString);
    const std::string& DataString() const { return FDataString; }

private:
    std::string FDataString;
    int64_t FPosition = 0;
};
