// The keywords of the manipulated and controlled variables: a configuration
// with every keyword written back identically, the keywords that apply
// only under some application kinds, the ones listed only under
// conditions, and the state values of positional data.
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "mvr.h"
#include "parm.h"
#include "testsupport.h"
#include "varfixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// Collects the keyword listing of all applications under root as text. KeywordsTree has no stream
// argument, so the CnfgOutputScope around the call is what directs it into out. The inner block
// ends that redirection before the text is taken.
std::string DumpAppls(Appl* root, int mode)
{
    std::ostringstream out;
    {
        CnfgOutputScope scope(&out, mode);
        root->appls->KeywordsTree();
    }
    return out.str();
}

// The dynamic_cast gives null for a variable of the other kind as well as for a null result of
// FindXvr. KeywordsByApplicationKind relies on this: it asks for "x" both as an Mvr and as a Cvr,
// and exactly one of the two is expected to exist.
template <class T>
T* Find(Appl* root, const char* name)
{
    return dynamic_cast<T*>(root->FindXvr(name));
}

// The harness member is constructed before the constructor body runs, and the fixtures are
// registered there, so both are in place before a test calls Read. The root that Read returns
// belongs to a system run by h, so tests check it against null and use it while h lives.
class MvrCvrKeywords : public ::testing::Test {
protected:
    MvrCvrKeywords() { RegisterVariableFixtures(); }
    Appl* Read(const std::string& file)
    {
        h.SetConfiguration(0, TestDataPath(file));
        return h.Init();
    }
    EngineHarness h;
};

} // namespace

// Checks a fixed point: the configuration is dumped and compared with the golden text, then the
// golden text is itself read as a configuration and must dump to the same text again. The second
// half shows that what is written can be read back without loss.
TEST_F(MvrCvrKeywords, EveryKeywordReadsAndWritesBackIdentically)
{
    const std::string golden = ReadTextFile(TestDataPath("variables/mvr_cvr_keywords.golden"));
    // An empty golden text would match an empty dump, and the comparisons below would then prove
    // nothing.
    ASSERT_FALSE(golden.empty());
    Appl* root = Read("variables/mvr_cvr_keywords.cfg");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h.Log(), "");
    EXPECT_EQ(DumpAppls(root, Cnfg::ChangeLogDump), golden);
    {
        // The second system lives only in this block. The checks after it go on with the first
        // root, which h still holds.
        EngineHarness again;
        again.SetConfiguration(0, TestDataPath("variables/mvr_cvr_keywords.golden"));
        Appl* copy = again.Init();
        ASSERT_NE(copy, nullptr);
        // A dump of the applications has no "System:" line: it runs as "none".
        EXPECT_EQ(again.Log(), "** Configuration " + TestDataPath("variables/mvr_cvr_keywords.golden") +
                                   " has no \"System:\" line: it runs as the system none **\n");
        EXPECT_EQ(DumpAppls(copy, Cnfg::ChangeLogDump), golden);
    }

    auto* reflux = Find<Mvr>(root, "reflux");
    auto* top = Find<Cvr>(root, "top");
    ASSERT_TRUE(reflux && top);
    // The mask keeps the low 27 bits, so bits above them do not affect the comparison. The two
    // kinds share 0x700000 and differ in 0x400 against 0x800.
    EXPECT_EQ(reflux->kind & 0x7ffffff, 0x700400u);
    EXPECT_EQ(top->kind & 0x7ffffff, 0x700800u);
    // Read values, in the precision of their fields.
    EXPECT_EQ(reflux->MaxDn, -0.04f);
    EXPECT_EQ(reflux->Price, -1.5f);
    EXPECT_EQ(reflux->GetBlocking(), (std::vector<int>{2, 4, 10}));
    EXPECT_EQ(reflux->Iv(0).value, double(2.1f)); // histories read single precision
    EXPECT_EQ(reflux->Iv(0).status, 1);
    EXPECT_EQ(reflux->ProcessValue(0).value, double(1.96f));
    EXPECT_EQ(top->RelxPnlty, 5.0f); // read, never written
    EXPECT_EQ(top->RelxLimit, 100.0f);
    EXPECT_EQ(top->GetRelxParam(), (std::vector<int>{5, 10, 30}));
    EXPECT_STREQ(top->GetTransformTypeName(), "DISTLN");
    // 96 is exact in single precision and needs no cast, unlike 2.1 and 1.96 above, whose nearest
    // float differs from the double literal.
    EXPECT_EQ(top->SetPnt(0).value, 96.0);
    EXPECT_EQ(top->SetPnt(0).status, 1);
    // States, peer values and the controller's own values are not read from
    // a file.
    EXPECT_EQ(reflux->Status, XvrStatus::STOPPED);
    EXPECT_EQ(reflux->GetDeas(), 0.0);
    EXPECT_EQ(reflux->HasProcessValue, 0);
    EXPECT_EQ(reflux->IsWUpHi(), 0);
    EXPECT_EQ(reflux->GetLimitStat(), 0);
    EXPECT_EQ(reflux->GetIvFilt(), 0.0);
    EXPECT_EQ(reflux->IsCtrlExtrnl(), 1);
    EXPECT_EQ(reflux->ParSamp.Size(), 0);
    EXPECT_EQ(reflux->ParVal.Size(), 0);
    EXPECT_EQ(reflux->IvCalc(0).value, 0.0);
    EXPECT_EQ(reflux->GetPrbsTavg(), 0); // a PRBS keyword
    EXPECT_EQ(reflux->IsPrbsActive(), 1);
    EXPECT_EQ(top->NomVal(0).value, 0.0);
    EXPECT_EQ(top->GetSetPntFilt(), 0.0);
    EXPECT_EQ(top->GetNhorz(), 60);
    EXPECT_EQ(top->NumEval(), 0);
    EXPECT_EQ(top->GetHighFilt(), 0.0f);
    EXPECT_EQ(top->CalcSetPnt(0).value, 0.0);
}

// Reads the same file as the round trip, but looks at the variables whose keywords are skipped.
// The expected numbers are therefore mostly the defaults of a fresh variable, such as 10 for MaxUp
// and 1 for Fulf, while the High limits of 8 and 5 do come from the file.
TEST_F(MvrCvrKeywords, UnderADummyApplicationMostAreSkippedWithoutAMessage)
{
    Appl* root = Read("variables/mvr_cvr_keywords.cfg");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(h.Log(), "");
    auto* steam = Find<Mvr>(root, "steam");
    auto* bottom = Find<Cvr>(root, "bottom");
    ASSERT_TRUE(steam && bottom);
    EXPECT_EQ(steam->GetMaxUp(), 10.0f);
    EXPECT_EQ(steam->Iv(0).status, 0);
    EXPECT_TRUE(steam->GetBlocking().empty());
    EXPECT_EQ(steam->Fulf, 1.0f);
    EXPECT_EQ(steam->High(0).value, 8.0); // limits apply under every application
    EXPECT_EQ(bottom->GetSetPnt(), 0.0);
    EXPECT_EQ(bottom->GetSetPntPrio(), 1);
    EXPECT_EQ(bottom->TransformType, CvrTransform::NOTRANS);
    EXPECT_EQ(bottom->IsInteg(), 0);
    EXPECT_EQ(bottom->High(0).value, 5.0);

    // Member updates still apply them.
    steam->SetMaxUp(3);
    steam->SetIvOn(4);
    bottom->SetSetPntOn(2);
    bottom->SetSetPntPrio(5);
    EXPECT_EQ(steam->GetMaxUp(), 3.0f);
    // The setter's value is looked up at the current step, root->N, whereas values read from a
    // file are checked at index 0.
    EXPECT_EQ(steam->Iv(root->N).value, 4.0);
    EXPECT_EQ(bottom->GetSetPnt(), 2.0);
    EXPECT_EQ(bottom->GetSetPntPrio(), 5);
}

// Runs each line of the table under each of the five application kinds: 22 lines times 5 kinds
// make 110 small systems. A keyword that does not apply must leave the default and log nothing.
TEST_F(MvrCvrKeywords, KeywordsByApplicationKind)
{
    // These values index both header and the read array of a case, so the three must keep the same
    // order. A new kind needs an entry in each, and a column in every row.
    enum { V, B, P, S, D };
    const char* const header[] = {"TestVmpc", "TestBtch", "TestPrbs", "TestKind7", "DmmyAppl"};
    struct Case {
        const char* line;
        // Takes both variables so that Mvr and Cvr rows fit one table; each row's lambda uses one
        // and ignores the other.
        std::function<double(Mvr&, Cvr&)> get;
        // The value expected when the keyword is skipped, so it has to follow the default of the
        // field if that changes. It must also differ from the value in the line, or a skipped
        // keyword could not be told from one that was read.
        double fallback;
        bool read[5]; // under V, B, P, S and a dummy application
    } const cases[] = {
        {"Mvr: x\nIvOn= 4", [](Mvr& m, Cvr&) { return m.Iv(0).value; }, 0, {1, 1, 1, 1, 0}},
        {"Mvr: x\nMaxUp= 4", [](Mvr& m, Cvr&) { return m.MaxUp; }, 10, {1, 1, 1, 1, 0}},
        {"Mvr: x\nMovePnlty= 4", [](Mvr& m, Cvr&) { return m.MovePnlty; }, 1, {1, 1, 0, 1, 0}},
        {"Mvr: x\nIvRoc= 4", [](Mvr& m, Cvr&) { return m.IvRoc; }, -1, {1, 0, 0, 1, 0}},
        {"Mvr: x\nIvPrio= 4", [](Mvr& m, Cvr&) { return m.IvPrio; }, 99, {1, 0, 0, 0, 0}},
        {"Mvr: x\nFulf= 4", [](Mvr& m, Cvr&) { return m.Fulf; }, 1, {1, 1, 0, 1, 0}},
        {"Mvr: x\nPrice= 4", [](Mvr& m, Cvr&) { return m.Price; }, 0, {1, 0, 0, 1, 0}},
        {"Mvr: x\nBlocking= 1 4", [](Mvr& m, Cvr&) { return m.Blocking.Size() ? m.Blocking[0] : 0; }, 0,
         {1, 1, 0, 1, 0}},
        {"Mvr: x\nPrbsTavg= 4", [](Mvr& m, Cvr&) { return m.PrbsTavg; }, 0, {0, 0, 1, 0, 0}},
        {"Mvr: x\nLowOn= 4", [](Mvr& m, Cvr&) { return m.Low(0).value; }, -1e10, {1, 1, 1, 1, 1}},
        {"Cvr: x\nSetPntOn= 4", [](Mvr&, Cvr& c) { return c.SetPnt(0).value; }, 0, {1, 0, 0, 1, 0}},
        {"Cvr: x\nHighPrio= 4", [](Mvr&, Cvr& c) { return c.HighPrio; }, 1, {1, 0, 0, 0, 0}},
        {"Cvr: x\nFulf= 4", [](Mvr&, Cvr& c) { return c.Fulf; }, 1, {1, 1, 0, 1, 0}},
        {"Cvr: x\nRelxLimit= 4", [](Mvr&, Cvr& c) { return c.RelxLimit; }, 1000, {1, 1, 0, 1, 0}},
        {"Cvr: x\nLowLimit= 4", [](Mvr&, Cvr& c) { return c.LowLimit; }, -1, {1, 1, 0, 1, 0}},
        {"Cvr: x\nBiasTfilt= 4", [](Mvr&, Cvr& c) { return c.BiasTfilt; }, 0, {1, 0, 0, 1, 0}},
        {"Cvr: x\nInteg= 4", [](Mvr&, Cvr& c) { return c.Integ; }, 0, {1, 1, 1, 1, 0}},
        {"Cvr: x\nTransformType= DISTLN", [](Mvr&, Cvr& c) { return c.TransformType; }, 0, {1, 0, 1, 0, 0}},
        {"Cvr: x\nBadCntLim= 4", [](Mvr&, Cvr& c) { return c.BadCntLim; }, 0, {1, 0, 0, 1, 0}},
        {"Cvr: x\nNeval= 4", [](Mvr&, Cvr& c) { return c.Neval; }, 5, {1, 0, 0, 1, 0}},
        {"Cvr: x\nKeepTargets= ON", [](Mvr&, Cvr& c) { return c.KeepTargets; }, 0, {1, 0, 0, 0, 0}},
        {"Cvr: x\nLowOn= 4", [](Mvr&, Cvr& c) { return c.Low(0).value; }, 0, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (int k : {V, B, P, S, D}) {
            SCOPED_TRACE(std::string(header[k]) + " " + c.line);
            // A new system for every combination keeps a value set by one line from reaching the
            // next.
            EngineHarness sys;
            Appl* root = sys.Start(std::string("System: plant\n") + header[k] + ": a\n" + c.line + "\n");
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(sys.Log(), "");
            Mvr spareM;
            Cvr spareC;
            Mvr* m = Find<Mvr>(root, "x");
            Cvr* cv = Find<Cvr>(root, "x");
            const double got = c.get(m ? *m : spareM, cv ? *cv : spareC);
            // Rows with DISTLN or ON expect 1, the others 4. The search is case sensitive and
            // includes the equals sign, so "IvOn= 4" still counts as a numeric row. "Blocking= 1
            // 4" also gives 4: the first number is the count, the second the only entry.
            const double value = std::string(c.line).find("DISTLN") != std::string::npos ||
                                         std::string(c.line).find("= ON") != std::string::npos
                                     ? 1
                                     : 4;
            // For example, "Fulf= 4" must give 4 under TestVmpc but stay at its fallback of 1
            // under TestPrbs.
            EXPECT_EQ(got, c.read[k] ? value : c.fallback);
        }
    }
}

TEST_F(MvrCvrKeywords, ControllerTargetsAreListedOnlyWhileTraced)
{
    Appl* root = Read("variables/mvr_cvr_keywords.cfg");
    ASSERT_NE(root, nullptr);
    auto* reflux = Find<Mvr>(root, "reflux");
    auto* top = Find<Cvr>(root, "top");
    // Searches the whole listing for a piece of text, so a stem matches whatever suffix the
    // keyword carries.
    auto listed = [](node* obj, const char* stem) {
        return ListParams(obj, Cnfg::ListValues).find(stem) != std::string::npos;
    };
    EXPECT_FALSE(listed(reflux, "CalcIv"));
    EXPECT_FALSE(listed(top, "CalcSetPnt"));
    // Nothing else changes between the checks before and after this line, so tracing alone makes
    // CalcIv appear.
    root->DebugOn = 2;
    EXPECT_TRUE(listed(reflux, "CalcIv")); // the ideal value is on
    EXPECT_FALSE(listed(top, "CalcSetPnt")); // top is only TRACKING
    top->Status = XvrStatus::ADVISORY;
    EXPECT_TRUE(listed(top, "CalcSetPnt"));
    EXPECT_TRUE(listed(top, "CalcHigh"));
    EXPECT_TRUE(listed(top, "CalcLow"));
    // Tracing and the ADVISORY status stay as they are and the value stays 96, so only the cleared
    // on flag can remove CalcSetPnt. The manipulated variable is tested the same way below.
    top->SetSetPntOff(96);
    EXPECT_FALSE(listed(top, "CalcSetPnt"));
    reflux->SetIvOff(2.1);
    EXPECT_FALSE(listed(reflux, "CalcIv"));
    // Never written to a file.
    EXPECT_EQ(DumpAppls(root, Cnfg::ChangeLogDump).find("Calc"), std::string::npos);
}

TEST_F(MvrCvrKeywords, EvaluationPointsAreWrittenInKeywordDumpsButNeverRead)
{
    Appl* root = Read("variables/mvr_cvr_keywords.cfg");
    ASSERT_NE(root, nullptr);
    auto* top = Find<Cvr>(root, "top");
    // The points are put straight into the object, because a configuration cannot supply them.
    top->Eval.Resize(3);
    top->Eval[0] = 2;
    top->Eval[1] = 10;
    top->Eval[2] = 20;
    const std::string dump = DumpAppls(root, Cnfg::ChangeLogDump);
    // The count comes first, in three columns, then each point in five. Changing the width or the
    // indentation breaks this match.
    EXPECT_NE(dump.find("          Eval=  3    2   10   20\n"), std::string::npos);
    std::ostringstream saved;
    WriteCnfg(&saved, Cnfg::SaveStateDump, root);
    EXPECT_EQ(saved.str().find("Eval="), std::string::npos);

    EngineHarness again;
    RegisterVariableFixtures();
    // The dump holds applications only. The System: line in front keeps the reader from logging
    // that it is missing, which would fail the empty log check.
    Appl* copy = again.Start("System: copy\n" + dump);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(again.Log(), "");
    EXPECT_EQ(Find<Cvr>(copy, "top")->NumEval(), 0);
    EXPECT_EQ(Find<Cvr>(copy, "top")->GetEvalDT(), 1); // the line after it is read
}

TEST_F(MvrCvrKeywords, PositionalDataRestoresThePlanAndTheStateValues)
{
    Appl* root = Read("variables/mvr_cvr_keywords.cfg");
    ASSERT_NE(root, nullptr);
    auto* reflux = Find<Mvr>(root, "reflux");
    auto* top = Find<Cvr>(root, "top");
    reflux->ParSamp.Resize(2);
    reflux->ParSamp[1] = 2;
    reflux->ParVal.Resize(2);
    reflux->ParVal[0] = 0.25f;
    reflux->ParVal[1] = -0.125f;
    // The states set here differ from what the configuration leaves, 0 for this flag and 60 for
    // Nhorz, so a value found in the copy must have come through the positional data.
    reflux->HasProcessValue = 1;
    reflux->IvFilt.put(0, Sample(2.05, 1));
    top->Nhorz = 45;
    top->NomVal.put(0, Sample(96.4, 1));
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::PositionalDump, root);

    EngineHarness again;
    RegisterVariableFixtures();
    // The copy starts without applications, so the variables found later can only come from the
    // data. They are looked up after the read for the same reason.
    Appl* copy = again.Start("System: copy\n"); // the data name it plant
    ASSERT_NE(copy, nullptr);
    std::istringstream in(out.str());
    {
        // ReadCnfg gets no stream argument; the scope supplies it, so the call has to stay inside
        // this block.
        CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
        ReadCnfg("", Cnfg::ReadPositional);
    }
    EXPECT_EQ(again.Log(), "");
    auto* r = Find<Mvr>(copy, "reflux");
    auto* t = Find<Cvr>(copy, "top");
    ASSERT_TRUE(r && t);
    EXPECT_EQ(r->ParSamp.Size(), 2);
    EXPECT_EQ(r->ParSamp[1], 2);
    // 0.25 and -0.125 are exact in binary and short in decimal, so they survive the way through
    // text and can be compared for equality.
    EXPECT_EQ(r->ParVal[0], 0.25f);
    EXPECT_EQ(r->ParVal[1], -0.125f);
    EXPECT_EQ(r->GetBlocking(), (std::vector<int>{2, 4, 10}));
    EXPECT_EQ(r->HasProcessValue, 1);
    EXPECT_EQ(r->GetIvFilt(), 2.05); // as written: 5 digits
    EXPECT_EQ(t->GetNhorz(), 45);
    EXPECT_EQ(t->GetNomVal(), 96.4);
    // DesHorz and the transform were not touched by this test: they show that settings from the
    // configuration travel with the positional data, not just the states.
    EXPECT_EQ(t->GetDesHorz(), 40);
    EXPECT_EQ(t->TransformType, CvrTransform::DISTLN);
}
