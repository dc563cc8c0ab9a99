// Dual active-set solver for dense strictly convex QPs.
//
// The driver ql0001, the factorisation and the dual iterations; the
// tie-break's scale, the moves of its centre and the checks at the end are
// in ql0001_tiebreak.cpp, what both share in internal/qlsolver.h (which
// describes the method).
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

using QlSolver::Finite;
using QlSolver::Inf;
using QlSolver::FreeSet;
using QlSolver::Layout;
using QlSolver::Qp;
using QlSolver::Solver;
using QlSolver::DataView;
using QlSolver::Equilibrate;
using QlSolver::KktOnData;
using QlSolver::KktMeasure;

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

namespace {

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
               bool* ownScale = nullptr)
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
                      std::vector<double>& us, std::vector<int>& iwar2, int* iter, bool equilibrate = true)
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

bool AllFinite(const double* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!Finite(x[i]))
            return false;
    return true;
}

// The objective at x and the size of its terms (|x|'|C||x| / 2 + |d|'|x|).
void ObjectiveAt(const DataView& v, const double* x, double* f, double* size)
{
    *f = 0.0;
    *size = 0.0;
    for (int i = 0; i < v.n; ++i) {
        double cx = 0.5 * v.diag[i] * x[i], ca = 0.5 * std::fabs(v.diag[i] * x[i]);
        for (int k = i + 1; k < v.n; ++k) {
            const double e = v.c[i + static_cast<long>(k) * v.ldc] * x[k];
            cx += e;
            ca += std::fabs(e);
        }
        *f += x[i] * (cx + v.d[i]);
        *size += std::fabs(x[i]) * (ca + std::fabs(v.d[i]));
    }
}
// The active list for the multipliers u (MNN places): the indices, counted
// from 1 in the numbering of U, of the constraints with a multiplier, then a
// bound of each variable that XL = XU fixes and has none; at most N of
// them, the rest of the N places 0.
void ListActive(const DataView& v, const double* u, int* list)
{
    const int m = v.m, n = v.n;
    int k = 0;
    const auto put = [&](int j) {
        if (k < n)
            list[k++] = j + 1;
    };
    for (int j = 0; j < m; ++j)
        if (u[j] != 0.0)
            put(j);
    for (int side = 0; side < 2; ++side)
        for (int i = 0; i < n; ++i)
            if (v.xl[i] != v.xu[i] && u[m + side * n + i] != 0.0)
                put(m + side * n + i);
    for (int i = 0; i < n; ++i)
        if (v.xl[i] == v.xu[i])
            put(u[m + n + i] != 0.0 ? m + n + i : m + i);
    std::fill(list + k, list + n, 0);
}

// Whether (x, u) proves x optimal on the data (ProveOnData), or does once
// refined on its active set or carried to the optimum by the polish
// (rounding, or a flat variable stopped short, may be all that keeps it
// from the proof); x and u (MNN places) receive the proved pair, and list
// (N places, the active list of u as given) the list of the pair where
// its multipliers are others (ListActive). scratch (2M places) and cx (2N
// places, or null) as for KktOnData; null scratch: room of its own.
// rowsMet: the rows are known to be met (the first look only).
// polish false: the proofs that cost about a solve only, without the
// polish that carries a point stopped short to the optimum (the costly
// step, left for when no point proves so); quick: also without the rows'
// multipliers worked out again in extended precision (a first look).
bool Proved(const DataView& v, double* x, double* u, double e, bool rowsMet, int* list, double* effort,
            double* scratch = nullptr, double* cx = nullptr, bool polish = true, bool quick = false)
{
    std::vector<double> own;
    if (!scratch) {
        own.resize(2 * static_cast<size_t>(v.m) + 2);
        scratch = own.data();
    }
    // The pair as given, proved with nothing to gain: the answer as it is.
    KktMeasure km;
    if (KktOnData(v, x, u, e, rowsMet, scratch, cx, &km) && km.gap == 0.0)
        return true;
    const int mnn = v.m + 2 * v.n;
    const std::vector<double> given(u, u + mnn);
    const auto listed = [&] {
        if (!std::equal(given.begin(), given.end(), u))
            ListActive(v, u, list);
        return true;
    };
    double gain = 0.0;
    if (QlSolver::ProveOnData(v, x, u, e, rowsMet, scratch, cx, &gain, !quick)) {
        if (gain == 0.0)
            return listed();
        // Proved by what its loose components may still gain, a share of
        // the objective's terms: where that is more than the same share of
        // the objective itself (terms that nearly cancel), the optimum the
        // polish comes to, proved with nothing to gain and costing no
        // more, is the answer.
        double f, size;
        ObjectiveAt(v, x, &f, &size);
        if (!(gain > QlSolver::GainShare * std::fabs(f)))
            return listed();
        std::vector<double> xp(x, x + v.n), up(u, u + mnn);
        double polishedGap = 1.0, fp, sizep;
        if (QlSolver::PolishOnData(v, e, xp.data(), up.data(), effort)
            && QlSolver::ProveOnData(v, xp.data(), up.data(), e, false, scratch, cx, &polishedGap)
            && polishedGap == 0.0) {
            ObjectiveAt(v, xp.data(), &fp, &sizep);
            if (fp <= f) {
                std::copy(xp.begin(), xp.end(), x);
                std::copy(up.begin(), up.end(), u);
            }
        }
        return listed();
    }
    std::vector<double> xr(x, x + v.n), ur(u, u + mnn);
    const auto take = [&] {
        std::copy(xr.begin(), xr.end(), x);
        std::copy(ur.begin(), ur.end(), u);
        return listed();
    };
    if (QlSolver::RefineOnActiveSet(v, xr.data(), ur.data())
        && QlSolver::ProveOnData(v, xr.data(), ur.data(), e, false, scratch, cx, nullptr, !quick))
        return take();
    if (!polish)
        return false;
    std::copy(x, x + v.n, xr.begin());
    if (QlSolver::PolishOnData(v, e, xr.data(), ur.data(), effort)
        && QlSolver::ProveOnData(v, xr.data(), ur.data(), e, false, scratch, cx))
        return take();
    return false;
}

// Whether every row misses by at most EPS max(1, |x|) times its length
// (the calling convention's measure, a distance relative to the point's
// size).
bool RowsWithinDistance(const DataView& v, const double* x, double e)
{
    double xMax = 1.0;
    for (int i = 0; i < v.n; ++i)
        xMax = std::max(xMax, std::fabs(x[i]));
    for (int j = 0; j < v.m; ++j) {
        double s = v.b[j], len = 0.0;
        for (int i = 0; i < v.n; ++i) {
            s += AAt(v, j, i) * x[i];
            len = std::max(len, std::fabs(AAt(v, j, i)));
        }
        const double miss = j < v.me ? std::fabs(s) : std::max(-s, 0.0);
        if (!(miss <= e * xMax * len))
            return false;
    }
    return true;
}

// Whether x lies far along a ray on which the objective falls without
// end: r = x / max|x_i| over the free variables (0 for those XL = XU
// fixes) has no curvature (r'Cr within 1e-12 of |r|'|C||r|: the rounding
// of the data, which may hold X at a point ever so far out), the
// objective's slope along it without that curvature, (d + C x_fixed)'r,
// falls beyond 1e-9 of its terms, and no row or bound stops it (A_j r >= 0
// on the inequalities and = 0 on the equalities, r_i >= 0 where XL is
// finite and <= 0 where XU is, each to 1e-12 of the row's length or of
// |r| = 1). Costs one product with C and one with A.
// Whether the objective falls without end along r (r(i) its components,
// |r| = 1 in the largest): no curvature (r'Cr within curveTol of
// |r|'|C||r|), the slope without that curvature, (d + C x_fixed)'r, below
// -1e-9 of its terms, and no row or bound stops it (A_j r >= 0 on the
// inequalities and = 0 on the equalities, r_i >= 0 where XL is finite and
// <= 0 where XU is, each to 1e-12 of the row's length or of |r|; 0 for a
// variable XL = XU fixes).
template <class R>
bool DescendsAlong(const DataView& v, const R& r, double curveTol)
{
    const int n = v.n, m = v.m;
    constexpr double RayTol = 1e-12, SlopeTol = 1e-9;
    for (int i = 0; i < n; ++i) {
        const double ri = r(i);
        if ((ri < -RayTol && Finite(v.xl[i])) || (ri > RayTol && Finite(v.xu[i])))
            return false;
    }
    for (int j = 0; j < m; ++j) {
        double ar = 0.0, len = 0.0;
        for (int i = 0; i < n; ++i) {
            const double e = AAt(v, j, i);
            ar += e * r(i);
            len = std::max(len, std::fabs(e));
        }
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
// factorisation and, only where C_UU is singular, one QP of the null
// space's dimension.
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
        d2(q), xl2(q, -Inf), xu2(q, Inf), x2(q), u2(mnn2);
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
    const int lwar2 = 3 * q * q / 2 + 10 * q + m2 + mmax2 + 1, liwar2 = q;
    std::vector<double> war2(lwar2);
    std::vector<int> iwar2(liwar2, 0);
    iwar2[0] = 1;
    const int iout = 0, iprint = 0;
    const double eps2 = 1e-13;
    int ifail2 = 0, iter2 = 0;
    ql0001(&m2, &me2, &mmax2, &n2, &n2, &mnn2, c2.data(), d2.data(), a2.data(), b2.data(), xl2.data(), xu2.data(),
           x2.data(), u2.data(), &iout, &ifail2, &iprint, war2.data(), &lwar2, iwar2.data(), &liwar2, &eps2, &iter2);
    if (ifail2 != 0 || !AllFinite(x2.data(), q))
        return false;
    std::vector<double> r(n, 0.0);
    double rMax = 0.0;
    for (int a = 0; a < k; ++a) {
        double s = 0.0;
        for (int c = 0; c < q; ++c)
            s += Z[a + static_cast<size_t>(c) * k] * x2[c];
        r[U[a]] = t[a] * s;
        rMax = std::max(rMax, std::fabs(r[U[a]]));
    }
    if (!(rMax > 0.0) || !Finite(rMax))
        return false;
    for (double& e : r)
        e /= rMax;
    return DescendsAlong(v, [&](int i) { return r[i]; }, 1e-12);
}

// Whether a point the solver would report proved ends IFAIL 4 instead: x
// far out on a ray (FallsAlongRay), or the programme with a direction of
// descent that nothing stops (DescentRay).
bool EndsOnRay(const DataView& v, const double* x) { return FallsAlongRay(v, x) || DescentRay(v); }

// How far apart the free variables' own sizes (the larger |bound| of
// each, where it has a finite one) may lie, as a ratio, before the
// programme is solved in equilibrated units first.
constexpr double UnitsApart = 1e2;

// How far apart the free variables' curvatures (C(i,i) > 0) may lie, as a
// ratio, before the programme is solved in equilibrated units first: past
// it the smallest is lost in the rounding of the largest's factor (a
// dynamic layout with each input in its own unit).
constexpr double CurvaturesApart = 1e14;

// The EPS of the solves made again when no point at the caller's EPS is
// proved: rows and bounds met to the rounding of their terms.
constexpr double TightEps = 1e-10;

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

// A point that the proofs without the polish did not take, kept for the
// polish: its point, multipliers and active list, whether its rows are
// known to be met, and whether it has had the quick look only.
struct Candidate {
    std::vector<double> x, u;
    std::vector<int> list;
    bool rowsMet = false;
    bool quick = false;
};

} // namespace

int ql0001KeepingNorms(const int* m, const int* me, const int* mmax, const int* n, const int* nmax,
                       const int* mnn, double* c, const double* d, const double* a, const double* b,
                       const double* xl, const double* xu, double* x, double* u, const int* /*iout*/,
                       int* ifail, const int* /*iprint*/, double* war, const int* lwar, int* iwar,
                       const int* liwar, const double* eps, int* iter, QlRowNorms* rows)
{
    const double e = (*eps > 0.0 && Finite(*eps)) ? *eps : 0.0;
    // Whether C's last diagonal element is a zero that EPS will stand for
    // (no curvature of its own).
    const bool lastIsEps = *n >= 1 && *n == *nmax && c[(static_cast<long>(*nmax) - 1) * *nmax + (*nmax - 1)] == 0.0;
    // Whether the equilibrated solves put each variable with curvature in
    // the unit where it is 1.
    const bool byCurvature = *n >= 1 && *nmax >= *n && CurvaturesFarApart(*n, c, *nmax, xl, xu);
    // What the polishes of this call may spend together.
    double polishEffort = QlSolver::PolishEffortFor(*n, *m);
    // C's diagonal as the solves see it, where the equilibrated solve
    // comes first.
    std::vector<double> diagAsGiven;
    // Points the proofs without the polish did not take, in the order
    // they were found: the polish tries them in that order once no point
    // is proved so (it costs far more than a solve).
    std::vector<Candidate> candidates;
    // The call's answer: the pair of k and its active list, IFAIL 0 (4
    // where it lies out on a ray).
    const auto answer = [&](const QlSolver::DataView& v, const Candidate& k) {
        std::copy(k.x.begin(), k.x.end(), x);
        std::copy(k.u.begin(), k.u.end(), u);
        std::copy(k.list.begin(), k.list.end(), iwar);
        *ifail = EndsOnRay(v, x) ? 4 : 0;
    };
    // A point found: the answer where the proofs without the polish take
    // it (true); otherwise kept, as found, for the polish.
    const auto takeOrKeep = [&](const QlSolver::DataView& v, Candidate k, double* sc, double* cxp) {
        Candidate work = k;
        if (Proved(v, work.x.data(), work.u.data(), e, k.rowsMet, work.list.data(), &polishEffort, sc, cxp,
                   false, k.quick)) {
            answer(v, work);
            return true;
        }
        candidates.push_back(std::move(k));
        return false;
    };
    bool equilibratedFirst = false;
    if (e > 0.0 && UnitsFarApart(*m, *me, *mmax, *n, *nmax, *mnn, c, xl, xu, *lwar, iwar, *liwar, byCurvature)) {
        // The variables' own sizes or curvatures lie orders of magnitude
        // apart: solved in equilibrated units first, its answer taken when
        // it is proved on the data.
        // (C itself is left as given: the solve from the data below puts
        // EPS in for a zero last diagonal element on its own.)
        diagAsGiven.resize(*n);
        for (int i = 0; i < *n; ++i)
            diagAsGiven[i] = c[i + static_cast<long>(i) * *nmax];
        if (lastIsEps)
            diagAsGiven[*n - 1] = *eps;
        const QlSolver::DataView v{*m, *me, *n, *mmax, *nmax, c, diagAsGiven.data(), d, a, b, xl, xu};
        *iter = 0;
        // (Where it is the curvatures that lie apart, at the tight EPS: at a
        // raised EPS the iterations in those units may stop at a point that
        // holds its rows to EPS of their size but lies far from the
        // optimum.)
        const double firstEps = byCurvature ? std::min(e, TightEps) : *eps;
        std::vector<double> xs, us;
        std::vector<int> iwar2;
        const int again = SolveEquilibrated(v, byCurvature, lastIsEps, &firstEps, xs, us, iwar2, iter);
        equilibratedFirst = true;
        // (Where it is the curvatures that lie apart, a quick look only:
        // where that does not prove the point, the solve in the data's
        // units often does, and the rest of the proof waits for it.)
        if ((again == 0 || again == 2) && takeOrKeep(v, {xs, us, iwar2, false, byCurvature}, nullptr, nullptr)) {
            if (rows && !rows->same)
                rows->valid = false;
            return 0;
        }
    }
    const int iterBefore = equilibratedFirst ? *iter : 0;
    const double* diag0 = nullptr;
    double* scratch = nullptr;
    double* cx = nullptr;
    bool shifted = true, tolerated = true, ownScale = false;
    std::vector<double> savedU;
    SolveOnce(m, me, mmax, n, nmax, mnn, c, d, a, b, xl, xu, x, u, ifail, war, lwar, iwar, liwar, eps, iter, rows,
              &diag0, &savedU, &scratch, &cx, &shifted, &tolerated, &ownScale);
    *iter += iterBefore;
    const int code = *ifail;
    // U back as it was, unless the call ends IFAIL 0.
    struct RestoreU {
        const std::vector<double>& saved;
        double* u;
        const int* ifail;
        ~RestoreU()
        {
            if (*ifail != 0 && !saved.empty())
                std::copy(saved.begin(), saved.end(), u);
        }
    } restoreU{savedU, u, ifail};
    if (code == 3 || code == 5)
        return 0;
    // A point that is not a finite number is no solution, whatever the
    // iterations concluded.
    const bool finite = AllFinite(x, *n);
    if (code == 0 && !finite)
        *ifail = 2;
    // The polish of the kept points, in order: the first proved is the
    // answer.
    const auto polishKept = [&](const QlSolver::DataView& v, double* sc, double* cxp) {
        // (The rest of the proof first for a point that had the quick look
        // only.)
        for (Candidate& k : candidates)
            if (k.quick) {
                Candidate work = k;
                if (Proved(v, work.x.data(), work.u.data(), e, k.rowsMet, work.list.data(), &polishEffort, sc, cxp,
                           false)) {
                    if (rows)
                        rows->valid = false;
                    answer(v, work);
                    return true;
                }
            }
        for (Candidate& k : candidates)
            if (Proved(v, k.x.data(), k.u.data(), e, k.rowsMet, k.list.data(), &polishEffort, sc, cxp)) {
                if (rows)
                    rows->valid = false;
                answer(v, k);
                return true;
            }
        return false;
    };
    if (!diag0 || code == 1 || code == 4) {
        // (The equilibrated point, when one was kept, still has its polish.)
        if (equilibratedFirst && !candidates.empty())
            polishKept({*m, *me, *n, *mmax, *nmax, c, diagAsGiven.data(), d, a, b, xl, xu}, nullptr, nullptr);
        return 0;
    }
    // EPS = 0 asks for exactness, which no tolerance of the check gives:
    // the dual method's own verdict stands.
    if (e == 0.0) {
        if (code == 0 && finite && shifted
            && EndsOnRay({*m, *me, *n, *mmax, *nmax, c, diag0, d, a, b, xl, xu}, x))
            *ifail = 4;
        return 0;
    }
    // A strictly convex objective (no tie-break) leaves the dual method's
    // own end checks exact: its IFAIL 0 stands, unless a constraint was let
    // miss as one that depends on the active ones (how far is judged on
    // the data, below).
    // (Every row and bound is still held to EPS of its own size: at a
    // raised EPS the method's measure, relative to the largest |x|, may
    // let a row over small variables miss by far more.)
    const QlSolver::DataView v{*m, *me, *n, *mmax, *nmax, c, diag0, d, a, b, xl, xu};
    const bool rowsMet = code == 0 && !tolerated && finite && QlSolver::PrimalMet(v, x, e, scratch, ownScale);
    if (rowsMet && !shifted) {
        // (C's rounding may pass for curvature along a ray: X then lies
        // ever so far out on it.)
        if (EndsOnRay(v, x))
            *ifail = 4;
        return 0;
    }
    const bool point = code == 0 || code == 2;
    if (point
        && takeOrKeep(v, {std::vector<double>(x, x + *n), std::vector<double>(u, u + *mnn),
                          std::vector<int>(iwar, iwar + *n), rowsMet},
                      scratch, cx))
        return 0;
    if (rows)
        rows->valid = false;
    // Another solve from the data (in equilibrated units, those of the
    // curvatures with byC, at *epsp): its point taken when proved on the
    // data, else kept (where the first solve found the constraints
    // inconsistent, only when it also meets every row by the calling
    // convention's measure: the two solves disagree on what is met).
    // Returns its IFAIL; *proved whether its point is the answer.
    const auto solveAgain = [&](bool byC, const double* epsp, bool equilibrate, bool* proved) {
        std::vector<double> xa, ua;
        std::vector<int> la;
        const int got = SolveEquilibrated(v, byC, lastIsEps, epsp, xa, ua, la, iter, equilibrate);
        *proved = (got == 0 || got == 2) && (point || RowsWithinDistance(v, xa.data(), e))
                  && takeOrKeep(v, {std::move(xa), std::move(ua), std::move(la)}, scratch, cx);
        return got;
    };
    bool proved = false;
    // The equilibrated solve second, where it did not come first.
    if (!equilibratedFirst && (solveAgain(byCurvature, eps, true, &proved), proved))
        return 0;
    // Where the equilibrated solves put the variables in the units of
    // their curvatures, the plain equilibration once too: some layouts
    // are solved in the one, some only in the other.
    if (byCurvature && (solveAgain(false, eps, true, &proved), proved))
        return 0;
    // At a raised EPS the dual method takes a row as met to EPS of the
    // largest |x|, which may be far more than EPS of the row's own size:
    // its point then stays short of the proof. Both solves once more at a
    // tight EPS (the rows met to the rounding of their terms), each point
    // judged at the caller's EPS on the data as given (C's last diagonal
    // element keeps what the caller's EPS put there).
    const double tightEps = std::min(e, TightEps);
    if (point && e > TightEps)
        for (const bool equilibrate : {false, true}) {
            const int tight = solveAgain(byCurvature, &tightEps, equilibrate, &proved);
            if (proved)
                return 0;
            if (tight != 0 && tight != 2)
                break;
        }
    // No point proved without the polish: each kept point polished, in the
    // order found.
    if (polishKept(v, scratch, cx))
        return 0;
    if (!point)
        return 0;
    // No point is proved: IFAIL 2, at the best of the points that meet the
    // constraints to EPS of their own size (the first solve's where none
    // does).
    *ifail = 2;
    double best = Inf;
    bool bestMet = false;
    const std::vector<double> none(static_cast<size_t>(*m) + 2 * static_cast<size_t>(*n), 0.0);
    if (finite) {
        KktMeasure k1;
        KktOnData(v, x, none.data(), e, false, scratch, cx, &k1);
        double f1, s1;
        ObjectiveAt(v, x, &f1, &s1);
        bestMet = k1.primalOk;
        best = f1;
    }
    const auto consider = [&](const std::vector<double>& xc) {
        if (xc.size() != static_cast<size_t>(*n) || !AllFinite(xc.data(), *n))
            return;
        KktMeasure k2;
        // (The primal measure alone: no multipliers needed.)
        KktOnData(v, xc.data(), none.data(), e, false, scratch, cx, &k2);
        if (!k2.primalOk)
            return;
        double f2, s2;
        ObjectiveAt(v, xc.data(), &f2, &s2);
        if (bestMet && !(f2 < best))
            return;
        bestMet = true;
        best = f2;
        std::copy(xc.begin(), xc.end(), x);
    };
    // (The kept points, the first solve's among them, in the order found:
    // each the point of a solve that ended IFAIL 0 or 2.)
    for (const Candidate& k : candidates)
        consider(k.x);
    return 0;
}
