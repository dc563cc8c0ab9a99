// Calculated models and variables driven through the engine: binding by
// name and member, evaluation over the calculation windows, what is written
// where, the rebuild on a changed expression, and the setter's update line.
#include "baseappl.h"
#include "calcmodl.h"
#include "calcnode.h"
#include "calcregister.h"
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "globals.h"
#include "parm.h"
#include "tvr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An application of the MPC kind that runs its models the way the
// controller does: the history pass over N - Nstep .. N (0xC30) and the
// prediction pass over N .. N + Npred (0x30).
class CalcTestAppl : public BaseAppl {
public:
    CalcTestAppl() { kind |= ApplKind::Mpc & (Kind::SubKindMask | Kind::IdentityMask); }
    int Calc(int flags) override
    {
        BaseAppl::Calc(flags);
        if (flags & CalcFlag::Init)
            Modls->Calc(CalcFlag::Init | CalcFlag::SaveState);
        if (!(flags & CalcFlag::Step) || !CurSystem)
            return 0;
        const int N = CurSystem->N;
        for (node* c = Cvrs->First(); c; c = c->Next())
            if (auto* cv = dynamic_cast<Cvr*>(c))
                cv->Validate();
        CalcWinStart = StepAfter(N, -(long long)Nstep);
        CalcWinEnd = N;
        Modls->Calc(0xC30);
        CalcWinStart = N;
        CalcWinEnd = StepAfter(N, Npred);
        Modls->Calc(CalcFlag::Step | CalcFlag::RestoreState);
        return 0;
    }
    int Keywords() override
    {
        DefKeyword(this);
        return BaseAppl::Keywords();
    }
    static node* DefKeyword(node* obj)
    {
        return CnfgHeader(obj, Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional, "CalcTestAppl:",
                          CurSystem ? CurSystem->appls : nullptr, &Create);
    }
    static node* Create() { return new CalcTestAppl; }
};

void RegisterFixtures()
{
    RegisterCalcClasses();
    static CnfgRegistrar appl(&CalcTestAppl::DefKeyword);
}

template <class T>
T* Find(Appl* root, const char* path)
{
    return dynamic_cast<T*>(root->Find(path));
}

} // namespace

// Two calculated variables of one model: the first writes a trend variable
// at every step of the window before the second starts, so the second reads
// the value written for the same step in this pass.
TEST(CalcPvr, EvaluatesEveryStepOfTheWindowInConfigurationOrder)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "DmmyAppl: a\nNhist= 50\nNstep= 3\n"
                         "Tvr: x\nTvr: y\nTvr: z\n"
                         "CalcModl: calc\n"
                         "CalcPvr: x Alg= \"getappln()*10\"\n"
                         "CalcPvr: y Alg= \"x+1\"\n"
                         "CalcPvr: z Alg= \"zz\"\n");
    ASSERT_NE(root, nullptr);
    auto* x = Find<Tvr>(root, "/Appls/a/Xvrs/x");
    auto* y = Find<Tvr>(root, "/Appls/a/Xvrs/y");
    auto* z = Find<Tvr>(root, "/Appls/a/Xvrs/z");
    ASSERT_TRUE(x && y && z);
    auto* px = Find<CalcPvr>(root, "/Appls/a/Modls/calc/x");
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->Variable(), x) << h.Log();
    h.Step(4);
    const int N = root->N;
    // The window N-3 .. N: all three steps written.
    for (int k = N - 2; k <= N; ++k) {
        EXPECT_EQ(x->Meas(k).value, 10.0 * k) << k;
        EXPECT_EQ(y->Meas(k).value, 10.0 * k + 1) << k;
        EXPECT_EQ(y->Meas(k).status & 1, 1) << k;
        EXPECT_EQ(z->Meas(k).status & 1, 0) << "a BAD result is a bad measurement";
    }
    EXPECT_EQ(N, root->N) << "N restored";
    EXPECT_EQ(px->GetVal(), 10.0 * N);
    EXPECT_EQ(px->GetQal(), 1);
    auto* pz = Find<CalcPvr>(root, "/Appls/a/Modls/calc/z");
    EXPECT_EQ(pz->GetQal(), 0);
    EXPECT_STREQ(pz->GetAlg(), "zz");
}

// A Cvr of the running application: every step of the history and the
// prediction window gets model value plus bias in the model series; while
// the expression is BAD the last GOOD model value is held.
TEST(CalcPvr, WritesTheModelSeriesOfACvrInBothWindows)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "CalcTestAppl: mpc\nNhist= 30\nNpred= 4\nNstep= 1\n"
                         "Cvr: c\n"
                         "CalcModl: model\n"
                         "CalcPvr: c Alg= \"if(getappln()<7,getappln()*2,setbad(99))\"\n");
    ASSERT_NE(root, nullptr);
    auto* c = Find<Cvr>(root, "/Appls/mpc/Cvrs/c");
    ASSERT_NE(c, nullptr);
    h.Step(1);
    int N = root->N;
    // Prediction window N+1 .. N+4.
    for (int k = N; k <= N + 4; ++k) {
        const double model = k < 7 ? 2.0 * k : 12.0;
        EXPECT_DOUBLE_EQ(c->ModelSeries(k) - c->Bias(k).value, model) << k;
    }
    h.Step(8);
    N = root->N;
    EXPECT_DOUBLE_EQ(c->ModelSeries(N) - c->Bias(N).value, 12.0) << "the last GOOD value is held";
    auto* p = Find<CalcPvr>(root, "/Appls/mpc/Modls/model/c");
    EXPECT_EQ(p->GetQal(), 0);
    EXPECT_EQ(p->GetVal(), 99.0);
}

// A member is written only at the steps where the expression is GOOD; a
// member text that names no parameter writes the variable itself.
TEST(CalcPvr, WritesMembersOnlyWhenGood)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "CalcTestAppl: mpc\nNhist= 30\nNpred= 0\nNstep= 1\n"
                         "Cvr: c\nSetpTref= 1\n"
                         "Tvr: t\n"
                         "CalcModl: model\n"
                         "CalcPvr: c.SetpTref Alg= \"if(getappln()<4,getappln()+0.5,setbad(50))\"\n"
                         "CalcPvr: c.SetPntPrio Alg= \"7.9\"\n"
                         "CalcPvr: c.SetPnt Alg= \"getappln()\"\n"
                         "CalcPvr: t.Nothing Alg= \"getappln()*3\"\n");
    ASSERT_NE(root, nullptr);
    auto* c = Find<Cvr>(root, "/Appls/mpc/Cvrs/c");
    auto* t = Find<Tvr>(root, "/Appls/mpc/Xvrs/t");
    ASSERT_TRUE(c && t);
    auto* p = Find<CalcPvr>(root, "/Appls/mpc/Modls/model/c.SetpTref");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->MmbrAddr, &c->SetpTref);
    EXPECT_EQ(p->MmbrType, 0x200);
    h.Step(2);
    ASSERT_LT(root->N, 4);
    EXPECT_EQ(c->SetpTref, float(root->N + 0.5));
    h.Step(5);
    EXPECT_EQ(c->SetpTref, 3.5f) << "not written while BAD";
    EXPECT_EQ(c->SetPntPrio, 7);
    EXPECT_EQ(c->SetPnt(root->N).value, root->N);
    EXPECT_EQ(t->Meas(root->N).value, 3.0 * root->N);
}
