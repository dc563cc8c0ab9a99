// The MPC application base: the move blocking of every Mvr, the storage of
// every Cvr and the QP containers sized at initialisation, the horizon
// keywords, and the column display masks counted when the shown plot
// groups are collected.
#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mpcappl.h"
#include "mpcworkspace.h"
#include "mvr.h"
#include "ql0001.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A concrete application on the base, as configured: "TestMpc:" of the MPC
// kind, so that its variables read the controller's keywords. It records
// when it links itself into the draw list.
class TestMpc : public CnfgClass<TestMpc, MpcAppl> {
public:
    static constexpr const char* Keyword = "TestMpc:";

    TestMpc() { kind |= ApplKind::Mpc; }
    int Keywords() override
    {
        DefKeyword(this);
        return MpcAppl::Keywords();
    }
    // Only counts the call; the base's own linking does not run. The mask test sets the counter
    // back to 0 before each draw, so a value of 1 there means exactly one link in that draw.
    void DrawLink() override { ++linked; }
    int linked = 0;
};

// Copies the values out so that a failed comparison prints whole lists. A vector without storage
// gives an empty list.
std::vector<int> Ints(const IVector& v)
{
    return v.Data() ? std::vector<int>(v.Data(), v.Data() + v.Size()) : std::vector<int>();
}

// Also true for a vector of size 0, so the tests check the size separately beside it.
template <class T>
bool AllZero(const VectorOf<T>& v)
{
    for (int i = 0; i < v.Size(); ++i)
        if (v[i] != T())
            return false;
    return true;
}

// Rows first, then columns, as one value that can be compared and printed in a single expectation.
std::pair<int, int> Shape(const Matrix& m)
{
    return {m.Rows(), m.Cols()};
}

// Fixture that starts a one-controller plant from configuration text. The application class has to
// be registered before Start parses "TestMpc:". The destructor body runs before the member h is
// destroyed, so CurSystem, which some tests point at the harness's root, is cleared while that
// root still exists.
class MpcSizing : public ::testing::Test {
protected:
    MpcSizing() { TestMpc::Register(); }
    ~MpcSizing() override { CurSystem = nullptr; }

    // The body follows directly after the "TestMpc: ctrl" line, so keywords of the controller
    // itself must come first in it and the variables after them. On failure the result is null and
    // the test is already marked failed. The checks are EXPECT because the fatal ASSERT macros
    // cannot be used in a function that returns a value; callers therefore stop on null with
    // ASSERT_TRUE.
    TestMpc* Start(const std::string& body)
    {
        Appl* root = h.Start("System: plant\n\nTestMpc: ctrl\n" + body);
        EXPECT_NE(root, nullptr);
        auto* appl = root ? dynamic_cast<TestMpc*>(root->appls->First()) : nullptr;
        EXPECT_NE(appl, nullptr);
        return appl;
    }
    // Valid only after a successful Start, since it goes through the harness's root. A variable
    // that is not an Mvr gives null.
    Mvr* M(const char* name) { return dynamic_cast<Mvr*>(h.Root()->FindXvr(name)); }
    Cvr* C(const char* name) { return dynamic_cast<Cvr*>(h.Root()->FindXvr(name)); }

    EngineHarness h;
};

} // namespace

TEST_F(MpcSizing, EachMvrGetsItsBlockStartsAndLastBlock)
{
    // The first number of a Blocking list is its length, the rest are block lengths in steps: "2 1
    // 10" is two blocks, of 1 and 10 steps. The Mvr "plain" has no list and shows the default of
    // six blocks.
    ASSERT_TRUE(Start("Mvr: plain\nMvr: two\nBlocking= 2 1 10\nMvr: one\nBlocking= 1 5\n"
                      "Mvr: odd\nBlocking= 4 3 0 -2 4\n"));
    struct Case {
        const char* mvr;
        std::vector<int> blocking, parSamp;
        int lastpert;
    };
    // A block starts where the blocks before it end, so parSamp is the running sum without the
    // last length: lengths 2, 4, 7, 11, 16, 22 give starts 0, 2, 6, 13, 24, 40. The last length
    // does not enter, which is why a single block of 5 gives just 0.
    const Case cases[] = {
        {"plain", {2, 4, 7, 11, 16, 22}, {0, 2, 6, 13, 24, 40}, 40},
        {"two", {1, 10}, {0, 1}, 1},
        {"one", {5}, {0}, 0},
        // Blocks shorter than one step are lengthened to one step.
        {"odd", {3, 1, 1, 4}, {0, 3, 4, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mvr);
        Mvr* m = M(c.mvr);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Ints(m->Blocking), c.blocking);
        EXPECT_EQ(Ints(m->ParSamp), c.parSamp);
        // The start of the last block, not its end: for "two" it is 1, although that block runs on
        // for 10 steps.
        EXPECT_EQ(m->lastpert, c.lastpert);
        EXPECT_EQ(m->ParVal.Size(), int(c.blocking.size()));
        EXPECT_TRUE(AllZero(m->ParVal));
        EXPECT_EQ(m->ParValOld.Size(), int(c.blocking.size()));
    }
    // The index in the warning counts from 1: in the list 3, 0, -2, 4 the zero is reported as
    // element 2. The starts 0, 3, 4, 5 expected above come from the corrected lengths 3, 1, 1, 4.
    const std::string log = h.Log();
    EXPECT_NE(log.find("VALIDATION WARNING: odd.Blocking[2] = 0 ----> 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("VALIDATION WARNING: odd.Blocking[3] = -2 ----> 1\n"), std::string::npos) << log;
}

TEST_F(MpcSizing, TwoMvrsThreeCvrsSizeEveryContainer)
{
    // Two Mvrs with the default blocking (6 blocks each), three Cvrs, one of
    // them with three relaxation points, horizon 80.
    TestMpc* a = Start("Mvr: feed\nMvr: duty\nCvr: top\nRelxParam= 3 5 10 30\nCvr: bottom\nCvr: dp\n");
    ASSERT_TRUE(a);
    // The counts of variables carry one extra place: 2 Mvrs give 3, 3 Cvrs give 4, and 2 * 6 move
    // parameters give 13. The products use these enlarged counts: nrow is 80 * 4 = 320, not 80 *
    // 3, and nvar is npar + nrelx = 13 + 10.
    EXPECT_EQ(Ws(a).nM1, 3);
    EXPECT_EQ(Ws(a).nC1, 4);
    EXPECT_EQ(Ws(a).npar, 13);
    EXPECT_EQ(Ws(a).ncol, 13);
    EXPECT_EQ(Ws(a).nhorz, 80);
    EXPECT_EQ(Ws(a).nrow, 320);
    EXPECT_EQ(Ws(a).nrelx, 10); // 2 * (3 + 1 + 1)
    EXPECT_EQ(Ws(a).nvar, 23);
    EXPECT_EQ(Ws(a).ncon, 686); // 2 * (23 + 320)

    // A Cvr without relaxation points gets the single point 1.
    EXPECT_EQ(Ints(C("bottom")->RelxParam), (std::vector<int>{1}));
    EXPECT_EQ(Ints(C("top")->RelxParam), (std::vector<int>{5, 10, 30}));
    // "top" has three relaxation points and the others one, yet the per-Cvr storage is the same:
    // it depends on the horizon (80) and npar (13) only.
    for (const char* name : {"top", "bottom", "dp"}) {
        SCOPED_TRACE(name);
        Cvr* c = C(name);
        EXPECT_EQ(c->Eval.Size(), 80);
        EXPECT_EQ(Shape(c->Amat), std::make_pair(80, 13));
        EXPECT_STREQ(c->Amat.Name(), "Amat");
        EXPECT_EQ(c->ParListMvr.Size(), 13);
        EXPECT_TRUE(AllZero(c->ParListMvr));
        EXPECT_EQ(c->ParListBlock.Size(), 13);
        EXPECT_EQ(c->AColMask.Size(), 13);
        EXPECT_TRUE(AllZero(c->AColMask));
        EXPECT_EQ(c->LinPred.Size(), 80);
        EXPECT_TRUE(AllZero(c->LinPred));
        EXPECT_EQ(c->ParChange.Size(), 13);
        EXPECT_EQ(c->ParCount, 0);
    }

    const std::pair<const char*, int> vectors[] = {
        {"FreeMvrs", Ws(a).FreeMvrs.Size()},       {"ParMvr", Ws(a).ParMvr.Size()},
        {"ParBlock", Ws(a).ParBlock.Size()},       {"ParIndex", Ws(a).ParIndex.Size()},
        {"ParOpt", Ws(a).ParOpt.Size()},           {"ParCur", Ws(a).ParCur.Size()},
        {"ParDelta", Ws(a).ParDelta.Size()},       {"ParUpper", Ws(a).ParUpper.Size()},
        {"ParLower", Ws(a).ParLower.Size()},       {"SetpRowCvr", Ws(a).SetpRowCvr.Size()},
        {"SetpRowEval", Ws(a).SetpRowEval.Size()}, {"SetpDev", Ws(a).SetpDev.Size()},
        {"SetpWeight", Ws(a).SetpWeight.Size()},   {"ConsCvrs", Ws(a).ConsCvrs.Size()},
        {"ConsRowCvr", Ws(a).ConsRowCvr.Size()},   {"ConsRowEval", Ws(a).ConsRowEval.Size()},
        {"RelxColCvr", Ws(a).RelxColCvr.Size()},   {"RelxColPoint", Ws(a).RelxColPoint.Size()},
        {"ConsLowDev", Ws(a).ConsLowDev.Size()},   {"ConsHighDev", Ws(a).ConsHighDev.Size()},
        {"AivRowMvr", Ws(a).AivRowMvr.Size()},     {"IvDev", Ws(a).IvDev.Size()},
        {"IvWeight", Ws(a).IvWeight.Size()},       {"MvHighDev", Ws(a).MvHighDev.Size()},
        {"MvLowDev", Ws(a).MvLowDev.Size()},       {"Hess", Ws(a).Hess.Size()},
        {"QpXl", Ws(a).QpXl.Size()},               {"QpXu", Ws(a).QpXu.Size()},
        {"QpD", Ws(a).QpD.Size()},                 {"QpX", Ws(a).QpX.Size()},
        {"QpA", Ws(a).QpA.Size()},                 {"QpC", Ws(a).QpC.Size()},
        {"QpCwork", Ws(a).QpCwork.Size()},         {"QpB", Ws(a).QpB.Size()},
        {"QpWar", Ws(a).QpWar.Size()},             {"QpIwar", Ws(a).QpIwar.Size()},
        {"QpU", Ws(a).QpU.Size()},
    };
    // Same order as the list above; a new container needs an entry at the same place in both. The
    // solver sizes follow from nvar = 23, nrow = 320 and ncon = 686: QpC is 23 * 23 = 529, QpU and
    // the bounds are 686 + 2 * 23 + 1 = 733, and QpWar is 2 * (nvar * (nvar + 8) + 3 * nrow).
    const std::pair<const char*, int> expected[] = {
        {"FreeMvrs", 3},    {"ParMvr", 13},      {"ParBlock", 13},     {"ParIndex", 13},  {"ParOpt", 13},
        {"ParCur", 13},     {"ParDelta", 13},    {"ParUpper", 13},     {"ParLower", 13},  {"SetpRowCvr", 320},
        {"SetpRowEval", 320}, {"SetpDev", 320},  {"SetpWeight", 320},  {"ConsCvrs", 4},   {"ConsRowCvr", 320},
        {"ConsRowEval", 320}, {"RelxColCvr", 10}, {"RelxColPoint", 10}, {"ConsLowDev", 320},
        {"ConsHighDev", 320}, {"AivRowMvr", 13}, {"IvDev", 13},        {"IvWeight", 13},  {"MvHighDev", 13},
        {"MvLowDev", 13},   {"Hess", 169},       {"QpXl", 733},        {"QpXu", 733},     {"QpD", 23},
        {"QpX", 23},        {"QpA", 686 * 23},   {"QpC", 529},         {"QpCwork", 529},  {"QpB", 686},
        {"QpWar", 2 * (23 * 31 + 3 * 320)},      {"QpIwar", 23},       {"QpU", 733},
    };
    // Fatal on purpose: the loop below indexes both lists by the length of the first.
    ASSERT_EQ(std::size(vectors), std::size(expected));
    for (size_t i = 0; i < std::size(vectors); ++i)
        EXPECT_EQ(vectors[i], expected[i]);

    struct Mat {
        const Matrix* m;
        const char* name;
        std::pair<int, int> shape;
    };
    // The name is the one the matrix itself carries, which for the Std matrices differs from the
    // field name. AtQ has 333 columns because set-point rows and ideal-value rows stand side by
    // side in it: 320 + 13.
    const Mat matrices[] = {
        {&Ws(a).Asetp, "Asetp", {320, 13}},       {&Ws(a).Acons, "Acons", {320, 13}},
        {&Ws(a).AconsCvrRelx, "AconsCvrRelx", {320, 10}}, {&Ws(a).Aiv, "Aiv", {13, 13}},
        {&Ws(a).MvrCons, "MvrCons", {13, 13}},    {&Ws(a).AtQ, "AtQ", {13, 333}},
        {&Ws(a).StdAsetp, "asetp", {4, 3}},       {&Ws(a).StdAcons, "acons", {4, 3}},
        {&Ws(a).StdAtq, "atq", {23, 7}},          {&Ws(a).StdAiv, "aiv", {3, 3}},
    };
    for (const Mat& m : matrices) {
        EXPECT_STREQ(m.m->Name(), m.name);
        EXPECT_EQ(Shape(*m.m), m.shape) << m.name;
    }
    for (const Vector& v : Ws(a).StdCvrWork)
        EXPECT_EQ(v.Size(), 4);
    for (const Vector& v : Ws(a).StdMvrWork)
        EXPECT_EQ(v.Size(), 3);
    for (const IVector& v : Ws(a).StdCvrInt)
        EXPECT_EQ(v.Size(), 4);
    for (const IVector& v : Ws(a).StdMvrInt)
        EXPECT_EQ(v.Size(), 3);
    // Both solver records still hold -1, as no problem has been solved after initialisation alone.
    EXPECT_EQ(Ws(a).StdQld.ifail, -1);
    EXPECT_EQ(Ws(a).DynQld.ifail, -1);
}

TEST_F(MpcSizing, TheSolverArraysHoldTheLargestDynamicProblem)
{
    // The largest dynamic problem: every move parameter free (npar - 1),
    // every relaxation column (nrelx / 2, each with a low and a high
    // variable) and every Cvr constrained at every step of the horizon.
    TestMpc* a = Start("Nhorz= 15\nMvr: feed\nMvr: duty\nBlocking= 2 1 3\nCvr: top\nRelxParam= 2 5 10\nCvr: dp\n");
    ASSERT_TRUE(a);
    // With this configuration: 6 default blocks and 2 of "duty" give nP = 8, the 2 points of "top"
    // and the single one of "dp" give nX = 3, and 15 steps of 2 Cvrs give nR = 30. So n = 8 + 6 =
    // 14 and m = 2 * (30 + 8) = 76.
    const int nP = Ws(a).npar - 1;
    const int nX = Ws(a).nrelx / 2;
    const int nR = Ws(a).nhorz * (Ws(a).nC1 - 1);
    const int n = nP + 2 * nX;
    const int m = 2 * (nR + nP);
    // These checks must stop the test before the loops below write n * n, m * n, m and n elements
    // into the arrays.
    ASSERT_LE(n * n, Ws(a).QpC.Size());
    ASSERT_LE(m * n, Ws(a).QpA.Size());
    ASSERT_LE(m, Ws(a).QpB.Size());
    ASSERT_LE(n, Ws(a).QpD.Size());
    ASSERT_LE(n, Ws(a).QpX.Size());
    ASSERT_LE(n, Ws(a).QpXl.Size());
    ASSERT_LE(n, Ws(a).QpXu.Size());

    // Objective |x - 1|^2; every row x_j - 2 >= 0 for the first variable
    // only (the rest loose), so the optimum is x = 1 except x_0 = 2.
    Ws(a).QpC.Fill(0);
    // The solver minimises x'Cx / 2 + d'x, so the identity for C and -1 for d put the free optimum
    // at x = 1. C is packed by columns with n as the column length. The bounds of 1e10 are far too
    // wide to act.
    for (int i = 0; i < n; ++i) {
        Ws(a).QpC[i + n * i] = 1;
        Ws(a).QpD[i] = -1;
        Ws(a).QpXl[i] = -1e10;
        Ws(a).QpXu[i] = 1e10;
        Ws(a).QpX[i] = 0;
    }
    Ws(a).QpA.Fill(0);
    // A is packed by columns of length m, so its first m elements are the coefficients of x_0.
    // Rows mean A x + b >= 0, hence b = -2 for x_0 >= 2. All m rows are the same constraint, so
    // the solver also has to cope with duplicates.
    for (int j = 0; j < m; ++j) {
        Ws(a).QpA[j] = 1; // column 0
        Ws(a).QpB[j] = -2;
    }
    Ws(a).QpIwar[0] = 1;
    // The lengths passed are the real container sizes, so the solver's own size checks are applied
    // to what initialisation allocated. ifail starts at -1, so a 0 afterwards was set by the
    // solver.
    const int me = 0, mnn = Ws(a).QpU.Size(), lwar = Ws(a).QpWar.Size(), liwar = Ws(a).QpIwar.Size(), zero = 0;
    int ifail = -1, iter = 0;
    const double eps = 1e-12;
    // m and n are passed both as the problem size and as the declared dimensions; that must match
    // the gapless packing used above.
    ql0001(&m, &me, &m, &n, &n, &mnn, Ws(a).QpC.Data(), Ws(a).QpD.Data(), Ws(a).QpA.Data(), Ws(a).QpB.Data(), Ws(a).QpXl.Data(),
           Ws(a).QpXu.Data(), Ws(a).QpX.Data(), Ws(a).QpU.Data(), &zero, &ifail, &zero, Ws(a).QpWar.Data(), &lwar,
           Ws(a).QpIwar.Data(), &liwar, &eps, &iter);
    ASSERT_EQ(ifail, 0);
    EXPECT_NEAR(Ws(a).QpX[0], 2.0, 1e-12);
    for (int i = 1; i < n; ++i)
        EXPECT_NEAR(Ws(a).QpX[i], 1.0, 1e-12);
}

TEST_F(MpcSizing, AnApplicationWithoutVariablesGetsOnePlaceInEach)
{
    // Without variables the extra place in nM1, nC1 and npar is all that remains, so the
    // containers keep at least one element and nrow is 10 * 1. The relaxation columns have no such
    // extra place and drop to 0, leaving nvar = 1 and ncon = 2 * (1 + 10) = 22.
    TestMpc* a = Start("Nhorz= 10\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(Ws(a).nM1, 1);
    EXPECT_EQ(Ws(a).nC1, 1);
    EXPECT_EQ(Ws(a).npar, 1);
    EXPECT_EQ(Ws(a).nrow, 10);
    EXPECT_EQ(Ws(a).nrelx, 0);
    EXPECT_EQ(Ws(a).nvar, 1);
    EXPECT_EQ(Ws(a).ncon, 22);
    EXPECT_EQ(Ws(a).FreeMvrs.Size(), 1);
    EXPECT_EQ(Ws(a).ConsCvrs.Size(), 1);
    EXPECT_EQ(Shape(Ws(a).Asetp), std::make_pair(10, 1));
    EXPECT_EQ(Shape(Ws(a).Aiv), std::make_pair(1, 1));
    EXPECT_EQ(Ws(a).AconsCvrRelx.Cols(), 0); // no relaxation columns
    EXPECT_EQ(Ws(a).RelxColCvr.Size(), 0);
    EXPECT_EQ(Ws(a).QpWar.Size(), 2 * (9 + 30));
    EXPECT_EQ(Ws(a).QpU.Size(), 2 * (10 + 2) + 1);
}

TEST_F(MpcSizing, HorizonKeywordsAndReload)
{
    TestMpc* a = Start("Nhorz= 30\nNstart= 5\nMvr: feed\nBlocking= 2 2 4\nCvr: top\n");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->kind & 0x7ffffff, 0x300101u);
    EXPECT_EQ(a->GetNhorz(), 30);
    EXPECT_EQ(a->GetNstart(), 5);
    a->SetNstart(7);
    EXPECT_EQ(a->Nstart, 7);
    // Two blocks of "feed" and the extra place give 3 columns.
    EXPECT_EQ(Shape(C("top")->Amat), std::make_pair(30, 3));
    std::ostringstream out;
    {
        // While the scope is alive, Keywords writes the current values to the stream instead of
        // reading them. Nstart therefore appears as the 7 set above, not the configured 5.
        CnfgOutputScope scope(&out, Cnfg::ChangeLogDump);
        a->Keywords();
    }
    EXPECT_NE(out.str().find("Nhorz=  30"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Nstart=  7"), std::string::npos) << out.str();

    // A reload keeps the layout of the first initialisation, even when the
    // blocking has changed since.
    Mvr* feed = M("feed");
    // Sized anew, five blocks would give npar = 6 and five block starts; the old 3 and 2 must
    // remain.
    feed->Blocking.Resize(5);
    CurSystem = h.Root();
    a->Calc(CalcFlag::Reload);
    EXPECT_EQ(Ws(a).npar, 3);
    EXPECT_EQ(feed->ParSamp.Size(), 2);
    EXPECT_EQ(Ws(a).Asetp.Cols(), 3);

    // Defaults of a new application.
    TestMpc fresh;
    EXPECT_EQ(fresh.GetNhorz(), 80);
    EXPECT_EQ(fresh.GetNstart(), 0);
    EXPECT_EQ(fresh.kind & 0x300100u, 0x300100u);
    EXPECT_EQ(Ws(fresh).QpA.Size(), 0);
}

TEST_F(MpcSizing, AHorizonBelowOneStepIsRaisedToOne)
{
    TestMpc* a = Start("Nhorz= -4\nMvr: feed\nCvr: top\n");
    // The corrected horizon is the one used for sizing: nrow is 1 * 2, and "top" gets a single
    // evaluation place.
    ASSERT_TRUE(a);
    EXPECT_NE(h.Log().find("VALIDATION WARNING: ctrl.Nhorz = -4 ----> 1\n"), std::string::npos) << h.Log();
    EXPECT_EQ(a->Nhorz, 1);
    EXPECT_EQ(Ws(a).nrow, 2);
    EXPECT_EQ(C("top")->Eval.Size(), 1);
}

TEST_F(MpcSizing, ColumnMasksCountTowardsTheShownPlotGroups)
{
    TestMpc* a = Start("Mvr: feed\nBlocking= 2 2 4\nMvr: duty\nCvr: top\nCvr: dp\n");
    ASSERT_TRUE(a);
    Appl* root = h.Root();
    CurSystem = root;
    Cvr* top = C("top");
    Cvr* dp = C("dp");
    // Column 0 is feed's first move parameter, column 2 duty's.
    auto set = [&](int topFeed, int topDuty, int dpFeed, int dpOther) {
        top->AColMask[0] = topFeed;
        top->AColMask[2] = topDuty;
        dp->AColMask[0] = dpFeed;
        dp->AColMask[1] = dpOther; // not a first column: never looked at
    };
    struct Case {
        const char* what;
        int xgroup;
        unsigned plotGrp;
        int maxLogon;
        int counted, linked;
        int topFeed; // the mask afterwards
    };
    const int bit31 = int(0x80000000u);
    // The masks set before each case are bit 31 and 0x1 for top/feed, 0x3 for top/duty and bit 31
    // for dp/feed. With group 0x1 shown, the first two match and count 2; 0x3 counts once, as a
    // mask counts once however many bits it has. With bit 31 shown as well, dp/feed matches too
    // and makes 3. However many masks match, the application is linked once.
    const Case cases[] = {
        {"bit 31 hidden unless shown", 0x1, 0, UserLevel::ROOT, 2, 1, 0x1},
        {"bit 31 shown", bit31 | 0x1, 0, UserLevel::ROOT, 3, 1, bit31 | 0x1},
        // Its own group word links and counts it once; the masks do not link it again.
        {"the application already shown", 0x1, 0x1, UserLevel::ROOT, 3, 1, 0x1},
        {"nothing shown", 0x4, 0, UserLevel::ROOT, 0, 0, 0x1},
        {"below ROOT nothing is counted", 0x1, 0, UserLevel::MNGR, 0, 0, bit31 | 0x1},
    };
    for (const Case& c : cases) {
        // Drawing can clear bit 31 in the masks and adds to the counters, so all of them are put
        // back for each case; otherwise a case would depend on the ones before it.
        SCOPED_TRACE(c.what);
        set(bit31 | 0x1, 0x3, bit31, 0x1);
        root->Xgroup = c.xgroup;
        root->MaxLogon = c.maxLogon;
        root->drawCount = 0;
        a->PlotGrp = c.plotGrp;
        a->linked = 0;
        a->Draw(DrawType::CollectPlotGroups);
        EXPECT_EQ(root->drawCount, c.counted);
        EXPECT_EQ(a->linked, c.linked);
        // Bit 31 is removed even when no group matches ("nothing shown"), but below ROOT the masks
        // are left as they were.
        EXPECT_EQ(top->AColMask[0], c.topFeed);
        EXPECT_EQ(dp->AColMask[1], 0x1);
    }
}
