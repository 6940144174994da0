// Compiled for AVX2 (see CMakeLists.txt); reached only through
// WidePlainSteps, on a processor that has it.
#include "core/source/PlainLineSteps.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace mirvane::source {

#if defined(__AVX2__)

namespace {

inline __m256i Load(const unsigned char* At) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(At)); }
inline __m256i Eq(__m256i V, char C) { return _mm256_cmpeq_epi8(V, _mm256_set1_epi8(C)); }
inline __m256i Fold(__m256i V) { return _mm256_or_si256(V, _mm256_set1_epi8(0x20)); }

}  // namespace

const unsigned char* PassPlainStepsAvx2(const unsigned char* p, const unsigned char* end, const TPlainLineKeys& keys,
                                        int32_t& Breaks) {
    __m256i first[TPlainLineKeys::kMax];
    __m256i second[TPlainLineKeys::kMax];
    __m256i last[TPlainLineKeys::kMax];
    for (int i = 0; i < keys.Count; ++i) {
        first[i] = _mm256_set1_epi8(static_cast<char>(keys.First[i]));
        second[i] = _mm256_set1_epi8(static_cast<char>(keys.Second[i]));
        last[i] = _mm256_set1_epi8(static_cast<char>(keys.Last[i]));
    }
    __m256i lead[TPlainLineKeys::kMaxLeads];
    for (int i = 0; i < keys.Leads; ++i) lead[i] = _mm256_set1_epi8(static_cast<char>(keys.Lead[i]));
    // A blank, break, NUL, comment or declaration word's first letter.
    const auto mayLead = [&](__m256i v) {
        if (keys.Leads < 0) return _mm256_set1_epi8(-1);
        __m256i may = _mm256_cmpeq_epi8(_mm256_min_epu8(v, _mm256_set1_epi8(' ')), v);
        may = _mm256_or_si256(may, _mm256_or_si256(Eq(v, '{'), _mm256_or_si256(Eq(v, '('), Eq(v, '/'))));
        const __m256i folded = Fold(v);
        for (int i = 0; i < keys.Leads; ++i) may = _mm256_or_si256(may, _mm256_cmpeq_epi8(folded, lead[i]));
        return may;
    };
    __m256i lanes = _mm256_setzero_si256();
    int steps = 0;
    int32_t counted = 0;
    const auto addLanes = [&] {
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        counted += _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half));
        lanes = _mm256_setzero_si256();
        steps = 0;
    };
    while (end - p >= 64) {
        const __m256i v = Load(p);
        const __m256i next = Load(p + 1);
        const __m256i before = Load(p - 1);
        __m256i matter = _mm256_or_si256(Eq(v, '{'), _mm256_and_si256(Eq(v, '('), Eq(next, '*')));
        matter = _mm256_or_si256(matter, _mm256_and_si256(Eq(v, '/'), Eq(next, '/')));
        const __m256i symbol =
            _mm256_or_si256(Eq(before, ':'), _mm256_or_si256(Eq(before, '<'), Eq(before, '>')));
        const __m256i equal = _mm256_andnot_si256(symbol, Eq(v, '='));
        if (!_mm256_testz_si256(equal, equal)) {
            const __m256i blank = Eq(next, ' ');
            const __m256i led = _mm256_or_si256(_mm256_andnot_si256(blank, mayLead(next)),
                                                _mm256_and_si256(blank, mayLead(Load(p + 2))));
            matter = _mm256_or_si256(matter, _mm256_and_si256(equal, led));
        }
        const __m256i folded = Fold(v);
        const __m256i nextFolded = Fold(next);
        for (int i = 0; i < keys.Count; ++i) {
            const __m256i ends = _mm256_cmpeq_epi8(Fold(Load(p + keys.Length[i] - 1)), last[i]);
            matter = _mm256_or_si256(matter, _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(folded, first[i]),
                                                                               _mm256_cmpeq_epi8(nextFolded, second[i])),
                                                              ends));
        }
        if (!_mm256_testz_si256(matter, matter)) break;
        // Every LF, and every CR with no LF behind it.
        const __m256i lf = _mm256_set1_epi8('\n');
        const __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(v, lf),
                                               _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf), Eq(v, '\r')));
        lanes = _mm256_sub_epi8(lanes, breaks);
        if (++steps == 255) addLanes();
        p += 32;
    }
    addLanes();
    Breaks += counted;
    return p;
}

int32_t CountBreakStepsAvx2(const unsigned char* p, int32_t& From, int32_t To) {
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i cr = _mm256_set1_epi8('\r');
    int32_t counted = 0;
    int32_t i = From;
    while (To - i >= 32) {
        // At most 255 steps per byte lane before the lanes are summed.
        __m256i lanes = _mm256_setzero_si256();
        for (int steps = 0; steps < 255 && To - i >= 32; ++steps, i += 32) {
            const __m256i v = Load(p + i);
            const __m256i next = Load(p + i + 1);
            const __m256i breaks = _mm256_or_si256(_mm256_cmpeq_epi8(v, lf),
                                                   _mm256_andnot_si256(_mm256_cmpeq_epi8(next, lf),
                                                                       _mm256_cmpeq_epi8(v, cr)));
            lanes = _mm256_sub_epi8(lanes, breaks);
        }
        const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        counted += _mm_cvtsi128_si32(half) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(half, half));
    }
    From = i;
    return counted;
}
#else
// Built without AVX2: WidePlainSteps never answers these steps.
const unsigned char* PassPlainStepsAvx2(const unsigned char* p, const unsigned char*, const TPlainLineKeys&,
                                        int32_t&) {
    return p;
}
int32_t CountBreakStepsAvx2(const unsigned char*, int32_t&, int32_t) { return 0; }
#endif

}  // namespace mirvane::source
