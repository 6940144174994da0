/*
 * Keeps each registry hive as a tree of keys in memory, backed by one REGEDIT4 text file per hive.
 * ReadHive loads the file again only when its identity, size or times have changed, while
 * ChangeHive takes a file lock, rereads, lets the caller change the tree and writes the whole hive
 * back. One mutex guards the store and is held while the caller's function runs, so that function
 * must not call back into the store. A HiveTransaction gives its thread a private copy of one hive
 * instead, and Commit merges the differences into the file's newest state.
 */
#include "win/RegistryStore.h"

#include "win/FileIO.h"
#include "win/FileLock.h"
#include "win/Paths.h"
#include "win/Profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace mirvane::reg {

// --- Names ------------------------------------------------------------------

const char* HiveName(Hive hive) {
    switch (hive) {
    case Hive::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Hive::CurrentUser: return "HKEY_CURRENT_USER";
    case Hive::LocalMachine: return "HKEY_LOCAL_MACHINE";
    }
    return "";
}

// Leaves hive untouched when root is not a predefined key, and callers then treat root as an
// ordinary handle.
bool HiveOfRoot(HKEY root, Hive& hive) {
    if (root == HKEY_CLASSES_ROOT) hive = Hive::ClassesRoot;
    else if (root == HKEY_CURRENT_USER) hive = Hive::CurrentUser;
    else if (root == HKEY_LOCAL_MACHINE) hive = Hive::LocalMachine;
    else return false;
    return true;
}

// The one form in which names are compared. Sorting, lookup and the value index all rest on it, so
// a name must be folded here before it meets a Folded field.
std::string FoldName(const std::string& name) { return AnsiUpperCase(name); }

// The file is read line by line, so a line break in a name would split its entry. The explicit
// length 3 makes the NUL count as one of the forbidden characters. An empty name is valid: it is
// the default value.
bool ValidValueName(const std::string& name) {
    return name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && name.size() <= 16383;
}

// Besides line breaks and NUL, the backslash is barred because it separates the keys of a path. A
// closing bracket is allowed, and KeyHeader is written to cope with it.
bool ValidKeyName(const std::string& name) {
    return !name.empty() && name.size() <= 255 &&
           name.find_first_of(std::string("\\\r\n\0", 4)) == std::string::npos;
}

// --- Keys -------------------------------------------------------------------

namespace {

// Binary search for the first key whose folded name is not less than folded: either the key itself
// or the place to insert it. It works only while SubKeys stays sorted by Folded.
auto SubKeyPosition(const std::vector<std::unique_ptr<RegKey>>& keys, const std::string& folded) {
    return std::lower_bound(keys.begin(), keys.end(), folded,
                            [](const std::unique_ptr<RegKey>& k, const std::string& f) { return k->Folded < f; });
}

}  // namespace

RegKey* RegKey::FindSubKey(const std::string& name) const {
    std::string folded = FoldName(name);
    auto it = SubKeyPosition(SubKeys, folded);
    return it != SubKeys.end() && (*it)->Folded == folded ? it->get() : nullptr;
}

// Returns the key already there if the names differ only in case, and that key keeps its first
// spelling. Inserting at the found position keeps the order. Keys are held by pointer, so
// references to other keys stay valid when the list grows.
RegKey& RegKey::AddSubKey(const std::string& name) {
    std::string folded = FoldName(name);
    auto it = SubKeyPosition(SubKeys, folded);
    if (it != SubKeys.end() && (*it)->Folded == folded) return **it;
    auto key = std::make_unique<RegKey>();
    key->Name = name;
    key->Folded = std::move(folded);
    return **SubKeys.insert(it, std::move(key));
}

// Frees the key with everything below it; a caller that must not lose subkeys has to check for
// them first.
bool RegKey::RemoveSubKey(const std::string& name) {
    std::string folded = FoldName(name);
    auto it = SubKeyPosition(SubKeys, folded);
    if (it == SubKeys.end() || (*it)->Folded != folded) return false;
    SubKeys.erase(it);
    return true;
}

RegValue* RegKey::FindValue(const std::string& name) {
    return const_cast<RegValue*>(static_cast<const RegKey*>(this)->FindValue(name));
}

// Builds the index from folded name to position on the first lookup after it became stale. Even
// this const method can therefore write to the key, so two threads must not look up values in one
// tree without a lock.
const RegValue* RegKey::FindValue(const std::string& name) const {
    if (!FIndexed) {
        FValueIndex.clear();
        for (size_t i = 0; i < Values.size(); ++i) FValueIndex.emplace(Values[i].Folded, i);
        FIndexed = true;
    }
    auto it = FValueIndex.find(FoldName(name));
    return it == FValueIndex.end() ? nullptr : &Values[it->second];
}

void RegKey::SetValue(const std::string& name, DWORD type, std::string data) {
    // This lookup also brings the index up to date, which lets the new entry simply be added to it
    // below. An existing value keeps its place and the spelling of its name.
    if (RegValue* v = FindValue(name)) {
        v->Type = type;
        v->Data = std::move(data);
        return;
    }
    Values.push_back(RegValue{name, FoldName(name), type, std::move(data)});
    FValueIndex.emplace(Values.back().Folded, Values.size() - 1);
}

bool RegKey::RemoveValue(const std::string& name) {
    const RegValue* v = FindValue(name);
    if (!v) return false;
    Values.erase(Values.begin() + (v - Values.data()));
    // Values behind the removed one have moved down by one, so their stored positions are wrong
    // until the next lookup rebuilds the index.
    FIndexed = false;
    return true;
}

// --- REGEDIT4 text ----------------------------------------------------------

ERegistryFileError::ERegistryFileError(const std::string& fileName, int line, const std::string& reason)
    : Exception(Format("Registry file \"%s\" is damaged at line %d: %s", fileName, line, reason)),
      FFileName(fileName),
      FLine(line) {}

namespace {

const char* const Header = "REGEDIT4";
const char HexDigits[] = "0123456789abcdef";

// Puts a backslash before each backslash and quote, so C:\a is written as "C:\\a". Line breaks
// pass through unchanged, so callers must rule them out first.
std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// A string value fits the quoted form when it is one NUL-terminated line.
bool QuotableString(const RegValue& v) {
    if (v.Type != REG_SZ || v.Data.empty() || v.Data.back() != '\0') return false;
    // The first line break or NUL must be the last character. Data of a, b, NUL passes, as its
    // first NUL is at 2 of 3 bytes; a, NUL, b, NUL does not and is written as hex, so that no byte
    // is lost.
    return v.Data.find_first_of(std::string("\r\n\0", 3)) == v.Data.size() - 1;
}

// Writes the bytes as two digits each with commas between them. lineStart is the position in out
// where the current line began, and includes the value's name in the line length.
void AppendHex(std::string& out, size_t lineStart, const std::string& data) {
    for (size_t i = 0; i < data.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        out += HexDigits[b >> 4];
        out += HexDigits[b & 15];
        // A line is broken only after a comma, so the last byte is never followed by a backslash
        // that would draw in the next value's line.
        if (i + 1 < data.size()) {
            out += ',';
            // Wrap long lines as regedit does, continuing with a backslash.
            if (out.size() - lineStart > 76) {
                out += "\\\r\n  ";
                // The new line begins with its two blanks, which count towards its length.
                lineStart = out.size() - 2;
            }
        }
    }
}

// Chooses the shortest form that brings back the same type and bytes: quoted text, dword, or hex
// for all else. A REG_DWORD that is not 4 bytes long becomes hex(4), and an empty REG_SZ becomes
// hex(1) without any bytes.
void AppendValue(std::string& out, const RegValue& v) {
    size_t lineStart = out.size();
    out += v.Name.empty() ? std::string("@") : Quoted(v.Name);
    out += '=';
    if (QuotableString(v)) {
        out += Quoted(v.Data.substr(0, v.Data.size() - 1));
    } else if (v.Type == REG_DWORD && v.Data.size() == 4) {
        uint32_t d = 0;
        // Goes from the last byte to the first, as the data is little-endian: bytes 10 00 00 00
        // give dword:00000010 on any host.
        for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.Data[i]);
        out += Format("dword:%08x", static_cast<unsigned>(d));
    } else {
        out += v.Type == REG_BINARY ? std::string("hex:") : Format("hex(%x):", static_cast<unsigned>(v.Type));
        AppendHex(out, lineStart, v.Data);
    }
    out += "\r\n";
}

// Writes a key before its subkeys. A key without values still gets its line, or it would be lost
// at the next load; only the root may be left out, because the parser makes it anyway. The
// recursion goes as deep as the tree.
void AppendKey(std::string& out, const RegKey& key, const std::string& path, bool isRoot) {
    if (!isRoot || !key.Values.empty()) {
        out += "\r\n[" + path + "]\r\n";
        for (const RegValue& v : key.Values) AppendValue(out, v);
    }
    for (const auto& sub : key.SubKeys) AppendKey(out, *sub, path + "\\" + sub->Name, false);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Gives -1 for a character that is no hex digit, which callers must test before using the result.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lines split at CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR LF counts as one break. Taken as two it would add an empty line, and the line
            // numbers in error messages would be wrong.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Reads one text into a tree, with FIndex as the line position shared by all methods. The first
// fault throws ERegistryFileError, so a caller gets a whole tree or none.
class HiveParser {
public:
    HiveParser(const std::string& text, Hive hive, const std::string& fileName)
        : FLines(SplitLines(text)), FHive(hive), FFileName(fileName) {}

    // Goes through the lines after the header, with current as the key that takes the values until
    // the next key line. Blank lines and those starting with a semicolon are skipped, and so are
    // not kept when the hive is written again.
    std::unique_ptr<RegKey> Parse() {
        auto root = std::make_unique<RegKey>();
        root->Name = HiveName(FHive);
        root->Folded = FoldName(root->Name);
        if (FLines.empty() || TrimBlanks(FLines[0]) != Header) Fail(1, "the REGEDIT4 header is missing");
        RegKey* current = nullptr;
        for (FIndex = 1; FIndex < FLines.size(); ++FIndex) {
            std::string line = TrimBlanks(FLines[FIndex]);
            if (line.empty() || line[0] == ';') continue;
            if (line[0] == '[') {
                current = KeyHeader(*root, line);
                continue;
            }
            if (!current) Fail("a value stands before the first key");
            ValueLine(*current, line);
        }
        return root;
    }

private:
    [[noreturn]] void Fail(size_t line, const std::string& reason) {
        throw ERegistryFileError(FFileName, static_cast<int>(line), reason);
    }
    // FIndex counts from 0, while messages count lines from 1.
    [[noreturn]] void Fail(const std::string& reason) { Fail(FIndex + 1, reason); }

    RegKey* KeyHeader(RegKey& root, const std::string& line) {
        // Searches from the right, as a key name may itself contain a closing bracket. In [A\B]
        // the bracket is at 4, so the path is the 3 characters from position 1.
        size_t close = line.rfind(']');
        if (close == std::string::npos || close + 1 != line.size()) Fail("a key line lacks its closing ']'");
        std::string path = line.substr(1, close - 1);
        if (!path.empty() && path[0] == '-') Fail("a stored hive holds no key deletions");
        std::vector<std::string> parts;
        size_t start = 0;
        for (;;) {
            size_t sep = path.find('\\', start);
            parts.push_back(path.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
            if (sep == std::string::npos) break;
            start = sep + 1;
        }
        // The loop above adds at least one part, even for an empty path, so parts[0] exists.
        if (FoldName(parts[0]) != root.Folded) Fail(Format("the key \"%s\" is not in %s", path, HiveName(FHive)));
        // Deeper keys would overflow the stack when written or freed.
        if (parts.size() - 1 > MaxKeyDepth)
            Fail(Format("a key is nested deeper than %d levels", static_cast<int>(MaxKeyDepth)));
        // Parents without a line of their own are created on the way, and a key listed twice leads
        // to the same node, which then collects the values of both places.
        RegKey* key = &root;
        for (size_t i = 1; i < parts.size(); ++i) {
            if (!ValidKeyName(parts[i])) Fail(Format("the key \"%s\" has an invalid name", path));
            key = &key->AddSubKey(parts[i]);
        }
        return key;
    }

    // A quoted string starting at pos (the opening quote); pos ends after it.
    std::string QuotedText(const std::string& line, size_t& pos) {
        std::string out;
        for (size_t i = pos + 1; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"') {
                pos = i + 1;
                return out;
            }
            if (c == '\\') {
                // Only the two escapes that Quoted writes are accepted. The check looks at the
                // next character before it is taken, so a backslash at the end of the line fails
                // too.
                if (i + 1 >= line.size() || (line[i + 1] != '\\' && line[i + 1] != '"'))
                    Fail("a string holds an unknown escape");
                c = line[++i];
            }
            out += c;
        }
        Fail("a string lacks its closing quote");
    }

    void RestIsBlank(const std::string& line, size_t pos) {
        for (; pos < line.size(); ++pos)
            if (!IsBlank(line[pos])) Fail("unexpected text after a value");
    }

    std::string HexBytes(const std::string& first) {
        // Continuation lines end in a backslash. Appended in place: a long
        // value must not cost time in the square of its lines.
        std::string list = TrimBlanks(first);
        while (!list.empty() && list.back() == '\\') {
            list.pop_back();
            if (FIndex + 1 >= FLines.size()) Fail("a continued value has no next line");
            ++FIndex;
            list += TrimBlanks(FLines[FIndex]);
        }
        std::string out;
        // No bytes at all is valid data of length zero, as AppendValue writes it for an empty
        // value.
        if (list.empty()) return out;
        size_t pos = 0;
        // Each round needs one byte of two digits. After a comma another must follow, so a list
        // that ends in a comma fails at the digit check.
        for (;;) {
            while (pos < list.size() && IsBlank(list[pos])) ++pos;
            int hi = pos < list.size() ? HexValue(list[pos]) : -1;
            int lo = pos + 1 < list.size() ? HexValue(list[pos + 1]) : -1;
            if (hi < 0 || lo < 0) Fail("a byte list holds something other than two hex digits");
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            while (pos < list.size() && IsBlank(list[pos])) ++pos;
            if (pos == list.size()) return out;
            if (list[pos] != ',') Fail("bytes of a list are not separated by commas");
            ++pos;
        }
    }

    // Splits a line into name and data and stores the value by the form of its data. A name that
    // occurs twice in a key keeps its first position and takes the later data.
    void ValueLine(RegKey& key, const std::string& line) {
        size_t pos = 0;
        std::string name;
        if (line[0] == '@') {
            pos = 1;
        } else if (line[0] == '"') {
            name = QuotedText(line, pos);
            if (!ValidValueName(name)) Fail("a value has an invalid name");
        } else {
            Fail("a line is neither a key nor a value");
        }
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size() || line[pos] != '=') Fail("a value name is not followed by '='");
        ++pos;
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        std::string rest = line.substr(pos);
        if (!rest.empty() && rest[0] == '"') {
            size_t p = 0;
            std::string text = QuotedText(rest, p);
            RestIsBlank(rest, p);
            // Puts back the closing NUL that AppendValue left out.
            key.SetValue(name, REG_SZ, text + '\0');
        } else if (rest.compare(0, 6, "dword:") == 0) {
            std::string digits = TrimBlanks(rest.substr(6));
            // Eight digits of 4 bits fill the 32 bits of d exactly, so the shifts below lose
            // nothing.
            if (digits.empty() || digits.size() > 8) Fail("a dword value needs one to eight hex digits");
            uint32_t d = 0;
            for (char c : digits) {
                int h = HexValue(c);
                if (h < 0) Fail("a dword value holds a character that is no hex digit");
                d = (d << 4) | static_cast<uint32_t>(h);
            }
            std::string data(4, '\0');
            // Lowest byte first, the reverse of the loop in AppendValue: dword:10 gives the bytes
            // 10 00 00 00.
            for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((d >> (8 * i)) & 0xFF);
            key.SetValue(name, REG_DWORD, data);
        } else if (rest.compare(0, 4, "hex:") == 0) {
            key.SetValue(name, REG_BINARY, HexBytes(rest.substr(4)));
        } else if (rest.compare(0, 4, "hex(") == 0) {
            size_t close = rest.find(')');
            // The digits stand from position 4 up to the bracket, so a bracket at 4 means none and
            // one beyond 12 means more than the eight that fit a 32-bit type.
            if (close == std::string::npos || close == 4 || close > 12 || close + 1 >= rest.size() ||
                rest[close + 1] != ':')
                Fail("a typed byte list needs the form hex(type):");
            uint32_t type = 0;
            for (size_t i = 4; i < close; ++i) {
                int h = HexValue(rest[i]);
                if (h < 0) Fail("the type of a byte list is no hex number");
                type = (type << 4) | static_cast<uint32_t>(h);
            }
            key.SetValue(name, type, HexBytes(rest.substr(close + 2)));
        } else if (rest == "-") {
            Fail("a stored hive holds no value deletions");
        } else {
            Fail("a value has data of an unknown form");
        }
    }

    std::vector<std::string> FLines;
    Hive FHive;
    std::string FFileName;
    // The line being read, counted from 0; HexBytes also moves it forward.
    size_t FIndex = 0;
};

}  // namespace

// The counterpart of ParseHiveText: parsing the result gives back the same keys, types and data.
std::string HiveText(const RegKey& root, Hive hive) {
    std::string out = std::string(Header) + "\r\n";
    AppendKey(out, root, HiveName(hive), true);
    return out;
}

// Throws ERegistryFileError for damaged text. The file name is used in the message only; nothing
// is opened here.
std::unique_ptr<RegKey> ParseHiveText(const std::string& text, Hive hive, const std::string& fileName) {
    return HiveParser(text, hive, fileName).Parse();
}

// --- The process's store ----------------------------------------------------

namespace {

// Tells whether a file is still the one that was loaded, without reading it. The change time is
// compared as well as the modification time, since a program can set the latter back.
struct FileId {
    bool Exists = false;
    dev_t Dev = 0;
    ino_t Ino = 0;
    off_t Size = 0;
    timespec MTime{};
    timespec CTime{};

    static FileId Of(const struct stat& st) {
        FileId id;
        id.Exists = true;
        id.Dev = st.st_dev;
        id.Ino = st.st_ino;
        id.Size = st.st_size;
        id.MTime = st.st_mtim;
        id.CTime = st.st_ctim;
        return id;
    }
    bool operator==(const FileId& o) const {
        if (Exists != o.Exists) return false;
        // Two missing files are equal, so an absent hive is not loaded again at each call.
        if (!Exists) return true;
        return Dev == o.Dev && Ino == o.Ino && Size == o.Size && MTime.tv_sec == o.MTime.tv_sec &&
               MTime.tv_nsec == o.MTime.tv_nsec && CTime.tv_sec == o.CTime.tv_sec &&
               CTime.tv_nsec == o.CTime.tv_nsec;
    }
};

struct HiveState {
    // True while Root or Damage reflects the file described by Id. Setting it to false is how
    // other code forces a fresh read.
    bool Loaded = false;
    FileId Id;
    std::unique_ptr<RegKey> Root;  // null while the file is damaged
    // The parser's message, kept so that later calls can repeat the error without parsing an
    // unchanged file again.
    std::string Damage;
    // Makes ChangeHive refuse before it touches the folder or the file; reading goes on as usual.
    bool Denied = false;
};

// Mutex guards all the other fields. The helpers that take a StoreState expect the caller to hold
// it and do not lock it themselves.
struct StoreState {
    std::mutex Mutex;
    std::string Folder;
    HiveState Hives[HiveCount];
};

// Never destroyed, so keys closed during process exit still find it.
StoreState& Store() {
    static StoreState* s = new StoreState;
    return *s;
}

// Set by Fail and not cleared by a later success, so it has meaning only right after a call that
// failed on the same thread.
thread_local std::string tLastError;

// The open transaction of this thread: the hive as it was when it began
// and this thread's copy with its changes.
struct Transaction {
    Hive Of = Hive::CurrentUser;
    // Both are null if the hive could not be loaded when the transaction began.
    std::unique_ptr<RegKey> Base, Mine;
};
thread_local Transaction* tTransaction = nullptr;

// Null also for a transaction on another hive or one without a copy; such calls then go to the
// shared store.
Transaction* TransactionOn(Hive hive) {
    return tTransaction && tTransaction->Of == hive && tTransaction->Mine ? tTransaction : nullptr;
}

LONG Fail(LONG code, std::string text) {
    tLastError = std::move(text);
    return code;
}

// Turns an errno into a Win32 code; otherwise is the caller's general read or write fault for
// numbers not listed.
LONG ErrnoCode(int err, LONG otherwise) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    default: return otherwise;
    }
}

// Settles the folder at first use: the environment variable if it is not empty, else a folder
// under DataFolder. It is remembered, so a later change of the variable has no effect until
// ResetRegistryStore.
std::string FolderLocked(StoreState& s) {
    if (s.Folder.empty()) {
        const char* env = std::getenv("MIRVANE_REGISTRY_DIR");
        s.Folder = env && *env ? std::string(env) : DataFolder() + "/registry";
        while (s.Folder.size() > 1 && s.Folder.back() == '/') s.Folder.pop_back();
    }
    return s.Folder;
}

std::string HivePath(StoreState& s, Hive hive) { return FolderLocked(s) + "/" + HiveName(hive) + ".reg"; }

HiveState& StateOf(StoreState& s, Hive hive) { return s.Hives[static_cast<int>(hive)]; }

// Brings the hive up to date with its file.
LONG Load(StoreState& s, Hive hive) {
    HiveState& h = StateOf(s, hive);
    std::string path = HivePath(s, hive);
    struct stat st;
    FileId now;
    if (::stat(path.c_str(), &st) == 0) now = FileId::Of(st);
    else if (errno != ENOENT) return Fail(ErrnoCode(errno, ERROR_READ_FAULT), Format("Cannot read registry file %s: %s", path, std::strerror(errno)));
    // The quick way out for an unchanged file. A damaged one answers its kept error here too.
    if (h.Loaded && now == h.Id) {
        if (!h.Root) return Fail(ERROR_BADDB, h.Damage);
        return ERROR_SUCCESS;
    }
    // Cleared before the read, so that a failure below cannot leave the old tree looking current.
    h.Loaded = false;
    std::string text;
    FileId id;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The file may vanish between stat and open. It then counts as missing, and id stays at
        // its default.
        if (errno != ENOENT) return Fail(ErrnoCode(errno, ERROR_READ_FAULT), Format("Cannot read registry file %s: %s", path, std::strerror(errno)));
    } else {
        struct stat fst;
        int err = 0;
        if (::fstat(fd, &fst) != 0) err = errno;
        else if (!S_ISREG(fst.st_mode)) err = EISDIR;
        if (!err) {
            // Taken from the open file and not from the stat above, so that Id belongs to the very
            // file whose bytes are read, even if the path was replaced in between.
            id = FileId::Of(fst);
            char buf[65536];
            for (;;) {
                ssize_t n = ::read(fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n < 0) err = errno;
                if (n <= 0) break;
                text.append(buf, static_cast<size_t>(n));
            }
        }
        ::close(fd);
        if (err) return Fail(ErrnoCode(err, ERROR_READ_FAULT), Format("Cannot read registry file %s: %s", path, std::strerror(err)));
    }
    h.Id = id;
    h.Loaded = true;
    // A hive without a file is an empty one, not an error. Its file first appears when a change is
    // written.
    if (!id.Exists) {
        h.Root = std::make_unique<RegKey>();
        h.Damage.clear();
        return ERROR_SUCCESS;
    }
    try {
        h.Root = ParseHiveText(text, hive, path);
        h.Damage.clear();
    } catch (const ERegistryFileError& e) {
        // The parser throws before Root is assigned, so the earlier tree would still be there.
        // Loaded remains true: the damage is reported until the file changes.
        h.Root.reset();
        h.Damage = e.Message();
        return Fail(ERROR_BADDB, h.Damage);
    }
    return ERROR_SUCCESS;
}

bool MakeFolders(const std::string& folder, int& err) {
    std::string part;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Starts one character on, which skips a leading slash. For /a/b the loop makes /a and
        // then, when no slash is left, the whole path.
        pos = folder.find('/', pos + 1);
        part = folder.substr(0, pos);
        if (part.empty()) continue;
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            err = errno;
            return false;
        }
    }
    struct stat st;
    // mkdir reports EEXIST for a plain file as well, so the result must be checked to be a folder.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        err = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace

std::string RegistryFolder() {
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return FolderLocked(s);
}

std::string HiveFileName(Hive hive) {
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return HivePath(s, hive);
}

void ResetRegistryStore() {
    // Comes before the store's lock is taken, as it locks the handle table.
    detail::CloseAllKeyHandles();
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Folder.clear();
    // Drops the loaded trees and also lifts any write denial set by DenyRegistryWrites.
    for (HiveState& h : s.Hives) h = HiveState{};
}

void DenyRegistryWrites(Hive hive, bool deny) {
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    StateOf(s, hive).Denied = deny;
}

bool RegistryWritesDenied(Hive hive) {
    // A transaction meets the file's access at its commit.
    if (TransactionOn(hive)) return false;
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return StateOf(s, hive).Denied;
}

std::string LastRegistryError() { return tLastError; }

namespace {

// Copies a key with all below it. Subkeys are appended in their existing order, so the copy is
// sorted without a search.
std::unique_ptr<RegKey> CopyKey(const RegKey& key) {
    auto copy = std::make_unique<RegKey>();
    copy->Name = key.Name;
    copy->Folded = key.Folded;
    for (const RegValue& v : key.Values) copy->SetValue(v.Name, v.Type, v.Data);
    copy->SubKeys.reserve(key.SubKeys.size());
    for (const auto& sub : key.SubKeys) copy->SubKeys.push_back(CopyKey(*sub));
    return copy;
}

// Ignores the order of the values and the case of their names. With equal counts and no name twice
// in a key, finding each value of a in b is enough.
bool SameValues(const RegKey& a, const RegKey& b) {
    if (a.Values.size() != b.Values.size()) return false;
    for (const RegValue& v : a.Values) {
        const RegValue* w = b.FindValue(v.Name);
        if (!w || w->Type != v.Type || w->Data != v.Data) return false;
    }
    return true;
}

bool SameTree(const RegKey& a, const RegKey& b) {
    if (!SameValues(a, b) || a.SubKeys.size() != b.SubKeys.size()) return false;
    // Both lists are sorted by folded name, so equal trees match position by position.
    for (size_t i = 0; i < a.SubKeys.size(); ++i)
        if (a.SubKeys[i]->Folded != b.SubKeys[i]->Folded || !SameTree(*a.SubKeys[i], *b.SubKeys[i])) return false;
    return true;
}

// Applies to theirs what mine changed from base; what neither side changed
// and whatever only theirs changed stays as theirs has it.
void Merge(const RegKey& base, const RegKey& mine, RegKey& theirs) {
    // With base x=1, y=2, mine x=5, y=2 and theirs x=1, y=3, only x differs from base, so theirs
    // becomes x=5, y=3. Where both sides changed the same value, mine wins.
    for (const RegValue& v : mine.Values) {
        const RegValue* was = base.FindValue(v.Name);
        if (!was || was->Type != v.Type || was->Data != v.Data) theirs.SetValue(v.Name, v.Type, v.Data);
    }
    for (const RegValue& v : base.Values)
        if (!mine.FindValue(v.Name)) theirs.RemoveValue(v.Name);
    for (const auto& sub : mine.SubKeys) {
        const RegKey* was = base.FindSubKey(sub->Name);
        // An unchanged key must be skipped, because AddSubKey below would bring it back if the
        // other side had deleted it.
        if (was && SameTree(*was, *sub)) continue;
        // A key new in mine is merged against an empty one, so all its values count as changes.
        // AddSubKey creates it even if it has none.
        const RegKey none;
        Merge(was ? *was : none, *sub, theirs.AddSubKey(sub->Name));
    }
    // A key deleted in mine goes with its whole subtree, including what the other side added below
    // it.
    for (const auto& sub : base.SubKeys)
        if (!mine.FindSubKey(sub->Name)) theirs.RemoveSubKey(sub->Name);
}

}  // namespace

HiveTransaction::HiveTransaction(Hive hive) : FHive(hive) {
    // A transaction inside another on the same thread does nothing, even for a different hive: its
    // changes belong to the outer one or go straight to the store.
    if (tTransaction) return;
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    auto* t = new Transaction{hive, nullptr, nullptr};
    // A hive that cannot be read leaves the calls to the store, which
    // answer its error.
    if (Load(s, hive) == ERROR_SUCCESS) {
        // Two separate copies: Mine takes the changes, while Base stays as it was for the
        // comparison in Commit.
        t->Base = CopyKey(*StateOf(s, hive).Root);
        t->Mine = CopyKey(*t->Base);
    }
    tTransaction = t;
    FOwner = true;
}

// Without a Commit the private copy is thrown away, and with it the changes.
HiveTransaction::~HiveTransaction() {
    if (!FOwner) return;
    delete tTransaction;
    tTransaction = nullptr;
}

LONG HiveTransaction::Commit() {
    if (!FOwner || !tTransaction) return ERROR_SUCCESS;
    // The transaction must be detached first, or ChangeHive would find it and change Mine instead
    // of the file. Ownership moves to t, so the destructor has nothing to free, and a failed
    // commit cannot be repeated.
    std::unique_ptr<Transaction> t(tTransaction);
    tTransaction = nullptr;
    FOwner = false;
    if (!t->Mine || SameTree(*t->Base, *t->Mine)) return ERROR_SUCCESS;
    // ChangeHive reads the file again, so root holds whatever others have written since the
    // transaction began.
    return ChangeHive(FHive, [&](RegKey& root, bool& changed) -> LONG {
        Merge(*t->Base, *t->Mine, root);
        changed = true;
        return ERROR_SUCCESS;
    });
}

// Pointers into the tree are valid only until fn returns. Inside a transaction fn sees the
// thread's own copy and needs no lock.
LONG ReadHive(Hive hive, const std::function<LONG(const RegKey& root)>& fn) {
    if (Transaction* t = TransactionOn(hive)) return fn(*t->Mine);
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    LONG r = Load(s, hive);
    if (r != ERROR_SUCCESS) return r;
    return fn(*StateOf(s, hive).Root);
}

LONG ChangeHive(Hive hive, const std::function<LONG(RegKey& root, bool& changed)>& fn) {
    StoreState& s = Store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    HiveState& h = StateOf(s, hive);
    if (Transaction* t = TransactionOn(hive)) {
        // The flag is dropped here, because Commit finds out by comparing the trees whether there
        // is anything to write.
        bool changed = false;
        return fn(*t->Mine, changed);
    }
    if (h.Denied)
        return Fail(ERROR_ACCESS_DENIED,
                    Format("Cannot write registry file %s: %s", HivePath(s, hive), SystemErrorText(EACCES)));
    std::string folder = FolderLocked(s);
    int err = 0;
    if (!MakeFolders(folder, err))
        return Fail(ErrnoCode(err, ERROR_WRITE_FAULT), Format("Cannot create the registry folder %s: %s", folder, std::strerror(err)));
    // Held until the function returns, so that reading, changing and writing form one step for all
    // processes using this lock; otherwise one could overwrite another's change.
    FileLock fileLock(folder + "/" + HiveName(hive) + ".lock");
    if (!fileLock.Locked())
        return Fail(ErrnoCode(fileLock.Error(), ERROR_WRITE_FAULT),
                    Format("Cannot lock %s in %s: %s", HiveName(hive), folder, std::strerror(fileLock.Error())));
    // Another process may have replaced the file within the resolution of
    // its time stamps: read it again in any case.
    h.Loaded = false;
    LONG r = Load(s, hive);
    if (r != ERROR_SUCCESS) return r;
    bool changed = false;
    try {
        r = fn(*h.Root, changed);
    } catch (...) {
        // fn may have changed part of the tree before it threw, so the file must be read again.
        h.Loaded = false;
        throw;
    }
    if (r != ERROR_SUCCESS || !changed) {
        // A change made before fn failed is not written, so the tree no longer matches the file.
        if (changed) h.Loaded = false;
        return r;
    }
    std::string path = HivePath(s, hive);
    err = WriteFileAtomically(path, HiveText(*h.Root, hive), SaveSync::Lazy);
    if (err) {
        h.Loaded = false;  // the tree holds the lost change; read the file again
        return Fail(ErrnoCode(err, ERROR_WRITE_FAULT), Format("Cannot write registry file %s: %s", path, std::strerror(err)));
    }
    struct stat st;
    // Records the file just written, so the next Load need not parse it. The file lock is still
    // held, which keeps another process's later change from being taken for this one.
    if (::stat(path.c_str(), &st) == 0) h.Id = FileId::Of(st);
    else h.Loaded = false;
    return ERROR_SUCCESS;
}

}  // namespace mirvane::reg
