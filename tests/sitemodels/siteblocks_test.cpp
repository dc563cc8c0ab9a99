// The lag pole, the validity test and the three small blocks: their step
// responses against closed forms, their first values after
// initialisation, save and restore, the start-up window, connection
// messages, delays outside the history, and their descriptors.
#include "siteblocks.h"

#include "engineharness.h"
#include "globals.h"
#include "subrmodl.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The floor pole: (r - 1) / (r + 1) with r = 120 times the single-precision
// 1/120 = 1.0000000521540642.
constexpr double Floor = 2.6077032e-8;

// Fixture for the tests that run blocks. Members are built in order of declaration and destroyed
// in reverse, so the scratch directory exists before the system and outlives it.
class Blocks : public ::testing::Test {
protected:
    // With a step of one minute the pole of a lag of T minutes is (2T - 1) / (2T + 1): 1/3 for T =
    // 1, 3/5 for T = 2, 19/21 for T = 10. The closed forms below rest on this.
    Blocks() { sys.root->Nsecs = 60.0f; }
    ScratchDir dir;
    BareSystem sys{"plant"};
};

} // namespace

// ---- LagPole ----

struct PoleCase {
    const char* name;
    float nsecs;
    double T;
    double pole;
};

class LagPoles : public Blocks, public ::testing::WithParamInterface<PoleCase> {};

TEST_P(LagPoles, AreTheBilinearPoleOfTheLagOrTheFloor)
{
    const PoleCase& c = GetParam();
    sys.root->Nsecs = c.nsecs;
    const double a = LagPole(c.T);
    // The tolerance is far below the floor of 2.6e-8, so a pole of exactly 0 would fail the floor
    // cases.
    EXPECT_NEAR(a, c.pole, 1e-14 + 1e-14 * std::fabs(c.pole));
    // The bare formula gives -1 for T = 0 and 0 for half a step. The floor keeps the pole strictly
    // positive in both cases.
    EXPECT_GT(a, 0.0);
}

// (2T - h) / (2T + h) with h = Nsecs / 60 minutes.
const PoleCase poleCases[] = {
    {"NoLagAtAMinute", 60, 0.0, Floor},
    {"HalfAStepIsTheFloor", 60, 0.5, Floor},
    {"NegativeIsTheFloor", 60, -3.0, Floor},
    {"NotANumberIsTheFloor", 60, std::numeric_limits<double>::quiet_NaN(), Floor},
    {"OneMinuteAtAMinute", 60, 1.0, 1.0 / 3.0},
    {"TenMinutesAtAMinute", 60, 10.0, 19.0 / 21.0},
    {"HalfAStepOfSixSeconds", 6, 0.05, Floor},
    {"TwoStepsOfSixSeconds", 6, 0.1, 1.0 / 3.0},
    {"AnHourAtTenSeconds", 10, 60.0, (120.0 - 1.0 / 6.0) / (120.0 + 1.0 / 6.0)},
    {"NoStepLengthIsTheFloor", 0, 5.0, Floor},
    {"InfiniteLagHolds", 60, std::numeric_limits<double>::infinity(), 1.0},
};

INSTANTIATE_TEST_SUITE_P(Table, LagPoles, ::testing::ValuesIn(poleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LagPole, IsTheFloorWithoutASystem)
{
    // With no current system there is no step length to read. A lag of 10, which gives 19/21 at 60
    // s steps, then falls to the floor as well.
    CurSystemScope none(nullptr);
    EXPECT_NEAR(LagPole(10.0), Floor, 1e-14);
    EXPECT_EQ(LagPoleFloor, LagPole(0.0));
}

// ---- Validity test ----

TEST(ValidityTest, CountsOnlyValuesThatRoundToOne)
{
    // The cases put the valid range at 0.5 < flag <= 1.5: a tie goes down, so 1.5 counts as 1 and
    // 0.5 as 0. The value 1e300 lies outside the range of any integer type, and NaN must come out
    // invalid.
    const struct {
        double flag;
        bool valid;
    } cases[] = {{0.6, true},   {1.0, true},  {1.4, true},   {1.5, true},  {0.5, false},
                 {0.0, false},  {1.6, false}, {2.0, false},  {-0.6, false}, {-1.0, false},
                 {1e300, false}, {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases)
        EXPECT_EQ(ValidityTest(c.flag), c.valid) << c.flag;
}

// ---- DELAYLAGMODEL ----

namespace {

// A delay-lag block or a property filter driven through its phases on one
// input and output.
template <class B>
struct Filter {
    // The block keeps pointers to this object's own in and out, so a Filter has to stay where it
    // was built; a copy's block would still point into the original.
    Filter(double lag, int delay)
    {
        b.Lag = lag;
        b.Delay = delay;
        b.input = &in;
        b.output = &out;
    }
    // Runs the step phase alone, so the caller must have run Init first. Restore and Save are left
    // to the tests that need them.
    double Step(double u)
    {
        in = u;
        b.Calc(SubrPhase::Step);
        return out;
    }
    B b;
    double in = 0.0;
    // Starts at a value that the tests do not expect, so a result of 0 after Init proves that the
    // block wrote its output.
    double out = -1.0;
};
using DelayLag = Filter<DELAYLAGMODEL>;
using PropFilter = Filter<PROPFILTER>;

} // namespace

TEST_F(Blocks, DelayLagFollowsTheClosedFormOfALaggedDeadTime)
{
    // A unit step at step 1 after a steady state at 0: with a = LagPole(Lag)
    // the output is 1 - a^(k - Delay) from step Delay + 1 on, 0 before.
    const struct {
        double lag;
        int delay;
        double a;
    } cases[] = {{0.0, 0, Floor}, {0.0, 8, Floor}, {1.0, 0, 1.0 / 3.0}, {1.0, 2, 1.0 / 3.0}, {10.0, 5, 19.0 / 21.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("Lag " + std::to_string(c.lag) + " Delay " + std::to_string(c.delay));
        DelayLag d(c.lag, c.delay);
        d.b.Calc(SubrPhase::Init);
        EXPECT_EQ(d.out, 0.0);
        for (int k = 1; k <= 40; ++k) {
            // For Lag 1 and Delay 2 this gives 0 at steps 1 and 2, then 1 - 1/3 = 2/3 at step 3
            // and 8/9 at step 4.
            const double expected = k > c.delay ? 1.0 - std::pow(c.a, k - c.delay) : 0.0;
            // At 1e-12 even the floor pole shows: with Lag 0 the first answer is 1 - 2.6e-8, not
            // 1. Forty steps also run past the longest usable delay.
            ASSERT_NEAR(d.Step(1.0), expected, 1e-12) << k;
        }
    }
}

TEST_F(Blocks, DelayLagStartsAtItsInputAndStaysThere)
{
    DelayLag d(3.0, 8);
    d.in = 42.5;
    d.b.Calc(SubrPhase::Init);
    EXPECT_EQ(d.b.connected, 1);
    EXPECT_EQ(d.out, 42.5);
    // Holding the value exactly depends on Init filling the whole history. With Delay 8 the first
    // steps read samples from before the first step.
    for (int k = 0; k < 35; ++k)
        ASSERT_EQ(d.Step(42.5), 42.5) << k;
    for (double h : d.b.H)
        EXPECT_EQ(h, 42.5);
}

TEST_F(Blocks, SaveAndRestoreGiveBackValueAndHistoryExactly)
{
    DelayLag d(2.0, 3);
    d.b.Calc(SubrPhase::Init | SubrPhase::Save); // 0x801: initialises, then saves
    for (int k = 1; k <= 12; ++k)
        d.Step(std::sin(k));
    d.b.Calc(SubrPhase::Save);
    double history[BlockHistory];
    std::memcpy(history, d.b.H, sizeof history);
    const double value = d.b.X;
    // Fifty steps push out all the saved samples, so a match after the restore cannot come from
    // leftovers.
    for (int k = 0; k < 50; ++k)
        d.Step(100.0 + k);
    d.b.Calc(SubrPhase::Restore);
    EXPECT_EQ(std::memcmp(d.b.H, history, sizeof history), 0);
    EXPECT_EQ(d.b.X, value);
    // The output is written at the next step, from the restored state.
    const double a = LagPole(2.0);
    // A step first shifts the new input into H[0], so the sample read at H[3] is the one saved as
    // history[2]. With a = 3/5 the result is 0.4 * history[2] + 0.6 * value; the input 7 is still
    // in the dead time.
    EXPECT_DOUBLE_EQ(d.Step(7.0), (1 - a) * history[2] + a * value);

    // Saved at initialisation: a restore goes back to the steady state.
    DelayLag e(1.0, 0);
    e.in = 5.0;
    e.b.Calc(SubrPhase::Init | SubrPhase::Save);
    e.Step(9.0);
    e.b.Calc(SubrPhase::Restore);
    EXPECT_EQ(e.b.X, 5.0);
    EXPECT_EQ(e.Step(5.0), 5.0);
}

TEST_F(Blocks, ANewBlendStartsTheDelayLagFromItsCurrentInput)
{
    int newBlend = 0;
    DelayLag d(5.0, 8);
    d.b.newBlend = &newBlend;
    d.b.Calc(SubrPhase::Init);
    // EXPECT_EQ binds X by reference, so the comparison uses its value after the step.
    EXPECT_EQ(d.Step(10.0), d.b.X);
    EXPECT_LT(d.out, 1.0) << "the step is still in the dead time";
    newBlend = 1;
    // The flag restarts the block from its input: the output jumps to 10 at once in spite of Delay
    // 8 and Lag 5.
    EXPECT_EQ(d.Step(10.0), 10.0);
    newBlend = 0;
    // With the flag cleared the output stays at 10, so the restart must have refilled the history
    // too; an old 0 in the dead time would pull it down.
    EXPECT_EQ(d.Step(10.0), 10.0);
}

TEST_F(Blocks, AnUnconnectedDelayLagLogsAtInitAndLeavesItsOutput)
{
    sys.SetN(17);
    DELAYLAGMODEL b;
    double out = 3.0;
    b.output = &out;
    // The input is still unbound. Before a name is set, the message falls back to the class name.
    b.Calc(SubrPhase::Init | SubrPhase::Save);
    b.SetBlockName("Dens_HeaderDyn");
    b.Calc(SubrPhase::Init);
    // Without Init in the phase word an unconnected delay-lag block stays silent, so the log holds
    // one line for each of the two Init calls.
    b.Calc(SubrPhase::Restore | SubrPhase::Step | SubrPhase::Save);
    EXPECT_EQ(b.connected, 0);
    EXPECT_EQ(out, 3.0);
    EXPECT_EQ(dir.LogText(), "17: Model DELAYLAGMODEL not appropriately connected (input/output)\n"
                             "17: Model Dens_HeaderDyn not appropriately connected (input/output)\n");
}

TEST_F(Blocks, DelaysBeyondTheHistoryAreClampedAndSaidOnce)
{
    sys.SetN(9);
    // The delay-lag block reads H[Delay]: 0..29.
    DelayLag d(0.0, 45);
    d.b.SetBlockName("Hdr");
    d.b.Calc(SubrPhase::Init);
    // A ramp shows the delay in use: at step 31 the output is 31 - 29 = 2. With Lag 0 it trails by
    // about 2.6e-8 of each change, hence the tolerance.
    for (int k = 1; k <= 31; ++k)
        ASSERT_NEAR(d.Step(k), k > 29 ? k - 29 : 0.0, 1e-6) << k;
    d.b.Delay = -3;
    // Delay 0 takes the new sample at once. The jump from 2 to 50 leaves 48 * 2.6e-8 = 1.25e-6
    // behind, more than the tolerance used for the ramp.
    EXPECT_NEAR(d.Step(50), 50, 1e-5);
    // A second step with the same bad delay must add no message; a new bad value is reported
    // again.
    d.Step(50);
    EXPECT_EQ(dir.LogText(), "9: Model Hdr Delay 45 outside 0..29, used as 29\n"
                             "9: Model Hdr Delay -3 outside 0..29, used as 0\n");

    // The single-input blocks read samples d and d + 1: 0..28.
    PropFilter f(0.0, 100);
    f.b.Calc(SubrPhase::Init);
    // The step number moves on after Init, so the prefix 9 in the expected message shows that it
    // was logged at Init.
    sys.SetN(10);
    for (int k = 1; k <= 30; ++k)
        ASSERT_NEAR(f.Step(k), k > 28 ? k - 28 : 0.0, 1e-6) << k;
    EXPECT_NE(dir.LogText().find("9: PropFilter PROPFILTER Delay 100 outside 0..28, used as 28\n"), std::string::npos);
}

// ---- SISOMODEL ----

namespace {

// Harness for the single-input block, which adds increments to its output cell instead of setting
// it. The tests therefore look at what each step adds.
struct Siso {
    explicit Siso(double gain, double lag = 0.0, int delay = 0)
    {
        b.Gain = gain;
        b.Lag = lag;
        b.Delay = delay;
        b.input = &in;
        b.output = &out;
    }
    // One step at step number n; returns what the step added.
    double Step(BareSystem& sys, int n, double u)
    {
        // The step number matters here: up to StartupSteps the block re-initialises instead of
        // stepping, so the tests of normal running start at 10 or later.
        sys.SetN(n);
        in = u;
        const double before = out;
        b.Calc(SubrPhase::Step);
        return out - before;
    }
    SISOMODEL b;
    double in = 0.0;
    double out = 0.0;
};

} // namespace

TEST_F(Blocks, SisoAddsGainTimesTheDelayedInputChange)
{
    // Lag 0: each step adds Gain (1 - floor) times the change, so the
    // output follows Gain times the input change one for one.
    Siso s(2.0);
    s.b.Calc(SubrPhase::Init);
    EXPECT_EQ(s.out, 0.0);
    // The changes are 1, 0, 3, -1.5 and 0, so with Gain 2 the steps add 2, 0, 6, -3 and 0, which
    // sum to 5.
    const double inputs[] = {1.0, 1.0, 4.0, 2.5, 2.5};
    double previous = 0.0;
    int n = 10;
    for (double u : inputs) {
        const double added = s.Step(sys, n++, u);
        EXPECT_NEAR(added, 2.0 * (u - previous), 1e-6);
        previous = u;
    }
    EXPECT_NEAR(s.out, 2.0 * 2.5, 1e-6);

    // Delay 2: a step at step k reaches the output at step k + 2.
    Siso d(1.0, 0.0, 2);
    d.b.Calc(SubrPhase::Init);
    // A braced list is evaluated from left to right, so the four steps run in the order of their
    // step numbers.
    const double added[] = {d.Step(sys, 20, 1.0), d.Step(sys, 21, 1.0), d.Step(sys, 22, 1.0), d.Step(sys, 23, 1.0)};
    EXPECT_EQ(added[0], 0.0);
    EXPECT_EQ(added[1], 0.0);
    EXPECT_NEAR(added[2], 1.0, 1e-6);
    EXPECT_NEAR(added[3], 0.0, 1e-6);
}

TEST_F(Blocks, SisoWithALagAddsTheFilteredIncrement)
{
    // One unit step, Lag 1 min at a step of a minute (a = 1/3): the
    // increments are G (2/3) (1/3)^(k-1), so the output is G (1 - (1/3)^k).
    Siso s(3.0, 1.0);
    s.out = 100.0; // another contribution in the same cell stays
    s.b.Calc(SubrPhase::Init);
    for (int k = 1; k <= 10; ++k) {
        s.Step(sys, 10 + k, 1.0);
        // Step 1 adds 3 * 2/3 = 2 and step 2 adds 2/3, giving 102 and then 102.667 = 100 + 3 *
        // 8/9.
        ASSERT_NEAR(s.out, 100.0 + 3.0 * (1.0 - std::pow(1.0 / 3.0, k)), 1e-12) << k;
    }
}

TEST_F(Blocks, SisoIgnoresChangesAcrossInvalidSamples)
{
    double valid = 0.0;
    Siso s(1.0);
    s.b.valid = &valid;
    s.b.Calc(SubrPhase::Init);
    EXPECT_EQ(s.Step(sys, 10, 5.0), 0.0) << "invalid input";
    valid = 0.6;
    // A change counts when both of its samples are valid. The one from 5 to 7 starts at an invalid
    // sample and is dropped for good, not caught up later.
    EXPECT_EQ(s.Step(sys, 11, 7.0), 0.0) << "the step from an invalid sample";
    EXPECT_NEAR(s.Step(sys, 12, 8.0), 1.0, 1e-6) << "both valid";
    valid = 1.6;
    // The new change is dropped, but the filter still gives out the floor's share of the last
    // increment, about 2.6e-8, so the sum is not exactly 0.
    EXPECT_NEAR(s.Step(sys, 13, 9.0), 0.0, 1e-7) << "the step into an invalid sample (what is left of the last)";
}

TEST_F(Blocks, TheStartUpWindowReinitialisesAndStepsNothing)
{
    Siso s(1.0);
    s.b.Calc(SubrPhase::Init);
    for (int n = 1; n <= StartupSteps; ++n)
        EXPECT_EQ(s.Step(sys, n, 10.0 * n), 0.0) << n;
    // The oldest sample also holds 50, so the whole history was refilled. Step 6 then sees a
    // change of 60 - 50 = 10 and nothing from the window.
    EXPECT_EQ(s.b.H[29], 50.0) << "re-initialised from the input at step 5";
    EXPECT_NEAR(s.Step(sys, 6, 60.0), 10.0, 1e-6);

    PropFilter f(10.0, 0);
    f.b.Calc(SubrPhase::Init);
    for (int n = 1; n <= StartupSteps; ++n) {
        sys.SetN(n);
        // A lag of 10 minutes would hold the output back; inside the window it equals the input
        // exactly.
        EXPECT_EQ(f.Step(3.0 * n), 3.0 * n) << n;
    }
}

TEST_F(Blocks, UnboundCellsAreLoggedUntilTheWindowEnds)
{
    SISOMODEL s;
    s.SetBlockName("Siso");
    double in = 1.0;
    s.input = &in;
    PROPFILTER f;
    f.SetBlockName("Filt");
    // The filter lacks its input and writes to the cell that the other block reads, so an
    // unchanged value shows that neither block wrote anything.
    f.output = &in;
    for (int n = 3; n <= 8; ++n) {
        sys.SetN(n);
        // Init runs at step 3 only. Steps 4 and 5 still log because the window re-initialises the
        // blocks, and steps 6 to 8 are silent.
        const int phase = n == 3 ? SubrPhase::Init : SubrPhase::Restore | SubrPhase::Step | SubrPhase::Save;
        s.Calc(phase);
        f.Calc(phase);
    }
    EXPECT_EQ(in, 1.0);
    std::string expected;
    for (int n = 3; n <= 5; ++n)
        expected += std::to_string(n) + ": Model Siso not appropriately connected (input/output)\n" +
                    std::to_string(n) + ": PropFilter Filt not appropriately connected (input/output)\n";
    EXPECT_EQ(dir.LogText(), expected);
}

// ---- PROPFILTER ----

TEST_F(Blocks, PropFilterCopiesOrLagsItsDelayedInput)
{
    PropFilter copy(0.0, 0);
    copy.in = 4.0;
    copy.b.Calc(SubrPhase::Init);
    EXPECT_EQ(copy.out, 4.0);
    for (int k = 1; k <= 5; ++k) {
        sys.SetN(10 + k);
        EXPECT_NEAR(copy.Step(k * k), k * k, 1e-6);
    }

    // Lag 1 min, Delay 1: y_k = 1 - (1/3)^(k-1) for a unit step at step 1.
    PropFilter lag(1.0, 1);
    lag.b.Calc(SubrPhase::Init);
    for (int k = 1; k <= 10; ++k) {
        sys.SetN(20 + k);
        ASSERT_NEAR(lag.Step(1.0), 1.0 - std::pow(1.0 / 3.0, k - 1), 1e-12) << k;
    }

    // The network's re-initialisation on the update phase.
    lag.in = 9.0;
    // The update phase alone does not take over the input; the block also needs the global flag
    // set below.
    lag.b.Calc(SubrPhase::Updt);
    EXPECT_NE(lag.out, 9.0);
    NetworkReInit = 1;
    lag.b.Calc(SubrPhase::Updt);
    // The flag is global, so it is cleared before the checks to keep it from reaching later tests.
    NetworkReInit = 0;
    EXPECT_EQ(lag.out, 9.0);
    EXPECT_EQ(lag.b.X, 9.0);
}

// ---- All blocks ----

TEST_F(Blocks, RestoreUndoesEveryStepSinceTheSave)
{
    struct Driven {
        const char* name;
        std::shared_ptr<SiteBlock> block;
        // Flattens the state that a restore must give back into one vector, so blocks with
        // different members can be compared alike.
        std::function<std::vector<double>()> state;
    };
    double in = 1.0, out = 0.0;
    const auto make = [&in, &out](auto block, double lag, int delay) {
        block->Lag = lag;
        block->Delay = delay;
        block->input = &in;
        block->output = &out;
        return block;
    };
    auto siso = make(std::make_shared<SISOMODEL>(), 3, 2);
    siso->Gain = 2;
    auto filt = make(std::make_shared<PROPFILTER>(), 2, 3);
    auto dl = make(std::make_shared<DELAYLAGMODEL>(), 4, 1);
    const Driven blocks[] = {
        {"SISOMODEL", siso,
         [siso] {
             std::vector<double> v(siso->H, siso->H + BlockHistory);
             // This block carries a second history, L, which must come back together with H and X.
             v.insert(v.end(), siso->L, siso->L + BlockHistory);
             v.push_back(siso->X);
             return v;
         }},
        {"PROPFILTER", filt,
         [filt] {
             std::vector<double> v(filt->H, filt->H + BlockHistory);
             v.push_back(filt->X);
             return v;
         }},
        {"DELAYLAGMODEL", dl,
         [dl] {
             std::vector<double> v(dl->H, dl->H + BlockHistory);
             v.push_back(dl->X);
             return v;
         }},
    };
    for (const Driven& d : blocks) {
        SCOPED_TRACE(d.name);
        sys.SetN(1);
        in = 1.0;
        d.block->Calc(SubrPhase::Init);
        // Stepping starts at 6, just past the start-up window; within it the single-input blocks
        // would re-initialise and build up no history.
        for (int n = 6; n <= 20; ++n) {
            sys.SetN(n);
            in = std::cos(n);
            d.block->Calc(SubrPhase::Step);
        }
        d.block->Calc(SubrPhase::Save);
        const std::vector<double> saved = d.state();
        for (int n = 21; n <= 60; ++n) {
            sys.SetN(n);
            in = 3.0 * n;
            d.block->Calc(SubrPhase::Step);
        }
        // Guards the test itself: if the later steps had not changed the state, the check after
        // the restore would prove nothing.
        ASSERT_NE(d.state(), saved);
        d.block->Calc(SubrPhase::Restore);
        EXPECT_EQ(d.state(), saved);
    }
}

TEST(SiteBlocks, PublishTheirDescriptorsAndValuesByName)
{
    const struct {
        std::shared_ptr<DelayLagBlock> block;
        std::vector<std::string> keys;
        std::string title;
    } cases[] = {
        {std::make_shared<DELAYLAGMODEL>(), {"Lag", "Delay"}, "DELAYLAGMODEL"},
        {std::make_shared<SISOMODEL>(), {"Gain", "Lag", "Delay"}, "SISOMODEL"},
        {std::make_shared<PROPFILTER>(), {"Lag", "Delay"}, "PROPFILTER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.block->Title().toStdString(), c.title);
        const QList<ModelParam*> params = c.block->Params();
        // Stops the test on a wrong count, since the loop below uses the same index for the keys.
        ASSERT_EQ(params.size(), int(c.keys.size()));
        for (int i = 0; i < params.size(); ++i) {
            const ModelParam* p = params[i];
            const std::string key = c.keys[size_t(i)];
            ASSERT_EQ(p->name.toStdString(), key);
            EXPECT_EQ(p->editLevels, 12);
            // Labels are padded with spaces to a common width of 21, the length of "Model Delay
            // [samples]".
            EXPECT_EQ(p->label.size(), 21) << key;
            if (key == "Gain") {
                EXPECT_EQ(p->label, "Model Gain           ");
                EXPECT_TRUE(p->description.isEmpty());
                // The largest finite double, so the gain has no practical upper limit.
                EXPECT_EQ(static_cast<const RealParam*>(p)->maximum, 1.7976931348623157e308);
            } else if (key == "Lag") {
                EXPECT_EQ(p->kind, ModelParam::RealKind);
                EXPECT_EQ(p->label, "Model Lag [mins]     ");
                EXPECT_EQ(p->description, "Tidskonstant i minutt");
                EXPECT_EQ(static_cast<const RealParam*>(p)->minimum, 0.0);
                EXPECT_EQ(static_cast<const RealParam*>(p)->maximum, 1000.0);
            } else {
                EXPECT_EQ(p->kind, ModelParam::IntKind);
                EXPECT_EQ(p->label, "Model Delay [samples]");
                EXPECT_EQ(p->description, "Tidsforsinkelse i antall samples");
                EXPECT_EQ(static_cast<const IntParam*>(p)->minimum, 0);
                EXPECT_EQ(static_cast<const IntParam*>(p)->maximum, 28);
            }
        }
        c.block->Lag = 2.5;
        c.block->Delay = 7;
        bool ok = false;
        EXPECT_EQ(c.block->GetDouble("Lag", &ok), 2.5);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.block->GetInt("Delay", &ok), 7);
        EXPECT_TRUE(ok);
        // Names must match exactly, including case and spaces, and X is a member but not a
        // published parameter. A miss returns 0 and clears ok, which was true from the lookup
        // before.
        for (const char* other : {"lag", "Delay ", "X"}) {
            EXPECT_EQ(c.block->GetDouble(other, &ok), 0.0);
            EXPECT_FALSE(ok);
            EXPECT_EQ(c.block->GetInt(other, &ok), 0);
            EXPECT_FALSE(ok);
        }
        // Lag names a parameter, not a block, so the search for a block finds nothing.
        EXPECT_EQ(c.block->FindBlock("Lag"), nullptr);
    }
    SISOMODEL s;
    s.Gain = -1.25;
    bool ok = false;
    EXPECT_EQ(s.GetDouble("Gain", &ok), -1.25);
    EXPECT_TRUE(ok);
    DELAYLAGMODEL d;
    // Defaults differ by class: the delay-lag block starts with 8 samples of delay, the
    // single-input block with none.
    EXPECT_EQ(d.Delay, 8);
    EXPECT_EQ(d.Lag, 0.0);
    EXPECT_EQ(s.Delay, 0);
    // Until a model binds a flag, valid points at a cell holding 1, so the input counts as valid.
    EXPECT_EQ(*s.valid, 1.0);
}
