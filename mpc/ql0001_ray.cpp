// Whether a programme the solver would report solved is unbounded
// instead: its point far out on a ray along which the objective falls
// without end, or a direction of descent in C's null space that no row
// nor bound stops, wherever the point lies.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace QlSolver {

namespace {

// Whether the objective falls without end along r (r(i) its components,
// |r| = 1 in the largest): no curvature (r'Cr within curveTol of
// |r|'|C||r|), the slope without that curvature, (d + C x_fixed)'r, below
// -1e-9 of its terms, and no row or bound stops it (A_j r >= 0 on the
// inequalities and = 0 on the equalities, r_i >= 0 where XL is finite and
// <= 0 where XU is, each to 1e-12 of the row's length or of |r|; 0 for a
// variable XL = XU fixes). With rowsByTerms a row is held to 1e-12 of the
// smaller of its length and its terms along r, sum |a_ji r_i|: a length
// whose largest element sits on a variable r barely moves is larger than
// the row's whole product with r, and would let r break the row outright.
template <class R>
bool DescendsAlong(const DataView& v, const R& r, double curveTol, bool rowsByTerms = false)
{
    const int n = v.n, m = v.m;
    constexpr double RayTol = 1e-12, SlopeTol = 1e-9;
    for (int i = 0; i < n; ++i) {
        const double ri = r(i);
        if ((ri < -RayTol && Finite(v.xl[i])) || (ri > RayTol && Finite(v.xu[i])))
            return false;
    }
    for (int j = 0; j < m; ++j) {
        double ar = 0.0, len = 0.0, terms = 0.0;
        for (int i = 0; i < n; ++i) {
            const double e = AAt(v, j, i);
            ar += e * r(i);
            len = std::max(len, std::fabs(e));
            terms += std::fabs(e * r(i));
        }
        if (rowsByTerms)
            len = std::min(len, terms);
        if (j < v.me ? std::fabs(ar) > RayTol * len : ar < -RayTol * len)
            return false;
    }
    double q = 0.0, qt = 0.0, slope = 0.0, terms = 0.0;
    for (int i = 0; i < n; ++i) {
        const double ri = r(i);
        if (ri == 0.0)
            continue;
        double ci = 0.0, ca = 0.0, g = v.d[i], gt = std::fabs(v.d[i]);
        for (int k = 0; k < n; ++k) {
            const double e = CAt(v, i, k);
            ci += e * r(k);
            ca += std::fabs(e * r(k));
            if (v.xl[k] == v.xu[k]) {
                g += e * v.xl[k];
                gt += std::fabs(e * v.xl[k]);
            }
        }
        q += ri * ci;
        qt += std::fabs(ri) * ca;
        slope += g * ri;
        terms += gt * std::fabs(ri);
    }
    return std::fabs(q) <= curveTol * qt && slope < -SlopeTol * terms;
}

// Whether x lies far along a ray on which the objective falls without
// end: r = x / max|x_i| over the free variables (0 for those XL = XU
// fixes) passes DescendsAlong with its curvature within 1e-12 of its
// terms (the rounding of the data, which may hold X at a point ever so
// far out). Costs one product with C and one with A; allocates nothing.
bool FallsAlongRay(const DataView& v, const double* x)
{
    double xMax = 0.0;
    for (int i = 0; i < v.n; ++i)
        if (v.xl[i] != v.xu[i])
            xMax = std::max(xMax, std::fabs(x[i]));
    if (!(xMax > 0.0) || !Finite(xMax))
        return false;
    return DescendsAlong(v, [&](int i) { return v.xl[i] == v.xu[i] ? 0.0 : x[i] / xMax; }, 1e-12);
}

// The curvature, relative to C's diagonal, below which a direction counts
// as one without any (C's rounding), for the search of DescentRay.
constexpr double NullPivot = 1e-13;
// What of a row's terms along the null space is taken for its rounding.
constexpr double RowRounding = 1e-12;

} // namespace

// Whether the programme has a direction of descent that the rows and
// bounds keep, wherever the point lies (an unbounded programme whose
// point the dual method stopped at a moderate |x|, held there by C's
// rounding or the tie-break). Such a direction r moves only variables
// with an infinite bound (r_i = 0 where both are finite) and lies in C's
// null space. That space, over those variables U, comes from a pivoted
// Cholesky factorisation of C_UU scaled to a unit diagonal, stopped at
// pivots below NullPivot: y = Z w, Z = [-L11^-T L21'; I]. The steepest
// direction the rows and bounds keep in it is the projection of -d onto
// their cone, min 1/2 |Z w|^2 + d'Z w over A_U Z w >= 0 (= 0 on the
// equalities) and the bounds' signs: a small strictly convex QP (Z'Z >=
// I), solved by the dual method. A direction it finds is then held to
// DescendsAlong on the data. Costs nothing where every free variable has
// two finite bounds (the controller's layouts); otherwise O(|U|^3) for the
// factorisation and, only where C_UU is singular, one solve of the null
// space's dimension, two where the first one's direction misses the test.
// Those solves are the dual method's alone, not calls of ql0001: the
// search only decides whether the call's answer is IFAIL 4 rather than the
// one it has (a proved point, or IFAIL 2 before the polish is spent), so
// it never pays for the proof of its own point (the solves in other units,
// the polish). Where the first solve does not end IFAIL 0 (a cone of many
// rows through 0 is as degenerate as a programme gets), or neither
// direction passes the test, no ray is found and the call goes on as it
// would without the search.
bool DescentRay(const DataView& v)
{
    const int n = v.n, m = v.m;
    std::vector<int> U;
    for (int i = 0; i < n; ++i)
        if (v.xl[i] != v.xu[i] && (!Finite(v.xl[i]) || !Finite(v.xu[i])))
            U.push_back(i);
    const int k = static_cast<int>(U.size());
    if (k == 0)
        return false;
    // S = T C_UU T, unit diagonal (T = diag(C_ii^-1/2), 1 where C_ii = 0).
    std::vector<double> t(k), S(static_cast<size_t>(k) * k);
    for (int a = 0; a < k; ++a) {
        const double cii = CAt(v, U[a], U[a]);
        t[a] = cii > 0.0 ? 1.0 / std::sqrt(cii) : 1.0;
    }
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b)
            S[a + static_cast<size_t>(b) * k] = t[a] * t[b] * CAt(v, U[a], U[b]);
    // Pivoted Cholesky in place (lower triangle), perm the pivot order.
    std::vector<int> perm(k);
    for (int a = 0; a < k; ++a)
        perm[a] = a;
    const auto at = [&](int a, int b) -> double& { return S[a + static_cast<size_t>(b) * k]; };
    int rank = 0;
    for (; rank < k; ++rank) {
        int p = rank;
        for (int a = rank + 1; a < k; ++a)
            if (at(a, a) > at(p, p))
                p = a;
        if (!(at(p, p) > NullPivot))
            break;
        if (p != rank) {
            // Swap rows and columns p and rank of the symmetric matrix.
            for (int b = 0; b < k; ++b)
                std::swap(at(p, b), at(rank, b));
            for (int a = 0; a < k; ++a)
                std::swap(at(a, p), at(a, rank));
            std::swap(perm[p], perm[rank]);
        }
        const double piv = std::sqrt(at(rank, rank));
        at(rank, rank) = piv;
        for (int a = rank + 1; a < k; ++a)
            at(a, rank) /= piv;
        for (int b = rank + 1; b < k; ++b)
            for (int a = b; a < k; ++a) {
                at(a, b) -= at(a, rank) * at(b, rank);
                at(b, a) = at(a, b);
            }
    }
    const int q = k - rank;
    if (q == 0 || !Finite(S[0]))
        return false;
    // Z (k x q) in U's order: column j is 1 at the (rank + j)-th pivot and
    // -L11^-T L21' e_j over the first rank.
    std::vector<double> Z(static_cast<size_t>(k) * q, 0.0), z(rank);
    for (int j = 0; j < q; ++j) {
        for (int a = rank - 1; a >= 0; --a) {
            double s = -at(rank + j, a);
            for (int b = a + 1; b < rank; ++b)
                s -= at(b, a) * z[b];
            z[a] = s / at(a, a);
        }
        for (int a = 0; a < rank; ++a)
            Z[perm[a] + static_cast<size_t>(j) * k] = z[a];
        Z[perm[rank + j] + static_cast<size_t>(j) * k] = 1.0;
    }
    if (!AllFinite(Z.data(), k * q))
        return false;
    // The QP in w: rows A_U T Z w (each scaled to a largest element 1), then
    // the bounds' signs.
    std::vector<double> rowsW;
    int me2 = 0;
    const auto addRow = [&](const std::vector<double>& row) {
        double big = 0.0;
        for (const double e : row)
            big = std::max(big, std::fabs(e));
        if (!(big > 0.0))
            return;
        for (const double e : row)
            rowsW.push_back(e / big);
    };
    std::vector<double> row(q);
    for (int pass = 0; pass < 2; ++pass)
        for (int j = pass == 0 ? 0 : v.me; j < (pass == 0 ? v.me : m); ++j) {
            for (int c = 0; c < q; ++c) {
                double s = 0.0, terms = 0.0;
                for (int a = 0; a < k; ++a) {
                    const double e = AAt(v, j, U[a]) * t[a] * Z[a + static_cast<size_t>(c) * k];
                    s += e;
                    terms += std::fabs(e);
                }
                // (Nothing but rounding: the row does not turn with w.)
                row[c] = std::fabs(s) <= RowRounding * terms ? 0.0 : s;
            }
            const size_t before = rowsW.size();
            addRow(row);
            if (pass == 0 && rowsW.size() != before)
                ++me2;
        }
    for (int a = 0; a < k; ++a)
        for (const int side : {1, -1}) {
            if (!Finite(side > 0 ? v.xl[U[a]] : v.xu[U[a]]))
                continue;
            for (int c = 0; c < q; ++c)
                row[c] = side * Z[a + static_cast<size_t>(c) * k];
            addRow(row);
        }
    const int m2 = static_cast<int>(rowsW.size()) / q, mmax2 = std::max(m2, 1), n2 = q, mnn2 = m2 + 2 * q;
    // By columns, as the solver takes them.
    std::vector<double> a2(static_cast<size_t>(mmax2) * q, 0.0), b2(mmax2, 0.0), c2(static_cast<size_t>(q) * q),
        d2(q), xl2(q, -Inf), xu2(q, Inf), u2(mnn2);
    for (int j = 0; j < m2; ++j)
        for (int c = 0; c < q; ++c)
            a2[j + static_cast<size_t>(c) * mmax2] = rowsW[static_cast<size_t>(j) * q + c];
    for (int c = 0; c < q; ++c) {
        double g = 0.0;
        for (int a = 0; a < k; ++a)
            g += Z[a + static_cast<size_t>(c) * k] * t[a] * v.d[U[a]];
        d2[c] = g;
        for (int c2i = 0; c2i < q; ++c2i) {
            double s = 0.0;
            for (int a = 0; a < k; ++a)
                s += Z[a + static_cast<size_t>(c) * k] * Z[a + static_cast<size_t>(c2i) * k];
            c2[c + static_cast<size_t>(c2i) * q] = s;
        }
    }
    // (d seen from the fixed variables through C: C's null space makes
    // it nothing along r.)
    // One solve of the programme in w with the linear term lin: its IFAIL
    // (-1 where w is not finite), its point in w. (c2 is kept: the solve
    // factorises a copy in place.)
    const int lwar2 = 3 * q * q / 2 + 10 * q + m2 + mmax2 + 1, liwar2 = q;
    const auto solve = [&](const std::vector<double>& lin, std::vector<double>& w) {
        std::vector<double> cw(c2), war2(lwar2);
        std::vector<int> iwar2(liwar2, 0);
        iwar2[0] = 1;
        const double eps2 = 1e-13;
        int ifail2 = 0, iter2 = 0;
        const double* diag2 = nullptr;
        SolveOnce(&m2, &me2, &mmax2, &n2, &n2, &mnn2, cw.data(), lin.data(), a2.data(), b2.data(), xl2.data(),
                  xu2.data(), w.data(), u2.data(), &ifail2, war2.data(), &lwar2, iwar2.data(), &liwar2, &eps2,
                  &iter2, nullptr, &diag2, nullptr, nullptr, nullptr, nullptr, nullptr);
        return AllFinite(w.data(), q) ? ifail2 : -1;
    };
    // Whether r = T Z w, scaled to a largest |r_i| of 1, passes
    // DescendsAlong on the data.
    std::vector<double> r(n);
    const auto descends = [&](const std::vector<double>& w, bool rowsByTerms) {
        std::fill(r.begin(), r.end(), 0.0);
        double rMax = 0.0;
        for (int a = 0; a < k; ++a) {
            double s = 0.0;
            for (int c = 0; c < q; ++c)
                s += Z[a + static_cast<size_t>(c) * k] * w[c];
            r[U[a]] = t[a] * s;
            rMax = std::max(rMax, std::fabs(r[U[a]]));
        }
        if (!(rMax > 0.0) || !Finite(rMax))
            return false;
        for (double& e : r)
            e /= rMax;
        return DescendsAlong(v, [&](int i) { return r[i]; }, 1e-12, rowsByTerms);
    };
    std::vector<double> w(q);
    if (solve(d2, w) != 0)
        return false;
    // This first direction is held to the rows' lengths only. The solve
    // rounds each row's product with r to about 1e-16 of the row's length,
    // so a true ray that barely moves a row's variables (its terms along r
    // 1e-8 of its length) misses the row by some 1e-11 of those terms;
    // held to its terms, such a ray would be turned away and the call end
    // IFAIL 0 on a programme whose objective falls without end.
    if (descends(w, false))
        return true;
    // The dual method holds a row to EPS max(1, |w|) of its length and
    // lets one that depends on the active ones miss: where its point is
    // small (a slope small beside d) or the cone has many rows through 0,
    // that point's direction may miss a row of the cone by more than
    // DescendsAlong allows. So once more: the point of the cone nearest to
    // that one scaled to a largest |w_c| of 1, in Z'Z's measure (the linear
    // term -Z'Z w / max|w_c|, whose unconstrained least point it is). The
    // test on the data judges that direction too, also where this solve
    // ends IFAIL 2, each row by its terms along the direction as well as
    // its length: on a programme whose columns lie far apart in scale this
    // projection may meet a row only where the row's largest element sits
    // on a variable the direction barely moves, and break it along the
    // rest.
    double wMax = 0.0;
    for (const double e : w)
        wMax = std::max(wMax, std::fabs(e));
    if (!(wMax > 0.0))
        return false;
    std::vector<double> lin(q);
    for (int c = 0; c < q; ++c) {
        double s = 0.0;
        for (int c2i = 0; c2i < q; ++c2i)
            s += c2[c + static_cast<size_t>(c2i) * q] * (w[c2i] / wMax);
        lin[c] = -s;
    }
    const int again = solve(lin, w);
    return (again == 0 || again == 2) && descends(w, true);
}

// Whether a point the solver would report proved ends IFAIL 4 instead: x
// far out on a ray (FallsAlongRay), or the programme with a direction of
// descent that nothing stops (DescentRay).
bool EndsOnRay(const DataView& v, const double* x) { return FallsAlongRay(v, x) || DescentRay(v); }

} // namespace QlSolver
