// The reads and writes of the controlled, trend and two-way variable links
// through whole engine steps on the simulated server.
#include "opcfixture.h"

#include "cvr.h"
#include "globals.h"
#include "svr.h"
#include "tvr.h"
#include "vopclinks.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Compares whole messages, so a text that is just part of a posted message does not count as
// posted.
bool Posted(const std::vector<std::string>& messages, const std::string& text)
{
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}


} // namespace

TEST(OpcCvr, QualityChangesArePostedOnceAndABadActiveVariableDropsToTracking)
{
    OpcPlant p;
    AddBrekkvikItems(p.sim);
    // The VT_R4 given here is what the listing below reports as Datatype=Float for TI1.NotValid.
    for (const char* id : {"TI1.Value", "TI1.NotValid", "TI1.CvHigh", "TI1.CvLow", "TI1.CvSetpoint"})
        p.sim.AddItem(id, VT_R4, 0);
    p.Start(OpcPlant::Config(BREKKVIK, "VopcCvr: TI1\nScale= 2\nOffset= 1\n", "OpcTestAppl: plant\nCvr: TI1\n", 120));
    ASSERT_TRUE(p.exits.codes.empty());
    EXPECT_TRUE(Has(p.Listing("plant.cnc"), " NotValidTag: \t TI1.NotValid\t Datatype=Float\n  WARNING: Scale= and "
                                            "Offset= apply to the measurement only, limits and set point are "
                                            "written unscaled\n"));
    Cvr* cv = p.Var<Cvr>("TI1");
    ASSERT_NE(cv, nullptr);

    // The rows build on each other and must stay in this order: a quality message is due when the
    // quality differs from the step before. At 11.0 it turns bad and is posted, at 12.0 and 13.0
    // it stays bad for two different reasons and is not, and at 14.0 it turns good again.
    const struct {
        double value;
        bool goodQuality;
        double notValid;
        int status;                        // bit 0 of the stored sample
        std::vector<std::string> messages; // posted in the step
        int mode;                          // after the step (ACTIVE before it)
    } steps[] = {
        {10.0, true, 0, 1, {}, XvrMode::ACTIVE},
        {11.0, false, 0, 0,
         {"TI1.Value: Quality changed to BAD", "Bad quality -> Mode set to TRACKING for Cvr TI1.Value"},
         XvrMode::TRACKING},
        // Still bad: no second quality message.
        {12.0, false, 0, 0, {"Bad quality -> Mode set to TRACKING for Cvr TI1.Value"}, XvrMode::TRACKING},
        // The not-valid item keeps it bad.
        {13.0, true, 1, 0, {"Bad quality -> Mode set to TRACKING for Cvr TI1.Value"}, XvrMode::TRACKING},
        {14.0, true, 0, 1, {"TI1.Value: Quality changed to GOOD"}, XvrMode::ACTIVE},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.value);
        // The value goes in before the quality. Rows with good quality make no SetQuality call,
        // yet 14.0 is expected good after the bad 12.0, so a new value has to bring good quality
        // with it and would undo a bad one set earlier.
        p.sim.SetValue("TI1.Value", s.value);
        if (!s.goodQuality)
            p.sim.SetQuality("TI1.Value", OPC_QUALITY_COMM_FAILURE);
        p.sim.SetValue("TI1.NotValid", s.notValid);
        // Put back before each step, since a bad row leaves the variable in TRACKING. This is also
        // why the mode message is expected again at 12.0 and 13.0 although the quality message is
        // not.
        cv->Mode = XvrMode::ACTIVE;
        p.ClearMessages();
        p.h.Step();
        const int n = p.h.Root()->N;
        // The new reading is scaled and stored even when it is bad: 11.0 gives 23.0 with bit 0 of
        // the status clear.
        EXPECT_EQ(cv->Meas(n).value, 2.0 * s.value + 1.0);
        EXPECT_EQ(cv->Meas(n).status & 1, s.status);
        std::vector<std::string> posted;
        // These two messages concern the AllowActive tag and not the variable, so they are left
        // out before the exact comparison of texts and order.
        for (const std::string& m : p.Messages())
            if (m != "AllowActive-tag is ON" && m != "Operator turns AllowActive-tag ON")
                posted.push_back(m);
        EXPECT_EQ(posted, s.messages);
        EXPECT_EQ(cv->Mode, s.mode);
    }

    // A read that fails: the value before, bad; no message.
    p.sim.SetReadError("TI1.Value", E_FAIL);
    p.ClearMessages();
    p.h.Step();
    const int n = p.h.Root()->N;
    // The sample at n - 1 is the one of the last row, 2 * 14.0 + 1.0 = 29.0 and good. The failed
    // read repeats the 29.0 but not its good status.
    EXPECT_EQ(cv->Meas(n).value, cv->Meas(n - 1).value);
    EXPECT_EQ(cv->Meas(n).status & 1, 0);
    EXPECT_TRUE(Has(p.Log(), "TI1: Read failed, using last value with QUALITY== BAD\n"));
    EXPECT_FALSE(Posted(p.Messages(), "TI1.Value: Quality changed to BAD"));

    // Under an MPC application the limits and the set point go out as the
    // variable holds them, without the scaling.
    cv->High.putt([] {
        smpl s;
        s.Set(90.0, 1);
        return s;
    }());
    p.h.Step();
    // The check for an empty list guards the back() below. With scale 2 and offset 1, the 90.0
    // would arrive as 181 if scaled like the measurement, or as 44.5 if scaled backwards.
    ASSERT_FALSE(WrittenTo(p, "TI1.CvHigh").empty());
    EXPECT_EQ(WrittenTo(p, "TI1.CvHigh").back(), 90.0);
    EXPECT_EQ(WrittenTo(p, "TI1.CvSetpoint").back(), cv->SetPnt.Now().value);
    EXPECT_EQ(WrittenTo(p, "TI1.CvLow").back(), cv->Low.Now().value);
}

TEST(OpcCvr, UnderAPrbsApplicationNothingIsWrittenAndTheModeStays)
{
    OpcPlant p;
    AddBrekkvikItems(p.sim);
    for (const char* id : {"TI1.Value", "TI1.NotValid", "TI1.CvHigh", "TI1.CvLow", "TI1.CvSetpoint"})
        p.sim.AddItem(id, VT_R4, 0);
    // Bad before the start and never set good, so the variable has a reason to leave ACTIVE in
    // each of the four steps. Under the MPC application of the test above, one such step was
    // enough to drop it to TRACKING.
    p.sim.SetQuality("TI1.Value", OPC_QUALITY_COMM_FAILURE);
    p.Start(OpcPlant::Config(BREKKVIK, "VopcCvr: TI1\n", "OpcTestAppl: plant\nKind= PRBS\nCvr: TI1\n", 120));
    Cvr* cv = p.Var<Cvr>("TI1");
    cv->Mode = XvrMode::ACTIVE;
    p.h.Step(4);
    EXPECT_TRUE(Posted(p.Messages(), "TI1.Value: Quality changed to BAD"));
    EXPECT_EQ(cv->Mode, XvrMode::ACTIVE);
    // Two empty lists would also result from a connection that writes nothing at all. The check on
    // plant.Puls below rules that out, so they show that this kind of application holds back the
    // variable's own writes.
    EXPECT_TRUE(WrittenTo(p, "TI1.CvHigh").empty());
    EXPECT_TRUE(WrittenTo(p, "TI1.CvSetpoint").empty());
    EXPECT_FALSE(WrittenTo(p, "plant.Puls").empty()) << "the connection itself writes";
}

namespace {

// The items of a Cvr TI1 at VINTERBERG: set point 50, limits 20 to 80,
// measured, good and switched on.
void AddVinterbergCvrItems(OpcPlant& p)
{
    AddExplicitItems(p.sim, 1);
    p.sim.AddTextItem("TI1.KORVANID", "plant");
    // A measurement of 1 makes a scale visible directly: with Scale= 10 it is stored as 10. The
    // good flag and the switch start at 1 so that neither stands in the way in the first step.
    for (const char* id : {"TI1.PV", "TI1.CVGOOD", "TI1.CVSW"})
        p.sim.AddItem(id, VT_R8, 1);
    p.sim.AddItem("TI1.CVSP", VT_R8, 50);
    p.sim.AddItem("TI1.CVHIGH", VT_R8, 80);
    p.sim.AddItem("TI1.CVLOW", VT_R8, 20);
    p.sim.AddItem("TI1.CVFS", VT_BOOL, 0);
}

} // namespace

TEST(OpcCvr, VinterbergTakesSetPointLimitsAndTheSwitchFromThePlant)
{
    OpcPlant p;
    AddVinterbergCvrItems(p);
    p.Start(OpcPlant::Config(VINTERBERG,
                             std::string(ExplicitItems) +
                                 "VopcCvr: TI1\nScale= 10\n",
                             "OpcTestAppl: plant\nCvr: TI1\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Cvr* cv = p.Var<Cvr>("TI1");
    p.h.Step();
    const int n = p.h.Root()->N;
    // The set point comes from the plant in its own units. Had the measurement's scale of 10 been
    // applied, 500 would be stored here.
    EXPECT_EQ(cv->SetPnt(n).value, 50.0) << "raw, not scaled";
    EXPECT_EQ(cv->High.Now().value, 80.0);
    EXPECT_EQ(cv->Low.Now().value, 20.0);
    EXPECT_EQ(cv->Meas(n).value, 10.0);

    // With ALLOW at 1 the switch decides the mode, with ALLOW at 0 the mode stays whatever the
    // switch says. Where a change is expected the row starts from the opposite mode, so a link
    // that did nothing would fail it.
    const struct {
        double allow;
        double sw;       // NaN: the switch cannot be read
        int modeBefore;
        int modeAfter;
        bool badQuality = false;
    } cases[] = {
        {1, 1, XvrMode::TRACKING, XvrMode::ACTIVE},
        {1, 0, XvrMode::ACTIVE, XvrMode::TRACKING},
        {1, 0.5, XvrMode::TRACKING, XvrMode::ACTIVE}, // any value but 0
        {1, std::nan(""), XvrMode::ACTIVE, XvrMode::TRACKING},
        {1, 1, XvrMode::ACTIVE, XvrMode::TRACKING, true}, // not read GOOD: off
        {0, 1, XvrMode::TRACKING, XvrMode::TRACKING}, // switch ignored
        {0, 0, XvrMode::ACTIVE, XvrMode::ACTIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        SCOPED_TRACE(c.allow);
        p.sim.SetValue("ALLOW", c.allow);
        // Passing 0 takes the error away again. Without it the NaN row would leave the switch
        // unreadable for the rows after it.
        p.sim.SetReadError("TI1.CVSW", std::isnan(c.sw) ? E_FAIL : 0);
        if (!std::isnan(c.sw))
            p.sim.SetValue("TI1.CVSW", c.sw);
        // Has to follow SetValue, which makes the quality good again. The switch reads 1 in this
        // row, so the drop to TRACKING can come from the quality alone.
        if (c.badQuality)
            p.sim.SetQuality("TI1.CVSW", OPC_QUALITY_BAD);
        cv->Mode = c.modeBefore;
        p.h.Step();
        EXPECT_EQ(cv->Mode, c.modeAfter);
    }

    // The not-valid item is a good flag here: 0 makes the reading bad.
    p.sim.SetValue("ALLOW", 1);
    p.sim.SetValue("TI1.CVGOOD", 0);
    p.h.Step();
    EXPECT_EQ(cv->Meas(p.h.Root()->N).status & 1, 0);
    // A trend variable has a stricter rule at this site: there a flag of 0.5 still counts as bad,
    // as the trend test below shows, while 0.4 is good enough here.
    p.sim.SetValue("TI1.CVGOOD", 0.4);
    p.h.Step();
    EXPECT_EQ(cv->Meas(p.h.Root()->N).status & 1, 1) << "only 0 is not good for a controlled variable";

    // The activity flag follows the variable's status.
    cv->Status = XvrStatus::ACTIVE;
    p.h.Step();
    ASSERT_FALSE(WrittenTo(p, "TI1.CVFS").empty());
    // The item is a VT_BOOL, whose true value is -1 and not 1. It started at 0.
    EXPECT_EQ(WrittenTo(p, "TI1.CVFS").back(), -1.0);
}

TEST(OpcCvr, AtVinterbergASetPointOrLimitNotReadGoodChangesNothingAndIsNotWrittenBack)
{
    // The plant's set point and limits, each read BAD, UNCERTAIN or as a
    // text for one step, then GOOD with a new value: in the step the
    // variable keeps its value and nothing goes back to the item (the same
    // item at this site); the GOOD read is taken and written back.
    OpcPlant p;
    AddVinterbergCvrItems(p);
    p.Start(OpcPlant::Config(VINTERBERG, std::string(ExplicitItems) + "VopcCvr: TI1\n",
                             "OpcTestAppl: plant\nCvr: TI1\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Cvr* cv = p.Var<Cvr>("TI1");
    ASSERT_NE(cv, nullptr);
    const struct {
        const char* id;
        const char* role;
        // A pointer to member lets one loop run the same checks on the set point and both limits.
        bffr Cvr::*history;
        // The first number has to match the start value given by AddVinterbergCvrItems. The second
        // differs from it, so that taking the later GOOD read can be told from keeping the old
        // value.
        double was, next;
    } items[] = {
        {"TI1.CVSP", "set point", &Cvr::SetPnt, 50, 55},
        {"TI1.CVHIGH", "high limit", &Cvr::High, 80, 85},
        {"TI1.CVLOW", "low limit", &Cvr::Low, 20, 25},
    };
    const struct {
        const char* what;
        // BAD and UNCERTAIN put in a 0 as well, so a link that ignored the quality would be caught
        // storing 0 in place of, say, 50. The quality is set last because a new value resets it.
        std::function<void(OpcSim::Simulation&, const char*)> spoil;
    } reads[] = {
        {"BAD", [](OpcSim::Simulation& sim, const char* id) { sim.SetValue(id, 0), sim.SetQuality(id, OPC_QUALITY_BAD); }},
        {"UNCERTAIN", [](OpcSim::Simulation& sim, const char* id) { sim.SetValue(id, 0), sim.SetQuality(id, 0x54); }},
        {"text", [](OpcSim::Simulation& sim, const char* id) { sim.SetText(id, "n/a"); }},
    };
    p.h.Step(3);
    for (const auto& item : items)
        for (const auto& read : reads) {
            SCOPED_TRACE(std::string(item.id) + " " + read.what);
            bffr& history = (*cv).*item.history;
            // Each case needs a known good value to fall back on, because the case before ended
            // with the next value. One step takes it in, and the assertion stops the test if that
            // did not happen.
            p.sim.SetValue(item.id, item.was);
            p.h.Step();
            ASSERT_EQ(history.Now().value, item.was);
            // The log keeps growing over all nine cases, so the count below looks only at the text
            // added after this point.
            const size_t logged = p.Log().size();
            read.spoil(p.sim, item.id);
            // Cleared after the step that took in the good value, since a GOOD read is itself
            // written back and would otherwise show up in the empty list expected below.
            p.sim.ClearWrites();
            p.h.Step();
            EXPECT_EQ(history.Now().value, item.was);
            EXPECT_TRUE(WrittenTo(p, item.id).empty());
            // The message must come exactly once in the step. The cast to int makes the text "50",
            // where to_string of the double would give "50.000000".
            EXPECT_EQ(Count(p.Log().substr(logged), std::string("TI1: ") + item.role + " " + item.id +
                                                        " not read GOOD, its last good value " +
                                                        std::to_string(int(item.was)) + " is kept, nothing written to " +
                                                        item.id + " meanwhile\n"),
                      1)
                << p.Log().substr(logged);
            p.sim.SetValue(item.id, item.next);
            p.h.Step();
            EXPECT_EQ(history.Now().value, item.next);
            // The writes were last cleared before the spoiled step, so this list covers both
            // steps: one write of 55 for the set point, and no late write of the 50 that was kept.
            EXPECT_EQ(WrittenTo(p, item.id), (std::vector<double>{item.next}));
            p.sim.SetValue(item.id, item.was);
        }
}

TEST(OpcTextTvr, TheCompareRulesByLength)
{
    // A text matches when it begins with the whole compare text, so RUNNING matches RUN. A shorter
    // text matches when the compare text has just blanks beyond it, as RUN does for "RUN  ". "RUN
    // X" fails at its fifth character, and one blank does not match a compare text of three
    // blanks.
    const struct {
        const char* compare;
        const char* text;
        bool match;
    } cases[] = {
        {"RUN", "RUN", true},        {"RUN", "RUNNING", true},    {"RUN", "RU", false},
        {"RUN  ", "RUN", true},      {"RUN  ", "RUN  ", true},    {"RUN  ", "RUN  X", true},
        {"RUN  ", "RUN X", false},   {"RUN  ", "RU", false},      {"   ", " ", false},
        {"   ", "   ", true},        {"STOP", "RUN", false},
    };
    // Matches takes the item's text first and the compare text second, the reverse of the columns
    // above. Swapping them would turn the RUNNING and RU rows around.
    for (const auto& c : cases)
        EXPECT_EQ(VopcTextTvr::Matches(c.text, c.compare), c.match) << "'" << c.compare << "' '" << c.text << "'";
}

TEST(OpcTrends, ValuesAgesAndTextsAreStoredWithTheirQuality)
{
    // A fixed start makes the ages exact. The clock moves only where the test adds to now.
    constexpr long long epoch = 1772452800000LL;
    long long now = epoch;
    OpcPlant p;
    // The clock function refers to a local variable, so it must be taken out before that variable
    // goes. The destructor does this also when a failed ASSERT leaves the test early.
    struct ClockScope {
        explicit ClockScope(long long& now) { ComStandIn::SetClock([&now] { return now; }); }
        ~ClockScope() { ComStandIn::SetClock(nullptr); }
    } clock(now);
    AddExplicitItems(p.sim, 1);
    p.sim.AddItem("TV1.PV", VT_R8, 5);
    p.sim.AddItem("TV1.TVGOOD", VT_R8, 1);
    p.sim.AddItem("TT1.PV", VT_R8, 0);
    p.sim.AddItem("TT1.TVGOOD", VT_R8, 1);
    p.sim.AddTextItem("MODE", "RUN");
    p.Start(OpcPlant::Config(VINTERBERG,
                             std::string(ExplicitItems) +
                                 "VopcTvr: TV1\nScale= 2\n"
                             "VopcTimeTvr: TT1\n"
                             "VopcTextTvr: TX1\nMeasTag= \"MODE\"\nCompareText= \"RUN\"\n",
                             "OpcTestAppl: plant\nTvr: TV1\nTvr: TT1\nTvr: TX1\n",
                             30));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Xvr* tv = p.Var<Xvr>("TV1");
    Xvr* tt = p.Var<Xvr>("TT1");
    Xvr* tx = p.Var<Xvr>("TX1");
    // Looks up N at each call, so the same lambda gives the sample of the latest step and not the
    // one from before it.
    auto at = [&](Xvr* x) { return x->Meas(p.h.Root()->N); };

    p.sim.SetTimeStamp("TT1.PV", ComStandIn::DateFromMsecs(epoch - 95000));
    p.h.Step();
    EXPECT_EQ(at(tv).value, 10.0);
    EXPECT_EQ(at(tv).status & 1, 1);
    // Whole steps are counted: 95 / 30 is 3.17 and is stored as 3.
    EXPECT_EQ(at(tt).value, 3.0) << "95 s at 30 s a step";
    EXPECT_EQ(at(tt).status & 1, 1);
    EXPECT_EQ(at(tx).value, 1.0);

    // VINTERBERG: a bad trend repeats its value; a good flag not above 0.5
    // makes it bad.
    p.sim.SetValue("TV1.PV", 6);
    p.sim.SetQuality("TV1.PV", OPC_QUALITY_COMM_FAILURE);
    // Exactly on the limit: the flag must be above 0.5 to be good, so 0.5 itself makes the reading
    // bad.
    p.sim.SetValue("TT1.TVGOOD", 0.5);
    p.sim.SetText("MODE", "STOPPED");
    now += 30000;
    p.h.Step();
    EXPECT_EQ(at(tv).value, 10.0);
    EXPECT_EQ(at(tv).status & 1, 0);
    // The time stamp is unchanged and the clock is 30 s further, so the age is 125 s, or 4 whole
    // steps. Unlike the plain trend, which repeats 10.0 where 6 would give 12.0, the age moves on
    // although its status is bad.
    EXPECT_EQ(at(tt).value, 4.0);
    EXPECT_EQ(at(tt).status & 1, 0);
    EXPECT_EQ(at(tx).value, 0.0);

    // A compare text changed after the connection compares by its own
    // length.
    p.Link<VopcTextTvr>("TX1")->CompareText = "STOP";
    p.sim.SetValue("TV1.PV", 7);
    p.h.Step();
    // The item still holds STOPPED, which begins with STOP. Comparing by the three characters of
    // the former RUN would not show whether the new length is used.
    EXPECT_EQ(at(tx).value, 1.0);
    EXPECT_EQ(at(tv).value, 14.0);
    EXPECT_EQ(at(tv).status & 1, 1);

    // The time stamp cannot be read: the sample before again, with its
    // own status.
    p.sim.SetValue("TT1.TVGOOD", 1);
    p.sim.SetPropertyError("TT1.PV", E_FAIL);
    // Copied before the step because at() follows N. This sample is bad, as the good flag was
    // still 0.5 when it was taken. The flag is 1 by now, yet the repeated sample is expected to
    // stay bad.
    const smpl before = at(tt);
    p.h.Step();
    EXPECT_EQ(at(tt).value, before.value);
    EXPECT_EQ(at(tt).status & 1, before.status & 1);
    EXPECT_TRUE(Has(p.Log(), "Error reading timestamp for - TT1.PV :Function failed\n"));
}

TEST(OpcTrends, ABadTrendElsewhereStoresItsNewValue)
{
    OpcPlant p;
    p.sim.AddItem("TV1.Value", VT_R8, 5);
    p.sim.AddItem("TV1.NotValid", VT_R8, 0);
    p.Start(OpcPlant::Config(BREKKVIK, "VopcTvr: TV1\n", "OpcTestAppl: plant\nKind= DMMY\nTvr: TV1\n"));
    Xvr* tv = p.Var<Xvr>("TV1");
    // Only the quality changes here, the value of 5 stays. The step after it brings a new value
    // too, which tells storing the reading from repeating the last one.
    p.sim.SetQuality("TV1.Value", OPC_QUALITY_COMM_FAILURE);
    p.h.Step();
    EXPECT_EQ(tv->Meas(p.h.Root()->N).value, 5.0);
    EXPECT_EQ(tv->Meas(p.h.Root()->N).status & 1, 0);
    p.sim.SetValue("TV1.Value", 6);
    // At this site 1 means not valid, the opposite sense of the TVGOOD flag above. The new 6 has
    // good quality, so the bad status comes from this item alone.
    p.sim.SetValue("TV1.NotValid", 1);
    p.h.Step();
    EXPECT_EQ(tv->Meas(p.h.Root()->N).value, 6.0);
    EXPECT_EQ(tv->Meas(p.h.Root()->N).status & 1, 0) << "not valid";
}

TEST(OpcSvr, BadReadsAreCountedAndTheModelValueGoesOutWithItsValidFlag)
{
    OpcPlant p;
    p.sim.AddItem("SV1", VT_R8, 5);
    p.sim.AddItem("SV1.NV", VT_R8, 0);
    p.sim.AddItem("M.SV1", VT_R8, 0);
    p.sim.AddItem("M.SV1.OK", VT_BOOL, 0);
    p.Start(OpcPlant::Config(GRAVLEK, "VopcSvr: SV1\nNotValidTag= \"SV1.NV\"\nModelTag= \"M.SV1\"\n"
                                      "ModelValidTag= \"M.SV1.OK\"\n",
                             "OpcTestAppl: plant\nKind= DMMY\nSvr: SV1\n", 120));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Svr* sv = p.Var<Svr>("SV1");
    ASSERT_NE(sv, nullptr);
    // Bad quality, a set not-valid item and a failed read each add one to the same count. A single
    // good read sets it from 3 straight back to 0 and does not count it down.
    const struct {
        WORD quality;
        double notValid;
        bool failRead;
        int badCount;
    } steps[] = {
        {OPC_QUALITY_GOOD, 0, false, 0},
        {OPC_QUALITY_COMM_FAILURE, 0, false, 1},
        {OPC_QUALITY_GOOD, 1, false, 2},
        {OPC_QUALITY_GOOD, 0, true, 3},
        {OPC_QUALITY_GOOD, 0, false, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.badCount);
        p.sim.SetValue("SV1", 5);
        p.sim.SetQuality("SV1", s.quality);
        p.sim.SetValue("SV1.NV", s.notValid);
        p.sim.SetReadError("SV1", s.failRead ? E_FAIL : 0);
        p.h.Step();
        EXPECT_EQ(sv->BadCount, s.badCount);
        // The expected status follows from the count: a count of 0 means this step's read was
        // good.
        EXPECT_EQ(sv->Meas(p.h.Root()->N).status & 1, s.badCount == 0 ? 1 : 0);
    }

    // The model value as the engine's models store it (between the read
    // and the write phase) is valid; one with further status bits is not.
    p.h.Step(); // past the start-up block
    // The hook runs after the step's reads and before its writes, so a value put in here goes out
    // in the same step.
    OpcTestAppl::Between = [sv](OpcTestAppl&) { sv->PutNomVal(42.0); };
    p.h.Step();
    ASSERT_FALSE(WrittenTo(p, "M.SV1").empty());
    EXPECT_EQ(WrittenTo(p, "M.SV1").back(), 42.0);
    EXPECT_EQ(WrittenTo(p, "M.SV1.OK").back(), -1.0);
    OpcTestAppl::Between = [sv](OpcTestAppl&) {
        smpl flagged;
        // Bit 0 is set, so the value counts as good and is written, but the extra bit makes the
        // valid flag go out as 0.
        flagged.Set(44.0, 1 | SmplBit::Active);
        sv->ModelValue.put(CurN(), flagged);
    };
    p.h.Step();
    EXPECT_EQ(WrittenTo(p, "M.SV1").back(), 44.0);
    EXPECT_EQ(WrittenTo(p, "M.SV1.OK").back(), 0.0);
    // A bad one is not written at all.
    OpcTestAppl::Between = [sv](OpcTestAppl&) {
        smpl bad;
        bad.Set(46.0, 0);
        sv->ModelValue.put(CurN(), bad);
    };
    // Without this the 44.0 of the step before would still be in the list that is expected to be
    // empty.
    p.sim.ClearWrites();
    p.h.Step();
    // The hook is static and holds a pointer to a variable of this plant, so it must not outlast
    // the test.
    OpcTestAppl::Between = nullptr;
    EXPECT_TRUE(WrittenTo(p, "M.SV1").empty());
    // The valid flag goes out even though the value does not, so the plant item keeps its 44.0 but
    // is marked as not valid.
    EXPECT_EQ(WrittenTo(p, "M.SV1.OK"), std::vector<double>{0.0});
    EXPECT_EQ(p.sim.Value("M.SV1"), 44.0);
}

TEST(OpcLinks, AnEngineRunStoresEveryLinksMeasurementWithItsStatusEachStep)
{
    OpcPlant p;
    p.sim.AddItem("TI1.ProcessValue", VT_R4, 1.0);
    p.sim.AddItem("TV1", VT_I2, 3);
    p.sim.AddItem("TT1", VT_R8, 0);
    p.sim.AddTextItem("TX1", "ON");
    p.sim.AddItem("SV1", VT_R8, 7.0);
    p.Start(OpcPlant::Config(OPCSIMUL,
                             "VopcCvr: TI1\nScale= 100\nOffset= -5\n"
                             "VopcTvr: TV1\nOffset= 0.5\n"
                             "VopcTimeTvr: TT1\n"
                             "VopcTextTvr: TX1\nCompareText= \"ON\"\n"
                             "VopcSvr: SV1\n",
                             "OpcTestAppl: plant\nCvr: TI1\nTvr: TV1\nTvr: TT1\nTvr: TX1\nSvr: SV1\n", 10));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    const char* names[] = {"TI1", "TV1", "TT1", "TX1", "SV1"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // The third of four steps is bad for all five links, so the good step after it also shows
        // that the status recovers.
        const bool bad = k == 2;
        p.sim.SetValue("TI1.ProcessValue", 1.0 + k);
        p.sim.SetValue("TV1", 3 + k);
        p.sim.SetText("TX1", k == 1 ? "OFF" : "ON");
        p.sim.SetValue("SV1", 7.0 + k);
        for (const char* id : {"TI1.ProcessValue", "TV1", "TT1", "TX1", "SV1"})
            p.sim.SetQuality(id, bad ? WORD(OPC_QUALITY_COMM_FAILURE) : WORD(OPC_QUALITY_GOOD));
        // Changed 25 s ago: two steps of 10 s.
        p.sim.SetTimeStamp("TT1", ComStandIn::DateFromMsecs(ComStandIn::Now() - 25000));
        p.h.Step();
        const int n = p.h.Root()->N;
        // In the order of names. For k = 1 this gives 100 * 2 - 5 = 195, 3.5 + 1 = 4.5, an age of
        // 25 / 10 cut to 2, 0 for the text OFF, and 8. The bad step expects new values as well,
        // since no link repeats its last one at this site.
        const double expected[] = {100.0 * (1.0 + k) - 5.0, 3.5 + k, 2.0, k == 1 ? 0.0 : 1.0, 7.0 + k};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(names[i]);
            const smpl s = p.Var<Xvr>(names[i])->Meas(n);
            EXPECT_NEAR(s.value, expected[i], 1e-9);
            EXPECT_EQ(s.status & 1, bad ? 0 : 1);
        }
    }
}
