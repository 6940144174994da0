// Module handles, the string table and named resources, through the fixture
// modules that the build compiles with mvrc.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/ResourcesTestFiles.h"
#include "support/TempDir.h"
#include "win/Kernel.h"
#include "win/Resources.h"

namespace {

using mirvane::test::FixtureModule;
using mirvane::test::FixtureSource;

// A fixture module loaded for one test.
class Library {
public:
    // FModule is loaded from FPath, and members are initialised in the order of their declaration,
    // so FPath has to stay declared first. A failed load leaves a null handle, which the tests
    // check through get().
    explicit Library(const std::string& name) : FPath(FixtureModule(name)), FModule(LoadLibraryA(FPath.c_str())) {}
    ~Library() {
        // Gives back the one load that the constructor took. After a failed load there is none.
        if (FModule) FreeLibrary(FModule);
    }
    // A copy would free the same handle a second time and drop a load count that belongs to
    // someone else.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    HMODULE get() const { return FModule; }
    const std::string& path() const { return FPath; }
    // What the module answers as its own handle.
    HINSTANCE OwnInstance() const {
        // Runs code inside the fixture, so the answer is what the module believes about itself. If
        // the function is not exported the answer is null, and the comparison in the test fails
        // without a call through a null pointer.
        auto fn = reinterpret_cast<HINSTANCE (*)()>(GetProcAddress(FModule, "MirvaneFixtureInstance"));
        return fn ? fn() : nullptr;
    }
    int OwnLoadString(UINT id, char* buffer, int size) const {
        auto fn = reinterpret_cast<int (*)(UINT, char*, int)>(GetProcAddress(FModule, "MirvaneFixtureLoadString"));
        // LoadStringA answers 0 for a missing string, so -1 tells a missing export apart from
        // that.
        return fn ? fn(id, buffer, size) : -1;
    }

private:
    std::string FPath;
    HMODULE FModule;
};

// ---------------------------------------------------------------------------
// Modules

TEST(ResourcesModules, LoadedModuleIsFoundByNameInAnyCaseAndByPath) {
    Library us("us");
    ASSERT_NE(us.get(), nullptr);
    EXPECT_EQ(GetModuleHandleA("libversionfixture_us.so"), us.get());
    EXPECT_EQ(GetModuleHandleA("LIBVERSIONFIXTURE_US.SO"), us.get());
    EXPECT_EQ(GetModuleHandleA(us.path().c_str()), us.get());
    // Asking for a handle does not load anything: a module that is not loaded gives null.
    EXPECT_EQ(GetModuleHandleA("libversionfixture_nothere.so"), nullptr);
    // An empty name is not the same as a null one, which stands for the main program.
    EXPECT_EQ(GetModuleHandleA(""), nullptr);
}

TEST(ResourcesModules, EachModuleKnowsItsOwnHandle) {
    Library us("us");
    Library de("de");
    ASSERT_NE(us.get(), nullptr);
    ASSERT_NE(de.get(), nullptr);
    EXPECT_EQ(us.OwnInstance(), us.get());
    EXPECT_EQ(de.OwnInstance(), de.get());
    EXPECT_NE(us.get(), de.get());
    // The test program is the main program and a module of its own.
    EXPECT_EQ(HInstance(), GetModuleHandleA(nullptr));
    EXPECT_NE(HInstance(), us.get());
    // The platform library is yet another module.
    EXPECT_EQ(mirvane::ModuleFromAddress(reinterpret_cast<const void*>(&LoadStringA)),
              GetModuleHandleA("libplatform.so"));
    // Null lies in no module, so it must not be answered with the main program, although a null
    // handle elsewhere means just that.
    EXPECT_EQ(mirvane::ModuleFromAddress(nullptr), nullptr);
}

TEST(ResourcesModules, ModuleFileNameIsTheFullPath) {
    Library us("us");
    ASSERT_NE(us.get(), nullptr);
    const std::string expected = std::filesystem::canonical(us.path()).string();
    // Both paths are made canonical first, because the loader may report the same file through a
    // link or with other path parts.
    EXPECT_EQ(std::filesystem::canonical(mirvane::GetModuleFileName(us.get())).string(), expected);
    EXPECT_EQ(mirvane::GetModuleFileName(nullptr), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(mirvane::GetModuleFileName(GetModuleHandleA(nullptr)), mirvane::GetModuleFileName(nullptr));
    // An address inside a module is not a module handle.
    EXPECT_EQ(mirvane::GetModuleFileName(reinterpret_cast<HMODULE>(reinterpret_cast<char*>(us.get()) + 16)), "");
}

TEST(ResourcesModules, ModuleFileNameIsCutToTheBuffer) {
    const std::string path = mirvane::GetModuleFileName(nullptr);
    // Makes sure that size 4 below really cuts the path.
    ASSERT_GT(path.size(), 4u);
    const DWORD n = static_cast<DWORD>(path.size());
    struct Case {
        DWORD size;
        DWORD answer;
        std::string text;
        DWORD error;
    };
    // A cut answers the size of the buffer, a fit the length without the NUL. Size 4 holds three
    // characters and the NUL and answers 4. Size n is one short, since the NUL needs a place as
    // well, so the last character goes; n + 1 is the first size that fits and answers n.
    const Case cases[] = {
        {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
        {4, 4, path.substr(0, 3), ERROR_INSUFFICIENT_BUFFER},
        {n, n, path.substr(0, n - 1), ERROR_INSUFFICIENT_BUFFER},
        {n + 1, n, path, ERROR_SUCCESS},
        {n + 50, n, path, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        // Eight extra bytes filled with 'x' lie behind the size that is passed, so a write past
        // the end hits them and not foreign memory.
        std::vector<char> buffer(c.size + 8, 'x');
        EXPECT_EQ(GetModuleFileNameA(nullptr, buffer.data(), c.size), c.answer) << c.size;
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer at size " << c.size;
        // The cases that fit come after the cut ones, so ERROR_SUCCESS shows that the earlier
        // error code does not linger.
        EXPECT_EQ(GetLastError(), c.error) << c.size;
    }
    char untouched = 'x';
    // With size 0 there is no room even for the NUL, so the byte must keep its value.
    EXPECT_EQ(GetModuleFileNameA(nullptr, &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'x');
}

TEST(ResourcesModules, LibraryCountsLoadsLikeWindows) {
    // Uses the plain calls instead of Library, because the test counts the loads itself. No other
    // load of this fixture may be open at the time, or the module would not go away below.
    HMODULE first = LoadLibraryA(FixtureModule("none").c_str());
    ASSERT_NE(first, nullptr);
    HMODULE second = LoadLibraryA(FixtureModule("none").c_str());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(FreeLibrary(second));
    // Still loaded: one count is left.
    EXPECT_EQ(mirvane::LoadStr(first, 100), "No version");
    EXPECT_TRUE(FreeLibrary(first));
    // Unloaded: its table went with it, and no count is left to drop.
    EXPECT_EQ(GetModuleHandleA("libversionfixture_none.so"), nullptr);
    // The handle is stale here and serves only as a value to look up; an unknown one must give an
    // empty string.
    EXPECT_EQ(mirvane::LoadStr(first, 100), "");
    EXPECT_FALSE(FreeLibrary(first));
    EXPECT_EQ(LoadLibraryA("/nonexistent/libnothing.so"), nullptr);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(ResourcesModules, PathsMayUseBackslashes) {
    std::string path = FixtureModule("de");
    std::replace(path.begin(), path.end(), '/', '\\');
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, nullptr);
    // The lookup has to turn the backslashes round just as the load did.
    EXPECT_EQ(GetModuleHandleA(path.c_str()), m);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(ResourcesModules, ProcAddressOfMissingSymbolsIsNull) {
    Library us("us");
    EXPECT_NE(GetProcAddress(us.get(), "MirvaneFixtureInstance"), nullptr);
    EXPECT_EQ(GetProcAddress(us.get(), "NoSuchSymbol"), nullptr);
    // This is a small number in the form of a pointer, an ordinal on Windows. It must be refused
    // before anything reads it as a name.
    EXPECT_EQ(GetProcAddress(us.get(), MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(GetProcAddress(us.get(), nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// String table

TEST(ResourcesStrings, SameIdGivesEachModuleItsOwnString) {
    // All three are loaded at once and share id 100, so a lookup that went by the id alone would
    // give at least two of them a wrong text.
    Library us("us"), de("de"), none("none");
    EXPECT_EQ(mirvane::LoadStr(us.get(), 100), "US fixture");
    EXPECT_EQ(mirvane::LoadStr(de.get(), 100), "DE fixture");
    EXPECT_EQ(mirvane::LoadStr(none.get(), 100), "No version");
    // Each module's own lookup through HInstance finds its own table.
    char buffer[32];
    EXPECT_EQ(us.OwnLoadString(100, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "US fixture");
    // The buffer still holds the other module's text of the same length, so the text check below
    // matters more than the count.
    EXPECT_EQ(de.OwnLoadString(100, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "DE fixture");
    // The test program has no table; a null handle means the program.
    EXPECT_EQ(mirvane::LoadStr(100), "");
    EXPECT_EQ(mirvane::LoadStr(nullptr, 100), "");
}

TEST(ResourcesStrings, TextsKeepTheirEscapedBytes) {
    Library us("us");
    struct Case {
        UINT id;
        std::string text;
    };
    // The text with a NUL inside needs its length: 8 letters, the NUL and 3 letters make 12, and a
    // plain literal would stop after 8. The last two bytes of string 101 are single Windows-1252
    // characters. Id 65535 is the highest that mvrc accepts.
    const Case cases[] = {
        {101, "Line one\r\nLine two\ttab \"q\" \\ \xE9\x80"},
        {102, "joined from two"},
        {103, std::string("embedded\0nul", 12)},
        {65535, "last"},
    };
    for (const auto& c : cases) EXPECT_EQ(mirvane::LoadStr(us.get(), c.id), c.text) << c.id;
}

TEST(ResourcesStrings, LoadStringCutsToTheBufferAndTerminates) {
    Library us("us");
    struct Case {
        int size;
        int answer;
        std::string text;
    };
    // The answer is the number of characters copied, without the NUL: size 10 gives 9, size 11 the
    // full 10. Unlike GetModuleFileNameA, a cut is not marked by answering the buffer size.
    const Case cases[] = {
        {1, 0, ""},
        {2, 1, "U"},
        {10, 9, "US fixtur"},
        {11, 10, "US fixture"},
        {100, 10, "US fixture"},
    };
    for (const auto& c : cases) {
        // Four spare bytes behind the passed size catch a write past the end.
        std::vector<char> buffer(c.size + 4, 'x');
        EXPECT_EQ(LoadStringA(us.get(), 100, buffer.data(), c.size), c.answer) << c.size;
        EXPECT_EQ(std::string(buffer.data()), c.text) << c.size;
        EXPECT_EQ(buffer[c.size], 'x') << "wrote past the buffer at size " << c.size;
    }
}

TEST(ResourcesStrings, MissingStringsAndBadBuffers) {
    Library us("us");
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(LoadStringA(us.get(), 99, buffer, sizeof buffer), 0);
    // A missing string still terminates the buffer, so a caller that ignores the answer reads an
    // empty text.
    EXPECT_EQ(buffer[0], '\0');
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(us.get(), 100, buffer, 0), 0);
    EXPECT_EQ(LoadStringA(us.get(), 100, buffer, -5), 0);
    // Sizes of zero or less leave the buffer untouched, not even a NUL is written.
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(LoadStringA(us.get(), 100, nullptr, 8), 0);
    // A handle that is no module finds nothing.
    EXPECT_EQ(LoadStringA(reinterpret_cast<HINSTANCE>(buffer), 100, buffer, sizeof buffer), 0);
    // Counted strings: the NUL inside is copied like any byte.
    char wide[32];
    EXPECT_EQ(LoadStringA(us.get(), 103, wide, sizeof wide), 12);
    EXPECT_EQ(std::string(wide, 12), std::string("embedded\0nul", 12));
}

// ---------------------------------------------------------------------------
// Named resources

TEST(ResourcesNamed, PicturesAreTheFilesBytes) {
    Library us("us");
    const std::string bmp = mirvane::test::ReadFileBytes(FixtureSource("us/images/tiny.bmp"));
    // With an empty source file the comparisons below would prove nothing.
    ASSERT_FALSE(bmp.empty());
    // Names in any case; the file was named with backslashes in another case.
    for (const char* name : {"MIRVANE_RESID_CLASSVIEW", "mirvane_resid_classview"}) {
        HRSRC r = FindResourceA(us.get(), name, RT_BITMAP);
        ASSERT_NE(r, nullptr) << name;
        // Has to stop the test on a mismatch, because the string built below reads bmp.size()
        // bytes from the resource.
        ASSERT_EQ(SizeofResource(us.get(), r), bmp.size());
        auto* data = static_cast<const char*>(LockResource(LoadResource(us.get(), r)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::string(data, bmp.size()), bmp);
    }
    const std::string cur = mirvane::test::ReadFileBytes(FixtureSource("us/link.cur"));
    HRSRC c = FindResourceA(us.get(), "LinkCursor", RT_GROUP_CURSOR);
    ASSERT_NE(c, nullptr);
    // The result of LoadResource is used as the data pointer without LockResource. The size comes
    // from SizeofResource, since picture data may contain NUL bytes.
    EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(us.get(), c)), SizeofResource(us.get(), c)), cur);
}

TEST(ResourcesNamed, IntegerIdsAndEmptyData) {
    Library us("us");
    const std::string blob = mirvane::test::ReadFileBytes(FixtureSource("us/blob.bin"));
    // The casts give both elements one type, which the list in braces needs. Both forms mean the
    // integer id 42.
    for (LPCSTR name : {static_cast<LPCSTR>(MAKEINTRESOURCEA(42)), static_cast<LPCSTR>("#42")}) {
        HRSRC r = FindResourceA(us.get(), name, RT_RCDATA);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(SizeofResource(us.get(), r), blob.size());
        EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(us.get(), r)), blob.size()), blob);
    }
    // Without the '#' the text is an ordinary name, so it must not lead to the resource with id
    // 42.
    EXPECT_NE(FindResourceA(us.get(), "42", RT_RCDATA), FindResourceA(us.get(), "#42", RT_RCDATA));
    HRSRC empty = FindResourceA(us.get(), "EMPTY", RT_RCDATA);
    ASSERT_NE(empty, nullptr);
    // An empty resource has a handle of its own and size 0, so a size of 0 alone does not mean
    // that a resource is missing.
    EXPECT_EQ(SizeofResource(us.get(), empty), 0u);
    // The type may be written as "#n" too.
    EXPECT_EQ(FindResourceA(us.get(), "EMPTY", "#10"), empty);
}

TEST(ResourcesNamed, MissingResourcesSayWhatIsMissing) {
    Library us("us");
    SetLastError(0);
    // Bitmaps exist in this module, so only the name is missing. For RT_VERSION below there is no
    // entry of that type, and the error says so.
    EXPECT_EQ(FindResourceA(us.get(), "NOSUCH", RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    EXPECT_EQ(FindResourceA(us.get(), "MAINICON", RT_VERSION), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(FindResourceA(us.get(), "MAINICON", "GROUP_ICON"), nullptr);  // named types do not exist
    // Ids end at 65535, and "#4x" is not a number; neither may be cut down to some valid id.
    EXPECT_EQ(FindResourceA(us.get(), "#70000", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(us.get(), "#4x", RT_RCDATA), nullptr);
    EXPECT_EQ(FindResourceA(us.get(), nullptr, RT_RCDATA), nullptr);
    // The program itself has none.
    EXPECT_EQ(FindResourceA(nullptr, "MAINICON", RT_GROUP_ICON), nullptr);
}

TEST(ResourcesNamed, ResourceOfOneModuleIsNotReadThroughAnother) {
    Library us("us"), de("de");
    HRSRC r = FindResourceA(us.get(), "MAINICON", RT_GROUP_ICON);
    ASSERT_NE(r, nullptr);
    // The handle belongs to the other module. It must be checked against the module passed in, so
    // a mix-up gives 0 or null and not the foreign data.
    EXPECT_EQ(SizeofResource(de.get(), r), 0u);
    EXPECT_EQ(LoadResource(de.get(), r), nullptr);
    EXPECT_EQ(LoadResource(us.get(), nullptr), nullptr);
    EXPECT_EQ(SizeofResource(us.get(), nullptr), 0u);
}

struct Enumerated {
    std::vector<std::string> names;
    // The default lies well above the five icons of the fixture, so the enumeration runs to its
    // end unless a test lowers it.
    size_t stopAfter = 100;
};

BOOL CALLBACK_Collect(HMODULE, LPCSTR, LPSTR name, LONG_PTR param) {
    auto* e = reinterpret_cast<Enumerated*>(param);
    // An integer id arrives as a small number in the pointer, so it must be tested before it is
    // read as text. Id 7 is recorded as "#7".
    e->names.push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name)) : std::string(name));
    // False stops the enumeration. With stopAfter 2 the first name gives 1 < 2 and goes on, the
    // second gives 2 < 2 and stops.
    return e->names.size() < e->stopAfter;
}

TEST(ResourcesNamed, IconsComeInResourceOrder) {
    Library us("us");
    Enumerated all;
    EXPECT_TRUE(EnumResourceNamesA(us.get(), RT_GROUP_ICON, CALLBACK_Collect, reinterpret_cast<LONG_PTR>(&all)));
    // Names in upper case sorted, then ids: the icon index of a file type is
    // its place here (MAINICON 0, XICON 1, XICON2 2).
    EXPECT_EQ(all.names, (std::vector<std::string>{"MAINICON", "XICON", "XICON2", "Z_FOLDER", "#7"}));

    Enumerated two;
    two.stopAfter = 2;
    // A stop by the callback and a type without any names both answer FALSE; only the collected
    // names tell them apart.
    EXPECT_FALSE(EnumResourceNamesA(us.get(), RT_GROUP_ICON, CALLBACK_Collect, reinterpret_cast<LONG_PTR>(&two)));
    EXPECT_EQ(two.names, (std::vector<std::string>{"MAINICON", "XICON"}));

    Enumerated none;
    EXPECT_FALSE(EnumResourceNamesA(us.get(), RT_VERSION, CALLBACK_Collect, reinterpret_cast<LONG_PTR>(&none)));
    EXPECT_TRUE(none.names.empty());
}

// A callback may look resources up itself while the names are enumerated.
BOOL CALLBACK_Lookup(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    *reinterpret_cast<int*>(param) += FindResourceA(module, name, type) != nullptr;
    return TRUE;
}

TEST(ResourcesNamed, CallbackMayUseTheResources) {
    Library us("us");
    int found = 0;
    EXPECT_TRUE(EnumResourceNamesA(us.get(), RT_GROUP_ICON, CALLBACK_Lookup, reinterpret_cast<LONG_PTR>(&found)));
    // One lookup for each of the five icons must succeed, the integer id included, because the
    // callback passes type and name on just as it received them.
    EXPECT_EQ(found, 5);
}

TEST(ResourcesCodePage, Windows1252RoundTripsThroughUtf16) {
    std::string all;
    // Starts at 1, so byte c stands at index c - 1, which explains the subtraction in the checks
    // below.
    for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::u16string wide = mirvane::Cp1252ToUtf16(all);
    // From 0x80 to 0x9F Windows-1252 departs from Latin-1, so 0x80 becomes the euro sign U+20AC.
    // Outside that range the number stays, as with 0xE9.
    EXPECT_EQ(wide[0x80 - 1], u'\u20AC');
    EXPECT_EQ(wide[0x9F - 1], u'\u0178');
    EXPECT_EQ(wide[0xE9 - 1], u'\u00E9');
    // Covers the five bytes that Windows-1252 leaves undefined as well, such as 0x81; they have to
    // survive the way there and back.
    EXPECT_EQ(mirvane::Utf16ToCp1252(wide), all);
    // Characters the code page lacks, and a surrogate pair, become one '?' each.
    EXPECT_EQ(mirvane::Utf16ToCp1252(u"a\u0100b\U0001F600c"), "a?b?c");
}

}  // namespace
