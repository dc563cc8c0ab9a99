#include "simplex.h"

#include "globals.h"
#include "logfile.h"

#include <algorithm>
#include <cmath>

namespace {

// The programme in equation form: every constraint row holds its original
// variables, one slack (<=) or surplus (>=) column of its own and, for >=
// and = rows, an artificial column of its own:
//   columns 0 ... n-1        the x_k
//   columns n ... n+m-1      slack or surplus of row i (unused for = rows)
//   columns n+m ... n+2m-1   artificial of row i (unused for <= rows)
//   column  n+2m             the right-hand side
class Solver {
public:
    Solver(int m, int n, double eps) : m(m), n(n), nc(n + 2 * m), eps(eps), t(m, std::vector<double>(nc + 1, 0.0)),
                                       basic(m), cost(nc, 0.0), allowed(nc, false)
    {
    }

    int m, n, nc;
    double eps;
    std::vector<std::vector<double>> t;
    std::vector<int> basic;
    std::vector<double> cost;
    std::vector<bool> allowed; // columns that may enter the basis

    double& Rhs(int i) { return t[i][nc]; }
    bool IsArtificial(int j) const { return j >= n + m; }

    // Reduced cost of column j for the current costs.
    double Reduced(int j) const
    {
        double d = cost[j];
        for (int i = 0; i < m; ++i)
            d -= cost[basic[i]] * t[i][j];
        return d;
    }

    double Objective() const
    {
        double z = 0.0;
        for (int i = 0; i < m; ++i)
            z += cost[basic[i]] * t[i][nc];
        return z;
    }

    void Pivot(int r, int s)
    {
        const double p = t[r][s];
        for (double& x : t[r])
            x /= p;
        t[r][s] = 1.0;
        for (int i = 0; i < m; ++i) {
            if (i == r || t[i][s] == 0.0)
                continue;
            const double f = t[i][s];
            for (int j = 0; j <= nc; ++j)
                t[i][j] -= f * t[r][j];
            t[i][s] = 0.0;
        }
        basic[r] = s;
    }

    // Runs the simplex iterations for the current costs: Optimal, Unbounded,
    // or Refused when the pivot budget runs out (it cannot with exact
    // arithmetic; it guards against rounding that undoes the index rule).
    int Iterate()
    {
        const long budget = 200L * (m + nc) + 1000;
        for (long step = 0; step < budget; ++step) {
            // Entering: the smallest index that improves the objective.
            int s = -1;
            for (int j = 0; j < nc && s < 0; ++j)
                if (allowed[j] && !IsBasic(j) && Reduced(j) > eps)
                    s = j;
            if (s < 0)
                return SimplexOutcome::Optimal;
            // Leaving: the minimum ratio, ties to the smallest basic index.
            int r = -1;
            double best = 0.0;
            for (int i = 0; i < m; ++i) {
                if (!(t[i][s] > eps))
                    continue;
                const double ratio = t[i][nc] / t[i][s];
                const double tie = 1e-12 * std::max(1.0, std::fabs(best));
                if (r < 0 || ratio < best - tie || (ratio <= best + tie && basic[i] < basic[r])) {
                    best = r < 0 ? ratio : std::min(best, ratio);
                    r = i;
                }
            }
            if (r < 0)
                return SimplexOutcome::Unbounded;
            Pivot(r, s);
        }
        return SimplexOutcome::Refused;
    }

    bool IsBasic(int j) const { return std::find(basic.begin(), basic.end(), j) != basic.end(); }
};

void Refuse(const char* text)
{
    LogPrintf("%d%s\n", CurN(), text);
}

} // namespace

SimplexTableau SimplexTableauFor(int m, int n)
{
    return SimplexTableau(size_t(std::max(m, 0) + 3), std::vector<double>(size_t(std::max(n, 0) + 2), 0.0));
}

int Simplx(SimplexTableau& a, int m, int n, int m1, int m2, int m3, int* icase, std::vector<int>& izrov,
           std::vector<int>& iposv, double eps)
{
    int outcome = SimplexOutcome::Refused;
    if (icase)
        *icase = outcome;
    if (m < 0 || n < 1 || m1 < 0 || m2 < 0 || m3 < 0 || m != m1 + m2 + m3) {
        Refuse(" Bad input constraint counts in simplx.");
        return outcome;
    }
    bool fits = a.size() >= size_t(m + 3) && izrov.size() >= size_t(n + 1) && iposv.size() >= size_t(m + 1);
    for (size_t i = 1; fits && i < size_t(m + 3); ++i)
        fits = a[i].size() >= size_t(n + 2);
    if (!fits) {
        Refuse(" Bad input tableau size in simplx.");
        return outcome;
    }
    for (int i = 1; i <= m; ++i)
        if (!(a[i + 1][1] >= 0.0)) {
            Refuse(" Bad input tableau in simplx, Constants bi must be nonnegative.");
            return outcome;
        }

    Solver lp(m, n, eps);
    double scaleArtificial = 0.0;
    for (int i = 0; i < m; ++i) {
        const bool le = i < m1;
        const bool ge = i >= m1 && i < m1 + m2;
        for (int k = 0; k < n; ++k)
            lp.t[i][k] = -a[i + 2][k + 2];
        lp.Rhs(i) = a[i + 2][1];
        if (le) {
            lp.t[i][n + i] = 1.0;
            lp.basic[i] = n + i;
            lp.allowed[n + i] = true;
        } else {
            if (ge) {
                lp.t[i][n + i] = -1.0;
                lp.allowed[n + i] = true;
            }
            lp.t[i][n + m + i] = 1.0;
            lp.basic[i] = n + m + i;
            scaleArtificial = std::max(scaleArtificial, a[i + 2][1]);
        }
    }
    for (int k = 0; k < n; ++k)
        lp.allowed[k] = true;

    // Phase 1: drive the artificial variables to zero.
    if (m1 < m) {
        for (int i = m1; i < m; ++i)
            lp.cost[n + m + i] = -1.0;
        outcome = lp.Iterate();
        // Rounding grows with the size of the constants involved.
        const double tol = eps * std::max(1.0, 1e-6 * scaleArtificial);
        if (outcome == SimplexOutcome::Optimal && lp.Objective() < -tol)
            outcome = SimplexOutcome::Infeasible;
        if (outcome == SimplexOutcome::Optimal) {
            // Artificial variables left in the basis at zero leave it where
            // their row allows; a row that allows none is redundant.
            for (int i = 0; i < m; ++i) {
                if (!lp.IsArtificial(lp.basic[i]))
                    continue;
                for (int j = 0; j < n + m; ++j)
                    if (lp.allowed[j] && !lp.IsBasic(j) && std::fabs(lp.t[i][j]) > eps) {
                        lp.Pivot(i, j);
                        break;
                    }
            }
        } else if (outcome == SimplexOutcome::Unbounded) {
            outcome = SimplexOutcome::Refused; // cannot happen: the phase-1 objective is bounded
        }
        std::fill(lp.cost.begin(), lp.cost.end(), 0.0);
    } else {
        outcome = SimplexOutcome::Optimal;
    }

    // Phase 2: the objective itself; artificial columns never re-enter.
    for (int k = 0; k < n; ++k)
        lp.cost[k] = a[1][k + 2];
    if (outcome == SimplexOutcome::Optimal)
        outcome = lp.Iterate();
    if (outcome == SimplexOutcome::Refused)
        Refuse(" simplx: no result within its pivot budget.");

    // Results in the caller's layout.
    const double z0 = a[1][1];
    a[1][1] = z0 + lp.Objective();
    for (int i = 0; i < m; ++i) {
        const int b = lp.basic[i];
        iposv[i + 1] = b < n ? b + 1 : n + 1 + (b - n) % m;
        a[i + 2][1] = lp.Rhs(i);
    }
    int j = 1;
    for (int c = 0; c < n + m && j <= n; ++c) {
        if (!lp.allowed[c] || lp.IsBasic(c))
            continue;
        izrov[j] = c + 1;
        a[1][j + 1] = lp.Reduced(c);
        for (int i = 0; i < m; ++i)
            a[i + 2][j + 1] = -lp.t[i][c];
        ++j;
    }
    for (; j <= n; ++j) {
        izrov[j] = 0;
        for (int i = 1; i <= m + 1; ++i)
            a[i][j + 1] = 0.0;
    }
    if (icase)
        *icase = outcome;
    return outcome;
}
