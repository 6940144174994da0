// Counted strings in streams: a signed 32-bit little-endian byte count
// followed by the bytes, with no terminator. Shared with the setup program,
// so it uses nothing but the platform's streams.
#pragma once

#include <string>

#include "vcl/Classes.h"

// Reads one counted string. False when the count cannot be read (S is then
// unchanged), when it is negative or larger than the bytes left, or when
// fewer bytes arrive. Never raises.
bool ReadStreamString(TStream* Stream, std::string& S);
// Writes the count and the bytes; false when the stream failed.
bool WriteStreamString(TStream* Stream, const std::string& S);
// Reads one counted string, at most Max of its bytes; the rest of a longer
// string stays in the stream. S is emptied first. True when the bytes
// arrived, and also when the count itself could not be read; false for a
// negative count or maximum. Never raises.
bool ReadStreamStringMax(TStream* Stream, std::string& S, int Max);
// Writes the bytes without a count; failures are ignored.
void WriteStreamText(TStream* Stream, const std::string& S);
// Reads everything from the position to the end.
void ReadStreamRest(TStream* Stream, std::string& S);
