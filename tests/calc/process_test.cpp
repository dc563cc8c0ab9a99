// Property correlations and blending rules against the published
// correlations and steam-table values, computed here independently of the
// nodes (other arrangements of the formulas, defining relations of the
// blending indices, tabulated enthalpies).
#include "calcbench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Specific gravity (to water at 60 F, 62.34 lb/ft3) of a density in kg/m3.
double Sg(double dens)
{
    return dens / 16.01846337 / 62.34;
}

double Eval(CalcBench& b, const std::string& text, int* good = nullptr)
{
    CalcNode* r = b.Eval(text.c_str());
    EXPECT_NE(r, nullptr) << text;
    if (!r)
        return NAN;
    if (good)
        *good = r->Good;
    return r->Value;
}

std::string Call(const char* fn, std::initializer_list<double> args)
{
    std::string text = std::string(fn) + "(";
    bool first = true;
    for (double a : args) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.10f", a);
        text += (first ? "" : ",") + std::string(a < 0 ? "neg(" : "") + (a < 0 ? buf + 1 : buf) + (a < 0 ? ")" : "");
        first = false;
    }
    return text + ")";
}

} // namespace

// Liquid enthalpy: the integral of the Watson-Nelson liquid heat capacity
// Cp = [0.6811 - 0.308 SG + (0.000815 - 0.000306 SG) TF] (0.055 K + 0.35)
// from its reference 119.92 - 55.48 SG (times the same factor) at 0 F.
TEST(Correlations, LiquidEnthalpyIsTheIntegralOfItsHeatCapacity)
{
    CalcBench b;
    for (double dens : {650.0, 800.0, 950.0})
        for (double wk : {10.5, 12.0}) {
            SCOPED_TRACE(dens);
            const double sg = Sg(dens);
            const double factor = (0.055 * wk + 0.35) * 2.3244;
            // At 0 F (-160/9 C) only the reference is left.
            EXPECT_NEAR(Eval(b, Call("hliq", {-160.0 / 9.0, dens, wk})), (119.92 - 55.48 * sg) * factor, 1e-5);
            for (double temp : {20.0, 150.0, 300.0}) {
                const double tf = 1.8 * temp + 32.0;
                const double cp = (0.6811 - 0.308 * sg + (0.000815 - 0.000306 * sg) * tf) * (0.055 * wk + 0.35);
                const double h = 0.01;
                const double slope =
                    (Eval(b, Call("hliq", {temp + h, dens, wk})) - Eval(b, Call("hliq", {temp - h, dens, wk}))) /
                    (2 * h);
                EXPECT_NEAR(slope, cp * 1.8 * 2.3244, 1e-5);
            }
        }
}

// Vapour enthalpy and molecular weight: the published polynomials written
// out term by term; the boiling point from Watson's K = Tb^(1/3) / SG.
TEST(Correlations, VapourEnthalpyAndMolecularWeight)
{
    CalcBench b;
    struct Point {
        double temp, dens, wk;
    };
    for (Point p : {Point{150, 700, 12.2}, Point{350, 780, 11.8}, Point{420, 880, 11.0}}) {
        const double tf = 1.8 * p.temp + 32;
        const double api = 141.5 / Sg(p.dens) - 131.5;
        const double k = p.wk;
        const double btu = -0.01863 * api * api - 0.000354 * k * api * api + 0.0001201 * api * api * api +
                           0.0401 * k * api + 1.959 * api + 3.1298 * k * k - 89.705 * k + 783.783 +
                           0.00003 * k * tf * tf - 0.0000296 * tf * tf - 5.1e-8 * tf * tf * tf + 0.0318 * k * tf -
                           0.07724 * tf;
        int good = 0;
        EXPECT_NEAR(Eval(b, Call("hvap", {p.temp, p.dens, p.wk}), &good), btu * 2.3244, 1e-6 * btu);
        EXPECT_EQ(good, 1);

        const double sg = Sg(p.dens);
        const double tb = std::pow(k * sg, 3); // Rankine
        const double mw = 20.486 * std::exp(1.165e-4 * tb) * std::exp(-7.78712 * sg) *
                          std::exp(1.1582e-3 * tb * sg) * std::pow(tb, 1.26007) * std::pow(sg, 4.98308);
        EXPECT_NEAR(Eval(b, Call("pfmw", {p.dens, p.wk})), mw, 1e-7 * mw);
    }
    // n-decane (Tb 805.1 R, SG 0.734, molecular weight 142.3): the
    // correlation is within a few per cent of it.
    const double sgDecane = 0.734;
    const double dens = sgDecane * 16.01846337 * 62.34;
    const double wk = std::cbrt(805.1) / sgDecane;
    EXPECT_NEAR(Eval(b, Call("pfmw", {dens, wk})), 142.3, 0.04 * 142.3);
}

// Superheated steam against tabulated enthalpies: the region-2 check points
// of the industrial formulation (300 K and 700 K at 3.5 kPa) and steam-table
// values at 1 MPa, 300 C and 4 MPa, 400 C.
TEST(Correlations, SteamEnthalpyMatchesTheSteamTables)
{
    CalcBench b;
    struct Point {
        double kelvin, mpa, kjPerKg;
    };
    for (Point p : {Point{300, 0.0035, 2549.91}, Point{700, 0.0035, 3335.68}, Point{573.15, 1.0, 3051.6},
                    Point{673.15, 4.0, 3214.0}}) {
        SCOPED_TRACE(p.kelvin);
        const double temp = p.kelvin - 273.15;
        const double barg = (p.mpa / 0.0068948 - 14.696) / 14.5038; // MPa to psia to bar gauge
        // kJ/kg to Btu/lb (1 Btu/lb = 2.326 kJ/kg), times the factor 2.3244.
        const double expected = p.kjPerKg / 2.326 * 2.3244;
        int good = 0;
        EXPECT_NEAR(Eval(b, Call("hvapw", {temp, barg}), &good), expected, 0.001 * expected);
        EXPECT_EQ(good, 1);
    }
}

TEST(Correlations, BadOrMissingArgumentsGiveBad)
{
    CalcBench b(5);
    int good = 1;
    EXPECT_EQ(Eval(b, "hliq(100,800,setbad(12))", &good), 0.0);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(Eval(b, "hvapw(setbad(250),10)", &good), 0.0);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(Eval(b, "pfmw(800)", &good), 0.0); // missing: no message
    EXPECT_EQ(good, 0);
    EXPECT_EQ(b.Log(), "5: HLIQ error, TEMP = 100 1 DENS = 800 1 WK = 12 0\n"
                       "5: HVAPW error, TEMP = 250 0 PRESSURE = 10 1\n");
}

struct MixCase {
    const char* text;
    double value;
    int good;
};

TEST(MixingRules, ExamplesAndEdges)
{
    CalcBench b;
    for (const MixCase& c : {
             MixCase{"linmix(2,1,10,3,20)", 17.5, 1},
             MixCase{"linmix(2,1,10,3,setbad(20))", 17.5, 0},  // 75 % of the volume is bad
             MixCase{"linmix(2,99,10,1,setbad(20))", 10.0, 1}, // 1 %: left out
             MixCase{"linmix(2,setbad(1),10,99,20)", 20.0, 1}, // a bad volume counts too
             MixCase{"linmix(0)", 0.0, 1},
             MixCase{"linmix(2,0,10,0,20)", 0.0, 1},
             MixCase{"linmix(2,1,10,3)", 0.0, 0}, // a pair incomplete
             MixCase{"linmix()", 0.0, 0},
             MixCase{"cloudmix(1,5,-12)", -12.0, 1},
             MixCase{"viscmix(1,5,32.5)", 32.5, 1},
             MixCase{"flashmix(1,5,61)", 61.0, 1},
             MixCase{"distmix(10,50,1,3,200,1.5)", 200.0, 1}, // one component: its own temperature
             MixCase{"distmix(10,10,2,1,180,2,3,180,2)", 180.0, 1},
             MixCase{"distmix(10,50,0)", 0.0, 1},
             MixCase{"distmix(10,50,2,1,180,2)", 0.0, 0},
         }) {
        CalcNode* r = b.Eval(c.text);
        ASSERT_NE(r, nullptr) << c.text;
        EXPECT_NEAR(r->Value, c.value, 1e-7 * std::max(1.0, std::fabs(c.value))) << c.text;
        EXPECT_EQ(r->Good, c.good) << c.text;
    }
    EXPECT_EQ(b.Log(), "");

    // Eleven components do not fit: refused with a message.
    std::string eleven = "(11";
    for (int i = 0; i < 11; ++i)
        eleven += ",1," + std::to_string(10 + i);
    eleven += ")";
    for (const char* fn : {"linmix", "flashmix", "viscmix", "cloudmix"}) {
        int good = 1;
        EXPECT_EQ(Eval(b, fn + eleven, &good), 0.0) << fn;
        EXPECT_EQ(good, 0);
    }
    std::string distEleven = "distmix(10,50,11";
    for (int i = 0; i < 11; ++i)
        distEleven += ",1," + std::to_string(150 + i) + ",2";
    int good = 1;
    EXPECT_EQ(Eval(b, distEleven + ")", &good), 0.0);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(b.Log(), "ERROR: CalcLinearMix supports max 10 inputs.\n"
                       "ERROR: CalcFlashMix supports max 10 inputs.\n"
                       "ERROR: CalcViscosityMix supports max 10 inputs.\n"
                       "ERROR: CalcCloudMix supports max 10 inputs.\n"
                       "ERROR: DistMix supports max 10 inputs.\n");
}

// Blends of two and three components satisfy the defining relation of each
// rule's blending index: the index of the blend is the volume-weighted mean
// of the components' indices.
TEST(MixingRules, BlendingIndicesAreVolumeWeighted)
{
    CalcBench b;
    const double v[3] = {2.0, 5.0, 3.0};
    const double vt = 10.0;

    const double flash[3] = {38.0, 65.0, 110.0};
    double r = Eval(b, Call("flashmix", {3, v[0], flash[0], v[1], flash[1], v[2], flash[2]}));
    double mean = 0.0;
    for (int i = 0; i < 3; ++i)
        mean += v[i] / vt * std::pow(0.9 * flash[i] + 16, -5.4722);
    EXPECT_NEAR(std::pow(0.9 * r + 16, -5.4722), mean, 1e-9 * mean);
    EXPECT_GT(r, 38.0);
    EXPECT_LT(r, 110.0);

    const double visc[3] = {2.5, 40.0, 380.0};
    r = Eval(b, Call("viscmix", {3, v[0], visc[0], v[1], visc[1], v[2], visc[2]}));
    mean = 0.0;
    for (int i = 0; i < 3; ++i)
        mean += v[i] / vt * std::log10(std::log10(visc[i] + 0.8));
    EXPECT_NEAR(std::log10(std::log10(r + 0.8)), mean, 1e-9);

    const double cloud[3] = {-20.0, -5.0, 4.0};
    r = Eval(b, Call("cloudmix", {3, v[0], cloud[0], v[1], cloud[1], v[2], cloud[2]}));
    mean = 0.0;
    for (int i = 0; i < 3; ++i)
        mean += v[i] / vt * std::pow(1.078, cloud[i]);
    EXPECT_NEAR(std::pow(1.078, r), mean, 1e-9 * mean);
}

// The blend's temperature at B % distilled is where the volume-weighted
// distilled fractions of the components reach B/100.
TEST(MixingRules, DistillationTemperatureOfABlend)
{
    CalcBench b;
    struct Comp {
        double v, t, s;
    };
    auto fraction = [](const std::vector<Comp>& cs, double A, double T) {
        double vt = 0.0, f = 0.0;
        for (const Comp& c : cs) {
            vt += c.v;
            f += c.v * std::min(1.0, A / 100 + (T - c.t) * 0.01 / c.s);
        }
        return f / vt;
    };
    const std::vector<Comp> blend = {{3, 150, 1.2}, {5, 210, 2.0}, {2, 260, 3.5}};
    for (double B : {10.0, 50.0, 90.0}) {
        int good = 0;
        const double t = Eval(b, Call("distmix", {10, B, 3, 3, 150, 1.2, 5, 210, 2.0, 2, 260, 3.5}), &good);
        EXPECT_EQ(good, 1) << B;
        EXPECT_NEAR(fraction(blend, 10, t), B / 100, 2e-5) << B;
    }
    // A small component with bad data leaves the blend; the two others are
    // still blended (not the last one's temperature alone).
    int good = 0;
    const double t = Eval(b, "distmix(10,50,3,4,180,2,0.1,setbad(120),2,4,200,2)", &good);
    EXPECT_EQ(good, 1);
    EXPECT_NEAR(fraction({{4, 180, 2}, {4, 200, 2}}, 10, t), 0.5, 2e-5);
    // At 50 % the components stand at 260 and 280.
    EXPECT_NEAR(t, 270.0, 1e-6);
    // A large one makes the result BAD.
    Eval(b, "distmix(10,50,2,4,180,2,4,setbad(200),2)", &good);
    EXPECT_EQ(good, 0);
}
