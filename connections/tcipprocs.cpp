#include "tcipprocs.h"

#include "appl.h"
#include "globals.h"

#include <cstring>

namespace {
bool KindIs(const char* kind, const char* what)
{
    return kind && std::strncmp(kind, what, 4) == 0;
}
} // namespace

// ---- MasterTcip ----

MasterTcip::MasterTcip(const char* name)
    : TcipLink(name)
{
    if (CurSystem)
        CurSystem->masterLink = this;
}

MasterTcip::~MasterTcip()
{
    if (CurSystem && CurSystem->masterLink == this)
        CurSystem->masterLink = nullptr;
}

int MasterTcip::Calc(int flags)
{
    // Listening, reading and the messages of the step come with the link's
    // sockets; until then the master has nothing to do.
    (void)flags;
    return 0;
}

bool MasterTcip::Takes(TcipPeer::Kind peer, const char* kind)
{
    switch (peer) {
    case TcipPeer::RemoteDisplay:
        return KindIs(kind, "CALC") || KindIs(kind, "UPDT") || KindIs(kind, "MODL");
    case TcipPeer::PeerEngine:
        return KindIs(kind, "MODL") || KindIs(kind, "TCIP");
    default:
        return false;
    }
}

int MasterTcip::Send(const char* kind, const char* body, int len)
{
    int handed = 0;
    for (TcipPeer* peer : peers)
        if (peer && Takes(peer->PeerKind(), kind))
            handed += peer->Send(kind, body, len) ? 1 : 0;
    return handed;
}

// ---- RemoteTcip ----

RemoteTcip::RemoteTcip(const char* name)
    : TcipLink(name)
{
    if (CurSystem)
        CurSystem->remoteLink = this;
}

RemoteTcip::~RemoteTcip()
{
    if (CurSystem && CurSystem->remoteLink == this)
        CurSystem->remoteLink = nullptr;
}

int RemoteTcip::Calc(int flags)
{
    // Connecting and reading come with the link's socket.
    (void)flags;
    return 0;
}

int RemoteTcip::Send(const char* kind, const char* body, int len)
{
    return master ? master->Send(kind, body, len) : 0;
}
