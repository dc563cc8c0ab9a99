// The link objects of the TCP/IP master/remote link as the engine sees
// them: the master of a system (it serves remote displays and peer engines)
// and the remote side of a remote display. Both live in the root's "Xmsgs"
// list and hold themselves in the root (masterLink, remoteLink) while they
// live. The sockets behind them are the connections' own; here a connected
// peer is anything that can send one framed message (TcipPeer).
#pragma once

#include "tciplink.h"

#include <vector>

// One connected peer of a link: a remote display or a peer engine of a
// master, or the master of a remote display.
class TcipPeer {
public:
    enum Kind { RemoteDisplay, PeerEngine, Master };
    virtual ~TcipPeer() = default;
    virtual Kind PeerKind() const = 0;
    // Sends one message (four-letter kind, body of len characters); returns
    // 1 when it was handed on, else 0.
    virtual int Send(const char* kind, const char* body, int len) = 0;
};

class MasterTcip : public TcipLink {
public:
    explicit MasterTcip(const char* name = nullptr);
    ~MasterTcip() override;
    // 1 start listening, 0x10000 read and handle waiting messages, 0x20 send
    // the messages of the step.
    int Calc(int flags) override;
    // Hands the message to every connected peer whose kind takes it; returns
    // how many took it (0 with no peer connected).
    int Send(const char* kind, const char* body, int len) override;
    // Remote displays take "CALC", "UPDT" and "MODL"; peer engines "MODL"
    // and "TCIP".
    static bool Takes(TcipPeer::Kind peer, const char* kind);

    // The connected peers (not owned).
    std::vector<TcipPeer*> peers;
};

class RemoteTcip : public TcipLink {
public:
    explicit RemoteTcip(const char* name = nullptr);
    ~RemoteTcip() override;
    // 1 connect to the master, 0x10000 read and handle waiting messages,
    // 0x20 send the messages of the step.
    int Calc(int flags) override;
    // Sends the message to the master; 0 while not connected.
    int Send(const char* kind, const char* body, int len) override;

    // The connection to the master, or null (not owned).
    TcipPeer* master = nullptr;
};
