// The disturbance link (VopcDvr) and the estimate written every step
// (VopcEvr).
#include "globals.h"
#include "logfile.h"
#include "tvr.h"
#include "vopclinks.h"
#include "vopcproc.h"
#include "xvr.h"

namespace {

struct PlainSuffixes {
    const char* id;
    const char* meas;
    const char* notValid;
    const char* dvSwitch;
};

const PlainSuffixes& DvrSuffixesFor(int site)
{
    static const char* const NU = VopcNotUsed;
    static const PlainSuffixes fjellhav{NU, ".PV/SIG", NU, NU};
    static const PlainSuffixes plain{NU, "", NU, NU};
    static const PlainSuffixes brekkvik{NU, ".Value", ".NotValid", NU};
    static const PlainSuffixes vinterberg{".KORVANID", ".PV", ".DVGOOD", ".DVSW"};
    static const PlainSuffixes other{NU, ".ProcessValue", NU, NU};
    switch (site) {
    case FJELLHAV: return fjellhav;
    case HALVUM:
    case VELMAR:
    case VELMAR_CP:
    case GRAVLEK:
    case VUR:
    case OPCSIMUL:
    case SITENONE: return plain;
    case BREKKVIK: return brekkvik;
    case VINTERBERG: return vinterberg;
    default: return other;
    }
}

const PlainSuffixes& EvrSuffixesFor(int site)
{
    static const char* const NU = VopcNotUsed;
    static const PlainSuffixes fjellhav{NU, ".PV/SIG", NU, NU};
    static const PlainSuffixes plain{NU, "", NU, NU};
    static const PlainSuffixes brekkvik{NU, ".Value", NU, NU};
    static const PlainSuffixes vinterberg{".KORVANID", ".SP", ".EVGOOD", NU};
    static const PlainSuffixes other{NU, ".ProcessValue", NU, NU};
    switch (site) {
    case FJELLHAV: return fjellhav;
    case BREKKVIK: return brekkvik;
    case VINTERBERG: return vinterberg;
    case HALVUM:
    case VELMAR:
    case VELMAR_CP:
    case GRAVLEK:
    case VUR:
    case OPCSIMUL:
    case SITENONE: return plain;
    default: return other;
    }
}

} // namespace

void VopcDvr::ConnectPass()
{
    const PlainSuffixes& sfx = DvrSuffixesFor(Site());
    ConnectLine("Dvr");
    const std::string base = BaseFrom(DvrTag);
    Proc().CheckIdentity(IdTag, base, sfx.id);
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
    if (Site() == VINTERBERG && Proc().IsAllowActiveOn())
        xvr->Mode = DvSwitchTag.Update() && DvSwitchTag.value == 1.0 ? XvrMode::TRACKING : XvrMode::STOPPED;
}

int VopcEvr::Calc(int flags)
{
    // Reported on every call: an estimate that reaches no variable is a
    // configuration fault the engineer must see.
    if (!xvr) {
        LogPrintf("No matching XVR found for VopcEvr: %s\n", Name());
        return 0;
    }
    if (!dynamic_cast<Evr*>(xvr))
        LogPrintf("WARNING: Type mismatch between VopcEvr: %s and Xvr: %s\n", Name(), xvr->Name());
    return VopcLink::Calc(flags);
}

void VopcEvr::ConnectPass()
{
    const PlainSuffixes& sfx = EvrSuffixesFor(Site());
    ConnectLine("Evr");
    const std::string base = BaseFrom(EvrTag);
    Proc().CheckIdentity(IdTag, base, sfx.id);
    MakeTagName(base.c_str(), EvrTag, "");
    AddAlways(MeasTag, base, sfx.meas, " MeasTag: ", 1);
    AddOptional(NotValidTag, base, sfx.notValid, " NotValidTag: ", 1);
}

void VopcEvr::WritePass()
{
    const smpl s = xvr->Meas(CurN());
    const bool good = (s.status & 1) != 0;
    MeasTag.Write(s.value);
    NotValidTag.Write(Site() == VINTERBERG ? (good ? 1.0 : 0.0) : (good ? 0.0 : 1.0));
}
