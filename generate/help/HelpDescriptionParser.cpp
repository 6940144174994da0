#include "generate/help/HelpDescriptionParser.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "core/source/CPPTokenizer.h"
#include "core/source/EditorStreams.h"
#include "core/source/PascalTokenizer.h"
#include "core/util/FileTypes.h"
#include "generate/code/SourceMarkers.h"
#include "vcl/SysUtils.h"
#include "win/Paths.h"

namespace {

constexpr std::string_view kOpen = "<%";
constexpr std::string_view kClose = "%>";
constexpr std::string_view kExample = "<%EXAMPLE%>";

unsigned char Upper(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}

// Whether S starts with Word (upper case ASCII) in any case.
bool StartsWithWord(std::string_view S, std::string_view Word) {
    if (S.size() < Word.size()) return false;
    for (size_t i = 0; i < Word.size(); ++i)
        if (Upper(S[i]) != static_cast<unsigned char>(Word[i])) return false;
    return true;
}

// The first "<%EXAMPLE%>" in any case, or npos; one pass over the text.
size_t FindExample(std::string_view S) {
    for (size_t at = S.find(kOpen); at != std::string_view::npos; at = S.find(kOpen, at + 1))
        if (StartsWithWord(S.substr(at), kExample)) return at;
    return std::string_view::npos;
}

std::string TrimView(std::string_view S) {
    size_t b = 0, e = S.size();
    while (b < e && static_cast<unsigned char>(S[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(S[e - 1]) <= ' ') --e;
    return std::string(S.substr(b, e - b));
}

bool IsAbsoluteName(const std::string& Name) {
    return Name[0] == '/' || Name[0] == '\\' || mirvane::HasDriveLetter(Name);
}

}  // namespace

// ---------------------------------------------------------------------------

bool NextDirectiveTag(std::string_view Text, size_t& Pos, std::string_view& Before, std::string_view& Tag) {
    if (Pos > Text.size()) Pos = Text.size();
    const std::string_view rest = Text.substr(Pos);
    const size_t close = rest.find(kClose);
    // The "<%" must lie wholly before the first "%>": "<%>" holds no tag.
    const size_t open = close == std::string_view::npos ? close : rest.substr(0, close).find(kOpen);
    if (open == std::string_view::npos) {
        Before = rest;
        Tag = {};
        Pos = Text.size();
        return false;
    }
    Before = rest.substr(0, open);
    Tag = rest.substr(open + kOpen.size(), close - open - kOpen.size());
    Pos += close + kClose.size();
    return true;
}

void SplitDirectiveTag(std::string& Rest, std::string& Tag, std::string& Before) {
    size_t pos = 0;
    std::string_view before, tag;
    NextDirectiveTag(Rest, pos, before, tag);
    // Copied before Rest changes under the views.
    std::string b(before), t(tag);
    Rest.erase(0, pos);
    Before = std::move(b);
    Tag = std::move(t);
}

bool ReadRegularFile(const std::string& FileName, std::string& Bytes) {
    Bytes.clear();
    if (FileName.empty() || FileName.find('\0') != std::string::npos) return false;
    const std::string path = mirvane::HostPath(FileName);
    // Opened without blocking, so a pipe without a writer cannot hold the
    // open; anything but a regular file is closed again unread.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size is a hint only (files of /proc tell none, or a false one).
    if (ok && st.st_size > 0) Bytes.reserve(static_cast<size_t>(std::min<off_t>(st.st_size, off_t{1} << 26)));
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        Bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok) Bytes.clear();
    return ok;
}

std::string ResolveDescriptionFile(const std::string& HolderFileName, const std::string& Name) {
    if (Name.empty()) return {};
    if (IsAbsoluteName(Name)) return Name;
    return ExtractFilePath(HolderFileName) + Name;
}

std::string CommentInnerText(const std::string& Token) {
    const std::string_view t = Token;
    if (t.substr(0, 2) == "//") return Token.substr(2);
    if (t.substr(0, 2) == "(*" || t.substr(0, 2) == "/*") {
        const std::string_view closer = t[0] == '(' ? "*)" : "*/";
        // The closer cannot share its "*" with the opener: "(*)" is open.
        const bool closed = t.size() >= 4 && t.substr(t.size() - 2) == closer;
        return Token.substr(2, t.size() - (closed ? 4 : 2));
    }
    if (t.substr(0, 1) == "{") {
        const bool closed = t.size() >= 2 && t.back() == '}';
        return Token.substr(1, t.size() - (closed ? 2 : 1));
    }
    return Token;
}

// ---------------------------------------------------------------------------

TDescription::TDescription() : SeeAlso(std::make_unique<TStringList>()) {
    SeeAlso->SetSorted(true);
    SeeAlso->SetDuplicates(dupIgnore);
}

TDescription::~TDescription() = default;

void TDescription::ExpandDirectives(const std::string& BaseFileName) {
    const std::string text = std::move(Text);
    std::string result;
    result.reserve(text.size());
    std::string included;
    size_t pos = 0;
    std::string_view before, tag;
    while (pos < text.size()) {
        if (!NextDirectiveTag(text, pos, before, tag)) {
            result += before;
            break;
        }
        result += before;
        if (StartsWithWord(tag, "INCLUDE")) {
            const std::string name = TrimView(tag.substr(7));
            if (!name.empty() && ReadRegularFile(ResolveDescriptionFile(BaseFileName, name), included)) {
                result += included;
                continue;
            }
        } else if (StartsWithWord(tag, "SEEALSO")) {
            bool any = false;
            std::string_view items = tag.substr(7);
            for (;;) {
                const size_t comma = items.find(',');
                const std::string item = TrimView(items.substr(0, comma));
                if (!item.empty()) {
                    SeeAlso->Add(item);
                    any = true;
                }
                if (comma == std::string_view::npos) break;
                items.remove_prefix(comma + 1);
            }
            if (any) continue;
        }
        result += kOpen;
        result += tag;
        result += kClose;
    }
    const size_t example = FindExample(result);
    if (example != std::string::npos) {
        Example = TrimView(std::string_view(result).substr(example + kExample.size()));
        result.resize(example);
    }
    Text = std::move(result);
}

bool TDescription::LoadTextFromFile(const std::string& AFileName) {
    std::string content;
    if (!ReadRegularFile(AFileName, content)) return false;
    StartLine = -1;
    EndLine = -1;
    Example.clear();
    FileName = AFileName;
    SeeAlso->Clear();
    Text = std::move(content);
    ExpandDirectives(AFileName);
    return true;
}

bool TDescription::IsEmpty() const { return Trim(Text).empty() && Trim(Example).empty() && SeeAlso->Count() == 0; }

// ---------------------------------------------------------------------------

TDescriptionList::TDescriptionList() = default;
TDescriptionList::~TDescriptionList() = default;

bool TDescriptionList::ParseStream(int Language, TStream* Stream, TStrings* Includes, const std::string& FileName,
                                   bool ClearFirst) {
    if (ClearFirst) Clear();
    std::unique_ptr<TAbstractHelpDescriptionParser> parser;
    if (Language == 0)
        parser = std::make_unique<TPascalHelpDescriptionParser>(Stream, Includes, FileName, this);
    else if (Language == 1)
        parser = std::make_unique<TCppHelpDescriptionParser>(Stream, Includes, FileName, this);
    else
        return false;
    parser->Parse();
    return true;
}

bool TDescriptionList::LoadFromSourceFile(const std::string& FileName, bool ClearFirst) {
    std::string bytes;
    if (!ReadRegularFile(FileName, bytes)) return false;
    const int language = IsCppFile(FileName) ? 1 : 0;
    TStringList includes;
    includes.SetSorted(true);
    includes.SetDuplicates(dupIgnore);
    {
        TMemoryStream stream;
        if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        ParseStream(language, &stream, &includes, FileName, ClearFirst);
    }
    for (int i = 0; i < includes.Count(); ++i) {
        const std::string name = ResolveDescriptionFile(FileName, includes[i]);
        if (name.empty() || !ReadRegularFile(name, bytes)) continue;
        TMemoryStream stream;
        if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        ParseStream(language, &stream, nullptr, name, false);
    }
    return true;
}

void TDescriptionList::Clear() {
    FBySymbol.clear();
    FSorted.clear();
    FItems.clear();
    FSortedValid = true;
}

// AnsiCompareText calls two symbols equal exactly when their upper cases
// are: the hash key keeps the list's comparison.
TDescription* TDescriptionList::Find(const std::string& Symbol) const {
    const auto it = FBySymbol.find(AnsiUpperCase(Symbol));
    return it == FBySymbol.end() ? nullptr : it->second;
}

TDescription* TDescriptionList::FindOrAdd(const std::string& Symbol, const std::string& FileName) {
    auto [it, added] = FBySymbol.try_emplace(AnsiUpperCase(Symbol), nullptr);
    if (added) {
        try {
            auto d = std::make_unique<TDescription>();
            d->Symbol = Symbol;
            d->FileName = FileName;
            FItems.push_back(std::move(d));
        } catch (...) {
            FBySymbol.erase(it);
            throw;
        }
        it->second = FItems.back().get();
        FSortedValid = false;
    }
    return it->second;
}

const std::vector<TDescription*>& TDescriptionList::Sorted() const {
    if (!FSortedValid) {
        // Sorted on copies side by side: the descriptions lie all over the
        // heap, and a sort that reaches into them for every comparison waits
        // on the memory more than it compares.
        std::vector<std::pair<std::string, TDescription*>> entries;
        entries.reserve(FItems.size());
        for (const auto& d : FItems) entries.emplace_back(d->Symbol, d.get());
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return AnsiCompareText(a.first, b.first) < 0; });
        FSorted.clear();
        FSorted.reserve(entries.size());
        for (const auto& e : entries) FSorted.push_back(e.second);
        FSortedValid = true;
    }
    return FSorted;
}

TDescription* TDescriptionList::AddTextFile(const std::string& Symbol, const std::string& FileName) {
    TDescription* d = FindOrAdd(Symbol, FileName);
    d->LoadTextFromFile(FileName);
    return d;
}

// ---------------------------------------------------------------------------

TAbstractHelpDescriptionParser::TAbstractHelpDescriptionParser(TStream*, TStrings* AIncludes,
                                                               const std::string& AFileName,
                                                               TDescriptionList* ADescriptions)
    : FileName(AFileName), Descriptions(ADescriptions), Includes(AIncludes) {}

TAbstractHelpDescriptionParser::~TAbstractHelpDescriptionParser() = default;

void TAbstractHelpDescriptionParser::ProcessComment(const std::string& Text) {
    std::string argument;
    const int kind = RecognizeMarker(Text, argument, false);
    if (Current) {
        if (kind == mkDescEnd) {
            Current->EndLine = GetCurrentLine();
            CloseCurrent();
        } else {
            Current->Text += Text;
        }
        return;
    }
    if (kind == mkDescBegin) {
        Current = Descriptions->FindOrAdd(argument, FileName);
        // A symbol described again starts afresh.
        Current->Text.clear();
        Current->Example.clear();
        Current->SeeAlso->Clear();
        Current->StartLine = GetCommentLine();
        Current->EndLine = GetCurrentLine();
    } else if (kind == mkDescInclude && Includes && !argument.empty()) {
        Includes->Add(argument);
    }
}

bool TAbstractHelpDescriptionParser::AtEnd() { return true; }

void TAbstractHelpDescriptionParser::NextComment(std::string& Text) { Text.clear(); }

int32_t TAbstractHelpDescriptionParser::GetCommentLine() { return -1; }

int32_t TAbstractHelpDescriptionParser::GetCurrentLine() { return -1; }

void TAbstractHelpDescriptionParser::Parse() {
    std::string text;
    while (!AtEnd()) {
        NextComment(text);
        if (!text.empty()) ProcessComment(text);
    }
    if (Current) CloseCurrent();
}

void TAbstractHelpDescriptionParser::CloseCurrent() {
    // Included files are found beside the file being read, wherever the
    // symbol was described first.
    Current->ExpandDirectives(FileName);
    Current = nullptr;
}

// ---------------------------------------------------------------------------

TTokenHelpDescriptionParser::TTokenHelpDescriptionParser(TTokenizerClass TokenizerClass, TStream* Stream,
                                                         TStrings* AIncludes, const std::string& AFileName,
                                                         TDescriptionList* ADescriptions)
    : TAbstractHelpDescriptionParser(Stream, AIncludes, AFileName, ADescriptions), Tokenizer(TokenizerClass()) {
    if (Stream) {
        const int64_t position = Stream->Position();
        FText = StreamText(Stream);
        Stream->SetPosition(position);
    }
    // A NUL a caller appended is not text; the copy's own ends it.
    if (!FText.empty() && FText.back() == '\0') FText.pop_back();
    constexpr size_t kMaxText = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - 1;
    if (FText.size() > kMaxText) FText.resize(kMaxText);
    Tokenizer->SetText(FText.c_str(), static_cast<int32_t>(FText.size()));
}

TTokenHelpDescriptionParser::~TTokenHelpDescriptionParser() = default;

bool TTokenHelpDescriptionParser::AtEnd() { return Tokenizer->Visit(Tokenizer->Index) == tkEnd; }

void TTokenHelpDescriptionParser::NextComment(std::string& Text) {
    Text.clear();
    TTokenizer& t = *Tokenizer;
    for (;;) {
        const int32_t i = t.Index;
        const int32_t kind = t.Visit(i);
        if (kind == tkEnd) return;
        t.StepForward();
        // The language tokenizers hook exactly their comment kinds.
        if (!t.HookKinds.Contains(kind)) continue;
        CommentLine = t.Line;
        Text = CommentInnerText(t.TokenText(i));
        return;
    }
}

TPascalHelpDescriptionParser::TPascalHelpDescriptionParser(TStream* Stream, TStrings* AIncludes,
                                                           const std::string& AFileName,
                                                           TDescriptionList* ADescriptions)
    : TTokenHelpDescriptionParser(&TPascalTokenizer::Create, Stream, AIncludes, AFileName, ADescriptions) {}

TCppHelpDescriptionParser::TCppHelpDescriptionParser(TStream* Stream, TStrings* AIncludes,
                                                     const std::string& AFileName, TDescriptionList* ADescriptions)
    : TTokenHelpDescriptionParser(&TCPPTokenizer::Create, Stream, AIncludes, AFileName, ADescriptions) {}
