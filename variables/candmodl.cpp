// The candidate model of a step-response element made active, the
// last-step candidate, and the operator interface of the model forms.
#include "ident.h"

#include "appl.h"
#include "baseappl.h"
#include "cvr.h"
#include "exprmodl.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "stepmodl.h"
#include "tciplink.h"
#include "updtline.h"
#include "xvr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Sends the element's model as one "MODL" message through a link.
void SendModl(StepModl* e, TcipLink* link)
{
    // A model too large for one message is refused by the link's send.
    TcipPutModl(TcipBeginMsg(), e);
    TcipSendMsg(link, "MODL");
}

} // namespace

// ---------------------------------------------------------------------------
// Applying the candidate

int StepModl::ApplyCmodl()
{
    ElementSystem current(this);
    Appl* root = current.Root();
    if (C.Size() == 0) {
        // Swapping in an empty model would leave the element without one.
        PostMsg(3, this, (std::string("No candidate model to apply for ") + Name()).c_str());
        return 0;
    }
    CLength = SettleLength(C);
    if (CLength < C.Size()) {
        FVector cut(CLength);
        for (int i = 0; i < CLength; ++i)
            cut[i] = C[i];
        C.Swap(cut);
    }
    if (A.Size() == 0) {
        A.Assign(C);
        Atext = Ctext;
    }
    A.Swap(C);
    Atext.Swap(Ctext);
    ModelChanged();

    if (root && root->remoteLink) {
        // A remote display hands the model to its master only.
        SendModl(this, root->remoteLink);
        InUse = 0;
    } else {
        // The owning MPC application rebuilds its model matrices at its
        // next due step (element, ExprCvr, model, "Modls", application).
        node* owner = this;
        for (int k = 0; k < 4 && owner; ++k)
            owner = owner->Parent();
        if (owner && owner->IsKind(ApplKind::Mpc))
            if (auto* appl = dynamic_cast<BaseAppl*>(owner))
                appl->NewModl = 1;
        if (root && root->masterLink)
            SendModl(this, root->masterLink);
        WriteModelFile();
    }
    CalcPlotRange();
    return 1;
}

// ---------------------------------------------------------------------------
// Last-step model

int StepModl::MakeLastStepModel()
{
    ElementSystem current(this);
    IdentSetup s;
    if (!FindIdentSetup(*this, s))
        return 0;
    const int N = s.N;
    const float T = 0.001f * s.input->Span;
    float u = float(s.input->Meas(N).value);
    float dU = 0.0f;
    const long long start = std::max<long long>(s.cvr->Meas.n1, (long long)N - s.nhist);
    long long i = (long long)N - 1;
    for (; i >= start; --i) {
        const float v = float(s.input->Meas(int(i)).value);
        if (std::fabs(v - u) >= T) {
            dU = u - v;
            break;
        }
        u = v;
    }
    if (std::fabs(dU) < 0.5f * T || i < s.input->Meas.n1 || i < start) {
        PostMsg(3, this, (std::string("Last-step model of ") + Name() + ": no input step found, candidate kept").c_str());
        return 0;
    }
    if (!(dU != 0.0f) || !std::isfinite(dU)) {
        // A zero threshold ("Span=" 0) stops at a step of size 0.
        PostMsg(3, this, (std::string("Last-step model of ") + Name() + ": the input step is zero, candidate kept").c_str());
        return 0;
    }

    const int step = int(i);
    Cvr* cv = s.cvr;
    const auto out = [cv](int t) { return cv->Transform(cv->Meas(t).value); };
    float y0 = float(out(step));
    if (s.integ)
        y0 = float(double(y0) - out(step - 1));
    const int count = N - step;
    FVector c(count);
    for (int k = 0; k < count; ++k) {
        const int t = step + 1 + k;
        const double v = s.integ ? out(t) - out(t - 1) : out(t);
        c[k] = float((v - double(y0)) / double(dU));
    }
    C.Swap(c);
    FinishCandidate(*this, s.root, " Generert som last-step modell av Korvan ");
    return 1;
}

// ---------------------------------------------------------------------------
// Setters: one member update each (apply, log, and on a remote display
// forward to the master).

void StepModl::SetCmodl(const std::vector<double>& c)
{
    // Longer than an update line of the forms: the whole vector in one
    // update, with each coefficient as a float holds it.
    std::string line = "Cmodl= " + std::to_string(c.size());
    char value[32];
    for (double v : c) {
        std::snprintf(value, sizeof value, " %.9g", double(float(v)));
        line += value;
    }
    MmbrUpdt(line.c_str(), this, MmbrFlag::Setter);
}

void StepModl::SetText1(const char* text)
{
    UpdtLine("Text1=").Text(text).Send(this, MmbrFlag::Setter);
}

void StepModl::SetText2(const char* text)
{
    UpdtLine("Text2=").Text(text).Send(this, MmbrFlag::Setter);
}

void StepModl::SetAtext(const char* text)
{
    UpdtLine("Atext=").Text(text).Send(this, MmbrFlag::Setter);
}

void StepModl::SetBtext(const char* text)
{
    UpdtLine("Btext=").Text(text).Send(this, MmbrFlag::Setter);
}

void StepModl::SetCtext(const char* text)
{
    UpdtLine("Ctext=").Text(text).Send(this, MmbrFlag::Setter);
}

void StepModl::SetFiltFactor(double v)
{
    UpdtLine("FiltFactor=").Float(v).Send(this, MmbrFlag::Setter);
}

void StepModl::SetFIRsmooth(double v)
{
    UpdtLine("FIRsmooth=").Float(v).Send(this, MmbrFlag::Setter);
}

void StepModl::SetArxNu(double v)
{
    UpdtLine("ArxNu=").Number(v).Send(this, MmbrFlag::Setter);
}

void StepModl::SetArxNy(double v)
{
    UpdtLine("ArxNy=").Number(v).Send(this, MmbrFlag::Setter);
}

void StepModl::SetArxNd(double v)
{
    UpdtLine("ArxNd=").Number(v).Send(this, MmbrFlag::Setter);
}
