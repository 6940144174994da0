/*
 * Checks the text formatting, integer parsing and silent exception of the SysUtils layer.
 */
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

TEST(SysUtils, FormatTakesStdStrings) {
    EXPECT_EQ(Format("List index out of bounds (%d)", 7), "List index out of bounds (7)");
    std::string name = "unit1.cpp";
    EXPECT_EQ(Format("%s:%d", name, 12), "unit1.cpp:12");
}

TEST(SysUtils, StrToIntAcceptsDelphiForms) {
    struct Case { const char* text; bool ok; int value; };
    // Hex input may fill all 32 bits, so $FFFFFFFF is accepted and wraps to -1, while decimal
    // 2147483648 is refused as one past the maximum.
    const Case cases[] = {
        {"0", true, 0},          {"-12", true, -12},        {"+7", true, 7},
        {"$FF", true, 255},      {"0x10", true, 16},        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0}, {"", false, 0},
        {"12a", false, 0},       {"$", false, 0},           {"$FFFFFFFF", true, -1},
    };
    for (const Case& c : cases) {
        // No case expects 99, so a parse that answers true without storing its result still fails.
        int v = 99;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_THROW(StrToInt("x"), EConvertError);
    EXPECT_EQ(StrToIntDef("x", -1), -1);
}

TEST(SysUtils, AbortIsSilentException) {
    try {
        Abort();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EAbort");
    }
}
