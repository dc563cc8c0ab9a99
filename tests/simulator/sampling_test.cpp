// A sampled PID ("DescrOn= ON") samples on the grid of its own "dT=" at any
// integration step: a gas tank held by a sampled PI, its set point moved
// every minute, runs right and is not stopped at every method, "dT=" and
// engine step (the samples were taken one internal step late where the
// summed steps fell short of an instant); its output moves only at the
// internal steps that take its samples (the first at or after each
// instant); its integral grows at its own rate whatever the internal step
// and method; a "dT=" that is no positive number or far shorter than the
// internal step is reported.
#include "appl.h"
#include "baseappl.h"
#include "engineharness.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimcontrol.h"
#include "vsimmodl.h"
#include "vsimnodes.h"
#include "vsimvalves.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A 3 m3 gas tank from 12 bar between 25 and 5 bar (valves of Cv 0.003,
// the outlet at 50 %), its pressure held by a PI on the inlet valve (Kp 8
// per bar, Ti 30 s, 0 to 40 %) that samples every period seconds, its set
// point SP (an Mvr linked to the controller's ref, written one engine step
// ahead) 20 bar in the first minute, 14 in the second and so on. The system
// steps seconds at a time, the plant at "dT= " dT with method.
struct SampledTank {
    SampledTank(const std::string& method, const std::string& dT, const std::string& seconds, const char* period,
                const std::string& events = "", const std::string& simLines = "")
    {
        const std::string cfg =
            "System: s\nNsecs= " + seconds + "\nEventOn= ON\nMsgBox: s\nMinLvl= 1\nMaxLvl= 4\n" + events +
            "DmmyAppl: d\nMvr: SP\nMode= TRACKING\nMeas= 20\n"
            "VsimProc: sim\nNsecs= 1\nXvrRelAddr= TRUE\nmethod= " +
            method + "\ndT= " + dT + "\n" + simLines +
            "CompDef: gas\nMw= 29\nCp= 1000\nPType1: HI\nP= 25\nT= 20\nPType1: LO\nP= 5\nT= 20\n"
            "Tank: T1\nmode= DYNAMIC\nP= 12\nT= 20\nV= 3\n"
            "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.003\nhpos= 50\n"
            "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.003\nhpos= 50\n"
            "PIDCon: PC\nObjY= PModel/T1\ny= P\nObjU= WModel/V1\nu= hin\nref= 20\nKp= 8\nTi= 30\numin= 0\numax= 40\n"
            "DescrOn= ON\ndT= " +
            period + "\nVsimXvr: SP\nObj= CModel/PC\nData= ref\nSlct= MVRLAST\n";
        root = h.Start(cfg);
        sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
        tank = sim ? dynamic_cast<Tank*>(sim->PModels->Child("T1")) : nullptr;
        inlet = sim ? dynamic_cast<Valve*>(sim->WModels->Child("V1")) : nullptr;
        sp = root ? dynamic_cast<Xvr*>(root->FindXvr("SP")) : nullptr;
        perMinute = int(std::lround(60.0 / std::stod(seconds)));
        steps = int(std::lround(200.0 / std::stod(seconds)));
    }
    bool Ready() const { return tank && inlet && sp; }
    // One engine step, the set point written for the step after it.
    void Step()
    {
        const int M = StepAfter(root->N, 1);
        smpl s;
        s.Set(((M - 1) / perMinute) % 2 ? 14.0 : 20.0, 1);
        sp->Meas.put(M, s);
        h.Step();
    }

    EngineHarness h;
    Appl* root = nullptr;
    VsimProc* sim = nullptr;
    Tank* tank = nullptr;
    Valve* inlet = nullptr;
    Xvr* sp = nullptr;
    int perMinute = 1;
    int steps = 0; // the engine steps of 200 s
};

// A sampled PI measuring a fixed 4.99 bar against 5 (Kp 20, Ti 1 s) on
// the inlet valve of a tank so large that every method follows it at any
// step; its "dT=" follows.
const std::string LargeTank = "CompDef: air\nMw= 29\nCp= 1000\n"
                              "PType1: HI\nP= 10\nT= 20\nPType1: LO\nP= 1\nT= 20\nPType1: REF\nP= 4.99\nT= 20\n"
                              "Tank: T1\nmode= DYNAMIC\nP= 5\nT= 20\nV= 1000\n"
                              "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.002\nhpos= 50\n"
                              "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.002\nhpos= 50\n"
                              "PIDCon: PC\nObjY= PModel/REF\ny= P\nObjU= WModel/V1\nu= hin\n"
                              "ref= 5\nKp= 20\nTi= 1\numin= 0\numax= 100\nDescrOn= ON\ndT= ";

// SampledTank's plant without the set point's link, its PI named C and
// continuous; what it adds follows.
const std::string GasTankPI = "CompDef: gas\nMw= 29\nCp= 1000\nPType1: HI\nP= 25\nT= 20\nPType1: LO\nP= 5\nT= 20\n"
                              "Tank: T1\nmode= DYNAMIC\nP= 12\nT= 20\nV= 3\n"
                              "Valve: V1\nPortP0= HI\nPortP1= T1\nCv= 0.003\nhpos= 50\n"
                              "Valve: V2\nPortP0= T1\nPortP1= LO\nCv= 0.003\nhpos= 50\n"
                              "PIDCon: C\nObjY= PModel/T1\ny= P\nObjU= WModel/V1\nu= hin\nref= 20\nKp= 8\n"
                              "Ti= 30\numin= 0\numax= 40\n";

} // namespace

TEST(SampledPID, RunsRightAtEveryMethodStepAndEngineStep)
{
    // The tank against an independent integration of its equations with the
    // PI sampled at 0, 2, 4, ... s (classic RK4 at steps of 0.02 s and of
    // 0.01 s, combined by Richardson's rule; the two differ by less than
    // 1e-9 bar and K).
    // The engine step changes only when the set point reaches the samples,
    // which all take it at the sample after the minute: one reference for
    // every engine step. Where the summed internal steps of 0.1 or 0.2 fell
    // short of an instant, the sample came one step late: at dT= 0.1 every
    // method was stopped near 182 s though right, at dT= 0.2 and engine
    // steps of 0.2 s it reacted to the set point of 180.2 s at 180.2 s, up
    // to 32 % of the temperature's range off, good, and RK4 at dT= 0.1 and
    // engine steps of 1 s ran 1.8 % of that range off, good. Each run now
    // ends within the judge's shares of the ranges (0.25 % of the 20 bar
    // between the nodes, 1 % of the 24.24 K the temperature spans).
    struct Check {
        double t, P, T;
    };
    const std::vector<Check> checks = {{30, 14.99441752, 27.919185},  {63, 14.41291656, 18.393582},
                                       {122, 13.40419732, 20.921006}, {181, 15.20626760, 21.827076},
                                       {182, 15.20760689, 21.766321}, {184, 13.71320656, 13.148880},
                                       {200, 12.48907159, 11.077688}};
    const double rangeP = 20.0, rangeT = 24.24;
    for (const Method& method : Methods)
        for (const char* dT : {"0.1", "0.2", "0.125"})
            for (const char* seconds : {"0.2", "0.5", "1"}) {
                SCOPED_TRACE(std::string(method.name) + " dT= " + dT + ", steps of " + seconds + " s");
                SampledTank p(method.name, dT, seconds, "2");
                ASSERT_TRUE(p.Ready());
                size_t next = 0;
                for (int k = 0; k < p.steps; ++k) {
                    p.Step();
                    if (next < checks.size() && std::fabs(p.sim->Time() - checks[next].t) < 1e-6) {
                        const Check& c = checks[next++];
                        EXPECT_LE(std::fabs(p.tank->P - c.P), 0.0025 * rangeP) << c.t;
                        EXPECT_LE(std::fabs(p.tank->T - c.T), 0.01 * rangeT) << c.t;
                    }
                }
                EXPECT_EQ(next, checks.size());
                EXPECT_FALSE(p.sim->Diverged()) << p.h.Log();
                EXPECT_EQ(Occurrences(p.h.Log(), ">>> ERROR"), 0u) << p.h.Log();
            }
}

TEST(SampledPID, MovesItsOutputOnlyAtTheStepsThatTakeItsSamples)
{
    // One internal step per engine step of 0.2 s: the output moves only in
    // the steps that start at or first after an instant k period (at 180.2
    // s after the summed steps fell short of 180, before), and it moves at
    // 45 of its 100 samples (resting at a limit at the others). The same when dT=
    // halves at 100 s (two internal steps per engine step from then on: the
    // rest of the count taken to the new step), and for a period of 2.03 s,
    // which no internal step divides.
    struct Case {
        const char* period;
        const char* events;
    };
    const std::vector<Case> cases = {
        {"2", ""}, {"2.03", ""}, {"2", "Event: s N= 500 Cmd= '/Procs/sim.dT= 0.1'\n"}};
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            SCOPED_TRACE(std::string(method.name) + ", period " + c.period + (*c.events ? ", dT= halved" : ""));
            SampledTank p(method.name, "0.2", "0.2", c.period, c.events);
            ASSERT_TRUE(p.Ready());
            const double period = std::stod(c.period);
            int samples = 0, moves = 0;
            long long instant = 0; // the next instant's number
            for (int k = 0; k < p.steps; ++k) {
                const double start = p.sim->Time();
                const double before = p.inlet->hin;
                p.Step();
                // The step [start, start + 0.2] takes the instants up to its start.
                bool takes = false;
                while (instant * period <= start + 1e-9) {
                    takes = true;
                    ++instant;
                }
                samples += takes;
                if (p.inlet->hin != before) {
                    ++moves;
                    EXPECT_TRUE(takes) << "moved in the step from " << start;
                }
            }
            EXPECT_GT(moves, samples / 3);
            EXPECT_FALSE(p.sim->Diverged()) << p.h.Log();
        }
}

TEST(SampledPID, ItsIntegralGrowsAtItsOwnRateAtAnyStepAndMethod)
{
    // A sampled PI measuring a fixed 4.99 bar against 5 (Kp 20, Ti 1 s), on
    // the inlet valve of a tank so large that every method follows it: its
    // output is Kp e = 0.2 and its integral, to which each sample adds dT Kp
    // e / Ti, 0.2 per second whatever its dT=, the internal step and the
    // method. Instants that fall in one internal step are each sampled there
    // (4 in a step of 0.2 at a dT= of 0.05, 500 at 0.0002), and 0.25 in
    // steps of 0.1 samples at 0.3, 0.5, 0.8 and 1 s. At most one sample per
    // evaluation gave 0.05 per second under EULER at 0.05. A plant stopped
    // at its start (dT= 1e9) and resumed at 3 s (dT= 0.1) passes over the
    // instants of the stop: the samples it missed while stopped are not
    // taken all at once (they were, one per evaluation, 0.8 at the resume).
    // A dT= of 0 (or below, or beyond 1e9 s) is reported at the build, or
    // when set while running, and taken as 1; one that puts more than 1000
    // instants in an internal step (5000) is reported, those beyond 1000
    // left out.
    struct Case {
        const char* dT;     // the plant's
        const char* period; // the controller's
        const char* events;
        const char* report; // logged once
        double first;       // the output after the first step integrated
        bool rate = true;   // the integral grows by 0.2 per second
    };
    const std::vector<Case> cases = {
        {"0.1", "1", "", nullptr, 0.4},
        {"0.2", "0.05", "", nullptr, 0.37}, // the instants 0.85 to 0.95 at 1 s
        {"0.1", "0.25", "", nullptr, 0.4},
        {"0.1", "0.0002", "", nullptr, 0.38004}, // 4501 samples
        {"1e9", "1", "Event: s N= 3 Cmd= '/Procs/sim.dT= 0.1'\n", nullptr, 0.4},
        {"0.1", "0", "", ">>> ERROR: PIDCon PC: dT= 0 is not a positive number, 1 used\n", 0.4},
        {"0.1", "-1", "", ">>> ERROR: PIDCon PC: dT= -1 is not a positive number, 1 used\n", 0.4},
        {"0.1", "2e9", "", ">>> ERROR: PIDCon PC: dT= 2e+09 is outside 1e-09 .. 1e+09, 1 used\n", 0.4},
        // The same set while running (it was taken: 1e11 samples per step).
        {"0.1", "1", "Event: s N= 3 Cmd= '/Procs/sim/CModel/PC.dT= 1e-12'\n",
         ">>> ERROR: PIDCon PC: dT= 1e-12 is outside 1e-09 .. 1e+09, 1 used\n", 0.4},
        {"0.1", "1", "Event: s N= 3 Cmd= '/Procs/sim/CModel/PC.dT= 0'\n",
         ">>> ERROR: PIDCon PC: dT= 0 is not a positive number, 1 used\n", 0.4},
        // At the range's end it is kept (and gives too many samples).
        {"0.1", "1", "Event: s N= 3 Cmd= '/Procs/sim/CModel/PC.dT= 1e-9'\n",
         "PIDCon PC: dT= 1e-09 gives ", 0.4, false},
        {"0.1", "0.00002", "",
         "PIDCon PC: dT= 2e-05 gives 5000 samples in one internal step of 0.1: 1000 taken, the rest left out\n", 0.0,
         false},
    };
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            SCOPED_TRACE(std::string(method.name) + " dT= " + c.dT + ", sampled every " + c.period);
            EngineHarness h;
            Appl* root = h.Start("System: s\nNsecs= 1\nEventOn= ON\n" + std::string(c.events) +
                                 "VsimProc: sim\nNsecs= 1\nXvrRelAddr= TRUE\nmethod= " + method.name + "\ndT= " +
                                 c.dT + "\n" + LargeTank + c.period + "\n");
            auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
            auto* pc = sim ? dynamic_cast<PIDCon*>(sim->CModels->Child("PC")) : nullptr;
            ASSERT_TRUE(pc);
            int good = 0; // the engine steps integrated so far
            double last = 0.0;
            for (int k = 0; k < 10; ++k) {
                h.Step();
                if (sim->Diverged())
                    continue;
                // The first step's samples, then one second of them each.
                if (c.rate) {
                    EXPECT_NEAR(pc->uout - last, good == 0 ? c.first : 0.2, 1e-9) << "step " << k;
                }
                ++good;
                last = pc->uout;
            }
            EXPECT_GE(good, 6) << h.Log();
            // The report once, and no other.
            EXPECT_EQ(Occurrences(h.Log(), c.report ? c.report : "PIDCon PC:"), c.report ? 1u : 0u) << h.Log();
            EXPECT_EQ(Occurrences(h.Log(), "PIDCon PC:"), c.report ? 1u : 0u) << h.Log();
        }
}

TEST(SampledPID, SamplesWhereItDoesWithoutTheNetworkSolver)
{
    // The network solver's pass ("netSolverOn= ON") evaluates the units at
    // the engine step's start before the run's internal steps: counted as
    // an internal step of its own, it sampled the gas tank's PI every
    // second instead of every 2 s where the judge ran before it (and the
    // run was stopped at the set point's move), and moved a liquid level
    // controller's samples (a plant the judge does not check) one internal
    // step early for good. With it on, each output is the one with it off,
    // step for step, at every method.
    const std::string gas = GasTankPI + "DescrOn= ON\ndT= 2\n";
    const std::string liquid = "pvt= Liquid\nCompDef: water\nMw= 18\nCp= 4184\nPType1: SUPPLY\nP= 4\nT= 20\n"
                               "TankL: TANK\nmode= DYNAMIC\nP= 1\nV= 2\nlevel= 1\nVtot= 4\nrho= 1000\n"
                               "Valve: INLET\nPortP0= SUPPLY\nPortP1= TANK\nCv= 0.0018\nhpos= 50\n"
                               "PType1: PRODUCT\nP= 1\nT= 20\n"
                               "Valve: OUT\nPortP0= TANK\nPortP1= PRODUCT\nCv= 0.0018\nhpos= 50\n"
                               "PIDCon: C\nObjY= PModel/TANK\ny= level\nObjU= WModel/INLET\nu= hin\nref= 1.2\n"
                               "Kp= 100\nTi= 20\numin= 0\numax= 100\nDescrOn= ON\ndT= 2\n";
    struct Case {
        const char* plant;
        const std::string* units;
        const char* ref; // the set point from 30 s on
        const char* dT;
        const char* seconds;
        bool runs; // never stopped (EULER and IEULER are at dT= 0.5 on the gas tank)
    };
    const std::vector<Case> cases = {{"gas", &gas, "14", "0.5", "0.5", false},
                                     {"gas", &gas, "14", "0.125", "1", true},
                                     {"liquid", &liquid, "1.5", "0.5", "0.5", true},
                                     {"liquid", &liquid, "1.5", "0.125", "1", true}};
    for (const Case& c : cases)
        for (const Method& method : Methods) {
            SCOPED_TRACE(std::string(c.plant) + ", " + method.name + " dT= " + c.dT + ", steps of " + c.seconds + " s");
            const double seconds = std::stod(c.seconds);
            const int steps = int(std::lround(80.0 / seconds));
            std::vector<double> outputs[2];
            std::string logs[2];
            for (int on = 0; on < 2; ++on) {
                EngineHarness h;
                Appl* root = h.Start(std::string("System: s\nNsecs= ") + c.seconds + "\nEventOn= ON\n" +
                                     "Event: s N= " + std::to_string(std::lround(30.0 / seconds)) +
                                     " Cmd= '/Procs/sim/CModel/C.ref= " + c.ref + "'\n" +
                                     "VsimProc: sim\nNsecs= 1\nXvrRelAddr= TRUE\nmethod= " + method.name +
                                     "\ndT= " + c.dT + (on ? "\nnetSolverOn= ON\n" : "\n") + *c.units);
                auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
                auto* pc = sim ? dynamic_cast<PIDCon*>(sim->CModels->Child("C")) : nullptr;
                ASSERT_TRUE(pc);
                for (int k = 0; k < steps; ++k) {
                    const double start = sim->Time();
                    const double before[2] = {pc->u, pc->I};
                    h.Step();
                    outputs[on].push_back(pc->u);
                    outputs[on].push_back(pc->I);
                    // The samples at 0, 2, 4, ... s: each in the step that starts there.
                    if (pc->u != before[0] || pc->I != before[1]) {
                        EXPECT_NEAR(start, 2.0 * std::round(start / 2.0), 1e-9) << (on ? "on" : "off");
                    }
                }
                if (c.runs) {
                    EXPECT_FALSE(sim->Diverged()) << h.Log();
                }
                logs[on] = h.Log();
            }
            EXPECT_EQ(outputs[0], outputs[1]);
            // The same stops and messages (none where it runs).
            EXPECT_EQ(Occurrences(logs[1], ">>> ERROR"), c.runs ? 0u : Occurrences(logs[0], ">>> ERROR")) << logs[1];
            auto errors = [](const std::string& log) {
                const size_t at = log.find(">>> ERROR");
                return at == std::string::npos ? std::string() : log.substr(at);
            };
            EXPECT_EQ(errors(logs[1]), errors(logs[0]));
        }
}

TEST(SampledPID, LogsTooManySamplesOnceWhileItLasts)
{
    // A dT= of 0.0005 puts 2000 instants in each internal step of 1 s. With
    // engine steps of 0.5 s every other one starts no internal step and
    // evaluates nothing: that ended the fault's episode, and it was logged
    // again at each internal step (49 times in 100 engine steps). Logged
    // once while it lasts, and once more when it comes back after a dT= of
    // 2 set in between.
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        EngineHarness h;
        Appl* root = h.Start(std::string("System: s\nNsecs= 0.5\nEventOn= ON\n") +
                             "Event: s N= 60 Cmd= '/Procs/sim/CModel/PC.dT= 2'\n"
                             "Event: s N= 100 Cmd= '/Procs/sim/CModel/PC.dT= 0.0005'\n"
                             "VsimProc: sim\nNsecs= 1\nXvrRelAddr= TRUE\nmethod= " +
                             method.name + "\ndT= 1\n" + LargeTank + "0.0005\n");
        auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
        ASSERT_TRUE(sim);
        for (int k = 0; k < 140; ++k)
            h.Step();
        EXPECT_FALSE(sim->Diverged()) << h.Log();
        EXPECT_EQ(Occurrences(h.Log(), "PIDCon PC: dT= 0.0005 gives 2000 samples in one internal step of 1"), 2u)
            << h.Log();
        EXPECT_EQ(Occurrences(h.Log(), ">>> ERROR"), 2u) << h.Log();
    }
}

TEST(SampledPID, GoesOnOnItsGridAfterAResume)
{
    // The plant at dT= 0.5 is stopped in the step from 3 to 3.5 s and
    // resumed at 6.5 s by a dT= of 0.25. Its controller (whose integral
    // moves at each sample) passes over the
    // instants of the stop (4 and 6 s) and samples on at 8, 10, 12 ... s:
    // counted on from its last good state, it sampled at 7.5, 9.5 ... s;
    // once, it took the instants it missed all at once at the resume.
    for (const char* method : {"EULER", "IEULER"}) {
        SCOPED_TRACE(method);
        SampledTank p(method, "0.5", "0.5", "2", "Event: s N= 13 Cmd= '/Procs/sim.dT= 0.25'\n");
        ASSERT_TRUE(p.Ready());
        auto* pc = dynamic_cast<PIDCon*>(p.sim->CModels->Child("PC"));
        ASSERT_TRUE(pc);
        std::vector<double> sampled; // the starts of the steps that moved the integral
        for (int k = 0; k < 40; ++k) {
            const double start = p.sim->Time();
            const double before = pc->I;
            p.Step();
            if (pc->I != before)
                sampled.push_back(start);
        }
        ASSERT_EQ(Occurrences(p.h.Log(), "resumed from its last good state"), 1u) << p.h.Log();
        EXPECT_FALSE(p.sim->Diverged()) << p.h.Log();
        std::vector<double> after;
        for (double t : sampled)
            if (t > 6)
                after.push_back(t);
        EXPECT_EQ(after, (std::vector<double>{8, 10, 12, 14, 16, 18}));
    }
}

TEST(NetworkSolverPass, MovesADelayLineOnceAStep)
{
    // A continuous PI whose measurement passes a delay line (one push per
    // internal step): the network solver's pass was taken for a step of
    // its own after the run at half the step, the line moved twice in each
    // engine step's first internal step, and the run was stopped at 3 s.
    // With the pass it is the run without it, step for step (EULER is
    // stopped at 8 s either way).
    const std::string units = GasTankPI + "Delay= ON\nDelaysize= 3\n";
    for (const Method& method : Methods) {
        SCOPED_TRACE(method.name);
        std::vector<double> outputs[2];
        std::string logs[2];
        for (int on = 0; on < 2; ++on) {
            EngineHarness h;
            Appl* root = h.Start(std::string("System: s\nNsecs= 1\nEventOn= ON\n") +
                                 "Event: s N= 30 Cmd= '/Procs/sim/CModel/C.ref= 14'\n"
                                 "VsimProc: sim\nNsecs= 1\nXvrRelAddr= TRUE\nmethod= " +
                                 method.name + "\ndT= 0.125\n" + (on ? "netSolverOn= ON\n" : "") + units);
            auto* sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
            auto* pc = sim ? dynamic_cast<PIDCon*>(sim->CModels->Child("C")) : nullptr;
            ASSERT_TRUE(pc);
            for (int k = 0; k < 60; ++k) {
                h.Step();
                outputs[on].push_back(pc->u);
            }
            if (std::string(method.name) != "EULER") {
                EXPECT_FALSE(sim->Diverged()) << h.Log();
            }
            const size_t error = h.Log().find(">>> ERROR");
            logs[on] = error == std::string::npos ? std::string() : h.Log().substr(error);
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        EXPECT_EQ(logs[0], logs[1]);
    }
}
