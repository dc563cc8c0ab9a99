// Reals read by the configuration reader: whatever the text, the value, the
// answer, the position reached, the stream's state and the reader's mode
// are those of the stream's own extraction.
#include "cnfg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything a reading leaves behind, so that two ways of reading can be compared field by field.
// The position is -1 when the stream has failed, and mode holds the Unreadable bit alone.
template <class T>
struct Reading {
    bool ok = false;
    T value{};
    long long position = 0;
    std::ios::iostate state = std::ios::goodbit;
    int mode = 0;
    std::string rest;
};

// Compares the bytes, because == would take -0 and 0 as equal and so miss a lost sign.
template <class T>
bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The flags are cleared first, since a failed or ended stream would give nothing. With NUL as the
// delimiter, line ends are read along. It changes state and position, so both must be recorded
// before it is called.
template <class T>
std::string RestOf(std::istringstream& in)
{
    in.clear();
    std::string rest;
    std::getline(in, rest, '\0');
    return rest;
}

// What the stream's own extraction makes of the text (with the reader's
// rule for values out of range).
template <class T>
Reading<T> ByStream(const std::string& text)
{
    std::istringstream in(text);
    Reading<T> r;
    T t{};
    in >> t;
    // Settled before the fail bit is cleared below, so a value out of range counts as refused
    // although the stream stays usable.
    r.ok = !in.fail();
    if (r.ok) {
        r.value = t;
    } else if (!in.bad() && t != T(0)) {
        // A failed extraction leaves 0 for text that is no number but the nearest limit for one
        // too large. As a float, "1e39 " thus fails with a value other than 0 and reading may go
        // on, while "word" keeps its fail bit.
        in.clear(in.rdstate() & ~std::ios::failbit);
        r.mode = Cnfg::Unreadable;
    }
    // Must come before tellg(), which sets the fail bit itself on a stream that has reached its
    // end.
    r.state = in.rdstate();
    r.position = in.fail() ? -1 : static_cast<long long>(in.tellg());
    r.rest = RestOf<T>(in);
    return r;
}

template <class T>
Reading<T> ByReader(const std::string& text)
{
    std::istringstream in(text);
    Reading<T> r;
    CnfgInputScope scope(&in);
    // Starts from no flags, so an Unreadable bit found afterwards was set by this call.
    CnfgMode = 0;
    r.ok = CnfgReadNumber(r.value);
    r.mode = CnfgMode & Cnfg::Unreadable;
    r.state = in.rdstate();
    r.position = in.fail() ? -1 : static_cast<long long>(in.tellg());
    r.rest = RestOf<T>(in);
    return r;
}

template <class T>
void ExpectSame(const std::string& text)
{
    SCOPED_TRACE("text \"" + text + "\"");
    const Reading<T> s = ByStream<T>(text);
    const Reading<T> r = ByReader<T>(text);
    EXPECT_EQ(r.ok, s.ok);
    // After a failure the two values are not compared; only the answer, state, position, mode and
    // rest must agree.
    if (s.ok) {
        EXPECT_TRUE(SameBits(r.value, s.value)) << r.value << " against " << s.value;
    }
    EXPECT_EQ(r.state, s.state);
    EXPECT_EQ(r.position, s.position);
    EXPECT_EQ(r.mode, s.mode);
    EXPECT_EQ(r.rest, s.rest);
}

// Signs, missing digits, unfinished exponents and the edges of both types. The same text can
// differ by type: 1e39 overflows a float but not a double. Texts without a trailing blank also
// meet the end of the stream.
const std::vector<std::string>& ChosenTexts()
{
    static const std::vector<std::string> texts = {
        "1", "-1", "+1", "0", "-0", "1.5 ", "  \t\n 2.25\n", "007.50 x", ".5 ", "5. ", "-.5 ", "+.5e1 ",
        "1e5 ", "1E-5 ", "1e+5 ", "1e ", "1e+ ", "1e5e3 ", "1.5.3 ", "1-2 ", "--1 ", "+-1 ", ". ", "- ", "e5 ",
        "inf ", "-nan ", "0x1p3 ", "1,5 ", "3.4028235e38 ", "3.4028236e38 ", "1e39 ", "-1e39 ", "1e-46 ",
        "1e-39 ", "1.17549435e-38 ", "1.7976931348623157e308 ", "1e309 ", "4.9e-324 ", "2.4703282292062328e-324 ",
        "0.1000000000000000055511151231257827021181583404541015625 ",
        "1.00000000000000000000000000000000000000000000000000000000000000000001 ", "12345678901234567890123 ",
        "1e-99999 ", "1e99999999999999 ", "0e0 ", "1.5", "", "   ", "word", "1.5/", "1.5=", "2.5)", "7a"};
    return texts;
}

template <class T>
void RandomTexts(unsigned seed)
{
    std::mt19937 gen(seed);
    const char alphabet[] = "0123456789.eE+- \nx";
    // The array size includes the closing NUL: 19 - 2 = 17 is the index of the last character, x.
    std::uniform_int_distribution<int> pick(0, int(sizeof alphabet) - 2);
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    // The exponents go beyond the range of a double at both ends, so the printed text can also be
    // 0 or inf.
    std::uniform_int_distribution<int> exponent(-330, 330);
    std::uniform_int_distribution<int> digits(1, 20);
    char buf[64];
    for (int i = 0; i < 1500; ++i) {
        std::string text;
        for (int k = length(gen); k > 0; --k)
            text += alphabet[pick(gen)];
        ExpectSame<T>(text);
        std::snprintf(buf, sizeof buf, "%.*g ", digits(gen), mantissa(gen) * std::pow(10.0, exponent(gen)));
        ExpectSame<T>(buf);
        // Stops at the first difference, which would otherwise be followed by many more of its
        // kind.
        if (::testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(CnfgReals, ChosenTextsReadAsTheStreamReadsThem)
{
    for (const std::string& text : ChosenTexts()) {
        ExpectSame<float>(text);
        ExpectSame<double>(text);
    }
}

TEST(CnfgReals, RandomTextsReadAsTheStreamReadsThem)
{
    // Fixed seeds make a failure repeatable.
    RandomTexts<float>(1234);
    RandomTexts<double>(5678);
}

// A line of many numbers reads as the stream reads it, number by number.
TEST(CnfgReals, ALineOfNumbersIsReadInTurn)
{
    const std::string text = "1.5 -2e3\t.25\n7 8.125e-2 9";
    std::istringstream in(text);
    std::istringstream reference(text);
    CnfgInputScope scope(&in);
    // Six numbers but seven rounds: the last one checks that both fail alike at the end of the
    // text.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        float a = -1.0f;
        float b = -1.0f;
        const bool gotA = CnfgReadNumber(a);
        const bool gotB = static_cast<bool>(reference >> b);
        EXPECT_EQ(gotA, gotB);
        if (gotB) {
            EXPECT_TRUE(SameBits(a, b));
        }
        // Compared in each round, since the sixth number ends with the text and must leave the
        // end-of-file bit in both streams.
        EXPECT_EQ(in.rdstate(), reference.rdstate());
    }
}
