#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "vcl/Classes.h"

namespace {

std::vector<std::string> Lines(const TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

using V = std::vector<std::string>;

TEST(TStrings, SetTextSplitsAtEachKindOfLineBreak) {
    struct Case { std::string text; V lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},          // LF then CR: two breaks
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"x\xE9y\r\n", {"x\xE9y"}},
        {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(c.text);
    }
}

TEST(TStrings, TextJoinsEachLineWithCrLf) {
    TStringList list;
    EXPECT_EQ(list.Text(), "");
    list.Add("a");
    list.Add("");
    list.Add("b");
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

TEST(TStrings, CommaTextQuotesWhatNeedsIt) {
    struct Case { V lines; std::string text; };
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b", "c,d", "say \"hi\""}, "\"a b\",\"c,d\",\"say \"\"hi\"\"\""},
        {{"", "x"}, ",x"},  // only a lone empty line is quoted
        {{"\xE9t\xE9"}, "\xE9t\xE9"},
    };
    for (const Case& c : cases) {
        TStringList list;
        for (const auto& s : c.lines) list.Add(s);
        EXPECT_EQ(list.CommaText(), c.text);
        TStringList back;
        back.SetCommaText(c.text);
        EXPECT_EQ(Lines(back), c.lines) << c.text;
    }
}

TEST(TStrings, SetCommaTextSplitsAtBlanksAndCommas) {
    struct Case { std::string text; V lines; };
    const Case cases[] = {
        {"a b", {"a", "b"}},
        {"  a ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"\"x y\"z,w", {"x y", "z", "w"}},
        {"\"open", {"open"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(Lines(list), c.lines) << c.text;
    }
}

TEST(TStrings, NamesAndValues) {
    TStringList list;
    list.SetText("Width=10\r\nplain\r\nCaption=a=b\r\nEmpty=\r\n");
    EXPECT_EQ(list.Names(0), "Width");
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.Values("width"), "10");
    EXPECT_EQ(list.Values("Caption"), "a=b");
    EXPECT_EQ(list.Values("Empty"), "");
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.IndexOfName("EMPTY"), 3);
    EXPECT_EQ(list.IndexOfName("plain"), -1);
    list.SetValue("Width", "20");
    list.SetValue("Height", "5");
    EXPECT_EQ(list.Values("Width"), "20");
    EXPECT_EQ(list[0], "Width=20");
    EXPECT_EQ(list[4], "Height=5");
    list.SetValue("Caption", "");  // an empty value removes the line
    EXPECT_EQ(list.IndexOfName("Caption"), -1);
    EXPECT_EQ(list.Count(), 4);
}

TEST(TStrings, AssignAddStringsAndEquals) {
    TObject o1, o2;
    TStringList a, b;
    a.AddObject("x", &o1);
    a.AddObject("y", &o2);
    b.Add("old");
    b.Assign(&a);
    EXPECT_EQ(Lines(b), (V{"x", "y"}));
    EXPECT_EQ(b.Objects(1), &o2);
    EXPECT_TRUE(b.Equals(&a));
    b.AddStrings(&a);
    EXPECT_EQ(Lines(b), (V{"x", "y", "x", "y"}));
    EXPECT_FALSE(b.Equals(&a));
    EXPECT_EQ(b.IndexOfObject(&o2), 1);
    b.Move(0, 3);
    EXPECT_EQ(Lines(b), (V{"y", "x", "y", "x"}));
    EXPECT_EQ(b.Objects(3), &o1);
}

TEST(TStrings, FilesRoundTripWithCrLf) {
    mirvane::test::TempDir dir;
    TStringList list;
    list.Add("first");
    list.Add("s\xE9" "cond");
    std::string path = dir.file("list.txt");
    list.SaveToFile(path);
    EXPECT_EQ(mirvane::test::ReadFileBytes(path), "first\r\ns\xE9" "cond\r\n");
    dir.write("mixed.txt", "a\nb\rc\r\n");
    TStringList loaded;
    loaded.LoadFromFile(dir.file("mixed.txt"));
    EXPECT_EQ(Lines(loaded), (V{"a", "b", "c"}));
    EXPECT_THROW(loaded.LoadFromFile(dir.file("missing.txt")), EFOpenError);
}

TEST(TStrings, LoadFromStreamReadsFromThePosition) {
    TStringStream stream("skip|one\ntwo");
    stream.SetPosition(5);
    TStringList list;
    list.LoadFromStream(&stream);
    EXPECT_EQ(Lines(list), (V{"one", "two"}));
}

// ---------------------------------------------------------------------------
// TStringList

TEST(TStringList, SortedAddUsesTheFixedCaseInsensitiveOrder) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"b", "C", "a", "B"}) list.Add(s);
    // dupIgnore: "B" is a duplicate of "b".
    EXPECT_EQ(Lines(list), (V{"a", "b", "C"}));
    int index = -1;
    EXPECT_TRUE(list.Find("c", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("bb", index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(list.IndexOf("A"), 0);
    EXPECT_EQ(list.IndexOf("z"), -1);
}

TEST(TStringList, DuplicateRules) {
    TObject o1, o2;
    TStringList ignore;
    ignore.SetSorted(true);
    ignore.AddObject("a", &o1);
    EXPECT_EQ(ignore.AddObject("A", &o2), 0);
    ASSERT_EQ(ignore.Count(), 1);
    EXPECT_EQ(ignore[0], "a");
    EXPECT_EQ(ignore.Objects(0), &o2);

    TStringList accept;
    accept.SetSorted(true);
    accept.SetDuplicates(dupAccept);
    accept.Add("b");
    accept.Add("a");
    EXPECT_EQ(accept.Add("B"), 1);  // in front of the equal entry
    EXPECT_EQ(Lines(accept), (V{"a", "B", "b"}));
    int index = -1;
    EXPECT_TRUE(accept.Find("b", index));
    EXPECT_EQ(index, 1);

    TStringList error;
    error.SetSorted(true);
    error.SetDuplicates(dupError);
    error.Add("x");
    try {
        error.Add("X");
        FAIL() << "duplicate accepted";
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message(), "String list does not allow duplicates");
    }
    EXPECT_EQ(error.Count(), 1);
}

TEST(TStringList, ErrorsAndTheirMessages) {
    TStringList list;
    list.Add("a");
    list.Add("b");
    struct Case { const char* what; std::function<void()> call; const char* message; };
    const Case cases[] = {
        {"Get", [&] { list.Get(2); }, "List index out of bounds (2)"},
        {"Get -1", [&] { list.Get(-1); }, "List index out of bounds (-1)"},
        {"GetObject", [&] { list.GetObject(5); }, "List index out of bounds (5)"},
        {"Put", [&] { list.Put(2, "x"); }, "List index out of bounds (2)"},
        {"PutObject", [&] { list.PutObject(-3, nullptr); }, "List index out of bounds (-3)"},
        {"Delete", [&] { list.Delete(2); }, "List index out of bounds (2)"},
        {"Exchange", [&] { list.Exchange(0, 2); }, "List index out of bounds (2)"},
        {"Insert", [&] { list.Insert(3, "x"); }, "List index out of bounds (3)"},
        {"Capacity", [&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
    list.Insert(2, "end");  // the count itself is a valid insert index
    EXPECT_EQ(list[2], "end");
    list.SetSorted(true);
    for (auto call : {std::function<void()>([&] { list.Put(0, "x"); }),
                      std::function<void()>([&] { list.Insert(0, "x"); })}) {
        try {
            call();
            ADD_FAILURE() << "no exception on a sorted list";
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message(), "Operation not allowed on sorted string list");
        }
    }
}

TEST(TStringList, SortCustomSortAndSettingSorted) {
    TStringList list;
    for (const char* s : {"pear", "Apple", "fig", "apple2", "Banana"}) list.Add(s);
    list.CustomSort([](TStringList* l, int a, int b) {
        return static_cast<int>(l->Get(a).size()) - static_cast<int>(l->Get(b).size());
    });
    EXPECT_EQ(list[0], "fig");
    EXPECT_EQ(list[4], "apple2");
    list.SetSorted(true);
    EXPECT_EQ(Lines(list), (V{"Apple", "apple2", "Banana", "fig", "pear"}));
    list.SetSorted(false);
    list.Exchange(0, 4);
    list.Sort();
    EXPECT_EQ(list[0], "Apple");
}

TEST(TStringList, ChangeEventsFireOncePerChangeAndOncePerUpdate) {
    TStringList list;
    std::vector<std::string> events;
    list.OnChanging = [&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        events.push_back("changing");
    };
    list.OnChange = [&](TObject*) { events.push_back("change"); };
    list.Add("a");
    EXPECT_EQ(events, (V{"changing", "change"}));
    events.clear();
    list.BeginUpdate();
    list.Add("b");
    list.Add("c");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(events, V{"changing"});
    list.EndUpdate();
    EXPECT_EQ(events, (V{"changing", "change"}));
    events.clear();
    list.SetText("x\r\ny");  // one update around the whole replacement
    EXPECT_EQ(events, (V{"changing", "change"}));
}

TEST(TStringList, UnsortedIndexOfIgnoresCase) {
    TStringList list;
    list.Add("Zeta");
    list.Add("alpha");
    EXPECT_EQ(list.IndexOf("ALPHA"), 1);
    EXPECT_EQ(list.IndexOf("zeta"), 0);
}

TEST(TStringList, GrowsLikeTheClassLibrary) {
    TStringList list;
    std::vector<int> capacities;
    for (int i = 0; i < 100; ++i) {
        int before = list.Capacity();
        list.Add("x");
        if (list.Capacity() != before) capacities.push_back(list.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    list.Clear();
    EXPECT_EQ(list.Capacity(), 0);
}

}  // namespace
