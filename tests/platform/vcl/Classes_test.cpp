#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// TObject, TPersistent

class TPoint : public TPersistent {
public:
    int X = 0;
    void Assign(TPersistent* Source) override {
        if (auto* p = dynamic_cast<TPoint*>(Source)) {
            X = p->X;
            return;
        }
        TPersistent::Assign(Source);
    }
};

class TOther : public TPersistent {};

TEST(TObject, ClassNameIsTheDeclaredName) {
    TStringList list;
    TObject* asObject = &list;
    EXPECT_EQ(asObject->ClassName(), "TStringList");
    TPoint p;
    EXPECT_EQ(p.ClassName(), "TPoint");
}

TEST(TPersistent, AssignCopiesWhatItKnows) {
    TPoint a, b;
    b.X = 7;
    a.Assign(&b);
    EXPECT_EQ(a.X, 7);
}

TEST(TPersistent, AssignOfAnUnknownKindRaisesConvertError) {
    TStringList list;
    TOther other;
    try {
        list.Assign(&other);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TStringList");
    }
    try {
        list.Assign(nullptr);
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a nil to a TStringList");
    }
}

// ---------------------------------------------------------------------------
// TComponent

// Records the notifications it hears and its own destruction.
class TProbe : public TComponent {
public:
    TProbe(TComponent* AOwner, std::string id, std::vector<std::string>* log)
        : TComponent(AOwner), FId(std::move(id)), FLog(log) {}
    ~TProbe() override {
        if (FLog) FLog->push_back("free " + FId);
    }
    std::vector<std::pair<TComponent*, TOperation>> Heard;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        Heard.emplace_back(AComponent, Operation);
        TComponent::Notification(AComponent, Operation);
    }

private:
    std::string FId;
    std::vector<std::string>* FLog;
};

// Its constructor creates an owned child, then fails.
class TFailing : public TComponent {
public:
    TFailing(TComponent* AOwner, std::vector<std::string>* log) : TComponent(AOwner) {
        new TProbe(this, "inner", log);
        throw std::runtime_error("construction failed");
    }
};

TEST(TComponent, OwnerFreesItsComponentsLastCreatedFirst) {
    std::vector<std::string> log;
    {
        auto owner = std::make_unique<TProbe>(nullptr, "owner", &log);
        auto* a = new TProbe(owner.get(), "a", &log);
        new TProbe(owner.get(), "b", &log);
        new TProbe(a, "a1", &log);
        ASSERT_EQ(owner->ComponentCount(), 2);
        EXPECT_EQ(owner->Components(0), a);
        EXPECT_EQ(a->Owner(), owner.get());
        EXPECT_EQ(a->ComponentIndex(), 0);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"free owner", "free b", "free a", "free a1"}));
}

TEST(TComponent, DeletingAComponentTakesItOutOfItsOwner) {
    TProbe owner(nullptr, "owner", nullptr);
    auto* a = new TProbe(&owner, "a", nullptr);
    auto* b = new TProbe(&owner, "b", nullptr);
    owner.Heard.clear();
    b->Heard.clear();
    // Only the address is compared once the object is gone.
    const auto gone = reinterpret_cast<std::uintptr_t>(static_cast<TComponent*>(a));
    delete a;
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), b);
    // The owner hears of the removal and passes it to the others it owns.
    ASSERT_EQ(owner.Heard.size(), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(owner.Heard[0].first), gone);
    EXPECT_EQ(owner.Heard[0].second, opRemove);
    ASSERT_EQ(b->Heard.size(), 1u);
    EXPECT_EQ(b->Heard[0].second, opRemove);
}

TEST(TComponent, OwnerHearsOfInsertion) {
    TProbe owner(nullptr, "owner", nullptr);
    auto* a = new TProbe(&owner, "a", nullptr);
    ASSERT_EQ(owner.Heard.size(), 1u);
    EXPECT_EQ(owner.Heard[0], std::make_pair(static_cast<TComponent*>(a), opInsert));
}

TEST(TComponent, AThrowingConstructorLeavesNothingInTheOwner) {
    std::vector<std::string> log;
    TProbe owner(nullptr, "owner", &log);
    auto* keep = new TProbe(&owner, "keep", &log);
    EXPECT_THROW(new TFailing(&owner, &log), std::runtime_error);
    ASSERT_EQ(owner.ComponentCount(), 1);
    EXPECT_EQ(owner.Components(0), keep);
    // The half-built component's own child was freed with it.
    EXPECT_EQ(log, std::vector<std::string>{"free inner"});
    // Insert then remove, nothing left dangling.
    ASSERT_GE(owner.Heard.size(), 3u);
    EXPECT_EQ(owner.Heard[1].second, opInsert);
    EXPECT_EQ(owner.Heard.back().second, opRemove);
    EXPECT_EQ(owner.Heard[1].first, owner.Heard.back().first);
}

TEST(TComponent, FreeNotificationTellsAComponentOfAnotherOwner) {
    TProbe ownerA(nullptr, "A", nullptr), ownerB(nullptr, "B", nullptr);
    auto* watcher = new TProbe(&ownerA, "w", nullptr);
    auto* watched = new TProbe(&ownerB, "x", nullptr);
    watcher->FreeNotification(watched);
    EXPECT_TRUE(watcher->ComponentState() & csFreeNotification);
    watcher->Heard.clear();
    const auto gone = reinterpret_cast<std::uintptr_t>(static_cast<TComponent*>(watched));
    delete watched;
    ASSERT_EQ(watcher->Heard.size(), 1u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(watcher->Heard[0].first), gone);
    EXPECT_EQ(watcher->Heard[0].second, opRemove);
    // The link is gone: freeing the watcher now calls nobody.
    delete watcher;
    EXPECT_EQ(ownerA.ComponentCount(), 0);
}

TEST(TComponent, FreeNotificationWorksBothWaysAndCanBeRemoved) {
    auto a = std::make_unique<TProbe>(nullptr, "a", nullptr);
    auto b = std::make_unique<TProbe>(nullptr, "b", nullptr);
    auto c = std::make_unique<TProbe>(nullptr, "c", nullptr);
    a->FreeNotification(b.get());
    a->FreeNotification(c.get());
    a->RemoveFreeNotification(c.get());
    a->Heard.clear();
    b.reset();
    ASSERT_EQ(a->Heard.size(), 1u);
    EXPECT_EQ(a->Heard[0].second, opRemove);
    c->Heard.clear();
    a.reset();
    EXPECT_TRUE(c->Heard.empty());
}

TEST(TComponent, NamesAreIdentifiersUniqueInTheOwnerInAnyCase) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    a->SetName("OkBTN");
    EXPECT_EQ(owner.FindComponent("okbtn"), a);
    EXPECT_EQ(owner.FindComponent(""), nullptr);
    EXPECT_EQ(owner.FindComponent("Other"), nullptr);
    try {
        b->SetName("OKBTN");
        FAIL() << "duplicate accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "A component named OKBTN already exists");
    }
    try {
        b->SetName("1st");
        FAIL() << "invalid name accepted";
    } catch (const EComponentError& e) {
        EXPECT_EQ(e.Message(), "'1st' is not a valid component name");
    }
    a->SetName("okBtn");  // its own name in another case
    EXPECT_EQ(a->Name(), "okBtn");
    b->SetTag(42);
    EXPECT_EQ(b->Tag(), 42);
}

TEST(TComponent, InsertComponentTakesOverFromTheOldOwner) {
    std::vector<std::string> log;
    auto first = std::make_unique<TComponent>(nullptr);
    auto second = std::make_unique<TComponent>(nullptr);
    auto* child = new TProbe(first.get(), "child", &log);
    second->InsertComponent(child);
    EXPECT_EQ(first->ComponentCount(), 0);
    EXPECT_EQ(child->Owner(), second.get());
    first.reset();
    EXPECT_TRUE(log.empty());
    second.reset();
    EXPECT_EQ(log, std::vector<std::string>{"free child"});
}

TEST(TComponent, RemoveComponentHandsOwnershipBack) {
    TComponent owner(nullptr);
    auto* c = new TComponent(&owner);
    owner.RemoveComponent(c);
    EXPECT_EQ(owner.ComponentCount(), 0);
    EXPECT_EQ(c->Owner(), nullptr);
    delete c;
}

TEST(TComponent, ComponentsIndexIsChecked) {
    TComponent owner(nullptr);
    EXPECT_THROW(owner.Components(0), EListError);
}

// ---------------------------------------------------------------------------
// TList

int Tag(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }
void* Item(int n) { return reinterpret_cast<void*>(static_cast<intptr_t>(n)); }

std::vector<int> Tags(const TList& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(Tag(list[i]));
    return out;
}

TEST(TList, AddInsertDeleteRemoveMoveExchange) {
    TList list;
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(list.Add(Item(i)), i - 1);
    list.Insert(0, Item(9));
    list.Insert(5, Item(8));
    EXPECT_EQ(Tags(list), (std::vector<int>{9, 1, 2, 3, 4, 8}));
    list.Delete(0);
    EXPECT_EQ(list.Remove(Item(3)), 2);
    EXPECT_EQ(list.Remove(Item(3)), -1);
    EXPECT_EQ(Tags(list), (std::vector<int>{1, 2, 4, 8}));
    list.Move(0, 3);
    EXPECT_EQ(Tags(list), (std::vector<int>{2, 4, 8, 1}));
    list.Exchange(0, 3);
    EXPECT_EQ(Tags(list), (std::vector<int>{1, 4, 8, 2}));
    EXPECT_EQ(list.IndexOf(Item(8)), 2);
    EXPECT_EQ(Tag(list.First()), 1);
    EXPECT_EQ(Tag(list.Last()), 2);
    list.SetItems(1, nullptr);
    list.Add(nullptr);
    list.Pack();
    EXPECT_EQ(Tags(list), (std::vector<int>{1, 8, 2}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(TList, IndexErrorsNameTheBadIndex) {
    TList list;
    list.Add(Item(1));
    struct Case { const char* what; std::function<void()> call; int index; };
    const Case cases[] = {
        {"Items", [&] { list.Items(1); }, 1},
        {"Items -1", [&] { list.Items(-1); }, -1},
        {"Delete", [&] { list.Delete(1); }, 1},
        {"Insert", [&] { list.Insert(2, nullptr); }, 2},
        {"Exchange", [&] { list.Exchange(0, 5); }, 5},
        {"Move", [&] { list.Move(0, 3); }, 3},
        {"Last of empty", [&] { TList e; e.Last(); }, -1},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), Format("List index out of bounds (%d)", c.index)) << c.what;
        }
    }
    EXPECT_THROW(list.SetCapacity(0), EListError);  // below the count
    EXPECT_THROW(list.SetCount(-1), EListError);
}

TEST(TList, GrowsLikeTheClassLibrary) {
    TList list;
    std::vector<int> capacities;
    for (int i = 0; i < 200; ++i) {
        int before = list.Capacity();
        list.Add(nullptr);
        if (list.Capacity() != before) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, 228}));
}

TEST(TList, SortOrdersByTheCompareFunction) {
    TList list;
    const int values[] = {5, 3, 9, 1, 5, 7, 2, 8, 0, 6, 4, 5};
    for (int v : values) list.Add(Item(v));
    list.Sort([](void* a, void* b) { return Tag(a) - Tag(b); });
    EXPECT_EQ(Tags(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 5, 6, 7, 8, 9}));
    list.Sort([](void* a, void* b) { return Tag(b) - Tag(a); });
    EXPECT_EQ(Tags(list), (std::vector<int>{9, 8, 7, 6, 5, 5, 5, 4, 3, 2, 1, 0}));
}

TEST(TList, SortHandlesLargeSortedAndReversedInput) {
    TList list;
    for (int i = 0; i < 5000; ++i) list.Add(Item(i % 2 ? 5000 - i : i));
    list.Sort([](void* a, void* b) { return Tag(a) - Tag(b); });
    for (int i = 1; i < list.Count(); ++i) ASSERT_LE(Tag(list[i - 1]), Tag(list[i]));
}

}  // namespace
