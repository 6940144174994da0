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

void WriteByte(TStream* Stream, uint8_t Value);
void WriteWord(TStream* Stream, uint16_t Value);
void WriteInt32(TStream* Stream, int32_t Value);
void WriteDWord(TStream* Stream, uint32_t Value);
void WriteString(TStream* Stream, const std::string& Value);
}  // namespace mirvane::model
