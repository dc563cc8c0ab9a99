// The programme solved again in other units: equilibrated (powers of two
// for the variables and the rows, or each variable with curvature in the
// unit where it is 1), or in the data's own units at another EPS, its
// answer taken back to the data's units; and the tests that decide
// whether a call solves in equilibrated units first.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QlSolver {

namespace {

// How far apart the free variables' own sizes (the larger |bound| of
// each, where it has a finite one) may lie, as a ratio, before the
// programme is solved in equilibrated units first.
constexpr double UnitsApart = 1e2;

// How far apart the free variables' curvatures (C(i,i) > 0) may lie, as a
// ratio, before the programme is solved in equilibrated units first: past
// it the smallest is lost in the rounding of the largest's factor (a
// dynamic layout with each input in its own unit).
constexpr double CurvaturesApart = 1e14;

} // namespace

// The programme again in the units Equilibrate finds (x = s y, rows
// times r), its answer taken back to the data's units. Returns
// IFAIL of that solve; its point and multipliers in the data's units go
// to xs and us (M + 2N), its active list to iwar2 (N). byCurvature: the
// variables with curvature in the unit where it is 1 (for curvatures
// that lie orders apart; Equilibrate); lastIsEps: the last diagonal
// element of C is the EPS put in for a zero.
// This is the one place the solver allocates: a first solve whose point
// fails the check is rare.
// With equilibrate false the units are the data's own (s = r = 1): a
// solve from the data again, at another EPS.
int SolveEquilibrated(const DataView& v, bool byCurvature, bool lastIsEps, const double* eps, std::vector<double>& xs,
                      std::vector<double>& us, std::vector<int>& iwar2, int* iter, bool equilibrate)
{
    const int M = v.m, N = v.n, MMAX = std::max(M, 1), MNN = M + 2 * N;
    std::vector<double> s(N, 1.0), r(M, 1.0);
    if (equilibrate)
        Equilibrate(v, s.data(), r.data(), byCurvature, lastIsEps);
    std::vector<double> c2(static_cast<size_t>(N) * N), d2(N), a2(static_cast<size_t>(MMAX) * N), b2(M), xl2(N), xu2(N);
    for (int j = 0; j < N; ++j) {
        // C whole, both triangles: the factorisation reads the lower one
        // first, the rest of the solver the upper.
        for (int i = 0; i < j; ++i)
            c2[i + static_cast<size_t>(j) * N] = c2[j + static_cast<size_t>(i) * N]
                = s[i] * v.c[i + static_cast<long>(j) * v.ldc] * s[j];
        c2[j + static_cast<size_t>(j) * N] = s[j] * v.diag[j] * s[j];
        d2[j] = s[j] * v.d[j];
        for (int k = 0; k < M; ++k)
            a2[k + static_cast<size_t>(j) * MMAX] = r[k] * v.a[k + static_cast<long>(j) * v.lda] * s[j];
        xl2[j] = v.xl[j] / s[j];
        xu2[j] = v.xu[j] / s[j];
    }
    for (int k = 0; k < M; ++k)
        b2[k] = r[k] * v.b[k];
    const int lwar = 3 * N * N / 2 + 10 * N + M + MMAX + 1, liwar = N;
    std::vector<double> war(lwar), y(N), u2(MNN);
    iwar2.assign(N, 1);
    int ifail = 0, it = 0;
    const double* diag0 = nullptr;
    SolveOnce(&M, &v.me, &MMAX, &N, &N, &MNN, c2.data(), d2.data(), a2.data(), b2.data(), xl2.data(), xu2.data(),
              y.data(), u2.data(), &ifail, war.data(), &lwar, iwar2.data(), &liwar, eps, &it, nullptr, &diag0,
              nullptr, nullptr, nullptr, nullptr, nullptr);
    *iter += it;
    xs.resize(N);
    us.assign(MNN, 0.0);
    for (int i = 0; i < N; ++i) {
        xs[i] = s[i] * y[i];
        us[M + i] = u2[M + i] / s[i];
        us[M + N + i] = u2[M + N + i] / s[i];
    }
    for (int k = 0; k < M; ++k)
        us[k] = r[k] * u2[k];
    return ifail;
}

// Whether the free variables' curvatures (C(i,i) > 0, C with leading
// dimension ldc) lie more than CurvaturesApart apart.
bool CurvaturesFarApart(int n, const double* c, long ldc, const double* xl, const double* xu)
{
    double least = Inf, most = 0.0;
    for (int i = 0; i < n; ++i) {
        const double ci = c[i + i * ldc];
        if (xl[i] < xu[i] && ci > 0.0 && Finite(ci)) {
            least = std::min(least, ci);
            most = std::max(most, ci);
        }
    }
    return most > CurvaturesApart * least;
}

// Whether the call is one the solver factorises C for, with usable
// dimensions and work space, that either has a free variable without
// curvature (C(i,i) = 0: the tie-break will take part) and free
// variables whose own sizes lie more than UnitsApart apart, or free
// variables whose curvatures lie more than CurvaturesApart apart
// (curvaturesApart, CurvaturesFarApart).
bool UnitsFarApart(int m, int me, int mmax, int n, int nmax, int mnn, const double* c, const double* xl,
                   const double* xu, int lwar, const int* iwar, int liwar, bool curvaturesApart)
{
    if (n < 1 || m < 0 || me < 0 || me > m || mmax < std::max(m, 1) || nmax < n || mnn < m + 2 * n || liwar < n
        || lwar < 3L * nmax * nmax / 2 + 10L * nmax + m + mmax + 1 || iwar[0] == 0)
        return false;
    if (curvaturesApart)
        return true;
    bool flat = false;
    for (int i = 0; i < n && !flat; ++i)
        flat = c[i + static_cast<long>(i) * nmax] == 0.0 && xl[i] < xu[i];
    if (!flat)
        return false;
    double least = Inf, most = 0.0;
    for (int i = 0; i < n; ++i) {
        if (!(xl[i] < xu[i]))
            continue;
        double size = 0.0;
        if (Finite(xl[i]))
            size = std::fabs(xl[i]);
        if (Finite(xu[i]))
            size = std::max(size, std::fabs(xu[i]));
        if (size > 0.0) {
            least = std::min(least, size);
            most = std::max(most, size);
        }
    }
    return most > UnitsApart * least;
}

} // namespace QlSolver
