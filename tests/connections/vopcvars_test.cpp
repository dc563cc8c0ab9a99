// The reads and writes of the controlled, trend and two-way variable links
// through whole engine steps on the simulated server.
#include "opcfixture.h"

#include "cvr.h"
#include "svr.h"
#include "tvr.h"
#include "vopclinks.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

template <typename T>
T* Var(OpcPlant& p, const char* name)
{
    return dynamic_cast<T*>(p.Application()->FindVariable(name));
}

bool Posted(const std::vector<std::string>& messages, const std::string& text)
{
    return std::find(messages.begin(), messages.end(), text) != messages.end();
}

// The values written to an item over all write calls so far.
std::vector<double> WrittenTo(const OpcPlant& p, const std::string& id)
{
    std::vector<double> values;
    for (const OpcSim::WriteCall& call : p.sim.Writes())
        for (const OpcSim::WrittenItem& item : call.items)
            if (item.itemId == id)
                values.push_back(item.value);
    return values;
}

// BREKKVIK's process-level items.
void AddBrekkvikItems(OpcSim::Simulation& sim)
{
    sim.AddItem("plant.AllowActive", VT_I2, 1);
    sim.AddItem("plant.FinalStatus", VT_BOOL, 0);
    sim.AddItem("plant.Puls", VT_BOOL, 0);
    sim.AddItem("plant.ServiceFactor", VT_R4, 0);
}

// VINTERBERG's, with an allow-active switch of its own.
void AddVinterbergItems(OpcSim::Simulation& sim)
{
    sim.AddTextItem("plant.KORVANID", "plant");
    sim.AddItem("plant.CPUTIME", VT_R8, 0);
    sim.AddItem("ALLOW", VT_R8, 1);
    sim.AddItem("STATUS", VT_BOOL, 0);
    sim.AddItem("PULS", VT_BOOL, 0);
}

} // namespace

TEST(OpcCvr, QualityChangesArePostedOnceAndABadActiveVariableDropsToTracking)
{
    OpcPlant p;
    AddBrekkvikItems(p.sim);
    for (const char* id : {"TI1.Value", "TI1.NotValid", "TI1.CvHigh", "TI1.CvLow", "TI1.CvSetpoint"})
        p.sim.AddItem(id, VT_R4, 0);
    p.Start(OpcPlant::Config(BREKKVIK, "VopcCvr: TI1\nScale= 2\nOffset= 1\n", "OpcTestAppl: plant\nCvr: TI1\n", 120));
    ASSERT_TRUE(p.exits.codes.empty());
    EXPECT_TRUE(Has(p.Listing("plant.cnc"), " NotValidTag: \t TI1.NotValid\t Datatype=Float\n  WARNING: Scale= and "
                                            "Offset= apply to the measurement only, limits and set point are "
                                            "written unscaled\n"));
    Cvr* cv = Var<Cvr>(p, "TI1");
    ASSERT_NE(cv, nullptr);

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
        p.sim.SetValue("TI1.Value", s.value);
        if (!s.goodQuality)
            p.sim.SetQuality("TI1.Value", OPC_QUALITY_COMM_FAILURE);
        p.sim.SetValue("TI1.NotValid", s.notValid);
        cv->Mode = XvrMode::ACTIVE;
        p.ClearMessages();
        p.h.Step();
        const int n = p.h.Root()->N;
        EXPECT_EQ(cv->Meas(n).value, 2.0 * s.value + 1.0);
        EXPECT_EQ(cv->Meas(n).status & 1, s.status);
        std::vector<std::string> posted;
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
    p.sim.SetQuality("TI1.Value", OPC_QUALITY_COMM_FAILURE);
    p.Start(OpcPlant::Config(BREKKVIK, "VopcCvr: TI1\n", "OpcTestAppl: plant\nKind= PRBS\nCvr: TI1\n", 120));
    Cvr* cv = Var<Cvr>(p, "TI1");
    cv->Mode = XvrMode::ACTIVE;
    p.h.Step(4);
    EXPECT_TRUE(Posted(p.Messages(), "TI1.Value: Quality changed to BAD"));
    EXPECT_EQ(cv->Mode, XvrMode::ACTIVE);
    EXPECT_TRUE(WrittenTo(p, "TI1.CvHigh").empty());
    EXPECT_TRUE(WrittenTo(p, "TI1.CvSetpoint").empty());
    EXPECT_FALSE(WrittenTo(p, "plant.Puls").empty()) << "the connection itself writes";
}

TEST(OpcCvr, VinterbergTakesSetPointLimitsAndTheSwitchFromThePlant)
{
    OpcPlant p;
    AddVinterbergItems(p.sim);
    p.sim.AddTextItem("TI1.KORVANID", "plant");
    for (const char* id : {"TI1.PV", "TI1.CVGOOD", "TI1.CVSW"})
        p.sim.AddItem(id, VT_R8, 1);
    p.sim.AddItem("TI1.CVSP", VT_R8, 50);
    p.sim.AddItem("TI1.CVHIGH", VT_R8, 80);
    p.sim.AddItem("TI1.CVLOW", VT_R8, 20);
    p.sim.AddItem("TI1.CVFS", VT_BOOL, 0);
    p.Start(OpcPlant::Config(VINTERBERG,
                             "AllowActiveTag= \"ALLOW\"\nStatusTag= \"STATUS\"\nPulsTag= \"PULS\"\n"
                             "VopcCvr: TI1\nScale= 10\n",
                             "OpcTestAppl: plant\nCvr: TI1\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Cvr* cv = Var<Cvr>(p, "TI1");
    p.h.Step();
    const int n = p.h.Root()->N;
    EXPECT_EQ(cv->SetPnt(n).value, 50.0) << "raw, not scaled";
    EXPECT_EQ(cv->High.Now().value, 80.0);
    EXPECT_EQ(cv->Low.Now().value, 20.0);
    EXPECT_EQ(cv->Meas(n).value, 10.0);

    const struct {
        double allow;
        double sw;       // NaN: the switch cannot be read
        int modeBefore;
        int modeAfter;
    } cases[] = {
        {1, 1, XvrMode::TRACKING, XvrMode::ACTIVE},
        {1, 0, XvrMode::ACTIVE, XvrMode::TRACKING},
        {1, 0.5, XvrMode::TRACKING, XvrMode::ACTIVE}, // any value but 0
        {1, std::nan(""), XvrMode::ACTIVE, XvrMode::TRACKING},
        {0, 1, XvrMode::TRACKING, XvrMode::TRACKING}, // switch ignored
        {0, 0, XvrMode::ACTIVE, XvrMode::ACTIVE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sw);
        SCOPED_TRACE(c.allow);
        p.sim.SetValue("ALLOW", c.allow);
        p.sim.SetReadError("TI1.CVSW", std::isnan(c.sw) ? E_FAIL : 0);
        if (!std::isnan(c.sw))
            p.sim.SetValue("TI1.CVSW", c.sw);
        cv->Mode = c.modeBefore;
        p.h.Step();
        EXPECT_EQ(cv->Mode, c.modeAfter);
    }

    // The not-valid item is a good flag here: 0 makes the reading bad.
    p.sim.SetValue("ALLOW", 1);
    p.sim.SetValue("TI1.CVGOOD", 0);
    p.h.Step();
    EXPECT_EQ(cv->Meas(p.h.Root()->N).status & 1, 0);
    p.sim.SetValue("TI1.CVGOOD", 0.4);
    p.h.Step();
    EXPECT_EQ(cv->Meas(p.h.Root()->N).status & 1, 1) << "only 0 is not good for a controlled variable";

    // The activity flag follows the variable's status.
    cv->Status = XvrStatus::ACTIVE;
    p.h.Step();
    ASSERT_FALSE(WrittenTo(p, "TI1.CVFS").empty());
    EXPECT_EQ(WrittenTo(p, "TI1.CVFS").back(), -1.0);
}
