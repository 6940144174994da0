#include "vcl/Classes.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

// ---------------------------------------------------------------------------
// TObject, TPersistent

std::string TObject::ClassName() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && plain ? std::string(plain.get()) : std::string(mangled);
    // The bare class name, as the class library reports it: no namespaces.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

void TPersistent::Assign(TPersistent* Source) {
    if (Source != nullptr)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
    std::string sourceName = Source != nullptr ? Source->ClassName() : std::string("nil");
    throw EConvertError(Format(mirvane::msg::SAssignError, sourceName, ClassName()));
}

// ---------------------------------------------------------------------------
// TList

void TList::Error(const char* Msg, int Data) { throw EListError(Format(Msg, Data)); }

void* TList::Get(int Index) const {
    if (Index < 0 || Index >= FCount) Error(mirvane::msg::SListIndexError, Index);
    return FList[static_cast<size_t>(Index)];
}

void TList::Put(int Index, void* Item) {
    if (Index < 0 || Index >= FCount) Error(mirvane::msg::SListIndexError, Index);
    FList[static_cast<size_t>(Index)] = Item;
}

void TList::Grow() { SetCapacity(Capacity() + mirvane::ListGrowDelta(Capacity())); }

int TList::Add(void* Item) {
    int result = FCount;
    if (result == Capacity()) Grow();
    FList[static_cast<size_t>(result)] = Item;
    ++FCount;
    return result;
}

void TList::Insert(int Index, void* Item) {
    if (Index < 0 || Index > FCount) Error(mirvane::msg::SListIndexError, Index);
    if (FCount == Capacity()) Grow();
    std::move_backward(FList.begin() + Index, FList.begin() + FCount, FList.begin() + FCount + 1);
    FList[static_cast<size_t>(Index)] = Item;
    ++FCount;
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= FCount) Error(mirvane::msg::SListIndexError, Index);
    std::move(FList.begin() + Index + 1, FList.begin() + FCount, FList.begin() + Index);
    --FCount;
    FList[static_cast<size_t>(FCount)] = nullptr;
}

int TList::Remove(void* Item) {
    int result = IndexOf(Item);
    if (result != -1) Delete(result);
    return result;
}

int TList::IndexOf(void* Item) const {
    for (int i = 0; i < FCount; ++i)
        if (FList[static_cast<size_t>(i)] == Item) return i;
    return -1;
}

void TList::Clear() {
    SetCount(0);
    SetCapacity(0);
}

void TList::Exchange(int Index1, int Index2) {
    if (Index1 < 0 || Index1 >= FCount) Error(mirvane::msg::SListIndexError, Index1);
    if (Index2 < 0 || Index2 >= FCount) Error(mirvane::msg::SListIndexError, Index2);
    std::swap(FList[static_cast<size_t>(Index1)], FList[static_cast<size_t>(Index2)]);
}

void TList::Move(int CurIndex, int NewIndex) {
    if (CurIndex == NewIndex) return;
    if (NewIndex < 0 || NewIndex >= FCount) Error(mirvane::msg::SListIndexError, NewIndex);
    void* item = Get(CurIndex);
    Delete(CurIndex);
    Insert(NewIndex, item);
}

void TList::Sort(const TListSortCompare& Compare) {
    if (FCount < 2) return;
    void** items = FList.data();
    mirvane::QuickSortIndexes(
        0, FCount - 1, [&](int a, int b) { return Compare(items[a], items[b]); },
        [&](int a, int b) { std::swap(items[a], items[b]); });
}

void TList::Pack() {
    for (int i = FCount - 1; i >= 0; --i)
        if (FList[static_cast<size_t>(i)] == nullptr) Delete(i);
}

TList* TList::Expand() {
    if (FCount == Capacity()) Grow();
    return this;
}

void* TList::First() const { return Get(0); }
void* TList::Last() const { return Get(FCount - 1); }

void TList::SetCount(int NewCount) {
    if (NewCount < 0 || NewCount > mirvane::MaxListSize) Error(mirvane::msg::SListCountError, NewCount);
    if (NewCount > Capacity()) SetCapacity(NewCount);
    if (NewCount < FCount)
        std::fill(FList.begin() + NewCount, FList.begin() + FCount, nullptr);
    FCount = NewCount;
}

void TList::SetCapacity(int NewCapacity) {
    if (NewCapacity < FCount || NewCapacity > mirvane::MaxListSize)
        Error(mirvane::msg::SListCapacityError, NewCapacity);
    FList.resize(static_cast<size_t>(NewCapacity), nullptr);
    if (NewCapacity == 0) FList.shrink_to_fit();
}

// ---------------------------------------------------------------------------
// TComponent

namespace {
void EraseOne(std::vector<TComponent*>& list, TComponent* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
}  // namespace

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    Destroying();
    // Each partner forgets us before it hears of our end, so a partner that
    // does not call the inherited Notification cannot make us loop.
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        other->RemoveNotification(this);
        other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    while (!FComponents.empty()) {
        TComponent* instance = FComponents.back();
        Remove(instance);
        instance->BeforeDestruction();
        delete instance;
    }
}

void TComponent::Destroying() {
    if (FComponentState & csDestroying) return;
    FComponentState |= csDestroying;
    for (TComponent* c : FComponents) c->Destroying();
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    if (AName.empty()) return nullptr;
    for (TComponent* c : FComponents)
        if (CompareText(c->FName, AName) == 0) return c;
    return nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent == this) return;
    // Components of one owner are freed together: no need to link them.
    if (FOwner == nullptr || AComponent->FOwner != FOwner) {
        if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
            FFreeNotifies.push_back(AComponent);
            AComponent->FreeNotification(this);
        }
    }
    FComponentState |= csFreeNotification;
}

void TComponent::RemoveNotification(TComponent* AComponent) { EraseOne(FFreeNotifies, AComponent); }

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    RemoveNotification(AComponent);
    AComponent->RemoveNotification(this);
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner == this) return;
    AComponent->ValidateContainer(this);
    ValidateRename(AComponent, std::string(), AComponent->FName);
    // A component has one owner: taking it over must not leave it in the old
    // owner's list, or both would free it.
    if (AComponent->FOwner != nullptr) AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (AComponent == nullptr || AComponent->FOwner != this) return;
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent) {
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
    AComponent->FOwner = nullptr;
    EraseOne(FComponents, AComponent);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent != nullptr) RemoveFreeNotification(AComponent);
    // A handler may free components: walk by index and re-check the bound.
    for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->Notification(AComponent, Operation);
}

void TComponent::ValidateRename(TComponent* AComponent, const std::string& CurName,
                                const std::string& NewName) {
    if (AComponent != nullptr && CompareText(CurName, NewName) != 0 && FindComponent(NewName) != nullptr)
        throw EComponentError(Format(mirvane::msg::SDuplicateName, NewName));
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::ValidateInsert(TComponent*) {}

void TComponent::SetName(const std::string& NewName) {
    if (FName == NewName) return;
    if (!NewName.empty() && !IsValidIdent(NewName))
        throw EComponentError(Format(mirvane::msg::SInvalidName, NewName));
    if (FOwner != nullptr)
        FOwner->ValidateRename(this, FName, NewName);
    else
        ValidateRename(nullptr, FName, NewName);
    FName = NewName;
}

int TComponent::ComponentCount() const { return static_cast<int>(FComponents.size()); }

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount()) TList::Error(mirvane::msg::SListIndexError, Index);
    return FComponents[static_cast<size_t>(Index)];
}

int TComponent::ComponentIndex() const {
    if (FOwner == nullptr) return -1;
    auto& list = FOwner->FComponents;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentStateFlag(TComponentStateFlag Flag, bool On) {
    if (On)
        FComponentState |= Flag;
    else
        FComponentState &= ~static_cast<unsigned>(Flag);
}
