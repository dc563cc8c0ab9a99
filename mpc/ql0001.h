// Dense convex quadratic programming solver used by both QPs of the
// controller.
//
//   minimise   1/2 x'Cx + d'x          over x (N variables)
//   subject to A(j,.) x + B(j)  = 0    j = 1 .. ME
//              A(j,.) x + B(j) >= 0    j = ME+1 .. M
//              XL <= x <= XU
//
// Fortran-style calling convention: every argument by address, matrices by
// columns (C(i,j) = c[(i-1) + (j-1)*NMAX], A(j,k) = a[(j-1) + (k-1)*MMAX]),
// indices in the results counted from 1.
//
// Arguments, in order:
//   M, ME        number of constraint rows, of which the first ME are equalities
//   MMAX         leading dimension of A (>= M, >= 1)
//   N, NMAX      number of variables, leading dimension of C (>= N)
//   MNN          length of U (>= M + 2N)
//   C            NMAX x NMAX objective matrix; overwritten (work space). When
//                its last diagonal element C(NMAX,NMAX) is exactly 0 it is
//                set to EPS before anything else.
//   D            linear term (N)
//   A, B         constraint matrix (MMAX x N) and constants (M)
//   XL, XU       bounds (N each); -inf / +inf mean no bound
//   X            out: the solution; the last iterate when IFAIL is 1, 2, 4
//                or 10 + k; untouched when IFAIL is 3 or 5. Its contents on
//                entry are not read; it serves as work space (N places)
//                during the call.
//   U            out, only when IFAIL is 0: multipliers, U(1..M) of the rows,
//                U(M+1..M+N) of the lower bounds, U(M+N+1..M+2N) of the upper
//                bounds, 0 for inactive ones (all MNN places written).
//                Cx + d = sum U(j) A(j,.)' + U(lower) - U(upper);
//                inequality and bound multipliers are >= 0.
//   IOUT, IPRINT accepted and ignored (nothing is printed)
//   IFAIL        out: 0 solved; 1 more than 40(M+N) iterations; 2 accuracy
//                too low to make further progress, or to prove X optimal
//                (multipliers that stay below 0, or a point that stays short
//                of stationary, after the factors were rebuilt from the data
//                four times; or a point where the tie-break's centre stopped,
//                its moves gaining nothing more or N + 8 of them made, that
//                is not stationary on the data, see below; X usable with
//                care);
//                3 a non-finite number (NaN or infinity) in C, D, A, B, in a
//                passed factor, or a bound of NaN, XL = +inf or XU = -inf;
//                4 unbounded: the objective falls without end along a
//                direction without curvature that no bound nor row stops
//                (X is where the tie-break below stopped it, no solution);
//                5 a dimension or work array too short (nothing touched
//                apart from the EPS rule on C); 10 + k the constraints are
//                inconsistent, k = index of the constraint that could not be
//                satisfied in the numbering of U.
//   WAR, LWAR    real work space, LWAR >= 3*NMAX*NMAX/2 + 10*NMAX + M + MMAX + 1
//                (the halving in integer arithmetic)
//   IWAR, LIWAR  integer work space, LIWAR >= N. On entry IWAR(1) = 1 makes
//                the solver factorise C; IWAR(1) = 0 says C already holds the
//                upper triangular Cholesky factor R of the objective matrix
//                (objective matrix = R'R, R in the upper triangle of C by
//                columns, the rest ignored). Any other value is taken as 1.
//                On return IWAR(1..NACT) holds the indices of the active
//                constraints in the numbering of U (with a bound of every
//                variable that XL = XU fixes, see below).
//   EPS          accuracy: constraints violated by less than EPS (in distance
//                to the constraint, relative to max(1, |x|)) count as met.
//                An inequality row or a bound that is not active is also
//                held to EPS of its own size, so that a far variable (|x|
//                of 1e9, say) does not let a row over small ones miss by
//                EPS |x|: row j to a slack A(j,.) x + B(j) of at least
//                -EPS (|B(j)| + sum_i |A(j,i) x_i|), or -EPS times the
//                row's length where that is larger; the bound of x_i to
//                EPS max(1, |x_i|). (With |x| <= 1 both measures agree.)
//                An active constraint holds to the rounding of the point
//                (well within EPS of max(1, |x|)).
//                At a degenerate point, a constraint that is a combination of
//                the active ones counts as met within what their accuracy
//                passes on to it, as far as rounding explains the miss, and
//                never beyond 1e-6 of the largest |x| (a larger miss makes
//                the constraints inconsistent: IFAIL 10 + k).
//   ITER         out: 1 + the number of iterations performed (a move of
//                the tie-break's centre, below, counts as one)
//
// Rows are measured by their length, so their numbers may have any size
// whose products stay finite.
//
// A variable with XL = XU is held at that value from the start when the
// solver factorises C itself: it takes no iteration, the multiplier of its
// bound is what stationarity leaves in its component (the lower bound's
// when that is positive, the upper one's when negative), and that bound is
// listed in IWAR behind the constraints the iterations made active.
//
// When C is not positive definite, a multiple of the identity is added to it
// (the smallest that gives the factorisation a safe margin); so is it when
// C has curvature below 1e-10 of its scale in some direction. The scale is
// C's largest diagonal element over the variables that C couples with
// others; where C couples none (C diagonal), its largest diagonal element,
// but for variables that only rows which cannot bind over the bounds reach
// (the relaxations of limits that do not apply) and variables without a
// linear term weighted over 1e3 times the heaviest curvature that carries
// one (the relaxations of limits that do apply); D's largest element when
// C is zero (a linear programme); EPS when the EPS put in place of a zero
// is the whole objective. Neither a variable that XL = XU fixes nor that
// EPS takes part in it: a variable weighted far beyond the rest that C
// couples with no other (a steady-state pass's relaxation) has a factor
// of its own and sets no measure for the rest. The multiple is a
// tie-break: it may choose among points that are equally good for the
// original data, never stop short of a better one. Along a direction
// without curvature whose objective falls, X goes on to the bound or row
// that stops it, however far (1e10 and beyond): the tie-break, the
// multiple times |x - centre|^2 / 2, has its centre moved there and the
// iterations go on (the proximal point method; the centre starts at 0; it
// also moves towards the data's least point on the active constraints'
// face, where directions whose curvature is near the multiple keep X from
// it, and to X where the tie-break's pull, the multiple times
// |X - centre|, would keep stationarity from holding to 1e-8 of the size
// of its terms). A move is made only for a gain on the data's objective
// beyond its rounding, and its slopes and gains are measured against the
// problem's own scale (the gradient's terms with every |x_i| taken as at
// least 1) where the terms at X are smaller: an objective that is 0 or
// tiny at the optimum is an answer, not a reason to move; one that is 0
// over the free variables (but for the EPS put in place of a zero) takes
// no move at all. The centre stops where its moves gain nothing more, or
// after N + 8 of them, and the point there is judged on the data: IFAIL 0
// when it is stationary as below, IFAIL 2 when not. Only a direction
// without curvature that nothing finite stops makes the programme
// unbounded: IFAIL 4.
//
// Accuracy at IFAIL 0, on the original data: every row and bound met to
// EPS as above, by both measures where it is not active; every inequality
// and bound multiplier >= 0; stationarity within 1e-8 of the size of its
// terms (with a tie-break 2e-8, its pull included; without one up to
// 1e-6 when C's condition number nears 1e12, where the objective still
// comes within 1e-8 of the optimum), or within the rounding of the
// gradient's terms on the problem's own scale where those at X are
// smaller. Before it
// reports IFAIL 0 the solver checks the point it returns on the data:
// from a far start it recomputes the multipliers from its factors, and
// with a tie-break it forms the residual of stationarity; where a
// multiplier comes out below 0 beyond rounding (1e-8 of the largest), or
// the point is short of stationary on its active set (1e-8 of the size of
// the terms), the factors are rebuilt from the data and the iterations go
// on, so that a point that is not the optimum is never reported as
// solved. A constraint added after that check is checked again at the
// point where the iterations end (the factors rebuilt when the point
// fails it): the multipliers reported with IFAIL 0 were checked at the
// point returned.
//
// Where the tie-break took part, where the dual method gave up (IFAIL 2)
// or found the constraints inconsistent, the point is judged on the data
// as given (when the solver factorised C itself and EPS > 0): primal and
// dual residuals and complementarity, each relative to the terms it sums,
// so that the verdict does not depend on the units of a variable, a row or
// the objective. A point that holds is returned with IFAIL 0; otherwise
// the programme is solved once more in equilibrated units (powers of two)
// and that answer taken when it holds, or when it holds once refined on
// the data (one step on its active set in extended precision), or when
// its multipliers or its gradient bound its distance from the optimum
// within the rounding of the objective's size over the bounds (an
// objective that is 0 at the optimum leaves the multipliers nothing but
// rounding). IFAIL 0 is not kept for a point the second solve shows
// materially worse than its own.
//
// The function keeps no state between calls (beyond what a caller keeps in
// QlRowNorms, below) and is re-entrant; it allocates nothing but for that
// second solve. It always returns 0; the outcome is IFAIL.
#pragma once

int ql0001(const int* m, const int* me, const int* mmax, const int* n, const int* nmax,
           const int* mnn, double* c, const double* d, const double* a, const double* b,
           const double* xl, const double* xu, double* x, double* u, const int* iout,
           int* ifail, const int* iprint, double* war, const int* lwar, int* iwar,
           const int* liwar, const double* eps, int* iter);

// The lengths of A's inequality rows, kept by the caller from one call to
// the next. The first look at the rows reads the whole of A for them; a
// caller that hands the same rows again (a controller's programme whose
// constraints did not change since its last step) can keep them here and
// spare that read: the solver then reads only the columns of the variables
// that start away from 0. The results are those of a call without it.
struct QlRowNorms {
    double* w = nullptr; // room for MMAX values, the caller's
    int size = 0;        // its length
    // In: A's first M rows, and M, ME, MMAX and N, are those of the call
    // that last filled w, unchanged since (the caller's promise).
    bool same = false;
    // Out (kept between calls): whether w holds the lengths of such rows,
    // and their dimensions.
    bool valid = false;
    int m = -1, me = -1, mmax = -1, n = -1;
};

// ql0001 with the rows' lengths kept in rows (null: as ql0001). With
// rows->same and rows->valid for these dimensions the lengths are taken
// from rows->w; otherwise they are worked out and, when their data are
// finite and w has room, left there for the next call.
int ql0001KeepingNorms(const int* m, const int* me, const int* mmax, const int* n, const int* nmax,
                       const int* mnn, double* c, const double* d, const double* a, const double* b,
                       const double* xl, const double* xu, double* x, double* u, const int* iout,
                       int* ifail, const int* iprint, double* war, const int* lwar, int* iwar,
                       const int* liwar, const double* eps, int* iter, QlRowNorms* rows);
