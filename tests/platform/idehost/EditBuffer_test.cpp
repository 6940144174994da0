/*
 * Pins down how the edit buffer turns tabbed edit columns into character indexes and offsets, and
 * how text changes pass through the writer, the undo steps and the cursor. Lines and edit columns
 * count from 1, character indexes and offsets from 0. The position tests use free functions on
 * plain strings, while the later ones drive a whole buffer, whose cursor is set first because
 * inserting and deleting work from it.
 */
#include "idehost/EditBuffer.h"

#include <gtest/gtest.h>

namespace mirvane::idehost {
namespace {

TEST(EditBufferLines, EveryLineBreakKindEndsOneLine) {
    // Each pair holds a line's start and its end without the break. The CR LF takes offsets 1 and
    // 2, so the second line starts at 3; the lone CR at 8 ends the third.
    auto lines = LinesOf("a\r\nbb\ncc\rd");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], std::make_pair(0, 1));
    EXPECT_EQ(lines[1], std::make_pair(3, 5));
    EXPECT_EQ(lines[2], std::make_pair(6, 8));
    EXPECT_EQ(lines[3], std::make_pair(9, 10));
    // Empty text still has one line, and a break at the very end opens one more, empty line.
    EXPECT_EQ(LinesOf("").size(), 1u);
    EXPECT_EQ(LinesOf("x\n").size(), 2u);
}

struct TabCase {
    const char* Line;
    int Col;        // edit column
    int CharIndex;  // expected index
    // Differs from Col when the column lies inside a tab: column 5 of "\tx" gives index 0, which
    // converts back to column 1.
    int BackCol;    // the index converted back
};

class EditBufferTabs : public ::testing::TestWithParam<TabCase> {};

TEST_P(EditBufferTabs, EditColumnAndCharacterIndexFollowTheTabRule) {
    const TabCase& c = GetParam();
    // The tested line is the second one, so a conversion that forgets the line's start offset
    // fails.
    std::string text = std::string("first\r\n") + c.Line + "\r\nlast";
    TCharPos cp = EditToCharPos(text, TEditPos{static_cast<int16_t>(c.Col), 2});
    EXPECT_EQ(cp.CharIndex, c.CharIndex);
    EXPECT_EQ(cp.Line, 2);
    EXPECT_EQ(CharToEditPos(text, cp).Col, c.BackCol);
}

// In "ab" the end is column 3, index 2; column 6 is three further, hence index 5.
INSTANTIATE_TEST_SUITE_P(Cases, EditBufferTabs,
                         ::testing::Values(TabCase{"abc", 1, 0, 1}, TabCase{"abc", 3, 2, 3},
                                           // A tab at column 1 ends at column 9.
                                           TabCase{"\tx", 1, 0, 1}, TabCase{"\tx", 5, 0, 1},
                                           TabCase{"\tx", 9, 1, 9}, TabCase{"\tx", 10, 2, 10},
                                           // A tab after three characters also ends at 9.
                                           TabCase{"abc\tx", 4, 3, 4}, TabCase{"abc\tx", 9, 4, 9},
                                           // Two tabs: 1 -> 9 -> 17.
                                           TabCase{"\t\ty", 17, 2, 17},
                                           // Past the line's end by the same distance.
                                           TabCase{"ab", 6, 5, 6}, TabCase{"", 1, 0, 1}));

TEST(EditBufferOffsets, CharacterPositionsAndOffsetsMeetAtLineEnds) {
    std::string text = "ab\r\ncd\nef";
    EXPECT_EQ(CharPosToOffset(text, TCharPos{0, 1}), 0);
    EXPECT_EQ(CharPosToOffset(text, TCharPos{1, 2}), 5);
    // An index past the line's end gives the line's end (its break).
    EXPECT_EQ(CharPosToOffset(text, TCharPos{9, 1}), 2);
    EXPECT_EQ(CharPosToOffset(text, TCharPos{0, 3}), 7);
    // Lines outside the text clamp.
    EXPECT_EQ(CharPosToOffset(text, TCharPos{0, 99}), 7);
    TCharPos p = OffsetToCharPos(text, 5);
    EXPECT_EQ(p.Line, 2);
    EXPECT_EQ(p.CharIndex, 1);
    // Inside the CR LF pair: the end of line 1.
    p = OffsetToCharPos(text, 3);
    EXPECT_EQ(p.Line, 1);
    EXPECT_EQ(p.CharIndex, 2);
    // Offset 9 is the text's length, which is still a valid position: just after the last
    // character.
    p = OffsetToCharPos(text, 9);
    EXPECT_EQ(p.Line, 3);
    EXPECT_EQ(p.CharIndex, 2);
}

TEST(EditBufferWriter, CopiesForwardInOriginalOffsetsAndCountsPositionInTheNewText) {
    WriterState w("0123456789");
    EXPECT_TRUE(w.CopyTo(2));
    w.Insert("ab");
    EXPECT_EQ(w.Position(), 4);
    // Copies the original characters 2 to 4, so the position goes from 4 to 7 although the
    // original point is only 5.
    EXPECT_TRUE(w.CopyTo(5));  // original offset, not the new text's
    EXPECT_EQ(w.Position(), 7);
    w.Insert("X");
    // Finish appends what was not copied yet, here "56789".
    EXPECT_EQ(w.Finish(), "01ab234X56789");
}

struct BadCopy {
    int First;
    int Then;
};

class EditBufferWriterRefuses : public ::testing::TestWithParam<BadCopy> {};

TEST_P(EditBufferWriterRefuses, ABackwardOrPastEndCopyAnswersFalseAndKeepsThePoint) {
    WriterState w("0123456789");
    // The first copy must succeed; 10 is allowed in the last case because it equals the text's
    // length.
    ASSERT_TRUE(w.CopyTo(GetParam().First));
    EXPECT_FALSE(w.CopyTo(GetParam().Then));
    EXPECT_EQ(w.OriginalPoint(), GetParam().First);
    EXPECT_EQ(w.Position(), GetParam().First);
    // The full original comes out, so the refused copy wrote nothing and the writer stays usable.
    EXPECT_EQ(w.Finish(), "0123456789");
}

INSTANTIATE_TEST_SUITE_P(Cases, EditBufferWriterRefuses,
                         ::testing::Values(BadCopy{5, 4}, BadCopy{5, -1}, BadCopy{0, 11}, BadCopy{10, 12}));

TEST(EditBufferUndo, EachChangeIsOneStepAndUndoRestoresTextAndCursor) {
    EditBuffer b("x.cpp", "hello\r\nworld");
    b.SetCursor(TEditPos{3, 2});
    b.InsertAtCursor("ZZ");
    EXPECT_EQ(b.Text(), "hello\r\nwoZZrld");
    EXPECT_EQ(b.Cursor().Col, 5);
    EXPECT_TRUE(b.Modified());
    // Change replaces the whole text, yet counts as a single step like the insertion before it.
    b.Change("other");
    EXPECT_EQ(b.UndoCount(), 2);
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), "hello\r\nwoZZrld");
    ASSERT_TRUE(b.Undo());
    EXPECT_EQ(b.Text(), "hello\r\nworld");
    EXPECT_EQ(b.Cursor().Col, 3);
    EXPECT_FALSE(b.Undo());
    b.Change(b.Text());
    EXPECT_EQ(b.UndoCount(), 0) << "an unchanged text is no step";
}

TEST(EditBufferTyping, BackspaceTakesACrLfPairAndTypingPastTheEndFillsBlanks) {
    EditBuffer b("x.cpp", "ab\r\ncd");
    b.SetCursor(TEditPos{1, 2});
    ASSERT_TRUE(b.DeleteBeforeCursor());
    // Both break characters go in one step, and the cursor lands where the lines joined, after
    // "ab".
    EXPECT_EQ(b.Text(), "abcd");
    EXPECT_EQ(b.Cursor().Line, 1);
    EXPECT_EQ(b.Cursor().Col, 3);
    // The four characters end at column 5, so columns 5 and 6 are filled with blanks and "!" lands
    // in column 7.
    b.SetCursor(TEditPos{7, 1});
    b.InsertAtCursor("!");
    EXPECT_EQ(b.Text(), "abcd  !");
    b.SetCursor(TEditPos{1, 1});
    ASSERT_TRUE(b.DeleteAfterCursor());
    EXPECT_EQ(b.Text(), "bcd  !");
    EXPECT_FALSE(EditBuffer("y", "").DeleteBeforeCursor());
}

TEST(EditBufferView, CursorStaysInsideTheTextsLines) {
    EditBuffer b("x.cpp", "one\ntwo");
    b.SetCursor(TEditPos{0, 40});
    EXPECT_EQ(b.Cursor().Line, 2);
    EXPECT_EQ(b.Cursor().Col, 1);
    b.SetCursorOffset(6);
    EXPECT_EQ(b.Cursor().Line, 2);
    EXPECT_EQ(b.Cursor().Col, 3);
    EXPECT_EQ(b.CursorOffset(), 6);
}

}  // namespace
}  // namespace mirvane::idehost
