#include "core/model/FileIndex.h"

#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using mirvane::model::FileIndex;
using mirvane::model::FileIndexLink;

struct Item {
    std::string File;
    FileIndexLink FileLink;
    const std::string& FileName() const { return File; }
};

size_t CountOf(const FileIndex<Item>& Index, const std::string& File) {
    const auto* b = Index.Find(File);
    return b ? b->size() : 0;
}

// A parse adds each object under the file it started in, then renames it to
// its own: the entries emptied on the way must neither leak objects into
// Find nor lose the ones still there.
TEST(FileIndex, RenamingEachObjectAfterItsAddKeepsEveryFileExact) {
    FileIndex<Item> index;
    std::vector<std::unique_ptr<Item>> items;
    const std::vector<std::string> files = {"/p/A.pas", "/p/b.pas", "/p/c.inc"};
    for (int i = 0; i < 30; ++i) {
        auto it = std::make_unique<Item>();
        index.Add(it.get());  // empty name first
        index.Remove(it.get());
        it->File = files[static_cast<size_t>(i) % files.size()];
        index.Add(it.get());
        items.push_back(std::move(it));
    }
    EXPECT_EQ(CountOf(index, ""), 0u);
    for (const std::string& f : files) EXPECT_EQ(CountOf(index, f), 10u) << f;
    // Either separator and either case name the same file.
    EXPECT_EQ(CountOf(index, "\\p\\a.PAS"), 10u);

    for (auto& it : items)
        if (it->File == "/p/b.pas") index.Remove(it.get());
    EXPECT_EQ(index.Find("/p/b.pas"), nullptr);
    EXPECT_EQ(CountOf(index, "/p/A.pas"), 10u);
    EXPECT_EQ(CountOf(index, "/p/c.inc"), 10u);
    for (auto& it : items) {
        if (it->File == "/p/b.pas") {
            EXPECT_EQ(it->FileLink.Bucket, nullptr);
        }
    }
}

// Emptied entries that fell out of use go; one that comes back again is a
// fresh entry whose objects are found.
TEST(FileIndex, AnEmptiedFileCanBeFilledAgain) {
    FileIndex<Item> index;
    Item a{"/x/one.h", {}}, b{"/x/two.h", {}}, c{"/x/three.h", {}}, d{"/x/one.h", {}};
    index.Add(&a);
    index.Remove(&a);
    index.Add(&b);
    index.Add(&c);  // "one.h" leaves the recent pair while empty
    EXPECT_EQ(index.Find("/x/one.h"), nullptr);
    index.Add(&d);
    ASSERT_NE(index.Find("/x/one.h"), nullptr);
    EXPECT_EQ(index.Find("/x/one.h")->front(), &d);
    index.Clear();
    EXPECT_EQ(index.Find("/x/two.h"), nullptr);
    EXPECT_EQ(b.FileLink.Bucket, nullptr);
    index.Add(&b);
    EXPECT_EQ(CountOf(index, "/x/TWO.h"), 1u);
}

// The index holds two names for one file exactly where the model's
// locale-aware comparison holds them equal (with either separator): beyond
// ASCII letters too, and never for names that only sort close together.
TEST(FileIndex, NamesAreOneFileExactlyWhereTheComparisonHoldsThemEqual) {
    const std::vector<std::string> names = {
        "/p/Unit.pas", "/P/UNIT.PAS", "\\p\\unit.pas", "/p/unit.pa", "/p/unit.pass", "/p/co-op.pas",
        "/p/coop.pas", "/p/co'op.pas", "/p/\xE9t\xE9.pas", "/p/\xC9T\xC9.pas", "/p/ete.pas",
        "/p/stra\xDF" "e.pas", "/p/STRA\xDF" "E.pas", "/p/strasse.pas", "/p/\xFFx.inc", "/p/\x9FX.INC",
        "/p/yx.inc", "/p/\xE6.h", "/p/ae.h", "/p/\xC6.H", "/p/x86_64.h", "/p/X86-64.h", ""};
    const auto separatorsAlike = [](std::string s) {
        for (char& c : s)
            if (c == '/') c = '\\';
        return s;
    };
    for (const std::string& held : names) {
        FileIndex<Item> index;
        Item item{held, {}};
        index.Add(&item);
        for (const std::string& asked : names) {
            const bool same = AnsiCompareText(separatorsAlike(held), separatorsAlike(asked)) == 0;
            EXPECT_EQ(CountOf(index, asked), same ? 1u : 0u) << held << " / " << asked;
        }
    }
}

}  // namespace
