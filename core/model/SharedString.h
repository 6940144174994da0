// A text that many objects hold alike and none changes in place (the file
// name of each of a unit's routines): one pointer in the object, one block
// for all that share it. A whole tree's model holds a hundred thousand
// routines in a few thousand files, and a copy of the name in each of them
// was megabytes of heap and an allocation per routine. Copies share the
// block, counted (objects of a model are made on parse threads and freed on
// another); an assignment of other text makes a block of its own. It reads
// as a const std::string&.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace mirvane::model {

class SharedString {
public:
    SharedString() noexcept = default;
    explicit SharedString(std::string_view Text) : FBlock(Text.empty() ? nullptr : new Block{{1}, std::string(Text)}) {}
    SharedString(const SharedString& Other) noexcept : FBlock(Other.FBlock) { Hold(); }
    SharedString(SharedString&& Other) noexcept : FBlock(std::exchange(Other.FBlock, nullptr)) {}
    ~SharedString() { Drop(); }

    SharedString& operator=(const SharedString& Other) noexcept {
        if (FBlock != Other.FBlock) {
            Other.Hold();
            Drop();
            FBlock = Other.FBlock;
        }
        return *this;
    }
    SharedString& operator=(SharedString&& Other) noexcept {
        if (this != &Other) {
            Drop();
            FBlock = std::exchange(Other.FBlock, nullptr);
        }
        return *this;
    }

    bool empty() const noexcept { return !FBlock; }
    const std::string& str() const noexcept { return FBlock ? FBlock->Text : Empty(); }
    operator const std::string&() const noexcept { return str(); }  // implicit: it reads as a string

private:
    struct Block {
        std::atomic<uint32_t> Refs;
        const std::string Text;
    };

    static const std::string& Empty() noexcept {
        static const std::string empty;
        return empty;
    }
    void Hold() const noexcept {
        if (FBlock) FBlock->Refs.fetch_add(1, std::memory_order_relaxed);
    }
    void Drop() noexcept {
        if (FBlock && FBlock->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FBlock;
        FBlock = nullptr;
    }

    Block* FBlock = nullptr;  // nil when empty, never empty
};

}  // namespace mirvane::model
