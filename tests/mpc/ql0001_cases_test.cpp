// QP solver against small problems whose optimum is worked out by hand.
#include "qp_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct HandCase {
    std::string name;
    QpProblem p;
    int ifail;                     // expected IFAIL
    std::vector<double> x;         // expected solution (IFAIL 0)
    std::vector<double> u;         // expected multipliers, empty: not unique
    double tol = 1e-12;            // on x and U
};

std::ostream& operator<<(std::ostream& os, const HandCase& c) { return os << c.name; }

std::vector<HandCase> HandCases()
{
    std::vector<HandCase> cs;
    // min x1^2 + 2 x2^2 - 2 x1 - 4 x2: unconstrained minimum (1, 1).
    cs.push_back({"Unconstrained",
                  QpProblem::FromRows(2, {2, 0, 0, 4}, {-2, -4}, {}, {}, 0),
                  0, {1, 1}, {0, 0, 0, 0}});
    // Same with x1 <= 0.5: Cx + d = (-1, 0) = -U(upper 1).
    cs.push_back({"UpperBoundActive",
                  QpProblem::FromRows(2, {2, 0, 0, 4}, {-2, -4}, {}, {}, 0, {-5, -5}, {0.5, 2}),
                  0, {0.5, 1}, {0, 0, 1, 0}});
    // Both bounds of different variables: x1 >= 2 (lower), x2 <= 0 (upper).
    cs.push_back({"LowerAndUpperBounds",
                  QpProblem::FromRows(2, {2, 0, 0, 4}, {-2, -4}, {}, {}, 0, {2, -5}, {5, 0}),
                  0, {2, 0}, {2, 0, 0, 4}});
    // min 1/2|x|^2 with x1 + x2 - 2 >= 0: x = (1, 1), U(1) = 1.
    cs.push_back({"OneActiveInequality",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {-2}, 0),
                  0, {1, 1}, {1, 0, 0, 0, 0}});
    // The same constraint with room to spare: x1 + x2 + 1 >= 0.
    cs.push_back({"InactiveInequality",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1}, {1}, 0),
                  0, {0, 0}, {0, 0, 0, 0, 0}});
    // min 1/2|x|^2, x1 + x2 + x3 = 3, x1 - x2 - 1 = 0: x = (1.5, 0.5, 1),
    // x = U1 (1,1,1) + U2 (1,-1,0) gives U = (1, 0.5).
    cs.push_back({"EqualityRows",
                  QpProblem::FromRows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
                                      {1, 1, 1, 1, -1, 0}, {-3, -1}, 2),
                  0, {1.5, 0.5, 1}, {1, 0.5, 0, 0, 0, 0, 0, 0}});
    // An equality satisfied with a positive residual at the start
    // (x1 - x2 + 1 = 0): x = (0.5, 1.5, 1), a negative multiplier.
    cs.push_back({"EqualityWithNegativeMultiplier",
                  QpProblem::FromRows(3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0},
                                      {1, 1, 1, 1, -1, 0}, {-3, 1}, 2),
                  0, {0.5, 1.5, 1}, {1, -0.5, 0, 0, 0, 0, 0, 0}});
    // Equality x1 + x2 = 2, inequality x1 - 1.5 >= 0, bound x2 >= 0.25,
    // objective 1/2|x|^2: x = (1.5, 0.5); (1.5, 0.5) = U1(1,1) + U2(1,0),
    // so U1 = 0.5, U2 = 1; the bound is inactive.
    cs.push_back({"EqualityInequalityAndBound",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, 0}, {-2, -1.5}, 1,
                                      {-3, 0.25}, {3, 3}),
                  0, {1.5, 0.5}, {0.5, 1, 0, 0, 0, 0}});
    // Coupled objective, 2x2: C = [4 2; 2 5], d = (-8, -9): unconstrained
    // x = C^-1 (8, 9) = (1.375, 1.25); with x1 + x2 <= 2 (-x1 - x2 + 2 >= 0)
    // the gradient must be parallel to (1, 1): 2 x1 - 4 = 1 - 3 x1, so
    // x = (1, 1), C x + d = (-2, -2) = -U (1, 1), U = 2.
    cs.push_back({"CoupledObjectiveActiveRow",
                  QpProblem::FromRows(2, {4, 2, 2, 5}, {-8, -9}, {-1, -1}, {2}, 0),
                  0, {1, 1}, {2, 0, 0, 0, 0}});
    // Degenerate vertex: min 1/2|x - (2,2)|^2 with x1 <= 1, x2 <= 1 and the
    // redundant x1 + x2 <= 2 all active at (1, 1); multipliers not unique.
    cs.push_back({"DegenerateVertex",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {-2, -2}, {-1, 0, 0, -1, -1, -1},
                                      {1, 1, 2}, 0),
                  0, {1, 1}, {}});
    // The same row twice: the multiplier may split between the copies.
    cs.push_back({"DuplicateRows",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, 1}, {-2, -2}, 0),
                  0, {1, 1}, {}});
    // An equality repeated is consistent: x1 + x2 = 2 twice.
    cs.push_back({"RepeatedEquality",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, 1}, {-2, -2}, 2),
                  0, {1, 1}, {}});
    // All-zero rows: equality with B = 0 and inequality with B >= 0 are
    // ignored; here with x1 + x2 - 2 >= 0 active.
    cs.push_back({"ZeroRowsIgnored",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {0, 0, 0, 0, 1, 1}, {0, 3, -2}, 1),
                  0, {1, 1}, {0, 0, 1, 0, 0, 0, 0}});
    // Semi-definite C (no curvature on x1): with d1 = 1 the minimum lies on
    // the lower bound x1 = -1, U(lower 1) = 1, and x2 = 1 (all up to the
    // tiny multiple of the identity that makes C definite).
    cs.push_back({"SemiDefiniteLinearVariable",
                  QpProblem::FromRows(2, {0, 0, 0, 2}, {1, -2}, {}, {}, 0, {-1, -1}, {1, 5}),
                  0, {-1, 1}, {1, 0, 0, 0}, 1e-7});
    // Semi-definite C, x1 free of cost: the row x1 + x2 >= 3 with x2 = 1
    // leaves x1 >= 2, and the tie-break takes the point nearest 0.
    cs.push_back({"SemiDefiniteFreeVariable",
                  QpProblem::FromRows(2, {0, 0, 0, 2}, {0, -2}, {1, 1}, {-3}, 0, {-5, -5}, {5, 5}),
                  0, {2, 1}, {}, 1e-7});
    // No curvature at all (the zero C(2,2) becomes EPS): min x1 + x2 with
    // x1 + x2 >= 1 in the box; the tie-break takes the point nearest 0,
    // up to the pull of EPS on x2.
    cs.push_back({"LinearObjective",
                  QpProblem::FromRows(2, {0, 0, 0, 0}, {1, 1}, {1, 1}, {-1}, 0, {0, 0}, {5, 5}),
                  0, {0.5, 0.5}, {}, 1e-4});
    // Rows whose squares overflow or underflow: x1 >= 1 written as
    // 1e155 x1 - 1e155 >= 0 or 1e-170 x1 - 1e-170 >= 0, and x1 + x2 = 2
    // with numbers of 1e155; min 1/2|x|^2 within +-10.
    cs.push_back({"HugeRow",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1e155, 0}, {-1e155}, 0, {-10, -10}, {10, 10}),
                  0, {1, 0}, {}});
    cs.push_back({"TinyRow",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1e-170, 0}, {-1e-170}, 0, {-10, -10}, {10, 10}),
                  0, {1, 0}, {}});
    cs.push_back({"HugeEqualityRow",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1e155, 1e155}, {-2e155}, 1, {-10, -10}, {10, 10}),
                  0, {1, 1}, {}});
    // Infeasible: x1 - 1 >= 0 and -x1 >= 0. The first is met first; the
    // second cannot be met then: IFAIL 10 + 2.
    cs.push_back({"InconsistentRows",
                  QpProblem::FromRows(1, {1}, {0}, {1, -1}, {-1, 0}, 0),
                  12, {}, {}});
    // Infeasible bounds XL = 1 > XU = 0.5: the upper bound (U index
    // M + N + 1 = 2) fails after the lower one is met: IFAIL 12.
    cs.push_back({"InconsistentBounds",
                  QpProblem::FromRows(1, {1}, {0}, {}, {}, 0, {1}, {0.5}),
                  12, {}, {}});
    // Two equalities x1 + x2 = 1 and x1 + x2 = 2: the second fails.
    cs.push_back({"InconsistentEqualities",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 1, 1}, {-1, -2}, 2),
                  12, {}, {}});
    // All-zero equality row with B != 0: IFAIL 10 + that row.
    cs.push_back({"ZeroEqualityRowNonZeroB",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 0}, {-1, 0.5}, 2),
                  12, {}, {}});
    // All-zero inequality row with B < 0: IFAIL 10 + that row.
    cs.push_back({"ZeroInequalityRowNegativeB",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 1, 0, 0, 1, 0}, {-1, -0.5, 5}, 0),
                  12, {}, {}});
    // Row against bound: x1 >= 2 as a row, x1 <= 1 as a bound; the upper
    // bound of x1 (U index M + N + 1 = 4) fails: IFAIL 14.
    cs.push_back({"RowAgainstBound",
                  QpProblem::FromRows(2, {1, 0, 0, 1}, {0, 0}, {1, 0}, {-2}, 0, {-1, -1}, {1, 1}),
                  14, {}, {}});
    return cs;
}

class HandSolved : public ::testing::TestWithParam<HandCase> {};

TEST_P(HandSolved, MatchesTheWorkedOptimum)
{
    const HandCase& hc = GetParam();
    const QpResult r = SolveQp(hc.p);
    ASSERT_EQ(r.ifail, hc.ifail);
    if (hc.ifail != 0)
        return;
    for (int i = 0; i < hc.p.n; ++i)
        EXPECT_NEAR(r.x[i], hc.x[i], hc.tol) << "x" << i + 1;
    if (!hc.u.empty()) {
        ASSERT_EQ(hc.u.size(), static_cast<size_t>(hc.p.m + 2 * hc.p.n));
        for (size_t j = 0; j < hc.u.size(); ++j)
            EXPECT_NEAR(r.u[j], hc.u[j], hc.tol) << "U" << j + 1;
    }
    // Whatever the multipliers, they must prove optimality (exact cases) or
    // nearly so (cases that rely on the tie-break of a singular C).
    EXPECT_LT(CheckKkt(hc.p, r.x, r.u).Worst(), hc.tol < 1e-10 ? 1e-12 : 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Ql0001, HandSolved, ::testing::ValuesIn(HandCases()),
                         [](const ::testing::TestParamInfo<HandCase>& info) {
                             return info.param.name;
                         });

} // namespace
