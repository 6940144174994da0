#include "core/model/DomainList.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"
#include "core/model/ClassInfoFileError.h"
#include "core/model/ClassList.h"

using mirvane::test::ReadFileBytes;
using mirvane::test::TempDir;

namespace {

std::vector<std::string> Names(const TDomainList& l) {
    std::vector<std::string> out;
    for (int i = 0; i < l.Count(); ++i) out.push_back(l.Items(i)->Name);
    return out;
}

TEST(DomainList, AddIsCaseInsensitiveAndRenameResorts) {
    TClasslist model;
    TDomainList& l = *model.Domains;
    ASSERT_NE(l.AddDomain("core"), nullptr);
    EXPECT_EQ(l.AddDomain("Core"), nullptr);
    TDomain* b = l.AddDomain("B");
    l.AddDomain("C");
    EXPECT_EQ(Names(l), (std::vector<std::string>{"B", "C", "core"}));
    b->SetName("a");
    EXPECT_EQ(Names(l), (std::vector<std::string>{"a", "C", "core"}));
    b->SetName("A");
    EXPECT_EQ(l.Items(0), b);
    EXPECT_EQ(l.FindDomain("CORE"), l.Items(2));
}

TEST(DomainList, MembershipByNameSurvivesFreeAndReturn) {
    TClasslist model;
    TDomain* d = model.Domains->AddDomain("D");
    d->AddMemberName("TLater");
    TClassDescription* later = model.AddClass("TLater", 1);
    EXPECT_EQ(later->Domain, d);
    // Flag clear: the name stays and the class comes back.
    d->RemoveClass(later, false);
    EXPECT_EQ(later->Domain, nullptr);
    model.MarkFile("", 0);
    model.DeleteMarked(0, "");
    EXPECT_EQ(model.AddClass("TLater", 1)->Domain, d);
    // Flag set: it does not.
    d->RemoveClass(model.FindClass("TLater"), true);
    model.MarkFile("", 0);
    model.DeleteMarked(0, "");
    EXPECT_EQ(model.AddClass("TLater", 1)->Domain, nullptr);
}

TEST(DomainList, ClassesStayInNameOrder) {
    TClasslist model;
    TDomain* d = model.Domains->AddDomain("D");
    for (const char* n : {"b", "C", "a", "B"}) d->AddClass(model.AddClass(n, 1));
    std::vector<std::string> order;
    for (int i = 0; i < d->Count(); ++i) order.push_back(d->Items(i)->Name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "B", "C"}));
    EXPECT_EQ(d->ClassesSorted, 1);
}

struct DomainFileTest : ::testing::Test {
    TempDir dir;
    TClasslist model;
    std::string file = dir.file("Project1.domain");

    void Fill() {
        TDomain* a = model.Domains->AddDomain("Alpha");
        a->AddClass(model.AddClass("TOne", 1));
        a->AddMemberName("TAbsent");
        model.Domains->AddDomain("Beta")->AddMemberName("TTwo");
    }
};

TEST_F(DomainFileTest, RoundTripIsByteForByte) {
    Fill();
    model.Domains->SaveToFile(file);
    std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x16\x27\x00\x00\x16\x27\x00\x00", 8));
    EXPECT_EQ(TDomainList::FileHeaderText().size(), 14u + 59u);
    EXPECT_EQ(bytes.substr(16, 14), "Mirvane File, ");

    TClasslist other;
    other.AddClass("TTwo", 1);
    other.Domains->LoadFromFile(file);
    EXPECT_EQ(Names(*other.Domains), (std::vector<std::string>{"Alpha", "Beta"}));
    EXPECT_EQ(other.Domains->Items(1)->Count(), 1);  // TTwo linked at once
    EXPECT_EQ(other.Domains->Items(0)->MemberNameCount(), 2);
    std::string again = dir.file("again.domain");
    other.Domains->SaveToFile(again);
    EXPECT_EQ(ReadFileBytes(again), bytes);
}

// A header that does not match (a short read inside it included) leaves
// the domains as they were, without a report.
TEST_F(DomainFileTest, ForeignHeadersAreIgnored) {
    Fill();
    model.Domains->SaveToFile(file);
    std::string good = ReadFileBytes(file);
    TClasslist target;
    target.Domains->AddDomain("Keep");
    for (size_t at : {0u, 4u, 8u, 12u, 20u, 80u}) {
        std::string bad = good;
        bad[at] ^= 0x40;
        target.Domains->LoadFromFile(dir.write("bad.domain", bad));
        EXPECT_EQ(Names(*target.Domains), std::vector<std::string>{"Keep"}) << at;
    }
    for (size_t cut : {0u, 3u, 9u, 15u, 50u, 16u + 72u}) {
        target.Domains->LoadFromFile(dir.write("cut.domain", good.substr(0, cut)));
        EXPECT_EQ(Names(*target.Domains), std::vector<std::string>{"Keep"}) << cut;
    }
}

TEST_F(DomainFileTest, CutAfterTheHeaderKeepsWholeDomains) {
    Fill();
    model.Domains->SaveToFile(file);
    std::string good = ReadFileBytes(file);
    size_t header = 16 + TDomainList::FileHeaderText().size();
    // Find where the second domain's entry starts: cut just inside it.
    TClasslist one;
    one.Domains->AddDomain("Alpha")->AddMemberName("TOne");
    one.Domains->Items(0)->AddMemberName("TAbsent");
    one.Domains->SaveToFile(dir.file("one.domain"));
    size_t firstEnd = ReadFileBytes(dir.file("one.domain")).size();
    for (size_t cut : {header, header + 2, firstEnd + 3, good.size() - 1}) {
        TClasslist target;
        target.Domains->AddDomain("Old");
        try {
            target.Domains->LoadFromFile(dir.write("cut.domain", good.substr(0, cut)));
            FAIL() << cut;
        } catch (const EClassInfoFileError& e) {
            EXPECT_EQ(std::string(e.Message()),
                      "The class information is invalid and cannot be read! Unexpected end of file.");
        }
        std::vector<std::string> expected;
        if (cut > firstEnd) expected = {"Alpha"};
        EXPECT_EQ(Names(*target.Domains), expected) << cut;
    }
}

// Three small domains: the count claims more than a cut file holds, but
// the whole domains in front of the cut are read all the same.
TEST_F(DomainFileTest, CutInsideTheThirdDomainKeepsTheTwoBeforeIt) {
    model.Domains->AddDomain("A")->AddMemberName("T1");
    model.Domains->AddDomain("B");
    model.Domains->AddDomain("C")->AddMemberName("T3");
    model.Domains->SaveToFile(file);
    const std::string good = ReadFileBytes(file);
    const size_t header = 16 + TDomainList::FileHeaderText().size();
    // A: name, name, language, count, one member; B: the same without.
    const size_t thirdStart = header + 4 + (5 + 5 + 1 + 4 + 6) + (5 + 5 + 1 + 4);
    ASSERT_EQ(good.size(), thirdStart + 5 + 5 + 1 + 4 + 6);
    TClasslist target;
    TClassDescription* t1 = target.AddClass("T1", 1);
    for (size_t cut = thirdStart; cut < good.size(); ++cut) {
        EXPECT_THROW(target.Domains->LoadFromFile(dir.write("cut.domain", good.substr(0, cut))), EClassInfoFileError)
            << cut;
        EXPECT_EQ(Names(*target.Domains), (std::vector<std::string>{"A", "B"})) << cut;
        ASSERT_EQ(target.Domains->Count(), 2);
        EXPECT_EQ(target.Domains->Items(0)->MemberNameCount(), 1) << cut;
        EXPECT_EQ(t1->Domain, target.Domains->Items(0)) << cut;
    }
    // A count far beyond the file ends at the file's end, the same way.
    std::string huge = good;
    huge.replace(header, 4, std::string("\xff\xff\xff\x7f", 4));
    EXPECT_THROW(target.Domains->LoadFromFile(dir.write("huge.domain", huge)), EClassInfoFileError);
    EXPECT_EQ(Names(*target.Domains), (std::vector<std::string>{"A", "B", "C"}));
    std::string negative = good;
    negative.replace(header, 4, std::string("\xff\xff\xff\xff", 4));
    EXPECT_THROW(target.Domains->LoadFromFile(dir.write("negative.domain", negative)), EClassInfoFileError);
    EXPECT_EQ(target.Domains->Count(), 0);
}

TEST_F(DomainFileTest, DuplicateDomainNamesAreDamage) {
    std::string bytes = ReadFileBytes(mirvane::test::FixturePath("model/duplicate.domain"));
    ASSERT_FALSE(bytes.empty());
    TClasslist target;
    EXPECT_THROW(target.Domains->LoadFromFile(mirvane::test::FixturePath("model/duplicate.domain")),
                 EClassInfoFileError);
    EXPECT_EQ(Names(*target.Domains), std::vector<std::string>{"Core"});
}

// A file the load refused, or could not finish, still holds domains the
// list lacks: the first save over it keeps it beside itself, never over an
// earlier copy, and a later save keeps nothing more.
TEST_F(DomainFileTest, AFileTheLoadCouldNotReadIsKeptBesideItBeforeTheFirstSave) {
    Fill();
    model.Domains->SaveToFile(file);
    const std::string good = ReadFileBytes(file);
    std::string badHeader = good;
    badHeader[4] ^= 0x40;
    const size_t header = 16 + TDomainList::FileHeaderText().size();
    struct Case {
        const char* What;
        std::string Old;
        bool Raises;
        bool EarlierCopy;
    } cases[] = {
        {"damaged second magic", badHeader, false, false},
        {"cut inside a domain", good.substr(0, header + 6), true, false},
        {"an earlier copy beside it", badHeader, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempDir folder;
        const std::string name = folder.write("Project1.domain", c.Old);
        if (c.EarlierCopy) folder.write("Project1.domain.bak", "the user's own");
        TClasslist project;
        if (c.Raises) {
            EXPECT_THROW(project.Domains->LoadFromFile(name), EClassInfoFileError);
        } else {
            project.Domains->LoadFromFile(name);
        }
        project.Domains->AddDomain("New");
        project.Domains->SaveToFile(name);
        const std::string kept = folder.file(c.EarlierCopy ? "Project1.domain.bak2" : "Project1.domain.bak");
        EXPECT_EQ(ReadFileBytes(kept), c.Old);
        if (c.EarlierCopy) {
            EXPECT_EQ(ReadFileBytes(folder.file("Project1.domain.bak")), "the user's own");
        }
        TClasslist reread;
        reread.Domains->LoadFromFile(name);
        EXPECT_NE(reread.Domains->FindDomain("New"), nullptr);
        project.Domains->AddDomain("Newer");
        project.Domains->SaveToFile(name);
        int files = 0;
        for (auto& e : std::filesystem::directory_iterator(folder.path())) files += e.is_regular_file();
        EXPECT_EQ(files, c.EarlierCopy ? 3 : 2);
        EXPECT_EQ(ReadFileBytes(kept), c.Old);
    }
    // A file read whole is replaced without a copy.
    TClasslist sound;
    sound.Domains->LoadFromFile(file);
    sound.Domains->AddDomain("Gamma");
    sound.Domains->SaveToFile(file);
    EXPECT_FALSE(std::filesystem::exists(file + ".bak"));
}

TEST_F(DomainFileTest, FailedSaveKeepsTheOldFile) {
    Fill();
    model.Domains->SaveToFile(file);
    std::string before = ReadFileBytes(file);
    EXPECT_THROW(model.Domains->SaveToFile(dir.file("missing/folder/x.domain")), Exception);
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_THROW(model.Domains->LoadFromFile(dir.file("absent.domain")), Exception);
    // Only the file itself is left in the folder: no temporary files.
    int count = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path())) count += e.is_regular_file();
    EXPECT_EQ(count, 1);
}

}  // namespace
