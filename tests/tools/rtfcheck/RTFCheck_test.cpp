#include "RTFCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtfcheck::CheckHelpRTF;

const std::string kTopicA = "{\\fs16\\up6 #{\\footnote \\pard {\\fs16\\up6 #} Class__A}} ";
const std::string kTitleA = "{\\fs16\\up6 ${\\footnote \\pard {\\fs16\\up6 $} The \\{A\\}}} ";

struct Case {
    std::string Name, Rtf;
    bool Ok;
};

TEST(RTFCheck, BalanceAndTargets) {
    const std::vector<std::string> windows{"main", "", "member"};
    const std::vector<Case> cases{
        {"plain", "{\\rtf1 " + kTopicA + "text}", true},
        {"escaped braces are text", "{\\rtf1 \\{ \\} \\\\}", true},
        {"a link to a topic, any case", "{\\rtf1 " + kTopicA + "{\\uldb x}{\\v class__a}}", true},
        {"a link into a window", "{\\rtf1 " + kTopicA + "{\\uldb x}{\\v Class__A>MAIN}}", true},
        {"a window the configuration lacks", "{\\rtf1 " + kTopicA + "{\\uldb x}{\\v Class__A>other}}", false},
        {"an empty window name", "{\\rtf1 " + kTopicA + "{\\uldb x}{\\v Class__A>}}", false},
        {"a link without a topic", "{\\rtf1 " + kTopicA + "{\\ul x}{\\v Class__B}}", false},
        {"a $ footnote is no topic", "{\\rtf1 " + kTitleA + "{\\ul x}{\\v The {A}}}", false},
        {"an escaped brace closes nothing", "{\\rtf1 \\}", false},
        {"a group left open", "{\\rtf1 {\\b x}", false},
        {"closed before the end", "{\\rtf1 x}}", false},
        {"a line break after the closing brace", "{\\rtf1 x}\r\n", true},
        {"text after the closing brace", "{\\rtf1 x}\r\n y", false},
        {"a second document", "{\\rtf1 x}{\\rtf1 y}", false},
        {"no rtf header", "{\\pard x}", false},
        {"empty", "", false},
        {"a backslash at the end", "{\\rtf1 \\", false},
        {"hex characters", "{\\rtf1 \\'e4\\'f6}", true},
        // A brace after \' is no hexadecimal digit: it opens a group.
        {"a brace after a code escape", "{\\rtf1 \\'{ x}", false},
    };
    for (const Case& c : cases) {
        const auto r = CheckHelpRTF(c.Rtf, &windows);
        EXPECT_EQ(r.ok(), c.Ok) << c.Name << (r.Problems.empty() ? "" : ": " + r.Problems[0]);
    }
}

TEST(RTFCheck, CollectsTopicsAndTitles) {
    const auto r = CheckHelpRTF("{\\rtf1 " + kTopicA + kTitleA + "{\\uldb x}{\\v Class__A}}", nullptr);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.TopicIds, std::vector<std::string>{"Class__A"});
    EXPECT_EQ(r.Titles, std::vector<std::string>{"The {A}"});
    EXPECT_EQ(r.Links, 1u);
    // Without a configuration any window goes.
    EXPECT_TRUE(CheckHelpRTF("{\\rtf1 " + kTopicA + "{\\v Class__A>anything}}", nullptr).ok());
}

}  // namespace
