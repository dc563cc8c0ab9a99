// A small dense simplex solver for linear programmes in tableau form.
//
// The programme: maximise z = sum of c_k x_k over x_1 ... x_n >= 0 subject
// to m constraints, m1 of the form sum a_ik x_k <= b_i first, then m2 of
// the form >=, then m3 equalities, every b_i >= 0. Rows and columns of the
// tableau are counted from 1 (index 0 is not used):
//   row 1:         column 1 any constant, columns 2 ... n+1 the c_k;
//   rows 2 ... m+1: column 1 the b_i, columns 2 ... n+1 the coefficients
//                  negated (-a_ik);
//   row m+2:       working space.
// The tableau must have at least m+3 rows and n+2 columns.
//
// Results: outcome 0 (a finite optimum), 1 (the objective is unbounded) or
// -1 (no feasible solution). Each row i+1 (i = 1 ... m) then holds in
// column 1 the value of the variable iposv[i] that is basic in it; indices
// 1 ... n are the x_k, n+i the slack (<= row) or surplus (>= row) of
// constraint i (also a spent artificial variable of row i left in the
// basis at 0). A variable named by no iposv entry is 0. izrov[j] (j = 1 ...
// n) lists the variables out of the basis, in index order, as far as there
// are n of them (0 fills the rest), and column j+1 holds their final
// coefficients. Row 1, column 1 holds the objective value. After an
// unbounded or infeasible outcome the rows hold the last basis reached.
//
// Input that breaks the layout (m != m1 + m2 + m3, a negative or undefined
// b_i, a tableau too small) is refused with one log line, beginning with
// the step N, and outcome SimplexRefused; the tableau is left alone.
//
// Pivoting uses the smallest-index rule, so degenerate programmes cannot
// cycle; eps is the tolerance below which a coefficient counts as zero.
#pragma once

#include <vector>

using SimplexTableau = std::vector<std::vector<double>>;

namespace SimplexOutcome {
constexpr int Optimal = 0;
constexpr int Unbounded = 1;
constexpr int Infeasible = -1;
constexpr int Refused = 2;
} // namespace SimplexOutcome

// A tableau of the size the programme needs, cleared to 0.
SimplexTableau SimplexTableauFor(int m, int n);

// Solves the programme; izrov and iposv must hold n+1 and m+1 entries.
// Returns the outcome, also stored into *icase.
int Simplx(SimplexTableau& a, int m, int n, int m1, int m2, int m3, int* icase, std::vector<int>& izrov,
           std::vector<int>& iposv, double eps);
