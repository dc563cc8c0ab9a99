// The master side of the TCP/IP link: MasterTcip makes a system serve remote
// displays and peer engines, one TcipPeer (its child) per connection.
//
//   MasterTcip: link
//      MasterPort=  5000
//      InitOn=      ON          the configuration to a display at its log-on
//      HistOn=      ON          the stored history at log-on
//      ModlOn=      ON          the step-response models at log-on
//      WriteHosts=  1 "10.0.0.7" addresses whose displays may change the master
//
// The port opens at the first step (a failed bind or listen is tried again
// every step). Every step then sends one "CALC" to each idle remote display
// and one "TCIP" to each idle peer engine (each payload written once), lets
// every connection read its remote's messages and work off its backlogs
// ("HIST" or "TCiP" history, "MODL" models), and accepts at most one new
// connection. While the system waits for lagging peers ("RunOn=", set when
// the process simulator runs the plant), a step first waits a second for
// each step a connection lags behind, at most MaxPeerWaitSeconds in all.
//
// The link has no authentication: whoever reaches the port logs on and, with
// "InitOn=" ON, receives the whole configuration; write access rests on the
// peer's address alone. It belongs on a trusted plant network.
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
class TcipPeer;

class MasterTcip : public TcipSocket {
public:
    // The longest one step waits for lagging peers, in seconds: a display
    // working off a long backlog must not freeze the program.
    static constexpr int MaxPeerWaitSeconds = 5;
    // At most this many write hosts are taken.
    static constexpr int MaxWriteHosts = 100;

    // Holds itself in the current system's root as its master link; a
    // second one replaces the first there (logged).
    MasterTcip();
    ~MasterTcip() override;
    // 0x20: opens the port when it is not open, waits for lagging peers,
    // sends "CALC" and "TCIP" to the idle connections. 0x20 and 0x10000:
    // each connection runs its own Calc, and one waiting connection is
    // accepted.
    int Calc(int flags) override;
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();
    static void Register();
    // The broadcast: each connection whose role takes the kind gets the
    // message through its own Send. Returns how many took it.
    int Send(const char* kind, char* buffer, int len) override;
    // Whether a connection of the role (TcipRole) takes the kind.
    static bool Takes(KindWord role, const char* kind);
    // Whether a peer at this address (dotted decimal) may change the master.
    bool MayWriteFrom(const std::string& address) const;
    // The port listened on (the chosen one when "MasterPort=" is 0); -1
    // while the port is not open.
    int ListeningPort() const;

    int MasterPort = 0;
    int InitOn = 1; // send "INIT" to a remote display at its log-on
    int HistOn = 1; // send the stored history at log-on
    int ModlOn = 1; // send the step-response models at log-on
    std::vector<std::string> WriteHosts; // peer addresses that may change the master

    // Payloads written for the step's broadcasts so far ("CALC", "TCIP").
    long long CalcPayloads = 0;
    long long VarsPayloads = 0;

private:
    void OpenPort();
    void WaitForPeers();
    void SendStepMessages();
    void AcceptOne();
};

class TcipPeer : public TcipSocket {
public:
    // Acknowledged step N-1 of the current system.
    TcipPeer();
    // 0x1, 0x20 and 0x10000: reads the remote's messages (a budget of 25);
    // a connection that failed, or that lost more than five messages in a
    // row, is posted and deletes itself. Otherwise pushes out a pending
    // tail and works off the history and model backlogs as far as the
    // socket takes them.
    int Calc(int flags) override;
    void SetMayWrite(int flag) { MayWriteFlag = flag ? 1 : 0; }
    int MayWrite() const { return MayWriteFlag; }
    // No history or model backlog is left.
    bool Idle() const { return HistCursor == 0 && ModlCursor == nullptr; }

    // A history backlog stops after this many seconds (at a step that is a
    // multiple of 10) and goes on in the next step.
    static constexpr double HistBreakSeconds = 15.0;

    int HistCursor = 0;             // next step of the history backlog; 0 none
    int HistSize = -1;              // history steps the display asked for
    StepModl* ModlCursor = nullptr; // next element of the model backlog; null none
    int AckStep = 0;                // last step the remote took over ("CalC")
    unsigned char MayWriteFlag = 0; // the remote may change the master

private:
    void SendHistory();
    void SendVarsHistory();
    void SendModels();
};
