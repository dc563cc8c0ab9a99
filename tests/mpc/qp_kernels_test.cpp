// Vector kernels of the QP solver: each build against plain loops, and the
// AVX2 and AVX-512 builds bitwise equal to the baseline (results must not
// depend on the CPU). Sizes cover full blocks, vector tails and scalar tails.
#include "qp_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<double> Random(size_t len, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(len);
    for (double& e : v)
        e = u(rng);
    return v;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Equal element for element: the same bits, or zeros of either sign.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// 1 / the norm of each of the rows of a (column-major, n columns).
std::vector<double> InverseRowNorms(const std::vector<double>& a, long lda, int rows, int n)
{
    std::vector<double> w(rows);
    for (int i = 0; i < rows; ++i) {
        double sq = 0.0;
        for (int k = 0; k < n; ++k)
            sq += a[i + k * lda] * a[i + k * lda];
        w[i] = 1.0 / std::sqrt(sq);
    }
    return w;
}

std::vector<const QpKernels*> Builds()
{
    std::vector<const QpKernels*> b{&QpKernelsBaseline()};
    if (QpKernelsAvx2())
        b.push_back(QpKernelsAvx2());
    if (QpKernelsAvx512())
        b.push_back(QpKernelsAvx512());
    return b;
}

TEST(QpKernels, SweepsMatchPlainLoopsAndEachOther)
{
    std::mt19937_64 rng(7);
    for (int rows : {0, 1, 3, 4, 15, 16, 17, 33, 70}) {
        for (int n : {1, 2, 5, 13}) {
            SCOPED_TRACE("rows " + std::to_string(rows) + " n " + std::to_string(n));
            const long lda = 2 * rows + 3;
            std::vector<double> a = Random(lda * n, rng), x = Random(n, rng);
            std::vector<double> b = Random(2 * rows + 1, rng), w = Random(2 * rows + 1, rng);
            for (double& e : w)
                e = std::fabs(e) + 0.1;
            // Second half of the first 2*rows rows mirrors the first.
            for (int k = 0; k < n; ++k)
                for (int i = 0; i < rows; ++i)
                    a[rows + i + k * lda] = -a[i + k * lda];
            std::vector<double> ref(2 * rows), sq(rows);
            for (int i = 0; i < 2 * rows; ++i) {
                double s = b[i];
                for (int k = 0; k < n; ++k)
                    s += a[i + k * lda] * x[k];
                ref[i] = s;
            }
            for (int i = 0; i < rows; ++i)
                for (int k = 0; k < n; ++k)
                    sq[i] += a[i + k * lda] * a[i + k * lda];
            int refAt = -1;
            double refBest = INFINITY;
            for (int i = 0; i < 2 * rows; ++i)
                if (ref[i] * w[i % (rows ? rows : 1)] < refBest) {
                    refBest = ref[i] * w[i % rows];
                    refAt = i;
                }

            std::vector<std::vector<double>> outs;
            for (const QpKernels* k : Builds()) {
                SCOPED_TRACE(k->name);
                std::vector<double> s(2 * rows + 1, NAN), q(2 * rows + 1, NAN), s2(2 * rows + 1, NAN);
                k->sweep(a.data(), lda, 2 * rows, n, x.data(), b.data(), s.data());
                k->sweepWithSquares(a.data(), lda, rows, n, x.data(), b.data(), s2.data(), q.data());
                for (int i = 0; i < 2 * rows; ++i)
                    EXPECT_NEAR(s[i], ref[i], 1e-13);
                for (int i = 0; i < rows; ++i)
                    EXPECT_NEAR(q[i], sq[i], 1e-13);
                std::vector<double> sp(2 * rows + 1, NAN), qp(rows + 1, NAN);
                ASSERT_TRUE(k->sweepPairsFirst(a.data(), lda, rows, n, x.data(), b.data(),
                                               b.data() + rows, sp.data(), sp.data() + rows,
                                               qp.data()));
                for (int i = 0; i < 2 * rows; ++i)
                    EXPECT_NEAR(sp[i], ref[i], 1e-13);
                double best = 0.0;
                const int at = k->sweepPairsArgMin(a.data(), lda, rows, n, x.data(), b.data(),
                                                   b.data() + rows, w.data(), sp.data(),
                                                   sp.data() + rows, &best);
                EXPECT_EQ(at, refAt);
                if (rows > 0) {
                    EXPECT_NEAR(best, refBest, 1e-13);
                }
                std::vector<double> wFull(2 * rows);
                for (int i = 0; i < 2 * rows; ++i)
                    wFull[i] = w[i % rows];
                std::vector<double> su(2 * rows + 1, NAN);
                EXPECT_EQ(k->sweepArgMin(a.data(), lda, 2 * rows, n, x.data(), b.data(),
                                         wFull.data(), su.data(), &best),
                          refAt);
                bool finite = false;
                EXPECT_EQ(k->argMinScaledChecked(ref.data(), wFull.data(), 2 * rows, &best,
                                                 &finite),
                          refAt);
                EXPECT_TRUE(finite);
                if (rows > 0) {
                    std::vector<double> spoilt = ref;
                    spoilt[2 * rows - 1] = INFINITY;
                    k->argMinScaledChecked(spoilt.data(), wFull.data(), 2 * rows, &best, &finite);
                    EXPECT_FALSE(finite);
                }
                // Bounds: x against xl (index i) and xu (index rows + i).
                if (rows > 0) {
                    std::vector<double> xl(rows), xu(rows), xb = Random(rows, rng);
                    for (int i = 0; i < rows; ++i) {
                        xl[i] = xb[i] - 0.5 - 0.01 * i;
                        xu[i] = xb[i] + 0.5 + 0.01 * i;
                    }
                    const int worst = rows / 2;
                    xu[worst] = xb[worst] - 0.25; // the one violated bound
                    double bb = 0.0;
                    EXPECT_EQ(k->boundsArgMin(xb.data(), xl.data(), xu.data(), rows, &bb),
                              rows + worst);
                    EXPECT_DOUBLE_EQ(bb, xu[worst] - xb[worst]);
                }
                // A single differing element breaks the mirror.
                if (rows > 0) {
                    std::vector<double> bent = a;
                    double& e = bent[rows + (rows - 1) + (n - 1) * lda];
                    e = std::nextafter(e, INFINITY); // one unit in the last place
                    EXPECT_FALSE(k->sweepPairsFirst(bent.data(), lda, rows, n, x.data(), b.data(),
                                                    b.data() + rows, sp.data(), sp.data() + rows,
                                                    qp.data()));
                }
                s.insert(s.end(), s2.begin(), s2.end());
                s.insert(s.end(), q.begin(), q.end());
                s.insert(s.end(), su.begin(), su.end());
                outs.push_back(s);
            }
            // NaN placeholders compare equal bit for bit as well.
            for (size_t o = 1; o < outs.size(); ++o)
                EXPECT_TRUE(SameBits(outs[0], outs[o])) << "build " << o;
        }
    }
}

// A lazy sweep after x moved by at most the drift from where e was formed:
// whatever rows it passes over, it finds the full sweep's smallest scaled
// slack below -tol (its index, value and slack bit for bit), and the rows it
// recomputes get the full sweep's scaled slack plus the drift.
TEST(QpKernels, LazySweepsFindTheFullSweepsSmallest)
{
    std::mt19937_64 rng(11);
    for (bool paired : {false, true})
        for (int rows : {1, 3, 9, 40, 131}) {
            for (double move : {0.0, 0.01, 0.3, 3.0}) {
                SCOPED_TRACE(std::string(paired ? "pairs" : "rows") + " " + std::to_string(rows) + " move " +
                             std::to_string(move));
                const int n = 7, all = paired ? 2 * rows : rows;
                const long lda = all + 2;
                std::vector<double> a = Random(lda * n, rng), b = Random(all, rng), x0 = Random(n, rng);
                if (paired)
                    for (int k = 0; k < n; ++k)
                        for (int i = 0; i < rows; ++i)
                            a[rows + i + k * lda] = -a[i + k * lda];
                const std::vector<double> w = InverseRowNorms(a, lda, all, n);
                // x1 = x0 + a step of length move.
                std::vector<double> x1 = Random(n, rng);
                double len = 0.0;
                for (double v : x1)
                    len += v * v;
                for (int k = 0; k < n; ++k)
                    x1[k] = x0[k] + move * x1[k] / std::sqrt(len);
                const QpKernels& base = QpKernelsBaseline();
                std::vector<double> s0(all), s1(all);
                double best = 0.0;
                auto full = [&](const std::vector<double>& x, std::vector<double>& s) {
                    return paired ? base.sweepPairsArgMin(a.data(), lda, rows, n, x.data(), b.data(), b.data() + rows,
                                                          w.data(), s.data(), s.data() + rows, &best)
                                  : base.sweepArgMin(a.data(), lda, rows, n, x.data(), b.data(), w.data(), s.data(),
                                                     &best);
                };
                full(x0, s0);
                const int want = full(x1, s1);
                const double wantBest = best;
                for (double tol : {1e-9, 0.2}) {
                    std::vector<std::vector<double>> outs;
                    for (const QpKernels* k : Builds()) {
                        SCOPED_TRACE(k->name);
                        // e from x0 (drift total 0.5 then), unscaled for the
                        // scaling variant.
                        for (int order = 0; order < 6; ++order) {
                            // (odd: the scaling variant; from 2 on backwards,
                            // from 4 on starting at the middle row)
                            const bool scale = order % 2 == 1;
                            std::vector<double> e(all);
                            for (int i = 0; i < all; ++i)
                                e[i] = scale ? s0[i] : s0[i] * w[i] + 0.5;
                            QpLazyBound lb;
                            lb.drift = (scale ? 0.0 : 0.5) + move * (1 + 1e-12);
                            lb.c = 8.0 * (n + 4) * 2.2e-16;
                            lb.margin = lb.c * (lb.drift + 10.0);
                            lb.tol = tol;
                            lb.scale = scale;
                            lb.backward = order >= 2;
                            lb.start = order >= 4 ? rows / 2 : -1;
                            double got = 0.0, slack = 0.0;
                            int recomputed = -1;
                            const int at =
                                paired ? k->lazySweepPairsArgMin(a.data(), lda, rows, n, x1.data(), b.data(),
                                                                  b.data() + rows, w.data(), e.data(), e.data() + rows,
                                                                  lb, &got, &slack, &recomputed)
                                       : k->lazySweepArgMin(a.data(), lda, rows, n, x1.data(), b.data(), w.data(),
                                                            e.data(), lb, &got, &slack, &recomputed);
                            if (wantBest < -tol) {
                                ASSERT_EQ(at, want);
                                EXPECT_TRUE(SameBits({got, slack}, {wantBest, s1[want]}));
                            } else {
                                EXPECT_EQ(at, -1);
                            }
                            // (The last vector may count rows of the one before.)
                            EXPECT_GE(recomputed, 0);
                            EXPECT_LE(recomputed, rows + 7);
                            if (move == 0.0 && tol == 0.2 && rows > 40 && !scale) {
                                EXPECT_LT(recomputed, rows); // some are passed over
                            }
                            // A recomputed row holds the new scaled slack plus the
                            // drift; one passed over keeps its e.
                            for (int i = 0; i < all; ++i) {
                                const double fresh = s1[i] * (paired ? w[i % rows] : w[i]) + lb.drift;
                                const double old = scale ? s0[i] * w[i] : s0[i] * w[i] + 0.5;
                                EXPECT_TRUE(e[i] == fresh || e[i] == old) << i;
                            }
                            // (With nothing below -tol, *best and *slack are those of
                            // whichever rows were recomputed.)
                            if (!scale)
                                outs.push_back({double(at), at >= 0 ? got : 0.0, at >= 0 ? slack : 0.0});
                        }
                    }
                    for (size_t o = 1; o < outs.size(); ++o)
                        EXPECT_TRUE(SameBits(outs[0], outs[o])) << "build " << o;
                }
            }
        }
}

// A lazy sweep taken backwards finds the later of two equal rows first; it
// must still give way to the earlier one, as in a full sweep.
TEST(QpKernels, LazySweepsKeepTheFirstOfEqualRows)
{
    std::mt19937_64 rng(5);
    for (bool paired : {false, true}) {
        SCOPED_TRACE(paired ? "pairs" : "rows");
        const int n = 5, rows = 40, all = paired ? 2 * rows : rows, early = 2, late = 35;
        const long lda = all;
        std::vector<double> a = Random(lda * n, rng), b(all, 1.0), x = Random(n, rng);
        for (int k = 0; k < n; ++k) {
            a[late + k * lda] = a[early + k * lda];
            if (paired)
                for (int i = 0; i < rows; ++i)
                    a[rows + i + k * lda] = -a[i + k * lda];
        }
        b[early] = b[late] = -50.0; // the most violated, equally
        const std::vector<double> w = InverseRowNorms(a, lda, all, n);
        for (const QpKernels* k : Builds()) {
            SCOPED_TRACE(k->name);
            std::vector<double> e(all), s(all);
            double best = 0.0;
            const int want = paired ? k->sweepPairsArgMin(a.data(), lda, rows, n, x.data(), b.data(),
                                                          b.data() + rows, w.data(), s.data(), s.data() + rows, &best)
                                    : k->sweepArgMin(a.data(), lda, rows, n, x.data(), b.data(), w.data(), s.data(),
                                                     &best);
            ASSERT_EQ(want, early);
            for (int i = 0; i < all; ++i)
                e[i] = s[i] * (paired ? w[i % rows] : w[i]);
            QpLazyBound lb;
            lb.drift = 1e-9;
            lb.tol = 1e-9;
            lb.backward = true;
            double got = 0.0, slack = 0.0;
            int recomputed = 0;
            const int at = paired ? k->lazySweepPairsArgMin(a.data(), lda, rows, n, x.data(), b.data(), b.data() + rows,
                                                            w.data(), e.data(), e.data() + rows, lb, &got, &slack,
                                                            &recomputed)
                                  : k->lazySweepArgMin(a.data(), lda, rows, n, x.data(), b.data(), w.data(), e.data(),
                                                       lb, &got, &slack, &recomputed);
            EXPECT_EQ(at, early);
            EXPECT_EQ(got, best);
        }
    }
}

TEST(QpKernels, DenseOperationsMatchPlainLoopsAndEachOther)
{
    std::mt19937_64 rng(11);
    for (int n : {1, 2, 3, 4, 5, 8, 13, 17, 30, 70}) {
        SCOPED_TRACE("n " + std::to_string(n));
        const std::vector<double> J0 = Random(n * n, rng), v = Random(n, rng);
        std::vector<double> cs(n), sn(n);
        for (int j = 0; j < n; ++j) {
            const double t = 0.3 + j;
            cs[j] = std::cos(t);
            sn[j] = std::sin(t);
        }
        std::vector<std::vector<double>> outs;
        for (const QpKernels* k : Builds()) {
            SCOPED_TRACE(k->name);
            std::vector<double> out;
            // J' v
            std::vector<double> y(n);
            k->gemvT(J0.data(), n, n, n, v.data(), y.data());
            for (int j = 0; j < n; ++j) {
                double r = 0.0;
                for (int i = 0; i < n; ++i)
                    r += J0[i + j * n] * v[i];
                EXPECT_NEAR(y[j], r, 1e-13);
            }
            out.insert(out.end(), y.begin(), y.end());
            out.push_back(k->dot(J0.data(), v.data(), n));
            // Rotation chain against one rotation at a time.
            for (int first : {0, n / 2}) {
                std::vector<double> J = J0, R = J0;
                k->rotateChain(J.data(), n, n, first, n - 1, cs.data(), sn.data());
                for (int c = n - 1; c > first; --c)
                    for (int i = 0; i < n; ++i) {
                        const double t0 = R[i + (c - 1) * n], t1 = R[i + c * n];
                        R[i + (c - 1) * n] = cs[c] * t0 + sn[c] * t1;
                        R[i + c * n] = cs[c] * t1 - sn[c] * t0;
                    }
                for (int i = 0; i < n * n; ++i)
                    EXPECT_NEAR(J[i], R[i], 1e-13);
                out.insert(out.end(), J.begin(), J.end());
            }
            std::vector<double> ya = v;
            k->axpy(ya.data(), 0.7, J0.data(), n);
            std::vector<double> c0(J0.begin(), J0.begin() + n), c1 = v;
            k->rotate(c0.data(), c1.data(), 0.6, 0.8, n);
            std::vector<double> q = J0, wq(n * n);
            q[0] = 0.0;
            k->inverseNorms(q.data(), wq.data(), n * n);
            EXPECT_EQ(wq[0], 1.0);
            for (int i = 1; i < n * n; ++i)
                EXPECT_EQ(wq[i], q[i] > 0.0 ? 1.0 / std::sqrt(q[i]) : 1.0);
            out.insert(out.end(), ya.begin(), ya.end());
            out.insert(out.end(), c0.begin(), c0.end());
            out.insert(out.end(), c1.begin(), c1.end());
            // Cholesky of M = B'B + I, then L^-1: L L' = M and L^-1 L = I.
            std::vector<double> M(n * n, 0.0), zeros(n, 0.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    for (int t = 0; t < n; ++t)
                        M[i + j * n] += J0[t + i * n] * J0[t + j * n];
                    M[i + j * n] += i == j ? 1.0 : 0.0;
                }
            // L L' gives back the lower triangle of A.
            const auto expectFactorOf = [n](const std::vector<double>& L, const std::vector<double>& A) {
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j <= i; ++j) {
                        double v = 0.0;
                        for (int t = 0; t <= j; ++t)
                            v += L[i + t * n] * L[j + t * n];
                        EXPECT_NEAR(v, A[i + j * n], 1e-12 * n);
                    }
            };
            std::vector<double> L = M;
            double pivot = 0.0;
            ASSERT_EQ(k->choleskyLower(L.data(), n, n, zeros.data(), 0.0, &pivot), -1);
            expectFactorOf(L, M);
            // U = L' inverted in place; the part below the diagonal is kept.
            std::vector<double> X(n * n, 7.0);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i <= j; ++i)
                    X[i + j * n] = L[j + i * n];
            k->invertUpper(X.data(), n, n);
            for (int i = 0; i < n; ++i)
                for (int j = i; j < n; ++j) {
                    double v = 0.0; // (U^-1 U)(i, j)
                    for (int t = i; t <= j; ++t)
                        v += X[i + t * n] * L[j + t * n];
                    EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-12 * n);
                }
            for (int j = 0; j < n; ++j)
                for (int i = j + 1; i < n; ++i)
                    EXPECT_EQ(X[i + j * n], 7.0);
            // Uncoupled variables at the end (zero rows and columns off the
            // diagonal, as the relaxations of the controller's problem): the
            // factor keeps them uncoupled.
            std::vector<double> D = M;
            const int free = n - n / 3;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    if (i != j && (i >= free || j >= free))
                        D[i + j * n] = 0.0;
            std::vector<double> LD = D;
            ASSERT_EQ(k->choleskyLower(LD.data(), n, n, zeros.data(), 0.0, &pivot), -1);
            expectFactorOf(LD, D);
            for (int i = free; i < n; ++i)
                for (int j = 0; j < i; ++j)
                    EXPECT_EQ(LD[i + j * n], 0.0);
            out.insert(out.end(), LD.begin(), LD.end());
            // A singular matrix stops at its first non-positive pivot.
            std::vector<double> S(n * n, 0.0);
            if (n > 1) {
                S[0] = 1.0;
                EXPECT_EQ(k->choleskyLower(S.data(), n, n, zeros.data(), 0.0, &pivot), 1);
                EXPECT_EQ(pivot, 0.0);
            }
            out.insert(out.end(), L.begin(), L.end());
            out.insert(out.end(), X.begin(), X.end());
            outs.push_back(out);
        }
        for (size_t o = 1; o < outs.size(); ++o)
            EXPECT_TRUE(SameBits(outs[0], outs[o])) << "build " << o;
    }
}

// The column-by-column Cholesky factorisation: after each pivot every later
// column takes its update (c = c + (-f) x), rows from the end that are zero
// in the pivot's column left out. Returns the failing column or -1.
int PlainCholesky(std::vector<double>& c, int n)
{
    for (int j = 0; j < n; ++j) {
        double* cj = &c[j + j * n];
        if (!(cj[0] > 0.0))
            return j;
        cj[0] = std::sqrt(cj[0]);
        const double inv = 1.0 / cj[0];
        for (int i = 1; i < n - j; ++i)
            cj[i] *= inv;
        int end = n;
        while (end > j + 1 && cj[end - 1 - j] == 0.0)
            --end;
        for (int k = j + 1; k < end; ++k) {
            const double f = c[k + j * n];
            for (int i = k; i < end && f != 0.0; ++i)
                c[i + k * n] += -f * c[i + j * n];
        }
    }
    return -1;
}

// The row-by-row inverse of an upper triangle (from the last row).
void PlainInvertUpper(std::vector<double>& a, int n)
{
    for (int k = n - 1; k >= 0; --k) {
        const double x = 1.0 / a[k + k * n];
        for (int c = k + 1; c < n; ++c) {
            a[k + c * n] *= x;
            const double f = a[k + c * n];
            for (int i = 0; i < k && f != 0.0; ++i)
                a[i + c * n] += -f * a[i + k * n];
        }
        a[k + k * n] = x;
        for (int i = 0; i < k; ++i)
            a[i + k * n] *= -x;
    }
}

TEST(QpKernels, BlockedCholeskyAndInverseEqualTheColumnByColumnForms)
{
    // Sizes around the blocks of 64 and the tiles of columns, dense, with
    // uncoupled variables at the end (zero rows and columns off the
    // diagonal, as the relaxations of the controller's problem) and with
    // every fifth variable uncoupled (tiles of columns with gaps), which the
    // blocked forms skip. Every element equals the column-by-column form's
    // (the same sums in the same order; only a zero may differ in sign).
    std::mt19937_64 rng(17);
    for (int n : {1, 7, 63, 64, 65, 97, 150, 211}) {
        for (int pattern = 0; pattern < 3; ++pattern) {
            const int coupled = pattern == 1 ? n - n / 3 : n;
            auto isCoupled = [&](int i) { return i < coupled && (pattern < 2 || i % 5 != 3); };
            SCOPED_TRACE("n " + std::to_string(n) + " pattern " + std::to_string(pattern));
            const std::vector<double> B = Random(n * n, rng);
            std::vector<double> M(n * n, 0.0), zeros(n, 0.0);
            for (int j = 0; j < n; ++j)
                for (int i = j; i < n; ++i) {
                    double v = i == j ? 1.0 : 0.0;
                    if (isCoupled(i) && isCoupled(j))
                        for (int t = 0; t < n; ++t)
                            v += B[t + i * n] * B[t + j * n];
                    M[i + j * n] = v;
                    M[j + i * n] = i == j ? v : 7.0; // nothing above the diagonal is read
                }
            std::vector<double> ref = M;
            ASSERT_EQ(PlainCholesky(ref, n), -1);
            // U = L' above the diagonal, 7 below (neither read nor written).
            std::vector<double> refInv(n * n, 7.0);
            for (int j = 0; j < n; ++j)
                for (int i = 0; i <= j; ++i)
                    refInv[i + j * n] = ref[j + i * n];
            std::vector<double> U = refInv;
            PlainInvertUpper(refInv, n);
            for (const QpKernels* k : Builds()) {
                SCOPED_TRACE(k->name);
                std::vector<double> L = M;
                double pivot = 0.0;
                ASSERT_EQ(k->choleskyLower(L.data(), n, n, zeros.data(), 0.0, &pivot), -1);
                EXPECT_TRUE(SameValues(L, ref));
                std::vector<double> X = U;
                k->invertUpper(X.data(), n, n);
                EXPECT_TRUE(SameValues(X, refInv));
            }
        }
    }
    // A pivot that is not positive deep inside a block stops the blocked
    // form at the same column with the same value.
    const int n = 150;
    std::vector<double> S(n * n, 0.0), zeros(n, 0.0);
    for (int i = 0; i < n; ++i)
        S[i + i * n] = i == 101 ? -2.0 : 3.0;
    S[101 + 5 * n] = 0.5;
    for (const QpKernels* k : Builds()) {
        std::vector<double> L = S;
        double pivot = 0.0;
        EXPECT_EQ(k->choleskyLower(L.data(), n, n, zeros.data(), 0.0, &pivot), 101);
        const double f = 0.5 * (1.0 / std::sqrt(3.0));
        EXPECT_EQ(pivot, -2.0 + -f * f);
    }
}

TEST(QpKernels, ProductLowerIsTheOrderedSumOfEveryBuild)
{
    // Each element is the sum over k in order, so every build equals the
    // plain loop bit for bit; above the diagonal nothing is written. The
    // same for the products added onto C.
    std::mt19937_64 rng(13);
    for (int n : {0, 1, 3, 4, 5, 9, 17, 34, 71}) {
        for (int m : {0, 1, 6, 40, 300}) {
            SCOPED_TRACE("n " + std::to_string(n) + " m " + std::to_string(m));
            const long lda = m + 3, ldb = n + 5, ldc = n + 2;
            const std::vector<double> a = Random(n * lda + 1, rng), b = Random(m * ldb + 1, rng);
            std::vector<double> ref(n * ldc + 1, 7.0);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= i; ++j) {
                    double s = 0.0;
                    for (int k = 0; k < m; ++k)
                        s += a[i * lda + k] * b[k * ldb + j];
                    ref[i * ldc + j] = s;
                }
            // Added onto C: each product in turn onto C's element.
            const std::vector<double> c0 = Random(n * ldc + 1, rng);
            std::vector<double> refAdd = c0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j <= i; ++j)
                    for (int k = 0; k < m; ++k)
                        refAdd[i * ldc + j] += a[i * lda + k] * b[k * ldb + j];
            for (const QpKernels* k : Builds()) {
                SCOPED_TRACE(k->name);
                std::vector<double> c(n * ldc + 1, 7.0);
                k->productLower(a.data(), lda, b.data(), ldb, n, m, c.data(), ldc);
                EXPECT_TRUE(SameBits(c, ref));
                std::vector<double> cAdd = c0;
                k->productLowerAdd(a.data(), lda, b.data(), ldb, n, m, cAdd.data(), ldc);
                EXPECT_TRUE(SameBits(cAdd, refAdd));
            }
        }
    }
}

} // namespace
