// The application's command line and ARTROOM_TRACE: the trace is off unless
// asked for, and anything else on the command line is refused in one line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

struct Case {
    std::vector<std::string> args;
    const char* variable;  // ARTROOM_TRACE, null when unset
    bool trace;
    const char* refused;  // a word the refusal names, or null when accepted
};

TEST(CommandLine, TraceOnlyWhenAsked) {
    const Case cases[] = {
        {{}, nullptr, false, nullptr},
        {{"--trace"}, nullptr, true, nullptr},
        {{"--trace", "--trace"}, nullptr, true, nullptr},
        {{}, "1", true, nullptr},
        {{}, "yes", true, nullptr},
        {{}, "", false, nullptr},
        {{}, "0", false, nullptr},
        {{}, "off", false, nullptr},
        {{"--trace"}, "0", true, nullptr},
        {{"--help"}, nullptr, false, "--help"},
        {{"-t"}, nullptr, false, "-t"},
        {{"--trace=1"}, nullptr, false, "--trace=1"},
        {{"--trace", "lesson3"}, "1", true, "lesson3"},
        {{""}, nullptr, false, "''"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown + " ARTROOM_TRACE=" + (c.variable ? c.variable : "(unset)"));
        const artroom::CommandLine line = artroom::readCommandLine(c.args, c.variable);
        if (c.refused) {
            EXPECT_NE(line.error.find(c.refused), std::string::npos) << line.error;
            EXPECT_NE(line.error.find("--trace"), std::string::npos) << "the refusal names the one option";
            EXPECT_EQ(line.error.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_EQ(line.error, "");
            EXPECT_EQ(line.trace, c.trace);
        }
    }
}

}  // namespace
