// The class browser's commands and its dialogs (class filters, external
// files, domains, options, project options) driven through the idehost
// program as a user's script drives them, on the example project.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "hostchecks/DumpText.h"
#include "support/HostCheck.h"
#include "support/ToolRun.h"

namespace {

using mirvane::test::HostCheck;
using mirvane::test::HostGolden;
using mirvane::test::ReadFileBytes;
using mirvane::test::LinesWith;
using mirvane::test::SameAsGolden;
using mirvane::test::Has;
using mirvane::test::IniSection;

const char* const kStart = "form \"About Mirvane\" result OK\n";
// The project, then the class browser with its project classes unfolded.
const char* const kBrowser =
    "project Sketchpad.bpr\nwait\n"
    "menu MVMenuItem\nwait\n"
    "click ClassBrowser \"ClassTree:/Sketchpad - Classes\"\n"
    "keyto ClassBrowser Right\nwait\n";




TEST(HostBrowser, AnAncestorFilterHidesTheFormClassesAndIsSavedAsItsSection) {
    HostCheck check;
    const std::string script =
        std::string(kStart) +
        "form \"Class Filter\" set FilterNameE \"Forms\" set AncestorE \"!*TForm\" "
        "check ApplyToProjectCHB on check ApplyToExternalsCHB on click OkBTN\n" +
        kBrowser +
        "dump ClassBrowser unfiltered.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" menu.txt ClassFilteringItem\nwait\n"
        "popup ClassBrowser ClassFilterBTN filtermenu.txt AddFilterItem\nwait\n"
        "click ClassBrowser \"ClassTree:/Sketchpad - Classes\"\n"
        "keyto ClassBrowser Right\nwait\n"
        "dump ClassBrowser filtered.txt\n"
        "closeproject\nwait\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    const std::string unfiltered = ReadFileBytes(check.OutFile("unfiltered.txt"));
    const std::string filtered = ReadFileBytes(check.OutFile("filtered.txt"));
    EXPECT_TRUE(Has(unfiltered, "node \"TMainForm\"")) << unfiltered;
    EXPECT_FALSE(Has(filtered, "node \"TMainForm\"")) << filtered;
    EXPECT_TRUE(Has(filtered, "node \"TShape\"")) << filtered;
    EXPECT_TRUE(Has(filtered, "TComboBox ClassFilterCOB \"Forms\"")) << filtered;
    const std::string settings = check.Read("Sketchpad.mvsettings");
    EXPECT_EQ(IniSection(settings, "Filter\\Forms"),
              "[Filter\\Forms]\r\nMatch=0\r\nApplyToProject=1\r\nApplyToExternals=1\r\nCount=1\r\n"
              "Value0=!*TForm\r\nType0=1\r\nKind0=0\r\n");

    // Opened again and confirmed unchanged, the file stays as it was.
    const std::string again = std::string(kStart) + "form \"Class Filter\" click OkBTN\n" + kBrowser +
                              "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" menu.txt ClassFilteringItem\n"
                              // The stored filter, chosen by keys as the combo box takes them.
                              "click ClassBrowser ClassFilterCOB\nkeyto ClassBrowser Escape\n"
                              "keyto ClassBrowser Down\nwait\n"
                              "dump ClassBrowser chosen.txt\n"
                              "popup ClassBrowser ClassFilterBTN filtermenu.txt EditFilterItem\nwait\n"
                              "closeproject\nwait\n";
    ASSERT_EQ(check.Run(again, "again.txt"), 0) << check.Output();
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("chosen.txt")), "TComboBox ClassFilterCOB \"Forms\""));
    EXPECT_EQ(check.Read("Sketchpad.mvsettings"), settings);
}

TEST(HostBrowser, ANamesRowSplitsAtSemicolonsAndADuplicateNameInAnotherCaseIsRefused) {
    HostCheck check;
    const std::string script =
        std::string(kStart) +
        "form \"Class Filter\" set FilterNameE \"Names\" set NameE \"a; !b;; c\" radio NameBeginRB click OkBTN\n"
        "form \"Class Filter\" set FilterNameE \"NAMES\" click OkBTN dump stays.txt result Cancel\n"
        "answer * OK\n" +
        kBrowser +
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" menu.txt ClassFilteringItem\nwait\n"
        "popup ClassBrowser ClassFilterBTN filtermenu.txt AddFilterItem\nwait\n"
        "popup ClassBrowser ClassFilterBTN filtermenu.txt AddFilterItem\nwait\n"
        "closeproject\nwait\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(IniSection(check.Read("Sketchpad.mvsettings"), "Filter\\Names"),
              "[Filter\\Names]\r\nMatch=0\r\nApplyToProject=1\r\nApplyToExternals=1\r\nCount=3\r\n"
              "Value0=a\r\nType0=0\r\nKind0=1\r\n"
              "Value1=!b\r\nType1=0\r\nKind1=1\r\n"
              "Value2=c\r\nType2=0\r\nKind2=1\r\n");
    EXPECT_TRUE(Has(check.Output(),
                    "message information \"Information\": Please enter a name for this filter. Filter names must be unique!"))
        << check.Output();
    // The dialog stayed open after the refusal, with the name as typed.
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("stays.txt")), "TEdit FilterNameE \"NAMES\""));
    EXPECT_FALSE(Has(check.Read("Sketchpad.mvsettings"), "[Filter\\NAMES]"));
}

// The registry's REGEDIT4 files, by name.
std::map<std::string, std::string> RegistryFiles(const HostCheck& Check) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(Check.Registry()))
        if (entry.path().extension() == ".reg") files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return files;
}

TEST(HostBrowser, AnUntouchedOptionsDialogChangesNoRegistryByteAndKeepsAHexTitleBarColour) {
    HostCheck check;
    const std::string plain = std::string(kStart) + "project Sketchpad.bpr\nwait\n";
    ASSERT_EQ(check.Run(plain), 0) << check.Output();
    // A colour the dialog's list does not name.
    const std::filesystem::path user = check.Registry() / "HKEY_CURRENT_USER.reg";
    std::string reg = ReadFileBytes(user.string());
    const std::string named = "\"DockedTitlebarColorName\"=\"clInactiveCaption\"";
    const size_t at = reg.find(named);
    ASSERT_NE(at, std::string::npos);
    reg.replace(at, named.size(), "\"DockedTitlebarColorName\"=\"$00123456\"");
    std::ofstream(user, std::ios::binary | std::ios::trunc) << reg;
    ASSERT_EQ(check.Run(plain), 0) << check.Output();
    const auto before = RegistryFiles(check);
    ASSERT_TRUE(Has(before.at("HKEY_CURRENT_USER.reg"), "\"DockedTitlebarColorName\"=\"$00123456\""));

    ASSERT_EQ(check.Run(std::string(kStart) + "form \"Mirvane Options\" dump options.txt click OkBTN\n" + plain +
                            "menu MVOptionsMenuItem\nwait\n"),
              0)
        << check.Output();
    EXPECT_EQ(RegistryFiles(check), before);
    // The dialog was there.
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("options.txt")), "TOptionsDLG OptionsDLG \"Mirvane Options\""));
}

// The popup menu of a class browser node, one table per kind of node.
TEST(HostBrowser, ThePopupMenuOfEachKindOfNodeEqualsItsGolden) {
    HostCheck check;
    const std::string script =
        std::string(kStart) + kBrowser +
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" root.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/TShape\" class.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/TMainForm\" form.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/TShape/int FTag\" field.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/TShape/void MoveBy(int DX, int DY)\" method.txt\n"
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/Routines/RegisterPalette(APalette: TPalette)\" routine.txt\n"
        "popup ClassBrowser \"ClassTree:/External Classes\" external.txt\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    for (const char* name : {"root", "class", "form", "field", "method", "routine", "external"})
        EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile(std::string(name) + ".txt")),
                                 std::string("browser/popup_") + name + ".txt"))
            << name << ":\n" << ReadFileBytes(check.OutFile(std::string(name) + ".txt"));
}

TEST(HostBrowser, CtrlDoubleClickCopiesAMethodsCallOrDeclarationAndCtrlAltInsertsItAsOneUndoStep) {
    HostCheck check;
    const std::string original = check.Read("Commands.cpp");
    const std::string method = "\"ClassTree:/Sketchpad - Classes/TShape/void MoveBy(int DX, int DY)\"";
    const std::string script = std::string(kStart) + kBrowser +
                               "dblclick ClassBrowser " + method + " Ctrl\nclipboard short.txt\n"
                               "dblclick ClassBrowser " + method + " Ctrl+Shift\nclipboard full.txt\n"
                               // A field copies nothing.
                               "dblclick ClassBrowser \"ClassTree:/Sketchpad - Classes/TShape/int FTag\" Ctrl\n"
                               "clipboard field.txt\n"
                               "open Commands.cpp\ncursor 3 1\n"
                               "dblclick ClassBrowser " + method + " Ctrl+Alt\n"
                               "save\nundo\nsaveas undone.cpp\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    EXPECT_EQ(ReadFileBytes(check.OutFile("short.txt")), "MoveBy(DX, DY);");
    EXPECT_EQ(ReadFileBytes(check.OutFile("full.txt")), "void MoveBy(int DX, int DY);");
    EXPECT_EQ(ReadFileBytes(check.OutFile("field.txt")), "void MoveBy(int DX, int DY);");
    std::string inserted = original;
    const size_t line3 = inserted.find("#pragma hdrstop");
    ASSERT_NE(line3, std::string::npos);
    inserted.insert(line3, "MoveBy(DX, DY);");
    EXPECT_TRUE(check.Read("Commands.cpp") == inserted) << check.Read("Commands.cpp").substr(0, 200);
    // One undo takes the whole insertion back.
    EXPECT_TRUE(check.Read("undone.cpp") == original) << check.Read("undone.cpp").substr(0, 200);
}

TEST(HostBrowser, DeletingTheChosenFilterSelectsAllClassesUnfilteredAndRefills) {
    HostCheck check;
    const std::string script =
        std::string(kStart) + "form \"Class Filter\" set FilterNameE \"Forms\" set AncestorE \"!*TForm\" click OkBTN\n" +
        kBrowser +
        "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" menu.txt ClassFilteringItem\n"
        "popup ClassBrowser ClassFilterBTN added.txt AddFilterItem\nwait\n"
        "popup ClassBrowser ClassFilterBTN deleting.txt DeleteFilterItem\nwait\n"
        "click ClassBrowser \"ClassTree:/Sketchpad - Classes\"\n"
        "keyto ClassBrowser Right\nwait\n"
        "dump ClassBrowser deleted.txt\n"
        "popup ClassBrowser ClassFilterBTN after.txt\n"
        "closeproject\nwait\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    const std::string deleted = ReadFileBytes(check.OutFile("deleted.txt"));
    EXPECT_TRUE(Has(deleted, "TComboBox ClassFilterCOB \"[All Classes unfiltered]\"")) << deleted;
    EXPECT_TRUE(Has(deleted, "node \"TMainForm\"")) << deleted;
    EXPECT_EQ(ReadFileBytes(check.OutFile("after.txt")),
              "0 EditFilterItem \"&Edit Filter...\" disabled visible unchecked -\n"
              "0 AddFilterItem \"&Add Filter...\" enabled visible unchecked -\n"
              "0 DeleteFilterItem \"&Delete Filter\" disabled visible unchecked -\n");
    const std::string settings = check.Read("Sketchpad.mvsettings");
    EXPECT_FALSE(Has(settings, "[Filter\\Forms]")) << settings;
    EXPECT_TRUE(Has(settings, "[Class Filters]\r\nCount=0\r\n")) << settings;
}

// The add-in's parse-run lines of the trace.
std::string RunLines(const std::string& Output) {
    std::string out;
    size_t at = 0;
    while ((at = Output.find("Mirvane parse run:", at)) != std::string::npos) {
        const size_t end = Output.find('\n', at);
        out += Output.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        at = end == std::string::npos ? Output.size() : end;
    }
    return out;
}

TEST(HostBrowser, ProjectOptionsExcludeTwoFilesSortedAndMovingThemOutAndBackStartsNoRun) {
    HostCheck check;
    check.AddOption("--trace-runs");
    const std::string exclude = "form \"Mirvane Project Options\" select PageControl \"Exclude from parsing\" select IncludeListView \"Shapes.h\" "
                                "also IncludeListView \"Commands.h\" click MoveRightBTN click OkBTN\n";
    const std::string script = std::string(kStart) + exclude + kBrowser + "menu MVProjectOptionsMenuItem\nwait\n" +
                               "click ClassBrowser \"ClassTree:/Sketchpad - Classes\"\nkeyto ClassBrowser Right\nwait\n"
                               "dump ClassBrowser excluded.txt\n"
                               "closeproject\nwait\n";
    ASSERT_EQ(check.Run(script), 0) << check.Output();
    const std::string settings = check.Read("Sketchpad.mvsettings");
    const std::string commands = check.File("Commands.h"), shapes = check.File("Shapes/Shapes.h");
    EXPECT_EQ(IniSection(settings, "Exclude From Parsing"),
              "[Exclude From Parsing]\r\nCount=2\r\nFile0=" + commands + "\r\nFile1=" + shapes + "\r\n")
        << settings;
    const std::string excluded = ReadFileBytes(check.OutFile("excluded.txt"));
    EXPECT_FALSE(Has(excluded, "node \"TShape\"")) << excluded;
    EXPECT_FALSE(Has(excluded, "node \"TCommand\"")) << excluded;
    EXPECT_TRUE(Has(excluded, "node \"TMainForm\"")) << excluded;

    // The change re-parsed every file of the project's file list (the
    // opening parses its 5 units, the re-parse all 9 files).
    const std::string reparse = "Mirvane parse run: full, 9 files\n";
    EXPECT_TRUE(Has(RunLines(check.Output()), reparse)) << RunLines(check.Output());

    // Out and back in one dialog: nothing changed, nothing is re-parsed.
    const std::string outAndBack =
        "form \"Mirvane Project Options\" select PageControl \"Exclude from parsing\" "
        "select ExcludeListView \"Shapes.h\" also ExcludeListView \"Commands.h\" click MoveLeftBTN "
        "select IncludeListView \"Shapes.h\" also IncludeListView \"Commands.h\" click MoveRightBTN "
        "dump moved.txt click OkBTN\n";
    ASSERT_EQ(check.Run(std::string(kStart) + outAndBack +
                            "project Sketchpad.bpr\nwait\nmenu MVProjectOptionsMenuItem\nwait\ncloseproject\nwait\n",
                        "back.txt"),
              0)
        << check.Output();
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("moved.txt")), "TListView ExcludeListView"));
    EXPECT_FALSE(Has(RunLines(check.Output()), reparse)) << RunLines(check.Output());
    EXPECT_EQ(check.Read("Sketchpad.mvsettings"), settings);

    // An entry that names no file of the project is dropped by an untouched
    // OK, and that is a change.
    std::string dead = settings;
    const std::string section = IniSection(settings, "Exclude From Parsing");
    dead.replace(dead.find(section), section.size(),
                 "[Exclude From Parsing]\r\nCount=3\r\nFile0=" + commands + "\r\nFile1=" + shapes +
                     "\r\nFile2=" + check.File("Gone.h") + "\r\n");
    check.Write("Sketchpad.mvsettings", dead);
    ASSERT_EQ(check.Run(std::string(kStart) + "form \"Mirvane Project Options\" click OkBTN\n" +
                            "project Sketchpad.bpr\nwait\nmenu MVProjectOptionsMenuItem\nwait\ncloseproject\nwait\n",
                        "dead.txt"),
              0)
        << check.Output();
    EXPECT_TRUE(Has(RunLines(check.Output()), reparse)) << RunLines(check.Output());
    EXPECT_EQ(IniSection(check.Read("Sketchpad.mvsettings"), "Exclude From Parsing"), section);
}

// The external model's class-information file goes beside the project's
// copy, not beside the add-in.
std::string RedirectClassInfo(HostCheck& Check) {
    const std::string cinfo = (Check.Project().parent_path() / "external.cinfo").string();
    std::ofstream(Check.Registry() / "HKEY_CURRENT_USER.reg", std::ios::binary | std::ios::trunc)
        << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Oskvale\\Mirvane Pro\\C++ Builder 3.0\\Externals]\r\n"
           "\"ClassInfoFile\"=\"" << cinfo << "\"\r\n\r\n";
    return cinfo;
}

// The class names of a tree dump below the node Root (its children).
std::string ClassNodesBelow(const std::string& Dump, const std::string& Root) {
    std::string out;
    size_t at = Dump.find("node \"" + Root + "\"");
    if (at == std::string::npos) return out;
    const size_t indent = at - Dump.rfind('\n', at) - 1;
    for (at = Dump.find('\n', at); at != std::string::npos && at + 1 < Dump.size(); at = Dump.find('\n', at + 1)) {
        const size_t first = Dump.find_first_not_of(' ', at + 1);
        if (first == std::string::npos || first - at - 1 <= indent) break;
        if (first - at - 1 != indent + 2 || Dump.compare(first, 6, "node \"") != 0) continue;
        out += Dump.substr(first + 6, Dump.find('"', first + 6) - first - 6) + "\n";
    }
    return out;
}

TEST(HostBrowser, ExternalFilesListMissingFilesAddOnceRemoveByFullNameAndUpdateAsMvdumpParses) {
    HostCheck check;
    const std::string cinfo = RedirectClassInfo(check);
    const std::filesystem::path ext = check.Project().parent_path() / "ext";
    std::filesystem::create_directories(ext);
    for (const char* f : {"ExtA.h", "ExtB.h", "ExtC.h"})
        std::filesystem::copy_file(mirvane::test::FixturePath(std::string("hostchecks/browser/ext/") + f), ext / f);
    const std::string a = (ext / "ExtA.h").string(), b = (ext / "ExtB.h").string(), c = (ext / "ExtC.h").string();
    const std::string pick = "answerfile \"Choose files to add to the list\" ";
    const std::string manage = "keyto ClassBrowser Ctrl+Tab\nwait\n"
                               "popup ClassBrowser \"FilesTree:/External Files\" menu.txt ManageExternalFilesItem\nwait\n";
    // The browser's Classes page again, as the next run starts on the page
    // this one ends on.
    const std::string back = "keyto ClassBrowser Ctrl+Tab\nwait\nquit\n";
    // Four picks, one of them a file listed already: one message.
    const std::string add = std::string(kStart) +
                            "form \"External Files: 0\" click AddBTN click AddBTN click AddBTN click AddBTN "
                            "dump added.txt click OkBTN\n" +
                            pick + a + "\n" + pick + b + "\n" + pick + c + "\n" + pick + a + "\n" +
                            "answer * OK\n" + kBrowser + manage + "dump ClassBrowser parsed.txt\n" + back;
    ASSERT_EQ(check.Run(add), 0) << check.Output();
    const std::string message = "message information \"Information\": The selection contained files which are "
                                "already part of the external files list.\r\nThese files where ignored!";
    const std::string output = check.Output();
    EXPECT_TRUE(Has(output, message)) << output;
    EXPECT_EQ(output.find(message), output.rfind(message)) << output;
    const std::string added = ReadFileBytes(check.OutFile("added.txt"));
    EXPECT_TRUE(Has(added, "TExternalFilesDLG ExternalFilesDLG \"External Files: 3\"")) << added;
    EXPECT_EQ(ClassNodesBelow(ReadFileBytes(check.OutFile("parsed.txt")), "External Classes"), "TExtA\nTExtB\nTExtC\n");
    ASSERT_TRUE(std::filesystem::exists(cinfo));

    // A file gone from disk lists as not found; one with time 0 lists; a
    // removed row leaves the list.
    std::filesystem::remove(c);
    std::filesystem::last_write_time(a, std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(0)));
    const std::string remove = std::string(kStart) +
                               "form \"External Files: 3\" dump listed.txt select ExternalListView \"ExtB.h\" "
                               "click RemoveBTN dump removed.txt click OkBTN\n" +
                               kBrowser + manage + "dump ClassBrowser after.txt\n" + back;
    ASSERT_EQ(check.Run(remove, "remove.txt"), 0) << check.Output();
    const std::string listed = ReadFileBytes(check.OutFile("listed.txt"));
    EXPECT_TRUE(Has(listed, "row \"ExtC.h\" | \"" + ext.string() + "/\" | \"*not found*\"")) << listed;
    EXPECT_TRUE(Has(listed, "row \"ExtA.h\" | \"" + ext.string() + "/\" | \"")) << listed;
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("removed.txt")), "\"External Files: 2\""));
    const std::string after = ReadFileBytes(check.OutFile("after.txt"));
    EXPECT_FALSE(Has(after, "node \"ExtB.h\"")) << after;
    EXPECT_FALSE(Has(ReadFileBytes(cinfo), "ExtB.h"));

    // Updated now, the external classes are those mvdump finds in the files.
    std::filesystem::copy_file(mirvane::test::FixturePath("hostchecks/browser/ext/ExtC.h"), c);
    const std::string update = std::string(kStart) + kBrowser +
                               "keyto ClassBrowser Ctrl+Tab\nwait\n"
                               "popup ClassBrowser \"FilesTree:/External Files\" menu.txt UpdateExternalFilesItem\nwait\n"
                               "dump ClassBrowser updated.txt\nquit\n";
    ASSERT_EQ(check.Run(update, "update.txt"), 0) << check.Output();
    const mirvane::test::ToolRun dump =
        mirvane::test::RunProgram(std::string(MIRVANE_TEST_BIN) + "/mvdump", {a, c}, check.Project().string());
    ASSERT_EQ(dump.Exit, 0) << dump.Err;
    std::string classes;
    for (size_t at = 0; (at = dump.Out.find("class ", at)) != std::string::npos; at += 6)
        if (at == 0 || dump.Out[at - 1] == '\n')
            classes += dump.Out.substr(at + 6, dump.Out.find_first_of(" \n", at + 6) - at - 6) + "\n";
    EXPECT_EQ(classes, "TExtA\nTExtC\n");
    EXPECT_EQ(ClassNodesBelow(ReadFileBytes(check.OutFile("updated.txt")), "External Classes"), classes);
}

TEST(HostBrowser, ADomainSavesLoadsAndSavesBackByteForByteAndACutOffImportIsRefused) {
    HostCheck check;
    RedirectClassInfo(check);
    const std::string manager = "popup ClassBrowser \"ClassTree:/Sketchpad - Classes\" menu.txt DomainManagerItem\nwait\n";
    const std::string make = std::string(kStart) +
                             "form \"Domain Manager - Sketchpad\" click AddDomainBTN "
                             "select ClassesListView \"TShape\" also ClassesListView \"TRectShape\" "
                             "drag ClassesListView DomainsTree \"Core\" click CloseBTN\n"
                             "form \"Add Domain\" set NameEdit \"Core\" click OkBTN\n" +
                             kBrowser + manager + "dump ClassBrowser tree.txt\n"
                             "popup ClassBrowser \"ClassTree:/Sketchpad - Classes/Core\" domain.txt\n"
                             "closeproject\nwait\n";
    ASSERT_EQ(check.Run(make), 0) << check.Output();
    // A domain node's popup menu, as the other kinds of node have theirs.
    EXPECT_TRUE(SameAsGolden(ReadFileBytes(check.OutFile("domain.txt")), "browser/popup_domain.txt"))
        << ReadFileBytes(check.OutFile("domain.txt"));
    const std::string domains = check.Read("Sketchpad.domain");
    ASSERT_TRUE(Has(domains, "Core")) << check.Output();
    const std::string tree = ReadFileBytes(check.OutFile("tree.txt"));
    EXPECT_TRUE(Has(tree, "node \"Core\" image 13/13")) << tree;

    // Loaded again, changed and changed back, closed with Escape: saved,
    // the same bytes.
    const std::string again = std::string(kStart) +
                              "form \"Domain Manager - Sketchpad\" dump loaded.txt click AddDomainBTN "
                              "select DomainsTree \"Temp\" click RemoveDomainBTN key Escape\n"
                              "form \"Add Domain\" set NameEdit \"Temp\" click OkBTN\n"
                              "answer * Yes\n" +
                              kBrowser + manager + "closeproject\nwait\n";
    std::filesystem::remove(check.File("Sketchpad.domain"));
    check.Write("Sketchpad.domain", domains);
    const auto written = std::filesystem::last_write_time(check.File("Sketchpad.domain"));
    ASSERT_EQ(check.Run(again, "again.txt"), 0) << check.Output();
    const std::string loaded = ReadFileBytes(check.OutFile("loaded.txt"));
    EXPECT_TRUE(Has(loaded, "node \"Core\" image 13/13 children")) << loaded;
    EXPECT_TRUE(check.Read("Sketchpad.domain") == domains);
    EXPECT_NE(std::filesystem::last_write_time(check.File("Sketchpad.domain")), written) << "saved again";

    // A file cut off inside its domains is refused with its message.
    check.Write("cut.domain", domains.substr(0, domains.size() - 4));
    const std::string import = std::string(kStart) +
                               "form \"Domain Manager - Sketchpad\" click ImportBTN dump imported.txt click CloseBTN\n"
                               "answerfile \"Select domain file to import\" cut.domain\n"
                               "answer * OK\n" +
                               kBrowser + manager + "closeproject\nwait\n";
    ASSERT_EQ(check.Run(import, "import.txt"), 0) << check.Output();
    EXPECT_TRUE(Has(check.Output(), "The class information is invalid and cannot be read! Unexpected end of file."))
        << check.Output();
    // The cut falls into the only domain: the dialog stays, refilled with
    // every class outside a domain.
    const std::string imported = ReadFileBytes(check.OutFile("imported.txt"));
    EXPECT_TRUE(Has(imported, "TTreeViewExt DomainsTree \"\" visible 8,24,220,273\n    node \"Domains\" image 0/0\n"))
        << imported;
    EXPECT_TRUE(Has(imported, "row \"TShape\" | \"\"\n")) << imported;
}

TEST(HostBrowser, TheExternalSidesDomainsReachTheClassInformationOnlyWithALoadedExternalModel) {
    HostCheck check;
    const std::string cinfo = RedirectClassInfo(check);
    const std::string external = "popup ClassBrowser \"ClassTree:/External Classes\" menu.txt DomainManagerItem\nwait\n";
    const std::string addDomain = "form \"Add Domain\" set NameEdit \"Ext\" click OkBTN\n";
    const std::string close = "form \"Domain Manager - External\" click AddDomainBTN dump ext.txt click CloseBTN\n";
    // No external model: nothing is written.
    ASSERT_EQ(check.Run(std::string(kStart) + close + addDomain + kBrowser + external + "quit\n"), 0) << check.Output();
    EXPECT_TRUE(Has(ReadFileBytes(check.OutFile("ext.txt")), "node \"Ext\"")) << check.Output();
    EXPECT_FALSE(std::filesystem::exists(cinfo)) << check.Output();

    // With external files parsed, the domain and its class are written.
    const std::filesystem::path ext = check.Project().parent_path() / "ext";
    std::filesystem::create_directories(ext);
    std::filesystem::copy_file(mirvane::test::FixturePath("hostchecks/browser/ext/ExtA.h"), ext / "ExtA.h");
    const std::string load = std::string(kStart) + "form \"External Files: 0\" click AddBTN click OkBTN\n" +
                             "answerfile \"Choose files to add to the list\" " + (ext / "ExtA.h").string() + "\n" +
                             "form \"Domain Manager - External\" click AddDomainBTN select ClassesListView \"TExtA\" "
                             "drag ClassesListView DomainsTree \"Ext\" click CloseBTN\n" +
                             addDomain + kBrowser +
                             "keyto ClassBrowser Ctrl+Tab\nwait\n"
                             "popup ClassBrowser \"FilesTree:/External Files\" menu.txt ManageExternalFilesItem\nwait\n"
                             "keyto ClassBrowser Ctrl+Tab\nwait\n" +
                             external + "quit\n";
    ASSERT_EQ(check.Run(load, "load.txt"), 0) << check.Output();
    ASSERT_TRUE(std::filesystem::exists(cinfo)) << check.Output();
    const std::string info = ReadFileBytes(cinfo);
    EXPECT_TRUE(Has(info, "Ext") && Has(info, "TExtA")) << info;
    EXPECT_NE(info.find("TExtA"), info.rfind("TExtA")) << "the class and its domain entry";
}

}  // namespace
