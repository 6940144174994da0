#include "core/model/SortedBlockList.h"

#include <array>

namespace mirvane::model {

namespace {

// The first-level weight of each byte the prefix may hold, as a rank from 1
// up (0: the byte needs the full comparison). Taken from the collation
// itself, so the prefix cannot drift from it: one-byte strings compare by
// exactly that weight, and the two cases of a letter share it.
struct TPrefixRanks {
    std::array<uint8_t, 256> Rank{};
    TPrefixRanks() {
        std::array<std::string, 256> one;
        std::vector<int> bytes;
        for (int c = 0x20; c < 0x7F; ++c) {
            if (c == '-' || c == '\'') continue;  // marks without a first-level weight
            one[static_cast<size_t>(c)] = std::string(1, static_cast<char>(c));
            bytes.push_back(c);
        }
        std::stable_sort(bytes.begin(), bytes.end(), [&](int a, int b) {
            return AnsiCompareText(one[static_cast<size_t>(a)], one[static_cast<size_t>(b)]) < 0;
        });
        uint8_t rank = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (i == 0 || AnsiCompareText(one[static_cast<size_t>(bytes[i - 1])], one[static_cast<size_t>(bytes[i])]) != 0)
                ++rank;
            Rank[static_cast<size_t>(bytes[i])] = rank;
        }
    }
};

constexpr uint64_t kOnes = 0x0101010101010101;

const TPrefixRanks& PrefixRanks() {
    static const TPrefixRanks ranks;
    return ranks;
}

// The key of the Size (at most eight) elements at P.
uint64_t KeyAt(const unsigned char* p, size_t Size) {
    static const TPrefixRanks& ranks = PrefixRanks();
    const std::array<uint8_t, 256>& rank = ranks.Rank;
    uint64_t key;
    uint64_t pad = 0;  // a low byte of 1 for each place behind a short string
    if (Size >= 8) {
        key = uint64_t{rank[p[0]]} << 56 | uint64_t{rank[p[1]]} << 48 | uint64_t{rank[p[2]]} << 40 |
              uint64_t{rank[p[3]]} << 32 | uint64_t{rank[p[4]]} << 24 | uint64_t{rank[p[5]]} << 16 |
              uint64_t{rank[p[6]]} << 8 | uint64_t{rank[p[7]]};
    } else {
        key = 0;
        for (size_t i = 0; i < Size; ++i) key |= uint64_t{rank[p[i]]} << (56 - 8 * i);
        pad = kOnes >> (8 * Size);
    }
    // Ranks stay below 0x80, so a byte of rank 0 shows in the zero-byte test.
    const uint64_t v = key | pad;
    if (((v - kOnes) & ~v & (kOnes << 7)) != 0) return kNoCollationPrefix;
    return key;
}

}  // namespace

uint64_t CollationPrefix(const std::string& S) {
    return KeyAt(reinterpret_cast<const unsigned char*>(S.data()), S.size());
}

// Two strings of equal prefixes agree, element for element, on their
// first eight (or are the same length below eight, where both answer 0):
// the first level is then decided by what follows, in the same way.
uint64_t CollationSecond(const std::string& S) {
    if (S.size() <= 8) return 0;
    return KeyAt(reinterpret_cast<const unsigned char*>(S.data()) + 8, S.size() - 8);
}

// Two strings of equal first and second keys agree on their first sixteen
// elements in the same way.
uint64_t CollationThird(const std::string& S) {
    if (S.size() <= 16) return 0;
    return KeyAt(reinterpret_cast<const unsigned char*>(S.data()) + 16, S.size() - 16);
}

}  // namespace mirvane::model
