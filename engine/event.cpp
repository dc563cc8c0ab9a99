/*
 * Replays recorded changes: Keywords carries the event's fields to and from configuration text,
 * and Calc hands Cmd to MmbrUpdt once the system's event count matches N.
 */
#include "event.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "parm.h"

#include <string>

Event::Event()
{
    kind = Kind::Event;
}

node* Event::OwnerList()
{
    return CurSystemList(&Appl::evnts);
}

int Event::Keywords()
{
    DefKeyword(this);
    ParmInt(ParmUse::ReadWrite, 0, 0, "N=", &N);
    ParmInt(ParmUse::ReadWrite, 0, 0, "Ncycle=", &Ncycle);
    if (!(CnfgMode & (Cnfg::Read | Cnfg::Update))) {
        ParmString(ParmUse::ReadWrite, 0, 0, "Cmd=", &Cmd);
        return 0;
    }
    // Read through a text without limit, so that a command too long for the
    // event is seen and reported rather than silently cut.
    std::string text(Cmd);
    const int r = ParmString(ParmUse::ReadWrite, 0, 0, "Cmd=", &text);
    // CnfgMode was nonzero at the earlier test, so zero here means ParmString changed it;
    // otherwise Cmd and cmdCut keep their values.
    if (r == ParmGetKeyword && CnfgMode == 0) {
        cmdCut = text.size() > CmdMax;
        if (cmdCut) {
            LogPrintf("** Event %s N= %d: Cmd= longer than %d characters, cut; the event will not run **\n",
                      Name(), N, int(CmdMax));
            text.resize(CmdMax);
        }
        Cmd = std::move(text);
    }
    return 0;
}

int Event::Calc(int flags)
{
    Appl* root = CurSystem;
    if (!(flags & CalcFlag::Step) || !root || root->EventOn != 1 || cmdCut)
        return 0;
    int count = root->eventCount;
    // With Ncycle 10 and N 3 the command runs at counts 3, 13 and 23; an N of 10 or more never
    // matches.
    if (Ncycle > 0)
        count %= Ncycle;
    if (count == N)
        MmbrUpdt(Cmd.c_str(), nullptr, MmbrFlag::Apply);
    return 0;
}
