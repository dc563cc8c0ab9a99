// The controlled-variable link (VopcCvr).
#include "appl.h"
#include "cvr.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "vopclinks.h"
#include "vopcproc.h"

namespace {

struct CvrSuffixes {
    const char* id;
    const char* meas;
    const char* cvHigh;
    const char* cvLow;
    const char* cvSetpoint;
    const char* cvActive;
    const char* notValid;
};

const CvrSuffixes& CvrSuffixesFor(int site)
{
    static const char* const NU = VopcNotUsed;
    static const CvrSuffixes fjellhav{NU, ".PV/SIG", NU, NU, NU, NU, NU};
    static const CvrSuffixes plain{NU, "", NU, NU, NU, NU, NU};
    static const CvrSuffixes brekkvik{NU, ".Value", ".CvHigh", ".CvLow", ".CvSetpoint", NU, ".NotValid"};
    static const CvrSuffixes vinterberg{".KORVANID", ".PV", ".CVHIGH", ".CVLOW", ".CVSP", ".CVFS", ".CVGOOD"};
    static const CvrSuffixes other{NU, ".ProcessValue", NU, NU, NU, NU, NU};
    switch (site) {
    case FJELLHAV: return fjellhav;
    case HALVUM:
    case VELMAR:
    case VELMAR_CP:
    case GRAVLEK:
    case VUR: return plain;
    case BREKKVIK: return brekkvik;
    case VINTERBERG: return vinterberg;
    default: return other;
    }
}

// Level 4 with the replace bit.
constexpr int Operator = 4 | MsgLevel::ReplaceBit;

} // namespace

void VopcCvr::ConnectPass()
{
    const CvrSuffixes& sfx = CvrSuffixesFor(Site());
    const std::string base = ConnectBase("Cvr", CvrTag, IdTag, sfx.id);
    MakeTagName(base.c_str(), CvrTag, " ");
    AddAlways(MeasTag, base, sfx.meas, " MeasTag: ", 0);
    AddOptional(CvHighTag, base, sfx.cvHigh, " CvHighTag: ", 1);
    AddOptional(CvLowTag, base, sfx.cvLow, " CvLowTag: ", 1);
    AddOptional(CvSetpointTag, base, sfx.cvSetpoint, " CvSetpointTag: ", 1);
    AddOptional(CvActiveTag, base, sfx.cvActive, " CvActiveTag: ", 1);
    if (Site() == VINTERBERG) {
        AddAlways(SpTag, base, ".CVSP", " SpTag: ", 0);
        AddAlways(HiTag, base, ".CVHIGH", " HiTag: ", 0);
        AddAlways(LoTag, base, ".CVLOW", " LoTag: ", 0);
        AddAlways(CvSwitchTag, base, ".CVSW", " CvSwitchTag: ", 0);
    }
    AddNotValid(NotValidTag, base, sfx.notValid, " NotValidTag: ");
    // Limits and set point go out as the variable holds them: a scaled
    // measurement means the plant reads them in other units.
    if ((Scale != 1.0 || Offset != 0.0) && (CvHighTag.connected || CvLowTag.connected || CvSetpointTag.connected))
        VopcProc::Report("  WARNING: Scale= and Offset= apply to the measurement only, limits and set point are "
                         "written unscaled\n");
}

void VopcCvr::ReadPass()
{
    auto* cvr = dynamic_cast<Cvr*>(xvr);
    const int n = CurN();
    const int before = n < 1 ? 1 : MeasTag.good;
    if (MeasTag.Update()) {
        const int q = NotValidStatus(NotValidTag, MeasTag.good, false);
        StoreSample(Scale * MeasTag.value + Offset, q);
        MeasTag.good = q;
        if (q == 0 && before == 1)
            PostMsg(Operator, &Proc(), (std::string(MeasTag.name) + ": Quality changed to BAD").c_str());
        else if (q == 1 && before == 0)
            PostMsg(Operator, &Proc(), (std::string(MeasTag.name) + ": Quality changed to GOOD").c_str());
    } else {
        StoreFailedRead();
    }
    // The plant's set point and limits are taken only from GOOD reads; in
    // a step without one the variable keeps what it took last, and that is
    // not written back over what the plant holds.
    SpReadGood = HiReadGood = LoReadGood = 0;
    if (Site() == VINTERBERG && cvr) {
        if (StationItemGood(SpTag, "set point", &CvSetpointTag)) {
            SpReadGood = 1;
            smpl s = cvr->SetPnt(n);
            s.value = SpTag.value;
            cvr->SetPnt.put(n, s);
        }
        if (StationItemGood(HiTag, "high limit", &CvHighTag)) {
            HiReadGood = 1;
            smpl s = cvr->High(n);
            s.value = HiTag.value;
            cvr->High.putt(s);
        }
        if (StationItemGood(LoTag, "low limit", &CvLowTag)) {
            LoReadGood = 1;
            smpl s = cvr->Low(n);
            s.value = LoTag.value;
            cvr->Low.putt(s);
        }
        // A switch not read GOOD is off, as one whose read failed.
        if (Proc().IsAllowActiveOn())
            xvr->Mode = CvSwitchTag.Update() && CvSwitchTag.good == 1 && CvSwitchTag.value != 0.0 ? XvrMode::ACTIVE
                                                                                                   : XvrMode::TRACKING;
    }
    if (UnderMpc() && xvr->Mode == XvrMode::ACTIVE && MeasTag.good == 0) {
        xvr->Mode = XvrMode::TRACKING;
        if (cvr)
            cvr->OutForBadQuality = 1;
        const std::string text = std::string("Bad quality -> Mode set to TRACKING for Cvr ") + MeasTag.name;
        PostMsg(Operator, &Proc(), text.c_str());
    }
}

void VopcCvr::WritePass()
{
    auto* cvr = dynamic_cast<Cvr*>(xvr);
    if (!UnderMpc() || !cvr)
        return;
    // An item whose plant value was not read GOOD in this step keeps what
    // it holds (the read's log line says so).
    const auto writeBack = [](VopcTag& out, const VopcTag& in, unsigned char readGood, double value) {
        if (in.connected && !readGood)
            out.Withhold();
        else
            out.Write(value);
    };
    writeBack(CvHighTag, HiTag, HiReadGood, cvr->High.Now().value);
    writeBack(CvLowTag, LoTag, LoReadGood, cvr->Low.Now().value);
    writeBack(CvSetpointTag, SpTag, SpReadGood, cvr->SetPnt.Now().value);
    CvActiveTag.WriteBool(cvr->Status == XvrStatus::ACTIVE ? 1 : 0);
}
