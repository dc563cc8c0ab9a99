// Run control and system commands of the system root. The main window and
// the link's "CMND" messages from remote displays call them; a remote
// display sends the code on to its master instead of acting itself. A run
// code moves "Nmax=", the last step the run is meant to reach, and sets
// the main window's pending-step count to match.
#include "appl.h"

#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "systems.h"
#include "tciplink.h"

#include <algorithm>
#include <climits>
#include <ostream>

namespace {

// Nmax= for a run without end.
constexpr int RunWithoutEnd = 0x70000000;

// A system command code with this bit is carried out where it is given,
// also on a remote display.
constexpr int ActHere = 0x1000;

// Sends " <code>" as "CMND" through the link to the master.
void ForwardToMaster(TcipLink* link, int code)
{
    std::ostream& out = TcipBeginMsg();
    out << ' ' << code << '\0';
    TcipSendMsg(link, "CMND");
}

int StepsOn(int n, int k)
{
    const long long v = (long long)n + k;
    return v > INT_MAX ? INT_MAX : int(v);
}

} // namespace

void Appl::RunControl(int code)
{
    if (remoteLink) {
        ForwardToMaster(remoteLink, code);
        return;
    }
    CurSystemScope current(this);
    LogScope log;
    if (Nmax < N)
        Nmax = N;
    switch (code) {
    case 16:
        Nmax = RunWithoutEnd;
        break;
    case 32:
        Nmax = N;
        break;
    case 48:
        Nmax = StepsOn(Nmax, 1);
        break;
    case 64:
        Nmax = StepsOn(Nmax, 10);
        break;
    case 80:
        Nmax = StepsOn(Nmax, 100);
        break;
    case 2560:
        Nmax = StepsOn(Nmax, 1000);
        break;
    case 96: {
        // Stop, and let the applications compute once more at this step.
        Nmax = N;
        node* const appl = CurAppl;
        appls->Calc(CalcFlag::Step);
        CurAppl = appl;
        redrawFlag = 1;
        break;
    }
    case 112:
        TutorOn = 1;
        redrawFlag = 1;
        break;
    case 128:
        EventOn = 1;
        redrawFlag = 1;
        break;
    case 144:
        TutorOn = 0;
        EventOn = 0;
        redrawFlag = 1;
        break;
    default:
        break;
    }
    // The steps themselves are the main window's pending-step count: a run
    // goes on to "Nmax=" (or without end), a stop ends it.
    if (CurMainForm) {
        switch (code) {
        case 16:
            CurMainForm->runSteps(INT_MAX);
            break;
        case 32:
        case 96:
            CurMainForm->runSteps(0);
            break;
        case 48:
        case 64:
        case 80:
        case 2560:
            CurMainForm->runSteps(Nmax > N ? int(std::min<long long>((long long)Nmax - N, INT_MAX)) : 0);
            break;
        default:
            break;
        }
    }
    // A stop is announced to the remote displays as a member update.
    if (Nmax == N && masterLink) {
        std::ostream& out = TcipBeginMsg();
        out << " Nmax= " << Nmax << '\0';
        TcipSendMsg(masterLink, "UPDT");
    }
}

void Appl::LeaveSystemTable()
{
    // The record of the running call is copied back into the table
    // afterwards; outside a call the table entry itself is cleared.
    if (CurSlot && CurSlot->root == this)
        CurSlot->cnfgName = nullptr;
    for (SystemSlot& entry : Systems)
        if (entry.root == this)
            entry.cnfgName = nullptr;
}

void Appl::SysCommand(int code)
{
    if (remoteLink && !(code & ActHere)) {
        ForwardToMaster(remoteLink, code);
        return;
    }
    CurSystemScope current(this);
    LogScope log;
    const int command = code & ~ActHere;
    switch (command) {
    case 1:
        SaveState();
        break;
    case 2:
        Doc(1);
        break;
    case 3:
        break;
    case 4:
        DebugOn |= 4;
        break;
    case 5:
        DebugOn |= 2;
        break;
    case 6:
        DebugOn |= 1;
        break;
    case 7:
        if (DebugOn & 4)
            DebugOn &= ~4;
        else if (DebugOn & 2)
            DebugOn &= ~2;
        else if (DebugOn & 1)
            DebugOn &= ~1;
        else
            DebugOn = 0;
        break;
    case 8:
        DebugOn |= 8;
        break;
    case 9:
        LeaveSystemTable();
        Nmax = StepsOn(N, 1);
        break;
    default:
        LogPrintf("HELLO\n");
        break;
    }
    if (command >= 4 && command <= 8 && !remoteLink)
        DebugON = DebugOn; // the master's own step copies it back
    if (command >= 4 && command <= 7)
        redrawFlag = 1;
}
