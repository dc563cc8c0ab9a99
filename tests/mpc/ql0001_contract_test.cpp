// QP solver calling contract: result codes, what is left untouched, the
// iteration counter, the active-set output, the EPS rule on C and a
// factorisation passed in through IWAR.
#include "ql0001.h"
#include "ql0001_hooks.h"
#include "qp_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>

namespace {

constexpr double Sentinel = -777.0;

// min 1/2|x|^2 with x1 + x2 - 2 >= 0 and 0 <= x <= 5: x = (1, 1).
QpProblem OneRow()
{
    return QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-2}, 0, {0, 0}, {5, 5});
}

// Three constraints end active, one added per iteration:
// min 1/2|x - (4,4,0)|^2 with x1 <= 1, x2 <= 1, x1 + x2 + x3 <= 1.5 gives
// x = (1, 1, -0.5), x - (4,4,0) = -(2.5 e1 + 2.5 e2 + 0.5 (1,1,1)).
QpProblem ThreeActive()
{
    return QpProblem::FromRows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-4, -4, 0},
                               {-1, 0, 0, 0, -1, 0, -1, -1, -1}, {1, 1, 1.5}, 0);
}

bool AllEqual(const std::vector<double>& v, double value)
{
    for (double e : v)
        if (e != value)
            return false;
    return true;
}

TEST(Ql0001Contract, ShortWorkArraysGiveIfail5AndTouchNothing)
{
    struct Variant {
        const char* what;
        int lwar, liwar, mnn;
    } variants[] = {{"LWAR one below the bound", -1, 0, 0},
                    {"LIWAR below N", 0, -1, 0},
                    {"MNN below M + 2N", 0, 0, -1}};
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        QpCall call;
        call.lwarDelta = v.lwar;
        call.liwarDelta = v.liwar;
        call.mnnDelta = v.mnn;
        call.fillX = Sentinel;
        call.fillU = Sentinel;
        const QpResult r = SolveQp(OneRow(), call);
        EXPECT_EQ(r.ifail, 5);
        EXPECT_TRUE(AllEqual(r.x, Sentinel));
        EXPECT_TRUE(AllEqual(r.u, Sentinel));
    }
    // Exactly the bound is enough.
    EXPECT_EQ(SolveQp(OneRow()).ifail, 0);
}

TEST(Ql0001Contract, UnusableDimensionsGiveIfail5)
{
    // ME > M, MMAX < M, NMAX < N, N = 0: nothing may be read or written.
    int m = 1, me = 0, mmax = 1, n = 2, nmax = 2, mnn = 5, lwar = 100, liwar = 2;
    double c[4] = {1, 0, 0, 1}, d[2] = {0, 0}, a[2] = {1, 1}, b[1] = {-2};
    double xl[2] = {0, 0}, xu[2] = {5, 5}, x[2] = {Sentinel, Sentinel}, u[5], war[100];
    int iwar[2] = {1, 0}, iout = 0, iprint = 0, ifail = -1, iter = -1;
    double eps = 1e-10;
    auto call = [&]() {
        ifail = -1;
        ql0001(&m, &me, &mmax, &n, &nmax, &mnn, c, d, a, b, xl, xu, x, u, &iout, &ifail, &iprint,
               war, &lwar, iwar, &liwar, &eps, &iter);
        return ifail;
    };
    me = 2;
    EXPECT_EQ(call(), 5);
    me = 0;
    m = 2;
    EXPECT_EQ(call(), 5); // MMAX = 1 < M
    m = 1;
    nmax = 1;
    EXPECT_EQ(call(), 5);
    nmax = 2;
    n = 0;
    EXPECT_EQ(call(), 5);
    n = 2;
    EXPECT_EQ(x[0], Sentinel);
    EXPECT_EQ(call(), 0);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
}

TEST(Ql0001Contract, IterationLimitGivesIfail1WithTheLastIterate)
{
    const QpProblem p = ThreeActive();
    const QpResult full = SolveQp(p);
    ASSERT_EQ(full.ifail, 0);
    ASSERT_EQ(full.iter - 1, 3);
    EXPECT_NEAR(full.x[2], -0.5, 1e-12);
    EXPECT_NEAR(full.u[0], 2.5, 1e-12);
    EXPECT_NEAR(full.u[2], 0.5, 1e-12);

    struct LimitGuard { // restores the limit whatever happens
        LimitGuard() { Ql0001IterLimitOverride = 2; }
        ~LimitGuard() { Ql0001IterLimitOverride = -1; }
    };
    QpCall call;
    call.fillX = Sentinel;
    call.fillU = Sentinel;
    QpResult r;
    {
        LimitGuard guard;
        r = SolveQp(p, call);
    }
    EXPECT_EQ(r.ifail, 1);
    EXPECT_EQ(r.iter, 2 + 1); // limit + 1
    EXPECT_TRUE(AllEqual(r.u, Sentinel));
    // X is the iterate after two steps: on the sum row and on one of the
    // bounds of x1, x2, short of the optimum.
    EXPECT_NEAR(r.x[0] + r.x[1] + r.x[2], 1.5, 1e-12);
    EXPECT_NEAR(std::min(r.x[0], r.x[1]), 1.0, 1e-12);
    EXPECT_GT(std::max(r.x[0], r.x[1]), 1.0 + 1e-3);
}

TEST(Ql0001Contract, AccuracyOutOfReachGivesIfail2WithTheLastIterate)
{
    // min 1/2|x|^2 with x1 + 3 x2 - 1 >= 0: x = (0.1, 0.3), which no double
    // represents exactly. EPS = 0 asks for exactness.
    const QpProblem p =
        QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 3}, {-1}, 0, {-5, -5}, {5, 5});
    QpCall call;
    call.eps = 0.0;
    call.fillU = Sentinel;
    const QpResult r = SolveQp(p, call);
    EXPECT_EQ(r.ifail, 2);
    EXPECT_TRUE(AllEqual(r.u, Sentinel));
    EXPECT_NEAR(r.x[0], 0.1, 1e-15);
    EXPECT_NEAR(r.x[1], 0.3, 1e-15);
    // With a reachable accuracy the same problem is solved.
    EXPECT_EQ(SolveQp(p).ifail, 0);
}

TEST(Ql0001Contract, NonFiniteDataGivesIfail3AndTouchesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Variant {
        const char* what;
        void (*spoil)(QpProblem&, double, double);
    } variants[] = {
        {"NaN in D", [](QpProblem& p, double nan, double) { p.d[1] = nan; }},
        {"NaN in C", [](QpProblem& p, double nan, double) { p.C[1] = p.C[2] = nan; }},
        {"infinity in C", [](QpProblem& p, double, double inf) { p.C[0] = inf; }},
        {"infinity in A", [](QpProblem& p, double, double inf) { p.a(0, 1) = inf; }},
        {"NaN in B", [](QpProblem& p, double nan, double) { p.b[0] = nan; }},
        {"NaN lower bound", [](QpProblem& p, double nan, double) { p.xl[0] = nan; }},
        {"upper bound -inf", [](QpProblem& p, double, double inf) { p.xu[1] = -inf; }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        QpProblem p = OneRow();
        v.spoil(p, nan, inf);
        QpCall call;
        call.fillX = Sentinel;
        call.fillU = Sentinel;
        const QpResult r = SolveQp(p, call);
        EXPECT_EQ(r.ifail, 3);
        EXPECT_TRUE(AllEqual(r.x, Sentinel));
        EXPECT_TRUE(AllEqual(r.u, Sentinel));
    }
    // Infinite bounds on the open side mean no bound.
    QpProblem p = OneRow();
    p.xl = {-inf, -inf};
    p.xu = {inf, inf};
    const QpResult r = SolveQp(p);
    EXPECT_EQ(r.ifail, 0);
    EXPECT_NEAR(r.x[0], 1.0, 1e-12);
}

// Four coupled variables pulled away from 0 and limited by eight rows, each
// row relaxed by one of two variables that start at 0 (a low and a high
// allowance, as the controller's programme has them); no row mirrors
// another.
QpProblem Relaxed()
{
    QpProblem p;
    p.n = 6;
    p.m = 8;
    p.C.assign(36, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p.C[i + 6 * j] = i == j ? 4.0 : 1.0 / (1 + i + j);
    p.C[4 + 6 * 4] = p.C[5 + 6 * 5] = 10.0;
    p.d = {-40, 30, -25, 35, 0, 0};
    p.A.assign(8 * 6, 0.0);
    p.b.assign(8, 0.0);
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 4; ++k)
            p.a(r, k) = ((r * 3 + k * 5) % 7 - 3) * (r < 4 ? 1.0 : -1.5);
        p.a(r, r < 4 ? 4 : 5) = r < 4 ? 1.0 : -1.0;
        p.b[r] = 0.5 - 0.75 * r;
    }
    p.xl = {-10, -10, -10, -10, 0, -20};
    p.xu = {10, 10, 10, 10, 20, 0};
    return p;
}

TEST(Ql0001Contract, RowLengthsKeptFromCallToCallChangeNoResult)
{
    const QpProblem p = Relaxed();
    const QpResult plain = SolveQp(p);
    ASSERT_EQ(plain.ifail, 0);
    ASSERT_GT(plain.iter, 2);
    std::vector<double> room(8);
    QlRowNorms rows;
    rows.w = room.data();
    rows.size = int(room.size());
    QpCall call;
    call.rows = &rows;
    // The first call leaves the lengths, the later ones on the same rows
    // take them: the same results, bit for bit.
    for (bool same : {false, true, true}) {
        rows.same = same;
        const QpResult r = SolveQp(p, call);
        EXPECT_EQ(r.ifail, 0);
        EXPECT_EQ(r.iter, plain.iter);
        EXPECT_EQ(r.x, plain.x);
        EXPECT_EQ(r.u, plain.u);
        EXPECT_TRUE(rows.valid);
        EXPECT_EQ(rows.m, 8);
        EXPECT_EQ(rows.n, 6);
    }
    // Rows of other dimensions are measured afresh, even when called the
    // same.
    const QpProblem one = OneRow();
    const QpResult alone = SolveQp(one);
    rows.same = true;
    const QpResult r = SolveQp(one, call);
    EXPECT_EQ(r.x, alone.x);
    EXPECT_EQ(r.iter, alone.iter);
    EXPECT_EQ(rows.m, 1);
    // Rows that are not finite leave no lengths; nor do other rows whose
    // call ends before it reads them (a later call on those rows, said to be
    // the same, must not find the lengths of the rows before).
    QpProblem bad = p;
    bad.a(2, 1) = std::numeric_limits<double>::infinity();
    rows.same = false;
    EXPECT_EQ(SolveQp(bad, call).ifail, 3);
    EXPECT_FALSE(rows.valid);
    rows.same = false;
    ASSERT_EQ(SolveQp(p, call).ifail, 0);
    ASSERT_TRUE(rows.valid);
    QpProblem badC = p;
    badC.C[0] = std::numeric_limits<double>::quiet_NaN();
    rows.same = false;
    EXPECT_EQ(SolveQp(badC, call).ifail, 3);
    EXPECT_FALSE(rows.valid);
}

TEST(Ql0001Contract, InconsistentConstraintsLeaveUUntouched)
{
    const QpProblem p = QpProblem::FromRows(1, {1}, {0}, {1, -1}, {-1, 0}, 0);
    QpCall call;
    call.fillU = Sentinel;
    const QpResult r = SolveQp(p, call);
    EXPECT_EQ(r.ifail, 12);
    EXPECT_TRUE(AllEqual(r.u, Sentinel));
    EXPECT_NEAR(r.x[0], 1.0, 1e-12); // the last iterate, on the first row
}

TEST(Ql0001Contract, IterationCounterAndActiveSet)
{
    // Unconstrained minimum inside the bounds: no iteration.
    const QpResult free = SolveQp(
        QpProblem::FromRows(2, {2, 0, 0, 4}, {-2, -4}, {}, {}, 0, {-5, -5}, {5, 5}));
    EXPECT_EQ(free.ifail, 0);
    EXPECT_EQ(free.iter, 1);
    // One row made active: one iteration; IWAR(1) names it in U's numbering.
    const QpResult one = SolveQp(OneRow());
    EXPECT_EQ(one.iter, 2);
    EXPECT_EQ(one.iwar[0], 1);
    // An upper bound: U index M + N + i.
    const QpResult bound = SolveQp(
        QpProblem::FromRows(2, {2, 0, 0, 4}, {-2, -4}, {}, {}, 0, {-5, -5}, {0.5, 5}));
    EXPECT_EQ(bound.iter, 2);
    EXPECT_EQ(bound.iwar[0], 3);
    // Three active: the list holds exactly the three, in any order.
    const QpResult three = SolveQp(ThreeActive());
    std::vector<int> act(three.iwar.begin(), three.iwar.begin() + 3);
    std::sort(act.begin(), act.end());
    EXPECT_EQ(act, (std::vector<int>{1, 2, 3}));
}

// A variable with XL = XU stays at that value and takes no iteration; the
// multiplier of its bound is what stationarity leaves in its component,
// and that bound is listed in IWAR. C = [2 1 0; 1 2 1; 0 1 2] couples the
// fixed x2 = 1 to both others, which see the linear term d + (1, ., 1).
TEST(Ql0001Contract, FixedVariablesStayAtTheirValue)
{
    struct Case {
        const char* what;
        double d2;                     // d = (-1, d2, -1)
        std::vector<double> row;       // one row a x + b >= 0, or none
        double b;
        std::vector<double> x;         // worked solution
        int iter;                      // ITER
        double uRow, uLow2, uHigh2;    // U of the row and of x2's bounds
    } cases[] = {
        // No row: x1 = x3 = 0; (C x + d)_2 = 2 on the lower bound.
        {"free optimum", 0.0, {}, 0.0, {0, 1, 0}, 1, 0.0, 2.0, 0.0},
        // x1 + x3 >= 1: x1 = x3 = 0.5, row multiplier 1; x2: 0.5 + 2 + 0.5.
        {"row over the free variables", 0.0, {1, 0, 1}, -1.0, {0.5, 1, 0.5}, 2, 1.0, 3.0, 0.0},
        // x1 + x2 + x3 >= 2.5: the same row moved by the fixed x2:
        // x1 = x3 = 0.75, multiplier 1.5; x2: 0.75 + 2 + 0.75 - 1.5.
        {"row through the fixed variable", 0.0, {1, 1, 1}, -2.5, {0.75, 1, 0.75}, 2, 1.5, 2.0, 0.0},
        // d2 = -5 pulls x2 up: the upper bound holds it (2 - 5 = -3).
        {"held from above", -5.0, {}, 0.0, {0, 1, 0}, 1, 0.0, 0.0, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool hasRow = !c.row.empty();
        QpProblem p = QpProblem::FromRows(3, {2, 1, 0, 1, 2, 1, 0, 1, 2}, {-1, c.d2, -1}, {}, {}, 0,
                                          {-10, 1, -10}, {10, 1, 10});
        if (hasRow) {
            p.m = 1;
            p.A = c.row;
            p.b = {c.b};
        }
        const QpResult r = SolveQp(p);
        ASSERT_EQ(r.ifail, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(r.x[i], c.x[i], 1e-12) << i;
        EXPECT_EQ(r.iter, c.iter);
        const int m = p.m;
        if (hasRow) {
            EXPECT_NEAR(r.u[0], c.uRow, 1e-12);
        }
        EXPECT_NEAR(r.u[m + 1], c.uLow2, 1e-12);
        EXPECT_NEAR(r.u[m + 3 + 1], c.uHigh2, 1e-12);
        // x2's bound with the multiplier is listed after the row made active.
        const int bound = (c.uHigh2 > 0 ? m + 3 : m) + 1 + 1;
        EXPECT_EQ(r.iwar[hasRow ? 1 : 0], bound);
        if (hasRow) {
            EXPECT_EQ(r.iwar[0], 1);
        }
    }
}

TEST(Ql0001Contract, ZeroLastDiagonalOfCBecomesEps)
{
    // NMAX > N: C(NMAX,NMAX) lies outside the N x N block and keeps EPS.
    {
        int m = 0, me = 0, mmax = 1, n = 1, nmax = 2, mnn = 2, liwar = 1;
        int lwar = 3 * nmax * nmax / 2 + 10 * nmax + m + mmax + 1;
        double c[4] = {2, 0, 0, 0}, d[1] = {-2}, a[1] = {0}, b[1] = {0}, xl[1] = {-5},
               xu[1] = {5}, x[1], u[2], war[64];
        int iwar[1] = {1}, iout = 0, iprint = 0, ifail = -1, iter = 0;
        double eps = 0.125;
        ql0001(&m, &me, &mmax, &n, &nmax, &mnn, c, d, a, b, xl, xu, x, u, &iout, &ifail,
               &iprint, war, &lwar, iwar, &liwar, &eps, &iter);
        EXPECT_EQ(ifail, 0);
        EXPECT_EQ(c[3], 0.125);
        EXPECT_NEAR(x[0], 1.0, 1e-12);
    }
    // NMAX = N: the last variable gets curvature EPS. C = diag(1, 0),
    // d = (-1, -1), EPS = 0.25: x2 = 1/0.25 = 4 (bounds +-10).
    {
        const QpProblem p = QpProblem::FromRows(2, {1, 0, 0, 0}, {-1, -1}, {}, {}, 0,
                                                {-10, -10}, {10, 10});
        QpCall call;
        call.eps = 0.25;
        const QpResult r = SolveQp(p, call);
        EXPECT_EQ(r.ifail, 0);
        EXPECT_NEAR(r.x[0], 1.0, 1e-12);
        EXPECT_NEAR(r.x[1], 4.0, 1e-12);
    }
    // Also when the call ends with IFAIL 5 (the rule comes first).
    {
        const QpProblem p = QpProblem::FromRows(1, {0}, {-1}, {}, {}, 0, {-10}, {10});
        QpCall call;
        call.eps = 0.5;
        call.lwarDelta = -1;
        const QpResult r = SolveQp(p, call);
        EXPECT_EQ(r.ifail, 5);
        EXPECT_EQ(r.cAfter[0], 0.5);
    }
}

TEST(Ql0001Contract, FactorPassedThroughIwar)
{
    // C = [4 2; 2 5] = R'R with R = [2 1; 0 2]; d = (-8, -9); the row
    // -x1 - x2 + 2 >= 0 is active at x = (1, 1) with U = 2.
    const QpProblem p = QpProblem::FromRows(2, {4, 2, 2, 5}, {-8, -9}, {-1, -1}, {2}, 0);
    const std::vector<double> R = {2, 999, 1, 2}; // by columns; below the diagonal ignored
    QpCall call;
    call.iwar1 = 0;
    call.c = &R;
    const QpResult r = SolveQp(p, call);
    ASSERT_EQ(r.ifail, 0);
    EXPECT_NEAR(r.x[0], 1.0, 1e-13);
    EXPECT_NEAR(r.x[1], 1.0, 1e-13);
    EXPECT_NEAR(r.u[0], 2.0, 1e-13);
    // A factor with a zero on its diagonal is refused.
    const std::vector<double> singular = {0, 0, 1, 2};
    call.c = &singular;
    call.fillX = Sentinel;
    EXPECT_EQ(SolveQp(p, call).ifail, 3);
    // Any flag other than 0 makes the solver factorise C itself.
    QpCall other;
    other.iwar1 = 7;
    const QpResult f = SolveQp(p, other);
    EXPECT_EQ(f.ifail, 0);
    EXPECT_NEAR(f.x[0], 1.0, 1e-13);
}

} // namespace
