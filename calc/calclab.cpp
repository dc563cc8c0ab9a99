// Lab-sample validation: labupdt(sample, model).
//
// At the evaluation whose step is the sample variable's received step, the
// new lab value is checked against the variable's limits and against the
// model variable's value at the sample step. An accepted value gives a
// correction (lab minus model, times "UpdateFrac=") spread evenly over
// "RampTime=" evaluations; every decision is one line of "labupdates.log"
// and every rejection is counted in the reject-counter variable.
#include "appl.h"
#include "calcmodl.h"
#include "calcprocess.h"
#include "globals.h"
#include "logfile.h"
#include "outfile.h"
#include "sampletvr.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

namespace {

constexpr KindWord SampleKind = Kind::Variable | Kind::Tvr | Kind::SampleTvr;
const char* const LabLogName = "labupdates.log";

// Local time t as the lab lines show it: "12Jan80 02:03:55" (a day below
// 10 with a blank before its digit).
std::string LabTimeText(double t)
{
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!(t > -1e11 && t < 1e11))
        return "** time_error **";
    const std::time_t tt = std::time_t(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm) || tm.tm_mon < 0 || tm.tm_mon > 11)
        return "** time_error **";
    char text[64];
    std::snprintf(text, sizeof text, "%2d%s%02d %02d:%02d:%02d", tm.tm_mday, Months[tm.tm_mon],
                  ((tm.tm_year + 1900) % 100 + 100) % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

} // namespace

void CalcLabUpdt::Bind()
{
    FirstEval = 0;
    if (Xvr* v = CalcVariableOf(Arg(0)); v && v->IsKind(SampleKind))
        SampleVar = dynamic_cast<SampleTvr*>(v);
    if (SampleVar)
        SampleVar->SetHasModel(0);
    if ((ModelVar = CalcVariableOf(Arg(1))) && SampleVar)
        SampleVar->SetHasModel(1);
    // The counter of the nearest enclosing calculated model, else the
    // system's common one.
    if (!CurSystem)
        return;
    for (node* p = parent; p && !RejectVar; p = p->parent)
        if (auto* modl = dynamic_cast<CalcModl*>(p)) {
            const std::string name = std::string(modl->Name()) + "_LABREJECT";
            RejectVar = dynamic_cast<Xvr*>(CurSystem->FindXvr(name.c_str()));
            break;
        }
    if (!RejectVar)
        RejectVar = dynamic_cast<Xvr*>(CurSystem->FindXvr("LABREJECT"));
}

void CalcLabUpdt::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    if (FirstEval)
        Bind();
    if (!SampleVar)
        return;
    // Opened at every evaluation, so that the file exists from the first.
    FILE* out = OpenOutputStream(LabLogName, "a");
    Good = 1;
    const int N = CurN();
    if (SampleVar->IsReceivedNow()) {
        if (!out)
            LogPrintf("%d: labupdt: cannot open %s\n", N, LabLogName);
        Validate(N, out);
    } else if (RampOn) {
        // The rest of an accepted correction: the ramp gives RampIncr for
        // exactly R evaluations in all, the accepting one included.
        Value = RampIncr;
        if (--RampLeft < 1)
            RampOn = 0;
    }
    if (out)
        std::fclose(out);
}

void CalcLabUpdt::CountReject(int N)
{
    if (!RejectVar || !RejectVar->Meas.HasData())
        return;
    smpl s = RejectVar->Meas.Now();
    double c = std::trunc(s.value);
    if (!(c >= 0.0))
        c = 0.0; // no count yet
    s.Set(c < 100.0 ? c + 1.0 : 0.0, 1);
    RejectVar->Meas.putt(s);
}

void CalcLabUpdt::Validate(int N, FILE* out)
{
    SampleTvr* sv = SampleVar;
    char text[512];
    auto line = [&](const char* body) {
        if (!out)
            return;
        const char* stamp = CurSystem ? CurSystem->TimeText(2) : "";
        std::fprintf(out, "%s - %s%s\n", stamp, sv->Name(), body);
    };

    const double now = CurSystem ? double(CurSystem->stampSec) + CurSystem->GetTerr() : double(std::time(nullptr));
    const double nsecs = CurSystem ? double(CurSystem->Nsecs) : 0.0;
    const std::string ts = LabTimeText(now - (double(N) - double(sv->GetSampleTime())) * nsecs);
    const char* t = ts.c_str();
    const smpl lab = sv->Meas.HasData() ? sv->Meas.Now() : smpl{};
    const double L = lab.value;
    const int accepted = sv->GetManualStep() == sv->GetRecievedTime() ? SampleInfo::Manual : SampleInfo::Accepted;

    if (!(lab.status & SmplBit::Good)) {
        std::snprintf(text, sizeof text, ": REJECTED due to BAD Status, Val= %g, sampletime= %s", L, t);
        line(text);
        sv->SetInfoCode(SampleInfo::BadSample);
        CountReject(N);
    } else if (!(sv->GetHighLimit() >= L)) {
        std::snprintf(text, sizeof text, ": REJECTED due to high value, Val= %g, sampletime= %s, HighLim= %g", L, t,
                      sv->GetHighLimit());
        line(text);
        sv->SetInfoCode(SampleInfo::High);
        CountReject(N);
    } else if (L < sv->GetLowLimit()) {
        std::snprintf(text, sizeof text, ": REJECTED due to low value, Val= %g, sampletime= %s, LowLim= %g", L, t,
                      sv->GetLowLimit());
        line(text);
        sv->SetInfoCode(SampleInfo::Low);
        CountReject(N);
    } else if (!ModelVar) {
        std::snprintf(text, sizeof text, ": OK, lab= %g sampletime %s", L, t);
        line(text);
        sv->SetInfoCode(accepted);
        Value = L;
    } else if (sv->GetSampleTime() < 0) {
        std::snprintf(text, sizeof text, ": sampletime= %s, before startup, no model data available", t);
        line(text);
        sv->SetInfoCode(SampleInfo::NoHistory);
    } else if (sv->GetSampleTime() < (long long)N - (CurSystem ? CurSystem->Nhist : 0)) {
        std::snprintf(text, sizeof text, ": sampletime = %s, older than history, no model data available", t);
        line(text);
        sv->SetInfoCode(SampleInfo::NoHistory);
    } else {
        const smpl m = ModelVar->Meas.HasData() ? ModelVar->Meas(sv->GetSampleTime()) : smpl{};
        const double D = L - m.value;
        sv->SetModelVal(m.value);
        const char* model = ModelVar->Name();
        if (!(m.status & SmplBit::Good)) {
            std::snprintf(text, sizeof text, ": Model (%s) was BAD when the sample was taken, update rejected", model);
            line(text);
            sv->SetInfoCode(SampleInfo::BadModel);
            CountReject(N);
        } else if (!(sv->GetMaxDiff() >= std::fabs(D))) {
            std::snprintf(text, sizeof text,
                          ": REJECTED due to high difference, %s= %g, lab= %g, sampletime %s, MaxDiff= %g", model,
                          m.value, L, t, sv->GetMaxDiff());
            line(text);
            sv->SetInfoCode(SampleInfo::Difference);
            CountReject(N);
        } else {
            double F = sv->GetUpdateFrac();
            F = F > 1.0 ? 1.0 : (F >= 0.0 ? F : 0.0);
            const double ramp = sv->GetRampTime();
            const int R = ramp >= 1.0 ? int(std::min(std::trunc(ramp), double(INT_MAX))) : 1;
            RampIncr = F * D / R;
            RampLeft = R - 1; // evaluations after this one
            RampOn = RampLeft > 0;
            Value = RampIncr;
            std::snprintf(text, sizeof text, ": OK, %s= %g, lab= %g, sampletime %s", model, m.value, L, t);
            line(text);
            sv->SetInfoCode(accepted);
        }
    }
}
