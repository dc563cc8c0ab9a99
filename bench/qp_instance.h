// QP instances of the solver benchmark: the data of one call of ql0001
// (minimise 1/2 x'Cx + d'x subject to A x + b >= 0, the first me rows
// equalities, xl <= x <= xu; matrices by columns) with a reference optimum
// computed independently of ql0001.
//
// File format (text, whitespace separated, "#" starts a comment line):
//   QP <name>
//   N <n> M <m> ME <me>
//   C <n*n numbers>  A <m*n numbers>  XL <n>  XU <n>  D <n>  B <m>
//   XREF <n>  FREF <value>  ACTIVE <count>   (a reference, where known)
//   END
// A file holds one or more QPs; a QP that leaves out C, A, XL or XU (or the
// sizes) takes them from the QP before it, so a closed-loop sequence stores
// its constant matrices once.
#pragma once

#include <string>
#include <vector>

struct QpInstance {
    std::string name;
    int n = 0, m = 0, me = 0;
    std::vector<double> C, A, xl, xu, d, b;
    std::vector<double> xref; // reference optimum (empty where the file gives none)
    double fref = 0.0;        // objective at xref
    int activeRef = 0;        // active rows and bounds at xref

    double Objective(const std::vector<double>& x) const;
};

// Reads every QP of a file; on failure returns false with a message.
bool ReadQpFile(const std::string& path, std::vector<QpInstance>& out, std::string& error);

// Writes QPs; matrices equal to those of the previous QP are left out.
bool WriteQpFile(const std::string& path, const std::vector<QpInstance>& qps,
                 const std::string& comment, std::string& error);

// Relative residuals of the optimality conditions at (x, u), with u in the
// numbering of ql0001's U (rows, lower bounds, upper bounds).
struct KktReport {
    double stationarity = 0, primal = 0, dual = 0, complementarity = 0;
    double Worst() const;
};
KktReport CheckKkt(const QpInstance& qp, const std::vector<double>& x,
                   const std::vector<double>& u);

// Largest relative difference of x from the reference optimum:
// max |x - xref| / max(|xref|_inf, 1e-12).
double RelativeErrorX(const QpInstance& qp, const std::vector<double>& x);
