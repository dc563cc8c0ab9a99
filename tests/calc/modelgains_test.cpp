// The gain built-ins on an MPC application's transfer-function model:
// modget(), modset(), modgain() and modsched().
#include "appl.h"
#include "baseappl.h"
#include "calcnode.h"
#include "calcparse.h"
#include "calcregister.h"
#include "cnfg.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "modeltestappl.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class ModelGains : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCalcClasses();
        ModelTestAppl::Register();
        root = h.Start("System: plant\nNsecs= 60\n"
                       "ModelTestAppl: mpc\nNhist= 20\nNpred= 0\n"
                       "Cvr: c\nMvr: u\nDvr: d\n"
                       "ExprModl: lin\n"
                       "DmmyAppl: other\nMvr: w\n");
        ASSERT_NE(root, nullptr);
        appl = dynamic_cast<BaseAppl*>(root->Find("/Appls/mpc"));
        model = dynamic_cast<ExprModl*>(root->Find("/Appls/mpc/Modls/lin"));
        ASSERT_TRUE(appl && model);
        appl->model = model;
        element = model->FindElement("c", "u");
        ASSERT_NE(element, nullptr);
        // Active response 0.5, 1, 2: gain 2.
        element->A.Resize(3);
        element->A[0] = 0.5f;
        element->A[1] = 1.0f;
        element->A[2] = 2.0f;
        CurSystem = root;
        CurAppl = appl;
    }
    void TearDown() override { holder.DeleteChildren(); }

    CalcNode* Eval(const char* text)
    {
        CurSystem = root;
        CurAppl = appl;
        holder.DeleteChildren();
        ParseExpr(text, &holder);
        holder.Calc(CalcFlag::Step);
        return FirstCalcNode(&holder);
    }
    void Expect(const char* text, double value, int good)
    {
        CalcNode* r = Eval(text);
        ASSERT_NE(r, nullptr) << text;
        EXPECT_NEAR(r->Value, value, 1e-6) << text;
        EXPECT_EQ(r->Good, good) << text;
    }

    EngineHarness h;
    Appl* root = nullptr;
    BaseAppl* appl = nullptr;
    ExprModl* model = nullptr;
    ExprIvr* element = nullptr;
    node holder;
};

} // namespace

TEST_F(ModelGains, GetSetAndRescale)
{
    Expect("modget(c,u)", 2.0, 1);
    Expect("modget(c,d)", 0.0, 0); // no active response
    Expect("modget(u,c)", 0.0, 0);
    Expect("modget(c,w)", 0.0, 0); // another application
    Expect("modget(c)", 0.0, 0);

    appl->NewModl = 0;
    Expect("modset(c,u,3,0.5)", 2.0, 1);
    Expect("modset(c,u,setbad(3),1)", 2.0, 1);
    EXPECT_EQ(element->Scale, 1.0f);
    EXPECT_EQ(appl->NewModl, 0);
    Expect("modset(c,u,3,1)", 6.0, 1);
    EXPECT_EQ(element->Scale, 3.0f);
    EXPECT_EQ(appl->NewModl, 1);
    appl->NewModl = 0;
    Expect("modset(c,u,3,1)", 6.0, 1);
    EXPECT_EQ(appl->NewModl, 0) << "an unchanged Scale is no new model";
    Expect("modset(c,u,3)", 0.0, 0);

    // modgain: Scale * g / gain, so that the gain becomes g.
    Expect("modgain(c,u,12,1)", 12.0, 1);
    EXPECT_EQ(element->Scale, 6.0f);
    EXPECT_EQ(appl->NewModl, 1);
    element->Scale = 0.0f;
    Expect("modgain(c,u,12,1)", 0.0, 1); // a zero gain cannot be rescaled

    // The application must be an MPC application.
    element->Scale = 1.0f;
    appl->kind = ApplKind::Dmmy;
    Expect("modget(c,u)", 0.0, 0);
}

// modsched with apply 1 builds the response of the transfer parameters and
// applies it once for each change of the parameters, not at every
// evaluation.
TEST_F(ModelGains, ScheduleAppliesOncePerChange)
{
    root->DebugOn = 4;
    CalcNode* r = Eval("modsched(c,u,2,3,0,0,0,1)");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Value, 1.0);
    EXPECT_EQ(r->Good, 1);
    // First order, gain 2, 3 minutes, step time 1 minute: 2 (1 - (3/4)^(k+1)),
    // now the element's active model.
    ASSERT_GT(element->A.Size(), 10);
    EXPECT_NEAR(element->A[0], 2.0 * (1.0 - 0.75), 1e-5);
    EXPECT_NEAR(element->A[9], 2.0 * (1.0 - std::pow(0.75, 10)), 1e-5);
    EXPECT_TRUE(QFile::exists("models/c_u.mdf")) << "the applied model is written to its file";
    // Each application raises the application's NewModl=.
    size_t applications = 0;
    auto applied = [&] {
        if (appl->NewModl == 1)
            ++applications;
        appl->NewModl = 0;
        return applications;
    };
    EXPECT_EQ(applied(), 1u);
    for (int i = 0; i < 3; ++i)
        holder.Calc(CalcFlag::Step);
    EXPECT_EQ(applied(), 1u) << "the same parameters are applied once";

    // A changed parameter in the same node applies again.
    holder.DeleteChildren();
    ParseExpr("modsched(c,u,2,if(getappln()>5,4,3),0,0,0,1)", &holder);
    holder.Calc(CalcFlag::Step);
    EXPECT_EQ(applied(), 2u) << "a new node applies its parameters";
    holder.Calc(CalcFlag::Step);
    EXPECT_EQ(applied(), 2u);
    root->N = 6;
    holder.Calc(CalcFlag::Step);
    EXPECT_EQ(applied(), 3u);
    EXPECT_NE(h.Log().find("6: calc modsched() c_u ampl= 2 lag1= 4 lag2= 0 lead1= 0 delay= 0"), std::string::npos);

    // Off, bad parameters or no time constant: nothing is applied.
    for (const char* text : {"modsched(c,u,2,5,0,0,0,0)", "modsched(c,u,setbad(2),5,0,0,0,1)",
                             "modsched(c,u,2,0,0,0,0,1)", "modsched(c,u,2,5,0,0,0)"})
        Eval(text);
    EXPECT_EQ(applied(), 3u);
    Expect("modsched(c,u,2,5,0,0,0,0)", 0.0, 1);
    Expect("modsched(c,u,2,5,0,0,0)", 0.0, 0);
}
