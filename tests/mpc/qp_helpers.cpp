/*
 * Builds small quadratic programs from literal lists or a text file, hands them to
 * ql0001KeepingNorms and measures how well an answer meets the optimality conditions. A problem
 * goes from FromRows or Read into SolveQp; the x and u that come back go to CheckKkt together with
 * the same problem, so the check rests on the data and not on the solver's own report. SolveQp and
 * CheckKkt share one layout of u: m row multipliers, then n for lower bounds, then n for upper
 * bounds.
 */
#include "qp_helpers.h"

#include "ql0001.h"
#include "testsupport.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

// The length of b sets m, and C, d and A are checked against it and n; a mismatch throws. Bounds
// that are given must have n values, while an empty list means -1e10 or 1e10 throughout.
QpProblem QpProblem::FromRows(int n, std::initializer_list<double> cRows,
                              std::initializer_list<double> d,
                              std::initializer_list<double> aRows,
                              std::initializer_list<double> b, int me,
                              std::initializer_list<double> xl,
                              std::initializer_list<double> xu)
{
    QpProblem p;
    p.n = n;
    p.m = static_cast<int>(b.size());
    p.me = me;
    if (static_cast<int>(cRows.size()) != n * n || static_cast<int>(d.size()) != n
        || static_cast<int>(aRows.size()) != p.m * n)
        throw std::invalid_argument("QpProblem::FromRows: sizes");
    // The list runs by rows, the storage by columns: for n = 2, {1, 2, 3, 4} is stored as 1, 3, 2,
    // 4.
    p.C.assign(n * n, 0.0);
    auto ci = cRows.begin();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            p.C[i + j * n] = *ci++;
    p.d.assign(d);
    p.A.assign(p.lda() * n, 0.0);
    auto ai = aRows.begin();
    for (int i = 0; i < p.m; ++i)
        for (int j = 0; j < n; ++j)
            p.a(i, j) = *ai++;
    p.b.assign(b);
    p.xl = xl.size() ? std::vector<double>(xl) : std::vector<double>(n, -1e10);
    p.xu = xu.size() ? std::vector<double>(xu) : std::vector<double>(n, 1e10);
    return p;
}

// Returns false with a message in error on failure, when p may be left partly filled. The sizes
// must come before the vectors, because the counts of numbers to read follow from them.
bool QpProblem::Read(const std::string& path, QpProblem& p, std::string& error)
{
    std::istringstream text(ReadTextFile(path));
    if (text.str().empty()) {
        error = "cannot read " + path;
        return false;
    }
    p = QpProblem();
    std::string key;
    bool sized = false;
    while (text >> key && key != "END") {
        if (key[0] == '#') { // a comment to the end of its line
            std::getline(text, key);
            continue;
        }
        if (key == "N") {
            std::string mk, mek;
            sized = (text >> p.n >> mk >> p.m >> mek >> p.me) && mk == "M" && mek == "ME" && p.n > 0 && p.m >= 0
                    && p.me >= 0 && p.me <= p.m;
            if (!sized) {
                error = path + ": bad sizes";
                return false;
            }
            continue;
        }
        std::vector<double>* v = key == "C" ? &p.C : key == "A" ? &p.A : key == "XL" ? &p.xl : key == "XU" ? &p.xu
                                 : key == "D" ? &p.d : key == "B" ? &p.b : nullptr;
        // Only one word is skipped here, so numbers after an unknown name come round as keys
        // themselves and are dropped one by one.
        if (!v || !sized)
            continue; // the name after "QP", the reference optimum, ...
        const size_t count = v == &p.C ? size_t(p.n) * p.n : v == &p.A ? size_t(p.m) * p.n
                             : v == &p.b ? size_t(p.m) : size_t(p.n);
        v->resize(count);
        for (double& e : *v)
            if (!(text >> e)) {
                error = path + ": too few numbers after " + key;
                return false;
            }
    }
    // With M 0 the sections A and B may be absent, since their expected size is then zero.
    if (key != "END" || !sized || p.C.empty() || p.xl.empty() || p.xu.empty() || p.d.empty()
        || p.b.size() != size_t(p.m) || p.A.size() != size_t(p.m) * p.n) {
        error = path + ": not a whole QP";
        return false;
    }
    // Even without constraints A keeps one row of n zeros.
    if (p.m == 0)
        p.A.assign(p.n, 0.0);
    for (std::vector<double>* v : {&p.xl, &p.xu})
        for (double& e : *v)
            if (std::fabs(e) >= 1e300)
                e = e > 0.0 ? INFINITY : -INFINITY;
    return true;
}

// The solver gets copies through its pointers, so p stays as it was for a later CheckKkt. Failure
// is reported in ifail, not thrown.
QpResult SolveQp(const QpProblem& p, const QpCall& call)
{
    int m = p.m, me = p.me, mmax = p.lda(), n = p.n, nmax = n;
    int mnn = m + 2 * n + call.mnnDelta;
    // The division is an integer one: n = 3, m = 2, mmax = 2 gives 13 + 30 + 2 + 2 + 1 = 48 before
    // lwarDelta.
    int lwar = 3 * nmax * nmax / 2 + 10 * nmax + m + mmax + 1 + call.lwarDelta;
    int liwar = n + call.liwarDelta;
    std::vector<double> c = call.c ? *call.c : p.C;
    std::vector<double> a = p.A, b = p.b, d = p.d, xl = p.xl, xu = p.xu;
    if (b.empty())
        b.push_back(0.0);
    QpResult r;
    r.x.assign(n, call.fillX);
    // The solver is told the unclamped lengths; the minimum of 1 only keeps the arrays non-empty,
    // which the write to iwar[0] below relies on.
    r.u.assign(std::max(mnn, 1), call.fillU);
    std::vector<double> war(std::max(lwar, 1), 0.0);
    r.iwar.assign(std::max(liwar, 1), 0);
    r.iwar[0] = call.iwar1;
    int iout = 0, iprint = 0;
    double eps = call.eps;
    ql0001KeepingNorms(&m, &me, &mmax, &n, &nmax, &mnn, c.data(), d.data(), a.data(), b.data(), xl.data(),
                       xu.data(), r.x.data(), r.u.data(), &iout, &r.ifail, &iprint, war.data(), &lwar,
                       r.iwar.data(), &liwar, &eps, &r.iter, call.rows);
    r.cAfter = c;
    return r;
}

double KktResiduals::Worst() const
{
    return std::max(std::max(stationarity, primal), std::max(dual, complementarity));
}

// Each residual is the worst over its conditions, relative to the size of the terms involved, so
// that data of any scale can share one tolerance. u needs at least m + 2n entries.
KktResiduals CheckKkt(const QpProblem& p, const std::vector<double>& x,
                      const std::vector<double>& u)
{
    const int n = p.n, m = p.m;
    KktResiduals k;
    // Stationarity: Cx + d - sum u_j a_j - u_lower + u_upper = 0.
    std::vector<double> g(n), mag(n);
    for (int i = 0; i < n; ++i) {
        double gi = p.d[i], mi = std::fabs(p.d[i]);
        for (int j = 0; j < n; ++j) {
            gi += p.C[i + j * n] * x[j];
            mi += std::fabs(p.C[i + j * n] * x[j]);
        }
        for (int r = 0; r < m; ++r) {
            gi -= u[r] * p.a(r, i);
            mi += std::fabs(u[r] * p.a(r, i));
        }
        gi -= u[m + i];
        gi += u[m + n + i];
        mi += std::fabs(u[m + i]) + std::fabs(u[m + n + i]);
        g[i] = gi;
        mag[i] = mi;
    }
    // The floor of 1 makes the test absolute for small data; with terms summing to 1e4, a
    // remainder of 1e-5 counts as 1e-9.
    double magMax = 1.0;
    for (int i = 0; i < n; ++i)
        magMax = std::max(magMax, mag[i]);
    for (int i = 0; i < n; ++i)
        k.stationarity = std::max(k.stationarity, std::fabs(g[i]) / magMax);

    double uMax = 1.0;
    for (int j = 0; j < m + 2 * n; ++j)
        uMax = std::max(uMax, std::fabs(u[j]));

    // An equality may have a multiplier of either sign, so only its distance from zero counts. For
    // an inequality with slack 0.5, scale 2, multiplier 4 and uMax 4, complementarity is 2 / 8 =
    // 0.25.
    auto account = [&](double slack, double scale, double mult, bool equality) {
        if (equality) {
            k.primal = std::max(k.primal, std::fabs(slack) / scale);
        } else {
            k.primal = std::max(k.primal, std::max(0.0, -slack) / scale);
            k.dual = std::max(k.dual, std::max(0.0, -mult) / uMax);
            // An infinite bound with a zero multiplier gives 0 * infinity, a NaN; std::max keeps
            // its first argument then, so the running value must stay first.
            k.complementarity =
                std::max(k.complementarity, std::fabs(mult * slack) / (uMax * scale));
        }
    };
    for (int r = 0; r < m; ++r) {
        double s = p.b[r], sc = 1.0 + std::fabs(p.b[r]);
        for (int i = 0; i < n; ++i) {
            s += p.a(r, i) * x[i];
            sc += std::fabs(p.a(r, i) * x[i]);
        }
        account(s, sc, u[r], r < p.me);
    }
    for (int i = 0; i < n; ++i) {
        // The cap keeps the scale finite for an infinite bound, so a nonzero multiplier on one
        // yields an infinite residual instead of a NaN that would be dropped.
        const double scl = 1.0 + std::min(std::fabs(p.xl[i]), 1e10) + std::fabs(x[i]);
        const double scu = 1.0 + std::min(std::fabs(p.xu[i]), 1e10) + std::fabs(x[i]);
        account(x[i] - p.xl[i], scl, u[m + i], false);
        account(p.xu[i] - x[i], scu, u[m + n + i], false);
    }
    return k;
}

// Half x'Cx plus d'x, with ci the i-th entry of Cx. For n = 1, C = 2, d = -4, x = 2 it gives 4 - 8
// = -4.
double Objective(const QpProblem& p, const std::vector<double>& x)
{
    double f = 0.0;
    for (int i = 0; i < p.n; ++i) {
        double ci = 0.0;
        for (int j = 0; j < p.n; ++j)
            ci += p.C[i + j * p.n] * x[j];
        f += 0.5 * x[i] * ci + p.d[i] * x[i];
    }
    return f;
}
