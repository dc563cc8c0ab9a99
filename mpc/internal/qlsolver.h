// The dense QP solver's parts that its sources share (ql0001.cpp: the
// factorisation, the dual iterations and one solve by them;
// ql0001_tiebreak.cpp: the tie-break's scale, the moves of its centre and
// the checks at the end; ql0001_endcheck.cpp and ql0001_polish.cpp: the
// proof of a point on the data; ql0001_units.cpp: the solves in other
// units; ql0001_ray.cpp: the search for a descent ray; ql0001_answer.cpp:
// the call, its solves and the choice of its answer): its constants, the
// views of the work space, the class Solver and the functions that pass
// from one source to another. Private to the solver.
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
#pragma once

#include "../ql0001.h"
#include "../qp_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace QlSolver {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double MachEps = std::numeric_limits<double>::epsilon();

// Relative size below which the part of a new normal outside the span of the
// active normals counts as zero (the constraint is linearly dependent).
constexpr double DependentTol = 1e-10;

// The same for the constraint being added by a step. Its normal in J's
// measure carries the directions without curvature at 1 / sqrt(shift),
// beside a heavy weight's at 1 / sqrt(weight): a row that reaches a
// flat variable held at its bound and a relaxation weighted 1e11 has its
// free part 1e-11 of the whole, and is no combination of the others.
constexpr double NewNormalTol = 1e-12;

// Relative size of the smallest Cholesky pivot taken as curvature. Below it
// the unconstrained minimum the dual method starts from lies so far out
// that the rounding picked up on the way in spoils the choice of active
// constraints; such directions are treated as without curvature.
constexpr double PivotFloor = 1e-10;

// How many times the heaviest curvature that carries a linear term a
// variable's weight on its own size must exceed, where C is diagonal, for
// the tie-break's scale to pass it over (see ObjectiveScale).
constexpr double WeightFarBeyond = 1e3;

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

// However much the active constraints' accuracy may pass on to a
// constraint that depends on them, a miss beyond this share of the size
// of x is no rounding: the constraints are inconsistent.
constexpr double ToleranceCeiling = 1e-6;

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
inline double StableNorm(const double* v, int n, long stride = 1)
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

// Whether the curvature of variable i may take part in the objective's
// size: not the EPS put in place of a zero (it says nothing about the
// objective's size), nor that of a variable its bounds fix (a steady-state
// pass weights the relaxations it holds at 0 as heavily as it likes).
inline bool CurvatureCounts(const Qp& qp, int i)
{
    return qp.xl[i] != qp.xu[i] && !(qp.lastDiagIsEps && i == qp.n - 1);
}
// The size the multiple of the identity added to C is measured against
// (see ql0001_tiebreak.cpp). flags: room for n values (work space).
double ObjectiveScale(const Qp& qp, const double* diag0, double* flags);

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

    // Whether a multiple of the identity was added to C (the tie-break).
    bool Shifted() const { return shift_ > 0.0; }
    // Whether a constraint was let miss as one that depends on the active
    // ones (Tolerate).
    bool Tolerated() const { return tolerated_; }
    // Whether, at an end (IFAIL 0) without a tolerated row, every
    // inequality row holds to EPS max(1, |b| + sum |a x|): the last
    // sweep's slacks vouch for the rows they leave surely not below 0,
    // the rest are formed again (O(M) but for those).
    bool InequalitiesOnOwnScale() const;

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
        tolerated_ = true;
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
    bool tolerated_ = false; // see Tolerated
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

// The end check on the data (ql0001_endcheck.cpp): the largest primal
// residual, complementarity and dual residual of a component counted as
// met, each relative to the terms it sums.
constexpr double KktTol = 1e-8;
// The share of the objective's own terms that the components which are
// not stationary to KktTol of their own terms may still gain, together,
// at the most (see KktOnData).
constexpr double GainShare = 1e-7;

// The programme as given, for the end check: C by its strict upper
// triangle and its diagonal (diag, with the EPS put in place of a zero).
struct DataView {
    int m, me, n, lda, ldc;
    const double* c;
    const double* diag;
    const double* d;
    const double* a;
    const double* b;
    const double* xl;
    const double* xu;
};

// Element (i, j) of the objective matrix from its strict upper triangle
// (as given) and its diagonal (diag).
inline double CAt(const DataView& v, int i, int j)
{
    if (i == j)
        return v.diag[i];
    return i < j ? v.c[i + static_cast<long>(j) * v.ldc] : v.c[j + static_cast<long>(i) * v.ldc];
}

// Element (r, i) of the constraint matrix.
inline double AAt(const DataView& v, int r, int i) { return v.a[r + static_cast<long>(i) * v.lda]; }

// The measures KktOnData judges by.
struct KktMeasure {
    double primal = 0.0, complementarity = 0.0, dual = 0.0;
    double gap = 0.0;     // what the components that miss KktTol may gain, against the objective's terms
                          // in the variables that bear on them
    double gain = 0.0;    // that gain itself, summed, in the objective's units
    bool primalOk = true; // every constraint met within EPS (see KktOnData)
};

// Whether x with the multipliers u (numbered as U) satisfies the
// optimality conditions on the data to KktTol of the terms each sums, or,
// for the components that miss that, within GainShare of the objective;
// rowsMet: the rows are known to be met to EPS (only those with a
// multiplier are read); scratch: 2m places of work space; cx: 2n places
// more, or null (then C is read by rows); out (may be null) receives the
// measures.
bool KktOnData(const DataView& v, const double* x, const double* u, double eps, bool rowsMet, double* scratch,
               double* cx, KktMeasure* out);

// Whether x meets every row and bound as KktOnData holds them: a row to
// EPS max(1, |B_r| + sum |A_ri x_i|), a bound to EPS max(1, |x_i|). One
// sweep of A.
// scratch: 2m places of work space, or null (then A is read by rows).
// inequalitiesMet: the solver's end vouches for the inequality rows
// (InequalitiesOnOwnScale); the bounds and equalities alone are checked.
bool PrimalMet(const DataView& v, const double* x, double eps, double* scratch = nullptr,
               bool inequalitiesMet = false);

// Whether x is proved optimal on the data (KktOnData): by the multipliers
// u; by u with the bounds' multipliers made what their components leave; by
// the rows' none (the gradient and the bounds'); by the rows' multipliers
// worked out again from x in extended precision (least squares over the
// rows with a multiplier, over those near equality too, and so kept >= 0).
// Each also for x with its components that lie beyond a bound, or within
// rounding of their own size (then within EPS of it, then within EPS of the
// largest |x|) from a bound or from 0, put there, and for x with its
// variables that no row and no other free variable touch at their own least
// point. x and u receive the pair that proves it (scratch and cx as for
// KktOnData; rowsMet for the first try only); *gain (where given) what the
// components of that pair that miss KktTol may still gain, in the
// objective's units (KktMeasure::gain; 0 where none misses).
// leastSquares false: without the rows' multipliers worked out again (the
// costly part), for a first look.
bool ProveOnData(const DataView& v, double* x, double* u, double eps, bool rowsMet, double* scratch, double* cx,
                 double* gain = nullptr, bool leastSquares = true);

// One step of refinement of (x, u) on the active set that u names
// (see ql0001_endcheck.cpp); false, leaving them, where it is singular.
bool RefineOnActiveSet(const DataView& v, double* x, double* u);

// x carried from a point that meets the constraints (to rounding) to the
// optimum of the programme on the data, by a primal active-set method in
// extended precision on the equilibrated programme, with the multipliers
// that hold there in u (see ql0001_polish.cpp); false, leaving x and u,
// where it does not come to one that meets every row to EPS of its size.
// effort: what the polish may still spend (in operations of extended
// precision, shared by every polish of a call; see PolishEffortFor),
// lowered by what it spends; null: PolishEffortFor of v alone.
bool PolishOnData(const DataView& v, double eps, double* x, double* u, double* effort = nullptr);
// The effort the polishes of one call may spend together: PolishEffort
// (N + M) N^2 operations of extended precision, at least
// PolishEffortFloor.
double PolishEffortFor(int n, int m);

// Powers of two that equilibrate [C A'; A 0]: s (n) for the variables
// (x = s y), r (m) for the rows. byCurvature: each free variable with
// curvature (lastIsEps: the last diagonal element is the EPS put in for a
// zero, no curvature) in the unit where its curvature is 1.
void Equilibrate(const DataView& v, double* s, double* r, bool byCurvature = false, bool lastIsEps = false);

// The solves a call makes and what decides on their points.

inline bool AllFinite(const double* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Finite(x[i]))
            return false;
    return true;
}

// One solve of the programme by the dual method (ql0001.cpp), with the
// arguments of ql0001. *diag0 receives where the diagonal of C as given is
// kept (in WAR) when the solver factorised C itself, else null. With
// IFAIL 0 the multipliers of the active set are written to U; with IFAIL 2
// too when savedU is given, which then keeps what U held (the end check
// looks at them; U is restored unless it turns the call into IFAIL 0).
// *scratch: 2M places of WAR free after the solve; *cx: 2N more, or null.
// *shifted: whether a tie-break took part; *tolerated: whether a
// constraint was let miss as one that depends on the active ones;
// *ownScale: IFAIL 0 with the inequality rows met on their own scale
// (InequalitiesOnOwnScale).
void SolveOnce(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
               double* c, const double* d, const double* a, const double* b, const double* xl, const double* xu,
               double* x, double* u, int* ifail, double* war, const int* lwar, int* iwar, const int* liwar,
               const double* eps, int* iter, QlRowNorms* rows, const double** diag0,
               std::vector<double>* savedU, double** scratch, double** cx, bool* shifted, bool* tolerated,
               bool* ownScale = nullptr);

// The programme solved again in other units (ql0001_units.cpp): in those
// Equilibrate finds (x = s y, rows times r; byCurvature as there,
// lastIsEps: C's last diagonal element is the EPS put in for a zero), or
// with equilibrate false in the data's own, at *eps. Returns IFAIL of that
// solve; its point and multipliers in the data's units go to xs and us
// (M + 2N), its active list to iwar2 (N); *iter grows by its iterations.
int SolveEquilibrated(const DataView& v, bool byCurvature, bool lastIsEps, const double* eps, std::vector<double>& xs,
                      std::vector<double>& us, std::vector<int>& iwar2, int* iter, bool equilibrate = true);

// Whether the free variables' curvatures (C(i,i) > 0, C with leading
// dimension ldc) lie so far apart that the smallest is lost in the
// rounding of the largest's factor (ql0001_units.cpp).
bool CurvaturesFarApart(int n, const double* c, long ldc, const double* xl, const double* xu);

// Whether a call with these arguments is solved in equilibrated units
// first (ql0001_units.cpp): one the solver factorises C for, with usable
// dimensions and work space, whose free variables' curvatures lie far
// apart (curvaturesApart), or that has a free variable without curvature
// and free variables whose own sizes lie orders apart.
bool UnitsFarApart(int m, int me, int mmax, int n, int nmax, int mnn, const double* c, const double* xl,
                   const double* xu, int lwar, const int* iwar, int liwar, bool curvaturesApart);

// Whether the programme has a direction of descent in C's null space that
// no row nor bound stops, wherever its point lies (ql0001_ray.cpp): one
// or two solves of the null space's dimension where C is singular over
// the free variables with an infinite bound, nothing where there are none.
bool DescentRay(const DataView& v);

// Whether a point the solver would report proved ends IFAIL 4 instead
// (ql0001_ray.cpp): x far out on a ray along which the objective falls
// without end, or DescentRay.
bool EndsOnRay(const DataView& v, const double* x);

} // namespace QlSolver
