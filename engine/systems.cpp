#include "systems.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "tciplink.h"

#include <new>

SystemSlot* CurSlot = nullptr;
volatile std::sig_atomic_t SystemsStarting = 1;
SystemSlot Systems[MaxSystems];
SharedSlotRecord SharedSlot;

namespace {

// The three words of an entry, into the shared record and back.
void CopyWords(SystemSlot& to, const SystemSlot& from)
{
    to.root = from.root;
    to.command = from.command;
    to.cnfgName = from.cnfgName;
}

void Run(SystemSlot& entry, int command)
{
    entry.command = command;
    CopyWords(SharedSlot, entry);
    RunSystem(&SharedSlot);
    CopyWords(entry, SharedSlot);
}

void DeleteRoot(SystemSlot& entry)
{
    // Whatever the objects of the system report while they go is logged.
    LogScope log;
    delete entry.root; // makes itself current while its objects go
    entry.root = nullptr;
    CurSystem = nullptr;
}

} // namespace

void FillSystems(int count, char** names)
{
    for (int k = 0; k < MaxSystems; ++k) {
        Systems[k].root = nullptr;
        Systems[k].command = 0;
        Systems[k].cnfgName = (names && k < count) ? names[k] : nullptr;
    }
    for (int i = 0; i < SharedSlotRecord::SharedValues; ++i) {
        SharedSlot.values[i] = 0.0f;
        SharedSlot.keys[i][0] = '\0';
    }
}

namespace {

// Only the link objects of a system read their messages, with the entry's
// record current as in every engine call. It is a link pass like a step's:
// it begins one, so that a socket found full in an earlier pass is served
// again, its send retries have their pauses, and its buffer may grow.
void LinkPass(SystemSlot& entry)
{
    entry.command = CalcFlag::MessagePass;
    CopyWords(SharedSlot, entry);
    CurSlot = &SharedSlot;
    CurSystem = entry.root;
    {
        LogScope log;
        if (entry.root->masterLink)
            entry.root->masterLink->BeginPass();
        else if (entry.root->remoteLink)
            entry.root->remoteLink->BeginPass();
        entry.root->xmsgs->Calc(CalcFlag::MessagePass);
    }
    CopyWords(entry, SharedSlot);
}

} // namespace

int RunSystems()
{
    int deferred = 0;
    bool starting = false;
    for (SystemSlot& entry : Systems) {
        if (!entry.root && entry.cnfgName) {
            SystemsStarting = 1;
            Run(entry, CalcFlag::Init);
            // A system that could not be created is tried again next pass.
            starting = starting || !entry.root;
        }
        if (entry.root && !entry.cnfgName)
            DeleteRoot(entry);
        if (!entry.root || !entry.cnfgName)
            continue;

        // Stepping handed to an OPC schedule tag: step only when the tag's
        // callback reported a new period; meanwhile only the link objects
        // read their messages.
        unsigned char* sched = entry.root->VopcSchedBytes;
        if (sched[0] && sched[1]) {
            if (!sched[2]) {
                LinkPass(entry);
                continue;
            }
            sched[2] = 0;
        }

        Run(entry, CalcFlag::Step);
        if (entry.root && entry.root->stepDeferred)
            ++deferred;
    }
    SystemsStarting = starting ? 1 : 0;
    return deferred;
}

bool RunLinkPasses()
{
    bool cut = false;
    for (SystemSlot& entry : Systems)
        if (entry.root && entry.cnfgName && entry.root->xmsgs->First()) {
            LinkPass(entry);
            cut = cut || (entry.root && entry.root->masterLink && entry.root->masterLink->BacklogCut());
        }
    return cut;
}

bool HasLinkObjects()
{
    for (const SystemSlot& entry : Systems)
        if (entry.root && entry.cnfgName && entry.root->xmsgs->First())
            return true;
    return false;
}

void RunSystem(SystemSlot* slot)
{
    if (!slot)
        return;
    CurSlot = slot;
    CurSystem = slot->root;
    LogOpen();
    if (!slot->root) {
        Appl* root = (slot->command & CalcFlag::Init) ? new (std::nothrow) Appl : nullptr;
        if (!root) {
            LogPrintf("*** FATAL KORVAN ERROR ***\n");
            LogClose();
            return;
        }
        slot->root = root;
        CurSystem = root;
    }
    slot->root->Calc(slot->command);
    LogClose();
}

void DeleteSystems()
{
    for (SystemSlot& entry : Systems) {
        if (entry.root)
            DeleteRoot(entry);
    }
}
