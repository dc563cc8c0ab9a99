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
//   X            out: the solution; the last iterate when IFAIL is 1, 4
//                or 10 + k, with IFAIL 2 the better of the points the solves
//                reached (see below); untouched when IFAIL is 3 or 5. Its
//                contents on entry are not read; it serves as work space (N
//                places) during the call.
//   U            out, only when IFAIL is 0: multipliers, U(1..M) of the rows,
//                U(M+1..M+N) of the lower bounds, U(M+N+1..M+2N) of the upper
//                bounds, 0 for inactive ones (all MNN places written).
//                Cx + d = sum U(j) A(j,.)' + U(lower) - U(upper);
//                inequality and bound multipliers are >= 0.
//   IOUT, IPRINT accepted and ignored (nothing is printed)
//   IFAIL        out: 0 solved, X proved optimal (see below); 1 more than
//                40(M+N) iterations; 2 accuracy too low to make further
//                progress, or to prove X optimal (multipliers that stay below
//                0, or a point that stays short of stationary, after the
//                factors were rebuilt from the data four times; or a point
//                that neither solve proves optimal on the data, see below;
//                X usable with care);
//                3 a non-finite number (NaN or infinity) in C, D, A, B, in a
//                passed factor, or a bound of NaN, XL = +inf or XU = -inf;
//                4 unbounded: the objective falls without end along a
//                direction without curvature that no bound nor row stops
//                (X is where the tie-break below stopped it, no solution);
//                also where X, however far, lies on such a ray from 0 (its
//                curvature within 1e-12 of its terms, the rounding of the
//                data, the objective's slope along it without that
//                curvature below 0, every row and bound kept to 1e-12);
//                and, wherever X stopped, where C's null space over the
//                variables with an infinite bound (pivots below 1e-13 of
//                C's diagonal) holds a direction of descent that passes
//                those checks (the projection of -D onto the cone the
//                rows and bounds keep there, a QP of the null space's
//                dimension solved by the dual method, once more towards
//                the cone from its point where that point's direction
//                misses those checks, that second direction holding each
//                row to 1e-12 of its terms along it as well as of its
//                length; no direction taken where the first
//                solve does not end IFAIL 0; nothing spent where every
//                free variable has two finite bounds), also
//                where no point is proved, before any is polished:
//                an unbounded programme never ends IFAIL 0, and spends
//                no polish where that direction is found;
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
//                to the constraint, relative to max(1, |x|)) count as met
//                in the iterations. IFAIL 0 is reported only where every
//                constraint also holds to EPS of its own size, at every
//                EPS (the controller's "FeasTol=" may raise it to 0.01):
//                the bound of x_i to EPS max(1, |x_i|), row j to a slack
//                A(j,.) x + B(j) of at least -EPS max(1, |B(j)| + sum_i
//                |A(j,i) x_i|) (an equality to that in absolute value),
//                with a multiplier or without. No allowance grows with the
//                largest |x| of the problem: a far variable (|x| of 1e9,
//                say) does not let a row over small ones miss by EPS |x|.
//                An active constraint holds to the rounding of the point.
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
// The dual method's own checks: every row and bound met to EPS as above,
// by both measures where it is not active; every inequality and bound
// multiplier >= 0; stationarity within 1e-8 of the size of its terms
// (with a tie-break 2e-8, its pull included), or within the rounding of
// the gradient's terms on the problem's own scale where those at X are
// smaller. Before it ends the solver checks the point on the data: from a
// far start it recomputes the multipliers from its factors, and with a
// tie-break it forms the residual of stationarity; where a multiplier
// comes out below 0 beyond rounding (1e-8 of the largest), or the point is
// short of stationary on its active set (1e-8 of the size of the terms),
// the factors are rebuilt from the data and the iterations go on. A
// constraint added after that check is checked again at the point where
// the iterations end. A strictly convex programme (no tie-break) ends on
// these checks, which are exact there: its IFAIL 0 stands, X finite,
// unless a constraint was let miss as one that depends on the active ones
// (then it is judged as below).
//
// Everywhere else IFAIL 0 is a certificate. Where the tie-break took part,
// where a constraint was let miss so, where the dual method gave up
// (IFAIL 2) or found the constraints inconsistent (when the solver factorised C
// itself and EPS > 0), the point is proved on the data as given, by
// measures that do not depend on the units of a variable, a row or the
// objective, or it is no answer: X and U finite; every row and bound met to
// EPS of its own size as above, with a multiplier or without; every
// inequality and bound multiplier >= 0, other than 0 only where its
// constraint holds to 1e-8 of its terms, and the multipliers times the
// slacks within 1e-8 of the objective's terms (in the variables that bear
// on them, as below); each component of C x + d - sum U A' - U(lower) +
// U(upper) within 1e-8 of the terms it sums, or else what the objective
// could still gain along that variable counted: its residual times the room
// the variable has within its bounds on the side the residual points away
// from (without end where no bound stops it), or, for a variable that C
// couples with no other, what its own curvature leaves; the counted gains
// together within 1e-7 of the objective's own terms
// (|d|'|x| + |x|'|C||x| / 2) in the variables that bear on them: those
// that a row or curvature ties, directly or through others, to a component
// so counted. The terms of a variable that XL = XU fixes are constant and
// do not count (a free variable's coupling to one counts whole); nor do
// those of variables that nothing ties to such a component (a priced
// variable held at its limit, say), for they move nothing judged. For a
// convex programme the gains and the multipliers' share bound how far the
// objective lies above the optimum. No kind of variable and no size of
// value is exempt. The point is tried with
// the multipliers of the iterations, with the bounds' made what their
// components leave, with the rows' none (the gradient and the bounds'), and
// with the rows' worked out again from X in extended precision (least
// squares on the rows with a multiplier, then on all that hold with
// equality, then so with the multipliers kept >= 0); each also at X with
// its components that lie within rounding of their own size (then within
// EPS of it, then within EPS of the largest |x|) from a bound or from 0 put
// there, and with the variables that no row and no other free variable
// touch at their own least point; X refined once on its active set in
// extended precision; and X carried to the optimum by a primal active-set
// method in extended precision on the equilibrated programme (the polish:
// from the constraints X meets to 1e-9 of their terms, steps along the ways
// without curvature to the constraint that stops them, Newton's steps on
// the rest, a multiplier below 0 leaving the working set; curvature within
// the rounding of its terms counts as none, a way that nothing stops, a
// working set met again, 3 (M + N) + 20 steps, a row missed by more than
// EPS of its size at the end, or the call's polishes together past about
// 6 (N + M) N^2 operations of extended precision, at least 2e8, give it
// up). The pair that
// proves it is
// returned in X and U, and IWAR lists the constraints of its multipliers. A
// point proved only by what its components could still gain, where that is
// more than 1e-7 of the objective itself (terms that nearly cancel), is
// polished too, and the optimum reached taken where it is proved with
// nothing left to gain and costs no more.
// A point that is not proved is solved once more in equilibrated units
// (powers of two; C copied whole), and that answer is returned with
// IFAIL 0 when it is proved in the same way on the caller's data (where
// the first solve found the constraints inconsistent, only when it also
// meets every row by the distance measure above). Where EPS is above
// 1e-10 (the iterations may then leave a row short of EPS of its own
// size) both solves are made once more at EPS 1e-10, each point judged at
// the caller's EPS. Each point is first tried by every proof but the
// polish (each of those costs about a solve); only where none of them
// proves, and the programme has no direction of descent that nothing
// stops (IFAIL 4), is each polished, in the order the points were found,
// the first proved the answer. Otherwise the call ends with IFAIL 2 at
// the best of the points that meet every constraint to EPS of its own
// size (the first solve's where none does; 10 + k at the last iterate
// where the constraints were found inconsistent): a point that is not
// proved is never reported as solved.
// The equilibrated solve comes first, and the solve in the caller's units
// second, where a free variable has no curvature (C(i,i) = 0, a
// tie-break to come) and the free variables' own sizes (the larger
// |bound| of each) lie more than 1e2 apart, or where the free variables'
// curvatures C(i,i) > 0 lie more than 1e14 apart (a dynamic programme
// with each input in its own unit): then each variable with curvature is
// put in the unit where its curvature is 1, the rows and the variables
// without curvature balanced around them, for in the plain equilibration
// the smallest curvatures are lost in the rounding of the largest. That
// point first has a quick look (without the rows' multipliers worked out
// again), the rest of its proof after the solve in the caller's units;
// and the plainly equilibrated solve is made too (some such programmes
// are solved in the one, some only in the other).
// How often a call solves twice, measured on stored controller
// programmes: 6 of 207 limits-only steady-state passes (the second solve
// proves what only the polish of the first point proved), one of the 370
// passes of the 7 x 3 fractionator's chains (inputs in units x1 .. x1e6)
// and one of the 157 of the 2 x 2 column's; none of the 1350 calls of the
// 450 steps of the bundled MPC example's scenario
// (examples/mpc_column.cfg). The polish runs on one of those passes and
// none of the example's calls.
// What a call costs: one solve where its point stands on the dual
// method's own checks (a strictly convex programme; every call of the
// example). Otherwise, besides: up to four solves more (in equilibrated
// units, twice where the curvatures lie far apart, and at EPS 1e-10 where
// EPS is raised); for each point found, the proofs that cost
// O((N + M) N^2) in extended precision (the multipliers' least squares,
// a refinement on the active set); where a free variable has an infinite
// bound and C is singular over those, the search for a descent ray
// (O(N^3) and one or two solves of the null space's dimension); and
// only where none of those proves a point nor finds a ray, the polish,
// bounded for the call to 6 (N + M) N^2 operations of extended precision,
// at least 2e8 (some 0.5 s of one core where this was measured), after
// which a point not proved ends IFAIL 2. Measured (processor time of one
// core, EPS 1e-10 to 1e-2): the worst call of each family, and its worst ratio
// to a strictly convex dense solve of the same N and M at the same EPS (C
// replaced by a well-conditioned positive definite matrix):
//   the stored corpus's families (N 2 to 61): 5 ms; up to some 120 times
//     a dense solve of 7 to 100 us;
//   the slow sizes of bench/qp_bench (N 73 to 241, each variable in its
//     own unit; EPS 1e-10): 3 to 110 ms, up to 4.1 times;
//   degenerate programmes from a far start with free variables (N 57 to
//     141, each variable in its own unit): up to 0.21 s at EPS 1e-10 and
//     1e-6, 0.36 s at 1e-2; up to 135 times (0.08 s against 0.56 ms);
//   flat programmes (N 221 to 301, 20 flat priced variables, each
//     variable in its own unit): up to 0.9 s at EPS 1e-10, 1.4 s at 1e-6,
//     3 s at 1e-2 (one of 24 ending IFAIL 2 after 30,708 iterations);
//     up to 21 times;
//   unbounded programmes with free variables (N 40 to 140, each variable
//     in its own unit; IFAIL 4): up to 0.35 s, and 310 times;
//   dynamic programmes of a controller's size (N 77 to 218, M 266 to 694,
//     inputs in their own units): up to 0.7 s at EPS 1e-10 to 1e-6 and
//     2 s at 1e-3, most under 0.1 s;
//   the dense solves themselves on the flat programmes' rows and bounds
//     (up to 5e8) at EPS 1e-2: up to 4.5 s (N 246, M 393, IFAIL 2 after
//     16,743 iterations, no point proved).
//
// The function keeps no state between calls (beyond what a caller keeps in
// QlRowNorms, below) and is re-entrant; it allocates nothing but where it
// solves in equilibrated units, a point is not proved at once, or it
// seeks a ray (a free variable with an infinite bound, see IFAIL 4). It always
// returns 0; the outcome is IFAIL.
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
