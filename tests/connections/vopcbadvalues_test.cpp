// Values that are no measurement, read from the simulated server with good
// quality: a text, an error, a number that is not finite, an empty value.
// In a manipulated variable's set point, a controlled variable's
// measurement and a lab sample each is BAD for the controller, and the
// set point written back to the plant is never one of them.
#include "opcfixture.h"

#include "comstandin.h"
#include "cvr.h"
#include "globals.h"
#include "mvr.h"
#include "sampletvr.h"
#include "vopclinks.h"
#include "vopcsite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr long long Epoch = 1772452800000LL; // the clock of the test

void SetVariantOf(OpcSim::Simulation& sim, const std::string& id, VARTYPE vt, double number)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_R8)
        v.dblVal = number;
    if (vt == VT_ERROR)
        v.scode = E_FAIL;
    sim.SetVariant(id, v);
}

} // namespace

TEST(OpcBadValues, NoValueThatIsNoMeasurementReachesTheControllerOrThePlant)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&, const std::string&)> set;
    } kinds[] = {
        {"text", [](OpcSim::Simulation& sim, const std::string& id) { sim.SetText(id, "n/a"); }},
        {"VT_ERROR", [](OpcSim::Simulation& sim, const std::string& id) { SetVariantOf(sim, id, VT_ERROR, 0); }},
        {"NaN",
         [](OpcSim::Simulation& sim, const std::string& id) {
             SetVariantOf(sim, id, VT_R8, std::numeric_limits<double>::quiet_NaN());
         }},
        {"+Inf", [inf](OpcSim::Simulation& sim, const std::string& id) { SetVariantOf(sim, id, VT_R8, inf); }},
        {"VT_EMPTY", [](OpcSim::Simulation& sim, const std::string& id) { SetVariantOf(sim, id, VT_EMPTY, 0); }},
    };
    ComStandIn::SetClock([] { return Epoch; });
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        OpcPlant p;
        // The set point is read and written through the same item, as the
        // simulated site names both.
        p.sim.AddItem("MV1", VT_R8, 1.7678);
        p.sim.AddItem("CV1", VT_R8, 96.0);
        p.sim.AddItem("LAB1", VT_R8, 0.5);
        p.Start(OpcPlant::Config(OPCSIMUL,
                                 "VopcMvr: MV1\nVopcCvr: CV1\nMeasTag= \"CV1\"\n"
                                 "VopcSampleTvr: LAB1\nMeasTag= \"LAB1\"\n",
                                 "OpcTestAppl: plant\nMvr: MV1\nMaxUp= 0.02\nMaxDn= -0.02\nCvr: CV1\n"
                                 "SampleTvr: LAB1\n",
                                 60));
        ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
        EXPECT_TRUE(Has(p.Listing("plant.cnc"), "A set point not read GOOD is never written back"));
        Mvr* mv = p.Var<Mvr>("MV1");
        Cvr* cv = p.Var<Cvr>("CV1");
        auto* lab = p.Var<SampleTvr>("LAB1");
        ASSERT_TRUE(mv && cv && lab);
        // The variable's status and the application between the phases.
        int mvStatus = XvrStatus::TRACKING;
        OpcTestAppl::Between = [mv, &mvStatus](OpcTestAppl& appl) {
            appl.DesMode = ApplMode::ACTIVE;
            mv->Status = mvStatus;
            mv->Mode = mvStatus == XvrStatus::ACTIVE ? XvrMode::ACTIVE : XvrMode::TRACKING;
            PlanMove(*mv, 0.01f);
        };

        // Good values: the station's set point goes back as read.
        p.sim.Pump();
        p.h.Step(3);
        {
            std::ostringstream state;
            mv->DataLogValue(state, 1, p.h.Root()->N);
            ASSERT_EQ(std::stoi(state.str()) & SmplBit::Good, SmplBit::Good) << state.str();
        }
        cv->Mode = XvrMode::ACTIVE;
        ASSERT_EQ(WrittenTo(p, "MV1"), (std::vector<double>{1.7678}));
        ASSERT_EQ(lab->Meas.Now().status & 1, 1);
        ASSERT_EQ(lab->Meas.Now().value, 0.5);

        // The values turn into what is no measurement, the quality good.
        for (const char* id : {"MV1", "CV1", "LAB1"})
            kind.set(p.sim, id);
        p.sim.Pump();
        p.sim.ClearWrites();
        p.h.Step();
        // The set point's first such step holds its last good value.
        EXPECT_EQ(mv->Meas.Now().status & 1, 1) << "the set point held";
        EXPECT_FLOAT_EQ(float(mv->Meas.Now().value), 1.7678f);
        EXPECT_EQ(cv->Meas.Now().status & 1, 0) << "the measurement";
        EXPECT_EQ(cv->Mode, XvrMode::TRACKING) << "a bad measurement leaves ACTIVE";
        EXPECT_EQ(lab->Meas.Now().status & 1, 0) << "the lab sample";
        EXPECT_TRUE(WrittenTo(p, "MV1").empty()) << "nothing goes back to the station";

        // Nor does a move of the controller, while the set point is held
        // and after: the read after the hold is bad.
        mvStatus = XvrStatus::ACTIVE;
        p.sim.ClearWrites();
        for (int k = 1; k < VopcMvr::SetpointHoldSteps; ++k) {
            p.h.Step();
            EXPECT_EQ(mv->Meas.Now().status & 1, 1) << "held, read " << k + 1;
            // ... for the controller; its record says it was not read.
            EXPECT_NE(mv->Meas.Now().status & SmplBit::Held, 0);
            std::ostringstream state;
            mv->DataLogValue(state, 1, p.h.Root()->N); // the ".STATE" column
            EXPECT_EQ(std::stoi(state.str()) & SmplBit::Good, 0) << state.str();
        }
        p.h.Step();
        EXPECT_TRUE(WrittenTo(p, "MV1").empty());
        EXPECT_EQ(mv->Meas.Now().status & 1, 0) << "the set point";
        const std::vector<std::string> posted = p.Messages();
        EXPECT_EQ(std::count(posted.begin(), posted.end(), "Set point not read GOOD, taken out of control: MV1"), 1);
        OpcTestAppl::Between = nullptr;
    }
    ComStandIn::SetClock(nullptr);
}

TEST(OpcBadValues, ASetPointOutAfterALongBridgeIsStillSaidOnce)
{
    // At SITENONE with "BadCountLimit= 5" a set point read BAD is bridged
    // with its last good value for five reads, longer than the hold: the
    // sixth read takes the variable out, and the operator is told so once.
    ComStandIn::SetClock([] { return Epoch; });
    OpcPlant p;
    p.sim.AddItem("MV1", VT_R8, 1.5);
    p.Start(OpcPlant::Config(SITENONE, "BadCountLimit= 5\nVopcMvr: MV1\n", "OpcTestAppl: plant\nMvr: MV1\n", 60));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Mvr* mv = p.Var<Mvr>("MV1");
    ASSERT_NE(mv, nullptr);
    OpcTestAppl::Between = [mv](OpcTestAppl& appl) {
        appl.DesMode = ApplMode::ACTIVE;
        mv->Status = XvrStatus::ACTIVE;
        mv->Mode = XvrMode::ACTIVE;
    };
    p.sim.Pump();
    p.h.Step(3);
    ASSERT_EQ(mv->Meas.Now().status & 1, 1);

    const char* out = "Set point not read GOOD, taken out of control: MV1";
    const auto said = [&p, out] {
        const std::vector<std::string> posted = p.Messages();
        return std::count(posted.begin(), posted.end(), out);
    };
    // A new value each read, its quality BAD.
    const auto readBad = [&p](int k) {
        p.sim.SetValue("MV1", 1.5 + 0.01 * k);
        p.sim.SetQuality("MV1", OPC_QUALITY_BAD);
        p.sim.Pump();
        p.h.Step();
    };
    for (int k = 1; k <= 5; ++k) {
        readBad(k);
        EXPECT_EQ(mv->Meas.Now().status & 1, 1) << "bridged, read " << k;
        EXPECT_EQ(said(), 0) << "read " << k;
    }
    for (int k = 6; k <= 7; ++k)
        readBad(k);
    EXPECT_EQ(mv->Meas.Now().status & 1, 0) << "out once the bridge ends";
    EXPECT_EQ(said(), 1);
    EXPECT_TRUE(Has(p.Log(), "not read GOOD for 6 steps")) << p.Log();
    OpcTestAppl::Between = nullptr;
    ComStandIn::SetClock(nullptr);
}

TEST(OpcBadValues, ASetPointNeverReadGoodIsNotWrittenBack)
{
    OpcPlant p;
    p.sim.AddItem("MV1", VT_R8, 1.5);
    p.sim.SetText("MV1", "#####");
    p.Start(OpcPlant::Config(OPCSIMUL, "VopcMvr: MV1\n", "OpcTestAppl: plant\nMvr: MV1\n", 60));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Mvr* mv = p.Var<Mvr>("MV1");
    ASSERT_NE(mv, nullptr);
    OpcTestAppl::Between = [mv](OpcTestAppl&) {
        mv->Status = XvrStatus::TRACKING;
        mv->Mode = XvrMode::TRACKING;
    };
    p.h.Step(4);
    EXPECT_TRUE(WrittenTo(p, "MV1").empty());
    // The first good read is written back from then on.
    p.sim.SetValue("MV1", 1.25);
    p.h.Step();
    EXPECT_EQ(WrittenTo(p, "MV1"), (std::vector<double>{1.25}));
    OpcTestAppl::Between = nullptr;
}

TEST(OpcBadValues, ASetPointNotReadGoodIsNeverWrittenOverWhatTheOperatorSet)
{
    // The example's set-up: the set point read and written through one
    // item, the allow-active switch on (the group write sends every entry
    // that holds a value). Three steps read the station GOOD; then three
    // not GOOD while the operator may set the station to 1.60; then GOOD
    // again.
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&)> spoil;
    } reads[] = {
        {"BAD", [](OpcSim::Simulation& sim) { sim.SetQuality("MV1", OPC_QUALITY_BAD); }},
        {"UNCERTAIN", [](OpcSim::Simulation& sim) { sim.SetQuality("MV1", WORD(0x54)); }},
        {"text", [](OpcSim::Simulation& sim) { sim.SetText("MV1", "n/a"); }},
    };
    for (const auto& read : reads)
        for (int status : {XvrStatus::TRACKING, XvrStatus::ACTIVE})
            for (bool operatorMoves : {false, true}) {
                SCOPED_TRACE(std::string(read.what) + (status == XvrStatus::ACTIVE ? " ACTIVE" : " TRACKING") +
                             (operatorMoves ? ", the operator sets 1.60" : ""));
                OpcPlant p;
                AddExplicitItems(p.sim, 1);
                p.sim.AddItem("MV1", VT_R8, 1.7678);
                p.Start(OpcPlant::Config(OPCSIMUL, std::string(ExplicitItems) + "VopcMvr: MV1\n",
                                         "OpcTestAppl: plant\nMvr: MV1\nMaxUp= 0.02\nMaxDn= -0.02\n", 60));
                ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
                Mvr* mv = p.Var<Mvr>("MV1");
                ASSERT_NE(mv, nullptr);
                OpcTestAppl::Between = [mv, status](OpcTestAppl& appl) {
                    appl.DesMode = ApplMode::ACTIVE;
                    mv->Status = status;
                    mv->Mode = status == XvrStatus::ACTIVE ? XvrMode::ACTIVE : XvrMode::TRACKING;
                    PlanMove(*mv, 0.01f);
                };
                p.h.Step(3);
                ASSERT_FALSE(WrittenTo(p, "MV1").empty());
                const double station = operatorMoves ? 1.60 : p.sim.Value("MV1");

                p.sim.ClearWrites();
                for (int k = 0; k < 3; ++k) {
                    p.sim.SetValue("MV1", station);
                    read.spoil(p.sim);
                    p.h.Step();
                }
                EXPECT_TRUE(WrittenTo(p, "MV1").empty());
                EXPECT_EQ(Count(p.Log(), "set point not read GOOD, nothing written to MV1"), 1) << "once a run";

                // Read GOOD again: what goes out starts from the station's
                // own set point.
                p.sim.SetValue("MV1", station);
                p.h.Step();
                const std::vector<double> written = WrittenTo(p, "MV1");
                ASSERT_EQ(written.size(), 1u);
                EXPECT_NEAR(written[0], status == XvrStatus::ACTIVE ? station + 0.01 : station, 1e-6);
                OpcTestAppl::Between = nullptr;
            }
}
