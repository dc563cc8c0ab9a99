// The expression parser and the core nodes: operator grouping, numbers and
// names, missing operands, zero divisors, unknown functions and names,
// variable and member references, and the length limit of a piece.
#include "calcbench.h"
#include "calcfunctions.h"
#include "calcparse.h"
#include "globals.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// The tree in prefix form: label(child,child,...).
std::string Shape(node* n)
{
    if (!n)
        return "<none>";
    std::string s = n->Name();
    if (!n->First())
        return s;
    s += "(";
    for (node* c = n->First(); c; c = c->Next()) {
        if (c != n->First())
            s += ",";
        s += Shape(c);
    }
    return s + ")";
}

struct ExprCase {
    const char* text;
    const char* shape;
    double value;
    int good;
};

// a = 7, b = 3, c = 2, all GOOD; bad = 5 with a BAD measurement.
const ExprCase Cases[] = {
    // Grouping: "-" and "/" to the left, the others to the right; "-"
    // binds tighter than "+", "/" tighter than "*".
    {"a-b-c", "-(-(a,b),c)", 2.0, 1},
    {"a/b/c", "/(/(a,b),c)", 7.0 / 3.0 / 2.0, 1},
    {"a-b+c", "+(-(a,b),c)", 6.0, 1},
    {"a+b-c", "+(a,-(b,c))", 8.0, 1},
    {"2*3+4", "+(*(2,3),4)", 10.0, 1},
    {"2+3*4", "+(2,*(3,4))", 14.0, 1},
    {"a*b/c", "*(a,/(b,c))", 10.5, 1},
    {"2*3*4", "*(2,*(3,4))", 24.0, 1},
    {"10-4-3", "-(-(10,4),3)", 3.0, 1},
    {"8/4/2", "/(/(8,4),2)", 1.0, 1},
    {"a<b<c", "<(a,<(b,c))", 0.0, 1},
    {"1+2>2", ">(+(1,2),2)", 1.0, 1},
    {"a>b==1", ">(a,==(b,1))", 1.0, 1},
    {"a > = b", ">(a,=b)", 1.0, 0},
    // Comparisons.
    {"a>=b", ">=(a,b)", 1.0, 1},
    {"a<=b", "<=(a,b)", 0.0, 1},
    {"a==7", "==(a,7)", 1.0, 1},
    {"a<b", "<(a,b)", 0.0, 1},
    {"a>", ">(a)", 0.0, 0},
    {"a=b", "a=b", 0.0, 0},
    // Signs.
    {"-a", "neg()(a)", -7.0, 1},
    {"+a", "a", 7.0, 1},
    {"*a", "<none>", 0.0, 0},
    {"a*-b", "-(*(a),b)", 4.0, 1},
    {"a--b", "-(-(a),b)", 4.0, 1},
    {"-(a+b)", "neg()(+(a,b))", -10.0, 1},
    {"-", "neg()", 0.0, 0},
    // Numbers and names.
    {"3.5", "3.5", 3.5, 1},
    {"3.5.2", "3.5.2", 3.5, 1},
    {"1e5", "1e5", 0.0, 0},
    {"1e-5", "-(1e,5)", -5.0, 0},
    {".5", ".5", 0.0, 0},
    {"007", "007", 7.0, 1},
    {"2#", "2#", 2.0, 1},
    // Parentheses.
    {"(a+b)*c", "*(+(a,b),c)", 20.0, 1},
    {"((a))", "a", 7.0, 1},
    {"()", "<none>", 0.0, 0},
    {" ( a + b ) * c ", "*(+(a,b),c)", 20.0, 1},
    // Status: any BAD operand makes the operator BAD.
    {"bad+1", "+(bad,1)", 6.0, 0},
    {"a*bad", "*(a,bad)", 35.0, 0},
    {"zz", "zz", 0.0, 0},
    {"zz+a", "+(zz,a)", 7.0, 0},
    // A zero divisor: the quotient times 9.99e10, and BAD.
    {"a/0", "/(a,0)", 7.0 * 9.99e10, 0},
    {"a/(b-3)/2", "/(/(a,-(b,3)),2)", 7.0 * 9.99e10 / 2.0, 0},
    // Domain errors of the built-ins.
    {"log10(0)+1", "+(log10()(0),1)", 1.0 - 9.99e10, 0},
    {"sqrt(b-4)", "sqrt()(-(b,4))", 0.0, 0},
    {"sqrt(b+1)", "sqrt()(+(b,1))", 2.0, 1},
    // An unknown function drops out of the operator.
    {"nofunc(a)+1", "+(1)", 1.0, 1},
    {"nofunc(a)", "<none>", 0.0, 0},
    // Calls: arguments at depth 0, the rest after ")" ignored.
    {"max(a,b)*2", "*(max()(a,b),2)", 14.0, 1},
    {"max(min(a,b),c)", "max()(min()(a,b),c)", 3.0, 1},
    {"max(a,,b)", "max()(a,b)", 7.0, 1},
    {"max(a)(b)", "max()(a)", 7.0, 1},
};

class ExprTable : public ::testing::TestWithParam<ExprCase> {};

TEST_P(ExprTable, ValueStatusAndShape)
{
    const ExprCase& c = GetParam();
    CalcBench b;
    b.AddTvr("a", 7.0);
    b.AddTvr("b", 3.0);
    b.AddTvr("c", 2.0);
    b.AddTvr("bad", 5.0, false);
    b.Parse(c.text);
    EXPECT_EQ(Shape(b.holder.First()), c.shape);
    EXPECT_EQ(b.holder.First() ? b.holder.First()->Next() : nullptr, nullptr) << "at most one node";
    CalcNode* r = b.Eval();
    const double value = r ? r->Value : 0.0;
    const int good = r ? r->Good : 0;
    EXPECT_NEAR(value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
    EXPECT_EQ(good, c.good);
}

std::string CaseName(const ::testing::TestParamInfo<ExprCase>& info)
{
    std::string name = "case" + std::to_string(info.index) + "_";
    for (const char* p = info.param.text; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Parser, ExprTable, ::testing::ValuesIn(Cases), CaseName);

TEST(Parser, OperatorRecognition)
{
    struct {
        const char* at;
        int index;
        int length;
    } cases[] = {
        {"/x", 0, 1}, {"*x", 1, 1}, {"-x", 2, 1}, {"+x", 3, 1}, {">=x", 4, 2}, {"<=x", 5, 2},
        {"==x", 6, 2}, {">x", 7, 1},  {"<x", 8, 1},  {"=x", -1, 0}, {"!=x", -1, 0}, {"!x", -1, 0},
        {"(x", -1, 0}, {")x", -1, 0}, {"ax", -1, 0}, {"_x", -1, 0}, {"", -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OperatorIndex(c.at), c.index) << c.at;
        EXPECT_EQ(OperatorLength(c.at), c.length) << c.at;
    }
}

TEST(Parser, NameAndNumberCharacters)
{
    for (const char c : std::string("09.AZaz[]^_\\`"))
        EXPECT_TRUE(IsNameChar(c)) << c;
    for (const char c : std::string("@{}~!#$%&'\"(),;:<>=+-*/ "))
        EXPECT_FALSE(IsNameChar(c)) << c;
    EXPECT_FALSE(IsNameChar(char(0xe6))); // Latin-1 letters are not name characters
    EXPECT_TRUE(IsNumberText(""));
    EXPECT_TRUE(IsNumberText("3.5.2#"));
    EXPECT_FALSE(IsNumberText("1e5"));
    EXPECT_FALSE(IsNumberText("1_0"));
}

TEST(Parser, CutTokenAtDepthZero)
{
    char text[] = "f(a,b),g,,h";
    CalcCursor c;
    c.p = text;
    EXPECT_STREQ(CutToken(c, ','), "f(a,b)");
    EXPECT_STREQ(CutToken(c, ','), "g");
    EXPECT_STREQ(CutToken(c, ','), "");
    EXPECT_STREQ(CutToken(c, ','), "h");
    EXPECT_TRUE(c.done);
    EXPECT_EQ(CutToken(c, ','), nullptr);

    char trailing[] = "a,";
    CalcCursor t;
    t.p = trailing;
    EXPECT_STREQ(CutToken(t, ','), "a");
    EXPECT_EQ(CutToken(t, ','), nullptr) << "an empty remainder gives nothing";

    char call[] = "f(g(x),y)z";
    CalcCursor k;
    k.p = call;
    EXPECT_STREQ(CutToken(k, '('), "f");
    EXPECT_STREQ(CutToken(k, ')'), "g(x),y");
}

TEST(Parser, SplitRemovesBlanksAndFindsTheLoosestOperator)
{
    CalcSplit s;
    ASSERT_TRUE(SplitExpr(" a + b * c ", s));
    EXPECT_STREQ(s.left, "a");
    EXPECT_STREQ(s.op, "+");
    EXPECT_STREQ(s.right, "b*c");
    ASSERT_TRUE(SplitExpr("f( a , b )", s));
    EXPECT_STREQ(s.left, "f(a,b)");
    EXPECT_STREQ(s.op, "");
    EXPECT_STREQ(s.right, "");
    EXPECT_EQ(FindSplitOperator("a>=b"), 1);
    EXPECT_EQ(FindSplitOperator("(a+b)"), -1);
    EXPECT_EQ(FindSplitOperator("a)+(b"), -1) << "depth -1 is not depth 0";
}

TEST(Parser, UnknownFunctionIsLoggedOncePerParse)
{
    CalcBench b;
    b.Eval("nofunc(1)+1");
    b.Eval();
    const std::string log = b.Log();
    const std::string line = "10: UNKNOWN CALC FUNCTION WITH NAME nofunc\n";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

TEST(Parser, UnresolvedNameIsBadAtEveryStepWithoutMessage)
{
    CalcBench b;
    b.Parse("nothere");
    for (int n = 10; n < 13; ++n) {
        b.SetN(n);
        CalcNode* r = b.Eval();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Value, 0.0);
        EXPECT_EQ(r->Good, 0);
    }
    EXPECT_EQ(b.Log(), "");
}

TEST(Parser, EvaluatesOnlyWithTheStepFlag)
{
    CalcBench b;
    b.Parse("1+2");
    b.holder.Calc(CalcFlag::Init | CalcFlag::Measure);
    EXPECT_EQ(FirstCalcNode(&b.holder)->Good, 0);
    EXPECT_EQ(b.Eval()->Value, 3.0);
}

// Each side of a split holds at most 255 characters; an expression with a
// longer piece is refused as a whole with one log line that begins with N.
TEST(Parser, PiecesLongerThan255CharactersAreRefused)
{
    CalcBench b;
    const std::string name255(255, 'x');
    const std::string name256(256, 'x');
    b.AddTvr(name255.c_str(), 4.0);

    CalcNode* r = b.Eval((name255 + "+" + name255).c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Value, 8.0);
    EXPECT_EQ(r->Good, 1);
    EXPECT_EQ(b.Log(), "");

    for (const std::string& text :
         {name256, "1+" + name256, "max(1," + name256 + ")", "max(" + std::string(260, '1') + ")",
          "1+(2+(" + std::string(300, '3') + "))", "1+2*max(3," + std::string(300, '7') + ")"}) {
        SCOPED_TRACE(text.size());
        b.Parse(text.c_str());
        EXPECT_EQ(b.holder.First(), nullptr);
        EXPECT_TRUE(CalcParseRefused());
    }
    // Blanks do not count.
    r = b.Eval(("1+(2+(" + std::string(300, ' ') + "3))").c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Value, 6.0);

    const std::string log = b.Log();
    EXPECT_EQ(log.rfind("10: CALC EXPRESSION REFUSED, a part is longer than 255 characters: ", 0), 0u) << log;
    size_t lines = 0;
    for (char ch : log)
        lines += ch == '\n';
    EXPECT_EQ(lines, 6u);
}

TEST(Parser, VariablesBindInTheCurrentApplicationFirst)
{
    CalcBench b;
    BaseAppl* other = b.AddAppl("other");
    auto* own = b.AddTvr("t", 1.0);
    // "t" in the other application too, and "u" only there.
    CurAppl = other;
    auto* t2 = new Tvr;
    t2->SetName("t");
    other->Xvrs->Append(t2);
    t2->Meas.put(10, Sample(2.0, 1));
    auto* u = new Tvr;
    u->SetName("u");
    other->Xvrs->Append(u);
    u->Meas.put(10, Sample(3.0, 1));
    CurAppl = b.appl;

    b.Parse("t+u");
    auto* sum = FirstCalcNode(&b.holder);
    EXPECT_EQ(static_cast<VarNode*>(sum->Arg(0))->Var, own);
    EXPECT_EQ(static_cast<VarNode*>(sum->Arg(1))->Var, u);
    EXPECT_EQ(b.Eval()->Value, 4.0);

    // Without a current application the applications are searched in order.
    CurAppl = nullptr;
    b.Parse("t");
    EXPECT_EQ(static_cast<VarNode*>(FirstCalcNode(&b.holder))->Var, own);
    CurAppl = other;
    b.Parse("t");
    EXPECT_EQ(static_cast<VarNode*>(FirstCalcNode(&b.holder))->Var, t2);
}

TEST(Parser, MemberReferences)
{
    CalcBench b;
    Xvr* t = b.AddTvr("t", 5.0, false);
    t->Nfix = 3;
    t->PlotMin = 1.5f;
    t->PlotSpan = 8.0;
    struct {
        const char* text;
        double value;
        int good;
    } cases[] = {
        {"t.Nfix", 3.0, 1},     // int member
        {"t.PlotMin", 1.5, 1},  // float member
        {"t.Meas", 5.0, 1},     // buffer member: the sample at N, its status not consulted
        {"t.Status", 5.0, 0},   // never listed: the variable itself
        {"t.PlotSpan", 0.0, 0}, // a double cannot be read through its address type
        {"t.Nothing", 5.0, 0},  // no such member: the variable itself
        {"t.", 5.0, 0},
        {"t", 5.0, 0},
    };
    for (const auto& c : cases) {
        CalcNode* r = b.Eval(c.text);
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_EQ(r->Value, c.value) << c.text;
        EXPECT_EQ(r->Good, c.good) << c.text;
    }
}

// An Mvr or Dvr of the current application reads its value at N through the
// variable (planned value, measurement); other variables read their
// measurement sample.
TEST(Parser, VariableKindsAndStatus)
{
    CalcBench b;
    Xvr* m = b.AddVar(Kind::Mvr, "m", 1.0, false);
    Xvr* d = b.AddVar(Kind::Dvr, "d", 2.0, false);
    Xvr* c = b.AddVar(Kind::Cvr, "c", 3.0, true);

    m->Status = XvrStatus::STOPPED;
    EXPECT_EQ(b.Eval("m")->Good, 0);
    m->Status = XvrStatus::TRACKING;
    CalcNode* r = b.Eval("m");
    EXPECT_EQ(r->Value, 110.0); // the planned value at N
    EXPECT_EQ(r->Good, 1);

    d->Status = XvrStatus::TRACKING;
    r = b.Eval("d");
    EXPECT_EQ(r->Value, 2.0);
    EXPECT_EQ(r->Good, 0);
    d->Meas.put(10, Sample(2.5, 1));
    EXPECT_EQ(b.Eval("d")->Good, 1);

    c->Status = XvrStatus::STOPPED;
    r = b.Eval("c");
    EXPECT_EQ(r->Value, 3.0);
    EXPECT_EQ(r->Good, 1);

    // Not in the current application: the measurement.
    CurAppl = nullptr;
    r = b.Eval("m");
    EXPECT_EQ(r->Value, 1.0);
    EXPECT_EQ(r->Good, 0);
}

TEST(Parser, FunctionTableOrderAndStandIns)
{
    const CalcFunction* t = CalcFunctionTable();
    EXPECT_STREQ(t[0].name, "neg");
    EXPECT_STREQ(t[CalcFunctionCount - 1].name, "subrmpcgain");
    for (int i = 0; i < CalcFunctionCount; ++i) {
        EXPECT_EQ(FindCalcFunction(t[i].name), &t[i]);
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE(t[i].name, t[j].name);
    }
    EXPECT_EQ(FindCalcFunction("Max"), nullptr) << "names are case-sensitive";

    // Every name has its node class.
    for (int i = 0; i < CalcFunctionCount; ++i)
        EXPECT_NE(t[i].make, nullptr) << t[i].name;
}

} // namespace
