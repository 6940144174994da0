// What the Pascal pass over statements looks for to pass plain lines whole
// (see TLinePasser in PascalTokenizer.cpp), and the wide steps that pass
// such lines thirty-two bytes at a time where the processor has AVX2. The
// steps live in a unit of their own, compiled for AVX2 alone and called only
// when the processor has it; this header holds no inline code, so that no
// function compiled for AVX2 can stand in for one of the other units.
#pragma once

#include <cstdint>

namespace mirvane::source {

struct TPlainLineKeys {
    static constexpr int kMax = 4;
    static constexpr int kMaxLength = 16;
    static constexpr int kMaxLeads = 6;
    // The stop words' lengths and first, second and last letters; -1 when
    // lines cannot be passed so (more or longer words, or identifiers).
    int Count = -1;
    uint8_t Length[kMax] = {};
    uint8_t First[kMax] = {};
    uint8_t Second[kMax] = {};
    uint8_t Last[kMax] = {};
    // The first letters of the declaration words; -1 when every "=" must
    // be read.
    int Leads = -1;
    uint8_t Lead[kMaxLeads] = {};
};

// From P, in steps of thirty-two bytes while End - P is at least 64: behind
// the steps in which no byte may matter (by the same test as the pass's own
// sixteen-byte steps, or stopping sooner), their line breaks added to Breaks.
// P - 1 is readable; End is the NUL's place.
using TPlainStepsFn = const unsigned char* (*)(const unsigned char* P, const unsigned char* End,
                                                const TPlainLineKeys& Keys, int32_t& Breaks);
const unsigned char* PassPlainStepsAvx2(const unsigned char* P, const unsigned char* End, const TPlainLineKeys& Keys,
                                        int32_t& Breaks);

// The line breaks of P[From, To), as the tokenizer counts them (each LF,
// and each CR with no LF behind it), thirty-two bytes at a time while
// thirty-two are left; From ends where the steps stopped. P[To] is
// readable.
using TBreakStepsFn = int32_t (*)(const unsigned char* P, int32_t& From, int32_t To);
int32_t CountBreakStepsAvx2(const unsigned char* P, int32_t& From, int32_t To);

// The wide steps this processor can take, or nullptr. Tests turn them off
// to read the sixteen-byte steps (and the byte by byte counts) alone.
TPlainStepsFn WidePlainSteps();
TBreakStepsFn WideBreakSteps();
void UseWidePlainSteps(bool Use);

}  // namespace mirvane::source
