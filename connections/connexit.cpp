#include "connexit.h"

#include "cnfg.h"
#include "logfile.h"

#include <cstdlib>
#include <ostream>
#include <utility>

namespace {
ConnectionsExitHook& Hook()
{
    static ConnectionsExitHook hook;
    return hook;
}
} // namespace

ConnectionsExitHook SetConnectionsExitHook(ConnectionsExitHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

void ConnectionsExit(int code)
{
    if (Hook())
        Hook()(code);
    // The connection listing being written is the report stream: what it
    // holds so far (the reason for the exit among it) reaches the file.
    if (CnfgOut)
        CnfgOut->flush();
    LogClose();
    std::exit(code);
}
