// The operator's setters of the manipulated and controlled variables: the
// one line each hands to the member update, the flags it goes with (seen
// as the change-log record for "apply and log", and as what the link fakes
// receive for "to the master" and "to the remote displays"), and the value
// it leaves.
#include "cvr.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The commands of the change-log records ("path.Keyword= value").
std::vector<std::string> Changes(const EngineHarness& h)
{
    std::vector<std::string> changes;
    std::istringstream in(h.ReadFile("plant.chg"));
    std::string line;
    while (std::getline(in, line)) {
        const size_t cmd = line.find(" Cmd= ");
        if (line.rfind("   Event: plant N= ", 0) != 0 || cmd == std::string::npos)
            continue;
        std::string text = line.substr(cmd + 6);
        if (text.size() >= 2)
            text = text.substr(1, text.size() - 2); // the quotes around it
        changes.push_back(text);
    }
    return changes;
}

// A system with a controller application, an Mvr and a Cvr, and link
// fakes: "up" as the link to a master, "down" as the link to remote
// displays (a system with an up link is a remote display).
struct LinkedSystem {
    EngineHarness h;
    Appl* root = nullptr;
    Mvr* m1 = nullptr;
    Cvr* c1 = nullptr;
    RecLink* up = nullptr;
    RecLink* down = nullptr;

    explicit LinkedSystem(bool remoteDisplay)
    {
        RegisterEngineFakes();
        RegisterVariableFixtures();
        std::string text = "System: plant\nRecLink: down\nRole= MASTER\n";
        if (remoteDisplay)
            text += "RecLink: up\nRole= REMOTE\n";
        text += "TestVmpc: ctrl\nNhist= 20\nNpred= 5\nMvr: m1\nCvr: c1\nSetPntOn= 96\n";
        root = h.Start(text);
        if (!root)
            return;
        // Changes come in a running system, at N = 0; a remote display
        // takes its step number from its master.
        h.Step();
        root->N = 0;
        m1 = dynamic_cast<Mvr*>(root->FindXvr("m1"));
        c1 = dynamic_cast<Cvr*>(root->FindXvr("c1"));
        up = dynamic_cast<RecLink*>(root->xmsgs->Child("up"));
        down = dynamic_cast<RecLink*>(root->xmsgs->Child("down"));
    }

    // Runs a setter; returns the lines it left (one per place it reached:
    // all equal) and the flags they show.
    struct Outcome {
        std::vector<std::string> lines;
        int flags = 0;
    };
    Outcome Run(const std::function<void()>& setter)
    {
        const size_t logged = Changes(h).size();
        const size_t sentUp = up ? up->sent.size() : 0;
        const size_t sentDown = down->sent.size();
        setter();
        Outcome o;
        const std::vector<std::string> changes = Changes(h);
        for (size_t i = logged; i < changes.size(); ++i) {
            o.lines.push_back(changes[i]);
            o.flags |= MmbrFlag::Apply;
        }
        // A link message: "UPDT", a blank, then the body " path.kv" and its end.
        const auto body = [](const std::string& msg) {
            return msg.substr(6, msg.size() > 7 ? msg.size() - 7 : 0);
        };
        for (size_t i = sentUp; up && i < up->sent.size(); ++i) {
            EXPECT_EQ(up->sent[i].substr(0, 6), "UPDT  ");
            EXPECT_EQ(up->sent[i].back(), '\0');
            o.lines.push_back(body(up->sent[i]));
            o.flags |= MmbrFlag::ToMaster;
        }
        for (size_t i = sentDown; i < down->sent.size(); ++i) {
            EXPECT_EQ(down->sent[i].substr(0, 6), "UPDT  ");
            o.lines.push_back(body(down->sent[i]));
            o.flags |= MmbrFlag::ToRemotes;
        }
        return o;
    }
};

struct SetterCase {
    const char* what;
    std::function<void(Mvr&, Cvr&)> call;
    const char* line;   // without the path
    int flags;          // on a remote display (which also has a down link)
    int masterFlags;    // on a master (ToMaster cannot show: no up link)
};

const int Setter = MmbrFlag::Setter;
const int SetterOnMaster = MmbrFlag::Apply;
const int Both = MmbrFlag::Apply | MmbrFlag::ToMaster | MmbrFlag::ToRemotes;

const std::vector<SetterCase>& MvrCases()
{
    static const std::vector<SetterCase> cases = {
        {"SetIvOn", [](Mvr& m, Cvr&) { m.SetIvOn(2.5); }, "IvOn= 2.5", Setter, SetterOnMaster},
        {"SetIvOff", [](Mvr& m, Cvr&) { m.SetIvOff(2.25); }, "IvOff= 2.25", Setter, SetterOnMaster},
        {"SetMaxUp", [](Mvr& m, Cvr&) { m.SetMaxUp(0.123456789); }, "MaxUp= 0.12345679", Setter, SetterOnMaster},
        {"SetMaxDn", [](Mvr& m, Cvr&) { m.SetMaxDn(-1234567.0); }, "MaxDn= -1234567", Setter,
         SetterOnMaster},
        {"SetFulf", [](Mvr& m, Cvr&) { m.SetFulf(3); }, "Fulf= 3", Setter, SetterOnMaster},
        {"SetMovePnlty", [](Mvr& m, Cvr&) { m.SetMovePnlty(1.5); }, "MovePnlty= 1.5", Setter, SetterOnMaster},
        {"SetIvRoc", [](Mvr& m, Cvr&) { m.SetIvRoc(0.02); }, "IvRoc= 0.02", Setter, SetterOnMaster},
        {"SetIvPrio", [](Mvr& m, Cvr&) { m.SetIvPrio(7); }, "IvPrio= 7", Setter, SetterOnMaster},
        {"SetDeasOn", [](Mvr& m, Cvr&) { m.SetDeasOn(42); }, "DeasOn= 42", Setter, SetterOnMaster},
        {"SetDeasOff", [](Mvr& m, Cvr&) { m.SetDeasOff(); }, "DeasOff= 42", Setter, SetterOnMaster},
        {"SetFulfReScale", [](Mvr& m, Cvr&) { m.SetFulfReScale(0.5); }, "FulfReScale= 0.5", Setter,
         SetterOnMaster},
        {"SetPrbsTavg", [](Mvr& m, Cvr&) { m.SetPrbsTavg(5); }, "PrbsTavg= 5", Setter, SetterOnMaster},
        {"SetPrbsActive off", [](Mvr& m, Cvr&) { m.SetPrbsActive(0); }, "PrbsActive= OFF", Setter,
         SetterOnMaster},
        {"SetPrbsActive on", [](Mvr& m, Cvr&) { m.SetPrbsActive(3); }, "PrbsActive= ON", Setter,
         SetterOnMaster},
        {"SetHighOn", [](Mvr& m, Cvr&) { m.SetHighOn(8); }, "HighOn= 8", Setter, SetterOnMaster},
        {"SetLowOff", [](Mvr& m, Cvr&) { m.SetLowOff(-2); }, "LowOff= -2", Setter, SetterOnMaster},
        {"SetMode", [](Mvr& m, Cvr&) { m.SetMode(XvrMode::ACTIVE); }, "Mode= ACTIVE", Setter, SetterOnMaster},
    };
    return cases;
}

const std::vector<SetterCase>& CvrCases()
{
    const int point = MmbrFlag::Apply | MmbrFlag::ToRemotes;
    static const std::vector<SetterCase> cases = {
        {"SetFulf", [](Mvr&, Cvr& c) { c.SetFulf(2); }, "Fulf= 2", Setter, SetterOnMaster},
        {"SetSetPntOn", [](Mvr&, Cvr& c) { c.SetSetPntOn(96.5); }, "SetPntOn= 96.5", Setter, point},
        {"SetSetPntOff", [](Mvr&, Cvr& c) { c.SetSetPntOff(95.75); }, "SetPntOff= 95.75", Setter, point},
        {"SetSetpTref", [](Mvr&, Cvr& c) { c.SetSetpTref(2.5); }, "SetpTref= 2.5", Setter, SetterOnMaster},
        {"SetSetPntPrio", [](Mvr&, Cvr& c) { c.SetSetPntPrio(2); }, "SetPntPrio= 2", Setter, SetterOnMaster},
        {"SetHighPrio", [](Mvr&, Cvr& c) { c.SetHighPrio(3); }, "HighPrio= 3", Setter, SetterOnMaster},
        {"SetLowPrio", [](Mvr&, Cvr& c) { c.SetLowPrio(4); }, "LowPrio= 4", Setter, SetterOnMaster},
        {"SetHighPnlty", [](Mvr&, Cvr& c) { c.SetHighPnlty(7.5); }, "HighPnlty= 7.5", Setter, SetterOnMaster},
        {"SetLowPnlty", [](Mvr&, Cvr& c) { c.SetLowPnlty(8); }, "LowPnlty= 8", Setter, SetterOnMaster},
        {"SetHighLimit", [](Mvr&, Cvr& c) { c.SetHighLimit(20); }, "HighLimit= 20", Setter, SetterOnMaster},
        {"SetLowLimit", [](Mvr&, Cvr& c) { c.SetLowLimit(30); }, "LowLimit= 30", Setter, SetterOnMaster},
        {"SetBiasTfilt", [](Mvr&, Cvr& c) { c.SetBiasTfilt(1); }, "BiasTfilt= 1", Setter, SetterOnMaster},
        {"SetBiasTpred", [](Mvr&, Cvr& c) { c.SetBiasTpred(2); }, "BiasTpred= 2", Setter, SetterOnMaster},
        {"SetConsTfilt", [](Mvr&, Cvr& c) { c.SetConsTfilt(0.5); }, "ConsTfilt= 0.5", Setter, SetterOnMaster},
        {"SetBadCntLim", [](Mvr&, Cvr& c) { c.SetBadCntLim(3); }, "BadCntLim= 3", Setter, SetterOnMaster},
        {"SetFulfReScale", [](Mvr&, Cvr& c) { c.SetFulfReScale(0.01); }, "FulfReScale= 0.01", Setter,
         SetterOnMaster},
        {"SetRelxParam", [](Mvr&, Cvr& c) { c.SetRelxParam({5, 10, 30}); }, "RelxParam= 3 5 10 30", Both,
         MmbrFlag::Apply | MmbrFlag::ToRemotes},
        {"SetRelxParam empty", [](Mvr&, Cvr& c) { c.SetRelxParam({}); }, "RelxParam= 0", Both,
         MmbrFlag::Apply | MmbrFlag::ToRemotes},
        {"SetKeepTargets on", [](Mvr&, Cvr& c) { c.SetKeepTargets(1); }, "KeepTargets= ON", Setter,
         SetterOnMaster},
        {"SetKeepTargets off", [](Mvr&, Cvr& c) { c.SetKeepTargets(0); }, "KeepTargets= OFF", Setter,
         SetterOnMaster},
        {"SetHighOn", [](Mvr&, Cvr& c) { c.SetHighOn(99); }, "HighOn= 99", Setter, SetterOnMaster},
    };
    return cases;
}

void CheckCases(bool remoteDisplay)
{
    LinkedSystem s(remoteDisplay);
    ASSERT_TRUE(s.root && s.m1 && s.c1 && s.down);
    ASSERT_EQ(s.up != nullptr, remoteDisplay);
    for (const auto& [cases, path] :
         {std::make_pair(&MvrCases(), std::string("/Appls/ctrl/Mvrs/m1.")),
          std::make_pair(&CvrCases(), std::string("/Appls/ctrl/Cvrs/c1."))}) {
        for (const SetterCase& c : *cases) {
            SCOPED_TRACE(c.what);
            const auto o = s.Run([&] { c.call(*s.m1, *s.c1); });
            const int flags = remoteDisplay ? c.flags : c.masterFlags;
            EXPECT_EQ(o.flags, flags);
            int places = 0;
            for (int bit : {MmbrFlag::Apply, MmbrFlag::ToMaster, MmbrFlag::ToRemotes})
                places += (flags & bit) ? 1 : 0;
            EXPECT_EQ(o.lines, std::vector<std::string>(size_t(places), path + c.line));
        }
    }
    EXPECT_EQ(s.h.Log(), "");
}

} // namespace

TEST(MvrCvrSetters, EachSetterSendsItsLineWithItsFlagsFromARemoteDisplay)
{
    CheckCases(true);
}

TEST(MvrCvrSetters, EachSetterSendsItsLineWithItsFlagsFromAMaster)
{
    CheckCases(false);
}

TEST(MvrCvrSetters, TheChangeLogRecordAndTheValuesLeft)
{
    LinkedSystem s(false);
    ASSERT_TRUE(s.root && s.m1 && s.c1);
    Mvr& m = *s.m1;
    Cvr& c = *s.c1;
    m.SetDeasOn(42);
    m.SetDeasOff();
    c.SetSetPntOn(96.5);
    c.SetRelxParam({5, 10, 30});
    c.SetKeepTargets(1);
    m.SetPrbsActive(0);
    m.SetIvOn(2.5);
    m.SetMaxUp(0.25);
    m.SetIvPrio(7);

    const std::string chg = s.h.ReadFile("plant.chg");
    EXPECT_NE(chg.find("\n   Event: plant N= 0 Cmd= \"/Appls/ctrl/Cvrs/c1.SetPntOn= 96.5\"\n"), std::string::npos)
        << chg;
    // The manual move keeps its value; only its on flag changed.
    EXPECT_EQ(m.GetDeas(), 42.0);
    EXPECT_EQ(m.Deas(0).status, 0);
    EXPECT_EQ(c.GetSetPnt(), 96.5);
    EXPECT_EQ(c.SetPnt(0).status, 1);
    EXPECT_EQ(c.GetRelxParam(), (std::vector<int>{5, 10, 30}));
    EXPECT_EQ(c.NumRelxParam(), 3);
    EXPECT_EQ(c.IsKeepTargets(), 1);
    EXPECT_EQ(m.IsPrbsActive(), 0);
    EXPECT_EQ(m.Iv(0).value, 2.5);
    EXPECT_EQ(m.Iv(0).status, 1);
    EXPECT_EQ(m.GetMaxUp(), 0.25f);
    EXPECT_EQ(m.IvPrio, 7);
}

TEST(MvrCvrSetters, RefusedChangesGoNowhere)
{
    LinkedSystem s(true);
    ASSERT_TRUE(s.root && s.m1 && s.c1);
    s.c1->SetMaxChg(2);
    s.m1->SetMaxChg(0.5);
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { s.c1->SetSetPntOn(98.5); }, [&] { s.c1->SetHighOff(97); }, [&] { s.m1->SetIvOn(0.75); }}) {
        const auto o = s.Run(call);
        EXPECT_EQ(o.flags, 0);
        EXPECT_TRUE(o.lines.empty());
    }
    EXPECT_EQ(s.c1->GetSetPnt(), 96.0);
    EXPECT_EQ(s.m1->Iv(0).value, 0.0);
    const auto o = s.Run([&] { s.c1->SetSetPntOn(98); }); // exactly the limit
    EXPECT_EQ(o.flags, MmbrFlag::Setter);
    EXPECT_EQ(s.c1->GetSetPnt(), 98.0);

    // A value that is no number is refused the same way.
    const auto nan = s.Run([&] { s.c1->SetFulf(std::nan("")); });
    EXPECT_EQ(nan.flags, 0);
    EXPECT_EQ(s.c1->GetFulf(), 1.0f);
    EXPECT_EQ(EngineHarness::Texts(s.h.Box("plant")).back(), "ERROR for MmbrUpdt: Fulf=");
}

TEST(MvrCvrSetters, PlotBoundsAreLoggedKeptInOrderAndNotForwarded)
{
    LinkedSystem s(true);
    ASSERT_TRUE(s.root && s.m1 && s.c1);
    const auto o = s.Run([&] {
        s.m1->SetPlotMax(80.25);
        s.m1->SetPlotMin(-1.5);
        s.c1->SetAuto(1);
    });
    // Recorded, not seen by the master or the displays; Auto= is stored.
    EXPECT_EQ(o.flags, MmbrFlag::Apply);
    EXPECT_EQ(o.lines, (std::vector<std::string>{"/Appls/ctrl/Mvrs/m1.PlotMax= 80.25",
                                                 "/Appls/ctrl/Mvrs/m1.PlotMin= -1.5"}));
    EXPECT_EQ(s.m1->GetPlotMax(), 80.25f);
    EXPECT_EQ(s.m1->GetPlotMin(), -1.5f);
    EXPECT_EQ(s.c1->IsAuto(), 1);

    // PlotMin stays below PlotMax, whichever path the bound comes by: a
    // setter, the link, a replayed change. Refused: the old value, the
    // reason in the log and the messages, nothing recorded.
    const struct {
        const char* what;
        std::function<void()> send;
        const char* reason;
    } refused[] = {
        {"PlotMin at PlotMax", [&] { s.m1->SetPlotMin(80.25); },
         "PlotMin= 80.25 of m1 must be below PlotMax= 80.25, not changed"},
        {"PlotMax below PlotMin", [&] { s.m1->SetPlotMax(-2); },
         "PlotMax= -2 of m1 must be above PlotMin= -1.5, not changed"},
        {"from the link",
         [&] {
             char line[] = "/Appls/ctrl/Mvrs/m1.PlotMin= 100";
             MmbrUpdt(line, nullptr, MmbrFlag::Apply | MmbrFlag::FromLink);
         },
         "PlotMin= 100 of m1 must be below PlotMax= 80.25, not changed"},
        {"replayed", [&] { MmbrUpdt("/Appls/ctrl/Mvrs/m1.PlotMax= -1.5", nullptr, MmbrFlag::Apply); },
         "PlotMax= -1.5 of m1 must be above PlotMin= -1.5, not changed"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        const auto out = s.Run(r.send);
        EXPECT_EQ(out.flags, 0);
        EXPECT_EQ(s.m1->GetPlotMax(), 80.25f);
        EXPECT_EQ(s.m1->GetPlotMin(), -1.5f);
        EXPECT_NE(s.h.Log().find(std::string("** ") + r.reason + " **"), std::string::npos) << s.h.Log();
        EXPECT_EQ(EngineHarness::Texts(s.h.Box("plant")).back(), std::string("ERROR for MmbrUpdt: ") + r.reason);
    }
    // Moving the window up: the upper bound first.
    EXPECT_EQ(s.Run([&] { s.m1->SetPlotMax(120); }).flags, MmbrFlag::Apply);
    EXPECT_EQ(s.Run([&] { s.m1->SetPlotMin(100); }).flags, MmbrFlag::Apply);
    EXPECT_EQ(s.m1->GetPlotMin(), 100.0f);
}

TEST(MvrCvrSetters, LongLinesAreCutCleanlyOrRefusedWhole)
{
    LinkedSystem s(true);
    ASSERT_TRUE(s.root && s.m1 && s.c1);

    // A long text is shortened so that the line keeps its closing quote.
    const auto text = s.Run([&] { s.c1->SetText1(std::string(400, 'y').c_str()); });
    const std::string kept(255 - std::string("Text1= \"\"").size(), 'y');
    EXPECT_EQ(std::string(s.c1->GetText1()), kept);
    ASSERT_EQ(text.lines.size(), 2u);
    EXPECT_EQ(text.lines[0], "/Appls/ctrl/Cvrs/c1.Text1= \"" + kept + "\"");

    // The longest relaxation list that fits goes whole ...
    std::vector<int> fits(40, 12345);
    auto o = s.Run([&] { s.c1->SetRelxParam(fits); });
    EXPECT_EQ(o.flags, Both);
    EXPECT_EQ(o.lines[0].size(), std::string("/Appls/ctrl/Cvrs/c1.").size() + 253);
    EXPECT_EQ(s.c1->GetRelxParam(), fits);

    // ... one more entry is refused with the member update's error, and
    // nothing changes or goes anywhere.
    std::vector<int> tooLong(41, 12345);
    o = s.Run([&] { s.c1->SetRelxParam(tooLong); });
    EXPECT_EQ(o.flags, 0);
    EXPECT_EQ(s.c1->GetRelxParam(), fits);
    const std::vector<std::string> texts = EngineHarness::Texts(s.h.Box("plant"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "ERROR for MmbrUpdt: RelxParam= of c1: 41 points do not fit one update line, not changed");
}
