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
// Each kind of remote comes from addresses of its own on the loopback
// network (127.0.0.0/8), as separate hosts would: the silent connections and
// the unfinished messages spread over several addresses, the non-reading
// displays all from one. Call it from a folder of its own (the master writes
// its files there), with the classes registered. It raises the process's
// descriptor limit as far as it may and opens fewer connections when the
// limit stays too low (the *Opened counts say how many were opened).
#pragma once

#include <string>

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
};

struct TcipLoadResult {
    double unloadedRate = 0.0; // steps per second, alone
    double loadedRate = 0.0;   // steps per second, under the load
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
    int stepsShownLeast = 0;   // the fewest "CALC" a flooding display got while loaded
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
    double newcomerInitMs = -1.0; // from the newcomer's connect to its configuration (-1: never)
    double laggingClosedSeconds = -1.0; // from the load's start to the lagging peer's close (-1: never)
    long long logBytes = 0;    // written to the log while loaded
    double logBytesPerMinute = 0.0;
    std::string problem;       // why the run could not be made ("": it was)
};

TcipLoadResult RunTcipLoad(const TcipLoadPlan& plan);
