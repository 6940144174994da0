#include "core/util/SharedLoadMemoryStream.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"

namespace {

using mirvane::test::TempDir;

std::string Content(TMemoryStream& m) {
    return std::string(static_cast<char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

TEST(TSharedLoadMemoryStream, LoadsAFileOthersAreReading) {
    TempDir dir;
    const std::string path = dir.write("unit1.cpp", std::string("class A {};\r\n\0", 14));
    TFileStream reader(path, fmOpenRead | fmShareDenyNone);
    TSharedLoadMemoryStream m;
    m.LoadFromFile(path);
    EXPECT_EQ(Content(m), std::string("class A {};\r\n\0", 14));
    EXPECT_EQ(m.Position(), 0);
    // The plain memory stream opens exclusively and cannot.
    TMemoryStream plain;
    EXPECT_THROW(plain.LoadFromFile(path), EFOpenError);
    // Through the base class the shared load is still used.
    TMemoryStream* asBase = &m;
    EXPECT_NO_THROW(asBase->LoadFromFile(path));
}

TEST(TSharedLoadMemoryStream, RefusesAFileHeldOpenForWriting) {
    TempDir dir;
    const std::string path = dir.write("unit1.cpp", "text");
    struct Case { const char* what; uint16_t holder; bool loads; };
    const Case cases[] = {
        {"writer sharing everything", fmOpenWrite | fmShareDenyNone, false},
        {"read-writer sharing everything", fmOpenReadWrite | fmShareDenyNone, false},
        {"reader denying write", fmOpenRead | fmShareDenyWrite, true},
        {"reader denying read", fmOpenRead | fmShareDenyRead, false},
        {"creator", fmCreate, false},
    };
    for (const Case& c : cases) {
        {
            TFileStream holder(path, c.holder);
            if (c.holder == fmCreate) holder.WriteBuffer("text", 4);
            TSharedLoadMemoryStream m;
            if (c.loads) {
                EXPECT_NO_THROW(m.LoadFromFile(path)) << c.what;
                EXPECT_EQ(Content(m), "text") << c.what;
            } else {
                try {
                    m.LoadFromFile(path);
                    ADD_FAILURE() << c.what << ": loaded";
                } catch (const EFOpenError& e) {
                    EXPECT_EQ(e.Message(), "Cannot open file " + path) << c.what;
                }
            }
        }
        // Once the holder has closed it, the file loads.
        TSharedLoadMemoryStream after;
        EXPECT_NO_THROW(after.LoadFromFile(path)) << c.what;
        EXPECT_EQ(Content(after), "text") << c.what;
    }
}

TEST(TSharedLoadMemoryStream, MissingFile) {
    TempDir dir;
    TSharedLoadMemoryStream m;
    EXPECT_THROW(m.LoadFromFile(dir.file("none.cpp")), EFOpenError);
}

}  // namespace
