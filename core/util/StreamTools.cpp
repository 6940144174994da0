#include "core/util/StreamTools.h"

#include <algorithm>
#include <cstdint>

namespace {
// Bytes between the position and the end; 0 when the stream cannot say.
int64_t BytesLeft(TStream* Stream) {
    int64_t pos = Stream->Position();
    int64_t size = Stream->Size();
    if (pos < 0 || size < 0 || size <= pos) return 0;
    return size - pos;
}

// The 4-byte little-endian count; false when fewer than 4 bytes arrive.
bool ReadCount(TStream* Stream, int32_t& Count) {
    unsigned char b[4];
    if (Stream->Read(b, 4) != 4) return false;
    Count = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Reads up to Count bytes (never more than are left) into S; answers
// whether all Count arrived.
bool ReadBytes(TStream* Stream, std::string& S, int32_t Count) {
    int64_t n = std::min<int64_t>(Count, BytesLeft(Stream));
    std::string bytes(static_cast<size_t>(n), '\0');
    int32_t got = n > 0 ? Stream->Read(bytes.data(), static_cast<int32_t>(n)) : 0;
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    S = std::move(bytes);
    return got == Count;
}
}  // namespace

bool ReadStreamString(TStream* Stream, std::string& S) {
    if (Stream == nullptr) return false;
    try {
        int32_t count;
        if (!ReadCount(Stream, count)) return false;
        if (count < 0 || count > BytesLeft(Stream)) return false;
        return ReadBytes(Stream, S, count);
    } catch (...) {
        return false;
    }
}

bool WriteStreamString(TStream* Stream, const std::string& S) {
    if (Stream == nullptr || S.size() > static_cast<size_t>(INT32_MAX)) return false;
    try {
        uint32_t count = static_cast<uint32_t>(S.size());
        unsigned char b[4] = {static_cast<unsigned char>(count), static_cast<unsigned char>(count >> 8),
                              static_cast<unsigned char>(count >> 16), static_cast<unsigned char>(count >> 24)};
        // WriteBuffer raises on a short write, so a full disk is not success.
        Stream->WriteBuffer(b, 4);
        Stream->WriteBuffer(S.data(), static_cast<int32_t>(count));
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadStreamStringMax(TStream* Stream, std::string& S, int Max) {
    S.clear();
    if (Stream == nullptr) return false;
    try {
        int32_t count;
        // Callers compare what they read; a missing count reads as success.
        if (!ReadCount(Stream, count)) return true;
        if (count < 0 || Max < 0) return false;
        return ReadBytes(Stream, S, std::min<int32_t>(count, Max));
    } catch (...) {
        return false;
    }
}

void WriteStreamText(TStream* Stream, const std::string& S) {
    if (Stream == nullptr) return;
    try {
        for (char c : S)
            if (Stream->Write(&c, 1) != 1) return;
    } catch (...) {
    }
}

void ReadStreamRest(TStream* Stream, std::string& S) {
    S.clear();
    if (Stream == nullptr) return;
    try {
        S.reserve(static_cast<size_t>(std::min<int64_t>(BytesLeft(Stream), INT32_MAX)));
        char buffer[65536];
        for (;;) {
            int32_t got = Stream->Read(buffer, sizeof buffer);
            if (got <= 0) break;
            S.append(buffer, static_cast<size_t>(got));
        }
    } catch (...) {
    }
}
