// The call of the dense QP solver (ql0001KeepingNorms): the solves it
// makes (from the data, in equilibrated units, at a tight EPS), the proof
// of each point on the data as given, the polish of the points kept where
// no proof that costs about a solve takes one, and the choice of the
// answer among them: IFAIL 0 only for a proved point, IFAIL 4 where it
// lies on a ray, else IFAIL 2 at the best point that meets the
// constraints.
#include "ql0001.h"
#include "internal/qlsolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

using QlSolver::AllFinite;
using QlSolver::CurvaturesFarApart;
using QlSolver::DataView;
using QlSolver::EndsOnRay;
using QlSolver::Finite;
using QlSolver::Inf;
using QlSolver::KktMeasure;
using QlSolver::KktOnData;
using QlSolver::SolveEquilibrated;
using QlSolver::SolveOnce;
using QlSolver::UnitsFarApart;

namespace {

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

// The EPS of the solves made again when no point at the caller's EPS is
// proved: rows and bounds met to the rounding of their terms.
constexpr double TightEps = 1e-10;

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
    // No point proved without the polish. Where the programme has a
    // direction of descent that nothing stops, no point can be (a point
    // the polish proved would end IFAIL 4 on it all the same): IFAIL 4,
    // the polish not spent.
    if (point && QlSolver::DescentRay(v)) {
        *ifail = 4;
        return 0;
    }
    // Otherwise each kept point polished, in the order found.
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
