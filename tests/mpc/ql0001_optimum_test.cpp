// QP solver against problems whose optimum is known independently of it:
// stored problems that it once reported solved at a point that was not the
// optimum (or of one that has none), and a generated family of
// near-singular, degenerate problems with a planted optimum. A result with
// IFAIL 0 must be the optimum: its objective that of the optimum, every row
// met, and the returned U proving it through the data's own optimality
// conditions.
#include "qp_helpers.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Any failure code, never IFAIL 0.
constexpr int NotSolved = -1;

struct StoredCase {
    const char* file;   // under tests/data/mpc/qp
    int ifail;          // expected (NotSolved: any but 0)
    double fOpt;        // the optimum's objective (IFAIL 0)
    double eps = 1e-10; // the accuracy asked for
};

std::ostream& operator<<(std::ostream& os, const StoredCase& c) { return os << c.file << " at EPS " << c.eps; }

// The largest miss of a row or bound, each against EPS of its own size:
// a row against max(1, |b_j| + sum |a_ji x_i|), a bound against
// max(1, |x_i|).
double OwnSizeMiss(const QpProblem& p, const std::vector<double>& x)
{
    double worst = 0.0;
    for (int j = 0; j < p.m; ++j) {
        long double s = p.b[j], t = std::fabs(p.b[j]);
        for (int i = 0; i < p.n; ++i) {
            s += static_cast<long double>(p.a(j, i)) * x[i];
            t += std::fabs(static_cast<long double>(p.a(j, i)) * x[i]);
        }
        const double miss = j < p.me ? std::fabs(static_cast<double>(s)) : std::max(0.0, -static_cast<double>(s));
        worst = std::max(worst, miss / std::max(1.0, static_cast<double>(t)));
    }
    for (int i = 0; i < p.n; ++i) {
        const double miss = std::max({0.0, p.xl[i] - x[i], x[i] - p.xu[i]});
        worst = std::max(worst, miss / std::max(1.0, std::fabs(x[i])));
    }
    return worst;
}

class StoredQp : public ::testing::TestWithParam<StoredCase> {};

TEST_P(StoredQp, EndsAtTheOptimumOrSaysItDidNot)
{
    const StoredCase& sc = GetParam();
    QpProblem p;
    std::string error;
    ASSERT_TRUE(QpProblem::Read(TestDataPath(std::string("mpc/qp/") + sc.file), p, error)) << error;
    const QpResult r = SolveQp(p, QpCall{sc.eps});
    if (sc.ifail == NotSolved)
        ASSERT_NE(r.ifail, 0);
    else
        ASSERT_EQ(r.ifail, sc.ifail);
    // Whatever the outcome, X holds numbers.
    for (int i = 0; i < p.n; ++i)
        ASSERT_TRUE(std::isfinite(r.x[i])) << i;
    if (sc.ifail != 0)
        return;
    EXPECT_LE(std::fabs(Objective(p, r.x) - sc.fOpt), 1e-8 * std::max(1.0, std::fabs(sc.fOpt)));
    // Every row and bound met to EPS of its own size, whatever the EPS.
    EXPECT_LE(OwnSizeMiss(p, r.x), sc.eps);
    if (sc.eps > 1e-10)
        return; // (multipliers to the accuracy asked for, checked at 1e-10)
    const KktResiduals k = CheckKkt(p, r.x, r.u);
    EXPECT_LT(k.primal, 1e-8);
    EXPECT_LT(k.dual, 1e-8);
    EXPECT_LT(k.stationarity, 1e-8);
    EXPECT_LT(k.complementarity, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(
    Ql0001, StoredQp,
    ::testing::Values(
        // 125 variables, condition 3e6, 126 constraints active at the
        // optimum: once IFAIL 0 with f 25.2498 after clamping negative
        // multipliers of a drifted factorisation.
        StoredCase{"negative_multiplier_clamped_strictly_convex.qp", 0, 25.2387124797},
        // 116 variables, 54 of them without curvature: once f 106.6336.
        StoredCase{"negative_multiplier_clamped_semidefinite.qp", 0, 106.6327963003},
        // min -x1 with x1 >= 0 and no curvature: once IFAIL 0 at x1 = 2^26.
        StoredCase{"unbounded_linear_objective.qp", 4, 0.0},
        // min -x1 with 0 <= x1 <= 1e8 and no curvature: once IFAIL 0 at
        // x1 = 2^26, where the tie-break stopped it short of its limit.
        StoredCase{"farbound_lp_1e8.qp", 0, -1e8},
        // 258 variables, C of rank n/3 with a zero block: once IFAIL 0
        // with f -231.46209 after constraints were added past the check.
        StoredCase{"semidef_lp_2036_small.qp", 0, -231.462414734},
        // A steady-state pass with a priced Mvr that only its limit stops,
        // beside a relaxation penalty of 1e6: once IFAIL 0 at 0.67 of 500.
        StoredCase{"steady_priced_mvr_far_limit.qp", 0, -6.5 - 0.5 / (1e6 + 1)},
        // A steady-state pass that holds only a limit the inputs must move
        // to, its objective 0 at the optimum: once IFAIL 2 at an optimal
        // point.
        StoredCase{"limits_only_pass_n3.qp", 0, 0.0},
        // Minimise 0 subject to x1 + x2 >= 1, -1 <= x <= 1: once IFAIL 2.
        StoredCase{"zero_objective_n2.qp", 0, 0.0},
        // A priced pass whose relaxations, held at 0 by their bounds, weigh
        // 1e8: once IFAIL 2 at u1 = 224 of 500.
        StoredCase{"steady_priced_fixed_relaxations_1e8.qp", 0, -52.0},
        // A priced pass with a diagonal C and a relaxation whose row can
        // bind weighing 3.2e8 beside inputs that weigh 1e-3..1: once
        // IFAIL 2 at f = -7.844.
        StoredCase{"steady_priced_diagonal_heavy_relaxation.qp", 0, -8.22003628264},
        // Priced passes with relaxation weights up to 2.5e11: once IFAIL 0
        // after 1, 1 and 6 iterations at f = -6.6e-6, -3.0e-9 and -0.512.
        StoredCase{"steady_priced_heavy_weights_a.qp", 0, -0.1307845752392897},
        StoredCase{"steady_priced_heavy_weights_b.qp", 0, -0.0434833325254402},
        StoredCase{"steady_priced_heavy_weights_c.qp", 0, -1.544036703699279},
        // A relaxation weighted 3e11 on a binding row: once IFAIL 11.
        StoredCase{"heavy_weight_binding_relaxation.qp", 0, 1.3774104683166e12},
        // An LP whose variables lie near 1e6: once IFAIL 2 at the optimum.
        StoredCase{"lp_variables_near_1e6.qp", 0, 1.6e6},
        // A cheap variable beside one priced 1e8 over a range of 1e-3:
        // once IFAIL 0 with the cheap one left near 0, 2 % off.
        StoredCase{"cheap_variable_beside_heavy_price.qp", 0, -102000.0},
        // Free variables bounded at 1e20 (none): once IFAIL 0 14 % off the
        // planted optimum; never a success away from it.
        StoredCase{"far_bounds_planted_convex.qp", 0, -13.350260111051663},
        // A variable free upwards with a small price, stopped only by a row
        // far out: once IFAIL 0 at 33 % off, the residual of a variable
        // near 0 waived.
        StoredCase{"lp_free_variable_far_row.qp", 0, -3567308570.56184},
        // Two variables whose units lie 1e11 apart: once IFAIL 0 13 % off.
        StoredCase{"units_apart_convex_box.qp", 0, -0.29022889549457387},
        // Data over many decades: once IFAIL 0 with X not a number.
        StoredCase{"lp_far_price_units_apart.qp", 0, -1755163324564.27},
        // A limits-only pass in its variables' own units whose limits can
        // all be met: once IFAIL 0 at f = 0.871.
        StoredCase{"limits_only_pass_units_apart.qp", 0, 0.0},
        // A small price up to a bound at 1.5e15: once IFAIL 0 99 % off.
        StoredCase{"lp_bounds_only_far_price.qp", 0, -147328789.123712},
        // No optimum (an open ray): once IFAIL 0, then IFAIL 2 where no
        // point was proved; its ray is looked for before the polish.
        StoredCase{"open_ray_units_apart.qp", 4, 0.0},
        // Points the dual method leaves just short of the optimum, or at it
        // without multipliers that prove it: once IFAIL 0 off it (3.8e-8 of
        // f*, 1 % of a small f*), then IFAIL 2 for want of a proof.
        StoredCase{"lp_tiny_price_far_row.qp", 0, -217052887.42490613},
        StoredCase{"qp_small_objective_units_apart.qp", 0, 4.348300776368068e-05},
        StoredCase{"lp_optimum_multipliers_lost.qp", 0, -1885.8829526766194},
        // Once IFAIL 0 3.7e-6 of f* off: what its components could still
        // gain was within 1e-7 of the objective's terms, 39 times f*.
        StoredCase{"qp_terms_far_beyond_optimum.qp", 0, 0.58329702751916768},
        // Terms that bear on nothing judged, made large: a fixed pair priced
        // +P and -P, and a priced pair each held at a limit with no row or
        // curvature to the rest. Once IFAIL 0 135 % of f* off, and at
        // f = 4.1e-3 with f* = 0, what the components could gain measured
        // against those terms.
        StoredCase{"fixed_priced_pair_coupled_weights.qp", 0, -1.488893616795119},
        StoredCase{"limits_only_pass_priced_pair_at_limits.qp", 0, 0.0},
        // No optimum, though the data's rounding bends the ray to a least
        // point at |x| 1e21, or reaches a point far out that misses a row by
        // less than EPS |x| but far more than EPS of its own size: never a
        // success. The first ends IFAIL 4: its ray lies in C's null space.
        StoredCase{"ray_bent_by_rounding.qp", 4, 0.0},
        StoredCase{"inconsistent_rows_far_point.qp", 2, 0.0},
        // Inconsistent rows: once IFAIL 0 at a point that misses a row
        // without a multiplier by 5.6e-7 of its terms; never a success.
        StoredCase{"inconsistent_paired_limits_units_apart.qp", 2, 0.0},
        // The same with a strictly convex objective, the row let miss as
        // one that depends on the active ones.
        StoredCase{"inconsistent_rows_strictly_convex_far.qp", 2, 0.0},
        // At a raised accuracy every row and bound is held to EPS of its
        // own size. A dynamic pass's layout, each variable in its own unit:
        // once IFAIL 0 with its second row 10 % of its terms short (1e-6),
        // and with its first row wholly missed (1e-2).
        StoredCase{"own_size_row_raised_eps_n4.qp", 0, 147764.584013, 1e-6},
        StoredCase{"own_size_row_raised_eps_n4.qp", 0, 147764.584013, 1e-2},
        // The proof's bounded effort leaves room for the polish of a
        // programme of this size, at every EPS.
        StoredCase{"own_units_polish_effort_n32.qp", 0, -0.09454480775845409, 1e-6},
        StoredCase{"own_units_polish_effort_n32.qp", 0, -0.09454480775845409, 1e-3},
        // A flat variable once 31 % of its size past its bound (1e-6), a
        // planned move once 48 % past its bound (1e-2).
        StoredCase{"flat_move_past_bound_raised_eps.qp", 0, -1863630.8067118179, 1e-6},
        // A dynamic pass's layout whose curvatures lie 1e19 apart (each
        // variable in its own unit): once IFAIL 4, as if unbounded, at
        // 1e-6. Solved in the units where each curvature is 1.
        StoredCase{"dynamic_curvatures_apart_units.qp", 0, 12218340.448574256, 1e-10},
        StoredCase{"dynamic_curvatures_apart_units.qp", 0, 12218340.448574256, 1e-6},
        StoredCase{"dynamic_curvatures_apart_units.qp", 0, 12218340.448574256, 1e-2},
        // Curvatures as far apart, two equality rows: at a raised EPS the
        // solve in the curvatures' units once stopped 3.4 % above the
        // optimum and was proved there.
        StoredCase{"curvatures_apart_raised_eps_n10.qp", 0, -1998.8436302209548, 1e-3},
        StoredCase{"curvatures_apart_raised_eps_n10.qp", 0, -1998.8436302209548, 1e-2},
        StoredCase{"dynamic_move_past_bound_units.qp", 0, 0.802312482248115, 1e-2},
        // A descent ray that the rows keep, its curvature only the data's
        // rounding: once IFAIL 0 at |x| 4.8e23, at every EPS.
        StoredCase{"unbounded_ray_rounded_curvature.qp", NotSolved, 0.0, 1e-10},
        StoredCase{"unbounded_ray_rounded_curvature.qp", NotSolved, 0.0, 1e-6},
        StoredCase{"unbounded_ray_rounded_curvature.qp", NotSolved, 0.0, 1e-2},
        // Unbounded, but the dual method stops at a moderate point: the
        // direction is looked for in C's null space, not read off X.
        StoredCase{"unbounded_ray_moderate_point.qp", NotSolved, 0.0, 1e-10},
        StoredCase{"unbounded_ray_moderate_point.qp", NotSolved, 0.0, 1e-6},
        StoredCase{"unbounded_ray_moderate_point.qp", NotSolved, 0.0, 1e-2},
        StoredCase{"unbounded_ray_rows_along_it.qp", NotSolved, 0.0, 1e-10},
        StoredCase{"unbounded_ray_rows_along_it.qp", NotSolved, 0.0, 1e-2},
        // Bounded, with 59 free variables that have an infinite bound and
        // no curvature: the search for a descent ray finds none (both of
        // its cone's solves give a direction the test on the data refuses)
        // and the optimum stands, at every EPS (the search once polished
        // its own programme, a degenerate cone, for 0.5-0.8 s a call).
        StoredCase{"farstart_degen_units_120007.qp", 0, -0.72925193523964893, 1e-10},
        StoredCase{"farstart_degen_units_120007.qp", 0, -0.72925193523964893, 1e-6},
        StoredCase{"farstart_degen_units_120007.qp", 0, -0.72925193523964893, 1e-2},
        // Unbounded along a ray of a cone with many rows through 0, whose
        // null-space programme's first point misses a row of the cone: by
        // a row let miss as one that depends on the active ones (the
        // first), by a point far smaller than the rows' tolerance (the
        // LPs, whose slope is small beside D); once IFAIL 0 where the
        // dual method stopped and proved a point.
        StoredCase{"unbounded_degenerate_cone_n23.qp", 4, 0.0, 3e-3},
        StoredCase{"unbounded_degenerate_cone_n23.qp", 4, 0.0, 1e-2},
        StoredCase{"unbounded_lp_small_slope_units_n5.qp", 4, 0.0, 1e-10},
        StoredCase{"unbounded_lp_small_slope_units_n5.qp", 4, 0.0, 1e-2},
        StoredCase{"unbounded_lp_equalities_units_n36.qp", 4, 0.0, 1e-10},
        StoredCase{"unbounded_lp_equalities_units_n36.qp", 4, 0.0, 1e-6},
        StoredCase{"unbounded_lp_equalities_units_n36.qp", 4, 0.0, 1e-2},
        // Bounded, its columns and rows scaled 1e-8..1e8: the cone's
        // second solve gives a direction that meets each row to 1e-12 of
        // the row's largest element but breaks three rows outright along
        // it (that element on a variable it barely moves); once IFAIL 4 at
        // every EPS.
        StoredCase{"scaled_lp_bounded_rows_apart_n5.qp", 0, -4.35027934324251e-06, 1e-10},
        StoredCase{"scaled_lp_bounded_rows_apart_n5.qp", 0, -4.35027934324251e-06, 1e-6},
        StoredCase{"scaled_lp_bounded_rows_apart_n5.qp", 0, -4.35027934324251e-06, 1e-2}),
    [](const ::testing::TestParamInfo<StoredCase>& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        name.erase(std::remove(name.begin(), name.end(), '_'), name.end());
        if (info.param.eps != 1e-10) {
            // "Eps3em3" for 3e-3.
            const int ex = static_cast<int>(std::floor(std::log10(info.param.eps) + 1e-9));
            name += "Eps" + std::to_string(std::lround(info.param.eps / std::pow(10.0, ex))) + "em"
                    + std::to_string(-ex);
        }
        return name;
    });

// Inconsistent constraints are reported as such (IFAIL 10 + k), never as
// solved, also where the dual method starts far out and a constraint that
// depends on the active ones misses by as much as x's own size there.
TEST(StoredInconsistentQp, FromAFarStartIsNotReportedSolved)
{
    QpProblem p;
    std::string error;
    ASSERT_TRUE(QpProblem::Read(TestDataPath("mpc/qp/steady_inconsistent_far_start.qp"), p, error)) << error;
    const QpResult r = SolveQp(p, QpCall{1e-10});
    EXPECT_GE(r.ifail, 10);
    EXPECT_LE(r.ifail, 10 + p.m + 2 * p.n);
}

// Directions without curvature whose objective falls towards a bound or a
// row, however far: the tie-break (the multiple of the identity that gives
// them a curvature) must not stop them short. Optima worked out by hand.
TEST(FlatDirectionQp, GoOnToTheBoundOrRowThatStopsThem)
{
    const double inf = INFINITY;
    struct Case {
        std::string what;
        QpProblem p;
        std::vector<double> xOpt;
        double fOpt;
    };
    std::vector<Case> cases;
    // A priced variable without curvature beside a stiff one (a large
    // curvature sets the tie-break's size): min -x1 + 1e6 (x2^2 / 2 - x2).
    for (double limit : {1e2, 3e4, 1e6, 1e8, 1e10})
        cases.push_back({"limit " + std::to_string(limit),
                         QpProblem::FromRows(2, {0, 0, 0, 1e6}, {-1, -1e6}, {}, {}, 0, {0, -5}, {limit, 5}),
                         {limit, 1.0}, -limit - 5e5});
    // A price 1e-9 of the other terms still pulls x1 to its limit.
    cases.push_back({"small price",
                     QpProblem::FromRows(2, {0, 0, 0, 1e6}, {-1e-3, -1e6}, {}, {}, 0, {0, -5}, {1e6, 5}),
                     {1e6, 1.0}, -1e3 - 5e5});
    // Two priced variables share a row x1 + x2 <= 1e9: the dearer price
    // takes it all.
    cases.push_back({"row shared by two",
                     QpProblem::FromRows(3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {-1, -2, 0}, {-1, -1, 0}, {1e9}, 0,
                                         {0, 0, -1}, {2e9, 2e9, 1}),
                     {0.0, 1e9, 0.0}, -2e9});
    // The flat direction (1, 1) is no single variable's:
    // min (x1 - x2)^2 / 2 - x1 - x2 with x1 <= 1e7.
    cases.push_back({"direction of two variables",
                     QpProblem::FromRows(2, {1, -1, -1, 1}, {-1, -1}, {}, {}, 0, {-2e7, -2e7}, {1e7, 2e7}),
                     {1e7, 1e7 + 1}, -2e7 - 0.5});
    // No bound, only a row far out: x1 <= 1e9.
    cases.push_back({"row without bounds",
                     QpProblem::FromRows(2, {0, 0, 0, 1}, {-1, -1}, {-1, 0}, {1e9}, 0, {-inf, -inf}, {inf, inf}),
                     {1e9, 1.0}, -1e9 - 0.5});
    // A row through a curved variable stops the flat one: x1 <= 1e6 - 1e4 x2,
    // so x2 goes to its lower bound -10 and x1 to 1.1e6.
    cases.push_back({"row through a curved variable",
                     QpProblem::FromRows(2, {0, 0, 0, 1}, {-1, 0}, {-1, -1e4}, {1e6}, 0, {0, -10}, {1e10, 10}),
                     {1.1e6, -10.0}, -1.1e6 + 50});
    // Once x1 lies at 1e10, a constraint over the small x2 (curvature 1e3,
    // drawn to 1.5) must still hold to its own size, not to EPS of 1e10:
    // missing it by 0.5 takes the objective 125 below the optimum. First
    // a row through x1 with a coefficient of 1e-3 that leaves x2 <= 1 at
    // x1's limit: x1 <= 1e10 + 1e3 (1 - x2).
    cases.push_back({"row that a far variable tightens",
                     QpProblem::FromRows(2, {0, 0, 0, 1e3}, {-1, -1.5e3}, {-1e-3, -1}, {1e7 + 1}, 0, {0, -10},
                                         {1e10, 10}),
                     {1e10, 1.0}, -1e10 - 1e3});
    // Then x2 <= 0.4 + 1e-6 x1 holds x2 while x1 is small and lets it go at
    // x1's limit, where x2 <= 1 stops it, as a bound or as a row.
    for (bool asRow : {false, true})
        cases.push_back({asRow ? "row over a small variable after a far move" : "bound after a far move",
                         asRow ? QpProblem::FromRows(2, {0, 0, 0, 1e3}, {-1, -1.5e3}, {1e-6, -1, 0, -1}, {0.4, 1}, 0,
                                                     {0, -10}, {1e10, 10})
                               : QpProblem::FromRows(2, {0, 0, 0, 1e3}, {-1, -1.5e3}, {1e-6, -1}, {0.4}, 0, {0, -10},
                                                     {1e10, 1}),
                         {1e10, 1.0}, -1e10 - 1e3});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QpResult r = SolveQp(c.p, QpCall{1e-10});
        ASSERT_EQ(r.ifail, 0);
        // (The solver's accuracy is relative to the largest |x|.)
        double scale = 1.0;
        for (double e : c.xOpt)
            scale = std::max(scale, std::fabs(e));
        for (int i = 0; i < c.p.n; ++i)
            EXPECT_NEAR(r.x[i], c.xOpt[i], 1e-9 * scale) << i;
        EXPECT_NEAR(Objective(c.p, r.x), c.fOpt, 1e-9 * std::fabs(c.fOpt));
        const KktResiduals k = CheckKkt(c.p, r.x, r.u);
        EXPECT_LT(k.Worst(), 1e-8);
    }
}

// x2 >= 1.95 is active, and x2 <= 1.95 - 1e-6 opposes it: a pair that
// holds together only within the accuracy of a point whose x1 lies at its
// limit of 1e10, not within EPS of their own size. The call ends without
// going round until the iteration limit, and it does not report solved a
// point that misses either by more than EPS of its own size: IFAIL 0 only
// with both met so, else a failure code (2, or 10 + k). Either may be the
// row, the other the bound.
TEST(FlatDirectionQp, AConstraintOppositeAnActiveOneWithinTheFarPointsAccuracyIsNotReportedMet)
{
    for (bool rowActive : {false, true}) {
        SCOPED_TRACE(rowActive ? "row active" : "bound active");
        const QpProblem p =
            rowActive ? QpProblem::FromRows(2, {0, 0, 0, 1e3}, {-1, 5e3}, {0, 1}, {-1.95}, 0, {0, -10},
                                            {1e10, 1.95 - 1e-6})
                      : QpProblem::FromRows(2, {0, 0, 0, 1e3}, {-1, 5e3}, {0, -1}, {1.95 - 1e-6}, 0, {0, 1.95},
                                            {1e10, 10});
        const QpResult r = SolveQp(p, QpCall{1e-10});
        EXPECT_NE(r.ifail, 1);
        for (int i = 0; i < p.n; ++i)
            ASSERT_TRUE(std::isfinite(r.x[i])) << i;
        if (r.ifail == 0)
            EXPECT_LE(OwnSizeMiss(p, r.x), 1e-10);
        else
            EXPECT_TRUE(r.ifail == 2 || r.ifail >= 10) << r.ifail;
    }
}

TEST(FlatDirectionQp, OnlyAWayThatNothingStopsIsUnbounded)
{
    const double inf = INFINITY;
    // x1 without curvature and without an upper bound; its price is small
    // beside the other terms (1e-9 of them), yet the objective falls
    // without end. A row through it that only gains along it does not stop
    // it either.
    for (double price : {-1.0, -1e-3})
        for (bool row : {false, true}) {
            SCOPED_TRACE(std::to_string(price) + (row ? " with a row" : ""));
            const QpProblem p =
                row ? QpProblem::FromRows(2, {0, 0, 0, 1e6}, {price, -1e6}, {1, 1}, {10}, 0, {0, -5}, {inf, 5})
                    : QpProblem::FromRows(2, {0, 0, 0, 1e6}, {price, -1e6}, {}, {}, 0, {0, -5}, {inf, 5});
            EXPECT_EQ(SolveQp(p, QpCall{1e-10}).ifail, 4);
        }
}

// A problem of n variables whose optimum x* is planted: part of the
// variables has no curvature (or a curvature of 1e-6 and below), the rest a
// dense, well-conditioned block; every row passes through x*, and more
// constraints are active there than there are variables (their normals
// depend on one another), some with a zero multiplier. d is chosen so that
// x* with the planted multipliers meets the optimality conditions, which
// makes the objective at x* the optimum.
struct Planted {
    QpProblem p;
    double fOpt = 0.0;
};

Planted PlantedProblem(unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    Planted pl;
    QpProblem& p = pl.p;
    const int n = std::uniform_int_distribution<int>(60, 130)(rng);
    const int flat = int(n * (0.3 + 0.2 * uni(rng)));
    const int rows = n / 3 + std::uniform_int_distribution<int>(-3, 3)(rng);
    const int loose = std::uniform_int_distribution<int>(0, n / 10)(rng); // rows with slack at x*
    p.n = n;
    p.m = rows + loose;
    p.me = 0;
    // Which variables are flat: a random choice, so that they sit anywhere.
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> isFlat(n, false);
    for (int i = 0; i < flat; ++i)
        isFlat[order[i]] = true;
    // The curved block: (I - 2ww') diag(lambda) (I - 2ww') over the curved
    // variables, lambda in [0.5, 2]; the flat ones get t on the diagonal,
    // t = 0 or 10^-6 .. 10^-12.
    const double t = uni(rng) < 0.5 ? 0.0 : std::pow(10.0, -6.0 - 6.0 * uni(rng));
    std::vector<double> w(n, 0.0), lam(n, t);
    double ww = 0.0;
    for (int i = 0; i < n; ++i)
        if (!isFlat[i]) {
            w[i] = g(rng);
            ww += w[i] * w[i];
            lam[i] = 0.5 + 1.5 * uni(rng);
        }
    for (double& e : w)
        e /= std::sqrt(ww);
    double wLw = 0.0;
    for (int i = 0; i < n; ++i)
        wLw += w[i] * lam[i] * w[i];
    p.C.assign(size_t(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            p.C[i + j * n] = (i == j ? lam[i] : 0.0) - 2.0 * w[i] * w[j] * (lam[i] + lam[j]) + 4.0 * w[i] * w[j] * wLw;
    // x*, the rows through it (the loose ones with a slack) and bounds:
    // every flat variable and enough curved ones on a bound that n + 1 to
    // n + 4 constraints are active.
    std::vector<double> xs(n);
    for (double& e : xs)
        e = g(rng);
    p.A.assign(size_t(p.m) * n, 0.0);
    p.b.assign(p.m, 0.0);
    for (int r = 0; r < p.m; ++r) {
        double ax = 0.0;
        for (int k = 0; k < n; ++k) {
            p.a(r, k) = g(rng);
            ax += p.a(r, k) * xs[k];
        }
        p.b[r] = -ax + (r < rows ? 0.0 : 0.1 + 2.0 * uni(rng));
    }
    const int onBound = std::min(n, n + std::uniform_int_distribution<int>(1, 4)(rng) - rows);
    p.xl.resize(n);
    p.xu.resize(n);
    std::vector<double> u(p.m + 2 * n, 0.0);
    auto multiplier = [&] { return uni(rng) < 0.15 ? 0.0 : 10.0 * uni(rng); };
    for (int r = 0; r < rows; ++r)
        u[r] = multiplier();
    for (int i = 0; i < n; ++i) {
        p.xl[i] = xs[i] - 0.2 - 2.0 * uni(rng);
        p.xu[i] = xs[i] + 0.2 + 2.0 * uni(rng);
    }
    for (int k = 0; k < onBound; ++k) {
        const int i = order[k];
        if (uni(rng) < 0.5) {
            p.xl[i] = xs[i];
            u[p.m + i] = multiplier();
        } else {
            p.xu[i] = xs[i];
            u[p.m + n + i] = multiplier();
        }
    }
    // Stationarity at x*: C x* + d = sum u_r a_r + u_lower - u_upper.
    p.d.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        double di = u[p.m + i] - u[p.m + n + i];
        for (int j = 0; j < n; ++j)
            di -= p.C[i + j * n] * xs[j];
        for (int r = 0; r < rows; ++r)
            di += u[r] * p.a(r, i);
        p.d[i] = di;
    }
    pl.fOpt = Objective(p, xs);
    return pl;
}

TEST(PlantedQp, NearSingularDegenerateProblemsEndAtTheOptimumOrSayTheyDidNot)
{
    // The first seeds, and those of a scan of 3000 that once ended with
    // IFAIL 0 away from the optimum (objective up to 1e-3 too high, or
    // stationarity under U off by up to 1.5e-3).
    std::vector<unsigned> seeds = {328, 798, 1038, 1353, 1885, 2215, 2447};
    for (unsigned seed = 1; seed <= 240; ++seed)
        seeds.push_back(seed);
    int solved = 0, inaccurate = 0;
    for (unsigned seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted pl = PlantedProblem(seed);
        const QpProblem& p = pl.p;
        const QpResult r = SolveQp(p, QpCall{1e-10});
        if (r.ifail == 2) {
            ++inaccurate;
            continue;
        }
        ASSERT_EQ(r.ifail, 0);
        ++solved;
        EXPECT_LT(std::fabs(Objective(p, r.x) - pl.fOpt), 1e-8 * std::max(1.0, std::fabs(pl.fOpt)));
        const KktResiduals k = CheckKkt(p, r.x, r.u);
        EXPECT_LT(k.primal, 1e-8);
        EXPECT_LT(k.dual, 1e-8);
        EXPECT_LT(k.stationarity, 1e-8);
        EXPECT_LT(k.complementarity, 1e-8);
    }
    RecordProperty("ifail0", solved);
    RecordProperty("ifail2", inaccurate);
    // An honest IFAIL 2 is allowed, but rarely.
    EXPECT_LE(inaccurate, 3);
}

// A semi-definite problem of n = 190..280 variables: C = G G' of rank about
// n/3 over the variables outside a zero block (as the relaxation variables
// of a steady-state pass give), dense rows through the planted x*, and
// enough bounds active there to pin the directions without curvature, a
// few more, some with a zero multiplier.
Planted PlantedSemidefinite(unsigned seed)
{
    std::mt19937_64 rng(seed * 104729ULL + 3);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    std::normal_distribution<double> g(0.0, 1.0);
    const int n = std::uniform_int_distribution<int>(190, 280)(rng);
    const int rank = n / 3 + std::uniform_int_distribution<int>(-5, 5)(rng);
    const int zero = int(n * (0.15 + 0.3 * uni(rng)));
    const int m = std::uniform_int_distribution<int>(8, 40)(rng);
    const int loose = std::uniform_int_distribution<int>(0, m / 3)(rng);
    const int act = m - loose;
    Planted pl;
    QpProblem& p = pl.p;
    p.n = n;
    p.m = m;
    p.me = 0;
    std::vector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> isZero(n, false);
    for (int i = 0; i < zero; ++i)
        isZero[order[i]] = true;
    isZero[n - 1] = false; // (a zero C(n,n) would become EPS)
    std::vector<double> G(size_t(n) * rank, 0.0);
    for (int i = 0; i < n; ++i)
        if (!isZero[i])
            for (int c = 0; c < rank; ++c)
                G[i + size_t(c) * n] = g(rng) / std::sqrt(double(rank));
    p.C.assign(size_t(n) * n, 0.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) {
            double sum = 0.0;
            for (int c = 0; c < rank; ++c)
                sum += G[i + size_t(c) * n] * G[j + size_t(c) * n];
            p.C[i + size_t(j) * n] = p.C[j + size_t(i) * n] = sum;
        }
    std::vector<double> xs(n), u(m + 2 * n, 0.0);
    for (double& e : xs)
        e = g(rng);
    p.A.assign(size_t(m) * n, 0.0);
    p.b.assign(m, 0.0);
    for (int r = 0; r < m; ++r) {
        long double ax = 0.0L;
        for (int k = 0; k < n; ++k) {
            p.a(r, k) = g(rng);
            ax += static_cast<long double>(p.a(r, k)) * xs[k];
        }
        p.b[r] = double(-ax + (r < act ? 0.0 : 0.1 + 2.0 * uni(rng)));
    }
    p.xl.resize(n);
    p.xu.resize(n);
    auto multiplier = [&] { return uni(rng) < 0.15 ? 0.0 : 10.0 * uni(rng); };
    for (int r = 0; r < act; ++r)
        u[r] = multiplier();
    for (int i = 0; i < n; ++i) {
        p.xl[i] = xs[i] - 0.2 - 2.0 * uni(rng);
        p.xu[i] = xs[i] + 0.2 + 2.0 * uni(rng);
    }
    std::shuffle(order.begin(), order.end(), rng);
    const int onBound = std::min(n, n - rank - act + std::uniform_int_distribution<int>(0, 4)(rng));
    for (int t = 0; t < onBound; ++t) {
        const int i = order[t];
        if (uni(rng) < 0.5) {
            p.xl[i] = xs[i];
            u[m + i] = multiplier();
        } else {
            p.xu[i] = xs[i];
            u[m + n + i] = multiplier();
        }
    }
    p.d.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
        long double di = u[m + i] - u[m + n + i];
        for (int j = 0; j < n; ++j)
            di -= static_cast<long double>(p.C[i + size_t(j) * n]) * xs[j];
        for (int r = 0; r < m; ++r)
            di += static_cast<long double>(u[r]) * p.a(r, i);
        p.d[i] = double(di);
    }
    pl.fOpt = Objective(p, xs);
    return pl;
}

TEST(PlantedQp, SemidefiniteProblemsWithAZeroBlockAreCheckedWhereTheyEnd)
{
    // Seeds whose iterations, after the optimality check had passed, added
    // further constraints (2 to 29) and ended up to 1e-3 of the objective
    // away from the optimum with IFAIL 0.
    for (unsigned seed : {27u, 73u, 153u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Planted pl = PlantedSemidefinite(seed);
        const QpProblem& p = pl.p;
        const QpResult r = SolveQp(p, QpCall{1e-10});
        ASSERT_EQ(r.ifail, 0);
        EXPECT_LT(std::fabs(Objective(p, r.x) - pl.fOpt), 1e-8 * std::max(1.0, std::fabs(pl.fOpt)));
        const KktResiduals k = CheckKkt(p, r.x, r.u);
        EXPECT_LT(k.Worst(), 1e-8);
    }
}

TEST(PlantedQp, ProblemsWithoutAnOptimumAreNotReportedSolved)
{
    // A planted problem opened along a variable without curvature: no
    // upper bound, every row's coefficient on it non-negative
    // (rows only gain along it) and the objective falling along it.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Planted pl = PlantedProblem(seed);
        QpProblem& p = pl.p;
        int k = 0;
        while (p.C[k + k * p.n] > 1e-6)
            ++k;
        for (int j = 0; j < p.n; ++j)
            p.C[j + k * p.n] = p.C[k + j * p.n] = 0.0;
        p.xu[k] = INFINITY;
        for (int r = 0; r < p.m; ++r)
            p.a(r, k) = std::fabs(p.a(r, k));
        p.d[k] = -std::pow(10.0, -3.0 + 0.1 * seed);
        const QpResult r = SolveQp(p, QpCall{1e-10});
        EXPECT_EQ(r.ifail, 4);
    }
}

} // namespace
