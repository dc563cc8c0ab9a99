// The step of an OPC connection: the read phase (start-up block, one group
// read, the allow-active hand-shake, the links' reads) before the
// applications run, the write phase (status, service factor, step time,
// pulse, sub-application messages, the links' writes, one group write and
// the change write) after them.
#include "appl.h"
#include "baseappl.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "vopcproc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace {

// Level 4 with the replace bit: a repeated text replaces its earlier line.
constexpr int Operator = 4 | MsgLevel::ReplaceBit;

void CalcChildren(node* owner, int flags)
{
    for (node* c = owner->First(); c; c = c->Next())
        c->Calc(flags);
}

} // namespace

void VopcProc::ReadPhase()
{
    Appl* const root = CurSystem;
    if (!root)
        return;
    // Writes wait for the first minute of steps after a start from step 0.
    if (StartupBlock && root->N > StepsPerMinute)
        StartupBlock = 0;
    NoteGroupRead(GroupRead());
    if (SteersApplication())
        AllowActiveLogic();
    CalcChildren(this, CalcFlag::ReadInputs);
    ReleaseRead();

    // The IP21 servers report their asynchronous items again about once an
    // hour.
    if ((Site == BREKKVIK_IP21 || Site == VINTERBERG_IP21) && AsyncIO && root->N >= 2 && root->Nsecs > 0.0f) {
        const double every = 3600.0 / double(root->Nsecs);
        if (every >= 1.0 && every < 2147483647.0 && root->N % int(every) == 0) {
            DWORD cancel = 0;
            AsyncIO->Refresh2(OPC_DS_CACHE, 1, &cancel);
        }
    }
}

void VopcProc::NoteGroupRead(HRESULT hr)
{
    const int n = CurSystem ? CurSystem->N : 0;
    if (SUCCEEDED(hr)) {
        if (ReadFailSteps > 0) {
            LogPrintf("%d: Group Read works again for appl: %s, after %d failed steps\n", n, Name(), ReadFailSteps);
            PostMsg(1, this, (std::string("OPC server of ") + Name() + " answers again").c_str());
        }
        ReadFailSteps = 0;
        return;
    }
    if (ReadFailSteps < INT_MAX)
        ++ReadFailSteps;
    // The first failed step is logged in full (this line, every item and
    // link); later ones only as a count, at 10, 100, 1000, ... steps.
    if (ReadFailSteps == 1) {
        LogPrintf("Group Read failed for appl: %s\n", Name());
        PostMsg(1, this, (std::string("OPC server of ") + Name() + " lost: every value read is BAD").c_str());
        return;
    }
    int power = 10;
    while (power < ReadFailSteps && power <= INT_MAX / 10)
        power *= 10;
    if (power == ReadFailSteps)
        LogPrintf("%d: Group Read failed for appl: %s, %d steps in a row\n", n, Name(), ReadFailSteps);
}

void VopcProc::AllowActiveLogic()
{
    auto* appl = dynamic_cast<BaseAppl*>(Application);
    if (!appl)
        return;
    SubApplBitsAtRead = appl->GroupStatus & appl->GroupUsed;
    WasActiveAtRead = appl->Status == ApplMode::ACTIVE ? 1 : 0;
    DesModeAtRead = appl->DesMode;
    const bool wasOn = AllowActiveTag.value != 0.0;
    DroppedFromActive = 0;
    AllowWasOn = 0;

    // Simulation: the switch is always on.
    if (Site == OPCSIMUL || Site == SITENONE || appl->IsKind(ApplKind::Srto)) {
        AllowActiveTag.value = 1.0;
        AllowActiveTag.connected = 1;
        AllowWasOn = 1;
        return;
    }
    if (!AllowActiveTag.Update()) {
        PostMsg(Operator, this, "AllowActive-tag NOT FOUND, MAX DesMode = ADVISORY");
        appl->DesMode = std::min(appl->DesMode, int(ApplMode::ADVISORY));
        return;
    }
    const int n = CurSystem->N;
    const bool good = AllowActiveTag.good == 1;
    AllowActiveTag.value = AllowActiveTag.value != 0.0 && good ? 1.0 : 0.0;
    if (!good)
        LogPrintf("%d: Bad quality detected for AllowActiveTag, value set to 0\n", n);

    if (!wasOn) {
        if (AllowActiveTag.value == 1.0) {
            PostMsg(Operator, this, "Operator turns AllowActive-tag ON");
            LogPrintf("%d at %s: Operator turns AllowActive-tag ON\n", n, CurSystem->TimeText(2));
            appl->DesMode = Site == VINTERBERG ? int(ApplMode::ACTIVE)
                                               : std::min(appl->DesMode, int(ApplMode::TRACKING));
        } else {
            PostMsg(Operator, this, "AllowActive-tag is OFF");
            appl->DesMode = std::min(appl->DesMode, int(ApplMode::ADVISORY));
        }
        return;
    }
    AllowWasOn = 1;
    if (AllowActiveTag.value != 0.0) {
        if (Site == VINTERBERG)
            appl->DesMode = ApplMode::ACTIVE;
        return;
    }
    if (!good) {
        PostMsg(Operator, this, "BAD quality for AllowActive-tag, value set to 0");
    } else {
        PostMsg(Operator, this, "Operator turns AllowActive-tag OFF");
        LogPrintf("%d at %s: Operator turns AllowActive-tag OFF\n", n, CurSystem->TimeText(2));
    }
    ActiveCountdown = -1;
    appl->DesMode = std::min(appl->DesMode, int(Site == VINTERBERG ? ApplMode::ADVISORY : ApplMode::TRACKING));
}

void VopcProc::WritePhase()
{
    Appl* const root = CurSystem;
    if (!root)
        return;
    ClearChanges();

    if (auto* appl = SteersApplication() ? dynamic_cast<BaseAppl*>(Application) : nullptr) {
        if (AllowWasOn == 1) {
            if (appl->DesMode < ApplMode::ACTIVE && DesModeAtRead == ApplMode::ACTIVE) {
                DroppedFromActive = 1;
                ActiveCountdown = -1;
            }
            if (AllowActiveTag.value == 1.0) {
                PostMsg(Operator, this, "AllowActive-tag is ON");
                // Set and lowered in the same phase: after it the countdown
                // is 0 whenever the switch is on.
                if (appl->DesMode == ApplMode::ACTIVE && DesModeAtRead < ApplMode::ACTIVE)
                    ActiveCountdown = 1;
                ActiveCountdown = ActiveCountdown > 0 ? ActiveCountdown - 1 : 0;
            }
        }
        if (WasActiveAtRead == 1)
            ReportSubApplications();
        const bool active = appl->Status == ApplMode::ACTIVE;
        if (StatusTag.connected)
            StatusTag.WriteBool(active ? 1 : 0);
        if (ServFactorTag.connected)
            ServFactorTag.Write(active ? 100.0 : 0.0);
        if (CPUTimeTag.connected)
            CPUTimeTag.Write(root->dT.Now().value);
        PulseState = PulseState ? 0 : 1;
        if (PulsTag.connected)
            PulsTag.WriteBool(PulseState);
        if (appl->ForcedOff || appl->MasterOn != 1) {
            PostMsg(4, this, "Application turned OFF");
            if (appl->MasterOn != 1)
                appl->DesMode = ApplMode::TRACKING;
        }
    }

    // Without the allow-active item, or with it off, the controller has no
    // leave to move the plant: only what was written in this step goes out,
    // never a value an earlier step left in the table.
    const bool thisStepOnly = MpcOrPrbs() && (!AllowActiveTag.connected || AllowActiveTag.value == 0.0);
    if (MpcOrPrbs()) {
        if (!AllowActiveTag.connected) {
            LogPrintf("ERROR: AllowActiveTag not connected, this is needed for Calc(STEP) of Mv/Cv/Dv..\n");
        } else {
            // Items written one by one read the plant again just before.
            const bool reread = Site == BREKKVIK && ReadCount > 0;
            if (reread)
                GroupRead();
            CalcChildren(this, CalcFlag::WriteOutputs);
            if (reread)
                ReleaseRead();
        }
    } else {
        CalcChildren(this, CalcFlag::WriteOutputs);
    }

    if (StartupBlock)
        LogPrintf("%d - %s: OPC write operation blocked on startup\n", root->N, root->TimeText(2));
    GroupWrite(thisStepOnly);
    WriteChanges();
}

void VopcProc::ReportSubApplications()
{
    auto* appl = dynamic_cast<BaseAppl*>(Application);
    const int now = appl->GroupStatus & appl->GroupUsed;
    bool passivated = false;
    char text[64];
    for (int k = 0; k <= 30; ++k) {
        const int bit = 1 << k;
        if ((now & bit) && !(SubApplBitsAtRead & bit)) {
            std::snprintf(text, sizeof text, "Sub-application %d activated", k + 1);
            PostMsg(Operator, this, text);
        } else if (!(now & bit) && (SubApplBitsAtRead & bit)) {
            std::snprintf(text, sizeof text, "Sub-application %d passivated", k + 1);
            PostMsg(Operator, this, text);
            passivated = true;
        }
    }
    if (passivated && appl->Status == ApplMode::ACTIVE)
        PostMsg(Operator, this, "**ALARM: Only sub-application terminated**");
}
