#include "win/Resources.h"

#include "win/Kernel.h"
#include "win/Paths.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

unsigned char AsciiUpper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

std::string SelfExePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

// ---------------------------------------------------------------------------
// Loaded objects

struct LoadedObject {
    std::string path;      // empty for the main program
    const void* inside;    // an address within its first loadable segment
    bool main;
};

// The loader fills these records under its own lock, which ThreadSanitizer
// cannot see; the callback runs under that same lock, so it reads them
// uninstrumented (and copies the name without an intercepted strlen).
__attribute__((no_sanitize("thread"))) std::string LoaderString(const char* text) {
    std::string out;
    if (text)
        for (const char* p = text; *p; ++p) out.push_back(*p);
    return out;
}

__attribute__((no_sanitize("thread"))) int AddLoadedObject(dl_phdr_info* info, size_t, void* data) {
    auto* list = static_cast<std::vector<LoadedObject>*>(data);
    const void* inside = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD) {
            inside = reinterpret_cast<const void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            break;
        }
    }
    bool main = list->empty();
    if (inside) list->push_back({main ? std::string() : LoaderString(info->dlpi_name), inside, main});
    return 0;
}

std::vector<LoadedObject> ListLoadedObjects() {
    std::vector<LoadedObject> out;
    dl_iterate_phdr(AddLoadedObject, &out);
    return out;
}

HMODULE MainModule() {
    static const HMODULE main = [] {
        auto objects = ListLoadedObjects();
        return objects.empty() ? nullptr : mirvane::ModuleFromAddress(objects.front().inside);
    }();
    return main;
}

HMODULE Resolve(HMODULE module) { return module ? module : MainModule(); }

std::string ModulePath(HMODULE module) {
    module = Resolve(module);
    if (!module) return {};
    if (module == MainModule()) return SelfExePath();
    Dl_info info;
    if (!dladdr(module, &info) || info.dli_fbase != static_cast<void*>(module) || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    if (path.empty()) return {};
    std::error_code ec;
    if (path.front() != '/') {
        auto abs = std::filesystem::absolute(path, ec);
        if (!ec) path = abs.string();
    }
    return path;
}

// A dl handle for a loaded module, without loading anything; the caller
// closes it.
void* DlHandleOf(HMODULE module) {
    module = Resolve(module);
    if (!module) return nullptr;
    if (module == MainModule()) return dlopen(nullptr, RTLD_LAZY);
    std::string path = ModulePath(module);
    return path.empty() ? nullptr : dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
}

// An address inside a module opened by dlopen. The loader guards its link
// maps with its own lock, which the thread checker cannot see.
__attribute__((no_sanitize("thread"))) const void* DynamicSectionOf(void* handle) {
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
    return map->l_ld;
}

// Handles taken by LoadLibraryA, one per count, so FreeLibrary drops only
// what was loaded that way.
std::mutex gLibraryMutex;
std::map<HMODULE, std::vector<void*>> gLibraries;

// ---------------------------------------------------------------------------
// Registered resource tables

struct ModuleResources {
    std::vector<const mirvane::ModuleResourceTable*> tables;
    std::vector<const mirvane::ResourceStringEntry*> strings;  // by id
    std::vector<const mirvane::ResourceEntry*> resources;      // resource order
};

// Resource order within a type: names (upper case, byte order), then ids.
bool ResourceLess(const mirvane::ResourceEntry* a, const mirvane::ResourceEntry* b) {
    if (a->Type != b->Type) return a->Type < b->Type;
    if ((a->Name != nullptr) != (b->Name != nullptr)) return a->Name != nullptr;
    if (a->Name) return std::strcmp(a->Name, b->Name) < 0;
    return a->Id < b->Id;
}

struct ResourceRegistry {
    std::mutex mutex;
    std::map<HMODULE, ModuleResources> modules;

    void Rebuild(ModuleResources& m) {
        m.strings.clear();
        m.resources.clear();
        for (const auto* t : m.tables) {
            for (size_t i = 0; i < t->StringCount; ++i) m.strings.push_back(&t->Strings[i]);
            for (size_t i = 0; i < t->ResourceCount; ++i) m.resources.push_back(&t->Resources[i]);
        }
        // Stable: where two tables of one module share an id, the first wins.
        std::stable_sort(m.strings.begin(), m.strings.end(),
                         [](auto* a, auto* b) { return a->Id < b->Id; });
        std::stable_sort(m.resources.begin(), m.resources.end(), ResourceLess);
    }

    // The module must be resolved before the lock is taken: resolving may
    // take the loader's lock, under which loading modules register.
    const ModuleResources* Find(HMODULE resolved) const {
        auto it = modules.find(resolved);
        return it == modules.end() ? nullptr : &it->second;
    }
};

ResourceRegistry& Registry() {
    // Never destroyed: modules unregister from their own static destructors,
    // which may run after this library's.
    static ResourceRegistry* registry = new ResourceRegistry;
    return *registry;
}

const mirvane::ResourceStringEntry* FindString(const ModuleResources& m, uint32_t id) {
    auto it = std::lower_bound(m.strings.begin(), m.strings.end(), id,
                               [](auto* e, uint32_t v) { return e->Id < v; });
    return it != m.strings.end() && (*it)->Id == id ? *it : nullptr;
}

// A type or name argument: an integer id (MAKEINTRESOURCE or "#123") or an
// upper-cased name.
struct ResourceKey {
    bool isId = false;
    uint32_t id = 0;
    std::string name;
};

bool ParseKey(LPCSTR value, ResourceKey& key) {
    if (!value) return false;
    if (IS_INTRESOURCE(value)) {
        key.isId = true;
        key.id = static_cast<uint32_t>(reinterpret_cast<ULONG_PTR>(value));
        return true;
    }
    std::string_view s(value);
    if (!s.empty() && s[0] == '#') {
        if (s.size() < 2 || s.size() > 6) return false;
        uint32_t v = 0;
        for (char c : s.substr(1)) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<uint32_t>(c - '0');
        }
        if (v > 0xFFFF) return false;
        key.isId = true;
        key.id = v;
        return true;
    }
    key.name.reserve(s.size());
    for (char c : s) key.name.push_back(static_cast<char>(AsciiUpper(static_cast<unsigned char>(c))));
    return true;
}

// Resource types are the predefined numbered ones only.
bool ParseType(LPCSTR type, uint32_t& out) {
    ResourceKey key;
    if (!ParseKey(type, key) || !key.isId) return false;
    out = key.id;
    return true;
}

bool Owns(const ModuleResources& m, const mirvane::ResourceEntry* e) {
    for (const auto* t : m.tables)
        if (t->ResourceCount && e >= t->Resources && e < t->Resources + t->ResourceCount) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Modules

namespace mirvane {

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info;
    if (!address || !dladdr(address, &info) || !info.dli_fbase) return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

std::string GetModuleFileName(HMODULE module) { return ModulePath(module); }

}  // namespace mirvane

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName) return MainModule();
    std::string wanted = mirvane::NativePath(moduleName);
    if (wanted.empty()) return nullptr;
    bool byPath = wanted.find('/') != std::string::npos;
    const void* found = nullptr;
    for (const auto& obj : ListLoadedObjects()) {
        std::string path = obj.main ? SelfExePath() : obj.path;
        if (path.empty()) continue;
        std::string_view candidate = path;
        if (!byPath) {
            auto slash = candidate.rfind('/');
            if (slash != std::string_view::npos) candidate.remove_prefix(slash + 1);
        }
        if (SameTextAscii(candidate, wanted)) {
            found = obj.inside;
            break;
        }
    }
    return found ? mirvane::ModuleFromAddress(found) : nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path = ModulePath(module);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        std::memcpy(fileName, path.data(), path.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    std::memcpy(fileName, path.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) return nullptr;
    std::string path = mirvane::NativePath(fileName);
    // A relative path is taken from the current folder now, so the module's
    // file name stays right when the folder changes later.
    if (path.find('/') != std::string::npos && path.front() != '/') {
        std::error_code ec;
        auto abs = std::filesystem::absolute(path, ec);
        if (ec) return nullptr;
        path = abs.string();
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    HMODULE module = mirvane::ModuleFromAddress(DynamicSectionOf(handle));
    if (!module) {
        dlclose(handle);
        return nullptr;
    }
    std::lock_guard lock(gLibraryMutex);
    gLibraries[module].push_back(handle);
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    void* handle = nullptr;
    {
        std::lock_guard lock(gLibraryMutex);
        auto it = gLibraries.find(module);
        if (it == gLibraries.end()) return FALSE;
        handle = it->second.back();
        it->second.pop_back();
        if (it->second.empty()) gLibraries.erase(it);
    }
    return dlclose(handle) == 0 ? TRUE : FALSE;
}

void* GetProcAddress(HMODULE module, LPCSTR procName) {
    if (!procName || IS_INTRESOURCE(procName)) return nullptr;
    void* handle = DlHandleOf(module);
    if (!handle) return nullptr;
    void* symbol = dlsym(handle, procName);
    dlclose(handle);
    return symbol;
}

// ---------------------------------------------------------------------------
// Resource tables

namespace mirvane {

void RegisterModuleResources(const ModuleResourceTable* table) {
    if (!table) return;
    HMODULE module = ModuleFromAddress(table);
    if (!module) return;
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    auto& m = r.modules[module];
    m.tables.push_back(table);
    r.Rebuild(m);
}

void UnregisterModuleResources(const ModuleResourceTable* table) {
    if (!table) return;
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    for (auto it = r.modules.begin(); it != r.modules.end(); ++it) {
        auto& tables = it->second.tables;
        auto t = std::find(tables.begin(), tables.end(), table);
        if (t == tables.end()) continue;
        tables.erase(t);
        if (tables.empty())
            r.modules.erase(it);
        else
            r.Rebuild(it->second);
        return;
    }
}

std::string LoadStr(HINSTANCE instance, UINT id) {
    instance = Resolve(instance);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto* m = r.Find(instance);
    const auto* e = m ? FindString(*m, LOWORD(id)) : nullptr;
    return e ? std::string(e->Text, e->Length) : std::string();
}

}  // namespace mirvane

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
    if (!buffer || bufferMax < 1) return 0;
    instance = Resolve(instance);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto* m = r.Find(instance);
    const auto* e = m ? FindString(*m, LOWORD(id)) : nullptr;
    size_t n = e ? std::min<size_t>(e->Length, static_cast<size_t>(bufferMax) - 1) : 0;
    if (n) std::memcpy(buffer, e->Text, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    uint32_t typeId = 0;
    ResourceKey key;
    if (!ParseType(type, typeId) || !ParseKey(name, key)) return nullptr;
    module = Resolve(module);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto* m = r.Find(module);
    bool typeFound = false;
    if (m) {
        for (const auto* e : m->resources) {
            if (e->Type != typeId) continue;
            typeFound = true;
            bool match = key.isId ? (!e->Name && e->Id == key.id) : (e->Name && key.name == e->Name);
            if (match) return reinterpret_cast<HRSRC>(const_cast<mirvane::ResourceEntry*>(e));
        }
    }
    SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!resource) return nullptr;
    auto* e = reinterpret_cast<const mirvane::ResourceEntry*>(resource);
    module = Resolve(module);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto* m = r.Find(module);
    if (!m || !Owns(*m, e)) return nullptr;
    return const_cast<unsigned char*>(e->Data);
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    if (!resource) return 0;
    auto* e = reinterpret_cast<const mirvane::ResourceEntry*>(resource);
    module = Resolve(module);
    auto& r = Registry();
    std::lock_guard lock(r.mutex);
    const auto* m = r.Find(module);
    return m && Owns(*m, e) ? e->Size : 0;
}

BOOL EnumResourceNamesA(HMODULE module, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
    uint32_t typeId = 0;
    if (!proc || !ParseType(type, typeId)) return FALSE;
    module = Resolve(module);
    // Copied out, so the callback may look resources up itself.
    struct Found {
        bool named;
        std::string name;
        uint32_t id;
    };
    std::vector<Found> found;
    {
        auto& r = Registry();
        std::lock_guard lock(r.mutex);
        const auto* m = r.Find(module);
        if (m)
            for (const auto* e : m->resources)
                if (e->Type == typeId) found.push_back({e->Name != nullptr, e->Name ? e->Name : "", e->Id});
    }
    if (found.empty()) return FALSE;
    for (auto& f : found) {
        LPSTR arg = f.named ? f.name.data() : MAKEINTRESOURCEA(f.id);
        if (!proc(module, type, arg, param)) return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Version block in the ELF file

namespace {

constexpr size_t kMaxVersionBlock = 0xFFFF;  // wLength is 16 bits

class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const std::string& path) {
        // Non-blocking, so a path that names a FIFO cannot hang the open;
        // only regular files are read.
        FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat st;
        if (FFd >= 0 && fstat(FFd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
            FSize = static_cast<uint64_t>(st.st_size);
    }
    ~ReadOnlyFile() {
        if (FFd >= 0) close(FFd);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    uint64_t Size() const { return FSize; }
    bool Contains(uint64_t offset, uint64_t length) const {
        return offset <= FSize && length <= FSize - offset;
    }
    bool Read(uint64_t offset, void* out, size_t length) const {
        if (FFd < 0 || !Contains(offset, length)) return false;
        auto* p = static_cast<char*>(out);
        while (length) {
            ssize_t n = pread(FFd, p, length, static_cast<off_t>(offset));
            if (n <= 0) return false;
            p += n;
            offset += static_cast<uint64_t>(n);
            length -= static_cast<size_t>(n);
        }
        return true;
    }

private:
    int FFd = -1;
    uint64_t FSize = 0;
};

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32); }

struct SectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
};

// The bytes of the named section of an ELF file (either class,
// little-endian), at most maxBytes of them; false when the file is not such
// a file, is damaged, or has no such section.
bool ReadElfSection(const ReadOnlyFile& file, std::string_view wanted, size_t maxBytes,
                    std::vector<unsigned char>& out) {
    constexpr uint32_t SHT_NOBITS_ = 8;
    constexpr uint16_t SHN_XINDEX_ = 0xFFFF;
    constexpr uint64_t kMaxSections = 1u << 16;
    constexpr uint64_t kMaxNames = 1u << 20;

    unsigned char eh[64] = {};
    if (!file.Read(0, eh, 16)) return false;
    if (eh[0] != 0x7F || eh[1] != 'E' || eh[2] != 'L' || eh[3] != 'F') return false;
    const bool is64 = eh[4] == 2;
    if ((eh[4] != 1 && eh[4] != 2) || eh[5] != 1) return false;
    if (!file.Read(0, eh, is64 ? 64 : 52)) return false;

    const uint64_t shoff = is64 ? Le64(eh + 0x28) : Le32(eh + 0x20);
    const uint16_t shentsize = Le16(eh + (is64 ? 0x3A : 0x2E));
    uint64_t shnum = Le16(eh + (is64 ? 0x3C : 0x30));
    uint32_t shstrndx = Le16(eh + (is64 ? 0x3E : 0x32));
    const size_t entryBytes = is64 ? 64 : 40;
    if (shoff == 0 || shentsize < entryBytes) return false;

    auto readHeader = [&](uint64_t index, SectionHeader& sh) {
        unsigned char b[64];
        if (index > (UINT64_MAX - shoff) / shentsize) return false;
        if (!file.Read(shoff + index * shentsize, b, entryBytes)) return false;
        sh.name = Le32(b);
        sh.type = Le32(b + 4);
        sh.offset = is64 ? Le64(b + 24) : Le32(b + 16);
        sh.size = is64 ? Le64(b + 32) : Le32(b + 20);
        sh.link = Le32(b + (is64 ? 40 : 24));
        return true;
    };

    // Extended numbering keeps the real counts in section 0.
    if (shnum == 0 || shstrndx == SHN_XINDEX_) {
        SectionHeader first;
        if (!readHeader(0, first)) return false;
        if (shnum == 0) shnum = first.size;
        if (shstrndx == SHN_XINDEX_) shstrndx = first.link;
    }
    if (shnum == 0 || shnum > kMaxSections || shstrndx >= shnum) return false;
    if (!file.Contains(shoff, shnum * shentsize)) return false;

    SectionHeader names;
    if (!readHeader(shstrndx, names) || names.type == SHT_NOBITS_ || names.size > kMaxNames)
        return false;
    std::vector<unsigned char> table(static_cast<size_t>(names.size));
    if (!file.Read(names.offset, table.data(), table.size())) return false;

    for (uint64_t i = 0; i < shnum; ++i) {
        SectionHeader sh;
        if (!readHeader(i, sh)) return false;
        if (sh.name >= table.size() || table.size() - sh.name < wanted.size() + 1) continue;
        if (std::memcmp(table.data() + sh.name, wanted.data(), wanted.size()) != 0 ||
            table[sh.name + wanted.size()] != 0)
            continue;
        if (sh.type == SHT_NOBITS_) return false;
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sh.size, maxBytes));
        out.resize(n);
        return file.Read(sh.offset, out.data(), n);
    }
    return false;
}

// One node of a VS_VERSIONINFO tree: wLength, wValueLength, wType, the key
// (UTF-16, NUL-terminated), padding, the value, padding, the children.
struct VersionNode {
    size_t begin = 0;
    size_t end = 0;
    size_t valueOffset = 0;
    size_t valueBytes = 0;
    uint16_t valueLength = 0;  // as stored: characters for text, bytes otherwise
    bool text = false;
    std::u16string key;
    size_t children = 0;
};

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

// Reads the node at `begin`, which must end by `limit`.
bool ParseVersionNode(const unsigned char* base, size_t begin, size_t limit, VersionNode& n) {
    if (begin > limit || limit - begin < 6) return false;
    const size_t length = Le16(base + begin);
    if (length < 8 || length > limit - begin) return false;
    n.begin = begin;
    n.end = begin + length;
    n.valueLength = Le16(base + begin + 2);
    n.text = Le16(base + begin + 4) == 1;
    n.key.clear();
    size_t p = begin + 6;
    for (;; p += 2) {
        if (n.end - p < 2) return false;  // key without its NUL
        char16_t c = Le16(base + p);
        if (c == 0) break;
        n.key.push_back(c);
    }
    p += 2;
    n.valueOffset = std::min(Align4(p), n.end);
    const size_t wantBytes = n.text ? size_t(n.valueLength) * 2 : n.valueLength;
    // Some writers count text values in bytes; never reach past the node.
    n.valueBytes = std::min(wantBytes, n.end - n.valueOffset);
    n.children = std::min(Align4(n.valueOffset + n.valueBytes), n.end);
    return true;
}

// The children of a node, in order; stops at the first damaged one.
std::vector<VersionNode> ChildNodes(const unsigned char* base, const VersionNode& parent) {
    std::vector<VersionNode> out;
    size_t p = parent.children;
    while (p < parent.end && parent.end - p >= 6) {
        VersionNode child;
        if (!ParseVersionNode(base, p, parent.end, child)) break;
        out.push_back(std::move(child));
        p = Align4(out.back().end);
    }
    return out;
}

const std::u16string kRootKey = u"VS_VERSION_INFO";

// The raw block of a file (root node validated), or false.
bool ReadVersionBlock(const char* fileName, std::vector<unsigned char>& block) {
    if (!fileName || !*fileName) return false;
    ReadOnlyFile file(mirvane::NativePath(fileName));
    if (file.Size() == 0) return false;
    if (!ReadElfSection(file, MIRVANE_VERSION_SECTION, kMaxVersionBlock, block)) return false;
    VersionNode root;
    if (!ParseVersionNode(block.data(), 0, block.size(), root) || root.key != kRootKey) return false;
    block.resize(root.end);
    return true;
}

// Layout of the buffer: the raw block, padding, a marker, then the
// Windows-1252 copies of the text values, the copy of a value at raw offset
// v starting at v / 2 (values never overlap, and each UTF-16 unit becomes at
// most one byte, so the copies never overlap either).
constexpr char kAnsiMarker[4] = {'M', 'V', 'A', '1'};

size_t AnsiAreaOffset(size_t raw) { return Align4(raw) + sizeof kAnsiMarker; }
size_t BufferSize(size_t raw) { return AnsiAreaOffset(raw) + raw / 2 + 4; }

void FillAnsiCopies(unsigned char* buffer, const VersionNode& node, int depth) {
    if (depth > 8) return;
    unsigned char* area = buffer + AnsiAreaOffset(Le16(buffer));
    if (node.text) {
        std::u16string units;
        for (size_t i = 0; i + 2 <= node.valueBytes; i += 2) {
            char16_t u = Le16(buffer + node.valueOffset + i);
            if (u == 0) break;
            units.push_back(u);
        }
        std::string ansi = mirvane::Utf16ToCp1252(units);
        unsigned char* dst = area + node.valueOffset / 2;
        std::memcpy(dst, ansi.data(), ansi.size());
        dst[ansi.size()] = 0;
    }
    for (const auto& child : ChildNodes(buffer, node)) FillAnsiCopies(buffer, child, depth + 1);
}

bool SameKey(const std::u16string& key, std::string_view name) {
    if (key.size() != name.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        char16_t b = mirvane::Cp1252ToUtf16(static_cast<unsigned char>(name[i]));
        if (a < 0x80) a = AsciiUpper(static_cast<unsigned char>(a));
        if (b < 0x80) b = AsciiUpper(static_cast<unsigned char>(b));
        if (a != b) return false;
    }
    return true;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
    if (handle) *handle = 0;
    std::vector<unsigned char> block;
    if (!ReadVersionBlock(fileName, block)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(BufferSize(block.size()));
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD len, LPVOID data) {
    std::vector<unsigned char> block;
    if (!data || !ReadVersionBlock(fileName, block)) return FALSE;
    const size_t total = BufferSize(block.size());
    // A cut copy would leave the block's own lengths pointing past the
    // caller's buffer.
    if (len < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* buffer = static_cast<unsigned char*>(data);
    std::memset(buffer, 0, total);
    std::memcpy(buffer, block.data(), block.size());
    std::memcpy(buffer + Align4(block.size()), kAnsiMarker, sizeof kAnsiMarker);
    VersionNode root;
    ParseVersionNode(buffer, 0, block.size(), root);
    FillAnsiCopies(buffer, root, 0);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len) {
    if (!block || !subBlock || !buffer) return FALSE;
    auto* base = static_cast<const unsigned char*>(block);
    const size_t raw = Le16(base);
    VersionNode node;
    if (!ParseVersionNode(base, 0, raw, node) || node.key != kRootKey) return FALSE;

    std::string_view path(subBlock);
    bool isRoot = true;
    while (!path.empty()) {
        auto sep = path.find('\\');
        std::string_view part = path.substr(0, sep);
        path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
        if (part.empty()) continue;
        bool found = false;
        for (auto& child : ChildNodes(base, node)) {
            if (SameKey(child.key, part)) {
                node = std::move(child);
                found = true;
                break;
            }
        }
        if (!found) return FALSE;
        isRoot = false;
    }

    if (isRoot) {
        if (node.valueBytes < sizeof(VS_FIXEDFILEINFO)) return FALSE;
        *buffer = const_cast<unsigned char*>(base + node.valueOffset);
        if (len) *len = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (node.text) {
        if (std::memcmp(base + Align4(raw), kAnsiMarker, sizeof kAnsiMarker) != 0) return FALSE;
        auto* ansi = const_cast<unsigned char*>(base + AnsiAreaOffset(raw) + node.valueOffset / 2);
        *buffer = ansi;
        if (len) *len = node.valueLength ? static_cast<UINT>(std::strlen(reinterpret_cast<char*>(ansi)) + 1) : 0;
        return TRUE;
    }
    if (node.valueBytes == 0) return FALSE;
    *buffer = const_cast<unsigned char*>(base + node.valueOffset);
    if (len) *len = static_cast<UINT>(node.valueBytes);
    return TRUE;
}
