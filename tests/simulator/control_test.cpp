// Controllers: the PID's integral, anti-windup, manual output and
// bumpless return, hysteresis band, gain and Ti tables, sampled operation,
// cascade, measurement noise from the shared generator; level loops
// against their closed-loop solutions; the sum controller; controllers
// that cannot run.
#include "vsimcontrol.h"

#include "random15.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimflows.h"
#include "vsimnodes.h"
#include "vsimsolver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A tank held at level 1 (STATIC) or filled and drained (DYNAMIC, area 2,
// 2000 kg per metre), a flow element F1 as the controller's output.
std::string TankLoop(const std::string& mode, const std::string& pid)
{
    return "CompDef: water\n"
           "TankL: T1\nmode= " +
           mode +
           "\nconstP= ON\nV= 2\nlevel= 1\nrho= 1000\n"
           "WType1: FIN\nPortP0= T1\nW= 1\n"
           "WType1: F1\nPortP0= T1\n"
           "PIDCon: LC\nObjY= /Procs/sim/PModel/T1\ny= level\nObjU= /Procs/sim/WModel/F1\nu= W\n" +
           pid;
}

} // namespace

TEST(PIDCon, TheIntegralGrowsWithTheErrorAndStopsAtTheOutputLimit)
{
    // Kp 2, Ti 10, set point 2 and level 1: u = 2 + I, dI = 0.2.
    SimPlant p("", TankLoop("STATIC", "ref= 2\nKp= 2\nTi= 10\numax= 3\n"));
    auto* lc = p.Con<PIDCon>("LC");
    auto* f1 = p.Flow<WType1>("F1");
    ASSERT_TRUE(lc && f1);
    EXPECT_EQ(p.sim->Solver()->Nstates(), 2); // the integral and the feedforward filter
    p.Step();
    EXPECT_DOUBLE_EQ(lc->u, 2.0);
    EXPECT_DOUBLE_EQ(lc->uout, 2.0);
    EXPECT_DOUBLE_EQ(f1->W, 2.0);
    EXPECT_DOUBLE_EQ(lc->dI, 0.2);
    EXPECT_NEAR(lc->I, 0.2, 1e-15);
    p.Step(4);
    EXPECT_NEAR(lc->I, 1.0, 1e-12);
    // Above umax: the output stays at 3, the integral is reset so that the
    // unlimited output is 3 and stops.
    p.Step(2);
    EXPECT_EQ(lc->uout, 3.0);
    EXPECT_EQ(f1->W, 3.0);
    EXPECT_NEAR(lc->I, 1.0, 1e-12);
    EXPECT_EQ(lc->dI, 0.0);
}

TEST(PIDCon, ManualHoldsItsOutputAndTheReturnToAutomaticIsBumpless)
{
    SimPlant p("", TankLoop("STATIC", "Status= MANUAL\nref= 2\nKp= 2\nTi= 10\n"));
    auto* lc = p.Con<PIDCon>("LC");
    auto* f1 = p.Flow<WType1>("F1");
    ASSERT_TRUE(lc && f1);
    lc->uout = 7.0;
    for (int k = 0; k < 3; ++k) {
        f1->W = -5.0; // whatever moves the output, manual puts it back
        p.Step();
        EXPECT_EQ(f1->W, 7.0);
    }
    // The integral tracks: u = (ref - y) Kp + I stays at 7 on the switch.
    EXPECT_NEAR(lc->I, 7.0 - 2.0, 1e-12);
    lc->Status = PIDCon::AUTOMATIC;
    p.Step();
    EXPECT_NEAR(f1->W, 7.0, 1e-12);
    p.Step();
    EXPECT_NEAR(f1->W, 7.2, 1e-12);

    // NOCONTROL follows the output it finds, within the limits.
    lc->Status = PIDCon::NOCONTROL;
    lc->umax = 4.0;
    f1->W = 9.0;
    p.Step();
    EXPECT_EQ(lc->uout, 4.0);
    EXPECT_EQ(f1->W, 9.0);
}

TEST(PIDCon, TheIntegralTracksTheManualOutputUnderEveryMethod)
{
    // In MANUAL the integral follows the held output (7, with Kp 2 on an
    // error of 1: I = 5), in internal steps of 0.5 s under every method:
    // RK4 combined its stages from the states copied before the evaluation
    // that moved it, which kept the integral where it was. Back in
    // AUTOMATIC it integrates 0.2 a second from there.
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        SimPlant p(std::string("dT= 0.5\nmethod= ") + method.name + "\n",
                   TankLoop("STATIC", "Status= MANUAL\nref= 2\nKp= 2\nTi= 10\n"));
        auto* lc = p.Con<PIDCon>("LC");
        ASSERT_TRUE(lc);
        lc->uout = 7.0;
        p.Step(3);
        EXPECT_NEAR(lc->I, 5.0, 1e-12);
        EXPECT_EQ(p.Flow<WType1>("F1")->W, 7.0);
        lc->Status = PIDCon::AUTOMATIC;
        p.Step();
        EXPECT_NEAR(lc->I, 5.2, 1e-12);
    }
}

TEST(PIDCon, AStepStartedWithinTheLimitsIntegratesInAllItsEvaluations)
{
    // A vented tank (1 m2, rho 1000) drained by the controller's valve
    // (reverse acting: Kp -300 per metre, Ti 60 s, 0 to 100 %), its level
    // above the set point, one IEULER step of 1 s from an output a
    // billionth below its upper limit. The Jacobian moves the level by a
    // hair, which takes the output past the limit: were the integral
    // stopped there, its rate would drop from 5 e to 0 across the hair,
    // an entry of 2e7 in place of Kp / Ti / 1000 = 0.005 (its implicit
    // step then threw the output from 100 % to 54 %).
    SimPlant p("dT= 1\nmethod= IEULER\npvt= Liquid\n",
               "CompDef: water\nMw= 18\nCp= 4184\nPType1: SUP\nP= 3\nT= 20\nPType1: OUT\nP= 0.2\nT= 20\n"
               "TankL: T1\nmode= DYNAMIC\nconstP= ON\nP= 1\nV= 1.2\nVtot= 3\nlevel= 1.2\nrho= 1000\n"
               "Valve: V1\nPortP0= SUP\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
               "Valve: V2\nPortP0= T1\nPortP1= OUT\nCv= 0.003\nhpos= 50\n"
               "PIDCon: LC\nObjY= /Procs/sim/PModel/T1\ny= level\nObjU= /Procs/sim/WModel/V2\nu= hin\nref= 0.6\n"
               "Kp= -300\nTi= 60\numin= 0\numax= 100\n");
    auto* lc = p.Con<PIDCon>("LC");
    auto* t1 = p.Node<TankL>("T1");
    ASSERT_TRUE(lc && t1);
    const VsimSolver* solver = p.sim->Solver();
    ASSERT_EQ(solver->Nstates(), 3); // the tank's water, the integral, the feedforward filter
    lc->I = 100.0 - 1e-9 - (lc->ref - t1->level) * lc->Kp;
    p.Step();
    ASSERT_EQ(solver->jacobian.Rows(), 3);
    EXPECT_NEAR(solver->jacobian.Data()[3], 300.0 / 60.0 / 1000.0, 1e-6); // the integral's rate by the water
    EXPECT_NEAR(lc->uout, 100.0, 0.1);
}

TEST(PIDCon, ABumplessStartTakesTheOutputItFinds)
{
    SimPlant p("", TankLoop("STATIC", "ref= 3\nKp= 2\nTi= 10\nBumplessOn= ON\n") + "ObjU= /Procs/sim/WModel/FIN\nu= W\n");
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(lc);
    EXPECT_EQ(lc->BumplessOn, 0);
    EXPECT_EQ(lc->ymeas, 1.0);
    EXPECT_NEAR(lc->I, 1.0 - (3.0 - 1.0) * 2, 1e-12);
    p.Step();
    EXPECT_NEAR(p.Flow<WType1>("FIN")->W, 1.0, 1e-12);
}

TEST(PIDCon, TheHysteresisBandHoldsSmallChanges)
{
    PIDCon::Hysteresis band;
    band.size = 1.0;
    band.low = 9.0;
    band.high = 11.0;
    band.held = 10.0;
    EXPECT_EQ(band.Apply(10.5), 10.0);
    EXPECT_EQ(band.Apply(10.9), 10.0);
    EXPECT_EQ(band.Apply(11.2), 11.2);
    EXPECT_DOUBLE_EQ(band.low, 10.2);
    EXPECT_DOUBLE_EQ(band.high, 12.2);
    EXPECT_EQ(band.Apply(10.5), 11.2);
}

TEST(PIDCon, TablesInterpolateAndEqualBreakpointsKeepTheirValue)
{
    Vector X, G;
    X.Resize(2);
    G.Resize(2);
    X[0] = 0;
    X[1] = 10;
    G[0] = 1;
    G[1] = 3;
    struct Case {
        double x, gain;
    };
    for (const Case& c : std::vector<Case>{{5, 2}, {-1, 1}, {0, 1}, {10, 3}, {20, 3}}) {
        double out = -1;
        ASSERT_TRUE(PIDCon::Lookup(X, G, c.x, out));
        EXPECT_DOUBLE_EQ(out, c.gain) << c.x;
    }
    // Breakpoints 0, 10, 10, 20 with values 1, 3, 5, 7: no gain of 0 anywhere.
    X.Resize(4);
    G.Resize(4);
    const double xs[] = {0, 10, 10, 20}, gs[] = {1, 3, 5, 7};
    for (int i = 0; i < 4; ++i) {
        X[i] = xs[i];
        G[i] = gs[i];
    }
    for (double x = -5; x <= 25; x += 0.25) {
        double out = 0;
        ASSERT_TRUE(PIDCon::Lookup(X, G, x, out));
        EXPECT_GE(out, 1.0) << x;
    }
    double out = 0;
    EXPECT_TRUE(PIDCon::Lookup(X, G, 10.5, out));
    EXPECT_DOUBLE_EQ(out, 5.1);
    Vector none;
    EXPECT_FALSE(PIDCon::Lookup(none, G, 1, out));
}

TEST(PIDCon, GainAndTiSchedulesSetTheTuningAndATiOfZeroIsHeld)
{
    SimPlant p("", TankLoop("STATIC", "ref= 3\nKp= 9\nTi= 50\nGainScheduleON= ON\nGainVec= 2 1 3\nInputVec= 2 0 10\n"
                                      "TiScheduleOn= ON\nTiVec= 2 0 40\nTiInputVec= 2 0 4\n"));
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(lc);
    p.Step();
    // yd = 1: Kp = 1.2; e = 2: Ti = 20.
    EXPECT_DOUBLE_EQ(lc->Kp, 1.2);
    EXPECT_DOUBLE_EQ(lc->Ti, 20.0);
    // An error of 0 or less would give Ti = 0: the last Ti stays.
    lc->ref = 0.5;
    p.Step(3);
    EXPECT_DOUBLE_EQ(lc->Ti, 20.0);
    EXPECT_EQ(Occurrences(p.Log(), ">>> ERROR: VsimProc sim (system s): PIDCon LC: the Ti table gives Ti= 0 at e= "
                                   "-0.5: Ti= 20 held\n"),
              1u)
        << p.Log();
    EXPECT_TRUE(std::isfinite(lc->I) && std::isfinite(lc->dI) && std::isfinite(lc->uout));
    // The report lists the tables.
    p.sim->debug = 1;
    p.Step();
    EXPECT_TRUE(p.Logged(" Input = 0 => Gain = 1\n Input = 10 => Gain = 3\n TiInput = 0 => Ti = 0\n"
                         " TiInput = 4 => Ti = 40\n"))
        << p.Log();
}

TEST(PIDCon, ASampledControllerMovesItsOutputOncePerSample)
{
    // Samples every 5 s on a rising level, internal steps of 1 s.
    SimPlant p("", TankLoop("DYNAMIC", "DescrOn= ON\ndT= 5\nref= 1\nKp= 50\nTi= 20\n"));
    auto* lc = p.Con<PIDCon>("LC");
    auto* f1 = p.Flow<WType1>("F1");
    ASSERT_TRUE(lc && f1);
    EXPECT_EQ(p.sim->Solver()->Nstates(), 1); // the tank only: a sampled integral is no state
    std::vector<double> outputs;
    double integral = lc->I;
    int integralChanges = 0;
    for (int k = 0; k < 30; ++k) {
        p.Step();
        outputs.push_back(f1->W);
        if (lc->I != integral)
            ++integralChanges;
        integral = lc->I;
    }
    for (size_t k = 1; k < outputs.size(); ++k)
        if (k % 5 != 0) {
            EXPECT_EQ(outputs[k], outputs[k - 1]) << k;
        }
    EXPECT_NE(outputs[5], outputs[4]);
    EXPECT_EQ(integralChanges, 5); // the first sample meets no error
}

TEST(PIDCon, AProportionalLevelLoopSettlesWithItsTimeConstantAndOffset)
{
    // 1 kg/s in, the controller's flow u = 200 (1 - level) out: 2000 l' =
    // 1 + 200 (1 - l), so tau = 10 s and the level settles 1/200 above the
    // set point: l = 1.005 - 0.005 exp(-t / 10).
    SimPlant p("dT= 0.1\nmethod= RK4\n", TankLoop("DYNAMIC", "ref= 1\nKp= 200\nTi= 0\n"));
    auto* t1 = p.Node<TankL>("T1");
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(t1 && lc);
    EXPECT_FALSE(lc->integralOn);
    const double t0 = p.Time();
    for (int k = 0; k < 8; ++k) {
        p.Step(10);
        const double t = p.Time() - t0;
        EXPECT_NEAR(t1->level, 1.005 - 0.005 * std::exp(-t / 10), 1e-10) << t;
    }
}

TEST(PIDCon, AnIntegralActionRemovesTheOffset)
{
    // With Ti 20 s: x = l - 1 obeys 2000 x'' + 200 x' + 10 x = 0 with x(0) =
    // 0, x'(0) = 1 / 2000: x = 0.01 exp(-t / 20) sin(t / 20).
    SimPlant p("dT= 0.1\nmethod= RK4\n", TankLoop("DYNAMIC", "ref= 1\nKp= 200\nTi= 20\n"));
    auto* t1 = p.Node<TankL>("T1");
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(t1 && lc);
    const double t0 = p.Time();
    for (int k = 0; k < 10; ++k) {
        p.Step(30);
        const double t = p.Time() - t0;
        EXPECT_NEAR(t1->level - 1.0, 0.01 * std::exp(-t / 20) * std::sin(t / 20), 1e-10) << t;
    }
    EXPECT_NEAR(t1->level, 1.0, 1e-6);
    EXPECT_NEAR(lc->I, -1.0, 1e-4); // the integral carries the inflow
}

TEST(PIDCon, AMasterDrivesItsSlavesSetPoint)
{
    SimPlant p("", TankLoop("DYNAMIC", "ref= 1.2\nKp= 100\nTi= 0\n") +
                       "PType1: B\nWType2: F2\nPortP0= B\nPortP1= T1\n"
                       "PIDCon: FC\nObjY= /Procs/sim/WModel/F2\ny= W\nObjU= /Procs/sim/WModel/F2\nu= W\n"
                       "ObjRef= /Procs/sim/CModel/LC\nrefslave= u\nKp= 0.5\nTi= 5\n");
    auto* lc = p.Con<PIDCon>("LC");
    auto* fc = p.Con<PIDCon>("FC");
    ASSERT_TRUE(lc && fc);
    EXPECT_EQ(lc->master, 1);
    EXPECT_EQ(fc->slave, 1);
    EXPECT_EQ(lc->con[PIDCon::ConU], &fc->ref);
    p.Step(3);
    EXPECT_EQ(fc->ref, lc->uout);
    EXPECT_NEAR(lc->uout, 100 * (1.2 - lc->y), 1e-9);
    p.sim->debug = 1;
    p.Step();
    EXPECT_TRUE(p.Logged("\n>>> PIDCon model LC\n       Master\n       y     === T1 (y= "));
    EXPECT_TRUE(p.Logged("\n>>> PIDCon model FC\n       Slave \n       y     === F2 (y= "));
    EXPECT_TRUE(p.Logged("       ref   === LC (ref= "));
}

TEST(PIDCon, MeasurementNoiseDrawsFromTheSharedGenerator)
{
    // Noise of amplitude 0.1 on a level of 1, starting at the first step
    // (N = 0): the generator is seeded with 0 and the PID draws once per
    // evaluation (one per internal step with EULER).
    auto run = [](std::vector<double>& ys) {
        SimPlant p("", TankLoop("STATIC", "ref= 1\nKp= 1\nTi= 0\nWite= ON\nWiteMaxA= 0.1\n"));
        auto* lc = p.Con<PIDCon>("LC");
        ASSERT_TRUE(lc);
        for (int k = 0; k < 5; ++k) {
            p.Step();
            ys.push_back(lc->y);
        }
        // The process generator goes on from where the controller left it.
        Random15 r(unsigned(37 * lc->noise.WiteNon) & 0x7fffu);
        for (size_t k = 0; k < ys.size(); ++k) {
            const float expected = (float(r.Next()) * 3.0518509e-5f - 0.5f) * 0.1f * 2.0f;
            EXPECT_DOUBLE_EQ(ys[k], 1.0 + double(expected)) << k;
        }
        EXPECT_EQ(ProcessRandom().Next(), r.Next());
    };
    std::vector<double> first, second;
    run(first);
    run(second);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::set<double>(first.begin(), first.end()).size(), first.size());
    for (double y : first)
        EXPECT_LE(std::fabs(y - 1.0), 0.1);
}

TEST(PIDCon, AControllerWithoutItsConnectionsIsLeftOut)
{
    SimPlant p("", "CompDef: water\nTankL: T1\nWType1: F1\nPortP0= T1\n"
                   "PIDCon: A\nObjU= /Procs/sim/WModel/F1\nu= W\n"
                   "PIDCon: B\nObjY= /Procs/sim/PModel/T1\ny= level\n"
                   "PIDCon: C\nObjY= /Procs/sim/PModel/T1\nObjU= /Procs/sim/WModel/F1\nu= W\n");
    EXPECT_TRUE(p.Logged(">>> ERROR: PIDCon A: y NOT connected (ObjY= and y=): left out of the simulation\n"));
    EXPECT_TRUE(p.Logged(">>> ERROR: PIDCon B: u NOT connected (ObjU= and u=): left out of the simulation\n"));
    EXPECT_TRUE(p.Logged(">>> ERROR: PIDCon C: y NOT connected"));
    p.Step(2);
    EXPECT_EQ(p.Flow<WType1>("F1")->W, 0.0);
}

TEST(PIDCon, OffersItsTuningToTheEditors)
{
    SimPlant p("", TankLoop("STATIC", "ref= 2\nKp= 4\nTi= 30\nStatus= MANUAL\n"));
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(lc);
    bool ok = false;
    EXPECT_EQ(lc->GetDouble("Kp", &ok), 4.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(lc->GetDouble("ref", &ok), 2.0);
    EXPECT_EQ(lc->GetDouble("Td", &ok), 0.0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(lc->GetInt("Status", &ok), PIDCon::MANUAL);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(lc->GetBool("BumplessOn", &ok));
    EXPECT_TRUE(ok);
    QStringList names;
    for (ModelParam* param : lc->Params())
        names << param->name;
    EXPECT_EQ(names.join(' '), QStringLiteral("ymeas ref uout g1-unused Kp Ti Status BumplessOn"));
}

TEST(SumCon, AddsItsScaledAddendsAndFeedsAController)
{
    SimPlant p("debug= TRUE\n", "CompDef: water\nTankL: T1\nconstP= ON\nP= 2\n"
                                "WType1: F1\nPortP0= T1\nW= 3\nSource: S1\nPortP0= T1\nW= 4\n"
                                "SumCon: S\nAddend: a\nObj= /Procs/sim/WModel/S1\nData= W\nScale= 2\n"
                                "Addend: b\nObj= /Procs/sim/PModel/T1\nScale= 10\n"
                                "PIDCon: LC\nObjY= /Procs/sim/PModel/T1\ny= level\nObjU= /Procs/sim/WModel/F1\nu= W\n"
                                "ObjYFF= /Procs/sim/CModel/S\nyff= u\nKpFF= 0.5\ntauFF= 0\nTi= 0\n");
    auto* s = p.Con<SumCon>("S");
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(s && lc);
    EXPECT_EQ(s->Sum, 8.0);
    EXPECT_TRUE(p.Logged("\n>>> SumCon model S\n       Sum= 8\n       a connected to S1 (y= 4) (s= 2)\n"
                         "       b NOT connected\n"))
        << p.Log();
    p.Step();
    EXPECT_EQ(p.Flow<WType1>("F1")->W, 4.0); // 0.5 times the sum
    // "Data=" of an addend takes the unit's input/output names: the tank's P.
    EngineHarness other;
    other.Start("System: s\nVsimProc: sim\nCompDef: water\nAddend: early\nSumCon: S\nTankL: T1\nP= 3\n"
                "Tank: T2\nP= 2\nAddend: c\nObj= /Procs/sim/PModel/T2\nData= P\n");
    EXPECT_NE(other.Log().find("** CNFG ERROR missing/wrong list for Addend: **"), std::string::npos);
    auto* sim = dynamic_cast<VsimModl*>(other.Root()->procs->First());
    auto* sum = sim ? dynamic_cast<SumCon*>(sim->CModels->Child("S")) : nullptr;
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->Sum, 2.0);
}
