// The dense QP solver's last word on a point: the optimality conditions
// checked on the data as given, by measures that do not change when a
// variable, a row or the objective is scaled (KktOnData); the point and
// multipliers it may be proved by (ProveOnData); a refinement of a point
// on its active set; and the equilibration of the programme for a solve
// in other units.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace QlSolver {

namespace {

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
// The most the objective can fall by moving x_i alone within its bounds,
// with r its residual (the gradient's component less what the
// multipliers account for): r times the room x_i has on the side r
// points away from, or, for a variable that C couples with no other free
// one, r^2 / (2 C_ii) where the curvature stops it first. Inf where
// nothing stops it.
double GainAlong(const DataView& v, int i, double xi, double r)
{
    if (r == 0.0)
        return 0.0;
    const double room = std::max(r > 0.0 ? xi - v.xl[i] : v.xu[i] - xi, 0.0);
    const double ar = std::fabs(r), ci = v.diag[i];
    bool coupled = !(ci > 0.0);
    for (int k = 0; k < v.n && !coupled; ++k)
        coupled = k != i && v.xl[k] != v.xu[k] && CAt(v, i, k) != 0.0;
    if (coupled)
        return room == 0.0 ? 0.0 : ar * room;
    const double step = std::min(ar / ci, room);
    return ar * step - 0.5 * ci * step * step;
}

// The variables' blocks: the free variables (those XL = XU does not fix)
// that C or a row joins, directly or through others, are one block;
// root[i] names the block of i (-1 for a fixed variable). The objective
// and the constraints part by blocks: what a block's variables may gain
// or cost moves with no other block's.
std::vector<int> Blocks(const DataView& v)
{
    const int n = v.n;
    std::vector<int> root(n, -1);
    for (int i = 0; i < n; ++i)
        if (v.xl[i] != v.xu[i])
            root[i] = i;
    const auto find = [&](int i) {
        while (root[i] != i)
            i = root[i] = root[root[i]];
        return i;
    };
    const auto join = [&](int i, int k) {
        i = find(i);
        k = find(k);
        if (i != k)
            root[std::max(i, k)] = std::min(i, k);
    };
    for (int j = 1; j < n; ++j)
        for (int i = 0; i < j && root[j] >= 0; ++i)
            if (root[i] >= 0 && v.c[i + static_cast<long>(j) * v.ldc] != 0.0)
                join(i, j);
    for (int r = 0; r < v.m; ++r) {
        int first = -1;
        for (int i = 0; i < n; ++i)
            if (root[i] >= 0 && AAt(v, r, i) != 0.0) {
                if (first < 0)
                    first = i;
                else
                    join(first, i);
            }
    }
    for (int i = 0; i < n; ++i)
        if (root[i] >= 0)
            root[i] = find(i);
    return root;
}

// The shares of what the multipliers leave (gapAt, by variable) in the
// objective's terms, sum |x_i| terms_i (terms_i = |d_i| + sum_k |C_ik x_k|),
// and of what the loose components may gain (gainAt) in the objective's
// own terms, sum |x_i| (|d_i| + sum_k |C_ik x_k| / 2), over the variables
// that bear on them: those of the blocks (Blocks) where something is left
// or to gain. A variable that XL = XU fixes has constant terms and counts
// in none (a free variable's coupling to one counts whole, its other half
// being no free variable's term); a block where nothing is left or to gain
// (a priced variable held at its limit, a variable at its own least point,
// with no row or curvature to the rest) moves nothing that is judged. A
// share with nothing to hold it (terms 0) is Inf.
struct Shares {
    double gap = 0.0, gain = 0.0;
};
Shares ShareOfBearing(const DataView& v, const double* x, const double* terms, const double* gapAt,
                      const double* gainAt)
{
    const int n = v.n;
    const std::vector<int> root = Blocks(v);
    std::vector<char> left(n, 0), toGain(n, 0);
    double gap = 0.0, gain = 0.0;
    for (int i = 0; i < n; ++i) {
        if (root[i] < 0)
            continue;
        left[root[i]] |= gapAt[i] > 0.0;
        toGain[root[i]] |= gainAt[i] > 0.0;
        gap += gapAt[i];
        gain += gainAt[i];
    }
    double whole = 0.0, size = 0.0;
    for (int i = 0; i < n; ++i) {
        const int b = root[i];
        if (b < 0 || x[i] == 0.0 || !(left[b] || toGain[b]))
            continue;
        double fixedPart = 0.0;
        for (int k = 0; k < n; ++k)
            if (root[k] < 0)
                fixedPart += std::fabs(CAt(v, i, k) * x[k]);
        const double ax = std::fabs(x[i]);
        if (left[b])
            whole += ax * terms[i];
        if (toGain[b])
            size += ax * 0.5 * (terms[i] + std::fabs(v.d[i]) + fixedPart);
    }
    const auto share = [](double part, double of) {
        const double s = part == 0.0 ? 0.0 : of > 0.0 ? part / of : Inf;
        // (NaN, from terms that overflowed, fails.)
        return std::isnan(s) ? Inf : s;
    };
    return {share(gap, whole), share(gain, size)};
}
} // namespace

// Primal residuals, complementarity and the dual residual of (x, u) on the
// data, each against the terms it sums:
// - row r: its slack A_r x + B_r met to EPS max(1, |B_r| + sum |A_ri x_i|),
//   with a multiplier or without; bound i: met to EPS max(1, |x_i|). No
//   allowance grows with the size of other variables (a far variable does
//   not let a row over small ones miss by EPS of it);
// - a multiplier of an inequality or bound may be other than 0 only where
//   its constraint holds to KktTol of those terms, and what the
//   multipliers leave (the sum of multiplier times slack) is within KktTol
//   of the objective's terms in the variables that bear on it
//   (ShareOfBearing);
// - component i of Cx + d - sum u_r A_r - ul + uu against
//   sum_k |C_ik x_k| + |d_i| + sum_r |u_r A_ri| + |ul_i| + |uu_i|; a
//   multiplier below 0 counts in full as a miss. A component that misses
//   by more than KktTol of its terms, whatever the size of x_i, is what the
//   objective may still gain along it (GainAlong: its residual over the
//   room x_i has within its bounds, or to where its own curvature stops
//   it): together such gains may be GainShare of the objective's own terms
//   (|d|'|x| + |x|'|C||x| / 2) at the most, over the variables that bear on
//   them (ShareOfBearing: those that a row or curvature ties, directly or
//   through others, to a loose component, other than those XL = XU fixes).
//   (For a convex programme that sum bounds f(x) - f*, but for the
//   components within KktTol.)
// Every term scales with the variable, row or objective it belongs to, so
// the verdict is the same in any units. Variables that XL = XU fixes take
// what their component leaves. A point or multiplier that is not a finite
// number fails.
bool KktOnData(const DataView& v, const double* x, const double* u, double eps, bool rowsMet, double* scratch,
               double* cx, KktMeasure* out)
{
    KktMeasure km;
    const int n = v.n, m = v.m;
    // A point or multiplier that is not a finite number proves nothing.
    bool finite = true;
    for (int i = 0; i < n; ++i)
        finite = finite && std::isfinite(x[i]);
    for (int j = 0; j < m + 2 * n; ++j)
        finite = finite && std::isfinite(u[j]);
    if (!finite) {
        km.primal = km.complementarity = km.dual = km.gap = Inf;
        km.primalOk = false;
        if (out)
            *out = km;
        return false;
    }
    bool primalOk = true;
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
    // The same by variable: a bound's at its variable, a row's at the
    // first variable it holds that XL = XU does not fix (a row of fixed
    // variables only has the same slack at every feasible point).
    std::vector<double> gapAt(n, 0.0);
    for (int r = 0; r < m; ++r) {
        if (rowsMet && u[r] == 0.0)
            continue;
        const double s = slack[r], t = terms[r];
        const double miss = r < v.me ? std::fabs(s) : std::max(-s, 0.0);
        const double rel = t > 0.0 ? miss / t : (miss > 0.0 ? Inf : 0.0);
        km.primal = std::max(km.primal, rel);
        // Every row to EPS of its own size, max(1, |B_r| + sum |A_ri x_i|),
        // whether it has a multiplier or not: the measure does not grow
        // with the other variables' sizes.
        primalOk = primalOk && miss <= eps * std::max(1.0, t);
        if (r >= v.me && u[r] != 0.0) {
            const double cs = t > 0.0 ? std::max(s, 0.0) / t : (s > 0.0 ? Inf : 0.0);
            const double left = std::fabs(u[r]) * std::max(s, 0.0);
            gap += left;
            for (int i = 0; i < n && left > 0.0; ++i)
                if (v.xl[i] != v.xu[i] && AAt(v, r, i) != 0.0) {
                    gapAt[i] += left;
                    break;
                }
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
        // Every bound to EPS max(1, |x_i|).
        primalOk = primalOk && miss <= eps * std::max(1.0, std::fabs(x[i]));
        if (v.xl[i] == v.xu[i])
            continue;
        const double ul = u[m + i], uu = u[m + n + i];
        if (ul != 0.0) {
            km.complementarity = std::max(km.complementarity, bs > 0.0 ? std::max(-lo, 0.0) / bs : 0.0);
            gap += std::fabs(ul) * std::max(-lo, 0.0);
            gapAt[i] += std::fabs(ul) * std::max(-lo, 0.0);
        }
        if (uu != 0.0) {
            km.complementarity = std::max(km.complementarity, bs > 0.0 ? std::max(-hi, 0.0) / bs : 0.0);
            gap += std::fabs(uu) * std::max(-hi, 0.0);
            gapAt[i] += std::fabs(uu) * std::max(-hi, 0.0);
        }
    }
    // Component i's residual against its own terms: C x + d, the rows'
    // multipliers and the bounds' (a multiplier below 0 counts in full as
    // a miss), whatever the size of x_i.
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
    // The rows with a multiplier, listed in scratch (free again).
    int withU = 0;
    for (int r = 0; r < m; ++r)
        if (u[r] != 0.0)
            scratch[withU++] = r;
    // What each component that misses by more than that could still gain
    // (GainAlong).
    std::vector<double> gain(n, 0.0);
    double loose = 0.0;
    for (int i = 0; i < n; ++i) {
        if (v.xl[i] == v.xu[i])
            continue;
        double g;
        double t = objectiveTerms(i, &g), neg = 0.0;
        // gc: the residual with the multipliers below 0 taken as 0.
        double gc = g;
        const double* ai = v.a + static_cast<long>(i) * v.lda;
        for (int k = 0; k < withU; ++k) {
            const int r = static_cast<int>(scratch[k]);
            const double au = ai[r] * u[r];
            g -= au;
            t += std::fabs(au);
            if (r >= v.me && u[r] < 0.0)
                neg += std::fabs(au);
            else
                gc -= au;
        }
        const double ul = u[m + i], uu = u[m + n + i];
        g += uu - ul;
        gc += std::max(uu, 0.0) - std::max(ul, 0.0);
        t += std::fabs(ul) + std::fabs(uu);
        neg += std::max(-ul, 0.0) + std::max(-uu, 0.0);
        const double miss = std::fabs(g) + neg;
        const double rel = t > 0.0 ? miss / t : (miss > 0.0 ? Inf : 0.0);
        // (NaN, from a residual or terms that overflowed, fails.)
        km.dual = std::isnan(rel) ? Inf : std::max(km.dual, rel);
        if (!(rel <= KktTol)) {
            gain[i] = GainAlong(v, i, x[i], gc);
            loose += gain[i];
        }
    }
    // The gap the multipliers leave (the objective's distance from the
    // dual bound, but for the residuals), and what the loose components
    // could gain, each against the objective's terms in the variables they
    // bear on (ShareOfBearing).
    if (gap > 0.0 || loose > 0.0) {
        std::vector<double> terms(n, 0.0);
        for (int i = 0; i < n; ++i) {
            double g;
            if (x[i] != 0.0 && v.xl[i] != v.xu[i])
                terms[i] = objectiveTerms(i, &g);
        }
        const Shares sh = ShareOfBearing(v, x, terms.data(), gapAt.data(), gain.data());
        if (gap > 0.0)
            km.complementarity = std::max(km.complementarity, sh.gap);
        km.gap = loose == 0.0 ? 0.0 : sh.gain;
        if (std::isnan(km.gap))
            km.gap = Inf;
    }
    km.gain = loose;
    km.primalOk = primalOk;
    if (out)
        *out = km;
    return primalOk && km.complementarity <= KktTol && km.gap <= GainShare;
}

bool PrimalMet(const DataView& v, const double* x, double eps, double* scratch, bool inequalitiesMet)
{
    const int n = v.n, m = inequalitiesMet ? v.me : v.m;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]))
            return false;
        const double miss = std::max({v.xl[i] - x[i], x[i] - v.xu[i], 0.0});
        if (!(miss <= eps * std::max(1.0, std::fabs(x[i]))))
            return false;
    }
    const auto met = [&](int r, double s, double t) {
        const double miss = r < v.me ? std::fabs(s) : std::max(-s, 0.0);
        return miss <= eps * std::max(1.0, t);
    };
    // Row r's value and the size of its terms, judged.
    const auto rowMet = [&](int r) {
        double s = v.b[r], t = std::fabs(v.b[r]);
        for (int i = 0; i < n; ++i) {
            const double e = AAt(v, r, i) * x[i];
            s += e;
            t += std::fabs(e);
        }
        return met(r, s, t);
    };
    // With scratch, the slacks in one vectorised sweep first: the terms
    // only of the rows that miss at all.
    double* slack = scratch;
    if (slack)
        QpKernelsForCpu().sweep(v.a, v.lda, m, n, x, v.b, slack);
    for (int r = 0; r < m; ++r) {
        if (slack && (r < v.me ? slack[r] == 0.0 : slack[r] >= 0.0))
            continue;
        if (!rowMet(r))
            return false;
    }
    return true;
}

// x with every component that lies beyond a bound put on it, and every
// one within share of its own size (BoundScale), or within reach, from a
// bound, or from 0, put there. Whether any moved.
bool OntoBounds(const DataView& v, double share, double reach, double* x)
{
    bool moved = false;
    for (int i = 0; i < v.n; ++i) {
        const double tol = std::max(share * BoundScale(v, i, x[i]), reach);
        double xi = std::min(std::max(x[i], v.xl[i]), v.xu[i]);
        const double toLower = xi - v.xl[i], toUpper = v.xu[i] - xi;
        if (toLower <= tol && toLower <= toUpper)
            xi = v.xl[i];
        else if (toUpper <= tol)
            xi = v.xu[i];
        else if (std::fabs(xi) <= tol)
            xi = 0.0;
        moved = moved || xi != x[i];
        x[i] = xi;
    }
    return moved;
}

// x with each free variable that no row reaches and C couples with no
// other free variable put at its own least point within its bounds: its
// objective is c x_i^2 / 2 + g x_i (g: d_i and what the fixed variables
// add), least at -g / c or, without curvature, at the bound g points
// away from (where that bound is finite). Whether any moved.
bool AloneAtLeast(const DataView& v, double* x)
{
    bool moved = false;
    for (int i = 0; i < v.n; ++i) {
        if (v.xl[i] == v.xu[i])
            continue;
        bool alone = true;
        for (int r = 0; r < v.m && alone; ++r)
            alone = AAt(v, r, i) == 0.0;
        double g = v.d[i];
        for (int k = 0; k < v.n && alone; ++k) {
            if (k == i || CAt(v, i, k) == 0.0)
                continue;
            alone = v.xl[k] == v.xu[k];
            g += CAt(v, i, k) * v.xl[k];
        }
        const double c = v.diag[i];
        if (!alone || (c <= 0.0 && g == 0.0))
            continue;
        const double best = c > 0.0 ? std::min(std::max(-g / c, v.xl[i]), v.xu[i]) : g > 0.0 ? v.xl[i] : v.xu[i];
        if (!std::isfinite(best) || best == x[i])
            continue;
        x[i] = best;
        moved = true;
    }
    return moved;
}

// The bounds' multipliers of u, for the variables that lie on a bound,
// made what is left of their component once C x + d and the rows'
// multipliers are taken: the multiplier of that bound where what is left
// points into it, 0 otherwise. (A variable on a bound may have any
// multiplier of that bound that is not below 0; this one leaves the least
// residual.)
void BoundMultipliersFromRest(const DataView& v, const double* x, double* u)
{
    const int n = v.n, m = v.m;
    for (int i = 0; i < n; ++i) {
        if (v.xl[i] == v.xu[i] || (x[i] != v.xl[i] && x[i] != v.xu[i]))
            continue;
        double h = v.d[i];
        for (int k = 0; k < n; ++k)
            h += CAt(v, i, k) * x[k];
        for (int r = 0; r < m; ++r)
            if (u[r] != 0.0)
                h -= AAt(v, r, i) * u[r];
        u[m + i] = x[i] == v.xl[i] ? std::max(h, 0.0) : 0.0;
        u[m + n + i] = x[i] == v.xu[i] ? std::max(-h, 0.0) : 0.0;
    }
}

using LD = long double;

// 0, 1, .. count - 1.
std::vector<int> ColumnsUpTo(int count)
{
    std::vector<int> cols(count);
    for (int j = 0; j < count; ++j)
        cols[j] = j;
    return cols;
}

// The least-squares solution z of M_S z = rhs over the columns S of M (nr
// rows, by columns): Householder with column pivoting, in extended
// precision; a column that depends on those before it gets 0. false where
// no column is independent or the solution is not finite.
bool LeastSquares(const std::vector<LD>& M, int nr, const std::vector<int>& cols, const std::vector<LD>& rhs,
                  std::vector<LD>& z)
{
    const int nc = static_cast<int>(cols.size());
    std::vector<LD> W(static_cast<size_t>(nr) * nc), r(rhs), norms(nc);
    std::vector<int> perm(nc);
    for (int p = 0; p < nc; ++p) {
        perm[p] = p;
        std::copy_n(&M[static_cast<size_t>(cols[p]) * nr], nr, &W[static_cast<size_t>(p) * nr]);
        for (int q = 0; q < nr; ++q)
            norms[p] += W[q + static_cast<size_t>(p) * nr] * W[q + static_cast<size_t>(p) * nr];
    }
    const int steps = std::min(nc, nr);
    int rank = 0;
    LD firstNorm = 0.0L;
    for (int c = 0; c < steps; ++c) {
        int best = c;
        for (int p = c + 1; p < nc; ++p)
            if (norms[p] > norms[best])
                best = p;
        if (best != c) {
            std::swap_ranges(&W[static_cast<size_t>(c) * nr], &W[static_cast<size_t>(c + 1) * nr],
                             &W[static_cast<size_t>(best) * nr]);
            std::swap(norms[c], norms[best]);
            std::swap(perm[c], perm[best]);
        }
        LD* col = &W[static_cast<size_t>(c) * nr];
        LD alpha = 0.0L;
        for (int q = c; q < nr; ++q)
            alpha += col[q] * col[q];
        alpha = std::sqrt(alpha);
        if (c == 0)
            firstNorm = alpha;
        if (!(alpha > 1e-15L * firstNorm) || alpha == 0.0L)
            break;
        if (col[c] > 0.0L)
            alpha = -alpha;
        // v = col - alpha e_c, kept in col (its first element apart).
        col[c] -= alpha;
        LD vv = 0.0L;
        for (int q = c; q < nr; ++q)
            vv += col[q] * col[q];
        // w -= 2 v (v'w) / (v'v) over the rows from c on.
        const auto reflect = [&](LD* w) {
            LD dot = 0.0L;
            for (int q = c; q < nr; ++q)
                dot += col[q] * w[q];
            const LD f = 2.0L * dot / vv;
            for (int q = c; q < nr; ++q)
                w[q] -= f * col[q];
        };
        for (int p = c + 1; p < nc; ++p) {
            LD* other = &W[static_cast<size_t>(p) * nr];
            reflect(other);
            norms[p] = 0.0L;
            for (int q = c + 1; q < nr; ++q)
                norms[p] += other[q] * other[q];
        }
        reflect(r.data());
        col[c] = alpha; // R's diagonal (the rest of R lies above it)
        ++rank;
    }
    if (rank == 0)
        return false;
    std::vector<LD> y(nc, 0.0L);
    for (int c = rank - 1; c >= 0; --c) {
        LD t = r[c];
        for (int p = c + 1; p < rank; ++p)
            t -= W[c + static_cast<size_t>(p) * nr] * y[p];
        y[c] = t / W[c + static_cast<size_t>(c) * nr];
        if (!std::isfinite(static_cast<double>(y[c])))
            return false;
    }
    z.assign(nc, 0.0L);
    for (int c = 0; c < nc; ++c)
        z[perm[c]] = y[c];
    return true;
}

// The solution z >= 0 of min |M z - rhs| (nr rows, nz columns, by columns;
// Lawson and Hanson's active-set method, each least-squares step by
// LeastSquares). false where a step fails, or where its steps together
// would cost more than NnlsEffort least-squares solves over all columns
// (a bounded effort: the proof it serves then tries no further).
constexpr double NnlsEffort = 6.0;
bool NonNegativeLeastSquares(const std::vector<LD>& M, int nr, int nz, const std::vector<LD>& rhs,
                             std::vector<LD>& z)
{
    z.assign(nz, 0.0L);
    std::vector<char> passive(nz, 0);
    std::vector<LD> res(rhs), s;
    std::vector<int> cols;
    LD scale = 0.0L;
    for (const LD e : M)
        scale = std::max(scale, std::fabs(e));
    for (const LD e : rhs)
        scale = std::max(scale, std::fabs(e));
    const LD tol = 1e-15L * scale * scale * nr;
    double effort = NnlsEffort * nr * static_cast<double>(nz) * nz;
    for (int outer = 0; outer < 3 * nz + 3; ++outer) {
        // The column whose slope most lowers the residual.
        int best = -1;
        LD most = tol;
        for (int j = 0; j < nz; ++j) {
            if (passive[j])
                continue;
            LD w = 0.0L;
            for (int q = 0; q < nr; ++q)
                w += M[q + static_cast<size_t>(j) * nr] * res[q];
            if (w > most) {
                most = w;
                best = j;
            }
        }
        if (best < 0)
            return true;
        passive[best] = 1;
        for (int inner = 0; inner <= nz; ++inner) {
            cols.clear();
            for (int j = 0; j < nz; ++j)
                if (passive[j])
                    cols.push_back(j);
            effort -= nr * static_cast<double>(cols.size()) * cols.size() + static_cast<double>(nr) * nz;
            if (effort < 0.0 || !LeastSquares(M, nr, cols, rhs, s))
                return false;
            // Back towards z along s until the first column would turn
            // negative; that one leaves the passive set.
            LD step = 1.0L;
            for (size_t k = 0; k < cols.size(); ++k)
                if (s[k] <= 0.0L)
                    step = std::min(step, z[cols[k]] / (z[cols[k]] - s[k]));
            for (size_t k = 0; k < cols.size(); ++k)
                z[cols[k]] += step * (s[k] - z[cols[k]]);
            if (step == 1.0L)
                break;
            for (size_t k = 0; k < cols.size(); ++k)
                if (z[cols[k]] <= 0.0L) {
                    z[cols[k]] = 0.0L;
                    passive[cols[k]] = 0;
                }
        }
        for (int q = 0; q < nr; ++q) {
            LD t = rhs[q];
            for (int j = 0; j < nz; ++j)
                if (z[j] != 0.0L)
                    t -= M[q + static_cast<size_t>(j) * nr] * z[j];
            res[q] = t;
        }
    }
    return true;
}

// The rows' multipliers of u worked out again from x: the solution of
// C x + d = sum_r u_r A_r' over the components of the variables off their
// bounds, each component times the variable's own size (BoundScale: what
// a residual is worth over the variable, in the objective's units,
// whatever the variable's unit), in least squares, with nonNegative the
// inequalities' multipliers kept >= 0 (an equality's is a pair of them,
// then), over the rows
// that are equalities or have a multiplier (with nearRows also those that
// hold with equality to KktTol of their terms: at a degenerate point the
// multipliers that prove it may lie on others than the iterations'), in
// extended precision; then the bounds' multipliers from what is left
// (BoundMultipliersFromRest). The dual method's multipliers carry the
// rounding of its factors and, with a tie-break, its pull; these carry
// neither. false (u untouched) where no row takes part.
bool MultipliersFromPoint(const DataView& v, const double* x, double* u, bool nearRows, bool nonNegative)
{
    const int n = v.n, m = v.m;
    std::vector<int> rows, comps;
    for (int r = 0; r < m; ++r) {
        bool active = r < v.me || u[r] != 0.0;
        if (!active && nearRows) {
            // A row that holds with equality to KktTol of its terms.
            double s = v.b[r], t = std::fabs(v.b[r]);
            for (int i = 0; i < n; ++i) {
                const double e = AAt(v, r, i) * x[i];
                s += e;
                t += std::fabs(e);
            }
            active = std::fabs(s) <= KktTol * t;
        }
        if (active)
            rows.push_back(r);
    }
    for (int i = 0; i < n; ++i)
        if (v.xl[i] != v.xu[i] && x[i] != v.xl[i] && x[i] != v.xu[i])
            comps.push_back(i);
    const int na = static_cast<int>(rows.size()), nc = static_cast<int>(comps.size());
    if (na == 0 || nc == 0)
        return false;
    // M (nc x columns, by columns: each row, and an equality's negative
    // after it) and the right-hand side, each component times its
    // variable's own size.
    std::vector<int> of; // the row of each column, negated (- 1) for an equality's second
    for (int p = 0; p < na; ++p) {
        of.push_back(rows[p]);
        if (rows[p] < v.me)
            of.push_back(-rows[p] - 1);
    }
    const int nz = static_cast<int>(of.size());
    std::vector<LD> M(static_cast<size_t>(nc) * nz), rhs(nc), z;
    for (int q = 0; q < nc; ++q) {
        const int i = comps[q];
        LD g = v.d[i];
        for (int k = 0; k < n; ++k)
            g += static_cast<LD>(CAt(v, i, k)) * x[k];
        const double bs = BoundScale(v, i, x[i]);
        const LD w = bs > 0.0 ? bs : 1.0L;
        rhs[q] = g * w;
        for (int p = 0; p < nz; ++p)
            M[q + static_cast<size_t>(p) * nc] = (of[p] >= 0 ? AAt(v, of[p], i) : -AAt(v, -of[p] - 1, i)) * w;
    }
    if (nonNegative ? !NonNegativeLeastSquares(M, nc, nz, rhs, z) : !LeastSquares(M, nc, ColumnsUpTo(nz), rhs, z))
        return false;
    for (int p = 0; p < na; ++p)
        u[rows[p]] = 0.0;
    for (int p = 0; p < nz; ++p) {
        const double e = static_cast<double>(z[p]);
        if (!std::isfinite(e))
            return false;
        if (of[p] >= 0)
            u[of[p]] += e;
        else
            u[-of[p] - 1] -= e;
    }
    BoundMultipliersFromRest(v, x, u);
    return true;
}

bool ProveOnData(const DataView& v, double* x, double* u, double eps, bool rowsMet, double* scratch, double* cx,
                 double* gain, bool leastSquares)
{
    KktMeasure km;
    const auto passes = [&](const double* xp, const double* up, bool met) {
        if (!KktOnData(v, xp, up, eps, met, scratch, cx, &km))
            return false;
        if (gain)
            *gain = km.gain;
        return true;
    };
    if (passes(x, u, rowsMet))
        return true;
    const int n = v.n, mnn = v.m + 2 * n;
    // The points: x, and x with its variables that nothing else touches at
    // their own least point; each also with what is rounding of its
    // components' sizes put on the bounds (or 0), then what is within EPS
    // of them, then within EPS of the largest |x|.
    std::vector<double> xi(x, x + n), xc(n), uc(mnn);
    const bool alone = AloneAtLeast(v, xi.data());
    double xMax = 1.0;
    for (int i = 0; i < n; ++i)
        xMax = std::max(xMax, std::fabs(x[i]));
    const double shares[] = {0.0, RoundingGrowth * MachEps, eps, 0.0};
    const double reaches[] = {0.0, 0.0, 0.0, eps * xMax};
    for (int k = 0; k < 8; ++k) {
        const double* from = k < 4 ? x : xi.data();
        if (k >= 4 && !alone)
            break;
        std::copy(from, from + n, xc.begin());
        if (k % 4 > 0 && !OntoBounds(v, shares[k % 4], reaches[k % 4], xc.data()))
            continue;
        // The multipliers: U with the bounds' made what is left of their
        // components, none at all, and the rows' worked out again.
        const auto proves = [&] {
            if (!passes(xc.data(), uc.data(), false))
                return false;
            std::copy(xc.begin(), xc.end(), x);
            std::copy(uc.begin(), uc.end(), u);
            return true;
        };
        std::copy(u, u + mnn, uc.begin());
        BoundMultipliersFromRest(v, xc.data(), uc.data());
        if (proves())
            return true;
        // (The rows' none, the bounds' again what their components leave:
        // a variable on a bound keeps the multiplier that holds it.)
        std::fill(uc.begin(), uc.end(), 0.0);
        BoundMultipliersFromRest(v, xc.data(), uc.data());
        if (proves())
            return true;
        // (Over the rows near equality too, and kept >= 0, at the points
        // that are x up to its rounding only: the rest is where a proof
        // by them was never seen, and they cost most.)
        for (const auto& [nearRows, nonNegative] : {std::pair{false, false}, {true, false}, {true, true}}) {
            if (!leastSquares || (nearRows && k % 4 > 1))
                break;
            std::copy(u, u + mnn, uc.begin());
            if (MultipliersFromPoint(v, xc.data(), uc.data(), nearRows, nonNegative) && proves())
                return true;
        }
    }
    return false;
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
// byCurvature: each free variable with curvature of its own (C(i,i) > 0,
// not the EPS that lastIsEps says the last diagonal element stands for)
// is put in the unit where that curvature is 1, and the passes balance
// the rows and the variables without curvature around them. Where the
// curvatures lie many orders apart, the largest element of a column is
// often a row's, and the plain passes leave a stiff variable's curvature
// where the dual method's factorisation cannot tell it from rounding.
void Equilibrate(const DataView& v, double* s, double* r, bool byCurvature, bool lastIsEps)
{
    const int n = v.n, m = v.m;
    std::fill(s, s + n, 1.0);
    std::fill(r, r + m, 1.0);
    std::vector<char> fixedUnit(n, 0);
    if (byCurvature)
        for (int i = 0; i < n; ++i) {
            const double ci = v.diag[i];
            if (v.xl[i] != v.xu[i] && ci > 0.0 && std::isfinite(ci) && !(lastIsEps && i == n - 1)) {
                s[i] = 1.0 / std::sqrt(ci);
                fixedUnit[i] = 1;
            }
        }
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
            if (!fixedUnit[i] && cn[i] > 0.0 && std::isfinite(cn[i])) {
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
