// Per-window state records of displayed model objects. Every window that
// shows model objects takes a slot; each object keeps one small record per
// slot, so a window finds its tree node for an object without a map of its
// own, and the records survive a re-parse because the objects do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/model/ObjectPool.h"
#include "core/util/SyncObjects.h"
#include "vcl/Classes.h"

class TRepresentations;

// The state of one object in one window.
class TRepresentation : public TObject, public mirvane::model::PooledObject {
public:
    explicit TRepresentation(TRepresentations* AOwner) : Owner(AOwner) {}

    void Reset() {
        Data = nullptr;
        State = 0;
        Spare = 0;
        Flag = 0;
    }

    TRepresentations* Owner;
    // The window's tree node or list item; pointer-sized, never stored in a file.
    void* Data = nullptr;
    int32_t State = 0;
    int32_t Spare = 0;
    int32_t Flag = 0;  // used as a byte
};

class TRepresentationManager;

// The records of one object, one entry per allocated slot, aligned with the
// manager's slot list. An entry stays nil until a window asks for it.
class TRepresentations : public TObject, public mirvane::model::PooledObject {
public:
    explicit TRepresentations(TRepresentationManager* AManager);
    ~TRepresentations() override;
    TRepresentations(const TRepresentations&) = delete;
    TRepresentations& operator=(const TRepresentations&) = delete;

    // The record of a slot, created on first use; nil for a slot that is
    // not allocated.
    TRepresentation* GetRepresentation(int Slot);
    // Resets every existing record.
    void ResetAll();
    // Resets the record of one slot when it exists.
    void ResetSlot(int Slot);

    // The entries as they stand (nil where unused), in slot order.
    int EntryCount() const { return static_cast<int>(FEntries.Count()); }
    TRepresentation* Entry(int Index) const { return FEntries[static_cast<size_t>(Index)]; }

    TRepresentationManager* const Manager;

private:
    friend class TRepresentationManager;
    static constexpr uint32_t kUnregistered = UINT32_MAX;

    // Most objects are seen by one or two windows at a time.
    [[no_unique_address]] mirvane::model::InlineOwnedArray<TRepresentation, 2> FEntries;
    uint32_t FRegistration = kUnregistered;  // position in the manager's RecordSets
};

// Hands out slot numbers and keeps every record set aligned with them.
// Thread-safe: model objects come and go on parse workers and on the main
// thread while windows allocate and free slots.
class TRepresentationManager : public TObject {
public:
    TRepresentationManager();
    ~TRepresentationManager() override;
    TRepresentationManager(const TRepresentationManager&) = delete;
    TRepresentationManager& operator=(const TRepresentationManager&) = delete;

    // A new slot number (1, 2, ...; never reused).
    int AllocateSlot();
    // Frees a slot and every record of it; nothing for an unknown slot.
    void FreeSlot(int Slot);
    // The position of a slot in the slot list, or -1.
    int IndexOfSlot(int Slot);
    int SlotCount();
    // The slot numbers in allocation order.
    std::vector<int> SlotIds();
    int LastId();
    // Number of live record sets.
    int RecordSetCount();

    // Record sets call these themselves; they keep the set aligned with the
    // slots in the same hold of the lock.
    void Register(TRepresentations* Records);
    void Unregister(TRepresentations* Records);

private:
    friend class TRepresentations;
    int IndexOfSlotLocked(int Slot) const;

    std::vector<TRepresentations*> RecordSets;  // not owned
    std::vector<int> FSlotIds;
    int32_t FLastId = 0;
    TCriticalSection Lock;
};

// The one manager of the process. Created on first use and never destroyed,
// so it outlives every model object, also those freed by static destructors.
TRepresentationManager* RepresentationManager();

// The base of every displayable model object.
// Model objects come from the model's pool (ObjectPool.h).
class TRepresentedObject : public TObject, public mirvane::model::PooledObject {
public:
    explicit TRepresentedObject(TRepresentationManager* AManager) : Manager(AManager) {}
    ~TRepresentedObject() override;
    TRepresentedObject(const TRepresentedObject&) = delete;
    TRepresentedObject& operator=(const TRepresentedObject&) = delete;

    // The records, created on first call.
    TRepresentations* Representations();
    bool HasRepresentations() const { return Records != nullptr; }

    TRepresentationManager* const Manager;

protected:
    std::unique_ptr<TRepresentations> Records;
};
