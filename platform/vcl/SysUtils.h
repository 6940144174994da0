// The class library's system utilities: the exception tree, formatting and
// number conversions. Strings are bytes of the Windows-1252 code page.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <utility>

// Root of the class library's exception tree. The message is what a report
// shows; what() hands the same bytes to std::exception users.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}
    ~Exception() override = default;

    const std::string& Message() const noexcept { return FMessage; }
    void SetMessage(std::string message) { FMessage = std::move(message); }
    const char* what() const noexcept override { return FMessage.c_str(); }

    // The exception's class name, as the class library reports it.
    virtual const char* ClassName() const noexcept { return "Exception"; }

private:
    std::string FMessage;
};

#define MIRVANE_EXCEPTION_CLASS(Name, Base)                                  \
    class Name : public Base {                                               \
    public:                                                                  \
        using Base::Base;                                                    \
        const char* ClassName() const noexcept override { return #Name; }    \
    }

// The silent exception: unwinds without a report.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EAbort"; }
};

MIRVANE_EXCEPTION_CLASS(EConvertError, Exception);
MIRVANE_EXCEPTION_CLASS(EInOutError, Exception);
MIRVANE_EXCEPTION_CLASS(EOutOfMemory, Exception);
MIRVANE_EXCEPTION_CLASS(EOSError, Exception);

// Raises the silent exception.
[[noreturn]] void Abort();

namespace mirvane::detail {
template <typename T>
decltype(auto) FormatArg(const T& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>)
        return value.c_str();
    else
        return value;
}
std::string FormatRaw(const char* format, ...) __attribute__((format(printf, 1, 2)));
}  // namespace mirvane::detail

// printf-style formatting; std::string arguments may be passed as they are.
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
    return mirvane::detail::FormatRaw(format, mirvane::detail::FormatArg(args)...);
}

std::string IntToStr(int64_t value);
std::string IntToHex(uint64_t value, int digits);
// Decimal (optionally signed) or "$"/"0x" hexadecimal; raises EConvertError.
int StrToInt(const std::string& text);
int StrToIntDef(const std::string& text, int def);
bool TryStrToInt(const std::string& text, int& value);

// String comparisons (answer <0, 0, >0). CompareStr: bytes; CompareText:
// ASCII letters folded. The Ansi forms are the fixed "locale-aware"
// collation of the Windows-1252 code page.
int CompareStr(const std::string& a, const std::string& b);
int CompareText(const std::string& a, const std::string& b);
int AnsiCompareStr(const std::string& a, const std::string& b);
int AnsiCompareText(const std::string& a, const std::string& b);
bool SameText(const std::string& a, const std::string& b);
std::string UpperCase(const std::string& s);      // ASCII only
std::string LowerCase(const std::string& s);      // ASCII only
std::string AnsiUpperCase(const std::string& s);  // Windows-1252
std::string AnsiLowerCase(const std::string& s);  // Windows-1252
