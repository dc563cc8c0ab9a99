// Small QP problems for the solver tests: building them, calling the solver
// with work arrays of the documented sizes, and checking a result against
// the optimality conditions of the original data.
#pragma once

#include "ql0001.h"

#include <initializer_list>
#include <string>
#include <vector>

struct QpProblem {
    int n = 0, m = 0, me = 0;
    std::vector<double> C; // n x n, by columns
    std::vector<double> d;
    std::vector<double> A; // max(m,1) x n, by columns
    std::vector<double> b;
    std::vector<double> xl, xu;

    // From row-wise lists (easier to read in tables). Bounds default to
    // +-1e10 when left empty.
    static QpProblem FromRows(int n, std::initializer_list<double> cRows,
                              std::initializer_list<double> d,
                              std::initializer_list<double> aRows,
                              std::initializer_list<double> b, int me,
                              std::initializer_list<double> xl = {},
                              std::initializer_list<double> xu = {});

    // The first QP of a text file in the QP benchmark's format ("QP name",
    // "N n M m ME me", then C, A, XL, XU, D and B, each a key followed by
    // its numbers by columns, up to "END"; "#" starts a comment line, and
    // other keys are skipped). A bound of 1e300 or beyond is none (+-inf). False with the reason in error when it is
    // not whole.
    static bool Read(const std::string& path, QpProblem& p, std::string& error);

    int lda() const { return m > 0 ? m : 1; }
    double a(int row, int col) const { return A[row + col * lda()]; }
    double& a(int row, int col) { return A[row + col * lda()]; }
};

struct QpResult {
    int ifail = -1;
    int iter = -1;
    std::vector<double> x, u;
    std::vector<int> iwar;
    std::vector<double> cAfter;
};

struct QpCall {
    double eps = 1e-12;
    int iwar1 = 1;                       // factorisation flag
    const std::vector<double>* c = nullptr; // C passed instead of the problem's
    int lwarDelta = 0, liwarDelta = 0, mnnDelta = 0;
    double fillX = 0.0, fillU = 0.0;     // initial contents of X and U
    QlRowNorms* rows = nullptr;          // the rows' lengths kept between calls
};

// Runs ql0001 with NMAX = n, MMAX = max(m, 1) and work arrays of exactly the
// documented minimum sizes (plus the deltas).
QpResult SolveQp(const QpProblem& p, const QpCall& call = QpCall());

// Relative residuals of the optimality conditions, measured on the original
// data (C, d, A, b, bounds) at the returned x and U.
struct KktResiduals {
    double stationarity = 0, primal = 0, dual = 0, complementarity = 0;
    double Worst() const;
};
KktResiduals CheckKkt(const QpProblem& p, const std::vector<double>& x,
                      const std::vector<double>& u);

// Objective 1/2 x'Cx + d'x of the original data.
double Objective(const QpProblem& p, const std::vector<double>& x);
