// The block list against a plain sorted vector: the same positions, finds
// and runs after inserts that split blocks, takes that empty them (the
// first one included), one-pass removals and a change of the rule.
#include "core/model/SortedBlockList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "vcl/SysUtils.h"

using mirvane::model::SortedBlockList;
using mirvane::model::StringItself;

namespace {

using List = SortedBlockList<std::string, StringItself>;

struct Reference {
    int (*Compare)(const std::string&, const std::string&);
    std::vector<std::string> Items;

    int LowerBound(const std::string& s) const {
        return static_cast<int>(std::lower_bound(Items.begin(), Items.end(), s,
                                                 [this](const std::string& a, const std::string& b) {
                                                     return Compare(a, b) < 0;
                                                 }) -
                                Items.begin());
    }
    int UpperBound(const std::string& s) const {
        return static_cast<int>(std::upper_bound(Items.begin(), Items.end(), s,
                                                 [this](const std::string& a, const std::string& b) {
                                                     return Compare(a, b) < 0;
                                                 }) -
                                Items.begin());
    }
};

void ExpectSame(const List& list, const Reference& ref) {
    ASSERT_EQ(list.Count(), static_cast<int>(ref.Items.size()));
    for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list[i], ref.Items[static_cast<size_t>(i)]) << "at " << i;
    EXPECT_EQ(list.ToVector(), ref.Items);
}

std::string RandomName(std::mt19937& rng) {
    static const char letters[] = "aAbBcC";
    std::string s;
    int length = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < length; ++i) s += letters[rng() % 6];
    return s;
}

TEST(SortedBlockList, FollowsASortedVectorThroughSplitsTakesAndRemovals) {
    std::mt19937 rng(42);
    List list(&AnsiCompareStr);
    Reference ref{&AnsiCompareStr, {}};
    for (int round = 0; round < 3; ++round) {
        // Grow well past one block, with many equal names.
        for (int i = 0; i < 3000; ++i) {
            std::string name = RandomName(rng);
            int index;
            bool found = list.Find(name, index);
            int lower = ref.LowerBound(name);
            ASSERT_EQ(index, lower);
            ASSERT_EQ(found, lower < static_cast<int>(ref.Items.size()) &&
                                 AnsiCompareStr(ref.Items[static_cast<size_t>(lower)], name) == 0);
            int at = found ? list.EndOfRun(name, index) : index;
            ASSERT_EQ(at, ref.UpperBound(name));
            // Equal names go behind their run.
            list.Insert(at, name);
            ref.Items.insert(ref.Items.begin() + at, name);
        }
        ExpectSame(list, ref);
        // Take from the front (emptying the first block more than once), the
        // back and the middle.
        for (int i = 0; i < 1200; ++i) {
            int n = list.Count();
            int at = i % 3 == 0 ? 0 : (i % 3 == 1 ? n - 1 : static_cast<int>(rng() % static_cast<unsigned>(n)));
            ASSERT_EQ(list.Take(at), ref.Items[static_cast<size_t>(at)]);
            ref.Items.erase(ref.Items.begin() + at);
        }
        ExpectSame(list, ref);
        // One pass that removes about a third.
        auto doomed = [](const std::string& s) { return s.size() == 2; };
        int removed = list.RemoveIf(doomed);
        auto end = std::remove_if(ref.Items.begin(), ref.Items.end(), doomed);
        EXPECT_EQ(removed, static_cast<int>(ref.Items.end() - end));
        ref.Items.erase(end, ref.Items.end());
        ExpectSame(list, ref);
        for (int i = 0; i < 200; ++i) {
            std::string name = RandomName(rng);
            int index;
            list.Find(name, index);
            ASSERT_EQ(index, ref.LowerBound(name));
        }
    }
}

TEST(SortedBlockList, ChangingTheRuleResortsStably) {
    std::mt19937 rng(5);
    List list(&AnsiCompareStr);
    Reference ref{&AnsiCompareStr, {}};
    for (int i = 0; i < 2000; ++i) {
        std::string name = RandomName(rng);
        int index;
        if (list.Find(name, index)) index = list.EndOfRun(name, index);
        list.Insert(index, name);
        ref.Items.insert(ref.Items.begin() + ref.UpperBound(name), name);
    }
    list.SetCompare(&AnsiCompareText);
    std::stable_sort(ref.Items.begin(), ref.Items.end(),
                     [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    ref.Compare = &AnsiCompareText;
    ExpectSame(list, ref);
    int index;
    ASSERT_TRUE(list.Find("ab", index));
    EXPECT_EQ(index, ref.LowerBound("ab"));
    EXPECT_EQ(list.EndOfRun("ab", index), ref.UpperBound("ab"));
}

TEST(SortedBlockList, EmptyAndEmptiedListsAnswerLikeNewOnes) {
    List list(&AnsiCompareStr);
    int index = -1;
    EXPECT_FALSE(list.Find("a", index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(list.EndOfRun("a", 0), 0);
    EXPECT_EQ(list.RemoveIf([](const std::string&) { return true; }), 0);
    for (int i = 0; i < 1500; ++i) list.Insert(list.Count(), "n" + std::string(static_cast<size_t>(i % 7), 'x'));
    EXPECT_EQ(list.RemoveIf([](const std::string&) { return true; }), 1500);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Find("a", index));
    EXPECT_EQ(index, 0);
    list.Insert(0, "b");
    list.Insert(0, "a");
    EXPECT_EQ(list.ToVector(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.Take(0), "a");
    EXPECT_EQ(list.Take(0), "b");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(list.Find("b", index));
    list.Insert(0, "c");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Insert(0, "d");
    EXPECT_EQ(list[0], "d");
}

}  // namespace

namespace {

// Names that share long stems, differ in case, and hold marks, accents and
// ligatures before and behind the eighth byte.
std::string RichName(std::mt19937& rng) {
    static const std::vector<std::string> stems = {"",   "TCustom", "TCustomForm", "Get",        "get_",
                                                   "A1", "a-b",     "X'y",         "gtk_widget_", "TCustomF",
                                                   "webkit_dom_html_", "webkit_dom_htmlX"};
    static const std::string tail = "aAbBzZ09_ ~!-'\xE9\xC9\xE6\xDF";
    std::string s = stems[rng() % stems.size()];
    const int extra = static_cast<int>(rng() % 9);
    for (int i = 0; i < extra; ++i) s += tail[rng() % tail.size()];
    return s;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

namespace {

// Over every pair of rich names whose keys Key gives (those for which
// Alike holds): keys of names equal under the rule are equal, and keys
// that differ order the names as both rules do. Answers how many pairs the
// keys decided; -1 at the first pair they get wrong.
template <typename KeyFn, typename AlikeFn>
int PairsDecidedByKeys(unsigned Seed, KeyFn Key, AlikeFn Alike) {
    using mirvane::model::kNoCollationPrefix;
    std::mt19937 rng(Seed);
    std::vector<std::string> names;
    for (int i = 0; i < 600; ++i) names.push_back(RichName(rng));
    int decided = 0;
    for (const std::string& a : names) {
        for (const std::string& b : names) {
            if (!Alike(a, b)) continue;
            const uint64_t ka = Key(a);
            const uint64_t kb = Key(b);
            const int text = Sign(AnsiCompareText(a, b));
            const bool known = ka != kNoCollationPrefix && kb != kNoCollationPrefix;
            if (text == 0 && known && ka != kb) {
                ADD_FAILURE() << "equal names, keys differ: " << a << " / " << b;
                return -1;
            }
            if (!known || ka == kb) continue;
            ++decided;
            const int byKey = ka < kb ? -1 : 1;
            if (byKey != text || byKey != Sign(AnsiCompareStr(a, b))) {
                ADD_FAILURE() << "the keys order " << a << " / " << b << " against the rules";
                return -1;
            }
        }
    }
    return decided;
}

}  // namespace

TEST(CollationPrefix, DifferentPrefixesDecideAsBothRulesDo) {
    using mirvane::model::CollationPrefix;
    using mirvane::model::kNoCollationPrefix;
    const int decided = PairsDecidedByKeys(
        11, [](const std::string& s) { return CollationPrefix(s); },
        [](const std::string&, const std::string&) { return true; });
    EXPECT_GT(decided, 20000);  // the prefixes decide a good share of the pairs
    // Only the first eight bytes count; marks and other codes there need the
    // full comparison.
    EXPECT_EQ(CollationPrefix("TCustomForm"), CollationPrefix("TCustomF\xE9"));
    EXPECT_EQ(CollationPrefix("a-b"), kNoCollationPrefix);
    EXPECT_EQ(CollationPrefix("don't"), kNoCollationPrefix);
    EXPECT_EQ(CollationPrefix("\xE9t\xE9"), kNoCollationPrefix);
    EXPECT_EQ(CollationPrefix("ABC"), CollationPrefix("abc"));
    EXPECT_LT(CollationPrefix(""), CollationPrefix("a"));
    EXPECT_LT(CollationPrefix("a"), CollationPrefix("a "));
}

TEST(CollationPrefix, SecondKeysDecideBetweenEqualPrefixesAsBothRulesDo) {
    using mirvane::model::CollationPrefix;
    using mirvane::model::CollationSecond;
    using mirvane::model::kNoCollationPrefix;
    const int decided = PairsDecidedByKeys(
        5, [](const std::string& s) { return CollationSecond(s); },
        [](const std::string& a, const std::string& b) {
            return CollationPrefix(a) != kNoCollationPrefix && CollationPrefix(a) == CollationPrefix(b);
        });
    EXPECT_GT(decided, 1000);  // pairs the second keys decide, each checked
    // The elements from the ninth on: a mark there needs the full comparison,
    // one behind the sixteenth does not count.
    EXPECT_EQ(CollationSecond("gtk_widg"), 0u);
    EXPECT_LT(CollationSecond("gtk_widg"), CollationSecond("gtk_widget"));
    EXPECT_EQ(CollationSecond("gtk_widget_SHOW"), CollationSecond("gtk_widget_show"));
    EXPECT_EQ(CollationSecond("gtk_widget-show"), kNoCollationPrefix);
    EXPECT_EQ(CollationSecond("gtk_widget_show_all-x"), CollationSecond("gtk_widget_show_all"));
}

TEST(CollationPrefix, ThirdKeysDecideBetweenEqualFirstTwoAsBothRulesDo) {
    using mirvane::model::CollationPrefix;
    using mirvane::model::CollationSecond;
    using mirvane::model::CollationThird;
    using mirvane::model::kNoCollationPrefix;
    const int decided = PairsDecidedByKeys(
        7, [](const std::string& s) { return CollationThird(s); },
        [](const std::string& a, const std::string& b) {
            return CollationPrefix(a) != kNoCollationPrefix && CollationPrefix(a) == CollationPrefix(b) &&
                   CollationSecond(a) != kNoCollationPrefix && CollationSecond(a) == CollationSecond(b);
        });
    EXPECT_GT(decided, 500);  // pairs the third keys decide, each checked
    EXPECT_EQ(CollationThird("webkit_dom_html_"), 0u);
    EXPECT_LT(CollationThird("webkit_dom_html_"), CollationThird("webkit_dom_html_a"));
    EXPECT_LT(CollationThird("webkit_dom_html_a"), CollationThird("webkit_dom_html_B"));
    EXPECT_EQ(CollationThird("webkit_dom_html_ELEMENT"), CollationThird("webkit_dom_html_element"));
    EXPECT_EQ(CollationThird("webkit_dom_html_el-ment"), kNoCollationPrefix);
    EXPECT_EQ(CollationThird("webkit_dom_html_element_x-y"), CollationThird("webkit_dom_html_element_x"));
}

TEST(SortedBlockList, LongNamesSortAsTheRuleSaysUnderBothRules) {
    for (auto rule : {&AnsiCompareStr, &AnsiCompareText}) {
        std::mt19937 rng(23);
        List list(rule);
        Reference ref{rule, {}};
        for (int i = 0; i < 4000; ++i) {
            const std::string name = RichName(rng);
            int index;
            const bool found = list.Find(name, index);
            ASSERT_EQ(index, ref.LowerBound(name)) << name;
            ASSERT_EQ(list.UpperBound(name), ref.UpperBound(name)) << name;
            ASSERT_EQ(found, index < static_cast<int>(ref.Items.size()) &&
                                 rule(ref.Items[static_cast<size_t>(index)], name) == 0);
            const int at = ref.UpperBound(name);
            list.Insert(at, name);
            ref.Items.insert(ref.Items.begin() + at, name);
        }
        ExpectSame(list, ref);
        // A replaced entry keeps answering finds.
        int index;
        ASSERT_TRUE(list.Find(ref.Items[100], index));
        list.Set(index, ref.Items[static_cast<size_t>(index)]);
        ASSERT_TRUE(list.Find(ref.Items[100], index));
        EXPECT_EQ(index, ref.LowerBound(ref.Items[100]));
    }
}

TEST(SortedBlockList, OtherRulesTakeNoPrefix) {
    // Byte order puts "B" before "a", which the collation's prefix would not.
    List list(&CompareStr);
    Reference ref{&CompareStr, {}};
    for (const char* name : {"a", "B", "b", "A", "_", "aa", "Ba"}) {
        const int at = ref.UpperBound(name);
        list.Insert(at, name);
        ref.Items.insert(ref.Items.begin() + at, name);
    }
    ExpectSame(list, ref);
    int index;
    ASSERT_TRUE(list.Find("a", index));
    EXPECT_EQ(index, ref.LowerBound("a"));
    EXPECT_EQ(list.UpperBound("B"), ref.UpperBound("B"));
}

// A load checks each name against the one before it by CompareNames: under
// every rule it answers as the rule does.
TEST(SortedBlockList, CompareNamesAnswersAsTheRule) {
    std::mt19937 rng(5);
    std::vector<std::string> names{"", "a", "A", "a ", "TCustomForm", "TCustomF\xE9", "a-b", "ab", "don't", "\xE9t\xE9"};
    for (int i = 0; i < 300; ++i) names.push_back(RichName(rng));
    for (mirvane::model::NameCompare rule : {&AnsiCompareText, &AnsiCompareStr, &CompareStr}) {
        const List list(rule);
        for (const std::string& a : names)
            for (const std::string& b : names)
                ASSERT_EQ(Sign(list.CompareNames(a, b)), Sign(rule(a, b))) << a << " / " << b;
    }
}

// A load tests each name against the last entry by CompareLast, with the
// last entry's key carried from one name to the next or not known: under
// every rule it answers as the rule does, and hands out the name's key.
TEST(SortedBlockList, CompareLastAnswersAsTheRuleWithOrWithoutTheLastKey) {
    std::mt19937 rng(9);
    std::vector<std::string> names{"", "a", "A", "a ", "TCustomForm", "TCustomF\xE9", "a-b", "ab", "don't", "\xE9t\xE9"};
    for (int i = 0; i < 300; ++i) names.push_back(RichName(rng));
    for (mirvane::model::NameCompare rule : {&AnsiCompareText, &AnsiCompareStr, &CompareStr}) {
        List empty(rule);
        uint64_t key = 0;
        EXPECT_EQ(empty.CompareLast("a", mirvane::model::kNoCollationPrefix, key), -1);
        for (const std::string& last : names) {
            List list(rule);
            list.Insert(0, last);
            const uint64_t lastKey = list.PrefixOf(last);
            for (const std::string& name : names) {
                for (const uint64_t carried : {lastKey, mirvane::model::kNoCollationPrefix}) {
                    ASSERT_EQ(Sign(list.CompareLast(name, carried, key)), Sign(rule(last, name))) << last << " / " << name;
                    ASSERT_EQ(key, list.PrefixOf(name)) << name;
                }
            }
        }
    }
}

// Entries put in with the key CompareLast gave (a long list keeps the keys
// of its later blocks) are found as those put in without one.
TEST(SortedBlockList, EntriesInsertedWithTheirKeysAreFoundAsTheRuleSays) {
    for (auto rule : {&AnsiCompareStr, &AnsiCompareText}) {
        std::mt19937 rng(31);
        std::vector<std::string> names;
        for (int i = 0; i < 3000; ++i) names.push_back(RichName(rng));
        std::stable_sort(names.begin(), names.end(), [rule](const std::string& a, const std::string& b) { return rule(a, b) < 0; });
        List list(rule);
        uint64_t lastKey = mirvane::model::kNoCollationPrefix;
        for (const std::string& name : names) {
            uint64_t key;
            ASSERT_LE(list.CompareLast(name, lastKey, key), 0) << name;
            list.Insert(list.Count(), name, key);
            lastKey = key;
        }
        Reference ref{rule, names};
        ExpectSame(list, ref);
        for (int i = 0; i < 400; ++i) {
            const std::string probe = RichName(rng);
            int index;
            list.Find(probe, index);
            ASSERT_EQ(index, ref.LowerBound(probe)) << probe;
            ASSERT_EQ(list.UpperBound(probe), ref.UpperBound(probe)) << probe;
        }
    }
}

// Names added one after another that sort near each other (a unit's
// routines of one prefix) and names far from the last one, with takes that
// drop blocks between them: every search answers as the vector's, before
// and behind the block of the last insert, under both rules.
TEST(SortedBlockList, SearchesNearAndFarFromTheLastInsertAnswerAsTheVector) {
    for (auto rule : {&AnsiCompareStr, &AnsiCompareText}) {
        std::mt19937 rng(7);
        List list(rule);
        Reference ref{rule, {}};
        const auto check = [&](const std::string& probe) {
            int index;
            const bool found = list.Find(probe, index);
            const int lower = ref.LowerBound(probe);
            ASSERT_EQ(index, lower) << probe;
            ASSERT_EQ(found, lower < static_cast<int>(ref.Items.size()) &&
                                 rule(ref.Items[static_cast<size_t>(lower)], probe) == 0)
                << probe;
            ASSERT_EQ(list.UpperBound(probe), ref.UpperBound(probe)) << probe;
        };
        const auto add = [&](const std::string& name) {
            check(name);
            const int at = ref.UpperBound(name);
            list.Insert(at, name);
            ref.Items.insert(ref.Items.begin() + at, name);
        };
        for (int round = 0; round < 3; ++round) {
            // A run in order, a run backwards, then names anywhere.
            const std::string stem = std::string(1, static_cast<char>('a' + rng() % 26)) + "lib_widget_";
            for (int i = 0; i < 400; ++i) add(stem + std::to_string(1000 + i));
            for (int i = 400; i > 0; --i) add(stem + "x" + std::to_string(1000 + i));
            for (int i = 0; i < 300; ++i) {
                add(RichName(rng));
                check(RichName(rng));
                check(stem + std::to_string(1000 + static_cast<int>(rng() % 400)));
            }
            // Empty the front blocks and some behind the last insert.
            for (int i = 0; i < 700 && list.Count() > 0; ++i) {
                const int at = i % 2 == 0 ? 0 : list.Count() - 1;
                ASSERT_EQ(list.Take(at), ref.Items[static_cast<size_t>(at)]);
                ref.Items.erase(ref.Items.begin() + at);
                if (i % 50 == 0) check(stem + "x1001");
            }
            ExpectSame(list, ref);
        }
    }
}
