// Site models in a system: a harness whose configuration begins with a
// system of 60 s steps, and the calls an MPC application makes on its
// model (0x801 at initialisation by the dummy application, then the
// history pass 0xC30 and the prediction pass 0x30 over a window).
#pragma once

#include "baseappl.h"
#include "engineharness.h"
#include "sitemodl.h"

#include <gtest/gtest.h>

#include <string>

class SiteSystem : public ::testing::Test {
protected:
    // "System: s", 60 s steps, then body.
    Appl* Start(const std::string& body, int k = 0)
    {
        return h.Start("System: s\nNsecs= 60\n" + body, k);
    }
    Appl* Root() const { return h.Root(); }
    int N() const { return h.Root()->N; }

    // The first model of application appl, and the first process
    // connection of the root.
    template <class M>
    M* Modl(const char* appl = "a", int k = 0)
    {
        auto* a = dynamic_cast<BaseAppl*>(h.Root(k)->FindAppl(appl));
        return a ? dynamic_cast<M*>(a->Modls->First()) : nullptr;
    }
    template <class M>
    SiteProc<M>* Proc(int k = 0)
    {
        return dynamic_cast<SiteProc<M>*>(h.Root(k)->procs->First());
    }
    // Starts the system and gives its first process connection (null when
    // it is no process twin of M).
    template <class M>
    SiteProc<M>* StartProc(const std::string& body)
    {
        Start(body);
        return Proc<M>();
    }

    // The history pass over the current step, and a prediction pass of
    // steps steps after it.
    void HistoryPass(SiteModl* m)
    {
        CalcWinStart = N() - 1;
        CalcWinEnd = N();
        m->Calc(0xC30);
    }
    void PredictionPass(SiteModl* m, int steps)
    {
        CalcWinStart = N();
        CalcWinEnd = N() + steps;
        m->Calc(0x30);
    }

    Xvr* Var(const char* name) { return dynamic_cast<Xvr*>(h.Root()->FindXvr(name)); }
    // A good measurement at step k (default: N).
    void SetMeas(const char* name, double value, int k = -1)
    {
        smpl s;
        s.Set(value, 1);
        Var(name)->Meas.put(k < 0 ? N() : k, s);
    }
    smpl Meas(const char* name, int k = -1) { return Var(name)->Meas(k < 0 ? N() : k); }

    EngineHarness h;
};
