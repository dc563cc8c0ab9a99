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
// is logged as an ERROR and tried again on every one; a "MasterPort="
// outside 1..65535, or no whole number, is refused at the start naming it
// as written, and nothing is opened). Every step then sends one "CALC" to
// each idle remote display and one "TCIP" to each idle peer engine (each
// payload written once), lets every connection read its remote's
// messages and work off its backlogs ("HIST" or "TCiP" history, "MODL"
// models), and accepts the connections that are waiting. Between steps
// (the run stopped) the link passes do the same, and send a display that
// has become idle since the last step's "CALC" that step's state.
//
// No remote can hold the program, nor starve the others. Each serving
// asks the system which connections have bytes to read or room for what
// waits to be sent (NetPoller: at most ReadyMost of them, the others in
// the next servings), and serves only those, in turns round the hosts
// from where the last pass stopped, each host's connections in a round of
// their own: a turn reads at most TurnReadCalls receive calls and writes
// at most TurnWriteBytes of a history or model backlog, and the turns of a
// pass go on, round after round, while its budget lasts (ReadCalls receive
// calls, ReadMs milliseconds). Whatever the budget, a logged-on display or
// peer engine that has something to read gets a turn at least once every
// TurnEveryPasses passes (a short one, of reading only, when the budget is
// spent), and a connection of a permitted host ("WriteHosts=") is served
// first until its first whole message. The connections that have sent
// no whole message yet (the log-ons to come) are asked of the system apart
// from the others, so that however many logged-on ones are ready, a
// newcomer is told in the next serving; each one told gets a short turn
// in the pass beside the budget (LogOnShare, at most ReadyMost of them, in
// turn): a newcomer's log-on is read within a pass or two of its accept.
// The send retries of a pass pause only a few milliseconds in all
// (TcipPass), a rest is not pushed at a socket found without room, and a
// pass accepts no more connections than it serves: its budget's receive
// calls and its log-on share. Displays logging on in one serving share one
// configuration text ("INIT"), written once.
//
// A connection is closed for what it did, never for what the master did
// not read or send: when it has not logged on within LogOnSeconds of the
// master's first look at it, when a message of it has not come whole within
// MessageSeconds (both judged only once the master has read all it sent,
// or, for the log-on, a message of it), when what it was sent waits for
// it (a rest beyond its buffers, or bytes in them it has not received) and
// it takes less than TakeBytes in StallSeconds, or when it loses more than
// five messages in a row beyond the room the master keeps for what waits
// (a display that does not take its configuration and history, or one
// that stops reading: what it costs is bounded by its buffers and that
// room, not by how long it stays), when its address
// holds
// "MaxPerHost=" connections already, or when a message it announces is
// longer than it may send now (RefuseLength: before its log-on a log-on;
// without write permission a short message, or one that fits within
// ReadOnlyBytes unfinished for all such connections together). A repeated
// log-on on a connection is ignored. The reasons, the log-ons and the
// messages lost to a remote that does not read are logged at most once a
// minute per address (LogTurn), with the number left out in the next line;
// while the memory of addresses is full, what is left out is counted in
// one line a minute ("N log-ons not logged").
//
// While the system waits for lagging peers (Appl::waitPeers, set when the
// process simulator runs the plant), a step is held back a second for each
// step a logged-on display or peer engine lags behind, at most
// MaxPeerWaitSeconds in all (one whose messages fill a pass's reading is not
// waited for: its answers queue behind them) (HoldStep): the step is not
// made, the connections are read, and the scheduler tries the step again on
// a later pass, so that the wait never blocks the program for more than
// WaitSliceMs at a time. A peer that catches up ends the wait at once. A
// peer's acknowledged step only ever moves on: an answer that goes back,
// or names a step not made yet, tells nothing new and is ignored. A peer is
// charged the time steps wait for it unless it keeps pace: FloorSteps new
// steps acknowledged within MaxHeldSeconds (or its history or model backlog
// moving on), counted as they come: an answer counts for one however far
// it moves, and the answers read at one instant count for one, so that a
// lump (one answer naming a step far ahead, or a burst of answers) is one
// new step. Charged MaxHeldSeconds (FirstAnswerSeconds before its first
// answer), it is closed unless its last new step came within the time of
// one step at that pace: whatever it answers in between, one that takes a
// few steps now and then, or catches up in a lump now and then, holds the
// plant below the floor and goes, while one working off its history at
// its own pace keeps pace from its first answers. One that holds nothing
// for MaxHeldSeconds starts afresh. What a connection was charged stays
// with its address for the host's next connection of either kind, which
// works it off by keeping pace on the plant's steps for a whole
// MaxHeldSeconds; until then the steps do not wait for it, but while it
// takes them at its own pace (a slow peer holds the plant to its pace as
// ever): silent, it goes at its first charge once its time to answer has
// run out; having answered, at its first charge once it falls behind
// without taking steps now (after a few answers, or a lump). Either way
// it has cost the plant nothing. The closing line says which limit
// applied (no first answer within the allowance, no new step acknowledged
// for a time, a pace below the floor, a carried charge not answered or
// not kept up with), the time the connection held the steps itself, and
// where it carried its host's charge, that charge and which earlier
// connection of the host earned it.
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

#include <deque>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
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
    // The system keeps SendBufferBytes (rounded up by it) of what a new
    // connection has not taken yet; the rest of a message waits as its
    // pending rest, and new messages wait whole behind it (QueueBytes).
    // While something waits for it, the connection must take at least
    // TakeBytes in each StallSeconds.
    static constexpr int SendBufferBytes = 16 * 1024;
    // A connection that takes all it is sent of a backlog, a whole buffer
    // at a time, has its buffer doubled, up to GrownBufferBytes (as far as
    // the system allows): a history flows at the pace its socket takes
    // it, while one that does not read keeps the least.
    static constexpr int GrownBufferBytes = 1024 * 1024;
    // Behind a pending rest, whole messages wait for a logged-on
    // connection to take them, at most QueueBytes of them for one
    // connection (some hundreds of steps' states: a display busy for a few
    // seconds misses nothing) and QueueTotalBytes for all together; only
    // a message beyond them is lost.
    static constexpr long long QueueBytes = 4LL * 1024 * 1024;
    static constexpr long long QueueTotalBytes = 64LL * 1024 * 1024;
    static constexpr int StallSeconds = 10;
    static constexpr long long TakeBytes = 16 * 1024;
    // A peer that has held steps this long without keeping pace is closed;
    // it keeps pace with FloorSteps new steps acknowledged in that time.
    static constexpr int MaxHeldSeconds = 10;
    static constexpr int FloorSteps = 7;
    // ... and before its first answer this long: it may still be working
    // off what it was sent at its log-on (history, models), which the
    // master cannot see.
    static constexpr int FirstAnswerSeconds = 2 * MaxHeldSeconds;
    // What a connection was charged for holding the steps when it went
    // stays with its address, whatever its kind (display or peer engine),
    // however long the address stays away: the host's next connection of
    // either kind takes it over at its log-on, so that reconnecting, as the
    // same kind or the other, from one address or from several in turn,
    // gains no time.
    // A connection that carries such a charge works it off by keeping pace
    // on the plant's steps at every look for a whole MaxHeldSeconds, and
    // over FloorSteps of its answers at least: of the
    // steps the plant made within MaxHeldSeconds (or since the one before
    // its latest, when it makes fewer), it acknowledged, one answer at a
    // time, FloorSteps, or all of them when the plant made fewer, and it
    // is taking steps now (its last new step within the time of one at
    // the floor pace, or the plant's latest step or the one before
    // acknowledged): a burst of answers is no pace kept over time, and a
    // plant slower than the floor is kept up with at its own pace. Until
    // then the steps do not wait for it, before its first answer for at
    // most CarriedAnswerSeconds after the first step it is sent, and after
    // it but while it takes steps at its own pace and has not fallen
    // behind yet. Lagging behind without taking steps now for
    // MaxHeldSeconds in all (the time from the first look that found it so
    // to the last, each time), it is closed. A display or peer that takes
    // its configuration and answers step after step stays, even one on a
    // busy station, one slower than the plant, or one that pauses for a
    // few steps, while one that stays silent, or falls silent again after
    // a few answers or a lump, goes, having cost the plant nothing. Having
    // worked it off, it clears the charge (unless a connection of the host
    // left a newer one meanwhile) and is waited for as any other.
    // At most MaxLoggedReasons addresses are remembered (the one charged
    // longest ago is forgotten first).
    // The same allowance as any connection's before its first answer:
    // meanwhile the steps do not wait for it, so it costs the plant nothing.
    static constexpr int CarriedAnswerSeconds = FirstAnswerSeconds;
    // "MaxPerHost=" unless the configuration says otherwise.
    static constexpr int DefaultPerHost = 32;
    // Connections without write permission may hold this many bytes of
    // unfinished messages together; a message up to SmallMessage bytes is
    // always taken.
    static constexpr int ReadOnlyBytes = 4 * 1024 * 1024;
    static constexpr int SmallMessage = 1024;
    // A pass serves its connections with at most this many receive calls,
    // and for at most ReadBudgetMs (ReadCalls and ReadMs of a master).
    static constexpr int ReadBudgetCalls = 128;
    static constexpr int ReadBudgetMs = 10;
    // A turn of a connection: at most TurnReadCalls receive calls and
    // TurnWriteBytes of its backlog (at least one message). Beyond the
    // budget, a logged-on connection's turn is ShortTurnReadCalls receive
    // calls (a display answers every step, and may send a change beside).
    static constexpr int TurnReadCalls = 25;
    static constexpr int TurnWriteBytes = 64 * 1024;
    static constexpr int ShortTurnReadCalls = 16;
    // Every logged-on connection with something to read gets a turn at
    // least once in this many passes.
    static constexpr int TurnEveryPasses = 4;
    // A serving hears of at most this many ready connections; the system
    // tells the others in the next ones, in turn.
    static constexpr int ReadyMost = 1024;
    // The connections that have sent no whole message yet (the log-ons to
    // come) are asked of the system apart from the others, and at most
    // LogOnTurns of them get a short turn of their own in each pass (as
    // many as a serving hears of).
    static constexpr int LogOnTurns = ReadyMost;
    // The time-outs of the connections without a turn are looked at in
    // shares of a TurnEveryPasses-th of them in each serving, at least
    // this many.
    static constexpr int LookAtLeast = 64;
    // A pass accepts connections for at most AcceptBudgetMs.
    static constexpr int AcceptBudgetMs = 5;
    // A closing reason, or a log-on, is logged at most once in this time
    // for an address; at most MaxLoggedReasons addresses and reasons are
    // remembered (lines left out while the memory is full are counted).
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
    // "CALC" and "TCIP" to the idle connections. 0x20 and 0x10000: the
    // connections get their turns, and waiting connections are accepted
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
    // The last serving cut a history or model backlog short on its budget
    // while the socket had room for more.
    bool BacklogCut() const override { return backlogCut; }
    int Keywords() override;
    // A connection logged on: it takes over its host's charge (see
    // CarriedAnswerSeconds), and the log line of the new remote
    // with its address and access is written, at most once a minute per
    // address (true when it was written; the lines of its log-on follow it
    // then).
    bool LoggedOn(TcipPeer& peer);
    // The "INIT" payload of a display of this access written last in this
    // serving (nothing of the system changes between two log-ons of one
    // serving but by a message that is no log-on or answer): TakeInit
    // writes it into the send stream again (false when there is none);
    // KeepInit keeps the one just written.
    bool TakeInit(bool mayWrite);
    void KeepInit(bool mayWrite);
    // The broadcast: each connection whose role takes the kind gets the
    // message through its own Send. Returns how many took it.
    int Send(const char* kind, char* buffer, int len) override;
    // Whether a connection of the role (TcipRole) takes the kind.
    static bool Takes(KindWord role, const char* kind);
    // Whether a peer at this address (dotted decimal) may change the master.
    bool MayWriteFrom(const std::string& address) const;
    // The port listened on (the chosen one when "MasterPort=" is 0 in a
    // test program); -1 while the port is not open.
    int ListeningPort() const;
    // Bytes of unfinished messages the connections without write
    // permission hold now (announced by their headers), other than small
    // ones.
    long long ReadOnlyUnfinished() const;
    // A connection is closed: posted with the reason, and written to the
    // log file the first time for its address and this kind of reason.
    void Closing(TcipPeer& peer, const char* kind, const std::string& reason);

    int MasterPort = 0;
    // "MasterPort=" was written with no whole number (1e10, 5000.7,
    // 99999999999, abc, or nothing): refused at the start naming what was
    // written (MasterPortWritten), and written back as it stands.
    bool MasterPortNoNumber = false;
    std::string MasterPortWritten;
    // "MasterPort=" must be a port of 1..65535: with 0 the system would
    // pick one no remote knows, and any other is none. Test programs, which
    // must not collide on fixed ports, let the system pick one by setting
    // this before their systems start.
    static bool AnyPortForTests;
    int InitOn = 1; // send "INIT" to a remote display at its log-on
    int HistOn = 1; // send the stored history at log-on
    int ModlOn = 1; // send the step-response models at log-on
    std::vector<std::string> WriteHosts; // peer addresses that may change the master
    int MaxPerHost = DefaultPerHost;     // connections one address may hold at once
    // The read budget of a pass (receive calls, milliseconds).
    int ReadCalls = ReadBudgetCalls;
    int ReadMs = ReadBudgetMs;
    // The short turns a pass gives the log-ons to come, at most.
    int LogOnShare = LogOnTurns;
    // The addresses and reasons remembered for the log at most.
    int LoggedLinesMost = MaxLoggedReasons;

    // What may wait behind the connections' pending rests (bytes: each,
    // all together, where a frame waiting for many connections counts
    // once), and what waits now.
    long long QueueMost = QueueBytes;
    long long QueueTotalMost = QueueTotalBytes;
    long long QueuedTotal() const { return queuedTotal; }

    // Payloads written for the step's broadcasts so far ("CALC", "TCIP").
    long long CalcPayloads = 0;
    long long VarsPayloads = 0;

private:
    // The "MasterPort=" declaration: a number, or what was written in its
    // place (MasterPortWritten).
    void PortKeyword();
    void OpenPort();
    void SendStepMessages();
    // "CALC" of the current step to each idle remote display (one payload);
    // with missedOnly, only to those not sent it yet whose sends are not
    // held up.
    void SendState(bool missedOnly);
    int stateStep = -1; // the last step made here (its state complete); -1 none yet
    bool calcShortLogged = false; // a "CALC" went with 5 digits for every real (TcipPutDump), logged
    // The connections that have something to do get their turns; every
    // other one is looked at for its time-outs; then, with accept, waiting
    // connections are accepted.
    void ServeConnections(int flags, bool accept = true);
    // The turns of the connections of a permitted host that have sent no
    // whole message yet.
    void ServeFirst(int flags);
    // Turns round the hosts from resumeHost while the pass's budget lasts.
    void ServeInTurn(int flags);
    struct Host {
        std::vector<TcipPeer*> peers; // its connections, in the order of acceptance
        size_t next = 0;              // the one whose turn comes next
    };
    // The host's next connection due a turn (see ServeInTurn); null when
    // none is.
    TcipPeer* NextOfHost(Host& host, bool again) const;
    // A short turn for each logged-on connection, from resumeLogged, that
    // is due one now (a share of them in every pass).
    void ServeDue(int flags);
    // A short turn for each connection that has sent no whole message
    // yet, from resumeFresh, that is ready now (at most LogOnShare of them
    // in a pass).
    void ServeFresh(int flags);
    // A turn of a connection: within the pass's budget (short: at most
    // ShortTurnReadCalls receive calls and no writing, beside the budget);
    // the calls it made are taken from the budget. False when the
    // connection closed itself.
    bool GiveTurn(TcipPeer& peer, int flags, bool shortTurn);
    // The connection of the serial; null when it is gone.
    TcipPeer* PeerBySerial(long long serial) const;
    bool BudgetLeft() const;
    void AcceptAll();
    friend class TcipPeer;
    // Whether a line of the kind may be written for the address now: -1
    // when one was written for them within LogEverySeconds, or when the
    // memory of addresses is full of recent ones (it is counted as left
    // out), else how many were left out since the last one.
    long long LogTurn(const std::string& address, const char* kind);
    // The line that counts what the full memory of addresses left out, a
    // minute after the first line it left out.
    void LogLeftOut();
    // "** Connections from host ... closed: reason ... **", at most once a
    // minute for the address and kind of reason.
    void LogClosing(const std::string& address, const char* kind, const std::string& reason);
    // Connections from the address now.
    int ConnectionsFrom(const std::string& address) const;
    // A connection is taken into the lists (a serial, its host, the order
    // of acceptance); one is deleted: it leaves them.
    void Adopt(TcipPeer& peer);
    void Forget(TcipPeer& peer);
    // Charges the time since the last look at a held step to each peer that
    // holds it without keeping pace, and starts afresh those that keep pace
    // or have held nothing for MaxHeldSeconds; closes those charged too long,
    // and those carrying their host's charge that lag behind without
    // answering in time or without taking steps now (true when it closed
    // one).
    bool ChargeHolders(long long ms);
    // Whether a connection carrying its host's charge keeps pace on the
    // plant's steps now (see CarriedAnswerSeconds).
    bool KeepsPlantPace(const TcipPeer& peer, long long now) const;
    // Whether a peer has held the steps too long without keeping pace: it
    // is charged MaxHeldSeconds (FirstAnswerSeconds before its first
    // answer) and takes no steps now.
    static bool HeldTooLong(const TcipPeer& peer, long long now);
    // The kind of line (one a minute for the address) and the reason a
    // connection is closed for holding the steps, with the figures that
    // applied to it.
    static std::pair<const char*, std::string> HeldReason(const TcipPeer& peer, long long now);
    // The lag of a connection behind the next step, in steps (0: it lags
    // behind nothing the steps would wait for).
    static long long Lag(const TcipPeer& peer, long long next);
    // The lag of a connection that holds the next step: its Lag, but 0 for
    // one that carries its host's charge (before its first answer, only for
    // CarriedAnswerSeconds after the first step it was sent).
    static long long Holds(const TcipPeer& peer, long long next);
    // A connection that goes leaves what it was charged with its address;
    // a new one of either kind from the address takes it over at its
    // log-on. The one that took it over clears it once it keeps pace
    // (unless a connection of the host left a newer charge meanwhile).
    void KeepCharge(const TcipPeer& peer);
    void TakeCharge(TcipPeer& peer);
    void ClearCharge(TcipPeer& peer);
    // A step ("CALC" or "TCIP") went to the connection: one carrying its
    // host's charge has CarriedAnswerSeconds from the first to answer.
    static void StepSent(TcipPeer& peer);
    struct HostCharge {
        long long heldMs = 0;
        long long atMs = 0;
        long long id = 0;      // changes whenever a connection leaves a charge
        std::string by;        // the connection that held the steps that long ("peer engine closed at step 812")
    };
    // By address: what a display earned falls on the host's next peer
    // engine, and the other way round.
    std::map<std::string, HostCharge> hostCharges;
    long long lastChargeId = 0;
    // When the plant made its last FloorSteps steps (NetClockMs, oldest
    // first), and the step made last.
    std::deque<long long> plantStepTimes;
    int plantStepN = -1;

    long long queuedTotal = 0; // bytes waiting behind the connections' rests (each frame once)
    std::unordered_map<const std::string*, int> heldFrames; // ... the frames, with how many queues hold each
    bool backlogCut = false;   // see BacklogCut
    int waitStep = 0;          // the step a wait is for (0: none)
    long long waitEnd = 0;     // when that wait ends (NetClockMs)
    long long lastHeldLook = 0; // when HoldStep last found the step held
    int lastAcceptError = 0;   // posted once until an accept succeeds
    bool portRefused = false;  // "MasterPort=" is no port: nothing is opened
    int lastListenError = -1;  // the failure to listen logged last (-1: none since the port opened)
    struct Logged {
        long long atMs = 0;    // when its last line was written
        long long left = 0;    // lines left out since
    };
    std::map<std::string, Logged> loggedLines; // by address and kind of line
    long long logOnsLeftOut = 0; // log-on lines the full memory left out since its last count
    long long othersLeftOut = 0; // ... and other lines
    long long leftOutSinceMs = -1; // when the first of them was left out (-1: none is)
    TcipReadAllowance allowance; // what the connections may still read in this pass
    long long allowancePass = -1; // the pass it was given for
    long long allowanceAt = 0; // and when (NetClockMs)
    long long allowancesGiven = 0; // passes' budgets given so far
    long long dueServed = -1;  // the budget in whose pass the short turns were given
    long long freshServed = -1; // ... and those of the log-ons to come
    long long serveCount = 0;  // serving rounds so far (a connection's turn is marked with one)
    struct InitKept {
        long long serving = -1;  // the serving it was written in
        long long changes = -1;  // ... and TcipChangingMessages then
        std::string payload;
    };
    InitKept initKept[2];      // by write permission
    long long nextSerial = 1;  // the serial of the next connection
    std::map<std::string, Host> hosts; // the connections by address
    std::vector<TcipPeer*> peerList;   // ... in the order of acceptance (null: deleted in this serving)
    std::unordered_map<long long, TcipPeer*> bySerial; // ... by serial
    NetPoller poller;                  // which of them are ready (those that sent a message)
    NetPoller freshPoller;             // ... (those that have sent no whole message yet)
    std::vector<NetReady> ready;       // ... in this serving
    std::vector<NetReady> freshReady;
    std::vector<long long> readySerials; // ... their serials, in order
    std::vector<long long> freshSerials; // ... of those that have sent no whole message
    size_t lookFrom = 0;               // the looks at time-outs go on from here
    std::string resumeHost;    // the turns of the next pass start at this host
    long long resumeLogged = 0; // ... the short turns due to logged-on connections
    long long resumeFresh = 0;  // ... those of the log-ons to come
};

class TcipPeer : public TcipSocket {
public:
    // A log-on is this long at most: before it, no longer message is taken.
    static constexpr int LogOnLimit = 1024;

    // Acknowledged step N-1 of the current system; accepted now.
    TcipPeer();
    ~TcipPeer() override;
    // 0x1, 0x20 and 0x10000: a turn. Reads the remote's messages (a budget
    // of 25, within TurnReads receive calls when its master serves it);
    // a connection that failed, that lost more than five messages in a
    // row, or that is closed for a reason of its master's (ClosingReason)
    // deletes itself. Otherwise pushes out a pending tail and works off the
    // history and model backlogs as far as the socket takes them, within
    // TurnWrite bytes.
    int Calc(int flags) override;
    // The turn Calc takes: false when the connection deleted itself.
    bool Turn(int flags);
    // The look at a connection that had no turn: deletes it when it is
    // closed or due to be (true then). Whether its master was told of
    // every connection that has something to read.
    bool LookAt(bool readinessKnown);
    // It has sent no whole message and is not logged on: a log-on to come.
    bool Fresh() const { return !LoggedOn() && MessagesRead == 0; }
    // Something waits to be sent to it: a rest, or a backlog.
    bool WantsToWrite() const;
    TcipSide Side() const override { return TcipSide::Master; }
    std::string RefuseLength(int length, const char*& kind) const override;
    bool OwnerLogsRefusals() const override;
    // Not again in a pass in which its socket was found full.
    bool RestMayMove() const override { return StuckPass != TcipPassNumber(); }
    void LogLost() override;
    // A logged-on connection's messages wait behind its rest within its
    // master's room for them.
    bool MayQueue(long long length) const override;
    bool MayHold(const std::string& frame) const override;
    void FrameHeld(const std::string& frame, bool held) override;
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
    long long FirstReadMs = -1;     // when the master first looked at it (NetClockMs; -1: not yet)
    std::string Address;            // the remote's address, dotted decimal
    long long Serial = 0;           // order of acceptance (the turns go round by it)
    // The pass's readiness (bytes, its close or an error to read; room to
    // write), and the share of its next turn: receive calls that get bytes
    // and until when (NetClockMs), backlog bytes (-1 unbounded, 0 one
    // message), whether it writes at all; the receive calls with bytes it
    // made.
    bool Readable = true;
    bool Writable = true;
    int TurnReads = MasterTcip::TurnReadCalls;
    long long TurnUntilMs = std::numeric_limits<long long>::max();
    long long TurnWrite = -1;
    bool TurnWrites = true;
    int TurnCallsUsed = 0;
    long long TurnMark = -1;        // the serving round of its last turn
    size_t ListIndex = 0;           // its place in its master's list
    bool Adopted = false;           // its master has it in its lists
    std::string HostKey;            // ... under this address
    bool Watched = false;           // its master's poller watches it
    bool WatchWrite = false;        // ... for writing too
    bool WatchFresh = false;        // ... among those that have sent no whole message
    bool ShareCut = false;          // its last turn ended on its share with more to do
    // The reckoning of what it takes while a rest waits: since when
    // (NetClockMs, -1: none waits) and the bytes its socket had taken then.
    long long TakeSinceMs = -1;
    long long TakeFrom = 0;
    // Its send buffer now (asked of the system), and the bytes its socket
    // had taken when it was last set.
    int SendBuffer = MasterTcip::SendBufferBytes;
    long long SentAtBuffer = 0;
    long long BufferPass = -1; // the pass it was last set in (once a pass at most)
    // Holding the steps (waiting for lagging peers): the time charged to
    // it, when it last held one (NetClockMs; -1 never), whether it has
    // answered a step, the instants of its last FloorSteps new steps
    // (oldest first), and its backlog cursors when last looked at. Of
    // HeldMs, CarriedHeldMs was taken over from its host's earlier
    // connection (CarriedBy held the steps that long) and OwnHeldMs is its
    // own (what its closing line tells).
    long long HeldMs = 0;
    long long CarriedHeldMs = 0;
    std::string CarriedBy;
    long long OwnHeldMs = 0;
    long long LastHeldMs = -1;
    bool Answered = false;
    std::deque<long long> NewStepTimes;   // ... one for each instant, of all that counts for its pace
    std::deque<long long> PlantStepTimes; // ... of them, those of the plant's steps acknowledged
    int HeldHist = 0;
    const StepModl* HeldModl = nullptr;
    // The time it has held the steps since its last new step, and whether
    // it kept pace at the last look (its charge then starts from that time).
    long long HeldSinceNewMs = 0;
    bool Pacing = false;
    // It took over its host's charge and has not worked it off since
    // (Carried): the steps do not wait for it (see CarriedAnswerSeconds).
    // CarriedFromMs: when it was sent its first step since (NetClockMs; -1
    // not yet). Until its first answer, for CarriedAnswerSeconds after that
    // step; one that has not answered then goes at its first charge, as
    // does one that has answered once it lags behind without taking steps
    // now. TakenCharge: the host's charge it took over (its id; 0 none),
    // which it clears once it has kept pace for MaxHeldSeconds.
    bool Carried = false;
    long long CarriedFromMs = -1;
    long long TakenCharge = 0;
    // Since when it has kept pace on the plant's steps at every look, while
    // it carries that charge (NetClockMs; -1: not at the last look). It
    // clears the charge once that lasts MaxHeldSeconds.
    long long PaceFromMs = -1;
    // While it carries that charge, lagging behind without taking steps
    // now: whether it ever did (the steps no longer wait for it), the
    // first and the last look of the present time of it (-1: it is not),
    // and the time of the earlier ones. It goes once they come to
    // MaxHeldSeconds.
    bool Lapsed = false;
    long long LapseFromMs = -1;
    long long LapseLastMs = -1;
    long long LapsedMs = 0;
    // A peer engine's history: the newest step of it sent, and the newest
    // of it answered.
    int HistSentTo = 0;
    int HistAnswer = 0;

    // The remote took over a step ("CalC"): AckStep moves on to it when it
    // is newer and made already (a step beyond the current one counts as
    // the current one), and the answer counts for one new step of its pace
    // however far it moves.
    void Acknowledged(int step);
    // Work done at its pace, counted like a new step of the plant (plant)
    // or of its history: a step acknowledged, or its history moving on.
    // What comes at one instant counts once.
    void NewStep(bool plant);
    // FloorSteps new steps within MaxHeldSeconds up to now.
    bool KeepsPace(long long now) const;
    // Its last new step within the time of one step at that pace.
    bool TakingStepsNow(long long now) const;
    // Its last new step within the time of two of its own (the mean over
    // its last new steps; false before two of them), and taking steps now
    // or its mean within the time of one step at the floor's pace as
    // KeepsPace counts it (FloorSteps - 1 steps in MaxHeldSeconds).
    bool TakingStepsAtOwnPace(long long now) const;

private:
    // Before a turn's writing (a pending rest too): the buffer doubled for a
    // connection with a backlog that took all it was sent, a whole buffer
    // or more since the last change in an earlier pass.
    void GrowSendBuffer();
    // Deletes the connection when the result closes it or a reason of the
    // master's does (true then).
    bool CloseIfDue(int result);
    // The backlogs, each within the turn's write share (left in share).
    void SendHistory(long long& share);
    void SendVarsHistory(long long& share);
    void SendModels(long long& share);
};
