// Token rules of the configuration reader.
#include "cnfg.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens; // every token read before the input failed
    bool lastFailed;                 // the last token listed was cut short by an open quote
};

// Reads tokens until the stream fails; a token read by a failing call is
// listed too when it holds text.
std::vector<std::string> Tokens(const std::string& input, bool* lastFailed, int capacity = 256)
{
    std::istringstream in(input);
    std::vector<std::string> out;
    *lastFailed = false;
    std::vector<char> buf(static_cast<size_t>(capacity));
    // At most 100 calls, so a reader that never fails gives a wrong list instead of hanging the
    // test.
    for (int guard = 0; guard < 100; ++guard) {
        CnfgToken(&in, buf.data(), capacity);
        if (in.fail()) {
            // An empty buffer means the plain end of the input: "last" is read without failure,
            // and the next call finds nothing. Text in it means that an open quote or parenthesis
            // ran to the end.
            if (buf[0]) {
                out.push_back(buf.data());
                *lastFailed = true;
            }
            break;
        }
        out.push_back(buf.data());
    }
    return out;
}

class TokenRules : public ::testing::TestWithParam<TokenCase> {};

TEST_P(TokenRules, SplitTheInputAsTheLanguageSays)
{
    const TokenCase& c = GetParam();
    bool failed = false;
    EXPECT_EQ(Tokens(c.input, &failed), c.tokens);
    EXPECT_EQ(failed, c.lastFailed);
}

// Inside double quotes each newline becomes one blank and the blanks after it are dropped, while
// tabs stay: a, two newlines, three blanks and b give a, two blanks and b. The lone closing
// parenthesis in "a) b c" unbalances the count, so the blanks after it no longer end the token.
const TokenCase tokenCases[] = {
    {"BlanksTabsNewlinesSeparate", "abc \t def\n\n  ghi", {"abc", "def", "ghi"}, false},
    {"LeadingBlanksSkipped", "   \n\t x=", {"x="}, false},
    {"QuotedTextKeepsBlanks", "\"a b  c\" next", {"a b  c", "next"}, false},
    {"QuotedTextFollowedByLettersIsTwoTokens", "\"text\"letters", {"text", "letters"}, false},
    {"QuotedTextOverLinesIsOneLine", "\"first line\n      second line\"", {"first line second line"}, false},
    {"EachNewlineOneBlankTabsKept", "\"a\n\n   b\n\tc\"", {"a  b \tc"}, false},
    {"EmptyQuotedText", "\"\" x", {"", "x"}, false},
    {"SingleQuotesProtectBlanksAndAreDropped", "'a b'c d", {"a bc", "d"}, false},
    {"DoubleQuoteAfterSingleQuoteIsOrdinary", "'say \"hi\" now' x", {"say \"hi\" now", "x"}, false},
    {"ParenthesesKeepBlanks", "#m(a, b) next", {"#m(a, b)", "next"}, false},
    {"ParenthesesCountInsideQuotes", "\"(\" x", {"(", "x"}, false},
    {"TokenAtEndOfInputCounts", "last", {"last"}, false},
    {"OpenQuoteRunsToTheEndAndFails", "\"open\nnext= 1\n", {"open next= 1 "}, true},
    {"ApostropheInsideQuotesIsACharacter", "\"it's\" x\ny", {"it's", "x", "y"}, false},
    {"ApostrophesInsideQuotesOverLines", "\"it's the\n  master's title\"\nNext= 1",
     {"it's the master's title", "Next=", "1"}, false},
    {"ApostropheInOpenQuoteRunsToTheEnd", "\"it's\nnext= 1", {"it's next= 1"}, true},
    {"UnbalancedParenthesisRunsToTheEnd", "a) b c", {"a) b c"}, true},
    {"EmptyInput", "", {}, false},
};

// The case names become part of the test names, where gtest accepts no blanks and no duplicates.
INSTANTIATE_TEST_SUITE_P(Cnfg, TokenRules, ::testing::ValuesIn(tokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CnfgToken, ReturnsTheLastCharacterRead)
{
    std::istringstream in("abc\n\"q\"x y\tz");
    char buf[16];
    EXPECT_EQ(CnfgToken(&in, buf, sizeof buf), '\n');
    EXPECT_EQ(CnfgToken(&in, buf, sizeof buf), '"'); // the closing quote
    EXPECT_STREQ(buf, "q");
    EXPECT_EQ(CnfgToken(&in, buf, sizeof buf), ' ');
    EXPECT_STREQ(buf, "x");
    EXPECT_EQ(CnfgToken(&in, buf, sizeof buf), '\t');
    // Reaching the end while reading z returns EOF but is no failure; the call after it, which
    // finds no token, fails and empties the buffer.
    EXPECT_EQ(CnfgToken(&in, buf, sizeof buf), EOF);
    EXPECT_STREQ(buf, "z");
    EXPECT_FALSE(in.fail());
    CnfgToken(&in, buf, sizeof buf);
    EXPECT_TRUE(in.fail());
    EXPECT_STREQ(buf, "");
}

TEST(CnfgToken, KeepsCapacityLessOneCharactersAndDropsTheRest)
{
    const std::string longWord(300, 'k');
    std::istringstream in(longWord + "= next");
    char buf[256];
    CnfgToken(&in, buf, sizeof buf);
    // Of the 301 characters, 255 and the closing zero fill the buffer. The other 45 letters and
    // the = are read and dropped, so the next call starts at "next".
    EXPECT_EQ(std::string(buf), std::string(255, 'k'));
    CnfgToken(&in, buf, sizeof buf);
    EXPECT_STREQ(buf, "next");

    std::istringstream in2(longWord + "=");
    std::string text;
    CnfgTokenString(&in2, text);
    EXPECT_EQ(text, longWord + "=");
}

TEST(CnfgReadCheck, RefusesTrailingCharacters)
{
    // A blank may follow the number, so "10 x" passes: the x belongs to the next token.
    struct Case {
        const char* input;
        bool refused;
    } cases[] = {{"10 x", false}, {"10\n", false}, {"10\t", false}, {"10", false}, {"10x", true}, {"abc", true}};
    for (const Case& c : cases) {
        std::istringstream in(c.input);
        CnfgInputScope scope(&in);
        CnfgMode = Cnfg::Read;
        int v = 0;
        CnfgReadNumber(v);
        EXPECT_EQ(CnfgReadCheck(), c.refused) << c.input;
    }
}

TEST(CnfgReadNumber, OutOfRangeIsRefusedButReadingGoesOn)
{
    // The first number is above the int maximum 2147483647, and 1e39 is above the float maximum of
    // about 3.4e38. Both leave the variable unchanged, and as the stream itself has not failed,
    // the 7 between them is still read.
    std::istringstream in("99999999999 7 1e39");
    CnfgInputScope scope(&in);
    CnfgMode = Cnfg::Read;
    int v = 5;
    EXPECT_FALSE(CnfgReadNumber(v));
    EXPECT_EQ(v, 5);
    EXPECT_TRUE(CnfgMode & Cnfg::Unreadable);
    EXPECT_FALSE(in.fail());
    EXPECT_TRUE(CnfgReadNumber(v));
    EXPECT_EQ(v, 7);
    float f = 1;
    EXPECT_FALSE(CnfgReadNumber(f));
    EXPECT_EQ(f, 1.0f);
}

TEST(CnfgPutText, WritesEveryTextSoThatItReadsBack)
{
    // Double quotes are the usual form. A text that holds some goes between single quotes if it
    // has no apostrophe and its parentheses balance; otherwise they are doubled, so the three
    // characters "'" become seven with the outer pair.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {"plain text", "\"plain text\""},
        {"", "\"\""},
        {"say \"hi\" (twice)", "'say \"hi\" (twice)'"},
        {"(", "\"(\""},
        {"it's the operator's note", "\"it's the operator's note\""},
        {"'", "\"'\""},
        // Both kinds of quote, or a double quote with an unbalanced
        // parenthesis: double quotes doubled.
        {"say \"it's\"", "\"say \"\"it's\"\"\""},
        {"\"'\"", "\"\"\"'\"\"\""},
        {"(\"", "\"(\"\"\""},
        // A line break stays between single quotes.
        {"two\nlines", "'two\nlines'"},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        CnfgPutText(out, c.text);
        EXPECT_EQ(out.str(), c.written);
        // The word added shows that the token ends where it should: one that ran on would swallow
        // it, one that ended early would leave a rest in its place.
        std::istringstream in(out.str() + " next");
        std::string back;
        CnfgTokenString(&in, back);
        EXPECT_EQ(back, c.text);
        char next[16];
        CnfgToken(&in, next, sizeof next);
        EXPECT_STREQ(next, "next");
    }
}

} // namespace
