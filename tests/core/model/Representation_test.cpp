/*
 * Checks that the slots a manager gives out and the record sets registered with it stay in step. A
 * slot has a lasting id and a position that moves down when an earlier slot is freed; a set holds
 * one entry per slot at that position, nil until GetRepresentation asks for it by id. Creating a
 * set registers it and destroying it takes it out, so a set must not outlive its manager. The last
 * test goes through TNamedObject and the manager that RepresentationManager() returns.
 */
#include "core/model/Representation.h"

#include <gtest/gtest.h>

#include "core/model/CodeObject.h"

namespace {

// Each test uses a private manager, so slots of other tests do not show.
struct RepresentationTest : ::testing::Test {
    // Built anew for each test, so ids start at 1; sets local to a test body are destroyed before
    // it.
    TRepresentationManager manager;
};

TEST_F(RepresentationTest, SlotsStartAtOneAndAreNeverReused) {
    EXPECT_EQ(manager.AllocateSlot(), 1);
    EXPECT_EQ(manager.AllocateSlot(), 2);
    manager.FreeSlot(2);
    EXPECT_EQ(manager.AllocateSlot(), 3);
    EXPECT_EQ(manager.SlotIds(), (std::vector<int>{1, 3}));
    EXPECT_EQ(manager.IndexOfSlot(2), -1);
    // Id 3 sits at position 1, since freeing 2 closed the gap.
    EXPECT_EQ(manager.IndexOfSlot(3), 1);
}

TEST_F(RepresentationTest, ObjectCreatedAfterTwoSlotsGetsOnlyTheAskedRecord) {
    manager.AllocateSlot();
    int two = manager.AllocateSlot();
    TRepresentations set(&manager);
    TRepresentation* r = set.GetRepresentation(two);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Owner, &set);
    ASSERT_EQ(set.EntryCount(), 2);
    // Asking for slot 2 fills position 1 only; position 0 exists, as the set was made after both
    // slots, but stays nil.
    EXPECT_EQ(set.Entry(0), nullptr);
    EXPECT_EQ(set.Entry(1), r);
    EXPECT_EQ(set.GetRepresentation(two), r);
}

TEST_F(RepresentationTest, FreeingTheFirstSlotKeepsTheOthersAligned) {
    int s1 = manager.AllocateSlot();
    int s2 = manager.AllocateSlot();
    int s3 = manager.AllocateSlot();
    TRepresentations set(&manager);
    set.GetRepresentation(s1)->State = 1;
    set.GetRepresentation(s2)->State = 2;
    set.GetRepresentation(s3)->State = 3;
    // The entry at position 0 goes from the existing set and the others move down, so the states
    // 1, 2, 3 become 2, 3 while lookups by id still find their own record.
    manager.FreeSlot(s1);
    ASSERT_EQ(set.EntryCount(), 2);
    EXPECT_EQ(set.Entry(0)->State, 2);
    EXPECT_EQ(set.Entry(1)->State, 3);
    EXPECT_EQ(set.GetRepresentation(s2)->State, 2);
    EXPECT_EQ(manager.AllocateSlot(), 4);
    EXPECT_EQ(set.EntryCount(), 3);
    // The new slot gets a fresh record at the end, not the freed one with State 1.
    EXPECT_EQ(set.GetRepresentation(4)->State, 0);
}

TEST_F(RepresentationTest, UnallocatedSlotGivesNothing) {
    manager.AllocateSlot();
    TRepresentations set(&manager);
    EXPECT_EQ(set.GetRepresentation(0), nullptr);
    EXPECT_EQ(set.GetRepresentation(-1), nullptr);
    EXPECT_EQ(set.GetRepresentation(7), nullptr);
    manager.FreeSlot(7);  // unknown slot: nothing happens
    EXPECT_EQ(manager.SlotCount(), 1);
}

TEST_F(RepresentationTest, ResetAllClearsRecordsAndSkipsNilEntries) {
    int s1 = manager.AllocateSlot();
    manager.AllocateSlot();
    TRepresentations set(&manager);
    set.ResetAll();  // all nil: nothing to do
    EXPECT_EQ(set.Entry(0), nullptr);
    TRepresentation* r = set.GetRepresentation(s1);
    int node = 0;
    r->Data = &node;
    r->State = 2;
    r->Spare = 5;
    r->Flag = 1;
    set.ResetAll();
    // Read through the old pointer on purpose: the record is cleared in place, not replaced.
    EXPECT_EQ(r->Data, nullptr);
    EXPECT_EQ(r->State, 0);
    EXPECT_EQ(r->Spare, 0);
    EXPECT_EQ(r->Flag, 0);
    EXPECT_EQ(set.Entry(1), nullptr);
}

TEST_F(RepresentationTest, UnregisterIsByIdentityInAnyOrder) {
    auto a = std::make_unique<TRepresentations>(&manager);
    auto b = std::make_unique<TRepresentations>(&manager);
    auto c = std::make_unique<TRepresentations>(&manager);
    EXPECT_EQ(manager.RecordSetCount(), 3);
    a.reset();
    EXPECT_EQ(manager.RecordSetCount(), 2);
    // The moved set must still get new slots.
    int s = manager.AllocateSlot();
    EXPECT_EQ(c->EntryCount(), 1);
    EXPECT_EQ(b->EntryCount(), 1);
    // Taken out in another order than they were registered, so the manager cannot count on last
    // in, first out.
    c.reset();
    b.reset();
    EXPECT_EQ(manager.RecordSetCount(), 0);
    // Freeing a slot must also work when no set is registered any more.
    manager.FreeSlot(s);
}

TEST(RepresentationData, DataIsPointerSized) {
    static_assert(sizeof(TRepresentation::Data) == sizeof(void*));
    TRepresentationManager m;
    // Declared after the manager, so it is destroyed first and can still unregister.
    TRepresentations set(&m);
    int slot = m.AllocateSlot();
    int x = 0;
    set.GetRepresentation(slot)->Data = &x;
    EXPECT_EQ(set.GetRepresentation(slot)->Data, &x);
}

TEST(RepObjectChanged, ResetsOneSlotOrAllAndLeavesUntouchedObjectsAlone) {
    TRepresentationManager* m = RepresentationManager();
    int s1 = m->AllocateSlot();
    int s2 = m->AllocateSlot();
    TNamedObject o(0);
    // A change of all slots, -1, must not create a record set just to reset it.
    o.Changed(-1);
    EXPECT_FALSE(o.HasRepresentations());
    o.Representations()->GetRepresentation(s1)->State = 1;
    o.Representations()->GetRepresentation(s2)->State = 2;
    o.Changed(s1);
    EXPECT_EQ(o.Representations()->GetRepresentation(s1)->State, 0);
    EXPECT_EQ(o.Representations()->GetRepresentation(s2)->State, 2);
    o.Changed(-1);
    EXPECT_EQ(o.Representations()->GetRepresentation(s2)->State, 0);
    o.Changed(99999);  // a slot nobody has: nothing
    // This manager outlives the test, so slots left here would show in record sets made later.
    m->FreeSlot(s1);
    m->FreeSlot(s2);
}

}  // namespace
