#include "ctrlhooks.h"

#include "appl.h"
#include "basemodl.h"
#include "cvr.h"
#include "exprmodl.h"
#include "globals.h"
#include "logfile.h"
#include "mpcappl.h"
#include "mssg.h"
#include "mvr.h"
#include "mpcutil.h"

#include <algorithm>
#include <cmath>
#include <string>

using MpcUtil::Each;
using MpcUtil::Good;

namespace {

bool ControllerTrace()
{
    return CurSystem && (CurSystem->DebugOn & 4);
}

// The number of move blocks of an Mvr whose move and start both exist.
int BlockCount(const Mvr& m)
{
    return std::min(m.ParVal.Size(), m.ParSamp.Size());
}

// The horizon a Cvr asks for ("DesHorz=") within the application's, or the
// given default when it asks for none.
int CvrHorizon(const Cvr& c, int applHorizon, int deflt)
{
    if (c.DesHorz <= 0)
        return deflt;
    return std::min(c.DesHorz, applHorizon);
}

// ---- CtrlModl: sensitivities by perturbation.

void PerturbHorizons(BaseModl&)
{
    auto* appl = dynamic_cast<MpcAppl*>(CurAppl);
    if (!appl)
        return;
    int a = 0;
    Each<Mvr>(appl->Mvrs, [&a](Mvr& m) { a = std::max(a, m.lastpert); });
    if (appl->Nhorz < a && ControllerTrace())
        LogPrintf("WARNING: %s->Nhorz = %d Mvr lastpert = %d\n", appl->Name(), appl->Nhorz, a);
    Each<Cvr>(appl->Cvrs, [appl](Cvr& c) { c.Nhorz = CvrHorizon(c, appl->Nhorz, appl->Nhorz); });
}

void PerturbSetup(BaseModl&, int n)
{
    auto* appl = dynamic_cast<MpcAppl*>(CurAppl);
    if (!appl)
        return;
    std::vector<Mvr*> mvrs;
    Each<Mvr>(appl->Mvrs, [&mvrs](Mvr& m) { mvrs.push_back(&m); });
    Each<Cvr>(appl->Cvrs, [n, &mvrs](Cvr& c) { SetupEvalPoints(c, n, mvrs); });
}

// One sensitivity entry: the response to the perturbation dp, filtered
// with the previous entry.
void PutSensitivity(Cvr& c, int e, int col, double run, double base, double dp, double updFilt)
{
    Vector& row = c.Amat.Row(e);
    row[col] = (1.0 - updFilt) * (run - base) / dp + updFilt * row[col];
}

// The perturbation of an Mvr: dp when raising the Mvr's plan by dp keeps
// it within its high limit, else -dp when lowering it keeps it within its
// low limit. A range narrower than that (or none) takes the side with the
// more room and a step of that room (at least a hundredth of dp, upwards
// when neither side has room): the gain is measured where the Mvr can
// move, where what the model drives still responds; a valve demanded
// beyond its stroke stops at its end and would show a share of its gain.
double PerturbationStep(Mvr& m, double dp, int N)
{
    if (!(dp > 0))
        return dp;
    double top = -HUGE_VAL;
    double bottom = HUGE_VAL;
    for (int j = 0; j < BlockCount(m); ++j) {
        const double v = m.GetPlannedValue(StepAfter(N, (long long)m.ParSamp[j] + 1)).value;
        top = std::max(top, v);
        bottom = std::min(bottom, v);
    }
    // A limit that is off leaves all the room there is.
    const smpl high = m.High(N);
    const smpl low = m.Low(N);
    const double above = Good(high) ? high.value - top : HUGE_VAL;
    const double below = Good(low) ? bottom - low.value : HUGE_VAL;
    if (!(dp > above) || !std::isfinite(top))
        return dp;
    if (!(dp > below))
        return -dp;
    const double room = std::max(std::max(above, below), 0.01 * dp);
    return below > above ? -room : room;
}

void PerturbAmats(BaseModl& model)
{
    auto* appl = dynamic_cast<MpcAppl*>(CurAppl);
    if (!appl) {
        PostMsg(4, CurAppl, "Wrong appl for CvrAmats");
        return;
    }
    const int N = CurN();
    const int eachParam = appl->EachParam;
    const double relPert = appl->RelPert;
    double updFilt = appl->UpdFilt;
    // The first matrices have no predecessor to be filtered with.
    if (!appl->FirstPertDone) {
        updFilt = 0.0;
        appl->FirstPertDone = 1;
    }
    const int off = SensitivityOffset(*appl);

    int col = 0;
    Each<Mvr>(appl->Mvrs, [&](Mvr& m) {
        const int nb = BlockCount(m);
        if (nb == 0)
            return;
        double dp = double(m.Span) * relPert;
        if (!(std::fabs(dp) > 0.0) || !std::isfinite(dp)) {
            // No perturbation is possible: the Mvr's columns stay zero.
            LogPrintf("** CvrAmats: no perturbation for Mvr %s (Span %g, RelPert %g) **\n", m.Name(),
                      double(m.Span), relPert);
            Each<Cvr>(appl->Cvrs, [&](Cvr& c) {
                for (int j = 0; j < nb; ++j) {
                    for (int e = 0; e < c.Eval.Size(); ++e)
                        c.Amat.Row(e)[col + j] = 0.0;
                    c.ParListMvr[col + j] = &m;
                    c.ParListBlock[col + j] = j;
                }
            });
            col += nb;
            return;
        }
        dp = PerturbationStep(m, dp, N);
        if (eachParam) {
            for (int j = 0; j < nb; ++j) {
                const float old = m.ParVal[j];
                m.ParVal[j] = float(old + dp);
                model.Calc(0x30);
                Each<Cvr>(appl->Cvrs, [&](Cvr& c) {
                    for (int e = 0; e < c.Eval.Size(); ++e) {
                        const int t = StepAfter(N, c.Eval[e]);
                        if (c.Eval[e] + off > m.ParSamp[j])
                            PutSensitivity(c, e, col + j, c.ModelSeries(t), c.PredSeries(t), dp, updFilt);
                        else
                            c.Amat.Row(e)[col + j] = 0.0;
                    }
                    c.ParListMvr[col + j] = &m;
                    c.ParListBlock[col + j] = j;
                });
                m.ParVal[j] = old;
            }
        } else {
            // One run: the response to a move of a later block is the
            // response to the first block's move, shifted by its start.
            const float old = m.ParVal[0];
            m.ParVal[0] = float(old + dp);
            model.Calc(0x30);
            Each<Cvr>(appl->Cvrs, [&](Cvr& c) {
                for (int j = 0; j < nb; ++j) {
                    for (int e = 0; e < c.Eval.Size(); ++e) {
                        const int t = StepAfter(N, (long long)c.Eval[e] - m.ParSamp[j]);
                        if (c.Eval[e] + off > m.ParSamp[j])
                            PutSensitivity(c, e, col + j, c.ModelSeries(t), c.PredSeries(t), dp, updFilt);
                        else
                            c.Amat.Row(e)[col + j] = 0.0;
                    }
                    c.ParListMvr[col + j] = &m;
                    c.ParListBlock[col + j] = j;
                }
            });
            m.ParVal[0] = old;
        }
        col += nb;
    });

    const bool increments = model.IsKind(0x500208);
    Each<Cvr>(appl->Cvrs, [&](Cvr& c) {
        c.ParCount = col;
        if (!increments || !c.Integ)
            return;
        // An integrating Cvr of such a model takes the increments between
        // its evaluation points.
        for (int p = 0; p < col; ++p)
            for (int e = c.Eval.Size() - 1; e >= 1; --e) {
                const double before = c.Amat.Row(e - 1)[p];
                c.Amat.Row(e)[p] -= before;
            }
    });
}

// ---- ExprModl and ExprProc: sensitivities from the step responses.

// The Mvr an input element responds to, or null for a Dvr input.
Mvr* ElementMvr(const ExprIvr& e)
{
    return e.Ivr && e.Ivr->IsKind(XvrKind::Mvr) ? dynamic_cast<Mvr*>(e.Ivr) : nullptr;
}

void StepRespHorizons(BaseModl& model)
{
    auto* appl = dynamic_cast<MpcAppl*>(CurAppl);
    if (!appl)
        return;
    Each<ExprCvr>(&model, [appl](ExprCvr& link) {
        Cvr* c = link.GetCvr();
        if (!c)
            return;
        int h = 0;
        int a = 0;
        Each<ExprIvr>(&link, [&h, &a](ExprIvr& e) {
            int L = e.A.Size();
            if (L <= 0)
                return;
            if (e.Ivr && !e.Ivr->IsKind(XvrKind::Dvr))
                if (auto* m = dynamic_cast<Mvr*>(e.Ivr)) {
                    L += m->lastpert;
                    a = std::max(a, m->lastpert);
                }
            h = std::max(h, L);
        });
        if (h == 0)
            h = appl->Nhorz;
        c->Nhorz = CvrHorizon(*c, appl->Nhorz, std::min(appl->Nhorz, h));
        if (ControllerTrace()) {
            if (c->Nhorz < h)
                LogPrintf("WARNING: %s->Nhorz TRUNC: %d --> %d\n", c->Name(), h, c->Nhorz);
            if (c->Nhorz < a + 5)
                LogPrintf("WARNING: %s->Nhorz = %d Mvr lastpert = %d\n", c->Name(), c->Nhorz, a);
        }
    });
}

void StepRespSetup(BaseModl& model, int n)
{
    if (!dynamic_cast<MpcAppl*>(CurAppl))
        return;
    std::string text = "\n";
    Each<ExprCvr>(&model, [n, &text](ExprCvr& link) {
        Cvr* c = link.GetCvr();
        if (!c)
            return;
        std::vector<Mvr*> mvrs;
        Each<ExprIvr>(&link, [&mvrs](ExprIvr& e) {
            if (e.A.Size() > 0)
                if (Mvr* m = ElementMvr(e))
                    mvrs.push_back(m);
        });
        SetupEvalPoints(*c, n, mvrs);
        text += c->Name();
        text += ".EvalPnt = [";
        for (int i = 0; i < c->Eval.Size(); ++i)
            text += std::to_string(c->Eval[i]) + " ";
        text += "]\n";
    });
    text += "\n";
    LogWrite(text.c_str());
}

void StepRespAmats(BaseModl& model)
{
    auto* appl = dynamic_cast<MpcAppl*>(CurAppl);
    if (!appl)
        return;
    const int off = SensitivityOffset(*appl);
    Each<ExprCvr>(&model, [off](ExprCvr& link) {
        Cvr* c = link.GetCvr();
        if (!c)
            return;
        int col = -1;
        for (int e = 0; e < c->Eval.Size(); ++e) {
            col = -1;
            Each<ExprIvr>(&link, [&](ExprIvr& el) {
                Mvr* m = ElementMvr(el);
                if (!m)
                    return;
                const int nb = BlockCount(*m);
                for (int j = 0; j < nb; ++j) {
                    ++col;
                    // The block's move enters the model at N + ParSamp + 1, so
                    // the point lies d steps after it: a plain Cvr has moved by
                    // coefficient d, an integrating one by the sum of the
                    // coefficients 0 .. d (its model integrates each of them).
                    const long long d = (long long)c->Eval[e] + off - 1 - m->ParSamp[j];
                    const int di = int(std::max<long long>(std::min<long long>(d, INT32_MAX - 1), -1));
                    if (!c->Integ)
                        c->Amat.Row(e)[col] = el.StepCoef(di);
                    else
                        c->Amat.Row(e)[col] = di < 0 ? 0.0f : el.StepSum(di + 1);
                    if (e == 0) {
                        c->ParListMvr[col] = m;
                        c->ParListBlock[col] = j;
                    }
                }
            });
        }
        c->ParCount = col + 1;
    });
}

class PerturbFamily final : public CtrlHooks {
public:
    void Horizons(BaseModl& model) override { PerturbHorizons(model); }
    void Setup(BaseModl& model, int n) override { PerturbSetup(model, n); }
    void Amats(BaseModl& model) override { PerturbAmats(model); }
};

class StepRespFamily final : public CtrlHooks {
public:
    void Horizons(BaseModl& model) override { StepRespHorizons(model); }
    void Setup(BaseModl& model, int n) override { StepRespSetup(model, n); }
    void Amats(BaseModl& model) override { StepRespAmats(model); }
};

} // namespace

int SensitivityOffset(const MpcAppl& appl)
{
    if (appl.LastCalcStep <= 0)
        return 0;
    return CurN() - appl.LastCalcStep;
}

void SetupEvalPoints(Cvr& c, int n, const std::vector<Mvr*>& mvrs)
{
    if (n < 1)
        n = 1;
    // The horizon and the offset held inside the marks 0 .. n.
    const int H = std::max(1, std::min(c.Nhorz, n));
    const int d = std::max(0, std::min(c.EvalDT, H - 1));
    if (std::min(c.Neval, n) < 1)
        c.Neval = 1;
    else if (c.Neval >= n)
        c.Neval = n;
    const int k = std::min(c.Neval, H);
    std::vector<char> mark(size_t(n) + 1, 0);
    const int x = int(std::ceil(double(H - d) / double(k)));
    for (int j = 1; j <= k; ++j)
        mark[size_t(std::min(d + j * x, H))] = 1;
    for (Mvr* m : mvrs)
        for (int i = 1; i < m->ParSamp.Size(); ++i)
            mark[size_t(std::min(std::max(m->ParSamp[i], d + 1), H))] = 1;

    int count = 0;
    for (int s = 0; s <= n; ++s)
        count += mark[size_t(s)];
    if (count > c.Eval.Capacity()) {
        LogPrintf("** Eval of %s: room for %d points, %d needed **\n", c.Name(), c.Eval.Capacity(), count);
        count = c.Eval.Capacity();
    }
    c.Eval.SetLength(count);
    int i = 0;
    for (int s = 0; s <= n && i < count; ++s)
        if (mark[size_t(s)])
            c.Eval[i++] = s;
}

void InstallControllerHooks()
{
    static PerturbFamily perturb;
    static StepRespFamily stepResp;
    InstallCtrlHooks(CtrlFamily::Perturbed, &perturb);
    InstallCtrlHooks(CtrlFamily::StepResponse, &stepResp);
}
