// The master side of the TCP/IP link: MasterTcip makes a system serve remote
// displays and peer engines, one TcipPeer (its child) per connection.
//
// MasterTcip::Send is the broadcast through which the member update, the
// model activation and the link's relays reach the connections: "CALC",
// "UPDT" and "MODL" go to every remote display, "MODL" and "TCIP" to every
// peer engine.
#pragma once

#include "tcipsocket.h"

#include <string>
#include <vector>

class StepModl;

class MasterTcip : public TcipSocket {
public:
    // Holds itself in the current system's root as its master link; a
    // second one replaces the first there (logged).
    MasterTcip();
    ~MasterTcip() override;
    // 0x20 and 0x10000: each connection runs its own Calc.
    int Calc(int flags) override;
    // The broadcast: each connection whose role takes the kind gets the
    // message through its own Send. Returns how many took it.
    int Send(const char* kind, char* buffer, int len) override;
    // Whether a connection of the role (TcipRole) takes the kind.
    static bool Takes(KindWord role, const char* kind);

    int MasterPort = 0;
    int InitOn = 1; // send "INIT" to a remote display at its log-on
    int HistOn = 1; // send the stored history at log-on
    int ModlOn = 1; // send the step-response models at log-on
    std::vector<std::string> WriteHosts; // peer addresses that may change the master
};

class TcipPeer : public TcipSocket {
public:
    // Acknowledged step N-1 of the current system.
    TcipPeer();
    // 0x20 and 0x10000: reads the remote's messages (a budget of 25) and
    // pushes out a pending tail; a connection that failed, or that lost
    // more than five messages in a row, is posted and deletes itself.
    int Calc(int flags) override;
    void SetMayWrite(int flag) { MayWriteFlag = flag ? 1 : 0; }
    int MayWrite() const { return MayWriteFlag; }

    int HistCursor = 0;             // next step of the history backlog; 0 none
    int HistSize = -1;              // history steps the display asked for
    StepModl* ModlCursor = nullptr; // next element of the model backlog; null none
    int AckStep = 0;                // last step the remote took over ("CalC")
    unsigned char MayWriteFlag = 0; // the remote may change the master
};
