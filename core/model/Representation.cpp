/*
 * Keeps two kinds of lists in step: the manager's slot numbers and, in every registered record
 * set, one entry per slot at the same index. A set enters the manager's list when constructed and
 * leaves it when destroyed, and allocating or freeing a slot walks that list to grow or shrink
 * each set. Lookups turn a slot number into an index first, then read the set's entry there. The
 * manager's one lock covers both lists and the entries of all its sets, so index and entry are
 * used within a single hold.
 */
#include "core/model/Representation.h"

#include <algorithm>
#include <mutex>

namespace {
// Holds a TCriticalSection for a scope.
class Hold {
public:
    explicit Hold(TCriticalSection& cs) : FCs(cs) { FCs.Enter(); }
    ~Hold() { FCs.Leave(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

private:
    TCriticalSection& FCs;
};
}  // namespace

// ---------------------------------------------------------------------------

TRepresentations::TRepresentations(TRepresentationManager* AManager) : Manager(AManager) {
    // Counting the slots and registering happen in one hold, so a slot
    // allocated meanwhile cannot leave this set one entry short.
    Hold hold(Manager->Lock);
    FEntries.Resize(static_cast<uint32_t>(Manager->FSlotIds.size()));
    // Read before the push, the size is the index this set is about to get.
    FRegistration = static_cast<uint32_t>(Manager->RecordSets.size());
    Manager->RecordSets.push_back(this);
}

TRepresentations::~TRepresentations() {
    // Runs before the members are destroyed, so no slot change can reach the entries while they
    // are being freed.
    Manager->Unregister(this);
}

TRepresentation* TRepresentations::GetRepresentation(int Slot) {
    Hold hold(Manager->Lock);
    int index = Manager->IndexOfSlotLocked(Slot);
    if (index < 0) return nullptr;
    // A reference into the array, good only under the lock: growing past two entries moves them to
    // the heap.
    TRepresentation*& entry = FEntries.At(static_cast<size_t>(index));
    if (!entry) entry = new TRepresentation(this);
    return entry;
}

void TRepresentations::ResetAll() {
    Hold hold(Manager->Lock);
    for (TRepresentation* e : FEntries)
        if (e) e->Reset();
}

void TRepresentations::ResetSlot(int Slot) {
    Hold hold(Manager->Lock);
    int index = Manager->IndexOfSlotLocked(Slot);
    if (index < 0) return;
    if (TRepresentation* entry = FEntries[static_cast<size_t>(index)]) entry->Reset();
}

// ---------------------------------------------------------------------------

TRepresentationManager::TRepresentationManager() = default;
TRepresentationManager::~TRepresentationManager() = default;

int TRepresentationManager::IndexOfSlotLocked(int Slot) const {
    auto it = std::find(FSlotIds.begin(), FSlotIds.end(), Slot);
    return it == FSlotIds.end() ? -1 : static_cast<int>(it - FSlotIds.begin());
}

int TRepresentationManager::AllocateSlot() {
    Hold hold(Lock);
    // Freeing never lowers the counter, so after slots 1 and 2 the next is 3 even if 2 was freed.
    int slot = ++FLastId;
    FSlotIds.push_back(slot);
    // The new entry of each set stays nil until a window asks for it: the
    // answer is the same zeroed record, without a record per object per window.
    for (TRepresentations* set : RecordSets) set->FEntries.Append(nullptr);
    return slot;
}

void TRepresentationManager::FreeSlot(int Slot) {
    Hold hold(Lock);
    int index = IndexOfSlotLocked(Slot);
    if (index < 0) return;
    // With slots 1, 2, 3, freeing 2 erases index 1 here and in each set, and slot 3 moves to index
    // 1 everywhere.
    FSlotIds.erase(FSlotIds.begin() + index);
    for (TRepresentations* set : RecordSets) set->FEntries.EraseAt(static_cast<uint32_t>(index));
}

int TRepresentationManager::IndexOfSlot(int Slot) {
    Hold hold(Lock);
    return IndexOfSlotLocked(Slot);
}

int TRepresentationManager::SlotCount() {
    Hold hold(Lock);
    return static_cast<int>(FSlotIds.size());
}

std::vector<int> TRepresentationManager::SlotIds() {
    Hold hold(Lock);
    // The copy is made before the hold ends.
    return FSlotIds;
}

int TRepresentationManager::LastId() {
    Hold hold(Lock);
    return FLastId;
}

int TRepresentationManager::RecordSetCount() {
    Hold hold(Lock);
    return static_cast<int>(RecordSets.size());
}

void TRepresentationManager::Register(TRepresentations* Records) {
    Hold hold(Lock);
    // An unregistered set's position is UINT32_MAX, which fails the bound test, so the list is not
    // read there.
    if (Records->FRegistration < RecordSets.size() && RecordSets[Records->FRegistration] == Records) return;
    Records->FEntries.Resize(static_cast<uint32_t>(FSlotIds.size()));
    Records->FRegistration = static_cast<uint32_t>(RecordSets.size());
    RecordSets.push_back(Records);
}

void TRepresentationManager::Unregister(TRepresentations* Records) {
    Hold hold(Lock);
    size_t pos = Records->FRegistration;
    if (pos >= RecordSets.size() || RecordSets[pos] != Records) return;
    // Constant time: the last set takes the freed place.
    TRepresentations* last = RecordSets.back();
    RecordSets[pos] = last;
    last->FRegistration = static_cast<uint32_t>(pos);
    RecordSets.pop_back();
    // Must come last: when the set is itself the last one, the line above has just written its old
    // position back.
    Records->FRegistration = TRepresentations::kUnregistered;
}

TRepresentationManager* RepresentationManager() {
    static TRepresentationManager* const manager = new TRepresentationManager;
    return manager;
}

// ---------------------------------------------------------------------------

TRepresentedObject::~TRepresentedObject() = default;

TRepresentations* TRepresentedObject::Representations() {
    if (!Records) Records = std::make_unique<TRepresentations>(Manager);
    return Records.get();
}
