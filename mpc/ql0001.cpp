// Dual active-set solver for dense strictly convex QPs.
//
// The factorisation, the dual iterations and one solve of a programme by
// them (SolveOnce). The tie-break's scale, the moves of its centre and the
// checks at the end are in ql0001_tiebreak.cpp; what the solvers' parts
// share is in internal/qlsolver.h (which describes the method). The call
// itself (ql0001KeepingNorms), the proof of its answer on the data and the
// choice among the points its solves find are in ql0001_answer.cpp, the
// solves in other units in ql0001_units.cpp, the search for a descent ray
// in ql0001_ray.cpp.
#include "ql0001.h"
#include "ql0001_hooks.h"
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace QlSolver {

// ---------------------------------------------------------------------------
// Factorisation

namespace {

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

} // namespace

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
    const bool dependent = !(hq2 > NewNormalTol * NewNormalTol * dvNorm2);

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

bool Solver::InequalitiesOnOwnScale() const
{
    // The end's last sweep was at x: a row it leaves surely not below 0
    // (as FindViolatedOnOwnScale reads it) is met; the rest are formed
    // again and held to EPS max(1, |b| + sum |a x|).
    if (tolerated_)
        return false;
    const int n = qp_.n, r0 = qp_.me;
    const double eps = qp_.eps;
    const double* x = ws_.x;
    const double* e = ws_.s + r0;
    const double c = 8.0 * (n + 4) * MachEps, margin = c * (drift_ + xNorm_);
    for (int id = r0; id < qp_.m; ++id) {
        const int i = id - r0;
        if (sweptLazily_ ? e[i] - drift_ - (c * std::fabs(e[i]) + margin) >= 0.0 : e[i] >= 0.0)
            continue;
        const double* ai = qp_.a + id;
        double slack = qp_.b[id], terms = std::fabs(slack);
        for (int k = 0; k < n; ++k) {
            const double t = ai[static_cast<long>(k) * qp_.lda] * x[k];
            slack += t;
            terms += std::fabs(t);
        }
        if (!(-slack <= eps * std::max(1.0, terms)))
            return false;
    }
    return true;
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
            // active set without p. A miss beyond ToleranceCeiling of the
            // largest |x| is not rounding, however far out x lies and
            // however large that pass-on (from the far start of a
            // semi-definite programme it can be as large as x itself).
            if (-sp <= ImpliedTolerance(tol) && -sp / f <= ToleranceCeiling * XScale()) {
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
} // namespace QlSolver

using QlSolver::FreeSet;
using QlSolver::Layout;
using QlSolver::Qp;
using QlSolver::Solver;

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

namespace QlSolver {

// One solve of the programme by the dual method. *diag0 receives where the
// diagonal of C as given is kept (in WAR) when the solver factorised C
// itself, else null. With IFAIL 0 the multipliers of the active set are
// written to U; with IFAIL 2 too when savedU is given, which then keeps
// what U held (the end check looks at them; U is restored unless it
// turns the call into IFAIL 0). *shifted: whether a tie-break took part;
// *tolerated: whether a constraint was let miss as one that depends on
// the active ones.
void SolveOnce(const int* m, const int* me, const int* mmax, const int* n, const int* nmax, const int* mnn,
               double* c, const double* d, const double* a, const double* b, const double* xl, const double* xu,
               double* x, double* u, int* ifail, double* war, const int* lwar, int* iwar, const int* liwar,
               const double* eps, int* iter, QlRowNorms* rows, const double** diag0,
               std::vector<double>* savedU, double** scratch, double** cx, bool* shifted, bool* tolerated,
               bool* ownScale)
{
    *diag0 = nullptr;
    // Lengths of other rows are of no use from here on, whatever this call
    // comes to.
    if (rows && !rows->same)
        rows->valid = false;
    const int M = *m, ME = *me, MMAX = *mmax, N = *n, NMAX = *nmax;

    // Dimensions that make the arrays unusable: nothing is touched.
    if (N < 1 || M < 0 || ME < 0 || ME > M || MMAX < std::max(M, 1) || NMAX < N) {
        *ifail = 5;
        return;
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
        return;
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
        return;
    std::memcpy(x, ws.x, sizeof(double) * N);
    if (code == 2 && savedU)
        savedU->assign(u, u + *mnn);
    if (code == 0 || (code == 2 && savedU))
        solver.StoreMultipliers(u, *mnn);
    solver.NumberActiveFromOne();
    if (factorise)
        *diag0 = ws.diag0;
    if (shifted)
        *shifted = solver.Shifted();
    if (tolerated)
        *tolerated = solver.Tolerated();
    if (ownScale)
        *ownScale = *ifail == 0 && solver.InequalitiesOnOwnScale();
    // The row sweeps' slacks and weights, free after the solve: 2M places.
    if (scratch)
        *scratch = ws.s;
    // The inverse factor's place, free after the solve too: 2N places for
    // the check's C x where it has that many.
    if (cx)
        *cx = static_cast<long>(nf) * nf >= 2L * N ? ws.J : nullptr;
}

} // namespace QlSolver
