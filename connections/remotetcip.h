// The remote side of the TCP/IP link: RemoteTcip makes a system a remote
// display (or, with a TcipProc, a peer engine) of a master. It connects to
// the master's address and port, logs on, reads the master's messages on
// every pass and reports the state of the link to the main window. Such a
// system does not compute its own steps: its step number, state, history
// and configuration come from the master's messages, and its changes go to
// the master through this object.
//
//   RemoteTcip: link
//      MasterAddr=  "127.0.0.1"
//      MasterPort=  5000
//      HistSize=    200
#pragma once

#include "tcipsocket.h"

class RemoteTcip : public CnfgClass<RemoteTcip, TcipSocket> {
public:
    // Not in positional data: a display keeps its own link when it loads
    // the master's configuration.
    static constexpr const char* Keyword = "RemoteTcip:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;

    // Holds itself in the current system's root as its peer link; a second
    // one replaces the first there (posted).
    RemoteTcip();
    ~RemoteTcip() override;
    // 0x1: takes the display role unless a TcipProc made it a peer engine,
    // and connects. 0x20 and 0x10000: connects while there is no
    // connection, else reads the master's messages and closes a failed
    // link (the next pass connects again). Every call reports a changed
    // link state to the main window.
    int Calc(int flags) override;
    int Keywords() override;
    // Connected, not connecting, no tail of a message left to send: the
    // socket, which is readable when the master sends (or closes).
    int IdleSocket() const override;

    // History steps asked for at log-on (-1: as many as the master holds).
    int GetHistSize() const { return HistSize; }
    // A connection attempt is under way.
    bool Connecting() const { return PendingSock != NoSocket; }

    int MasterPort = 0;
    static constexpr int AddrSize = 16;
    char MasterAddr[AddrSize] = {0};
    int LastDataStep = 0; // step of the last "CALC" or "TCIP" taken over; 0 after each connection
    int LinkState = 0;    // the state last reported (ConnectStatus 0, 1 or 2)
    int HistSize = -1;

private:
    // Starts or finishes the connection to the master; the connection is
    // made without waiting, and completed over later passes.
    void Connect();
    void Connected(NetSocket s);
    void ConnectFailed();
    void CloseLink();
    void ReportState();

    NetSocket PendingSock = NoSocket; // a connection in progress
};
