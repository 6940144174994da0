// The dependency order of the README's layout table, held against every
// quoted include of the source folders. An include is found as the compiler
// finds it: beside the including file, then from the repository root, then
// from platform/ (the platform's own include folder).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// One parsed row. CheckTree compares rows by address as well as by Number, so the vector holding
// them must stay unchanged while pointers from LayerOf are in use.
struct Layer {
    int Number = 0;                    // 0: a row whose folders may include anything
    std::vector<std::string> Folders;  // relative to the root, ending in '/'
    // A row's own number need not be here, since CheckTree accepts an include within the same row
    // before it looks. It stays empty for an "anything" row.
    std::set<int> Allowed;             // the numbers of the layers it may include
};

// Binary mode keeps a '\r' before each '\n', which the callers have to cope with. A file that
// cannot be opened gives an empty string, so a lost README ends as ReadTable's "no layout table"
// error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    // Without this return, substr would be called with npos and throw.
    if (b == std::string::npos) return {};
    // '\r' is cut at the end so that a README with CRLF line ends still gives exactly "## Layout".
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// "1-4, 6, 8-9" (hyphen or en dash); "-" or an em dash for none.
bool ReadNumbers(const std::string& text, std::set<int>& out) {
    // The pattern is the en dash as its three UTF-8 bytes. Once it is a hyphen, one range pattern
    // serves both spellings.
    std::string t = std::regex_replace(text, std::regex("\xE2\x80\x93"), "-");
    if (t == "\xE2\x80\x94" || t == "-" || t == "nothing") return true;
    std::stringstream items(t);
    std::string item;
    while (std::getline(items, item, ',')) {
        std::smatch m;
        const std::string one = Trimmed(item);
        // regex_match must cover the whole item, so "1-3x" is refused and not read as 1-3. "1-4,
        // 6" puts 1, 2, 3, 4 and 6 into the set.
        if (std::regex_match(one, m, std::regex(R"((\d+)\s*-\s*(\d+))"))) {
            for (int i = std::stoi(m[1]); i <= std::stoi(m[2]); ++i) out.insert(i);
        } else if (std::regex_match(one, m, std::regex(R"(\d+)"))) {
            out.insert(std::stoi(one));
        } else {
            // An empty item, as in "1,,2", ends here too. Numbers already inserted stay in out,
            // which does no harm because ReadTable then drops the whole table.
            return false;
        }
    }
    return true;
}

// The table of the "## Layout" section: | number | `folder/` ... | may include | ... |
// A row without a number and "anything" names folders that are not checked.
std::vector<Layer> ReadTable(const std::string& readme, std::string& error) {
    std::vector<Layer> layers;
    std::stringstream lines(readme);
    std::string line;
    bool inLayout = false;
    while (std::getline(lines, line)) {
        // Every second-level heading sets the flag anew, so the next one closes the section. A
        // "### " heading does not match the prefix and leaves the flag as it is.
        if (line.rfind("## ", 0) == 0) inLayout = Trimmed(line) == "## Layout";
        if (!inLayout || line.rfind("|", 0) != 0) continue;
        std::vector<std::string> cells;
        // The leading bar is dropped first, or an empty cell would shift the columns. "| 2 |
        // `core/util/` | 1 |" gives "2", "`core/util/`" and "1".
        std::stringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(Trimmed(cell));
        if (cells.size() < 3) continue;
        Layer layer;
        const bool anything = cells[2] == "anything";
        // "anything" is tested first because such a row may have an empty number cell, which this
        // match would skip and stoi would throw on.
        if (!anything && !std::regex_match(cells[0], std::regex(R"(\d+)"))) continue;  // header, rule
        layer.Number = anything ? 0 : std::stoi(cells[0]);
        // The slash before the closing backtick is required. LayerOf compares plain prefixes, and
        // the slash keeps `core/util/` from claiming a path such as core/utility.h.
        const std::regex folder("`([^`]+/)`");
        for (auto it = std::sregex_iterator(cells[1].begin(), cells[1].end(), folder); it != std::sregex_iterator(); ++it)
            layer.Folders.push_back((*it)[1]);
        // ReadNumbers fills Allowed as a side effect and is not called for "anything" rows. One
        // unreadable row empties the whole result, so no check runs on half a table.
        if (layer.Folders.empty() || (!anything && !ReadNumbers(cells[2], layer.Allowed))) {
            error = "cannot read the layout table's row: " + line;
            return {};
        }
        layers.push_back(layer);
    }
    if (layers.empty()) error = "no layout table in the README's \"## Layout\" section";
    return layers;
}

// The row whose folder holds the path (the longest folder wins); nullptr
// for none.
const Layer* LayerOf(const std::vector<Layer>& layers, const std::string& relative) {
    // Points into the caller's vector and is valid only as long as that vector is.
    const Layer* best = nullptr;
    // With rows for `core/` and `core/util/`, core/util/A.cpp goes to the second in whichever
    // order they stand. If two rows name the same folder, the earlier one keeps it.
    size_t bestLength = 0;
    for (const Layer& layer : layers)
        for (const std::string& folder : layer.Folders)
            if (relative.rfind(folder, 0) == 0 && folder.size() > bestLength) {
                best = &layer;
                bestLength = folder.size();
            }
    return best;
}

std::string Relative(const fs::path& root, const fs::path& path) {
    // Both paths are made canonical so that ".." steps and links vanish: "../util/Tools.h"
    // included from core/model becomes core/util/Tools.h. The generic form uses '/' on every
    // platform, as the table does.
    return fs::relative(fs::weakly_canonical(path), fs::weakly_canonical(root)).generic_string();
}

bool IsSource(const fs::path& path) {
    static const std::set<std::string> kinds{".h", ".hpp", ".cpp", ".cc", ".inc"};
    return kinds.count(path.extension().string()) != 0;
}

// One message per include against the table: "file:line: ...".
std::vector<std::string> CheckTree(const fs::path& root, const std::vector<Layer>& layers) {
    std::vector<std::string> faults;
    // Angle brackets do not match, nor does an include behind "//". Lines are judged one by one,
    // so an include inside an #if counts whichever branch is built.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    // Every source file below a checked top folder belongs to a row.
    std::set<std::string> tops;
    // "core/util/" and "core/model/" both give "core/", which the set holds once, so no file is
    // scanned twice. Scanning from the top folder is what brings in files such as core/other/L.cpp
    // that no row covers.
    for (const Layer& layer : layers)
        if (layer.Number != 0)
            for (const std::string& folder : layer.Folders) tops.insert(folder.substr(0, folder.find('/') + 1));
    std::vector<fs::path> files;
    for (const std::string& top : tops) {
        // A folder the table names but the tree lacks is passed over; the iterator would throw on
        // it.
        if (!fs::is_directory(root / top)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top))
            if (entry.is_regular_file() && IsSource(entry.path())) files.push_back(entry.path());
    }
    // Directory iteration has no fixed order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string name = Relative(root, file);
        const Layer* own = LayerOf(layers, name);
        if (own == nullptr || own->Number == 0) {
            if (own == nullptr) faults.push_back(name + ": is in no row of the layout table");
            continue;
        }
        std::stringstream text(ReadText(file));
        std::string line;
        for (int number = 1; std::getline(text, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            const std::string where = name + ":" + std::to_string(number) + ": #include \"" + target + "\"";
            fs::path found;
            // The first hit wins. "Tools.h" in core/util/B.cpp is found beside the file, while
            // "win/Window.h" fails at the first two bases and is found under platform/.
            for (const fs::path& base : {file.parent_path(), root, root / "platform"})
                if (fs::is_regular_file(base / target)) {
                    found = base / target;
                    break;
                }
            // A missing file still belongs to the folder its name gives.
            std::string foundName = found.empty() ? target : Relative(root, found);
            // A missing "win/Gone.h" matches no row by itself, but as "platform/win/Gone.h" it
            // falls to the row of platform/win/.
            if (found.empty() && LayerOf(layers, foundName) == nullptr) foundName = "platform/" + target;
            const Layer* other = LayerOf(layers, foundName);
            // A missing file is reported as merely missing when its folder is unknown or would be
            // permitted. Otherwise it goes on to the table check below, so each include gives at
            // most one fault.
            if (found.empty() && (other == nullptr || other == own || own->Allowed.count(other->Number) != 0)) {
                faults.push_back(where + " is not a file of the tree");
                continue;
            }
            // From here on foundName only feeds the message; the row was looked up before the text
            // was added.
            if (found.empty()) foundName += ", not a file of the tree";
            // Needed because a row seldom lists itself: `core/util/` in the small table allows
            // just 1, yet its files include each other.
            if (other == own) continue;
            // A file found outside every row, or in an "anything" row, is refused too. The null
            // test must come first, as the others read through the pointer.
            if (other == nullptr || other->Number == 0 || own->Allowed.count(other->Number) == 0)
                faults.push_back(where + " (" + foundName + ") goes against the layout table: " + own->Folders[0] +
                                 (other && other->Number != 0 ? " stands below " + other->Folders[0]
                                                              : " may not include it"));
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The fixtures folder is taken to lie two levels below the root. The ".." steps stay in the path
// until Relative resolves them.
fs::path SourceRoot() { return fs::path(MIRVANE_FIXTURES) / ".." / ".."; }

TEST(IncludeOrder, TheTreeKeepsTheReadmeOrder) {
    std::string error;
    const std::vector<Layer> layers = ReadTable(ReadText(SourceRoot() / "README.md"), error);
    ASSERT_EQ(error, "");
    // The table names the add-in's layers, in order.
    const Layer* util = LayerOf(layers, "core/util/FileTools.h");
    // LayerOf looks at the name alone, so this file need not exist.
    const Layer* views = LayerOf(layers, "views/x.h");
    ASSERT_NE(util, nullptr);
    ASSERT_NE(views, nullptr);
    EXPECT_LT(util->Number, views->Number);
    EXPECT_EQ(util->Allowed.count(views->Number), 0u);
    const std::vector<std::string> faults = CheckTree(SourceRoot(), layers);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// A small tree and its own table: each case adds one file and the faults it
// must give (none, or the file and line that go against the table).
struct TreeCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters and digits.
    const char* Name;
    const char* File;
    const char* Text;
    const char* Fault;  // a part of the one fault, or "" for none
};

class IncludeOrderTree : public ::testing::TestWithParam<TreeCase> {};

// The literal is split after \x93 because a hex escape takes every hex digit that follows and
// would swallow the 2. The setup row leaves out 3 to give a forbidden layer with a lower number,
// and the `ide/` row lies outside the section.
const char kSmallReadme[] =
    "# x\n\n## Layout\n\n"
    "| # | Folder | May include |\n"
    "|---|---|---|\n"
    "| 1 | `platform/win/` | \xE2\x80\x94 |\n"
    "| 2 | `core/util/` | 1 |\n"
    "| 3 | `core/model/` | 1\xE2\x80\x93" "2 |\n"
    "| 4 | `views/` | 1-3 |\n"
    "| 5 | `setup/` | 1, 2 |\n"
    "| | `tests/` | anything |\n\n"
    "## Conventions\n\n| 9 | `ide/` | 1 |\n";

TEST_P(IncludeOrderTree, FindsWhatGoesAgainstTheTable) {
    const TreeCase& c = GetParam();
    mirvane::test::TempDir dir;
    for (const char* f : {"platform/win/Window.h", "core/util/Tools.h", "core/model/Model.h", "views/ppplabel.h",
                          "setup/setupmain.h", "tests/support/Gui.h"}) {
        fs::create_directories((dir.path() / f).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // CheckTree reads it.
        std::ofstream(dir.path() / f) << "#pragma once\n";
    }
    // Some cases use folders the loop did not make, such as core/other, and ofstream creates none.
    fs::create_directories((dir.path() / c.File).parent_path());
    std::ofstream(dir.path() / c.File) << c.Text;
    std::string error;
    const std::vector<Layer> layers = ReadTable(kSmallReadme, error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(layers.size(), 6u);  // the row below the section is not the table's
    const std::vector<std::string> faults = CheckTree(dir.path(), layers);
    if (*c.Fault == '\0') {
        EXPECT_TRUE(faults.empty()) << Joined(faults);
    } else {
        // Exactly one fault is required, so a second report of the same include fails the case.
        // The assertion also guards the read of faults[0].
        ASSERT_EQ(faults.size(), 1u) << Joined(faults);
        EXPECT_NE(faults[0].find(c.Fault), std::string::npos) << faults[0];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeOrderTree,
    ::testing::Values(
        TreeCase{"Down", "core/model/List.cpp", "#include \"core/model/Model.h\"\n#include \"core/util/Tools.h\"\n", ""},
        TreeCase{"ThroughThePlatformFolder", "core/util/A.cpp", "#include \"win/Window.h\"\n", ""},
        TreeCase{"BesideTheFile", "core/util/B.cpp", "#include \"Tools.h\"\n", ""},
        TreeCase{"SystemHeadersAreNotChecked", "core/util/C.cpp", "#include <vector>\n", ""},
        TreeCase{"Up", "core/util/D.cpp", "// x\n#include <string>\n  #  include \"views/ppplabel.h\" // no\n",
                 "core/util/D.cpp:3: #include \"views/ppplabel.h\""},
        TreeCase{"UpFromAHeader", "core/model/E.h", "#pragma once\n#include \"views/ppplabel.h\"\n",
                 "core/model/E.h:2:"},
        TreeCase{"PlatformUp", "platform/win/F.cpp", "#include \"core/util/Tools.h\"\n", "platform/win/F.cpp:1:"},
        TreeCase{"ASkippedLayer", "setup/G.cpp", "#include \"core/model/Model.h\"\n", "setup/G.cpp:1:"},
        TreeCase{"SetupOnItsOwn", "setup/H.cpp", "#include \"core/util/Tools.h\"\n#include \"setup/setupmain.h\"\n", ""},
        TreeCase{"IntoTheTests", "views/I.cpp", "#include \"tests/support/Gui.h\"\n", "views/I.cpp:1:"},
        TreeCase{"Missing", "views/J.cpp", "#include \"views/Gone.h\"\n", "views/J.cpp:1: #include \"views/Gone.h\" is not"},
        TreeCase{"MissingAndUp", "core/util/M.cpp", "#include \"views/Gone.h\"\n",
                 "core/util/M.cpp:1: #include \"views/Gone.h\" (views/Gone.h, not a file of the tree) goes against"},
        TreeCase{"TestsIncludeAnything", "tests/core/K_test.cpp", "#include \"views/ppplabel.h\"\n", ""},
        TreeCase{"AFolderOutsideTheTable", "core/other/L.cpp", "#include \"core/util/Tools.h\"\n",
                 "core/other/L.cpp: is in no row"}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.Name); });

}  // namespace
