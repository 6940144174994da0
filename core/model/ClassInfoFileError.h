// The error of the model's binary files and the record primitives that
// raise it: little-endian integers and counted strings, read with every
// count checked against what the stream still holds.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/model/RareString.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

// Kind: 0 nothing usable was read, 1 the files section was read, 2 the files
// section and the domains were read.
class EClassInfoFileError : public Exception {
public:
    EClassInfoFileError(std::string Message, uint8_t AKind) : Exception(std::move(Message)), Kind(AKind) {}
    const char* ClassName() const noexcept override { return "EClassInfoFileError"; }

    uint8_t Kind;
};

// Kind 0 with the end-of-file message.
[[noreturn]] void RaiseClassInfoEOF();
// The version message of a kind (0, 1 or 2).
[[noreturn]] void RaiseClassInfoVersionError(uint8_t Kind);

// Message numbers of the model's files.
namespace mirvane::model {
enum : unsigned {
    SClassInfoVersion = 65460,
    SClassInfoVersionFiles = 65461,
    SClassInfoVersionDomains = 65462,
    SClassInfoEOF = 65529,
    SClassInfoLoadError = 65530,
    SClassInfoSaveError = 65531,
};

// The text of one of the messages above, from the string table; empty for
// another number.
std::string ModelMessage(unsigned Id);

// While one lives, the readers below take the bytes of a memory stream in
// place (the stream's position is kept here and handed back when it goes):
// a class-information file holds millions of small records. Any other
// stream is read as it is. Loads nest; each reader serves its own thread.
class TMemoryReader {
public:
    explicit TMemoryReader(TStream* Stream);
    ~TMemoryReader();
    TMemoryReader(const TMemoryReader&) = delete;
    TMemoryReader& operator=(const TMemoryReader&) = delete;

    TStream* Stream = nullptr;  // nil when the stream is no memory stream
    const unsigned char* Memory = nullptr;
    int64_t Size = 0;
    int64_t Position = 0;

private:
    TMemoryReader* FOuter;
};

// Readers: a short read raises RaiseClassInfoEOF.
uint8_t ReadByte(TStream* Stream);
uint16_t ReadWord(TStream* Stream);
int32_t ReadInt32(TStream* Stream);
uint32_t ReadDWord(TStream* Stream);
std::string ReadString(TStream* Stream);
// A count of records that take at least MinItemSize bytes each; a negative
// count, or one the rest of the stream cannot hold, is the end of the file.
int32_t ReadCount(TStream* Stream, int64_t MinItemSize);

// The memory reader that serves Stream on this thread, or nil.
TMemoryReader* MemoryReaderOf(TStream* Stream);

// Reads the fields of records with the readers' rules and answers. Finding
// the memory reader costs a thread-local lookup, and a file holds hundreds
// of thousands of strings: this finds it once and takes whole values in
// place, keeping the position itself while it holds it; a value that is not
// all there goes through the readers above, so errors and positions stay
// theirs. Make one per record load, inside the memory reader's life. While
// it holds the position the stream must not be read otherwise: Release
// hands the position back (before a nested list is read through the
// stream), Resume takes it again, and the reader releases when it goes.
class TRecordReader {
public:
    explicit TRecordReader(TStream* AStream) : Stream(AStream), FMemory(MemoryReaderOf(AStream)) {
        if (FMemory) {
            FAt = FMemory->Memory + FMemory->Position;
            FEnd = FMemory->Memory + FMemory->Size;
        }
    }
    ~TRecordReader() { Release(); }
    TRecordReader(const TRecordReader&) = delete;
    TRecordReader& operator=(const TRecordReader&) = delete;

    void Release() {
        if (FHeld && FMemory) FMemory->Position = FAt - FMemory->Memory;
        FHeld = false;
    }
    void Resume() {
        if (FMemory) FAt = FMemory->Memory + FMemory->Position;
        FHeld = true;
    }

    uint8_t Byte() {
        if (const unsigned char* p = Take(1)) return p[0];
        return Slow([this] { return ReadByte(Stream); });
    }
    uint16_t Word() {
        if (const unsigned char* p = Take(2)) return static_cast<uint16_t>(p[0] | p[1] << 8);
        return Slow([this] { return ReadWord(Stream); });
    }
    int32_t Int32() {
        if (const unsigned char* p = Take(4)) return static_cast<int32_t>(LE32(p));
        return Slow([this] { return ReadInt32(Stream); });
    }
    uint32_t DWord() {
        if (const unsigned char* p = Take(4)) return LE32(p);
        return Slow([this] { return ReadDWord(Stream); });
    }
    // ReadString into Value, reusing its room; Value stays as it was when
    // the read fails.
    void String(std::string& Value) { Text(Value); }
    std::string String() {
        std::string s;
        String(s);
        return s;
    }
    // The same for a text nearly always empty: an empty one costs no string.
    void String(RareString& Value) { Text(Value); }
    // ReadCount.
    int32_t Count(int64_t MinItemSize) {
        if (FEnd - FAt >= 4) {
            const auto count = static_cast<int32_t>(LE32(FAt));
            const int64_t left = FEnd - FAt - 4;
            if (count >= 0 && (MinItemSize <= 0 || static_cast<int64_t>(count) * MinItemSize <= left)) {
                FAt += 4;
                return count;
            }
        }
        return Slow([this, MinItemSize] { return ReadCount(Stream, MinItemSize); });
    }
    // Whether the next Count bytes are all in memory (never for another
    // stream): a record part that fits can be read without a failure midway.
    bool Holds(int64_t Count) const { return FMemory && FEnd - FAt >= Count; }
    // The length field of the next string when the four bytes are in memory,
    // else -1.
    int32_t PeekLength() const { return Holds(4) ? static_cast<int32_t>(LE32(FAt)) : -1; }

    TStream* const Stream;

private:
    static uint32_t LE32(const unsigned char* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    // The next Size bytes, consumed, or nil when they are not all in memory.
    const unsigned char* Take(int64_t Size) {
        if (FEnd - FAt < Size) return nullptr;
        const unsigned char* p = FAt;
        FAt += Size;
        return p;
    }
    // String's work for either kind of text.
    template <typename S>
    void Text(S& Value) {
        if (FEnd - FAt >= 4) {
            const auto n = static_cast<int32_t>(LE32(FAt));
            if (n >= 0 && n <= FEnd - FAt - 4) {
                Value.assign(std::string_view(reinterpret_cast<const char*>(FAt + 4), static_cast<size_t>(n)));
                FAt += 4 + static_cast<int64_t>(n);
                return;
            }
        }
        Value = Slow([this] { return ReadString(Stream); });
    }
    // A field through the stream's own reader. When it raises, the position
    // stays where that reader left it.
    template <typename F>
    std::invoke_result_t<F> Slow(F Read) {
        Release();
        std::invoke_result_t<F> value = Read();
        Resume();
        return value;
    }

    TMemoryReader* const FMemory;
    // Without a memory reader both stay nil, so every field goes through
    // the stream.
    const unsigned char* FAt = nullptr;
    const unsigned char* FEnd = nullptr;
    bool FHeld = true;
};

void WriteByte(TStream* Stream, uint8_t Value);
void WriteWord(TStream* Stream, uint16_t Value);
void WriteInt32(TStream* Stream, int32_t Value);
void WriteDWord(TStream* Stream, uint32_t Value);
void WriteString(TStream* Stream, const std::string& Value);
}  // namespace mirvane::model
