#include "connexit.h"

#include "logfile.h"

#include <cstdlib>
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
    LogClose();
    std::exit(code);
}
