// The built-in functions, one test per family, against values computed by
// hand from the formulas (not by the nodes themselves).
#include "appl.h"
#include "basemodl.h"
#include "calcbench.h"
#include "cvr.h"
#include "globals.h"
#include "mvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A BAD result still has a fixed value, so value and good are stated separately for each case:
// "neg(x)" on a BAD 4 must give -4 with good 0, not just any BAD number.
struct FnCase {
    const char* text;
    double value;
    int good;
};

// The cases run in the order listed on one bench, so a setting made by one expression is still
// there for the next. The fatal assertion on a null result leaves only this helper: the remaining
// cases are skipped, but the calling test goes on.
void ExpectCases(CalcBench& b, std::initializer_list<FnCase> cases)
{
    for (const FnCase& c : cases) {
        CalcNode* r = b.Eval(c.text);
        ASSERT_NE(r, nullptr) << c.text;
        // The tolerance is relative above a magnitude of 1 and absolute below it. An expected 1024
        // may be off by about 1e-6, an expected 0 by 1e-9.
        EXPECT_NEAR(r->Value, c.value, 1e-9 * std::max(1.0, std::fabs(c.value))) << c.text;
        EXPECT_EQ(r->Good, c.good) << c.text;
    }
}

// Values at steps 1 .. 10 of a trend variable: k * k, GOOD except where
// the test says.
Xvr* SquaresHistory(CalcBench& b, const char* name)
{
    // The variable is added while the bench stands at step 1, so its start value 1.0 serves as 1 *
    // 1 and the loop needs to fill only steps 2 to 10.
    b.SetN(1);
    Xvr* v = b.AddTvr(name, 1.0);
    for (int k = 2; k <= 10; ++k)
        v->Meas.put(k, Sample(k * k, 1));
    // The bench goes back to step 10 so that expressions look back from the newest square, 100.
    // The ten values add up to 385, which the averages rely on.
    b.SetN(10);
    return v;
}

} // namespace

TEST(Builtins, MathematicsAndStatus)
{
    // The 12 given to the bench is what getappln() must return below, with or without an argument.
    CalcBench b(12);
    b.AddTvr("x", 4.0, false); // a BAD 4
    // The BAD x and setbad() separate three ways of treating a BAD argument. neg, exp and sqrt
    // still calculate and mark the result BAD, pow and the condition of if give 0 BAD, and mean
    // and ok pass over BAD arguments. max and min do not pass over them: max(5,setbad(7)) picks 7
    // and takes its BAD status. The name zz belongs to no variable here.
    ExpectCases(b, {
                       {"neg(3)", -3.0, 1},
                       {"neg(x)", -4.0, 0},
                       {"neg()", 0.0, 0},
                       {"log10(1000)", 3.0, 1},
                       {"log10(0)", -9.99e10, 0},
                       {"log10(-5)", -9.99e10, 0},
                       {"log10(x)", std::log10(4.0), 0},
                       {"ln(1)", 0.0, 1},
                       {"ln(0)", -9.99e10, 0},
                       {"exp(2)", 7.38905609893065, 1},
                       {"exp(x)", std::exp(4.0), 0},
                       {"abs(0-2.5)", 2.5, 1},
                       {"sqrt(4)", 2.0, 1},
                       {"sqrt(x)", 2.0, 0},
                       {"sqrt(0-4)", 0.0, 0},
                       {"pow(2,10)", 1024.0, 1},
                       {"pow(2,x)", 0.0, 0},
                       {"pow(2)", 0.0, 0},
                       {"max(5,setbad(7))", 7.0, 0},
                       {"max(5,2,9,1)", 9.0, 1},
                       {"max()", 0.0, 0},
                       {"min(5,2,9,1)", 1.0, 1},
                       {"min(setbad(1),5)", 1.0, 0},
                       {"mean(5,setbad(7))", 5.0, 1},
                       {"mean(1,2,3,6)", 3.0, 1},
                       {"mean(x,setbad(1))", 0.0, 0},
                       {"ok(5,setbad(7))", 5.0, 1},
                       {"ok(setbad(7),zz,6)", 6.0, 1},
                       {"ok(x)", 0.0, 0},
                       {"if(1,2,3)", 2.0, 1},
                       {"if(0,2,3)", 3.0, 1},
                       {"if(0,2,x)", 4.0, 0},
                       {"if(x,2,3)", 0.0, 0},
                       {"if(0,2)", 0.0, 0},
                       {"if()", 0.0, 0},
                       {"setbad(3)", 3.0, 0},
                       {"setbad()", 0.0, 0},
                       {"setgood(x)", 4.0, 1},
                       {"setgood()", 0.0, 1},
                       {"good(3)", 1.0, 1},
                       {"good(x)", 0.0, 0},
                       {"good()", 0.0, 0},
                       {"isgood(x)", 0.0, 1},
                       {"isgood(3)", 1.0, 1},
                       {"isgood()", 0.0, 0},
                       {"isgood(x,3)", 0.0, 1}, // one argument only
                       {"getappln()", 12.0, 1},
                       {"getappln(99)", 12.0, 1},
                       // Overflow gives no usable number.
                       {"exp(1000)", 0.0, 0},
                       {"isgood(exp(1000))", 0.0, 1},
                   });
}

// Filter factor for "Nsecs=" 60 and T = 2 minutes: d = 2*120/60 = 4,
// b = 3/5.
TEST(Builtins, Filters)
{
    CalcBench b;
    b.sys.root->Nsecs = 60.0f;
    Xvr* x = b.AddTvr("x", 10.0);
    // Moves the bench to step n, stores the sample of x there and evaluates the expression parsed
    // last. Evaluating without a text keeps the same parsed expression, so the filter's memory
    // carries over from one call to the next.
    auto at = [&](int n, double v, bool good) {
        b.SetN(n);
        x->Meas.put(n, Sample(v, good ? 1 : 0));
        return b.Eval();
    };

    b.Parse("filt(x,2)");
    EXPECT_EQ(b.Eval()->Value, 10.0); // the first value is x
    // The new sample weighs 1 - b = 0.4 and the previous result 0.6, giving 14, which is the
    // previous result in the next check.
    CalcNode* r = at(11, 20.0, true);
    EXPECT_NEAR(r->Value, 0.4 * 20 + 0.6 * 10, 1e-12);
    // A BAD sample is still mixed in, giving 28.4, but the result is BAD.
    r = at(12, 50.0, false);
    EXPECT_NEAR(r->Value, 0.4 * 50 + 0.6 * 14, 1e-12);
    EXPECT_EQ(r->Good, 0);
    r = at(13, 30.0, true); // after a BAD result it starts again at x
    EXPECT_EQ(r->Value, 30.0);
    EXPECT_EQ(r->Good, 1);

    b.SetN(10);
    b.Parse("filt(x,0)");
    for (int n = 14; n < 17; ++n)
        EXPECT_EQ(at(n, n * 3.0, true)->Value, n * 3.0) << "T = 0 passes x";
    // Without the filter time the result is BAD, although x itself has a value.
    b.Parse("filt(x)");
    r = b.Eval();
    EXPECT_EQ(r->Good, 0);

    // filtkeep differs from filt in two ways: its first result is filtered from 0 instead of being
    // x, and a BAD sample is left out, so 99 does not move the held 6.4.
    b.Parse("filtkeep(x,2)");
    r = at(17, 10.0, true);
    EXPECT_NEAR(r->Value, 4.0, 1e-12); // filtered from 0
    r = at(18, 10.0, true);
    EXPECT_NEAR(r->Value, 0.4 * 10 + 0.6 * 4, 1e-12);
    r = at(19, 99.0, false); // held while x is BAD
    EXPECT_NEAR(r->Value, 6.4, 1e-12);
    EXPECT_EQ(r->Good, 0);

    // filtopti(opt, x, T, band, on).
    b.SetN(10);
    // Filtering x = 9 from opt = 5 gives 0.4 * 9 + 0.6 * 5 = 6.6, and band limits how far the
    // result may move from opt: a band of 1 gives 6. A band of -1 works by its size, so -0.6 is
    // held at 4. With a band of 0, or with on at 0.5, opt passes unchanged. The expected 6.6 is
    // rounded through float because the tolerance is finer than single precision.
    ExpectCases(b, {
                       {"filtopti(5,9,2,10,0.5)", 5.0, 1},
                       {"filtopti(5,9,2,0,1)", 5.0, 1},
                       {"filtopti(5,9,2,10,1)", double(float(0.4 * 9 + 0.6 * 5)), 1},
                       {"filtopti(5,9,2,1,1)", 6.0, 1},
                       {"filtopti(5,0-9,2,0-1,1)", 4.0, 1},
                       {"filtopti(5,9,2,1)", 5.0, 0},
                       {"filtopti()", 0.0, 0},
                   });
}

// PI controller, velocity form: "Nsecs=" 60, Ti 60 s gives f = 0.5.
TEST(Builtins, PiController)
{
    CalcBench b;
    b.sys.root->Nsecs = 60.0f;
    Xvr* on = b.AddTvr("on", 1.0);
    // The error is the third argument less the fourth, 5 - 3 = 2, and the change is added to the
    // fifth, 10. As that 10 is a constant here, results do not build up: the second evaluation
    // gives 14, not 16 + 4. Only the previous error is remembered between evaluations.
    b.Parse("picon(2,60,5,3,10,0,100,on,0)");
    // e = 2, previous error 0: 10 + 2*((2-0) + 0.5*(2+0)).
    EXPECT_NEAR(b.Eval()->Value, 16.0, 1e-12);
    // e = 2 again: 10 + 2*((2-2) + 0.5*4).
    EXPECT_NEAR(b.Eval()->Value, 14.0, 1e-12);
    // Switched off, the controller returns the fifth argument unchanged and GOOD.
    on->Meas.put(10, Sample(0.0, 1));
    CalcNode* r = b.Eval();
    EXPECT_EQ(r->Value, 10.0);
    EXPECT_EQ(r->Good, 1);
    // A previous error reset to 0 while off would give 16 here. 14 shows that it is still 2.
    on->Meas.put(10, Sample(1.0, 1));
    EXPECT_NEAR(b.Eval()->Value, 14.0, 1e-12) << "off left the previous error alone";

    // Each text is evaluated as a new expression, so the previous error is 0 and the unlimited
    // result is 16, which the first case cuts to 15. With the error reversed it is 10 + 2 * (-2 -
    // 1) = 4.
    ExpectCases(b, {
                       {"picon(2,60,5,3,10,0,15,1,0)", 15.0, 1},     // limited
                       {"picon(2,60,5,3,10,0,100,1,1)", 4.0, 1},     // reverse: e = -2
                       {"picon(2,60,5,3,10,20,15,1,0)", 20.0, 1},    // lo above hi: lo
                       {"picon(2,60,5,3,10,0,100,1)", 0.0, 0},       // eight arguments
                       {"picon(2,60,5,setbad(3),10,0,100,1,0)", 0.0, 0},
                       {"picon(2,0,5,3,10,0,100,1,0)", 100.0, 1},  // Ti 0: at once to the limit
                   });
}

TEST(Builtins, VariableQueries)
{
    CalcBench b;
    Xvr* m = b.AddVar(Kind::Mvr, "m", 1.0);
    Xvr* c = b.AddVar(Kind::Cvr, "c", 2.0, false);
    Xvr* d = b.AddVar(Kind::Dvr, "d", 3.0);
    b.AddTvr("t", 4.0);
    // Status and Mode are set separately because the functions read different ones: act, trk and
    // getfinalstatus follow Status, while getmode and mvmget follow Mode.
    m->Status = XvrStatus::ACTIVE;
    m->Mode = XvrMode::ACTIVE;
    // The steady-state values differ from the samples 1, 2 and 3, so a getssval that returned the
    // sample would fail.
    m->SSval = 11.0;
    c->Status = XvrStatus::ADVISORY;
    c->Mode = XvrMode::TRACKING;
    c->SSval = 12.0;
    d->Status = XvrStatus::TRACKING;
    ExpectCases(b, {
                       {"act(m)", 1.0, 1},
                       {"act(c)", 2.0, 0}, // its sample is BAD
                       {"act(d)", 0.0, 0}, // not a Cvr or Mvr
                       {"act(m,c)", 0.0, 0},
                       {"act(zz)", 0.0, 0},
                       {"trk(d)", 3.0, 1},
                       {"trk(m)", 1.0, 0},
                       {"trk(t)", 0.0, 0},
                       {"getssval(m)", 11.0, 1},
                       {"getssval(c)", 12.0, 1},
                       {"getssval(d)", 0.0, 0},
                       {"mvmget(m)", 111.0, 1}, // ACTIVE: the plan at N+1
                       {"mvmget(c)", 0.0, 0},
                       {"getmode(m)", 3.0, 1},
                       {"getmode(t)", 0.0, 1},
                       {"getmode(zz)", 0.0, 0},
                       {"getfinalstatus(c)", 2.0, 1},
                       {"getfinalstatus(d)", 1.0, 1},
                   });
    // Only Mode changes here and Status stays ACTIVE. mvmget must leave the planned 111 and give
    // 1, the value m was created with.
    m->Mode = XvrMode::TRACKING;
    ExpectCases(b, {{"mvmget(m)", 1.0, 1}});
    // With Status no longer ACTIVE, act(m) still gives the value of m but marks it BAD.
    m->Status = XvrStatus::TRACKING;
    ExpectCases(b, {{"act(m)", 1.0, 0}});
}

TEST(Builtins, CvrPredictionsTakeTheirArgumentFormsAndReadTheCvrsPredictions)
{
    CalcBench b;
    Cvr* c = b.AddCvr("c", 2.0);
    b.AddVar(Kind::Mvr, "m", 1.0);
    // The reference is the whole text (cvpo) or the first piece (cvpred);
    // cvpred takes one more piece, and only that one.
    EXPECT_EQ(b.Parse("cvpo(c)")->ArgCount(), 0);
    EXPECT_EQ(b.Parse("cvpred(c)")->ArgCount(), 0);
    // Of the pieces 2 and 3 after the reference only one counts as an argument.
    EXPECT_EQ(b.Parse("cvpred(c,2,3)")->ArgCount(), 1);
    // For cvpo the reference is the whole text "c,2", which names no variable, so Var stays null.
    // cvpred cuts at the first comma and finds c.
    EXPECT_EQ(static_cast<VarNode*>(b.Parse("cvpo(c,2)"))->Var, nullptr);
    EXPECT_EQ(static_cast<VarNode*>(b.Parse("cvpred(c,2)"))->Var, c);
    // No evaluation points are set yet, so even the well-formed calls on c give 0 BAD.
    ExpectCases(b, {
                       {"cvpo(c)", 0.0, 0},
                       {"cvpred(c,3)", 0.0, 0},
                       {"cvpo(m)", 0.0, 0},
                       {"cvpred(m,3)", 0.0, 0},
                       {"cvpred(c)", 0.0, 0},
                   });
    // With evaluation points and no free moves the predictions are the
    // Cvr's base prediction: at the last point, and k steps ahead held to
    // 1 .. the last point.
    const int N = CurN();
    // The prediction k steps ahead is 100 + k, so each result shows which step was read. The
    // values run on to N + 30, well past the last evaluation point: a step that was not held back
    // would read 130 instead of 112.
    c->PredSeries.Init(40, 0.0);
    for (int k = 0; k <= 30; ++k)
        c->PredSeries.put(N + k, 100.0 + k);
    // The last point, 12, sets both the step cvpo reads, giving 112, and the upper limit of
    // cvpred. A step of 3.7 is cut to 3, and 0 is raised to 1.
    c->Eval.Resize(2);
    c->Eval[0] = 6;
    c->Eval[1] = 12;
    ExpectCases(b, {
                       {"cvpo(c)", 112.0, 1},
                       {"cvpred(c,3.7)", 103.0, 1},
                       {"cvpred(c,0)", 101.0, 1},
                       {"cvpred(c,30)", 112.0, 1},
                       {"cvpred(c,setbad(3))", 0.0, 0},
                       {"cvpred(c)", 0.0, 0},
                   });
    // Wrong argument forms and wrong kinds of variable show only as BAD results; nothing is
    // written to the log.
    EXPECT_EQ(b.Log(), "");
}

TEST(Builtins, HistoryStatistics)
{
    CalcBench b;
    Xvr* v = SquaresHistory(b, "v");
    // The BAD sample tells the functions apart: moveavg over 15 steps still counts its 49 and
    // stays GOOD, while gethist over steps 8, 7 and 6 averages the same way but turns BAD.
    v->Meas.put(7, Sample(49.0, 0)); // one BAD sample
    const double m3 = (100.0 + 81.0 + 64.0) / 3.0;
    // The deviation is divided by the count, 3, not by the count less one, which is also why
    // movestd over one value is a GOOD 0.
    const double sd3 = std::sqrt(((100 - m3) * (100 - m3) + (81 - m3) * (81 - m3) + (64 - m3) * (64 - m3)) / 3.0);
    // The second argument of gethist is how many steps back to begin and the third how many values
    // to average, going further back: "gethist(v,4,3)" reads steps 6, 5 and 4. delta takes a value
    // less the one before it, so "delta(v,1)" is step 9 less step 8, 17.
    ExpectCases(b, {
                       {"moveavg(v,2.5)", (100.0 + 81.0) / 2.5, 1}, // two values, divided by 2.5
                       {"moveavg(v,1)", 100.0, 1},
                       {"moveavg(v.Meas,3)", m3, 1},
                       {"moveavg(v,15)", (385.0 + 5 * 1.0) / 15.0, 1}, // older steps read step 1
                       {"moveavg(v)", 0.0, 0},
                       {"moveavg(v.Nfix,2)", 0.0, 0},
                       {"moveavg(zz,2)", 0.0, 0},
                       {"moveavg(v,0)", 0.0, 0}, // 0/0
                       {"movestd(v,3)", sd3, 1},
                       {"movestd(v,1)", 0.0, 1},
                       {"gethist(v,0)", 100.0, 1},
                       {"gethist(v,2,3)", (64.0 + 49.0 + 36.0) / 3.0, 0}, // step 7 is BAD
                       {"gethist(v,4,3)", (36.0 + 25.0 + 16.0) / 3.0, 1},
                       {"gethist(v,1,0)", 0.0, 0},
                       {"gethist(v)", 0.0, 0},
                       {"delta(v,1)", 81.0 - 64.0, 1},
                       {"delta(v)", 100.0 - 81.0, 1},
                       {"delta(v,20)", 0.0, 1}, // both read the oldest step
                       {"delta(zz,1)", 0.0, 0},
                   });

    // Counts far beyond the history cost no more than the history.
    ExpectCases(b, {
                       {"moveavg(v,2000000000)", (385.0 + (2000000000.0 - 10.0)) / 2000000000.0, 1},
                       {"gethist(v,0-2000000000,3)", 100.0, 1},
                       {"delta(v,0-99999999999)", 0.0, 1},
                       {"gethist(v,99999999999999999999,3)", 1.0, 1}, // all before the window
                   });
}

// Mode rules: Mvr and Cvr 0, 1 or 3; other variables 0 or 1. Every setting
// is traced while "DebugOn=" has bit value 4.
TEST(Builtins, SettingsOfVariables)
{
    CalcBench b;
    Xvr* m = b.AddVar(Kind::Mvr, "m", 1.0);
    Xvr* c = b.AddVar(Kind::Cvr, "c", 2.0);
    Xvr* d = b.AddVar(Kind::Dvr, "d", 3.0);
    Xvr* t = b.AddTvr("t", 4.0);
    // Here mode is the value that var->Mode must have after the call, which is also the result
    // expected of the call.
    struct {
        const char* text;
        Xvr* var;
        int mode;
    } modes[] = {
        {"setmode(m,2)", m, 3},   {"setmode(m,0.5)", m, 0}, {"setmode(m,1.7)", m, 1}, {"setmode(c,9)", c, 3},
        {"setmode(c,0-1)", c, 0}, {"setmode(d,0.5)", d, 0}, {"setmode(d,1)", d, 1},   {"setmode(t,2.5)", t, 1},
    };
    for (const auto& mc : modes) {
        // No case expects 2, so a call that leaves Mode alone cannot pass by chance.
        mc.var->Mode = 2;
        CalcNode* r = b.Eval(mc.text);
        EXPECT_EQ(mc.var->Mode, mc.mode) << mc.text;
        EXPECT_EQ(r->Value, mc.mode) << mc.text;
        EXPECT_EQ(r->Good, 1) << mc.text;
    }
    m->Mode = 3;
    // A BAD value, a missing value and an unknown variable are all refused with 0 BAD, and the
    // Mode of 3 set just before must survive them.
    ExpectCases(b, {{"setmode(m,setbad(0))", 0.0, 0}, {"setmode(m)", 0.0, 0}, {"setmode(zz,1)", 0.0, 0}});
    EXPECT_EQ(m->Mode, 3);
    EXPECT_EQ(b.Log(), "") << "not traced while DebugOn lacks bit value 4";

    // Tracing starts only here, after the check for an empty log, so the trace lines compared
    // below come from the settings that follow.
    b.sys.root->DebugOn = 4;
    // Limit switches at N.
    ExpectCases(b, {{"highon(m,0)", 0.0, 1}, {"lowon(c,1)", 1.0, 1}, {"highon(c,0.5)", 0.0, 0}, {"lowon(d,1)", 0.0, 0}});
    // The switch changes only the status of the limit; its value of 100 must stay, so that the
    // limit can be switched on again unchanged.
    EXPECT_EQ(m->High(10).status, 0);
    EXPECT_EQ(m->High(10).value, 100.0);
    EXPECT_EQ(c->Low(10).status, 1);
    EXPECT_EQ(c->High(10).status, 1) << "0.5 changes nothing";

    // Manual value of a Dvr.
    ExpectCases(b, {{"setdeas(d,7,1)", 7.0, 1}});
    EXPECT_EQ(d->Deas(10).value, 7.0);
    EXPECT_EQ(d->Deas(10).status, 1);
    // A status of 0.5 still stores the 8, but as switched off and with a BAD result. The BAD 9
    // after it is refused altogether, so 8 remains, and m is refused because it is not a Dvr.
    ExpectCases(b, {{"setdeas(d,8,0.5)", 8.0, 0}, {"setdeas(d,setbad(9),1)", 0.0, 0}, {"setdeas(m,7,1)", 0.0, 0}});
    EXPECT_EQ(d->Deas(10).value, 8.0);
    EXPECT_EQ(d->Deas(10).status, 0);

    // modechk: fewer active than asked sends the active ones to tracking.
    m->Mode = 3;
    c->Mode = 3;
    d->Mode = 0;
    // Two active variables meet the two asked for, so nothing changes.
    ExpectCases(b, {{"modechk(2,m,c,d)", 2.0, 1}});
    EXPECT_EQ(m->Mode, 3);
    // Three are asked for and two are active: the result is the count 2, BAD, and both go from 3
    // to 1. d was at 0 and stays there, and zz and the number 7 are not counted.
    ExpectCases(b, {{"modechk(3,m,c,d,zz,7)", 2.0, 0}, {"modechk()", 0.0, 1}});
    EXPECT_EQ(m->Mode, 1);
    EXPECT_EQ(c->Mode, 1);
    EXPECT_EQ(d->Mode, 0);

    m->Status = 3;
    c->Status = 2;
    // actchk looks at Status, not Mode, and counts only 3: c at 2 does not help, so asking for two
    // fails. An argument may also be a nested call such as act(m).
    ExpectCases(b, {{"actchk(1,m,c)", 1.0, 1}, {"actchk(2,m,c)", 0.0, 0}, {"actchk(1,act(m))", 1.0, 1}, {"actchk()", 1.0, 1}});

    // The number before each colon is the current step, 10.
    const std::string log = b.Log();
    for (const char* line : {"10: calc highon() m High OFF\n", "10: calc lowon() c Low ON\n",
                             "10: calc setdeas() d Deas= 7 status 1\n", "10: calc modechk() m Mode= 1 (was 3)\n",
                             "10: calc modechk() c Mode= 1 (was 3)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The variable already has Mode 1 from the last case of the table, so this shows that a
    // setting that changes nothing is traced too.
    b.Eval("setmode(t,1)");
    EXPECT_NE(b.Log().find("10: calc setmode() t Mode= 1 (was 1)\n"), std::string::npos);
}

TEST(Builtins, DataDebugSwitch)
{
    CalcBench b;
    Appl* root = b.sys.root;
    // 6 has bit value 4, which lets the change be traced, and lacks bit value 1, which datadebug
    // switches: 6 becomes 7 and then 6 again.
    root->DebugOn = 6;
    ExpectCases(b, {{"datadebug(1)", 1.0, 1}});
    EXPECT_EQ(root->DebugOn, 7);
    // The switch has to show in both members, DebugOn and DebugON.
    EXPECT_EQ(root->DebugON, 7);
    ExpectCases(b, {{"datadebug(0)", 0.0, 1}});
    EXPECT_EQ(root->DebugOn, 6);
    // An argument other than 0 or 1 gives -1 and leaves the bits alone; the result is BAD only if
    // the argument is BAD or missing.
    ExpectCases(b, {{"datadebug(2)", -1.0, 1}, {"datadebug(setbad(1))", -1.0, 0}, {"datadebug()", 0.0, 0}});
    EXPECT_EQ(root->DebugOn, 6);
    EXPECT_NE(b.Log().find("10: calc datadebug() DebugOn= 7 (was 6)\n"), std::string::npos) << b.Log();
}

TEST(Builtins, SettingsOfControllerVariables)
{
    CalcBench b;
    b.sys.root->DebugOn = 4;
    Mvr* m = b.AddMvr("m", 1.0);
    Cvr* c = b.AddCvr("c", 2.0);
    b.AddTvr("t", 3.0);
    // A negative factor is raised to 0 and counts as GOOD, while a variable that is neither Mvr
    // nor Cvr is refused.
    ExpectCases(b, {{"setfulf(m,2.5)", 2.5, 1}, {"setfulf(c,0-1)", 0.0, 1}, {"setfulf(t,1)", 0.0, 0}, {"setfulf(m)", 0.0, 0}});
    EXPECT_EQ(m->Fulf, 2.5f);
    EXPECT_EQ(c->Fulf, 0.0f);

    // spivon: the Cvr's set point, the Mvr's ideal value.
    c->SetPnt.put(10, Sample(50.0, 0));
    m->Iv.put(10, Sample(4.0, 1));
    // Both samples start with the opposite status, so each switch is a real change. Only the
    // status may move: the values 50 and 4 are checked afterwards.
    ExpectCases(b, {{"spivon(c,1)", 1.0, 1}, {"spivon(m,0)", 0.0, 1}, {"spivon(m,0.5)", 0.0, 0}, {"spivon(t,1)", 0.0, 0}});
    EXPECT_EQ(c->SetPnt(10).status, 1);
    EXPECT_EQ(c->SetPnt(10).value, 50.0);
    EXPECT_EQ(m->Iv(10).status, 0);
    EXPECT_EQ(m->Iv(10).value, 4.0);

    // windup: 1 saturated down, 2 up; both: the Mvr goes to tracking.
    m->Mode = XvrMode::ACTIVE;
    m->WUpHi = 1;
    ExpectCases(b, {{"windup(m)", 2.0, 1}});
    EXPECT_EQ(m->Mode, XvrMode::ACTIVE);
    m->WUpLo = 1;
    // The result adds up the directions, 1 + 2 = 3, and only this case moves the Mode. A Cvr is
    // refused.
    ExpectCases(b, {{"windup(m)", 3.0, 1}, {"windup(c)", 0.0, 0}});
    EXPECT_EQ(m->Mode, XvrMode::TRACKING);

    const std::string log = b.Log();
    for (const char* line : {"10: calc setfulf() m Fulf= 2.5 (was 1)\n", "10: calc spivon() c SetPnt ON\n",
                             "10: calc spivon() m Iv OFF\n", "10: calc windup() m Mode= 1 (was 3)\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

namespace {
// An application of the MPC kind and a model built on CtrlModl, enough for
// the gain built-ins to find their application's model.
class MpcKindAppl : public BaseAppl {
public:
    // The flag is added to the kind the base class has set instead of replacing it.
    MpcKindAppl() { kind |= ApplKind::Mpc; }
};
class CtrlKindModl : public CtrlModl {
public:
    // The gain lookup depends on these bits: the test later swaps them for 0x100 and expects a BAD
    // result from the same model.
    CtrlKindModl() { kind |= 0x208; }
};
} // namespace

TEST(Builtins, SensitivityOfAControllerModel)
{
    CalcBench b;
    auto* appl = new MpcKindAppl;
    appl->SetName("mpc");
    // The application, its model and its variables are created with new and handed to lists; the
    // test itself deletes none of them.
    b.sys.root->appls->Append(appl);
    auto* model = new CtrlKindModl;
    appl->Modls->Append(model);
    appl->model = model;
    CurAppl = appl;
    auto* c = new Cvr;
    c->SetName("c");
    appl->Cvrs->Append(c);
    auto* m1 = new Mvr;
    m1->SetName("m1");
    appl->Mvrs->Append(m1);
    auto* m2 = new Mvr;
    m2->SetName("m2");
    appl->Mvrs->Append(m2);
    // This Mvr is not put into the controller's ParListMvr, so a gain asked for it must be BAD.
    b.AddMvr("elsewhere");
    // Set again after the bench has added a variable, so that the expressions are evaluated with
    // the MPC application as the current one, whatever AddMvr left there.
    CurAppl = appl;

    // Two evaluation points; columns: m2 block 0, m1 block 0, m1 block 1.
    c->Eval.Resize(2);
    // Rows are evaluation points and columns follow ParListMvr, so the two must agree in size and
    // order with ParCount.
    c->Amat.Resize(2, 3, "Amat");
    c->ParCount = 3;
    c->ParListMvr.Resize(3);
    c->ParListMvr[0] = m2;
    c->ParListMvr[1] = m1;
    c->ParListMvr[2] = m1;
    c->Amat.Row(0)[1] = 1.0;
    c->Amat.Row(1)[0] = 5.0;
    c->Amat.Row(1)[1] = 7.0;
    c->Amat.Row(1)[2] = 9.0;
    // The gain is read from the last row, in the first column that belongs to the Mvr. For m1 that
    // is row 1, column 1, so 7; the 1 in row 0 and the 9 in its second block are there to catch a
    // wrong row or column.
    ExpectCases(b, {{"subrmpcgain(c,m1)", 7.0, 1},
                    {"subrmpcgain(c,m2)", 5.0, 1},
                    {"subrmpcgain(c,elsewhere)", 0.0, 0},
                    {"subrmpcgain(m1,c)", 0.0, 0},
                    {"subrmpcgain(c)", 0.0, 0}});
    // The matrix keeps its numbers, but with a count of 0 no column may be searched.
    c->ParCount = 0;
    ExpectCases(b, {{"subrmpcgain(c,m1)", 0.0, 0}});
    c->ParCount = 3;
    model->kind = Kind::Model | 0x100;
    ExpectCases(b, {{"subrmpcgain(c,m1)", 0.0, 0}});
    // The model's kind is put back first, so that the last case can fail only because of the
    // application's kind.
    model->kind = Kind::Model | 0x208;
    appl->kind = ApplKind::Dmmy;
    ExpectCases(b, {{"subrmpcgain(c,m1)", 0.0, 0}});
}
