// A list kept in name order that stays fast when it grows to hundreds of
// thousands of entries: the entries live in blocks of bounded size, so an
// insert or a delete moves at most one block, and a position finds its
// block through the block start positions. A parser adding classes in
// random order, or a sweep removing half of them, costs n log n, not n^2.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace mirvane::model {

using NameCompare = int (*)(const std::string&, const std::string&);

// KeyOf maps an entry to the string it is sorted by.
template <typename E, typename KeyOf>
class SortedBlockList {
public:
    explicit SortedBlockList(NameCompare compare) : FCompare(compare) {}

    NameCompare Compare() const { return FCompare; }
    // Changing the rule re-sorts the entries (stable: equal keys keep their order).
    void SetCompare(NameCompare compare) {
        if (compare == FCompare) return;
        FCompare = compare;
        if (FCount < 2) return;
        std::vector<E> all;
        all.reserve(FCount);
        for (auto& b : FBlocks)
            for (auto& e : b) all.push_back(std::move(e));
        std::stable_sort(all.begin(), all.end(), [this](const E& a, const E& b) {
            return FCompare(FKey(a), FKey(b)) < 0;
        });
        Rebuild(std::move(all));
    }

    int Count() const { return FCount; }

    E& operator[](int index) {
        auto [b, o] = Locate(index);
        return FBlocks[b][o];
    }
    const E& operator[](int index) const {
        auto [b, o] = Locate(index);
        return FBlocks[b][o];
    }

    // First position whose key is not below name; answers whether that
    // position holds an equal key.
    bool Find(const std::string& name, int& index) const {
        // The first block whose last key is not below name.
        auto bit = std::lower_bound(FBlocks.begin(), FBlocks.end(), name,
                                    [this](const std::vector<E>& blk, const std::string& n) {
                                        return FCompare(FKey(blk.back()), n) < 0;
                                    });
        if (bit == FBlocks.end()) {
            index = FCount;
            return false;
        }
        size_t b = static_cast<size_t>(bit - FBlocks.begin());
        auto it = std::lower_bound(bit->begin(), bit->end(), name, [this](const E& e, const std::string& n) {
            return FCompare(FKey(e), n) < 0;
        });
        index = FStarts[b] + static_cast<int>(it - bit->begin());
        return FCompare(FKey(*it), name) == 0;
    }

    // The position behind the run of keys equal to name that starts at index.
    int EndOfRun(const std::string& name, int index) const {
        if (index >= FCount) return FCount;
        auto [b, o] = Locate(index);
        while (b < FBlocks.size()) {
            const auto& blk = FBlocks[b];
            while (o < blk.size()) {
                if (FCompare(FKey(blk[o]), name) != 0) return FStarts[b] + static_cast<int>(o);
                ++o;
            }
            ++b;
            o = 0;
        }
        return FCount;
    }

    // Inserts at a position (0..Count); the caller keeps the order.
    void Insert(int index, E value) {
        if (FBlocks.empty()) {
            FBlocks.emplace_back();
            FStarts.push_back(0);
        }
        size_t b;
        size_t o;
        if (index >= FCount) {
            b = FBlocks.size() - 1;
            o = FBlocks[b].size();
        } else {
            std::tie(b, o) = Locate(index);
        }
        auto& blk = FBlocks[b];
        blk.insert(blk.begin() + static_cast<std::ptrdiff_t>(o), std::move(value));
        ++FCount;
        for (size_t i = b + 1; i < FStarts.size(); ++i) ++FStarts[i];
        if (blk.size() > kMaxBlock) Split(b);
    }

    // Removes the entry at a position and hands it back.
    E Take(int index) {
        auto [b, o] = Locate(index);
        auto& blk = FBlocks[b];
        E value = std::move(blk[o]);
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(o));
        --FCount;
        if (blk.empty()) {
            FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(b));
            FStarts.erase(FStarts.begin() + static_cast<std::ptrdiff_t>(b));
            for (size_t i = b; i < FStarts.size(); ++i) --FStarts[i];
        } else {
            for (size_t i = b + 1; i < FStarts.size(); ++i) --FStarts[i];
        }
        return value;
    }

    // Removes every entry the predicate selects, in one pass that keeps the
    // order of the rest; answers how many went.
    template <typename Pred>
    int RemoveIf(Pred pred) {
        int removed = 0;
        for (auto& blk : FBlocks) {
            auto it = std::remove_if(blk.begin(), blk.end(), pred);
            removed += static_cast<int>(blk.end() - it);
            blk.erase(it, blk.end());
        }
        if (removed == 0) return 0;
        FCount -= removed;
        // Join what is left into well-filled blocks again.
        std::vector<std::vector<E>> blocks;
        for (auto& blk : FBlocks) {
            if (blk.empty()) continue;
            if (!blocks.empty() && blocks.back().size() + blk.size() <= kMaxBlock / 2 + kMaxBlock / 4) {
                auto& last = blocks.back();
                last.insert(last.end(), std::make_move_iterator(blk.begin()), std::make_move_iterator(blk.end()));
            } else {
                blocks.push_back(std::move(blk));
            }
        }
        FBlocks = std::move(blocks);
        RecountStarts();
        return removed;
    }

    void Clear() {
        FBlocks.clear();
        FBlocks.shrink_to_fit();
        FStarts.clear();
        FStarts.shrink_to_fit();
        FCount = 0;
    }

    template <typename F>
    void ForEach(F f) const {
        for (const auto& blk : FBlocks)
            for (const auto& e : blk) f(e);
    }

    // The entries in order (copies).
    std::vector<E> ToVector() const {
        std::vector<E> all;
        all.reserve(FCount);
        ForEach([&](const E& e) { all.push_back(e); });
        return all;
    }

private:
    static constexpr size_t kMaxBlock = 512;

    std::pair<size_t, size_t> Locate(int index) const {
        auto it = std::upper_bound(FStarts.begin(), FStarts.end(), index);
        size_t b = static_cast<size_t>(it - FStarts.begin()) - 1;
        return {b, static_cast<size_t>(index - FStarts[b])};
    }

    void Split(size_t b) {
        auto& blk = FBlocks[b];
        size_t half = blk.size() / 2;
        std::vector<E> tail(std::make_move_iterator(blk.begin() + static_cast<std::ptrdiff_t>(half)),
                            std::make_move_iterator(blk.end()));
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(half), blk.end());
        int start = FStarts[b] + static_cast<int>(half);
        FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
        FStarts.insert(FStarts.begin() + static_cast<std::ptrdiff_t>(b) + 1, start);
    }

    void Rebuild(std::vector<E> all) {
        FBlocks.clear();
        FStarts.clear();
        FCount = static_cast<int>(all.size());
        for (size_t i = 0; i < all.size(); i += kMaxBlock / 2) {
            size_t end = std::min(all.size(), i + kMaxBlock / 2);
            FBlocks.emplace_back(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(i)),
                                 std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        RecountStarts();
    }

    void RecountStarts() {
        FStarts.resize(FBlocks.size());
        int start = 0;
        for (size_t i = 0; i < FBlocks.size(); ++i) {
            FStarts[i] = start;
            start += static_cast<int>(FBlocks[i].size());
        }
    }

    std::vector<std::vector<E>> FBlocks;
    std::vector<int> FStarts;
    int FCount = 0;
    NameCompare FCompare;
    KeyOf FKey;
};

// Sorts by the Name of the object an entry points to.
struct NameOfRef {
    template <typename T>
    const std::string& operator()(T* const& object) const {
        return object->Name;
    }
};

// Sorts plain strings by themselves.
struct StringItself {
    const std::string& operator()(const std::string& s) const { return s; }
};

}  // namespace mirvane::model
