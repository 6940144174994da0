#include "core/model/ClassInfoFileError.h"

#include <algorithm>
#include <cstring>

#include "core/util/StreamTools.h"
#include "win/Resources.h"

namespace mirvane::model {

std::string ModelMessage(unsigned Id) {
    switch (Id) {
    case SClassInfoVersion:
    case SClassInfoVersionFiles:
    case SClassInfoVersionDomains:
    case SClassInfoEOF:
    case SClassInfoLoadError:
    case SClassInfoSaveError:
        return mirvane::LoadStr(Id);
    default:
        return {};
    }
}

namespace {
thread_local TMemoryReader* tReader = nullptr;

// The reader that serves Stream on this thread, or nil.
TMemoryReader* ReaderOf(TStream* Stream) {
    TMemoryReader* r = tReader;
    return r && r->Stream == Stream ? r : nullptr;
}

void ReadExact(TStream* Stream, void* Buffer, int32_t Count) {
    if (TMemoryReader* r = ReaderOf(Stream)) {
        // As the stream's own Read: what is there is taken, then a short
        // read is the end of the file.
        const int64_t n = std::min<int64_t>(std::max<int32_t>(Count, 0), r->Size - r->Position);
        if (n > 0) std::memcpy(Buffer, r->Memory + r->Position, static_cast<size_t>(n));
        r->Position += n;
        if (n != Count) RaiseClassInfoEOF();
        return;
    }
    if (Stream->Read(Buffer, Count) != Count) RaiseClassInfoEOF();
}

template <typename T>
T ReadLE(TStream* Stream) {
    unsigned char b[sizeof(T)];
    TMemoryReader* r = ReaderOf(Stream);
    if (r && r->Size - r->Position >= static_cast<int64_t>(sizeof(T))) {
        std::memcpy(b, r->Memory + r->Position, sizeof(T));
        r->Position += static_cast<int64_t>(sizeof(T));
    } else {
        ReadExact(Stream, b, sizeof(T));
    }
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return static_cast<T>(v);
}

template <typename T>
void WriteLE(TStream* Stream, T Value) {
    unsigned char b[sizeof(T)];
    auto v = static_cast<uint64_t>(Value);
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    Stream->WriteBuffer(b, sizeof(T));
}
}  // namespace

TMemoryReader* MemoryReaderOf(TStream* Stream) { return ReaderOf(Stream); }

TMemoryReader::TMemoryReader(TStream* AStream) : FOuter(tReader) {
    auto* memory = dynamic_cast<TCustomMemoryStream*>(AStream);
    if (memory) {
        Stream = AStream;
        Memory = static_cast<const unsigned char*>(memory->Memory());
        Size = memory->Size();
        Position = std::clamp<int64_t>(memory->Position(), 0, Size);
    }
    tReader = this;
}

TMemoryReader::~TMemoryReader() {
    if (Stream) Stream->Seek(Position, soFromBeginning);
    tReader = FOuter;
}

uint8_t ReadByte(TStream* Stream) { return ReadLE<uint8_t>(Stream); }
uint16_t ReadWord(TStream* Stream) { return ReadLE<uint16_t>(Stream); }
int32_t ReadInt32(TStream* Stream) { return static_cast<int32_t>(ReadLE<uint32_t>(Stream)); }
uint32_t ReadDWord(TStream* Stream) { return ReadLE<uint32_t>(Stream); }

std::string ReadString(TStream* Stream) {
    if (TMemoryReader* r = ReaderOf(Stream)) {
        // ReadStreamString's rule: a count the rest cannot hold reads
        // nothing more.
        unsigned char b[4];
        ReadExact(Stream, b, 4);
        const auto count = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                                static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        if (count < 0 || count > r->Size - r->Position) RaiseClassInfoEOF();
        std::string s(reinterpret_cast<const char*>(r->Memory + r->Position), static_cast<size_t>(count));
        r->Position += count;
        return s;
    }
    std::string s;
    if (!ReadStreamString(Stream, s)) RaiseClassInfoEOF();
    return s;
}

int32_t ReadCount(TStream* Stream, int64_t MinItemSize) {
    int32_t count = ReadInt32(Stream);
    if (count < 0) RaiseClassInfoEOF();
    const TMemoryReader* r = ReaderOf(Stream);
    int64_t left = r ? r->Size - r->Position : Stream->Size() - Stream->Position();
    if (MinItemSize > 0 && static_cast<int64_t>(count) * MinItemSize > left) RaiseClassInfoEOF();
    return count;
}

void WriteByte(TStream* Stream, uint8_t Value) { WriteLE(Stream, Value); }
void WriteWord(TStream* Stream, uint16_t Value) { WriteLE(Stream, Value); }
void WriteInt32(TStream* Stream, int32_t Value) { WriteLE(Stream, static_cast<uint32_t>(Value)); }
void WriteDWord(TStream* Stream, uint32_t Value) { WriteLE(Stream, Value); }

void WriteString(TStream* Stream, const std::string& Value) {
    WriteInt32(Stream, static_cast<int32_t>(Value.size()));
    if (!Value.empty()) Stream->WriteBuffer(Value.data(), static_cast<int32_t>(Value.size()));
}

}  // namespace mirvane::model

void RaiseClassInfoEOF() {
    throw EClassInfoFileError(mirvane::model::ModelMessage(mirvane::model::SClassInfoEOF), 0);
}

void RaiseClassInfoVersionError(uint8_t Kind) {
    unsigned id = Kind == 1   ? mirvane::model::SClassInfoVersionFiles
                  : Kind == 2 ? mirvane::model::SClassInfoVersionDomains
                              : mirvane::model::SClassInfoVersion;
    throw EClassInfoFileError(mirvane::model::ModelMessage(id), Kind);
}
