// The context bar's plain pieces: the Pascal and C++ header scanners, the
// idle measuring step on the manual clock, the layout and the speeds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "views/ContextBar.h"
#include "win/Clock.h"

namespace mirvane::contextbar {
// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// THeaderNames. With it a failed comparison prints both names instead of raw bytes.
void PrintTo(const THeaderNames& N, std::ostream* Out) { *Out << "{\"" << N.ClassName << "\", \"" << N.MethodName << "\"}"; }
}  // namespace mirvane::contextbar

namespace {

using namespace mirvane::contextbar;

struct ScanCase {
    // Goes into the failure trace, since all cases of a table share one EXPECT line.
    const char* What;
    std::string Text;
    // The cursor stands right after the first "|" of the text, which is
    // taken out; without one, at CursorIndex.
    int CursorIndex;
    // The expected result; two empty strings mean that the scan finds no header.
    std::string ClassName, MethodName;
};

// The scanner comes in as a function pointer, so the Pascal and the C++ tables go through the same
// cursor handling.
void RunScans(const std::vector<ScanCase>& Cases, THeaderNames (*Scan)(std::string_view, int)) {
    for (const ScanCase& c : Cases) {
        SCOPED_TRACE(c.What);
        std::string text = c.Text;
        int cursor = c.CursorIndex;
        // Once the bar is erased, its old index is the offset of the character that followed it.
        // In "\nprocedure TFoo.B|ar;" the bar is at 17, so the scan gets the text without it and
        // cursor 17, between "B" and "a". A case with a bar ignores its CursorIndex.
        if (size_t bar = text.find('|'); bar != std::string::npos) {
            text.erase(bar, 1);
            cursor = static_cast<int>(bar);
        }
        EXPECT_EQ(Scan(text, cursor), (THeaderNames{c.ClassName, c.MethodName}));
    }
}

TEST(ContextBarScan, PascalHeaders) {
    // Starts with the keyword itself, with nothing in front. The cases prepend a line end or a
    // space where the header is to be found, and pass it bare to show that it is then missed.
    const std::string body = "procedure TFoo.Bar(X: Integer);\r\nvar I: Integer;\r\nbegin\r\n  I := X; |\r\nend;";
    // In the case with byte 228 the literal is split after "\xe4" because a hex escape takes every
    // hex digit that follows, and the "F" of "Foo" is one.
    RunScans(
        {
            {"in the body of a method", "\r\n" + body, 0, "TFoo", "Bar"},
            {"LF and CR line ends", "\nunit U;\nprocedure TFoo.Bar;\rbegin\r  Paint;|\rend;", 0, "TFoo", "Bar"},
            {"on the header's own word", "\nprocedure TFoo.B|ar;\nbegin", 0, "TFoo", "Bar"},
            {"a function with a result", "\n  function TFoo.GetName(I: Integer): string;\nbegin\n  Re|sult := '';",
             0, "TFoo", "GetName"},
            {"keywords in any case", "\nCONSTRUCTOR TFoo.Create;\nbegin|", 0, "TFoo", "Create"},
            {"a destructor", "\ndestructor TFoo.Destroy;\nbegin\n  inherited;|", 0, "TFoo", "Destroy"},
            {"a global routine: its name as the class", "\nprocedure Helper;\nbegin\n  Beep;|", 0, "Helper", ""},
            {"the first line without a blank in front", body, 0, "", ""},
            {"the first line after a blank", " " + body, 0, "TFoo", "Bar"},
            {"no identifier after the keyword", "\nprocedure 9Foo.Bar;\nbegin|", 0, "", ""},
            {"outside any routine", "\nunit Foo;\n\ninterface\n\nuses Classes;|", 0, "", ""},
            // Unsigned bytes: a no-break space (160) is no blank, a letter
            // of the code page is no letter.
            {"a byte of 160 is no blank", "\nprocedure\xa0TFoo.Bar;\nbegin|", 0, "", ""},
            {"a byte of 228 breaks the word", "\nprocedure T\xe4" "Foo.Bar;\nbegin|", 0, "T", ""},
            {"a cursor before the text counts from its start", "\nprocedure TFoo.Bar;", -5, "TFoo", "Bar"},
            {"a cursor past the end counts from its end", "\nprocedure TFoo.Bar;\nbegin", 9999, "TFoo", "Bar"},
            {"no text", "", 3, "", ""},
        },
        ScanPascalHeader);
}

TEST(ContextBarScan, CppHeaders) {
    // Like the Pascal body, this has no blank in front; the case that uses it adds the line end
    // which the scanner needs before the header.
    const std::string body = "void __fastcall TFoo::Bar(int x)\r\n{\r\n    Paint(x);|\r\n}\r\n";
    RunScans(
        {
            {"in the body of a method", "\r\n" + body, 0, "TFoo", "Bar"},
            {"a qualified result type", "\nstd::string TFoo::Name() const\n{\n  return n;|", 0, "TFoo", "Name"},
            {"past a constructor's initializer", "\nTFoo::TFoo() : TBase(0)\n{|\n}", 0, "TFoo", "TFoo"},
            {"on the header's own word", "\nint TFoo::Co|unt()\n{", 0, "TFoo", "Count"},
            // A class only together with its "::".
            {"a global function names no class", "\nstatic int f()\n{\n  return 1;|", 0, "", ""},
            {"a nested class's method", "\nvoid Outer::Inner::Run()\n{|", 0, "", ""},
            {"the first line without a blank in front", "TFoo::Bar()\r\n{\r\n  Paint();|", 0, "", ""},
            {"the first line after a blank", "\tTFoo::Bar()\r\n{\r\n  Paint();|", 0, "TFoo", "Bar"},
            {"a single colon is passed over", "\nvoid TFoo::B:ar()\n{|", 0, "TFoo", "Bar"},
            {"a point breaks the words", "\nvoid a.TFoo::Bar()\n{|", 0, "", ""},
            {"a byte of 160 is no blank", "\nvoid\xa0TFoo::Bar()\n{|", 0, "", ""},
            {"a byte of 200 breaks the class name", "\nvoid T\xc8oo::Bar()\n{|", 0, "", ""},
            {"a cursor past the end", "\nvoid TFoo::Bar()\n{", 500, "TFoo", "Bar"},
            {"no text", "", 0, "", ""},
        },
        ScanCppHeader);
}

// Steps of the idle thread, Dt ms apart on the manual clock.
void Steps(TIdleMeter& Meter, mirvane::ManualClock& Clock, int Count, int Dt) {
    // The clock moves before each step, so the first step already sees the start time plus Dt.
    // timeGetTime has to read the same manual clock, so SetClock must have been called before this
    // helper.
    for (int i = 0; i < Count; ++i) {
        Clock.Advance(static_cast<uint64_t>(Dt));
        IdleStep(Meter, timeGetTime());
    }
}

TEST(ContextBarIdle, TwentyMillisecondStepsAreIdleTwentyFiveBusy) {
    mirvane::ManualClock clock(1000);
    mirvane::SetClock(&clock);
    TIdleMeter m;
    // The first step only opens the window, at 1020. The other 24 bring it to 480 ms, which is too
    // short to close it.
    Steps(m, clock, 25, 20);
    EXPECT_EQ(m.Idle.State, -1) << "no window closed yet";
    // The 26th step reaches 500 ms, and 500 ms over 25 counted steps gives the mean of 20.0.
    Steps(m, clock, 1, 20);
    EXPECT_DOUBLE_EQ(m.Idle.Current, 20.0);
    EXPECT_DOUBLE_EQ(m.Idle.Min, 20.0);
    EXPECT_DOUBLE_EQ(m.Idle.Max, 20.0);
    EXPECT_EQ(m.Idle.State, 0);
    // Closing a window does not open the next one. That takes a further step, which is why the
    // later rounds begin with a single extra step.
    EXPECT_EQ(m.WindowStart, kNoWindow);
    EXPECT_EQ(m.Windows, 1);
    // The next step opens a window; 25 ms steps close it as busy.
    Steps(m, clock, 1, 25);
    // 20 steps of 25 ms make exactly 500 ms, so the mean is 25.0. Min keeps the 20.0 of the first
    // window as the reference, while Max rises.
    Steps(m, clock, 20, 25);
    EXPECT_DOUBLE_EQ(m.Idle.Current, 25.0);
    EXPECT_DOUBLE_EQ(m.Idle.Min, 20.0);
    EXPECT_DOUBLE_EQ(m.Idle.Max, 25.0);
    EXPECT_EQ(m.Idle.State, 1);
    // 21 ms stays below the threshold of 22: idle again.
    Steps(m, clock, 1, 21);
    // 23 steps would give 483 ms; the 24th makes 504 and closes the window with a mean of 21.0.
    Steps(m, clock, 24, 21);
    EXPECT_EQ(m.Idle.State, 0);
    EXPECT_DOUBLE_EQ(m.Idle.Min, 20.0);
    // The clock is a local of this test, so the global pointer to it must be cleared before it
    // goes out of scope.
    mirvane::SetClock(nullptr);
}

TEST(ContextBarIdle, EveryTenthIdleWindowRebasesTheReference) {
    TIdleMeter m;
    uint32_t now = 5000;
    // Runs one whole window on a plain counter, without a clock: an opening step at the current
    // time, then steps until at least 500 ms have passed. That takes 25 steps at 20 ms and 24 at
    // 21 ms.
    auto window = [&](uint32_t Dt) {
        IdleStep(m, now);  // opens
        for (uint32_t elapsed = 0; elapsed < 500;) {
            now += Dt;
            elapsed += Dt;
            IdleStep(m, now);
        }
    };
    // Ten idle windows bring the count to 10 but leave the reference alone; the re-basing shows in
    // the window after them.
    for (int i = 0; i < 10; ++i) window(20);
    EXPECT_EQ(m.Windows, 10);
    window(21);
    EXPECT_EQ(m.Idle.State, 0);
    // Without re-basing Min would still be 20.0 from the first ten windows. The count restarts
    // with this window, hence 1 below.
    EXPECT_DOUBLE_EQ(m.Idle.Min, 21.0) << "re-based on the current value";
    EXPECT_DOUBLE_EQ(m.Idle.Max, 21.0);
    EXPECT_EQ(m.Windows, 1);
}

TEST(ContextBarIdle, ElapsedTimeWrapsWithTheClock) {
    TIdleMeter m;
    // 256 ms before the 32-bit counter wraps. 25 steps of 20 ms end at 244, and the unsigned
    // difference to the start is still 500, so the window closes as usual.
    uint32_t now = 0xFFFFFF00u;
    IdleStep(m, now);
    for (int i = 0; i < 25; ++i) IdleStep(m, now += 20);
    EXPECT_LT(now, 0x1000u) << "the clock wrapped";
    EXPECT_EQ(m.Idle.State, 0);
    EXPECT_DOUBLE_EQ(m.Idle.Current, 20.0);
}

// Both boxes have 4 pixels beside them, so 12 go off the width first: 439 leaves 427, halved to
// 213 each, and the method box starts at 4 + 213 + 4 = 221. From 501 shared pixels on, the class
// box stays at 250 and the method box takes the rest: 900 - 12 - 250 = 638.
TEST(ContextBarLayout, BoxesShareTheWidthUpToAPoint) {
    struct Case {
        int Width, Height;
        int ClassWidth, MethodLeft, MethodWidth, ComboTop, ButtonTop;
    } cases[] = {
        {439, 59, 213, 221, 213, 18, 19},   // the bar at its design size
        {512, 59, 250, 258, 250, 18, 19},   // 500 shared evenly
        {513, 59, 250, 258, 251, 18, 19},   // past 500 the class box stays 250
        {900, 30, 250, 258, 638, 4, 5},
        {13, 59, 0, 8, 0, 18, 19},          // an odd pixel is dropped
        {5, 10, 0, 8, 0, 0, 0},             // never a negative size or top
        {0, 0, 0, 8, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        // 22 is the height of the combo boxes and 20 that of the buttons; each is centred with the
        // half pixel dropped. A height of 59 gives tops of 18 and 19, and a height of 10 would
        // give negative tops, which are raised to 0.
        const TBarLayout l = LayoutBar(c.Width, c.Height, 22, c.Height, 20);
        EXPECT_EQ(l.ClassLeft, 4);
        EXPECT_EQ(l.ClassWidth, c.ClassWidth);
        EXPECT_EQ(l.MethodLeft, c.MethodLeft);
        EXPECT_EQ(l.MethodWidth, c.MethodWidth);
        EXPECT_EQ(l.ComboTop, c.ComboTop);
        EXPECT_EQ(l.ButtonTop, c.ButtonTop);
    }
    EXPECT_EQ(TimerInterval(0), 2000u);
    EXPECT_EQ(TimerInterval(1), 1100u);
    EXPECT_EQ(TimerInterval(2), 700u);
    EXPECT_EQ(TimerInterval(7), 1100u) << "an unknown speed is normal";
}

}  // namespace
