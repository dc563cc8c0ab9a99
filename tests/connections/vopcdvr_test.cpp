// The disturbance link and the estimate written every step, through whole
// engine steps on the simulated server.
#include "opcfixture.h"

#include "dvr.h"
#include "globals.h"
#include "tvr.h"
#include "vopclinks.h"
#include "vopcsite.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The first loop sets ALLOW, the switch item and the mode, runs one whole engine step and compares
// the mode that results. The second loop feeds an estimate and looks at what reached the value
// item and its flag item.
TEST(OpcDvrEvr, VinterbergTakesTheDisturbanceSwitchAndWritesTheEstimateWithItsGoodFlag)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.sim.AddTextItem("DV1.KORVANID", "plant");
    p.sim.AddTextItem("EV1.KORVANID", "plant");
    p.sim.AddItem("DV1.PV", VT_R8, 4);
    p.sim.AddItem("DV1.DVGOOD", VT_R8, 1);
    p.sim.AddItem("DV1.DVSW", VT_R8, 1);
    p.sim.AddItem("EV1.SP", VT_R8, 0);
    p.sim.AddItem("EV1.EVGOOD", VT_R8, 0);
    // Scale= 2 stands under the DV1 link, so the item's 4 is expected as a measurement of 8.0. The
    // EV1 link has no scale, and 12.5 has to go out as 12.5.
    p.Start(OpcPlant::Config(VINTERBERG, std::string(ExplicitItems) + "VopcDvr: DV1\nScale= 2\nVopcEvr: EV1\n",
                             "OpcTestAppl: plant\nDvr: DV1\nEvr: EV1\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Xvr* dv = p.Var<Dvr>("DV1");
    Xvr* ev = p.Var<Evr>("EV1");
    ASSERT_NE(dv, nullptr);
    ASSERT_NE(ev, nullptr);

    const struct {
        double allow, sw;
        int before, after;
        // Rows that leave this value out get false, so only the row ending in true reads the
        // switch with a spoiled quality.
        bool badQuality = false;
    } cases[] = {
        {1, 1, XvrMode::STOPPED, XvrMode::TRACKING},
        {1, 0.5, XvrMode::TRACKING, XvrMode::STOPPED}, // only exactly 1 selects it
        {1, 0, XvrMode::TRACKING, XvrMode::STOPPED},
        {1, 1, XvrMode::TRACKING, XvrMode::STOPPED, true}, // not read GOOD: off
        {0, 1, XvrMode::STOPPED, XvrMode::STOPPED}, // switch off: left alone
        {0, 0, XvrMode::TRACKING, XvrMode::TRACKING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        SCOPED_TRACE(c.allow);
        p.sim.SetValue("ALLOW", c.allow);
        p.sim.SetValue("DV1.DVSW", c.sw);
        if (c.badQuality)
            p.sim.SetQuality("DV1.DVSW", OPC_QUALITY_BAD);
        // The mode is forced before each step, so no row depends on what the row before it left
        // behind. With ALLOW at 0 the step must keep this mode whatever the switch says: {0, 1}
        // stays STOPPED and {0, 0} stays TRACKING.
        dv->Mode = c.before;
        p.h.Step();
        EXPECT_EQ(dv->Mode, c.after);
        // The measurement is taken in every row, also where the switch is off or not read GOOD: 4
        // * 2 = 8.
        EXPECT_EQ(dv->Meas(p.h.Root()->N).value, 8.0);
    }

    // The estimate goes out unscaled with 1 for good, 0 for bad.
    for (int good : {1, 0}) {
        smpl s;
        s.Set(12.5, good);
        // The hook runs within the step and puts the sample at the current time, so the link finds
        // it when it writes. A value put before Step() would belong to the time before it.
        OpcTestAppl::Between = [ev, s](OpcTestAppl&) { ev->Meas.put(CurN(), s); };
        p.h.Step();
        // Cleared before the ASSERT below, which leaves the test when it fails: the hook is static
        // and holds a pointer to a variable of this plant.
        OpcTestAppl::Between = nullptr;
        // This has to be an ASSERT, since back() on an empty vector is undefined.
        ASSERT_FALSE(WrittenTo(p, "EV1.SP").empty());
        EXPECT_EQ(WrittenTo(p, "EV1.SP").back(), 12.5);
        EXPECT_EQ(WrittenTo(p, "EV1.EVGOOD").back(), double(good));
    }
}

// EV9 has a link but no variable at all, and TV1 has an estimate link while its variable is a Tvr.
// Neither may end the program: the start goes through, two steps run, and the faults show only as
// messages.
TEST(OpcDvrEvr, AnEstimateWithoutItsVariableOrBoundToAnotherKindIsReported)
{
    OpcPlant p;
    p.sim.AddItem("EV1", VT_R8, 0);
    p.sim.AddItem("TV1", VT_R8, 0);
    p.sim.AddItem("DV2.NotValid", VT_R8, 1);
    p.sim.AddItem("DV2.Value", VT_R8, 3);
    p.Start(OpcPlant::Config(HALVUM, "VopcEvr: EV9\nVopcEvr: TV1\n", "OpcTestAppl: plant\nKind= DMMY\nTvr: TV1\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    p.h.Step();
    p.h.Step();
    // Only two steps have run, so one line from the start and one from each step are enough for
    // three, while a message given once for good is not.
    EXPECT_GE(Count(p.Log(), "No matching XVR found for VopcEvr: EV9\n"), 3) << "every call";
    EXPECT_TRUE(Has(p.Log(), "WARNING: Type mismatch between VopcEvr: TV1 and Xvr: TV1\n"));
    // The link with the wrong kind of variable still gets its heading in the connection listing,
    // as the mismatch is only a warning.
    EXPECT_TRUE(Has(p.Listing("plant.cnc"), "Connecting Evr:  TV1"));
}

// The same five estimates go through both kinds of link. The three bad steps must leave EV1
// unwritten, and the good one after them must be written again without any reset.
TEST(OpcDvrEvr, AnEstimateThatIsNotGoodIsNeverWrittenToItsItem)
{
    // The allow-active switch on: the group write would send every entry
    // that holds a value. Each step's estimate and what reaches EV1 (none:
    // nothing) and, where the link has one, the not-valid item EV1.NV.
    const double none = std::nan("");
    const struct {
        const char* what;
        const char* link;
        bool marker;
    } links[] = {
        {"every step", "VopcEvr: EV1\nNotValidTag= \"EV1.NV\"\n", true},
        {"asynchronously", "VopcAsyncEvr: EV1\n", false},
    };
    // NaN marks a step without a write, because 0.0 is the very value that a bad estimate would
    // send here. It has to be tested with isnan, since NaN compares unequal even to itself.
    const struct {
        double value;
        int good;
        double written;
    } steps[] = {{12.5, 1, 12.5}, {0.0, 0, none}, {0.0, 0, none}, {0.0, 0, none}, {13.0, 1, 13.0}};
    for (const auto& l : links) {
        SCOPED_TRACE(l.what);
        // Each link gets its own plant, so the log count at the end covers one link only.
        OpcPlant p;
        AddExplicitItems(p.sim, 1);
        p.sim.AddItem("EV1", VT_R8, 7.0);
        p.sim.AddItem("EV1.NV", VT_R8, 0);
        p.Start(OpcPlant::Config(HALVUM, std::string(ExplicitItems) + l.link, "OpcTestAppl: plant\nEvr: EV1\n", 60));
        ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
        Xvr* ev = p.Var<Evr>("EV1");
        ASSERT_NE(ev, nullptr);
        smpl sample;
        // The sample is captured by reference, so the hook is set once and each step only has to
        // change the sample before it runs.
        OpcTestAppl::Between = [ev, &sample](OpcTestAppl&) { ev->Meas.put(CurN(), sample); };
        sample.Set(1.0, 1);
        // The block is passed with a good estimate of 1.0, so the single "not GOOD" line counted
        // at the end must come from the three bad steps.
        p.h.Step(2); // the start-up block
        for (const auto& s : steps) {
            SCOPED_TRACE(s.value);
            sample.Set(s.value, s.good);
            // Cleared before each step, so that the lists below hold the writes of this step alone
            // and can be compared as a whole.
            p.sim.ClearWrites();
            p.h.Step();
            p.sim.Pump();
            if (std::isnan(s.written)) {
                EXPECT_TRUE(WrittenTo(p, "EV1").empty());
            } else {
                EXPECT_EQ(WrittenTo(p, "EV1"), std::vector<double>{s.written});
            }
            if (l.marker) {
                // The marker is the opposite of the good flag and goes out in bad steps too: good
                // 1 gives 0.0, good 0 gives 1.0. This is how the plant learns of a bad estimate
                // while EV1 keeps its old number.
                EXPECT_EQ(WrittenTo(p, "EV1.NV"), std::vector<double>{s.good ? 0.0 : 1.0});
            }
        }
        // The hook refers to the local sample and to this plant, and both end with this pass of
        // the loop.
        OpcTestAppl::Between = nullptr;
        EXPECT_EQ(p.sim.Value("EV1"), 13.0);
        // Three bad steps in a row give one line, not three.
        EXPECT_EQ(Count(p.Log(), "EV1: estimate not GOOD, nothing written to EV1 until it is\n"), 1) << p.Log();
    }
}

// The rows are one sequence and cannot be reordered, as each estimate is compared with what went
// before. A difference of 0.0000005 from the 5.0 read at connection is no change, while 6.0 is one
// and sends the value, the marker and the pulse together.
TEST(OpcChangeEvr, WritesOnlyOnAChangeOfValueOrQualityAndNothingDuringTheStartUpBlock)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.sim.AddItem("EV1", VT_R8, 5.0);
    p.sim.AddItem("EV1.NV", VT_R8, 0);
    p.sim.AddItem("EV1.PPS", VT_BOOL, 0);
    p.Start(OpcPlant::Config(HALVUM,
                             std::string(ExplicitItems) +
                                 "VopcChangeEvr: EV1\nNotValidTag= \"EV1.NV\"\nPPSTag= \"EV1.PPS\"\n",
                             "OpcTestAppl: plant\nEvr: EV1\n", 60));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Xvr* ev = p.Var<Evr>("EV1");
    ASSERT_NE(ev, nullptr);
    // Checked before any step: the connection itself has put the item's 5.0 into the variable,
    // with a good status.
    EXPECT_EQ(ev->Meas(0).value, 5.0) << "starts from the plant's value";
    EXPECT_EQ(ev->Meas(0).status & 1, 1);

    const double none = std::nan("");
    const struct {
        double value;
        int good;
        bool blocked;                // the step is in the start-up block
        std::vector<double> written; // EV1 (none: not), EV1.NV, EV1.PPS; empty: nothing
    } steps[] = {
        {7.0, 1, true, {}},
        {7.0, 1, true, {}},
        {5.0000005, 1, false, {}}, // compared with the value read at connection
        {6.0, 1, false, {6.0, 0.0, 1.0}},
        {6.0, 0, false, {none, 1.0, 1.0}}, // quality alone: a bad value is never written
        {6.0, 0, false, {}},
        {6.000002, 0, false, {}},
        {6.0000005, 1, false, {6.0000005, 0.0, 1.0}}, // good again
        {6.0000008, 1, false, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        smpl sample;
        sample.Set(s.value, s.good);
        // Starts as false, so a hook that never ran would fail the two rows that expect the block.
        bool blocked = false;
        OpcTestAppl::Between = [&](OpcTestAppl&) {
            ev->Meas.put(CurN(), sample);
            blocked = p.Proc()->IsStartupBlocked() != 0;
        };
        // Writes pile up over the steps here, so a step is judged by how much the lists grow and
        // not by their content.
        const size_t before = WrittenTo(p, "EV1").size();
        const size_t pulses = WrittenTo(p, "EV1.PPS").size();
        p.h.Step();
        // The hook holds references to sample and blocked, which live for one pass of the loop
        // only.
        OpcTestAppl::Between = nullptr;
        EXPECT_EQ(blocked, s.blocked);
        if (s.written.empty()) {
            EXPECT_EQ(WrittenTo(p, "EV1").size(), before);
            EXPECT_EQ(WrittenTo(p, "EV1.PPS").size(), pulses);
        } else {
            // NaN in first place means that the marker and the pulse are written but EV1 is not,
            // as when 6.0 turns from good to bad: EV1 must not grow, while EV1.NV gets 1.0.
            const bool value = !std::isnan(s.written[0]);
            ASSERT_EQ(WrittenTo(p, "EV1").size(), before + (value ? 1 : 0));
            if (value) {
                EXPECT_DOUBLE_EQ(WrittenTo(p, "EV1").back(), s.written[0]);
            }
            EXPECT_EQ(WrittenTo(p, "EV1.NV").back(), s.written[1]);
            EXPECT_EQ(WrittenTo(p, "EV1.PPS").back(), -1.0) << "VT_BOOL true";
        }
    }
}

TEST(OpcChangeEvr, AnItemNotReadGoodAtConnectionGetsTheFirstEstimateAfterTheStartUpBlock)
{
    // The estimate is held at what the item read (5.0 with quality BAD or
    // UNCERTAIN; the text reads as 0): only the start forces a write, once,
    // and not before the estimate is good (nothing computes it at first).
    const struct {
        const char* what;
        double estimate;
        std::function<void(OpcSim::Simulation&)> spoil;
    } starts[] = {
        {"BAD", 5.0, [](OpcSim::Simulation& sim) { sim.SetQuality("EV1", OPC_QUALITY_BAD); }},
        {"UNCERTAIN", 5.0, [](OpcSim::Simulation& sim) { sim.SetQuality("EV1", WORD(0x54)); }},
        {"text", 0.0, [](OpcSim::Simulation& sim) { sim.SetText("EV1", "n/a"); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.what);
        OpcPlant p;
        AddExplicitItems(p.sim, 1);
        p.sim.AddItem("EV1", VT_R8, 5.0);
        // The item is spoiled before the start, because the connection is what reads it and takes
        // the estimate's first value from it.
        start.spoil(p.sim);
        p.Start(OpcPlant::Config(HALVUM, std::string(ExplicitItems) + "VopcChangeEvr: EV1\n",
                                 "OpcTestAppl: plant\nEvr: EV1\n", 60));
        ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
        Xvr* ev = p.Var<Evr>("EV1");
        ASSERT_NE(ev, nullptr);
        EXPECT_EQ(ev->Meas(0).status & 1, 0) << "the plant's value is no good start";
        p.h.Step(5);
        EXPECT_TRUE(WrittenTo(p, "EV1").empty()) << "no estimate yet";
        EXPECT_EQ(Count(p.Log(), "EV1: estimate not GOOD, nothing written to EV1 until it is\n"), 1);
        // From here on the estimate equals what the item read, so a comparison of values alone
        // would find no change and never write.
        OpcTestAppl::Between = [ev, &start](OpcTestAppl&) {
            smpl s;
            s.Set(start.estimate, 1);
            ev->Meas.put(CurN(), s);
        };
        p.h.Step(10);
        OpcTestAppl::Between = nullptr;
        // Comparing the whole list checks the value and the count at once: ten steps with the same
        // estimate give exactly one write.
        EXPECT_EQ(WrittenTo(p, "EV1"), std::vector<double>{start.estimate});
        EXPECT_EQ(p.sim.Value("EV1"), start.estimate);
        // The write also repairs the item: it ends as a number of GOOD quality, even where it held
        // BAD quality or the text "n/a" before.
        EXPECT_EQ(p.sim.Quality("EV1"), OPC_QUALITY_GOOD);
    }
}
