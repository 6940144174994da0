#include "core/source/Tokenizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/source/CPPTokenizer.h"
#include "core/source/PascalTokenizer.h"
#include "core/source/PlainLineSteps.h"
#include "fuzz/TokenInvariants.h"

namespace {

// ---------------------------------------------------------------- TIList

TEST(TIList, AddGrowsCapacityInStepsOf1024AndKeepsCountBelowIt) {
    TIList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    for (int32_t i = 0; i < 3000; ++i) {
        EXPECT_EQ(list.Add(i * 7), i);
        ASSERT_LT(list.Count(), list.Capacity()) << "after " << i;
        ASSERT_EQ(list.Capacity() % 1024, 0);
    }
    // 1023 adds fit the first 1024 entries; the 1024th add grows first.
    TIList small;
    for (int i = 0; i < 1023; ++i) small.Add(i);
    EXPECT_EQ(small.Capacity(), 1024);
    small.Add(1023);
    EXPECT_EQ(small.Capacity(), 2048);
    EXPECT_EQ(list.Capacity(), 3072);
    for (int32_t i = 0; i < 3000; ++i) ASSERT_EQ(list.Items(i), i * 7);
}

TEST(TIList, SetCapacityCutsAndKeepsWhatFits) {
    TIList list;
    for (int32_t i = 0; i < 10; ++i) list.Add(i);
    list.SetCapacity(4);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Capacity(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(list.Items(i), i);
    // Count + 1 is not below 4 any more: the next add grows by 1024.
    EXPECT_EQ(list.Add(99), 4);
    EXPECT_EQ(list.Capacity(), 1028);
    EXPECT_EQ(list.Items(4), 99);
    list.SetCapacity(2000);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Capacity(), 2000);
    EXPECT_EQ(list.Items(4), 99);
}

TEST(TIList, SetCountGrowsWithZerosAndShrinksKeepingCapacity) {
    TIList list;
    list.Add(5);
    list.SetCount(3000);
    EXPECT_EQ(list.Count(), 3000);
    EXPECT_EQ(list.Capacity(), 3000);
    EXPECT_EQ(list.Items(0), 5);
    EXPECT_EQ(list.Items(2999), 0);
    list.SetCount(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 3000);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Add(8), 0);
    EXPECT_EQ(list.Items(0), 8);
}

// A list takes the block a list freed before it on the thread: nothing of
// the old values shows, and two lists alive at once never share a block.
TEST(TIList, ListAfterAFreedOneStartsEmptyWithItsOwnBlock) {
    for (int64_t reserve : {int64_t{100}, int64_t{5000}, int64_t{1} << 20}) {
        {
            TIList old1, old2;
            old1.Reserve(reserve);
            old2.Reserve(reserve);
            for (int64_t i = 0; i < reserve; ++i) {
                old1.Add(-1);
                old2.Add(-2);
            }
        }
        TIList a, b;
        a.Reserve(reserve / 2);
        b.Reserve(reserve / 2);
        EXPECT_EQ(a.Count(), 0);
        EXPECT_EQ(a.Capacity(), 0);
        a.SetCount(static_cast<int32_t>(reserve / 2));
        for (int32_t i = 0; i < a.Count(); ++i) ASSERT_EQ(a.Items(i), 0) << reserve << " " << i;
        for (int32_t i = 0; i < a.Count(); ++i) b.Add(i + 1);
        for (int32_t i = 0; i < a.Count(); ++i) ASSERT_EQ(a.Items(i), 0) << reserve << " " << i;
        for (int32_t i = 0; i < b.Count(); ++i) ASSERT_EQ(b.Items(i), i + 1) << reserve << " " << i;
        TIList exact;
        exact.SetCapacity(10);
        EXPECT_EQ(exact.Capacity(), 10);
        EXPECT_EQ(exact.Count(), 0);
        EXPECT_EQ(exact.Add(3), 0);
        EXPECT_EQ(exact.Items(0), 3);
    }
}

TEST(TIList, FindSegment) {
    TIList list;
    for (int32_t v : {0, 3, 4, 10}) list.Add(v);
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {-1, -1}, {0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 2}, {5, 2}, {9, 2}, {10, 3}, {11, -1},
        {INT32_MIN, -1}, {INT32_MAX, -1},
    };
    for (auto [value, index] : cases) EXPECT_EQ(list.FindSegment(value), index) << value;

    TIList empty;
    EXPECT_EQ(empty.FindSegment(0), -1);
    TIList one;
    one.Add(7);
    EXPECT_EQ(one.FindSegment(7), 0);
    EXPECT_EQ(one.FindSegment(6), -1);
    EXPECT_EQ(one.FindSegment(8), -1);
}

TEST(TIList, FindSegmentAgreesWithALinearScanOnALongList) {
    TIList list;
    std::vector<int32_t> values;
    for (int32_t v = 0, step = 1; v < 5000; v += step, step = step % 7 + 1) {
        list.Add(v);
        values.push_back(v);
    }
    for (int32_t probe = -2; probe < 5010; ++probe) {
        int32_t expected = -1;
        if (probe >= values.front() && probe <= values.back())
            for (size_t i = 0; i < values.size(); ++i)
                if (values[i] <= probe) expected = static_cast<int32_t>(i);
        ASSERT_EQ(list.FindSegment(probe), expected) << probe;
    }
}

// Tokenizers add in blocks; a block must leave the list as the same values
// added one by one would, whatever the list held before.
TEST(TIList, AddBlockEndsAsThatManyAddsDo) {
    const std::vector<int32_t> starts = {0, 1, 1022, 1023, 1024, 1025, 3000};
    const std::vector<int32_t> blocks = {0, 1, 2, 511, 512, 1023, 1024, 1025, 2049, 5000};
    for (int32_t before : starts) {
        for (int32_t n : blocks) {
            for (bool cut : {false, true}) {
                TIList one, bulk;
                for (int32_t i = 0; i < before; ++i) {
                    one.Add(i);
                    bulk.Add(i);
                }
                if (cut) {  // a capacity that is no multiple of the step, Count at it
                    one.SetCapacity(before / 2 + 1);
                    bulk.SetCapacity(before / 2 + 1);
                    if (one.Count() < one.Capacity()) {
                        one.SetCount(one.Capacity());
                        bulk.SetCount(bulk.Capacity());
                    }
                }
                std::vector<int32_t> values(static_cast<size_t>(n));
                for (int32_t i = 0; i < n; ++i) values[static_cast<size_t>(i)] = 3 * i + 1;
                for (int32_t v : values) one.Add(v);
                bulk.AddBlock(values.data(), n);
                ASSERT_EQ(bulk.Count(), one.Count()) << before << " + " << n << (cut ? " cut" : "");
                ASSERT_EQ(bulk.Capacity(), one.Capacity()) << before << " + " << n << (cut ? " cut" : "");
                for (int32_t i = 0; i < one.Count(); ++i) ASSERT_EQ(bulk.Items(i), one.Items(i)) << i;
            }
        }
    }
}

// -------------------------------------------------------------- TKindSet

TEST(TKindSet, MembersAndRanges) {
    constexpr TKindSet s{0, 63, 64, 200, 255};
    for (int k : {0, 63, 64, 200, 255}) EXPECT_TRUE(s.Contains(k)) << k;
    for (int k : {1, 62, 65, 199, 254, -1, 256, 1000}) EXPECT_FALSE(s.Contains(k)) << k;
    constexpr TKindSet r = TKindSet::Range(155, 167);
    EXPECT_TRUE(r.Contains(155));
    EXPECT_TRUE(r.Contains(167));
    EXPECT_FALSE(r.Contains(154));
    EXPECT_FALSE(r.Contains(168));
    EXPECT_EQ((s + r) - r, s);
    EXPECT_TRUE((s * r).Empty());
    TKindSet t = s;
    t.Exclude(200).Include(3).Include(256);
    EXPECT_FALSE(t.Contains(200));
    EXPECT_TRUE(t.Contains(3));
    EXPECT_TRUE(TKindSet().Empty());
}

// ------------------------------------------------------------ TTokenizer

// Tokens given as a list of (start, kind); the end token is added at the
// text's NUL. Kind 50 is a hooked comment, 51 a kind that may hold breaks.
class ListTokenizer : public TTokenizer {
public:
    explicit ListTokenizer(std::vector<std::pair<int32_t, int32_t>> tokens) : FTokens(std::move(tokens)) {
        HookKinds = {50};
        SkipKinds = {tkBlanks, tkLineBreak, 50};
        LineKinds = {51};
    }
    void Tokenize() override {
        for (auto [start, kind] : FTokens) {
            Starts->Add(start);
            Kinds->Add(kind);
        }
        Starts->Add(static_cast<int32_t>(std::char_traits<char>::length(Text)));
        Kinds->Add(tkEnd);
    }
    void CommentHook(int32_t Position, int32_t Kind) override {
        Hooked.emplace_back(Position, Kind);
        MoveLineOver(IndexOfPosition(Position - 1));
    }
    std::vector<std::pair<int32_t, int32_t>> Hooked;

private:
    std::vector<std::pair<int32_t, int32_t>> FTokens;
};

TEST(TTokenizer, EmptyTextHasOnlyTheEndToken) {
    ListTokenizer t({});
    t.SetText("", 0);
    EXPECT_EQ(t.LastIndex(), 0);
    EXPECT_EQ(t.TokenStart(0), 0);
    EXPECT_EQ(t.CurrentKind(), tkEnd);
    t.Next();
    EXPECT_EQ(t.Index, 0);
    t.Prev();
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.CurrentText(), "");
    EXPECT_EQ(t.LineOfPosition(0), 1);
    EXPECT_EQ(t.LineOfPosition(1), -1);
    EXPECT_EQ(t.GetLine(), 1);
}

TEST(TTokenizer, NullTextReadsAsEmpty) {
    ListTokenizer t({});
    t.SetText(nullptr, 0);
    EXPECT_EQ(t.LastIndex(), 0);
    EXPECT_EQ(t.CurrentKind(), tkEnd);
}

TEST(TTokenizer, StartValues) {
    TTokenizer t;
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.LastVisited, -1);
    EXPECT_TRUE(t.Forward);
    EXPECT_EQ(t.Line, 1);
    EXPECT_TRUE(t.HookKinds.Empty());
    EXPECT_TRUE(t.SkipKinds.Empty());
    // Nothing tokenized: the cursor reads the end.
    EXPECT_EQ(t.CurrentKind(), tkEnd);
    EXPECT_EQ(t.LineOfPosition(0), -1);
    TTokenizerClass cls = TTokenizer::Create;
    EXPECT_NE(cls(), nullptr);
}

// "a", CR LF, "b": the documented example.
TEST(TTokenizer, NextAndPrevCountTheLineBreakOnce) {
    const char text[] = "a\r\nb";
    ListTokenizer t({{0, 10}, {1, tkLineBreak}, {3, 10}});
    t.SetText(text, 4);
    EXPECT_EQ(t.TokenStart(1), 1);
    EXPECT_EQ(t.TokenText(1), "\r\n");
    EXPECT_EQ(t.TokenStart(3), 4);
    EXPECT_EQ(t.TokenText(3), "");
    t.Next();
    EXPECT_EQ(t.Index, 2);
    EXPECT_EQ(t.GetLine(), 2);
    EXPECT_EQ(t.CurrentText(), "b");
    // Visiting the same token again changes nothing.
    t.CurrentKind();
    t.CurrentKind();
    EXPECT_EQ(t.GetLine(), 2);
    t.Prev();
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.GetLine(), 1);
    EXPECT_FALSE(t.Forward);
    t.Next();
    t.Next();
    EXPECT_EQ(t.Index, 3);
    EXPECT_EQ(t.CurrentKind(), tkEnd);
    t.Next();
    EXPECT_EQ(t.Index, 3);
    EXPECT_EQ(t.GetLine(), 2);
}

TEST(TTokenizer, PrevStaysOnTokenZeroEvenWhenItIsSkipped) {
    const char text[] = " \na";
    ListTokenizer t({{0, tkBlanks}, {1, tkLineBreak}, {2, 10}});
    t.SetText(text, 3);
    t.Next();
    EXPECT_EQ(t.Index, 2);
    t.Prev();
    EXPECT_EQ(t.Index, 0);
    EXPECT_EQ(t.CurrentKind(), tkBlanks);
    EXPECT_EQ(t.GetLine(), 1);
}

TEST(TTokenizer, VisitClampsToTheEndToken) {
    const char text[] = "ab";
    ListTokenizer t({{0, 10}, {1, 11}});
    t.SetText(text, 2);
    EXPECT_EQ(t.Visit(2), tkEnd);
    EXPECT_EQ(t.Visit(100), tkEnd);
    EXPECT_EQ(t.LastVisited, 2);
    EXPECT_EQ(t.Visit(1), 11);
    EXPECT_EQ(t.TokenText(100), "");
    EXPECT_EQ(t.TokenText(-1), "");
}

TEST(TTokenizer, HookAndNextOverComments) {
    // a {c} LF b   (kind 50 is the comment)
    const char text[] = "a{c}\nb";
    ListTokenizer t({{0, 10}, {1, 50}, {4, tkLineBreak}, {5, 10}});
    t.SetText(text, 6);
    t.NextOverComments();
    EXPECT_EQ(t.Index, 2) << "stops on the line break";
    ASSERT_EQ(t.Hooked.size(), 1u);
    EXPECT_EQ(t.Hooked[0], std::make_pair(2, 50)) << "start + 1 and kind";
    EXPECT_EQ(t.GetLine(), 2);
    t.NextOverComments();
    EXPECT_EQ(t.Index, 3);
    EXPECT_EQ(t.GetLine(), 2);
}

TEST(TTokenizer, StepForwardVisitsNothing) {
    const char text[] = "a\nb";
    ListTokenizer t({{0, 10}, {1, tkLineBreak}, {2, 10}});
    t.SetText(text, 3);
    t.StepForward();
    EXPECT_EQ(t.Index, 1);
    EXPECT_EQ(t.GetLine(), 1);
    EXPECT_EQ(t.CurrentKind(), tkLineBreak);
    EXPECT_EQ(t.GetLine(), 2);
    t.StepForward();
    t.StepForward();
    t.StepForward();
    EXPECT_EQ(t.Index, 3) << "never past the end token";
}

TEST(TTokenizer, SetIndexKeepsLineAndTheCursorCanBeRestored) {
    const char text[] = "a\nb\nc";
    ListTokenizer t({{0, 10}, {1, tkLineBreak}, {2, 10}, {3, tkLineBreak}, {4, 10}});
    t.SetText(text, 5);
    t.Next();
    const int32_t index = t.Index, visited = t.LastVisited, line = t.GetLine();
    t.Next();
    EXPECT_EQ(t.GetLine(), 3);
    t.SetIndex(index);
    EXPECT_EQ(t.GetLine(), 3);
    t.LastVisited = visited;
    t.SetLine(line);
    t.Next();
    EXPECT_EQ(t.Index, 4);
    EXPECT_EQ(t.GetLine(), 3);
}

// Line breaks counted the LineOfPosition way: LF, or CR not followed by LF.
TEST(TTokenizer, LineOfPositionAndCursorAgreeOnEveryLineEnd) {
    struct Case {
        const char* text;
        std::vector<std::pair<int32_t, int32_t>> tokens;
        int32_t lineOfB;
    };
    const std::vector<Case> cases = {
        {"a\r\nb", {{0, 10}, {1, tkLineBreak}, {3, 10}}, 2},
        {"a\nb", {{0, 10}, {1, tkLineBreak}, {2, 10}}, 2},
        {"a\rb", {{0, 10}, {1, tkLineBreak}, {2, 10}}, 2},
        {"a\n\rb", {{0, 10}, {1, tkLineBreak}, {3, 10}}, 3},
        {"a\n\r\nb", {{0, 10}, {1, tkLineBreak}, {3, tkLineBreak}, {4, 10}}, 3},
        {"a\r\rb", {{0, 10}, {1, tkLineBreak}, {2, tkLineBreak}, {3, 10}}, 3},
        {"a\n\nb", {{0, 10}, {1, tkLineBreak}, {2, tkLineBreak}, {3, 10}}, 3},
        {"a{\r\n\r}b", {{0, 10}, {1, 50}, {6, 10}}, 3},
        {"a{\n\n\r}b", {{0, 10}, {1, 50}, {6, 10}}, 4},
        {"a{\r}\nb", {{0, 10}, {1, 50}, {4, tkLineBreak}, {5, 10}}, 3},
        // A CR ending a token and an LF starting the next are one break.
        {"a{\r\nb", {{0, 10}, {1, 50}, {3, tkLineBreak}, {4, 10}}, 2},
        {"a\"\r\"\nb", {{0, 10}, {1, 51}, {4, tkLineBreak}, {5, 10}}, 3},
        {"a\"\r\n\"b", {{0, 10}, {1, 51}, {5, 10}}, 2},
    };
    for (const Case& c : cases) {
        ListTokenizer t(c.tokens);
        const int32_t length = static_cast<int32_t>(std::char_traits<char>::length(c.text));
        t.SetText(c.text, length);
        const int32_t b = t.LastIndex() - 1;
        EXPECT_EQ(t.LineOfToken(b), c.lineOfB) << c.text;
        while (t.Index < b) t.Next();
        EXPECT_EQ(t.Index, b) << c.text;
        EXPECT_EQ(t.GetLine(), c.lineOfB) << c.text;
        while (t.Index > 0) t.Prev();
        EXPECT_EQ(t.GetLine(), 1) << c.text;
        ListTokenizer fresh(c.tokens);
        fresh.SetText(c.text, length);
        EXPECT_EQ(mirvane::check::CursorLineFault(fresh), "") << c.text;
    }
}

// Long tokens count their breaks in wide steps: every line end wherever it
// falls, and a CR at the token's very end by what follows it.
TEST(TTokenizer, LongTokensCountEveryLineEnd) {
    for (int32_t pad = 0; pad < 40; ++pad) {
        std::string text = "a{";
        int32_t breaks = 0;
        for (int32_t i = 0; i < 50; ++i) {
            text.append(static_cast<size_t>((i * 7 + pad) % 5 + 1), 'x');  // ends never touch
            const char* ends[] = {"\r\n", "\n", "\r", "\n\r", "\r\r"};
            const int32_t counts[] = {1, 1, 1, 2, 2};
            text += ends[i % 5];
            breaks += counts[i % 5];
        }
        // The comment ends in a CR that the next token's LF makes one break
        // with: the LF token counts it, the comment does not.
        text += "}\r";
        const int32_t lf = static_cast<int32_t>(text.size());
        text += "\nb";
        ListTokenizer t({{0, 10}, {1, 50}, {lf, tkLineBreak}, {lf + 1, 10}});
        t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(t.TokenLineBreaks(1), breaks) << pad;
        EXPECT_EQ(t.LineOfToken(3), breaks + 2) << pad;
        while (t.Index < 3) t.Next();
        EXPECT_EQ(t.GetLine(), breaks + 2) << pad;
        while (t.Index > 0) t.Prev();
        EXPECT_EQ(t.GetLine(), 1) << pad;
    }
}

// Counted in steps of thirty-two bytes where the processor has them or
// byte by byte, the breaks before every position of a text are each LF and
// each CR with no LF behind it, wherever a step ends (a CR as a step's
// last byte with its LF the next step's first included).
TEST(TTokenizer, LineBreaksAgreeInWideStepsAndByteByByte) {
    std::mt19937 rng(5);
    for (int round = 0; round < 120; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 700);
        // Mostly letters, with runs of line ends of every kind; every
        // thirty-second byte a CR now and then.
        for (int i = 0; i < length; ++i) {
            const unsigned r = rng() % 16;
            text += (i % 32 == 31 && r < 8) ? '\r' : r < 10 ? 'x' : r < 12 ? '\n' : r < 14 ? '\r' : ' ';
        }
        ListTokenizer t({{0, 10}});
        t.SetText(text.c_str(), static_cast<int32_t>(text.size()));
        int32_t breaks = 0;
        for (int32_t at = 0; at <= length; ++at) {
            for (bool wide : {true, false}) {
                mirvane::source::UseWidePlainSteps(wide);
                ASSERT_EQ(t.LineOfPosition(at), 1 + breaks) << "round " << round << " at " << at << " wide " << wide;
            }
            if (at < length)
                breaks += text[static_cast<size_t>(at)] == '\n' ||
                          (text[static_cast<size_t>(at)] == '\r' && (at + 1 == length || text[static_cast<size_t>(at) + 1] != '\n'));
        }
    }
    mirvane::source::UseWidePlainSteps(true);
}

TEST(TTokenizer, LineOfPositionAndIndexOfPositionBounds) {
    const char text[] = "ab\ncd";
    ListTokenizer t({{0, 10}, {2, tkLineBreak}, {3, 10}});
    t.SetText(text, 5);
    EXPECT_EQ(t.LineOfPosition(-1), -1);
    EXPECT_EQ(t.LineOfPosition(0), 1);
    EXPECT_EQ(t.LineOfPosition(2), 1);
    EXPECT_EQ(t.LineOfPosition(3), 2);
    EXPECT_EQ(t.LineOfPosition(5), 2);
    EXPECT_EQ(t.LineOfPosition(6), -1);
    EXPECT_EQ(t.IndexOfPosition(-1), -1);
    EXPECT_EQ(t.IndexOfPosition(0), 0);
    EXPECT_EQ(t.IndexOfPosition(1), 0);
    EXPECT_EQ(t.IndexOfPosition(4), 2);
    EXPECT_EQ(t.IndexOfPosition(5), 3);
    EXPECT_EQ(t.IndexOfPosition(6), -1);
    EXPECT_EQ(t.LineBreaks(0, 5), 1);
    EXPECT_EQ(t.TokenLineBreaks(1), 1);
    EXPECT_EQ(t.TokenLineBreaks(3), 0);
}

}  // namespace

// A line comment of any length ends at its first line break, found in wide
// steps wherever it falls, or runs to the end of the text; both languages.
TEST(TTokenizer, LineCommentsEndAtTheirFirstBreak) {
    struct Language {
        std::unique_ptr<TTokenizer> (*Create)();
        int32_t CommentKind;
    };
    for (const Language& language : {Language{&TPascalTokenizer::Create, pasLineComment},
                                     Language{&TCPPTokenizer::Create, cppLineComment}}) {
        for (size_t length = 0; length < 40; ++length) {
            // The break the comment keeps, and what follows it.
            for (const auto& [kept, rest] : std::vector<std::pair<std::string, std::string>>{
                     {"\n", "y"}, {"\r\n", "y"}, {"\r", "y"}, {"\n", "\ry"}, {"", ""}}) {
                const std::string comment = "// " + std::string(length, '/') + "{ c } \t" + kept;
                // Bytes behind, so that a step finds the break itself.
                const std::string text = "x " + comment + rest + std::string(rest.empty() ? 0 : 20, ' ');
                SCOPED_TRACE(testing::PrintToString(text));
                std::unique_ptr<TTokenizer> t = language.Create();
                t->SetText(text.c_str(), static_cast<int32_t>(text.size()));
                ASSERT_GE(t->LastIndex(), 3);
                EXPECT_EQ(t->TokenKind(2), language.CommentKind);
                EXPECT_EQ(t->TokenText(2), comment);
            }
        }
    }
}
