#include "core/util/StreamTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

std::string Count(int32_t n) {
    uint32_t u = static_cast<uint32_t>(n);
    return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                       static_cast<char>(u >> 24)};
}

// A string stream that remembers the largest read it was asked for.
class TRecordingStream : public TStringStream {
public:
    using TStringStream::TStringStream;
    int32_t Read(void* Buffer, int32_t Count) override {
        LargestRead = std::max(LargestRead, Count);
        return TStringStream::Read(Buffer, Count);
    }
    int32_t LargestRead = 0;
};

// Every operation raises, as a failing device would.
class TFailingStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { throw EReadError("Stream read error"); }
    int32_t Write(const void*, int32_t) override { throw EWriteError("Stream write error"); }
    int64_t Seek(int64_t, uint16_t) override { return 0; }
};

// Takes only the first Room bytes written, then reports short writes.
class TFullStream : public TStringStream {
public:
    explicit TFullStream(int32_t room) : FRoom(room) {}
    int32_t Write(const void* Buffer, int32_t Count) override {
        int32_t n = std::min(Count, FRoom);
        FRoom -= n;
        return TStringStream::Write(Buffer, n);
    }

private:
    int32_t FRoom;
};

TEST(StreamTools, RoundTrip) {
    const std::string cases[] = {"", "a", std::string("nul\0inside", 10), std::string(300, 'x'),
                                 "\xE9\xFF\x80", "TClassDescription"};
    for (const std::string& s : cases) {
        TStringStream stream;
        ASSERT_TRUE(WriteStreamString(&stream, s));
        EXPECT_EQ(stream.DataString(), Count(static_cast<int32_t>(s.size())) + s);
        stream.SetPosition(0);
        std::string back = "previous";
        EXPECT_TRUE(ReadStreamString(&stream, back));
        EXPECT_EQ(back, s);
        EXPECT_EQ(stream.Position(), stream.Size());
    }
}

TEST(StreamTools, EmptyStringIsFourZeroBytes) {
    TStringStream stream;
    ASSERT_TRUE(WriteStreamString(&stream, ""));
    EXPECT_EQ(stream.DataString(), std::string(4, '\0'));
}

struct ReadCase {
    const char* what;
    std::string bytes;
    bool ok;
    std::string result;   // S afterwards
    int64_t position;     // stream position afterwards
};

TEST(StreamTools, ReadStreamStringFailures) {
    const ReadCase cases[] = {
        {"count larger than the rest", Count(10) + "abcde", false, "unchanged", 4},
        {"short count", std::string("\x05\x00", 2), false, "unchanged", 2},
        {"empty stream", "", false, "unchanged", 0},
        {"negative count", Count(-1) + "abc", false, "unchanged", 4},
        {"huge count", Count(0x7FFFFFFF) + "abc", false, "unchanged", 4},
        {"exact", Count(3) + "abc" + "rest", true, "abc", 7},
        {"zero count", Count(0) + "x", true, "", 4},
    };
    for (const ReadCase& c : cases) {
        TRecordingStream stream(c.bytes);
        std::string s = "unchanged";
        EXPECT_EQ(ReadStreamString(&stream, s), c.ok) << c.what;
        EXPECT_EQ(s, c.result) << c.what;
        EXPECT_EQ(stream.Position(), c.position) << c.what;
        EXPECT_LE(stream.LargestRead, std::max<int32_t>(4, static_cast<int32_t>(c.bytes.size()))) << c.what;
    }
}

TEST(StreamTools, ReadStreamStringMaxCases) {
    struct Case {
        const char* what;
        std::string bytes;
        int max;
        bool ok;
        std::string result;
        std::string rest;  // what is left in the stream
    };
    const Case cases[] = {
        {"longer than the maximum", Count(8) + "abcdefgh", 5, true, "abcde", "fgh"},
        {"within the maximum", Count(3) + "abc" + "z", 5, true, "abc", "z"},
        {"maximum zero", Count(3) + "abc", 0, true, "", "abc"},
        {"count unreadable", std::string("\x01", 1), 10, true, "", ""},
        {"empty stream", "", 10, true, "", ""},
        {"negative count", Count(-5) + "abcde", 10, false, "", "abcde"},
        {"negative maximum", Count(3) + "abc", -1, false, "", "abc"},
        {"bytes missing", Count(10) + "abc", 20, false, "abc", ""},
        {"huge count and maximum", Count(0x7FFFFFFF) + "abc", 0x7FFFFFFF, false, "abc", ""},
    };
    for (const Case& c : cases) {
        TRecordingStream stream(c.bytes);
        std::string s = "previous";
        EXPECT_EQ(ReadStreamStringMax(&stream, s, c.max), c.ok) << c.what;
        EXPECT_EQ(s, c.result) << c.what;
        // Nothing is asked for beyond what the stream holds.
        EXPECT_LE(stream.LargestRead, std::max<int32_t>(4, static_cast<int32_t>(c.bytes.size()))) << c.what;
        std::string rest = "x";
        ReadStreamRest(&stream, rest);
        EXPECT_EQ(rest, c.rest) << c.what;
    }
}

TEST(StreamTools, RaisingStreamsGiveFalse) {
    TFailingStream failing;
    std::string s = "kept";
    EXPECT_FALSE(ReadStreamString(&failing, s));
    EXPECT_EQ(s, "kept");
    EXPECT_FALSE(WriteStreamString(&failing, "x"));
    EXPECT_FALSE(ReadStreamStringMax(&failing, s, 4));
    EXPECT_NO_THROW(WriteStreamText(&failing, "abc"));
    EXPECT_NO_THROW(ReadStreamRest(&failing, s));
    EXPECT_FALSE(ReadStreamString(nullptr, s));
    EXPECT_FALSE(WriteStreamString(nullptr, s));
}

TEST(StreamTools, ShortWriteIsFailure) {
    TFullStream full(6);  // the count and two of three bytes
    EXPECT_FALSE(WriteStreamString(&full, "abc"));
    TFullStream room(7);
    EXPECT_TRUE(WriteStreamString(&room, "abc"));
}

TEST(StreamTools, WriteStreamTextHasNoCount) {
    TStringStream stream;
    WriteStreamText(&stream, "Mirvane class information\r\n");
    WriteStreamText(&stream, "");
    EXPECT_EQ(stream.DataString(), "Mirvane class information\r\n");
    TFullStream full(3);
    WriteStreamText(&full, "abcdef");
    EXPECT_EQ(full.DataString(), "abc");
}

TEST(StreamTools, ReadStreamRestReadsFromThePosition) {
    TStringStream stream(std::string("head\0tail", 9));
    stream.SetPosition(4);
    std::string s;
    ReadStreamRest(&stream, s);
    EXPECT_EQ(s, std::string("\0tail", 5));
    ReadStreamRest(&stream, s);
    EXPECT_EQ(s, "");
    std::string big(200000, 'q');
    TMemoryStream m;
    m.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
    m.SetPosition(1);
    ReadStreamRest(&m, s);
    EXPECT_EQ(s.size(), big.size() - 1);
}

}  // namespace
