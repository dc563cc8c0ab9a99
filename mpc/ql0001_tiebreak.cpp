// The dense QP solver's tie-break (the multiple of the identity added to a
// semi-definite objective, see internal/qlsolver.h): the size it is
// measured against, the moves of its centre, and the checks of the point
// on the data at the end of a programme it took part in.
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace QlSolver {

namespace {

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
} // namespace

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
//   apply) and those whose term is a pure weight on their size (no linear
//   term) heavier than WeightFarBeyond times every curvature that carries
//   a linear term: a steady-state pass's relaxation of a limit that does
//   apply, weighted at 1e8 beside set points and prices that weigh 1e-3.
//   Measured against such a weight the shift would dwarf the curvatures
//   and prices that place the inputs, and the centre's moves would stall
//   short of the optimum;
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
    // that settle alone and the pure weights far beyond the curvatures
    // that carry a linear term (the heaviest of those: priced) (checked
    // only for the elements above the first that counts).
    double priced = 0.0;
    for (int i = 0; i < n; ++i)
        if (CurvatureCounts(qp, i) && qp.d[i] != 0.0)
            priced = std::max(priced, std::fabs(diag0[i]));
    for (double below = Inf;;) {
        double most = 0.0;
        for (int i = 0; i < n; ++i)
            if (CurvatureCounts(qp, i) && std::fabs(diag0[i]) < below)
                most = std::max(most, std::fabs(diag0[i]));
        if (most == 0.0)
            break;
        for (int i = 0; i < n; ++i)
            if (CurvatureCounts(qp, i) && std::fabs(diag0[i]) == most && !SettledAlone(qp, i)
                && !(qp.d[i] == 0.0 && priced > 0.0 && most > WeightFarBeyond * priced))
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
namespace {

// Whether the objective is 0 wherever the bounds let x go, but for the
// EPS put in place of a zero: every feasible point is optimal.
bool ObjectiveIsZero(const Qp& qp, const double* diag0)
{
    for (int i = 0; i < qp.n; ++i)
        if (qp.xl[i] != qp.xu[i] && ((CurvatureCounts(qp, i) && diag0[i] != 0.0) || qp.d[i] != 0.0))
            return false;
    return true;
}
} // namespace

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
    // little v nears it; with nothing beyond it to reckon to, it is the
    // stop.
    if (far * rate <= onIt && worth > tau && worth < Inf)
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
} // namespace QlSolver
