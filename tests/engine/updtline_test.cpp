// Member-update lines of the operator's setters.
#include "updtline.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(UpdtLine, ValuesAsTheReaderTakesThemBack)
{
    ScratchDir dir;
    struct Case {
        std::string line;
        std::string expected;
    } const cases[] = {
        {UpdtLine("Span=").Number(12.3456789).Line(), "Span= 12.3457"},
        {UpdtLine("MaxChg=").Number(-1).Line(), "MaxChg= -1"},
        {UpdtLine("UserMeas=").Number(1.5e-7).Line(), "UserMeas= 1.5e-07"},
        {UpdtLine("Nfix=").Int(-3).Line(), "Nfix= -3"},
        {UpdtLine("Mode=").Word("TRACKING").Line(), "Mode= TRACKING"},
        {UpdtLine("GrpMask=").Bits(0x40000001u).Line(), "GrpMask= 1" + std::string(29, '0') + "1"},
        {UpdtLine("XvrMnu=").Bits(0x5u, 8).Line(), "XvrMnu= 00000101"},
        {UpdtLine("Text1=").Text("Feed flow").Line(), "Text1= \"Feed flow\""},
        {UpdtLine("Text1=").Text("").Line(), "Text1= \"\""},
        {UpdtLine("Text1=").Text(nullptr).Line(), "Text1= \"\""},
        {UpdtLine("Unit=").Text("say \"hi\"").Line(), "Unit= 'say \"hi\"'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, c.expected);
    EXPECT_EQ(dir.LogText(), "");
}

TEST(UpdtLine, ALongTextIsShortenedAndKeepsItsClosingQuote)
{
    const std::string line = UpdtLine("Text2=").Text(std::string(400, 'x').c_str()).Line();
    EXPECT_EQ(line.size(), size_t(UpdtLine::Size - 1));
    EXPECT_EQ(line, "Text2= \"" + std::string(UpdtLine::Size - 1 - 9, 'x') + "\"");
    // Other values are cut at the end of the buffer.
    const std::string word = UpdtLine("Mode=").Word(std::string(400, 'W').c_str()).Line();
    EXPECT_EQ(word.size(), size_t(UpdtLine::Size - 1));
}
