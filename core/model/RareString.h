// A text that nearly every object holding one leaves empty (a parameter's
// modifier and default value, a method's message name): one pointer in the
// object, the text on the heap when there is one. A whole tree's model
// holds hundreds of thousands of parameters, and two empty strings cost
// each of them 64 bytes. It reads as a const std::string&.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace mirvane::model {

class RareString {
public:
    RareString() noexcept = default;
    explicit RareString(std::string_view Text) { assign(Text); }
    RareString(const RareString& Other) { assign(Other.view()); }
    RareString(RareString&& Other) noexcept = default;
    ~RareString() = default;

    RareString& operator=(const RareString& Other) {
        if (this != &Other) assign(Other.view());
        return *this;
    }
    RareString& operator=(RareString&& Other) noexcept = default;
    RareString& operator=(std::string_view Text) {
        assign(Text);
        return *this;
    }
    RareString& operator=(const std::string& Text) {
        assign(Text);
        return *this;
    }
    RareString& operator=(const char* Text) {
        assign(Text ? std::string_view(Text) : std::string_view());
        return *this;
    }

    void assign(std::string_view Text) {
        if (Text.empty()) FText.reset();
        else if (FText) FText->assign(Text);
        else FText = std::make_unique<std::string>(Text);
    }
    void clear() noexcept { FText.reset(); }

    bool empty() const noexcept { return !FText; }
    std::size_t size() const noexcept { return FText ? FText->size() : 0; }
    const std::string& str() const noexcept { return FText ? *FText : Empty(); }
    operator const std::string&() const noexcept { return str(); }  // implicit: it reads as a string
    std::string_view view() const noexcept { return FText ? std::string_view(*FText) : std::string_view(); }

private:
    static const std::string& Empty() noexcept {
        static const std::string empty;
        return empty;
    }

    std::unique_ptr<std::string> FText;  // nil when empty, never empty
};

inline bool operator==(const RareString& A, const RareString& B) noexcept { return A.view() == B.view(); }
inline bool operator==(const RareString& A, std::string_view B) noexcept { return A.view() == B; }
inline bool operator==(const RareString& A, const std::string& B) noexcept { return A.view() == B; }
inline bool operator==(const RareString& A, const char* B) noexcept { return A.view() == std::string_view(B); }
// Joined with other texts as a std::string would be.
inline std::string operator+(std::string A, const RareString& B) { return std::move(A.append(B.view())); }
inline std::string operator+(const char* A, const RareString& B) { return std::string(A).append(B.view()); }
inline std::string operator+(const RareString& A, std::string_view B) { return std::string(A.view()).append(B); }
inline std::string operator+(const RareString& A, const char* B) { return std::string(A.view()).append(B); }
inline std::ostream& operator<<(std::ostream& Out, const RareString& S) { return Out << S.view(); }

}  // namespace mirvane::model
