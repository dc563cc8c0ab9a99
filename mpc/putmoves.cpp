// The end of a controller step: the optimum applied to the Mvrs' plans, the
// linearisation error of the latest model run, and each Mvr's value for the
// next step.
#include "mpcappl.h"
#include "internal/workspace.h"

#include "cvr.h"
#include "logfile.h"
#include "mvr.h"
#include "qpstep_util.h"
#include "mpcutil.h"

#include <algorithm>

using MpcUtil::Each;
using MpcUtil::Sample;

using namespace QpStep;

namespace {

// The sample bit of a variable's Status.
int StatusBit(int status)
{
    switch (status) {
    case XvrStatus::FAILED:
        return SmplBit::Failed;
    case XvrStatus::STOPPED:
        return SmplBit::Stopped;
    case XvrStatus::TRACKING:
        return SmplBit::Tracking;
    case XvrStatus::ADVISORY:
        return SmplBit::Advisory;
    case XvrStatus::ACTIVE:
        return SmplBit::Active;
    default:
        return 0;
    }
}

} // namespace

// Moves each free parameter from ParCur towards ParOpt by the fraction alfa, then stamps the free
// Mvrs with the step. It has to run before PutNewMvs, which uses the parameters only under the
// current stamp.
void MpcAppl::PutParOpt(float alfa)
{
    const int N = CurN();
    const bool trace = TraceOn();
    const int nP = std::min({ws->FreeParCount, ws->ParMvr.Size(), ws->ParBlock.Size(), ws->ParOpt.Size(),
                             ws->ParCur.Size(), ws->ParUpper.Size(), ws->ParLower.Size()});
    for (int j = 0; j < nP; ++j) {
        Mvr* m = ws->ParMvr[j];
        if (!m)
            continue;
        const double s = double(alfa) * (ws->ParOpt[j] - ws->ParCur[j]);
        // The limits bound the move, not the value: alfa 0.5, ParCur 10, ParOpt 14 and ParUpper 1
        // give s = 2, cut to 1, so 11 is stored.
        const double step = std::max(ws->ParLower[j], std::min(s, ws->ParUpper[j]));
        m->ParVal[ws->ParBlock[j]] = float(ws->ParCur[j] + step);
    }
    const int nF = std::min(ws->FreeMvrCount, ws->FreeMvrs.Size());
    for (int i = 0; i < nF; ++i) {
        Mvr* m = ws->FreeMvrs[i];
        if (!m)
            continue;
        m->ParStep = N;
        m->ParBaseValue = float(m->Meas(N).value);
    }
    Noptm = N;

    if (trace) {
        LogPrintf("Putting ParOpt back to Mvrs:");
        Mvr* current = nullptr;
        for (int j = 0; j < nP; ++j) {
            if (ws->ParMvr[j] != current) {
                current = ws->ParMvr[j];
                LogPrintf("\n%15s.P: ", current ? current->Name() : "?");
            }
            // Logs the raw optimum, before alfa and the limits were applied.
            LogPrintf("%g ", ws->ParOpt[j]);
        }
        LogPrintf("\n");
    }
}

// Sums the squared gaps between model and linear prediction, each in units of the Cvr's Span: gaps
// of 2 and 1 with Span 10 give 0.04 + 0.01 = 0.05. Returns 1 when the sum exceeds LinErrorLim.
int MpcAppl::CalcLinError()
{
    const int N = CurN();
    LinError = 0.0f;
    Each<Cvr>(Cvrs, [&](Cvr& c) {
        if (c.Status != XvrStatus::ADVISORY && c.Status != XvrStatus::ACTIVE)
            return;
        for (int i = 0; i < c.Eval.Size() && i < c.LinPred.Size(); ++i) {
            const float e = float((c.ModelSeries(StepAfter(N, c.Eval[i])) - double(c.LinPred[i])) / c.Span);
            LinError += e * e;
        }
    });
    return LinError > LinErrorLim ? 1 : 0;
}

void MpcAppl::PutNewMvs()
{
    const int N = CurN();
    Each<Mvr>(Mvrs, [&](Mvr& m) {
        const smpl now = m.Meas(N);
        const float v = float(now.value);
        // Replaces only the status bits; the sample's other bits carry over to the next step.
        int w = (now.status & ~SmplBit::StatusBits) | StatusBit(m.Status);
        if (m.Status >= XvrStatus::ADVISORY && m.LimitStat != 0)
            w |= SmplBit::Limited;
        // The first step carries the status bits too.
        if (N == 1)
            m.Meas.put(N, Sample(v, w));
        float next = v;
        // ParVal[0] is a move, not a position: v = 50 and 1.5 give 51.5. An Mvr not stamped this
        // step, or not ACTIVE, repeats its present value, so an old plan is not applied again.
        if (m.ParStep == N && m.Status == XvrStatus::ACTIVE && m.ParVal.Size() > 0)
            next = v + m.ParVal[0];
        m.Meas.put(StepAfter(N, 1), Sample(next, w));
    });
}
