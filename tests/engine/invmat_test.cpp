// Inversion of small dense matrices without pivot search: known inverses
// and determinants, and a singular matrix refused with the previous result
// kept.
#include "invmat.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(InvMat, KnownInversesAndDeterminants)
{
    double det = 0.0;
    const double one[1] = {4.0};
    double inv1[1] = {0.0};
    ASSERT_TRUE(InvMat(one, inv1, det, 1));
    EXPECT_DOUBLE_EQ(inv1[0], 0.25);
    EXPECT_DOUBLE_EQ(det, 4.0);

    // A symmetric positive definite 3x3 matrix and its inverse (adjugate / 18).
    const double a[9] = {4, 1, 2, 1, 3, 0, 2, 0, 5};
    const double inverse[9] = {15, -5, -6, -5, 16, 2, -6, 2, 11};
    double inv3[9] = {};
    ASSERT_TRUE(InvMat(a, inv3, det, 3));
    EXPECT_NEAR(det, 43.0, 1e-12);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(inv3[i], inverse[i] / 43.0, 1e-14) << i;

    // n below 1: det 1 and nothing written.
    double untouched[1] = {7.0};
    ASSERT_TRUE(InvMat(one, untouched, det, 0));
    EXPECT_EQ(det, 1.0);
    EXPECT_EQ(untouched[0], 7.0);
}

TEST(InvMat, ASingularMatrixIsRefusedAndThePreviousResultKept)
{
    ScratchDir scratch;
    double det = 5.0;
    const struct {
        double m[4];
        const char* said;
    } cases[] = {
        {{0, 1, 1, 0}, "pivot 0 is 0"},     // zero first pivot (no pivot search)
        {{1, 2, 2, 4}, "pivot 1 is 0"},     // rank one: the second pivot becomes zero
        {{NAN, 0, 0, 1}, "pivot 0 is nan"}, // not finite
    };
    std::string log;
    for (const auto& c : cases) {
        double dst[4] = {9, 9, 9, 9};
        EXPECT_FALSE(InvMat(c.m, dst, det, 2));
        EXPECT_EQ(det, 0.0);
        for (double v : dst)
            EXPECT_EQ(v, 9.0);
        log += std::string("** InvMat: singular 2x2 matrix (") + c.said + ") **\n";
    }
    EXPECT_EQ(scratch.LogText(), log);
}
