/*
 * Checks the fixed data of the file types, the registry entries RegisterFileType makes from it,
 * and the choice of parsable sources by file name. The registry tests set up a TestRegistry before
 * their first registry call, register, and read back through ClassesDefault, which opens its own
 * TRegistry for each question. Its marker strings keep a missing key and a missing value apart, so
 * a plain string comparison covers both.
 */
#include "core/util/FileTypes.h"

#include "support/TestRegistry.h"
#include "vcl/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using mirvane::test::TestRegistry;

// The default value of a key under HKEY_CLASSES_ROOT; "<no key>" when the
// key is missing.
std::string ClassesDefault(const std::string& key) {
    // OpenKey gets false so that it does not create the key: a lookup must not make the very key
    // whose absence a test checks.
    TRegistry reg;
    reg.SetRootKey(HKEY_CLASSES_ROOT);
    if (!reg.OpenKey(key, false)) return "<no key>";
    // ReadString alone would give an empty string for a missing default value, the same as for one
    // stored empty.
    return reg.ValueExists("") ? reg.ReadString("") : "<no value>";
}

// The icon indexes are not unique: class information and project settings both use 2. Extensions
// include their dot, as the registry key names need it.
TEST(FileTypes, TheThreeTypes) {
    struct Row {
        const TRegisterExtention& type;
        int icon;
        const char* ext;
        const char* name;
        const char* text;
    } rows[] = {
        {ClassInfoFileType, 2, ".cinfo", "Mirvane.Classinfofile", "Mirvane Class Information"},
        {DomainFileType, 1, ".domain", "Mirvane.Domaininfofile", "Mirvane Domain Information"},
        {ProjectSettingsFileType, 2, ".mvsettings", "Mirvane.ProjectSettingsFile", "Mirvane Project Settings"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(r.type.IconIndex, r.icon);
        EXPECT_EQ(r.type.Extension, r.ext);
        EXPECT_EQ(r.type.TypeName, r.name);
        EXPECT_EQ(r.type.Description, r.text);
    }
    EXPECT_EQ(std::string(ExternalClassInfoFileName), "external.cinfo");
}

// False is no sign of failure here, since the entries read below are there after it. The extension
// key holds the type name, the type key holds the description, and DefaultIcon joins the file and
// the index with a comma, as in "/opt/mirvane/libmirvol.so,2".
TEST(FileTypes, RegistersExtensionTypeAndIcon) {
    TestRegistry reg;
    const std::string icon = "/opt/mirvane/libmirvol.so";
    EXPECT_FALSE(RegisterFileType(ClassInfoFileType, icon));
    EXPECT_FALSE(RegisterFileType(DomainFileType, icon));
    EXPECT_FALSE(RegisterFileType(ProjectSettingsFileType, icon));
    reg.Restart();
    EXPECT_EQ(ClassesDefault(".cinfo"), "Mirvane.Classinfofile");
    EXPECT_EQ(ClassesDefault("Mirvane.Classinfofile"), "Mirvane Class Information");
    EXPECT_EQ(ClassesDefault("Mirvane.Classinfofile\\DefaultIcon"), icon + ",2");
    EXPECT_EQ(ClassesDefault(".domain"), "Mirvane.Domaininfofile");
    EXPECT_EQ(ClassesDefault("Mirvane.Domaininfofile\\DefaultIcon"), icon + ",1");
    EXPECT_EQ(ClassesDefault(".mvsettings"), "Mirvane.ProjectSettingsFile");
    EXPECT_EQ(ClassesDefault("Mirvane.ProjectSettingsFile"), "Mirvane Project Settings");
    EXPECT_EQ(ClassesDefault("Mirvane.ProjectSettingsFile\\DefaultIcon"), icon + ",2");

    // Registering again at the next start leaves the same entries.
    EXPECT_FALSE(RegisterFileType(ClassInfoFileType, icon));
    TRegistry r;
    r.SetRootKey(HKEY_CLASSES_ROOT);
    ASSERT_TRUE(r.OpenKey("Mirvane.Classinfofile", false));
    TStringList names;
    r.GetKeyNames(&names);
    // The one subkey is DefaultIcon and the one value is the unnamed default, so a second
    // registration has added nothing beside them.
    EXPECT_EQ(names.Count(), 1);
    r.GetValueNames(&names);
    EXPECT_EQ(names.Count(), 1);
}

// An empty icon file leaves out the whole DefaultIcon key rather than writing ",1", while the
// extension and the description are still registered.
TEST(FileTypes, NoIconFileWritesNoDefaultIcon) {
    TestRegistry reg;
    EXPECT_FALSE(RegisterFileType(DomainFileType, ""));
    EXPECT_EQ(ClassesDefault(".domain"), "Mirvane.Domaininfofile");
    EXPECT_EQ(ClassesDefault("Mirvane.Domaininfofile"), "Mirvane Domain Information");
    EXPECT_EQ(ClassesDefault("Mirvane.Domaininfofile\\DefaultIcon"), "<no key>");
    // Nothing lands anywhere else.
    TRegistry user;
    // No root key is set on this TRegistry, so it looks under HKEY_CURRENT_USER, where it starts
    // by default.
    EXPECT_FALSE(user.KeyExists(".domain"));
}

TEST(FileTypes, RegistryErrorsPassToTheCaller) {
    TestRegistry reg;
    reg.DenyWrites(HKEY_CLASSES_ROOT);
    EXPECT_THROW(RegisterFileType(ClassInfoFileType, "x.so"), ERegistryException);
    EXPECT_EQ(ClassesDefault(".cinfo"), "<no key>");

    // Keys that exist already: writing even the same value fails.
    reg.DenyWrites(HKEY_CLASSES_ROOT, false);
    // Registers once with writing allowed, so that the next attempt finds its keys and fails at a
    // value instead of at creating a key.
    RegisterFileType(ClassInfoFileType, "");
    reg.DenyWrites(HKEY_CLASSES_ROOT);
    try {
        RegisterFileType(ClassInfoFileType, "x.so");
        FAIL() << "no exception";
    } catch (const ERegistryException& e) {
        // The quotes are empty because the value being written is the default one, which has no
        // name.
        EXPECT_EQ(e.Message(), "Failed to set data for ''");
    }
}

}  // namespace

namespace {

// Only the last extension counts, in either letter case: "Unit1.cpp.bak" ends in .bak and is
// refused. A dot in a folder name does not count, so "dir.cpp/README" has no extension, and both
// kinds of slash may appear in the path. An empty name is simply not parsable.
TEST(FileTypes, ParsableSourcesByExtension) {
    struct Row {
        const char* name;
        bool parsable;
    } rows[] = {
        {"Unit1.cpp", true},          {"UNIT1.CPP", true},         {"main.c", true},
        {"a.cc", true},               {"a.cxx", true},             {"a.c++", true},
        {"Shapes.h", true},           {"Vcl.HPP", true},           {"a.hh", true},
        {"a.hxx", true},              {"a.inl", true},             {"Palette.pas", true},
        {"Defs.INC", true},           {"Api.int", true},           {"C:\\Work\\Sub\\Form.Cpp", true},
        {"src/x.h", true},            {"Project.bpr", false},      {"Project.BPR", false},
        {"make.mak", false},          {"Project.dof", false},      {"Project.res", false},
        {"ceta.ini", false},          {"Form1.dfm", false},        {"vcl35.lib", false},
        {"Unit1.obj", false},         {"res.rc", false},           {"code.asm", false},
        {"VCL35.bpi", false},         {"Lib.tlb", false},          {"Unit1.cpp.bak", false},
        {"vector", false},            {"dir.cpp/README", false},   {"", false},
    };
    for (const Row& r : rows) EXPECT_EQ(IsParsableSourceFile(r.name), r.parsable) << r.name;
}

}  // namespace
