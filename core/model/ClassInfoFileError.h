// The error of the model's binary files and the record primitives that
// raise it: little-endian integers and counted strings, read with every
// count checked against what the stream still holds.
#pragma once

#include <cstdint>
#include <string>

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
// place; a value that is not all there goes through the readers above, so
// errors and positions stay theirs. Make one per record load, inside the
// memory reader's life.
class TRecordReader {
public:
    explicit TRecordReader(TStream* AStream) : Stream(AStream), FMemory(MemoryReaderOf(AStream)) {}

    uint8_t Byte() {
        if (const unsigned char* p = Take(1)) return p[0];
        return ReadByte(Stream);
    }
    uint16_t Word() {
        if (const unsigned char* p = Take(2)) return static_cast<uint16_t>(p[0] | p[1] << 8);
        return ReadWord(Stream);
    }
    int32_t Int32() {
        if (const unsigned char* p = Take(4)) return static_cast<int32_t>(LE32(p));
        return ReadInt32(Stream);
    }
    uint32_t DWord() {
        if (const unsigned char* p = Take(4)) return LE32(p);
        return ReadDWord(Stream);
    }
    // ReadString into Value, reusing its room; Value stays as it was when
    // the read fails.
    void String(std::string& Value) {
        if (FMemory && FMemory->Size - FMemory->Position >= 4) {
            const unsigned char* p = FMemory->Memory + FMemory->Position;
            const auto n = static_cast<int32_t>(LE32(p));
            if (n >= 0 && n <= FMemory->Size - FMemory->Position - 4) {
                Value.assign(reinterpret_cast<const char*>(p + 4), static_cast<size_t>(n));
                FMemory->Position += 4 + static_cast<int64_t>(n);
                return;
            }
        }
        Value = ReadString(Stream);
    }
    std::string String() {
        std::string s;
        String(s);
        return s;
    }
    // ReadCount.
    int32_t Count(int64_t MinItemSize) {
        if (FMemory && FMemory->Size - FMemory->Position >= 4) {
            const auto count = static_cast<int32_t>(LE32(FMemory->Memory + FMemory->Position));
            const int64_t left = FMemory->Size - FMemory->Position - 4;
            if (count >= 0 && (MinItemSize <= 0 || static_cast<int64_t>(count) * MinItemSize <= left)) {
                FMemory->Position += 4;
                return count;
            }
        }
        return ReadCount(Stream, MinItemSize);
    }
    // Whether the next Count bytes are all in memory (never for another
    // stream): a record part that fits can be read without a failure midway.
    bool Holds(int64_t Count) const { return FMemory && FMemory->Size - FMemory->Position >= Count; }
    // The length field of the next string when the four bytes are in memory,
    // else -1.
    int32_t PeekLength() const {
        return Holds(4) ? static_cast<int32_t>(LE32(FMemory->Memory + FMemory->Position)) : -1;
    }

    TStream* const Stream;

private:
    static uint32_t LE32(const unsigned char* p) {
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    // The next Size bytes, consumed, or nil when they are not all in memory.
    const unsigned char* Take(int64_t Size) {
        if (!FMemory || FMemory->Size - FMemory->Position < Size) return nullptr;
        const unsigned char* p = FMemory->Memory + FMemory->Position;
        FMemory->Position += Size;
        return p;
    }

    TMemoryReader* const FMemory;
};

void WriteByte(TStream* Stream, uint8_t Value);
void WriteWord(TStream* Stream, uint16_t Value);
void WriteInt32(TStream* Stream, int32_t Value);
void WriteDWord(TStream* Stream, uint32_t Value);
void WriteString(TStream* Stream, const std::string& Value);
}  // namespace mirvane::model
