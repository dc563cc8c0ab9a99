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
// The port opens at the first step or link pass (a failed bind or listen
// is tried again on every one). Every step then sends one "CALC" to each idle remote display
// and one "TCIP" to each idle peer engine (each payload written once), lets
// every connection read its remote's messages and work off its backlogs
// ("HIST" or "TCiP" history, "MODL" models), and accepts every connection
// that is waiting. A connection that has not logged on within
// LogOnSeconds is closed (logged once per address).
//
// While the system waits for lagging peers ("RunOn=", set when the process
// simulator runs the plant), a step is held back a second for each step a
// logged-on display or peer engine lags behind, at most MaxPeerWaitSeconds
// in all (one whose messages fill a pass's reading is not waited for: its
// answers queue behind them) (HoldStep): the step is not made, the connections are read, and
// the scheduler tries the step again on a later pass, so that the wait
// never blocks the program for more than WaitSliceMs at a time. A peer that
// catches up ends the wait at once.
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

#include <set>
#include <string>
#include <vector>

class StepModl;
class TcipPeer;

class MasterTcip : public CnfgClass<MasterTcip, TcipSocket> {
public:
    // Not in positional data: a display that loads the master's
    // configuration does not become a master itself.
    static constexpr const char* Keyword = "MasterTcip:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;

    // The longest one step waits for lagging peers, in seconds: a display
    // working off a long backlog must not freeze the program.
    static constexpr int MaxPeerWaitSeconds = 5;
    // The longest one pass of the scheduler pauses while a step waits.
    static constexpr int WaitSliceMs = 50;
    // At most this many write hosts are taken.
    static constexpr int MaxWriteHosts = 100;
    // Connections that have not logged on by then are closed.
    static constexpr int LogOnSeconds = 5;
    // Addresses whose silent connections were logged (each once).
    static constexpr int MaxQuietAddresses = 1024;
    // Connections the system may queue for the next pass to accept (it
    // takes at most as many as it allows).
    static constexpr int ListenBacklog = 4096;
    // Descriptors the master asks for when its port opens (one per
    // connection, as far as the system allows).
    static constexpr long long WantedDescriptors = 65536;

    // Holds itself in the current system's root as its master link; a
    // second one replaces the first there (logged).
    MasterTcip();
    ~MasterTcip() override;
    // 0x20 and 0x10000: opens the port when it is not open. 0x20: sends
    // "CALC" and "TCIP" to the idle connections. 0x20 and 0x10000: each
    // connection runs its own Calc, and every waiting connection is
    // accepted.
    int Calc(int flags) override;
    // Before each step of a system that waits for lagging peers: reads the
    // connections, and whether the step must wait (true: do not step now,
    // try again on a later pass; the call has paused at most WaitSliceMs).
    bool HoldStep() override;
    // The seconds the next step waits for the logged-on connections that
    // lag behind it (each a second per step of lag), at most
    // MaxPeerWaitSeconds.
    int PeerLagSeconds() const;
    int Keywords() override;
    // A connection logged on for the first time: the log line of the new
    // remote with its address and access.
    void LoggedOn(TcipPeer& peer);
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
    void SendStepMessages();
    // Each connection reads and works off its backlogs; then, with accept,
    // every waiting connection is accepted.
    void ServeConnections(int flags, bool accept = true);
    void AcceptAll();
    friend class TcipPeer;
    // A connection from the address did not log on in time: logged the
    // first time for an address.
    void NoLogOn(const std::string& address);

    int waitStep = 0;          // the step a wait is for (0: none)
    long long waitEnd = 0;     // when that wait ends (NetClockMs)
    int lastAcceptError = 0;   // posted once until an accept succeeds
    std::set<std::string> quietAddresses; // hosts whose silent connections were logged
};

class TcipPeer : public TcipSocket {
public:
    // A log-on is this long at most: before it, no longer message is taken.
    static constexpr int LogOnLimit = 1024;

    // Acknowledged step N-1 of the current system; accepted now.
    TcipPeer();
    // 0x1, 0x20 and 0x10000: reads the remote's messages (a budget of 25);
    // a connection that failed, that lost more than five messages in a
    // row, or that has not logged on within MasterTcip::LogOnSeconds
    // deletes itself. Otherwise pushes out a pending tail and works off the
    // history and model backlogs as far as the socket takes them.
    int Calc(int flags) override;
    TcipSide Side() const override { return TcipSide::Master; }
    int LengthLimit() const override;
    // Logged on as a display or a peer engine.
    bool LoggedOn() const { return (Role() & (TcipRole::MasterDisplay | TcipRole::MasterEngine)) != 0; }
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
    long long AcceptedAt = 0;       // when the connection was accepted (NetClockMs)
    std::string Address;            // the remote's address, dotted decimal

private:
    void SendHistory();
    void SendVarsHistory();
    void SendModels();
};
