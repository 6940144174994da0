#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/util/FileTools.h"
#include "support/TempDir.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace {

using mirvane::test::TempDir;

TEST(FileTools, SplitFirst) {
    struct Case { const char* s; const char* delim; const char* head; const char* rest; };
    const Case cases[] = {
        {"a;b;c", ";", "a", "b;c"},
        {"abc", ";", "abc", ""},
        {"", ";", "", ""},
        {";a", ";", "", "a"},
        {"a;", ";", "a", ""},
        {"a::b::c", "::", "a", "b::c"},
        {"aXb", "x", "aXb", ""},   // exact, case and all
        {"abc", "", "abc", ""},
    };
    for (const Case& c : cases) {
        std::string s = c.s, head = "old";
        SplitFirst(s, c.delim, head);
        EXPECT_EQ(head, c.head) << c.s;
        EXPECT_EQ(s, c.rest) << c.s;
    }
    std::string list = "x;;y;z", item;
    std::vector<std::string> items;
    while (!list.empty()) {
        SplitFirst(list, ";", item);
        items.push_back(item);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"x", "", "y", "z"}));
}

class FileToolsFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("b.cpp", "12345");
        dir.write("A.CPP", "");
        dir.write("notes.txt", "");
        dir.write("sub.cpp/inner.cpp", "");  // a folder that matches the mask
    }
    std::vector<std::string> Lines(const TStringList& l) {
        std::vector<std::string> v;
        for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
        return v;
    }
    TempDir dir;
};

TEST_F(FileToolsFolder, ListsFilesWithOneSeparator) {
    const std::string d = dir.str();
    const std::vector<std::string> expected = {d + "/A.CPP", d + "/b.cpp"};
    for (const std::string& folder : {d, d + "/", d + "\\", d + "//"}) {
        TStringList list;
        EXPECT_TRUE(ListFolderFiles(folder, "*.cpp", &list)) << folder;
        EXPECT_EQ(Lines(list), expected) << folder;
    }
}

TEST_F(FileToolsFolder, ResultCountsEarlierLines) {
    TStringList list;
    EXPECT_FALSE(ListFolderFiles(dir.str(), "*.pas", &list));
    EXPECT_EQ(list.Count(), 0);
    list.Add("kept");
    EXPECT_TRUE(ListFolderFiles(dir.str(), "*.pas", &list));
    EXPECT_TRUE(ListFolderFiles(dir.str(), "*.txt", &list));
    EXPECT_EQ(Lines(list), (std::vector<std::string>{"kept", dir.str() + "/notes.txt"}));
    TStringList other;
    EXPECT_FALSE(ListFolderFiles(dir.str() + "/missing", "*", &other));
    EXPECT_FALSE(ListFolderFiles("", "*", &other));
}

TEST_F(FileToolsFolder, GetFileInfoFindsTheExactName) {
    int size = -1, time = -1, attr = -1;
    ASSERT_TRUE(GetFileInfo(dir.file("b.cpp"), size, time, attr));
    EXPECT_EQ(size, 5);
    EXPECT_EQ(time, FileAge(dir.file("b.cpp")));
    EXPECT_EQ(attr, faArchive);
    // Windows letter case: the stored name is found.
    size = -1;
    ASSERT_TRUE(GetFileInfo(dir.file("B.CPP"), size, time, attr));
    EXPECT_EQ(size, 5);
    // Wildcards are part of the name here, never a mask.
    size = time = attr = -7;
    EXPECT_FALSE(GetFileInfo(dir.file("b.*"), size, time, attr));
    EXPECT_FALSE(GetFileInfo(dir.file("?.cpp"), size, time, attr));
    EXPECT_FALSE(GetFileInfo(dir.file("missing"), size, time, attr));
    EXPECT_FALSE(GetFileInfo(dir.str() + "/", size, time, attr));
    EXPECT_EQ(std::vector<int>({size, time, attr}), std::vector<int>({-7, -7, -7}));
    dir.write("x*", "abc");
    dir.write("xa", "a");
    ASSERT_TRUE(GetFileInfo(dir.file("x*"), size, time, attr));
    EXPECT_EQ(size, 3);
    ASSERT_TRUE(GetFileInfo(dir.file("sub.cpp"), size, time, attr));
    EXPECT_EQ(attr, faDirectory);
}

TEST_F(FileToolsFolder, ReadWholeFileReadsTheExactPathOnly) {
    // Bytes of every kind come back as they are, NUL and line ends included.
    const std::string bytes("a\0b\r\nc\rd\n\xff", 10);
    const std::string path = dir.write("data.bin", bytes);
    std::string text = "old";
    struct stat info {};
    ASSERT_EQ(ReadWholeFile(path, text, info), TWholeFileRead::Read);
    EXPECT_EQ(text, bytes);
    struct stat expected {};
    ASSERT_EQ(::stat(path.c_str(), &expected), 0);
    EXPECT_EQ(info.st_ino, expected.st_ino);
    EXPECT_EQ(info.st_dev, expected.st_dev);

    text = "old";
    ASSERT_EQ(ReadWholeFile(dir.file("notes.txt"), text, info), TWholeFileRead::Read);
    EXPECT_EQ(text, "");

    // A string read into before, longer or shorter: the file's bytes only.
    text.assign(4096, 'x');
    ASSERT_EQ(ReadWholeFile(path, text, info), TWholeFileRead::Read);
    EXPECT_EQ(text, bytes);
    text.assign(3, 'x');
    ASSERT_EQ(ReadWholeFile(path, text, info), TWholeFileRead::Read);
    EXPECT_EQ(text, bytes);

    // A name in another letter case, a missing one, a folder, a pipe: not
    // read, and nothing of an earlier text left behind.
    struct Case { std::string path; TWholeFileRead result; };
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
    const Case cases[] = {
        {dir.file("B.CPP"), TWholeFileRead::NotRead},   {dir.file("missing"), TWholeFileRead::NotRead},
        {dir.file("sub.cpp"), TWholeFileRead::Folder},   {dir.str(), TWholeFileRead::Folder},
        {dir.file("pipe"), TWholeFileRead::NotRead},    {"", TWholeFileRead::NotRead},
        {path + std::string("\0x", 2), TWholeFileRead::NotRead},
    };
    for (const Case& c : cases) {
        text = "old";
        EXPECT_EQ(ReadWholeFile(c.path, text, info), c.result) << c.path;
        EXPECT_EQ(text, "") << c.path;
    }
}

TEST_F(FileToolsFolder, ReadWholeFileIntoKeepsTheBufferAndEndsTheTextWithANul) {
    const std::string bytes("a\0b\r\nc", 6);
    const std::string small = dir.write("small.bin", bytes);
    const std::string large = dir.write("large.bin", std::string(5000, 'L'));
    TTextBuffer buffer;
    buffer.Length = 99;
    struct stat info {};
    // Each text read whole behind the buffer's start, a NUL behind it; a
    // smaller file after a larger one leaves the buffer's size as it was.
    for (const auto& [path, text] : {std::pair{large, std::string(5000, 'L')}, std::pair{small, bytes},
                                     std::pair{dir.file("notes.txt"), std::string()}}) {
        ASSERT_EQ(ReadWholeFileInto(path, buffer, info), TWholeFileRead::Read) << path;
        EXPECT_EQ(std::string(buffer.Bytes.data(), buffer.Length), text) << path;
        EXPECT_EQ(buffer.View(), text) << path;
        EXPECT_EQ(buffer.Bytes[buffer.Length], '\0') << path;
        EXPECT_EQ(buffer.Bytes.size(), 5001u) << path;
    }
    EXPECT_EQ(info.st_size, 0);
    // Not read: no length, and an empty text where one is looked for.
    for (const std::string& path : {dir.file("missing"), dir.file("sub.cpp"), std::string()}) {
        buffer.Length = 99;
        EXPECT_NE(ReadWholeFileInto(path, buffer, info), TWholeFileRead::Read) << path;
        EXPECT_EQ(buffer.Length, 0u) << path;
        EXPECT_EQ(buffer.Bytes[0], '\0') << path;
    }
    EXPECT_EQ(ReadWholeFileInto(dir.file("sub.cpp"), buffer, info), TWholeFileRead::Folder);
    // A text put in by hand keeps the buffer the same way.
    buffer.Assign("xyz");
    EXPECT_EQ(buffer.View(), "xyz");
    EXPECT_EQ(buffer.Bytes[3], '\0');
    EXPECT_EQ(buffer.Bytes.size(), 5001u);
}

}  // namespace
