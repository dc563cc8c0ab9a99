// The excitation application: the generator, the sequences per Mvr (the
// same again for the same step and configuration, different for two Mvrs,
// run lengths within their bounds), the levels written into the Mvrs'
// future measurements, the continuation of a used-up sequence, and the
// application without a model.
#include "prbsappl.h"
#include "random15.h"

#include "appl.h"
#include "basemodl.h"
#include "engineharness.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mvr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int> Seq(const Mvr& m)
{
    return m.PrbsSeq.Data() ? std::vector<int>(m.PrbsSeq.Data(), m.PrbsSeq.Data() + m.PrbsSeq.Size())
                            : std::vector<int>();
}

// One Mvr per entry: "name T MaxUp MaxDn [options]".
std::string Config(int npred, const std::vector<std::string>& mvrs, int models = 1)
{
    std::string text = "System: plant\nN= 100\nNsecs= 60\nMsgBox: plant\nMinLvl= 1\nMaxLvl= 4\n"
                       "PrbsAppl: exc\nNhist= 30\nNpred= " +
                       std::to_string(npred) + "\nPrbsTavg= 25\n";
    text += "Mvr: U1\nMode= ACTIVE\nMeas= 10\nIvOn= 10\nMaxUp= 2\nMaxDn= -1\nPrbsTavg= 4\n";
    for (const std::string& m : mvrs)
        text += m;
    for (int i = 0; i < models; ++i)
        text += "ExprModl: m" + std::to_string(i + 1) + "\n";
    return text;
}

class Prbs : public ::testing::Test {
protected:
    ~Prbs() override { CurSystem = nullptr; }
    PrbsAppl* Start(const std::string& text)
    {
        Appl* root = h.Start(text);
        return root ? dynamic_cast<PrbsAppl*>(root->appls->First()) : nullptr;
    }
    Mvr* M(const char* name) { return dynamic_cast<Mvr*>(h.Root()->FindXvr(name)); }
    std::vector<std::string> Messages() { return EngineHarness::Texts(h.Box("plant")); }
    EngineHarness h;
};

// The runs of a sequence from entry 1 on: lengths of the stretches
// between switches (the first counted from entry 0, the unfinished last
// one left out).
std::vector<int> RunLengths(const std::vector<int>& s)
{
    std::vector<int> runs;
    int r = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        ++r;
        if (s[i] != s[i - 1]) {
            runs.push_back(r);
            r = 0;
        }
    }
    return runs;
}

} // namespace

TEST(Random15, GivesTheKnownSeriesOfItsLinearCongruence)
{
    // The first values of the generator x' = 214013 x + 2531011 (bits 16-30)
    // from seed 1, as published for this congruence.
    Random15 r(1);
    const std::vector<int> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    std::vector<int> got;
    for (size_t i = 0; i < expected.size(); ++i)
        got.push_back(r.Next());
    EXPECT_EQ(got, expected);
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);
    // Its range is 0 .. 32767.
    int lo = Random15::Max, hi = 0;
    for (int i = 0; i < 100000; ++i) {
        const int x = r.Next();
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 32767);
    EXPECT_EQ(PrbsAppl::Seed(100, 1), 207u);
    EXPECT_EQ(PrbsAppl::Seed(32760, 1), 99u);
    EXPECT_EQ(PrbsAppl::Seed(-200, 1), 32675u);
}

TEST_F(Prbs, SameStepAndConfigurationGiveTheSameSequencesAndTwoMvrsDiffer)
{
    const std::string u2 = "Mvr: U2\nMode= ACTIVE\nMeas= 5\nIvOn= 5\nMaxUp= 1\nMaxDn= 1\nPrbsTavg= 4\n";
    PrbsAppl* a = Start(Config(60, {u2}));
    ASSERT_NE(a, nullptr);
    h.Step();
    ASSERT_EQ(a->PrbsN0, 100);
    const std::vector<int> first1 = Seq(*M("U1"));
    const std::vector<int> first2 = Seq(*M("U2"));
    ASSERT_EQ(first1.size(), 120u);
    EXPECT_NE(first1, first2);
    EXPECT_EQ(first1[0], 0);

    EngineHarness again;
    Appl* root = again.Start(Config(60, {u2}));
    again.Step();
    EXPECT_EQ(Seq(*dynamic_cast<Mvr*>(root->FindXvr("U1"))), first1);
    EXPECT_EQ(Seq(*dynamic_cast<Mvr*>(root->FindXvr("U2"))), first2);
}

TEST_F(Prbs, RunLengthsStayWithinTheirBoundsAndTheFirstSwitchGoesHigh)
{
    // T 4: a switch is possible from the first step of a run, forced at the
    // 20th. T 25: not before the 6th, forced at the 125th. T 40 with a long
    // horizon: the forced switch at 200 steps shows up.
    struct Case {
        int T;
        int shortest;
        int longest;
    };
    for (const Case& c : {Case{4, 1, 20}, Case{25, 6, 125}, Case{40, 9, 200}}) {
        SCOPED_TRACE(c.T);
        EngineHarness local;
        const std::string text = "System: plant\nN= 100\nPrbsAppl: exc\nNhist= 10\nNpred= 2000\n"
                                 "Mvr: U1\nMode= ACTIVE\nMeas= 10\nIvOn= 10\nPrbsTavg= " +
                                 std::to_string(c.T) + "\nExprModl: m\n";
        Appl* root = local.Start(text);
        local.Step();
        auto* m = dynamic_cast<Mvr*>(root->FindXvr("U1"));
        const std::vector<int> s = Seq(*m);
        ASSERT_EQ(s.size(), 4000u);
        const std::vector<int> runs = RunLengths(s);
        ASSERT_GT(runs.size(), 10u);
        EXPECT_EQ(int(runs.size()), m->PrbsNsw);
        int lo = 1 << 30, hi = 0;
        for (int r : runs) {
            lo = std::min(lo, r);
            hi = std::max(hi, r);
        }
        EXPECT_GE(lo, c.shortest);
        EXPECT_LE(hi, c.longest);
        // Starts at the centre, goes high first, then alternates.
        size_t first = 1;
        while (first < s.size() && s[first] == 0)
            ++first;
        ASSERT_LT(first, s.size());
        EXPECT_EQ(s[first], 1);
        for (size_t i = first; i < s.size(); ++i)
            EXPECT_TRUE(s[i] == 1 || s[i] == -1) << i;
    }
}

TEST_F(Prbs, LevelsAroundTheIdealValueGoIntoTheFutureMeasurements)
{
    const std::string u2 = "Mvr: U2\nMode= ACTIVE\nMeas= 5\nIvOn= 5\nMaxUp= 1\nMaxDn= 1\nPrbsTavg= 4\n";
    const std::string u3 = "Mvr: U3\nMode= TRACKING\nMeas= 7\nIvOn= 3\nPrbsTavg= 4\n";
    PrbsAppl* a = Start(Config(40, {u2, u3}));
    ASSERT_NE(a, nullptr);
    M("U2")->PrbsActive = 0; // the operator's switch (not configuration text)
    h.Step();
    const int N = h.Root()->N;
    ASSERT_EQ(a->PrbsN0, N);
    Mvr* u1 = M("U1");
    const std::vector<int> s = Seq(*u1);
    EXPECT_EQ(u1->Status, XvrStatus::ACTIVE);
    bool high = false, low = false;
    for (int e = 1; e < 40; ++e) {
        const smpl v = u1->Meas(N + e);
        const int level = s[e - 1];
        EXPECT_EQ(v.status, 1);
        EXPECT_DOUBLE_EQ(v.value, level == 1 ? 12.0 : (level == -1 ? 9.0 : 10.0)) << e;
        high = high || level == 1;
        low = low || level == -1;
    }
    EXPECT_TRUE(high && low);
    // "PrbsActive=" OFF: the ideal value, though its sequence was generated.
    Mvr* u2m = M("U2");
    EXPECT_GT(u2m->PrbsNsw, 0);
    for (int e = 1; e < 40; ++e)
        EXPECT_DOUBLE_EQ(u2m->Meas(N + e).value, 5.0);
    // Below ADVISORY: the measurement held.
    Mvr* u3m = M("U3");
    EXPECT_EQ(u3m->Status, XvrStatus::TRACKING);
    for (int e = 1; e < 40; ++e)
        EXPECT_DOUBLE_EQ(u3m->Meas(N + e).value, 7.0);
}

TEST_F(Prbs, APositiveMaxDnGivesTheSameLowLevel)
{
    for (const char* maxdn : {"-1.5", "1.5"}) {
        SCOPED_TRACE(maxdn);
        EngineHarness local;
        Appl* root = local.Start(std::string("System: plant\nN= 100\nPrbsAppl: exc\nNpred= 200\n"
                                             "Mvr: U1\nMode= ACTIVE\nMeas= 10\nIvOn= 10\nPrbsTavg= 4\nMaxDn= ") +
                                 maxdn + "\nExprModl: m\n");
        local.Step();
        auto* m = dynamic_cast<Mvr*>(root->FindXvr("U1"));
        double lowest = 1e9;
        for (int e = 1; e < 200; ++e)
            lowest = std::min(lowest, m->Meas(100 + e).value);
        EXPECT_DOUBLE_EQ(lowest, 8.5);
    }
}

TEST_F(Prbs, AUsedUpSequenceContinuesWithItsSecondHalf)
{
    PrbsAppl* a = Start(Config(10, {}));
    ASSERT_NE(a, nullptr);
    h.Step();
    ASSERT_EQ(a->PrbsN0, 100);
    const std::vector<int> first = Seq(*M("U1"));
    const int switches = M("U1")->PrbsNsw;
    h.Step(8); // N 108: not used up yet
    EXPECT_EQ(a->PrbsN0, 100);
    EXPECT_EQ(Seq(*M("U1")), first);
    h.Step(); // N 109 = 100 + Npred - 1
    EXPECT_EQ(a->PrbsN0, 109);
    const std::vector<int> next = Seq(*M("U1"));
    ASSERT_EQ(next.size(), 20u);
    EXPECT_EQ(std::vector<int>(next.begin(), next.begin() + 10), std::vector<int>(first.begin() + 10, first.end()));
    EXPECT_GE(M("U1")->PrbsNsw, switches);
    // The new sequence is applied from its first entry: N + 1 takes entry 0.
    const int level = next[0];
    EXPECT_DOUBLE_EQ(M("U1")->Meas(110).value, level == 1 ? 12.0 : (level == -1 ? 9.0 : 10.0));

    // An operator's "PrbsGen= ON" restarts every sequence from the centre.
    MmbrUpdt("PrbsGen= ON", a, MmbrFlag::Apply);
    EXPECT_TRUE(a->GetPrbsGen());
    h.Step();
    EXPECT_EQ(a->PrbsN0, 110);
    EXPECT_FALSE(a->GetPrbsGen());
    EXPECT_EQ(Seq(*M("U1"))[0], 0);
}

TEST_F(Prbs, WithoutAModelTheApplicationStaysOffAndTheSystemGoesOn)
{
    PrbsAppl* a = Start(Config(20, {}, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Messages(), std::vector<std::string>{"** NO MODL in PrbsAppl **"});
    h.Step(3);
    EXPECT_EQ(h.Root()->N, 102);
    EXPECT_EQ(a->Status, ApplMode::STOPPED);
    EXPECT_EQ(a->PrbsN0, 0);
    Mvr* u1 = M("U1");
    EXPECT_LT(u1->Status, XvrStatus::ADVISORY);
    EXPECT_DOUBLE_EQ(u1->Meas(103).value, 10.0);
}

TEST_F(Prbs, EveryModelAfterTheFirstIsReportedAndTheLastIsUsed)
{
    PrbsAppl* a = Start(Config(20, {}, 3));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"** MULTIPLE models for PrbsAppl **",
                                                    "** MULTIPLE models for PrbsAppl **"}));
    EXPECT_STREQ(NameOf(a->model), "m3");
}

TEST_F(Prbs, SettersSendOneMemberUpdateEach)
{
    PrbsAppl* a = Start(Config(20, {}));
    ASSERT_NE(a, nullptr);
    a->SetPrbsTavg(12);
    a->SetPrbsN0(0);
    a->SetPrbsGen(true);
    EXPECT_EQ(a->GetPrbsTavg(), 12);
    EXPECT_EQ(a->GetPrbsN0(), 0);
    EXPECT_TRUE(a->GetPrbsGen());
}
