/*
 * Adds generated test signals to the measurement of the current step. NoisProc passes
 * initialisation on to its links and, on a read pass, calls those that have a variable. Such a
 * link sums its generators, filters the sum and puts the changed sample back into the measurement
 * history. Signal advances the generators, so it must run once per step, and LastSignal carries
 * its result to the next step.
 */
#include "noisproc.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "parm.h"
#include "xvr.h"

// ---- NoisProc ----

NoisProc::NoisProc()
{
    kind = Kind::ProcessConnection | 0x200;
}

int NoisProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

int NoisProc::Calc(int flags)
{
    if (flags & CalcFlag::Init)
        Pvr::InitLinks(this, CalcFlag::Init);
    if (flags & CalcFlag::ReadInputs)
        for (node* c = First(); c; c = c->Next()) {
            auto* link = dynamic_cast<Pvr*>(c);
            if (link && link->Variable())
                c->Calc(CalcFlag::ReadInputs);
        }
    return 0;
}

// ---- NoisXvr ----

NoisXvr::NoisXvr() = default;

int NoisXvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    // Settable: read and written with the configuration, seen and changed
    // by the Manager and Root levels. Shown: only listed for those levels.
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int Shown = ParmUse::ListOnly;
    constexpr int Set = 0xcc;
    constexpr int See = 0x0c;
    // One setting is declared in two calls because a call takes two words: SINE stores 1, SQUARE 2
    // and OFF 0, all in the same field.
    ParmEnum(ParmUse::First | ParmUse::Read | ParmUse::Write, 0, Set, "Sine=", &Sine.Sine, "SINE", 1, "SQUARE", 2);
    ParmEnum(ParmUse::Last | ParmUse::Read | ParmUse::Write, 0, Set, "Sine=", &Sine.Sine, "OFF", 0, nullptr, 0);
    ParmInt(Shown, 0, See, "SineNon=", &Sine.SineNon);
    ParmFloat(RW, 0, Set, "SineT=", &Sine.SineT);
    ParmFloat(RW, 0, Set, "SineA=", &Sine.SineA);
    ParmFloat(RW, 0, Set, "BiasA=", &Bias.BiasA);
    ParmEnum(RW, 0, Set, "Ramp=", &Ramp.Ramp, "ON", 1, "OFF", 0);
    ParmFloat(RW, 0, Set, "RampR=", &Ramp.RampR);
    ParmFloat(RW, 0, Set, "RampMaxA=", &Ramp.RampMaxA);
    ParmInt(Shown, 0, See, "RampNon=", &Ramp.RampNon);
    ParmFloat(Shown, 0, See, "RampA=", &Ramp.RampA);
    ParmEnum(RW, 0, Set, "Wite=", &Wite.Wite, "ON", 1, "OFF", 0);
    ParmFloat(RW, 0, Set, "WiteMaxA=", &Wite.WiteMaxA);
    ParmInt(Shown, 0, See, "WiteNon=", &Wite.WiteNon);
    ParmFloat(Shown, 0, See, "WiteA=", &Wite.WiteA);
    ParmEnum(RW, 0, Set, "Iwite=", &Iwite.Iwite, "ON", 1, "OFF", 0);
    ParmFloat(RW, 0, Set, "IwiteMaxA=", &Iwite.IwiteMaxA);
    ParmInt(Shown, 0, See, "IwiteNon=", &Iwite.IwiteNon);
    ParmFloat(Shown, 0, See, "IwiteA=", &Iwite.IwiteA);
    ParmEnum(RW, 0, Set, "Filt=", &Filt.Filt, "ON", 1, "OFF", 0);
    ParmFloat(RW, 0, Set, "FiltT1=", &Filt.FiltT1);
    ParmInt(Shown, 0, See, "FiltNon=", &Filt.FiltNon);
    ParmFloat(Shown, 0, See, "FiltA=", &Filt.FiltA);
    return 0;
}

float NoisXvr::Signal(int n, float ts)
{
    // Each partial sum is rounded to a float, in this order.
    float s = Sine.Calc(n, ts);
    s = float(s + Bias.Calc(n, ts));
    s = float(s + Ramp.Calc(n, ts));
    s = float(s + Wite.Calc(n, ts));
    s = float(s + Iwite.Calc(n, ts));
    return Filt.Calc(n, ts, s);
}

int NoisXvr::Calc(int flags)
{
    if (flags & CalcFlag::Init) {
        Pvr::Calc(CalcFlag::Init);
        LastSignal = 0.0f;
    }
    if ((flags & CalcFlag::ReadInputs) && xvr && xvr->Meas.HasData()) {
        const int n = CurN();
        // Without a current system the generators are given a step of 10 seconds.
        const float ts = CurSystem ? CurSystem->Nsecs : 10.0f;
        smpl s = xvr->Meas(n);
        const float g = Signal(n, ts);
        // With signals 0.2 and then 0.5, a controlled variable gets 0.2 and 0.5 added, any other
        // 0.2 and then 0.3, so that a value carried over ends 0.5 above its undisturbed level.
        if (xvr->IsKind(XvrKind::Cvr))
            s.value = s.value + g;
        else
            s.value = s.value + g - LastSignal;
        LastSignal = g;
        xvr->Meas.put(n, s);
    }
    return 0;
}
