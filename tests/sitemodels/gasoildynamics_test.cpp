// The property dynamics, the stream dynamics and the drum on streams bound
// to local cells: increments only across valid samples, delays and poles
// per quantity, the flow pair against the property pair, the one-time
// output reset, the copy at step 6, the drum's level balance and its
// balance-flow estimate, save and restore, connection messages and the
// descriptors.
#include "gasoildynamics.h"

#include "appl.h"
#include "engineharness.h"
#include "subrmodl.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using SI = StreamIndex;

// The floor pole (a lag of at most half a step).
constexpr double Floor = 2.6077032e-8;

// Steps last 60 seconds, so a lag of T minutes gives the pole (2T - 1) / (2T + 1) that the
// expected values use: 1/3 for 1 minute, 19/21 for 10 and 29/31 for 15.
class Dynamics : public ::testing::Test {
protected:
    Dynamics() { sys.root->Nsecs = 60.0f; }
    // NetworkReInit is global, so a test that sets it would otherwise change the estimate
    // filtering in the tests after it.
    ~Dynamics() override { NetworkReInit = 0; }

    // Gives every quantity of a stream a value of its own.
    static void Fill(GasOilStream& s, double base)
    {
        // The value tells which quantity it belongs to, so a mix-up of cells shows; with base 100,
        // Rec95 at index 6 starts at 106.
        for (unsigned i = 0; i < SI::Count; ++i)
            *s.Cell(i) = base + i;
    }

    ScratchDir dir;
    BareSystem sys{"plant"};
};

} // namespace

// ---- GasOilPropDyn ----

TEST_F(Dynamics, PropDynAddsGainTimesAValidRiseOfItsDriver)
{
    double driver = 300.0, ok = 1.0;
    GasOilStream out;
    Fill(out, 100.0);
    GasOilPropDyn p;
    p.input = &driver;
    p.valid = &ok;
    p.output = &out;
    p.Gain[SI::Rec95] = 0.05;
    sys.SetN(9);
    p.Calc(SubrPhase::Init);
    EXPECT_EQ(p.connected, 1);
    p.Calc(SubrPhase::Step);
    EXPECT_EQ(out.Value(SI::Rec95), 106.0);

    // The driver rises by 10, which the gain of 0.05 turns into 0.5. Even without a lag the floor
    // pole applies, so a fraction of about 2.6e-8 is held back and follows at the next step.
    driver = 310.0;
    sys.SetN(10);
    p.Calc(SubrPhase::Step);
    const double first = 0.5 * (1.0 - Floor);
    EXPECT_NEAR(out.Value(SI::Rec95), 106.0 + first, 1e-12);
    sys.SetN(11);
    p.Calc(SubrPhase::Step);
    EXPECT_NEAR(out.Value(SI::Rec95) - 106.0 - first, Floor * first, 1e-15) << "the decaying remainder a X";
    for (unsigned i = 0; i < SI::Count; ++i) {
        if (i != SI::Rec95) {
            EXPECT_EQ(out.Value(i), 100.0 + i) << i;
        }
    }

    // Not valid, or valid only from this sample on: nothing is added.
    ok = 0.0;
    // Steps 12 and 13 are not valid, and step 14 has no valid sample before it, so none of the
    // three rises of 10 may count. X is cleared at each step because its decaying remainder would
    // break the exact comparison.
    const double before = out.Value(SI::Rec95);
    for (int n = 12; n <= 14; ++n) {
        driver += 10.0;
        if (n == 14)
            ok = 1.0;
        sys.SetN(n);
        p.X[SI::Rec95] = 0.0;
        p.Calc(SubrPhase::Step);
        EXPECT_EQ(out.Value(SI::Rec95), before) << n;
    }
}

TEST_F(Dynamics, PropDynDelaysAndLagsEachQuantityOnItsOwn)
{
    // Flow: gain 2, lag 1 min (a = 1/3), delay 2. A unit step at step 10
    // gives 2 (1 - (1/3)^m) at step 11 + m; the density (gain -1, no lag,
    // no delay) moves at once.
    double driver = 0.0;
    GasOilStream out;
    Fill(out, 0.0);
    GasOilPropDyn p;
    p.input = &driver;
    p.output = &out;
    p.Gain[SI::Flow] = 2.0;
    p.Lag[SI::Flow] = 1.0;
    p.Delay[SI::Flow] = 2;
    p.Gain[SI::Density] = -1.0;
    sys.SetN(1);
    p.Calc(SubrPhase::Init);
    for (int n = 6; n <= 20; ++n) {
        sys.SetN(n);
        driver = n >= 10 ? 1.0 : 0.0;
        p.Calc(SubrPhase::Step);
        // The driver moves at step 10 and the delay of 2 holds the flow still up to step 11. Step
        // 12 has m = 1 and gives 2 * (1 - 1/3) = 1.3333, step 13 gives 2 * (1 - 1/9) = 1.7778.
        const int m = n - 11;
        EXPECT_NEAR(out.Value(SI::Flow), m > 0 ? 2.0 * (1.0 - std::pow(1.0 / 3.0, m)) : 0.0, 1e-12) << n;
        EXPECT_NEAR(out.Value(SI::Density), n >= 10 ? 4.0 - 1.0 : 4.0, 1e-7) << n;
    }
}

TEST_F(Dynamics, PropDynRestoresItsSavedStateAndClampsDelaysInPlace)
{
    double driver = 1.0;
    GasOilStream out;
    Fill(out, 0.0);
    GasOilPropDyn p;
    p.SetBlockName("KERO_FRN95MV");
    p.input = &driver;
    p.output = &out;
    p.Gain[SI::Rec90] = 1.0;
    p.Lag[SI::Rec90] = 3.0;
    // Rec50 has no gain, yet its delay is still held to the range 0 to 28. The message carries
    // step 7 and comes once, so the limit is applied in a step, and the stored 28 raises no
    // further message.
    p.Delay[SI::Rec50] = 40;
    sys.SetN(1);
    p.Calc(SubrPhase::Init | SubrPhase::Save);
    sys.SetN(7);
    driver = 2.0;
    p.Calc(SubrPhase::Step | SubrPhase::Save);
    const double savedX = p.X[SI::Rec90];
    EXPECT_GT(savedX, 0.0);
    driver = 9.0;
    sys.SetN(8);
    // This step runs on a driver of 9 and is not saved, so Restore has to bring back both the
    // filter state and the driver sample 2 in H[0], as they were after step 7.
    p.Calc(SubrPhase::Step);
    p.Calc(SubrPhase::Restore);
    EXPECT_EQ(p.X[SI::Rec90], savedX);
    EXPECT_EQ(p.H[0], 2.0);
    EXPECT_EQ(p.Delay[SI::Rec50], 28);
    EXPECT_EQ(dir.LogText(), "7: Model KERO_FRN95MV Rec50_Delay 40 outside 0..28, set to 28\n");
}

// ---- StreamDynamics ----

TEST_F(Dynamics, StreamDynamicsDelaysFlowAndRatioAndLagsTheProperties)
{
    GasOilStream in, out;
    Fill(in, 10.0);
    StreamDynamics d;
    d.input = &in;
    d.output = &out;
    d.FlowDelay = 3;
    d.FlowLag = 0.0;
    d.PropLag = 10.0; // a = 19/21 at steps of a minute
    sys.SetN(1);
    d.Calc(SubrPhase::Init);
    for (unsigned i = 0; i < SI::Count; ++i)
        EXPECT_EQ(out.Value(i), in.Value(i)) << i;

    // Steps of +5 in every quantity at step 10.
    for (int n = 6; n <= 30; ++n) {
        sys.SetN(n);
        if (n == 10)
            for (unsigned i = 0; i < SI::Count; ++i)
                in.AddTo(i, 5.0);
        d.Calc(SubrPhase::Step);
        const double delayed = n >= 13 ? 5.0 : 0.0;
        EXPECT_NEAR(out.Value(SI::Flow), 10.0 + delayed, 1e-6) << n;
        EXPECT_NEAR(out.Value(SI::GOratio), 23.0 + delayed, 1e-6) << n;
        // The exponent is 1 already at step 10, so the lagged rise is 5 * 2/21 = 0.476 there and
        // 0.907 at step 11.
        const double lagged = n >= 10 ? 5.0 * (1.0 - std::pow(19.0 / 21.0, n - 9)) : 0.0;
        EXPECT_NEAR(out.Value(SI::Density), 14.0 + lagged, 1e-12) << n;
        EXPECT_NEAR(out.Value(SI::Rec50), 20.0 + lagged, 1e-12) << n;
    }
    // The line-up passes through in the same step, without the flow's delay of 3 or the
    // properties' lag.
    in.SetLineUp(0.0);
    sys.SetN(31);
    d.Calc(SubrPhase::Step);
    EXPECT_EQ(out.LineUp(), 0.0);
}

TEST_F(Dynamics, StreamDynamicsCopiesAtStepSixAndOnceAfterAnOutputReset)
{
    GasOilStream in, out;
    Fill(in, 10.0);
    StreamDynamics d;
    d.input = &in;
    d.output = &out;
    d.PropLag = 30.0;
    for (int n = 1; n <= 5; ++n) {
        sys.SetN(n);
        d.Calc(n == 1 ? SubrPhase::Init : SubrPhase::Step);
    }
    // Spoils every output, so that equality at step 6 needs a real copy of the input. With a lag
    // of 30 minutes the pole is 59/61, and filtering would close just 2/61 of a gap in one step.
    Fill(out, -1.0);
    sys.SetN(6);
    d.Calc(SubrPhase::Step);
    EXPECT_EQ(out.Value(SI::Density), in.Value(SI::Density)) << "step 6 starts from the input";

    // A later jump of the input is lagged, until OutputReset= 1.
    *in.Cell(SI::Density) = 50.0;
    sys.SetN(7);
    d.Calc(SubrPhase::Step | SubrPhase::Save);
    EXPECT_LT(out.Value(SI::Density), 20.0);
    // The step obeys OutputReset but leaves it at 1, and the Save phase clears it. Passes that run
    // without Save therefore keep the request pending.
    d.OutputReset = 1;
    sys.SetN(8);
    d.Calc(SubrPhase::Step);
    EXPECT_EQ(out.Value(SI::Density), 50.0);
    EXPECT_EQ(d.H[SI::Density][BlockHistory - 1], 50.0) << "the history is cleared";
    EXPECT_EQ(d.OutputReset, 1);
    d.Calc(SubrPhase::Save);
    EXPECT_EQ(d.OutputReset, 0);
    bool ok = false;
    EXPECT_EQ(d.GetInt("OutputReset", &ok), 0);
    EXPECT_TRUE(ok);
    *in.Cell(SI::Density) = 60.0;
    sys.SetN(9);
    d.Calc(SubrPhase::Step);
    EXPECT_LT(out.Value(SI::Density), 60.0) << "once only";
}

// ---- Drum ----

namespace {

// The block holds the addresses of the rig's own members, so a rig must not be copied or moved.
// The inlet brings 10 more than the outlet takes, so the level climbs from 40.
struct DrumRig {
    DrumRig()
    {
        *in.Cell(SI::Flow) = 100.0;
        *out.Cell(SI::Flow) = 90.0;
        d.input = &in;
        d.output = &out;
        d.level = &level;
    }
    GasOilStream in, out;
    double level = 40.0;
    Drum d;
};

} // namespace

TEST_F(Dynamics, DrumLevelIntegratesTheFlowsPerStep)
{
    // The rise per step is the net flow times the seconds times the percent per m3, over 3600: 10
    // * 60 * (100 / 30) / 3600 = 0.5556 %. A volume of 0 counts like 1 m3, which gives 16.667 % a
    // step and avoids a division by zero.
    const struct {
        double volume, rise;
    } cases[] = {{30.0, 10.0 * 60.0 * (100.0 / 30.0) / 3600.0}, {0.0, 10.0 * 60.0 * 100.0 / 3600.0}};
    for (const auto& c : cases) {
        DrumRig r;
        r.d.ActiveVolume = c.volume;
        sys.SetN(1);
        r.d.Calc(SubrPhase::Init);
        for (int n = 6; n <= 8; ++n) {
            sys.SetN(n);
            r.d.Calc(SubrPhase::Step);
        }
        EXPECT_NEAR(r.level, 40.0 + 3.0 * c.rise, 1e-12) << c.volume;
        EXPECT_EQ(r.out.Value(SI::Flow), 90.0) << "the outlet's flow is never written";
    }
    EXPECT_NEAR(10.0 * 60.0 * (100.0 / 30.0) / 3600.0, 0.5556, 1e-4);
}

TEST_F(Dynamics, DrumEstimatesTheBalanceFlowFromTheMeasuredLevel)
{
    DrumRig r;
    *r.out.Cell(SI::Flow) = 100.0;
    sys.SetN(20);
    r.d.Calc(SubrPhase::Init);
    // The two streams are equal, so the rise from 50 to 51 between the measurements must come from
    // a balance flow. The 47 set before Updt plays a differing model level, which enters neither
    // the estimate nor the resulting level.
    r.level = 50.0;
    r.d.Calc(SubrPhase::MeasMod);
    r.level = 51.0;
    r.d.Calc(SubrPhase::MeasMod);
    r.level = 47.0;
    r.d.Calc(SubrPhase::Updt);
    // e = 1 % x 3600 / (60 s x 100/30) = 18 m3/h; EstLag 15 min: pole 29/31.
    EXPECT_EQ(r.level, 51.0) << "the update takes the measured level";
    EXPECT_NEAR(r.d.estimate, 18.0 * 2.0 / 31.0, 1e-12);
    EXPECT_NEAR(r.d.estimate, 1.16, 0.005);
    // The estimate fills the level balance at the next step.
    sys.SetN(21);
    r.d.Calc(SubrPhase::Step | SubrPhase::Save);
    EXPECT_NEAR(r.level, 51.0 + r.d.estimate * 60.0 * (100.0 / 30.0) / 3600.0, 1e-12);
    EXPECT_EQ(r.d.AddedInFlow, r.d.estimate);

    // A global re-initialisation takes e at once.
    DrumRig g;
    *g.out.Cell(SI::Flow) = 100.0;
    g.d.Calc(SubrPhase::Init);
    g.d.Calc(SubrPhase::MeasMod);
    g.level = 41.0;
    g.d.Calc(SubrPhase::MeasMod);
    // With the flag set the filter is passed over, so the estimate is the full 18 and not 1.16.
    NetworkReInit = 1;
    g.d.Calc(SubrPhase::Updt);
    EXPECT_NEAR(g.d.estimate, 18.0, 1e-12);
}

TEST_F(Dynamics, DrumCarriesLevelAndEstimateThroughSaveAndRestore)
{
    DrumRig r;
    sys.SetN(30);
    r.d.Calc(SubrPhase::Init | SubrPhase::Save);
    // The estimate counts as inflow, so the level saved below includes a rise of (10 + 4) * 60 *
    // (100 / 30) / 3600 = 0.7778 % on top of 40.
    r.d.estimate = 4.0;
    r.d.Calc(SubrPhase::Step | SubrPhase::Save);
    const double saved = r.level;
    r.d.Calc(SubrPhase::Step);
    r.d.estimate = 9.0;
    r.d.Calc(SubrPhase::Restore);
    EXPECT_EQ(r.level, saved);
    EXPECT_EQ(r.d.estimate, 4.0);
    // A re-initialisation keeps the estimate but clears its saved copy.
    r.d.Calc(SubrPhase::Init);
    EXPECT_EQ(r.d.estimate, 4.0);
    // A Restore that follows Init with no Save in between loses the estimate, so the order Init,
    // Save, Restore is needed to keep it.
    r.d.Calc(SubrPhase::Restore);
    EXPECT_EQ(r.d.estimate, 0.0);
}

TEST_F(Dynamics, DrumOutletPropertiesFollowTheInletThroughItsLag)
{
    DrumRig r;
    Fill(r.in, 10.0);
    *r.out.Cell(SI::Flow) = 3.0;
    r.d.PropLag = 1.0; // a = 1/3
    r.d.PropDelay = 1;
    sys.SetN(1);
    r.d.Calc(SubrPhase::Init);
    EXPECT_EQ(r.out.Value(SI::Sulphur), 12.0);
    EXPECT_EQ(r.out.Value(SI::Flow), 3.0);
    for (int n = 6; n <= 12; ++n) {
        sys.SetN(n);
        if (n == 8)
            *r.in.Cell(SI::Sulphur) = 22.0;
        r.d.Calc(SubrPhase::Step);
        // The inlet changes at step 8 and the delay of 1 moves the response to step 9, where the
        // lag gives 22 - 10/3 = 18.667; step 10 gives 22 - 10/9 = 20.889.
        EXPECT_NEAR(r.out.Value(SI::Sulphur), n >= 9 ? 22.0 - 10.0 * std::pow(1.0 / 3.0, n - 8) : 12.0, 1e-12)
            << n;
    }
}

// ---- All three ----

TEST_F(Dynamics, UnboundBlocksLogAtEveryReinitialisationAndTouchNothing)
{
    sys.SetN(4);
    GasOilStream s;
    Fill(s, 1.0);
    double x = 0.0;
    GasOilPropDyn p;
    p.SetBlockName("P");
    p.input = &x;
    StreamDynamics d;
    d.SetBlockName("D");
    d.output = &s;
    Drum drum;
    drum.SetBlockName("Drum1");
    drum.input = &s;
    drum.output = &s;
    // Each block lacks a different connection: the first its output, the second its input and the
    // drum its level alone. An unconnected block logs on both calls although just the first
    // carries Init, hence each line twice below.
    for (SiteBlock* b : std::vector<SiteBlock*>{&p, &d, &drum}) {
        b->Calc(SubrPhase::Init);
        b->Calc(SubrPhase::Step | SubrPhase::MeasMod | SubrPhase::Updt | SubrPhase::Save);
        EXPECT_EQ(b->connected, 0);
    }
    EXPECT_EQ(s.Value(SI::Density), 5.0);
    EXPECT_EQ(drum.measLevel, 50.0);
    const std::string lines[] = {"4: Model P not appropriately connected (input/output)\n",
                                 "4: StreamDynamics D not appropriately connected (input/output)\n",
                                 "4: Drum Drum1 not appropriately connected (input/output/drumlevel)\n"};
    EXPECT_EQ(dir.LogText(), lines[0] + lines[0] + lines[1] + lines[1] + lines[2] + lines[2]);
}

TEST(GasOilDynamicsParams, DescriptorsAndValuesByName)
{
    GasOilPropDyn p;
    const QList<ModelParam*> params = p.Params();
    // Three groups of one heading and 13 quantities make 42, so group g starts at g * 14. GOratio
    // is the quantity without parameters.
    ASSERT_EQ(params.size(), 42);
    // The stems form the parameter names and the names array forms the labels. They differ for
    // some quantities, such as Cloud and CloudPnt, so both arrays must keep the same order.
    const char* stems[] = {"Flow",  "Rec95", "Rec90", "Rec85", "Rec80", "Rec50", "Cloud",
                           "Dens",  "Flash", "IBP",   "KV40",  "Sulph", "Arom"};
    const char* names[] = {"Flow",  "Rec95",    "Rec90", "Rec85", "Rec80",   "Rec50",    "CloudPnt",
                           "Density", "FlashPnt", "IBP", "KV40", "Sulphur", "Aromatics"};
    const struct {
        const char* heading;
        const char* suffix;
        const char* word;
        int kind;
    } groups[] = {{"Gains", "_Gain", "Gain ", ModelParam::RealKind},
                  {"Lags", "_Lag", "Lag ", ModelParam::RealKind},
                  {"Delays", "_Delay", "Delay ", ModelParam::IntKind}};
    for (int g = 0; g < 3; ++g) {
        const ModelParam* h = params[g * 14];
        EXPECT_EQ(h->name, "g1-unused");
        EXPECT_EQ(h->label, groups[g].heading);
        EXPECT_EQ(h->kind, ModelParam::ColumnKind);
        for (int k = 0; k < 13; ++k) {
            const ModelParam* d = params[g * 14 + 1 + k];
            EXPECT_EQ(d->name, QString(stems[k]) + groups[g].suffix);
            EXPECT_EQ(d->label, QString(groups[g].word) + names[k]);
            EXPECT_EQ(d->kind, groups[g].kind);
        }
    }
    p.Gain[SI::CloudPnt] = 0.3;
    p.Lag[SI::Aromatics] = 4.0;
    p.Delay[SI::KV40] = 6;
    bool ok = false;
    EXPECT_EQ(p.GetDouble("Cloud_Gain", &ok), 0.3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.GetDouble("Arom_Lag", &ok), 4.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.GetInt("KV40_Delay", &ok), 6);
    EXPECT_TRUE(ok);
    // A name must match in full: the label's spelling, a quantity without parameters and a
    // trailing blank each give 0 with ok false.
    for (const char* other : {"CloudPnt_Gain", "GOratio_Gain", "KV40_Delay "}) {
        EXPECT_EQ(p.GetDouble(other, &ok), 0.0);
        EXPECT_FALSE(ok) << other;
    }
    EXPECT_EQ(p.GetDouble("KV40_Delay", &ok), 0.0);
    EXPECT_FALSE(ok);

    StreamDynamics d;
    Drum drum;
    const struct {
        SiteBlock* block;
        std::vector<std::pair<const char*, const char*>> params;
    } blocks[] = {
        {&d,
         {{"FlowLag", "Flow time constant [min]"},
          {"FlowDelay", "Flow time delay [samples]"},
          {"PropLag", "Properties time constant [min]"},
          {"PropDelay", "Properties time delay [samples]"},
          {"OutputReset", "1/0, 1 will reset output to input values and remove history"}}},
        {&drum,
         {{"EstLag", "Balance flow estimate filter time constant [min]"},
          {"ActiveVolume", "Drum volume between 0 and 100% level [m3]"},
          {"AddedInFlow", "Estimated balance flow [m3/h]"},
          {"PropLag", "Properties time constant [min]"},
          {"PropDelay", "Properties time delay [samples]"},
          {"OutputReset", "1/0, 1 will reset output to input values and remove history"}}},
    };
    for (const auto& b : blocks) {
        EXPECT_EQ(b.block->Title(), "NONAME");
        const QList<ModelParam*> list = b.block->Params();
        ASSERT_EQ(list.size(), int(b.params.size()));
        for (int k = 0; k < list.size(); ++k) {
            EXPECT_EQ(list[k]->name, b.params[size_t(k)].first);
            EXPECT_EQ(list[k]->label, b.params[size_t(k)].second);
            // The getter that answers decides the expected kind, so a descriptor whose kind
            // disagrees with the type of its member fails here.
            b.block->GetDouble(list[k]->name, &ok);
            const bool isReal = ok;
            b.block->GetInt(list[k]->name, &ok);
            EXPECT_NE(isReal, ok) << list[k]->name.toStdString() << ": answered by exactly one getter";
            EXPECT_EQ(list[k]->kind, isReal ? ModelParam::RealKind : ModelParam::IntKind);
        }
    }
    EXPECT_EQ(d.PropLag, 10.0);
    EXPECT_EQ(drum.GetDouble("ActiveVolume", &ok), 30.0);
    EXPECT_EQ(drum.GetDouble("EstLag", &ok), 15.0);
    EXPECT_EQ(drum.savedLevel, 50.0);
}
