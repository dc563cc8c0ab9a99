// Benchmark of ql0001 on the condensed MPC instances of bench/data against
// CLP and against the floor of any active-set method, all timed in one run.
//
// Per instance it times in processor time of the thread (cold start every
// call, one thread; all four interleaved, so that they meet the same load of
// the machine: ours, factor and floor call by call, a CLP call among them
// as often as its share of the calls asks):
//   ours     copy C into the work matrix + ql0001 (IWAR(1) = 1: factorise)
//   factor   copy the precomputed Cholesky factor into C + ql0001 with
//            IWAR(1) = 0 (a factorisation passed in)
//   CLP      load the problem (A, one triangle of C) into a fresh CLP model
//            + primal simplex for QP
//   floor    copy C + one Cholesky of C + one solve for the unconstrained
//            minimum + one sweep of all rows at it
// and prints a table: median and worst time of ours and of CLP, the ratio,
// the iterations, the ratio to the floor, and the largest relative
// deviation from the stored reference optimum.
//
// Single instances: median and worst over all timed calls. The closed-loop
// sequence: each QP's median over its calls, then the median and the worst
// over the QPs of the stream. The data of each QP are read (untimed) before
// every call of ours and of the floor, so all start with them in cache.
//
// The thread's processor clock is a system call (a quarter of a
// microsecond here, as long as a tenth of the floor): its cost, the median
// of back-to-back readings taken at the start, is taken off every call.
#include "clp_qp.h"
#include "mpcappl.h"
#include "ql0001.h"
#include "qp_kernels.h"
#include "qp_instance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The calling thread's processor time in microseconds.
double CpuMicros()
{
    return 1e6 * StepPhaseTimes::ThreadSeconds();
}

// What a reading of the clock adds to a timed call (see the top).
double clockCost = 0.0;

void MeasureClockCost()
{
    std::vector<double> d(1001);
    for (double& e : d) {
        const double t0 = CpuMicros();
        e = CpuMicros() - t0;
    }
    std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
    clockCost = d[d.size() / 2];
}

// Work arrays of one ql0001 call, sized once per instance family.
struct OurSolver {
    int n = 0, m = 0, me = 0, mmax = 0, mnn = 0, lwar = 0, liwar = 0;
    std::vector<double> c, war, x, u;
    std::vector<int> iwar;

    explicit OurSolver(const QpInstance& q)
        : n(q.n), m(q.m), me(q.me), mmax(std::max(q.m, 1)), mnn(q.m + 2 * q.n),
          lwar(3 * q.n * q.n / 2 + 10 * q.n + q.m + std::max(q.m, 1) + 1), liwar(q.n),
          c(size_t(q.n) * q.n), war(lwar), x(q.n), u(mnn), iwar(q.n)
    {
    }

    // source: C itself (factorise) or its Cholesky factor (passed in).
    int Solve(const QpInstance& q, const std::vector<double>& source, bool factorPassed, int* iter)
    {
        std::memcpy(c.data(), source.data(), sizeof(double) * c.size());
        iwar[0] = factorPassed ? 0 : 1;
        int iout = 0, iprint = 0, ifail = -1, nmax = n;
        double eps = 1e-10; // the controller's default accuracy ("FeasTol=")
        ql0001(&m, &me, &mmax, &n, &nmax, &mnn, c.data(), q.d.data(), q.A.data(), q.b.data(),
               q.xl.data(), q.xu.data(), x.data(), u.data(), &iout, &ifail, &iprint, war.data(),
               &lwar, iwar.data(), &liwar, &eps, iter);
        return ifail;
    }
};

// Upper triangular R with R'R = C.
std::vector<double> CholeskyFactor(const std::vector<double>& C, int n)
{
    std::vector<double> R(size_t(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
            double s = C[i + size_t(j) * n];
            for (int k = 0; k < i; ++k)
                s -= R[k + size_t(i) * n] * R[k + size_t(j) * n];
            R[i + size_t(j) * n] = i == j ? std::sqrt(s) : s / R[i + size_t(i) * n];
        }
    return R;
}

// The floor: what every active-set method does at least once, written
// with the solver's own vector kernels so that both sides are equally
// tuned: copy C, Cholesky C = L L' (the solver's factorisation), the
// unconstrained minimum x = -C^-1 d by two triangular solves, and one sweep
// of every row at x (slacks and their minimum).
struct Floor {
    const QpKernels& k = QpKernelsForCpu();
    std::vector<double> c, x, s, zeros;
    explicit Floor(const QpInstance& q) : c(size_t(q.n) * q.n), x(q.n), s(q.m), zeros(q.n, 0.0) {}

    double Run(const QpInstance& q)
    {
        const int n = q.n, m = q.m;
        std::memcpy(c.data(), q.C.data(), sizeof(double) * c.size());
        double pivot = 0.0;
        if (k.choleskyLower(c.data(), n, n, zeros.data(), 0.0, &pivot) >= 0)
            return -1.0; // not positive definite (not the case for the instances)
        for (int i = 0; i < n; ++i)
            x[i] = -q.d[i];
        for (int j = 0; j < n; ++j) { // L y = -d
            const double* lj = &c[size_t(j) * n];
            x[j] /= lj[j];
            k.axpy(&x[j + 1], -x[j], lj + j + 1, n - j - 1);
        }
        for (int j = n - 1; j >= 0; --j) { // L' x = y
            const double* lj = &c[size_t(j) * n];
            x[j] = (x[j] - k.dot(lj + j + 1, &x[j + 1], n - j - 1)) / lj[j];
        }
        k.sweep(q.A.data(), m, m, n, x.data(), q.b.data(), s.data());
        double worst = 0.0;
        for (int i = 0; i < m; ++i)
            worst = std::min(worst, s[i]);
        return worst;
    }
};

enum Method { Ours, OursFactor, Clp, FloorM, MethodCount };

struct Case {
    std::string label;
    std::vector<QpInstance> qps;
    std::vector<double> R; // Cholesky factor of C (shared by the stream)
    bool sameC = true;
    std::vector<std::unique_ptr<ClpQp>> clp;
    // Per method, per QP: timed calls in microseconds.
    std::vector<std::vector<double>> times[MethodCount];
    std::vector<int> iters[MethodCount];   // per QP, last call
    double errX[MethodCount] = {0, 0, 0, 0};
    double errF[MethodCount] = {0, 0, 0, 0};
    int failures[MethodCount] = {0, 0, 0, 0};
};

std::vector<std::unique_ptr<Case>> cases;

void Record(Case& cs, Method meth, size_t k, const std::vector<double>& x)
{
    const QpInstance& q = cs.qps[k];
    cs.errX[meth] = std::max(cs.errX[meth], RelativeErrorX(q, x));
    cs.errF[meth] = std::max(cs.errF[meth],
                             std::fabs(q.Objective(x) - q.fref) / std::max(1.0, std::fabs(q.fref)));
}

// One timed call of a method on QP k; the first pass over the QPs also
// records iterations, failures and the deviation from the reference.
struct Runner {
    Case* cs;
    OurSolver ours;
    Floor floor;
    std::vector<double> x;
    Runner(Case* c) : cs(c), ours(c->qps[0]), floor(c->qps[0]) {}

    // Reads the QP's data (untimed), so that every timed call starts with it
    // in cache, as a controller's freshly built QP would be.
    static void Warm(const QpInstance& q)
    {
        double sum = 0.0;
        for (const std::vector<double>* v : {&q.C, &q.A, &q.b, &q.d, &q.xl, &q.xu})
            for (double e : *v)
                sum += e;
        benchmark::DoNotOptimize(sum);
    }

    void Call(Method meth, size_t k, bool check)
    {
        const QpInstance& q = cs->qps[k];
        int iter = 0, code = 0;
        if (meth != Clp)
            Warm(q);
        const double t0 = CpuMicros();
        switch (meth) {
        case Ours:
            code = ours.Solve(q, q.C, false, &iter);
            break;
        case OursFactor:
            code = ours.Solve(q, cs->R, true, &iter);
            break;
        case Clp:
            code = cs->clp[k]->Solve(x, &iter);
            break;
        case FloorM:
            benchmark::DoNotOptimize(floor.Run(q));
            break;
        default:
            break;
        }
        const double t1 = CpuMicros();
        cs->times[meth][k].push_back(std::max(t1 - t0 - clockCost, 0.0));
        if (!check)
            return;
        if (code != 0)
            ++cs->failures[meth];
        if (meth == Ours || meth == OursFactor) {
            cs->iters[meth][k] = iter - 1;
            Record(*cs, meth, k, ours.x);
        } else if (meth == Clp) {
            cs->iters[meth][k] = iter;
            Record(*cs, meth, k, x);
        }
    }
};

// Ours, ours with the factor passed in and the floor call by call, and a
// CLP call after every clpEvery rounds (on the QPs in turn, apart from
// ours), so that all four meet the same machine conditions (their ratios
// are what matters); the time Google Benchmark reports is their sum.
void RunAll(benchmark::State& state, Case* cs, int clpEvery)
{
    Runner run(cs);
    size_t k = 0, kc = 0;
    bool first = true, firstClp = true;
    long round = 0;
    for (auto _ : state) {
        run.Call(Ours, k, first);
        run.Call(OursFactor, k, first);
        run.Call(FloorM, k, first);
        if (++k == cs->qps.size()) {
            k = 0;
            first = false;
        }
        if (++round % clpEvery == 0) {
            run.Call(Clp, kc, firstClp);
            if (++kc == cs->qps.size()) {
                kc = 0;
                firstClp = false;
            }
        }
    }
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Median and worst as defined in the header comment.
void Summary(const Case& cs, Method meth, double* med, double* worst)
{
    if (cs.qps.size() == 1) {
        const std::vector<double>& t = cs.times[meth][0];
        *med = Median(t);
        *worst = t.empty() ? 0.0 : *std::max_element(t.begin(), t.end());
        return;
    }
    std::vector<double> perQp;
    for (const std::vector<double>& t : cs.times[meth])
        perQp.push_back(Median(t));
    *med = Median(perQp);
    *worst = *std::max_element(perQp.begin(), perQp.end());
}

std::string IterText(const Case& cs, Method meth)
{
    const std::vector<int>& it = cs.iters[meth];
    if (it.size() == 1)
        return std::to_string(it[0]);
    std::vector<double> v(it.begin(), it.end());
    const int mx = *std::max_element(it.begin(), it.end());
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g/%d", Median(v), mx);
    return buf;
}

void PrintTable()
{
    std::printf("\nql0001 against CLP (%s) and the floor; processor time of the thread in microseconds\n"
                "(less %.3f for reading the clock), cold start, one thread, vector kernels: %s.\n",
                "primal simplex for QP", clockCost, QpKernelsForCpu().name);
    std::printf("Single instances: median and worst of all calls; the closed loop: per-QP medians,\n"
                "then their median and worst over the stream. iter: ours (ITER-1) / CLP (median/max).\n"
                "err: largest relative deviation of x from the reference optimum.\n\n");
    std::printf("%-22s %9s %9s | %9s %9s | %9s | %9s %7s | %8s %8s | %9s %9s\n", "instance",
                "ours med", "worst", "CLP med", "worst", "ours/CLP", "iter", "CLP it", "floor",
                "ours/fl", "err ours", "err CLP");
    bool targetsMet = true;
    int shown = 0;
    for (const auto& csp : cases) {
        const Case& cs = *csp;
        bool complete = true; // every method timed (not left out by a filter)
        for (const auto& t : cs.times)
            complete = complete && !t[0].empty();
        if (!complete)
            continue;
        ++shown;
        double om, ow, cm, cw, fm, fw, km, kw;
        Summary(cs, Ours, &om, &ow);
        Summary(cs, Clp, &cm, &cw);
        Summary(cs, FloorM, &fm, &fw);
        Summary(cs, OursFactor, &km, &kw);
        std::printf("%-22s %9.2f %9.2f | %9.1f %9.1f | %9.5f | %9s %7s | %8.2f %8.2f | %9.1e %9.1e\n",
                    cs.label.c_str(), om, ow, cm, cw, om / cm, IterText(cs, Ours).c_str(),
                    IterText(cs, Clp).c_str(), fm, om / fm, cs.errX[Ours], cs.errX[Clp]);
        std::printf("%-22s %9.2f %9.2f | %9s %9s | %9.5f | %9s %7s | %8s %8.2f | %9.1e %9s\n",
                    (cs.label + " factor in").c_str(), km, kw, "", "", km / cm,
                    IterText(cs, OursFactor).c_str(), "", "", km / fm, cs.errX[OursFactor], "");
        const int fails = cs.failures[Ours] + cs.failures[OursFactor];
        if (fails || cs.failures[Clp])
            std::printf("   IFAIL != 0 in %d of our solves, CLP status != 0 in %d\n", fails,
                        cs.failures[Clp]);
        targetsMet = targetsMet && om * 100.0 <= cm && km * 100.0 <= cm && cs.errX[Ours] <= 1e-8
                     && cs.errX[OursFactor] <= 1e-8 && fails == 0;
        if (cs.label == "SH30")
            targetsMet = targetsMet && om <= 4.0 * fm;
    }
    std::printf("\nobjective deviation from the reference (relative):");
    for (const auto& csp : cases)
        if (!csp->times[Ours][0].empty())
            std::printf("  %s %.1e", csp->label.c_str(), csp->errF[Ours]);
    std::printf("\ntargets (SH30 within 4x of the floor, 100x faster than CLP everywhere, "
                "error <= 1e-8): %s\n",
                shown < static_cast<int>(cases.size()) ? "not evaluated (instances left out)"
                : targetsMet                           ? "met"
                                                       : "NOT met");
}


// The slow sizes: programmes of 150 to 250 variables whose points the dual
// method cannot finish alone (degenerate rows, semi-definite curvature,
// flat priced variables stopped by far bounds), and a controller's dynamic
// programmes whose curvatures lie many orders apart, each variable in its
// own unit, so that the end check's proof does the work; and a stored
// programme whose free variables have an infinite bound and no curvature
// (the search for a descent ray on every point proved). Each is timed once,
// cold, in the thread's processor time, against a strictly convex dense
// programme of the same N and M (the same rows and bounds, C replaced by a
// well-conditioned positive definite matrix): the proof's cost as a
// multiple of an ordinary solve.
struct SlowQp {
    std::string family;
    int n = 0, m = 0;
    std::vector<double> C, d, A, b, xl, xu;
};

// The first count variables of q each in a unit of its own, y = fc x,
// fc drawn by factor() for each in turn.
template <class Factor>
void InOwnUnits(SlowQp& q, int count, Factor factor)
{
    const int n = q.n;
    for (int i = 0; i < count; ++i) {
        const double fc = factor();
        for (int j = 0; j < n; ++j) {
            q.C[i + static_cast<size_t>(j) * n] /= fc;
            q.C[j + static_cast<size_t>(i) * n] /= fc;
        }
        q.d[i] /= fc;
        for (int j = 0; j < q.m; ++j)
            q.A[j + static_cast<size_t>(i) * std::max(q.m, 1)] /= fc;
        q.xl[i] *= fc;
        q.xu[i] *= fc;
    }
}

SlowQp MakeSlowQp(const std::string& family, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> U(0.0, 1.0);
    std::normal_distribution<double> Z(0.0, 1.0);
    const auto pow10 = [&](double lo, double hi) { return std::pow(10.0, lo + (hi - lo) * U(rng)); };
    const bool flat = family == "flat";
    const int n0 = 150 + static_cast<int>(U(rng) * (flat ? 90 : 100)), k = flat ? 1 + static_cast<int>(U(rng) * 4) : 0;
    const int n = n0 + k + 1; // the last variable fixed (a pass's last relaxation)
    const int m0 = static_cast<int>(n0 * (0.3 + 1.2 * U(rng)));
    SlowQp q;
    q.family = family;
    q.n = n;
    // Curvature of rank below n0 over the first n0 variables.
    const int rank = std::max(1, static_cast<int>(n0 * (0.3 + 0.6 * U(rng))));
    std::vector<double> G(static_cast<size_t>(n0) * rank);
    for (double& e : G)
        e = Z(rng);
    q.C.assign(static_cast<size_t>(n) * n, 0.0);
    for (int i = 0; i < n0; ++i)
        for (int j = 0; j < n0; ++j) {
            double t = 0.0;
            for (int r = 0; r < rank; ++r)
                t += G[i + static_cast<size_t>(r) * n0] * G[j + static_cast<size_t>(r) * n0];
            q.C[i + static_cast<size_t>(j) * n] = t / rank;
        }
    // A planted optimum: rows through it (some duplicated or redundant),
    // bounds around it, the multipliers of the active ones > 0.
    std::vector<double> xs(n, 0.0);
    for (int i = 0; i < n0; ++i)
        xs[i] = Z(rng);
    q.xl.assign(n, 0.0);
    q.xu.assign(n, 0.0);
    q.d.assign(n, 0.0);
    for (int i = 0; i < n0; ++i) {
        q.xl[i] = xs[i] - 0.1 - 2.0 * U(rng);
        q.xu[i] = xs[i] + 0.1 + 2.0 * U(rng);
    }
    std::vector<std::vector<double>> rows;
    for (int j = 0; j < m0; ++j) {
        std::vector<double> a(n, 0.0);
        if (j > 0 && U(rng) < 0.2) {
            a = rows[static_cast<size_t>(U(rng) * j)]; // a duplicate
            for (double& e : a)
                e *= 0.5 + U(rng);
        } else {
            for (int i = 0; i < n0; ++i)
                a[i] = Z(rng);
        }
        rows.push_back(a);
    }
    for (size_t j = 0; j < rows.size(); ++j) {
        double ax = 0.0;
        for (int i = 0; i < n; ++i)
            ax += rows[j][i] * xs[i];
        const bool active = U(rng) < 0.6;
        q.b.push_back(-ax + (active ? 0.0 : std::fabs(Z(rng))));
        if (active && U(rng) < 0.7) {
            const double lam = pow10(-3, 1);
            for (int i = 0; i < n; ++i)
                q.d[i] += lam * rows[j][i];
        }
    }
    for (int i = 0; i < n0; ++i) {
        double cx = 0.0;
        for (int j = 0; j < n0; ++j)
            cx += q.C[i + static_cast<size_t>(j) * n] * xs[j];
        q.d[i] -= cx;
    }
    // Flat priced variables stopped by a far bound, or by a far row.
    for (int f = 0; f < k; ++f) {
        const int i = n0 + f;
        q.d[i] = -pow10(-3, 1);
        q.xl[i] = 0.0;
        q.xu[i] = pow10(2, 10);
    }
    q.m = static_cast<int>(rows.size());
    q.A.assign(static_cast<size_t>(std::max(q.m, 1)) * n, 0.0);
    for (int j = 0; j < q.m; ++j)
        for (int i = 0; i < n; ++i)
            q.A[j + static_cast<size_t>(i) * std::max(q.m, 1)] = rows[j][i];
    // Each variable in its own unit but the fixed last one.
    InOwnUnits(q, n - 1, [&] { return pow10(-3, 6); });
    return q;
}

// A controller-sized dynamic programme (N about 80 to 220): the moves of
// 4 to 7 inputs in 20 to 30 blocks, a low and a high relaxation per
// output (2 to 6, first-order responses with dead time), the outputs'
// limits at 10 to 25 points of the horizon and the inputs' cumulative
// limits per block as rows, weighted set-point deviations, move penalties
// and prices in the objective; each variable in its own unit.
SlowQp MakeSlowDynamic(unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> U(0.0, 1.0);
    std::normal_distribution<double> Z(0.0, 1.0);
    const auto uni = [&](double lo, double hi) { return lo + (hi - lo) * U(rng); };
    const auto pick = [&](int lo, int hi) { return lo + static_cast<int>(U(rng) * (hi - lo + 1)) % (hi - lo + 1); };
    const int nF = pick(4, 7), P = pick(2, 6), nb = pick(20, 30), H = pick(70, 159), ne = pick(10, 25);
    const double US = std::pow(10.0, pick(0, 3));
    std::vector<double> K(static_cast<size_t>(P) * nF), tau(K.size()), dead(K.size());
    const double gainScale = std::pow(10.0, uni(-1, 1));
    for (size_t k = 0; k < K.size(); ++k) {
        K[k] = Z(rng) * gainScale / US;
        tau[k] = std::pow(10.0, uni(0, 1.5));
        dead[k] = pick(0, 2);
    }
    // The blocks' first steps: 0 and nb - 1 distinct steps of the first
    // half of the horizon.
    std::vector<int> starts;
    for (int t = 1; t < H / 2; ++t)
        starts.push_back(t);
    std::shuffle(starts.begin(), starts.end(), rng);
    starts.resize(nb - 1);
    starts.push_back(0);
    std::sort(starts.begin(), starts.end());
    std::vector<int> pts;
    for (int e = 0; e < ne; ++e) {
        const int t = 1 + (H - 1) * e / std::max(1, ne - 1);
        if (pts.empty() || pts.back() != t)
            pts.push_back(t);
    }
    const int nv = nF * nb, n = nv + 2 * P, np = static_cast<int>(pts.size());
    // S[e][p][i nb + k]: output p at point e per unit move of input i in block k.
    std::vector<double> S(static_cast<size_t>(np) * P * nv, 0.0);
    const auto s = [&](int e, int p, int j) -> double& { return S[(static_cast<size_t>(e) * P + p) * nv + j]; };
    for (int e = 0; e < np; ++e)
        for (int p = 0; p < P; ++p)
            for (int i = 0; i < nF; ++i)
                for (int k = 0; k < nb; ++k) {
                    const double tt = std::max(pts[e] - starts[k] - dead[p * nF + i], 0.0);
                    if (pts[e] > starts[k])
                        s(e, p, i * nb + k) = K[p * nF + i] * (1.0 - std::exp(-tt / tau[p * nF + i]));
                }
    SlowQp q;
    q.family = "dynamic";
    q.n = n;
    q.C.assign(static_cast<size_t>(n) * n, 0.0);
    q.d.assign(n, 0.0);
    std::vector<double> yfree(static_cast<size_t>(np) * P), sp(P), span(P), spw(P);
    for (double& y : yfree)
        y = 2.0 * Z(rng);
    for (int p = 0; p < P; ++p) {
        sp[p] = Z(rng);
        span[p] = std::pow(10.0, uni(-1, 1));
        spw[p] = U(rng) < 0.7 ? std::pow(uni(0.5, 2) / span[p], 2) : 0.0;
    }
    for (int e = 0; e < np; ++e)
        for (int p = 0; p < P; ++p) {
            if (spw[p] == 0.0)
                continue;
            for (int a = 0; a < nv; ++a) {
                q.d[a] += spw[p] * (yfree[e * P + p] - sp[p]) * s(e, p, a);
                for (int b = 0; b < nv; ++b)
                    q.C[a + static_cast<size_t>(b) * n] += spw[p] * s(e, p, a) * s(e, p, b);
            }
        }
    for (int i = 0; i < nF; ++i) {
        const double penalty = std::pow(uni(0.01, 1) / US, 2), price = U(rng) < 0.5 ? 0.1 * Z(rng) / US : 0.0;
        for (int k = 0; k < nb; ++k) {
            q.C[(i * nb + k) * (static_cast<size_t>(n) + 1)] += penalty;
            q.d[i * nb + k] += price;
        }
    }
    for (int p = 0; p < P; ++p) {
        const double w = std::pow(std::pow(10.0, uni(-1, 1)) / span[p], 2) * std::pow(10.0, uni(0, 4));
        q.C[(nv + p) * (static_cast<size_t>(n) + 1)] = w;
        q.C[(nv + P + p) * (static_cast<size_t>(n) + 1)] = w;
    }
    std::vector<double> lo(P), hi(P);
    for (int p = 0; p < P; ++p) {
        const double half = std::pow(10.0, uni(-1, 0.7));
        const bool off = U(rng) < 0.2;
        lo[p] = off ? -1e10 : sp[p] - half;
        hi[p] = off ? 1e10 : sp[p] + half;
    }
    std::vector<double> u0(nF), umin(nF), umax(nF), mlim(nF);
    for (int i = 0; i < nF; ++i) {
        u0[i] = uni(-1, 1) * US;
        umin[i] = u0[i] - US * std::pow(10.0, uni(-0.5, 1));
        umax[i] = u0[i] + US * std::pow(10.0, uni(-0.5, 1));
        mlim[i] = US * std::pow(10.0, uni(-1, 0.5));
    }
    std::vector<std::vector<double>> rows;
    const auto row = [&](double b) {
        rows.emplace_back(n, 0.0);
        q.b.push_back(b);
        return &rows.back()[0];
    };
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? 1.0 : -1.0;
        for (int e = 0; e < np; ++e) // the outputs' limits at the points
            for (int p = 0; p < P; ++p) {
                double* r = row(side == 0 ? yfree[e * P + p] - lo[p] : hi[p] - yfree[e * P + p]);
                for (int a = 0; a < nv; ++a)
                    r[a] = sign * s(e, p, a);
                r[nv + side * P + p] = 1.0;
            }
        for (int i = 0; i < nF; ++i) // the inputs' limits, block by block
            for (int k = 0; k < nb; ++k) {
                double* r = row(side == 0 ? u0[i] - umin[i] : umax[i] - u0[i]);
                for (int k2 = 0; k2 <= k; ++k2)
                    r[i * nb + k2] = sign;
            }
    }
    q.m = static_cast<int>(rows.size());
    q.A.assign(static_cast<size_t>(std::max(q.m, 1)) * n, 0.0);
    for (int j = 0; j < q.m; ++j)
        for (int i = 0; i < n; ++i)
            q.A[j + static_cast<size_t>(i) * std::max(q.m, 1)] = rows[j][i];
    q.xl.assign(n, 0.0);
    q.xu.assign(n, HUGE_VAL); // the relaxations: no upper bound
    for (int i = 0; i < nF; ++i)
        for (int k = 0; k < nb; ++k) {
            q.xl[i * nb + k] = -mlim[i];
            q.xu[i * nb + k] = mlim[i];
        }
    InOwnUnits(q, n, [&] { return std::pow(10.0, uni(-3, 6)); });
    return q;
}

// One cold call: processor time in milliseconds, IFAIL in *ifail.
double TimeSlowCall(const SlowQp& q, const std::vector<double>& C, int* ifail)
{
    int n = q.n, m = q.m, me = 0, mmax = std::max(m, 1), nmax = n, mnn = m + 2 * n;
    int lwar = 3 * n * n / 2 + 10 * n + m + mmax + 1, liwar = n, iout = 0, iprint = 0, iter = 0;
    std::vector<double> c = C, x(n), u(mnn), war(lwar);
    std::vector<int> iwar(n, 0);
    iwar[0] = 1;
    const double eps = 1e-10;
    const double t0 = CpuMicros();
    ql0001(&m, &me, &mmax, &n, &nmax, &mnn, c.data(), q.d.data(), q.A.data(), q.b.data(), q.xl.data(),
           q.xu.data(), x.data(), u.data(), &iout, ifail, &iprint, war.data(), &lwar, iwar.data(), &liwar, &eps,
           &iter);
    return (CpuMicros() - t0 - clockCost) / 1e3;
}

// A stored programme (bench format, 1e300 for no bound) as a slow size.
bool ReadSlowQp(const std::string& path, const std::string& family, SlowQp& q)
{
    std::vector<QpInstance> read;
    std::string error;
    if (!ReadQpFile(path, read, error) || read.size() != 1 || read[0].me != 0) {
        std::fprintf(stderr, "%s\n", error.empty() ? (path + ": not one programme without equalities").c_str()
                                                   : error.c_str());
        return false;
    }
    const QpInstance& r = read[0];
    q.family = family;
    q.n = r.n;
    q.m = r.m;
    q.C = r.C;
    q.d = r.d;
    q.A = r.A;
    q.b = r.b;
    q.xl = r.xl;
    q.xu = r.xu;
    if (q.m == 0)
        q.A.assign(q.n, 0.0);
    for (std::vector<double>* v : {&q.xl, &q.xu})
        for (double& e : *v)
            if (std::fabs(e) >= 1e300)
                e = e > 0.0 ? HUGE_VAL : -HUGE_VAL;
    return true;
}

void RunSlowSizes()
{
    std::printf("\nSlow sizes (each variable in its own unit; one cold call each, processor time):\n");
    std::printf("%-7s %5s %5s %6s %10s %10s %8s\n", "family", "N", "M", "IFAIL", "ours ms", "dense ms", "ratio");
    double worstRatio = 0.0;
    const auto row = [&](const SlowQp& q) {
        // The strictly convex dense programme of the same N and M.
        std::vector<double> dense(static_cast<size_t>(q.n) * q.n, 0.0);
        for (int i = 0; i < q.n; ++i)
            for (int j = 0; j < q.n; ++j)
                dense[i + static_cast<size_t>(j) * q.n] = (i == j ? q.n : 0.0) + 1.0 / (1.0 + std::abs(i - j));
        int ifail = -1, ifailDense = -1;
        const double ours = TimeSlowCall(q, q.C, &ifail);
        const double base = TimeSlowCall(q, dense, &ifailDense);
        const double ratio = ours / std::max(base, 1e-3);
        worstRatio = std::max(worstRatio, ratio);
        std::printf("%-7s %5d %5d %6d %10.1f %10.2f %8.1f\n", q.family.c_str(), q.n, q.m, ifail, ours, base, ratio);
    };
    for (const char* family : {"degen", "flat", "dynamic"})
        for (unsigned seed = 1; seed <= 4; ++seed)
            row(std::strcmp(family, "dynamic") == 0 ? MakeSlowDynamic(seed) : MakeSlowQp(family, seed));
    // Free variables with an infinite bound and no curvature (N 73, M 91):
    // every point proved is searched for a descent ray that nothing stops.
    SlowQp free;
    if (ReadSlowQp(std::string(KORVAN_QP_CASES_DIR) + "/farstart_degen_units_120007.qp", "free", free))
        row(free);
    std::printf("worst ratio to the dense solve: %.1f\n", worstRatio);
}
} // namespace

int main(int argc, char** argv)
{
    struct Source {
        const char* file;
        const char* label;
        int oursCalls, clpCalls;
    } sources[] = {{"wb20.qp", "WB20", 4000, 200},
                   {"sh30.qp", "SH30", 4000, 100},
                   {"sh60.qp", "SH60", 2000, 20},
                   {"sh30_closed_loop.qp", "SH30 closed loop", 240 * 20, 240 * 2}};
    for (const Source& s : sources) {
        auto cs = std::make_unique<Case>();
        cs->label = s.label;
        std::string err;
        if (!ReadQpFile(std::string(KORVAN_BENCH_DATA_DIR) + "/" + s.file, cs->qps, err)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        const size_t count = cs->qps.size();
        for (const QpInstance& q : cs->qps)
            cs->sameC = cs->sameC && q.C == cs->qps[0].C;
        if (!cs->sameC) {
            std::fprintf(stderr, "%s: C differs within the file\n", s.file);
            return 1;
        }
        cs->R = CholeskyFactor(cs->qps[0].C, cs->qps[0].n);
        for (const QpInstance& q : cs->qps)
            cs->clp.push_back(std::make_unique<ClpQp>(q));
        for (auto& t : cs->times)
            t.assign(count, {});
        for (auto& it : cs->iters)
            it.assign(count, 0);
        Case* raw = cs.get();
        const int clpEvery = std::max(1, s.oursCalls / s.clpCalls);
        benchmark::RegisterBenchmark((std::string(s.label) + "/ours+factor_in_IWAR+floor+clp").c_str(),
                                     [raw, clpEvery](benchmark::State& st) { RunAll(st, raw, clpEvery); })
            ->Iterations(s.oursCalls)
            ->Unit(benchmark::kMicrosecond);
        cases.push_back(std::move(cs));
    }
    MeasureClockCost();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintTable();
    RunSlowSizes();
    return 0;
}
