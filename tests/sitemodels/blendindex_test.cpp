// The blending indices against reference values worked out independently
// (30-digit arithmetic of the published correlations), their round trips
// and floors, mixes by index, and the guarded division.
#include "blendindex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct IndexCase {
    const char* name;
    double (*f)(double);
    double x;
    double expected;
};

// Reference values of the correlations at their reference points.
const IndexCase IndexCases[] = {
    {"PourIndexMinus7", PourIndex, -7.0, 170.47394051040527815},
    {"PourIndexMinus48", PourIndex, -48.0, 7.1055549113297579396},
    {"PourIndex20", PourIndex, 20.0, 1381.9044011737701282},
    {"ViscIndex1_4", ViscIndex, 1.4, 7.5197385208054260894},
    {"ViscIndex15_1", ViscIndex, 15.1, 25.763950729852895449},
    {"ViscIndex3_9", ViscIndex, 3.9, 17.321511286493014576},
    {"FlashIndex100", FlashIndex, 100.0, 15.277670629377526531},
    {"FlashIndex34", FlashIndex, 34.0, 1013.7654949125825248},
    {"FlashIndex64", FlashIndex, 64.0, 119.28833120747585985},
};

class Index : public ::testing::TestWithParam<IndexCase> {};

} // namespace

TEST_P(Index, MatchesTheCorrelation)
{
    const IndexCase& c = GetParam();
    EXPECT_NEAR(c.f(c.x), c.expected, 1e-12 * std::fabs(c.expected));
}

INSTANTIATE_TEST_SUITE_P(BlendIndices, Index, ::testing::ValuesIn(IndexCases),
                         [](const ::testing::TestParamInfo<IndexCase>& i) { return std::string(i.param.name); });

TEST(BlendIndices, EachInverseUndoesItsTransform)
{
    for (double t : {-48.0, -7.0, 0.0, 20.0})
        EXPECT_NEAR(PourFromIndex(PourIndex(t)), t, 1e-11) << t;
    for (double v : {0.5, 1.4, 3.9, 15.1, 200.0})
        EXPECT_NEAR(ViscFromIndex(ViscIndex(v)), v, 1e-11 * v) << v;
    for (double t : {34.0, 64.0, 100.0, 250.0})
        EXPECT_NEAR(FlashFromIndex(FlashIndex(t)), t, 1e-11) << t;
}

TEST(BlendIndices, FiftyFiftyMixesByIndex)
{
    // Reference values of the back transforms of the mean indices.
    EXPECT_NEAR(ViscFromIndex(0.5 * (ViscIndex(1.4) + ViscIndex(15.1))), 3.5791871097883199621, 1e-12);
    EXPECT_NEAR(FlashFromIndex(0.5 * (FlashIndex(34) + FlashIndex(100))), 42.824324477486533457, 1e-11);
    EXPECT_NEAR(PourFromIndex(0.5 * (PourIndex(-48) + PourIndex(20))), 11.12291631021608367, 1e-11);
}

TEST(BlendIndices, FloorsAndValuesThatAreNoNumber)
{
    // Minus infinity from a logarithm of 0 and results below -100 read -100.
    EXPECT_EQ(ViscIndex(0.2), BlendIndexFloor) << "log10(log10(1)) is minus infinity";
    EXPECT_EQ(PourFromIndex(0.0), BlendIndexFloor);
    EXPECT_EQ(PourFromIndex(1e-5), BlendIndexFloor) << "-221.8 computed";
    EXPECT_EQ(FlashFromIndex(1e60), BlendIndexFloor) << "-194.0 computed";
    EXPECT_EQ(ViscIndex(0.21), 33.468 * std::log10(std::log10(1.01)) + 23.097) << "-43.9: above the floor";
    // Outside the domain of a logarithm: no number, passed through.
    EXPECT_TRUE(std::isnan(ViscIndex(-1.0)));
    EXPECT_TRUE(std::isnan(PourFromIndex(-1.0)));
    EXPECT_TRUE(std::isnan(FlashFromIndex(std::numeric_limits<double>::quiet_NaN())));
    // The forward transforms and ViscFromIndex have no floor.
    EXPECT_GT(PourIndex(-500.0), 0.0);
    EXPECT_NEAR(ViscFromIndex(-1000.0), 0.2, 1e-12);
}

TEST(BlendIndices, SafeDivDividesByOneBelowTheGuard)
{
    const struct {
        double a, b, expected;
    } cases[] = {
        {5, 2, 2.5},        {5, 0.00005, 5}, {5, -0.00005, 5}, {5, 0, 5},
        {5, 0.0001, 50000}, {5, -0.0001, -50000},
        {5, std::numeric_limits<double>::quiet_NaN(), 5},
        {5, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeDiv(c.a, c.b, "test"), c.expected) << c.a << " / " << c.b;
}
