// The simplex solver against optima found independently: every vertex of
// the feasible region is enumerated (each choice of n active constraints,
// solved by elimination) and the best feasible one is the optimum.
#include "engineharness.h"
#include "enginefakes.h"
#include "simplex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

enum RowKind { Le, Ge, Eq };

struct Row {
    RowKind kind;
    std::vector<double> g; // coefficients as written: sum g_k x_k (kind) rhs
    double rhs;            // >= 0
};

struct Problem {
    int n = 0;
    std::vector<double> c;
    std::vector<Row> rows; // any order; the solver's order is made below
};

struct Result {
    int outcome = 99;
    double z = 0.0;
    std::vector<double> x;
};

Result Solve(const Problem& p)
{
    std::vector<const Row*> ordered;
    for (RowKind k : {Le, Ge, Eq})
        for (const Row& r : p.rows)
            if (r.kind == k)
                ordered.push_back(&r);
    int counts[3] = {0, 0, 0};
    for (const Row& r : p.rows)
        ++counts[r.kind];
    const int m = int(p.rows.size());
    SimplexTableau a = SimplexTableauFor(m, p.n);
    for (int k = 0; k < p.n; ++k)
        a[1][k + 2] = p.c[k];
    for (int i = 0; i < m; ++i) {
        a[i + 2][1] = ordered[i]->rhs;
        for (int k = 0; k < p.n; ++k)
            a[i + 2][k + 2] = -ordered[i]->g[k];
    }
    std::vector<int> izrov(p.n + 1), iposv(m + 1);
    Result res;
    int icase = 77;
    res.outcome = Simplx(a, m, p.n, counts[Le], counts[Ge], counts[Eq], &icase, izrov, iposv, 1e-6);
    EXPECT_EQ(icase, res.outcome);
    res.z = a[1][1];
    res.x.assign(p.n, 0.0);
    for (int i = 1; i <= m; ++i)
        if (iposv[i] >= 1 && iposv[i] <= p.n)
            res.x[iposv[i] - 1] = a[i + 1][1];
    return res;
}

bool Feasible(const Problem& p, const std::vector<double>& x, double tol)
{
    for (double v : x)
        if (v < -tol)
            return false;
    for (const Row& r : p.rows) {
        double s = 0.0;
        for (int k = 0; k < p.n; ++k)
            s += r.g[k] * x[k];
        const double scale = tol * (1.0 + std::fabs(r.rhs));
        if ((r.kind == Le && s > r.rhs + scale) || (r.kind == Ge && s < r.rhs - scale) ||
            (r.kind == Eq && std::fabs(s - r.rhs) > scale))
            return false;
    }
    return true;
}

// Solves the n x n system A x = b (A row by row in one array) by
// elimination with partial pivoting, in place; false when it is singular.
// The enumeration below calls it thousands of times per programme, so it
// works on buffers the caller reuses.
bool SolveSquare(int n, std::vector<double>& A, std::vector<double>& b, std::vector<double>& x)
{
    auto at = [&](int i, int j) -> double& { return A[size_t(i) * n + j]; };
    for (int col = 0; col < n; ++col) {
        int piv = col;
        for (int i = col + 1; i < n; ++i)
            if (std::fabs(at(i, col)) > std::fabs(at(piv, col)))
                piv = i;
        if (std::fabs(at(piv, col)) < 1e-10)
            return false;
        if (piv != col) {
            for (int j = 0; j < n; ++j)
                std::swap(at(piv, j), at(col, j));
            std::swap(b[piv], b[col]);
        }
        for (int i = 0; i < n; ++i) {
            if (i == col)
                continue;
            const double f = at(i, col) / at(col, col);
            for (int j = col; j < n; ++j)
                at(i, j) -= f * at(col, j);
            b[i] -= f * b[col];
        }
    }
    x.resize(n);
    for (int i = 0; i < n; ++i)
        x[i] = b[i] / at(i, i);
    return true;
}

// The best feasible vertex; box > 0 adds x_k <= box to the constraints.
// False when no vertex is feasible.
bool BruteForce(const Problem& p, double box, double& best)
{
    std::vector<std::vector<double>> planes;
    std::vector<double> rhs;
    for (const Row& r : p.rows) {
        planes.push_back(r.g);
        rhs.push_back(r.rhs);
    }
    for (int k = 0; k < p.n; ++k) {
        std::vector<double> e(p.n, 0.0);
        e[k] = 1.0;
        planes.push_back(e);
        rhs.push_back(0.0);
        if (box > 0) {
            planes.push_back(e);
            rhs.push_back(box);
        }
    }
    Problem boxed = p;
    if (box > 0)
        for (int k = 0; k < p.n; ++k) {
            std::vector<double> e(p.n, 0.0);
            e[k] = 1.0;
            boxed.rows.push_back({Le, e, box});
        }
    const int total = int(planes.size());
    bool found = false;
    std::vector<int> pick(p.n);
    std::vector<double> A(size_t(p.n) * p.n), b(p.n), x(p.n);
    // Every choice of n of the planes in increasing order.
    std::function<void(int, int)> choose = [&](int from, int depth) {
        if (depth == p.n) {
            for (int r = 0; r < p.n; ++r) {
                std::copy(planes[pick[r]].begin(), planes[pick[r]].end(), A.begin() + size_t(r) * p.n);
                b[r] = rhs[pick[r]];
            }
            if (!SolveSquare(p.n, A, b, x) || !Feasible(boxed, x, 1e-9))
                return;
            double z = 0.0;
            for (int k = 0; k < p.n; ++k)
                z += p.c[k] * x[k];
            if (!found || z > best)
                best = z;
            found = true;
            return;
        }
        for (int i = from; i <= total - (p.n - depth); ++i) {
            pick[depth] = i;
            choose(i + 1, depth + 1);
        }
    };
    choose(0, 0);
    return found;
}

// The outcome and optimum of the brute force: infeasible without any
// feasible vertex; a programme not known to be bounded is unbounded when a
// larger box raises the optimum.
int Reference(const Problem& p, bool bounded, double& z)
{
    if (bounded)
        return BruteForce(p, 0.0, z) ? SimplexOutcome::Optimal : SimplexOutcome::Infeasible;
    double z1 = 0.0, z2 = 0.0;
    if (!BruteForce(p, 1e4, z1))
        return SimplexOutcome::Infeasible;
    BruteForce(p, 1e5, z2);
    z = z1;
    return std::fabs(z2 - z1) > 1e-6 * (1.0 + std::fabs(z1)) ? SimplexOutcome::Unbounded : SimplexOutcome::Optimal;
}

int Check(const Problem& p, const std::string& what, bool bounded = false)
{
    SCOPED_TRACE(what);
    double zRef = 0.0;
    const int expected = Reference(p, bounded, zRef);
    const Result r = Solve(p);
    EXPECT_EQ(r.outcome, expected);
    if (expected != SimplexOutcome::Optimal || r.outcome != expected)
        return expected;
    EXPECT_NEAR(r.z, zRef, 1e-7 * (1.0 + std::fabs(zRef)));
    EXPECT_TRUE(Feasible(p, r.x, 1e-7));
    double z = 0.0;
    for (int k = 0; k < p.n; ++k)
        z += p.c[k] * r.x[k];
    EXPECT_NEAR(z, r.z, 1e-7 * (1.0 + std::fabs(z)));
    return expected;
}

} // namespace

TEST(Simplex, SmallProgrammesAgainstVertexEnumeration)
{
    BareSystem system;
    // max u with 2u <= 8 and u <= 10: u = 4.
    Problem one{1, {1.0}, {{Le, {2.0}, 8.0}, {Le, {1.0}, 10.0}}};
    const Result r = Solve(one);
    EXPECT_EQ(r.outcome, SimplexOutcome::Optimal);
    EXPECT_DOUBLE_EQ(r.x[0], 4.0);
    EXPECT_DOUBLE_EQ(r.z, 4.0);

    Check({2, {3, 5}, {{Le, {1, 0}, 4}, {Le, {0, 2}, 12}, {Le, {3, 2}, 18}}}, "textbook, optimum (2, 6)");
    Check({2, {1, 1}, {{Le, {1, 1}, 10}, {Ge, {1, -1}, 2}, {Eq, {0, 1}, 3}}}, "mixed row kinds");
    Check({3, {-1, -2, -1}, {{Ge, {1, 1, 1}, 6}, {Ge, {1, 0, 2}, 4}, {Le, {1, 1, 0}, 5}}}, "a minimum by negated costs");
    // Degenerate: four constraints meet at the optimum (1, 1).
    Check({2, {1, 1}, {{Le, {1, 0}, 1}, {Le, {0, 1}, 1}, {Le, {1, 1}, 2}, {Le, {1, 2}, 3}, {Le, {2, 1}, 3}}},
          "degenerate optimum");
    // A programme on which the largest-coefficient rule cycles for ever.
    Check({4, {0.75, -20, 0.5, -6}, {{Le, {0.25, -8, -1, 9}, 0}, {Le, {0.5, -12, -0.5, 3}, 0}, {Le, {0, 0, 1, 0}, 1}}},
          "cycling example");
    // Degenerate start with = rows at zero and a redundant = row.
    Check({3, {1, 2, 3}, {{Eq, {1, 1, 1}, 0}, {Le, {1, 0, 0}, 5}, {Eq, {2, 2, 2}, 0}}}, "redundant rows at zero");
    Check({2, {1, 1}, {{Le, {1, -1}, 1}}}, "unbounded");
    Check({2, {1, 0}, {{Le, {1, 1}, 1}, {Ge, {1, 1}, 3}}}, "infeasible");
    Check({3, {1, 1, 1}, {{Eq, {1, 1, 0}, 2}, {Eq, {1, 1, 0}, 3}}}, "contradicting equalities");
}

// Random programmes of 2 to 10 variables with small integer data, so that
// ties and degenerate vertices are common. Programmes of up to four
// variables may lack a bounding row (and be unbounded); larger ones have one,
// which keeps the enumeration small.
TEST(Simplex, RandomProgrammesAgainstVertexEnumeration)
{
    BareSystem system;
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> coef(-3, 4), pos(1, 4), rhs(0, 12), kind(0, 9);
    int outcomes[3] = {0, 0, 0};
    for (int trial = 0; trial < 120; ++trial) {
        Problem p;
        p.n = 2 + trial % 9;
        const int m = 1 + int(rng() % (p.n <= 6 ? 6 : 4));
        p.c.resize(p.n);
        for (double& v : p.c)
            v = coef(rng);
        for (int i = 0; i < m; ++i) {
            Row r;
            const int k = kind(rng);
            r.kind = k < 6 ? Le : (k < 9 ? Ge : Eq);
            r.g.resize(p.n);
            for (double& v : r.g)
                v = coef(rng);
            r.rhs = rhs(rng);
            p.rows.push_back(r);
        }
        const bool bounded = p.n > 4 || trial % 2 != 0;
        if (bounded) {
            Row cap{Le, std::vector<double>(p.n), double(5 + rhs(rng))};
            for (double& v : cap.g)
                v = pos(rng);
            p.rows.push_back(cap);
        }
        ++outcomes[Check(p, "trial " + std::to_string(trial) + " n " + std::to_string(p.n), bounded) + 1];
    }
    // The draw covers every outcome.
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
    EXPECT_GT(outcomes[2], 0);
}

TEST(Simplex, RefusesBrokenInput)
{
    EngineHarness h;
    Appl* root = h.Start("System: lp\n");
    ASSERT_NE(root, nullptr);
    root->N = 7;
    SimplexTableau a = SimplexTableauFor(2, 2);
    a[2][1] = 1.0;
    a[3][1] = 1.0;
    std::vector<int> izrov(3), iposv(3);
    int icase = 0;
    EXPECT_EQ(Simplx(a, 2, 2, 1, 0, 0, &icase, izrov, iposv, 1e-6), SimplexOutcome::Refused);
    EXPECT_EQ(icase, SimplexOutcome::Refused);
    a[3][1] = -1.0;
    EXPECT_EQ(Simplx(a, 2, 2, 1, 1, 0, &icase, izrov, iposv, 1e-6), SimplexOutcome::Refused);
    SimplexTableau small = SimplexTableauFor(1, 1);
    EXPECT_EQ(Simplx(small, 2, 2, 2, 0, 0, &icase, izrov, iposv, 1e-6), SimplexOutcome::Refused);
    const std::string log = h.Log();
    EXPECT_NE(log.find("7 Bad input constraint counts in simplx.\n"), std::string::npos) << log;
    EXPECT_NE(log.find("7 Bad input tableau in simplx, Constants bi must be nonnegative.\n"), std::string::npos);
}
