// Generates the condensed MPC QP instances of the solver benchmark from the
// two reference plants (Wood-Berry column, Shell heavy-oil fractionator) and
// stores them with an independently computed reference optimum.
//
//   qp_gen <output folder>
//
// writes wb20.qp, sh30.qp, sh60.qp and sh30_closed_loop.qp.
//
// Prediction (dynamic matrix control): every transfer function is first
// order with dead time, K e^(-theta s) / (tau s + 1); with inputs held
// between samples its step response at t = kT is exactly
// S(k) = K (1 - exp(-(kT - theta) / tau)) for kT > theta, else 0.
// The decision variables are the input moves du_j(0 .. Nm-1) of each input
// (input-major order); a move at sample m is held, so output i at sample k
// (1 .. P) is
//   y_i(k) = f_i(k) + sum_j sum_{m < min(k, Nm)} S_ij(k - m) du_j(m)
// with f the free response (past moves, measured disturbances, and in the
// closed loop the bias between the measured and the modelled output).
//
// Objective (halved): sum_k sum_i q_i (y_i(k) - r_i)^2 + rho sum du^2, i.e.
// C = S'QS + rho I and d = S'Q(f - r), with q = 1 for the primary outputs
// (y1, y2), 0.1 for the others, rho = 0.2 (the move penalty).
//
// Rows (A x + b >= 0), in the controller's layout: the low limits first,
// then the same forms negated for the high limits:
//   outputs  y_i(k) >= -ylim     (ny*P rows)      ylim 3 (2 for Wood-Berry)
//   inputs   u_j(m) >= -0.5      (nu*Nm rows)     u_j(m) = u_j(-1) + sum du
//   moves    du_j(m) >= -0.05    (nu*Nm rows)
// and then <= for each. No bounds (XL, XU = -+1e10): the move limits are
// rows, as the instance sizes ask (WB20: 20 variables, 240 rows).
//
// Scenario: set points of y1 +0.4 and y2 -0.4 from rest at 0, measured
// disturbance steps of +1 (Wood-Berry: feed; Shell: d1 +1, d2 -1).
//
// Closed loop (Shell, the SH30 controller, 240 samples of 4 min): the plant
// is simulated with its gains at the edge of the published uncertainty
// (u1 +0.5 delta, u2 -0.5 delta, u3 +0.5 delta) while the controller uses
// the nominal model, with output feedback through the bias, small
// deterministic measurement noise, set-point changes at samples 0 and 150,
// d1 +1 at 50 and d2 -1 at 100. Each sample's QP is stored; the move
// applied is the reference optimum's first move.
//
// Reference optimum: CLP solves the QP; its active set (constraints within
// 1e-6 of their limit) is then polished by solving the KKT equations of
// that active set exactly (long double, partial pivoting), dropping
// constraints with negative multipliers and adding violated ones until the
// point is optimal; finally the optimality conditions are checked to 1e-10.
// ql0001 plays no part.
#include "clp_qp.h"
#include "qp_instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Fopdt {
    double K, tau, theta;
    double Step(double t) const { return t > theta ? K * (1.0 - std::exp(-(t - theta) / tau)) : 0.0; }
};

struct Plant {
    std::string name;
    int ny, nu, nd;
    std::vector<Fopdt> gu; // ny x nu, row-wise
    std::vector<Fopdt> gd; // ny x nd, row-wise
    std::vector<double> du; // uncertainty delta, ny x nu, row-wise (Shell only)
};

Plant WoodBerry()
{
    Plant p{"Wood-Berry", 2, 2, 1, {}, {}, {}};
    p.gu = {{12.8, 16.7, 1}, {-18.9, 21.0, 3}, {6.6, 10.9, 7}, {-19.4, 14.4, 3}};
    p.gd = {{3.8, 14.9, 8.1}, {4.9, 13.2, 3.4}};
    return p;
}

Plant Shell()
{
    Plant p{"Shell", 7, 3, 2, {}, {}, {}};
    p.gu = {{4.05, 50, 27}, {1.77, 60, 28}, {5.88, 50, 27},
            {5.39, 50, 18}, {5.72, 60, 14}, {6.90, 40, 15},
            {3.66, 9, 2},   {1.65, 30, 20}, {5.53, 40, 2},
            {5.92, 12, 11}, {2.54, 27, 12}, {8.10, 20, 2},
            {4.13, 8, 5},   {2.38, 19, 7},  {6.23, 10, 2},
            {4.06, 13, 8},  {4.18, 33, 4},  {6.53, 9, 1},
            {4.38, 33, 20}, {4.42, 44, 22}, {7.20, 19, 0}};
    p.gd = {{1.20, 45, 27}, {1.44, 40, 27}, {1.52, 25, 15}, {1.83, 20, 15},
            {1.16, 11, 0},  {1.27, 6, 0},   {1.73, 5, 0},   {1.79, 19, 0},
            {1.31, 2, 0},   {1.26, 22, 0},  {1.19, 19, 0},  {1.17, 24, 0},
            {1.14, 24, 0},  {1.26, 32, 0}};
    const double d1[7] = {2.11, 3.29, 2.29, 2.34, 1.71, 2.39, 3.11};
    const double d2[7] = {0.39, 0.57, 0.35, 0.24, 0.93, 0.35, 0.73};
    const double d3[7] = {0.59, 0.89, 0.67, 0.32, 0.30, 0.72, 1.33};
    for (int i = 0; i < 7; ++i) {
        p.du.push_back(d1[i]);
        p.du.push_back(d2[i]);
        p.du.push_back(d3[i]);
    }
    return p;
}

struct Controller {
    double T;   // sample time, min
    int P, Nm;  // horizon, moves per input
    double ylim, ulim = 0.5, dulim = 0.05, rho = 0.2;
};

// The QP of one controller step.
QpInstance BuildQp(const Plant& pl, const Controller& c, const std::vector<double>& f /* ny x P */,
                   const std::vector<double>& uPrev, const std::vector<double>& r,
                   const std::string& name)
{
    const int ny = pl.ny, nu = pl.nu, P = c.P, Nm = c.Nm;
    const int n = nu * Nm, nOut = ny * P, half = nOut + 2 * nu * Nm;
    // Dynamic matrix, (i,k) rows by (j,m) columns.
    std::vector<double> S(size_t(nOut) * n, 0.0);
    for (int i = 0; i < ny; ++i)
        for (int k = 1; k <= P; ++k)
            for (int j = 0; j < nu; ++j)
                for (int mv = 0; mv < Nm && mv < k; ++mv)
                    S[size_t(i * P + k - 1) * n + j * Nm + mv] = pl.gu[i * nu + j].Step((k - mv) * c.T);
    QpInstance q;
    q.name = name;
    q.n = n;
    q.m = 2 * half;
    q.me = 0;
    q.C.assign(size_t(n) * n, 0.0);
    q.d.assign(n, 0.0);
    for (int row = 0; row < nOut; ++row) {
        const int i = row / P;
        const double w = i < 2 ? 1.0 : 0.1;
        const double e = f[row] - r[i];
        const double* s = &S[size_t(row) * n];
        for (int a = 0; a < n; ++a) {
            q.d[a] += w * s[a] * e;
            for (int b2 = 0; b2 < n; ++b2)
                q.C[a + size_t(b2) * n] += w * s[a] * s[b2];
        }
    }
    for (int a = 0; a < n; ++a)
        q.C[a + size_t(a) * n] += c.rho;
    q.A.assign(size_t(q.m) * n, 0.0);
    q.b.assign(q.m, 0.0);
    auto setRow = [&](int row, int col, double v) {
        q.A[row + size_t(col) * q.m] = v;
        q.A[row + half + size_t(col) * q.m] = -v;
    };
    int row = 0;
    for (int o = 0; o < nOut; ++o, ++row) {
        for (int a = 0; a < n; ++a)
            if (S[size_t(o) * n + a] != 0.0)
                setRow(row, a, S[size_t(o) * n + a]);
        q.b[row] = f[o] + c.ylim;
        q.b[row + half] = c.ylim - f[o];
    }
    for (int j = 0; j < nu; ++j)
        for (int mv = 0; mv < Nm; ++mv, ++row) {
            for (int k = 0; k <= mv; ++k)
                setRow(row, j * Nm + k, 1.0);
            q.b[row] = uPrev[j] + c.ulim;
            q.b[row + half] = c.ulim - uPrev[j];
        }
    for (int a = 0; a < n; ++a, ++row) {
        setRow(row, a, 1.0);
        q.b[row] = c.dulim;
        q.b[row + half] = c.dulim;
    }
    q.xl.assign(n, -1e10);
    q.xu.assign(n, 1e10);
    return q;
}

// ---------------------------------------------------------------------------
// Reference optimum.

// Constraint c of the QP: rows 0..m-1, lower bounds m..m+n-1, upper bounds
// m+n..m+2n-1 (ql0001's numbering). Normal and constant of n'x + b >= 0.
void ConstraintOf(const QpInstance& q, int c, std::vector<long double>& nrm, long double& b)
{
    nrm.assign(q.n, 0.0L);
    if (c < q.m) {
        for (int i = 0; i < q.n; ++i)
            nrm[i] = q.A[c + size_t(i) * q.m];
        b = q.b[c];
    } else if (c < q.m + q.n) {
        nrm[c - q.m] = 1.0L;
        b = -static_cast<long double>(q.xl[c - q.m]);
    } else {
        nrm[c - q.m - q.n] = -1.0L;
        b = q.xu[c - q.m - q.n];
    }
}

long double SlackOf(const QpInstance& q, int c, const std::vector<long double>& x)
{
    std::vector<long double> nrm;
    long double b;
    ConstraintOf(q, c, nrm, b);
    long double s = b;
    for (int i = 0; i < q.n; ++i)
        s += nrm[i] * x[i];
    return s;
}

double ScaleOf(const QpInstance& q, int c, const std::vector<long double>& x)
{
    std::vector<long double> nrm;
    long double b;
    ConstraintOf(q, c, nrm, b);
    double s = 1.0 + std::fabs(static_cast<double>(b));
    for (int i = 0; i < q.n; ++i)
        s += std::fabs(static_cast<double>(nrm[i] * x[i]));
    return s;
}

// Solves the KKT equations of the working set W:
//   C x - sum_w lambda_w n_w = -d,  n_w'x + b_w = 0.
// Returns false when the system is singular; *dependent then names the
// working-set position to drop.
bool SolveKkt(const QpInstance& q, const std::vector<int>& W, std::vector<long double>& x,
              std::vector<long double>& lambda, int* dependent)
{
    const int n = q.n, w = static_cast<int>(W.size()), N = n + w;
    std::vector<long double> K(size_t(N) * N, 0.0L), rhs(N, 0.0L);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            K[size_t(i) * N + j] = q.C[i + size_t(j) * n];
        rhs[i] = -static_cast<long double>(q.d[i]);
    }
    for (int k = 0; k < w; ++k) {
        std::vector<long double> nrm;
        long double b;
        ConstraintOf(q, W[k], nrm, b);
        for (int i = 0; i < n; ++i) {
            K[size_t(i) * N + n + k] = -nrm[i];
            K[size_t(n + k) * N + i] = nrm[i];
        }
        rhs[n + k] = -b;
    }
    // Gaussian elimination with partial pivoting; the row order is tracked
    // so that a zero pivot can be blamed on a working-set row.
    std::vector<int> perm(N);
    for (int i = 0; i < N; ++i)
        perm[i] = i;
    long double maxAbs = 0.0L;
    for (long double v : K)
        maxAbs = std::max(maxAbs, std::fabs(v));
    for (int col = 0; col < N; ++col) {
        int piv = col;
        for (int r = col + 1; r < N; ++r)
            if (std::fabs(K[size_t(r) * N + col]) > std::fabs(K[size_t(piv) * N + col]))
                piv = r;
        if (std::fabs(K[size_t(piv) * N + col]) <= 1e-14L * maxAbs) {
            *dependent = col >= n ? col - n : w - 1;
            return false;
        }
        if (piv != col) {
            for (int j = 0; j < N; ++j)
                std::swap(K[size_t(col) * N + j], K[size_t(piv) * N + j]);
            std::swap(rhs[col], rhs[piv]);
            std::swap(perm[col], perm[piv]);
        }
        for (int r = col + 1; r < N; ++r) {
            const long double f = K[size_t(r) * N + col] / K[size_t(col) * N + col];
            if (f == 0.0L)
                continue;
            for (int j = col; j < N; ++j)
                K[size_t(r) * N + j] -= f * K[size_t(col) * N + j];
            rhs[r] -= f * rhs[col];
        }
    }
    std::vector<long double> sol(N);
    for (int i = N - 1; i >= 0; --i) {
        long double s = rhs[i];
        for (int j = i + 1; j < N; ++j)
            s -= K[size_t(i) * N + j] * sol[j];
        sol[i] = s / K[size_t(i) * N + i];
    }
    x.assign(sol.begin(), sol.begin() + n);
    lambda.assign(sol.begin() + n, sol.end());
    return true;
}

// CLP's point polished into an exact optimum. Returns false when that fails.
bool ReferenceOptimum(QpInstance& q, const std::vector<double>& xClp, std::string& why)
{
    const int total = q.m + 2 * q.n;
    std::vector<long double> x(xClp.begin(), xClp.end());
    std::vector<int> W;
    for (int c = 0; c < total; ++c)
        if (c < q.me || SlackOf(q, c, x) <= 1e-6L * ScaleOf(q, c, x))
            W.push_back(c);
    std::vector<long double> lambda;
    for (int round = 0; round < 200; ++round) {
        int dep = -1;
        if (!SolveKkt(q, W, x, lambda, &dep)) {
            W.erase(W.begin() + dep);
            continue;
        }
        // Most negative multiplier of an inequality: drop it.
        int worst = -1;
        long double worstVal = -1e-12L;
        for (size_t k = 0; k < W.size(); ++k)
            if (W[k] >= q.me && lambda[k] < worstVal) {
                worstVal = lambda[k];
                worst = static_cast<int>(k);
            }
        if (worst >= 0) {
            W.erase(W.begin() + worst);
            continue;
        }
        // Most violated constraint: add it.
        int add = -1;
        long double addVal = 0.0L;
        for (int c = q.me; c < total; ++c) {
            const long double s = SlackOf(q, c, x) / ScaleOf(q, c, x);
            if (s < -1e-13L && s < addVal && std::find(W.begin(), W.end(), c) == W.end()) {
                addVal = s;
                add = c;
            }
        }
        if (add >= 0) {
            W.push_back(add);
            continue;
        }
        std::vector<double> xd(x.begin(), x.end()), u(total, 0.0);
        for (size_t k = 0; k < W.size(); ++k)
            u[W[k]] = static_cast<double>(lambda[k]);
        const KktReport kkt = CheckKkt(q, xd, u);
        if (kkt.Worst() > 1e-10) {
            why = "KKT residual " + std::to_string(kkt.Worst());
            return false;
        }
        q.xref = xd;
        q.fref = q.Objective(xd);
        q.activeRef = 0;
        for (size_t k = 0; k < W.size(); ++k)
            q.activeRef += lambda[k] != 0.0L || W[k] < q.me;
        return true;
    }
    why = "active-set polish did not settle";
    return false;
}

bool Solve(QpInstance& q)
{
    ClpQp clp(q);
    std::vector<double> x;
    int iters = 0;
    const int status = clp.Solve(x, &iters);
    if (status != 0) {
        std::fprintf(stderr, "%s: CLP status %d\n", q.name.c_str(), status);
        return false;
    }
    std::string why;
    if (!ReferenceOptimum(q, x, why)) {
        std::fprintf(stderr, "%s: %s\n", q.name.c_str(), why.c_str());
        return false;
    }
    double dev = 0.0, scale = 1e-12;
    for (int i = 0; i < q.n; ++i) {
        dev = std::max(dev, std::fabs(x[i] - q.xref[i]));
        scale = std::max(scale, std::fabs(q.xref[i]));
    }
    std::printf("%-16s n %3d  m %4d  active %2d  f* %.12g  (CLP off by %.1e rel)\n", q.name.c_str(),
                q.n, q.m, q.activeRef, q.fref, dev / scale);
    return true;
}

// Open-loop instance: from rest, set points and measured disturbances step
// at sample 0.
QpInstance OpenLoop(const Plant& pl, const Controller& c, const std::vector<double>& dist,
                    const std::string& name)
{
    std::vector<double> f(size_t(pl.ny) * c.P, 0.0), r(pl.ny, 0.0), u0(pl.nu, 0.0);
    for (int i = 0; i < pl.ny; ++i)
        for (int k = 1; k <= c.P; ++k)
            for (int l = 0; l < pl.nd; ++l)
                f[size_t(i) * c.P + k - 1] += pl.gd[i * pl.nd + l].Step(k * c.T) * dist[l];
    r[0] = 0.4;
    r[1] = -0.4;
    return BuildQp(pl, c, f, u0, r, name);
}

bool WriteOne(const std::string& dir, const std::string& file, const std::vector<QpInstance>& qps,
              const std::string& comment)
{
    std::string err;
    if (!WriteQpFile(dir + "/" + file, qps, comment, err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return false;
    }
    return true;
}

const char* Header =
    "Condensed MPC QP for the ql0001 benchmark, written by bench/gen_instances.cpp\n"
    "(see there for the prediction, objective, rows and scenario). XREF/FREF:\n"
    "reference optimum from CLP polished on its active set, KKT-checked to 1e-10.";

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    const Plant wb = WoodBerry(), sh = Shell();
    const Controller cWb{1.0, 40, 10, 2.0};
    const Controller cSh30{4.0, 30, 10, 3.0};
    const Controller cSh60{4.0, 60, 20, 3.0};

    struct Open {
        const char* file;
        QpInstance q;
    } open[] = {{"wb20.qp", OpenLoop(wb, cWb, {1.0}, "WB20")},
                {"sh30.qp", OpenLoop(sh, cSh30, {1.0, -1.0}, "SH30")},
                {"sh60.qp", OpenLoop(sh, cSh60, {1.0, -1.0}, "SH60")}};
    for (Open& o : open) {
        if (!Solve(o.q) || !WriteOne(dir, o.file, {o.q}, Header))
            return 1;
    }

    // Closed loop on the Shell plant with the SH30 controller.
    const int steps = 240, Nmod = 200; // model memory: responses settle long before
    const int ny = sh.ny, nu = sh.nu, nd = sh.nd;
    const double eps[3] = {0.5, -0.5, 0.5};
    std::vector<Fopdt> truth = sh.gu;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nu; ++j)
            truth[i * nu + j].K += sh.du[i * nu + j] * eps[j];
    std::vector<std::vector<double>> du(steps, std::vector<double>(nu, 0.0));
    std::vector<std::vector<double>> dd(steps, std::vector<double>(nd, 0.0));
    std::vector<double> u(nu, 0.0);
    std::mt19937_64 rng(20240611);
    std::normal_distribution<double> noise(0.0, 0.002);
    // Output at sample t of responses gs to the moves hist (move at sample m
    // acts from m on): sum_m g.Step((t - m) T) * move(m).
    auto response = [&](const std::vector<Fopdt>& gs, int ncol,
                        const std::vector<std::vector<double>>& hist, int i, int t, int upto) {
        double y = 0.0;
        for (int m = std::max(0, t - Nmod); m < upto; ++m)
            for (int j = 0; j < ncol; ++j)
                if (hist[m][j] != 0.0)
                    y += gs[i * ncol + j].Step((t - m) * cSh30.T) * hist[m][j];
        // Moves older than the model memory have settled at their gain.
        for (int m = 0; m < std::max(0, t - Nmod); ++m)
            for (int j = 0; j < ncol; ++j)
                y += gs[i * ncol + j].K * hist[m][j];
        return y;
    };
    std::vector<QpInstance> loop;
    for (int t = 0; t < steps; ++t) {
        if (t == 50)
            dd[t][0] = 1.0;
        if (t == 100)
            dd[t][1] = -1.0;
        std::vector<double> r(ny, 0.0);
        if (t < 150) {
            r[0] = 0.4;
            r[1] = -0.4;
        } else {
            r[0] = -0.2;
            r[1] = 0.2;
        }
        // Measured outputs (true plant, past moves and disturbances up to
        // t; a disturbance step at t is seen now but acts after its dead
        // time) and the nominal model's view of the same.
        std::vector<double> f(size_t(ny) * cSh30.P);
        for (int i = 0; i < ny; ++i) {
            const double meas = response(truth, nu, du, i, t, t) + response(sh.gd, nd, dd, i, t, t + 1)
                                + noise(rng);
            const double model = response(sh.gu, nu, du, i, t, t) + response(sh.gd, nd, dd, i, t, t + 1);
            const double bias = meas - model;
            for (int k = 1; k <= cSh30.P; ++k)
                f[size_t(i) * cSh30.P + k - 1] = response(sh.gu, nu, du, i, t + k, t)
                                                 + response(sh.gd, nd, dd, i, t + k, t + 1) + bias;
        }
        char name[32];
        std::snprintf(name, sizeof name, "SH30-CL%03d", t);
        QpInstance q = BuildQp(sh, cSh30, f, u, r, name);
        if (!Solve(q))
            return 1;
        for (int j = 0; j < nu; ++j) {
            du[t][j] = q.xref[j * cSh30.Nm];
            u[j] += du[t][j];
        }
        loop.push_back(q);
    }
    if (!WriteOne(dir, "sh30_closed_loop.qp", loop,
                  std::string(Header)
                      + "\nClosed loop of 240 samples on the Shell plant (model mismatch, noise)."))
        return 1;
    return 0;
}
