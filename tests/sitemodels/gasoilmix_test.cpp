// The mixer and the splitter: blended qualities by index and by volume
// against values worked out by hand, the blend's distillation curve
// against the piecewise-linear curves of its inputs, small and missing
// flows, unset inputs and their limits, the unconverged search, the
// balance output of a split, and the phases at which both act.
#include "gasoilmix.h"

#include "engineharness.h"
#include "subrmodl.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using SI = StreamIndex;

// A stream with a flow, a distillation curve shifted by `shift` degrees
// from Rec50 250, Rec80 300, Rec85 310, Rec90 320, Rec95 340, and the
// other qualities.
struct Input {
    explicit Input(double flow, double shift = 0.0)
    {
        *s.Cell(SI::Flow) = flow;
        const double curve[] = {250, 300, 310, 320, 340};
        const unsigned points[] = {SI::Rec50, SI::Rec80, SI::Rec85, SI::Rec90, SI::Rec95};
        for (int k = 0; k < 5; ++k)
            *s.Cell(points[k]) = curve[k] + shift;
    }
    Input& Set(unsigned i, double v)
    {
        *s.Cell(i) = v;
        return *this;
    }
    GasOilStream s;
};

class Junctions : public ::testing::Test {
protected:
    Junctions() { sys.root->Nsecs = 60.0f; }
    ~Junctions() override { NetworkReInit = 0; }
    ScratchDir dir;
    BareSystem sys{"plant"};
};

} // namespace

TEST_F(Junctions, MixBlendsByIndexNotByMean)
{
    Input a(50.0), b(50.0, 20.0);
    a.Set(SI::Density, 820).Set(SI::CloudPnt, -10).Set(SI::KV40, 2.0).Set(SI::FlashPnt, 60);
    b.Set(SI::Density, 840).Set(SI::CloudPnt, 0).Set(SI::KV40, 4.0).Set(SI::FlashPnt, 80);
    a.Set(SI::Sulphur, 10).Set(SI::IBP, 160).Set(SI::Aromatics, 20).Set(SI::GOratio, 0.2);
    b.Set(SI::Sulphur, 30).Set(SI::IBP, 180).Set(SI::Aromatics, 30).Set(SI::GOratio, 0.4);
    GasOilStream out;
    GasOilMix mix;
    mix.AddInput(&a.s);
    mix.AddInput(&b.s);
    mix.AddInput(nullptr);
    mix.output = &out;
    EXPECT_EQ(mix.Inputs().size(), 2u);
    mix.Calc(SubrPhase::Step);

    EXPECT_EQ(out.Value(SI::Flow), 100.0);
    EXPECT_NEAR(out.Value(SI::Density), 830.0, 1e-12);
    EXPECT_NEAR(out.Value(SI::Sulphur), 20.0, 1e-12);
    EXPECT_NEAR(out.Value(SI::IBP), 170.0, 1e-12);
    EXPECT_NEAR(out.Value(SI::Aromatics), 25.0, 1e-12);
    EXPECT_NEAR(out.Value(SI::GOratio), 0.3, 1e-12);
    // Index blends, worked out on a calculator: cloud
    // ln((1.078^-10 + 1) / 2) / ln 1.078; viscosity through
    // log10(log10(KV + 0.8)); flash through (0.9 FP + 16)^-5.4722.
    EXPECT_NEAR(out.Value(SI::CloudPnt), -4.0824279, 1e-6);
    EXPECT_NEAR(out.Value(SI::KV40), 2.7639054, 1e-6);
    EXPECT_NEAR(out.Value(SI::FlashPnt), 66.538669, 1e-5);

    // The blend's curve: at equal flows the evaporated fraction is the mean
    // of the two linear pieces, solved by hand for each point (the second
    // input is the first 20 degrees higher).
    const struct {
        unsigned index;
        double T;
    } curve[] = {{SI::Rec95, 350.0}, {SI::Rec90, 1000.0 / 3.0}, {SI::Rec50, 260.0}};
    for (const auto& c : curve)
        EXPECT_NEAR(out.Value(c.index), c.T, 5e-3) << c.index;
    for (double x : {0.95, 0.90, 0.85, 0.80, 0.50}) {
        const double T = mix.TempAtEvap(x);
        EXPECT_NEAR((a.s.EvapAtTemp(T) + b.s.EvapAtTemp(T)) / 2.0, x, 1e-5) << x;
    }
    EXPECT_EQ(dir.LogText(), "");
}

TEST_F(Junctions, MixSearchOfOneInputGivesItsOwnCurve)
{
    Input a(20.0), idle(0.0, 30.0);
    GasOilMix mix;
    mix.AddInput(&idle.s);
    mix.AddInput(&a.s);
    const double T = mix.TempAtEvap(0.95);
    EXPECT_NEAR(a.s.EvapAtTemp(T), 0.95, 1e-5);
    EXPECT_NEAR(T, 340.0, 4e-3);
    EXPECT_NEAR(mix.TempAtEvap(0.65), 275.0, 4e-3);
}

TEST_F(Junctions, MixOfSmallOrNoFlowTakesTheLargerInputsProperties)
{
    Input a(0.2), b(0.3, 10.0), c(-5.0);
    a.Set(SI::Density, 820);
    b.Set(SI::Density, 850);
    GasOilStream out;
    GasOilMix mix;
    mix.output = &out;
    mix.AddInput(&a.s);
    mix.AddInput(&b.s);
    mix.AddInput(&c.s);
    c.s.Calc(0);
    mix.Calc(SubrPhase::Init);
    EXPECT_NEAR(out.Value(SI::Flow), 0.5, 1e-15);
    EXPECT_EQ(out.Value(SI::Density), 850.0);
    EXPECT_EQ(out.Value(SI::Rec95), 350.0);

    // Without inputs: no flow, the properties stay.
    GasOilMix none;
    none.output = &out;
    none.Calc(SubrPhase::Step);
    EXPECT_EQ(out.Value(SI::Flow), 0.0);
    EXPECT_EQ(out.Value(SI::Density), 850.0);

    // Asked for a curve point without flow: a warning and 0.
    sys.SetN(14);
    EXPECT_EQ(none.TempAtEvap(0.9), 0.0);
    EXPECT_EQ(dir.LogText(), "14: WARNING GasOilMix::TempAtEvap detects total flow = 0\n");
}

TEST_F(Junctions, UnsetInputsBlendToTheLimitsAndTheStuckSearchIsSaidOnce)
{
    // Streams whose cells still hold their initial -9999: a flat curve
    // that no search solves, no cloud index, no real flash or viscosity.
    sys.SetN(9);
    GasOilStream a, b, out;
    *a.Cell(SI::Flow) = 10.0;
    *b.Cell(SI::Flow) = 30.0;
    *a.Cell(SI::KV40) = -9999.0;
    GasOilMix mix;
    mix.SetBlockName("MixRD1370");
    mix.AddInput(&a);
    mix.AddInput(&b);
    mix.output = &out;
    mix.Calc(SubrPhase::Step);
    EXPECT_EQ(out.Value(SI::Flow), 40.0);
    EXPECT_EQ(out.Value(SI::CloudPnt), -9999.0);
    EXPECT_EQ(out.Value(SI::FlashPnt), 9999.0);
    EXPECT_EQ(out.Value(SI::KV40), 9999.0);
    EXPECT_EQ(out.Value(SI::Density), -9999.0);
    EXPECT_EQ(out.Value(SI::IBP), 150.0);
    for (unsigned i : {SI::Rec95, SI::Rec50})
        EXPECT_NEAR(out.Value(i), -9999.0, 1e-3) << i;
    const std::string log = dir.LogText();
    EXPECT_EQ(log.rfind("9: WARNING GasOilMix MixRD1370 TempAtEvap(0.95) not converged in 50 iterations", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

    // Said again only after a search has converged.
    Input good(10.0);
    GasOilMix again;
    again.SetBlockName("M");
    again.AddInput(&a);
    again.TempAtEvap(0.5);
    again.AddInput(&good.s);
    *a.Cell(SI::Flow) = 0.0;
    again.TempAtEvap(0.5);
    *a.Cell(SI::Flow) = 10.0;
    *good.s.Cell(SI::Flow) = 0.0;
    again.TempAtEvap(0.8);
    const std::string later = dir.LogText();
    EXPECT_EQ(std::count(later.begin(), later.end(), '\n'), 3) << later;
}

TEST_F(Junctions, AMixSaysItsUnconvergedSearchOnceUntilAllConvergeAgain)
{
    // A curve flat between Rec90 and Rec95: the 95 % search fails, the
    // others converge, in every call.
    Input a(30.0), b(10.0, 5.0);
    a.Set(SI::Rec95, 320.0);
    b.Set(SI::Rec95, 325.0);
    GasOilStream out;
    GasOilMix mix;
    mix.SetBlockName("MixFeed850");
    mix.AddInput(&a.s);
    mix.AddInput(&b.s);
    mix.output = &out;
    const auto warnings = [this] {
        const std::string log = dir.LogText();
        const std::string line = "WARNING GasOilMix MixFeed850 TempAtEvap";
        int n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
            ++n;
        return n;
    };
    for (int n = 1; n <= 30; ++n) {
        sys.SetN(n);
        mix.Calc(SubrPhase::Step);
    }
    EXPECT_EQ(warnings(), 1) << dir.LogText();
    EXPECT_NEAR(out.Value(SI::Rec50), 251.25, 5e-3) << "the others converge";
    // The whole mix converges again: the next failure is said again.
    a.Set(SI::Rec95, 340.0);
    b.Set(SI::Rec95, 345.0);
    mix.Calc(SubrPhase::Step);
    EXPECT_EQ(warnings(), 1);
    a.Set(SI::Rec95, 320.0);
    b.Set(SI::Rec95, 325.0);
    mix.Calc(SubrPhase::Step);
    EXPECT_EQ(warnings(), 2) << dir.LogText();
}

TEST_F(Junctions, SplitGivesTheBalanceToTheFirstFreeLinedUpOutput)
{
    Input source(100.0);
    source.Set(SI::Sulphur, 7.0);
    GasOilStream a, b, free, late;
    *a.Cell(SI::Flow) = 30.0;
    a.FlowCntr = 1;
    *b.Cell(SI::Flow) = 20.0;
    b.FlowCntr = 1;
    *free.Cell(SI::Flow) = 5.0;
    *late.Cell(SI::Flow) = 1.0;
    GasOilSplit split;
    split.source = &source.s;
    for (GasOilStream* s : {&a, &b, &free, &late})
        split.AddOutput(s);
    split.Calc(SubrPhase::Step);
    EXPECT_EQ(free.Value(SI::Flow), 50.0);
    EXPECT_EQ(late.Value(SI::Flow), 1.0);
    for (const GasOilStream* s : {&a, &b, &free, &late})
        EXPECT_EQ(s->Value(SI::Sulphur), 7.0);

    // The free output not lined up: no flow changes (the next free one is
    // not taken either, as it is not lined up exactly).
    free.SetLineUp(0.0);
    late.SetLineUp(0.999);
    *free.Cell(SI::Flow) = 5.0;
    split.Calc(SubrPhase::Step);
    EXPECT_EQ(a.Value(SI::Flow), 30.0);
    EXPECT_EQ(b.Value(SI::Flow), 20.0);
    EXPECT_EQ(free.Value(SI::Flow), 5.0);
    EXPECT_EQ(late.Value(SI::Flow), 1.0);

    // More taken than delivered: written as it is (the stream cuts it).
    free.SetLineUp(1.0);
    *source.s.Cell(SI::Flow) = 40.0;
    split.Calc(SubrPhase::Step);
    EXPECT_EQ(free.Value(SI::Flow), -10.0);
    free.Calc(0);
    EXPECT_EQ(free.Value(SI::Flow), 0.0);
}

TEST_F(Junctions, ActAtInitStepAndTheUpdateOfAReinitialisationOnly)
{
    Input a(10.0), source(10.0);
    a.Set(SI::Density, 800);
    GasOilStream out, branch;
    GasOilMix mix;
    mix.AddInput(&a.s);
    mix.output = &out;
    GasOilSplit split;
    split.source = &source.s;
    split.AddOutput(&branch);
    for (int phase : {SubrPhase::Restore, SubrPhase::PreUpdt, SubrPhase::MeasMod, SubrPhase::Updt, SubrPhase::Save}) {
        mix.Calc(phase);
        split.Calc(phase);
    }
    EXPECT_EQ(out.Value(SI::Flow), -9999.0);
    EXPECT_EQ(branch.Value(SI::Flow), -9999.0);
    NetworkReInit = 1;
    mix.Calc(SubrPhase::Updt);
    split.Calc(SubrPhase::Updt);
    EXPECT_EQ(out.Value(SI::Flow), 10.0);
    EXPECT_EQ(out.Value(SI::Density), 800.0);
    EXPECT_EQ(branch.Value(SI::Flow), 10.0);

    // Unwired: said at init, nothing done.
    sys.SetN(2);
    GasOilMix lost;
    lost.SetBlockName("MixLost");
    lost.AddInput(&a.s);
    GasOilSplit stray;
    stray.SetBlockName("LOSTSPLIT");
    stray.AddOutput(&branch);
    for (int phase : {SubrPhase::Init, SubrPhase::Step}) {
        lost.Calc(phase);
        stray.Calc(phase);
    }
    EXPECT_EQ(dir.LogText(), "2: GasOilMix MixLost not appropriately connected (input/output)\n"
                             "2: GasOilSplit LOSTSPLIT not appropriately connected (input/output)\n");
    EXPECT_EQ(mix.Name(), "NONAME");
}
