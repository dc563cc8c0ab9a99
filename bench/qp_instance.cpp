/*
 * Reads and writes QP test problems as text and measures how good a proposed solution is. The
 * reader strips comment lines first, then runs a loop over keys that fills one working instance
 * and copies it to the output at each END; what the next QP leaves out is still in that instance.
 * The writer relies on this and omits matrices that equal the previous ones. The checks at the end
 * need no solver: they recompute gradient and constraint residuals from the instance data and
 * scale them to be comparable between problems.
 */
#include "qp_instance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Sums in long double so that cancelling terms lose little before the final rounding. Both
// triangles of C are read, so C must be stored in full. With n = 1, C = 2, d = -4, x = 2 the
// result is 0.5*2*4 - 8 = -4.
double QpInstance::Objective(const std::vector<double>& x) const
{
    long double f = 0.0L;
    for (int i = 0; i < n; ++i) {
        long double ci = 0.0L;
        for (int j = 0; j < n; ++j)
            ci += static_cast<long double>(C[i + j * n]) * x[j];
        f += 0.5L * x[i] * ci + static_cast<long double>(d[i]) * x[i];
    }
    return static_cast<double>(f);
}

namespace {

// Goes through strtod on whole tokens because stream extraction into a double does not take "inf",
// which the writer prints for infinite bounds. A token with trailing characters, such as "1.5x",
// is rejected.
bool ReadNumbers(std::istream& in, std::vector<double>& v, size_t count)
{
    v.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::string tok;
        if (!(in >> tok))
            return false;
        char* end = nullptr;
        v[i] = std::strtod(tok.c_str(), &end);
        if (end == tok.c_str() || *end != '\0')
            return false;
    }
    return true;
}

// The shortest of %.15g, %.16g, %.17g that reads back to the same double.
void WriteNumber(FILE* f, double v)
{
    char buf[40];
    // 0.1 stops at 15 digits, while 0.1 + 0.2 needs all 17 (0.30000000000000004). A NaN never
    // compares equal, so it runs through every pass and is still printed from the last one.
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    std::fputs(buf, f);
}

void WriteNumbers(FILE* f, const char* key, const std::vector<double>& v, int perLine)
{
    std::fprintf(f, "%s", key);
    for (size_t i = 0; i < v.size(); ++i) {
        std::fputs((i % perLine == 0) ? "\n" : " ", f);
        WriteNumber(f, v[i]);
    }
    std::fprintf(f, "\n");
}

} // namespace

bool ReadQpFile(const std::string& path, std::vector<QpInstance>& out, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // Only a "#" in the first column drops a line; anywhere else it is read as data.
    std::stringstream text;
    std::string line;
    while (std::getline(file, line))
        if (line.empty() || line[0] != '#')
            text << line << '\n';
    out.clear();
    QpInstance cur;
    bool open = false;
    std::string key;
    // The QP being read is not yet in out, hence the + 1 in the message. QPs completed before the
    // failure stay in out.
    auto fail = [&](const std::string& what) {
        error = path + ": " + what + " in QP " + std::to_string(out.size() + 1);
        return false;
    };
    while (text >> key) {
        if (key == "QP") {
            if (open)
                return fail("missing END");
            text >> cur.name;
            // These vectors must be given afresh for each QP, while C, A, the bounds and the sizes
            // carry over.
            cur.d.clear();
            cur.b.clear();
            cur.xref.clear();
            open = true;
        } else if (!open) {
            return fail("data outside QP ... END");
        } else if (key == "N") {
            std::string mk, mek;
            if (!(text >> cur.n >> mk >> cur.m >> mek >> cur.me) || mk != "M" || mek != "ME"
                || cur.n < 1 || cur.m < 0 || cur.me < 0 || cur.me > cur.m)
                return fail("bad sizes");
        } else if (key == "C" || key == "A" || key == "XL" || key == "XU" || key == "D"
                   || key == "B" || key == "XREF") {
            // The counts come from the current sizes, so N must precede the arrays. Widening to
            // size_t before multiplying keeps n*n from overflowing int.
            const size_t count = key == "C" ? size_t(cur.n) * cur.n
                                 : key == "A" ? size_t(cur.m) * cur.n
                                 : key == "B" ? size_t(cur.m)
                                              : size_t(cur.n);
            std::vector<double>& v = key == "C" ? cur.C : key == "A" ? cur.A : key == "XL" ? cur.xl
                                    : key == "XU" ? cur.xu : key == "D" ? cur.d : key == "B" ? cur.b
                                                                               : cur.xref;
            if (!ReadNumbers(text, v, count))
                return fail("bad or missing numbers after " + key);
        } else if (key == "FREF") {
            if (!(text >> cur.fref))
                return fail("bad FREF");
        } else if (key == "ACTIVE") {
            if (!(text >> cur.activeRef))
                return fail("bad ACTIVE");
        } else if (key == "END") {
            // Also catches matrices inherited across a change of size: going from N 2 to N 3
            // without a new C leaves 4 numbers where 9 are needed.
            const size_t n = cur.n, m = cur.m;
            if (cur.C.size() != n * n || cur.A.size() != m * n || cur.xl.size() != n
                || cur.xu.size() != n || cur.d.size() != n || cur.b.size() != m
                || (!cur.xref.empty() && cur.xref.size() != n))
                return fail("incomplete data");
            // Copied, not moved, since the next QP may inherit from cur.
            out.push_back(cur);
            open = false;
        } else {
            return fail("unknown key " + key);
        }
    }
    if (open)
        return fail("missing END");
    if (out.empty()) {
        error = path + ": no QP";
        return false;
    }
    return true;
}

bool WriteQpFile(const std::string& path, const std::vector<QpInstance>& qps,
                 const std::string& comment, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    std::istringstream lines(comment);
    std::string line;
    while (std::getline(lines, line))
        std::fprintf(f, "# %s\n", line.c_str());
    const QpInstance* prev = nullptr;
    for (const QpInstance& q : qps) {
        std::fprintf(f, "QP %s\n", q.name.c_str());
        // Once a size differs, everything is written again, because an inherited matrix would no
        // longer fit. Otherwise each matrix is compared exactly, element by element.
        const bool same = prev && prev->n == q.n && prev->m == q.m && prev->me == q.me;
        if (!same)
            std::fprintf(f, "N %d M %d ME %d\n", q.n, q.m, q.me);
        if (!same || prev->C != q.C)
            WriteNumbers(f, "C", q.C, q.n);
        if (!same || prev->A != q.A)
            WriteNumbers(f, "A", q.A, 8);
        if (!same || prev->xl != q.xl)
            WriteNumbers(f, "XL", q.xl, 8);
        if (!same || prev->xu != q.xu)
            WriteNumbers(f, "XU", q.xu, 8);
        WriteNumbers(f, "D", q.d, 8);
        WriteNumbers(f, "B", q.b, 8);
        WriteNumbers(f, "XREF", q.xref, 8);
        std::fprintf(f, "FREF ");
        WriteNumber(f, q.fref);
        std::fprintf(f, "\nACTIVE %d\nEND\n", q.activeRef);
        prev = &q;
    }
    const bool ok = std::fclose(f) == 0;
    if (!ok)
        error = "error writing " + path;
    return ok;
}

double KktReport::Worst() const
{
    return std::max(std::max(stationarity, primal), std::max(dual, complementarity));
}

// u must hold m + 2n multipliers, and x n values. Each residual is a maximum over its conditions,
// divided by a scale of at least 1, so that zero data cannot cause a division by zero.
KktReport CheckKkt(const QpInstance& q, const std::vector<double>& x,
                   const std::vector<double>& u)
{
    const int n = q.n, m = q.m;
    KktReport k;
    double magMax = 1.0;
    std::vector<long double> g(n);
    for (int i = 0; i < n; ++i) {
        long double gi = q.d[i];
        double mi = std::fabs(q.d[i]);
        for (int j = 0; j < n; ++j) {
            gi += static_cast<long double>(q.C[i + j * n]) * x[j];
            mi += std::fabs(q.C[i + j * n] * x[j]);
        }
        for (int r = 0; r < m; ++r) {
            gi -= static_cast<long double>(u[r]) * q.A[r + size_t(i) * m];
            mi += std::fabs(u[r] * q.A[r + size_t(i) * m]);
        }
        // A lower bound x - xl >= 0 has gradient +1 and an upper bound xu - x >= 0 has -1, hence
        // the opposite signs. Minimising x with x >= 0 gives d = 1 and a lower multiplier of 1,
        // which cancel to 0.
        gi -= u[m + i];
        gi += u[m + n + i];
        mi += std::fabs(u[m + i]) + std::fabs(u[m + n + i]);
        g[i] = gi;
        magMax = std::max(magMax, mi);
    }
    // Needs its own loop, as magMax is final only after all components are summed.
    for (int i = 0; i < n; ++i)
        k.stationarity = std::max(k.stationarity, static_cast<double>(std::fabs(g[i])) / magMax);
    double uMax = 1.0;
    for (int j = 0; j < m + 2 * n; ++j)
        uMax = std::max(uMax, std::fabs(u[j]));
    // Takes one constraint's slack s, which is negative when violated. An equality counts
    // deviation either way, and its multiplier may have any sign, so it adds nothing to dual or
    // complementarity. An inequality with s = -0.002 and scale 2 adds 0.001 to primal.
    auto account = [&](double s, double scale, double mult, bool eq) {
        if (eq) {
            k.primal = std::max(k.primal, std::fabs(s) / scale);
            return;
        }
        k.primal = std::max(k.primal, std::max(0.0, -s) / scale);
        k.dual = std::max(k.dual, std::max(0.0, -mult) / uMax);
        // An infinite bound gives an infinite slack, and 0 times infinity would be NaN.
        if (std::isfinite(s))
            k.complementarity = std::max(k.complementarity, std::fabs(mult * s) / (uMax * scale));
    };
    for (int r = 0; r < m; ++r) {
        long double s = q.b[r];
        double sc = 1.0 + std::fabs(q.b[r]);
        for (int i = 0; i < n; ++i) {
            s += static_cast<long double>(q.A[r + size_t(i) * m]) * x[i];
            sc += std::fabs(q.A[r + size_t(i) * m] * x[i]);
        }
        account(static_cast<double>(s), sc, u[r], r < q.me);
    }
    for (int i = 0; i < n; ++i) {
        // The cap keeps the scale finite for infinite bounds and stops a far bound from hiding a
        // wrong multiplier: 1e-3 on a bound of 1e20 scores about 1e7 (with uMax 1) instead of
        // 1e-3.
        account(x[i] - q.xl[i], 1.0 + std::fabs(x[i]) + std::min(std::fabs(q.xl[i]), 1e10),
                u[m + i], false);
        account(q.xu[i] - x[i], 1.0 + std::fabs(x[i]) + std::min(std::fabs(q.xu[i]), 1e10),
                u[m + n + i], false);
    }
    return k;
}

// Requires xref to be filled, which the reader does not guarantee. For xref (2, -4) and x (2.1,
// -4) the result is 0.1 / 4 = 0.025.
double RelativeErrorX(const QpInstance& q, const std::vector<double>& x)
{
    double num = 0.0, den = 1e-12;
    for (int i = 0; i < q.n; ++i) {
        num = std::max(num, std::fabs(x[i] - q.xref[i]));
        den = std::max(den, std::fabs(q.xref[i]));
    }
    return num / den;
}
