// Step pacing by an OPC clock item: the first connection of a system is
// its scheduler; with "ScheduleTag=" it subscribes to the clock item in
// the group "KORVAN_SCHED", whose sink sets the system's run-now flag once
// a step's worth of seconds has passed, and the scheduler then steps the
// system only on the run-timer tick after such a report.
#include "appl.h"
#include "connexit.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "vopcitems.h"
#include "vopcproc.h"
#include "vopcsinks.h"

namespace {

// The listing's name of the clock item's type.
const char* ClockTypeText(VARTYPE vt)
{
    switch (vt) {
    case VT_I2: return "Short int";
    case VT_I4: return "Int";
    case VT_R4: return "Float";
    case VT_R8: return "Double";
    case VT_BOOL: return "Boolean";
    default: return "Unknown";
    }
}

} // namespace

void VopcProc::ElectScheduler()
{
    unsigned char* const sched = CurSystem->VopcSchedBytes;
    if (!sched[0]) {
        sched[0] = 1;
        IsScheduler = 1;
        Report("This VopcProc is the active Scheduler for the application\n");
        if (ScheduleTag.IsConfigured()) {
            sched[1] = 1;
            sched[2] = 1; // the first tick after the initialisation steps
            ScheduledByTag = 1;
            Report(std::string("The application is scheduled by OPC Tag, ") + ScheduleTag.name + "\n");
        }
        return;
    }
    IsScheduler = 0;
    if (ScheduleTag.IsConfigured()) {
        Report("Scheduletag configured for this VopcProc, but scheduler already defined.\n");
        Report("The 1.st VopcProc on *.cnfg is always responsible for scheduling\n");
    }
}

void VopcProc::AddScheduleGroup()
{
    SchedSink = new VopcSchedCallback(StepSeconds(), RunSec, CurSystem);
    if (!AddOpcGroup("KORVAN_SCHED", true, 0, 1, &SchedGroupHandle, &SchedItemMgt)) {
        ScheduleFallback("group KORVAN_SCHED not added");
        return;
    }
    if (!SchedItemMgt) {
        ScheduleFallback("no item management in group KORVAN_SCHED");
        return;
    }
    if (FAILED(SchedItemMgt->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&SchedAsyncIO))) ||
        !SchedAsyncIO) {
        SchedAsyncIO = nullptr;
        LogPrintf("Non-compliant server, AsyncIO2 not supported!\n");
    }
    AdviseSink(SchedItemMgt, IID_IOPCDataCallback, SchedSink, &SchedPoint, &SchedCookie,
               "Unable to get IOPCDataCallback connectionpoint!");
    const bool enabled = SchedAsyncIO && SUCCEEDED(SchedAsyncIO->SetEnable(TRUE));

    OPCHANDLE handle = 0;
    VARTYPE canonical = VT_EMPTY;
    if (!AddToGroup(SchedItemMgt, ScheduleTag.name, 0, &handle, &canonical)) {
        Report(std::string("  ScheduleTag: ERROR adding item: ") + ScheduleTag.name + "\n");
        if (Site == VINTERBERG)
            DisconnectAndExit(0);
        ScheduleFallback("item not added");
        return;
    }
    Report(std::string(" ScheduleTag:\t ") + ScheduleTag.name + "\t Datatype=" + ClockTypeText(canonical) + "\n");
    // Without a sink on the group or with its reports off no tick comes.
    if (!SchedPoint)
        ScheduleFallback("no data-change reports");
    else if (!enabled)
        ScheduleFallback("reports not enabled");
}

void VopcProc::ScheduleFallback(const char* why)
{
    // A system waiting for ticks that never come would stand still
    // silently: it is said, and the run timer steps the system.
    LogPrintf("** VopcProc %s: ScheduleTag %s gives no clock (%s), steps follow the run timer **\n", Name(),
              ScheduleTag.name, why);
    PostMsg(1, this, (std::string("ScheduleTag ") + ScheduleTag.name + " NOT CONNECTED, steps by timer").c_str());
    unsigned char* const sched = CurSystem->VopcSchedBytes;
    sched[1] = 0;
    sched[2] = 0;
    ScheduledByTag = 0;
    RunByTimer();
}
