// The operator's setters of applications and variables: the lines they
// hand to the member update, as the change log records them, and their
// effect.
#include "dmmyappl.h"
#include "dvr.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How often part occurs in text.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The changes recorded in the change log since the start, as the lines
// that were applied ("path.Keyword= value").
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

const std::string Config = "System: plant\nRecLink: master\nRole= MASTER\n"
                           "DmmyAppl: a\nDvr: d1\nMode= TRACKING\nEvr: e1\nMaxInput= 1\n";

} // namespace

TEST(Setters, ApplicationSettersSendTheirLines)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start(Config);
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    ASSERT_NE(a, nullptr);
    a->SetDesMode(ApplMode::ADVISORY);
    a->SetDesMode(4); // no such mode: nothing is sent
    a->SetMasterOn(false);
    a->SetText1("Blend B (north)");
    a->SetText2("");
    EXPECT_EQ(Changes(h), (std::vector<std::string>{
                              "/Appls/a.DesMode= ADVISORY",
                              "/Appls/a.MasterOn= OFF",
                              "/Appls/a.Text1= \"Blend B (north)\"",
                              "/Appls/a.Text2= \"\"",
                          }));
    EXPECT_EQ(a->GetDesMode(), ApplMode::ADVISORY);
    EXPECT_FALSE(a->IsMasterOn());
    EXPECT_STREQ(a->GetText1(), "Blend B (north)");
    a->SetMasterOn(true);
    EXPECT_TRUE(a->IsMasterOn());
    EXPECT_EQ(h.Log(), "");
}

TEST(Setters, VariableSettersSendTheirLines)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start(Config);
    auto* d1 = dynamic_cast<Dvr*>(root->FindXvr("d1"));
    auto* e1 = dynamic_cast<Evr*>(root->FindXvr("e1"));
    ASSERT_TRUE(d1 && e1);
    d1->SetGrpMask(0x40000001u);
    d1->SetGrpType(0x2u);
    d1->SetSpan(12.3456789);
    d1->SetNfix(3);
    d1->SetUnit("m3/h");
    d1->SetText1("Feed");
    d1->SetMode(2); // no such mode: nothing is sent
    d1->SetMode(XvrMode::STOPPED);
    d1->SetDeasOn(42);
    d1->SetDeasOff();
    e1->SetUserInput(true);
    e1->SetUserMeas(0.75);
    const std::string d = "/Appls/a/Dvrs/d1.";
    const std::string e = "/Appls/a/Xvrs/e1.";
    EXPECT_EQ(Changes(h), (std::vector<std::string>{
                              d + "GrpMask= 1" + std::string(29, '0') + "1",
                              d + "GrpType= " + std::string(29, '0') + "10",
                              d + "Span= 12.345679", // as single precision keeps it
                              d + "Nfix= 3",
                              d + "Unit= \"m3/h\"",
                              d + "Text1= \"Feed\"",
                              d + "Mode= STOPPED",
                              d + "DeasOn= 42",
                              d + "DeasOff= 42", // the manual value is kept
                              e + "UserInput= ON",
                              e + "UserMeas= 0.75",
                          }));
    EXPECT_EQ(d1->GrpMask, 0x40000001u);
    EXPECT_EQ(d1->Mode, XvrMode::STOPPED);
    EXPECT_EQ(d1->Deas(root->N).value, 42.0);
    EXPECT_EQ(d1->Deas(root->N).status, 0);
    EXPECT_TRUE(e1->IsUserInput());
    EXPECT_EQ(h.Log(), "");
}

TEST(Setters, TheInputRangeIsStoredAndOnlyForwardedOverALink)
{
    for (bool withLink : {false, true}) {
        SCOPED_TRACE(withLink);
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(withLink ? Config : "System: plant\nDmmyAppl: a\nEvr: e1\nMaxInput= 1\n");
        auto* e1 = dynamic_cast<Evr*>(root->FindXvr("e1"));
        ASSERT_NE(e1, nullptr);
        e1->SetMinInput(0.25);
        e1->SetMaxInput(1.5);
        EXPECT_EQ(e1->GetMinInput(), 0.25);
        EXPECT_EQ(e1->GetMaxInput(), 1.5);
        // Stored here, not applied again: nothing in the change log.
        EXPECT_TRUE(Changes(h).empty());
        auto* master = dynamic_cast<RecLink*>(root->xmsgs->Child("master"));
        if (!withLink) {
            EXPECT_EQ(master, nullptr);
            continue;
        }
        ASSERT_NE(master, nullptr);
        const std::vector<std::string> expected = {
            std::string("UPDT  /Appls/a/Xvrs/e1.MinInput= 0.25") + '\0',
            std::string("UPDT  /Appls/a/Xvrs/e1.MaxInput= 1.5") + '\0',
        };
        EXPECT_EQ(master->sent, expected);
    }
}

// The operator's value of an Evr lies within MinInput..MaxInput, both
// included, whichever path it comes by; an on/off value is 0 or 1.
// Configuration text is taken as it stands.
TEST(Setters, TheUserValueStaysWithinTheInputRange)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nChngLogOn= ON\nDmmyAppl: a\n"
                         "Evr: Lab\nUserInput= ON\nUserMeas= 150\nMinInput= 90\nMaxInput= 100\n"
                         "Evr: Pump\nUserInput= ON\nBoolInput= ON\n");
    auto* lab = dynamic_cast<Evr*>(root->FindXvr("Lab"));
    auto* pump = dynamic_cast<Evr*>(root->FindXvr("Pump"));
    ASSERT_TRUE(lab && pump);
    EXPECT_EQ(lab->UserMeas, 150.0f);
    const std::string path = "/Appls/a/Xvrs/Lab.";
    const struct {
        const char* what;
        std::function<void()> send;
        Evr* var;
        float kept;
        const char* reason; // null: taken
    } cases[] = {
        {"95", [&] { lab->SetUserMeas(95); }, lab, 95.0f, nullptr},
        {"the lower bound", [&] { lab->SetUserMeas(90); }, lab, 90.0f, nullptr},
        {"the upper bound", [&] { lab->SetUserMeas(100); }, lab, 100.0f, nullptr},
        {"101", [&] { lab->SetUserMeas(101); }, lab, 100.0f, "UserMeas= 101 of Lab out of range 90 to 100, not changed"},
        {"89.99", [&] { lab->SetUserMeas(89.99); }, lab, 100.0f,
         "UserMeas= 89.99 of Lab out of range 90 to 100, not changed"},
        // Judged as given, not as single precision would keep it (100).
        {"a hair beyond the bound", [&] { lab->SetUserMeas(100.000001); }, lab, 100.0f,
         "UserMeas= 100.000001 of Lab out of range 90 to 100, not changed"},

        {"from the link",
         [&] { MmbrUpdt((path + "UserMeas= 101").c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::FromLink); }, lab, 100.0f,
         "UserMeas= 101 of Lab out of range 90 to 100, not changed"},
        {"replayed", [&] { MmbrUpdt((path + "UserMeas= 120").c_str(), nullptr, MmbrFlag::Apply); }, lab, 100.0f,
         "UserMeas= 120 of Lab out of range 90 to 100, not changed"},
        {"on", [&] { pump->SetUserMeas(1); }, pump, 1.0f, nullptr},
        {"neither on nor off", [&] { pump->SetUserMeas(2); }, pump, 1.0f,
         "UserMeas= 2 of Pump out of range 0 to 1, not changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t recorded = Changes(h).size();
        c.send();
        EXPECT_EQ(c.var->UserMeas, c.kept);
        if (!c.reason) {
            EXPECT_EQ(Changes(h).size(), recorded + 1);
            continue;
        }
        EXPECT_EQ(Changes(h).size(), recorded) << "nothing refused is recorded";
        EXPECT_NE(h.Log().find(std::string("** ") + c.reason + " **"), std::string::npos) << h.Log();
        EXPECT_EQ(EngineHarness::Texts(h.Box("plant")).back(), std::string("ERROR for MmbrUpdt: ") + c.reason);
    }
    // A number no single-precision value holds cannot be kept: not
    // readable, as a float's own read says.
    MmbrUpdt((path + "UserMeas= 1e39").c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::FromLink);
    EXPECT_EQ(lab->UserMeas, 100.0f);
    EXPECT_NE(h.Log().find("UserMeas= 1e39 of Lab: value not readable, not changed"), std::string::npos) << h.Log();
}

// A configuration's recorded changes set Evrs at their steps: one without
// an input range (MinInput and MaxInput both 0, as constructed) takes any
// value, one with a range only values within it, one with a single bound
// only values on its side; the operator's setter and the link are decided
// the same way.
TEST(Setters, AnInputRangeBoundsTheUserValueOnlyWhenConfigured)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nChngLogOn= ON\nEventOn= ON\nDmmyAppl: a\nNhist= 10\nNpred= 0\n"
                         "Evr: HIN\nUserInput= ON\n"
                         "Evr: Lab\nUserInput= ON\nUserMeas= 95\nMinInput= 90\nMaxInput= 100\n"
                         "Evr: Floor\nUserInput= ON\nUserMeas= 70\nMinInput= 50\n"
                         "Evr: Ceiling\nUserInput= ON\nUserMeas= -8\nMaxInput= -5\n"
                         "Evr: Upto\nUserInput= ON\nUserMeas= 5\nMaxInput= 10\n"
                         "Event: plant N= 2 Cmd= '/Appls/a/Xvrs/HIN.UserMeas= 60'\n"
                         "Event: plant N= 2 Cmd= '/Appls/a/Xvrs/Lab.UserMeas= 60'\n"
                         "Event: plant N= 2 Cmd= '/Appls/a/Xvrs/Floor.UserMeas= 49.5'\n"
                         "Event: plant N= 2 Cmd= '/Appls/a/Xvrs/Ceiling.UserMeas= -4.5'\n"
                         "Event: plant N= 2 Cmd= '/Appls/a/Xvrs/Upto.UserMeas= -3'\n"
                         "Event: plant N= 3 Cmd= '/Appls/a/Xvrs/HIN.UserMeas= -1e6'\n"
                         "Event: plant N= 3 Cmd= '/Appls/a/Xvrs/Lab.UserMeas= 100'\n"
                         "Event: plant N= 3 Cmd= '/Appls/a/Xvrs/Floor.UserMeas= 1e6'\n"
                         "Event: plant N= 3 Cmd= '/Appls/a/Xvrs/Ceiling.UserMeas= -1e6'\n"
                         "Event: plant N= 3 Cmd= '/Appls/a/Xvrs/Upto.UserMeas= 10'\n");
    auto* hin = dynamic_cast<Evr*>(root->FindXvr("HIN"));
    auto* lab = dynamic_cast<Evr*>(root->FindXvr("Lab"));
    ASSERT_TRUE(hin && lab);
    EXPECT_FALSE(hin->HasInputRange());
    EXPECT_TRUE(lab->HasInputRange());
    EXPECT_EQ(h.Log().find("no value can be entered"), std::string::npos) << h.Log();
    // Configured, refused at step 2 (the value kept), taken at step 3.
    const struct {
        const char* name;
        float configured, taken;
        const char* refusal; // null: the value of step 2 is taken
    } rows[] = {
        {"HIN", 0.0f, -1e6f, nullptr},
        {"Lab", 95.0f, 100.0f, "UserMeas= 60 of Lab out of range 90 to 100, not changed"},
        {"Floor", 70.0f, 1e6f, "UserMeas= 49.5 of Floor must be at least MinInput= 50, not changed"},
        {"Ceiling", -8.0f, -1e6f, "UserMeas= -4.5 of Ceiling must be at most MaxInput= -5, not changed"},
        {"Upto", 5.0f, 10.0f, "UserMeas= -3 of Upto out of range 0 to 10, not changed"},
    };
    h.Step(3);
    ASSERT_EQ(root->N, 2);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* e = dynamic_cast<Evr*>(root->FindXvr(row.name));
        ASSERT_NE(e, nullptr);
        if (row.refusal) {
            EXPECT_EQ(e->UserMeas, row.configured) << "refused";
            EXPECT_EQ(Count(h.Log(), std::string(row.refusal) + " **"), 1) << h.Log();
        } else {
            EXPECT_NE(e->UserMeas, row.configured) << "taken";
            EXPECT_EQ(h.Log().find(std::string("of ") + row.name + " "), std::string::npos) << h.Log();
        }
    }
    EXPECT_EQ(hin->UserMeas, 60.0f);
    h.Step(1);
    for (const auto& row : rows)
        EXPECT_EQ(dynamic_cast<Evr*>(root->FindXvr(row.name))->UserMeas, row.taken) << row.name;

    const std::string path = "/Appls/a/Xvrs/HIN.";
    hin->SetUserMeas(1e9);
    EXPECT_EQ(hin->UserMeas, 1e9f);
    MmbrUpdt((path + "UserMeas= 0.5").c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::FromLink);
    EXPECT_EQ(hin->UserMeas, 0.5f);
    lab->SetUserMeas(101);
    EXPECT_EQ(lab->UserMeas, 100.0f);
    // A range set later bounds from then on; one bound alone is a range.
    hin->SetMaxInput(10);
    hin->SetUserMeas(11);
    EXPECT_EQ(hin->UserMeas, 0.5f);
    hin->SetUserMeas(-3);
    EXPECT_EQ(hin->UserMeas, 0.5f) << "0..10";
    hin->SetUserMeas(10);
    EXPECT_EQ(hin->UserMeas, 10.0f);
}

// One rule for a range with a side unset (0, as constructed): the operator's
// value, MinInput and MaxInput, as the Evr form sends them, each entered on
// an Evr with its configured range. An unset side bounds nothing, so a bound
// alone moves freely on its side; an entry that would leave no value (a
// floor above a ceiling), or would change whether the other side's 0
// bounds, is refused, naming the bound that stops it.
TEST(Setters, AOneSidedRangeTakesWhatLeavesSomeValue)
{
    enum Field { Value, Min, Max };
    const struct {
        const char* range; // configuration lines of the Evr
        Field field;
        double entry;
        const char* refusal; // null: taken
    } rows[] = {
        {"MinInput= 50", Min, 40, nullptr},
        {"MinInput= 50", Min, 60, nullptr},
        {"MinInput= 50", Max, 50, nullptr},
        {"MinInput= 50", Max, 30, "MaxInput= 30 of E must be at least MinInput= 50, not changed"},
        {"MinInput= 50", Value, 1e6, nullptr},
        {"MinInput= 50", Value, 49.5, "UserMeas= 49.5 of E must be at least MinInput= 50, not changed"},
        {"MaxInput= -5", Max, -3, nullptr},
        {"MaxInput= -5", Max, -8, nullptr},
        {"MaxInput= -5", Min, -2, "MinInput= -2 of E must be at most MaxInput= -5, not changed"},
        {"MaxInput= -5", Value, -1e6, nullptr},
        {"MaxInput= -5", Value, -4.5, "UserMeas= -4.5 of E must be at most MaxInput= -5, not changed"},
        // A bound alone moved across 0 would make the other side's 0 a
        // bound (-5..0, 0..5) and leave a value held beyond it outside
        // unseen: refused, naming that bound. Where there was no range,
        // either bound is taken as the range it makes.
        {"MinInput= 50", Min, -5, "MinInput= -5 of E would also set the bound MaxInput= 0, not changed"},
        {"MinInput= 5", Min, -3, "MinInput= -3 of E would also set the bound MaxInput= 0, not changed"},
        {"MaxInput= -5", Max, 5, "MaxInput= 5 of E would also set the bound MinInput= 0, not changed"},
        {"", Max, 5, nullptr},
        {"", Min, 40, nullptr},
        {"", Min, -20, nullptr},
        {"", Max, -10, nullptr},
        {"", Value, -1e6, nullptr},
        // 0 is the unset mark and a bound alike: -20 alone reaches up to 0,
        // and an entry that would make that 0 bound nothing is refused,
        // naming it, as on 0..5, -5..0 and a positive ceiling alone (0..100).
        {"MinInput= -20", Value, 5, "UserMeas= 5 of E out of range -20 to 0, not changed"},
        {"MinInput= -20", Min, 40, "MinInput= 40 of E must be at most MaxInput= 0, not changed"},
        {"MinInput= -20", Min, -30, nullptr},
        {"MinInput= 0\nMaxInput= 5", Max, -3, "MaxInput= -3 of E must be at least MinInput= 0, not changed"},
        {"MinInput= 0\nMaxInput= 5", Max, 0, "MaxInput= 0 of E would also unset MinInput= 0, not changed"},
        {"MinInput= 0\nMaxInput= 5", Max, 8, nullptr},
        {"MinInput= 0\nMaxInput= 5", Min, 2, nullptr},
        {"MinInput= 0\nMaxInput= 5", Value, -50, "UserMeas= -50 of E out of range 0 to 5, not changed"},
        {"MinInput= -5\nMaxInput= 0", Min, 1, "MinInput= 1 of E must be at most MaxInput= 0, not changed"},
        {"MinInput= -5\nMaxInput= 0", Min, 0, "MinInput= 0 of E would also unset MaxInput= 0, not changed"},
        {"MinInput= -5\nMaxInput= 0", Max, -2, nullptr},
        {"MinInput= -5\nMaxInput= 0", Value, 7, "UserMeas= 7 of E out of range -5 to 0, not changed"},
        {"MaxInput= 100", Max, -3, "MaxInput= -3 of E must be at least MinInput= 0, not changed"},
        {"MaxInput= 100", Max, 50, nullptr},
        {"MaxInput= 100", Min, 10, nullptr},
        {"MinInput= 90\nMaxInput= 100", Min, 100, nullptr},
        {"MinInput= 90\nMaxInput= 100", Min, 100.5, "MinInput= 100.5 of E must be at most MaxInput= 100, not changed"},
        {"MinInput= 90\nMaxInput= 100", Max, 89, "MaxInput= 89 of E must be at least MinInput= 90, not changed"},
        {"MinInput= 90\nMaxInput= 100", Max, 0, nullptr}, // the ceiling unset: 90 alone
        {"MinInput= 90\nMaxInput= 100", Value, 101, "UserMeas= 101 of E out of range 90 to 100, not changed"},
        {"MinInput= 5\nMaxInput= 1", Min, 0.5, nullptr}, // no value until then
        {"MinInput= 5\nMaxInput= 1", Max, 3, "MaxInput= 3 of E must be at least MinInput= 5, not changed"},
    };
    for (const auto& row : rows) {
        const char* const field = row.field == Value ? "UserMeas" : row.field == Min ? "MinInput" : "MaxInput";
        SCOPED_TRACE(std::string(row.range) + ", " + field + " " + std::to_string(row.entry));
        EngineHarness h;
        RegisterEngineFakes();
        Appl* root = h.Start(std::string("System: plant\nDmmyAppl: a\nEvr: E\nUserInput= ON\n") + row.range + "\n");
        auto* e = dynamic_cast<Evr*>(root->FindXvr("E"));
        ASSERT_NE(e, nullptr);
        const float value = e->UserMeas;
        const double lo = e->GetMinInput(), hi = e->GetMaxInput();
        if (row.field == Value)
            e->SetUserMeas(row.entry);
        else if (row.field == Min)
            e->SetMinInput(row.entry);
        else
            e->SetMaxInput(row.entry);
        const double now = row.field == Value ? double(e->UserMeas) : row.field == Min ? e->GetMinInput() : e->GetMaxInput();
        if (!row.refusal) {
            EXPECT_EQ(now, row.field == Value ? double(float(row.entry)) : row.entry) << "taken";
            EXPECT_EQ(h.Log().find("not changed"), std::string::npos) << h.Log();
            continue;
        }
        EXPECT_EQ(e->UserMeas, value) << "refused";
        EXPECT_EQ(e->GetMinInput(), lo);
        EXPECT_EQ(e->GetMaxInput(), hi);
        EXPECT_EQ(Count(h.Log(), std::string(row.refusal) + " **"), 1) << h.Log();
        EXPECT_EQ(EngineHarness::Texts(h.Box("plant")).back(), std::string("ERROR for MmbrUpdt: ") + row.refusal);
    }
}

// The bounds leave some value (equal bounds allow one), whichever
// path a bound comes by: the form's setter, the link, a replayed change.
// Configuration text is taken as it stands.
TEST(Setters, TheInputRangeStaysInOrder)
{
    EngineHarness h;
    RegisterEngineFakes();
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nEvr: Lab\nMinInput= 90\nMaxInput= 100\n"
                         "Evr: Odd\nMinInput= 5\nMaxInput= 1\nEvr: Pos\nMaxInput= 5\n");
    auto* lab = dynamic_cast<Evr*>(root->FindXvr("Lab"));
    auto* odd = dynamic_cast<Evr*>(root->FindXvr("Odd"));
    ASSERT_TRUE(lab && odd);
    EXPECT_EQ(odd->GetMinInput(), 5.0);
    EXPECT_EQ(odd->GetMaxInput(), 1.0);
    EXPECT_EQ(Count(h.Log(), "** MinInput= 5 of Odd is above MaxInput= 1: no value can be entered **\n"), 1)
        << h.Log();
    EXPECT_EQ(h.Log().find("of Lab is above"), std::string::npos) << h.Log();
    const std::string path = "/Appls/a/Xvrs/Lab.";
    const struct {
        const char* what;
        std::function<void()> send;
        const char* reason;
    } refused[] = {
        {"MinInput above MaxInput", [&] { lab->SetMinInput(100.5); },
         "MinInput= 100.5 of Lab must be at most MaxInput= 100, not changed"},
        {"MaxInput below MinInput", [&] { lab->SetMaxInput(89); },
         "MaxInput= 89 of Lab must be at least MinInput= 90, not changed"},
        {"from the link",
         [&] { MmbrUpdt((path + "MinInput= 120").c_str(), nullptr, MmbrFlag::Apply | MmbrFlag::FromLink); },
         "MinInput= 120 of Lab must be at most MaxInput= 100, not changed"},
        {"replayed", [&] { MmbrUpdt((path + "MaxInput= 50").c_str(), nullptr, MmbrFlag::Apply); },
         "MaxInput= 50 of Lab must be at least MinInput= 90, not changed"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        r.send();
        EXPECT_EQ(lab->GetMinInput(), 90.0);
        EXPECT_EQ(lab->GetMaxInput(), 100.0);
        EXPECT_NE(h.Log().find(std::string(r.reason) + " **"), std::string::npos) << h.Log();
        const std::vector<std::string> shown = EngineHarness::Texts(h.Box("plant"));
        EXPECT_EQ(std::count(shown.begin(), shown.end(), std::string("ERROR for MmbrUpdt: ") + r.reason), 1);
    }
    // Nor does a bound from the link drop a bound of 0 (0..5).
    auto* pos = dynamic_cast<Evr*>(root->FindXvr("Pos"));
    ASSERT_NE(pos, nullptr);
    MmbrUpdt("/Appls/a/Xvrs/Pos.MaxInput= -3", nullptr, MmbrFlag::Apply | MmbrFlag::FromLink);
    EXPECT_EQ(pos->GetMaxInput(), 5.0);
    EXPECT_NE(h.Log().find("MaxInput= -3 of Pos must be at least MinInput= 0, not changed **"), std::string::npos)
        << h.Log();
    // Equal bounds, then the window moved up: the upper bound first.
    lab->SetMinInput(100);
    EXPECT_EQ(lab->GetMinInput(), 100.0);
    lab->SetMaxInput(120);
    lab->SetMinInput(110);
    EXPECT_EQ(lab->GetMinInput(), 110.0);
    EXPECT_EQ(lab->GetMaxInput(), 120.0);
}
