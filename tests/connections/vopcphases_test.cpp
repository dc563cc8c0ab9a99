// The step of an OPC connection on the simulated server: the start-up
// block, the process-level items written each step, the allow-active
// hand-shake per site, the sub-application messages and the application
// turned off.
#include "opcfixture.h"

#include "globals.h"
#include "mssg.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

bool Posted(const OpcPlant& p, const std::string& text)
{
    const auto m = p.Messages();
    return std::find(m.begin(), m.end(), text) != m.end();
}

} // namespace

TEST(OpcStep, NothingIsWrittenInTheFirstMinuteAndThenTheProcessItemsEachStep)
{
    OpcPlant p;
    p.sim.AddTextItem("plant.KORVANID", "plant");
    p.sim.AddItem("plant.PV", VT_BOOL, 1);
    p.sim.AddItem("plant.MPCFS", VT_BOOL, 0);
    p.sim.AddItem("plant.MPCPULS", VT_BOOL, 0);
    p.sim.AddItem("plant.CPUTIME", VT_R8, 0);
    Appl* root = p.Start(OpcPlant::Config(VINTERBERG, "", "OpcTestAppl: plant\nDesMode= TRACKING\n"));
    ASSERT_EQ(p.Proc()->StepsPerMinute, 3);

    // Steps while N <= 3 (a minute of 20-second steps) write nothing.
    for (int k = 0; k < 4; ++k) {
        p.h.Step();
        EXPECT_TRUE(p.sim.Writes().empty()) << "N " << root->N;
        EXPECT_EQ(p.Proc()->IsStartupBlocked(), 1);
    }
    EXPECT_EQ(root->N, 3);
    EXPECT_EQ(Count(p.Log(), "OPC write operation blocked on startup\n"), 4);
    // The allow-active switch was on from the start: VINTERBERG goes ACTIVE.
    EXPECT_EQ(p.Application()->DesMode, 3);
    EXPECT_EQ(p.Application()->Status, 3);

    // From N 4 one group write per step: status, pulse toggling, step time.
    root->dT.putt([] {
        smpl s;
        s.Set(0.25, 1);
        return s;
    }());
    for (int k = 0; k < 3; ++k) {
        p.h.Step();
        ASSERT_EQ(p.sim.Writes().size(), size_t(k + 1));
        const OpcSim::WriteCall& call = p.sim.Writes().back();
        EXPECT_EQ(call.group, "KORVAN");
        ASSERT_EQ(call.items.size(), 3u);
        EXPECT_EQ(call.items[0].itemId, "plant.MPCFS");
        EXPECT_EQ(call.items[0].value, -1.0) << "true while ACTIVE";
        EXPECT_EQ(call.items[1].itemId, "plant.MPCPULS");
        // Toggled in every step, also in the four blocked ones.
        EXPECT_EQ(call.items[1].value, k % 2 == 0 ? -1.0 : 0.0) << "the pulse toggles every step";
        EXPECT_EQ(call.items[2].itemId, "plant.CPUTIME");
        EXPECT_GE(call.items[2].value, 0.0);
        if (k == 0) {
            EXPECT_EQ(call.items[2].value, 0.25) << "the step time of the step before";
        }
    }
    EXPECT_EQ(p.Proc()->IsStartupBlocked(), 0);
    EXPECT_EQ(Count(p.Log(), "OPC write operation blocked on startup\n"), 4);
}

TEST(OpcStep, BrekkvikWritesItemByItemWithTheServiceFactor)
{
    OpcPlant p;
    AddBrekkvikItems(p.sim);
    // The application goes ACTIVE by the operator once the switch is on.
    OpcTestAppl::Between = [](OpcTestAppl& a) {
        a.DesMode = ApplMode::ACTIVE;
        a.Status = ApplMode::ACTIVE;
    };
    p.Start(OpcPlant::Config(BREKKVIK, "", "OpcTestAppl: plant\n", 120));
    ASSERT_EQ(p.Proc()->StepsPerMinute, 1);
    p.h.Step(2); // N 0 and 1: blocked
    EXPECT_TRUE(p.sim.Writes().empty());
    p.h.Step();
    std::vector<std::pair<std::string, double>> written;
    for (const OpcSim::WriteCall& call : p.sim.Writes()) {
        ASSERT_EQ(call.items.size(), 1u) << "one write per item";
        written.emplace_back(call.items[0].itemId, call.items[0].value);
    }
    EXPECT_EQ(written, (std::vector<std::pair<std::string, double>>{
                           {"plant.FinalStatus", -1.0}, {"plant.ServiceFactor", 100.0}, {"plant.Puls", -1.0}}));
}

TEST(OpcStep, TheAllowActiveSwitchLimitsOrRaisesTheDesiredModePerSite)
{
    struct Step {
        double allow;     // the switch's value in this step (NaN: a bad quality)
        int desMode;      // DesMode after the step
        const char* text; // posted in the step ("" nothing expected)
    };
    const double bad = std::nan("");
    const struct {
        const char* name;
        int site;
        std::vector<Step> steps;
    } cases[] = {
        {"VINTERBERG on, then off", VINTERBERG,
         {{1, 3, "Operator turns AllowActive-tag ON"}, {1, 3, "AllowActive-tag is ON"},
          {0, 2, "Operator turns AllowActive-tag OFF"}, {0, 2, "AllowActive-tag is OFF"},
          {1, 3, "Operator turns AllowActive-tag ON"}}},
        {"VELMAR on limits to TRACKING", VELMAR,
         {{1, 1, "Operator turns AllowActive-tag ON"}, {1, 1, "AllowActive-tag is ON"},
          {0, 1, "Operator turns AllowActive-tag OFF"}}},
        {"FJELLHAV off limits to ADVISORY", FJELLHAV, {{0, 2, "AllowActive-tag is OFF"}, {2, 1, ""}}},
        {"a bad switch counts as off", VINTERBERG,
         {{1, 3, ""}, {bad, 2, "BAD quality for AllowActive-tag, value set to 0"}, {bad, 2, "AllowActive-tag is OFF"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcPlant p;
        AddExplicitItems(p.sim, c.steps[0].allow);
        p.Start(OpcPlant::Config(c.site, ExplicitItems, "OpcTestAppl: plant\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        for (size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Step& s = c.steps[k];
            if (std::isnan(s.allow))
                p.sim.SetQuality("ALLOW", OPC_QUALITY_COMM_FAILURE);
            else
                p.sim.SetValue("ALLOW", s.allow);
            p.ClearMessages();
            p.h.Step();
            EXPECT_EQ(p.Application()->DesMode, s.desMode);
            if (*s.text) {
                EXPECT_TRUE(Posted(p, s.text)) << s.text;
            }
        }
    }
}

TEST(OpcStep, ABadSwitchAndAMissingSwitchAreLogged)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.Start(OpcPlant::Config(VINTERBERG, ExplicitItems, "OpcTestAppl: plant\n"));
    p.h.Step();
    EXPECT_TRUE(Has(p.Log(), ": Operator turns AllowActive-tag ON\n"));
    p.sim.SetValue("ALLOW", 0);
    p.h.Step();
    EXPECT_TRUE(Has(p.Log(), "1 at ")) << p.Log();
    EXPECT_TRUE(Has(p.Log(), ": Operator turns AllowActive-tag OFF\n"));
    p.sim.SetQuality("ALLOW", OPC_QUALITY_COMM_FAILURE);
    p.h.Step();
    EXPECT_TRUE(Has(p.Log(), "2: Bad quality detected for AllowActiveTag, value set to 0\n")) << p.Log();

    // A switch the group read does not deliver: at most ADVISORY.
    p.sim.SetReadError("ALLOW", OPC_E_UNKNOWNITEMID);
    p.Application()->DesMode = 3;
    p.h.Step();
    EXPECT_EQ(p.Messages().back(), "AllowActive-tag NOT FOUND, MAX DesMode = ADVISORY");
    EXPECT_EQ(p.Application()->DesMode, 2);
}

TEST(OpcStep, AtTheIp21SitesAnMpcApplicationNeverGoesActive)
{
    for (int site : {BREKKVIK_IP21, VINTERBERG_IP21}) {
        SCOPED_TRACE(site);
        OpcPlant p;
        p.Start(OpcPlant::Config(site, "", "OpcTestAppl: plant\n"));
        for (int k = 0; k < 3; ++k) {
            p.Application()->DesMode = ApplMode::ACTIVE;
            p.h.Step();
            EXPECT_EQ(p.Application()->DesMode, ApplMode::ADVISORY);
        }
        EXPECT_EQ(p.Messages().back(), "AllowActive-tag NOT FOUND, MAX DesMode = ADVISORY");
        EXPECT_EQ(Count(p.Log(), "ERROR: AllowActiveTag not connected, this is needed for Calc(STEP) of Mv/Cv/Dv..\n"),
                  3);
    }
    // A kind-6 application there is left alone; so is one of the simulation sites.
    for (const char* rest : {"OpcTestAppl: plant\nKind= SRTO\n", "OpcTestAppl: plant\nKind= DMMY\n"}) {
        OpcPlant p;
        p.Start(OpcPlant::Config(VINTERBERG_IP21, "", rest));
        p.h.Step(2);
        EXPECT_EQ(p.Application()->DesMode, ApplMode::ACTIVE);
        EXPECT_FALSE(Has(p.Log(), "AllowActiveTag not connected"));
    }
    for (int site : {OPCSIMUL, SITENONE}) {
        OpcPlant p;
        p.Start(OpcPlant::Config(site, "", "OpcTestAppl: plant\n"));
        p.h.Step(2);
        EXPECT_EQ(p.Application()->DesMode, ApplMode::ACTIVE);
        EXPECT_EQ(p.Proc()->AllowActiveTag.connected, 1) << "the simulated switch is always on";
        EXPECT_FALSE(Has(p.Log(), "AllowActiveTag not connected")) << "the links may write";
    }
}

TEST(OpcStep, TheActivationCountdownIsLoweredInTheSamePhaseItIsSet)
{
    // VELMAR: the switch on leaves the operator to raise the mode; the
    // application goes ACTIVE between the read and the write phase.
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.Start(OpcPlant::Config(VELMAR, ExplicitItems, "OpcTestAppl: plant\n"));
    VopcProc* proc = p.Proc();
    p.h.Step(); // the switch seen on: TRACKING
    EXPECT_EQ(proc->GetActiveCountdown(), -1);
    OpcTestAppl::Between = [](OpcTestAppl& a) { a.DesMode = ApplMode::ACTIVE; };
    p.h.Step();
    EXPECT_EQ(proc->AllowWasOn, 1);
    EXPECT_EQ(proc->DesModeAtRead, 1);
    EXPECT_EQ(proc->GetActiveCountdown(), 0) << "set to 1 and at once lowered to 0";
    EXPECT_EQ(proc->HasDroppedFromActive(), 0);

    // Leaving ACTIVE between the phases: dropped, countdown -1 until the
    // next write phase with the switch on.
    OpcTestAppl::Between = [](OpcTestAppl& a) { a.DesMode = ApplMode::TRACKING; };
    p.h.Step();
    EXPECT_EQ(proc->DesModeAtRead, 3);
    EXPECT_EQ(proc->HasDroppedFromActive(), 1);
    EXPECT_EQ(proc->GetActiveCountdown(), 0);
    OpcTestAppl::Between = nullptr;
    p.h.Step();
    EXPECT_EQ(proc->HasDroppedFromActive(), 0);
}

TEST(OpcStep, SubApplicationsThatComeAndGoArePosted)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    int groupUsed = 0x7;
    int groupStatus = 0x5; // sub-applications 1 and 3
    OpcTestAppl::Between = [&](OpcTestAppl& a) {
        a.Status = ApplMode::ACTIVE;
        a.GroupUsed = groupUsed;
        a.GroupStatus = groupStatus;
    };
    p.Start(OpcPlant::Config(VINTERBERG, ExplicitItems, "OpcTestAppl: plant\n"));
    const std::string on = "AllowActive-tag is ON";
    const struct {
        int used;
        int status;
        std::vector<std::string> posted;
    } steps[] = {
        // Not ACTIVE at the first read: nothing is compared.
        {0x7, 0x5, {"Operator turns AllowActive-tag ON"}},
        {0x7, 0x4, {on, "Sub-application 1 passivated", "**ALARM: Only sub-application terminated**"}},
        {0x7, 0x6, {on, "Sub-application 2 activated"}},
        {0x7, 0x4000000E, {on}}, // a sub-application that is not used is none
        // Bits 0 to 30 are compared: sub-application 31 is the last.
        {-1, int(0xC0000006u), {on, "Sub-application 31 activated"}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.status);
        groupUsed = s.used;
        groupStatus = s.status;
        p.ClearMessages();
        p.h.Step();
        EXPECT_EQ(p.Messages(), s.posted);
    }
    // Passivated while the application is no longer ACTIVE: no alarm.
    OpcTestAppl::Between = [](OpcTestAppl& a) {
        a.Status = ApplMode::TRACKING;
        a.GroupStatus = 0x2;
    };
    p.ClearMessages();
    p.h.Step();
    EXPECT_EQ(p.Messages(), (std::vector<std::string>{on, "Sub-application 3 passivated",
                                                      "Sub-application 31 passivated"}));
}

TEST(OpcStep, AnApplicationTurnedOffIsPostedAndDroppedToTracking)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.Start(OpcPlant::Config(VINTERBERG, ExplicitItems, "OpcTestAppl: plant\nMasterOn= OFF\n"));
    p.h.Step();
    EXPECT_EQ(p.Messages().back(), "Application turned OFF");
    EXPECT_EQ(p.Application()->DesMode, ApplMode::TRACKING);

    OpcPlant forced;
    AddExplicitItems(forced.sim, 1);
    OpcTestAppl::Between = [](OpcTestAppl& a) { a.ForcedOff = 1; };
    forced.Start(OpcPlant::Config(VINTERBERG, ExplicitItems, "OpcTestAppl: plant\n"));
    forced.h.Step();
    EXPECT_EQ(forced.Messages().back(), "Application turned OFF");
    EXPECT_EQ(forced.Application()->DesMode, ApplMode::ACTIVE) << "MasterOn is still ON";
}

TEST(OpcStep, AFailedGroupReadIsLoggedAndTheStepGoesOn)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.Start(OpcPlant::Config(VINTERBERG, ExplicitItems, "OpcTestAppl: plant\n"));
    p.sim.FailCall(OpcSim::Call::SyncRead, E_FAIL, "KORVAN");
    p.h.Step(2);
    EXPECT_EQ(Count(p.Log(), "Group Read failed for appl: plant\n"), 1);
    EXPECT_EQ(p.Messages().back(), "AllowActive-tag NOT FOUND, MAX DesMode = ADVISORY");
}

TEST(OpcStep, ALostServerIsPostedOnceLoggedOnceAndItsReturnPosted)
{
    OpcPlant p;
    p.sim.AddItem("CV1", VT_R8, 1.0);
    p.sim.AddItem("MV1", VT_R8, 2.0);
    // The estimate goes out every step (the set point not while it is read
    // BAD): the writes fail while the server is lost.
    p.sim.AddItem("EV1", VT_R8, 0.0);
    p.Start(OpcPlant::Config(OPCSIMUL, "VopcCvr: CV1\nMeasTag= \"CV1\"\nVopcMvr: MV1\nVopcEvr: EV1\n",
                             "OpcTestAppl: plant\nCvr: CV1\nMvr: MV1\nEvr: EV1\n", 60));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Xvr* ev = p.Var<Xvr>("EV1");
    ASSERT_NE(ev, nullptr);
    OpcTestAppl::Between = [ev](OpcTestAppl&) {
        smpl s;
        s.Set(1.5, 1);
        ev->Meas.put(CurN(), s);
    };
    p.h.Step(3);
    const std::string lost = "OPC server of plant lost: every value read is BAD";
    const std::string back = "OPC server of plant answers again";
    p.sim.SetDisconnected(true);
    p.h.Step(12);
    const std::string log = p.Log();
    // The first failed step in full, the later ones as a count.
    EXPECT_EQ(Count(log, "Group Read failed for appl: plant\n"), 1) << log;
    EXPECT_EQ(Count(log, "Read operation failed, no tags avilable"), 2) << log;
    EXPECT_EQ(Count(log, "CV1: Read failed, using last value with QUALITY== BAD\n"), 1) << log;
    // The set point's first failed steps hold it, the later ones are the
    // lost server's.
    EXPECT_EQ(Count(log, "MV1: Read failed"), 0) << log;
    EXPECT_EQ(Count(log, "MV1: set point not read GOOD, nothing written to MV1 until it is (held at 2 meanwhile)\n"),
              1)
        << log;
    EXPECT_EQ(Count(log, ": Group Read failed for appl: plant, 10 steps in a row\n"), 1) << log;
    EXPECT_EQ(Count(log, "Write error, one or more tags not written: Server disconnected!\n"), 1) << log;
    const auto posted = [&p](const std::string& text) {
        const std::vector<std::string> m = p.Messages();
        return std::count(m.begin(), m.end(), text);
    };
    EXPECT_EQ(posted(lost), 1);
    const Mssg* box = p.h.Box("plant");
    for (int i = 0; i < Mssg::Lines; ++i)
        EXPECT_TRUE(!Has(box->Line(i), lost) || box->LineLevel(i) == 1) << box->Line(i);
    for (const char* name : {"CV1", "MV1"})
        EXPECT_EQ(p.Var<Xvr>(name)->Meas.Now().status & 1, 0) << name;

    p.sim.SetDisconnected(false);
    p.h.Step();
    EXPECT_EQ(posted(back), 1);
    EXPECT_TRUE(Has(p.Log(), ": Group Read works again for appl: plant, after 12 failed steps\n")) << p.Log();
    for (const char* name : {"CV1", "MV1"})
        EXPECT_EQ(p.Var<Xvr>(name)->Meas.Now().status & 1, 1) << name;
    // Lost again: said again.
    p.sim.SetDisconnected(true);
    p.h.Step();
    EXPECT_EQ(posted(lost), 2);
    EXPECT_EQ(Count(p.Log(), "Group Read failed for appl: plant\n"), 2);
    OpcTestAppl::Between = nullptr;
}
