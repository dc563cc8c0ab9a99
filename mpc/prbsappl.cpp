/*
 * Drives a plant test: each unblocked step settles the statuses, makes or continues a switching
 * sequence per Mvr, writes it into the Mvrs' future samples and, given a model, runs it over past
 * and future. The order matters: the sequence is written according to the statuses already held
 * within the application's, and the prediction pass comes after the samples are in place. PrbsGen,
 * PrbsN0 and Npred decide when a sequence is made; PrbsN0 then ties sequence indices to step
 * numbers. The setters send update lines with the keywords that Keywords() binds to the fields.
 */
#include "prbsappl.h"

#include "appl.h"
#include "basemodl.h"
#include "cnfg.h"
#include "cvr.h"
#include "dvr.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "mvr.h"
#include "parm.h"
#include "random15.h"
#include "updtline.h"
#include "mpcutil.h"

#include <cmath>

using MpcUtil::Each;
using MpcUtil::Good;
using MpcUtil::HoldWithinApplStatus;
using MpcUtil::Sample;

PrbsAppl::PrbsAppl()
{
    kind |= ApplKind::Prbs;
    MasterOn = 1;
    DesMode = ApplMode::ACTIVE;
}

int PrbsAppl::Keywords()
{
    DefKeyword(this);
    BaseAppl::Keywords();
    const int Send = ParmAttr::Send;
    const int RW = ParmUse::Read | ParmUse::Write | ParmUse::NoEffect;
    ParmEnum(ParmUse::Both | RW, Send, 0x8f, "MasterOn=", &MasterOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::First | RW, Send, 0xaf, "DesMode=", &DesMode, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last | RW, Send, 0xaf, "DesMode=", &DesMode, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    ParmEnum(ParmUse::First, Send, 0x0c, "Status=", &Status, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last, Send, 0x0c, "Status=", &Status, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    ParmEnum(ParmUse::Both | ParmUse::Write | ParmUse::NoEffect, Send, 0x8f, "PrbsGen=", &PrbsGen, "ON", 1, "OFF", 0);
    ParmInt(ParmUse::Both | RW, Send, 0x8f, "PrbsTavg=", &PrbsTavg);
    ParmInt(ParmUse::WriteOnly, Send, 0x8f, "PrbsN0=", &PrbsN0);
    return 0;
}

void PrbsAppl::SetPrbsTavg(int steps)
{
    UpdtLine("PrbsTavg=").Int(steps).Send(this, MmbrFlag::Setter);
}

void PrbsAppl::SetPrbsN0(int n)
{
    UpdtLine("PrbsN0=").Int(n).Send(this, MmbrFlag::Setter);
}

void PrbsAppl::SetPrbsGen(bool on)
{
    UpdtLine("PrbsGen=").Word(on ? "ON" : "OFF").Send(this, MmbrFlag::Setter);
}

unsigned PrbsAppl::Seed(int N, int k)
{
    // (N + 107 k) modulo 32768, taken non-negative for any N.
    const long long s = ((long long)N + 107LL * k) % 32768;
    // The remainder keeps the sign of the sum: N = -200, k = 1 gives -93, lifted to 32675, while N
    // = 32760 gives 32867, wrapped to 99.
    return unsigned(s < 0 ? s + 32768 : s);
}

// ---------------------------------------------------------------------------
// Initialisation and reload

void PrbsAppl::ChooseModel(bool report)
{
    // Cleared first, so a reload cannot keep a pointer to a model that has left the list.
    model = nullptr;
    for (node* c = Modls->First(); c; c = c->Next()) {
        auto* m = dynamic_cast<BaseModl*>(c);
        if (!m)
            continue;
        if (model && report)
            PostMsg(1, CurRoot(), "** MULTIPLE models for PrbsAppl **");
        // The last model in the list wins; with three of them the message is posted twice.
        model = m;
    }
}

int PrbsAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    Appl* root = CurSystem;
    if (flags & CalcFlag::Init) {
        // No move blocks: the Mvrs' future values are their stored history.
        Each<Mvr>(Mvrs, [](Mvr& m) { m.Blocking.Resize(0); });
        ChooseModel(true);
        if (model)
            model->Calc(CalcFlag::Init | CalcFlag::SaveState);
        else
            PostMsg(1, this, "** NO MODL in PrbsAppl **");
    } else if (flags & CalcFlag::Reload) {
        ChooseModel(false);
        if (model)
            model->Calc(CalcFlag::Reload);
    }
    // Tested apart from the branches above, so a call carrying both Init and Step initialises
    // first and then steps.
    if ((flags & CalcFlag::Step) && root && !root->blockFlag)
        Step(root->N);
    return 0;
}

// ---------------------------------------------------------------------------
// Step

void PrbsAppl::Step(int N)
{
    // 1. The application's status. Without a model the experiment cannot be
    // followed by predictions: the application stays off, and with it its
    // variables (an Mvr below ADVISORY holds its value).
    Status = MasterOn == 1 ? DesMode : ApplMode::STOPPED;
    if (!model)
        Status = ApplMode::STOPPED;
    // Must be set before the Mvr and Cvr loops: a 0 left from an earlier step could hold the
    // application at TRACKING in 5.
    GroupStatus = 255;

    // 2.-4. The variables' statuses and their sub-applications.
    Each<Dvr>(Dvrs, [](Dvr& d) {
        d.Status = d.Mode < XvrStatus::TRACKING ? d.Mode : XvrStatus::TRACKING;
    });
    const int desMode = DesMode;
    Each<Mvr>(Mvrs, [N, desMode](Mvr& m) {
        m.Validate();
        if (m.Mode == XvrMode::STOPPED)
            m.Status = XvrStatus::STOPPED;
        else if (!Good(m.Meas(N)))
            m.Status = XvrStatus::FAILED;
        else
            m.Status = XvrStatus::TRACKING;
        // With DesMode ACTIVE an Mvr also needs CtrlExtrnl 1 to be moved. Under ADVISORY it
        // becomes ACTIVE here without that, and 6 lowers it to at most ADVISORY, which still lets
        // Apply write the pattern.
        if (m.Status == XvrStatus::TRACKING && m.Mode == XvrMode::ACTIVE && Good(m.Iv(N)) &&
            (m.CtrlExtrnl == 1 || desMode < ApplMode::ACTIVE))
            m.Status = XvrStatus::ACTIVE;
        m.QualifySubAppls(m.Status == XvrStatus::ACTIVE);
    });
    Each<Cvr>(Cvrs, [N](Cvr& c) {
        c.Validate();
        // Unlike an Mvr, a Cvr with a bad measurement becomes STOPPED, not FAILED.
        if (!Good(c.Meas(N)) || c.Mode == XvrMode::STOPPED)
            c.Status = XvrStatus::STOPPED;
        else
            c.Status = c.Mode == XvrMode::ACTIVE ? XvrStatus::ACTIVE : XvrStatus::TRACKING;
        c.QualifySubAppls(c.Status == XvrStatus::ACTIVE);
    });

    // 5. Every sub-application lost.
    if (GroupStatus == 0 && Status > ApplMode::TRACKING)
        Status = ApplMode::TRACKING;

    // 6. The variables' statuses within the application's.
    HoldWithinApplStatus(*this);

    // 7. Whether a sequence is generated and applied.
    const bool on = Status >= ApplMode::ADVISORY;
    // With Npred = 60 and PrbsN0 = 100 this turns true at N = 159. Renewing there keeps the plan's
    // indices inside the 120 stored places.
    const bool usedUp = (long long)N - PrbsN0 >= (long long)Npred - 1;
    bool generate = false;
    bool apply = false;
    // A request (PrbsGen 1) or a running sequence (PrbsN0 above 0) goes on even while the
    // application is off; Apply then holds the Mvrs' present values. With PrbsN0 at 0 the first
    // sequence waits until the application is on, and a negative PrbsN0 also delays it: -50 with
    // Npred = 60 waits until N = 9.
    if (PrbsGen == 1)
        generate = apply = true;
    else if (PrbsN0 > 0)
        generate = usedUp, apply = true;
    else if (PrbsN0 == 0)
        generate = apply = on;
    else
        generate = apply = on && usedUp;
    if (generate)
        Generate(N, PrbsGen == 1 || PrbsN0 == 0);
    // Generate has just set PrbsN0 to N, so this tests the new value; a sequence made at step 0 is
    // not applied.
    if (apply && PrbsN0 > 0)
        Apply(N);

    // 10. The model over the history and over the prediction window.
    if (!model)
        return;
    LastCalcStep = N;
    CalcWinStart = StepAfter(N, -(long long)Nstep);
    CalcWinEnd = N;
    model->Calc(CalcFlag::RestoreState | CalcFlag::Step | CalcFlag::Measure | CalcFlag::SaveState);
    // The second pass starts where the measured one ended and does not ask for SaveState, so
    // predicted values do not replace the state saved from the history.
    CalcWinStart = N;
    CalcWinEnd = StepAfter(N, Npred);
    MvrHoldFlag = 0;
    model->Calc(CalcFlag::RestoreState | CalcFlag::Step);
    if (model->IsKind(Kind::Model | 0x200)) {
        const StepSpan window = CalcWinSteps();
        Each<Cvr>(Cvrs, [window](Cvr& c) {
            if (!c.PredSeries.HasData() || !c.ModelSeries.HasData())
                return;
            for (long long k = window.first; k <= window.last; ++k)
                c.PredSeries.put(int(k), c.ModelSeries(int(k)));
        });
    }
}

void PrbsAppl::Generate(int N, bool fresh)
{
    // A positive interval is needed below, where the threshold divides by it.
    if (PrbsTavg <= 0) {
        PrbsTavg = 20;
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Global PrbsTavg set to");
        PostMsgInt(20);
    }
    // Two horizons: one to step through before renewal, one for the plan to look ahead into.
    const int length = Npred > 0 ? 2 * Npred : 0;
    int k = 0;
    // The process-wide generator, reseeded for every Mvr.
    Random15& random = ProcessRandom();
    Each<Mvr>(Mvrs, [&](Mvr& m) {
        // Counts every Mvr, whatever its status, so a seed depends only on the step and the place
        // in the list.
        ++k;
        random.Seed(Seed(N, k));
        // The Mvr keeps this copy, so later changes of the application's PrbsTavg do not reach it.
        if (m.PrbsTavg == 0)
            m.PrbsTavg = PrbsTavg;
        const int T = m.PrbsTavg;
        // For T = 20 a draw must exceed 0.94 of Max, and a switch needs at least 5 draws since the
        // last one; the 100th forces it. Evenly spread draws thus switch about every 21 steps.
        const double threshold = (1.0 - 1.2 / T) * Random15::Max;
        const long long longest = 5LL * T;
        int start = 1;
        // A sequence continues only when it exists for this horizon; any
        // other (none yet, or sized for another "Npred=") starts anew.
        if (!fresh && m.PrbsSeq.Size() == length && length > 0) {
            // The second half moves to the front and filling resumes at Npred, so the new part
            // carries on from the last level already drawn.
            for (int i = 0; i < Npred; ++i)
                m.PrbsSeq[i] = m.PrbsSeq[Npred + i];
            start = Npred;
        } else {
            m.PrbsSeq.Resize(length);
            if (length > 0)
                m.PrbsSeq[0] = 0;
            m.PrbsNsw = 0;
        }
        long long r = 0;
        for (int i = start; i < length; ++i) {
            const int x = random.Next();
            ++r;
            const int prev = m.PrbsSeq[i - 1];
            if (r == longest || (x > threshold && r > 0.2 * T)) {
                r = 0;
                ++m.PrbsNsw;
                // Level 0 lasts only until the first switch; from then on the sequence alternates
                // between 1 and -1.
                m.PrbsSeq[i] = prev == 0 ? 1 : -prev;
            } else {
                m.PrbsSeq[i] = prev;
            }
        }
    });
    // The request is used up here; otherwise every step would start a new sequence.
    PrbsGen = 0;
    PrbsN0 = N;
}

void PrbsAppl::Apply(int N)
{
    // The plan reaches Npred - 1 steps ahead, as far as the rings hold.
    const long long last = StepsAheadEnd(N, (long long)Npred - 1);
    Each<Mvr>(Mvrs, [N, last, this](Mvr& m) {
        if (!m.Meas.HasData())
            return;
        if (m.Status >= XvrStatus::ADVISORY) {
            const double c = m.Iv.HasData() ? m.Iv(N).value : m.Meas(N).value;
            const double high = c + m.MaxUp;
            // The sign of MaxDn does not matter: with c = 50, MaxUp = 3 and MaxDn = 2 or -2, the
            // levels are 53 and 48.
            const double low = c - std::fabs(m.MaxDn);
            for (int e = 1; N + (long long)e <= last; ++e) {
                // Right after generation N equals PrbsN0, so e = 1 reads place 0; five steps later
                // it reads place 5. Outside the sequence the Mvr stays at c.
                const long long idx = (long long)N - PrbsN0 + e - 1;
                double v = c;
                if (m.PrbsActive == 1 && idx >= 0 && idx < m.PrbsSeq.Size()) {
                    const int s = m.PrbsSeq[int(idx)];
                    v = s == 1 ? high : (s == -1 ? low : c);
                }
                m.Meas.put(StepAfter(N, e), Sample(v, 1));
            }
        } else {
            // Repeating the present sample, status included, also overwrites any pattern planned
            // in earlier steps.
            const smpl now = m.Meas(N);
            for (int e = 1; N + (long long)e <= last; ++e)
                m.Meas.put(StepAfter(N, e), now);
        }
    });
}
