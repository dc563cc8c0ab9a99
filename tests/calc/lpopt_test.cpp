// The LP optimiser on an MPC application's transfer-function model: the
// example with a binding Cvr limit, its infeasible variant, Dvrs, the
// controller scale of a Cvr, companion bounds, a two-by-two programme
// solved by hand, and every argument and application error.
#include "appl.h"
#include "baseappl.h"
#include "calcmodl.h"
#include "cnfg.h"
#include "cvr.h"
#include "engineharness.h"
#include "exprmodl.h"
#include "globals.h"
#include "mvr.h"
#include "modeltestappl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

smpl S(double v, int status = 1)
{
    smpl s;
    s.Set(v, status);
    return s;
}

constexpr int N = 12;

// Cvrs c and c2, Mvrs u and u2, a Dvr d; gains c/u 2, c/u2 1, c2/u 1,
// c2/u2 -1; companions cRES, c2RES, uRES, u2RES, dRES and uLPHI (100, not
// binding unless a test lowers it). Limits at N: u and u2 in 0 .. 10, c at
// most 8 (no low limit), c2 at least -1 (no high limit). Everything at 0.
class LpOpt : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModelTestAppl::Register();
        root = h.Start("System: plant\nNsecs= 60\n"
                       "ModelTestAppl: mpc\nNhist= 20\nNpred= 0\n"
                       "Cvr: c\nCvr: c2\nMvr: u\nMvr: u2\nDvr: d\n"
                       "Tvr: cRES\nTvr: c2RES\nTvr: uRES\nTvr: u2RES\nTvr: dRES\nTvr: uLPHI\nTvr: opt\n"
                       "ExprModl: lin\nCalcModl: calc\nCalcPvr: opt\nAlg= \"0\"\n"
                       "DmmyAppl: other\nMvr: w\n");
        ASSERT_NE(root, nullptr);
        appl = dynamic_cast<BaseAppl*>(root->FindAppl("mpc"));
        model = dynamic_cast<ExprModl*>(root->Find("/Appls/mpc/Modls/lin"));
        pvr = dynamic_cast<CalcPvr*>(root->Find("/Appls/mpc/Modls/calc/opt"));
        ASSERT_TRUE(appl && model && pvr);
        appl->model = model;
        Gain("c", "u", 2);
        Gain("c", "u2", 1);
        Gain("c2", "u", 1);
        Gain("c2", "u2", -1);
        c = Var<Cvr>("c");
        c2 = Var<Cvr>("c2");
        u = Var<Mvr>("u");
        u2 = Var<Mvr>("u2");
        ASSERT_TRUE(c && c2 && u && u2);
        root->N = N;
        for (Mvr* m : {u, u2}) {
            m->High.put(N, S(10));
            m->Low.put(N, S(0));
            m->Meas.put(N, S(0));
        }
        c->High.put(N, S(8));
        c->Low.put(N, S(0, 0));
        c2->High.put(N, S(0, 0));
        c2->Low.put(N, S(-1));
        for (const char* v : {"c", "c2", "d", "cRES", "c2RES", "uRES", "u2RES", "dRES"})
            Var<Xvr>(v)->Meas.put(N, S(0));
        Var<Xvr>("uLPHI")->Meas.put(N, S(100));
        CurSystem = root;
        CurAppl = appl;
        pvr->Calc(CalcFlag::Init);
    }
    void Gain(const char* cvr, const char* input, float g)
    {
        ExprIvr* e = model->FindElement(cvr, input);
        ASSERT_NE(e, nullptr) << cvr << " " << input;
        e->A.Resize(1);
        e->A[0] = g;
    }
    template <class T>
    T* Var(const char* name)
    {
        return dynamic_cast<T*>(root->FindXvr(name));
    }
    // Evaluates the expression once at N.
    double Eval(const char* alg, int* good = nullptr)
    {
        pvr->Alg.Set(alg);
        CurSystem = root;
        CurAppl = appl;
        root->N = N;
        CalcWinStart = N - 1;
        CalcWinEnd = N;
        pvr->Calc(CalcFlag::Step);
        if (good)
            *good = pvr->Qal;
        return pvr->Val;
    }
    smpl Res(const char* name) { return Var<Xvr>(name)->Meas(N); }

    EngineHarness h;
    Appl* root = nullptr;
    BaseAppl* appl = nullptr;
    ExprModl* model = nullptr;
    CalcPvr* pvr = nullptr;
    Cvr* c = nullptr;
    Cvr* c2 = nullptr;
    Mvr* u = nullptr;
    Mvr* u2 = nullptr;
};

} // namespace

// y = 2u, 0 <= u <= 10, y <= 8, maximise u: the Cvr limit binds at u = 4.
TEST_F(LpOpt, CvrLimitBinds)
{
    int good = 0;
    EXPECT_DOUBLE_EQ(Eval("lpopt(1,1,c,u,1)", &good), 4.0);
    EXPECT_EQ(good, 1);
    EXPECT_DOUBLE_EQ(Res("uRES").value, 4.0);
    EXPECT_EQ(Res("uRES").status, 1);
    EXPECT_DOUBLE_EQ(Res("cRES").value, 8.0);
    EXPECT_EQ(Res("cRES").status, 1);

    // A negative objective coefficient: u at its lower limit.
    EXPECT_DOUBLE_EQ(Eval("lpopt(1,1,c,u,neg(1))", &good), 0.0);
    EXPECT_EQ(good, 1);
    EXPECT_DOUBLE_EQ(Res("uRES").value, 0.0);
    EXPECT_DOUBLE_EQ(Res("cRES").value, 0.0);

    // An extra bound from the companion uLPHI.
    Var<Xvr>("uLPHI")->Meas.put(N, S(3));
    EXPECT_DOUBLE_EQ(Eval("lpopt(1,1,c,u,1)", &good), 3.0);
    EXPECT_DOUBLE_EQ(Res("cRES").value, 6.0);
    EXPECT_EQ(h.Log().find("CalcLpOpt"), std::string::npos) << h.Log();
}

// y >= 30 cannot be met with u <= 10.
TEST_F(LpOpt, InfeasibleLimits)
{
    c->Low.put(N, S(30));
    int good = 1;
    Eval("lpopt(1,1,c,u,1)", &good);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(Res("uRES").status, 0);
    EXPECT_EQ(Res("cRES").status, 0);
    EXPECT_NE(h.Log().find("12: CalcLpOpt ERROR: SIMPLX failed, ICASE = -1\n"), std::string::npos) << h.Log();
}

// A Dvr without companion bounds moves between 0 and 1e10.
TEST_F(LpOpt, DvrWithoutBounds)
{
    int good = 0;
    EXPECT_DOUBLE_EQ(Eval("lpopt(1,2,c,u,d,0,1)", &good), 1e10);
    EXPECT_EQ(good, 1);
    EXPECT_DOUBLE_EQ(Res("dRES").value, 1e10);
    EXPECT_DOUBLE_EQ(Eval("lpopt(1,2,c,u,d,0,neg(1))", &good), 0.0);
    EXPECT_DOUBLE_EQ(Res("dRES").value, 0.0);
}

// With DISTLN the percentages go onto the log-odds scale: from 50 % with a
// gain of 2 per unit there, the limit 80 % is reached at u = ln(4) / 2.
TEST_F(LpOpt, TransformedCvr)
{
    c->TransformType = CvrTransform::DISTLN;
    c->Meas.put(N, S(50));
    c->High.put(N, S(80));
    int good = 0;
    EXPECT_NEAR(Eval("lpopt(1,1,c,u,1)", &good), std::log(4.0) / 2, 1e-9);
    EXPECT_EQ(good, 1);
    EXPECT_NEAR(Res("cRES").value, 80.0, 1e-9);
}

// Two Cvrs and two Mvrs from a present state u = 1, u2 = 2: maximise
// u + u2 with 2u + u2 <= 8 and u - u2 >= -1; by hand the vertex
// u = 7/3, u2 = 10/3 is optimal (the others give 1 and 4).
TEST_F(LpOpt, TwoByTwoAgainstTheHandSolution)
{
    u->Meas.put(N, S(1));
    u2->Meas.put(N, S(2));
    c->Meas.put(N, S(4));
    c2->Meas.put(N, S(-1));
    int good = 0;
    EXPECT_NEAR(Eval("lpopt(2,2,c,c2,u,u2,1,1)", &good), 17.0 / 3, 1e-9);
    EXPECT_EQ(good, 1);
    EXPECT_NEAR(Res("uRES").value, 7.0 / 3, 1e-9);
    EXPECT_NEAR(Res("u2RES").value, 10.0 / 3, 1e-9);
    EXPECT_NEAR(Res("cRES").value, 8.0, 1e-9);
    EXPECT_NEAR(Res("c2RES").value, -1.0, 1e-9);

    // In ADVISORY and ACTIVE the steady-state values are the present state.
    u->Status = XvrStatus::ACTIVE;
    u->SSval = 1.0;
    u->Meas.put(N, S(5));
    c->Status = XvrStatus::ACTIVE;
    c->SSval = 4.0;
    c->Meas.put(N, S(-50));
    EXPECT_NEAR(Eval("lpopt(2,2,c,c2,u,u2,1,1)", &good), 17.0 / 3, 1e-9);
}

TEST_F(LpOpt, ArgumentAndApplicationErrors)
{
    struct Case {
        const char* alg;
        const char* line;
    };
    for (Case k : {
             Case{"lpopt(1)", "12: CalcLpOpt ERROR: Number of Mvrs not specified\n"},
             Case{"lpopt(0,1)", "12: CalcLpOpt ERROR: ncvr = 0, nmvr = 1\n"},
             Case{"lpopt(1,1)", "12: CalcLpOpt ERROR: Cvr #1 not specified\n"},
             Case{"lpopt(1,1,zz,u,1)", "12: CalcLpOpt ERROR: Cvr #1 is not an Xvr\n"},
             Case{"lpopt(1,1,u,u,1)", "12: CalcLpOpt ERROR: Cvr #1 is not a Cvr\n"},
             Case{"lpopt(1,1,c,c2,1)", "12: CalcLpOpt ERROR: Mvr/Dvr #1 is not a Mvr or Dvr\n"},
             Case{"lpopt(1,1,c,zz,1)", "12: CalcLpOpt ERROR: Mvr/Dvr #1 is not an Xvr\n"},
             Case{"lpopt(1,1,c,u)", "12: CalcLpOpt ERROR: Mvr/Dvr #1 has not an OBJFUN coefficient\n"},
             Case{"lpopt(1,1,c,w,1)", "12: CalcLpOpt ERROR: Application for w is not mpc\n"},
             Case{"lpopt(6,6,c,c,c,c,c,c,u,u,u,u,u,u,1,1,1,1,1,1)",
                  "12: CalcLpOpt ERROR: ncvr + nmvr = 12, at most 11 variables\n"},
         }) {
        SCOPED_TRACE(k.alg);
        const size_t before = h.Log().size();
        int good = 1;
        EXPECT_EQ(Eval(k.alg, &good), 0.0);
        EXPECT_EQ(good, 0);
        EXPECT_EQ(h.Log().substr(before), k.line);
        EXPECT_EQ(Res("uRES").value, 0.0) << "untouched";
    }

    appl->model = nullptr;
    size_t before = h.Log().size();
    Eval("lpopt(1,1,c,u,1)");
    EXPECT_EQ(h.Log().substr(before), "12: CalcLpOpt ERROR: Application mpc does not have an EXPR type model\n");
    appl->kind = ApplKind::Dmmy;
    before = h.Log().size();
    Eval("lpopt(1,1,c,u,1)");
    EXPECT_EQ(h.Log().substr(before), "12: CalcLpOpt ERROR: Application for c is not an Vmpc type\n");
    EXPECT_EQ(Res("uRES").status, 1);
    EXPECT_EQ(Res("uRES").value, 0.0);
}

// Limits that are off leave that side free. With y = 2u the largest y
// reachable from u <= 10 is 20, so any low limit on y above 20 cannot be
// met, however little above; the mirror image on the other side the same.
TEST_F(LpOpt, MissingLimitsAreFreeAndEveryLimitIsCheckedOnTheResult)
{
    struct Case {
        const char* name;
        smpl uHigh, uLow, cHigh, cLow;
        const char* alg;
        int good;
        double u;          // uRES when good
        const char* line;  // the error line when not good
    };
    const smpl off = S(0, 0);
    const Case cases[] = {
        {"just out of reach", S(10), off, off, S(20.005), "lpopt(1,1,c,u,1)", 0, 0,
         "12: CalcLpOpt ERROR: SIMPLX failed, ICASE = -1\n"},
        {"out of reach below", off, S(-10), S(-20.005), off, "lpopt(1,1,c,u,neg(1))", 0, 0,
         "12: CalcLpOpt ERROR: SIMPLX failed, ICASE = -1\n"},
        {"out of reach by less than the solver's threshold", S(10), off, off, S(20.0000004), "lpopt(1,1,c,u,1)", 0,
         0, "12: CalcLpOpt ERROR: no solution within the limits of c (4e-07 beyond)\n"},
        {"just in reach", S(10), off, off, S(20), "lpopt(1,1,c,u,1)", 1, 10, ""},
        {"no Mvr limits, the Cvr's high limit binds", off, off, S(8), S(-4), "lpopt(1,1,c,u,1)", 1, 4, ""},
        {"no Mvr limits, the Cvr's low limit binds", off, off, S(8), S(-4), "lpopt(1,1,c,u,neg(1))", 1, -2, ""},
        {"a low limit only", off, S(1), S(8), off, "lpopt(1,1,c,u,1)", 1, 4, ""},
        {"a high limit only", S(3), off, off, S(-4), "lpopt(1,1,c,u,neg(1))", 1, -2, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        u->High.put(N, k.uHigh);
        u->Low.put(N, k.uLow);
        c->High.put(N, k.cHigh);
        c->Low.put(N, k.cLow);
        Var<Xvr>("uLPHI")->Meas.put(N, S(100));
        const size_t before = h.Log().size();
        int good = -1;
        const double value = Eval(k.alg, &good);
        EXPECT_EQ(good, k.good);
        EXPECT_EQ(h.Log().substr(before), k.line);
        EXPECT_EQ(Res("uRES").status, k.good);
        EXPECT_EQ(Res("cRES").status, k.good);
        if (k.good) {
            EXPECT_NEAR(value, k.u * (std::string(k.alg).find("neg") == std::string::npos ? 1 : -1), 1e-12);
            EXPECT_NEAR(Res("uRES").value, k.u, 1e-12);
            EXPECT_NEAR(Res("cRES").value, 2 * k.u, 1e-12);
        }
    }

    // Without limits on u2 and on c2 = -u2 from below, u2 may fall without
    // end: no optimum.
    u2->High.put(N, off);
    u2->Low.put(N, off);
    const size_t before = h.Log().size();
    int good = -1;
    Eval("lpopt(1,1,c2,u2,neg(1))", &good);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(h.Log().substr(before), "12: CalcLpOpt ERROR: SIMPLX failed, ICASE = 1\n");
    EXPECT_EQ(Res("u2RES").status, 0);

    // A present value that is not a number is reported, and nothing is
    // solved.
    u->Status = XvrStatus::ACTIVE;
    u->SSval = std::nanf("");
    const size_t nanAt = h.Log().size();
    good = -1;
    EXPECT_EQ(Eval("lpopt(1,1,c,u,1)", &good), 0.0);
    EXPECT_EQ(good, 0);
    EXPECT_EQ(h.Log().substr(nanAt), "12: CalcLpOpt ERROR: a value of u is not a number\n");
}
