// The manipulated variable: planned values over a move plan, planned moves,
// move weights over the blocking, the quality word of a limited move, and
// the per-pass check with its log lines and the values a written
// configuration then shows.
#include "cnfg.h"
#include "engineharness.h"
#include "globals.h"
#include "mvr.h"
#include "parm.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Sets MvrHoldFlag for the lifetime of the scope.
class HoldMvrs {
public:
    HoldMvrs() { MvrHoldFlag = 1; }
    ~HoldMvrs() { MvrHoldFlag = 0; }
};

void SetInts(IVector& v, const std::vector<int>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

void SetFloats(FVector& v, const std::vector<float>& values)
{
    v.Resize(int(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        v[int(i)] = values[i];
}

// An Mvr made at step 10 with the plan: blocks starting 0, 2 and 5 steps
// after step 10, moves 1, 2 and 4, measurement 10 at step 10.
struct Planned {
    BareSystem sys;
    Mvr* m;
    Planned()
    {
        sys.SetN(10);
        m = new Mvr;
        SetInts(m->Blocking, {2, 3, 10});
        SetInts(m->ParSamp, {0, 2, 5});
        SetFloats(m->ParVal, {1.0f, 2.0f, 4.0f});
        m->ParStep = 10;
        m->PassStep = 10;
        m->Meas.put(10, Sample(10.0, 1));
    }
    ~Planned() { delete m; }
};

} // namespace

TEST(MvrPlan, PlannedValuesBeforeAndAfterANewerPass)
{
    Planned p;
    Mvr& m = *p.m;
    struct Case {
        const char* what;
        int N;
        int passStep;
        double measAtN;
        int k;
        double expected;
    } const cases[] = {
        // Plan made in this pass (N = ParStep = PassStep = 10).
        {"stored step", 10, 10, 10.0, 10, 10.0},
        {"older step, clamped", 10, 10, 10.0, 3, 10.0},
        {"N+1", 10, 10, 10.0, 11, 11.0},
        {"second block not yet", 10, 10, 10.0, 12, 11.0},
        {"N+3", 10, 10, 10.0, 13, 13.0},
        {"N+5", 10, 10, 10.0, 15, 13.0},
        {"N+6", 10, 10, 10.0, 16, 17.0},
        {"far ahead", 10, 10, 10.0, 500, 17.0},
        // One step later without a newer pass: offsets count from ParStep,
        // the first move already lies in the measurement.
        {"same plan, N+1", 11, 10, 10.5, 12, 10.5},
        {"same plan, N+2", 11, 10, 10.5, 13, 12.5},
        {"same plan, N+5", 11, 10, 10.5, 16, 16.5},
        // One step later after a newer pass: offsets count from the new N.
        {"newer pass, N+1", 11, 11, 10.5, 12, 11.5},
        {"newer pass, N+2", 11, 11, 10.5, 13, 11.5},
        {"newer pass, N+3", 11, 11, 10.5, 14, 13.5},
        {"newer pass, N+6", 11, 11, 10.5, 17, 17.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.sys.SetN(c.N);
        m.PassStep = c.passStep;
        m.Meas.put(c.N, Sample(c.measAtN, 1));
        const smpl v = m.GetPlannedValue(c.k);
        EXPECT_EQ(v.value, c.expected);
        EXPECT_EQ(v.status, 1);
    }
}

TEST(MvrPlan, TheMovesAreSummedInSinglePrecision)
{
    Planned p;
    Mvr& m = *p.m;
    SetFloats(m.ParVal, {0.1f, 0.2f, 0.4f});
    float s = 0.1f;
    s += 0.2f;
    s += 0.4f;
    EXPECT_EQ(m.GetPlannedValue(16).value, 10.0 + double(s));
    EXPECT_NE(m.GetPlannedValue(16).value, 10.0 + (double(0.1f) + double(0.2f) + double(0.4f)));
}

TEST(MvrPlan, StoredValuesWinOverThePlan)
{
    Planned p;
    Mvr& m = *p.m;
    // A bad measurement at N: the planned value is still marked good.
    m.Meas.put(10, Sample(10.0, 0));
    EXPECT_EQ(m.GetPlannedValue(11).status, 1);
    EXPECT_EQ(m.GetPlannedValue(10).status, 0);

    // A value stored at N+1 (an applied manual move) is returned as it is.
    m.Meas.put(11, Sample(12.0, 0x41));
    EXPECT_EQ(m.GetPlannedValue(11).value, 12.0);
    EXPECT_EQ(m.GetPlannedValue(11).status, 0x41);
    EXPECT_EQ(m.GetPlannedValue(12).value, 11.0); // the plan from Meas(N)

    // While the Mvrs are held, future steps give the newest stored value.
    HoldMvrs hold;
    EXPECT_EQ(m.GetPlannedValue(16).value, 12.0);
    EXPECT_EQ(m.GetPlannedValue(16).status, 0x41);
}

TEST(MvrPlan, APlanShorterThanTheBlockingCountsItsOwnBlocksOnly)
{
    Planned p;
    Mvr& m = *p.m;
    SetFloats(m.ParVal, {1.0f}); // e.g. restored from older saved state
    EXPECT_EQ(m.GetPlannedValue(16).value, 11.0);
    m.ParSamp.Resize(0);
    EXPECT_EQ(m.GetPlannedValue(16).value, 10.0);
}

TEST(MvrPlan, PlannedMoves)
{
    Planned p;
    Mvr& m = *p.m;
    m.Status = XvrStatus::STOPPED;
    EXPECT_EQ(m.GetMove(13), 0.0);
    m.Status = XvrStatus::ACTIVE;
    EXPECT_EQ(m.GetMove(11), 1.0);  // from the measurement at N
    EXPECT_EQ(m.GetMove(12), 0.0);
    EXPECT_EQ(m.GetMove(13), 2.0);
    EXPECT_EQ(m.GetMove(16), 4.0);
    m.Status = XvrStatus::TRACKING;
    EXPECT_EQ(m.GetMove(16), 4.0);
    // A bad stored value at k-1 gives no move.
    m.Meas.put(10, Sample(10.0, 0));
    EXPECT_EQ(m.GetMove(11), 0.0);
}

TEST(MvrWeights, MoveWeightOverTheBlocking)
{
    BareSystem sys;
    Mvr m;
    m.MovePnlty = 2.0f;
    m.Span = 4.0f;
    SetInts(m.Blocking, {1, 20, 4, 0, -3});
    struct Case {
        int block;
        int length;
    } const cases[] = {
        {-1, 1}, {0, 1}, {1, 1}, {2, 15}, {3, 4}, {4, 1}, {5, 1}, {6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(m.MoveWeight(c.block), 2.0 / (std::sqrt(double(c.length)) * 4.0));
    }
}

TEST(MvrQuality, ALimitedMoveIsMarkedWhileAdvisoryOrActive)
{
    BareSystem sys;
    sys.SetN(3);
    Mvr m;
    struct Case {
        int status;
        int limitStat;
        int word;
    } const cases[] = {
        {XvrStatus::ACTIVE, 3, 0x301},   {XvrStatus::ADVISORY, -2, 0x281}, {XvrStatus::ACTIVE, 0, 0x101},
        {XvrStatus::TRACKING, 1, 0x041}, {XvrStatus::FAILED, -1, 0x011},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        m.Status = c.status;
        m.LimitStat = c.limitStat;
        m.StoreMeas(Sample(1.0, 0x201)); // the caller's 0x200 is a status bit: replaced
        EXPECT_EQ(m.Meas(3).status, c.word);
    }
}

// ---- The per-pass check, run by the application in its step ----

namespace {

std::string Dump(Appl* root)
{
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    return out.str();
}

// The keyword line of key in the dump of object name ("" when missing).
std::string LineOf(const std::string& dump, const std::string& name, const std::string& key)
{
    const size_t at = dump.find("  " + name + "\n");
    if (at == std::string::npos)
        return "";
    const size_t end = dump.find("\n\n", at);
    std::istringstream in(dump.substr(at, end == std::string::npos ? std::string::npos : end - at));
    std::string line;
    while (std::getline(in, line)) {
        const size_t k = line.find_first_not_of(' ');
        if (k != std::string::npos && line.compare(k, key.size(), key) == 0)
            return line.substr(k);
    }
    return "";
}

} // namespace

TEST(MvrValidate, BadSettingsAreRepairedWithTheirLogLines)
{
    EngineHarness h;
    RegisterVariableFixtures();
    Appl* root = h.Start("System: plant\nTestVmpc: ctrl\nNhist= 20\nNpred= 5\n"
                         "Mvr: m1\nSpan= -2\nHighOn= 5\nLowOn= 7\nMaxUp= -3\nMaxDn= 2\n"
                         "IvRoc= 0\nFulfReScale= 1.5\nIvPrio= 0\n"
                         "Mvr: m2\nHighOn= 5\nLowOff= 5\nMaxUp= 3\nMaxDn= -3\nIvRoc= 0.5\n"
                         "FulfReScale= -1\nIvPrio= 100\n"
                         "Mvr: m3\nSpan= 0\nHighOff= 4.5\nLowOn= 5.25\nIvPrio= 99\nFulfReScale= 0.5\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h.Log(), ""); // reading repairs nothing
    h.Step();
    EXPECT_EQ(h.Log(), "VALIDATION WARNING: Span = -2  FORCED to Span = 10\n"
                       "VALIDATION WARNING: Low = 7 High = 5\n"
                       "FORCED to Low = 6 High = 6\n"
                       "VALIDATION WARNING: m1.MaxUp = -3 ----> 3\n"
                       "VALIDATION WARNING: m1.MaxDn = 2 ----> -2\n"
                       "VALIDATION WARNING: Span = 0  FORCED to Span = 10\n"
                       "VALIDATION WARNING: Low = 5.25 High = 4.5\n"
                       "FORCED to Low = 4.875 High = 4.875\n");
    auto* m1 = dynamic_cast<Mvr*>(root->FindXvr("m1"));
    auto* m2 = dynamic_cast<Mvr*>(root->FindXvr("m2"));
    auto* m3 = dynamic_cast<Mvr*>(root->FindXvr("m3"));
    ASSERT_TRUE(m1 && m2 && m3);
    const int N = root->N;
    // Limits keep their own on flags.
    EXPECT_EQ(m1->High(N).status, 1);
    EXPECT_EQ(m1->Low(N).status, 1);
    EXPECT_EQ(m3->High(N).status, 0);
    EXPECT_EQ(m3->Low(N).status, 1);
    EXPECT_EQ(m3->High(N).value, 4.875);
    // Equal limits and good settings are left alone; the silent repairs.
    EXPECT_EQ(m2->High(N).value, 5.0);
    EXPECT_EQ(m2->Low(N).value, 5.0);
    EXPECT_EQ(m1->IvRoc, -1.0f);
    EXPECT_EQ(m2->IvRoc, 0.5f);
    EXPECT_EQ(m1->FulfReScale, 1.0f);
    EXPECT_EQ(m2->FulfReScale, 0.0f);
    EXPECT_EQ(m3->FulfReScale, 0.5f);
    EXPECT_EQ(m1->IvPrio, 99);
    EXPECT_EQ(m2->IvPrio, 99);

    // The written configuration shows the repaired values.
    const std::string dump = Dump(root);
    EXPECT_EQ(LineOf(dump, "m1", "Span="), "Span=  10");
    EXPECT_EQ(LineOf(dump, "m1", "HighOn="), "HighOn=  6");
    EXPECT_EQ(LineOf(dump, "m1", "LowOn="), "LowOn=  6");
    EXPECT_EQ(LineOf(dump, "m1", "MaxUp="), "MaxUp=  3");
    EXPECT_EQ(LineOf(dump, "m1", "MaxDn="), "MaxDn=  -2");
    EXPECT_EQ(LineOf(dump, "m1", "IvRoc="), "IvRoc=  -1");
    EXPECT_EQ(LineOf(dump, "m1", "IvPrio="), "IvPrio=  99");
    EXPECT_EQ(LineOf(dump, "m1", "FulfReScale="), "FulfReScale=  1");
    EXPECT_EQ(LineOf(dump, "m3", "HighOff="), "HighOff=  4.875");
    EXPECT_EQ(LineOf(dump, "m3", "LowOn="), "LowOn=  4.875");

    // Nothing more to repair on the next pass.
    const std::string logged = h.Log();
    h.Step();
    EXPECT_EQ(h.Log(), logged);

    // An operator's bad value comes back and is repaired again.
    m2->SetMaxUp(-1.5);
    EXPECT_EQ(m2->GetMaxUp(), -1.5f);
    h.Step();
    EXPECT_EQ(m2->GetMaxUp(), 1.5f);
    EXPECT_NE(h.Log().find("VALIDATION WARNING: m2.MaxUp = -1.5 ----> 1.5\n"), std::string::npos);
}
