// Dual active-set solver for dense strictly convex QPs.
//
// Method: the dual method of Goldfarb and Idnani. With the objective matrix
// factorised as H = L L', the solver keeps J = L^-T Q (Q orthogonal) and an
// upper triangular R such that J' N_A = [R; 0] for the normals N_A of the
// active constraints. It starts at the unconstrained minimum and adds one
// violated constraint at a time; each step keeps the dual feasible and
// raises the objective, dropping an active constraint whose multiplier would
// turn negative. J and R are updated with Givens rotations, O(n^2) per step.
//
// A semi-definite objective gets a multiple of the identity (the shift) as
// a tie-break, centred at 0 at first. Where that keeps x from a better
// point, along a direction without curvature towards a bound or row however
// far, the centre moves there and the iterations go on; where directions
// whose curvature is near the shift's keep it from the data's least point
// on the active constraints' face, the centre moves towards that point
// (conjugate gradients on the face); where the tie-break's pull keeps the
// data's stationarity from holding, the centre moves to x (a step of the
// proximal point method). The moves are judged on the problem's own
// scale: an objective 0 at the optimum is an answer. See CheckAtEnd.
//
// Variables whose bounds are equal (XL = XU) are held at that value from
// the start: the iterations work on the free variables only, with the
// fixed ones folded into the linear term and the rows' constants, so that
// they cost nothing per iteration (a controller's steady-state programme
// fixes most of its relaxation variables at 0). The objective matrix of
// the free variables is regularised with the multiple of the identity
// that the whole matrix takes, so the result is that of the whole
// programme; the multipliers of the fixed variables' bounds are what is
// left of stationarity in their components.
//
// Storage: everything lives in the caller's work arrays (see Layout); the
// active set is kept in IWAR, the list of fixed variables behind it.
// Nothing is allocated.
#include "ql0001.h"
#include "ql0001_hooks.h"
#include "qp_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double MachEps = std::numeric_limits<double>::epsilon();

// Relative size below which the part of a new normal outside the span of the
// active normals counts as zero (the constraint is linearly dependent).
constexpr double DependentTol = 1e-10;

// Relative size of the smallest Cholesky pivot taken as curvature. Below it
// the unconstrained minimum the dual method starts from lies so far out
// that the rounding picked up on the way in spoils the choice of active
// constraints; such directions are treated as without curvature.
constexpr double PivotFloor = 1e-10;

// How many times the unit rounding of its terms a computed slack may be off
// before it counts as a real violation.
constexpr double RoundingGrowth = 1e4;

// How far below 0 an inequality's multiplier, recomputed from the factors,
// may come out (relative to the largest multiplier) and still count as 0
// by rounding; so large may a polish's correction of the multipliers be.
// Beyond it the factors no longer describe the active set well enough to
// tell whether the point is optimal. (For an objective whose heaviest
// curvature lies beyond the scale the shift was measured against, the
// factors' condition, and a polish's share, grow by their ratio: see
// Solver::multiplierRounding_.)
constexpr double MultiplierRounding = 1e-8;

// How often a call may rebuild its factors from the data (see Restart)
// before it gives up with IFAIL 2.
constexpr int MaxRestarts = 4;

// How far from stationary, relative to the size of its terms, a point may
// be and still count as the minimum on its active set (the checks on the
// data: Polish, the finish after constraints added since, CheckAtEnd).
constexpr double StationarityRounding = 1e-8;

// Share of the size of its terms by which the tie-break's pull may keep the
// data's stationarity from holding at the end (see CheckAtEnd).
constexpr double TieBreakShare = 1e-8;

// Passes that take the parts with curvature out of the way the tie-break
// kept x from (see FlatWay).
constexpr int PurifyPasses = 4;

// How many times the unit rounding, times the condition number the
// tie-break gives the objective (its scale over the shift), a part of
// that way may be, relative to its largest, and count as rounding.
constexpr double LeakGrowth = 100.0;

// Slope of the data's objective per unit of length, relative to the size
// of the gradient's terms, below which a direction counts as level: the
// rounding of the gradient is far below it (see FlatWay).
constexpr double LevelSlope = 1e-12;

// Share of the objective's terms that a better point along a direction
// must gain before the tie-break's centre moves towards it (see FlatWay).
constexpr double MaterialGain = 1e-10;

// How often the tie-break's centre may move (see Recentre) beyond one move
// per free variable before the call gives up with IFAIL 2.
constexpr int ExtraRecentres = 8;

inline bool Finite(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// Euclidean norm of the n values from v, stride apart, without overflow or
// underflow in the squares.
double StableNorm(const double* v, int n, long stride = 1)
{
    double mx = 0.0;
    for (int i = 0; i < n; ++i)
        mx = std::max(mx, std::fabs(v[i * stride]));
    if (mx == 0.0 || !Finite(mx))
        return mx;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = v[i * stride] / mx;
        sum += t * t;
    }
    return mx * std::sqrt(sum);
}

// 1 / nrm, or 0 when that is not a finite number (a row too small to be
// measured counts as an all-zero row).
inline double InverseNorm(double nrm)
{
    const double inv = 1.0 / nrm;
    return nrm > 0.0 && Finite(inv) ? inv : 0.0;
}

// The variables the iterations move: all n, or the nf whose bounds differ.
// The others are listed in fixed (ascending); a free variable's position
// among the free ones is its index in the vectors of the iterations.
struct FreeSet {
    int n = 0;
    int nf = 0;
    const int* fixed = nullptr; // n - nf indices

    bool All() const { return nf == n; }
    int FixedCount() const { return n - nf; }
    // f(k, v) for the free variables in order: k their position, v their index.
    template <class F>
    void ForEach(F f) const
    {
        const int nx = n - nf;
        for (int v = 0, k = 0, t = 0; v < n; ++v) {
            if (t < nx && fixed[t] == v) {
                ++t;
                continue;
            }
            f(k++, v);
        }
    }
    // Position of free variable v.
    int Position(int v) const
    {
        return v - static_cast<int>(std::lower_bound(fixed, fixed + (n - nf), v) - fixed);
    }
    // Whether the fixed variables are the last ones.
    bool FixedTrail() const { return All() || fixed[0] == nf; }
};

// Views into WAR. Vectors of the iterations have nf elements, those of the
// variables n (see FreeSet).
struct Layout {
    double* J;     // nf x nf, by columns, leading dimension nf
    double* R;     // upper triangle q x q, packed by columns
    double* x;     // current iterate
    double* dv;    // J' times the normal of the constraint being added
    double* z;     // primal step direction
    double* r;     // dual step direction (active part)
    double* u;     // multipliers of the active set, plus the one being added
    double* np;    // normal of the constraint being added
    double* diag0; // diagonal of C as given
    double* sgn;   // factor of each active constraint's row: its normal is
                   // sgn a (1 / the row's norm, negated for an equality
                   // added with its sign flipped; +-1 for a bound)
    double* s;     // slacks of the rows
    double* w;     // inverse norms of the rows (1 for an all-zero row)
    double* t;     // reciprocal lengths of the rotations of a step
    const double* dRed; // linear term of the free variables, the fixed
                        // ones folded in (d itself when every variable is free)
    double* dRedStore;  // its room (null when every variable is free)
    double* g;     // n: gradient of the variables (only with fixed ones)
};

struct Qp {
    const QpKernels& k;
    int m, me, n, lda, ldc;
    double* c;
    const double* d;
    const double* a;
    const double* b;
    const double* xl;
    const double* xu;
    double eps;
    bool lastDiagIsEps; // C(n,n) holds EPS in place of a zero (the calling convention)
};

// Packed column j of R starts here.
inline int Rcol(int j) { return j * (j + 1) / 2; }

// ---------------------------------------------------------------------------
// Factorisation

// Whether inequality row j keeps a slack above 0 wherever the bounds let
// x go (a limit that does not apply, written as 1e10): it never binds.
bool RowCannotBind(const Qp& qp, int j)
{
    if (j < qp.me)
        return false;
    double least = qp.b[j];
    for (int i = 0; i < qp.n; ++i) {
        const double a = qp.a[j + static_cast<long>(i) * qp.lda];
        if (a != 0.0)
            least += a > 0.0 ? a * qp.xl[i] : a * qp.xu[i];
    }
    return least > 0.0;
}

// Whether C couples variable v with another variable that can move (C's
// strict upper triangle as given).
bool CoupledInC(const Qp& qp, int v)
{
    const long ldc = qp.ldc;
    for (int i = 0; i < v; ++i)
        if (qp.c[i + v * ldc] != 0.0 && qp.xl[i] != qp.xu[i])
            return true;
    for (int j = v + 1; j < qp.n; ++j)
        if (qp.c[v + j * ldc] != 0.0 && qp.xl[j] != qp.xu[j])
            return true;
    return false;
}

// Whether variable v can move, yet its curvature acts on nothing else:
// C couples it with no other variable and no row through it can bind (a
// relaxation of a limit that does not apply). Its own term of the
// objective decides where it settles, whatever the others do.
bool SettledAlone(const Qp& qp, int v)
{
    if (CoupledInC(qp, v))
        return false;
    for (int r = 0; r < qp.m; ++r)
        if (qp.a[r + static_cast<long>(v) * qp.lda] != 0.0 && !RowCannotBind(qp, r))
            return false;
    return true;
}

// Whether the curvature of variable i may take part in the objective's
// size: not the EPS put in place of a zero (it says nothing about the
// objective's size), nor that of a variable its bounds fix (a steady-state
// pass weights the relaxations it holds at 0 as heavily as it likes).
bool CurvatureCounts(const Qp& qp, int i)
{
    return qp.xl[i] != qp.xu[i] && !(qp.lastDiagIsEps && i == qp.n - 1);
}

// The size the multiple of the identity added to C is measured against
// (the shift must make C safely positive definite without tipping the
// balance of its parts):
// - C's largest diagonal element over the variables that C couples with
//   others and whose curvature counts (see CurvatureCounts). A variable C
//   couples with no other has a factor of its own, exact whatever its
//   size, and its weight sets no measure for the rest: a steady-state
//   pass weights a relaxation, a variable of its own, as heavily as it
//   likes beside set points that weigh little;
// - where C couples nothing (C diagonal), its largest diagonal element
//   over the variables whose curvature counts, passing over those that
//   settle alone (see SettledAlone: the relaxations of limits that do not
//   apply);
// - without curvature the programme is linear: the linear term of the
//   variables that can move, so that the unconstrained minimum the dual
//   method starts from stays within reach of the working precision;
// - EPS when the objective is the EPS put in place of a zero alone, 1
//   when it is 0.
// flags: room for n values (work space).
double ObjectiveScale(const Qp& qp, const double* diag0, double* flags)
{
    const int n = qp.n;
    const long ldc = qp.ldc;
    // The largest that counts: the scale when C couples its variable.
    int top = -1;
    for (int i = 0; i < n; ++i)
        if (CurvatureCounts(qp, i) && diag0[i] != 0.0 && (top < 0 || std::fabs(diag0[i]) > std::fabs(diag0[top])))
            top = i;
    if (top >= 0 && CoupledInC(qp, top))
        return std::fabs(diag0[top]);
    // Else the largest over the coupled variables, from one pass over C's
    // strict upper triangle.
    std::fill(flags, flags + n, 0.0);
    for (int j = 1; j < n; ++j) {
        if (qp.xl[j] == qp.xu[j])
            continue;
        const double* cj = qp.c + j * ldc;
        for (int i = 0; i < j; ++i)
            if (cj[i] != 0.0 && qp.xl[i] != qp.xu[i])
                flags[i] = flags[j] = 1.0;
    }
    double coupled = 0.0;
    for (int i = 0; i < n; ++i)
        if (flags[i] != 0.0 && CurvatureCounts(qp, i))
            coupled = std::max(coupled, std::fabs(diag0[i]));
    if (coupled > 0.0)
        return coupled;
    // C diagonal: the largest below `below`, passing over the variables
    // that settle alone (checked only for the elements above the first
    // that counts).
    for (double below = Inf;;) {
        double most = 0.0;
        for (int i = 0; i < n; ++i)
            if (CurvatureCounts(qp, i) && std::fabs(diag0[i]) < below)
                most = std::max(most, std::fabs(diag0[i]));
        if (most == 0.0)
            break;
        for (int i = 0; i < n; ++i)
            if (CurvatureCounts(qp, i) && std::fabs(diag0[i]) == most && !SettledAlone(qp, i))
                return most;
        below = most;
    }
    double scale = 0.0;
    for (int i = 0; i < n; ++i)
        if (qp.xl[i] != qp.xu[i])
            scale = std::max(scale, std::fabs(qp.d[i]));
    if (scale == 0.0 && qp.lastDiagIsEps && qp.eps > 0.0)
        return qp.eps; // the objective is EPS x_n^2 / 2 alone
    return scale == 0.0 ? 1.0 : scale;
}

// Whether the objective is 0 wherever the bounds let x go, but for the
// EPS put in place of a zero: every feasible point is optimal.
bool ObjectiveIsZero(const Qp& qp, const double* diag0)
{
    for (int i = 0; i < qp.n; ++i)
        if (qp.xl[i] != qp.xu[i] && ((CurvatureCounts(qp, i) && diag0[i] != 0.0) || qp.d[i] != 0.0))
            return false;
    return true;
}

// Factorises C, adding a multiple of the identity when C is not safely
// positive definite (flags: n places of work space for ObjectiveScale).
// The strict upper triangle of C is left as given, so a retry can rebuild
// the matrix from it. Returns 0, or 3 for non-finite data.
int Factorise(const Qp& qp, double* diag0, double* flags, double* shiftUsed, double* scaleUsed)
{
    const int n = qp.n, ldc = qp.ldc;
    double* c = qp.c;
    for (int i = 0; i < n; ++i) {
        const double v = c[i + static_cast<long>(i) * ldc];
        if (!Finite(v))
            return 3;
        diag0[i] = v;
    }
    const double scale = ObjectiveScale(qp, diag0, flags);
    *scaleUsed = scale;
    // The smallest shift used: large enough that the regularised matrix has
    // a condition number the dual method handles comfortably, small enough
    // to act only as a tie-break on directions without curvature. A pivot
    // below PivotFloor of the scale shows such a direction too, one that
    // rounding has left barely positive: it is shifted like a zero one.
    const double minShift = std::sqrt(MachEps) * scale;
    const double minPivot = PivotFloor * scale;
    double shift = 0.0;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            // Rebuild the lower triangle from the untouched upper one.
            for (int j = 0; j < n; ++j) {
                c[j + static_cast<long>(j) * ldc] = diag0[j] + shift;
                for (int i = j + 1; i < n; ++i)
                    c[i + static_cast<long>(j) * ldc] = c[j + static_cast<long>(i) * ldc];
            }
        }
        double p = 0.0;
        const int k = qp.k.choleskyLower(c, ldc, n, diag0, shift, &p);
        if (k < 0) {
            p = Inf;
            for (int j = 0; j < n; ++j) {
                const double l = c[j + static_cast<long>(j) * ldc];
                p = std::min(p, l * l);
            }
            if (p >= minPivot) {
                *shiftUsed = shift;
                return 0;
            }
        }
        if (!Finite(p))
            return 3;
        if (attempt > 200)
            return 3; // cannot happen with finite data; guards the loop
        shift = std::max(shift + (minShift - p), 2.0 * shift);
        shift = std::max(shift, minShift);
    }
}

// The Cholesky factor of C's free part plus shift I, in the lower triangle
// of f (nf x nf, leading dimension nf), built from C's strict upper
// triangle and its diagonal as given (diag0). shift is the multiple the
// whole of C took: a principal part of a matrix takes what the matrix
// takes (its pivots are no smaller), so the first attempt does; should
// rounding say otherwise, the shift grows as Factorise grows it. diagF
// receives the free part of diag0. Returns 0, or 3.
// freeIdx lists the free variables (nf).
int FactoriseFree(const Qp& qp, int nf, const int* freeIdx, const double* diag0, double* diagF, double* f,
                  double scale, double* shift)
{
    const long ldc = qp.ldc;
    const double* c = qp.c;
    for (int k = 0; k < nf; ++k)
        diagF[k] = diag0[freeIdx[k]];
    const double minShift = std::sqrt(MachEps) * scale;
    const double minPivot = PivotFloor * scale;
    for (int attempt = 0;; ++attempt) {
        // Row i of the lower triangle from the part of C's column u above
        // the diagonal.
        for (int i = 0; i < nf; ++i) {
            const double* cu = c + freeIdx[i] * ldc;
            for (int j = 0; j < i; ++j)
                f[i + static_cast<long>(j) * nf] = cu[freeIdx[j]];
            f[i + static_cast<long>(i) * nf] = diagF[i] + *shift;
        }
        double p = 0.0;
        const int k = qp.k.choleskyLower(f, nf, nf, diagF, *shift, &p);
        if (k < 0) {
            p = Inf;
            for (int j = 0; j < nf; ++j) {
                const double l = f[j + static_cast<long>(j) * nf];
                p = std::min(p, l * l);
            }
            if (p >= minPivot)
                return 0;
        }
        if (!Finite(p) || attempt > 200)
            return 3;
        *shift = std::max(*shift + (minShift - p), 2.0 * *shift);
        *shift = std::max(*shift, minShift);
    }
}

// J = L^-T = (L')^-1 for the leading nf x nf part of the factor L in the
// lower triangle of c (leading dimension ldc): L' is copied into J's upper
// triangle (zeros below) and inverted in place.
void InverseTransposeOfLower(const QpKernels& kern, const double* c, long ldc, int n, double* J)
{
    // In tiles, so that the rows of L read across its columns stay in the
    // cache.
    constexpr int Tile = 32;
    for (int j0 = 0; j0 < n; j0 += Tile) {
        const int j1 = std::min(n, j0 + Tile);
        for (int i0 = 0; i0 < j1; i0 += Tile) {
            const int i1 = std::min(j1, i0 + Tile);
            for (int j = j0; j < j1; ++j) {
                double* col = J + static_cast<long>(j) * n;
                for (int i = i0; i < i1 && i <= j; ++i)
                    col[i] = c[j + i * ldc];
            }
        }
        for (int j = j0; j < j1; ++j)
            std::fill(J + static_cast<long>(j) * n + j + 1, J + static_cast<long>(j + 1) * n, 0.0);
    }
    kern.invertUpper(J, n, n);
}

// The same for a factor already in J's lower triangle (leading dimension
// n): moved across the diagonal, zeros left below it.
void InverseTransposeInPlace(const QpKernels& kern, double* J, int n)
{
    for (int j = 0; j < n; ++j)
        for (int i = j + 1; i < n; ++i) {
            double& lower = J[i + static_cast<long>(j) * n];
            J[j + static_cast<long>(i) * n] = lower;
            lower = 0.0;
        }
    kern.invertUpper(J, n, n);
}

// J = R^-1 for an upper triangular R given in the upper triangle of C.
// Returns 0, or 3 for a zero or non-finite element.
int InverseOfUpper(const Qp& qp, double* J)
{
    const int n = qp.n;
    const long ldc = qp.ldc;
    for (int j = 0; j < n; ++j) {
        const double* rj = qp.c + j * ldc;
        double* col = J + static_cast<long>(j) * n;
        for (int i = 0; i <= j; ++i) {
            if (!Finite(rj[i]))
                return 3;
            col[i] = rj[i];
        }
        if (rj[j] == 0.0)
            return 3;
        for (int i = j + 1; i < n; ++i)
            col[i] = 0.0;
    }
    qp.k.invertUpper(J, n, n);
    return 0;
}

// ---------------------------------------------------------------------------
// Constraint evaluation. Constraint ids count from 0 in the numbering of U:
// rows 0..m-1, lower bounds m..m+n-1, upper bounds m+n..m+2n-1.

// Slack of row i at x (strided access to row i of A).
inline double RowSlack(const Qp& qp, int i, const double* x)
{
    const double* ai = qp.a + i;
    double s = qp.b[i];
    for (int k = 0; k < qp.n; ++k)
        s += ai[static_cast<long>(k) * qp.lda] * x[k];
    return s;
}

// ---------------------------------------------------------------------------
// The solver proper.

class Solver {
public:
    // fs: the free variables (all of them when the factor is passed in);
    // centre: room for n values (the caller's X, which the result
    // overwrites), where the tie-break's centre is kept once it moves.
    Solver(const Qp& qp, const Layout& ws, const FreeSet& fs, int* act, int maxIter, QlRowNorms* rows,
           double* centre)
        : qp_(qp), ws_(ws), fs_(fs), nf_(fs.nf), act_(act), maxIter_(maxIter), rows_(rows), centre_(centre)
    {
    }

    // Returns IFAIL; iter is 1 + the iterations performed.
    int Run(bool factorise, int* iter);

    // Multipliers into U (all mnn places) in the numbering of U.
    void StoreMultipliers(double* u, int mnn) const
    {
        std::memset(u, 0, sizeof(double) * mnn);
        for (int j = 0; j < q_; ++j)
            u[act_[j]] = ws_.sgn[j] * ws_.u[j];
        for (int t = 0; t < fs_.FixedCount(); ++t) {
            const int v = fs_.fixed[t];
            const double r = FixedResidual(v);
            if (r > 0.0)
                u[qp_.m + v] = r;
            else if (r < 0.0)
                u[qp_.m + qp_.n + v] = -r;
        }
    }
    // Active set indices counted from 1: the constraints made active, then
    // a bound of each fixed variable (the upper one where its multiplier
    // is, the lower one otherwise).
    void NumberActiveFromOne()
    {
        // The list of fixed variables lies behind the active set, from nf_
        // on: entry t moves to q_ + t, never past an entry not yet read.
        for (int t = 0; t < fs_.FixedCount(); ++t) {
            const int v = act_[nf_ + t];
            act_[q_ + t] = (FixedResidual(v) < 0.0 ? qp_.m + qp_.n : qp_.m) + v;
        }
        for (int j = 0; j < q_ + fs_.FixedCount(); ++j)
            ++act_[j];
    }

private:
    bool IsActive(int id) const
    {
        for (int j = 0; j < q_; ++j)
            if (act_[j] == id)
                return true;
        return false;
    }

    // The normal of constraint id, scaled to length 1: np times npScale_
    // (the row as it is and its factor, or the row already scaled when its
    // squares would over- or underflow). Returns the factor f from the
    // constraint's own row (1 for a bound, 0 for an all-zero row): the
    // active set holds f (a x + b) >= 0, whatever the size of the row's
    // numbers.
    // With fixed variables the normal is that of the free ones.
    double GatherNormal(int id)
    {
        pending_ = id;
        const int n = nf_;
        double* np = ws_.np;
        double f = 1.0;
        npScale_ = 1.0;
        if (id < qp_.m) {
            const double* ai = qp_.a + id;
            double sq = 0.0;
            fs_.ForEach([&](int k, int v) {
                const double e = ai[static_cast<long>(v) * qp_.lda];
                np[k] = e;
                sq += e * e;
            });
            if (sq >= SafeSquareMin && sq <= SafeSquareMax) {
                // The row as it is; the step scales its image.
                f = 1.0 / std::sqrt(sq);
                npScale_ = f;
            } else {
                f = InverseNorm(StableNorm(np, n));
                for (int k = 0; k < n; ++k)
                    np[k] *= f;
            }
        } else {
            std::memset(np, 0, sizeof(double) * n);
            const int v = (id - qp_.m) % qp_.n;
            np[fs_.All() ? v : fs_.Position(v)] = id < qp_.m + qp_.n ? 1.0 : -1.0;
        }
        pendingScale_ = f;
        return f;
    }

    // x[v] += f col[k] for the free variables (x of the variables, col of
    // the iterations).
    void AddToX(double f, const double* col, int len)
    {
        if (fs_.All()) {
            qp_.k.axpy(ws_.x, f, col, len);
            return;
        }
        double* x = ws_.x;
        fs_.ForEach([&](int k, int v) {
            if (k < len)
                x[v] += f * col[k];
        });
    }

    // Residual of stationarity in the component of fixed variable v:
    // (C x + d)_v less the active rows' part, C as given.
    double FixedResidual(int v) const
    {
        const int n = qp_.n;
        const long ldc = qp_.ldc;
        const double* c = qp_.c;
        const double* x = ws_.x;
        double r = qp_.d[v];
        for (int i = 0; i < n; ++i) {
            const double cvi = i < v ? c[i + v * ldc] : i > v ? c[v + i * ldc] : ws_.diag0[v];
            r += cvi * x[i];
        }
        for (int j = 0; j < q_; ++j)
            if (act_[j] < qp_.m)
                r -= ws_.sgn[j] * ws_.u[j] * qp_.a[act_[j] + static_cast<long>(v) * qp_.lda];
        return r;
    }

    // Run's steps; Continue (no IFAIL) goes on to the next.
    static constexpr int Continue = -1;
    bool DataUsable() const;
    bool FactoriseObjective(bool factorise);
    void StartUnconstrained();
    // The largest |x_i|, at least 1.
    double XScale() const
    {
        const int n = qp_.n;
        const double* x = ws_.x;
        // Four running maxima (the order of a maximum does not matter).
        double mx[4] = {1.0, 1.0, 1.0, 1.0};
        int i = 0;
        for (; i + 4 <= n; i += 4)
            for (int l = 0; l < 4; ++l)
                mx[l] = std::max(mx[l], std::fabs(x[i + l]));
        for (; i < n; ++i)
            mx[0] = std::max(mx[0], std::fabs(x[i]));
        return std::max(std::max(mx[0], mx[1]), std::max(mx[2], mx[3]));
    }
    int AddEqualities(int* iter);
    int AddInequalities(int* iter);
    int FinishOrRecover(double tol, bool* refined, int* iter);
    int RecoverOnce(bool* refined);
    int AddViolated(int p, double sp, double tol, bool* refined, int* iter);

    enum class Step { Full, Partial, Infeasible };
    double ProjectNormal(double* dvNorm2Out);
    Step TakeStep(double* sp);
    void AddConstraint(int id, double scale);
    void DropConstraint(int l);
    int Refine();
    bool Recover();
    bool Restart();
    bool Refactorise();
    bool Polish();
    // Sizes that the residual of stationarity is measured against.
    struct Terms {
        double size = 0.0;      // largest of C x, d, the pull, u
        double spread = 0.0;    // largest term as formed (H x, shift centre)
        double pull = 0.0;      // largest of shift (x - centre), free variables
        double objective = 0.0; // sum of |x_i (C x)_i / 2| + |d_i x_i|
        double value = 0.0;     // the data's objective at x
        // What the data's objective may change by as x moves within its
        // rounding: sum |(C x + d)_i| max(1, |x_i|), times the unit
        // rounding.
        double moved = 0.0;
        double dMax = 0.0;      // largest |d_i|
        double residual = 0.0;  // largest free component of the residual
        // The problem's own scale (see DataScale), worked out only where a
        // check would fail or move on the sizes at x alone (it only lets
        // more pass): the largest of the gradient's terms with every |x_i|
        // taken as at least 1. Its rounding is the least that the
        // residual, the pull or a slope must have to count, however small
        // the terms at x are (an objective that is 0 at the optimum).
        bool scaled = false;
        double gradient = 0.0;
        double GradientRounding() const { return RoundingGrowth * MachEps * std::max(spread, gradient); }
        // Whether the residual is within what the checks allow: its share
        // of the terms' size, or the rounding of the largest term formed
        // (the tie-break's parts, shift x and shift centre, cancel) or of
        // the gradient on the problem's scale.
        bool Stationary() const { return residual <= std::max(StationarityRounding * size, GradientRounding()); }
        // The same for the data's objective, the tie-break's pull counted
        // in.
        bool StationaryWithPull() const
        {
            return residual + pull <= std::max((StationarityRounding + TieBreakShare) * size, GradientRounding());
        }
        // Whether a gain on the data's objective is worth a move: more
        // than its share of the objective's terms, and more than moving x
        // within its rounding could give.
        bool Material(double gain) const
        {
            return gain > std::max(MaterialGain * objective, RoundingGrowth * MachEps * moved);
        }
    };
    Terms StationarityResidual(double* g);
    void DataScale(Terms* tm) const;
    bool StationaryOnData(Terms* tm) const;
    // What the tie-break leaves at the end (see FlatWay).
    enum class Way { Level, Unbounded, Further };
    Way FlatWay(Terms* tm, double* reach, bool* curved);
    bool MoveOnFace(const Terms& tm);
    // The rounding of J2 J2' g (g of the free variables).
    double WayNoise(const double* g) const
    {
        return LeakGrowth * MachEps * std::sqrt(qp_.k.dot(g, g, nf_)) / shift_;
    }
    void FreeProjection(const double* v, double* out);
    bool SteepestFreeWay();
    void PurifyWay(double scale, double* vv, double* curve);
    void FirstStop(double tiny, double onIt, double* far, double* rate, double* beyond) const;
    double PastStop(double far, double rate) const;
    int CheckAtEnd(bool* refined, int* iter);
    bool PullBeyondShare(Terms* tm) const;
    bool Stalled(const Terms& tm) const;
    int Recentre(double reach, int* iter);
    void FreeObjectiveTimes(const double* v, double* out) const;
    const double* CentredTerm();
    void SolveWithFactors(const double* g, bool atX, double* v);
    void ObjectiveTimes(const double* v, double* out) const;
    bool FindViolated(double tol, double xMax, int* p, double* sp);
    void FindViolatedOnOwnScale(double xMax, int* p, double* sp) const;

    // How far a constraint dependent on the active ones (its unit normal,
    // in np, the combination N_A r of theirs, r from the step just tried)
    // may miss while they hold, in its scaled slack: its own tolerance tol
    // (a distance), or what their tolerance passes on to it,
    // tol (1 + sum |r_j|), as far as the rounding of the combination can
    // explain that (x carries the rounding of the point the method started
    // from).
    double ImpliedTolerance(double tol) const
    {
        const double own = pendingScale_ > 0.0 ? 1.0 : 0.0;
        double norms = own;
        double consts = std::fabs(pendingScale_ * Constant(pending_));
        for (int j = 0; j < q_; ++j) {
            const double rj = std::fabs(ws_.r[j]);
            norms += rj;
            consts += rj * std::fabs(ws_.sgn[j] * Constant(act_[j]));
        }
        double xMax = xStart_;
        for (int i = 0; i < qp_.n; ++i)
            xMax = std::max(xMax, std::fabs(ws_.x[i]));
        return std::max(tol * own, std::min(tol * norms, RoundingGrowth * MachEps * (norms * xMax + consts)));
    }

    // Lets constraint id miss by twice its slack sp (< 0) for the rest of
    // the call: a row by a smaller weight of its violation (in the mirrored
    // layout the weight is shared with the mirror row), the bounds by a
    // wider margin. A row that only the measure of its own terms found
    // (FindViolatedOnOwnScale), within tol already, gets half its weight:
    // that measure then knows it as tolerated, and the sweeps let it miss
    // by twice tol.
    void Tolerate(int id, double sp, double tol)
    {
        sweepAll_ = true;
        if (id >= qp_.m) {
            boundTol_ = std::max(boundTol_, -2.0 * sp);
            return;
        }
        const int r0 = qp_.me, h = (qp_.m - qp_.me) / 2;
        int k = id - r0;
        if (paired_ && k >= h)
            k -= h;
        double& w = ws_.w[r0 + k];
        w = std::min(w, std::min(0.5 * tol / -sp, 0.5 * w));
    }

    // Largest distance of x from an equality row or an active constraint
    // (all-zero rows excluded). Called right after a sweep at x, whose
    // slacks it uses for the inequality rows (as the sweep forms them).
    double ActiveResidual() const
    {
        double worst = 0.0;
        for (int j = 0; j < qp_.me; ++j) {
            const double nrm = RowNorm(j);
            if (nrm > 0.0)
                worst = std::max(worst, std::fabs(RowSlack(qp_, j, ws_.x)) / nrm);
        }
        for (int j = qe_; j < q_; ++j) {
            const int id = act_[j];
            const double r = id < qp_.m ? (lazy_ ? SweptSlack(id) : ws_.s[id]) * ws_.w[id] : Slack(id);
            worst = std::max(worst, std::fabs(r));
        }
        return worst;
    }

    // Slack of inequality row id at x as the sweeps form it: read where a
    // lazy sweep has left the rows' slacks as bounds.
    double SweptSlack(int id) const
    {
        const int i = id - qp_.me, h = (qp_.m - qp_.me) / 2;
        const int row = paired_ && i >= h ? id - h : id;
        double v = paired_ ? 0.0 : qp_.b[id];
        for (int k = 0; k < qp_.n; ++k)
            if (ws_.x[k] != 0.0)
                v += ws_.x[k] * qp_.a[row + static_cast<long>(k) * qp_.lda];
        if (!paired_)
            return v;
        return i >= h ? qp_.b[id] - v : qp_.b[id] + v;
    }

    // Euclidean norm of row i, without overflow or underflow.
    double RowNorm(int i) const { return StableNorm(qp_.a + i, qp_.n, qp_.lda); }

    // 1 / the norm of each of the count inequality rows from r0, from the
    // sums of squares in w (as the sweep left them); with paired set, the
    // rows from r0 + count mirror them and share their weights. Where a
    // square overflowed (weight 0) or lost digits to underflow (weight
    // beyond 1e140), the row's own norm decides. A vanished square (weight
    // 1, as for an all-zero row) is checked only with a constant near 0:
    // with any other constant, a row too small to square sits so far from
    // its boundary that it counts as met, or as unmeetable, just as an
    // all-zero row with that constant. The vector kernels rule all three
    // out in the common case.
    void InverseRowNorms(double* w, int r0, int count, bool paired) const
    {
        // No square overflowed (nor came near), none lost digits.
        bool suspect = !(qp_.k.dot(w, w, count) <= 1e300);
        qp_.k.inverseNorms(w, w, count);
        suspect = suspect || !(qp_.k.dot(w, w, count) <= 1e280);
        const double* b = qp_.b + r0;
        for (int half = 0; half < (paired ? 2 : 1) && !suspect; ++half) {
            double least = Inf;
            bool finite = true;
            qp_.k.argMinScaledChecked(b + half * count, b + half * count, count, &least, &finite);
            suspect = !(least >= 1e-200);
        }
        if (!suspect)
            return;
        for (int i = 0; i < count; ++i) {
            const double v = w[i];
            const bool nearZero = std::fabs(b[i]) < 1e-100 || (paired && std::fabs(b[count + i]) < 1e-100);
            if (v == 0.0 || v > 1e140 || (v == 1.0 && nearZero)) {
                const double inv = InverseNorm(RowNorm(r0 + i));
                w[i] = inv > 0.0 ? inv : 1.0;
            }
        }
    }

    // The constant of constraint id: its slack where the free variables
    // are 0 (the fixed ones at their values).
    double Constant(int id) const
    {
        if (id < qp_.m) {
            double s = qp_.b[id];
            for (int t = 0; t < fs_.FixedCount(); ++t) {
                const int v = fs_.fixed[t];
                if (ws_.x[v] != 0.0)
                    s += qp_.a[id + static_cast<long>(v) * qp_.lda] * ws_.x[v];
            }
            return s;
        }
        const int i = (id - qp_.m) % qp_.n;
        return id < qp_.m + qp_.n ? -qp_.xl[i] : qp_.xu[i];
    }

    double Slack(int id) const
    {
        const double* x = ws_.x;
        if (id < qp_.m)
            return RowSlack(qp_, id, x);
        const int i = (id - qp_.m) % qp_.n;
        return id < qp_.m + qp_.n ? x[i] - qp_.xl[i] : qp_.xu[i] - x[i];
    }

    const Qp& qp_;
    Layout ws_;
    FreeSet fs_;
    int nf_;      // free variables: the dimension of the iterations
    int* act_;
    int maxIter_;
    int q_ = 0;   // active constraints
    int qe_ = 0;  // of which equalities (always the first qe_)
    int drop_ = -1;
    QlRowNorms* rows_;    // the rows' lengths kept by the caller, or null
    bool firstSweep_ = true;
    bool paired_ = false; // second half of the inequality rows mirrors the first
    // Sums of squares in this range cannot have overflowed or lost their
    // terms to underflow.
    static constexpr double SafeSquareMin = 1e-280;
    static constexpr double SafeSquareMax = 1e300;
    double boundTol_ = 0.0; // margin the bounds may be missed by (see Tolerate)
    int pending_ = -1;      // the constraint being added
    double pendingScale_ = 0.0; // its factor from GatherNormal
    double npScale_ = 1.0;      // factor still to apply to np (see GatherNormal)
    double xStart_ = 0.0;   // largest |x_i| of the unconstrained minimum
    double boundRoom_ = -Inf; // least of -XL and XU over the free variables
    // Lazy sweeps. After a full sweep that found a constraint to add, s
    // holds each inequality row's scaled slack s*w plus the drift total of
    // its last recomputation; drift_ is that total now: it adds up a bound
    // of how far x has moved (|dx| of every step, rounded up), so a row's
    // scaled slack (its normal of length 1 in w's measure) has fallen by no
    // more than the total's growth since (QpKernels::lazySweepArgMin). Any
    // other change of x or of the weights asks for a full sweep (sweepAll_).
    // The rows' sums are formed as the full sweeps form them: a lazy sweep
    // picks the very row a full one would.
    bool lazy_ = false;
    bool sweepAll_ = false;
    bool scaleNext_ = false; // s holds the full sweep's slacks, not yet scaled
    bool backward_ = true;   // the next lazy sweep's direction
    int lastRow_ = -1;       // the row the last sweep found, among those it sweeps
    double drift_ = 0.0;
    double xNorm_ = 0.0; // largest |x| at the sweeps since the full one
    bool sweptLazily_ = false; // the last sweep was a lazy one
    bool fresh_ = false;    // x and u as Refine left them, no step since
    bool polished_ = false; // Polish has run
    bool addedSinceCheck_ = false; // a constraint was added after Polish ran
    int restarts_ = 0;      // factors rebuilt from the data (Restart)
    double* centre_;        // the tie-break's centre (free variables), when centred_
    bool centred_ = false;  // the centre has moved from 0 (Recentre)
    int recentres_ = 0;     // moves of the centre
    double bestAtMove_ = 0.0;  // the data's objective at its least where the centre moved
    double pullAtMove_ = 0.0;  // the tie-break's pull there
    // The kinds of move of the centre: along a way (FlatWay), to x, towards
    // the data's least point on the face (MoveOnFace).
    static constexpr int FurtherMove = 1, PullMove = 2, FaceMove = 4;
    bool faceGradient_ = false; // np holds the data's gradient on the face (SteepestFreeWay)
    int lastMove_ = 0;   // the last one made
    int spentMoves_ = 0; // those that gained nothing when last made
    bool factorised_ = false; // C factorised here (else its factor was passed)
    double shift_ = 0.0;    // multiple of the identity added to C
    double scale_ = 1.0;    // the size it was measured against (ObjectiveScale)
    // MultiplierRounding, times the ratio of the heaviest curvature that
    // counts to scale_ where that is more than 1 (a variable of its own
    // weighted beyond the rest).
    double multiplierRounding_ = MultiplierRounding;
};

// dv = J' times the normal in np (times npScale_), with the part beyond
// the first q_ places rotated onto place q_; the same rotations act on the
// columns of J, which keeps J' N_A unchanged for the active normals.
// Returns dv[q_] (0 when every direction is taken); *dvNorm2Out is |dv|^2.
double Solver::ProjectNormal(double* dvNorm2Out)
{
    const int n = nf_;
    double* J = ws_.J;
    double* dv = ws_.dv;

    // dv = J' times the normal (np times npScale_); a bound's normal and
    // a row over a few variables are mostly zeros.
    qp_.k.gemvTSparse(J, n, n, n, ws_.np, dv);
    double dvNorm2 = 0.0;
    for (int j = 0; j < n; ++j) {
        dv[j] *= npScale_;
        dvNorm2 += dv[j] * dv[j];
    }

    // Rotate dv[q..n-1] onto dv[q]; the same rotations act on the columns
    // of J, which keeps J' N_A unchanged for the active normals. Rotation c
    // (c = last down to q+1) turns (dv[c-1], |dv[c..last]|) into
    // (|dv[c-1..last]|, 0); with the suffix sums of squares S_c the
    // rotations do not wait on one another. They are then applied to J in
    // one pass.
    double* cs = ws_.z;
    double* sn = ws_.r; // first S_c, then the sines
    double* inv = ws_.t; // inv[c] = 1 / |dv[c-1..last]|
    int last = n - 1;
    while (last > q_ && dv[last] == 0.0)
        --last;
    if (last > q_) {
        double acc = 0.0;
        for (int c = last; c >= q_; --c) {
            acc += dv[c] * dv[c];
            sn[c] = acc;
        }
        qp_.k.inverseNorms(sn + q_, inv + q_ + 1, last - q_);
        for (int c = last; c > q_; --c) {
            if (sn[c - 1] > 0.0) {
                // |dv[c..last]| = S_c / |dv[c..last]| = S_c * inv[c+1].
                const double bc = c == last ? dv[last] : sn[c] * inv[c + 1];
                cs[c] = dv[c - 1] * inv[c];
                sn[c] = bc * inv[c];
            } else { // underflow: leave the pair alone
                cs[c] = 1.0;
                sn[c] = 0.0;
            }
        }
        dv[q_] = sn[q_] > 0.0 ? sn[q_] * inv[q_ + 1] : 0.0;
        for (int c = q_ + 1; c <= last; ++c)
            dv[c] = 0.0;
        qp_.k.rotateChain(J, n, n, q_, last, cs, sn);
    }
    *dvNorm2Out = dvNorm2;
    return q_ < n ? dv[q_] : 0.0;
}

// One step towards satisfying the constraint whose normal is in np and
// whose slack is *sp (< 0 unless an equality). On a full step the caller
// adds the constraint; on a partial step the active constraint drop_ is to
// be removed.
Solver::Step Solver::TakeStep(double* sp)
{
    const int n = nf_;
    double* J = ws_.J;
    double* dv = ws_.dv;
    double* u = ws_.u;

    fresh_ = false;
    double dvNorm2 = 0.0;
    const double hq = ProjectNormal(&dvNorm2);
    const double hq2 = hq * hq;
    const bool dependent = !(hq2 > DependentTol * DependentTol * dvNorm2);

    // r = R^-1 dv[0..q-1].
    double* r = ws_.r;
    double rMax = 0.0;
    for (int j = q_ - 1; j >= 0; --j) {
        double sum = dv[j];
        // R[Rcol(k) + j] for k = j + 1, j + 2, ...: each column one longer.
        const double* rk = ws_.R + Rcol(j + 1) + j;
        for (int k = j + 1; k < q_; rk += ++k)
            sum -= *rk * r[k];
        r[j] = sum / ws_.R[Rcol(j) + j];
        rMax = std::max(rMax, std::fabs(r[j]));
    }

    // Partial step: the largest step that keeps the multipliers of the
    // active inequalities non-negative. For a constraint that depends on
    // the active ones (no full step limits the step), entries of r at the
    // level of the rounding of r itself are zeros: a ratio with one would
    // be a step of any size, taken on noise.
    const double rTol = dependent ? DependentTol * rMax : 0.0;
    double t1 = Inf;
    int l = -1;
    for (int j = qe_; j < q_; ++j)
        if (r[j] > rTol) {
            const double t = u[j] / r[j];
            if (t < t1) {
                t1 = t;
                l = j;
            }
        }
    // Full step: the constraint becomes active.
    double t2 = Inf;
    if (!dependent)
        t2 = -*sp / hq2;

    if (t1 == Inf && t2 == Inf)
        return Step::Infeasible;

    const bool full = t2 <= t1;
    const double t = full ? t2 : t1;
    if (!dependent) {
        const double* jq = J + static_cast<long>(q_) * n;
        AddToX(t * hq, jq, n);
        *sp += t * hq2;
        if (lazy_) {
            // |dx| = |t hq| |J_q|, rounded up, and the rounding of x + dx
            // (|x| is at most its size at the last sweep and the drift since).
            const double len = std::fabs(t * hq) * std::sqrt(qp_.k.dot(jq, jq, n)) * (1.0 + 4.0 * (n + 4) * MachEps);
            drift_ = (drift_ + len + 4.0 * MachEps * (xNorm_ + drift_ + len)) * (1.0 + 4.0 * MachEps);
        }
    }
    for (int j = 0; j < qe_; ++j)
        u[j] -= t * r[j];
    // An inequality whose r was taken as zero may end a rounding below 0.
    for (int j = qe_; j < q_; ++j)
        u[j] = std::max(u[j] - t * r[j], 0.0);
    u[q_] += t;
    if (full)
        return Step::Full;
    drop_ = l;
    return Step::Partial;
}

// scale: the factor of the constraint's own row, its sign included, that
// gave the normal in np.
void Solver::AddConstraint(int id, double scale)
{
    // R gains the column dv[0..q] (dv[q] = hq after the rotations).
    double* col = ws_.R + Rcol(q_);
    for (int j = 0; j <= q_; ++j)
        col[j] = ws_.dv[j];
    act_[q_] = id;
    ws_.sgn[q_] = scale;
    ++q_;
    if (id < qp_.me)
        ++qe_;
}

// Removes active constraint l (an inequality) and restores R to triangular
// form with rotations that also act on the columns of J.
void Solver::DropConstraint(int l)
{
    const int n = nf_;
    double* R = ws_.R;
    double* J = ws_.J;
    for (int j = l + 1; j < q_; ++j) {
        double* cj = R + Rcol(j);
        const double aj = cj[j - 1], bj = cj[j];
        if (bj != 0.0) {
            const double h = std::sqrt(aj * aj + bj * bj);
            const double cs = aj / h, sn = bj / h;
            cj[j - 1] = h;
            for (int k = j + 1; k < q_; ++k) {
                double* ck = R + Rcol(k);
                const double t0 = ck[j - 1], t1 = ck[j];
                ck[j - 1] = cs * t0 + sn * t1;
                ck[j] = cs * t1 - sn * t0;
            }
            qp_.k.rotate(J + static_cast<long>(j - 1) * n, J + static_cast<long>(j) * n, cs, sn, n);
        }
        // Old column j, now zero in row j, moves one place to the left.
        std::memmove(R + Rcol(j - 1), cj, sizeof(double) * j);
        act_[j - 1] = act_[j];
        ws_.sgn[j - 1] = ws_.sgn[j];
        ws_.u[j - 1] = ws_.u[j];
    }
    // The multiplier of the constraint being added follows.
    ws_.u[q_ - 1] = ws_.u[q_];
    --q_;
}

// The most violated inequality row or bound at x, measured as the distance
// to the constraint (rows scaled by their norms): *p = -1 when none is
// violated by more than tol; *sp its slack. The first call computes the row
// norms and finds out whether the second half of the inequality rows is the
// first half negated (low and high limits of the same forms, as the
// controller lays them out); then only the first half is multiplied out.
// Returns false when the data give a non-finite slack.
bool Solver::FindViolated(double tol, double xMax, int* p, double* sp)
{
    const int n = qp_.n, r0 = qp_.me, nin = qp_.m - qp_.me, h = nin / 2;
    const double* a = qp_.a + r0;
    const double* b = qp_.b + r0;
    const double* x = ws_.x;
    double* s = ws_.s + r0;
    double* w = ws_.w + r0;
    const bool sweptNow = firstSweep_;
    bool keep = false;
    if (firstSweep_) {
        firstSweep_ = false;
        QlRowNorms* kept = rows_ && rows_->w && rows_->size >= nin ? rows_ : nullptr;
        const bool reuse = kept && kept->same && kept->valid && kept->m == qp_.m && kept->me == qp_.me &&
                           kept->mmax == qp_.lda && kept->n == n;
        if (kept && !reuse)
            kept->valid = false;
        if (reuse) {
            // Kept only for rows that do not mirror each other: no pairs.
            paired_ = false;
            qp_.k.sweep(a, qp_.lda, nin, n, x, b, s);
            std::memcpy(w, kept->w, sizeof(double) * nin);
        } else {
            paired_ = nin >= 2 && nin % 2 == 0
                      && qp_.k.sweepPairsFirst(a, qp_.lda, h, n, x, b, b + h, s, s + h, w);
            if (paired_) {
                InverseRowNorms(w, r0, h, true);
                std::memcpy(w + h, w, sizeof(double) * h);
            } else {
                qp_.k.sweepWithSquares(a, qp_.lda, nin, n, x, b, s, w);
                InverseRowNorms(w, r0, nin, false);
                keep = kept != nullptr;
            }
        }
    }
    double best = 0.0;
    double rowSlack = 0.0;
    int at;
    const bool lazyNow = !sweptNow && lazy_ && !sweepAll_;
    sweptLazily_ = lazyNow;
    if (lazyNow) {
        // Only the rows that x may have moved to the smallest scaled slack
        // (see the members).
        xNorm_ = std::max(xNorm_, std::sqrt(qp_.k.dot(x, x, n)));
        QpLazyBound lb;
        lb.drift = drift_;
        lb.c = 8.0 * (n + 4) * MachEps;
        lb.margin = lb.c * (drift_ + xNorm_);
        lb.tol = tol;
        lb.scale = scaleNext_;
        scaleNext_ = false;
        // Every other sweep runs backwards: it starts on the rows the one
        // before ended on, which the cache still holds.
        lb.backward = backward_;
        backward_ = !backward_;
        lb.start = lastRow_;
        // (Even when most rows are recomputed, this costs no more than a
        // full sweep, and the rows' bounds stay fresh.)
        int recomputed = 0;
        at = paired_ ? qp_.k.lazySweepPairsArgMin(a, qp_.lda, h, n, x, b, b + h, w, s, s + h, lb, &best, &rowSlack,
                                                  &recomputed)
                     : qp_.k.lazySweepArgMin(a, qp_.lda, nin, n, x, b, w, s, lb, &best, &rowSlack, &recomputed);
    } else if (sweptNow) {
        bool finite = true;
        at = qp_.k.argMinScaledChecked(s, w, nin, &best, &finite);
        if (!finite)
            return false;
        // Every row was read and its slack is finite: the lengths can serve
        // the next call on the same rows.
        if (keep) {
            std::memcpy(rows_->w, w, sizeof(double) * nin);
            rows_->valid = true;
            rows_->m = qp_.m;
            rows_->me = qp_.me;
            rows_->mmax = qp_.lda;
            rows_->n = n;
        }
    } else if (paired_) {
        at = qp_.k.sweepPairsArgMin(a, qp_.lda, h, n, x, b, b + h, w, s, s + h, &best);
    } else {
        at = qp_.k.sweepArgMin(a, qp_.lda, nin, n, x, b, w, s, &best);
    }
    *p = -1;
    if (at >= 0 && best < -tol) {
        *p = r0 + at;
        lastRow_ = paired_ && at >= h ? at - h : at;
        *sp = lazyNow ? rowSlack : s[at];
    } else {
        best = -tol;
    }
    // The bounds are looked at only when one may be missed: a free
    // variable's bound slack is at least boundRoom_ - max |x| (rounding is
    // monotone, so the computed slacks are too), and a bound is taken only
    // with a negative slack. A fixed variable sits on its bounds.
    double bestBound = 0.0;
    const int bound = boundRoom_ - xMax >= 0.0 ? -1 : qp_.k.boundsArgMin(x, qp_.xl, qp_.xu, n, &bestBound);
    if (bound >= 0 && bestBound < std::min(best, -boundTol_)) {
        *p = qp_.m + bound; // lower bounds m.., upper bounds m+n..
        *sp = bestBound;
    }
    if (lazyNow)
        return true;
    // After a full sweep: lazy sweeps follow while there is a constraint
    // to add, from each row's scaled slack (drift total 0).
    lazy_ = *p >= 0;
    sweepAll_ = false;
    scaleNext_ = lazy_; // (the next lazy sweep scales the slacks)
    if (lazy_) {
        drift_ = 0.0;
        xNorm_ = std::sqrt(qp_.k.dot(x, x, n));
    }
    return true;
}

// The most violated inactive inequality row or bound of a free variable
// measured against its own size, which the sweep's measure, relative to
// the largest |x|, does not see: once a variable lies far out (a flat
// direction taken to a limit of 1e9), a row over small variables could
// miss by EPS times that, enough to take the objective below the optimum.
// Row i is met when its slack is at least -EPS times the size of its
// terms, |b_i| + sum_j |a_ij x_j| (at least its norm, as for |x| = 1, and
// at most what the sweep allows, the norm times max |x|); a bound when its
// slack is at least -EPS max(1, |x_v|). The worst, relative to what it is
// allowed, in *p with its slack in *sp; *p = -1 when none is missed
// (always when max |x| <= 1: the measures agree). Rows that a degenerate
// point lets miss (Tolerate: weight below their norm's inverse) are left
// out. Called at the end, after a sweep at x that found nothing to add and
// the checks that leave x as it is: only the rows whose slack that sweep
// leaves possibly below 0 are formed again.
void Solver::FindViolatedOnOwnScale(double xMax, int* p, double* sp) const
{
    *p = -1;
    const double eps = qp_.eps;
    if (!(xMax > 1.0) || !(eps > 0.0))
        return;
    const int n = qp_.n, r0 = qp_.me, h = (qp_.m - qp_.me) / 2;
    const double* x = ws_.x;
    const double* e = ws_.s + r0;
    // A lazy sweep leaves bounds of the rows' scaled slacks (see the
    // members); a full one the slacks.
    const double c = 8.0 * (n + 4) * MachEps, margin = c * (drift_ + xNorm_);
    double worst = 1.0; // violation over what the constraint allows
    for (int id = r0; id < qp_.m; ++id) {
        const int i = id - r0;
        const double wr = ws_.w[r0 + (paired_ && i >= h ? i - h : i)];
        if (sweptLazily_ ? e[i] - drift_ - (c * std::fabs(e[i]) + margin) >= 0.0
                         : !(-e[i] > 0.5 * eps * std::min(xMax, std::max(1.0, std::fabs(qp_.b[id]) * wr)) / wr))
            continue;
        const double* ai = qp_.a + id;
        double slack = qp_.b[id], terms = std::fabs(slack), sq = 0.0;
        for (int k = 0; k < n; ++k) {
            const double a = ai[static_cast<long>(k) * qp_.lda];
            slack += a * x[k];
            terms += std::fabs(a * x[k]);
            sq += a * a;
        }
        if (!(slack < 0.0))
            continue;
        const double nrm = sq >= SafeSquareMin && sq <= SafeSquareMax ? std::sqrt(sq) : RowNorm(id);
        if (!(nrm > 0.0) || wr * nrm < 0.75)
            continue; // an all-zero row, or one tolerated
        const double allow = eps * std::min(nrm * xMax, std::max(nrm, terms));
        if (-slack > worst * allow && !IsActive(id)) {
            worst = -slack / allow;
            *p = id;
            *sp = slack;
        }
    }
    fs_.ForEach([&](int, int v) {
        const double allow = std::max(eps * std::max(1.0, std::fabs(x[v])), boundTol_);
        const double lo = x[v] - qp_.xl[v], hi = qp_.xu[v] - x[v];
        const double miss = std::min(lo, hi);
        if (-miss > worst * allow) {
            const int id = qp_.m + (lo <= hi ? v : qp_.n + v);
            if (!IsActive(id)) {
                worst = -miss / allow;
                *p = id;
                *sp = miss;
            }
        }
    });
}

// Recomputes x and the multipliers of the active set from the factors
// alone, which makes the active constraints hold and x stationary again to
// working precision, however x was reached (the way in from a far
// unconstrained minimum costs digits that the steps cannot give back).
// With x = J y, x'Hx = y'y: the active constraints fix y1 by R'y1 = -b_A
// (their constants, signed as added), y2 = -J2'd minimises the rest, and
// stationarity J'(Hx + d) = [R u; 0] gives R u = y1 + J1'd.
// Returns the active inequality whose multiplier came out the most
// negative beyond rounding (MultiplierRounding), or -1; negative ones are
// set to 0.
int Solver::Refine()
{
    if (fs_.All())
        std::memset(ws_.x, 0, sizeof(double) * qp_.n);
    else
        fs_.ForEach([&](int, int v) { ws_.x[v] = 0.0; });
    SolveWithFactors(CentredTerm(), false, ws_.u);
    double uMax = 0.0;
    for (int j = 0; j < q_; ++j)
        uMax = std::max(uMax, std::fabs(ws_.u[j]));
    double least = -MultiplierRounding * uMax;
    int worst = -1;
    for (int j = qe_; j < q_; ++j) {
        if (ws_.u[j] < least) {
            least = ws_.u[j];
            worst = j;
        }
        ws_.u[j] = std::max(ws_.u[j], 0.0);
    }
    fresh_ = true;
    sweepAll_ = true;
    return worst;
}

// Refine; where it finds an inequality's multiplier negative beyond
// rounding, the factors are rebuilt (Restart). False when the call has
// rebuilt them too often already.
bool Solver::Recover()
{
    return Refine() < 0 || Restart();
}

// The factors have drifted from the active set over the updates (or the
// set is not optimal after all): J and R are built afresh from the data,
// and while Refine finds an inequality's multiplier negative beyond
// rounding, the most negative one leaves the active set. The iterations go
// on from there, with x and the multipliers those of the remaining set.
// False, with nothing done, once MaxRestarts rebuilds have been spent.
bool Solver::Restart()
{
    if (restarts_ >= MaxRestarts)
        return false;
    ++restarts_;
    if (!Refactorise())
        return false;
    for (int l; (l = Refine()) >= 0;)
        DropConstraint(l);
    polished_ = false;
    addedSinceCheck_ = false;
    return true;
}

// J afresh from the objective's factor, then the active constraints'
// normals rotated in one by one, in the order of the set, as TakeStep and
// AddConstraint do; a normal that now depends on those before it is left
// out. False only when the factor cannot be formed again (it was before).
bool Solver::Refactorise()
{
    const int q = q_;
    if (!factorised_) {
        if (InverseOfUpper(qp_, ws_.J) != 0)
            return false;
    } else if (fs_.FixedTrail()) {
        InverseTransposeOfLower(qp_.k, qp_.c, qp_.ldc, nf_, ws_.J);
    } else {
        // The free variables' list takes the active set's room, as at the
        // start; the set waits in u meanwhile (Refine recomputes u). The
        // shift that served before serves again.
        for (int j = 0; j < q; ++j)
            ws_.u[j] = act_[j];
        fs_.ForEach([&](int k, int v) { act_[k] = v; });
        double shift = shift_;
        const int rc = FactoriseFree(qp_, nf_, act_, ws_.diag0, ws_.t, ws_.J, scale_, &shift);
        for (int j = 0; j < q; ++j)
            act_[j] = static_cast<int>(ws_.u[j]);
        if (rc != 0 || shift != shift_)
            return false;
        InverseTransposeInPlace(qp_.k, ws_.J, nf_);
    }
    q_ = 0;
    qe_ = 0;
    for (int j = 0; j < q; ++j) {
        const int id = act_[j];
        const double sign = ws_.sgn[j];
        GatherNormal(id);
        if (sign < 0.0)
            npScale_ = -npScale_; // an equality added with its sign flipped
        double dvNorm2 = 0.0;
        const double hq = ProjectNormal(&dvNorm2);
        if (hq * hq > DependentTol * DependentTol * dvNorm2)
            AddConstraint(id, sign);
    }
    return true;
}

// The solve Refine and Polish share, with t = J'g: y1 from
// R'y1 = -sgn_A e_A, e each active constraint's constant or, with atX, its
// slack at x; y2 = -J2't. Adds J y to x and puts R^-1 (y1 + t1) into v.
void Solver::SolveWithFactors(const double* g, bool atX, double* v)
{
    const int n = nf_;
    const double* J = ws_.J;
    const double* R = ws_.R;
    double* t = ws_.dv;
    double* y = ws_.z;
    qp_.k.gemvT(J, n, n, n, g, t);
    for (int j = 0; j < q_; ++j) {
        const double* rj = R + Rcol(j);
        double sum = -ws_.sgn[j] * (atX ? Slack(act_[j]) : Constant(act_[j]));
        for (int k = 0; k < j; ++k)
            sum -= rj[k] * y[k];
        y[j] = sum / rj[j];
    }
    for (int j = q_; j < n; ++j)
        y[j] = -t[j];
    for (int j = 0; j < n; ++j)
        if (y[j] != 0.0)
            AddToX(y[j], J + static_cast<long>(j) * n, n);
    for (int j = q_ - 1; j >= 0; --j) {
        double sum = y[j] + t[j];
        const double* rk = R + Rcol(j + 1) + j; // as in TakeStep
        for (int k = j + 1; k < q_; rk += ++k)
            sum -= *rk * v[k];
        v[j] = sum / R[Rcol(j) + j];
    }
}

// out = H v for the objective matrix H the factors belong to: C with the
// shift added (C's strict upper triangle and its diagonal as given are
// kept), or R'R for a factor passed in.
void Solver::ObjectiveTimes(const double* v, double* out) const
{
    const int n = qp_.n;
    const long ldc = qp_.ldc;
    const double* c = qp_.c;
    if (factorised_) {
        for (int i = 0; i < n; ++i)
            out[i] = (ws_.diag0[i] + shift_) * v[i];
        for (int j = 1; j < n; ++j) {
            const double* cj = c + j * ldc;
            for (int i = 0; i < j; ++i) {
                out[i] += cj[i] * v[j];
                out[j] += cj[i] * v[i];
            }
        }
        return;
    }
    double* w = ws_.t;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = i; j < n; ++j)
            sum += c[i + j * ldc] * v[j];
        w[i] = sum;
    }
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i <= j; ++i)
            sum += c[i + j * ldc] * w[i];
        out[j] = sum;
    }
}

// g = H x + d - N_A u at x over every variable: the residual of
// stationarity of the objective the iterations minimise (H the
// regularised objective matrix, d less shift times the tie-break's centre
// once it has moved). Returns the sizes of its terms (see Terms) and how
// far g is from 0 on the free variables.
Solver::Terms Solver::StationarityResidual(double* g)
{
    const int n = qp_.n;
    ObjectiveTimes(ws_.x, g);
    Terms tm;
    double cx = 0.0, uMax = 0.0;
    for (int i = 0; i < n; ++i) {
        const double x = ws_.x[i], c = g[i] - shift_ * x;
        cx = std::max(cx, std::fabs(c));
        tm.spread = std::max(tm.spread, std::fabs(g[i]));
        tm.objective += std::fabs(0.5 * c * x) + std::fabs(qp_.d[i] * x);
        tm.value += (0.5 * c + qp_.d[i]) * x;
        tm.moved += std::fabs(c + qp_.d[i]) * std::max(1.0, std::fabs(x));
        tm.dMax = std::max(tm.dMax, std::fabs(qp_.d[i]));
    }
    for (int i = 0; i < n; ++i)
        g[i] += qp_.d[i];
    if (centred_)
        fs_.ForEach([&](int, int v) {
            g[v] -= shift_ * centre_[v];
            tm.spread = std::max(tm.spread, std::fabs(shift_ * centre_[v]));
        });
    double pull = 0.0;
    fs_.ForEach([&](int, int v) {
        pull = std::max(pull, std::fabs(shift_ * (centred_ ? ws_.x[v] - centre_[v] : ws_.x[v])));
    });
    for (int j = 0; j < q_; ++j) {
        const int id = act_[j];
        const double coef = ws_.u[j] * ws_.sgn[j];
        uMax = std::max(uMax, std::fabs(ws_.u[j]));
        if (id < qp_.m) {
            const double* a = qp_.a + id;
            for (int k = 0; k < n; ++k)
                g[k] -= coef * a[k * static_cast<long>(qp_.lda)];
        } else {
            g[(id - qp_.m) % n] -= id < qp_.m + n ? coef : -coef;
        }
    }
    // (The multipliers of the active constraints' normals of length 1: one
    // that came out below 0 by rounding, set to 0, leaves up to that share
    // of the largest, see MultiplierRounding.)
    tm.size = std::max(std::max(cx, tm.dMax), std::max(pull, uMax));
    tm.pull = pull;
    fs_.ForEach([&](int, int v) { tm.residual = std::max(tm.residual, std::fabs(g[v])); });
    return tm;
}

// One step of iterative refinement on what Refine computed: the residuals
// of stationarity, g = H x + d - N_A u, and of the active constraints, e,
// are formed from the data and the correction solves H dx - N_A du = -g,
// N_A'dx = -e with the factors (dx = J dy: R'dy1 = -e, dy2 = -J2'g,
// R du = dy1 + J1'g). It recovers the digits the recomputation loses when
// the start lay far out. False when the correction, or a multiplier of an
// inequality below 0, is larger than rounding explains (MultiplierRounding),
// or when the point it gives is still not stationary to StationarityRounding
// of the residual's terms: the factors no longer prove the point optimal.
bool Solver::Polish()
{
    // g over every variable; with fixed ones its free part is gathered for
    // the solve.
    double* g = fs_.All() ? ws_.np : ws_.g;
    StationarityResidual(g);
    if (!fs_.All())
        fs_.ForEach([&](int k, int v) { ws_.np[k] = g[v]; });
    double* du = ws_.r;
    SolveWithFactors(ws_.np, true, du);
    // Rounding explains a correction, and a multiplier below 0, only up to
    // its share of the largest multiplier.
    double uMax = 0.0;
    for (int j = 0; j < q_; ++j)
        uMax = std::max(uMax, std::fabs(ws_.u[j] + du[j]));
    const double allowance = multiplierRounding_ * uMax;
    bool sound = true;
    for (int j = 0; j < q_; ++j) {
        ws_.u[j] += du[j];
        sound = sound && std::fabs(du[j]) <= allowance && (j < qe_ || ws_.u[j] >= -allowance);
    }
    for (int j = qe_; j < q_; ++j)
        ws_.u[j] = std::max(ws_.u[j], 0.0);
    polished_ = true;
    sweepAll_ = true;
    if (!sound)
        return false;
    // The check on the data at the point the polish gave: factors that
    // have drifted from the active set give a correction that leaves it
    // short of stationary on its own face.
    Terms tm = StationarityResidual(g);
    return StationaryOnData(&tm);
}

// The problem's own scale at x, for checks whose sizes at x alone may be
// as small as the rounding they are to rise above (an objective that is 0
// at the optimum: a steady-state pass that only holds limits, a pure
// feasibility problem): component i of the gradient has the terms
// |d_i| + sum_j |C_ij| max(1, |x_j|); the largest over the variables that
// can move into tm, but for those whose curvature the objective's scale
// passed over (a variable of its own, weighted beyond the rest: see
// ObjectiveScale). Only with C as given (with a factor passed in, the
// sizes at x serve).
void Solver::DataScale(Terms* tm) const
{
    tm->scaled = true;
    if (!factorised_)
        return;
    const int n = qp_.n;
    const long ldc = qp_.ldc;
    const double* c = qp_.c;
    const double* x = ws_.x;
    for (int i = 0; i < n; ++i) {
        if (qp_.xl[i] == qp_.xu[i] || std::fabs(ws_.diag0[i]) > scale_)
            continue;
        // Row i of C: the upper triangle's column i above the diagonal,
        // its row i beyond it.
        const double* ci = c + i * ldc;
        double s = std::fabs(qp_.d[i]) + std::fabs(ws_.diag0[i]) * std::max(1.0, std::fabs(x[i]));
        for (int j = 0; j < i; ++j)
            s += std::fabs(ci[j]) * std::max(1.0, std::fabs(x[j]));
        for (int j = i + 1; j < n; ++j)
            s += std::fabs(c[i + j * ldc]) * std::max(1.0, std::fabs(x[j]));
        tm->gradient = std::max(tm->gradient, s);
    }
}

// Terms::Stationary, on the problem's own scale where the sizes at x do
// not suffice.
bool Solver::StationaryOnData(Terms* tm) const
{
    if (tm->Stationary())
        return true;
    if (tm->scaled)
        return false;
    DataScale(tm);
    return tm->Stationary();
}

// The end of a programme the tie-break took part in (shift > 0): the point
// checked on the data. x must be the least point of the regularised
// objective on the active set's face; when it is not stationary there, x
// is recomputed from the factors once, then the factors are rebuilt from
// the data (they have drifted). Then what the tie-break leaves (FlatWay):
// IFAIL 0, IFAIL 4, or the tie-break's centre moved on (Continue). A
// centre whose moves gain nothing more on the data's objective stops, as
// does one that has moved once per free variable and ExtraRecentres
// times more: the point is then judged on the data as it stands (IFAIL 0
// when it is stationary with the tie-break's pull counted in, else
// IFAIL 2).
int Solver::CheckAtEnd(bool* refined, int* iter)
{
    double* g = fs_.All() ? ws_.np : ws_.g;
    Terms tm = StationarityResidual(g);
    if (!StationaryOnData(&tm)) {
        if (!fresh_) {
            *refined = true;
            return Recover() ? Continue : 2;
        }
        return Restart() ? Continue : 2;
    }
    // An objective that is 0 over the free variables leaves nothing to
    // gain: the point is as good as any (the EPS put in place of a zero
    // is no objective).
    if (ObjectiveIsZero(qp_, ws_.diag0))
        return 0;
    double reach = 0.0;
    bool curved = false;
    const Way way = FlatWay(&tm, &reach, &curved);
    if (way == Way::Unbounded)
        return 4;
    // The tie-break's pull, shift (x - centre), is what the data's
    // stationarity misses by: nothing better along a way and the pull
    // within its share is the end.
    const bool pulled = PullBeyondShare(&tm);
    if (way == Way::Level && !pulled)
        return 0;
    // Else the centre moves: along a way without curvature to the bound or
    // row that stops it; towards the data's least point on the face where
    // curvature ends the way or the pull is beyond its share (MoveOnFace);
    // along a way that has curvature; or to x, the regularised objective's
    // least point then the data's, or as near to it as one more step of
    // the proximal point method brings it. A kind of move that gained
    // nothing the last time is not made again until another has gained.
    if (lastMove_ != 0)
        spentMoves_ = Stalled(tm) ? spentMoves_ | lastMove_ : 0;
    int move = 0;
    if (recentres_ >= nf_ + ExtraRecentres)
        move = 0;
    else if (way == Way::Further && !curved && !(spentMoves_ & FurtherMove))
        move = FurtherMove;
    else if (faceGradient_ && !(spentMoves_ & FaceMove) && MoveOnFace(tm))
        move = FaceMove;
    else if (way == Way::Further && !(spentMoves_ & FurtherMove))
        move = FurtherMove;
    else if (pulled && !(spentMoves_ & PullMove))
        move = PullMove;
    if (move == 0) {
        if (!tm.scaled)
            DataScale(&tm);
        return tm.StationaryWithPull() ? 0 : 2;
    }
    bestAtMove_ = recentres_ == 0 ? tm.value : std::min(bestAtMove_, tm.value);
    pullAtMove_ = tm.pull;
    lastMove_ = move;
    return Recentre(move == FurtherMove ? reach : 0.0, iter);
}

// Whether the tie-break's pull is more than its share of the terms (on
// the problem's own scale where the sizes at x make it so).
bool Solver::PullBeyondShare(Terms* tm) const
{
    auto beyond = [&] { return tm->pull > std::max(TieBreakShare * tm->size, tm->GradientRounding()); };
    if (!beyond())
        return false;
    if (!tm->scaled)
        DataScale(tm);
    return beyond();
}

// Whether the centre's last move has gained nothing material on the
// data's objective, below the least it had where the centre moved before
// (see Terms::Material), nor, for a move to x, cut the tie-break's pull
// by a tenth: moving it on in that way would only go round.
bool Solver::Stalled(const Terms& tm) const
{
    if (lastMove_ == PullMove && tm.pull < 0.9 * pullAtMove_)
        return false; // the data's stationarity gains
    return !tm.Material(bestAtMove_ - tm.value);
}

// What the tie-break leaves at a point where no constraint is violated.
// The multiple of the identity added to C (the shift) gives the
// directions without curvature one, which stops x on them where the
// regularised objective, the data's plus shift/2 |x - centre|^2 (the
// centre at 0 at first), is least: short of where the data's objective
// would take it. In y = J^-1 x the directions the active constraints
// leave free are the columns of J from q_ on, and J2'(Cx + d) is the
// slope of the data's objective along them (J2' N_A = 0: the multipliers
// play no part); w = -J2 J2'(Cx + d) is the steepest way down among them,
// and v (in z, see below) that way with its parts along directions with
// curvature taken out. Along v the data's objective falls at slope
// (Cx + d)'v and bends by v'Cv; the first bound or row that v heads for
// stops it, however far. At a bounded optimum only the tie-break's own
// pull, shift (x - centre), is left along v, and what it is worth is
// rounding.
// Level: nothing better lies along v. Unbounded: the objective falls
// without end, at a slope beyond the rounding of its gradient, along v
// without curvature that nothing stops. Further: the best
// point along v, x + *reach v (at the first bound or row, or where the
// curvature ends the fall), is better by a material gain (see
// Terms::Material); *curved tells whether the curvature, not a stop, ends
// it or v has more curvature than the factorisation takes for curvature
// (a way for MoveOnFace first). Slopes and gains are measured against the
// problem's own scale where the sizes at x are too small to tell (tm).
Solver::Way Solver::FlatWay(Terms* tm, double* reach, bool* curved)
{
    const int n = nf_;
    faceGradient_ = false;
    if (q_ >= n)
        return Way::Level; // the active constraints hold every direction
    if (!SteepestFreeWay())
        return Way::Level;
    faceGradient_ = true;
    double* g = ws_.np;
    double* w = ws_.z;
    const double scale = scale_;
    double vv = 0.0, curve = 0.0;
    PurifyWay(scale, &vv, &curve);
    const double vLen = std::sqrt(vv);
    // A way no longer than the rounding of its own making, J2 J2' g with
    // columns of J up to 1 / sqrt(shift) long, is none.
    if (!(vLen > WayNoise(g)))
        return Way::Level;
    // How far x may go along v: to the first bound that v heads for, the
    // first row whose slack falls along it (a constraint v barely touches
    // is one it runs along). (rate: how fast x nears the first of them
    // along v, in distance to it per unit of reach; beyond: the first of
    // those not already met within what the sweeps tolerate, onIt.)
    const double tiny = DependentTol * vLen;
    const double onIt = qp_.eps * XScale();
    double far = Inf, rate = 0.0, beyond = Inf;
    FirstStop(tiny, onIt, &far, &rate, &beyond);
    // Curvature below what the factorisation takes for curvature is none
    // to tell a way without end; it still ends the fall where it does.
    const bool flat = !(curve > PivotFloor * scale * vLen * vLen);
    // The data's slope along v; a slope within the rounding of the
    // gradient is none.
    const double slope = qp_.k.dot(g, w, n);
    auto fallsBeyond = [&] { return -slope > std::max(LevelSlope * tm->size, tm->GradientRounding()) * vLen; };
    bool falls = fallsBeyond();
    if (falls && !tm->scaled) {
        DataScale(tm);
        falls = fallsBeyond();
    }
    if (far == Inf && flat)
        return falls ? Way::Unbounded : Way::Level;
    if (!falls)
        return Way::Level;
    // What going on is worth: to the first stop, or, where that is a
    // constraint x already meets within the tolerance (one the iterations
    // did not make active), to the next, past it on its face as far as v
    // tells.
    const double stop = curve > 0.0 ? -slope / curve : Inf;
    const double tau = std::min(far, stop);
    const double worth = std::min(far * rate <= onIt ? beyond : far, stop);
    const double gain = worth == Inf ? Inf : -slope * worth - 0.5 * curve * worth * worth;
    if (!tm->Material(gain))
        return Way::Level;
    *reach = tau;
    *curved = !flat || stop < far;
    // Past the stop, so that the iterations make it active: no further
    // than the gain was reckoned to, nor more than doubling the way (a
    // constraint that v barely nears would be passed a long way off). One
    // that x already meets within the tolerance is passed to where the
    // gain was reckoned to: the iterations bring x back onto it, however
    // little v nears it.
    if (far * rate <= onIt && worth > tau)
        *reach = worth;
    else if (far <= stop)
        *reach += std::min(PastStop(far, rate), std::max(worth - tau, tau));
    return Way::Further;
}

// The steepest way down among the free directions, w = -J2 J2'g (in z),
// with g (in np) the data's gradient less the active constraints' parts,
// Cx + d - N_A u, from the residual of the regularised objective (in np or
// g, see CheckAtEnd): the same slope along the free directions
// (J2' N_A = 0) without what rounding in J lets large multipliers add to
// it. False when w is 0.
bool Solver::SteepestFreeWay()
{
    const int n = nf_;
    double* g = ws_.np;
    double* gv = fs_.All() ? g : ws_.g;
    fs_.ForEach([&](int k, int v) {
        g[k] = gv[v] - shift_ * (centred_ ? ws_.x[v] - centre_[v] : ws_.x[v]);
    });
    double* t = ws_.dv;
    qp_.k.gemvT(ws_.J, n, n, n, g, t);
    double* w = ws_.z;
    std::fill(w, w + n, 0.0);
    for (int j = q_; j < n; ++j)
        qp_.k.axpy(w, -t[j], ws_.J + static_cast<long>(j) * n, n);
    return qp_.k.dot(w, w, n) > 0.0;
}

// Turns w (in z, from SteepestFreeWay) into v, in its place: w's parts
// along directions with curvature c are the tie-break's own pull on x
// there, shrunk by shift / c. One more pass through the regularised
// objective's inverse on the free directions, v = shift J2 J2'w =
// w - J2 J2'C w, shrinks them as much again and leaves the parts without
// curvature as they are: v is the way the tie-break has kept x from, with
// no trace of the others that would let a row barely touched by them seem
// to stop it. *vv is v'v, *curve v'Cv (at least 0); scale is the
// objective's (ObjectiveScale).
void Solver::PurifyWay(double scale, double* vv, double* curve)
{
    const int n = nf_;
    double* w = ws_.z;
    double* h = ws_.dv;
    for (int j = q_; j < n; ++j)
        h[j] = qp_.k.dot(ws_.J + static_cast<long>(j) * n, w, n);
    std::fill(w, w + n, 0.0);
    for (int j = q_; j < n; ++j)
        qp_.k.axpy(w, shift_ * h[j], ws_.J + static_cast<long>(j) * n, n);
    // Curvature near the shift's shrinks less at each pass: a few more
    // passes, v -= J2 J2'C v, while what is left of v bends by more than
    // a rounding's share of the tie-break's curvature.
    double* cv = ws_.dv;
    double* h2 = ws_.r;
    // Each pass leaves parts of the rounding of J's columns, whose lengths
    // go up to 1 / sqrt(shift): parts below that, relative to v's largest,
    // are rounding, set to 0 (lest a row they barely touch seem to stop v).
    const double noise = LeakGrowth * MachEps * scale / shift_;
    for (int pass = 0;; ++pass) {
        double vMax = 0.0;
        for (int k = 0; k < n; ++k)
            vMax = std::max(vMax, std::fabs(w[k]));
        for (int k = 0; k < n; ++k)
            if (std::fabs(w[k]) <= noise * vMax)
                w[k] = 0.0;
        FreeObjectiveTimes(w, cv);
        *vv = qp_.k.dot(w, w, n);
        *curve = std::max(qp_.k.dot(w, cv, n), 0.0);
        if (pass == PurifyPasses || !(*curve > DependentTol * shift_ * *vv))
            break;
        for (int j = q_; j < n; ++j)
            h2[j] = qp_.k.dot(ws_.J + static_cast<long>(j) * n, cv, n);
        for (int j = q_; j < n; ++j)
            qp_.k.axpy(w, -h2[j], ws_.J + static_cast<long>(j) * n, n);
    }
}

// The first bound or row that v (in z, from PurifyWay) heads for: *far
// the reach to it, *rate how fast x nears it, *beyond the reach to the
// first one x does not already meet within onIt (all left as they are
// when nothing stops v). Parts of v up to tiny, and rows v touches by no
// more than tiny, do not stop it.
void Solver::FirstStop(double tiny, double onIt, double* far, double* rate, double* beyond) const
{
    const double* w = ws_.z;
    auto nearer = [&](double slack, double speed) {
        const double t = std::max(slack, 0.0) / speed;
        if (t < *far) {
            *far = t;
            *rate = speed;
        }
        if (slack > onIt)
            *beyond = std::min(*beyond, t);
    };
    fs_.ForEach([&](int k, int v) {
        if (w[k] > tiny && qp_.xu[v] < Inf)
            nearer(qp_.xu[v] - ws_.x[v], w[k]);
        else if (w[k] < -tiny && qp_.xl[v] > -Inf)
            nearer(ws_.x[v] - qp_.xl[v], -w[k]);
    });
    for (int r = qp_.me; r < qp_.m; ++r) {
        double aw = 0.0;
        fs_.ForEach([&](int k, int v) { aw += qp_.a[r + static_cast<long>(v) * qp_.lda] * w[k]; });
        const double nrm = RowNorm(r);
        if (aw < -tiny * nrm)
            nearer(RowSlack(qp_, r, ws_.x) / nrm, -aw / nrm);
    }
}

// How far the centre goes past the constraint that stops the way (at
// reach far, neared at rate): twice what the sweeps tolerate there, so
// that the least point misses it by more than that and the iterations
// make it active (the tie-break's own pull past the centre may be less
// than that).
double Solver::PastStop(double far, double rate) const
{
    const double* w = ws_.z;
    double xMax = 1.0;
    fs_.ForEach([&](int k, int v) { xMax = std::max(xMax, std::fabs(ws_.x[v] + far * w[k])); });
    return 2.0 * qp_.eps * xMax / rate;
}

// out = J2 J2' v (the free directions' part of v in the regularised
// objective's measure; t serves as work space).
void Solver::FreeProjection(const double* v, double* out)
{
    const int n = nf_;
    double* t = ws_.t;
    for (int j = q_; j < n; ++j)
        t[j] = qp_.k.dot(ws_.J + static_cast<long>(j) * n, v, n);
    std::fill(out, out + n, 0.0);
    for (int j = q_; j < n; ++j)
        qp_.k.axpy(out, t[j], ws_.J + static_cast<long>(j) * n, n);
}

// Moves x towards the least point of the data's objective on the active
// set's face: conjugate gradients on the free directions, preconditioned
// by the regularised objective's inverse there (J2 J2'), from the data's
// gradient in np (FlatWay). The tie-break's centre, moved step by step,
// leaves directions whose curvature is near the shift slow to follow;
// these steps take them together. A step that runs into a bound or row
// ends the move past it, where the step would end without it (the
// iterations bring x back onto it, or onto whatever the way past it
// meets). A direction with no more curvature than the factorisation
// takes for curvature ends the moves (such a way is FlatWay's). No step
// takes x further than its own size (the rounding of a far centre would
// spoil the checks). The moves end where what a step gains is not
// material (see Terms::Material). True when x has moved (then it is the
// centre to move to).
bool Solver::MoveOnFace(const Terms& tm)
{
    const int n = nf_;
    double* g = ws_.np;
    double* pg = ws_.r;  // J2 J2' g
    double* dir = ws_.z; // the step's direction (FirstStop reads it there)
    double* cd = ws_.dv; // C dir
    FreeProjection(g, pg);
    for (int k = 0; k < n; ++k)
        dir[k] = -pg[k];
    double gpg = qp_.k.dot(g, pg, n);
    if (!(std::sqrt(qp_.k.dot(pg, pg, n)) > WayNoise(g)))
        return false;
    const double xScale = XScale();
    const double onIt = qp_.eps * xScale;
    bool moved = false;
    for (int step = q_; step < n && gpg > 0.0; ++step) {
        FreeObjectiveTimes(dir, cd);
        const double dd = qp_.k.dot(dir, dir, n);
        const double curve = qp_.k.dot(dir, cd, n);
        const double slope = qp_.k.dot(g, dir, n);
        if (!(slope < 0.0) || !(dd > 0.0))
            break;
        const double len = std::sqrt(dd);
        double far = Inf, rate = 0.0, beyond = Inf;
        FirstStop(DependentTol * len, onIt, &far, &rate, &beyond);
        if (!(curve > PivotFloor * scale_ * dd))
            break; // a way without curvature is FlatWay's
        const double full = -slope / curve;
        const double room = xScale / len;
        double t = std::min(far, full);
        if (!tm.Material(-slope * t - 0.5 * curve * t * t))
            break;
        bool blocked = far < full;
        if (blocked) {
            t = std::min(full, std::max(2.0 * far, room));
        } else if (t > room) {
            t = room; // the rest is for the next move
            blocked = true;
        }
        AddToX(t, dir, n);
        moved = true;
        if (blocked)
            break;
        qp_.k.axpy(g, t, cd, n);
        FreeProjection(g, pg);
        const double next = qp_.k.dot(g, pg, n);
        const double beta = next / gpg;
        gpg = next;
        for (int k = 0; k < n; ++k)
            dir[k] = beta * dir[k] - pg[k];
    }
    return moved;
}

// out = C v over the free variables (C as given, its free part).
void Solver::FreeObjectiveTimes(const double* v, double* out) const
{
    const long ldc = qp_.ldc;
    const double* c = qp_.c;
    fs_.ForEach([&](int k, int u) { out[k] = ws_.diag0[u] * v[k]; });
    fs_.ForEach([&](int k, int u) {
        const double* cu = c + u * ldc;
        fs_.ForEach([&](int j, int t) {
            if (t < u) {
                out[j] += cu[t] * v[k];
                out[k] += cu[t] * v[j];
            }
        });
    });
}

// Moves the tie-break's centre to x + reach v (v in z, from FlatWay; x
// itself when reach is 0): the regularised objective's least point moves
// as far along v's directions without curvature, and past it where the
// data's objective still falls, so that the bound or row that stops the
// way is met and made active by the iterations that go on from there. x
// and the multipliers are recomputed for the new centre, an inequality
// whose multiplier comes out below 0 leaving the active set, and the point
// is checked again at the finish. Counts as an iteration. Continue, or
// IFAIL 1.
int Solver::Recentre(double reach, int* iter)
{
    if (*iter > maxIter_)
        return 1;
    ++*iter;
    ++recentres_;
    const double* w = ws_.z;
    fs_.ForEach([&](int k, int v) { centre_[v] = reach == 0.0 ? ws_.x[v] : ws_.x[v] + reach * w[k]; });
    centred_ = true;
    for (int l; (l = Refine()) >= 0;)
        DropConstraint(l);
    polished_ = false;
    addedSinceCheck_ = false;
    // The steps in from there carry the rounding of that point.
    xStart_ = std::max(xStart_, XScale());
    return Continue;
}

// The linear term of the free variables the iterations minimise with:
// dRed, less shift times the tie-break's centre once it has moved (in np).
const double* Solver::CentredTerm()
{
    if (!centred_)
        return ws_.dRed;
    double* g = ws_.np;
    fs_.ForEach([&](int k, int v) { g[k] = ws_.dRed[k] - shift_ * centre_[v]; });
    return g;
}

// The solve, in its steps: the data checked, the objective factorised, the
// unconstrained minimum, the equalities made active, then the violated
// inequalities and bounds added one at a time.
int Solver::Run(bool factorise, int* iter)
{
    *iter = 1;
    if (!DataUsable() || !FactoriseObjective(factorise))
        return 3;
    StartUnconstrained();
    const int code = AddEqualities(iter);
    if (code != Continue)
        return code;
    return AddInequalities(iter);
}

// Finite linear term and bounds that leave room for a point.
bool Solver::DataUsable() const
{
    for (int i = 0; i < qp_.n; ++i)
        if (!Finite(qp_.d[i]) || std::isnan(qp_.xl[i]) || std::isnan(qp_.xu[i])
            || qp_.xl[i] == Inf || qp_.xu[i] == -Inf)
            return false;
    return true;
}

// J = L^-T for the free variables' part of the objective: from C's
// factor, or from the inverse of the factor passed in C. False when C
// cannot be factorised or the factor passed is singular.
bool Solver::FactoriseObjective(bool factorise)
{
    if (!factorise)
        return InverseOfUpper(qp_, ws_.J) == 0;
    // The whole of C decides the multiple of the identity added to it,
    // with fixed variables too: the free ones then see the objective the
    // whole programme has.
    if (Factorise(qp_, ws_.diag0, ws_.x, &shift_, &scale_) != 0)
        return false;
    double heaviest = 0.0;
    for (int i = 0; i < qp_.n; ++i)
        if (CurvatureCounts(qp_, i))
            heaviest = std::max(heaviest, std::fabs(ws_.diag0[i]));
    multiplierRounding_ = MultiplierRounding * std::max(1.0, heaviest / scale_);
    factorised_ = true;
    if (fs_.FixedTrail()) {
        // The factor of the free part is the leading part of C's.
        InverseTransposeOfLower(qp_.k, qp_.c, qp_.ldc, nf_, ws_.J);
        return true;
    }
    // The free variables' list in place of the (still empty) active set.
    fs_.ForEach([&](int k, int v) { act_[k] = v; });
    if (FactoriseFree(qp_, nf_, act_, ws_.diag0, ws_.t, ws_.J, scale_, &shift_) != 0)
        return false;
    InverseTransposeInPlace(qp_.k, ws_.J, nf_);
    return true;
}

// x at the unconstrained minimum, the fixed variables at their values, and
// the scales the iterations measure against.
void Solver::StartUnconstrained()
{
    const int n = qp_.n;
    double* x = ws_.x;
    for (int i = 0; i < n; ++i)
        x[i] = 0.0;
    if (!fs_.All()) {
        // The fixed variables at their values, folded into the free ones'
        // linear term: dRed = d + C x over the fixed part (C's upper
        // triangle as given).
        const long ldc = qp_.ldc;
        for (int t = 0; t < fs_.FixedCount(); ++t)
            x[fs_.fixed[t]] = qp_.xl[fs_.fixed[t]];
        fs_.ForEach([&](int k, int v) {
            double sum = qp_.d[v];
            for (int t = 0; t < fs_.FixedCount(); ++t) {
                const int u = fs_.fixed[t];
                if (x[u] != 0.0)
                    sum += (u < v ? qp_.c[u + v * ldc] : qp_.c[v + u * ldc]) * x[u];
            }
            ws_.dRedStore[k] = sum;
        });
    }

    // Unconstrained minimum x = -J J' d (J upper triangular here).
    double* t = ws_.z;
    qp_.k.gemvTSparse(ws_.J, nf_, nf_, nf_, ws_.dRed, t);
    for (int j = 0; j < nf_; ++j)
        if (t[j] != 0.0) // (a zero adds nothing: the uncoupled variables)
            AddToX(-t[j], ws_.J + static_cast<long>(j) * nf_, j + 1);

    // How far out the dual method starts: the steps in from there carry
    // rounding of that size.
    xStart_ = XScale();
    boundRoom_ = Inf;
    fs_.ForEach([&](int, int v) { boundRoom_ = std::min(boundRoom_, std::min(-qp_.xl[v], qp_.xu[v])); });
}

// Equalities first, each made active; an equality satisfied at x gets the
// sign that makes its slack non-positive. Continue, or IFAIL.
int Solver::AddEqualities(int* iter)
{
    double* x = ws_.x;
    for (int j = 0; j < qp_.me; ++j) {
        double s = RowSlack(qp_, j, x);
        if (!Finite(s))
            return 3;
        const double f = GatherNormal(j);
        const double tol = qp_.eps * XScale() * (f > 0.0 ? 1.0 / f : 1.0);
        if (f == 0.0) {
            if (std::fabs(s) <= tol)
                continue;
            return 10 + j + 1;
        }
        const double sign = s > 0.0 ? -1.0 : 1.0;
        npScale_ *= sign;
        double sp = sign * s * f;
        ws_.u[q_] = 0.0;
        if (*iter > maxIter_)
            return 1;
        ++*iter;
        const Step st = TakeStep(&sp);
        if (st == Step::Infeasible) {
            // Dependent on earlier equalities: consistent when it holds at
            // x, once x meets those exactly again (the way from a far
            // unconstrained minimum costs digits), to the tolerance they
            // pass on to it.
            if (std::fabs(s) > tol) {
                Refine();
                s = RowSlack(qp_, j, x);
            }
            if (std::fabs(s) * f <= ImpliedTolerance(qp_.eps * XScale()))
                continue;
            return 10 + j + 1;
        }
        AddConstraint(j, sign * f);
    }
    return Continue;
}

// Inequalities and bounds: the most violated one added, until none is
// (by the sweep's measure, then by each one's own size). Returns IFAIL.
int Solver::AddInequalities(int* iter)
{
    // Set once x has been corrected since the last constraint was added.
    bool refined = false;
    for (;;) {
        const double xMax = XScale();
        const double tol = qp_.eps * xMax;
        int p = -1;
        double sp = 0.0;
        if (!FindViolated(tol, xMax, &p, &sp))
            return 3;
        int code = Continue;
        if (p < 0) {
            // The measure of each constraint's own size comes last, at a
            // point the end's checks have accepted (x as the sweep left
            // it): taken up earlier, a bound that a flat variable only
            // grazes on its way out becomes active with a multiplier that
            // the tie-break's pull holds at 0, and keeps it short of its
            // far limit.
            code = FinishOrRecover(tol, &refined, iter);
            if (code == 0) {
                FindViolatedOnOwnScale(xMax, &p, &sp);
                if (p >= 0)
                    code = Continue;
            }
        }
        if (p >= 0 && code == Continue) {
            if (!Finite(sp))
                code = 10 + p + 1;
            else if (IsActive(p))
                // Rounding has left an active constraint violated. Correct
                // x once; when that does not help, the accuracy asked for
                // is out of reach.
                code = RecoverOnce(&refined);
            else
                code = AddViolated(p, sp, tol, &refined, iter);
        }
        if (code != Continue)
            return code;
    }
}

// No constraint is violated: the end, unless rounding has moved x off the
// active constraints or left it short of stationary. Continue, or IFAIL.
int Solver::FinishOrRecover(double tol, bool* refined, int* iter)
{
    // Rounding may have moved x off the equalities (not in the sweep) or off
    // the active constraints; from a far start it also leaves x short of
    // stationary, which the recomputation and one refinement step mend (the
    // slacks are swept again after each).
    const bool roundedFar = MachEps * xStart_ > 1e-3 * tol;
    const bool holds = ActiveResidual() <= tol;
    if (holds && fresh_ && roundedFar && polished_ && addedSinceCheck_) {
        // The polish checked an earlier point: constraints were added
        // since. x and the multipliers, just recomputed from the factors,
        // are checked on the data here; when x is not stationary the
        // factors are rebuilt from the data and the iterations go on
        // (polishing again, which moves x, may send them round in a cycle).
        double* g = fs_.All() ? ws_.np : ws_.g;
        Terms tm = StationarityResidual(g);
        if (!StationaryOnData(&tm))
            return Restart() ? Continue : 2;
        addedSinceCheck_ = false;
    }
    if (holds && fresh_ && roundedFar && !polished_) {
        // A polish that has to correct the multipliers beyond rounding, or
        // finds one below 0, shows factors that have drifted: they are
        // rebuilt and the iterations go on.
        if (!Polish() && !Restart())
            return 2;
        return Continue;
    }
    if (holds && (fresh_ || !roundedFar))
        return shift_ > 0.0 ? CheckAtEnd(refined, iter) : 0;
    if (*refined && (fresh_ || !roundedFar))
        return 2;
    *refined = true;
    return Recover() ? Continue : 2;
}

// x and the multipliers recomputed, once since the last constraint was
// added (refined). Continue, or IFAIL 2 when that was done already or
// fails.
int Solver::RecoverOnce(bool* refined)
{
    if (*refined)
        return 2;
    *refined = true;
    return Recover() ? Continue : 2;
}

// Adds the violated constraint p (slack sp < 0), dropping active ones on
// the way as the steps ask. Continue, or IFAIL.
int Solver::AddViolated(int p, double sp, double tol, bool* refined, int* iter)
{
    const double f = GatherNormal(p);
    if (f == 0.0)
        return 10 + p + 1; // an all-zero row that its constant violates
    sp *= f;
    ws_.u[q_] = 0.0;
    for (;;) {
        if (*iter > maxIter_)
            return 1;
        ++*iter;
        const Step st = TakeStep(&sp);
        if (st == Step::Infeasible) {
            // A constraint through a degenerate vertex can look violated
            // only because of rounding in x: correct x and look again
            // before calling the constraints inconsistent (only when no
            // partial step has given p a multiplier yet: dropping that
            // multiplier would break stationarity).
            if (!*refined && ws_.u[q_] == 0.0)
                return RecoverOnce(refined);
            // p is a combination of the active constraints, each of which
            // holds to the tolerance: within the tolerance they pass on to
            // p, p is met as well as they are, and is measured against that
            // from now on. x and the multipliers are recomputed for the
            // active set without p.
            if (-sp <= ImpliedTolerance(tol)) {
                Tolerate(p, sp / f, tol);
                *refined = true;
                return Recover() ? Continue : 2;
            }
            return 10 + p + 1;
        }
        if (st == Step::Full) {
            AddConstraint(p, f);
            if (polished_)
                addedSinceCheck_ = true;
            *refined = false;
            return Continue;
        }
        DropConstraint(drop_);
    }
}

} // namespace

// See ql0001_hooks.h.
int Ql0001IterLimitOverride = -1;

int ql0001(const int* m, const int* me, const int* mmax, const int* n, const int* nmax,
           const int* mnn, double* c, const double* d, const double* a, const double* b,
           const double* xl, const double* xu, double* x, double* u, const int* iout,
           int* ifail, const int* iprint, double* war, const int* lwar, int* iwar,
           const int* liwar, const double* eps, int* iter)
{
    return ql0001KeepingNorms(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, iout, ifail, iprint, war, lwar,
                              iwar, liwar, eps, iter, nullptr);
}

int ql0001KeepingNorms(const int* m, const int* me, const int* mmax, const int* n, const int* nmax,
                       const int* mnn, double* c, const double* d, const double* a, const double* b,
                       const double* xl, const double* xu, double* x, double* u, const int* /*iout*/,
                       int* ifail, const int* /*iprint*/, double* war, const int* lwar, int* iwar,
                       const int* liwar, const double* eps, int* iter, QlRowNorms* rows)
{
    // Lengths of other rows are of no use from here on, whatever this call
    // comes to.
    if (rows && !rows->same)
        rows->valid = false;
    const int M = *m, ME = *me, MMAX = *mmax, N = *n, NMAX = *nmax;

    // Dimensions that make the arrays unusable: nothing is touched.
    if (N < 1 || M < 0 || ME < 0 || ME > M || MMAX < std::max(M, 1) || NMAX < N) {
        *ifail = 5;
        return 0;
    }
    // A zero last diagonal element of C becomes EPS before anything else,
    // as the calling convention promises.
    double& cLast = c[(static_cast<long>(NMAX) - 1) * NMAX + (NMAX - 1)];
    const bool lastIsEps = cLast == 0.0;
    if (lastIsEps)
        cLast = *eps;

    const long needWar = 3L * NMAX * NMAX / 2 + 10L * NMAX + M + MMAX + 1;
    if (*lwar < needWar || *liwar < N || *mnn < M + 2 * N) {
        *ifail = 5;
        return 0;
    }

    const bool factorise = iwar[0] != 0;
    // Variables with XL = XU are held at their value (see the top) when the
    // solver factorises C itself, keeps at least one variable free, and the
    // work space of the smaller iterations, with two more vectors of the
    // variables, fits into the least LWAR allowed (one fixed variable of
    // many leaves room enough).
    int nf = N;
    if (factorise) {
        int fixed = 0;
        for (int i = 0; i < N; ++i)
            fixed += xl[i] == xu[i];
        const long f = N - fixed;
        const long need = f * f + f * (f + 1) / 2 + 9 * f + 1 + 3L * N + M + MMAX;
        if (fixed > 0 && f > 0 && need <= needWar)
            nf = static_cast<int>(f);
    }
    FreeSet fs;
    fs.n = N;
    fs.nf = nf;
    // The fixed variables' list behind the room of the active set, which
    // never holds more than nf constraints.
    fs.fixed = iwar + nf;
    for (int i = 0, t = nf; i < N && nf < N; ++i)
        if (xl[i] == xu[i])
            iwar[t++] = i;

    Layout ws{};
    double* p = war;
    ws.J = p;     p += static_cast<long>(nf) * nf;
    ws.R = p;     p += static_cast<long>(nf) * (nf + 1) / 2;
    ws.x = p;     p += N;
    ws.dv = p;    p += nf;
    ws.z = p;     p += nf;
    ws.r = p;     p += nf;
    ws.u = p;     p += nf + 1;
    ws.np = p;    p += nf;
    ws.diag0 = p; p += N;
    ws.sgn = p;   p += nf;
    ws.t = p;     p += nf;
    ws.s = p;     p += M;
    ws.w = p;     p += MMAX;
    ws.dRed = d;
    if (nf < N) {
        ws.dRedStore = p; p += nf;
        ws.dRed = ws.dRedStore;
        ws.g = p;         p += N;
    }

    Qp qp{QpKernelsForCpu(), M, ME, N, MMAX, NMAX, c, d, a, b, xl, xu, 0.0, false};
    qp.eps = (*eps > 0.0 && Finite(*eps)) ? *eps : 0.0;
    qp.lastDiagIsEps = lastIsEps && NMAX == N;

    const int maxIter = Ql0001IterLimitOverride >= 0 ? Ql0001IterLimitOverride : 40 * (M + N);
    Solver solver(qp, ws, fs, iwar, maxIter, rows, x);
    int it = 1;
    const int code = solver.Run(factorise, &it);
    *iter = it;
    *ifail = code;
    if (code == 3)
        return 0;
    std::memcpy(x, ws.x, sizeof(double) * N);
    if (code == 0)
        solver.StoreMultipliers(u, *mnn);
    solver.NumberActiveFromOne();
    return 0;
}
