/*
 * Pins the text of dates and times: hour 0 prints as 12 AM and hour 12 as 12 PM, and a value with
 * no fraction prints as a date alone, so 0.0 gives 12/30/1899.
 */
#include <gtest/gtest.h>

#include "vcl/SysUtils.h"

namespace {

TEST(DateText, DateAndTimeInTheLocaleFormat) {
    struct Case {
        TDateTime Value;
        const char* Text;
    } cases[] = {
        {EncodeDate(2026, 12, 16) + EncodeTime(8, 43, 5, 0), "12/16/2026 8:43:05 AM"},
        {EncodeDate(1999, 1, 2) + EncodeTime(0, 0, 1, 0), "1/2/1999 12:00:01 AM"},
        {EncodeDate(1999, 1, 2) + EncodeTime(12, 30, 0, 0), "1/2/1999 12:30:00 PM"},
        {EncodeDate(1999, 1, 2) + EncodeTime(23, 59, 59, 0), "1/2/1999 11:59:59 PM"},
        {EncodeDate(2000, 2, 29), "2/29/2000"},
        {0.0, "12/30/1899"},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTimeToStr(c.Value), c.Text);
    EXPECT_EQ(TimeToStr(EncodeTime(13, 5, 9, 0)), "1:05:09 PM");
}

}  // namespace
