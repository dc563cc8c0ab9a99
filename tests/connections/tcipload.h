// A load on the link over loopback, shared by the link tests (a short form)
// and the link benchmark (the full form): a master steps at its interval,
// first with one well-behaved display (it reads everything and answers
// every step), then while a second thread adds hostile and greedy remotes
// beside it: connections held open and silent, a log-on trickled one byte
// a second, a peer engine that logs on and then neither reads nor answers,
// many displays from one host that log on, never read and claim a far
// step every second, displays that send most of a long message and then
// wait, and permitted displays flooding the master with updates as fast as
// it takes them (each also reads what the master sends and answers every
// step, as a display does); a burst of log-ons from many hosts with a
// permitted display logging on behind it, log-ons repeated on one
// connection and from rotating addresses, and a peer that keeps answering
// steps behind the awaited one. The master's step rates, its longest pass,
// what it held, the memory of the process, what the displays got, how
// soon the newcomer was served and what the log grew by are measured.
//
// The floods of slow and silent readers: read-only displays that log on
// with a receive buffer of 1 KB and then read 16 bytes every 9 s,
// connections from the permitted address that send log-ons with a code
// that is none as fast as their socket takes them (connecting again when
// closed), and the burst's displays that log on and never read. Beside
// them a permitted display logged on before the load sends an update
// every 100 ms and times the answers. And peer engines that are slow but
// keep up at their own pace, logging on when the load starts: one that
// works a fixed time on each step before it answers, one that answers
// each step a fixed time late, and the program's own peer engine (a
// system with a "RemoteTcip:" and a "TcipProc:") in a process of its own.
//
// Each kind of remote comes from addresses of its own on the loopback
// network (127.0.0.0/8), as separate hosts would: the silent connections and
// the unfinished messages spread over several addresses, the non-reading
// displays all from one. Call it from a folder of its own (the master writes
// its files there), with the classes registered. It raises the process's
// descriptor limit as far as it may and opens fewer connections when the
// limit stays too low (the *Opened counts say how many were opened).
#pragma once

#include <string>
#include <vector>

struct TcipLoadPlan {
    int silent = 100;        // connections opened and held silent
    int floods = 3;          // permitted displays flooding "UPDT"
    bool slowSender = true;  // a log-on trickled one byte a second
    bool mutePeer = true;    // a peer engine that logs on and takes nothing
    int muteDisplays = 0;    // displays of one host that log on and never read
    int unfinished = 0;      // displays that send most of a long message and wait
    int intervalMs = 50;     // the master's step interval
    double unloadedSeconds = 1.0;
    double loadedSeconds = 2.0;
    bool changeLog = true;   // the master writes its change log
    bool initOn = false;     // the master sends its configuration at each display's log-on
    bool waitPeers = false;  // the master waits for lagging peers (as with a simulated plant)
    // A burst of log-ons: that many read-only hosts open logOnPerHost
    // connections each, which log on as displays at once and never read.
    int logOnHosts = 0;
    int logOnPerHost = 32;
    // A permitted display that connects this long after the load starts
    // and logs on (below 0: none).
    double newcomerAfterSeconds = -1.0;
    bool repeatedLogOn = false; // a read-only display repeating its log-on
    bool rotatingLogOns = false; // log-ons from addresses rotating over 250 hosts
    // A display that reads everything and every 5 ms answers a step ten
    // and more behind the last it was sent, a little further each time.
    bool laggingPeer = false;
    bool histOn = false; // the master sends its stored history at each log-on
    // Read-only displays, 32 from each host, that log on with a receive
    // buffer of 1 KB and read 16 bytes every 9 s.
    int slowReaders = 0;
    // Connections from the permitted address that send a log-on with a
    // code that is none as fast as the socket takes it; each connects
    // again when it is closed.
    int badLogOns = 0;
    // Read-only displays, 32 from each of the slow readers' hosts, that
    // log on, read whatever the master sends, answer each step and, once
    // logged on, send updates as fast as their sockets take them.
    int updateFlooders = 0;
    // A permitted display, logged on before the load, that sends an update
    // every probeEveryMs and times each answer.
    bool probe = false;
    int probeEveryMs = 100;
    // With probeAnswersLeast, the probe sends each update only once the
    // one before is answered (and probeEveryMs after it was sent), and the
    // loaded time goes on beyond loadedSeconds until that many updates are
    // answered, loadedSecondsMost at most: a busy machine makes the run
    // longer, not its figures fewer.
    int probeAnswersLeast = 0;
    double loadedSecondsMost = 0.0;
    bool newcomerReadOnly = false; // the newcomer comes from a read-only host of its own
    // A peer engine that logs on when the load starts and keeps up at its
    // own pace: Working takes peerWorkMs for each step before it answers
    // it (one step after the other), Late answers each step peerLateMs
    // after it came, Engine is the program's own peer engine in a process
    // of its own, making a pass every 10 ms and pausing engineHiccupMs
    // after every 50th step it takes (as on a loaded machine).
    enum class SlowPeer { None, Working, Late, Engine };
    SlowPeer slowPeer = SlowPeer::None;
    int peerWorkMs = 120;
    int peerLateMs = 2000;
    int engineHiccupMs = 0;
};

struct TcipLoadResult {
    double unloadedRate = 0.0; // steps per second, alone
    double loadedRate = 0.0;   // steps per second, under the load
    // The same per second of the time the master's thread was not kept
    // waiting for a processor (the machine's other work left out; the
    // plain rates where the system does not tell).
    double unloadedRunRate = 0.0;
    double loadedRunRate = 0.0;
    int stepsAlone = 0;
    int stepsLoaded = 0;
    int heldSteps = 0;         // passes in which the master held its step back
    int silentWanted = 0;      // silent connections the plan asked for
    int silentOpened = 0;      // silent connections the system let open
    int peersMost = 0;         // most connections the master held at once
    int mutePeersMost = 0;     // most connections it held from the non-reading displays' host
    long long bufferedMost = 0; // most bytes the master held in its connections' buffers
    int peersAtEnd = 0;
    bool slowSenderClosed = false; // the master closed the trickling connection
    long long updatesSent = 0;
    long long updatesAnswered = 0; // "SYNC" received
    long long updatesRefused = 0;  // "REJT" received
    // The flooding display that got the smallest share of the loaded
    // phase's steps from its first one on (by the end): the steps it got,
    // and those made from its first one on.
    int stepsShownLeast = 0;
    int stepsShownOf = 0;
    int displaysClosed = 0;    // flooding displays the master closed
    int stepsMissed = 0;       // steps of the loaded phase the well-behaved display did not get
    bool wellBehavedClosed = false;
    double passMsMost = 0.0;   // the longest pass of the master, in milliseconds
    double passMsMostLoaded = 0.0; // ... while loaded
    double passMsTotal = 0.0;  // all passes together
    int passes = 0;
    long long rssBeforeKb = 0; // the process's resident memory before, at most during and after the load
    long long rssMostKb = 0;
    long long rssAfterKb = 0;
    int burstOpened = 0;       // connections of the log-on burst opened
    int burstWithoutInit = 0;  // ... closed without the configuration
    int burstWaiting = 0;      // ... still open without it at the end
    double burstHeldSeconds = 0.0; // the last time in the loaded phase the master held one of them
    double newcomerInitMs = -1.0; // from the newcomer's connect to its configuration (-1: never)
    double laggingClosedSeconds = -1.0; // from the load's start to the lagging peer's close (-1: never)
    std::vector<double> loadedStepSeconds; // when each step of the loaded phase was made, from its start
    std::vector<double> loadedPassMs; // how long each pass of the loaded phase took
    int slowReadersOpened = 0; // slow readers connected
    int slowReadersClosed = 0; // ... of them closed by the master by the end
    long long badLogOnConnections = 0; // connections the bad log-on senders opened in all
    int updateFloodersOpened = 0; // read-only displays flooding updates connected
    int updateFloodersClosed = 0; // ... of them closed by the master by the end
    long long updateFloodSent = 0;    // updates they sent
    long long updateFloodRefused = 0; // ... "REJT" they got
    long long updateFloodAnswered = 0; // ... "SYNC" they got
    int updateFloodersLoggedOn = 0; // ... of them whose log-on the master answered by the end
    double updateFloodersLoggedOnSeconds = -1.0; // from the load's start to the last one's log-on answered
    int updateFloodersLoggedOnAtNewcomer = 0; // ... logged on when the newcomer connected
    double newcomerHeldMs = -1.0;     // from the newcomer's connect to the pass the master first held it
    double newcomerLoggedOnMs = -1.0; // ... to the pass it was first logged on at the master
    long long probeUpdates = 0; // updates the probe sent while loaded
    long long probeAnswers = 0; // ... answers it got to them by the end
    long long probeSent = 0;   // updates of the probe sent at least 2 s before the load ended
    long long probeWithin2s = 0; // ... of them answered within 2 s
    double probeAnswerMsMost = 0.0; // the longest wait of an answered update
    int slowPeerConnections = 0; // connections the master held for the slow peer, one after the other
    int slowPeerCloses = 0;     // ... of them it closed
    int slowPeerStepsMissed = 0; // steps of the loaded phase the slow peer never took
    long long logBytes = 0;    // written to the log while loaded
    double logBytesPerMinute = 0.0;
    std::string problem;       // why the run could not be made ("": it was)
};

TcipLoadResult RunTcipLoad(const TcipLoadPlan& plan);
