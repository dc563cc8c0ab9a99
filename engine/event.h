// A recorded change replayed at a step: "Event:" objects hold one
// member-update line (with the object's path) and the event count at which
// it runs. The change log writes every applied change as such an event, so
// that the log, read as a configuration, replays the changes.
#pragma once

#include "cnfg.h"
#include "node.h"

#include <cstddef>
#include <string>

class Event : public CnfgClass<Event, node> {
public:
    static constexpr const char* Keyword = "Event:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;
    static node* OwnerList(); // the system's "Evnts"

    // Longest command an event runs. The change log records no longer
    // change as an event (MmbrUpdt), so that every recorded event replays.
    static constexpr size_t CmdMax = 65535;

    Event();
    // On a step, while the system's events are on: runs the command when the
    // event count (modulo Ncycle when that is positive) equals N.
    int Calc(int flags) override;
    int Keywords() override;

    int N = 0;
    int Ncycle = 0;
    // The member-update line with the object's path from the system root.
    std::string Cmd;
    // The command read was longer than CmdMax; the cut command is never
    // run (it could set a value other than the recorded one).
    bool cmdCut = false;
};
