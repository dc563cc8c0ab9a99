// The manipulated-variable link (VopcMvr): the station's items, the read
// of its set point, limits, wind-up and mode, and the write of the
// controller's move with each site's hand-shake.
#include "baseappl.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "mvr.h"
#include "vopclinks.h"
#include "vopcproc.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct MvrSuffixes {
    const char* id;
    const char* meas;
    const char* notValid;
    const char* pv;
    const char* spCalc;
    const char* hi;
    const char* lo;
    const char* mvHigh;
    const char* mvLow;
    const char* mvIv;
    const char* autoMode;
    const char* whi;
    const char* wlo;
    const char* comp;
    const char* cara;
    const char* trak;
    const char* toComp;
    const char* toLocal;
    const char* mvActive;
};

// Roles a site does not connect at all are left out by the connect pass
// itself; their cells here are never used.
const MvrSuffixes& MvrSuffixesFor(int site)
{
    static const char* const NU = VopcNotUsed;
    static const MvrSuffixes fjellhav{NU,           ".SP/SIG",      NU,         NU,           "CALCSP.PV/SIG",
                                      ".SP/HIGH",   ".SP/LOW",      NU,         NU,           NU,
                                      ".AUTO",      "WUHI.OUT/SIG", "WULO.OUT/SIG", ".STNLVL", ".STNMODE",
                                      ".OUTTRACKING", "TOCOMP.OUT/SIG", "TOLOCL.OUT/SIG", "ACT.OUT/SIG"};
    static const MvrSuffixes plain{NU, "", NU, NU, "", "", "", NU, NU, NU, "", "", "", "", "", "", "", "", ""};
    static const MvrSuffixes brekkvik{NU,          ".SpValue",     ".NotValid",      ".PvValue",     ".SpValue",
                                      NU,          NU,             ".MvHigh",        ".MvLow",       ".MvIv",
                                      ".Mode",     ".WindupHigh",  ".WindupLow",     ".ComputerLevel", ".CascRatio",
                                      ".OutputTrack", ".Mode",     NU,               ".MvFinalStatus"};
    static const MvrSuffixes velmarCp{NU,      "/VWA",  NU,      NU,      ".W/VXA", NU,          NU,
                                      NU,      NU,      NU,      ".A/VXA", ".Q/VXA", ".Z/VXA",   ".S/VXA",
                                      NU,      ".NotMaster", ".C/VXA", ".L/VXA", NU};
    static const MvrSuffixes vinterberg{".KORVANID", ".MVIN", ".MVGOOD", ".PV",    ".SP",     ".MVHIGH", ".MVLOW",
                                        NU,          NU,      NU,        ".MVMODE", ".MVWU",  NU,         NU,
                                        NU,          NU,      NU,        NU,        ".MVFS"};
    static const MvrSuffixes vur{NU, "", NU, NU, "", "", "", NU, NU, NU, "", "", "", "", NU, NU, "", "", ""};
    static const MvrSuffixes simulated{NU, "", NU, NU, "", NU, NU, NU, NU, NU, NU, NU, NU, NU, NU, NU, NU, NU, NU};
    static const MvrSuffixes other{NU,         ".Setpoint", NU,         NU,         ".Setpoint",
                                   ".High",    ".Low",      NU,         NU,         NU,
                                   ".Auto",    ".UNKNOWN",  ".UNKNOWN", ".STNLVL",  ".STNMODE",
                                   ".UNKNOWN", ".UNKNOWN",  ".UNKNOWN", ".UNKNOWN"};
    switch (site) {
    case FJELLHAV: return fjellhav;
    case HALVUM:
    case VELMAR:
    case GRAVLEK: return plain;
    case BREKKVIK: return brekkvik;
    case VELMAR_CP: return velmarCp;
    case VINTERBERG: return vinterberg;
    case VUR: return vur;
    case OPCSIMUL:
    case SITENONE: return simulated;
    default: return other;
    }
}

bool Simulated(int site) { return site == OPCSIMUL || site == SITENONE; }

// The message that a variable is out for its set point: a warning that
// replaces its earlier line.
constexpr int SetpointOutLevel = 3 | MsgLevel::ReplaceBit;

// The station mode from automatic (a), computer level (m), cascade or
// ratio (c) and output tracking (t); -1 for a site without a rule.
int StationModeBySite(int site, bool a, bool m, bool c, bool t)
{
    switch (site) {
    case FJELLHAV: return a && !t && c ? 3 : a && !t && !c ? 1 : 0;
    case HALVUM: return a ? 1 : c ? 2 : m ? 3 : t ? 2 : 0;
    case BREKKVIK: return a && !t && c ? 2 : a && !t && !c ? (m ? 3 : 1) : 0;
    case VELMAR: return a ? 1 : c ? 2 : t ? 2 : m ? 3 : 0;
    case VELMAR_CP: return m && t ? 3 : a && c ? 2 : a && t ? 1 : 0;
    case GRAVLEK: return a && c ? 1 : t ? 2 : m ? 3 : 0;
    case VUR: return a ? (m ? 3 : 1) : 0;
    default: return -1;
    }
}

bool HasModeRule(int site)
{
    return site == VINTERBERG || StationModeBySite(site, false, false, false, false) >= 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Connection

void VopcMvr::ConnectPass()
{
    const int site = Site();
    const MvrSuffixes& sfx = MvrSuffixesFor(site);
    const bool writes = UnderMpcOrPrbs();
    if (site == VINTERBERG) {
        AutoTag.isString = 1;
        WhiTag.isString = 1;
    }
    const std::string base = ConnectBase("Mvr", MvrTag, IdTag, sfx.id);
    MakeTagName(base.c_str(), MvrTag, "");
    AddAlways(MeasTag, base, sfx.meas, " MeasTag: ", 0);
    AddNotValid(NotValidTag, base, sfx.notValid, " NotValidTag: ");
    if (AddOptional(PVTag, base, sfx.pv, " PVTag: ", 0)) {
        if (auto* mvr = dynamic_cast<Mvr*>(xvr))
            mvr->HasProcessValue = 1;
    }
    if (!writes)
        return;
    AddAlways(SpCalcTag, base, sfx.spCalc, " SpCalcTag: ", 1);
    if (Scale == 0.0 && SpCalcTag.connected)
        VopcProc::Report("  ERROR: Scale= 0, the computed set point cannot be scaled back and is not written\n");
    if (Simulated(site))
        return;
    AddBySuffix(HiTag, base, sfx.hi, " HiTag: ", 0);
    AddBySuffix(LoTag, base, sfx.lo, " LoTag: ", 0);
    AddOptional(MvHighTag, base, sfx.mvHigh, " MvHighTag: ", 1);
    AddOptional(MvLowTag, base, sfx.mvLow, " MvLowTag: ", 1);
    AddOptional(MvIvTag, base, sfx.mvIv, " MvIvTag: ", 1);
    AddAlways(AutoTag, base, sfx.autoMode, " AutoTag: ", 0);
    AddAlways(WhiTag, base, sfx.whi, " WhiTag: ", 0);
    if (site != VINTERBERG) {
        AddAlways(WloTag, base, sfx.wlo, " WloTag: ", 0);
        AddAlways(CompTag, base, sfx.comp, " CompTag: ", 0);
        AddOptional(CaraTag, base, sfx.cara, " CaraTag: ", 0);
        AddOptional(TrakTag, base, sfx.trak, " TrakTag: ", 0);
        AddAlways(ToCompTag, base, sfx.toComp, " ToCompTag: ", 1);
        if (site != BREKKVIK)
            AddAlways(ToLocalTag, base, sfx.toLocal, " ToLocalTag: ", 1);
    }
    AddOptional(MvActiveTag, base, sfx.mvActive, " MvActiveTag: ", 1);
    if (site == VINTERBERG) {
        AddAlways(IvTag, base, ".MVIV", " IvTag: ", 0);
        AddAlways(MaxUpTag, base, ".MAXUP", " MaxUpTag: ", 0);
        AddAlways(MaxDownTag, base, ".MAXDOWN", " MaxDownTag: ", 0);
    }
    // The set point is scaled back before it is written; the limits and
    // the ideal value go out as the variable holds them.
    if ((Scale != 1.0 || Offset != 0.0) && UnderMpc() &&
        (MvHighTag.connected || MvLowTag.connected || MvIvTag.connected))
        VopcProc::Report("  WARNING: Scale= and Offset= apply to the set point only, MvHigh, MvLow and MvIv are "
                         "written unscaled\n");
}

// ---------------------------------------------------------------------------
// Reading

int VopcMvr::GetMode()
{
    const int site = Site();
    if (Simulated(site)) {
        StationMode = 3;
        ModeGoodNow = 1;
        return 1;
    }
    // A mode item counts as read only when it was read GOOD. A connected
    // item read otherwise counts as a read that failed: its record keeps
    // its last value (a BAD computer-level item of 1 does not put the
    // station under the controller), for at most SetpointHoldSteps steps
    // in a row (ModeOutAfter), and the log says so once per run of such
    // steps. An item that is not there (not configured for this station,
    // or not on the server) is no read at all: its record keeps its value
    // and the site's rule decides, as it always has.
    std::string bad; // the connected items not read GOOD
    const auto read = [this, &bad](VopcTag& tag, const char* what) {
        if (!tag.connected || tag.isWrite)
            return false;
        const double value = tag.value;
        const std::string text = tag.text;
        if (StationItemGood(tag, what, nullptr, SetpointHoldSteps))
            return true;
        tag.value = value;
        tag.text = text;
        bad += (bad.empty() ? "" : ", ") + std::string(tag.name);
        return false;
    };
    const bool bau = read(AutoTag, site == VINTERBERG ? "station mode" : "automatic mode");
    // VINTERBERG gives its mode as one text: the other items count as read.
    const bool bco = site == VINTERBERG ? true : read(CompTag, "computer level");
    bool bca = true, btr = true;
    double cara = 0.0, trak = 0.0;
    switch (site) {
    case VELMAR_CP:
        // A station without these items counts as tracking, not cascade.
        btr = TrakTag.connected ? read(TrakTag, "output tracking") : true;
        trak = TrakTag.connected ? TrakTag.value : 1.0;
        bca = CaraTag.connected ? read(CaraTag, "cascade or ratio") : true;
        cara = CaraTag.connected ? CaraTag.value : 0.0;
        break;
    case VINTERBERG:
    case VUR: break;
    default:
        btr = read(TrakTag, "output tracking");
        bca = read(CaraTag, "cascade or ratio");
        trak = TrakTag.value;
        cara = CaraTag.value;
        break;
    }
    ModeGoodNow = bad.empty() ? 1 : 0;
    if (HasModeRule(site) && ModeOutAfter(bad)) {
        StationMode = 0;
        return 0;
    }
    if (bau && bco && bca && !btr) {
        LogPrintf("%dVopcMvr::GetMode: bau: 1 bco: 1 bca: 1 btr: 0\n", CurN());
        LogPrintf(" GetMode FAILED for VopcMvr: %s\n", Name());
        StationMode = 0;
        return 0;
    }
    StationMode = 0;
    if (site == VINTERBERG) {
        const std::string mode = AutoTag.text.substr(0, 3);
        const bool allow = Proc().IsAllowActiveOn();
        auto* mvr = dynamic_cast<Mvr*>(xvr);
        if (mode == "MAN") {
            StationMode = 0;
            if (allow)
                xvr->Mode = XvrMode::STOPPED;
        } else if (mode == "CAS") {
            if (mvr && mvr->WUpHi == 1 && mvr->WUpLo == 1) {
                StationMode = 1;
                xvr->Mode = XvrMode::TRACKING;
            } else {
                StationMode = 3;
                xvr->Mode = XvrMode::ACTIVE;
            }
        } else {
            StationMode = 1;
            if (allow)
                xvr->Mode = XvrMode::TRACKING;
        }
        return 1;
    }
    const int mode = StationModeBySite(site, AutoTag.value != 0.0, CompTag.value != 0.0, cara != 0.0, trak != 0.0);
    if (mode < 0) {
        LogPrintf("In GetMode: After all Site tests, did not find specified Site!\n");
        return 0;
    }
    StationMode = short(mode);
    return 1;
}

void VopcMvr::WithholdSetpoint()
{
    SpCalcTag.Withhold();
    if (!SetpointGoodNow) {
        char held[64] = "";
        if (SetpointHeld)
            std::snprintf(held, sizeof held, " (held at %g meanwhile)", LastGoodSetpoint);
        SayWithheld("set point not read GOOD", SpCalcTag.name, held);
    } else {
        SayWithheld("station mode not read GOOD", SpCalcTag.name, ModeOut ? " (out of control)" : " (held meanwhile)");
    }
}

std::string VopcMvr::ModeOutText()
{
    return std::string("Station mode not read GOOD, taken out of control: ") + Name();
}

bool VopcMvr::ModeOutAfter(const std::string& bad)
{
    const int n = CurN();
    if (bad.empty()) {
        ModeBadRun = 0;
        HasGoodMode = 1;
        if (ModeOut) {
            ModeOut = 0;
            LogPrintf("%d %s: station mode read GOOD again, the station's mode decides from now on\n", n, Name());
            EndActionMsg(SetpointOutLevel, &Proc(), ModeOutText().c_str());
        }
        return false;
    }
    // Counted once a step: BREKKVIK reads the mode again before it writes.
    if (modeBadStep_ != n) {
        modeBadStep_ = n;
        if (ModeBadRun < INT_MAX)
            ++ModeBadRun;
    }
    if (ModeOut)
        return true;
    if (HasGoodMode && ModeBadRun <= SetpointHoldSteps)
        return false;
    ModeOut = 1;
    if (HasGoodMode)
        LogPrintf("%d %s: station mode not read GOOD for %d steps (%s), no longer held: out of control, nothing "
                  "written to the station until it is\n",
                  n, Name(), ModeBadRun, bad.c_str());
    else
        LogPrintf("%d %s: station mode not read GOOD (%s): out of control, nothing written to the station until "
                  "it is\n",
                  n, Name(), bad.c_str());
    PostMsg(SetpointOutLevel | MsgLevel::ActionBit, &Proc(), ModeOutText().c_str());
    return true;
}

std::string VopcMvr::SetpointOutText()
{
    return std::string("Set point not read GOOD, taken out of control: ") + Name();
}

void VopcMvr::ReadSetpoint(Mvr* mvr, int n)
{
    SetpointGoodNow = 0;
    SetpointHeld = 0;
    const bool read = MeasTag.Update();
    const int status = read ? NotValidStatus(NotValidTag, MeasTag.good, false) : 0;
    const bool bridged = status == 1 && MeasTag.badCount > 0;
    if (status == 1 && !bridged)
        SetpointBadRun = 0;
    else if (SetpointBadRun < INT_MAX)
        ++SetpointBadRun;
    if (status == 1) {
        if (SetpointOutPosted) {
            // The variable is back: its message asks for nothing now.
            SetpointOutPosted = 0;
            EndActionMsg(SetpointOutLevel, &Proc(), SetpointOutText().c_str());
        }
        SetpointGoodNow = 1;
        HasGoodSetpoint = 1;
        LastGoodSetpoint = Scale * MeasTag.value + Offset;
        StoreSample(LastGoodSetpoint, 1);
        return;
    }
    const bool holds = HasGoodSetpoint && mvr && UnderMpc();
    if (holds && SetpointBadRun <= SetpointHoldSteps) {
        SetpointHeld = 1;
        mvr->HeldStep = n;
        // Held, not read: the plots and the data log show it so.
        StoreSample(LastGoodSetpoint, SmplBit::Good | SmplBit::Held);
        return;
    }
    // Reads a site bridged with the last good value count toward the hold,
    // so the run may already be past it when the bridge ends: the operator
    // is told at the first read that is not held, whatever its count.
    if (holds && SetpointBadRun > SetpointHoldSteps && !SetpointOutPosted) {
        // The hold is over: the controller takes the variable out (FAILED)
        // until its set point is read GOOD again.
        LogPrintf("%d %s: set point %s not read GOOD for %d steps, no longer held at %g: FAILED until it is\n", n,
                  Name(), MeasTag.name, SetpointBadRun, LastGoodSetpoint);
        PostMsg(SetpointOutLevel | MsgLevel::ActionBit, &Proc(), SetpointOutText().c_str());
        SetpointOutPosted = 1;
    }
    if (read)
        StoreSample(Scale * MeasTag.value + Offset, status);
    else
        StoreFailedRead();
}

void VopcMvr::TightenLimit(bffr& limit, smpl& own, const StationLimit& state, bool high, int n)
{
    const smpl current = limit(n);
    if (current.aux != Mvr::StationLimitMark)
        own = current;
    if (!state.known)
        return;
    // An operator's limit that is off does not bound; the station's does.
    double v = state.station;
    if (own.status & 1)
        v = high ? std::min(own.value, state.station) : std::max(own.value, state.station);
    smpl s = own;
    s.Set(v, 1);
    s.aux = Mvr::StationLimitMark;
    limit.put(n, s);
}

void VopcMvr::ReadPass()
{
    auto* mvr = dynamic_cast<Mvr*>(xvr);
    const int site = Site();
    const int n = CurN();

    ReadSetpoint(mvr, n);
    if (!mvr)
        return;

    if (PVTag.Update()) {
        smpl s;
        s.Set(PVTag.value, PVTag.good);
        mvr->ProcessValue.putt(s);
        if (site == VINTERBERG && PVTag.good != 1) {
            LogPrintf("%s: MV mellemtag med BAD PV, Mellemtag inaktivt?\n", Name());
            StoreSample(PreviousMeas().value, 0);
            SetpointHeld = 0; // a bad sample: not held
            mvr->HeldStep = -1;
        }
    }

    if (Simulated(site)) {
        mvr->CtrlExtrnl = 1;
        mvr->WUpHi = 0;
        mvr->WUpLo = 0;
        return;
    }
    if (!UnderMpcOrPrbs())
        return;

    // The station's items are taken only from GOOD reads; otherwise the
    // variable keeps what it took last.
    if (site != VINTERBERG) {
        if (StationItemGood(WhiTag, "wind-up high"))
            mvr->WUpHi = WhiTag.value != 0.0 ? 1 : 0;
        if (StationItemGood(WloTag, "wind-up low"))
            mvr->WUpLo = WloTag.value != 0.0 ? 1 : 0;
    } else {
        if (StationItemGood(IvTag, "ideal value")) {
            smpl s = mvr->Iv(n);
            s.value = IvTag.value;
            mvr->Iv.put(n, s);
        }
        if (StationItemGood(MaxUpTag, "largest move up"))
            mvr->MaxUp = float(MaxUpTag.value);
        if (StationItemGood(MaxDownTag, "largest move down"))
            mvr->MaxDn = float(MaxDownTag.value > 0.0 ? -MaxDownTag.value : MaxDownTag.value);
        if (Proc().IsAllowActiveOn()) {
            if (StationItemGood(WhiTag, "wind-up")) {
                const std::string w = WhiTag.text.substr(0, 4);
                mvr->WUpHi = w == "HILO" || w == "HI  " ? 1 : 0;
                mvr->WUpLo = w == "HILO" || w == "LO  " ? 1 : 0;
            }
        } else {
            mvr->WUpHi = 0;
            mvr->WUpLo = 0;
        }
    }

    // The station's limits: at VINTERBERG the plant's limit is the
    // variable's; elsewhere it tightens the operator's.
    const bool hiGood = StationItemGood(HiTag, "high limit");
    const bool loGood = StationItemGood(LoTag, "low limit");
    if (site == VINTERBERG) {
        if (hiGood) {
            smpl s = mvr->High(n);
            s.Set(Scale * HiTag.value + Offset, 1);
            mvr->High.put(n, s);
        }
        if (loGood) {
            smpl s = mvr->Low(n);
            s.Set(Scale * LoTag.value + Offset, 1);
            mvr->Low.put(n, s);
        }
    } else {
        if (hiGood) {
            HighLimit.known = true;
            HighLimit.station = Scale * HiTag.value + Offset;
        }
        if (loGood) {
            LowLimit.known = true;
            LowLimit.station = Scale * LoTag.value + Offset;
        }
        TightenLimit(mvr->High, mvr->OwnHigh, HighLimit, true, n);
        TightenLimit(mvr->Low, mvr->OwnLow, LowLimit, false, n);
    }

    TakeStationMode(*mvr);
}

void VopcMvr::TakeStationMode(Mvr& mvr)
{
    const int c = Proc().GetActiveCountdown();
    // Out, the variable had what it had when it went out.
    const int wasExternal = ModeOut ? externalBeforeOut_ : mvr.CtrlExtrnl;
    const bool wasOut = ModeOut;
    GetMode();
    if (ModeOut) {
        // The station's mode is not known: the variable is not the
        // controller's to move, and its mode is left as it is.
        if (!wasOut)
            externalBeforeOut_ = wasExternal;
        mvr.CtrlExtrnl = 0;
        return;
    }
    if (!ModeGoodNow && UnderMpc())
        mvr.HeldStep = CurN(); // not moved while the mode is held
    mvr.CtrlExtrnl = c > 0 ? 0 : StationMode == 3 ? 1 : 0;
    // A station that left computer control on its own takes the variable
    // out of ACTIVE; one the controller handed back already did.
    if (wasExternal == 1 && mvr.CtrlExtrnl == 0 && c <= 0 && ToLocalRequested == 0)
        mvr.Mode = std::min(mvr.Mode, XvrMode::TRACKING);
    if (StationMode == 0)
        mvr.Mode = XvrMode::STOPPED;
    else
        mvr.Mode = std::max(mvr.Mode, XvrMode::TRACKING);
}

// ---------------------------------------------------------------------------
// Writing

double VopcMvr::ClampSetpoint(double p, double m, double u, double w, ClampRule rule, double high, double low)
{
    u = std::fabs(u);
    w = std::fabs(w);
    double hi = m + u, lo = m - w;
    if (rule == ClampRule::Prbs) {
        hi = m + u + w;
        lo = m - u - w;
    } else if (rule == ClampRule::MpcWithLimits) {
        const double upper = std::min(std::max(high, lo), hi);
        const double lower = std::max(std::min(low, hi), lo);
        hi = upper;
        lo = lower;
    }
    const double limited = std::min(p, hi);
    return limited <= lo ? lo : limited;
}

void VopcMvr::WritePass()
{
    auto* mvr = dynamic_cast<Mvr*>(xvr);
    if (!mvr)
        return;
    const int site = Site();
    const int n = CurN();
    const bool mpc = UnderMpc();
    const bool prbs = UnderPrbs();
    auto* appl = dynamic_cast<BaseAppl*>(Proc().Application);
    const int c = Proc().GetActiveCountdown();
    const int d = Proc().HasDroppedFromActive();

    double p = mvr->GetPlannedValue(n + 1).value;
    ToLocalRequested = 0;

    if (!Simulated(site) && (mpc || prbs) && appl) {
        const bool q = c == 0 || d;
        const bool r = c == 0 || c == 1;
        const bool brekkvik = site == BREKKVIK;
        // Nothing is asked of a station whose mode was not read GOOD.
        const bool ask = ModeGoodNow == 1;
        int modeValue = 4;
        if (ask && mvr->Mode == XvrMode::ACTIVE && appl->GetDesMode() == ApplMode::ACTIVE && r && StationMode == 1) {
            if (brekkvik)
                modeValue = 7;
            else
                ToCompTag.WriteBool(1);
        } else if (!brekkvik) {
            ToCompTag.WriteBool(0);
        }
        if (ask && (mvr->Mode == XvrMode::TRACKING || appl->GetDesMode() < ApplMode::ACTIVE) && q && StationMode == 3) {
            if (brekkvik)
                modeValue = 6;
            else
                ToLocalTag.WriteBool(1);
            ToLocalRequested = 1;
        } else if (!brekkvik) {
            ToLocalTag.WriteBool(0);
        }
        if (brekkvik)
            ToCompTag.Write(modeValue);
    }

    if (!mpc && !prbs)
        return;
    // Without a GOOD read of the station's set point and mode in this step
    // nothing goes to its set point, not even what an earlier step left in
    // the write table.
    bool spWrite = SpCalcTag.connected && SetpointGoodNow && ModeGoodNow;
    if (SpCalcTag.connected && !spWrite)
        WithholdSetpoint();
    if (mvr->Status == XvrStatus::ACTIVE) {
        const double m = Scale * MeasTag.value + Offset;
        const ClampRule rule = prbs                ? ClampRule::Prbs
                               : site == BREKKVIK ? ClampRule::MpcWithLimits
                                                  : ClampRule::Mpc;
        p = ClampSetpoint(p, m, mvr->MaxUp, mvr->MaxDn, rule, mvr->High(n).value, mvr->Low(n).value);
        bool stopped = false;
        if (site == BREKKVIK && spWrite) {
            GetMode();
            if (!ModeGoodNow) {
                spWrite = false;
                WithholdSetpoint();
            } else if (StationMode != 3) {
                LogPrintf("%d: Detected station out of COMP just before writing setpoint, write stopped\n", n);
                stopped = true;
            }
        }
        if (spWrite && ToLocalRequested == 0 && !stopped && Scale != 0.0 && SpCalcTag.Write((p - Offset) / Scale) &&
            !Proc().IsStartupBlocked())
            LastGoodSetpoint = p; // what the station holds from now on
        MvActiveTag.WriteBool(1);
    } else {
        if (spWrite) {
            if (site == OPCSIMUL) {
                const smpl deas = mvr->Deas(n);
                if (mvr->GetMode() < XvrMode::ACTIVE && (deas.status & 1) && Scale != 0.0) {
                    if (SpCalcTag.Write((deas.value - Offset) / Scale) && !Proc().IsStartupBlocked())
                        LastGoodSetpoint = deas.value;
                } else {
                    SpCalcTag.Write(MeasTag.value);
                }
            } else if (site != BREKKVIK) {
                SpCalcTag.Write(MeasTag.value);
            }
        }
        MvActiveTag.WriteBool(0);
    }
    if (mpc) {
        MvHighTag.Write(mvr->High(n).value);
        MvLowTag.Write(mvr->Low(n).value);
        MvIvTag.Write(mvr->Iv(n).value);
    }
}
