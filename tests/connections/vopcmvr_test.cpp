// The manipulated-variable link: the station mode per site, the limits of
// the written set point, the hand-shakes and the writes through whole
// engine steps on the simulated server.
#include "opcfixture.h"

#include "comstandin.h"
#include "globals.h"
#include "mssg.h"
#include "mvr.h"
#include "vopclinks.h"
#include "vopcsite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every item of MV1 named explicitly, so that each site connects the same
// items (where its rules connect the role at all).
const char* const MvItems = "VopcMvr: MV1\n"
                            "MeasTag= \"MV1.SP\"\nNotValidTag= \"MV1.NV\"\nSpCalcTag= \"MV1.CALC\"\n"
                            "HiTag= \"MV1.HI\"\nLoTag= \"MV1.LO\"\n"
                            "AutoTag= \"MV1.A\"\nCompTag= \"MV1.M\"\nCaraTag= \"MV1.C\"\nTrakTag= \"MV1.T\"\n"
                            "WhiTag= \"MV1.WHI\"\nWloTag= \"MV1.WLO\"\n"
                            "ToCompTag= \"MV1.TOCOMP\"\nToLocalTag= \"MV1.TOLOCAL\"\nMvActiveTag= \"MV1.ACT\"\n";

void AddMvItems(OpcSim::Simulation& sim)
{
    for (const char* id : {"MV1.SP", "MV1.NV", "MV1.CALC", "MV1.HI", "MV1.LO", "MV1.A", "MV1.M", "MV1.C", "MV1.T",
                           "MV1.WHI", "MV1.WLO", "MV1.TOCOMP", "MV1.TOLOCAL", "MV1.ACT"})
        sim.AddItem(id, VT_R8, 0);
    sim.SetValue("MV1.HI", 1e6);
    sim.SetValue("MV1.LO", -1e6);
}

// A plant with MV1 under an OpcTestAppl of the kind given ("" MPC) at the
// site, its process-level items present with the allow-active switch on;
// items are MV1's keywords.
Mvr* StartMv(OpcPlant& p, int site, const std::string& mvExtra = "", const std::string& kind = "", int nsecs = 60,
             const std::string& items = MvItems)
{
    AddMvItems(p.sim);
    // VELMAR_CP pauses between write batches.
    ComStandIn::SetSleep([](DWORD) {});
    std::string procKeywords;
    if (site == BREKKVIK) {
        AddBrekkvikItems(p.sim);
    } else {
        AddExplicitItems(p.sim, 1);
        procKeywords = ExplicitItems;
    }
    p.Start(OpcPlant::Config(site, procKeywords + items + mvExtra,
                             "OpcTestAppl: plant\n" + kind + "Mvr: MV1\n", nsecs));
    EXPECT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    return p.Var<Mvr>("MV1");
}


void SetStation(OpcSim::Simulation& sim, bool a, bool m, bool c, bool t)
{
    sim.SetValue("MV1.A", a);
    sim.SetValue("MV1.M", m);
    sim.SetValue("MV1.C", c);
    sim.SetValue("MV1.T", t);
}

// Steers the variable and the application between the read and the write
// phase of every step: ACTIVE, the application ACTIVE, the given move.
struct Steer {
    explicit Steer(Mvr* mv, float move = 0.0f, int status = XvrStatus::ACTIVE)
    {
        OpcTestAppl::Between = [mv, move, status](OpcTestAppl& appl) {
            appl.DesMode = ApplMode::ACTIVE;
            mv->Status = status;
            mv->Mode = status == XvrStatus::ACTIVE ? XvrMode::ACTIVE : XvrMode::TRACKING;
            PlanMove(*mv, move);
        };
    }
    ~Steer() { OpcTestAppl::Between = nullptr; }
};

} // namespace

TEST(OpcMvr, StationModeBySiteOverTheFourStationSignals)
{
    // Index: automatic 8, computer level 4, cascade or ratio 2, tracking 1.
    const struct {
        int site;
        const char* modes;
    } sites[] = {
        {FJELLHAV, "0000000010301030"}, {HALVUM, "0222332211111111"},    {BREKKVIK, "0000000010203020"},
        {VELMAR, "0222322211111111"},   {VELMAR_CP, "0000030301220323"}, {GRAVLEK, "0202323202113211"},
        {VUR, "0000000011113333"},
    };
    for (const auto& s : sites) {
        SCOPED_TRACE(s.site);
        OpcPlant p;
        Mvr* mv = StartMv(p, s.site);
        ASSERT_NE(mv, nullptr);
        auto* link = p.Link<VopcMvr>("MV1");
        for (int i = 0; i < 16; ++i) {
            SCOPED_TRACE(i);
            SetStation(p.sim, i & 8, i & 4, i & 2, i & 1);
            mv->Mode = XvrMode::ACTIVE;
            p.h.Step();
            const int expected = s.modes[i] - '0';
            EXPECT_EQ(link->StationMode, expected);
            EXPECT_EQ(mv->CtrlExtrnl, expected == 3 ? 1 : 0);
            // Leaving computer control does not lower the variable here: the
            // application is not ACTIVE, so the write pass before asked for
            // the hand-back.
            EXPECT_EQ(mv->Mode, expected == 0 ? XvrMode::STOPPED : XvrMode::ACTIVE);
        }
        EXPECT_FALSE(Has(p.Log(), "GetMode FAILED"));
    }
}

TEST(OpcMvr, AFailedTrackingReadAndASiteWithoutARuleHoldTheVariableStopped)
{
    // A tracking item read BAD (its value 0 would keep the mode) fails the
    // mode as a failed read does.
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&)> spoil;
    } failures[] = {
        {"read failed", [](OpcSim::Simulation& sim) { sim.SetReadError("MV1.T", E_FAIL); }},
        {"BAD", [](OpcSim::Simulation& sim) { sim.SetQuality("MV1.T", OPC_QUALITY_BAD); }},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        OpcPlant p;
        Mvr* mv = StartMv(p, FJELLHAV);
        ASSERT_NE(mv, nullptr);
        SetStation(p.sim, true, true, true, false);
        p.h.Step();
        ASSERT_EQ(p.Link<VopcMvr>("MV1")->StationMode, 3);
        f.spoil(p.sim);
        mv->Mode = XvrMode::ACTIVE;
        p.h.Step();
        const int n = p.h.Root()->N;
        EXPECT_TRUE(Has(p.Log(), std::to_string(n) + "VopcMvr::GetMode: bau: 1 bco: 1 bca: 1 btr: 0\n"
                                                     " GetMode FAILED for VopcMvr: MV1\n"));
        EXPECT_EQ(p.Link<VopcMvr>("MV1")->StationMode, 0);
        EXPECT_EQ(mv->Mode, XvrMode::STOPPED);
    }
    {
        OpcPlant p;
        Mvr* mv = StartMv(p, BREKKVIK_IP21);
        ASSERT_NE(mv, nullptr);
        SetStation(p.sim, true, true, false, false);
        for (int k = 0; k < 3; ++k) {
            mv->Mode = XvrMode::ACTIVE;
            p.h.Step();
            EXPECT_EQ(mv->Mode, XvrMode::STOPPED);
        }
        EXPECT_EQ(Count(p.Log(), "In GetMode: After all Site tests, did not find specified Site!\n"), 3);
    }
}

TEST(OpcMvr, AStationModeNotReadGoodIsHeldThenTakesTheVariableOutUntilItIsReadGoodAgain)
{
    // A station in computer control with an ACTIVE variable moving it.
    // The item that keeps it there reads, with the value that would take
    // it out, BAD or not at all: three reads hold the mode (nothing
    // written, the variable not moved), the fourth takes the variable out
    // (said once), and nothing is written until the item reads GOOD. GOOD
    // 1 there gives the station back to the controller; GOOD 0 takes it
    // out of computer control as a station leaving it does.
    const struct {
        int site;
        bool a, m, c, t;  // the station in computer control
        const char* item; // the item that keeps it there
        int left;         // StationMode once that item reads GOOD 0
    } sites[] = {
        {FJELLHAV, true, false, true, false, "MV1.C", 1},  {HALVUM, false, true, false, false, "MV1.M", 0},
        {BREKKVIK, true, true, false, false, "MV1.M", 1},  {VELMAR, false, true, false, false, "MV1.M", 0},
        {VELMAR_CP, false, true, false, true, "MV1.M", 0}, {GRAVLEK, false, true, false, false, "MV1.M", 0},
        {VUR, true, true, false, false, "MV1.M", 1},
    };
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&, const char*)> spoil;
    } spoils[] = {
        {"BAD 0",
         [](OpcSim::Simulation& sim, const char* id) {
             sim.SetValue(id, 0);
             sim.SetQuality(id, OPC_QUALITY_BAD);
         }},
        {"read failed", [](OpcSim::Simulation& sim, const char* id) { sim.SetReadError(id, E_FAIL); }},
    };
    for (const auto& s : sites)
        for (const auto& spoil : spoils) {
            SCOPED_TRACE(std::to_string(s.site) + " " + spoil.what);
            OpcPlant p;
            Mvr* mv = StartMv(p, s.site);
            ASSERT_NE(mv, nullptr);
            auto* link = p.Link<VopcMvr>("MV1");
            SetStation(p.sim, s.a, s.m, s.c, s.t);
            p.sim.SetValue("MV1.SP", 40.0);
            mv->Mode = XvrMode::ACTIVE;
            // The controller's part: ACTIVE while the variable is and the
            // station is the controller's, a move of 0.5 each step.
            OpcTestAppl::Between = [mv](OpcTestAppl& appl) {
                appl.DesMode = ApplMode::ACTIVE;
                mv->Status = mv->Mode == XvrMode::ACTIVE && mv->CtrlExtrnl == 1 ? XvrStatus::ACTIVE
                                                                                 : XvrStatus::TRACKING;
                PlanMove(*mv, 0.5f);
            };
            p.h.Step(3);
            ASSERT_EQ(link->StationMode, 3);
            ASSERT_EQ(WrittenTo(p, "MV1.CALC").back(), 40.5);
            const std::string out = "Station mode not read GOOD, taken out of control: MV1";
            const auto posted = [&p, &out] {
                const std::vector<std::string> m = p.Messages();
                return std::count(m.begin(), m.end(), out);
            };
            // Asked to or from computer control: 1 to either item, or at
            // BREKKVIK 7 or 6 to its mode item.
            const auto asked = [&p] {
                for (const char* id : {"MV1.TOCOMP", "MV1.TOLOCAL"})
                    for (double v : WrittenTo(p, id))
                        if (v == 1.0 || v == 6.0 || v == 7.0)
                            return true;
                return false;
            };

            const size_t logged = p.Log().size();
            spoil.spoil(p.sim, s.item);
            p.sim.ClearWrites();
            for (int k = 1; k <= VopcMvr::SetpointHoldSteps; ++k) {
                SCOPED_TRACE(k);
                p.h.Step();
                EXPECT_EQ(link->StationMode, 3) << "held";
                EXPECT_EQ(mv->CtrlExtrnl, 1);
                EXPECT_EQ(mv->Mode, XvrMode::ACTIVE);
                EXPECT_EQ(mv->HeldStep, p.h.Root()->N) << "not moved";
                EXPECT_EQ(posted(), 0);
            }
            for (int k = 0; k < 3; ++k) {
                p.h.Step();
                EXPECT_EQ(link->StationMode, 0) << "out";
                EXPECT_EQ(mv->CtrlExtrnl, 0);
                EXPECT_EQ(mv->Mode, XvrMode::ACTIVE) << "the operator's mode is left as it is";
                EXPECT_EQ(mv->Status, XvrStatus::TRACKING);
            }
            EXPECT_TRUE(WrittenTo(p, "MV1.CALC").empty()) << "nothing written to the station";
            EXPECT_FALSE(asked());
            EXPECT_EQ(posted(), 1);
            const std::string log = p.Log().substr(logged);
            EXPECT_EQ(Count(log, "station mode not read GOOD for"), 1) << log;
            const std::string out4 = std::string("MV1: station mode not read GOOD for 4 steps (") + s.item + ")";
            EXPECT_EQ(Count(log, out4), 1) << log;

            // GOOD 1: the controller's again, where it left off.
            p.sim.SetReadError(s.item, S_OK);
            p.sim.SetValue(s.item, 1);
            p.sim.SetQuality(s.item, OPC_QUALITY_GOOD);
            p.h.Step();
            EXPECT_EQ(link->StationMode, 3);
            EXPECT_EQ(mv->Mode, XvrMode::ACTIVE);
            EXPECT_EQ(mv->CtrlExtrnl, 1);
            EXPECT_EQ(WrittenTo(p, "MV1.CALC"), (std::vector<double>{40.5}));
            Mssg* box = p.h.Box("plant");
            for (int k = 0; k < Mssg::Lines; ++k)
                EXPECT_FALSE(box->IsAction(k)) << box->Line(k);

            // GOOD 0: the station leaves computer control.
            p.sim.ClearWrites();
            p.sim.SetValue(s.item, 0);
            p.h.Step();
            EXPECT_EQ(link->StationMode, s.left);
            EXPECT_EQ(mv->CtrlExtrnl, 0);
            EXPECT_EQ(mv->Mode, s.left == 0 ? XvrMode::STOPPED : XvrMode::TRACKING);
            for (double v : WrittenTo(p, "MV1.CALC"))
                EXPECT_EQ(v, 40.0) << "no move, at most the station's own set point back";
            OpcTestAppl::Between = nullptr;
        }
}

TEST(OpcMvr, AModeItemThatIsNotThereIsNoReadAndTheSitesRuleDecides)
{
    // A station in computer control whose cascade item is missing from the
    // server, or whose cascade and tracking items are not configured (their
    // default names are not on the server either): nothing is read from
    // them, their value stays 0, and the site's rule keeps the station the
    // controller's, step after step.
    std::string unnamed = MvItems;
    for (const char* line : {"CaraTag= \"MV1.C\"\n", "TrakTag= \"MV1.T\"\n"})
        unnamed.erase(unnamed.find(line), std::string(line).size());
    const struct {
        int site;
        bool a, m; // automatic, computer level
        const char* what;
        std::string items;
    } cases[] = {
        {BREKKVIK, true, true, "cascade item not on the server", MvItems},
        {BREKKVIK, true, true, "cascade and tracking items left out", unnamed},
        {VELMAR, false, true, "cascade item not on the server", MvItems},
        {VELMAR, false, true, "cascade and tracking items left out", unnamed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.site) + " " + c.what);
        OpcPlant p;
        if (c.items == MvItems)
            p.sim.FailAdd("MV1.C", OPC_E_UNKNOWNITEMID);
        Mvr* mv = StartMv(p, c.site, "", "", 60, c.items);
        ASSERT_NE(mv, nullptr);
        auto* link = p.Link<VopcMvr>("MV1");
        ASSERT_FALSE(link->CaraTag.connected);
        ASSERT_EQ(link->TrakTag.connected, c.items == MvItems);
        SetStation(p.sim, c.a, c.m, false, false);
        p.sim.SetValue("MV1.SP", 40.0);
        mv->Mode = XvrMode::ACTIVE;
        Steer steer(mv, 0.5f);
        p.h.Step(3); // past the start's blocked writes
        p.sim.ClearWrites();
        const int steps = VopcMvr::SetpointHoldSteps + 6;
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE(k);
            p.h.Step();
            EXPECT_EQ(link->StationMode, 3);
            EXPECT_EQ(mv->CtrlExtrnl, 1);
            EXPECT_EQ(mv->Mode, XvrMode::ACTIVE);
        }
        EXPECT_EQ(WrittenTo(p, "MV1.CALC"), std::vector<double>(steps, 40.5));
        for (const std::string& m : p.Messages())
            EXPECT_FALSE(Has(m, "Station mode not read GOOD")) << m;
        EXPECT_FALSE(Has(p.Log(), "not read GOOD")) << p.Log();
        EXPECT_FALSE(Has(p.Log(), "GetMode FAILED")) << p.Log();
    }
}

TEST(OpcMvr, AWriteItemAnotherSystemWritesIsSaidWhenTheSystemStartsAndFreedWhenThatOneCloses)
{
    OpcPlant p;
    ASSERT_NE(StartMv(p, VELMAR), nullptr);
    // A second system of the program on the same station items.
    std::string second = OpcPlant::Config(VELMAR, std::string(ExplicitItems) + MvItems,
                                          "OpcTestAppl: plant\nMvr: MV1\n", 60);
    for (size_t at = 0; (at = second.find("plant", at)) != std::string::npos; at += 6)
        second.replace(at, 5, "plant2");
    ASSERT_NE(p.h.Start(second, 1), nullptr);
    const std::vector<std::string> posted = EngineHarness::Texts(p.h.Box("plant2", 1));
    ASSERT_FALSE(posted.empty());
    EXPECT_TRUE(Has(posted.back(), " OPC write items of plant2 already written by another link, not written: "))
        << posted.back();
    EXPECT_TRUE(Has(posted.back(), "MV1.CALC")) << posted.back();
    EXPECT_TRUE(Has(p.Log(), "** plant2: OPC item MV1.CALC is already written by another link of the program, not "
                             "written by this one **\n"));
    auto* refused = dynamic_cast<VopcMvr*>(p.h.Root(1)->procs->First()->Child("MV1"));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->SpCalcTag.connected, 0);

    // Once the first has closed, the second started again writes them.
    p.h.Delete(1);
    p.h.Delete(0);
    ASSERT_NE(p.h.Start(second, 1), nullptr);
    auto* again = dynamic_cast<VopcMvr*>(p.h.Root(1)->procs->First()->Child("MV1"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->SpCalcTag.connected, 1);
    for (const std::string& text : EngineHarness::Texts(p.h.Box("plant2", 1)))
        EXPECT_FALSE(Has(text, "already written")) << text;
}

TEST(OpcMvr, TheSetPointClamp)
{
    using R = VopcMvr::ClampRule;
    const struct {
        double p, m, up, dn;
        R rule;
        double high, low, expected;
    } cases[] = {
        {50, 40, 2, -3, R::Mpc, 0, 0, 42},               // held to set point + MaxUp
        {30, 40, 2, -3, R::Mpc, 0, 0, 37},               // held to set point - |MaxDn|
        {30, 40, 2, 3, R::Mpc, 0, 0, 37},                // MaxDn by its size, whatever its sign
        {41, 40, 2, -3, R::Mpc, 0, 0, 41},               // inside the window
        {50, 40, 5, -5, R::MpcWithLimits, 43, 0, 43},    // held to High
        {50, 40, 5, -5, R::MpcWithLimits, 30, 0, 35},    // High below the window: set point - |MaxDn|
        {20, 40, 5, -5, R::MpcWithLimits, 100, 38, 38},  // held to Low
        {20, 40, 5, -5, R::MpcWithLimits, 100, 60, 45},  // Low above the window: the window's top
        {41, 40, 5, -5, R::MpcWithLimits, 30, 60, 45},   // no overlap: the lower bound wins
        {50, 40, 2, -3, R::Prbs, 0, 0, 45},              // PRBS: MaxUp + |MaxDn| either way
        {30, 40, 2, -3, R::Prbs, 100, 100, 35},          // ... and not held to the limits
        {50, 40, 0, 0, R::Mpc, 0, 0, 40},                // no move allowed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_DOUBLE_EQ(VopcMvr::ClampSetpoint(c.p, c.m, c.up, c.dn, c.rule, c.high, c.low), c.expected);
    }
}

TEST(OpcMvr, AnActiveMoveReachesTheSetPointItemClampedAndScaledBackInTheStepsWrite)
{
    OpcPlant p;
    Mvr* mv = StartMv(p, HALVUM, "Scale= 2\nOffset= 1\n");
    ASSERT_NE(mv, nullptr);
    // Station at computer level (HALVUM: not automatic, not cascade).
    SetStation(p.sim, false, true, false, false);
    p.sim.SetValue("MV1.SP", 20.0); // 41 in the variable's units
    mv->MaxUp = 3.0f;
    mv->MaxDn = -4.0f;

    // The start-up block: the link writes into the table, nothing goes out.
    {
        Steer steer(mv, 10.0f);
        p.h.Step();
    }
    EXPECT_TRUE(WrittenTo(p, "MV1.CALC").empty());
    EXPECT_TRUE(Has(p.Log(), "OPC write operation blocked on startup"));
    p.h.Step();

    const struct {
        float move;
        int status;
        double expected; // written to MV1.CALC (raw units)
    } cases[] = {
        {10.0f, XvrStatus::ACTIVE, (41.0 + 3.0 - 1.0) / 2.0},  // held to MaxUp
        {-10.0f, XvrStatus::ACTIVE, (41.0 - 4.0 - 1.0) / 2.0}, // held to |MaxDn|
        {1.0f, XvrStatus::ACTIVE, (42.0 - 1.0) / 2.0},
        {5.0f, XvrStatus::TRACKING, 20.0}, // not ACTIVE: the station's own set point back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.move);
        Steer steer(mv, c.move, c.status);
        const size_t calls = p.sim.Writes().size();
        p.h.Step();
        ASSERT_EQ(p.sim.Writes().size(), calls + 1); // the step's one group write
        const std::vector<double> written = WrittenTo(p, "MV1.CALC");
        ASSERT_FALSE(written.empty());
        EXPECT_DOUBLE_EQ(written.back(), c.expected);
        EXPECT_EQ(WrittenTo(p, "MV1.ACT").back(), c.status == XvrStatus::ACTIVE ? 1.0 : 0.0);
    }
    // A TRACKING variable at a station in computer control is handed back:
    // the hand-back is asked for and no set point goes out in that pass.
    EXPECT_EQ(WrittenTo(p, "MV1.TOLOCAL").back(), 1.0);
    EXPECT_EQ(p.Link<VopcMvr>("MV1")->ToLocalRequested, 1);
    {
        OpcTestAppl::Between = [mv](OpcTestAppl& appl) {
            appl.DesMode = ApplMode::ACTIVE;
            mv->Status = XvrStatus::ACTIVE;
            mv->Mode = XvrMode::TRACKING;
            PlanMove(*mv, 1.0f);
        };
        p.h.Step();
        OpcTestAppl::Between = nullptr;
        // The group write sends the table: the set point is the one before
        // (the move would have made it 20.5).
        EXPECT_EQ(WrittenTo(p, "MV1.CALC").back(), 20.0);
        EXPECT_EQ(WrittenTo(p, "MV1.TOLOCAL").back(), 1.0);
        EXPECT_EQ(WrittenTo(p, "MV1.TOCOMP").back(), 0.0);
    }
}

TEST(OpcMvr, HandShakeValuesPerSite)
{
    // ACTIVE variable and application at a station in automatic: to
    // computer. At HALVUM automatic is mode 1.
    {
        OpcPlant p;
        Mvr* mv = StartMv(p, HALVUM);
        ASSERT_NE(mv, nullptr);
        SetStation(p.sim, true, false, false, false);
        Steer steer(mv);
        for (int k = 0; k < 3; ++k)
            p.h.Step();
        EXPECT_EQ(WrittenTo(p, "MV1.TOCOMP").back(), 1.0);
        EXPECT_EQ(WrittenTo(p, "MV1.TOLOCAL").back(), 0.0);
    }
    // BREKKVIK writes a mode value through ToCompTag every pass: 7 to
    // computer, 6 back to local, 4 without a request.
    const struct {
        bool a, m;
        int status;
        double expected;
    } cases[] = {
        {true, false, XvrStatus::ACTIVE, 7.0},   // automatic, ACTIVE: to computer
        {true, true, XvrStatus::TRACKING, 6.0},  // computer, TRACKING: back to local
        {true, true, XvrStatus::ACTIVE, 4.0},    // computer, ACTIVE: no request
        {false, false, XvrStatus::ACTIVE, 4.0},  // manual: no request
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        OpcPlant p;
        Mvr* mv = StartMv(p, BREKKVIK);
        ASSERT_NE(mv, nullptr);
        SetStation(p.sim, c.a, c.m, false, false);
        Steer steer(mv, 0.0f, c.status);
        for (int k = 0; k < 3; ++k)
            p.h.Step();
        EXPECT_EQ(WrittenTo(p, "MV1.TOCOMP").back(), c.expected);
        EXPECT_TRUE(WrittenTo(p, "MV1.TOLOCAL").empty());
    }
}

TEST(OpcMvr, AtBrekkvikAStationLeavingComputerJustBeforeTheWriteStopsIt)
{
    OpcPlant p;
    Mvr* mv = StartMv(p, BREKKVIK);
    ASSERT_NE(mv, nullptr);
    SetStation(p.sim, true, true, false, false); // computer
    p.sim.SetValue("MV1.SP", 40.0);
    {
        Steer steer(mv, 1.0f);
        for (int k = 0; k < 3; ++k)
            p.h.Step();
    }
    ASSERT_FALSE(WrittenTo(p, "MV1.CALC").empty());
    EXPECT_DOUBLE_EQ(WrittenTo(p, "MV1.CALC").back(), 41.0);
    const size_t before = WrittenTo(p, "MV1.CALC").size();
    p.sim.SetValue("MV1.SP", 41.0);
    OpcTestAppl::Between = [mv, &p](OpcTestAppl& appl) {
        appl.DesMode = ApplMode::ACTIVE;
        mv->Status = XvrStatus::ACTIVE;
        mv->Mode = XvrMode::ACTIVE;
        PlanMove(*mv, 1.0f);
        p.sim.SetValue("MV1.M", 0); // the station drops out of computer
    };
    p.h.Step();
    OpcTestAppl::Between = nullptr;
    const int n = p.h.Root()->N;
    EXPECT_EQ(WrittenTo(p, "MV1.CALC").size(), before);
    EXPECT_TRUE(Has(p.Log(), std::to_string(n) +
                                 ": Detected station out of COMP just before writing setpoint, write stopped\n"));
    // The next read lowers the variable.
    mv->Mode = XvrMode::ACTIVE;
    p.h.Step();
    EXPECT_EQ(mv->Mode, XvrMode::TRACKING);
    EXPECT_EQ(mv->CtrlExtrnl, 0);
}

TEST(OpcMvr, NothingIsWrittenWhileTheAllowActiveItemIsMissing)
{
    OpcPlant p;
    Mvr* mv = StartMv(p, HALVUM);
    ASSERT_NE(mv, nullptr);
    p.Proc()->AllowActiveTag.connected = 0;
    SetStation(p.sim, false, true, false, false);
    p.sim.SetValue("MV1.SP", 20.0);
    Steer steer(mv, 1.0f);
    for (int k = 0; k < 4; ++k)
        p.h.Step();
    EXPECT_TRUE(Has(p.Log(), "ERROR: AllowActiveTag not connected"));
    // The connection's own items go out; none of the link's, which did not
    // write (their entries hold only the 0 they were added with).
    EXPECT_FALSE(WrittenTo(p, "PULS").empty());
    for (const char* id : {"MV1.CALC", "MV1.ACT", "MV1.TOCOMP", "MV1.TOLOCAL"})
        EXPECT_TRUE(WrittenTo(p, id).empty()) << id;
}

TEST(OpcMvr, WithTheAllowActiveSwitchOffAnEarlierSetPointIsNotSentAgain)
{
    OpcPlant p;
    Mvr* mv = StartMv(p, HALVUM);
    ASSERT_NE(mv, nullptr);
    SetStation(p.sim, false, true, false, false);
    p.sim.SetValue("MV1.SP", 20.0);
    {
        Steer steer(mv, 1.0f);
        for (int k = 0; k < 3; ++k)
            p.h.Step();
    }
    ASSERT_FALSE(WrittenTo(p, "MV1.CALC").empty());
    // The operator turns the switch off and, under a link that writes
    // nothing, the step's write holds no set point of an earlier step.
    p.sim.SetValue("ALLOW", 0.0);
    OpcTestAppl::Between = [&p](OpcTestAppl&) { p.sim.ClearWrites(); };
    auto* link = p.Link<VopcMvr>("MV1");
    ASSERT_NE(link, nullptr);
    link->SpCalcTag.connected = 0; // the link writes nothing to the item now
    p.h.Step();
    OpcTestAppl::Between = nullptr;
    EXPECT_FALSE(WrittenTo(p, "PULS").empty());
    EXPECT_TRUE(WrittenTo(p, "MV1.CALC").empty());
}

TEST(OpcMvr, TheRolesEachSiteAndApplicationConnect)
{
    const char* const labels[] = {" MeasTag: ",   " NotValidTag: ", " PVTag: ",     " SpCalcTag: ",  " HiTag: ",
                                  " LoTag: ",     " MvHighTag: ",   " MvLowTag: ",  " MvIvTag: ",    " AutoTag: ",
                                  " WhiTag: ",    " WloTag: ",      " CompTag: ",   " CaraTag: ",    " TrakTag: ",
                                  " ToCompTag: ", " ToLocalTag: ",  " MvActiveTag: "};
    const struct {
        int site;
        const char* kind;
        const char* connected; // per label above
        const char* firstItem; // the derived set-point item
    } cases[] = {
        {BREKKVIK, "", "111100111111111101", "MV2.SpValue"},
        {FJELLHAV, "", "100111000111111111", "MV2.SP/SIG"},
        {HALVUM, "Kind= PRBS\n", "100111000111111111", "MV2"},
        {VELMAR_CP, "", "100100000111101110", "MV2/VWA"},
        {OPCSIMUL, "", "100100000000000000", "MV2"},
        {GRAVLEK, "Kind= DMMY\n", "100000000000000000", "MV2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        OpcPlant p;
        ComStandIn::SetSleep([](DWORD) {});
        p.sim.AddItem(c.firstItem, VT_R8, 0);
        std::string procKeywords;
        if (c.site == BREKKVIK) {
            AddBrekkvikItems(p.sim);
        } else {
            AddExplicitItems(p.sim, 1);
            procKeywords = ExplicitItems;
        }
        p.Start(OpcPlant::Config(c.site, procKeywords + "VopcMvr: MV2\n",
                                 std::string("OpcTestAppl: plant\n") + c.kind + "Mvr: MV2\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        const std::string listing = p.Listing("plant.cnc");
        const size_t at = listing.find("Connecting Mvr:  MV2");
        ASSERT_NE(at, std::string::npos) << listing;
        const std::string part = listing.substr(at);
        for (size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
            EXPECT_EQ(Has(part, labels[i]), c.connected[i] == '1') << labels[i] << part;
        EXPECT_TRUE(Has(part, std::string(" MeasTag: \t ") + c.firstItem + "\t")) << part;
        EXPECT_EQ(Has(part, "  NOTE: NotValidTag is not used at this site\n"), c.site != BREKKVIK);
    }
    // A process value configured where the site has none is connected.
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.sim.AddItem("MV2.PV", VT_R8, 7);
    p.Start(OpcPlant::Config(FJELLHAV, std::string(ExplicitItems) + "VopcMvr: MV2\nPVTag= \"MV2.PV\"\n",
                             "OpcTestAppl: plant\nMvr: MV2\n"));
    ASSERT_NE(p.Var<Mvr>("MV2"), nullptr);
    EXPECT_EQ(p.Var<Mvr>("MV2")->HasProcessValue, 1);
    p.h.Step();
    EXPECT_EQ(p.Var<Mvr>("MV2")->ProcessValue(p.h.Root()->N).value, 7.0);
}

TEST(OpcMvr, VinterbergReadsModeAndWindUpTextsLimitsAndMoveLimitsFromThePlant)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.sim.AddTextItem("MV3.KORVANID", "plant");
    for (const char* id : {"MV3.MVGOOD", "MV3.PV", "MV3.SP", "MV3.MVFS", "MV3.MVIV", "MV3.MAXUP", "MV3.MAXDOWN"})
        p.sim.AddItem(id, VT_R8, 1);
    p.sim.AddItem("MV3.MVIN", VT_R8, 40);
    p.sim.AddItem("MV3.MVHIGH", VT_R8, 1e6);
    p.sim.AddItem("MV3.MVLOW", VT_R8, 20);
    p.sim.AddTextItem("MV3.MVMODE", "CAS");
    p.sim.AddTextItem("MV3.MVWU", "    ");
    p.Start(OpcPlant::Config(VINTERBERG, std::string(ExplicitItems) + "VopcMvr: MV3\n",
                             "OpcTestAppl: plant\nMvr: MV3\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Mvr* mv = p.Var<Mvr>("MV3");
    auto* link = p.Link<VopcMvr>("MV3");
    ASSERT_NE(mv, nullptr);

    // The plant's high limit replaces the variable's, even above it.
    smpl high;
    high.Set(50.0, 1);
    mv->High.putt(high);
    p.sim.SetValue("MV3.MVHIGH", 90.0);
    p.sim.SetValue("MV3.MAXUP", 4.0);
    p.sim.SetValue("MV3.MAXDOWN", 5.0);
    p.h.Step();
    const int n = p.h.Root()->N;
    EXPECT_EQ(mv->High(n).value, 90.0);
    EXPECT_EQ(mv->Low(n).value, 20.0);
    EXPECT_EQ(mv->MaxUp, 4.0f);
    EXPECT_EQ(mv->MaxDn, -5.0f);
    p.sim.SetValue("MV3.MAXDOWN", -5.0);
    p.h.Step();
    EXPECT_EQ(mv->MaxDn, -5.0f);

    const struct {
        double allow;
        const char* mode;
        const char* windUp;
        int hi, lo, station, varMode;
    } cases[] = {
        {1, "CAS", "HILO", 1, 1, 1, XvrMode::TRACKING}, // wound up both ways
        {1, "CAS", "HI  ", 1, 0, 3, XvrMode::ACTIVE},
        {1, "CAS", "LO  ", 0, 1, 3, XvrMode::ACTIVE},
        {1, "CASX", "XX", 0, 0, 3, XvrMode::ACTIVE},
        {1, "MAN", "    ", 0, 0, 0, XvrMode::STOPPED},
        {1, "AUT", "    ", 0, 0, 1, XvrMode::TRACKING},
        {0, "CAS", "HILO", 0, 0, 3, XvrMode::ACTIVE}, // switch off: no wind-up
        {0, "MAN", "    ", 0, 0, 0, XvrMode::STOPPED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + "/" + c.windUp);
        p.sim.SetValue("ALLOW", c.allow);
        p.sim.SetText("MV3.MVMODE", c.mode);
        p.sim.SetText("MV3.MVWU", c.windUp);
        mv->Mode = XvrMode::TRACKING;
        p.h.Step();
        EXPECT_EQ(mv->WUpHi, c.hi);
        EXPECT_EQ(mv->WUpLo, c.lo);
        EXPECT_EQ(link->StationMode, c.station);
        EXPECT_EQ(mv->Mode, c.varMode);
    }

    // The good flag: 0 makes the reading bad (its first steps hold the
    // last good set point); a bad process value too.
    p.sim.SetValue("MV3.MVGOOD", 0);
    for (int k = 0; k < VopcMvr::SetpointHoldSteps; ++k) {
        p.h.Step();
        EXPECT_EQ(mv->Meas(p.h.Root()->N).status & 1, 1);
    }
    p.h.Step();
    EXPECT_EQ(mv->Meas(p.h.Root()->N).status & 1, 0);
    p.sim.SetValue("MV3.MVGOOD", 1);
    p.sim.SetQuality("MV3.PV", OPC_QUALITY_COMM_FAILURE);
    p.h.Step();
    EXPECT_EQ(mv->Meas(p.h.Root()->N).status & 1, 0);
    EXPECT_TRUE(Has(p.Log(), "MV3: MV mellemtag med BAD PV, Mellemtag inaktivt?\n"));
}

namespace {

// How a station item is spoilt for one step.
struct Spoil {
    const char* what;
    std::function<void(OpcSim::Simulation&, const char*, double)> set;
};
const Spoil NumberSpoils[] = {
    {"BAD",
     [](OpcSim::Simulation& sim, const char* id, double v) {
         sim.SetValue(id, v);
         sim.SetQuality(id, OPC_QUALITY_BAD);
     }},
    {"UNCERTAIN",
     [](OpcSim::Simulation& sim, const char* id, double v) {
         sim.SetValue(id, v);
         sim.SetQuality(id, 0x54);
     }},
    {"text", [](OpcSim::Simulation& sim, const char* id, double) { sim.SetText(id, "n/a"); }},
};

smpl Limit(double value)
{
    smpl s;
    s.Set(value, 1);
    return s;
}

// The variable at VELMAR with its station in manual, the station's limits
// 5 and -5, and the operator's high limit 2.2 after the first step.
Mvr* StartWithOperatorsHigh(OpcPlant& p)
{
    Mvr* mv = StartMv(p, VELMAR);
    if (!mv)
        return nullptr;
    SetStation(p.sim, false, true, false, false);
    p.sim.SetValue("MV1.HI", 5.0);
    p.sim.SetValue("MV1.LO", -5.0);
    p.h.Step();
    mv->High.putt(Limit(2.2));
    return mv;
}

} // namespace

TEST(OpcMvr, AStationItemNotReadGoodChangesNothingAndIsTakenWhenReadGood)
{
    // Each station item read BAD (with a value that would matter),
    // UNCERTAIN or as a text for one step, then GOOD with a new value: in
    // that step the variable keeps what it took last, the limits written
    // back are those before, and the log says so once; the GOOD read is
    // taken.
    OpcPlant p;
    p.sim.AddItem("MV1.MVHI", VT_R8, 0);
    p.sim.AddItem("MV1.MVLO", VT_R8, 0);
    Mvr* mv = StartMv(p, VELMAR, "MvHighTag= \"MV1.MVHI\"\nMvLowTag= \"MV1.MVLO\"\n");
    ASSERT_NE(mv, nullptr);
    SetStation(p.sim, false, true, false, false);
    p.h.Step();
    mv->High.putt(Limit(100.0)); // the operator's limits
    mv->Low.putt(Limit(-100.0));
    const struct {
        const char* id;
        const char* role;
        double was, next, spoilt;
        std::function<double()> get;
        const char* writtenBack;
    } items[] = {
        {"MV1.HI", "high limit", 50, 60, 0, [mv] { return mv->High(CurN()).value; }, "MV1.MVHI"},
        {"MV1.LO", "low limit", 10, 20, 90, [mv] { return mv->Low(CurN()).value; }, "MV1.MVLO"},
        {"MV1.WHI", "wind-up high", 0, 1, 1, [mv] { return double(mv->WUpHi); }, nullptr},
        {"MV1.WLO", "wind-up low", 0, 1, 1, [mv] { return double(mv->WUpLo); }, nullptr},
        // The computer level (VELMAR: the station is the controller's when
        // it alone is on): read 1 but not GOOD, the station stays local.
        {"MV1.M", "computer level", 0, 1, 1, [mv] { return double(mv->CtrlExtrnl); }, nullptr},
    };
    for (const auto& item : items)
        for (const Spoil& spoil : NumberSpoils) {
            SCOPED_TRACE(std::string(item.id) + " " + spoil.what);
            p.sim.SetValue(item.id, item.was);
            p.h.Step();
            ASSERT_EQ(item.get(), item.was);
            const size_t logged = p.Log().size();
            spoil.set(p.sim, item.id, item.spoilt);
            p.sim.ClearWrites();
            p.h.Step();
            EXPECT_EQ(item.get(), item.was);
            if (item.writtenBack) {
                EXPECT_EQ(WrittenTo(p, item.writtenBack), (std::vector<double>{item.was}));
            }
            EXPECT_EQ(Count(p.Log().substr(logged), std::string("MV1: ") + item.role + " " + item.id +
                                                        " not read GOOD, its last good value "),
                      1)
                << p.Log().substr(logged);
            p.sim.SetValue(item.id, item.next);
            p.h.Step();
            EXPECT_EQ(item.get(), item.next);
            p.sim.SetValue(item.id, item.was);
        }
}

TEST(OpcMvr, AStationLimitTightensTheOperatorsLimitAndNeverReplacesIt)
{
    OpcPlant p;
    p.sim.AddItem("MV1.MVHI", VT_R8, 0);
    Mvr* mv = StartMv(p, VELMAR, "MvHighTag= \"MV1.MVHI\"\n");
    ASSERT_NE(mv, nullptr);
    SetStation(p.sim, false, true, false, false);
    p.sim.SetValue("MV1.HI", 5.0);
    p.sim.SetValue("MV1.LO", -5.0);
    p.h.Step();
    mv->High.putt(Limit(2.2)); // the operator's limits
    mv->Low.putt(Limit(-1.0));
    p.h.Step(2); // the writes' start-up block
    // Each step: the station's limits, an operator's change before the
    // step (NaN: none), and the limits the variable has then.
    const double none = std::nan("");
    const struct {
        double stationHigh, stationLow, operatorHigh, high, low;
    } steps[] = {
        {5, -5, none, 2.2, -1},
        {1.75, 0.5, none, 1.75, 0.5}, // a passing station limit tightens
        {5, -5, none, 2.2, -1},       // and the operator's comes back
        {1.75, -5, none, 1.75, -1},
        {1.75, -5, 2.0, 1.75, -1},    // the operator's change while tightened
        {5, -5, none, 2.0, -1},       // is the operator's limit now,
        {1.75, -5, none, 1.75, -1},
        {1.75, -5, 1.75, 1.75, -1},   // even at the value the station gave
        {5, -5, none, 1.75, -1},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.stationHigh);
        SCOPED_TRACE(st.operatorHigh);
        p.sim.SetValue("MV1.HI", st.stationHigh);
        p.sim.SetValue("MV1.LO", st.stationLow);
        if (!std::isnan(st.operatorHigh))
            mv->High.putt(Limit(st.operatorHigh));
        p.h.Step();
        const int n = p.h.Root()->N;
        EXPECT_EQ(mv->High(n).value, st.high);
        EXPECT_EQ(mv->High(n).status & 1, 1);
        EXPECT_EQ(mv->Low(n).value, st.low);
        ASSERT_FALSE(WrittenTo(p, "MV1.MVHI").empty());
        EXPECT_EQ(WrittenTo(p, "MV1.MVHI").back(), st.high);
    }
    // A station's low limit above the high limit: the controller's check
    // repairs the limits in that step, and the operator's come back after.
    p.sim.SetValue("MV1.LO", 3.0);
    OpcTestAppl::Between = [mv](OpcTestAppl&) { mv->Validate(); };
    p.h.Step();
    OpcTestAppl::Between = nullptr;
    EXPECT_EQ(mv->High(p.h.Root()->N).value, mv->Low(p.h.Root()->N).value);
    p.sim.SetValue("MV1.LO", -5.0);
    p.h.Step();
    EXPECT_EQ(mv->High(p.h.Root()->N).value, 1.75);
    EXPECT_EQ(mv->Low(p.h.Root()->N).value, -1);
}

TEST(OpcMvr, AnOperatorsLimitEntryIsMeasuredFromTheOperatorsOwnLimit)
{
    // "MaxChg= 0.1" and the operator's high limit 2.2: while the station
    // gives 1.75, an entry is measured from 2.2 (the operator's own), not
    // from the 1.75 in use; the station's tightening stays as it was.
    OpcPlant p;
    Mvr* mv = StartWithOperatorsHigh(p);
    ASSERT_NE(mv, nullptr);
    mv->MaxChg = 0.1f;
    p.h.Step(2);
    const double none = std::nan("");
    const struct {
        double station;  // the station's high limit in the step
        bool on;         // HighOn= (else HighOff=) of the entry
        double entry;    // the operator's entry before the step (NaN: none)
        const char* refusal; // null: taken
        double high;     // the limit in use after the step
    } steps[] = {
        {1.75, true, none, nullptr, 1.75},
        {1.75, true, 2.25, nullptr, 1.75},
        {5, true, none, nullptr, 2.25}, // the station returns: the operator's
        {1.75, true, 2.0, "HighOn= 2 of MV1 differs from 2.25 by more than MaxChg= 0.1, not changed", 1.75},
        {1.75, true, 1.8, "HighOn= 1.8 of MV1 differs from 2.25 by more than MaxChg= 0.1, not changed", 1.75},
        {5, true, none, nullptr, 2.25},
        {1.75, true, 2.15, nullptr, 1.75}, // the window's lower edge
        {1.75, false, 2.15, nullptr, 1.75}, // switched off: the station's alone
        {5, true, none, nullptr, 5},
        {5, true, 2.2, nullptr, 2.2},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.entry);
        p.sim.SetValue("MV1.HI", st.station);
        const size_t logged = p.Log().size();
        if (!std::isnan(st.entry)) {
            if (st.on)
                mv->SetHighOn(st.entry);
            else
                mv->SetHighOff(st.entry);
        }
        const std::string log = p.Log().substr(logged);
        if (st.refusal) {
            EXPECT_NE(log.find(st.refusal), std::string::npos) << log;
        } else {
            EXPECT_EQ(log.find("not changed"), std::string::npos) << log;
        }
        p.h.Step();
        const int n = p.h.Root()->N;
        EXPECT_FLOAT_EQ(float(mv->High(n).value), float(st.high));
    }
}

TEST(OpcMvr, ASaveHoldsTheOperatorsLimitsWhileTheStationTightensThem)
{
    // The operator's high limit 2.2 and no low limit; the station's 1.75
    // and 0.5 tighten them. A saved configuration holds the operator's,
    // the running variable keeps the station's, and the system started
    // again from the saved configuration gets its limits back when the
    // station's pass.
    OpcPlant p;
    Mvr* mv = StartWithOperatorsHigh(p);
    ASSERT_NE(mv, nullptr);
    p.sim.SetValue("MV1.HI", 1.75);
    p.sim.SetValue("MV1.LO", 0.5);
    p.h.Step();
    ASSERT_EQ(mv->High(CurN()).value, 1.75);
    ASSERT_EQ(mv->Low(CurN()).value, 0.5);

    p.h.Root()->SaveState();
    const std::string saved = p.h.ReadFile("plant_s.cfg");
    const size_t at = saved.find("\n  Mvr: ");
    ASSERT_NE(at, std::string::npos) << saved;
    const std::string block = saved.substr(at, saved.find("\n\n", at) - at);
    EXPECT_TRUE(Has(block, " HighOn=  2.2\n")) << block;
    EXPECT_TRUE(Has(block, " LowOff=  -1e+10\n")) << block;
    EXPECT_FALSE(Has(saved, "1.75")) << block;
    EXPECT_EQ(mv->High(CurN()).value, 1.75);
    EXPECT_EQ(mv->Low(CurN()).value, 0.5);
    p.h.Step();
    EXPECT_EQ(mv->High(CurN()).value, 1.75);
    EXPECT_EQ(mv->Low(CurN()).value, 0.5);

    p.h.Delete(0);
    ASSERT_NE(p.Start(saved), nullptr);
    mv = p.Var<Mvr>("MV1");
    ASSERT_NE(mv, nullptr);
    for (const double station : {1.75, 5.0}) {
        SCOPED_TRACE(station);
        p.sim.SetValue("MV1.HI", station);
        p.sim.SetValue("MV1.LO", station == 5.0 ? -5.0 : 0.5);
        p.h.Step();
        // A configuration holds its numbers in single precision.
        EXPECT_FLOAT_EQ(float(mv->High(CurN()).value), station == 5.0 ? 2.2f : 1.75f);
        EXPECT_EQ(mv->Low(CurN()).value, station == 5.0 ? -5.0 : 0.5);
    }
}

TEST(OpcMvr, AtVinterbergTheStationsItemsAreTakenOnlyFromGoodReads)
{
    OpcPlant p;
    AddExplicitItems(p.sim, 1);
    p.sim.AddTextItem("MV3.KORVANID", "plant");
    for (const char* id : {"MV3.MVGOOD", "MV3.PV", "MV3.SP", "MV3.MVFS"})
        p.sim.AddItem(id, VT_R8, 1);
    p.sim.AddItem("MV3.MVIN", VT_R8, 40);
    for (const char* id : {"MV3.MVHIGH", "MV3.MVLOW", "MV3.MVIV", "MV3.MAXUP", "MV3.MAXDOWN"})
        p.sim.AddItem(id, VT_R8, 0);
    p.sim.AddTextItem("MV3.MVMODE", "CAS");
    p.sim.AddTextItem("MV3.MVWU", "    ");
    p.Start(OpcPlant::Config(VINTERBERG, std::string(ExplicitItems) + "VopcMvr: MV3\n",
                             "OpcTestAppl: plant\nMvr: MV3\n"));
    ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
    Mvr* mv = p.Var<Mvr>("MV3");
    ASSERT_NE(mv, nullptr);
    const struct {
        const char* id;
        const char* role;
        double was, next;
        std::function<double()> get;
    } items[] = {
        {"MV3.MVHIGH", "high limit", 90, 95, [mv] { return mv->High(CurN()).value; }},
        {"MV3.MVLOW", "low limit", 20, 25, [mv] { return mv->Low(CurN()).value; }},
        {"MV3.MVIV", "ideal value", 30, 35, [mv] { return mv->Iv(CurN()).value; }},
        {"MV3.MAXUP", "largest move up", 4, 6, [mv] { return double(mv->MaxUp); }},
        {"MV3.MAXDOWN", "largest move down", 5, 7, [mv] { return -double(mv->MaxDn); }},
    };
    for (const auto& item : items)
        p.sim.SetValue(item.id, item.was);
    p.h.Step(2);
    for (const auto& item : items)
        for (const Spoil& spoil : NumberSpoils) {
            SCOPED_TRACE(std::string(item.id) + " " + spoil.what);
            ASSERT_EQ(item.get(), item.was);
            const size_t logged = p.Log().size();
            spoil.set(p.sim, item.id, 0.0);
            p.h.Step();
            EXPECT_EQ(item.get(), item.was);
            EXPECT_EQ(Count(p.Log().substr(logged), std::string("MV3: ") + item.role + " " + item.id +
                                                        " not read GOOD, its last good value "),
                      1)
                << p.Log().substr(logged);
            p.sim.SetValue(item.id, item.next);
            p.h.Step();
            EXPECT_EQ(item.get(), item.next);
            p.sim.SetValue(item.id, item.was);
            p.h.Step();
        }
    // The wind-up text: one not read GOOD, or no text at all, leaves the
    // wind-up as the last good text gave it.
    p.sim.SetText("MV3.MVWU", "HI  ");
    p.h.Step();
    ASSERT_EQ(mv->WUpHi, 1);
    ASSERT_EQ(mv->WUpLo, 0);
    p.sim.SetText("MV3.MVWU", "LO  ");
    p.sim.SetQuality("MV3.MVWU", OPC_QUALITY_BAD);
    p.h.Step();
    EXPECT_EQ(mv->WUpHi, 1);
    EXPECT_EQ(mv->WUpLo, 0);
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_R8;
    number.dblVal = 1.0;
    p.sim.SetVariant("MV3.MVWU", number);
    p.sim.SetQuality("MV3.MVWU", OPC_QUALITY_GOOD);
    p.h.Step();
    EXPECT_EQ(mv->WUpHi, 1);
    EXPECT_EQ(mv->WUpLo, 0);
    EXPECT_TRUE(Has(p.Log(), "MV3: wind-up MV3.MVWU not read GOOD, its last good text \"HI  \" is kept\n")) << p.Log();
    p.sim.SetText("MV3.MVWU", "LO  ");
    p.h.Step();
    EXPECT_EQ(mv->WUpHi, 0);
    EXPECT_EQ(mv->WUpLo, 1);

    // The station's mode text: "CAS" read BAD, UNCERTAIN, or a number in
    // its place, leaves a "MAN" station the operator's; "CAS" read GOOD
    // gives it to the controller.
    auto* link = p.Link<VopcMvr>("MV3");
    ASSERT_NE(link, nullptr);
    const struct {
        const char* what;
        std::function<void(OpcSim::Simulation&)> spoil;
    } modeSpoils[] = {
        {"BAD", [](OpcSim::Simulation& sim) { sim.SetQuality("MV3.MVMODE", OPC_QUALITY_BAD); }},
        {"UNCERTAIN", [](OpcSim::Simulation& sim) { sim.SetQuality("MV3.MVMODE", 0x54); }},
        {"number", [number](OpcSim::Simulation& sim) { sim.SetVariant("MV3.MVMODE", number); }},
    };
    for (const auto& spoil : modeSpoils) {
        SCOPED_TRACE(spoil.what);
        p.sim.SetText("MV3.MVMODE", "MAN");
        p.sim.SetQuality("MV3.MVMODE", OPC_QUALITY_GOOD);
        p.h.Step();
        ASSERT_EQ(link->StationMode, 0);
        const size_t logged = p.Log().size();
        p.sim.SetText("MV3.MVMODE", "CAS");
        spoil.spoil(p.sim);
        p.h.Step();
        EXPECT_EQ(link->StationMode, 0);
        EXPECT_EQ(mv->Mode, XvrMode::STOPPED);
        EXPECT_EQ(Count(p.Log().substr(logged),
                        "MV3: station mode MV3.MVMODE not read GOOD, its last good text \"MAN\" is held for up "
                        "to 3 reads\n"),
                  1)
            << p.Log().substr(logged);
        p.sim.SetText("MV3.MVMODE", "CAS");
        p.sim.SetQuality("MV3.MVMODE", OPC_QUALITY_GOOD);
        p.h.Step();
        EXPECT_EQ(link->StationMode, 3);
        EXPECT_EQ(mv->Mode, XvrMode::ACTIVE);
    }
    // "MAN" read BAD from "CAS": held for three reads, then out with the
    // variable's mode left as it is, until "MAN" reads GOOD.
    p.sim.SetText("MV3.MVMODE", "MAN");
    p.sim.SetQuality("MV3.MVMODE", OPC_QUALITY_BAD);
    for (int k = 1; k <= VopcMvr::SetpointHoldSteps + 1; ++k) {
        SCOPED_TRACE(k);
        p.h.Step();
        const bool out = k > VopcMvr::SetpointHoldSteps;
        EXPECT_EQ(link->StationMode, out ? 0 : 3);
        EXPECT_EQ(mv->CtrlExtrnl, out ? 0 : 1);
        EXPECT_EQ(mv->Mode, XvrMode::ACTIVE);
    }
    const std::vector<std::string> posted = p.Messages();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "Station mode not read GOOD, taken out of control: MV3"), 1);
    p.sim.SetQuality("MV3.MVMODE", OPC_QUALITY_GOOD);
    p.h.Step();
    EXPECT_EQ(link->StationMode, 0);
    EXPECT_EQ(mv->Mode, XvrMode::STOPPED);
}
