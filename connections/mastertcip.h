// The master side of the TCP/IP link: MasterTcip makes a system serve remote
// displays and peer engines, one TcipPeer (its child) per connection.
//
//   MasterTcip: link
//      MasterPort=  5000
//      InitOn=      ON          the configuration to a display at its log-on
//      HistOn=      ON          the stored history at log-on
//      ModlOn=      ON          the step-response models at log-on
//      WriteHosts=  1 "10.0.0.7" addresses whose displays may change the master
//      MaxPerHost=  32          connections one address may hold at once
//
// The port opens at the first step or link pass (a failed bind or listen
// is tried again on every one). Every step then sends one "CALC" to each idle remote display
// and one "TCIP" to each idle peer engine (each payload written once), lets
// every connection read its remote's messages and work off its backlogs
// ("HIST" or "TCiP" history, "MODL" models), and accepts the connections
// that are waiting. Between steps (the run stopped) the link passes do the
// same, and send a display that has become idle since the last step's
// "CALC" that step's state.
//
// No remote can hold the program: a pass reads the connections within a
// budget of receive calls and time (a display that sends more waits for
// the next pass, which starts with the next connection), and the send
// retries of a pass pause only a few milliseconds in all (TcipPass). The
// connections of permitted hosts ("WriteHosts=") are read first until they
// have logged on. A pass accepts no more connections than its budget has
// receive calls.
//
// A connection is closed for what it did, never for what the master did
// not read: when it has not logged on within LogOnSeconds of its first
// reading, when a message of it has not come whole within MessageSeconds
// (both judged only once the master has read all it sent, or, for the
// log-on, a message of it), when nothing it was sent has moved for
// StallSeconds, when its address holds "MaxPerHost=" connections already,
// or when a message it announces is longer than it may send now
// (RefuseLength: before its log-on a log-on; without write permission a
// short message, or one that fits within ReadOnlyBytes unfinished for all
// such connections together). A repeated log-on on a connection is
// ignored. The reasons, the log-ons and the messages lost to a remote that
// does not read are logged at most once a minute per address (LogTurn),
// with the number left out in the next line.
//
// While the system waits for lagging peers (Appl::waitPeers, set when the
// process simulator runs the plant), a step is held back a second for each
// step a logged-on display or peer engine lags behind, at most
// MaxPeerWaitSeconds in all (one whose messages fill a pass's reading is not
// waited for: its answers queue behind them) (HoldStep): the step is not
// made, the connections are read, and the scheduler tries the step again on
// a later pass, so that the wait never blocks the program for more than
// WaitSliceMs at a time. A peer that catches up ends the wait at once. A
// peer is charged the time a step waits for it, whatever it answers, unless
// its history or model backlog moved meanwhile; one charged MaxHeldSeconds
// in all is closed.
//
// The link has no authentication: whoever reaches the port logs on and, with
// "InitOn=" ON, receives the whole configuration, without the passwords
// (TcipPutInit); write access rests on the peer's address alone. It belongs
// on a trusted plant network.
//
// MasterTcip::Send is the broadcast through which the member update, the
// model activation and the link's relays reach the connections: "CALC",
// "UPDT" and "MODL" go to every remote display, "MODL" and "TCIP" to every
// peer engine.
#pragma once

#include "tcipsocket.h"

#include <map>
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
    // A message must come whole within this time of its first byte.
    static constexpr int MessageSeconds = 10;
    // A connection whose unsent rest has not moved for this long is closed.
    static constexpr int StallSeconds = 10;
    // A peer that has held steps this long in all is closed.
    static constexpr int MaxHeldSeconds = 10;
    // "MaxPerHost=" unless the configuration says otherwise.
    static constexpr int DefaultPerHost = 32;
    // Connections without write permission may hold this many bytes of
    // unfinished messages together; a message up to SmallMessage bytes is
    // always taken.
    static constexpr int ReadOnlyBytes = 4 * 1024 * 1024;
    static constexpr int SmallMessage = 1024;
    // A pass reads its connections with at most this many receive calls,
    // and for at most ReadBudgetMs (ReadCalls and ReadMs of a master).
    static constexpr int ReadBudgetCalls = 128;
    static constexpr int ReadBudgetMs = 10;
    // A pass accepts connections for at most AcceptBudgetMs.
    static constexpr int AcceptBudgetMs = 5;
    // A closing reason, or a log-on, is logged at most once in this time
    // for an address; at most MaxLoggedReasons addresses and reasons are
    // remembered.
    static constexpr int LogEverySeconds = 60;
    static constexpr int MaxLoggedReasons = 1024;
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
    // connection runs its own Calc, and waiting connections are accepted
    // (no more than the pass's reading serves).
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
    // A connection logged on: the log line of the new remote with its
    // address and access, at most once a minute per address (true when it
    // was written; the lines of its log-on follow it then).
    bool LoggedOn(TcipPeer& peer);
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
    // Bytes of unfinished messages the connections without write
    // permission hold now (announced by their headers), other than small
    // ones.
    long long ReadOnlyUnfinished() const;
    // A connection is closed: posted with the reason, and written to the
    // log file the first time for its address and this kind of reason.
    void Closing(TcipPeer& peer, const char* kind, const std::string& reason);

    int MasterPort = 0;
    int InitOn = 1; // send "INIT" to a remote display at its log-on
    int HistOn = 1; // send the stored history at log-on
    int ModlOn = 1; // send the step-response models at log-on
    std::vector<std::string> WriteHosts; // peer addresses that may change the master
    int MaxPerHost = DefaultPerHost;     // connections one address may hold at once
    // The read budget of a pass (receive calls, milliseconds).
    int ReadCalls = ReadBudgetCalls;
    int ReadMs = ReadBudgetMs;

    // Payloads written for the step's broadcasts so far ("CALC", "TCIP").
    long long CalcPayloads = 0;
    long long VarsPayloads = 0;

private:
    void OpenPort();
    void SendStepMessages();
    // "CALC" of the current step to each idle remote display (one payload);
    // with missedOnly, only to those not sent it yet whose sends are not
    // held up.
    void SendState(bool missedOnly);
    int stateStep = -1; // the last step made here (its state complete); -1 none yet
    // Each connection reads and works off its backlogs; then, with accept,
    // waiting connections are accepted.
    void ServeConnections(int flags, bool accept = true);
    // One round of the reading: the connections to be read first
    // (TcipPeer::ReadFirst), or the others, in turn from the one the last
    // such round stopped at.
    void ServeRound(int flags, bool first, long long& resume);
    void AcceptAll();
    friend class TcipPeer;
    // Whether a line of the kind may be written for the address now: -1
    // when one was written for them within LogEverySeconds (it is counted
    // as left out), else how many were left out since the last one.
    long long LogTurn(const std::string& address, const char* kind);
    // "** Connections from host ... closed: reason ... **", at most once a
    // minute for the address and kind of reason.
    void LogClosing(const std::string& address, const char* kind, const std::string& reason);
    // Connections from the address now.
    int ConnectionsFrom(const std::string& address) const;
    // Charges the time since the last look at a held step to each peer that
    // holds it without taking anything; closes those that held it too long
    // (true when it closed one).
    bool ChargeHolders(long long ms);
    // The lag of a connection that holds the next step, in steps (0: it
    // holds nothing).
    static long long Holds(const TcipPeer& peer, long long next);

    int waitStep = 0;          // the step a wait is for (0: none)
    long long waitEnd = 0;     // when that wait ends (NetClockMs)
    long long lastHeldLook = 0; // when HoldStep last found the step held
    int lastAcceptError = 0;   // posted once until an accept succeeds
    struct Logged {
        long long atMs = 0;    // when its last line was written
        long long left = 0;    // lines left out since
    };
    std::map<std::string, Logged> loggedLines; // by address and kind of line
    TcipReadAllowance allowance; // what the connections may still read in this pass
    long long allowancePass = -1; // the pass it was given for
    long long allowanceAt = 0; // and when (NetClockMs)
    long long nextSerial = 1;  // the serial of the next connection
    long long resumeFirst = 0;  // the reading of those read first starts at this connection
    long long resumeOthers = 0; // ... that of the others
    long long cutSerial = 0;   // the first connection the allowance stopped in this round
};

class TcipPeer : public TcipSocket {
public:
    // A log-on is this long at most: before it, no longer message is taken.
    static constexpr int LogOnLimit = 1024;

    // Acknowledged step N-1 of the current system; accepted now.
    TcipPeer();
    // 0x1, 0x20 and 0x10000: reads the remote's messages (a budget of 25,
    // within the master's allowance); a connection that failed, that lost
    // more than five messages in a row, or that has not logged on within
    // MasterTcip::LogOnSeconds of its first reading deletes itself.
    // Otherwise pushes out a pending tail and works off the history and
    // model backlogs as far as the socket takes them.
    int Calc(int flags) override;
    TcipSide Side() const override { return TcipSide::Master; }
    std::string RefuseLength(int length, const char*& kind) const override;
    bool OwnerLogsRefusals() const override;
    void LogLost() override;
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
    int StateStep = -1;             // step of the last "CALC" sent to it; -1 none
    unsigned char MayWriteFlag = 0; // the remote may change the master
    long long FirstReadMs = -1;     // when the master first read it (NetClockMs; -1: not yet)
    bool ReadFirst = false;         // read before the others in this pass (a permitted host's, not logged on)
    std::string Address;            // the remote's address, dotted decimal
    long long Serial = 0;           // order of acceptance (the reading goes round by it)
    long long HeldMs = 0;           // how long steps have waited for it in all
    int HeldHist = 0;               // its backlog cursors when last charged
    const StepModl* HeldModl = nullptr;

private:
    void SendHistory();
    void SendVarsHistory();
    void SendModels();
};
