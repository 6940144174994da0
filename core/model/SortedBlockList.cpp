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

const TPrefixRanks& PrefixRanks() {
    static const TPrefixRanks ranks;
    return ranks;
}

}  // namespace

uint64_t CollationPrefix(const std::string& S) {
    static const TPrefixRanks& ranks = PrefixRanks();
    const size_t n = S.size() < 8 ? S.size() : 8;
    uint64_t key = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t r = ranks.Rank[static_cast<unsigned char>(S[i])];
        if (r == 0) return kNoCollationPrefix;
        key |= uint64_t{r} << (56 - 8 * i);
    }
    return key;
}

}  // namespace mirvane::model
