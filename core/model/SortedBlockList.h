// A list kept in name order that stays fast when it grows to hundreds of
// thousands of entries: the entries live in blocks of bounded size, so an
// insert or a delete moves at most one block, and a position finds its
// block through the block start positions. A parser adding classes in
// random order, or a sweep removing half of them, costs n log n, not n^2.
//
// Most lists are short (the members of one class), and there are millions
// of them: the first block is held in the list itself and grows by halves,
// so a short list costs one heap block sized close to its entries.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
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
        std::vector<E> all = TakeAll();
        std::stable_sort(all.begin(), all.end(), [this](const E& a, const E& b) {
            return FCompare(FKey(a), FKey(b)) < 0;
        });
        Rebuild(std::move(all));
    }

    int Count() const { return FCount; }

    E& operator[](int index) {
        auto [b, o] = Locate(index);
        return Block(b)[o];
    }
    const E& operator[](int index) const {
        auto [b, o] = Locate(index);
        return Block(b)[o];
    }

    // First position whose key is not below name; answers whether that
    // position holds an equal key.
    bool Find(const std::string& name, int& index) const {
        if (FCount == 0) {
            index = 0;
            return false;
        }
        // The first block whose last key is not below name.
        size_t lo = 0;
        size_t hi = BlockCount();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (FCompare(FKey(Block(mid).back()), name) < 0) lo = mid + 1;
            else hi = mid;
        }
        if (lo == BlockCount()) {
            index = FCount;
            return false;
        }
        const std::vector<E>& blk = Block(lo);
        auto it = std::lower_bound(blk.begin(), blk.end(), name, [this](const E& e, const std::string& n) {
            return FCompare(FKey(e), n) < 0;
        });
        index = Start(lo) + static_cast<int>(it - blk.begin());
        return FCompare(FKey(*it), name) == 0;
    }

    // The position behind the run of keys equal to name that starts at index.
    int EndOfRun(const std::string& name, int index) const {
        if (index >= FCount) return FCount;
        auto [b, o] = Locate(index);
        while (b < BlockCount()) {
            const std::vector<E>& blk = Block(b);
            while (o < blk.size()) {
                if (FCompare(FKey(blk[o]), name) != 0) return Start(b) + static_cast<int>(o);
                ++o;
            }
            ++b;
            o = 0;
        }
        return FCount;
    }

    // Inserts at a position (0..Count); the caller keeps the order.
    void Insert(int index, E value) {
        size_t b;
        size_t o;
        if (index >= FCount) {
            b = BlockCount() - 1;
            o = Block(b).size();
        } else {
            std::tie(b, o) = Locate(index);
        }
        std::vector<E>& blk = Block(b);
        if (blk.size() == blk.capacity()) {
            // By halves from four up: a class's ten members take twelve
            // places, not sixteen.
            blk.reserve(std::max<size_t>(4, blk.size() + blk.size() / 2));
        }
        blk.insert(blk.begin() + static_cast<std::ptrdiff_t>(o), std::move(value));
        ++FCount;
        for (size_t i = b; i < FTail.size(); ++i) ++FTail[i].Start;
        if (blk.size() > kMaxBlock) Split(b);
    }

    // Removes the entry at a position and hands it back.
    E Take(int index) {
        auto [b, o] = Locate(index);
        std::vector<E>& blk = Block(b);
        E value = std::move(blk[o]);
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(o));
        --FCount;
        for (size_t i = b; i < FTail.size(); ++i) --FTail[i].Start;
        if (blk.empty()) DropBlock(b);
        return value;
    }

    // Removes every entry the predicate selects, in one pass that keeps the
    // order of the rest; answers how many went.
    template <typename Pred>
    int RemoveIf(Pred pred) {
        int removed = 0;
        for (size_t b = 0; b < BlockCount(); ++b) {
            std::vector<E>& blk = Block(b);
            auto it = std::remove_if(blk.begin(), blk.end(), pred);
            removed += static_cast<int>(blk.end() - it);
            blk.erase(it, blk.end());
        }
        if (removed == 0) return 0;
        FCount -= removed;
        if (FTail.empty()) {
            if (FCount == 0) FHead.shrink_to_fit();
            return removed;
        }
        // Join what is left into well-filled blocks again.
        std::vector<std::vector<E>> blocks;
        for (size_t b = 0; b < BlockCount(); ++b) {
            std::vector<E>& blk = Block(b);
            if (blk.empty()) continue;
            if (!blocks.empty() && blocks.back().size() + blk.size() <= kMaxBlock / 2 + kMaxBlock / 4) {
                auto& last = blocks.back();
                last.insert(last.end(), std::make_move_iterator(blk.begin()), std::make_move_iterator(blk.end()));
            } else {
                blocks.push_back(std::move(blk));
            }
        }
        SetBlocks(std::move(blocks));
        return removed;
    }

    void Clear() {
        FHead.clear();
        FHead.shrink_to_fit();
        FTail.clear();
        FTail.shrink_to_fit();
        FCount = 0;
    }

    template <typename F>
    void ForEach(F f) const {
        for (const auto& e : FHead) f(e);
        for (const auto& t : FTail)
            for (const auto& e : t.Items) f(e);
    }

    // The entries in order (copies).
    std::vector<E> ToVector() const {
        std::vector<E> all;
        all.reserve(static_cast<size_t>(FCount));
        ForEach([&](const E& e) { all.push_back(e); });
        return all;
    }

private:
    static constexpr size_t kMaxBlock = 512;

    // A block after the first, with the position of its first entry.
    struct TailBlock {
        std::vector<E> Items;
        int Start = 0;
    };

    // Block 0 is FHead (empty only when the list is); blocks 1.. are FTail.
    size_t BlockCount() const { return 1 + FTail.size(); }
    std::vector<E>& Block(size_t b) { return b == 0 ? FHead : FTail[b - 1].Items; }
    const std::vector<E>& Block(size_t b) const { return b == 0 ? FHead : FTail[b - 1].Items; }
    int Start(size_t b) const { return b == 0 ? 0 : FTail[b - 1].Start; }

    std::pair<size_t, size_t> Locate(int index) const {
        if (FTail.empty() || index < FTail.front().Start) return {0, static_cast<size_t>(index)};
        auto it = std::upper_bound(FTail.begin(), FTail.end(), index,
                                   [](int i, const TailBlock& t) { return i < t.Start; });
        size_t b = static_cast<size_t>(it - FTail.begin());  // a tail block, counted from 1
        return {b, static_cast<size_t>(index - FTail[b - 1].Start)};
    }

    void Split(size_t b) {
        std::vector<E>& blk = Block(b);
        size_t half = blk.size() / 2;
        TailBlock tail;
        tail.Items.assign(std::make_move_iterator(blk.begin() + static_cast<std::ptrdiff_t>(half)),
                          std::make_move_iterator(blk.end()));
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(half), blk.end());
        tail.Start = Start(b) + static_cast<int>(half);
        // The new block is block b + 1, which is FTail[b].
        FTail.insert(FTail.begin() + static_cast<std::ptrdiff_t>(b), std::move(tail));
    }

    // Removes an empty block; the first block is replaced by the next one.
    void DropBlock(size_t b) {
        if (b == 0) {
            if (FTail.empty()) {
                FHead.shrink_to_fit();
                return;
            }
            FHead = std::move(FTail.front().Items);
            FTail.erase(FTail.begin());
        } else {
            FTail.erase(FTail.begin() + static_cast<std::ptrdiff_t>(b - 1));
        }
    }

    std::vector<E> TakeAll() {
        std::vector<E> all;
        all.reserve(static_cast<size_t>(FCount));
        for (size_t b = 0; b < BlockCount(); ++b)
            for (auto& e : Block(b)) all.push_back(std::move(e));
        return all;
    }

    void Rebuild(std::vector<E> all) {
        std::vector<std::vector<E>> blocks;
        for (size_t i = 0; i < all.size(); i += kMaxBlock / 2) {
            size_t end = std::min(all.size(), i + kMaxBlock / 2);
            blocks.emplace_back(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(i)),
                                std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        SetBlocks(std::move(blocks));
    }

    // Takes non-empty blocks in order and recounts the positions.
    void SetBlocks(std::vector<std::vector<E>> blocks) {
        FTail.clear();
        if (blocks.empty()) {
            FHead.clear();
            FCount = 0;
            return;
        }
        FHead = std::move(blocks.front());
        int start = static_cast<int>(FHead.size());
        FTail.reserve(blocks.size() - 1);
        for (size_t i = 1; i < blocks.size(); ++i) {
            TailBlock t;
            t.Start = start;
            start += static_cast<int>(blocks[i].size());
            t.Items = std::move(blocks[i]);
            FTail.push_back(std::move(t));
        }
        FCount = start;
    }

    std::vector<E> FHead;
    std::vector<TailBlock> FTail;
    int FCount = 0;
    NameCompare FCompare;
    [[no_unique_address]] KeyOf FKey;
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
