/*
 * Exercises the line-level reading of content sources piece by piece: stripping comments,
 * expanding variables, splitting a line into tokens, parsing single values and reading a file into
 * numbered lines. Calls that can fail return false and leave their reason in a string, and some
 * tests fix its exact wording because it reaches whoever edits the content. The last test works on
 * real files in a temporary directory; the others pass strings straight in.
 */
#include <gtest/gtest.h>

#include <map>

#include "ContentTestSupport.h"
#include "builder/SourceText.h"

using namespace builder;

namespace {

// The map is captured by value, so the lookup stays usable after this function and its parameter
// are gone. An unknown name gives nullopt, which keeps it apart from a variable whose value is
// empty.
VariableLookup table(std::map<std::string, std::string> vars) {
    return [vars](const std::string& n) -> std::optional<std::string> {
        auto it = vars.find(n);
        if (it == vars.end()) return std::nullopt;
        return it->second;
    };
}

}  // namespace

TEST(SourceText, CommentsStartAtAHashStandingAloneNeverInsideColoursOrQuotes) {
    struct Case {
        const char* line;
        const char* kept;
    } cases[] = {
        {"# a whole comment", ""},
        {"set red #E60027", "set red #E60027"},
        {"set red #E60027 # the red paint", "set red #E60027 "},
        {"say A \"Tap # here\" # note", "say A \"Tap # here\" "},
        {"place x=1 #", "place x=1 "},
        {"key 1 art=a{fill=#FFD400}", "key 1 art=a{fill=#FFD400}"},
        {"#nospace is kept", "#nospace is kept"},
    };
    // The blank before a removed comment stays: "place x=1 #" leaves "place x=1 " with its
    // trailing space.
    for (const auto& c : cases) EXPECT_EQ(stripComment(c.line), c.kept) << c.line;
}

TEST(SourceText, VariablesExpandByNameWithDottedPartsAndEndAtAPeriod) {
    auto vars = table({{"things", "balloons"}, {"lesson2.icon", "things/balloon"}, {"at.btnIntro", "x=80 y=80"}});
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Play with $things.", "Play with balloons."},
        {"art=${lesson2.icon}", "art=things/balloon"},
        {"art=$lesson2.icon", "art=things/balloon"},
        {"place b $at.btnIntro", "place b x=80 y=80"},
        {"costs $$5", "costs $5"},
        {"${things}!", "balloons!"},
    };
    // A dot belongs to the name when another part follows it, so $lesson2.icon is one name, while
    // the dot in "$things." ends the sentence and is kept.
    for (const auto& c : cases) {
        std::string out, why;
        ASSERT_TRUE(expandVariables(c.in, vars, out, why)) << c.in << ": " << why;
        EXPECT_EQ(out, c.out);
    }
    std::string out, why;
    EXPECT_FALSE(expandVariables("Play with $thing.", vars, out, why));
    EXPECT_EQ(why, "unknown variable $thing");
    // A lone dollar and an unclosed brace are refused instead of passing through as plain text; a
    // literal dollar is written $$.
    EXPECT_FALSE(expandVariables("a $ b", vars, out, why));
    EXPECT_FALSE(expandVariables("${things", vars, out, why));
}

TEST(SourceText, TokensKeepQuotedSpacesAndSplitPairsAtTheFirstEqualsOutsideQuotes) {
    std::vector<Token> t;
    std::string why;
    ASSERT_TRUE(tokenize("place title text=\"a = b\" box=1,2,3,4 \"x y\"=3", t, why)) << why;
    // The five tokens are place, title, the text pair, the box pair and the pair with the quoted
    // key. The equals sign inside "a = b" lies within quotes, so it does not split the value.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_FALSE(t[0].isPair());
    EXPECT_EQ(t[2].key(), "text");
    EXPECT_EQ(t[2].value(), "a = b");
    EXPECT_EQ(t[3].key(), "box");
    EXPECT_EQ(t[4].key(), "x y");
    ASSERT_TRUE(tokenize("say A \"She said \\\"hi\\\"\\n\"", t, why));
    // The same vector is used again, and index 2 now holds the new line's text, so tokenize starts
    // its result afresh instead of appending to the five earlier tokens.
    EXPECT_EQ(t[2].text, "She said \"hi\"\n");
    EXPECT_FALSE(tokenize("say A \"open", t, why));
    EXPECT_EQ(why, "a quoted text is not closed");
    EXPECT_FALSE(tokenize("say A \"bad \\q\"", t, why));
}

TEST(SourceText, ValuesAreReadStrictly) {
    EXPECT_EQ(parseNumber("-12.5"), -12.5);
    EXPECT_FALSE(parseNumber("12px"));
    // Well formed, but beyond the range of a double: it is refused and does not become infinity.
    EXPECT_FALSE(parseNumber("1e999"));
    EXPECT_FALSE(parseNumber(""));
    EXPECT_EQ(parseWhole("7"), 7);
    EXPECT_FALSE(parseWhole("7.5"));
    EXPECT_EQ(parseColor("#e60027"), 0xE60027u);
    EXPECT_FALSE(parseColor("E60027"));
    EXPECT_FALSE(parseColor("#E6002"));
    EXPECT_FALSE(parseColor("#E6002G"));
    EXPECT_EQ(colorText(0x2D63FA), "#2D63FA");
    EXPECT_EQ(parseFlag("off"), false);
    EXPECT_FALSE(parseFlag("maybe"));
}

TEST(SourceText, FilesAreReadAsLinesAndRefusedWhenNotText) {
    content_testing::TempDir tmp;
    std::vector<RawLine> lines;
    std::string error;
    tmp.write("a.txt", "\xEF\xBB\xBFone\r\ntwo\n");
    ASSERT_TRUE(readSourceLines((tmp.dir / "a.txt").string(), lines, error));
    // At least two, because the test leaves open whether the final newline yields one more, empty
    // line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].number, 2);
    EXPECT_EQ(lines[1].text, "two");
    // The byte C3 opens a two-byte UTF-8 sequence, and 28 is a plain bracket that cannot continue
    // it.
    tmp.write("b.txt", "fine\nbad \xC3\x28 here\n");
    EXPECT_FALSE(readSourceLines((tmp.dir / "b.txt").string(), lines, error));
    EXPECT_EQ(error, "line 2 is not UTF-8 text");
    // The explicit length of 8 carries the zero byte into the string; built from the bare literal
    // it would stop after "nul".
    tmp.write("c.txt", std::string("nul\0byte", 8));
    EXPECT_FALSE(readSourceLines((tmp.dir / "c.txt").string(), lines, error));
    EXPECT_FALSE(readSourceLines((tmp.dir / "none.txt").string(), lines, error));
}
