// The lab-sample link and the estimate written through the asynchronous
// group, through whole engine steps on the simulated server: data changes
// pumped between the steps, ages from time stamps on a fixed clock.
#include "opcfixture.h"

#include "comstandin.h"
#include "globals.h"
#include "sampletvr.h"
#include "tvr.h"
#include "vopclinks.h"
#include "vopcsite.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2026-03-02 12:00 UTC, the clock of every test here.
constexpr long long Epoch = 1772452800000LL;
DATE DateAt(double seconds) { return ComStandIn::DateFromMsecs(Epoch + (long long)(seconds * 1000.0)); }

// A plant of 60 s steps at the site with the links given, under an
// application that moves nothing; the clock stands at Epoch.
void StartLab(OpcPlant& p, int site, const std::string& links, const std::string& variables)
{
    ComStandIn::SetClock([] { return Epoch; });
    std::string keywords = links;
    if (site == BREKKVIK) {
        AddBrekkvikItems(p.sim);
    } else {
        AddExplicitItems(p.sim, 1);
        keywords = ExplicitItems + links;
    }
    p.Start(OpcPlant::Config(site, keywords, "OpcTestAppl: plant\nKind= DMMY\n" + variables, 60));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
}

// The plant reports a new value of an item taken ageSeconds ago.
void Report(OpcPlant& p, const std::string& id, double value, double ageSeconds)
{
    p.sim.SetValue(id, value);
    p.sim.SetTimeStamp(id, DateAt(-ageSeconds));
    p.sim.Pump();
}

} // namespace

TEST(OpcSampleTvr, EachSampleIsStoredOnceAndAnOlderOneIsRefusedExceptTheFirst)
{
    OpcPlant p;
    p.sim.AddItem("LAB1", VT_R8, 0.0);
    StartLab(p, OPCSIMUL, "VopcSampleTvr: LAB1\nMeasTag= \"LAB1\"\n", "SampleTvr: LAB1\n");
    auto* lab = p.Var<SampleTvr>("LAB1");
    ASSERT_NE(lab, nullptr);
    EXPECT_EQ(lab->Meas.Now().status & 1, 0) << "a bad 0 until the first sample";

    const struct {
        const char* what;
        double value, ageSeconds;
        bool stored;
        int takenBack; // N minus the sample step stored, when stored
    } steps[] = {
        // At step 1 a sample ten steps old is older than none stored yet.
        {"first, older than the start", 5.0, 600, true, 10},
        {"older again", 5.5, 900, false, 0},
        {"newer", 6.0, 120, true, 2},
        {"the same sample again", 6.00005, 120, false, 0}, // its step moved by one with N
        {"a new value of the same time", 6.5, 120, true, 2},
        {"an age from a clock ahead counts as now", 7.0, -150, true, 0},
        {"older than the stored one", 8.0, 300, false, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        Report(p, "LAB1", s.value, s.ageSeconds);
        const double before = lab->Meas.Now().value;
        const int sampleTime = lab->SampleTime;
        lab->LinkReceived = 0;
        p.h.Step();
        const int n = p.h.Root()->N;
        if (s.stored) {
            EXPECT_DOUBLE_EQ(lab->Meas.Now().value, s.value);
            EXPECT_EQ(lab->Meas.Now().status & 1, 1);
            EXPECT_EQ(lab->SampleTime, n - s.takenBack);
            EXPECT_EQ(lab->RecievedTime, n);
            EXPECT_EQ(lab->LinkReceived, 1);
        } else {
            EXPECT_EQ(lab->Meas.Now().value, before);
            EXPECT_EQ(lab->SampleTime, sampleTime);
            EXPECT_EQ(lab->LinkReceived, 0);
        }
    }
    EXPECT_EQ(Count(p.Log(), " - more recent datapoint exists, update rejected\n"), 2) << p.Log();
    EXPECT_TRUE(Has(p.Log(), ": LAB1 - more recent datapoint exists, update rejected\n"));
}

TEST(OpcSampleTvr, BrekkvikKeepsTheSampleTimeWhenOnlyTheValueChanges)
{
    ScopedTimeZone tz("UTC0");
    OpcPlant p;
    p.sim.AddItem("LAB1.Value", VT_R8, 0.0);
    p.sim.AddItem("LAB1.Time", VT_DATE, 0.0);
    StartLab(p, BREKKVIK, "VopcSampleTvr: LAB1\nMeasTag= \"LAB1.Value\"\nSampleTimeTag= \"LAB1.Time\"\n",
             "SampleTvr: LAB1\n");
    auto* lab = p.Var<SampleTvr>("LAB1");
    ASSERT_NE(lab, nullptr);
    p.h.Step();

    // A sample taken three steps ago: value and time together.
    Report(p, "LAB1.Value", 4.0, 0);
    p.sim.SetValue("LAB1.Time", DateAt(-180.0));
    p.sim.Pump();
    p.h.Step();
    const int taken = p.h.Root()->N - 3;
    EXPECT_EQ(lab->Meas.Now().value, 4.0);
    EXPECT_EQ(lab->SampleTime, taken);

    // The lab corrects the value: stored, the sample time kept.
    p.h.Step();
    Report(p, "LAB1.Value", 4.2, 0);
    p.h.Step();
    EXPECT_DOUBLE_EQ(lab->Meas.Now().value, 4.2);
    EXPECT_EQ(lab->SampleTime, taken);
    EXPECT_EQ(lab->RecievedTime, p.h.Root()->N);
}

TEST(OpcSampleTvr, ATrendVariableTakesEachValueAndSitesWithoutARuleSaySo)
{
    {
        OpcPlant p;
        p.sim.AddItem("T1", VT_R8, 0.0);
        StartLab(p, SITENONE, "VopcSampleTvr: T1\nMeasTag= \"T1\"\n", "Tvr: T1\n");
        EXPECT_TRUE(Has(p.Log(), "T1: VopcSampleTvr connected to Tvr, no sampletime info\n"));
        Xvr* t = p.Var<Tvr>("T1");
        ASSERT_NE(t, nullptr);
        for (double v : {3.0, 3.0, 2.0}) {
            Report(p, "T1", v, 6000);
            p.h.Step();
            EXPECT_EQ(t->Meas.Now().value, v) << "no sample time, no refusal";
        }
    }
    for (int site : {HALVUM, VINTERBERG}) {
        SCOPED_TRACE(site);
        OpcPlant p;
        p.sim.AddItem("LAB1", VT_R8, 0.0);
        if (site == VINTERBERG)
            p.sim.AddTextItem("plant.KORVANID", "plant");
        StartLab(p, site, "VopcSampleTvr: LAB1\nMeasTag= \"LAB1\"\n", "SampleTvr: LAB1\n");
        Report(p, "LAB1", 5.0, 0);
        p.h.Step();
        auto* lab = p.Var<SampleTvr>("LAB1");
        ASSERT_NE(lab, nullptr);
        EXPECT_EQ(lab->Meas.Now().value, 0.0);
        EXPECT_EQ(Count(p.Log(), "NOTE: VopcSampleTvr: LAB1 has no read rule at site "), 1) << p.Log();
        EXPECT_EQ(Has(p.Log(), "INFO: Validation tag is missing from VopcSampleTvrs!\n"), site == VINTERBERG);
    }
}

TEST(OpcAsyncEvr, WritesEveryStepAfterTheStartUpBlockAsTheItemsTypeTakesItAndFeedsNoSample)
{
    OpcPlant p;
    p.sim.AddItem("EV1", VT_I4, 0.0);
    p.sim.AddItem("EV2.OUT", VT_BOOL, 0.0);
    p.sim.AddItem("LAB1", VT_R8, 0.0);
    // Three links whose client handles count from 0 in their own spaces.
    StartLab(p, OPCSIMUL,
             "VopcAsyncEvr: EV1\nVopcAsyncEvr: EV2\nMeasTag= \"EV2.OUT\"\nVopcSampleTvr: LAB1\nMeasTag= \"LAB1\"\n"
             "VopcAsyncEvr: EV9\n",
             "Evr: EV1\nEvr: EV2\nSampleTvr: LAB1\n");
    const std::string listing = p.Listing("plant.cnc");
    EXPECT_TRUE(Has(listing, "\nConnecting AsyncEvr:  EV2\n MeasTag \t EV2.OUT\t Datatype=Boolean\n")) << listing;
    EXPECT_EQ(Count(p.Log(), "No matching XVR found for VopcEvr: EV9\n"), 1) << "once, when connecting";
    Xvr* ev1 = p.Var<Evr>("EV1");
    Xvr* ev2 = p.Var<Evr>("EV2");
    auto* lab = p.Var<SampleTvr>("LAB1");
    ASSERT_TRUE(ev1 && ev2 && lab);
    auto* link = p.Link<VopcAsyncEvr>("EV1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ItemType, VT_I4);
    EXPECT_EQ(p.Link<VopcAsyncEvr>("EV2")->ItemType, VT_BOOL);

    int blockedSteps = 0;
    for (int k = 0; k < 4; ++k) {
        smpl s;
        s.Set(41.7 + k, 1);
        bool blocked = false;
        OpcTestAppl::Between = [&](OpcTestAppl&) {
            ev1->Meas.put(CurN(), s);
            ev2->Meas.put(CurN(), s);
            blocked = p.Proc()->IsStartupBlocked() != 0;
        };
        const size_t before = WrittenTo(p, "EV1").size();
        p.h.Step();
        OpcTestAppl::Between = nullptr;
        // The write's own data change reaches no other link (the first
        // step took the lab item's report of the group's activation).
        p.sim.Pump();
        lab->LinkReceived = 0;
        if (blocked) {
            EXPECT_EQ(WrittenTo(p, "EV1").size(), before);
            ++blockedSteps;
            continue;
        }
        ASSERT_EQ(WrittenTo(p, "EV1").size(), before + 1);
        EXPECT_EQ(WrittenTo(p, "EV1").back(), double(41 + k)) << "an integer item takes the whole number";
        EXPECT_FLOAT_EQ(float(WrittenTo(p, "EV2.OUT").back()), float(41.7 + k)) << "any other type as a float";
        EXPECT_TRUE(p.sim.Writes().back().async);
    }
    EXPECT_EQ(blockedSteps, 2) << "steps 1 and 2 of 60 s";
    EXPECT_FALSE(WrittenTo(p, "EV1").empty());
    p.h.Step();
    EXPECT_EQ(lab->LinkReceived, 0);
    EXPECT_EQ(lab->Meas.Now().value, 0.0);
}
