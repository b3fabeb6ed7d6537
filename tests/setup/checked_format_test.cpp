// Formats from a language library are used only when their conversions take the arguments.
#include "server/setup/checked_format.h"

namespace {

TEST(CheckedFormat, UsesAMatchingFormatAndRefusesTheRest) {
    struct Case {
        const char* format;
        std::vector<FormatArg> args;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Every %d day(s)", {5}, "Every 5 day(s)"},
        {"%s, week %d", {std::string("March"), 2}, "March, week 2"},
        {"100%% at %-3d|", {7}, "100% at 7  |"},
        {"%05.2d %X", {3, 255}, "   03 FF"},
        {"Every %s day(s)", {5}, "fallback 5"},    // text conversion for a number
        {"Every %d %d", {5}, "fallback 5"},        // more conversions than arguments
        {"Every day", {5}, "fallback 5"},          // fewer
        {"%n%d", {5}, "fallback 5"},               // writes through an argument
        {"%*d", {5}, "fallback 5"},                // width from the arguments
        {"%1$d", {5}, "fallback 5"},               // positional
        {"%ld", {5}, "fallback 5"},                // wider than an int
        {"trailing %", {5}, "fallback 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::string fallback = std::holds_alternative<int>(c.args[0]) ? "fallback %d" : "fallback %s";
        EXPECT_EQ(FormatChecked(c.format, c.args, fallback), c.expected);
    }
    EXPECT_FALSE(FormatMatches("%s", {1}));
    EXPECT_TRUE(FormatMatches("%d%%", {1}));
}

}  // namespace
