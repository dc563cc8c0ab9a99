// Applications running their variables through the engine's step: the
// application base (history lengths, the step bookkeeping, finders,
// setters), the dummy application (statuses, sub-applications, forced off,
// estimated variables, models) and the blocking application.
#include "dmmyappl.h"
#include "dvr.h"
#include "engineharness.h"
#include "globals.h"
#include "memroom.h"
#include "svr.h"
#include "testguard.h"
#include "tvr.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Applications : public ::testing::Test {
protected:
    Applications() { RegisterVariableFixtures(); }
    ~Applications() override
    {
        FeedProc::Values().clear();
        FeedProc::Links().clear();
    }

    BaseAppl* App(const char* name) { return dynamic_cast<BaseAppl*>(h.Root()->FindAppl(name)); }
    Xvr* Var(const char* name) { return dynamic_cast<Xvr*>(h.Root()->FindXvr(name)); }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    static std::vector<std::string> TakeModelCalls()
    {
        std::vector<std::string> calls;
        calls.swap(TestModl::Calls());
        return calls;
    }
    size_t Count(const std::vector<std::string>& lines, const std::string& text)
    {
        return size_t(std::count(lines.begin(), lines.end(), text));
    }

    EngineHarness h;
};

// 31 characters 0 or 1 for a bit set.
std::string Bits(uint32_t bits)
{
    std::string s;
    for (int i = 30; i >= 0; --i)
        s += (bits >> i) & 1u ? '1' : '0';
    return s;
}

} // namespace

// ---- The application base ----

TEST_F(Applications, AnApplicationsNhistRaisesTheSystemsAtInitialisation)
{
    struct Case {
        const char* text;
        int nhist;
        int npred;
    } const cases[] = {
        {"DmmyAppl: big\nNhist= 500\nNpred= 20\n", 500, 20},
        {"DmmyAppl: small\nNhist= 5\nNpred= 3\n", 10, 10},
        {"DmmyAppl: small\nNhist= 5\nDmmyAppl: big\nNhist= 500\n", 500, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EngineHarness run;
        Appl* root = run.Start(std::string("System: plant\n") + c.text + "Dvr: d1\n");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->Nhist, c.nhist);
        EXPECT_EQ(root->Npred, c.npred);
        EXPECT_EQ(root->dT.n, c.nhist);
        EXPECT_EQ(run.Log(), "");
    }
    // A variable's histories take the lengths of its application.
    Appl* root = h.Start("System: plant\nDmmyAppl: big\nNhist= 500\nNpred= 20\nDvr: d1\nSvr: s1\n");
    auto* d1 = dynamic_cast<Dvr*>(root->FindXvr("d1"));
    auto* s1 = dynamic_cast<Svr*>(root->FindXvr("s1"));
    ASSERT_TRUE(d1 && s1);
    EXPECT_EQ(d1->Meas.n, 520);
    EXPECT_EQ(d1->BaseCase.n, 500);
    EXPECT_EQ(d1->Deas.n, 20);
    EXPECT_EQ(s1->ModelValue.n, 520);
}

// History and prediction lengths and the run interval have documented
// maxima: a value beyond (or below 0) is refused with a line that names the
// keyword, the application keeps its value, and the variables after it get
// their histories.
TEST_F(Applications, SizesBeyondTheirMaximaAreRefusedByName)
{
    struct Case {
        const char* line;
        int BaseAppl::*field;
        int kept;
        const char* logged; // "" when accepted
    } const cases[] = {
        {"Nhist= 20000000", &BaseAppl::Nhist, 100, "** Nhist= 20000000 of a out of range 0 to 100000, not changed **"},
        {"Npred= 500000001", &BaseAppl::Npred, 0, "** Npred= 500000001 of a out of range 0 to 10000, not changed **"},
        {"Nstep= 2147483647", &BaseAppl::Nstep, 1, "** Nstep= 2147483647 of a out of range 0 to 100000, not changed **"},
        {"Nhist= -1", &BaseAppl::Nhist, 100, "** Nhist= -1 of a out of range 0 to 100000, not changed **"},
        {"Nhist= 100000", &BaseAppl::Nhist, 100000, ""},
        {"Npred= 10000", &BaseAppl::Npred, 10000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EngineHarness run;
        Appl* root = run.Start(std::string("System: plant\nDmmyAppl: a\n") + c.line + "\nTvr: t\nMeas= 4\n");
        auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
        auto* t = dynamic_cast<Xvr*>(root->FindXvr("t"));
        ASSERT_TRUE(a && t);
        EXPECT_EQ(a->*c.field, c.kept);
        EXPECT_EQ(run.Log(), *c.logged ? std::string(c.logged) + "\n" : std::string());
        EXPECT_EQ(t->Meas.n, a->Nhist + a->Npred);
        EXPECT_EQ(t->Meas(root->N).value, 4.0);
    }
}

// What one configuration makes is bounded by what the machine leaves it,
// and units within the documented sizes that fit the machine are read
// whole; one that the bound stops does not run at all, and writes nothing.
// The machine is one of 2 GB here (the bound then 1792 MB), in place of
// the one the test runs on. Each unit is read by a child process: in
// builds without the address sanitizer (which reserves terabytes of
// address space) under an address-space limit of 4 GB, the histories'
// pages being mapped whole and backed only where written; in every build
// its peak resident memory is measured: a unit that runs holds its
// histories only where its start wrote them (600 Tvrs of the longest
// history come to more than the machine at their whole length, and start),
// one that the bound stops never takes the machine. What it did is
// measured in work: the lines of its log, and for a unit that the bound
// stops, how many variables it made before it stopped. Each made variable
// holds at least its measurement's history (Nhist samples of 16 bytes,
// from the heap at this length), so a reading that stops at the statement
// that passes the bound has made no more than the bound over that. The
// macro file of 1,175 bytes made Tvrs of 500 steps of history until the
// machine ran out: its reading stops at its last line (45: a macro's text
// takes two) with the limit named, and the one name it repeats is said
// once, with the count of the Tvrs it made after the first.
TEST_F(Applications, WhatOneConfigurationMakesIsBounded)
{
    // Four units of up to a gigabyte, each read by a child of its own: a
    // minute on an idle machine, several on one whose cores are all busy.
    AllowTestSeconds(600);
    std::string macros = "Macro: M0 Text= \"Tvr: t\nMeas= 1\"\n";
    for (int k = 1; k <= 39; ++k)
        macros += "Macro: M" + std::to_string(k) + " Text= \"#M" + std::to_string(k - 1) + " #M" +
                  std::to_string(k - 1) + "\"\n";
    macros += "System: mac\nDmmyAppl: a\nNhist= 500\n#M39\n";
    ASSERT_EQ(macros.size(), 1175u);
    auto unit = [](const char* name, int nhist, int mvrs, int cvrs, int tvrs) {
        std::string text = std::string("System: ") + name + "\nDmmyAppl: a\nNhist= " + std::to_string(nhist) +
                           "\nNpred= 120\n";
        for (int i = 0; i < mvrs; ++i)
            text += "Mvr: u" + std::to_string(i) + "\nMeas= 1\n";
        for (int i = 0; i < cvrs; ++i)
            text += "Cvr: y" + std::to_string(i) + "\nMeas= 1\n";
        for (int i = 0; i < tvrs; ++i)
            text += "Tvr: t" + std::to_string(i) + "\nMeas= 1\n";
        return text;
    };
    const std::string limit = "it takes more than 1792 MB of memory, what the machine's memory (2048 MB) leaves it; "
                              "it does not run **\n";
    struct Case {
        const char* name;
        std::string text;
        std::string stop; // the log's line, "" when read whole
        const char* last; // the last variable read
        const char* system;
        long long nhist;  // of its variables
        long lines;       // of its log
    } const cases[] = {
        {"macro file", macros, "** Configuration system0.cfg read only up to line 45: " + limit, "t", "mac", 500, 2},
        {"600 variables of a week's history", unit("week", 10080, 200, 400, 0), "", "y399", "week", 10080, 0},
        {"40 Cvrs at the longest history", unit("long", 100000, 0, 40, 0), "", "y39", "long", 100000, 0},
        {"600 Tvrs at the longest history", unit("over", 100000, 0, 0, 600), "", "t599", "over", 100000, 0},
    };
    constexpr long OneGB = 1L << 30;
    constexpr long long Bound = 1792LL << 20;
    // The number that follows text in log, -1 when there is none.
    auto numberAfter = [](const std::string& log, const std::string& text) {
        const size_t at = log.find(text);
        return at == std::string::npos ? -1L : std::atol(log.c_str() + at + text.size());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness run;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
            const rlimit space{rlim_t(4 * OneGB), rlim_t(4 * OneGB)};
            if (::setrlimit(RLIMIT_AS, &space) != 0)
                ::_exit(3);
#endif
            SetMemoryLimitsSource([] {
                MemoryLimits m;
                m.physical = 2 * OneGB;
                return m;
            });
            Appl* root = run.Start(c.text);
            const bool asExpected = c.stop.empty() ? root && root->FindXvr(c.last) : root == nullptr;
            run.Log(); // out to the file
            ::_exit(asExpected ? 0 : 2);
        }
        int status = 0;
        rusage usage {};
        ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
        ASSERT_TRUE(WIFEXITED(status)) << std::hex << status;
        const std::string log = run.Log();
        EXPECT_EQ(WEXITSTATUS(status), 0) << log;
        EXPECT_LT(usage.ru_maxrss * 1024L, c.stop.empty() ? OneGB : 2 * OneGB); // ru_maxrss in kB
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.lines) << log;
        const bool chg = QFile::exists(QString::fromStdString(run.dir.Path(std::string(c.system) + ".chg")));
        if (c.stop.empty()) {
            EXPECT_EQ(log.find("limit"), std::string::npos) << log;
            EXPECT_EQ(log.find("does not run"), std::string::npos) << log;
            EXPECT_TRUE(chg);
        } else {
            EXPECT_NE(log.find(c.stop), std::string::npos) << log;
            EXPECT_NE(log.find(limit), std::string::npos) << log;
            EXPECT_FALSE(chg) << "nothing written";
            // The variables made before the reading stopped: the macro
            // file's Tvrs of one name, counted after the first; the unit's
            // from the line it stopped at (four lines of head, two a Tvr).
            const long again = numberAfter(log, "** Tvr: t: the name is already used in Xvrs, ");
            const long line = numberAfter(log, "read only up to line ");
            const long made = again >= 0 ? again + 1 : (line - 4) / 2;
            EXPECT_GT(made, 0) << log;
            EXPECT_LE(made, Bound / (c.nhist * 16)) << log;
        }
        if (std::string(c.name) == "macro file") {
            const size_t used = log.find("** Tvr: t: the name is already used in Xvrs, ");
            EXPECT_NE(used, std::string::npos) << log;
            EXPECT_EQ(log.find("already used", log.find('\n', used)), std::string::npos) << log;
        }
        RecordProperty(std::string(c.name) + " peak resident kB", int(usage.ru_maxrss));
    }
}

TEST_F(Applications, ADvrOfAnApplicationWithoutPredictionsKeepsOneManualSample)
{
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nNpred= 0\nDvr: d1\nDmmyAppl: b\nNpred= 7\nDvr: d2\n");
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("d1"))->Deas.n, 1);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("d2"))->Deas.n, 7);
}

TEST_F(Applications, StepBookkeepingAndTheFinders)
{
    Appl* root = h.Start("System: plant\nDmmyAppl: a\nNstep= 2\nTestModl: x\nTvr: x\nDvr: d1\n");
    BaseAppl* a = App("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->nextRunStep, 2);
    EXPECT_EQ(a->DynIter.n, 100);
    EXPECT_EQ(a->DynIter(root->N).status, 1);
    h.Step(3);
    EXPECT_EQ(root->N, 2);
    EXPECT_EQ(a->nextRunStep, 4);
    EXPECT_EQ(a->DynIter(2).status, 0);
    EXPECT_EQ(a->DynIter.n2, 2);

    // The variable lists are searched in the order Cvrs, Mvrs, Dvrs, Xvrs;
    // the models are not searched.
    node* tvr = a->FindVariable("x");
    ASSERT_NE(tvr, nullptr);
    EXPECT_EQ(tvr->Parent(), a->Xvrs);
    auto* cvr = new FakeVar(Kind::Cvr, "x");
    a->Cvrs->Append(cvr);
    EXPECT_EQ(a->FindVariable("x"), cvr);
    EXPECT_EQ(a->FindVariable("d1"), root->FindXvr("d1"));
    EXPECT_EQ(a->FindVariable("X"), nullptr);
    EXPECT_EQ(a->FindVariable(nullptr), nullptr);

    struct Top {
        int used;
        int top;
    } const tops[] = {{0x5, 3}, {0, 0}, {0x1, 1}, {0x40000000, 31}, {int(0x80000000u), 0}};
    for (const Top& t : tops) {
        a->GroupUsed = t.used;
        EXPECT_EQ(a->TopGroupUsed(), t.top) << t.used;
    }
}

TEST_F(Applications, FirstStoredStepIsRaisedToTheOldestHeldMeasurement)
{
    Appl* root = h.Start("System: plant\nFeed: in\nDmmyAppl: a\nNhist= 20\nDvr: fed\nDvr: unfed\nTvr: t\n");
    FeedProc::Values()["fed"] = 1.0f;
    FeedProc::Values()["t"] = 1.0f;
    BaseAppl* a = App("a");
    h.Step(3);
    EXPECT_EQ(a->FirstStoredStep(), 0);
    h.Step(27);
    ASSERT_EQ(root->N, 29);
    // N - Nhist is 9; the fed variable holds steps 10 to 29.
    EXPECT_EQ(a->FirstStoredStep(), 10);
}

// ---- The dummy application ----

TEST_F(Applications, StatusesByModeAndMeasurementAndTheQualityWordsTheyGive)
{
    struct Case {
        const char* settings;
        int applStatus;
        int off, good, bad; // statuses of the variables
    } const cases[] = {
        {"", ApplMode::ACTIVE, 0, 1, -1},
        {"DesMode= TRACKING\n", ApplMode::TRACKING, 0, 1, -1},
        {"DesMode= STOPPED\n", ApplMode::STOPPED, 0, 0, -1},
        {"MasterOn= OFF\n", ApplMode::STOPPED, 0, 0, -1},
    };
    Pvr link;
    link.SgnlVldt = 1;
    link.SgnlLow = 0.0f;
    link.SgnlHigh = 10.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        EngineHarness run;
        FeedProc::Values() = {{"off", 1.0f}, {"good", 5.0f}, {"bad", 20.0f}};
        FeedProc::Links() = {{"bad", &link}};
        Appl* root = run.Start(std::string("System: plant\nFeed: in\nDmmyAppl: dmmy\n") + c.settings +
                               "Dvr: off\nMode= STOPPED\nDvr: good\nMode= TRACKING\nDvr: bad\nMode= TRACKING\n");
        auto var = [&](const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); };
        run.Step(2);
        auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("dmmy"));
        EXPECT_EQ(a->Status, c.applStatus);
        EXPECT_EQ(var("off")->Status, c.off);
        EXPECT_EQ(var("good")->Status, c.good);
        EXPECT_EQ(var("bad")->Status, c.bad);
        // The measurement of a step carries the status of the step before.
        const int statusBit[] = {0x10, 0x20, 0x40};
        EXPECT_EQ(var("off")->Meas(root->N).status, 0x1 | statusBit[c.off + 1]);
        EXPECT_EQ(var("good")->Meas(root->N).status, 0x1 | statusBit[c.good + 1]);
        EXPECT_EQ(var("bad")->Meas(root->N).status, statusBit[c.bad + 1]);
    }
}

TEST_F(Applications, ForcedOffWhenEveryUsedSubApplicationIsDisqualified)
{
    Pvr link;
    link.SgnlVldt = 1;
    link.SgnlLow = 0.0f;
    link.SgnlHigh = 10.0f;
    FeedProc::Values() = {{"d1", 20.0f}, {"d2", 20.0f}};
    FeedProc::Links() = {{"d1", &link}, {"d2", &link}};
    Appl* root = h.Start("System: plant\nFeed: in\nDmmyAppl: dmmy\nNpred= 5\nTestModl: m\n"
                         "Dvr: d1\nMode= TRACKING\nGrpMask= " + Bits(0x1) + "\nGrpType= " + Bits(0x1) + "\n"
                         "Dvr: d2\nMode= TRACKING\nGrpMask= " + Bits(0x3) + "\nGrpType= " + Bits(0x2) + "\n");
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("dmmy"));
    ASSERT_NE(a, nullptr);
    std::vector<std::string> calls = TakeModelCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].substr(0, 6), "m:801 ");

    h.Step(3);
    EXPECT_EQ(root->N, 2);
    EXPECT_EQ(a->GroupUsed, 0x3);
    EXPECT_EQ(a->GroupStatus, ~0x3);
    EXPECT_EQ(a->Status, ApplMode::STOPPED);
    EXPECT_EQ(a->ForcedOff, 1);
    const std::vector<std::string> messages = Messages();
    EXPECT_EQ(Count(messages, "Sub-application 1 disqualified by d1"), 1u);
    EXPECT_EQ(Count(messages, "Sub-application 2 disqualified by d2"), 1u);
    EXPECT_EQ(Count(messages, " ** dmmy application forced OFF **"), 1u);
    // No prediction pass.
    EXPECT_EQ(TakeModelCalls(), (std::vector<std::string>{"m:830 -1..0", "m:830 0..1", "m:830 1..2"}));

    // One good critical variable qualifies its sub-application again.
    FeedProc::Values()["d1"] = 5.0f;
    h.Step();
    EXPECT_EQ(a->Status, ApplMode::ACTIVE);
    EXPECT_EQ(a->ForcedOff, 0);
    EXPECT_EQ(a->GroupStatus, ~0x2);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("d1"))->Status, XvrStatus::TRACKING);
    // The history pass, then the prediction pass from the saved state.
    EXPECT_EQ(TakeModelCalls(), (std::vector<std::string>{"m:830 2..3", "m:30 3..8"}));
}

TEST_F(Applications, NotForcedOffBelowActiveButUnqualifiedVariablesAreStopped)
{
    FeedProc::Values() = {{"d1", 20.0f}, {"d2", 5.0f}};
    Pvr link;
    link.SgnlVldt = 1;
    link.SgnlHigh = 10.0f;
    FeedProc::Links() = {{"d1", &link}};
    Appl* root = h.Start("System: plant\nFeed: in\nDmmyAppl: dmmy\nDesMode= TRACKING\n"
                         "Dvr: d1\nMode= TRACKING\nGrpMask= " + Bits(0x1) + "\nGrpType= " + Bits(0x1) + "\n"
                         "Dvr: d2\nMode= TRACKING\nGrpMask= " + Bits(0x1) + "\n");
    h.Step();
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("dmmy"));
    EXPECT_EQ(a->Status, ApplMode::TRACKING);
    EXPECT_EQ(a->ForcedOff, 0);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("d1"))->Status, XvrStatus::FAILED);
    EXPECT_EQ(dynamic_cast<Xvr*>(root->FindXvr("d2"))->Status, XvrStatus::STOPPED);
    EXPECT_EQ(Count(Messages(), " ** dmmy application forced OFF **"), 0u);
}

TEST_F(Applications, EstimatedVariablesAreFilledOverTheStepsOfAnNstepRun)
{
    Appl* root = h.Start("System: plant\nDmmyAppl: dmmy\nNstep= 3\n"
                         "Evr: typed\nUserInput= ON\nUserMeas= 4.5\nMaxInput= 10\nEvr: held\nMeas= 7\n");
    auto* typed = dynamic_cast<Evr*>(root->FindXvr("typed"));
    auto* held = dynamic_cast<Evr*>(root->FindXvr("held"));
    ASSERT_TRUE(typed && held);
    EXPECT_TRUE(typed->IsUserInput());
    h.Step(6);
    ASSERT_EQ(root->N, 5);
    EXPECT_EQ(EngineHarness::Values(typed->Meas, 3, 5), (std::vector<double>{4.5, 4.5, 4.5}));
    EXPECT_EQ(typed->Meas(5).status, 1);
    EXPECT_EQ(EngineHarness::Values(held->Meas, 3, 5), (std::vector<double>{7, 7, 7}));

    // A new entry fills the three steps of the next run.
    typed->SetUserMeas(6);
    EXPECT_EQ(typed->UserMeas, 6.0f);
    h.Step();
    EXPECT_EQ(EngineHarness::Values(typed->Meas, 3, 6), (std::vector<double>{4.5, 6, 6, 6}));
    // Switched off, the last value is held.
    typed->SetUserInput(false);
    EXPECT_FALSE(typed->IsUserInput());
    typed->SetUserMeas(9);
    h.Step(2);
    EXPECT_EQ(EngineHarness::Values(typed->Meas, 6, 8), (std::vector<double>{6, 6, 6}));
    EXPECT_EQ(h.Log(), "");
}

TEST_F(Applications, ManualValuesOfADvr)
{
    FeedProc::Values() = {{"d1", 5.0f}};
    Appl* root = h.Start("System: plant\nFeed: in\nDmmyAppl: dmmy\nDvr: d1\nMode= TRACKING\n");
    auto* d1 = dynamic_cast<Dvr*>(root->FindXvr("d1"));
    ASSERT_NE(d1, nullptr);
    h.Step();
    ASSERT_EQ(root->N, 0);
    EXPECT_EQ(d1->Deas(0).value, 5.0); // the manual value follows the measurement
    EXPECT_EQ(d1->Deas(0).status, 0);
    EXPECT_EQ(FeedProc::Outputs()["d1"], 5.0);

    // ROOT logged on: the manual value replaces the measurement at once and
    // is written to the plant.
    ASSERT_EQ(root->LogOn, UserLevel::ROOT);
    d1->SetDeasOn(42);
    EXPECT_EQ(d1->GetDeas(), 42.0);
    h.Step();
    EXPECT_EQ(d1->Meas(1).value, 42.0);
    EXPECT_EQ(d1->Meas(1).status, 0x401);
    EXPECT_EQ(FeedProc::Outputs()["d1"], 42.0);
    EXPECT_EQ(d1->Meas(2).value, 42.0);
    EXPECT_EQ(d1->Deas(1).status, 0); // applied once
    h.Step();
    EXPECT_EQ(d1->Meas(2).value, 5.0);
    EXPECT_EQ(d1->Deas(2).value, 5.0);

    // Another level: the measurement stays, the manual value is written.
    root->SetLogOn(UserLevel::OPER);
    d1->SetDeasOn(43);
    h.Step();
    EXPECT_EQ(d1->Meas(3).value, 5.0);
    EXPECT_EQ(d1->Meas(3).status, 0x41);
    EXPECT_EQ(FeedProc::Outputs()["d1"], 43.0);
    EXPECT_EQ(d1->Meas(4).value, 43.0);

    // Switching off keeps the manual value.
    d1->SetDeasOn(44);
    d1->SetDeasOff();
    EXPECT_EQ(d1->Deas(root->N).value, 44.0);
    EXPECT_EQ(d1->Deas(root->N).status, 0);
    EXPECT_EQ(h.Log(), "");
}

// ---- The blocking application ----

TEST_F(Applications, WithoutDisturbanceVariablesTheBlockingApplicationHoldsN)
{
    Appl* root = h.Start("System: plant\nBlckAppl: hold\nDmmyAppl: after\nTestModl: m\n");
    TakeModelCalls();
    h.Step(4);
    EXPECT_EQ(root->N, 0);
    EXPECT_EQ(root->blockFlag, 1);
    // The applications skip their step work while the system is blocked.
    BaseAppl* after = App("after");
    EXPECT_EQ(after->nextRunStep, 1);
    EXPECT_EQ(after->DynIter.n2, 0); // sized at initialisation, never stepped
    EXPECT_EQ(after->DynIter(0).status, 1);
    EXPECT_TRUE(TakeModelCalls().empty());
    EXPECT_EQ(App("hold")->nextRunStep, 0);
}

TEST_F(Applications, TheBlockingApplicationHoldsNUntilItsFirstDvrReadsAboveZero)
{
    FeedProc::Values() = {{"first", 0.0f}, {"second", 5.0f}};
    Appl* root = h.Start("System: plant\nFeed: in\nBlckAppl: hold\nDvr: first\nDvr: second\n");
    h.Step(3);
    EXPECT_EQ(root->N, 0);
    FeedProc::Values()["first"] = 0.1f;
    h.Step();
    EXPECT_EQ(root->N, 0); // released at the end of this step
    EXPECT_EQ(root->blockFlag, 0);
    h.Step();
    EXPECT_EQ(root->N, 1);
    FeedProc::Values()["first"] = -1.0f;
    h.Step(2);
    EXPECT_EQ(root->N, 2);
}
