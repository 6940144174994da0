// A list kept in name order that stays fast when it grows to hundreds of
// thousands of entries: the entries live in blocks of bounded size, so an
// insert or a delete moves at most one block, and a position finds its
// block through the block start positions. A parser adding classes in
// random order, or a sweep removing half of them, costs n log n, not n^2.
//
// Most lists are short (the members of one class), and there are millions
// of them: the first block is held in the list itself and grows by halves,
// so a short list costs one heap block sized close to its entries.
//
// A long list under the platform's locale-aware rules keeps a prefix key
// (CollationPrefix) beside each entry of its later blocks: a search then
// decides most comparisons on integers in the block, without reaching the
// object or running the collation. Names of a long list often share their
// first eight elements (the routines of one library's binding: "gtk_widg"),
// or sixteen ("webkit_dom_html_"), so keys of the next eight and the eight
// behind those stand beside the first. Short lists, the many, carry none. A
// key is taken when the entry goes in, so an entry's sort string must not
// change while it is listed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

namespace mirvane::model {

// Orders a string's first eight elements as AnsiCompareText and
// AnsiCompareStr order them on their first level: two prefixes that differ
// decide between the strings under either rule. kNoCollationPrefix for a
// string whose first eight bytes hold anything but printable ASCII other
// than "-" and "'" (those need the full comparison).
inline constexpr uint64_t kNoCollationPrefix = ~uint64_t{0};
uint64_t CollationPrefix(const std::string& S);
// The same for the elements from the ninth to the sixteenth, for two strings
// whose prefixes are equal (0 for a string of eight or fewer).
uint64_t CollationSecond(const std::string& S);
// And for the seventeenth to the twenty-fourth, for two strings whose first
// two keys are equal (0 for a string of sixteen or fewer).
uint64_t CollationThird(const std::string& S);

using NameCompare = int (*)(const std::string&, const std::string&);

// KeyOf maps an entry to the string it is sorted by.
template <typename E, typename KeyOf>
class SortedBlockList {
public:
    explicit SortedBlockList(NameCompare compare) : FPrefixed(Prefixed(compare)), FCompare(compare) {}

    NameCompare Compare() const { return FCompare; }
    // A name's prefix key under this list's rule; kNoCollationPrefix when
    // the rule has none or the name needs the full comparison.
    uint64_t PrefixOf(const std::string& name) const { return FPrefixed ? CollationPrefix(name) : kNoCollationPrefix; }
    // The rule's answer for two names, decided by their prefixes where they
    // can decide it: a load checks every name against the one before it.
    int CompareNames(const std::string& a, const std::string& b) const {
        return Decide(a, PrefixOf(a), b, PrefixOf(b));
    }
    // A load's test of the next entry against the last one (a stream holds
    // its entries in order, so most go behind it): the rule's answer for the
    // last entry's name against name, -1 for an empty list. LastKey is the
    // last entry's prefix key as the caller keeps it from one entry to the
    // next (kNoCollationPrefix while unknown); Key gets name's, for Insert.
    int CompareLast(const std::string& name, uint64_t LastKey, uint64_t& Key) const {
        Key = PrefixOf(name);
        if (FCount == 0) return -1;
        return Decide(FKey(Block(BlockCount() - 1).back()), LastKey, name, Key);
    }
    // A load's common case: puts the entry behind the last one when its name
    // sorts there and answers whether it did, LastKey carried as for
    // CompareLast (unknown again when it answers false, as the caller then
    // puts the entry elsewhere).
    bool AppendInOrder(E value, uint64_t& LastKey) {
        uint64_t key;
        if (CompareLast(FKey(value), LastKey, key) >= 0) {
            LastKey = kNoCollationPrefix;
            return false;
        }
        Put(FCount, std::move(value), &key);
        LastKey = key;
        return true;
    }
    // Changing the rule re-sorts the entries (stable: equal keys keep their order).
    void SetCompare(NameCompare compare) {
        if (compare == FCompare) return;
        FCompare = compare;
        FPrefixed = Prefixed(compare);
        std::vector<E> all = TakeAll();
        std::stable_sort(all.begin(), all.end(), [this](const E& a, const E& b) {
            return FCompare(FKey(a), FKey(b)) < 0;
        });
        Rebuild(std::move(all));
    }

    int Count() const { return FCount; }
    // Room for an empty list's first Count entries (as many as one block
    // holds): a load knows how many come and grows the block once.
    void Reserve(int Count) {
        if (FCount == 0 && Count > 0) FHead.reserve(std::min<size_t>(static_cast<size_t>(Count), kMaxBlock));
    }

    const E& operator[](int index) const {
        auto [b, o] = Locate(index);
        return Block(b)[o];
    }
    // Puts another entry at a position; its sort string must equal the old
    // one's under the rule.
    void Set(int index, E value) {
        auto [b, o] = Locate(index);
        Block(b)[o] = std::move(value);
        if (b > 0 && FPrefixed) {
            TailAt(b).Prefix[o] = KeysOf(FKey(Block(b)[o]));
            Relast(TailAt(b));
        }
    }

    // A name being looked up, with its keys where the list has them: a Find,
    // the EndOfRun behind it and the Insert that follows take it from one
    // ProbeOf. It holds a reference to the name.
    struct TKey {
        uint64_t First;
        uint64_t Second;
        uint64_t Third;
    };
    struct Probe {
        const std::string& Name;
        TKey Key;
        bool Keyed;  // Key holds the name's keys
    };
    Probe ProbeOf(const std::string& name) const {
        if (FPrefixed && FTail) return {name, KeysOf(name), true};
        return {name, {kNoCollationPrefix, kNoCollationPrefix, kNoCollationPrefix}, false};
    }

    // First position whose key is not below name; answers whether that
    // position holds an equal key.
    bool Find(const std::string& name, int& index) const { return Find(ProbeOf(name), index); }
    bool Find(const Probe& probe, int& index) const {
        index = Bound(probe, false);
        if (index >= FCount) return false;
        auto [b, o] = Locate(index);
        return Order(b, o, probe) == 0;
    }

    // The first position whose key is above name (Count when none is).
    int UpperBound(const std::string& name) const {
        return Bound(ProbeOf(name), true);
    }

    // The position behind the run of keys equal to name that starts at index:
    // a short run is walked, a long one searched.
    int EndOfRun(const std::string& name, int index) const { return EndOfRun(ProbeOf(name), index); }
    int EndOfRun(const Probe& probe, int index) const {
        if (index >= FCount) return FCount;
        auto [b, o] = Locate(index);
        for (int step = 0; step < 8; ++step) {
            if (Order(b, o, probe) != 0) return index + step;
            if (index + step + 1 == FCount) return FCount;
            if (++o == Block(b).size()) {
                ++b;
                o = 0;
            }
        }
        return std::max(index, Bound(probe, true));
    }

    // Inserts at a position (0..Count); the caller keeps the order.
    void Insert(int index, E value) { Put(index, std::move(value), nullptr); }
    // The same with the entry's prefix key as PrefixOf gave it.
    void Insert(int index, E value, uint64_t Key) { Put(index, std::move(value), &Key); }
    // The same for the entry whose name the probe holds.
    void Insert(int index, E value, const Probe& probe) {
        if (probe.Keyed) Put(index, std::move(value), nullptr, &probe.Key);
        else Put(index, std::move(value), nullptr);
    }

    // Removes the entry at a position and hands it back.
    E Take(int index) {
        auto [b, o] = Locate(index);
        std::vector<E>& blk = Block(b);
        E value = std::move(blk[o]);
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(o));
        if (b > 0 && FPrefixed) {
            std::vector<TKey>& pre = TailAt(b).Prefix;
            pre.erase(pre.begin() + static_cast<std::ptrdiff_t>(o));
            Relast(TailAt(b));
        }
        --FCount;
        if (FTail)
            for (size_t i = b; i < FTail->Starts.size(); ++i) --FTail->Starts[i];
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
        if (!FTail) {
            if (FCount == 0) FHead.shrink_to_fit();
            return removed;
        }
        // Join what is left into well-filled blocks again (their prefixes
        // are taken afresh).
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
        FTail.reset();
        FCount = 0;
    }

    template <typename F>
    void ForEach(F f) const {
        for (const auto& e : FHead) f(e);
        if (FTail)
            for (const auto& t : FTail->Blocks)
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
    static constexpr size_t kMaxBlock = 256;

    // Insert's work; Key, when given, is the entry's prefix key, Keys all
    // of its keys.
    void Put(int index, E value, const uint64_t* Key, const TKey* Keys = nullptr) {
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
        if (b > 0 && FPrefixed) {
            std::vector<TKey>& pre = TailAt(b).Prefix;
            const std::string& name = FKey(value);
            pre.insert(pre.begin() + static_cast<std::ptrdiff_t>(o),
                       Keys ? *Keys : Key ? TKey{*Key, CollationSecond(name), CollationThird(name)} : KeysOf(name));
        }
        blk.insert(blk.begin() + static_cast<std::ptrdiff_t>(o), std::move(value));
        if (b > 0 && FPrefixed) Relast(TailAt(b));
        ++FCount;
        if (FTail) {
            for (size_t i = b; i < FTail->Starts.size(); ++i) ++FTail->Starts[i];
            FTail->Finger = b;
        }
        if (blk.size() > kMaxBlock) Split(b);
    }

    // The three prefix keys of a name.
    static TKey KeysOf(const std::string& name) {
        return {CollationPrefix(name), CollationSecond(name), CollationThird(name)};
    }

    // A block after the first, with the position of its first entry and,
    // under the locale-aware rules, the keys of each entry and a copy of its
    // last entry's keys: a search among the blocks reads that copy in the
    // block list itself, not the block's own keys or entries.
    struct TailBlock {
        std::vector<E> Items;
        std::vector<TKey> Prefix;
        TKey Last{kNoCollationPrefix, kNoCollationPrefix, kNoCollationPrefix};
    };
    static void Relast(TailBlock& t) {
        if (!t.Prefix.empty()) t.Last = t.Prefix.back();
    }
    static bool Prefixed(NameCompare compare) { return compare == &AnsiCompareText || compare == &AnsiCompareStr; }

    // The rule's answer for entry o of block b against a probe, by the
    // prefixes when both are there, say something and differ.
    int Order(size_t b, size_t o, const Probe& p) const {
        if (b == 0 || !FPrefixed) return FCompare(FKey(Block(b)[o]), p.Name);
        return OrderByKeys(TailAt(b).Prefix[o], b, o, p);
    }
    // The same with the entry's keys at hand: the entry itself is reached
    // only when they cannot decide, and the same bytes are equal under any
    // rule (a name found again, the common case, runs no collation).
    int OrderByKeys(const TKey& k, size_t b, size_t o, const Probe& p) const {
        uint64_t a = k.First;
        uint64_t q = p.Key.First;
        if (a == q && a != kNoCollationPrefix) {
            a = k.Second;
            q = p.Key.Second;
            if (a == q && a != kNoCollationPrefix) {
                a = k.Third;
                q = p.Key.Third;
            }
        }
        if (a != q && a != kNoCollationPrefix && q != kNoCollationPrefix) return a < q ? -1 : 1;
        const std::string& name = FKey(Block(b)[o]);
        if (name == p.Name) return 0;
        return FCompare(name, p.Name);
    }

    // The rule's answer for a against b, decided by their prefix keys where
    // both have one and they differ.
    int Decide(const std::string& a, uint64_t KeyA, const std::string& b, uint64_t KeyB) const {
        if (KeyA != KeyB && KeyA != kNoCollationPrefix && KeyB != kNoCollationPrefix) return KeyA < KeyB ? -1 : 1;
        return FCompare(a, b);
    }

    // The first position whose entry is not below the probe, or (Upper) is
    // above it.
    int Bound(const Probe& p, bool Upper) const {
        // Whether an entry of that answer lies before the bound.
        const auto before = [Upper](int c) { return Upper ? c <= 0 : c < 0; };
        if (FCount == 0) return 0;
        // The first block whose last entry is not before the bound.
        size_t lo = 0;
        size_t hi = BlockCount();
        const auto lastOrder = [&](size_t b) {
            const size_t last = Block(b).size() - 1;
            return b > 0 && FPrefixed ? OrderByKeys(TailAt(b).Last, b, last, p) : Order(b, last, p);
        };
        if (FTail && FTail->Finger > 0 && FTail->Finger < hi) {
            const size_t f = FTail->Finger;
            if (before(lastOrder(f))) {
                lo = f + 1;
            } else {
                hi = f;
                if (before(lastOrder(f - 1))) lo = f;
            }
        }
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (before(lastOrder(mid))) lo = mid + 1;
            else hi = mid;
        }
        if (lo == BlockCount()) return FCount;
        size_t first = 0;
        size_t count = Block(lo).size();
        while (count > 0) {
            const size_t half = count / 2;
            if (before(Order(lo, first + half, p))) {
                first += half + 1;
                count -= half + 1;
            } else {
                count = half;
            }
        }
        return Start(lo) + static_cast<int>(first);
    }

    // Block 0 is FHead (empty only when the list is); blocks 1.. are the
    // tail's, block b its Blocks[b - 1].
    size_t BlockCount() const { return 1 + (FTail ? FTail->Blocks.size() : 0); }
    TailBlock& TailAt(size_t b) { return FTail->Blocks[b - 1]; }
    const TailBlock& TailAt(size_t b) const { return FTail->Blocks[b - 1]; }
    std::vector<E>& Block(size_t b) { return b == 0 ? FHead : TailAt(b).Items; }
    const std::vector<E>& Block(size_t b) const { return b == 0 ? FHead : TailAt(b).Items; }
    int Start(size_t b) const { return b == 0 ? 0 : FTail->Starts[b - 1]; }

    std::pair<size_t, size_t> Locate(int index) const {
        if (!FTail || index < FTail->Starts.front()) return {0, static_cast<size_t>(index)};
        const std::vector<int>& starts = FTail->Starts;
        auto it = std::upper_bound(starts.begin(), starts.end(), index);
        size_t b = static_cast<size_t>(it - starts.begin());  // a tail block, counted from 1
        return {b, static_cast<size_t>(index - starts[b - 1])};
    }

    void FillPrefixes(TailBlock& t) const {
        t.Prefix.clear();
        if (!FPrefixed) return;
        t.Prefix.reserve(t.Items.size());
        for (const E& e : t.Items) t.Prefix.push_back(KeysOf(FKey(e)));
        Relast(t);
    }

    void Split(size_t b) {
        std::vector<E>& blk = Block(b);
        size_t half = blk.size() / 2;
        TailBlock tail;
        tail.Items.assign(std::make_move_iterator(blk.begin() + static_cast<std::ptrdiff_t>(half)),
                          std::make_move_iterator(blk.end()));
        blk.erase(blk.begin() + static_cast<std::ptrdiff_t>(half), blk.end());
        if (b > 0 && FPrefixed) {
            std::vector<TKey>& pre = TailAt(b).Prefix;
            tail.Prefix.assign(pre.begin() + static_cast<std::ptrdiff_t>(half), pre.end());
            pre.erase(pre.begin() + static_cast<std::ptrdiff_t>(half), pre.end());
            Relast(TailAt(b));
            Relast(tail);
        } else {
            FillPrefixes(tail);
        }
        const int start = Start(b) + static_cast<int>(half);
        if (!FTail) FTail = std::make_unique<TTail>();
        // The new block is block b + 1, which is Blocks[b].
        FTail->Starts.insert(FTail->Starts.begin() + static_cast<std::ptrdiff_t>(b), start);
        FTail->Blocks.insert(FTail->Blocks.begin() + static_cast<std::ptrdiff_t>(b), std::move(tail));
    }

    // Removes an empty block; the first block is replaced by the next one.
    void DropBlock(size_t b) {
        if (b == 0) {
            if (!FTail) {
                FHead.shrink_to_fit();
                return;
            }
            FHead = std::move(FTail->Blocks.front().Items);
        }
        // Block b, or for the first the one that took its place.
        const size_t t = b == 0 ? 0 : b - 1;
        FTail->Blocks.erase(FTail->Blocks.begin() + static_cast<std::ptrdiff_t>(t));
        FTail->Starts.erase(FTail->Starts.begin() + static_cast<std::ptrdiff_t>(t));
        if (FTail->Blocks.empty()) FTail.reset();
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
        FTail.reset();
        if (blocks.empty()) {
            FHead.clear();
            FCount = 0;
            return;
        }
        FHead = std::move(blocks.front());
        int start = static_cast<int>(FHead.size());
        if (blocks.size() > 1) {
            FTail = std::make_unique<TTail>();
            FTail->Blocks.reserve(blocks.size() - 1);
            FTail->Starts.reserve(blocks.size() - 1);
        }
        for (size_t i = 1; i < blocks.size(); ++i) {
            TailBlock t;
            FTail->Starts.push_back(start);
            start += static_cast<int>(blocks[i].size());
            t.Items = std::move(blocks[i]);
            FillPrefixes(t);
            FTail->Blocks.push_back(std::move(t));
        }
        FCount = start;
    }

    std::vector<E> FHead;
    // The blocks after the first with the position of each one's first
    // entry, beside them so that an insert or a take recounts them in one
    // short array; only a list that outgrew its first block has them.
    struct TTail {
        std::vector<TailBlock> Blocks;
        std::vector<int> Starts;
        // The block of the last insert: names added one after another
        // often sort near each other (a unit declares a library's routines
        // by their common prefix), and a search tries that block first.
        size_t Finger = 0;
    };
    std::unique_ptr<TTail> FTail;
    int FCount = 0;
    bool FPrefixed;  // fills the padding behind FCount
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
