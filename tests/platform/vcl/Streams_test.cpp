/*
 * Checks reading, writing, seeking, resizing and copying on file, memory and string streams, and
 * the exceptions raised when these fail. The file stream tests also require Windows behaviour:
 * share modes enforced between streams of one process, and names found in any case and with either
 * separator. They work in a temporary folder and read files back without the stream classes, so
 * that an error in a stream cannot hide itself. A stream has to be closed before its file is
 * inspected or opened again, which is why many are limited to a block or reset explicitly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "support/TempDir.h"
#include "vcl/Classes.h"

namespace {

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

// Reads from the current position to the end, not from the start, and leaves the stream there. The
// result is cut to the number of bytes Read reports, so a short read is visible as a shorter
// string.
std::string ReadAllOf(TStream& s) {
    std::string out(static_cast<size_t>(s.Size() - s.Position()), '\0');
    out.resize(static_cast<size_t>(s.Read(out.data(), static_cast<int32_t>(out.size()))));
    return out;
}

// ---------------------------------------------------------------------------
// Share modes between the file streams of this process

struct ShareCase {
    const char* what;
    // The first mode is opened and held while the second is tried. A mode combines access and
    // sharing bits, except for fmCreate, which stands by itself.
    uint16_t first;
    uint16_t second;
    bool secondOpens;
};

// Two streams can coexist only if each one's sharing allows the access the other has. A writer
// that denies nothing still blocks a reader that denies writing, because that reader would forbid
// access already in use. Modes without sharing bits count as exclusive.
const ShareCase kShareCases[] = {
    {"two readers denying write", fmOpenRead | fmShareDenyWrite, fmOpenRead | fmShareDenyWrite, true},
    {"reader denying write blocks a writer", fmOpenRead | fmShareDenyWrite, fmOpenWrite | fmShareDenyNone, false},
    {"reader denying write blocks a second writer", fmOpenReadWrite | fmShareDenyWrite, fmOpenReadWrite | fmShareDenyNone, false},
    {"open writer blocks a reader denying write", fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyWrite, false},
    {"open writer allows a sharing reader", fmOpenWrite | fmShareDenyNone, fmOpenRead | fmShareDenyNone, true},
    {"compat is exclusive for the first", fmOpenRead, fmOpenRead | fmShareDenyNone, false},
    {"compat is exclusive for the second", fmOpenRead | fmShareDenyNone, fmOpenRead, false},
    {"exclusive blocks everything", fmOpenRead | fmShareExclusive, fmOpenRead | fmShareDenyNone, false},
    {"deny read blocks a reader", fmOpenWrite | fmShareDenyRead, fmOpenRead | fmShareDenyNone, false},
    {"deny read allows a writer", fmOpenReadWrite | fmShareDenyRead, fmOpenWrite | fmShareDenyNone, true},
    {"deny none and deny none", fmOpenReadWrite | fmShareDenyNone, fmOpenReadWrite | fmShareDenyNone, true},
    {"a second opener may not deny what the first has", fmOpenRead | fmShareDenyNone, fmOpenRead | fmShareDenyRead, false},
    {"create is exclusive", fmCreate, fmOpenRead | fmShareDenyNone, false},
    {"create fails beside a reader", fmOpenRead | fmShareDenyNone, fmCreate, false},
};

TEST(TFileStream, ShareModesFollowTheWindowsRules) {
    TempDir dir;
    const std::string path = dir.write("shared.dat", "content");
    for (const ShareCase& c : kShareCases) {
        auto first = std::make_unique<TFileStream>(path, c.first);
        // Creating empties the file, so the content is written again for the comparison after the
        // attempt.
        if (c.first == fmCreate) first->WriteBuffer("content", 7);
        try {
            TFileStream second(path, c.second);
            EXPECT_TRUE(c.secondOpens) << c.what;
        } catch (const EFCreateError& e) {
            EXPECT_FALSE(c.secondOpens) << c.what;
            // Only a failed create may raise this type; failed opens are caught below.
            EXPECT_EQ(c.second, fmCreate) << c.what;
            EXPECT_EQ(e.Message(), "Cannot create file " + path);
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.secondOpens) << c.what;
            EXPECT_EQ(e.Message(), "Cannot open file " + path);
        }
        // Closes the first stream, so that the file can be read and the second mode tried again
        // with nothing in its way.
        first.reset();
        // A failed create must not have emptied the other stream's file.
        EXPECT_EQ(ReadFileBytes(path), "content") << c.what;
        // Closing the first stream lifts its restrictions.
        EXPECT_NO_THROW(TFileStream(path, c.second)) << c.what;
        // The successful create just above emptied the file, so it is filled again for the next
        // case.
        if (c.second == fmCreate) dir.write("shared.dat", "content");
    }
}

TEST(TFileStream, SharingFollowsTheFileNotTheName) {
    TempDir dir;
    const std::string path = dir.write("real.txt", "x");
    const std::string link = dir.file("link.txt");
    std::filesystem::create_symlink(path, link);
    TFileStream writer(path, fmOpenWrite | fmShareDenyNone);
    // The link leads to the file that the writer has open, so denying write access through the
    // other name must fail.
    EXPECT_THROW(TFileStream(link, fmOpenRead | fmShareDenyWrite), EFOpenError);
    // An unrelated file opened in the same mode is unaffected by the writer.
    EXPECT_NO_THROW(TFileStream(dir.write("other.txt", "y"), fmOpenRead | fmShareDenyWrite));
}

TEST(TFileStream, FindsNamesInAnyCaseAndEitherSeparator) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "Sub");
    const std::string real = dir.write("Sub/Unit1.CPP", "original");
    // The names differ from the real one in the case of the folder, of the file or of both, and
    // the last uses backslashes.
    for (const std::string& name : {dir.file("sub/unit1.cpp"), dir.file("SUB/UNIT1.cpp"), dir.str() + "\\Sub\\unit1.Cpp"}) {
        TFileStream s(name, fmOpenRead | fmShareDenyNone);
        EXPECT_EQ(ReadAllOf(s), "original") << name;
    }
    // A create overwrites the file of the other case instead of adding one.
    {
        TFileStream s(dir.file("sub/UNIT1.cpp"), fmCreate);
        s.WriteBuffer("new", 3);
    }
    EXPECT_EQ(ReadFileBytes(real), "new");
    // A single entry in the folder shows that the create reused Unit1.CPP and did not add
    // UNIT1.cpp next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "Sub"),
                            std::filesystem::directory_iterator()), 1);
    // A new file goes into the folder found in any case, under its own name.
    { TFileStream s(dir.file("SUB/Fresh.txt"), fmCreate); }
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "Sub" / "Fresh.txt"));
}

TEST(TFileStream, OpenErrors) {
    TempDir dir;
    const std::string file = dir.write("f.txt", "x");
    // The create flag tells which exception type a case must raise: EFCreateError for fmCreate,
    // EFOpenError for the others.
    struct Case { const char* what; std::string name; uint16_t mode; bool create; };
    const Case cases[] = {
        {"missing file", dir.file("missing.txt"), fmOpenRead, false},
        {"folder", dir.str(), fmOpenRead, false},
        {"bad access mode", file, 3, false},
        {"bad share mode", file, fmOpenRead | 0x50, false},
        {"empty name", "", fmOpenRead, false},
        {"create in a missing folder", dir.file("no/such.txt"), fmCreate, true},
        {"create over a folder", dir.str(), fmCreate, true},
    };
    for (const Case& c : cases) {
        try {
            TFileStream s(c.name, c.mode);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": opened";
        } catch (const EFCreateError& e) {
            EXPECT_TRUE(c.create) << c.what;
            EXPECT_EQ(e.Message(), "Cannot create file " + c.name) << c.what;
        } catch (const EFOpenError& e) {
            EXPECT_FALSE(c.create) << c.what;
            // The message repeats the name exactly as the caller gave it, even when that is empty.
            EXPECT_EQ(e.Message(), "Cannot open file " + c.name) << c.what;
        }
    }
}

TEST(TFileStream, CreateTruncatesAndReadsBack) {
    TempDir dir;
    const std::string path = dir.write("data.bin", "old content that is long");
    {
        TFileStream s(path, fmCreate);
        EXPECT_EQ(s.Size(), 0);
        s.WriteBuffer("hello world", 11);
        EXPECT_EQ(s.Position(), 11);
        // Five back from the end of 11 bytes is position 6, where "world" starts. Reading it
        // brings the position to 11 again.
        EXPECT_EQ(s.Seek(-5, soFromEnd), 6);
        char buf[5];
        s.ReadBuffer(buf, 5);
        EXPECT_EQ(std::string(buf, 5), "world");
        // Cutting the file to 5 bytes also pulls the position back from 11 to 5, as it may not
        // stay behind the new end.
        s.SetSize(5);
        EXPECT_EQ(s.Size(), 5);
        EXPECT_EQ(s.Position(), 5);
    }
    EXPECT_EQ(ReadFileBytes(path), "hello");
    // The writing stream was closed at the end of the block. It was exclusive, so this open would
    // fail if it were still there.
    TFileStream r(path, fmOpenRead);
    EXPECT_EQ(ReadAllOf(r), "hello");
    char c;
    // At the end Read just returns 0, while ReadBuffer treats anything less than the full count as
    // an error and throws.
    EXPECT_EQ(r.Read(&c, 1), 0);
    try {
        r.ReadBuffer(&c, 1);
        FAIL() << "read past the end";
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    try {
        r.WriteBuffer("x", 1);  // opened for reading only
        FAIL() << "wrote to a read-only stream";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
    // An unknown origin is reported by the return value -1 and not by an exception.
    EXPECT_EQ(r.Seek(0, 7), -1);
}

TEST(TFileStream, ErrorsBelongToTheStreamErrorTree) {
    TempDir dir;
    try {
        TFileStream s(dir.file("missing"), fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EStreamError& e) {
        // Catching by the base class proves the inheritance, and the class name proves that the
        // specific type was thrown.
        EXPECT_STREQ(e.ClassName(), "EFOpenError");
    }
    TStringStream empty;
    char c;
    try {
        empty.ReadBuffer(&c, 1);
        FAIL() << "read from an empty stream";
    } catch (const EFilerError& e) {
        EXPECT_STREQ(e.ClassName(), "EReadError");
    }
}

// ---------------------------------------------------------------------------
// Memory streams

TEST(TMemoryStream, WriteSeekReadAndSize) {
    TMemoryStream m;
    EXPECT_EQ(m.Write("abcdef", 6), 6);
    EXPECT_EQ(m.Size(), 6);
    EXPECT_EQ(m.Position(), 6);
    // Four back from size 6 is position 2. Only "cdef" is left there, so a request for 8 bytes
    // returns 4.
    EXPECT_EQ(m.Seek(-4, soFromEnd), 2);
    char buf[8] = {};
    EXPECT_EQ(m.Read(buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "cdef");
    EXPECT_EQ(m.Seek(-1, soFromCurrent), 5);
    // A negative count reads nothing and returns 0.
    EXPECT_EQ(m.Read(buf, -1), 0);
    m.SetPosition(1);
    m.WriteBuffer("XY", 2);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 6), "aXYdef");
    // Writing behind the end fills the gap with zeros.
    m.SetPosition(8);
    // The size was 6 and the position is 8, so bytes 6 and 7 become zeros and the size grows to 9.
    m.WriteBuffer("!", 1);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 9), std::string("aXYdef\0\0!", 9));
    // Shrinking moves a position behind the new end to the end.
    m.SetSize(3);
    EXPECT_EQ(m.Position(), 3);
    // Growing again must give zeros, not the "de" that stood at these places before the cut.
    m.SetSize(5);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 5), std::string("aXY\0\0", 5));
    m.Clear();
    EXPECT_EQ(m.Size(), 0);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.Memory(), nullptr);
    // A negative size is refused with an exception, whereas a negative read count is not.
    EXPECT_THROW(m.SetSize(-1), EStreamError);
}

TEST(TMemoryStream, FilesAndStreams) {
    TempDir dir;
    // The explicit length keeps the zero byte in the middle; without it the string would end at
    // "bin".
    const std::string path = dir.write("in.bin", std::string("bin\0ary", 7));
    TMemoryStream m;
    m.LoadFromFile(path);
    EXPECT_EQ(m.Size(), 7);
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), 7), std::string("bin\0ary", 7));
    m.SaveToFile(dir.file("out.bin"));
    EXPECT_EQ(ReadFileBytes(dir.file("out.bin")), std::string("bin\0ary", 7));
    EXPECT_THROW(m.LoadFromFile(dir.file("none")), EFOpenError);

    TStringStream source("from a string");
    // Moves the source off its start to show that LoadFromStream rewinds it: all 13 bytes arrive,
    // not the last 8.
    source.SetPosition(5);
    TMemoryStream copy;
    copy.LoadFromStream(&source);  // all of it, from the start
    EXPECT_EQ(copy.Size(), 13);
    TStringStream target;
    copy.SaveToStream(&target);
    EXPECT_EQ(target.DataString(), "from a string");
}

TEST(TMemoryStream, LoadFromFileOpensExclusively) {
    TempDir dir;
    const std::string path = dir.write("held.txt", "text");
    TFileStream reader(path, fmOpenRead | fmShareDenyNone);
    TMemoryStream m;
    // The reader shares everything, so the refusal comes from LoadFromFile's own exclusive mode.
    EXPECT_THROW(m.LoadFromFile(path), EFOpenError);
}

TEST(TStream, CopyFrom) {
    TStringStream source("0123456789");
    TMemoryStream target;
    source.SetPosition(7);
    // Had the copy started at position 7, only 3 bytes would have come across.
    EXPECT_EQ(target.CopyFrom(&source, 0), 10);  // 0: all, from the start
    EXPECT_EQ(std::string(static_cast<char*>(target.Memory()), 10), "0123456789");
    source.SetPosition(2);
    target.Clear();
    EXPECT_EQ(target.CopyFrom(&source, 3), 3);
    EXPECT_EQ(std::string(static_cast<char*>(target.Memory()), 3), "234");
    // The previous copy left the source at 5, so 5 bytes remain and a request for 100 must throw
    // rather than copy less.
    EXPECT_THROW(target.CopyFrom(&source, 100), EReadError);
    EXPECT_THROW(target.CopyFrom(&source, -1), EReadError);

    // Larger than one copy buffer.
    std::string big(200000, '\0');
    // The pattern runs through all 256 byte values, zeros included, so a copy that stops at a zero
    // byte would be noticed.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    TStringStream bigSource(big);
    TStringStream bigTarget;
    EXPECT_EQ(bigTarget.CopyFrom(&bigSource, 0), 200000);
    EXPECT_EQ(bigTarget.DataString(), big);
}

TEST(TStringStream, OverwritesInPlaceAndSeeksFromTheEnd) {
    TStringStream s("abcdef");
    EXPECT_EQ(s.Seek(-2, soFromEnd), 4);
    // Only two bytes remain behind position 4, so the result is shorter than the ten asked for.
    EXPECT_EQ(s.ReadString(10), "ef");
    s.SetPosition(1);
    s.WriteString("XY");
    EXPECT_EQ(s.DataString(), "aXYdef");  // the bytes behind stay
    s.Seek(0, soFromEnd);
    s.WriteString("gh");
    EXPECT_EQ(s.DataString(), "aXYdefgh");
    EXPECT_EQ(s.Seek(100, soFromBeginning), 8);  // clamped to the end
    // Going back past the start stops at 0, just as going past the end stops at the size.
    EXPECT_EQ(s.Seek(-100, soFromCurrent), 0);
    s.SetSize(3);
    EXPECT_EQ(s.DataString(), "aXY");
    // The position is at the end, 3, when the string is cut to one byte. It has to follow to 1,
    // where nothing is left to read.
    s.SetPosition(3);
    s.SetSize(1);
    EXPECT_EQ(s.Position(), 1);
    char c;
    EXPECT_EQ(s.Read(&c, 1), 0);
}

}  // namespace
