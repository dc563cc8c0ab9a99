/*
 * Declares the settings and sample data of a sampled variable, takes in samples entered by hand
 * and translates result codes. A manual sample travels as one update line: SetManualSample writes
 * it, ParmManualSample reads it back and ApplyManualSample stores it. The limit setters go through
 * SetLimit instead, which writes the field at once and sends an update only when the system has a
 * link.
 */
#include "sampletvr.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "parmio.h"
#include "updtline.h"

#include <algorithm>
#include <climits>

namespace {
// Indexed by the result code, so the order must follow the codes. A code added after BadModel
// needs a text here and a new upper bound in Text.
const char* const InfoTexts[] = {"",         "No history", "Manual",     "HIGH",     "LOW",
                                 "DIFFERENCE", "VARIATION", "BAD SAMPLE", "BAD MODEL"};
} // namespace

const char* SampleInfo::Text(int code)
{
    return code >= 0 && code <= BadModel ? InfoTexts[code] : "";
}

bool SampleInfo::IsAlarm(int code)
{
    // Lists the codes that are not alarms, so an unknown code counts as an alarm even though Text
    // returns an empty string for it.
    return !(code == Accepted || code == NoHistory || code == Manual || code == BadModel);
}

SampleTvr::SampleTvr()
{
    kind |= Kind::SampleTvr;
}

int SampleTvr::Doc(int level)
{
    return DocPage(level, "Sample variabel ", nullptr);
}

int SampleTvr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();
    ParmColor();
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int L = ParmUse::ListOnly;
    constexpr int Settings = ParmAttr::State | ParmAttr::Relay;
    ParmDouble(RW, Settings, 0, "HighLimit=", &HighLimit);
    ParmDouble(RW, Settings, 0, "LowLimit=", &LowLimit);
    ParmDouble(RW, Settings, 0, "MaxDiff=", &MaxDiff);
    ParmDouble(RW, Settings, 0, "MaxSdev=", &MaxSdev);
    ParmDouble(RW, Settings, 0, "SdevTime=", &SdevTime);
    ParmDouble(RW, Settings, 0, "UpdateFrac=", &UpdateFrac);
    ParmDouble(RW, Settings, 0, "RampTime=", &RampTime);
    // Set by member updates and the link only; configuration text that
    // holds them is accepted without effect.
    ParmInt(L, ParmAttr::Send, 0, "RecievedTime=", &RecievedTime);
    ParmInt(L, ParmAttr::Send, 0x0f, "SampleTime=", &SampleTime);
    ParmInt(L, ParmAttr::Send, 0, "InfoCode=", &InfoCode);
    ParmInt(L, ParmAttr::Send, 0, "HasModel=", &HasModelFlag);
    ParmDouble(L, ParmAttr::Send, 0, "ModelVal=", &ModelVal);
    ParmManualSample();
    return 0;
}

void SampleTvr::ParmManualSample()
{
    if (!CnfgMode)
        return;
    const int r = ParmText(ParmUse::ListOnly, 0, 0x0f, "ManualSample=");
    if (r == ParmSkipKeyword) {
        ParmSkipNumbers(3); // not a configuration keyword
        return;
    }
    if (r != ParmGetKeyword)
        return;
    int received = 0;
    int sampled = 0;
    double v = 0.0;
    // The order, reception step, sample step, value, is the one SetManualSample writes. Nothing is
    // applied until all three are read, so a broken line leaves the variable unchanged.
    const bool got = CnfgReadNumber(received) && CnfgReadNumber(sampled) && CnfgReadNumber(v);
    if (CnfgReadCheck() || !got)
        return; // refused: the update reports the unreadable value
    ApplyManualSample(received, sampled, v);
    CnfgMode = 0;
}

void SampleTvr::ApplyManualSample(int received, int sampled, double v)
{
    RecievedTime = received;
    SampleTime = sampled;
    smpl s;
    s.Set(v, SmplBit::Good);
    // With an empty history the value is not stored, but the times and the code are still set.
    if (Meas.HasData())
        Meas.putt(s);
    InfoCode = SampleInfo::Manual;
    ManualStep = received;
}

bool SampleTvr::IsReceivedNow() const
{
    // True during one step only; a manual sample stamped N + 1 answers true once N has advanced.
    return RecievedTime == CurN();
}

void SampleTvr::SetManualSample(double v, int age)
{
    // Steps held within the range of int, whatever the age entered.
    auto step = [](long long k) { return int(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, k))); };
    // Taken as long long so that N + 1 and N - age cannot wrap before step() limits them. With N =
    // 200 and age 30 the line carries 201 and 170.
    const long long N = CurN();
    // One member update: applied here, recorded in the change log and, on a
    // remote display, sent to the master, which applies it the same way.
    UpdtLine("ManualSample=")
        .Int(step(N + 1))
        .Word(" ")
        .Int(step(N - age))
        .Word(" ")
        .Number(v)
        .Send(this, MmbrFlag::Setter);
}

void SampleTvr::SetLimit(double* field, const char* key, double v)
{
    *field = v;
    // The field is already set here, so without a link nothing more is needed.
    if (CurSystem && (CurSystem->masterLink || CurSystem->remoteLink))
        UpdtLine(key).Number(v).Send(this, MmbrFlag::ToMaster | MmbrFlag::ToRemotes);
}

void SampleTvr::SetHighLimit(double v)
{
    SetLimit(&HighLimit, "HighLimit=", v);
}

void SampleTvr::SetLowLimit(double v)
{
    SetLimit(&LowLimit, "LowLimit=", v);
}

void SampleTvr::SetMaxDiff(double v)
{
    SetLimit(&MaxDiff, "MaxDiff=", v);
}

void SampleTvr::SetRampTime(double v)
{
    SetLimit(&RampTime, "RampTime=", v);
}

void SampleTvr::SetUpdateFrac(double v)
{
    // The key must name the same field as in Keywords, because the update line carries only the
    // key and the value.
    SetLimit(&UpdateFrac, "UpdateFrac=", v);
}
