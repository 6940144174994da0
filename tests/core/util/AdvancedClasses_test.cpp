/*
 * Pins down how the string lists order, find, replace and refuse entries, by filling small lists
 * and comparing the result with fixed expectations. Most tests set Sorted first, then the
 * duplicate rule, and only then add, because both settings decide where a new string goes or
 * whether it is kept. Lines turns a list into a vector so that one comparison covers the order and
 * the count together. Objects are locals of a test and are compared by address, which tells equal
 * strings apart.
 */
#include "core/util/AdvancedClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using V = std::vector<std::string>;

V Lines(const TStrings& list) {
    V out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

// The two classes differ in where an accepted duplicate lands, so the case table picks the class
// by name. A kind other than "advanced" and "case-sensitive" gives a TCaseStringlist that ignores
// case.
std::unique_ptr<TAdvancedStringList> MakeList(const std::string& kind) {
    if (kind == "advanced") return std::make_unique<TAdvancedStringList>();
    return std::make_unique<TCaseStringlist>(kind == "case-sensitive");
}

struct OrderCase {
    const char* kind;
    TDuplicates duplicates;
    V adds;
    V expected;
};

// With "b", "B", "a" and accepted duplicates, TCaseStringlist puts "B" behind the equal "b", while
// TAdvancedStringList puts it in front. When duplicates are ignored, the spelling added first
// stays. The last row needs case folding above code 127: its first two strings count as equal
// there, and "ete" sorts before them.
TEST(AdvancedStringLists, SortedInsertionOrder) {
    const OrderCase cases[] = {
        // Accepted duplicates: behind the equal run, or in front of it.
        {"case-insensitive", dupAccept, {"b", "B", "a"}, {"a", "b", "B"}},
        {"advanced", dupAccept, {"b", "B", "a"}, {"a", "B", "b"}},
        {"case-insensitive", dupAccept, {"b", "B", "b", "A"}, {"A", "b", "B", "b"}},
        {"advanced", dupAccept, {"b", "B", "b"}, {"b", "B", "b"}},
        {"case-insensitive", dupIgnore, {"b", "B", "a"}, {"a", "b"}},
        {"advanced", dupIgnore, {"b", "B", "a"}, {"a", "b"}},
        // Case-sensitive: lower case before upper case of the same letter.
        {"case-sensitive", dupIgnore, {"B", "a", "b", "A", "a"}, {"a", "A", "b", "B"}},
        {"case-sensitive", dupAccept, {"b", "a", "b"}, {"a", "b", "b"}},
        {"case-insensitive", dupIgnore, {"\xC9t\xE9", "\xE9T\xC9", "ete"}, {"ete", "\xC9t\xE9"}},
    };
    for (const OrderCase& c : cases) {
        auto list = MakeList(c.kind);
        // Without this, Add would append and the duplicate rule would have no effect.
        list->SetSorted(true);
        list->SetDuplicates(c.duplicates);
        for (const auto& s : c.adds) list->Add(s);
        EXPECT_EQ(Lines(*list), c.expected) << c.kind << " " << testing::PrintToString(c.adds);
    }
}

// Three identical strings look the same in any order, so only their objects show which entry came
// first: o1, o2, o3 in one class and o3, o2, o1 in the other.
TEST(AdvancedStringLists, AcceptedDuplicateKeepsItsObjectInAddingOrder) {
    TObject o1, o2, o3;
    TCaseStringlist behind(true);
    TAdvancedStringList front;
    // The cast gives both pointers one type, without which the braced list has no element type to
    // deduce.
    for (TAdvancedStringList* list : {static_cast<TAdvancedStringList*>(&behind), &front}) {
        list->SetSorted(true);
        list->SetDuplicates(dupAccept);
        list->AddObject("Run", &o1);
        list->AddObject("Run", &o2);
        list->AddObject("Run", &o3);
    }
    EXPECT_EQ(behind.Objects(0), &o1);
    EXPECT_EQ(behind.Objects(1), &o2);
    EXPECT_EQ(behind.Objects(2), &o3);
    EXPECT_EQ(front.Objects(0), &o3);
    EXPECT_EQ(front.Objects(2), &o1);
}

// The list holds "a", "b", "B". Looking for "B" meets an equal run at 1 and 2, and the answer is
// its start, even though the entry at 2 has the exact spelling.
TEST(AdvancedStringLists, FindAnswersTheFirstOfTheEqualEntriesWhenDuplicatesAreAccepted) {
    TCaseStringlist list(false);
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    for (const char* s : {"b", "B", "a"}) list.Add(s);
    int index = -1;
    EXPECT_TRUE(list.Find("B", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list[index], "b");
    EXPECT_EQ(list.IndexOf("B"), 1);
    // A failed Find still sets index: "ab" belongs between "a" and "b", so 1, and "c" belongs
    // behind the last entry, so 3, which equals Count. IndexOf turns the same miss into -1.
    EXPECT_FALSE(list.Find("ab", index));
    EXPECT_EQ(index, 1);  // the insertion point
    EXPECT_FALSE(list.Find("c", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(list.IndexOf("c"), -1);
}

// No duplicate rule is set here, so this also fixes the default, which is to ignore. Ignoring
// concerns the string only: the old "b" stays, its object becomes o2, and the index of the
// existing entry comes back.
TEST(AdvancedStringLists, IgnoredDuplicateReplacesTheObject) {
    TObject o1, o2;
    TCaseStringlist list(false);
    list.SetSorted(true);
    list.AddObject("b", &o1);
    EXPECT_EQ(list.AddObject("B", &o2), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "b");
    EXPECT_EQ(list.Objects(0), &o2);
}

TEST(AdvancedStringLists, AddObjectOfBothCasesDependsOnTheCaseSwitch) {
    TObject oa, oA;
    TCaseStringlist sensitive(true), insensitive(false);
    for (TCaseStringlist* list : {&sensitive, &insensitive}) {
        list->SetSorted(true);
        list->AddObject("a", &oa);
        list->AddObject("A", &oA);
    }
    EXPECT_TRUE(sensitive.CaseSensitive());
    ASSERT_EQ(sensitive.Count(), 2);
    // Positions are looked up by string, so this part does not depend on which case sorts first.
    EXPECT_EQ(sensitive.Objects(sensitive.IndexOf("A")), &oA);
    EXPECT_EQ(sensitive.Objects(sensitive.IndexOf("a")), &oa);
    ASSERT_EQ(insensitive.Count(), 1);
    EXPECT_EQ(insensitive[0], "a");
    EXPECT_EQ(insensitive.Objects(0), &oA);
}

// The exception must come before the list is changed, which the unchanged count shows.
TEST(AdvancedStringLists, DuplicateErrorRaisesAndAddsNothing) {
    TCaseStringlist list(true);
    list.SetSorted(true);
    list.SetDuplicates(dupError);
    list.Add("x");
    try {
        list.Add("x");
        FAIL() << "duplicate accepted";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(list.Count(), 1);
    EXPECT_NO_THROW(list.Add("X"));  // another string when case counts
}

// Two entries make 0 and 1 valid for access, while Insert also takes 2, the place behind the last.
// Each message names the offending index, so Exchange has one row for each of its arguments.
TEST(AdvancedStringLists, ErrorsAndTheirMessages) {
    TAdvancedStringList list;
    list.Add("a");
    list.Add("b");
    struct Case { const char* what; std::function<void()> call; const char* message; };
    const Case cases[] = {
        {"Get", [&] { list.Get(2); }, "List index out of bounds (2)"},
        {"GetObject", [&] { list.GetObject(-1); }, "List index out of bounds (-1)"},
        {"Put", [&] { list.Put(7, "x"); }, "List index out of bounds (7)"},
        {"PutObject", [&] { list.PutObject(2, nullptr); }, "List index out of bounds (2)"},
        {"Delete", [&] { list.Delete(-1); }, "List index out of bounds (-1)"},
        {"Exchange first", [&] { list.Exchange(4, 0); }, "List index out of bounds (4)"},
        {"Exchange second", [&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
        {"Insert", [&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
        {"Insert -1", [&] { list.Insert(-1, "x"); }, "List index out of bounds (-1)"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
    // Inserting at Count appends. The comparison below also shows that none of the refused calls
    // changed the list.
    list.Insert(2, "c");
    list.Insert(0, "first");
    EXPECT_EQ(Lines(list), (V{"first", "a", "b", "c"}));
    list.SetSorted(true);
    // Index 0 is in range, so the refusal comes from the sorted state alone: a position chosen by
    // the caller could break the order. std::function gives the two lambdas a common type.
    for (auto call : {std::function<void()>([&] { list.Put(0, "x"); }),
                      std::function<void()>([&] { list.Insert(0, "x"); })}) {
        try {
            call();
            ADD_FAILURE() << "no exception on a sorted list";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "Operation not allowed on sorted string list");
        }
    }
    EXPECT_THROW(list.SetCapacity(2), EStringListError);  // below the count
}

// The steps are 4 up to a capacity of 12, then 16 up to 76, then a quarter of the capacity rounded
// down: 76 + 19 = 95, 95 + 23 = 118. The 148th entry no longer fits into 147, hence the last step
// to 183.
TEST(AdvancedStringLists, GrowthRule) {
    TCaseStringlist list(true);
    std::vector<int> capacities;
    for (int i = 0; i < 150; ++i) {
        int before = list.Capacity();
        list.Add("x");
        if (list.Capacity() != before) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183}));
    EXPECT_EQ(list.ListCount(), 150);
}

TEST(AdvancedStringLists, SortingSwitchAndSort) {
    TCaseStringlist list(false);
    for (const char* s : {"pear", "Fig", "apple", "fig2"}) list.Add(s);
    list.SetSorted(true);  // sorts first
    EXPECT_EQ(Lines(list), (V{"apple", "Fig", "fig2", "pear"}));
    EXPECT_TRUE(list.Sorted());
    // Sort leaves a list marked sorted alone.
    list.Exchange(0, 3);
    // Exchange works on a sorted list and can break its order, and Sort trusts the flag and does
    // nothing. The flag has to be cleared before Sort repairs the order, and sorting by hand does
    // not set it again.
    list.Sort();
    EXPECT_EQ(list[0], "pear");
    list.SetSorted(false);  // only clears the flag
    EXPECT_EQ(list[0], "pear");
    list.Sort();
    EXPECT_EQ(Lines(list), (V{"apple", "Fig", "fig2", "pear"}));
    EXPECT_FALSE(list.Sorted());
}

// The list is created case-sensitive, yet IndexOf finds "alpha" for "ALPHA" while the list is
// unsorted. Equal strings are both kept, since the duplicate rule acts on sorted lists. Clear
// gives the capacity back too.
TEST(AdvancedStringLists, UnsortedListsAppendAndSearchIgnoringCase) {
    TCaseStringlist list(true);
    EXPECT_EQ(list.Add("Zeta"), 0);
    EXPECT_EQ(list.Add("alpha"), 1);
    EXPECT_EQ(list.Add("alpha"), 2);
    EXPECT_EQ(list.IndexOf("ALPHA"), 1);
    list.Put(0, "first");
    EXPECT_EQ(list[0], "first");
    list.Delete(1);
    EXPECT_EQ(Lines(list), (V{"first", "alpha"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
}

TEST(AdvancedStringLists, LargeSortedListStaysOrderedAndFindsEveryEntry) {
    TCaseStringlist list(true);
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    std::vector<std::string> names;
    // 7919 shares no factor with 1000, so 2000 steps give each number from 0 to 999 exactly twice,
    // in scattered order: 0, 919, 838.
    for (int i = 0; i < 2000; ++i) names.push_back("N" + std::to_string((i * 7919) % 1000));
    for (const auto& n : names) list.Add(n);
    ASSERT_EQ(list.Count(), 2000);
    // Equal neighbours are expected, so the comparison allows 0.
    for (int i = 1; i < list.Count(); ++i) ASSERT_LE(AnsiCompareStr(list[i - 1], list[i]), 0);
    for (const auto& n : names) {
        int index;
        ASSERT_TRUE(list.Find(n, index));
        EXPECT_EQ(list[index], n);
        if (index > 0) {
            EXPECT_NE(list[index - 1], n);  // the first of its run
        }
    }
}

}  // namespace
