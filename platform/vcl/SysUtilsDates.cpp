// Dates and times as text, in the format of the locale the stand-in runs
// with (U.S. English), so every machine writes the same.
#include "base/SysBase.h"
#include "vcl/SysUtils.h"

std::string DateToStr(TDateTime dt) {
    int year = 0, month = 0, day = 0;
    DecodeDate(dt, year, month, day);
    return Format("%d/%d/%.4d", month, day, year);
}

std::string TimeToStr(TDateTime dt) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(dt, hour, minute, second, ms);
    int shown = hour % 12 == 0 ? 12 : hour % 12;
    return Format("%d:%.2d:%.2d %s", shown, minute, second, hour < 12 ? "AM" : "PM");
}

std::string DateTimeToStr(TDateTime dt) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(dt, hour, minute, second, ms);
    if (hour == 0 && minute == 0 && second == 0 && ms == 0) return DateToStr(dt);
    return DateToStr(dt) + " " + TimeToStr(dt);
}
