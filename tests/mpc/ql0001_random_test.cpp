// QP solver on random strictly convex problems (fixed seeds), checked
// against the optimality conditions of the data, never against another run
// of the solver.
#include "qp_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

struct RandomFamily {
    std::string name;
    bool pairedRows = false;   // rows in +- pairs (low and high limit of one form)
    double condition = 1e2;    // spread of the eigenvalues of C
    double scale = 1.0;        // overall scale of the data
    bool infiniteBounds = false;
    bool passFactor = false;   // hand C over as its Cholesky factor (IWAR(1) = 0)
};

std::ostream& operator<<(std::ostream& os, const RandomFamily& f) { return os << f.name; }

// C = Q diag(lambda) Q' with lambda spread log-uniformly over [1/cond, 1],
// from a product of random Householder reflections.
std::vector<double> RandomSpd(int n, double cond, double scale, std::mt19937_64& rng)
{
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> Q(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        Q[i + i * n] = 1.0;
    for (int h = 0; h < 3; ++h) {
        std::vector<double> v(n);
        double vv = 0.0;
        for (double& e : v) {
            e = g(rng);
            vv += e * e;
        }
        for (int j = 0; j < n; ++j) { // Q := (I - 2 v v'/v'v) Q
            double dot = 0.0;
            for (int i = 0; i < n; ++i)
                dot += v[i] * Q[i + j * n];
            for (int i = 0; i < n; ++i)
                Q[i + j * n] -= 2.0 * v[i] * dot / vv;
        }
    }
    std::vector<double> lam(n);
    for (int i = 0; i < n; ++i)
        lam[i] = scale * std::pow(cond, -(n > 1 ? double(i) / (n - 1) : 0.0));
    std::vector<double> C(n * n, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double s = 0.0;
            for (int k = 0; k < n; ++k)
                s += Q[i + k * n] * lam[k] * Q[j + k * n];
            C[i + j * n] = C[j + i * n] = s;
        }
    return C;
}

// Feasible by construction: a point xf satisfies every row and bound; some
// rows pass through xf (slack 0) so that degenerate vertices occur; d pulls
// the unconstrained minimum far out so that many constraints end active.
QpProblem RandomProblem(const RandomFamily& f, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> nDist(1, 40);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    QpProblem p;
    p.n = nDist(rng);
    const int n = p.n;
    const int pairs = std::uniform_int_distribution<int>(0, 2 * n)(rng);
    p.me = std::uniform_int_distribution<int>(0, n / 2)(rng);
    p.m = p.me + (f.pairedRows ? 2 * pairs : pairs + n / 2);
    p.C = RandomSpd(n, f.condition, f.scale, rng);
    std::vector<double> xf(n);
    for (double& v : xf)
        v = g(rng);
    p.A.assign(p.lda() * n, 0.0);
    p.b.assign(p.m, 0.0);
    auto fillRow = [&](int r) {
        for (int k = 0; k < n; ++k)
            p.a(r, k) = f.scale * g(rng);
    };
    auto slackAt = [&](int r, double slack) {
        double ax = 0.0;
        for (int k = 0; k < n; ++k)
            ax += p.a(r, k) * xf[k];
        p.b[r] = -ax + slack;
    };
    for (int r = 0; r < p.me; ++r) {
        fillRow(r);
        slackAt(r, 0.0);
    }
    const int first = p.me;
    if (f.pairedRows) {
        for (int r = 0; r < pairs; ++r) {
            const int lo = first + r, hi = first + pairs + r;
            fillRow(lo);
            for (int k = 0; k < n; ++k)
                p.a(hi, k) = -p.a(lo, k);
            slackAt(lo, f.scale * uni(rng));
            slackAt(hi, f.scale * uni(rng));
        }
    } else {
        for (int r = first; r < p.m; ++r) {
            fillRow(r);
            slackAt(r, uni(rng) < 0.3 ? 0.0 : f.scale * uni(rng));
        }
    }
    p.xl.resize(n);
    p.xu.resize(n);
    for (int i = 0; i < n; ++i) {
        p.xl[i] = xf[i] - 2.0 * uni(rng);
        p.xu[i] = xf[i] + 2.0 * uni(rng);
        if (f.infiniteBounds && uni(rng) < 0.5)
            p.xl[i] = -INFINITY;
        if (f.infiniteBounds && uni(rng) < 0.5)
            p.xu[i] = INFINITY;
    }
    p.d.resize(n);
    for (double& v : p.d)
        v = 10.0 * f.scale * g(rng);
    return p;
}

// Upper triangular R with R'R = C (C positive definite), by columns.
std::vector<double> UpperCholesky(const std::vector<double>& C, int n)
{
    std::vector<double> R(n * n, 0.0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i <= j; ++i) {
            double s = C[i + j * n];
            for (int k = 0; k < i; ++k)
                s -= R[k + i * n] * R[k + j * n];
            if (i == j)
                R[j + j * n] = std::sqrt(s);
            else
                R[i + j * n] = s / R[i + i * n];
        }
    }
    return R;
}

class RandomQp : public ::testing::TestWithParam<RandomFamily> {};

TEST_P(RandomQp, SolutionsMeetTheOptimalityConditions)
{
    const RandomFamily& f = GetParam();
    int activeRows = 0, activeBounds = 0;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const QpProblem p = RandomProblem(f, seed);
        QpCall call;
        std::vector<double> R;
        if (f.passFactor) {
            R = UpperCholesky(p.C, p.n);
            call.iwar1 = 0;
            call.c = &R;
        }
        const QpResult r = SolveQp(p, call);
        ASSERT_EQ(r.ifail, 0);
        const KktResiduals k = CheckKkt(p, r.x, r.u);
        EXPECT_LT(k.stationarity, 1e-8);
        EXPECT_LT(k.primal, 1e-8);
        EXPECT_LT(k.dual, 1e-8);
        EXPECT_LT(k.complementarity, 1e-8);
        // Every constraint with a multiplier is listed in IWAR.
        int nonzero = 0;
        for (int j = 0; j < p.m + 2 * p.n; ++j)
            if (r.u[j] != 0.0) {
                ++nonzero;
                (j < p.m ? activeRows : activeBounds) += 1;
                bool listed = false;
                for (int i = 0; i < p.n; ++i)
                    listed = listed || r.iwar[i] == j + 1;
                EXPECT_TRUE(listed) << "U" << j + 1;
            }
        EXPECT_LE(nonzero, p.n);
        EXPECT_GE(r.iter, 1 + nonzero - p.me);
    }
    // The families are built so that the constraints matter.
    EXPECT_GT(activeRows, 150);
    EXPECT_GT(activeBounds, 150);
}

INSTANTIATE_TEST_SUITE_P(
    Ql0001, RandomQp,
    ::testing::Values(RandomFamily{"General"},
                      RandomFamily{"PairedRows", true},
                      RandomFamily{"IllConditioned", false, 1e6},
                      RandomFamily{"LargeScale", false, 1e2, 1e4},
                      RandomFamily{"SmallScale", false, 1e2, 1e-4},
                      RandomFamily{"InfiniteBounds", false, 1e2, 1.0, true},
                      RandomFamily{"FactorPassedIn", false, 1e2, 1.0, false, true},
                      RandomFamily{"PairedRowsFactorPassedIn", true, 1e3, 1.0, false, true}),
    [](const ::testing::TestParamInfo<RandomFamily>& info) { return info.param.name; });

} // namespace
