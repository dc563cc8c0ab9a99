// Member-update lines of the operator's setters.
#include "updtline.h"

#include "realtext.h"

#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

TEST(UpdtLine, ValuesAsTheReaderTakesThemBack)
{
    ScratchDir dir;
    struct Case {
        std::string line;
        std::string expected;
    } const cases[] = {
        // Six significant digits where they hold the value, as "%g"
        // writes them; more where the value needs them to read back.
        {UpdtLine("MinInput=").Number(12.3456789).Line(), "MinInput= 12.3456789"},
        {UpdtLine("MinInput=").Number(1234567.8).Line(), "MinInput= 1234567.8"},
        {UpdtLine("MinInput=").Number(-98765.4321).Line(), "MinInput= -98765.4321"},
        {UpdtLine("MinInput=").Number(1e6).Line(), "MinInput= 1e+06"},
        {UpdtLine("MaxChg=").Number(-1).Line(), "MaxChg= -1"},
        {UpdtLine("UserMeas=").Number(1.5e-7).Line(), "UserMeas= 1.5e-07"},
        {UpdtLine("UserMeas=").Number(0.1 + 0.2).Line(), "UserMeas= 0.30000000000000004"},
        // A value kept in single precision: the digits of that float, so
        // one sent again from what the engine holds reads as it did.
        {UpdtLine("Span=").Float(12.3456789).Line(), "Span= 12.345679"},
        {UpdtLine("HighOff=").Float(double(96.3f)).Line(), "HighOff= 96.3"},
        {UpdtLine("HighOn=").Float(1234567.8).Line(), "HighOn= 1234567.8"},
        {UpdtLine("HighOn=").Float(12345678.9).Line(), "HighOn= 12345679"},
        {UpdtLine("HighOn=").Float(1e39).Line(), "HighOn= inf"}, // no float: refused by the reader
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

// Over a spread of magnitudes and digits, the text reads back as the very
// value (double, or float for Float) and is "%g"'s own where six digits
// already hold it.
TEST(UpdtLine, EveryNumberReadsBackAsTheValueSent)
{
    std::mt19937 random(135);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    int longer = 0;
    for (int i = 0; i < 20000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        // Typed numbers of a few digits, and doubles of every digit.
        const double typed = std::stod(RealText(v, 1 + i % 9).substr(0, 20));
        for (const double d : {v, typed}) {
            char six[32];
            std::snprintf(six, sizeof six, "%g", d);
            const std::string number = UpdtLine("K=").Number(d).Line();
            ASSERT_EQ(std::strtod(number.c_str() + 3, nullptr), d) << number;
            if (std::strtod(six, nullptr) == d)
                EXPECT_EQ(number.substr(3), six);
            else
                ++longer;
            const float f = float(d);
            const std::string single = UpdtLine("K=").Float(d).Line();
            ASSERT_EQ(std::strtof(single.c_str() + 3, nullptr), f) << single;
        }
    }
    EXPECT_GT(longer, 0);
}
