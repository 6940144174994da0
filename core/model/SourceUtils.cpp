/*
 * Turns model objects, source text and file paths into the strings that callers display or look
 * up, and also starts programs and supplies the owner for forms. The functions for model objects
 * find the concrete type by a chain of dynamic casts, so the order of the tests matters, and a
 * null item falls through to the empty or nil answer. The text and path functions work on their
 * arguments alone. The only state kept here is the form owner hook, which one function replaces
 * and another calls, both reaching it under one mutex.
 */
#include "core/model/SourceUtils.h"

#include <mutex>
#include <vector>

#include "core/model/ClassDescription.h"
#include "core/model/FieldDescription.h"
#include "core/model/FilesList.h"
#include "core/model/MethodDescription.h"
#include "vcl/SysUtils.h"
#include "win/Process.h"

namespace {

constexpr int kNodeTextMax = 230;
constexpr int kShowInCurrentPlace = 5;  // SW_SHOW

// Only ASCII letters count, so a byte of 128 or more ends an identifier.
bool IsIdentStart(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Guards gOwnerHook; hold it for every read or write of the hook.
std::mutex gOwnerMutex;
mirvane::FormOwnerHook gOwnerHook;

}  // namespace

std::string ShortenText(const std::string& Text, int MaxLength) {
    if (MaxLength < 1 || MaxLength >= kNodeTextMax) MaxLength = kNodeTextMax;
    if (static_cast<int>(Text.size()) <= MaxLength) return Text;
    // A maximum of 1 or 2 leaves room for nothing but the dots.
    size_t keep = MaxLength > 3 ? static_cast<size_t>(MaxLength - 3) : 0;
    // The trim runs before the dots are added, so no blank stands in front of them: "ab cdef" with
    // a maximum of 6 keeps "ab " and gives "ab...". For a maximum of 1 or 2 the result is still
    // three characters long.
    return Trim(Text.substr(0, keep)) + "...";
}

std::string ExpandTabs(const std::string& Text, int Blanks) {
    std::string out;
    out.reserve(Text.size());
    for (char c : Text) {
        if (c == '\t') {
            // A tab becomes a fixed number of blanks, whatever column it stands in; it is not
            // filled up to a tab stop.
            if (Blanks > 0) out.append(static_cast<size_t>(Blanks), ' ');
        } else {
            out += c;
        }
    }
    return out;
}

std::string GetIdentifierAtColumn(const std::string& Line, int Column, int TabWidth) {
    const std::string text = TabWidth != -1 ? ExpandTabs(Line, TabWidth) : Line;
    // The column may lie one past the end of the text, where an identifier can still end. Signed
    // 64-bit values keep a column of 0 or less from wrapping to a huge number.
    if (static_cast<int64_t>(text.size()) < static_cast<int64_t>(Column) - 1) return {};
    std::string candidate;
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (candidate.empty() ? IsIdentStart(c) : IsIdentChar(c)) {
            candidate += static_cast<char>(c);
            continue;
        }
        // Position i is column i + 1. At or past the wanted column the scan stops and keeps what
        // it has; before it, the identifier ended too early and is dropped. In "a := foo;" column
        // 2 gives "a", column 3 gives nothing and column 6 gives "foo".
        if (static_cast<int64_t>(i) + 1 >= Column) break;
        candidate.clear();
    }
    return candidate;
}

// ---------------------------------------------------------------------------

std::string GetQualifiedName(TObject* Item) {
    if (auto* c = dynamic_cast<TClassDescription*>(Item)) return c->Name;
    // A routine is a kind of method: it must be tested first.
    if (auto* r = dynamic_cast<TProcDescription*>(Item)) return r->Name;
    if (auto* f = dynamic_cast<TFileDescription*>(Item)) return f->Name;
    if (auto* f = dynamic_cast<TFieldDescription*>(Item))
        return f->OwnerClass ? f->OwnerClass->Name + "." + f->Name : f->Name;
    if (auto* m = dynamic_cast<TMethodDescription*>(Item)) {
        TClassDescription* owner = m->GetOwner();
        return owner ? owner->Name + "." + m->Name : m->Name;
    }
    return {};
}

std::string GetItemFileName(TObject* Item) {
    if (auto* c = dynamic_cast<TClassDescription*>(Item)) return c->FileName();
    if (auto* f = dynamic_cast<TFieldDescription*>(Item)) return f->OwnerClass ? f->OwnerClass->FileName() : "";
    // Tested before the method case, as a routine would match that one too and be asked for an
    // owner class.
    if (auto* r = dynamic_cast<TProcDescription*>(Item)) return r->FileName();
    if (auto* m = dynamic_cast<TMethodDescription*>(Item)) {
        TClassDescription* owner = m->GetOwner();
        return owner ? owner->FileName() : "";
    }
    if (auto* f = dynamic_cast<TFileDescription*>(Item)) return f->GetFullName();
    return {};
}

TClassDescription* GetOwnerClass(TObject* Item) {
    if (auto* c = dynamic_cast<TClassDescription*>(Item)) return c;
    if (auto* f = dynamic_cast<TFieldDescription*>(Item)) return f->OwnerClass;
    if (auto* m = dynamic_cast<TMethodDescription*>(Item)) return m->GetOwner();
    return nullptr;
}

// ---------------------------------------------------------------------------

bool FormFileExists(const std::string& SourceFileName) {
    // A name that is only a folder has no form file (".DFM" would be a name
    // of its own).
    if (ExtractFileName(SourceFileName).empty()) return false;
    return FileExists(ChangeFileExt(SourceFileName, ".DFM"));
}

bool HasFormFile(TFileDescription* File) { return File && FormFileExists(File->GetFullName()); }

bool RunProgram(const std::string& Program, const std::string& Parameters, const std::string& WorkingFolder) {
    mirvane::ProcessStartInfo info;
    // Program and parameters are trimmed, but the working folder is passed on as given.
    info.Program = Trim(Program);
    info.Parameters = Trim(Parameters);
    info.WorkingFolder = WorkingFolder;
    info.ShowCommand = kShowInCurrentPlace;
    return mirvane::StartProcess(info);
}

std::string StripLineComment(const std::string& Text, char& Style) {
    const size_t n = Text.size();
    if (n < 2) return Text;
    // The first closer must also be the last two characters, so "(* a *) b *)" is not taken as one
    // comment.
    if (Text.compare(0, 2, "(*") == 0 && Text.find("*)") == n - 2) {
        Style = '(';
        // "(*)": the closer shares its star with the opener; nothing between.
        return n >= 4 ? Trim(Text.substr(2, n - 4)) : std::string();
    }
    if (Text.compare(0, 2, "//") == 0) {
        Style = '/';
        return Trim(Text.substr(2));
    }
    if (Text[0] == '{' && Text.find('}') == n - 1) {
        Style = '{';
        // Unlike the other two styles, the blanks inside the braces are kept.
        return Text.substr(1, n - 2);
    }
    return Text;
}

std::string NormalizePath(const std::string& Path) {
    // A path from the root that is its own expansion and does not end in
    // a separator is its own normal form.
    if (mirvane::IsExpandedHostPath(Path) && Path.back() != '/') return Path;
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < Path.size(); ++i) {
        if (Path[i] == '\\' || Path[i] == '/') {
            parts.push_back(Path.substr(start, i - start));
            start = i + 1;
        }
    }
    // Text after the last separator is the final part; a path that ends in a separator adds none,
    // so that separator is lost.
    if (start < Path.size()) parts.push_back(Path.substr(start));

    for (size_t i = parts.size(); i-- > 0;) {
        if (parts[i] == ".") {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (parts[i] == ".." && i > 0) {
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(i - 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(i + 1));
            --i;  // the scan goes on before the removed pair
        }
    }

    // A path from this system's root ("/home/...") keeps its root and its
    // separator; Windows paths lose a leading separator, as they always did.
    const bool hostRoot = !Path.empty() && Path[0] == '/';
    std::string out;
    // An empty first part, left by a leading separator, vanishes because out is still empty when
    // the next part arrives. The return puts the root back for a host path: "/home/x/" becomes
    // "/home/x", while "C:/src/a.pas" becomes "C:\src\a.pas".
    for (const std::string& p : parts) {
        if (out.empty()) out = p;
        else out += (hostRoot ? "/" : "\\") + p;
    }
    return hostRoot ? "/" + out : out;
}

// ---------------------------------------------------------------------------

namespace mirvane {

FormOwnerHook SetFormOwnerHook(FormOwnerHook Hook) {
    std::lock_guard<std::mutex> guard(gOwnerMutex);
    // Taking the old hook and storing the new one happen under one lock, so no caller of FormOwner
    // can see the moved-from hook in between.
    FormOwnerHook previous = std::move(gOwnerHook);
    gOwnerHook = std::move(Hook);
    return previous;
}

TComponent* FormOwner() {
    FormOwnerHook hook;
    {
        std::lock_guard<std::mutex> guard(gOwnerMutex);
        // The hook is copied under the lock and called after its release. It may therefore call
        // SetFormOwnerHook itself without a deadlock, and the copy stays valid if another thread
        // replaces the hook meanwhile.
        hook = gOwnerHook;
    }
    return hook ? hook() : nullptr;
}

}  // namespace mirvane
