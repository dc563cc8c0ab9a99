// The dense QP solver's last word on a point: the optimality conditions
// checked on the data as given, by measures that do not change when a
// variable, a row or the objective is scaled, and a second solve of the
// programme in equilibrated units when the first one's point fails them.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace QlSolver {

namespace {

// Element (i, j) of the objective matrix from its strict upper triangle
// (as given) and its diagonal (diag).
inline double CAt(const DataView& v, int i, int j)
{
    if (i == j)
        return v.diag[i];
    return i < j ? v.c[i + static_cast<long>(j) * v.ldc] : v.c[j + static_cast<long>(i) * v.ldc];
}

inline double AAt(const DataView& v, int r, int i) { return v.a[r + static_cast<long>(i) * v.lda]; }

// A variable's own size for its bounds: the largest of |x| and its finite
// bounds (scales with the variable's unit, unlike max(1, |x|)).
double BoundScale(const DataView& v, int i, double xi)
{
    double s = std::fabs(xi);
    if (std::isfinite(v.xl[i]))
        s = std::max(s, std::fabs(v.xl[i]));
    if (std::isfinite(v.xu[i]))
        s = std::max(s, std::fabs(v.xu[i]));
    return s;
}
} // namespace

// Primal residuals, complementarity and the dual residual of (x, u) on the
// data, each against the terms it sums:
// - row r: its slack A_r x + B_r against |B_r| + sum |A_ri x_i|, bound
//   i: its miss against the variable's own size (BoundScale); each met
//   within EPS (at most KktTol) of that, or within EPS as the calling
//   convention measures it (EPS = 0 asks for exactness);
// - a multiplier of an inequality or bound may be other than 0 only where
//   its constraint holds to KktTol of those terms;
// - component i of Cx + d - sum u_r A_r - ul + uu against
//   sum_k |C_ik x_k| + |d_i| + sum_r |u_r A_ri| + |ul_i| + |uu_i|; a
//   multiplier below 0 counts in full as a miss.
// Every term scales with the variable, row or objective it belongs to, so
// the verdict is the same in any units. Variables that XL = XU fixes take
// what their component leaves.
bool KktOnData(const DataView& v, const double* x, const double* u, double eps, bool rowsMet, double* scratch,
               double* cx, KktMeasure* out)
{
    KktMeasure km;
    const int n = v.n, m = v.m;
    const double tolP = std::min(KktTol, eps);
    bool primalOk = true;
    double xMax = 1.0;
    for (int i = 0; i < n; ++i)
        xMax = std::max(xMax, std::fabs(x[i]));
    // Slacks and their terms column by column (A by columns), over the
    // variables away from 0.
    // With rowsMet (the dual method's sweeps found every row met to EPS)
    // only the rows with a multiplier are looked at, one by one.
    double* slack = scratch;
    double* terms = scratch + m;
    for (int r = 0; r < m; ++r) {
        slack[r] = v.b[r];
        terms[r] = std::fabs(v.b[r]);
        if (rowsMet && u[r] != 0.0)
            for (int i = 0; i < n; ++i) {
                const double ax = AAt(v, r, i) * x[i];
                slack[r] += ax;
                terms[r] += std::fabs(ax);
            }
    }
    for (int i = 0; i < n && !rowsMet; ++i) {
        if (x[i] == 0.0)
            continue;
        const double* ai = v.a + static_cast<long>(i) * v.lda;
        for (int r = 0; r < m; ++r) {
            const double ax = ai[r] * x[i];
            slack[r] += ax;
            terms[r] += std::fabs(ax);
        }
    }
    double gap = 0.0; // sum of |multiplier| x slack over the inequalities and bounds
    for (int r = 0; r < m; ++r) {
        if (rowsMet && u[r] == 0.0)
            continue;
        const double s = slack[r], t = terms[r];
        const double miss = r < v.me ? std::fabs(s) : std::max(-s, 0.0);
        const double rel = t > 0.0 ? miss / t : (miss > 0.0 ? Inf : 0.0);
        km.primal = std::max(km.primal, rel);
        if (!(rel <= tolP)) {
            // The calling convention's measure: distance to the row.
            double len = 0.0;
            for (int i = 0; i < n; ++i)
                len = std::max(len, std::fabs(AAt(v, r, i)));
            primalOk = primalOk && len > 0.0 && miss <= eps * len * xMax;
        }
        if (r >= v.me && u[r] != 0.0) {
            const double cs = t > 0.0 ? std::max(s, 0.0) / t : (s > 0.0 ? Inf : 0.0);
            gap += std::fabs(u[r]) * std::max(s, 0.0);
            km.complementarity = std::max(km.complementarity, cs);
        }
    }
    for (int i = 0; i < n; ++i) {
        const double bs = BoundScale(v, i, x[i]);
        const double lo = std::isfinite(v.xl[i]) ? v.xl[i] - x[i] : 0.0;
        const double hi = std::isfinite(v.xu[i]) ? x[i] - v.xu[i] : 0.0;
        const double miss = std::max({lo, hi, 0.0});
        const double rel = bs > 0.0 ? miss / bs : (miss > 0.0 ? Inf : 0.0);
        km.primal = std::max(km.primal, rel);
        primalOk = primalOk && (miss <= eps * xMax || rel <= tolP);
        if (v.xl[i] == v.xu[i])
            continue;
        const double ul = u[m + i], uu = u[m + n + i];
        if (ul != 0.0) {
            km.complementarity = std::max(km.complementarity, bs > 0.0 ? std::max(-lo, 0.0) / bs : 0.0);
            gap += std::fabs(ul) * std::max(-lo, 0.0);
        }
        if (uu != 0.0) {
            km.complementarity = std::max(km.complementarity, bs > 0.0 ? std::max(-hi, 0.0) / bs : 0.0);
            gap += std::fabs(uu) * std::max(-hi, 0.0);
        }
    }
    // Component i's residual against its own terms, or, where those are
    // as small as its rounding (a variable at 0 or nearly so), what the
    // residual is worth over the variable's size (|r_i x_i|) against the
    // objective's own terms at x, sum_i |x_i| (|d_i| + sum_k |C_ik x_k|).
    // The multipliers' terms are left out there: large multipliers that
    // cancel must not let a residual through. A residual worth more than
    // MaterialShare of those terms fails whatever its own terms.
    // (Two passes: the objective's terms first, then the residuals.)
    // With room for them (cx: 2n places), C x and |C||x| in one pass over
    // C's upper triangle by columns.
    if (cx) {
        for (int i = 0; i < n; ++i) {
            cx[i] = v.d[i] + v.diag[i] * x[i];
            cx[n + i] = std::fabs(v.d[i]) + std::fabs(v.diag[i] * x[i]);
        }
        for (int j = 1; j < n; ++j) {
            const double* cj = v.c + static_cast<long>(j) * v.ldc;
            const double xj = x[j];
            double sum = 0.0, abs = 0.0;
            for (int i = 0; i < j; ++i) {
                const double e = cj[i];
                sum += e * x[i];
                abs += std::fabs(e * x[i]);
                cx[i] += e * xj;
                cx[n + i] += std::fabs(e * xj);
            }
            cx[j] += sum;
            cx[n + j] += abs;
        }
    }
    auto objectiveTerms = [&](int i, double* g) {
        if (cx) {
            *g = cx[i];
            return cx[n + i];
        }
        double sum = v.d[i], t = std::fabs(v.d[i]);
        for (int k = 0; k < n; ++k) {
            const double e = CAt(v, i, k) * x[k];
            sum += e;
            t += std::fabs(e);
        }
        *g = sum;
        return t;
    };
    double whole = 0.0;
    for (int i = 0; i < n; ++i) {
        double g;
        if (x[i] != 0.0)
            whole += std::fabs(x[i]) * objectiveTerms(i, &g);
    }
    // The rows with a multiplier, listed in scratch (free again).
    int withU = 0;
    for (int r = 0; r < m; ++r)
        if (u[r] != 0.0)
            scratch[withU++] = r;
    for (int i = 0; i < n; ++i) {
        if (v.xl[i] == v.xu[i])
            continue;
        double g;
        double t = objectiveTerms(i, &g), neg = 0.0;
        const double* ai = v.a + static_cast<long>(i) * v.lda;
        for (int k = 0; k < withU; ++k) {
            const int r = static_cast<int>(scratch[k]);
            const double au = ai[r] * u[r];
            g -= au;
            t += std::fabs(au);
            if (r >= v.me && u[r] < 0.0)
                neg += std::fabs(au);
        }
        const double ul = u[m + i], uu = u[m + n + i];
        g += uu - ul;
        t += std::fabs(ul) + std::fabs(uu);
        neg += std::max(-ul, 0.0) + std::max(-uu, 0.0);
        const double miss = std::fabs(g) + neg;
        double rel = t > 0.0 ? miss / t : (miss > 0.0 ? Inf : 0.0);
        const double worth = whole > 0.0 ? miss * std::fabs(x[i]) / whole : 0.0;
        if (worth > MaterialShare)
            rel = std::max(rel, worth);
        else if (rel > KktTol && whole > 0.0)
            rel = std::min(rel, worth);
        km.dual = std::max(km.dual, rel);
    }
    // The gap the multipliers leave (the objective's distance from the
    // dual bound, but for the residuals) against the objective's terms.
    if (gap > 0.0)
        km.complementarity = std::max(km.complementarity, whole > 0.0 ? gap / whole : Inf);
    km.primalOk = primalOk;
    if (out)
        *out = km;
    return primalOk && km.complementarity <= KktTol && km.dual <= KktTol;
}

// What the multipliers prove about x: for a convex programme and any
// feasible x', f(x') - f(x) >= -(sum of u times the slacks at x) -
// sum_i r_i (x_i - x'_i), with r the dual residual once multipliers below
// 0 are taken as 0; each term at most r_i times the distance from x_i to
// the bound on the side r_i points away from. With every free variable between finite bounds that
// gives f(x) - f* <= the returned bound (Inf where a variable with a
// residual is unbounded). *spread receives the objective's own size over
// the bounds, sum_i |d_i| w_i + sum_ik |C_ik| w_i w_k / 2 (w the widths;
// Inf where a width is): both scale with the objective and neither with a
// variable's or a row's unit. u may be null: no multipliers (the bound
// is then what the gradient C x + d alone gives).
namespace {
// Bounds this far apart stand for none (the controller marks a missing
// limit with 1e10).
constexpr double FarWidth = 1e9;
} // namespace

double GapBound(const DataView& v, const double* x, const double* u, double* spread)
{
    const int n = v.n, m = v.m;
    std::vector<double> r(n), w(n);
    for (int i = 0; i < n; ++i) {
        w[i] = v.xl[i] == v.xu[i] ? 0.0 : v.xu[i] - v.xl[i];
        double g = v.d[i];
        for (int k = 0; k < n; ++k)
            g += CAt(v, i, k) * x[k];
        r[i] = g;
    }
    double bound = 0.0;
    for (int j = 0; j < m; ++j) {
        double s = v.b[j];
        for (int i = 0; i < n; ++i)
            s += AAt(v, j, i) * x[i];
        const double uj = !u ? 0.0 : j < v.me ? u[j] : std::max(u[j], 0.0);
        if (uj == 0.0)
            continue;
        bound += j < v.me ? std::fabs(uj * s) : uj * std::max(s, 0.0);
        for (int i = 0; i < n; ++i)
            r[i] -= uj * AAt(v, j, i);
    }
    *spread = 0.0;
    for (int i = 0; i < n; ++i) {
        if (w[i] == 0.0)
            continue;
        const double ul = u ? std::max(u[m + i], 0.0) : 0.0, uu = u ? std::max(u[m + n + i], 0.0) : 0.0;
        if (ul > 0.0)
            bound += ul * std::max(x[i] - v.xl[i], 0.0);
        if (uu > 0.0)
            bound += uu * std::max(v.xu[i] - x[i], 0.0);
        const double ri = r[i] - ul + uu;
        // The most r_i (x_i - x'_i) can be with x'_i within the bounds.
        if (ri > 0.0)
            bound += ri * std::max(x[i] - v.xl[i], 0.0);
        else if (ri < 0.0)
            bound -= ri * std::max(v.xu[i] - x[i], 0.0);
        // A width at the mark of no limit (FarWidth and beyond) is no size
        // of the objective: it would let any gap pass as rounding.
        if (w[i] >= FarWidth)
            continue;
        double t = std::fabs(v.d[i]) * w[i];
        for (int k = 0; k < n; ++k)
            if (w[k] != 0.0 && w[k] < FarWidth)
                t += 0.5 * std::fabs(CAt(v, i, k)) * w[i] * w[k];
        *spread += t;
    }
    if (!std::isfinite(bound))
        bound = Inf;
    return bound;
}

// One step of refinement of (x, u) on the active set the multipliers
// name: the constraints with a multiplier other than 0 (and the
// equalities) held as equations, the variables at an active bound held
// there, and the optimality conditions of what is left solved for the
// correction of x and the rows' multipliers in extended precision (the
// residuals on the data, the system equilibrated, full pivoting). The
// bounds' multipliers follow from what is left of each component. false
// (x and u untouched) where that system is singular: the active set does
// not fix the point.
bool RefineOnActiveSet(const DataView& v, double* x, double* u)
{
    using LD = long double;
    const int n = v.n, m = v.m;
    // The variables held: fixed, or with a bound's multiplier.
    std::vector<int> held(n, 0), rows, free;
    std::vector<LD> xn(n);
    for (int i = 0; i < n; ++i) {
        xn[i] = x[i];
        if (v.xl[i] == v.xu[i]) {
            held[i] = 1;
            xn[i] = v.xl[i];
        } else if (u[m + i] != 0.0 && u[m + n + i] == 0.0) {
            held[i] = 1;
            xn[i] = v.xl[i];
        } else if (u[m + n + i] != 0.0 && u[m + i] == 0.0) {
            held[i] = 1;
            xn[i] = v.xu[i];
        } else if (u[m + i] != 0.0) {
            return false;
        }
        if (!held[i])
            free.push_back(i);
    }
    for (int r = 0; r < m; ++r)
        if (r < v.me || u[r] != 0.0)
            rows.push_back(r);
    const int nf = static_cast<int>(free.size()), na = static_cast<int>(rows.size()), k = nf + na;
    if (k == 0)
        return false;
    // Residuals on the data at xn: g = C xn + d, slacks of the active rows.
    std::vector<LD> g(n), rhs(k);
    for (int i = 0; i < n; ++i) {
        LD t = v.d[i];
        for (int j = 0; j < n; ++j)
            t += static_cast<LD>(CAt(v, i, j)) * xn[j];
        g[i] = t;
    }
    for (int q = 0; q < nf; ++q) {
        LD t = -g[free[q]];
        for (int p = 0; p < na; ++p)
            t += static_cast<LD>(AAt(v, rows[p], free[q])) * u[rows[p]];
        rhs[q] = t;
    }
    for (int p = 0; p < na; ++p) {
        LD t = v.b[rows[p]];
        for (int i = 0; i < n; ++i)
            t += static_cast<LD>(AAt(v, rows[p], i)) * xn[i];
        rhs[nf + p] = -t;
    }
    // [C_FF  -A_F'; A_F 0] (dx_F, du) = rhs, equilibrated (K = D K0 E).
    std::vector<LD> K(static_cast<size_t>(k) * k, 0.0L);
    auto at = [&](int i, int j) -> LD& { return K[static_cast<size_t>(i) * k + j]; };
    for (int q = 0; q < nf; ++q) {
        for (int q2 = 0; q2 < nf; ++q2)
            at(q, q2) = CAt(v, free[q], free[q2]);
        for (int p = 0; p < na; ++p) {
            at(q, nf + p) = -static_cast<LD>(AAt(v, rows[p], free[q]));
            at(nf + p, q) = AAt(v, rows[p], free[q]);
        }
    }
    std::vector<LD> rs(k, 1.0L), cs(k, 1.0L);
    for (int pass = 0; pass < 8; ++pass) {
        for (int i = 0; i < k; ++i) {
            LD mx = 0.0L;
            for (int j = 0; j < k; ++j)
                mx = std::max(mx, std::fabs(at(i, j)));
            if (mx > 0.0L) {
                const LD f = 1.0L / std::sqrt(mx);
                rs[i] *= f;
                for (int j = 0; j < k; ++j)
                    at(i, j) *= f;
            }
        }
        for (int j = 0; j < k; ++j) {
            LD mx = 0.0L;
            for (int i = 0; i < k; ++i)
                mx = std::max(mx, std::fabs(at(i, j)));
            if (mx > 0.0L) {
                const LD f = 1.0L / std::sqrt(mx);
                cs[j] *= f;
                for (int i = 0; i < k; ++i)
                    at(i, j) *= f;
            }
        }
    }
    for (int i = 0; i < k; ++i)
        rhs[i] *= rs[i];
    // Gaussian elimination with full pivoting.
    std::vector<int> perm(k);
    for (int j = 0; j < k; ++j)
        perm[j] = j;
    LD first = 0.0L;
    for (int c = 0; c < k; ++c) {
        int pi = c, pj = c;
        LD best = 0.0L;
        for (int i = c; i < k; ++i)
            for (int j = c; j < k; ++j)
                if (std::fabs(at(i, j)) > best) {
                    best = std::fabs(at(i, j));
                    pi = i;
                    pj = j;
                }
        if (c == 0)
            first = best;
        if (!(best > 1e-13L * first))
            return false;
        if (pi != c) {
            for (int j = 0; j < k; ++j)
                std::swap(at(pi, j), at(c, j));
            std::swap(rhs[pi], rhs[c]);
        }
        if (pj != c) {
            for (int i = 0; i < k; ++i)
                std::swap(at(i, pj), at(i, c));
            std::swap(perm[pj], perm[c]);
        }
        for (int i = c + 1; i < k; ++i) {
            const LD f = at(i, c) / at(c, c);
            if (f == 0.0L)
                continue;
            for (int j = c; j < k; ++j)
                at(i, j) -= f * at(c, j);
            rhs[i] -= f * rhs[c];
        }
    }
    std::vector<LD> z(k), sol(k);
    for (int c = k - 1; c >= 0; --c) {
        LD t = rhs[c];
        for (int j = c + 1; j < k; ++j)
            t -= at(c, j) * z[j];
        z[c] = t / at(c, c);
    }
    for (int c = 0; c < k; ++c)
        sol[perm[c]] = z[c] * cs[perm[c]];
    for (int c = 0; c < k; ++c)
        if (!std::isfinite(static_cast<double>(sol[c])))
            return false;
    for (int q = 0; q < nf; ++q)
        xn[free[q]] += sol[q];
    std::vector<LD> un(m, 0.0L);
    for (int p = 0; p < na; ++p)
        un[rows[p]] = u[rows[p]] + sol[nf + p];
    // The bounds' multipliers: what is left of each held component.
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<double>(xn[i]);
    for (int r = 0; r < m; ++r)
        u[r] = static_cast<double>(un[r]);
    for (int i = 0; i < n; ++i) {
        if (!held[i] || v.xl[i] == v.xu[i])
            continue;
        LD t = v.d[i];
        for (int j = 0; j < n; ++j)
            t += static_cast<LD>(CAt(v, i, j)) * xn[j];
        for (int p = 0; p < na; ++p)
            t -= static_cast<LD>(AAt(v, rows[p], i)) * un[rows[p]];
        if (u[m + i] != 0.0)
            u[m + i] = static_cast<double>(t);
        else
            u[m + n + i] = static_cast<double>(-t);
    }
    return true;
}

// Symmetric equilibration of the programme's matrix [C A'; A 0] (a few
// passes that divide each of its rows and columns by the square root of
// its largest element): s scales the variables (x = s y), r the rows.
// Rows and columns that are all zero keep 1.
void Equilibrate(const DataView& v, double* s, double* r)
{
    const int n = v.n, m = v.m;
    std::fill(s, s + n, 1.0);
    std::fill(r, r + m, 1.0);
    std::vector<double> cn(n), rn(m);
    for (int pass = 0; pass < 12; ++pass) {
        std::fill(cn.begin(), cn.end(), 0.0);
        std::fill(rn.begin(), rn.end(), 0.0);
        for (int i = 0; i < n; ++i) {
            if (v.xl[i] == v.xu[i])
                continue;
            for (int k = 0; k < n; ++k)
                if (v.xl[k] != v.xu[k])
                    cn[i] = std::max(cn[i], std::fabs(s[i] * CAt(v, i, k) * s[k]));
            for (int j = 0; j < m; ++j) {
                const double e = std::fabs(r[j] * AAt(v, j, i) * s[i]);
                cn[i] = std::max(cn[i], e);
                rn[j] = std::max(rn[j], e);
            }
        }
        bool done = true;
        for (int i = 0; i < n; ++i)
            if (cn[i] > 0.0 && std::isfinite(cn[i])) {
                s[i] /= std::sqrt(cn[i]);
                done = done && std::fabs(cn[i] - 1.0) < 0.1;
            }
        for (int j = 0; j < m; ++j)
            if (rn[j] > 0.0 && std::isfinite(rn[j])) {
                r[j] /= std::sqrt(rn[j]);
                done = done && std::fabs(rn[j] - 1.0) < 0.1;
            }
        if (done)
            break;
    }
    // Powers of two: the scaled data carry no rounding of their own.
    for (int i = 0; i < n; ++i)
        s[i] = std::ldexp(1.0, std::ilogb(s[i]));
    for (int j = 0; j < m; ++j)
        r[j] = std::ldexp(1.0, std::ilogb(r[j]));
}
} // namespace QlSolver
