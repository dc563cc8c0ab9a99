// The last resort of the end check: a point the dual method left short of
// a proof (a flat variable stopped short of a far row, a point that the
// rounding of ill-conditioned factors keeps off the optimum) carried to the
// optimum of the programme as given by a primal active-set method in
// extended precision, so that the end check may judge that point instead.
// Nothing here decides a verdict: the point it comes to is proved on the
// data (KktOnData) or not taken.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QlSolver {

namespace {

using LD = long double;

// Below this share of the terms it sums, a slope or a multiplier counts as
// rounding of the extended precision's arithmetic.
constexpr LD Negligible = 1e-13L;
// A constraint that holds to this share of its own terms is taken into
// the working set at the start.
constexpr LD NearActive = 1e-9L;
// The part of a new normal outside the span of the working set's, relative
// to its length, below which it depends on them.
constexpr LD Dependent = 1e-12L;
// The effort the polishes of a call may spend together, counted in
// operations of extended precision: PolishEffort (N + M) N^2, at least
// PolishEffortFloor. A dense strictly convex solve of the same size costs
// some (N + M) N^2 / 2 operations of double precision, each several times
// cheaper than one of extended precision: this bounds the polish (and so
// the proof) to a small multiple of a solve. The floor (some 0.2 s) is
// what a programme of a few tens of variables in their own units may
// need to be proved at all (N 32, M 52: more than 2e7). The budget is
// shared by the polishes of every point a call finds (up to five):
// controller-sized dynamic programmes (N 168, M 504; N 174, M 624) need
// more than 1e8 for the point that proves them.
constexpr double PolishEffort = 6.0;
constexpr double PolishEffortFloor = 2e8;

// The eigenvalues w and eigenvectors (the columns of V, n x n by columns)
// of the symmetric matrix A (n x n; overwritten): Householder's reduction
// to a tridiagonal matrix, then the QL method with implicit shifts. false
// where an eigenvalue takes more than 60 of its steps.
bool SymmetricEigen(std::vector<LD>& A, int n, std::vector<LD>& w, std::vector<LD>& V)
{
    w.clear();
    V.clear();
    if (n == 0)
        return true;
    auto a = [&](int i, int j) -> LD& { return A[static_cast<size_t>(i) * n + j]; };
    std::vector<LD> d(n), e(n);
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        LD h = 0.0L;
        if (l > 0) {
            LD scale = 0.0L;
            for (int k = 0; k <= l; ++k)
                scale += std::fabs(a(i, k));
            if (scale == 0.0L) {
                e[i] = a(i, l);
            } else {
                for (int k = 0; k <= l; ++k) {
                    a(i, k) /= scale;
                    h += a(i, k) * a(i, k);
                }
                LD f = a(i, l);
                LD g = f >= 0.0L ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a(i, l) = f - g;
                f = 0.0L;
                for (int j = 0; j <= l; ++j) {
                    a(j, i) = a(i, j) / h;
                    g = 0.0L;
                    for (int k = 0; k <= j; ++k)
                        g += a(j, k) * a(i, k);
                    for (int k = j + 1; k <= l; ++k)
                        g += a(k, j) * a(i, k);
                    e[j] = g / h;
                    f += e[j] * a(i, j);
                }
                const LD hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = a(i, j);
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k)
                        a(j, k) -= f * e[k] + g * a(i, k);
                }
            }
        } else {
            e[i] = a(i, l);
        }
        d[i] = h;
    }
    d[0] = 0.0L;
    e[0] = 0.0L;
    for (int i = 0; i < n; ++i) {
        if (d[i] != 0.0L && i > 0)
            for (int j = 0; j < i; ++j) {
                LD g = 0.0L;
                for (int k = 0; k < i; ++k)
                    g += a(i, k) * a(k, j);
                for (int k = 0; k < i; ++k)
                    a(k, j) -= g * a(k, i);
            }
        d[i] = a(i, i);
        a(i, i) = 1.0L;
        for (int j = 0; j < i; ++j)
            a(j, i) = a(i, j) = 0.0L;
    }
    // The QL method with implicit shifts on the tridiagonal (d, e), its
    // rotations gathered in A: a(k, i) is component k of vector i.
    for (int i = 1; i < n; ++i)
        e[i - 1] = e[i];
    e[n - 1] = 0.0L;
    const LD tiny = std::numeric_limits<LD>::epsilon();
    for (int l = 0; l < n; ++l) {
        int iter = 0, m;
        do {
            for (m = l; m < n - 1; ++m) {
                const LD dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) <= tiny * dd)
                    break;
            }
            if (m != l) {
                if (iter++ == 60)
                    return false;
                LD g = (d[l + 1] - d[l]) / (2.0L * e[l]);
                LD r = std::hypot(g, 1.0L);
                g = d[m] - d[l] + e[l] / (g + (g >= 0.0L ? r : -r));
                LD s = 1.0L, c = 1.0L, p = 0.0L;
                int i;
                for (i = m - 1; i >= l; --i) {
                    LD f = s * e[i];
                    const LD b = c * e[i];
                    e[i + 1] = (r = std::hypot(f, g));
                    if (r == 0.0L) {
                        d[i + 1] -= p;
                        e[m] = 0.0L;
                        break;
                    }
                    s = f / r;
                    c = g / r;
                    g = d[i + 1] - p;
                    r = (d[i] - g) * s + 2.0L * c * b;
                    d[i + 1] = g + (p = s * r);
                    g = c * r - b;
                    for (int k = 0; k < n; ++k) {
                        f = a(k, i + 1);
                        a(k, i + 1) = s * a(k, i) + c * f;
                        a(k, i) = c * a(k, i) - s * f;
                    }
                }
                if (r == 0.0L && i >= l)
                    continue;
                d[l] -= p;
                e[l] = g;
                e[m] = 0.0L;
            }
        } while (m != l);
    }
    w = d;
    V.assign(static_cast<size_t>(n) * n, 0.0L);
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
            V[static_cast<size_t>(j) * n + k] = a(k, j);
    return true;
}

// An orthogonal Q (nf x nf) built of Householder reflections, with R upper
// triangular, such that the normals taken in (columns of length nf) are
// Q [R; 0]: a normal is taken in only where its part outside the span of
// those before is not below dependent (Dependent unless set) of its
// length.
struct Factor {
    int nf = 0, k = 0;
    LD dependent = Dependent; // see Add
    std::vector<LD> vs;   // the reflections' vectors (nf each)
    std::vector<LD> beta; // and their factors (reflection: I - beta v v')
    std::vector<LD> R;    // by columns, nf places each

    void Reset(int size)
    {
        nf = size;
        k = 0;
        vs.clear();
        beta.clear();
        R.clear();
    }
    // Q' z, in place.
    void ApplyQt(LD* z) const
    {
        for (int j = 0; j < k; ++j)
            Reflect(j, z);
    }
    // Q z, in place.
    void ApplyQ(LD* z) const
    {
        for (int j = k - 1; j >= 0; --j)
            Reflect(j, z);
    }
    // Whether the normal a (nf places) was taken in.
    bool Add(std::vector<LD> a)
    {
        if (k >= nf)
            return false;
        LD len = 0.0L;
        for (const LD e : a)
            len += e * e;
        len = std::sqrt(len);
        ApplyQt(a.data());
        LD rest = 0.0L;
        for (int i = k; i < nf; ++i)
            rest += a[i] * a[i];
        rest = std::sqrt(rest);
        if (!(rest > dependent * len))
            return false;
        const LD alpha = a[k] > 0.0L ? -rest : rest;
        std::vector<LD> v(nf, 0.0L);
        for (int i = k; i < nf; ++i)
            v[i] = a[i];
        v[k] -= alpha;
        LD vv = 0.0L;
        for (int i = k; i < nf; ++i)
            vv += v[i] * v[i];
        vs.insert(vs.end(), v.begin(), v.end());
        beta.push_back(2.0L / vv);
        for (int i = k + 1; i < nf; ++i)
            a[i] = 0.0L;
        a[k] = alpha;
        R.insert(R.end(), a.begin(), a.end());
        ++k;
        return true;
    }
    LD RAt(int i, int j) const { return R[static_cast<size_t>(j) * nf + i]; }

private:
    void Reflect(int j, LD* z) const
    {
        const LD* v = &vs[static_cast<size_t>(j) * nf];
        LD dot = 0.0L;
        for (int i = j; i < nf; ++i)
            dot += v[i] * z[i];
        const LD f = beta[j] * dot;
        for (int i = j; i < nf; ++i)
            z[i] -= f * v[i];
    }
};

enum class Held { No, Lower, Upper, Fixed };

} // namespace

// The programme is solved in the units Equilibrate finds (x = s y, rows
// times r), in extended precision. The working set holds the equalities,
// the rows and bounds that x meets to NearActive of their terms (as far
// as they are independent). Each step first puts the working rows back
// onto their constraints (the least change of the free variables that
// does it), then moves along the steepest way of descent without
// curvature within the working set, or else to the least point on it
// (Newton's step in the null space of its rows), as far as the first
// constraint outside it allows, which joins it. At the least point on the
// working set, the multipliers follow from the rows' QR factors; one below
// 0 beyond rounding leaves the set, else the point is the optimum, taken
// where it meets every row to EPS of the row's own size. Gives up (false)
// on a way that nothing stops, after 3 (N + M) + 20 steps, or once its
// effort passes PolishEffort (N + M) N^2 operations.
double PolishEffortFor(int n, int m)
{
    return std::max(PolishEffortFloor, PolishEffort * (static_cast<double>(n) + m) * n * n);
}

bool PolishOnData(const DataView& v, double eps, double* x, double* u, double* effortLeft)
{
    const int n = v.n, m = v.m;
    if (n < 1)
        return false;
    std::vector<double> sv(n), rv(m);
    Equilibrate(v, sv.data(), rv.data());
    std::vector<LD> C(static_cast<size_t>(n) * n), d(n), A(static_cast<size_t>(m) * n), b(m), lo(n), hi(n), y(n);
    auto c = [&](int i, int k) -> LD& { return C[static_cast<size_t>(k) * n + i]; };
    auto a = [&](int r, int i) -> LD& { return A[static_cast<size_t>(i) * m + r]; };
    std::vector<Held> held(n, Held::No);
    for (int i = 0; i < n; ++i) {
        const LD s = sv[i];
        d[i] = s * v.d[i];
        for (int k = 0; k < n; ++k)
            c(i, k) = s * CAt(v, i, k) * static_cast<LD>(sv[k]);
        for (int r = 0; r < m; ++r)
            a(r, i) = static_cast<LD>(rv[r]) * AAt(v, r, i) * s;
        lo[i] = v.xl[i] / s;
        hi[i] = v.xu[i] / s;
        if (!std::isfinite(static_cast<double>(x[i])))
            return false;
        y[i] = std::min(std::max(static_cast<LD>(x[i]) / s, lo[i]), hi[i]);
        if (v.xl[i] == v.xu[i]) {
            held[i] = Held::Fixed;
            y[i] = lo[i];
            continue;
        }
        LD size = std::fabs(y[i]);
        if (std::isfinite(static_cast<double>(lo[i])))
            size = std::max(size, std::fabs(lo[i]));
        if (std::isfinite(static_cast<double>(hi[i])))
            size = std::max(size, std::fabs(hi[i]));
        if (y[i] - lo[i] <= NearActive * size) {
            held[i] = Held::Lower;
            y[i] = lo[i];
        } else if (hi[i] - y[i] <= NearActive * size) {
            held[i] = Held::Upper;
            y[i] = hi[i];
        }
    }
    for (int r = 0; r < m; ++r)
        b[r] = static_cast<LD>(rv[r]) * v.b[r];
    const auto slackOf = [&](int r, LD* terms) {
        LD sl = b[r], t = std::fabs(b[r]);
        for (int i = 0; i < n; ++i) {
            const LD e = a(r, i) * y[i];
            sl += e;
            t += std::fabs(e);
        }
        if (terms)
            *terms = t;
        return sl;
    };
    // The working inequalities, those that hold most nearly first (the
    // equalities always come before them).
    std::vector<int> work;
    {
        std::vector<std::pair<LD, int>> near;
        for (int r = v.me; r < m; ++r) {
            LD t;
            const LD sl = slackOf(r, &t);
            if (sl <= NearActive * t)
                near.push_back({t > 0.0L ? sl / t : 0.0L, r});
        }
        std::sort(near.begin(), near.end());
        for (const auto& e : near)
            work.push_back(e.second);
    }
    std::vector<char> inWork(m, 0);
    std::vector<int> rows; // the rows the factors hold, in their order
    std::vector<int> freeVars;
    std::vector<LD> g(n), gt(n), col, z, p(n), lambda;
    Factor qr;
    // The working set the null space's eigenvectors below belong to.
    std::vector<int> lastFree, lastRows;
    std::vector<LD> W, eig, curvTermsOf;
    LD cMax = 0.0L; // the largest |C| over the free variables
    std::vector<std::vector<int>> visited; // the working sets left at a least point on them
    lastFree.push_back(-1);
    int unblocked = 0;
    const int maxSteps = 3 * (n + m) + 20;
    double ownEffort = PolishEffortFor(n, m);
    double& left = effortLeft ? *effortLeft : ownEffort;
    for (int step = 0; step < maxSteps; ++step) {
        // A bounded effort: past it the point stays unproved (IFAIL 2
        // unless another solve proves one).
        if (left <= 0.0)
            return false;
        left -= static_cast<double>(n) * (2 * n + m);
        freeVars.clear();
        for (int i = 0; i < n; ++i)
            if (held[i] == Held::No)
                freeVars.push_back(i);
        const int nf = static_cast<int>(freeVars.size());
        // The working rows' QR factors over the free variables; an
        // inequality that depends on the rows before it leaves the set (it
        // holds with them), an equality sits out this step.
        qr.Reset(nf);
        rows.clear();
        std::vector<int> kept;
        for (int t = 0; t < v.me + static_cast<int>(work.size()); ++t) {
            const int r = t < v.me ? t : work[t - v.me];
            col.assign(nf, 0.0L);
            for (int q = 0; q < nf; ++q)
                col[q] = a(r, freeVars[q]);
            if (!qr.Add(col))
                continue;
            rows.push_back(r);
            if (r >= v.me)
                kept.push_back(r);
        }
        work.swap(kept);
        std::fill(inWork.begin(), inWork.end(), 0);
        for (const int r : rows)
            inWork[r] = 1;
        const int k = qr.k, nz = nf - k;
        left -= static_cast<double>(k) * k * nf;
        // The working rows put back onto their constraints: R' w = -slack,
        // the change Q [w; 0].
        if (k > 0) {
            z.assign(nf, 0.0L);
            bool any = false;
            for (int j = 0; j < k; ++j) {
                LD t = -slackOf(rows[j], nullptr);
                any = any || t != 0.0L;
                for (int i = 0; i < j; ++i)
                    t -= qr.RAt(i, j) * z[i];
                z[j] = t / qr.RAt(j, j);
            }
            if (any) {
                qr.ApplyQ(z.data());
                for (int q = 0; q < nf; ++q)
                    y[freeVars[q]] += z[q];
            }
        }
        // The gradient and the size of its terms.
        for (int i = 0; i < n; ++i) {
            LD t = d[i], at = std::fabs(d[i]);
            for (int j = 0; j < n; ++j) {
                const LD e = c(i, j) * y[j];
                t += e;
                at += std::fabs(e);
            }
            g[i] = t;
            gt[i] = at;
        }
        // The null space of the working rows (Z: Q's last nz columns), the
        // curvature there and its eigenvectors, taken to the free variables
        // (the columns of W, nf places each), each with the size of the
        // terms its curvature sums (worked out where it is needed); kept
        // while the working set stays.
        if (freeVars != lastFree || rows != lastRows) {
            lastFree = freeVars;
            lastRows = rows;
            std::vector<LD> Z(static_cast<size_t>(nf) * nz, 0.0L);
            for (int j = 0; j < nz; ++j) {
                LD* zj = &Z[static_cast<size_t>(j) * nf];
                zj[k + j] = 1.0L;
                qr.ApplyQ(zj);
            }
            // (C over the free variables by its columns that are not 0.)
            std::vector<int> curvedCols;
            for (int q2 = 0; q2 < nf; ++q2)
                for (int q = 0; q < nf; ++q)
                    if (c(freeVars[q], freeVars[q2]) != 0.0L) {
                        curvedCols.push_back(q2);
                        break;
                    }
            const int nc = static_cast<int>(curvedCols.size());
            // The curvature in the null space, Z' C Z = B' C_cc B with B the
            // rows of Z of those columns, lies in the span of B's rows: with
            // the QR factors B' = Q [R; 0] (rank r), Q' Z' C Z Q is 0 but for
            // its leading r x r block S; the eigenvectors of S in Q's first r
            // columns, and Q's others (no curvature), are those of Z' C Z.
            Factor span;
            span.dependent = 1e-15L;
            span.Reset(nz);
            std::vector<LD> Y(static_cast<size_t>(nz) * nc); // Q' B', by columns
            for (int a = 0; a < nc; ++a) {
                LD* ya = Y.data() + static_cast<size_t>(a) * nz;
                for (int j = 0; j < nz; ++j)
                    ya[j] = Z[static_cast<size_t>(j) * nf + curvedCols[a]];
                span.Add(std::vector<LD>(ya, ya + nz));
            }
            for (int a = 0; a < nc; ++a)
                span.ApplyQt(Y.data() + static_cast<size_t>(a) * nz);
            const int r = span.k;
            std::vector<LD> S(static_cast<size_t>(r) * r, 0.0L), CY(static_cast<size_t>(r) * nc, 0.0L), U;
            // CY (r x nc) = Y_r C_cc, then S = CY Y_r'.
            for (int b = 0; b < nc; ++b)
                for (int a = 0; a < nc; ++a) {
                    const LD cab = c(freeVars[curvedCols[a]], freeVars[curvedCols[b]]);
                    if (cab == 0.0L)
                        continue;
                    for (int i = 0; i < r; ++i)
                        CY[static_cast<size_t>(b) * r + i] += Y[static_cast<size_t>(a) * nz + i] * cab;
                }
            for (int j = 0; j < r; ++j)
                for (int i = 0; i <= j; ++i) {
                    LD t = 0.0L;
                    for (int b = 0; b < nc; ++b)
                        t += CY[static_cast<size_t>(b) * r + i] * Y[static_cast<size_t>(b) * nz + j];
                    S[static_cast<size_t>(j) * r + i] = S[static_cast<size_t>(i) * r + j] = t;
                }
            left -= 10.0 * r * r * r + 2.0 * nf * nz * (k + r) + static_cast<double>(nc) * nc * r;
            std::vector<LD> eigS;
            if (!SymmetricEigen(S, r, eigS, U))
                return false;
            eig.assign(nz, 0.0L);
            std::copy(eigS.begin(), eigS.end(), eig.begin());
            // W = Z Q [U 0; 0 I]: each row of Z times Q, then its first r
            // entries times U.
            W.assign(static_cast<size_t>(nf) * nz, 0.0L);
            std::vector<LD> row(nz);
            for (int q = 0; q < nf; ++q) {
                for (int j = 0; j < nz; ++j)
                    row[j] = Z[static_cast<size_t>(j) * nf + q];
                span.ApplyQt(row.data());
                for (int j = 0; j < r; ++j) {
                    LD t = 0.0L;
                    for (int i = 0; i < r; ++i)
                        t += row[i] * U[static_cast<size_t>(j) * r + i];
                    W[static_cast<size_t>(j) * nf + q] = t;
                }
                for (int j = r; j < nz; ++j)
                    W[static_cast<size_t>(j) * nf + q] = row[j];
            }
            curvTermsOf.assign(nz, -1.0L);
            cMax = 0.0L;
            for (const int q2 : curvedCols)
                for (int q = 0; q < nf; ++q)
                    cMax = std::max(cMax, std::fabs(c(freeVars[q], freeVars[q2])));
        }
        LD gAbs = 0.0L;
        for (int q = 0; q < nf; ++q)
            gAbs += std::fabs(g[freeVars[q]]);
        // Each eigenvector's slope, against its terms and what the
        // arithmetic's rounding may leave in it; the way: along those
        // without curvature that descend, else Newton's step along those
        // with.
        std::fill(p.begin(), p.end(), 0.0L);
        bool flat = false, curved = false;
        std::vector<LD> dirFlat(nf, 0.0L), dirCurved(nf, 0.0L);
        const LD noise = 64.0L * std::numeric_limits<LD>::epsilon() * (nf + 1) * gAbs;
        for (int j = 0; j < nz; ++j) {
            const LD* vj = &W[static_cast<size_t>(j) * nf];
            LD slope = 0.0L, terms = 0.0L;
            for (int q = 0; q < nf; ++q) {
                slope += vj[q] * g[freeVars[q]];
                terms += std::fabs(vj[q]) * gt[freeVars[q]];
            }
            if (!(std::fabs(slope) > Negligible * terms + noise))
                continue;
            // Curvature within the rounding of its terms (the data's
            // rounding can give it either sign) counts as none.
            // (|v|'|C||v| <= cMax nf for a unit v: above that much of it
            // the curvature counts whatever its terms.)
            LD& curvTerms = curvTermsOf[j];
            if (curvTerms < 0.0L && eig[j] > static_cast<LD>(RoundingGrowth * MachEps) * cMax * nf)
                curvTerms = cMax * nf;
            if (curvTerms < 0.0L) {
                left -= static_cast<double>(nf) * nf;
                curvTerms = 0.0L;
                for (int q = 0; q < nf; ++q)
                    for (int q2 = 0; q2 < nf; ++q2)
                        curvTerms += std::fabs(vj[q] * c(freeVars[q], freeVars[q2]) * vj[q2]);
            }
            if (eig[j] <= static_cast<LD>(RoundingGrowth * MachEps) * curvTerms) {
                flat = true;
                for (int q = 0; q < nf; ++q)
                    dirFlat[q] -= slope * vj[q];
            } else {
                curved = true;
                for (int q = 0; q < nf; ++q)
                    dirCurved[q] -= slope / eig[j] * vj[q];
            }
        }
        if (flat || (curved && unblocked < 3)) {
            const std::vector<LD>& dir = flat ? dirFlat : dirCurved;
            for (int q = 0; q < nf; ++q)
                p[freeVars[q]] = dir[q];
            // As far as the objective falls along p ...
            LD slope = 0.0L, curv = 0.0L;
            for (int q = 0; q < nf; ++q) {
                const int i = freeVars[q];
                slope += g[i] * p[i];
                LD cp = 0.0L;
                for (int q2 = 0; q2 < nf; ++q2)
                    cp += c(i, freeVars[q2]) * p[freeVars[q2]];
                curv += p[i] * cp;
            }
            if (!(slope < 0.0L))
                return false;
            // (A way without curvature goes on to the constraint that stops
            // it: with none, the programme has no optimum that counts.)
            LD reach = !flat && curv > 0.0L ? -slope / curv : static_cast<LD>(Inf);
            // ... and the first constraint outside the set allows.
            int stopRow = -1, stopVar = -1;
            for (int r = v.me; r < m; ++r) {
                if (inWork[r])
                    continue;
                LD rate = 0.0L, size = 0.0L;
                for (int q = 0; q < nf; ++q) {
                    const LD e = a(r, freeVars[q]) * p[freeVars[q]];
                    rate += e;
                    size += std::fabs(e);
                }
                if (!(rate < -Negligible * size))
                    continue;
                const LD at = std::max(slackOf(r, nullptr), 0.0L) / -rate;
                if (at < reach) {
                    reach = at;
                    stopRow = r;
                    stopVar = -1;
                }
            }
            for (int q = 0; q < nf; ++q) {
                const int i = freeVars[q];
                LD at = static_cast<LD>(Inf);
                if (p[i] < 0.0L && std::isfinite(static_cast<double>(lo[i])))
                    at = std::max(y[i] - lo[i], 0.0L) / -p[i];
                else if (p[i] > 0.0L && std::isfinite(static_cast<double>(hi[i])))
                    at = std::max(hi[i] - y[i], 0.0L) / p[i];
                if (at < reach) {
                    reach = at;
                    stopVar = i;
                    stopRow = -1;
                }
            }
            if (!std::isfinite(static_cast<double>(reach)))
                return false;
            for (int q = 0; q < nf; ++q)
                y[freeVars[q]] += reach * p[freeVars[q]];
            if (stopVar >= 0) {
                const bool lower = p[stopVar] < 0.0L;
                held[stopVar] = lower ? Held::Lower : Held::Upper;
                y[stopVar] = lower ? lo[stopVar] : hi[stopVar];
            } else if (stopRow >= 0) {
                work.push_back(stopRow);
            }
            unblocked = stopVar < 0 && stopRow < 0 ? unblocked + 1 : 0;
            continue;
        }
        // The least point on the working set: the rows' multipliers from
        // R lambda = (Q' g_F)[0, k), the held bounds' from what is left of
        // their components.
        z.assign(nf, 0.0L);
        for (int q = 0; q < nf; ++q)
            z[q] = g[freeVars[q]];
        qr.ApplyQt(z.data());
        lambda.assign(k, 0.0L);
        for (int j = k - 1; j >= 0; --j) {
            LD t = z[j];
            for (int i = j + 1; i < k; ++i)
                t -= qr.RAt(j, i) * lambda[i];
            lambda[j] = t / qr.RAt(j, j);
        }
        std::vector<LD> left(g), leftTerms(gt);
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < n; ++i) {
                const LD e = a(rows[j], i) * lambda[j];
                left[i] -= e;
                leftTerms[i] += std::fabs(e);
            }
        // The multiplier furthest below 0, each against the terms of the
        // components it enters.
        LD worst = -Negligible;
        int dropRow = -1, dropVar = -1;
        for (int j = 0; j < k; ++j) {
            if (rows[j] < v.me)
                continue;
            LD share = 0.0L;
            for (int q = 0; q < nf; ++q) {
                const int i = freeVars[q];
                if (leftTerms[i] > 0.0L)
                    share = std::max(share, std::fabs(a(rows[j], i) * lambda[j]) / leftTerms[i]);
            }
            const LD rel = lambda[j] < 0.0L ? -share : 0.0L;
            if (rel < worst) {
                worst = rel;
                dropRow = j;
                dropVar = -1;
            }
        }
        for (int i = 0; i < n; ++i) {
            if (held[i] != Held::Lower && held[i] != Held::Upper)
                continue;
            const LD mu = held[i] == Held::Lower ? left[i] : -left[i];
            const LD rel = leftTerms[i] > 0.0L ? mu / leftTerms[i] : 0.0L;
            if (rel < worst) {
                worst = rel;
                dropVar = i;
                dropRow = -1;
            }
        }
        unblocked = 0;
        if (dropRow >= 0 || dropVar >= 0) {
            // A working set left once before: the steps go round in a
            // circle (a degenerate vertex), which no step count ends
            // sooner.
            std::vector<int> sig(work);
            std::sort(sig.begin(), sig.end());
            for (int i = 0; i < n; ++i)
                sig.push_back(static_cast<int>(held[i]));
            if (std::find(visited.begin(), visited.end(), sig) != visited.end())
                return false;
            visited.push_back(std::move(sig));
        }
        if (dropRow >= 0) {
            work.erase(std::find(work.begin(), work.end(), rows[dropRow]));
            continue;
        }
        if (dropVar >= 0) {
            held[dropVar] = Held::No;
            continue;
        }
        // The optimum: x and u in the data's units.
        std::vector<double> xn(n), un(m + 2 * static_cast<size_t>(n), 0.0);
        for (int i = 0; i < n; ++i) {
            xn[i] = static_cast<double>(y[i] * static_cast<LD>(sv[i]));
            if (held[i] == Held::Lower)
                xn[i] = v.xl[i];
            else if (held[i] == Held::Upper)
                xn[i] = v.xu[i];
            else if (held[i] == Held::Fixed)
                xn[i] = v.xl[i];
            const double rest = static_cast<double>(left[i] / static_cast<LD>(sv[i]));
            if (held[i] == Held::Lower || (held[i] == Held::Fixed && rest > 0.0))
                un[m + i] = rest;
            else if (held[i] == Held::Upper || (held[i] == Held::Fixed && rest < 0.0))
                un[m + n + i] = -rest;
        }
        for (int j = 0; j < k; ++j)
            un[rows[j]] = static_cast<double>(lambda[j] * static_cast<LD>(rv[rows[j]]));
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(xn[i]) || xn[i] < v.xl[i] || xn[i] > v.xu[i])
                return false;
        // Every row met as the calling convention holds one that is not
        // active, to EPS of its own size (a point far out must not pass a
        // row that the constraints' rounding there hides).
        for (int r = 0; r < m; ++r) {
            LD sl = v.b[r], t = std::fabs(v.b[r]), len = 0.0L;
            for (int i = 0; i < n; ++i) {
                const LD e = static_cast<LD>(AAt(v, r, i)) * xn[i];
                sl += e;
                t += std::fabs(e);
                len = std::max(len, static_cast<LD>(std::fabs(AAt(v, r, i))));
            }
            const LD miss = r < v.me ? std::fabs(sl) : -sl;
            if (miss > static_cast<LD>(eps) * std::max(t, len))
                return false;
        }
        for (const double e : un)
            if (!std::isfinite(e))
                return false;
        std::copy(xn.begin(), xn.end(), x);
        std::copy(un.begin(), un.end(), u);
        return true;
    }
    return false;
}

} // namespace QlSolver
