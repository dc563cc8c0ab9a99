// The controlled variable: the controller's scale and the weights built on
// it, the per-pass preparation (limits, filter factors, priorities,
// penalties), the relaxation points and weights, nominal values and the
// bias, and bad settings repaired in a running system.
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "parm.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

void SetInts(IVector& v, const std::vector<int>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

std::vector<int> Ints(const IVector& v)
{
    std::vector<int> out;
    for (int i = 0; i < v.Size(); ++i)
        out.push_back(v[i]);
    return out;
}

} // namespace

TEST(CvrScale, DistlnTransformsPercentOntoLogOdds)
{
    BareSystem sys;
    Cvr c;
    c.TransformType = CvrTransform::DISTLN;
    const double top = std::log(0.999 / 0.001);
    struct Case {
        double x;
        double y;
    } const cases[] = {
        {50.0, 0.0},
        {75.0, std::log(3.0)},
        {25.0, -std::log(3.0)},
        {0.0, std::log(0.0005 / 0.9995)},  // held at 0.05
        {-20.0, std::log(0.0005 / 0.9995)},
        {100.0, top},                      // held at 99.9
        {99.9, top},
        {1e30, top},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        EXPECT_NEAR(c.Transform(k.x), k.y, 1e-12);
    }
    EXPECT_EQ(c.Transform(50.0), 0.0);
    EXPECT_EQ(c.InvTransform(0.0), 50.0);
    EXPECT_NEAR(c.InvTransform(std::log(3.0)), 75.0, 1e-12);
    // Back and forth inside 0.05 .. 99.9 returns the value.
    for (double x : {0.05, 0.3, 12.5, 50.0, 88.8, 99.9})
        EXPECT_NEAR(c.InvTransform(c.Transform(x)), x, 1e-9);
    // Far out on the log-odds scale the inverse stays a percentage.
    EXPECT_EQ(c.InvTransform(1000.0), 100.0);
    EXPECT_EQ(c.InvTransform(-1000.0), 0.0);

    // Without a transform, and with an unknown one, both give the value.
    for (int type : {CvrTransform::NOTRANS, 7}) {
        c.TransformType = type;
        EXPECT_EQ(c.Transform(-20.0), -20.0);
        EXPECT_EQ(c.Transform(150.0), 150.0);
        EXPECT_EQ(c.InvTransform(3.0), 3.0);
    }
}

TEST(CvrScale, WeightsOnTheTransformedScale)
{
    BareSystem sys;
    sys.SetN(4);
    Cvr c;
    c.Fulf = 3.0f;
    c.HighPnlty = 3.0f;
    c.LowPnlty = 2.0f;
    c.SetPnt.put(4, Sample(0.3, 1));
    c.High.put(4, Sample(0.3, 1));
    c.Low.put(4, Sample(0.01, 0));

    EXPECT_EQ(c.GetFulfWeight(), 3.0);
    EXPECT_EQ(c.GetHighPnltyWeight(), 3.0);
    EXPECT_EQ(c.GetLowPnltyWeight(), 2.0);

    c.TransformType = CvrTransform::DISTLN;
    // The set point is taken in single precision, the limits in double.
    EXPECT_EQ(c.GetFulfWeight(), double(3.0f * 0.3f));
    EXPECT_EQ(c.GetHighPnltyWeight(), 3.0 * 0.3);
    EXPECT_EQ(c.GetLowPnltyWeight(), 2.0 * 0.05);
    c.SetPnt.put(4, Sample(0.01, 1));
    EXPECT_EQ(c.GetFulfWeight(), double(3.0f * 0.05f));
    c.SetPnt.put(4, Sample(-8.0, 1));
    EXPECT_EQ(c.GetFulfWeight(), double(3.0f * 0.05f));
}

TEST(CvrValidate, LimitsCloserThanATenthOfTheSpanAreSpread)
{
    BareSystem sys;
    sys.SetN(2);
    struct Case {
        const char* what;
        float span;
        double high;
        int highStatus;
        double low;
        int lowStatus;
        double newHigh;
        double newLow;
    } const cases[] = {
        {"too close", 10.0f, 50.0, 1, 49.5, 1, 50.25, 49.25},
        {"crossed", 10.0f, 40.0, 1, 60.0, 1, 50.5, 49.5},
        {"no span", 0.0f, 50.0, 1, 49.5, 1, 50.25, 49.25},
        {"a tenth apart", 10.0f, 50.0, 1, 49.0, 1, 50.0, 49.0},
        {"high off", 10.0f, 50.0, 0, 49.5, 1, 50.0, 49.5},
        {"low on with another bit", 10.0f, 50.0, 1, 49.5, 3, 50.0, 49.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Cvr c;
        c.Span = k.span;
        c.High.put(2, Sample(k.high, k.highStatus));
        c.Low.put(2, Sample(k.low, k.lowStatus));
        c.Validate();
        EXPECT_EQ(c.High(2).value, k.newHigh);
        EXPECT_EQ(c.Low(2).value, k.newLow);
        EXPECT_EQ(c.High(2).status, k.highStatus);
        EXPECT_EQ(c.Low(2).status, k.lowStatus);
        EXPECT_EQ(c.Span, k.span > 0 ? k.span : 10.0f);
    }
}

TEST(CvrValidate, TimeConstantsBecomeDiscreteFilterFactors)
{
    BareSystem sys;
    struct Case {
        float nsecs;
        float T; // minutes
        float factor;
        float consFactor;
    } const cases[] = {
        {60.0f, 1.0f, 1.0f / 3.0f, 1.0f / 3.0f}, // f = 2
        {60.0f, 0.25f, 0.0f, 0.0f},              // half a step
        {60.0f, 0.1f, 0.0f, 0.0f},               // less than half a step
        {60.0f, 2.5f, 4.0f / 6.0f, 4.0f / 6.0f}, // f = 5
        {10.0f, 0.5f, 5.0f / 7.0f, 5.0f / 7.0f}, // f = 6
        {60.0f, 0.0f, 0.0f, 0.0f},               // no filter
        {60.0f, -2.0f, 0.0f, 0.0f},
        {0.0f, 1.0f, 0.0f, 0.8f},                // no step length
        {0.0f, 0.0f, 0.0f, 0.0f},
        {-60.0f, 1.0f, 0.0f, 0.8f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.nsecs << " s, " << k.T << " min");
        sys.root->Nsecs = k.nsecs;
        Cvr c;
        c.BiasTfilt = k.T;
        c.BiasTpred = k.T;
        c.SetpTref = k.T;
        c.ConsTfilt = k.T;
        c.Validate();
        EXPECT_EQ(c.BiasFiltFactor, k.factor);
        EXPECT_EQ(c.BiasPredFactor, k.factor);
        EXPECT_EQ(c.SetpFiltFactor, k.factor);
        EXPECT_EQ(c.ConsFiltFactor, k.consFactor);
        // Non-positive constants become 0, except the limit filter's.
        const float kept = k.T > 0 ? k.T : 0.0f;
        EXPECT_EQ(c.BiasTfilt, kept);
        EXPECT_EQ(c.BiasTpred, kept);
        EXPECT_EQ(c.SetpTref, kept);
        EXPECT_EQ(c.ConsTfilt, k.T);
    }
}

TEST(CvrValidate, PrioritiesPenaltiesAndRelaxationLimits)
{
    BareSystem sys;
    Cvr c;
    c.SetPntPrio = 0;
    c.HighPrio = 100;
    c.LowPrio = 99;
    c.RelxPnlty = 5.0f;
    c.HighPnlty = -1.0f;
    c.LowPnlty = 2.0f;
    c.RelxLimit = -3.0f;
    c.HighLimit = -1.0f;
    c.LowLimit = 4.0f;
    c.FulfReScale = 1.5f;
    c.DesHorz = -4;
    c.Validate();
    EXPECT_EQ(c.SetPntPrio, 1);
    EXPECT_EQ(c.HighPrio, 1);
    EXPECT_EQ(c.LowPrio, 99);
    EXPECT_EQ(c.HighPnlty, 5.0f);
    EXPECT_EQ(c.LowPnlty, 2.0f);
    EXPECT_EQ(c.RelxLimit, 0.0f);
    EXPECT_EQ(c.HighLimit, 0.0f);
    EXPECT_EQ(c.LowLimit, 4.0f);
    EXPECT_EQ(c.FulfReScale, 1.0f);
    EXPECT_EQ(c.DesHorz, 0);

    c.SetPntPrio = -5;
    c.LowPrio = 50;
    c.FulfReScale = -1.0f;
    c.DesHorz = 30;
    c.LowPnlty = -0.5f;
    c.Validate();
    EXPECT_EQ(c.SetPntPrio, 1);
    EXPECT_EQ(c.LowPrio, 50);
    EXPECT_EQ(c.FulfReScale, 0.0f);
    EXPECT_EQ(c.DesHorz, 30);
    EXPECT_EQ(c.LowPnlty, 5.0f);
}

TEST(CvrRelaxation, RelaxationPointsAndTheirWeights)
{
    BareSystem sys;
    const double third = 1.0 / 3.0;
    struct Case {
        const char* what;
        std::vector<int> relxParam;
        std::vector<int> eval;
        std::vector<int> points;
        std::vector<std::vector<double>> weights; // one row per evaluation point
    } const cases[] = {
        {"none", {}, {5, 10, 20}, {1}, {{1}, {1}, {1}}},
        {"one point", {10}, {5, 20}, {1}, {{1}, {1}}},
        {"repeats and a cap", {5, 5, 30}, {2, 10, 20}, {5, 20}, {{1, 0}, {1 - third, third}, {0, 1}}},
        {"from 0, not ascending", {0, 3, 2, 8}, {1, 4, 6}, {0, 3, 6},
         {{1 - third, third, 0}, {0, 1 - third, third}, {0, 0, 1}}},
        {"negative entries", {-2, 4}, {2, 8}, {1}, {{1}, {1}}},
        {"all capped to one", {30, 40}, {5, 10}, {1}, {{1}, {1}}},
        {"no evaluation points", {3, 7}, {}, {3, 7}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Cvr c;
        SetInts(c.RelxParam, k.relxParam);
        SetInts(c.Eval, k.eval);
        c.CalcEvalRelx();
        EXPECT_EQ(Ints(c.RelxPoints), k.points);
        ASSERT_EQ(c.EvalRelx.Rows(), int(k.eval.size()));
        ASSERT_EQ(c.EvalRelx.Cols(), int(k.points.size()));
        EXPECT_STREQ(c.EvalRelx.Name(), "EvalRelx");
        for (int i = 0; i < c.EvalRelx.Rows(); ++i) {
            Vector& row = c.EvalRelx.Row(i);
            double sum = 0;
            for (int j = 0; j < row.Size(); ++j) {
                EXPECT_NEAR(row[j], k.weights[size_t(i)][size_t(j)], 1e-15) << "row " << i << " column " << j;
                sum += row[j];
            }
            EXPECT_NEAR(sum, 1.0, 1e-15);
        }
    }
}

TEST(CvrModel, NominalValuesOfAPlainAndAnIntegratingVariable)
{
    BareSystem sys;
    Cvr plain;
    Cvr integ;
    integ.Integ = 1;
    struct Case {
        int N;
        float model;
        float plainStored;
        float integStored;
    } const cases[] = {
        {1, 5.5f, 5.5f, 0.0f}, // too early for an increment
        {2, 7.25f, 7.25f, 1.75f},
        {3, 0.3f, 0.3f, 0.3f - 7.25f},
        {4, 0.1f, 0.1f, 0.1f - 0.3f}, // single precision
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.N);
        sys.SetN(k.N);
        plain.PutNomVal(k.model);
        integ.PutNomVal(k.model);
        EXPECT_EQ(plain.NomVal(k.N).value, double(k.plainStored));
        EXPECT_EQ(integ.NomVal(k.N).value, double(k.integStored));
        EXPECT_EQ(integ.NomVal(k.N).status, 1);
        EXPECT_EQ(plain.GetNomVal(), double(k.plainStored));
        double out = 0;
        plain.Xvr::GetNomVal(out);
        EXPECT_EQ(out, double(k.plainStored));
    }
    // Without a good measurement the bias stays.
    EXPECT_EQ(plain.Bias(4).value, 0.0);
}

TEST(CvrModel, TheBiasFollowsMeasuredMinusModelAndIsExtrapolated)
{
    BareSystem sys;
    sys.root->Npred = 4;
    sys.SetN(6);
    Cvr c; // its rings hold Nhist + Npred = 14 steps
    c.BiasFiltFactor = 0.5f;
    c.BiasPredFactor = 0.5f;
    c.Meas.put(6, Sample(10.0, 1));
    c.PutNomVal(8.0);
    // Half of the error at once; the increment then halves each step.
    const std::vector<double> expected = {1.0, 1.5, 1.75, 1.875, 1.9375};
    EXPECT_EQ(EngineHarness::Values(c.Bias, 6, 10), expected);
    EXPECT_EQ(c.Bias(6).status, 1);
    EXPECT_EQ(c.Bias.n2, 10);

    // Without filters the bias is the error at once and stays.
    sys.SetN(7);
    c.BiasFiltFactor = 0.0f;
    c.BiasPredFactor = 0.0f;
    c.Meas.put(7, Sample(3.0, 1));
    c.UpdBias(2.5f, 3.0f);
    EXPECT_EQ(EngineHarness::Values(c.Bias, 7, 11), std::vector<double>(5, 0.5));

    // A model result carries the bias of its step.
    c.PutSimValue(20.0, 9);
    EXPECT_EQ(c.ModelSeries(9), 20.5);
}

// ---- Bad settings in a running system ----

TEST(CvrModel, StepsWithoutAValueLeaveTheHistoriesWhole)
{
    // A measurement bad for longer than the bias was extrapolated (steps 7
    // to 19, the bias written to 10): the bias holds over the steps its
    // extrapolation did not reach, and no history posts a write past its
    // end. A model without a value, or with one no history holds, leaves
    // the last nominal value, marked bad.
    BareSystem sys;
    sys.root->Npred = 4;
    Cvr c; // its rings hold Nhist + Npred = 14 steps
    c.BiasFiltFactor = 0.0f;
    c.BiasPredFactor = 0.0f;
    for (int N = 6; N <= 20; ++N) {
        sys.SetN(N);
        const bool good = N == 6 || N == 20;
        c.Meas.put(N, Sample(N == 6 ? 10.0 : 13.0, good ? 1 : 0));
        c.PutNomVal(8.0);
    }
    EXPECT_EQ(EngineHarness::Values(c.Bias, 6, 19), std::vector<double>(14, 2.0));
    EXPECT_EQ(c.Bias(20).value, 5.0);
    // The steps between the extrapolation of step 6 (to 10) and the update
    // of step 20 hold it marked bad (the ring now holds 11 .. 24).
    for (int N = 11; N <= 20; ++N)
        EXPECT_EQ(c.Bias(N).status, N == 20 ? 1 : 0) << N;
    sys.SetN(21);
    c.NoNomVal();
    sys.SetN(22);
    c.PutNomVal(std::numeric_limits<double>::infinity());
    // Nor does a bias stand where the model gave no value, though the
    // update of step 20 extrapolated one there: the last one, bad.
    for (int N : {21, 22}) {
        EXPECT_EQ(c.NomVal(N).value, 8.0) << N;
        EXPECT_EQ(c.NomVal(N).status, 0) << N;
        EXPECT_EQ(c.Bias(N).value, 5.0) << N;
        EXPECT_EQ(c.Bias(N).status, 0) << N;
    }
    EXPECT_EQ(c.Bias(23).status, 1); // what the update extrapolated beyond
    EXPECT_EQ(sys.Messages(), std::vector<std::string>());
}

TEST(CvrValidate, BadSettingsAreRepairedAndWrittenRepaired)
{
    EngineHarness h;
    RegisterVariableFixtures();
    Appl* root = h.Start("System: plant\nNsecs= 60\nTestVmpc: ctrl\nNhist= 20\nNpred= 5\n"
                         "Cvr: c1\nSpan= -1\nHighOn= 50\nLowOn= 49.5\nSetPntPrio= 0\nHighPrio= 120\n"
                         "LowPrio= -3\nRelxPnlty= 4\nRelxLimit= -2\nHighPnlty= -1\nLowLimit= -6\n"
                         "FulfReScale= 7\nBiasTfilt= -1\nSetpTref= 1\nDesHorz= -2\n");
    ASSERT_NE(root, nullptr);
    h.Step();
    EXPECT_EQ(h.Log(), ""); // repaired silently
    auto* c1 = dynamic_cast<Cvr*>(root->FindXvr("c1"));
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->SetpFiltFactor, 1.0f / 3.0f);

    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    const std::string dump = out.str();
    for (const char* line : {"Span=  10\n", "HighOn=  50.25\n", "LowOn=  49.25\n", "SetPntPrio=  1\n",
                             "HighPrio=  1\n", "LowPrio=  1\n", "HighPnlty=  4\n", "LowPnlty=  4\n",
                             "HighLimit=  0\n", "LowLimit=  0\n", "FulfReScale=  1\n", "BiasTfilt=  0\n",
                             "DesHorz=  0\n"})
        EXPECT_NE(dump.find(std::string(" ") + line), std::string::npos) << line;
    EXPECT_EQ(dump.find("RelxLimit="), std::string::npos); // read, never written
}
