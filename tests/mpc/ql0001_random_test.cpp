// QP solver on random problems (fixed seeds): strictly convex ones, ones
// with a semi-definite objective (down to none at all), ones whose feasible
// set has no interior and whose constraints depend on one another, rows of
// wildly different sizes; all checked against the optimality conditions of
// the data, never against another run of the solver.
#include "qp_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct RandomFamily {
    std::string name;
    bool pairedRows = false;   // rows in +- pairs (low and high limit of one form)
    double condition = 1e2;    // spread of the eigenvalues of C (on its range)
    double scale = 1.0;        // overall scale of the data
    bool infiniteBounds = false;
    bool passFactor = false;   // hand C over as its Cholesky factor (IWAR(1) = 0)
    bool semiDefinite = false; // C of random rank below n (0 included)
    double identityBelow = 0;  // when set: plus t I, t log-uniform in [1e-12, this]
    bool degenerate = false;   // no interior, dependent rows, fixed variables
    double rowDecades = 0;     // each row (with its mirror) times 10^(+-this at most)
    double kktTol = 1e-8;      // on every residual of the optimality conditions
    int size = 0;              // when set: the number of variables
    int rank = -1;             // when set: the rank of a semi-definite C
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

// C = V diag(lambda) V' of rank r: V an n x r Gaussian matrix, lambda
// spread log-uniformly over [1/cond, 1] times scale.
std::vector<double> RandomSemiDefinite(int n, int r, double cond, double scale, std::mt19937_64& rng)
{
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> V(n * r);
    for (double& v : V)
        v = g(rng);
    std::vector<double> C(n * n, 0.0);
    for (int k = 0; k < r; ++k) {
        const double lam = scale * std::pow(cond, -(r > 1 ? double(k) / (r - 1) : 0.0));
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                C[i + j * n] += lam * V[i + k * n] * V[j + k * n];
    }
    return C;
}

// Rows that make the feasible set of a degenerate problem: through the
// point xf, rows a, b with a x + b >= 0 as (normal, slack at xf). The
// equalities first, one of them a combination of two others; then pairs
// of opposite rows through xf (the feasible set has no interior), and rows
// combined from earlier ones, with the combined slack.
struct DegenerateRows {
    std::vector<std::vector<double>> eq, ineq;
    std::vector<double> slack;
};

DegenerateRows MakeDegenerateRows(int n, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    auto row = [&] {
        std::vector<double> a(n);
        for (double& v : a)
            v = g(rng);
        return a;
    };
    DegenerateRows d;
    const int me = std::uniform_int_distribution<int>(0, n / 3)(rng);
    for (int i = 0; i < me; ++i)
        d.eq.push_back(row());
    if (me >= 2) {
        std::vector<double> a(n);
        for (int k = 0; k < n; ++k)
            a[k] = 0.5 * d.eq[0][k] - 2.0 * d.eq[1][k];
        d.eq.push_back(a);
    }
    const int plain = std::uniform_int_distribution<int>(1, n)(rng);
    for (int i = 0; i < plain; ++i) {
        d.ineq.push_back(row());
        d.slack.push_back(uni(rng) < 0.5 ? 0.0 : uni(rng));
    }
    const int pinned = std::uniform_int_distribution<int>(1, std::max(1, n / 3))(rng);
    for (int i = 0; i < pinned; ++i) {
        std::vector<double> a = row();
        d.ineq.push_back(a);
        for (double& v : a)
            v = -v;
        d.ineq.push_back(a);
        d.slack.push_back(0.0);
        d.slack.push_back(0.0);
    }
    const int base = int(d.ineq.size());
    const int combined = std::uniform_int_distribution<int>(0, n)(rng);
    for (int i = 0; i < combined; ++i) {
        std::vector<double> a(n, 0.0);
        double s = 0.0;
        for (int t = 0; t < 3; ++t) {
            const int j = std::uniform_int_distribution<int>(0, base - 1)(rng);
            const double w = 0.1 + uni(rng);
            for (int k = 0; k < n; ++k)
                a[k] += w * d.ineq[size_t(j)][size_t(k)];
            s += w * d.slack[size_t(j)];
        }
        d.ineq.push_back(a);
        d.slack.push_back(s);
    }
    std::vector<size_t> order(d.ineq.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    DegenerateRows shuffled{d.eq, {}, {}};
    for (size_t i : order) {
        shuffled.ineq.push_back(d.ineq[i]);
        shuffled.slack.push_back(d.slack[i]);
    }
    return shuffled;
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
    if (f.size > 0)
        p.n = f.size;
    const int n = p.n;
    const int pairs = std::uniform_int_distribution<int>(0, 2 * n)(rng);
    p.me = std::uniform_int_distribution<int>(0, n / 2)(rng);
    p.m = p.me + (f.pairedRows ? 2 * pairs : pairs + n / 2);
    if (f.semiDefinite) {
        int rank = std::uniform_int_distribution<int>(0, n - 1)(rng);
        if (f.rank >= 0)
            rank = f.rank;
        p.C = RandomSemiDefinite(n, rank, f.condition, f.scale, rng);
    } else {
        p.C = RandomSpd(n, f.condition, f.scale, rng);
    }
    if (f.identityBelow > 0.0) {
        const double t = std::pow(10.0, -12.0 + uni(rng) * (12.0 + std::log10(f.identityBelow)));
        for (int i = 0; i < n; ++i)
            p.C[i + i * n] += t * f.scale;
    }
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
    if (f.degenerate) {
        const DegenerateRows d = MakeDegenerateRows(n, rng);
        const int h = int(d.ineq.size());
        p.me = int(d.eq.size());
        p.m = p.me + (f.pairedRows ? 2 * h : h);
        p.A.assign(p.lda() * n, 0.0);
        p.b.assign(p.m, 0.0);
        auto put = [&](int r, const std::vector<double>& a, double sign, double slack) {
            for (int k = 0; k < n; ++k)
                p.a(r, k) = f.scale * sign * a[size_t(k)];
            slackAt(r, f.scale * slack);
        };
        for (int r = 0; r < p.me; ++r)
            put(r, d.eq[size_t(r)], 1.0, 0.0);
        for (int r = 0; r < h; ++r) {
            put(p.me + r, d.ineq[size_t(r)], 1.0, d.slack[size_t(r)]);
            // The high limit of the same form, through xf as often as not.
            if (f.pairedRows)
                put(p.me + h + r, d.ineq[size_t(r)], -1.0, uni(rng) < 0.4 ? 0.0 : uni(rng));
        }
    } else if (f.pairedRows) {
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
    if (f.rowDecades > 0.0) {
        // The same constraints written with numbers of any size.
        const int h = (p.m - p.me) / 2;
        std::vector<double> factor(p.m);
        for (double& v : factor)
            v = std::pow(10.0, f.rowDecades * (2.0 * uni(rng) - 1.0));
        if (f.pairedRows)
            for (int r = 0; r < h; ++r)
                factor[p.me + h + r] = factor[p.me + r];
        for (int r = 0; r < p.m; ++r) {
            for (int k = 0; k < n; ++k)
                p.a(r, k) *= factor[r];
            p.b[r] *= factor[r];
        }
    }
    p.xl.resize(n);
    p.xu.resize(n);
    for (int i = 0; i < n; ++i) {
        p.xl[i] = xf[i] - 2.0 * uni(rng);
        p.xu[i] = xf[i] + 2.0 * uni(rng);
        if (f.degenerate && uni(rng) < 0.2)
            p.xl[i] = p.xu[i] = xf[i]; // a fixed variable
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
        EXPECT_LT(k.stationarity, f.kktTol);
        EXPECT_LT(k.primal, f.kktTol);
        EXPECT_LT(k.dual, f.kktTol);
        EXPECT_LT(k.complementarity, f.kktTol);
        // Every constraint with a multiplier is listed in IWAR; each took an
        // iteration to become active, but for the bounds of the variables
        // that XL = XU fixes from the start.
        int nonzero = 0, fixedBounds = 0;
        for (int j = 0; j < p.m + 2 * p.n; ++j)
            if (r.u[j] != 0.0) {
                ++nonzero;
                (j < p.m ? activeRows : activeBounds) += 1;
                const int v = (j - p.m) % p.n;
                fixedBounds += j >= p.m && p.xl[v] == p.xu[v];
                bool listed = false;
                for (int i = 0; i < p.n; ++i)
                    listed = listed || r.iwar[i] == j + 1;
                EXPECT_TRUE(listed) << "U" << j + 1;
            }
        EXPECT_LE(nonzero, p.n);
        EXPECT_GE(r.iter, 1 + nonzero - p.me - fixedBounds);
    }
    // The families are built so that the constraints matter.
    EXPECT_GT(activeRows, 150);
    EXPECT_GT(activeBounds, 150);
}

TEST(RandomQpNearlySemiDefinite, RankElevenOfTwentyThreeWithoutInteriorAndAnyShift)
{
    // An objective of rank 11 in 23 variables over a feasible set without
    // interior, as it stands and with t I added for t from the band where
    // such problems came out inconsistent.
    RandomFamily f{"RankEleven"};
    f.degenerate = true;
    f.semiDefinite = true;
    f.size = 23;
    f.rank = 11;
    for (unsigned seed = 1; seed <= 40; ++seed)
        for (double t : {0.0, 1e-12, 3e-8, 5e-8, 1e-7, 3e-7}) {
            char trace[64];
            std::snprintf(trace, sizeof trace, "seed %u, t %g", seed, t);
            SCOPED_TRACE(trace);
            QpProblem p = RandomProblem(f, seed);
            for (int i = 0; i < p.n; ++i)
                p.C[i + i * p.n] += t;
            const QpResult r = SolveQp(p, QpCall{1e-10});
            ASSERT_EQ(r.ifail, 0);
            EXPECT_LT(CheckKkt(p, r.x, r.u).Worst(), 1e-7);
        }
}

// Degenerate families: the feasible set without interior, dependent rows
// and fixed variables; a semi-definite objective is met only up to the
// tie-break that makes it definite (a relative 1e-8 or so).
RandomFamily Degenerate(const std::string& name, bool paired, bool semiDefinite)
{
    RandomFamily f{name, paired};
    f.degenerate = true;
    f.semiDefinite = semiDefinite;
    f.kktTol = semiDefinite ? 1e-7 : 1e-8;
    return f;
}

std::vector<RandomFamily> Families()
{
    std::vector<RandomFamily> fs = {
        RandomFamily{"General"},
        RandomFamily{"PairedRows", true},
        RandomFamily{"IllConditioned", false, 1e6},
        RandomFamily{"LargeScale", false, 1e2, 1e4},
        RandomFamily{"SmallScale", false, 1e2, 1e-4},
        RandomFamily{"InfiniteBounds", false, 1e2, 1.0, true},
        RandomFamily{"FactorPassedIn", false, 1e2, 1.0, false, true},
        RandomFamily{"PairedRowsFactorPassedIn", true, 1e3, 1.0, false, true},
        Degenerate("Degenerate", false, false),
        Degenerate("DegeneratePairedRows", true, false),
        Degenerate("SemiDefiniteDegenerate", false, true),
        Degenerate("SemiDefiniteDegeneratePairedRows", true, true),
    };
    RandomFamily semi{"SemiDefinite"};
    semi.semiDefinite = true;
    semi.kktTol = 1e-7;
    fs.push_back(semi);
    // Nearly semi-definite: curvature down to 1e-12 of the scale.
    RandomFamily nearly = Degenerate("NearlySemiDefiniteDegenerate", false, true);
    nearly.identityBelow = 1e-6;
    fs.push_back(nearly);
    // The rows of a degenerate problem written with numbers from 1e-150 to
    // 1e150 (their squares over- and underflow).
    RandomFamily rows = Degenerate("DegenerateRowsOfAnySize", true, false);
    rows.rowDecades = 150;
    fs.push_back(rows);
    return fs;
}

INSTANTIATE_TEST_SUITE_P(Ql0001, RandomQp, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<RandomFamily>& info) { return info.param.name; });

} // namespace
