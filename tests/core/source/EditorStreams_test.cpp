/*
 * Drives the functions and stream classes that read, write, scan and navigate source text against
 * a simulated IDE whose buffers can be inspected directly. A test typically writes a file to a
 * temporary folder, opens it or types into its buffer, calls the function, then compares buffer
 * text, disk bytes or undo count, so a change that lands in the wrong place shows up. The
 * functions reach the IDE through the shared ToolServices pointer and two replaceable hooks, which
 * a test that changes them has to put back. Offsets count from 0, lines and columns from 1, and -1
 * means no answer.
 */
#include "core/source/EditorStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/model/FilesList.h"
#include "idehost/IdeHost.h"
#include "support/HostFixture.h"
#include "support/InterfaceTracker.h"
#include "support/TempDir.h"

using mirvane::InterfacePtr;
using mirvane::test::HostFixture;
using mirvane::test::InterfaceTracker;
using mirvane::test::TempDir;

namespace {

// The streams on the simulated IDE, with files of a folder of their own.
class EditorStreamsTest : public ::testing::Test {
protected:
    // The host is built here rather than with the members so that TearDown can destroy it while
    // the tracker is still alive to count.
    void SetUp() override { host.emplace(); }
    void TearDown() override {
        // The order matters: the interface pointers local to a test are gone by now, and the host
        // has to let go of its own before the tracker looks for leftovers. Checking first could
        // report what the host still holds as leaks.
        host.reset();
        tracker.ExpectClean();
    }

    mirvane::idehost::TIdeHost& ide() { return host->Host(); }
    // The file has to be open, as the buffer is dereferenced without a check.
    int UndoCount(const std::string& FileName) { return ide().Buffer(FileName)->UndoCount(); }
    // Typing into an open buffer at an offset: one undo step.
    void TypeText(const std::string& FileName, size_t Offset, const std::string& Text) {
        auto buffer = ide().Buffer(FileName);
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_TRUE(buffer);
        std::string text = buffer->Text();
        // Offset may equal the length, which appends, but must not exceed it, or
        // std::string::insert throws. The edited copy then replaces the whole buffer in a single
        // Change, which is why typing counts as one undo step.
        text.insert(Offset, Text);
        buffer->Change(text);
    }
    // The file on view with the cursor and the top line there.
    void ShowAt(const std::string& FileName, TEditPos Cursor, TEditPos Top = {1, 1}) {
        // The file has to be on view before the cursor functions are called, since they take no
        // file name and ask the IDE for the current one. Columns are screen columns, so a tab
        // takes up as many as it fills.
        ASSERT_TRUE(ide().ShowFile(FileName));
        ide().Buffer(FileName)->SetCursor(Cursor);
        ide().Buffer(FileName)->SetTop(Top);
    }

    InterfaceTracker tracker;  // first: it sees every interface made after it
    TempDir dir;
    std::optional<HostFixture> host;
};

TEST_F(EditorStreamsTest, TextComesFromTheBufferWhenOpenElseFromTheDisk) {
    std::string file = dir.write("Unit1.cpp", "int a;\r\n");
    EXPECT_EQ(GetFileText(file), "int a;\r\n");
    // Reading a closed file must not open it as a side effect.
    EXPECT_FALSE(ide().IsFileOpen(file));

    ASSERT_TRUE(ide().OpenFile(file));
    // The typed line ends in a bare LF although the file uses CR LF, so the comparison below also
    // shows that breaks come through unconverted. The disk keeps the old bytes, which proves that
    // the text came from the buffer.
    TypeText(file, 0, "// typed\n");
    std::string text = GetFileText(file);
    EXPECT_EQ(text, "// typed\nint a;\r\n");
    EXPECT_EQ(text.c_str()[text.size()], '\0');
    EXPECT_EQ(GetEditorBufferText(file), text);
    EXPECT_EQ(mirvane::test::ReadFileBytes(file), "int a;\r\n");
    EXPECT_TRUE(IsBufferModified(file));
}

TEST_F(EditorStreamsTest, EmptyAndMissingFiles) {
    std::string empty = dir.write("Empty.cpp", "");
    EXPECT_EQ(GetFileText(empty), "");
    ASSERT_TRUE(ide().OpenFile(empty));
    EXPECT_EQ(GetFileText(empty), "");
    // The two readers differ on a missing file: GetFileText falls back to the disk and throws when
    // it can't open it, while GetEditorBufferText gives an empty text. A caller of the second
    // can't tell a missing file from an empty one.
    EXPECT_THROW(GetFileText(dir.file("Missing.cpp")), EFOpenError);
    EXPECT_EQ(GetEditorBufferText(dir.file("Missing.cpp")), "");
    TMemoryStream stream;
    EXPECT_EQ(StreamText(&stream), "");
}

// The final stream position depends on the source of the text. From disk, the copy starts at
// position 2, after "xy", and the position goes back to 2, ready for reading "abc". From an open
// buffer the position stays behind the four characters copied, so a caller that wants to read them
// has to rewind.
TEST_F(EditorStreamsTest, CopyFileTextLeavesTheDiskCopyAtItsStartAndTheBufferCopyAfterIt) {
    std::string file = dir.write("Unit1.cpp", "abc");
    TStringStream stream("xy");
    stream.SetPosition(2);
    CopyFileTextToStream(file, &stream);
    EXPECT_EQ(stream.DataString(), "xyabc");
    EXPECT_EQ(stream.Position(), 2);

    ASSERT_TRUE(ide().OpenFile(file));
    TypeText(file, 3, "d");
    TStringStream open;
    CopyFileTextToStream(file, &open);
    EXPECT_EQ(open.DataString(), "abcd");
    EXPECT_EQ(open.Position(), 4);
}

TEST_F(EditorStreamsTest, LongBuffersAreReadWhole) {
    // Three runs of 4096 characters plus a four-character tail, 12292 in all, so a read that stops
    // after one block or drops a short last one gives a different text. The disk file stays empty,
    // so the text can only come from the buffer.
    std::string big(4096 * 3, 'x');
    big += "tail";
    std::string file = dir.write("Big.cpp", "");
    ASSERT_TRUE(ide().OpenFile(file));
    TypeText(file, 0, big);
    EXPECT_EQ(GetFileText(file), big);
}

TEST_F(EditorStreamsTest, AnInsertThatTheIdeRefusesAnswersFalseAndWritesNothing) {
    std::string file = dir.write("Held.cpp", "a\r\n");
    ASSERT_TRUE(ide().OpenFile(file));
    // A second writer on the same buffer is refused while one is open.
    mirvane::InterfacePtr<TIModuleInterface> module(ToolServices->GetModuleInterface(file));
    ASSERT_TRUE(module);
    mirvane::InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    // This writer stays alive on purpose. InsertTextAt needs one of its own on the same buffer, so
    // it has to answer false until held is released; the same call then succeeds, which shows that
    // the refusal left nothing locked.
    mirvane::InterfacePtr<TIEditWriter> held(editor->CreateUndoableWriter());
    ASSERT_TRUE(held);
    EXPECT_FALSE(InsertTextAt(file, "x", 0));
    held.reset();
    EXPECT_EQ(ide().BufferText(file), "a\r\n");
    EXPECT_TRUE(InsertTextAt(file, "x", 0));
    EXPECT_EQ(ide().BufferText(file), "xa\r\n");
}

TEST_F(EditorStreamsTest, InsertIsOneUndoStepAndAStaleOffsetInsertsNothing) {
    std::string file = dir.write("Unit1.cpp", "void f();\r\n");
    // The text "void f();" and its CR LF take 11 characters, so offset 11 is the very end and
    // still valid. Offset 500 lies beyond it and must change neither the text nor the undo count.
    EXPECT_TRUE(InsertTextAt(file, "int x;\r\n", 11));  // opens the file
    ASSERT_TRUE(ide().IsFileOpen(file));
    EXPECT_EQ(ide().BufferText(file), "void f();\r\nint x;\r\n");
    EXPECT_EQ(UndoCount(file), 1);

    EXPECT_FALSE(InsertTextAt(file, "lost", 500));
    EXPECT_EQ(ide().BufferText(file), "void f();\r\nint x;\r\n");
    EXPECT_EQ(UndoCount(file), 1);

    ASSERT_TRUE(ide().Undo(file));
    EXPECT_EQ(ide().BufferText(file), "void f();\r\n");
    // Neither the insert nor the undo saves anything: the disk still holds the first text.
    EXPECT_EQ(mirvane::test::ReadFileBytes(file), "void f();\r\n");
}

TEST_F(EditorStreamsTest, WriterCopiesInOriginalOffsetsAndCountsPositionsInTheNewText) {
    std::string file = dir.write("Unit1.cpp", "0123456789");
    {
        // The inner block matters: the writer hands its text to the buffer when it is destroyed,
        // so the result can only be checked after the closing brace. Passing true opens the file,
        // which the test hasn't done itself.
        TEditorWriteStream writer(file, true);
        ASSERT_TRUE(writer.Writer);
        // CopyTo takes offsets of the old text, Position counts the new one. Copying to 2 gives
        // "01" and "ab" makes 4; copying on to 5 adds "234" for 7, and "cd" makes 9. The remaining
        // "56789" follows when the writer goes away.
        EXPECT_TRUE(writer.CopyTo(2));
        EXPECT_TRUE(writer.Insert("ab"));
        EXPECT_EQ(writer.Position(), 4);
        // A refused copy must leave the writer usable and its position unchanged, so that the
        // later steps still line up.
        EXPECT_FALSE(writer.CopyTo(1));   // backward
        EXPECT_FALSE(writer.CopyTo(11));  // past the end
        EXPECT_EQ(writer.Position(), 4);
        EXPECT_TRUE(writer.CopyTo(5));
        EXPECT_TRUE(writer.Insert("cd"));
        EXPECT_EQ(writer.Position(), 9);
        EXPECT_EQ(ide().BufferText(file), "0123456789");  // written at the end of the step
    }
    EXPECT_EQ(ide().BufferText(file), "01ab234cd56789");
    EXPECT_EQ(UndoCount(file), 1);
    ASSERT_TRUE(ide().Undo(file));
    EXPECT_EQ(ide().BufferText(file), "0123456789");
}

TEST_F(EditorStreamsTest, StreamsWithoutAnIdeObjectDoNothing) {
    std::string file = dir.write("Unit1.cpp", "abc");
    // With false the file isn't opened, so the writer has nothing to write to. Its methods then
    // answer false or -1, and the reader gives 0 characters, so callers can use either stream
    // without testing it first.
    TEditorWriteStream writer(file, false);  // not open: no module
    EXPECT_FALSE(writer.Writer);
    EXPECT_FALSE(writer.CopyTo(0));
    EXPECT_FALSE(writer.Insert("x"));
    EXPECT_EQ(writer.Position(), -1);
    TEditorReadStream reader(file, false);
    std::string text;
    EXPECT_EQ(reader.Read(text, 10), 0);
    EXPECT_EQ(text, "");
}

TEST_F(EditorStreamsTest, WithoutToolServicesEverythingGivesUpQuietly) {
    std::string file = dir.write("Unit1.cpp", "ab\r\ncd");
    // The pointer is shared by the functions under test, so it is put back on the last line,
    // before TearDown destroys the host.
    ToolServices = nullptr;
    EXPECT_EQ(GetLineOfOffset(file, 3), -1);
    EXPECT_EQ(GetOffsetOfLine(file, 2), -1);
    EXPECT_EQ(GetLineStartOffset(file, 4), -1);
    // Without an IDE to ask, a buffer counts as modified. That is the cautious answer:
    // EnsureFileOpen, for one, reloads only a buffer that is unchanged.
    EXPECT_TRUE(IsBufferModified(file));
    EXPECT_FALSE(OpenFileInIde(file));
    EXPECT_EQ(GetCurrentEditorFile(), "");
    TEditorFileInfo info;
    EXPECT_FALSE(info.Fill());
    EXPECT_FALSE(InsertTextAt(file, "x", 0));
    EXPECT_EQ(GetFileText(file), "ab\r\ncd");  // the disk's text
    ToolServices = ide().ToolServices();
}

// One style of line break, run through the same expectations as the others. Name becomes the
// suffix of the test's name, so it may hold only letters and digits.
struct LineCase {
    const char* Name;
    const char* Text;  // three lines "ab", "cd" and an empty last one
    int32_t Break;     // characters of one break
};

class LineBreaks : public EditorStreamsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineBreaks, LinesAndOffsetsCountEachBreakOnce) {
    const LineCase& c = GetParam();
    std::string file = dir.write("Lines.cpp", "");
    ASSERT_TRUE(ide().OpenFile(file));
    TypeText(file, 0, c.Text);
    // The offset of "cd" and the full length are derived from the width of a break. CR LF gives 4
    // and 8; LF or CR alone gives 3 and 6.
    int32_t line2 = 2 + c.Break, length = static_cast<int32_t>(std::string(c.Text).size());

    EXPECT_EQ(GetLineOfOffset(file, 0), 1);
    EXPECT_EQ(GetLineOfOffset(file, 1), 1);
    EXPECT_EQ(GetLineOfOffset(file, 2), 2);  // on the break: the next line
    // For CR LF this is the LF at offset 3, the second half of the break. It must not count as a
    // further line, or the answer would be 3.
    EXPECT_EQ(GetLineOfOffset(file, line2 - 1), 2);
    EXPECT_EQ(GetLineOfOffset(file, line2 + 1), 2);
    // The end of the text is a valid offset and lies on the empty third line; one past it is not.
    EXPECT_EQ(GetLineOfOffset(file, length), 3);
    EXPECT_EQ(GetLineOfOffset(file, length + 1), -1);

    EXPECT_EQ(GetOffsetOfLine(file, 0), 0);
    EXPECT_EQ(GetOffsetOfLine(file, 1), 0);
    EXPECT_EQ(GetOffsetOfLine(file, 2), line2);
    EXPECT_EQ(GetOffsetOfLine(file, 3), length);
    EXPECT_EQ(GetOffsetOfLine(file, 4), -1);

    // The start of a line is found from the break before it. The first line has none, so the
    // answer is -1 and not 0, and callers have to allow for that.
    EXPECT_EQ(GetLineStartOffset(file, 1), -1);
    EXPECT_EQ(GetLineStartOffset(file, line2), line2);
    EXPECT_EQ(GetLineStartOffset(file, line2 + 1), line2);

    // GetCursorLine takes a line number but no file, so the file has to be on view.
    ASSERT_TRUE(ide().ShowFile(file));
    std::string text;
    EXPECT_TRUE(GetCursorLine(2, text));
    EXPECT_EQ(text, "cd");
    EXPECT_TRUE(GetCursorLine(1, text));
    EXPECT_EQ(text, "ab");
}

INSTANTIATE_TEST_SUITE_P(EditorStreams, LineBreaks,
                         ::testing::Values(LineCase{"CRLF", "ab\r\ncd\r\n", 2},
                                           LineCase{"LF", "ab\ncd\n", 1},
                                           LineCase{"CR", "ab\rcd\r", 1}),
                         [](const ::testing::TestParamInfo<LineCase>& Info) { return std::string(Info.param.Name); });

TEST_F(EditorStreamsTest, LineScansAcrossBlocksAndFarIntoTheText) {
    std::string text = std::string(20000, 'x') + "\r\nyz\r\n";
    std::string file = dir.write("Long.cpp", text);
    EXPECT_EQ(GetLineOfOffset(file, 20001), 2);  // the LF of the break
    EXPECT_EQ(GetLineOfOffset(file, 20002), 2);
    EXPECT_EQ(GetOffsetOfLine(file, 2), 20002);
    EXPECT_EQ(GetLineStartOffset(file, 20002), 20002);
    EXPECT_EQ(GetLineStartOffset(file, 20003), 20002);
    EXPECT_EQ(GetLineStartOffset(file, 1500), -1);  // the line began too far back

    std::string split = std::string(16383, 'x') + "\r\nb";  // CR last in a block
    std::string file2 = dir.write("Split.cpp", split);
    EXPECT_EQ(GetOffsetOfLine(file2, 2), 16385);
    EXPECT_EQ(GetLineOfOffset(file2, 16384), 2);

    std::string empty = dir.write("Empty.cpp", "");
    EXPECT_EQ(GetLineOfOffset(empty, 0), 1);
    EXPECT_EQ(GetOffsetOfLine(empty, 2), -1);
}

TEST_F(EditorStreamsTest, CursorPositionWordAndInsertAtCursor) {
    std::string file = dir.write("Unit1.cpp", "\tab cd\r\nline2\r\n");
    ASSERT_TRUE(ide().OpenFile(file));
    // The tab fills columns 1 to 8, so "a" is in column 9 and "b" in column 10. Column 10 is
    // therefore character 2 of the line, counted from 0, and offset 2 of the text, where "Z" goes
    // in below.
    ShowAt(file, TEditPos{10, 1}, TEditPos{1, 1});  // the tab fills 1..8

    TEditorFileInfo info;
    ASSERT_TRUE(info.Fill());
    EXPECT_EQ(info.FileName, file);
    EXPECT_EQ(info.CursorColumn, 10);
    EXPECT_EQ(info.CursorLine, 1);
    EXPECT_EQ(info.CharPos.CharIndex, 2);
    EXPECT_EQ(info.Offset, 2);

    std::string word;
    GetWordAtCursor(word);
    EXPECT_EQ(word, "ab");

    InsertTextAtCursor("Z");
    EXPECT_EQ(ide().BufferText(file), "\taZb cd\r\nline2\r\n");

    ShowAt(file, TEditPos{4, 2});
    ASSERT_TRUE(info.Fill());
    // The first line has grown to nine characters with its break, and column 4 adds three, which
    // gives 12. Passing true to InsertTextAtInfo ignores the column and inserts at the line's
    // start, offset 9.
    EXPECT_EQ(info.Offset, 9 + 3);
    InsertTextAtInfo(&info, true, "// ");
    EXPECT_EQ(ide().BufferText(file), "\taZb cd\r\n// line2\r\n");
    EXPECT_EQ(UndoCount(file), 2);
    // A cursor past its line's end still means that line's start, also on
    // an empty line and at the end of the text.
    for (const char* text : {"ab\r\n\r\ncd\r\n", "ab\n\ncd\n", "ab\r\rcd\r", "ab\n\n"}) {
        SCOPED_TRACE(text);
        const std::string other = dir.write("Past.cpp", text);
        ASSERT_TRUE(ide().OpenFile(other));
        ShowAt(other, TEditPos{6, 2});
        TEditorFileInfo past;
        ASSERT_TRUE(past.Fill());
        ASSERT_TRUE(InsertTextAtInfo(&past, true, "X"));
        const std::string t = text;
        const size_t second = t.find_first_of("\r\n") + (t[2] == '\r' && t[3] == '\n' ? 2 : 1);
        EXPECT_EQ(ide().BufferText(other), t.substr(0, second) + "X" + t.substr(second));
        // Each round writes the same file name again, so the old buffer is closed first; otherwise
        // the next round would find the earlier text still open.
        ASSERT_TRUE(ide().CloseFile(other, false));
    }
    ShowAt(file, TEditPos{4, 2});

    // Both numbers go in as wishes and come back as what was done. The cursor's offset is 12, so
    // going back 10 starts at offset 2. The buffer isn't terminated, so its length has to come
    // from count.
    int32_t count = 6, back = 10;
    char buffer[6];
    ASSERT_TRUE(ReadTextAround(&info, buffer, count, back));
    EXPECT_EQ(back, 10);  // from offset 2, ten before the cursor
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("\taZb cd\r\n// line2").substr(2, 6));

    back = 20;
    count = 4;
    ASSERT_TRUE(ReadTextAround(&info, buffer, count, back));
    EXPECT_EQ(back, 12);  // more than the offset: read from 0
    EXPECT_EQ(std::string(buffer, count), "\taZb");
}

TEST_F(EditorStreamsTest, AFailedInsertAtTheCursorGoesToTheMessageHookAlone) {
    std::string file = dir.write("Unit1.cpp", "ab\r\n");
    ASSERT_TRUE(ide().OpenFile(file));
    std::vector<std::string> shown;
    auto previousMessage = SetEditorMessageHook([&](const std::string& Message) { shown.push_back(Message); });
    // A throwing caption hook makes the insert fail while it works out which file is current. The
    // exception must end in one message, not reach the caller.
    auto previousCaption = SetEditWindowCaptionHook([](std::string&) -> bool { throw Exception("no window"); });
    InsertTextAtCursor("x");
    // Put back before the checks, so that the failing hook can't affect later calls.
    SetEditWindowCaptionHook(previousCaption);
    EXPECT_EQ(shown, std::vector<std::string>{"Could not insert string into file!"});
    EXPECT_EQ(ide().BufferText(file), "ab\r\n");

    // Without a hook the failure is still caught.
    SetEditorMessageHook(nullptr);
    SetEditWindowCaptionHook([](std::string&) -> bool { throw Exception("no window"); });
    EXPECT_NO_THROW(InsertTextAtCursor("x"));
    SetEditWindowCaptionHook(previousCaption);
    EXPECT_EQ(shown.size(), 1u);

    // A writer the IDE refuses is a failure too, not a silent no-op.
    SetEditorMessageHook([&](const std::string& Message) { shown.push_back(Message); });
    mirvane::InterfacePtr<TIModuleInterface> module(ToolServices->GetModuleInterface(file));
    ASSERT_TRUE(module);
    mirvane::InterfacePtr<TIEditorInterface> editor(module->GetEditorInterface());
    mirvane::InterfacePtr<TIEditWriter> held(editor->CreateUndoableWriter());
    ASSERT_TRUE(held);
    InsertTextAtCursor("x");
    held.reset();
    // The hook holds a reference to the local shown, so it has to be replaced before this test
    // returns.
    SetEditorMessageHook(previousMessage);
    EXPECT_EQ(shown, (std::vector<std::string>{"Could not insert string into file!", "Could not insert string into file!"}));
    EXPECT_EQ(ide().BufferText(file), "ab\r\n");
}

TEST_F(EditorStreamsTest, GotoEditorPositionSetsCursorAndTop) {
    std::string file = dir.write("Unit1.cpp", "a\r\nb\r\nc\r\n");
    // Column 0 is raised to 1, and a top of -1, -1 means that the cursor's line becomes the top
    // line, hence 1, 3 for both.
    ASSERT_TRUE(GotoEditorPosition(file, TEditPos{0, 3}, TEditPos{-1, -1}));
    EXPECT_EQ(ide().Buffer(file)->Cursor(), (TEditPos{1, 3}));
    EXPECT_EQ(ide().Buffer(file)->Top(), (TEditPos{1, 3}));
    EXPECT_EQ(GetCurrentEditorFile(), file);

    ASSERT_TRUE(GotoEditorPosition(file, TEditPos{2, 2}, TEditPos{1, 1}));
    EXPECT_EQ(ide().Buffer(file)->Cursor(), (TEditPos{2, 2}));
    EXPECT_EQ(ide().Buffer(file)->Top(), (TEditPos{1, 1}));

    // A negative line opens the file but leaves the cursor where it was, and still counts as
    // success. Only a file that can't be opened gives false.
    EXPECT_TRUE(GotoEditorPosition(file, TEditPos{5, -1}, TEditPos{1, 1}));
    EXPECT_EQ(ide().Buffer(file)->Cursor(), (TEditPos{2, 2}));
    EXPECT_FALSE(GotoEditorPosition(dir.file("Missing.cpp"), TEditPos{1, 1}, TEditPos{1, 1}));
}

TEST_F(EditorStreamsTest, HeadersOfAUnitUseItsAuxiliaryEditor) {
    std::string cpp = dir.write("unit1.cpp", "#include \"unit1.h\"\r\n");
    std::string header = dir.write("unit1.h", "class T {};\r\n");
    // Only the path is built here; no file is written under this spelling. Opening it has to lead
    // to unit1.cpp and its module, and the header's editor then reports the lower-case name.
    std::string upperHeader = dir.file("UNIT1.H");
    std::string pas = dir.write("Form1.pas", "unit Form1;\r\n");
    ASSERT_TRUE(OpenFileInIde(upperHeader));
    ASSERT_TRUE(ide().IsFileOpen(cpp));

    InterfacePtr<TIModuleInterface> module(GetModuleOfFile(upperHeader));
    ASSERT_TRUE(module);
    InterfacePtr<TIEditorInterface> editor(GetEditorOfModule(module.get(), upperHeader));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->FileName(), header);
    InterfacePtr<TIEditorInterface> source(GetEditorOfModule(module.get(), cpp));
    EXPECT_EQ(source->FileName(), cpp);

    TypeText(header, 0, "// h\r\n");
    // Text typed under one spelling must be found under the other, or the reader would fall back
    // to stale text.
    EXPECT_EQ(GetFileText(upperHeader), "// h\r\nclass T {};\r\n");

    ASSERT_TRUE(OpenFileInIde(pas));
    InterfacePtr<TIModuleInterface> pasModule(GetModuleOfFile(pas));
    InterfacePtr<TIEditorInterface> pasEditor(GetEditorOfModule(pasModule.get(), pas));
    EXPECT_EQ(pasEditor->FileName(), pas);
}

TEST_F(EditorStreamsTest, TheEditWindowCaptionNamesTheHeaderOnView) {
    std::string cpp = dir.write("Unit1.cpp", "");
    dir.write("Unit1.h", "");
    ASSERT_TRUE(ide().OpenFile(dir.file("Unit1.h")));
    EXPECT_EQ(GetCurrentEditorFile(), cpp);  // the IDE names the source
    std::string caption = " Unit1.h ";
    // The lambda refers to the local caption, so assigning to that variable changes what the next
    // call sees. The blanks around the name are trimmed, letter case is ignored, and the folder
    // comes from the source that the IDE names.
    auto previous = SetEditWindowCaptionHook([&](std::string& Caption) {
        Caption = caption;
        return true;
    });
    EXPECT_EQ(GetCurrentEditorFile(), dir.file("Unit1.h"));
    caption = "UNIT1.CPP";
    EXPECT_EQ(GetCurrentEditorFile(), cpp);
    SetEditWindowCaptionHook(previous);
}

TEST_F(EditorStreamsTest, EnsureFileOpenReloadsOnlyAnUnchangedBuffer) {
    std::string file = dir.write("Unit1.cpp", "old");
    ASSERT_TRUE(EnsureFileOpen(file, true));
    EXPECT_EQ(ide().BufferText(file), "old");
    dir.write("Unit1.cpp", "new");
    ASSERT_TRUE(EnsureFileOpen(file, true));
    EXPECT_EQ(ide().BufferText(file), "new");
    // From here the buffer holds unsaved typing. Reloading "newer" would lose it, so the call
    // succeeds but keeps "typed new".
    TypeText(file, 0, "typed ");
    dir.write("Unit1.cpp", "newer");
    ASSERT_TRUE(EnsureFileOpen(file, true));
    EXPECT_EQ(ide().BufferText(file), "typed new");
}

TEST_F(EditorStreamsTest, AddFilesSkipsFilesTheModelKnowsInAnyFolder) {
    ASSERT_TRUE(ide().OpenProject(host->ProjectFile()));
    TFilesList known;
    // The model knows A.cpp in another folder, and that is enough to skip a.cpp here: folder and
    // letter case don't count. The false below tells that something was skipped, not that nothing
    // was added, since B.cpp still joins the project.
    known.AddFile("/elsewhere/A.cpp");
    TStringList files;
    files.Add(dir.file("a.cpp"));
    files.Add(dir.write("B.cpp", ""));
    EXPECT_FALSE(AddFilesToProject(&files, &known));
    const std::vector<std::string> units = ide().ProjectUnits();
    auto joined = [&](const std::string& Name) {
        // Both sides are expanded, so a unit listed by a relative path compares equal to a full
        // one. Counting rather than searching would also reveal a unit that was added twice.
        return std::count_if(units.begin(), units.end(), [&](const std::string& Unit) {
            return ExpandFileName(Unit) == ExpandFileName(dir.file(Name));
        });
    };
    EXPECT_EQ(joined("B.cpp"), 1);
    EXPECT_EQ(joined("a.cpp"), 0);
    EXPECT_TRUE(ide().IsFileOpen(dir.file("B.cpp")));
    EXPECT_FALSE(ide().IsFileOpen(dir.file("a.cpp")));
    TStringList fresh;
    fresh.Add(dir.write("C.cpp", ""));
    EXPECT_TRUE(AddFilesToProject(&fresh, &known));
}

TEST_F(EditorStreamsTest, ShowFormNeedsAFormFile) {
    std::string withForm = dir.write("Form1.cpp", "");
    dir.write("Form1.dfm", "");
    std::string plain = dir.write("Plain.cpp", "");
    // The .dfm next to the source is what makes the difference; Plain.cpp has none and can only be
    // shown as source.
    EXPECT_TRUE(ShowFormOfFile(withForm));
    EXPECT_FALSE(ShowFormOfFile(plain));
    EXPECT_TRUE(OpenFileAndShowSource(plain));
    EXPECT_EQ(ide().FileOnView(), plain);
}

TEST(EditorFileInfoList, KeepsTheNewestHundred) {
    TEditorFileInfoList list;
    // One entry more than the list holds. Adding number 100 drops number 0, so the lines run from
    // 1 to 100 at indexes 0 to 99. After one deletion 99 entries remain, and index 99 is out of
    // range.
    for (int i = 0; i < 101; ++i) {
        auto entry = std::make_unique<TEditorFileInfo>();
        entry->CursorLine = i;
        list.Add(std::move(entry));
    }
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.Items(0)->CursorLine, 1);
    EXPECT_EQ(list.Items(99)->CursorLine, 100);
    list.Delete(0);
    EXPECT_EQ(list.Items(0)->CursorLine, 2);
    EXPECT_THROW(list.Items(99), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
