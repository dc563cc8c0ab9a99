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
#include "xvr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// An application of the MPC kind that runs its models the way the
// controller does: the history pass over N - Nstep .. N (0xC30) and the
// prediction pass over N .. N + Npred (0x30).
class CalcTestAppl : public CnfgClass<CalcTestAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "CalcTestAppl:";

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
};

void RegisterFixtures()
{
    RegisterCalcClasses();
    CalcTestAppl::Register();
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

// The tree is rebuilt at the first step after a change of "Alg=" (its
// memory starts fresh); the same text again keeps it. The setter sends one
// quoted update line; a text that would not fit unchanged is refused.
TEST(CalcPvr, RebuildsOnAChangedExpressionOnly)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\nChngLogOn= ON\n"
                         "DmmyAppl: a\nNhist= 50\n"
                         "Tvr: y\n"
                         "CalcModl: calc\n"
                         "CalcPvr: y Alg= \"filt(getappln(),5)\"\n");
    ASSERT_NE(root, nullptr);
    auto* p = Find<CalcPvr>(root, "/Appls/a/Modls/calc/y");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->First(), nullptr) << "built at the first step";
    h.Step();
    node* tree = p->First();
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->Name(), "filt()");

    CurSystem = root;
    p->SetAlg("filt(getappln(),5)");
    h.Step();
    EXPECT_EQ(p->First(), tree) << "the same text keeps the tree";

    CurSystem = root;
    p->SetAlg("getappln() * 3");
    EXPECT_STREQ(p->GetAlg(), "getappln() * 3");
    EXPECT_EQ(p->First(), tree) << "takes effect at the next step";
    h.Step();
    EXPECT_STREQ(p->First()->Name(), "*");
    EXPECT_EQ(p->GetVal(), 3.0 * root->N);
    EXPECT_NE(h.ReadFile("plant.chg").find("Alg= \"getappln() * 3\""), std::string::npos) << h.ReadFile("plant.chg");

    // An expression the update line cannot carry whole.
    const std::string longText = "1+" + std::string(260, '2');
    CurSystem = root;
    p->SetAlg(longText.c_str());
    EXPECT_STREQ(p->GetAlg(), "getappln() * 3");
    EXPECT_NE(h.Log().find("ERROR for MmbrUpdt: Alg= of y too long (269 characters), not changed"), std::string::npos)
        << h.Log();
    EXPECT_EQ(h.ReadFile("plant.chg").find("2222"), std::string::npos);
}

namespace {
// A model that is not a calculated model; it passes its calls on to its
// children.
class PlainModl : public CnfgClass<PlainModl, BaseModl> {
public:
    static constexpr const char* Keyword = "PlainModl:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;

    int Calc(int flags) override { return node::Calc(flags); }
    int Keywords() override
    {
        DefKeyword(this);
        return cell::Keywords();
    }
};
} // namespace

// Binding: the model's own application first, then every application in
// order; under another kind of model nothing is bound and the log says so.
TEST(CalcPvr, BindsInItsApplicationFirst)
{
    RegisterFixtures();
    PlainModl::Register();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "DmmyAppl: a\nTvr: v\nTvr: onlyA\n"
                         "DmmyAppl: b\nTvr: v\n"
                         "CalcModl: calc\n"
                         "CalcPvr: v Alg= \"1\"\n"
                         "CalcPvr: onlyA Alg= \"2\"\n"
                         "CalcPvr: nowhere Alg= \"3\"\n"
                         "PlainModl: other\n"
                         "CalcPvr: v Alg= \"4\"\n");
    ASSERT_NE(root, nullptr);
    auto* pv = Find<CalcPvr>(root, "/Appls/b/Modls/calc/v");
    auto* pa = Find<CalcPvr>(root, "/Appls/b/Modls/calc/onlyA");
    auto* pn = Find<CalcPvr>(root, "/Appls/b/Modls/calc/nowhere");
    auto* po = Find<CalcPvr>(root, "/Appls/b/Modls/other/v");
    ASSERT_TRUE(pv && pa && pn && po);
    EXPECT_EQ(pv->Variable(), root->Find("/Appls/b/Xvrs/v"));
    EXPECT_EQ(pa->Variable(), root->Find("/Appls/a/Xvrs/onlyA"));
    EXPECT_EQ(pn->Variable(), nullptr);
    EXPECT_EQ(po->Variable(), nullptr);
    const std::string log = h.Log();
    EXPECT_NE(log.find("** MISSING CalcModl for CalcPvr v **\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("nowhere"), std::string::npos) << "no message for an unknown name";
    h.Step();
    EXPECT_EQ(pn->GetVal(), 3.0) << "an unbound variable still evaluates";
}

// The model update flag alone hands the result to a Cvr as its nominal
// value; keywords: the expression is read and written, Val and Qal only
// listed.
TEST(CalcPvr, NominalValueAndKeywords)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "CalcTestAppl: mpc\nNhist= 30\nNpred= 0\n"
                         "Cvr: c\n"
                         "CalcModl: model\nText1= \"derived values\"\n"
                         "CalcPvr: c Alg= \"2.5\"\n");
    ASSERT_NE(root, nullptr);
    auto* c = Find<Cvr>(root, "/Appls/mpc/Cvrs/c");
    auto* p = Find<CalcPvr>(root, "/Appls/mpc/Modls/model/c");
    ASSERT_TRUE(c && p);
    h.Step();
    CurSystem = root;
    p->Calc(CalcFlag::Measure);
    EXPECT_EQ(c->NomVal(root->N).value, 2.5);

    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    const std::string text = out.str();
    EXPECT_NE(text.find("CalcModl:      model"), std::string::npos) << text;
    EXPECT_NE(text.find("Text1=  \"derived values\""), std::string::npos) << text;
    EXPECT_NE(text.find("CalcPvr:       c"), std::string::npos) << text;
    EXPECT_NE(text.find("Alg=  \"2.5\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Val="), std::string::npos) << text;
    const std::string listing = ListParams(p, Cnfg::ListValues);
    EXPECT_NE(listing.find("Val="), std::string::npos) << listing;
    EXPECT_NE(listing.find("Qal=  GOOD"), std::string::npos) << listing;
}

// A pass never covers more steps than the system's histories hold: a
// history window of a million steps (a mistyped "Nstep=") and a prediction
// window of a million steps (a running application's "Npred=") are cut to
// the rings, so a step stays short and the histories keep their past.
TEST(CalcPvr, AWindowLongerThanTheHistoriesIsCutToWhatTheyHold)
{
    RegisterFixtures();
    EngineHarness h;
    Appl* root = h.Start("System: plant\n"
                         "DmmyAppl: a\nNhist= 20\nNpred= 5\n"
                         "Tvr: x\nMeas= 0\n"
                         "CalcModl: calc\n"
                         "CalcPvr: x Alg= \"x+1\"\n");
    ASSERT_NE(root, nullptr);
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    auto* x = Find<Tvr>(root, "/Appls/a/Xvrs/x");
    ASSERT_TRUE(a && x);
    const int held = root->Nhist + root->Npred;
    ASSERT_EQ(held, 30);

    // Each evaluation adds one to the value of the step before: the value
    // at N counts the steps evaluated.
    a->Nstep = 1000000;
    a->Npred = 0;
    h.Step();
    const int N = root->N;
    EXPECT_EQ(x->Meas(N).value, double(held));

    a->Nstep = 1;
    a->Npred = 1000000;
    h.Step();
    EXPECT_EQ(x->Meas.n2, root->N + root->Npred) << "the prediction pass ends where the rings end";
    EXPECT_LE(x->Meas.n1, N) << "the past is kept";
}
