// The disturbance link (VopcDvr) and the estimates written every step
// (VopcEvr), on change (VopcChangeEvr) and asynchronously (VopcAsyncEvr).
#include "globals.h"
#include "logfile.h"
#include "tvr.h"
#include "vopclinks.h"
#include "vopcproc.h"
#include "xvr.h"

#include <cmath>
#include <cstring>

namespace {

struct PlainSuffixes {
    const char* id;
    const char* meas;
    const char* notValid;
    const char* dvSwitch;
};

// The suffixes of one class by site column: FJELLHAV; the sites that name
// items plainly (HALVUM, VELMAR, VELMAR_CP, GRAVLEK, VUR and the simulated
// ones); BREKKVIK; VINTERBERG; every other site.
struct PlainTable {
    PlainSuffixes fjellhav, plain, brekkvik, vinterberg, other;
};

const PlainSuffixes& ForSite(const PlainTable& t, int site)
{
    switch (site) {
    case FJELLHAV: return t.fjellhav;
    case HALVUM:
    case VELMAR:
    case VELMAR_CP:
    case GRAVLEK:
    case VUR:
    case OPCSIMUL:
    case SITENONE: return t.plain;
    case BREKKVIK: return t.brekkvik;
    case VINTERBERG: return t.vinterberg;
    default: return t.other;
    }
}

const char* const NU = VopcNotUsed;

const PlainSuffixes& DvrSuffixesFor(int site)
{
    static const PlainTable table{{NU, ".PV/SIG", NU, NU},
                                  {NU, "", NU, NU},
                                  {NU, ".Value", ".NotValid", NU},
                                  {".KORVANID", ".PV", ".DVGOOD", ".DVSW"},
                                  {NU, ".ProcessValue", NU, NU}};
    return ForSite(table, site);
}

const PlainSuffixes& EvrSuffixesFor(int site)
{
    static const PlainTable table{{NU, ".PV/SIG", NU, NU},
                                  {NU, "", NU, NU},
                                  {NU, ".Value", NU, NU},
                                  {".KORVANID", ".SP", ".EVGOOD", NU},
                                  {NU, ".ProcessValue", NU, NU}};
    return ForSite(table, site);
}

// "No matching XVR ..." without a variable (false: nothing to do), the
// type-mismatch warning for one that is not an estimate.
bool CheckEstimate(Pvr& link, const char* kind)
{
    Xvr* xvr = link.Variable();
    if (!xvr) {
        LogPrintf("No matching XVR found for VopcEvr: %s\n", link.Name());
        return false;
    }
    if (!dynamic_cast<Evr*>(xvr))
        LogPrintf("WARNING: Type mismatch between %s: %s and Xvr: %s\n", kind, link.Name(), xvr->Name());
    return true;
}

// The passes of an estimate whose variable is checked once, when
// connecting; later passes of an unbound link do nothing (the base's rule).
int CalcCheckedAtConnect(VopcLink& link, int flags)
{
    if ((flags & CalcFlag::Init) && !CheckEstimate(link, "VopcEvr"))
        return 0;
    return link.VopcLink::Calc(flags);
}

} // namespace

void VopcDvr::ConnectPass()
{
    const PlainSuffixes& sfx = DvrSuffixesFor(Site());
    const std::string base = ConnectBase("Dvr", DvrTag, IdTag, sfx.id);
    MakeTagName(base.c_str(), DvrTag, " ");
    AddAlways(MeasTag, base, sfx.meas, " MeasTag: ", 0);
    AddNotValid(NotValidTag, base, sfx.notValid, " NotValidTag: ");
    AddBySuffix(DvSwitchTag, base, sfx.dvSwitch, " DvSwitchTag: ", 0);
}

void VopcDvr::ReadPass()
{
    if (MeasTag.Update())
        StoreSample(Scale * MeasTag.value + Offset, NotValidStatus(NotValidTag, MeasTag.good, false));
    else
        StoreFailedRead();
    // A switch not read GOOD is off, as one whose read failed.
    if (Site() == VINTERBERG && Proc().IsAllowActiveOn())
        xvr->Mode = DvSwitchTag.Update() && DvSwitchTag.good == 1 && DvSwitchTag.value == 1.0 ? XvrMode::TRACKING
                                                                                               : XvrMode::STOPPED;
}

int VopcEvr::Calc(int flags)
{
    // Reported on every call: an estimate that reaches no variable is a
    // configuration fault the engineer must see.
    if (!CheckEstimate(*this, "VopcEvr"))
        return 0;
    return VopcLink::Calc(flags);
}

void VopcEvr::ConnectPass()
{
    const PlainSuffixes& sfx = EvrSuffixesFor(Site());
    const std::string base = ConnectBase("Evr", EvrTag, IdTag, sfx.id);
    MakeTagName(base.c_str(), EvrTag, "");
    AddAlways(MeasTag, base, sfx.meas, " MeasTag: ", 1);
    AddOptional(NotValidTag, base, sfx.notValid, " NotValidTag: ", 1);
}

void VopcEvr::WritePass()
{
    const smpl s = xvr->Meas(CurN());
    const bool good = (s.status & 1) != 0;
    // A bad estimate is no value for the plant: its item keeps what it
    // holds (nothing an earlier step left goes out again) and only the
    // not-valid item says so.
    if (good) {
        MeasTag.Write(s.value);
    } else {
        MeasTag.Withhold();
        SayWithheld("estimate not GOOD", MeasTag.name);
    }
    NotValidTag.Write(Site() == VINTERBERG ? (good ? 1.0 : 0.0) : (good ? 0.0 : 1.0));
}

// ---------------------------------------------------------------------------
// The estimate written on change

int VopcChangeEvr::Calc(int flags) { return CalcCheckedAtConnect(*this, flags); }

void VopcChangeEvr::ConnectPass()
{
    const bool vinterberg = Site() == VINTERBERG;
    const char* const measSuffix = vinterberg ? ".SP" : "";
    const char* const notValidSuffix = vinterberg ? ".EVGOOD" : VopcNotUsed;
    const char* const pulseSuffix = vinterberg ? ".PPS" : VopcNotUsed;
    const char* const idSuffix = vinterberg ? ".KORVANID" : VopcNotUsed;
    ConnectLine("ChangeEvr");
    if (BaseName.empty())
        BaseName = Name();
    Proc().CheckIdentity(IdTag, BaseName, idSuffix);
    const int fromDevice = vinterberg ? 1 : 0;

    if (MeasName.empty())
        MeasName = BaseName + measSuffix;
    VopcProc::Report(" MeasTag ");
    bool measGood = false;
    if (Proc().AddChangeItem(MeasName.c_str(), &MeasHandle)) {
        double v = 0.0;
        int quality = 0;
        if (Proc().ReadChangeItem(MeasHandle, &v, &quality, fromDevice)) {
            LastValue = v;
            measGood = quality == 1;
        }
        FirstWriteDue = measGood ? 0 : 1;
    }
    if (!(NotValidName.empty() && std::strcmp(notValidSuffix, VopcNotUsed) == 0)) {
        if (NotValidName.empty())
            NotValidName = BaseName + notValidSuffix;
        VopcProc::Report(" NotValidTag ");
        if (Proc().AddChangeItem(NotValidName.c_str(), &NotValidHandle)) {
            double v = 0.0;
            int quality = 0;
            const bool read = Proc().ReadChangeItem(NotValidHandle, &v, &quality, fromDevice);
            if (read)
                LastGood = vinterberg ? (v > 0.5 ? 1 : 0) : (v == 0.0 ? 1 : 0);
            if (!read || quality != 1)
                FirstWriteDue = 1;
        }
    }
    // The estimate starts from what the plant holds, bad when it was not
    // read GOOD.
    smpl s;
    s.Set(LastValue, measGood ? LastGood : 0);
    xvr->Meas.put(0, s);
    if (!(PPSName.empty() && std::strcmp(pulseSuffix, VopcNotUsed) == 0)) {
        if (PPSName.empty())
            PPSName = BaseName + pulseSuffix;
        VopcProc::Report(" PPSTag\t ");
        Proc().AddChangeItem(PPSName.c_str(), &PulseHandle);
    }
}

void VopcChangeEvr::WritePass()
{
    if (Proc().IsStartupBlocked())
        return;
    const smpl s = xvr->Meas(CurN());
    const int g = s.status & 1;
    // A bad estimate is never written: the item keeps the last good one
    // (or what the plant holds), and a not-valid item says it is bad.
    if (!g)
        SayWithheld("estimate not GOOD", MeasName.c_str());
    const bool goodChanged = NotValidHandle && g != LastGood;
    if (!goodChanged && (!g || (!FirstWriteDue && std::fabs(s.value - LastValue) <= 1e-6)))
        return;
    LastGood = g;
    if (g) {
        FirstWriteDue = 0;
        LastValue = s.value;
        if (MeasHandle)
            Proc().ChangeWrite(MeasHandle, s.value);
    }
    if (NotValidHandle)
        Proc().ChangeWrite(NotValidHandle, Site() == VINTERBERG ? g : !g);
    if (PulseHandle)
        Proc().ChangeWrite(PulseHandle, 1.0);
}

// ---------------------------------------------------------------------------
// The estimate written through the asynchronous group

int VopcAsyncEvr::Calc(int flags) { return CalcCheckedAtConnect(*this, flags); }

void VopcAsyncEvr::ConnectPass()
{
    ConnectLine("AsyncEvr");
    if (MeasName.empty())
        MeasName = Name();
    VopcProc::Report(" MeasTag ");
    OPCHANDLE server = 0;
    VARTYPE type = VT_EMPTY;
    if (!Proc().AddAsyncWriteItem(MeasName.c_str(), &server, &type))
        return;
    ServerHandle = server;
    // A server that names no type gets a single-precision float.
    ItemType = type == VT_EMPTY ? VARTYPE(VT_R4) : type;
}

void VopcAsyncEvr::WritePass()
{
    if (Proc().IsStartupBlocked() || ServerHandle == 0)
        return;
    const smpl s = xvr->Meas(CurN());
    if (s.status & 1)
        Proc().AsyncWrite(ServerHandle, s.value, ItemType);
    else
        SayWithheld("estimate not GOOD", MeasName.c_str());
}
