// MATLAB dumps of the solver's problems: the script's layout for a small
// problem, the notes on short work arrays, the files chosen by
// "LinErrorLim=", appending per pass and rewriting per call, and an
// unwritable file.
#include "logfile.h"
#include "qpdump.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What WriteQpMatlab writes for the problem, read back from a file.
struct Problem {
    int m, me, mmax, n, nmax, mnn;
    std::vector<double> c, d, a, b, xl, xu, x;
    int lwar, liwar;
};

std::string Dump(const Problem& p)
{
    FILE* f = std::tmpfile();
    if (!f)
        return "no temporary file";
    const std::vector<double> u(p.mnn > 0 ? p.mnn : 1, 7.0);
    const std::vector<double> war(p.lwar > 0 ? p.lwar : 1, 8.0);
    const std::vector<int> iwar(p.liwar > 0 ? p.liwar : 1, 9);
    WriteQpMatlab(f, p.m, p.me, p.mmax, p.n, p.nmax, p.mnn, p.c.data(), p.d.data(), p.a.data(), p.b.data(),
                  p.xl.data(), p.xu.data(), p.x.data(), u.data(), 6, 0, 0, war.data(), p.lwar, iwar.data(),
                  p.liwar);
    std::string text;
    std::rewind(f);
    char buf[512];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, got);
    std::fclose(f);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// minimise 1/2 x'Cx + d'x, C = [2 0.5; 0.25 1] (not symmetric here, so
// that a row read as a column shows), rows x1 + x2 - 1 >= 0 and
// -x1 + 2 x2 + 3 >= 0; matrices by columns.
Problem Small()
{
    Problem p;
    p.m = p.mmax = 2;
    p.me = 0;
    p.n = p.nmax = 2;
    p.mnn = 6;
    p.c = {2, 0.25, 0.5, 1};
    p.d = {-1.0 / 3, 0.25};
    p.a = {1, -1, 1, 2};
    p.b = {-1, 3};
    p.xl = {-10, -1e10};
    p.xu = {10, 1e10};
    p.x = {0, 1.5};
    p.lwar = 3 * 2 * 2 / 2 + 10 * 2 + 2 * 2; // 30, just enough
    p.liwar = 2;
    return p;
}

} // namespace

TEST(QpDump, ScriptOfASmallProblem)
{
    const std::vector<std::string> expected = {
        "Optim dimensions: M = 2 ME = 0 MMAX = 2 N = 2 NMAX = 2 MNN = 6 ",
        "",
        " x = [ 0 1.5 ]';",
        "",
        " xl = [ -10 -10000000000 ]';",
        "",
        " xu = [ 10 10000000000 ]';",
        "",
        " C = [ ... ",
        "2 0.5 ; ... ",
        "0.25 1 ; ... ",
        "];",
        "",
        " d = [ -0.33333333333333331 0.25 ]';",
        "",
        " A = [ ... ",
        "1 1 ; ... ",
        "-1 2 ; ... ",
        "];",
        "",
        " b = [ -1 3 ]';",
        "",
        "Aneg = -A;",
        "[X,FVAL,EXITFLAG,OUTPUT,LAMBDA] = QUADPROG(C,d,Aneg,b,[],[],xl,xu);",
        "",
    };
    const std::string text = Dump(Small());
    EXPECT_EQ(Lines(text), expected);
    // The script ends with an empty line after the call.
    EXPECT_EQ(text.substr(text.size() - 4), ");\n\n");
}

// The numbers between "<name> = [" and the closing "]" of a dump.
std::vector<double> ReadBack(const std::string& text, const std::string& name)
{
    std::vector<double> values;
    const std::string open = "\n " + name + " = [";
    const size_t at = text.find(open);
    if (at == std::string::npos)
        return values;
    const size_t from = at + open.size();
    std::istringstream in(text.substr(from, text.find(']', from) - from));
    for (std::string token; in >> token;)
        if (token != "..." && token != ";")
            values.push_back(std::strtod(token.c_str(), nullptr));
    return values;
}

TEST(QpDump, EveryNumberReadsBackExactly)
{
    // A steady-state objective of rank one, C = v v': rounded to six digits
    // its entries make an indefinite matrix; and numbers at the ends of the
    // range of doubles.
    Problem p = Small();
    const double v[2] = {1.0 / 3, 2.0 / 7};
    p.c = {v[0] * v[0], v[1] * v[0], v[0] * v[1], v[1] * v[1]};
    p.d = {0.1, -2.0 / 3};
    p.a = {1e-300, 4.9406564584124654e-324, 1.7976931348623157e308, -0.7};
    p.b = {123456789.123456789, -1e-17};
    p.xl = {-std::numeric_limits<double>::infinity(), 1.0 / 7};
    p.xu = {3.141592653589793, std::numeric_limits<double>::infinity()};
    p.x = {2.0 / 3, -5e-9};
    const std::string text = Dump(p);
    const struct {
        const char* name;
        std::vector<double> values; // in the order written (matrices by rows)
    } expected[] = {
        {"x", p.x},
        {"xl", p.xl},
        {"xu", p.xu},
        {"C", {p.c[0], p.c[2], p.c[1], p.c[3]}},
        {"d", p.d},
        {"A", {p.a[0], p.a[2], p.a[1], p.a[3]}},
        {"b", p.b},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        const std::vector<double> got = ReadBack(text, e.name);
        ASSERT_EQ(got.size(), e.values.size()) << text;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], e.values[i]) << i;
    }
    // The objective read back is still singular: det C = 0 exactly as
    // computed from the same products.
    const std::vector<double> c = ReadBack(text, "C");
    EXPECT_EQ(c[0] * c[3] - c[1] * c[2], p.c[0] * p.c[3] - p.c[1] * p.c[2]);
}

TEST(QpDump, ShortWorkArraysAndWiderLeadingDimensions)
{
    // NMAX 3 and MMAX 3 hold the same problem with a spare row in each
    // column; the script shows only the problem's rows and columns.
    Problem p = Small();
    p.nmax = 3;
    p.mmax = 3;
    p.c = {2, 0.25, 99, 0.5, 1, 99, 99, 99, 99};
    p.a = {1, -1, 99, 1, 2, 99};
    p.lwar = 3 * 3 * 3 / 2 + 10 * 3 + 2 * 3 - 1; // one below 49
    p.liwar = 1;
    const std::vector<std::string> lines = Lines(Dump(p));
    ASSERT_GE(lines.size(), 20u);
    EXPECT_EQ(lines[0], "Optim dimensions: M = 2 ME = 0 MMAX = 3 N = 2 NMAX = 3 MNN = 6 ");
    EXPECT_EQ(lines[1], "  Length of WAR (LWAR) = 48 < 49");
    EXPECT_EQ(lines[2], "  Length of IWAR (LIWAR) = 1 < 2");
    EXPECT_EQ(lines[11], "2 0.5 ; ... ");
    EXPECT_EQ(lines[12], "0.25 1 ; ... ");
    EXPECT_EQ(lines[18], "1 1 ; ... ");
    EXPECT_EQ(lines[19], "-1 2 ; ... ");

    // Without constraint rows A and b are empty.
    Problem free = Small();
    free.m = 0;
    const std::string text = Dump(free);
    EXPECT_NE(text.find("\n A = [ ... \n];\n\n b = [ ]';\n"), std::string::npos) << text;
}

TEST(QpDump, FilesChosenByTheLinearisationErrorLimit)
{
    struct Case {
        float limit;
        const char* steady;
        const char* dynamic;
    };
    const Case cases[] = {
        {2001.0f, "steadyqld.dbg;1", "dynqld.dbg;1"},
        {2002.0f, "steadyqld.dbg", "dynqld.dbg"},
        {1000.0f, nullptr, nullptr},
        {2001.5f, nullptr, nullptr},
        {2003.0f, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const char* steady = QpDumpFileName(c.limit, QpDumpKind::Steady);
        const char* dynamic = QpDumpFileName(c.limit, QpDumpKind::Dynamic);
        EXPECT_EQ(steady ? std::string(steady) : "none", c.steady ? c.steady : "none");
        EXPECT_EQ(dynamic ? std::string(dynamic) : "none", c.dynamic ? c.dynamic : "none");
    }
}

TEST(QpDump, SteadyPassesAppendAndTheDynamicCallRewrites)
{
    ScratchDir dir;
    const Problem p = Small();
    auto write = [&](float limit, QpDumpKind kind, int N, int pass) {
        FILE* f = BeginQpDump(limit, kind, N, pass);
        if (!f)
            return false;
        WriteQpMatlab(f, p.m, p.me, p.mmax, p.n, p.nmax, p.mnn, p.c.data(), p.d.data(), p.a.data(), p.b.data(),
                      p.xl.data(), p.xu.data(), p.x.data(), nullptr, 0, 0, 0, nullptr, p.lwar, nullptr, p.liwar);
        std::fclose(f);
        return true;
    };
    const std::string body = Dump(p);

    // Step 12: three priority passes, then the dynamic problem; step 13
    // again with one pass.
    for (int pass = 1; pass <= 3; ++pass)
        EXPECT_TRUE(write(2002.0f, QpDumpKind::Steady, 12, pass));
    EXPECT_TRUE(write(2002.0f, QpDumpKind::Dynamic, 12, 0));
    EXPECT_TRUE(write(2002.0f, QpDumpKind::Steady, 13, 1));
    EXPECT_TRUE(write(2002.0f, QpDumpKind::Dynamic, 13, 0));

    std::string steady;
    for (const char* header : {"12: QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr: 1\n\n",
                               "12: QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr: 2\n\n",
                               "12: QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr: 3\n\n",
                               "13: QLD CALL DEBUG PRINT (MATLAB). Steady Pass nbr: 1\n\n"})
        steady += header + body;
    EXPECT_EQ(ReadTextFile(dir.Path("steadyqld.dbg")), steady);
    EXPECT_EQ(ReadTextFile(dir.Path("dynqld.dbg")), "13: QLD CALL DEBUG PRINT (MATLAB)\n\n" + body);

    // 2001 writes the other pair; any other limit writes nothing.
    EXPECT_TRUE(write(2001.0f, QpDumpKind::Dynamic, 14, 0));
    EXPECT_EQ(ReadTextFile(dir.Path("dynqld.dbg;1")), "14: QLD CALL DEBUG PRINT (MATLAB)\n\n" + body);
    EXPECT_FALSE(write(1000.0f, QpDumpKind::Steady, 15, 1));
    EXPECT_FALSE(write(1000.0f, QpDumpKind::Dynamic, 15, 0));
    EXPECT_EQ(QDir(QString::fromStdString(dir.Path())).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 4);
    EXPECT_EQ(dir.LogText(), "");
}

TEST(QpDump, AnUnwritableFileCostsOnlyALogLine)
{
    ScratchDir dir;
    // Directories in the way of the files.
    ASSERT_TRUE(QDir().mkdir("dynqld.dbg;1"));
    ASSERT_TRUE(QDir().mkdir("steadyqld.dbg"));
    EXPECT_EQ(BeginQpDump(2001.0f, QpDumpKind::Dynamic, 7, 0), nullptr);
    EXPECT_EQ(BeginQpDump(2002.0f, QpDumpKind::Steady, 8, 2), nullptr);
    EXPECT_EQ(dir.LogText(), "N = 7LinErrorLim = 2001: Could not open file dynqld.dbg;1\n"
                             "N = 8LinErrorLim = 2002: Could not open file steadyqld.dbg\n");
}
