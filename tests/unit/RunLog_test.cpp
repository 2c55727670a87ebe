// The run log's command line and times: arguments quoted for a shell where needed, UTC times in
// ISO 8601.
#include <gtest/gtest.h>

#include "app/RunLog.hpp"

namespace zovek {
namespace {

TEST(RunLog, QuotesOnlyTheArgumentsAShellWouldSplitOrExpand) {
    struct Quoting {
        std::vector<std::string> args;
        std::string line;
    };
    // Single quotes keep $, *, ; and whitespace literal. A quote cannot stand inside them, so it's
    // closes the quotes, adds an escaped quote and reopens them. An empty argument needs '' or it
    // would vanish from the line.
    for (const Quoting& c : {
             Quoting{{"--maxT", "-c", "0.2", "-f", "snp1,snp2", "data/study.txt"},
                     "--maxT -c 0.2 -f snp1,snp2 data/study.txt"},
             Quoting{{"-o", "my result.txt"}, "-o 'my result.txt'"},
             Quoting{{"-o", ""}, "-o ''"},
             Quoting{{"it's"}, "'it'\\''s'"},
             Quoting{{"$HOME", "a*b", "x;y", "tab\there", "new\nline"},
                     "'$HOME' 'a*b' 'x;y' 'tab\there' 'new\nline'"},
             Quoting{{"key=value", "user@host:%^+_"}, "key=value user@host:%^+_"},
             Quoting{{}, ""},
         }) {
        EXPECT_EQ(shellQuoted(c.args), c.line);
    }
}

TEST(RunLog, TimesAreUtcInIso8601) {
    EXPECT_EQ(utcTimestamp(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(utcTimestamp(1798627410), "2026-12-30T10:43:30Z");
    // 2000 is a leap year because 400 divides it. A rule that skips every century year would print
    // 1 March here.
    EXPECT_EQ(utcTimestamp(951782400), "2000-02-29T00:00:00Z");
}

}  // namespace
}  // namespace zovek
