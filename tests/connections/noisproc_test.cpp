// Test-signal generators: each generator against values computed here from
// its definition (closed forms and the process-wide 0..32767 generator
// written out), and the links that add the filtered sum to measurements.
#include "cnfg.h"
#include "connregister.h"
#include "cvr.h"
#include "engineharness.h"
#include "noisgen.h"
#include "noisproc.h"
#include "parm.h"
#include "random15.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The sequence of the process-wide generator, written out: a 32-bit linear
// congruential generator (214013, 2531011) giving bits 16 to 30.
struct Lcg {
    explicit Lcg(unsigned seed) : state(seed) {}
    int Next()
    {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7fffu);
    }
    unsigned state;
};

float White(int r, float a) { return (float(r) * 3.0518509e-5f - 0.5f) * a * 2.0f; }

} // namespace

TEST(NoiseGenerators, SineAndSquare)
{
    // Starts at step 5; Nsecs 10, a period of one minute, amplitude 2.
    struct Case {
        int on;
        float period;
        std::vector<double> expected; // steps 5 .. 11
    };
    std::vector<double> sine, square;
    for (int k = 0; k <= 6; ++k) {
        const double x = std::sin(6.28 * k * 10.0 / 60.0);
        sine.push_back(2.0 * x);
        square.push_back(x > 0 ? 2.0 : -2.0);
    }
    for (const Case& c : {Case{1, 1.0f, sine}, Case{1, 0.5f, sine}, Case{2, 1.0f, square}}) {
        NoisSine g;
        g.Sine = c.on;
        g.SineT = c.period;
        g.SineA = 2.0f;
        for (int k = 0; k <= 6; ++k)
            EXPECT_NEAR(g.Calc(5 + k, 10.0f), c.expected[size_t(k)], 1e-6) << "on " << c.on << " step " << k;
        EXPECT_EQ(g.SineNon, 5);
        EXPECT_EQ(g.SineT, 1.0f) << "a period below a minute acts as a minute";
    }
    // 6.28, not 2 pi: six steps on the sine is about -0.0064, not 0.
    NoisSine g;
    g.Sine = 1;
    g.SineA = 2.0f;
    g.Calc(0, 10.0f);
    EXPECT_NEAR(g.Calc(6, 10.0f), -0.00637, 1e-5);
    g.Sine = 0;
    EXPECT_EQ(g.Calc(7, 10.0f), 0.0f);
    EXPECT_EQ(g.SineNon, -1);
}

TEST(NoiseGenerators, RampUpToItsLimit)
{
    struct Case {
        float rate, limit;
        std::vector<float> expected;
    };
    for (const Case& c : {Case{6, 3, {1, 2, 3, 3, 3}}, Case{6, -3, {1, 2, 3, 3, 3}}, Case{-6, 2.5f, {-1, -2, -2.5f, -2.5f, -2.5f}},
                          Case{6, 0, {0, 0, 0, 0, 0}}}) {
        NoisRamp g;
        g.Ramp = 1;
        g.RampR = c.rate;
        g.RampMaxA = c.limit;
        for (size_t k = 0; k < c.expected.size(); ++k)
            EXPECT_NEAR(g.Calc(int(k), 10.0f), c.expected[k], 1e-6) << "rate " << c.rate << " limit " << c.limit;
        EXPECT_EQ(g.RampMaxA, std::fabs(c.limit));
    }
    // Off keeps the value; on again goes on from it.
    NoisRamp g;
    g.Ramp = 1;
    g.RampR = 6;
    g.RampMaxA = 10;
    g.Calc(0, 10.0f);
    g.Calc(1, 10.0f);
    g.Ramp = 0;
    EXPECT_EQ(g.Calc(2, 10.0f), 0.0f);
    g.Ramp = 1;
    EXPECT_NEAR(g.Calc(3, 10.0f), 3.0f, 1e-6);
    EXPECT_EQ(g.RampNon, 3);
}

TEST(NoiseGenerators, WhiteNoiseIsSeededByItsStartStep)
{
    for (int start : {0, 7, 1000}) {
        Lcg lcg(unsigned(37 * start) & 0x7fffu);
        NoisWite w;
        w.Wite = 1;
        w.WiteMaxA = -0.5f;
        NoisIwite iw;
        iw.Iwite = 1;
        iw.IwiteMaxA = 2.0f;
        float sum = 0.0f;
        for (int k = 0; k < 5; ++k) {
            const float expected = White(lcg.Next(), 0.5f);
            EXPECT_EQ(w.Calc(start + k), expected);
            EXPECT_LE(std::fabs(w.WiteA), 0.5f);
        }
        EXPECT_EQ(w.WiteMaxA, 0.5f);
        // The integrated noise starting at the same step reseeds the
        // generator with the same value.
        Lcg again(unsigned(37 * start) & 0x7fffu);
        for (int k = 0; k < 5; ++k) {
            const float inc = White(again.Next(), 2.0f);
            sum = sum + inc;
            EXPECT_EQ(iw.Calc(start + k, 10.0f), sum);
            EXPECT_EQ(iw.IwiteA, inc);
        }
        iw.Iwite = 0;
        EXPECT_EQ(iw.Calc(start + 6, 10.0f), 0.0f);
        EXPECT_EQ(iw.IwiteSum, sum) << "off keeps the sum";
    }
}

TEST(NoiseGenerators, TwoWhiteNoisesStartedAheadInOneStepDrawAsWithoutIt)
{
    // Started ahead of the step (as the simulator does before judging
    // it), two noises starting in the same step still each seed at their
    // first draw: both draw the generator's first number, then go on.
    Lcg lcg(unsigned(37 * 12) & 0x7fffu);
    const float first = White(lcg.Next(), 1.0f);
    const float second = White(lcg.Next(), 1.0f);
    NoisWite a;
    NoisWite b;
    a.Wite = b.Wite = 1;
    a.WiteMaxA = b.WiteMaxA = 1.0f;
    a.Start(12);
    b.Start(12);
    EXPECT_EQ(a.Calc(12), first);
    EXPECT_EQ(b.Calc(12), first);
    EXPECT_EQ(a.Calc(13), second);
}

TEST(NoiseGenerators, FirstOrderFilter)
{
    // T1 of one minute at Nsecs 60: f = 2, g = 1/3.
    NoisFilt f;
    f.Filt = 1;
    f.FiltT1 = 1.0f;
    EXPECT_EQ(f.Calc(4, 60.0f, 3.0f), 3.0f) << "the first value starts the filter";
    EXPECT_EQ(f.FiltNon, 4);
    EXPECT_NEAR(f.Calc(5, 60.0f, 6.0f), 2.0 / 3.0 * 6.0 + 1.0 / 3.0 * 3.0, 1e-6);
    EXPECT_NEAR(f.Calc(6, 60.0f, 6.0f), 2.0 / 3.0 * 6.0 + 1.0 / 3.0 * 5.0, 1e-6);
    // T1 0 (or negative) passes the input; off passes it too.
    NoisFilt p;
    p.Filt = 1;
    p.FiltT1 = -2.0f;
    p.Calc(0, 10.0f, 1.0f);
    EXPECT_EQ(p.Calc(1, 10.0f, 7.0f), 7.0f);
    EXPECT_EQ(p.FiltT1, 0.0f);
    p.Filt = 0;
    EXPECT_EQ(p.Calc(2, 10.0f, -4.0f), -4.0f);
}

namespace {

class NoiseLinks : public ::testing::Test {
protected:
    NoiseLinks() { RegisterConnectionClasses(); }
    Appl* Start(const std::string& links)
    {
        root = h.Start("System: s\nNsecs= 10\nNoisProc: noise\n" + links +
                       "DmmyAppl: a\nNhist= 20\nNpred= 0\nTvr: T1\nCvr: C1\n");
        return root;
    }
    Xvr* Var(const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); }
    // Puts the plant value of the next step, then steps; returns the
    // measurement after the links have added their signals.
    double StepWith(const char* name, double plant)
    {
        smpl s;
        s.Set(plant, 1);
        Var(name)->Meas.put(root->N + 1, s);
        h.Step();
        return Var(name)->Meas(root->N).value;
    }

    EngineHarness h;
    Appl* root = nullptr;
};

} // namespace

TEST_F(NoiseLinks, ABiasIsAddedWholeToAControlledVariableAndAsItsChangeToOthers)
{
    ASSERT_NE(Start("NoisXvr: T1 BiasA= 5\nNoisXvr: C1 BiasA= 5\n"), nullptr);
    std::vector<double> t1, c1;
    for (int i = 0; i < 3; ++i) {
        for (const char* name : {"T1", "C1"}) {
            smpl s;
            s.Set(100 + i, 1);
            Var(name)->Meas.put(root->N + 1, s);
        }
        h.Step();
        t1.push_back(Var("T1")->Meas(root->N).value);
        c1.push_back(Var("C1")->Meas(root->N).value);
        EXPECT_EQ(Var("T1")->Meas(root->N).status, 1) << "the status word stays";
    }
    EXPECT_EQ(t1, (std::vector<double>{105, 101, 102}));
    EXPECT_EQ(c1, (std::vector<double>{105, 106, 107}));
}

TEST_F(NoiseLinks, TheSignalIsTheFilteredSumOfTheGenerators)
{
    // A ramp of 1 per step and white noise of 0.25 starting at step 0,
    // through a filter with g = 1/3 (T1 of 1/6 minute at Nsecs 10).
    ASSERT_NE(Start("NoisXvr: C1 Ramp= ON RampR= 6 RampMaxA= 100 Wite= ON WiteMaxA= 0.25 Filt= ON FiltT1= 0.16666667\n"),
              nullptr);
    Lcg lcg(0);
    float state = 0.0f;
    for (int k = 0; k < 4; ++k) {
        smpl s;
        s.Set(50, 1);
        Var("C1")->Meas.put(root->N + 1, s);
        h.Step();
        const float sum = float(float(k + 1) + White(lcg.Next(), 0.25f));
        const float g = (120.0f * 0.16666667f / 10.0f - 1.0f) / (120.0f * 0.16666667f / 10.0f + 1.0f);
        state = k == 0 ? sum : (1.0f - g) * sum + g * state;
        EXPECT_NEAR(Var("C1")->Meas(root->N).value, 50.0 + state, 1e-5) << "step " << k;
    }
}

TEST_F(NoiseLinks, SettableKeywordsAreWrittenAndShownOnesAreNot)
{
    ASSERT_NE(Start("NoisXvr: T1 Sine= SQUARE SineT= 2 SineA= 1.5 BiasA= 0.5 Ramp= ON RampR= 6 RampMaxA= 3\n"
                    "Wite= ON WiteMaxA= 0.1 Iwite= OFF IwiteMaxA= 0.2 Filt= ON FiltT1= 1\n"),
              nullptr);
    h.Step(3);
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    // Keyword lines as "   Sine=  SQUARE": one blank after the keyword here.
    std::string text = out.str();
    for (size_t at; (at = text.find("=  ")) != std::string::npos;)
        text.erase(at + 1, 1);
    for (const char* line : {"Sine= SQUARE", "SineT= 2", "SineA= 1.5", "BiasA= 0.5", "Ramp= ON", "RampR= 6",
                             "RampMaxA= 3", "Wite= ON", "WiteMaxA= 0.1", "Iwite= OFF", "IwiteMaxA= 0.2", "Filt= ON",
                             "FiltT1= 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const char* key : {"SineNon=", "RampNon=", "RampA=", "WiteNon=", "WiteA=", "IwiteNon=", "IwiteA=",
                            "FiltNon=", "FiltA="})
        EXPECT_EQ(text.find(key), std::string::npos) << key;
}
