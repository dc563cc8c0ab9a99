// A load on the link over loopback, shared by the link tests (a short form)
// and the link benchmark (the full form): a master steps at its interval,
// first alone, then while a second thread holds connections open and
// silent, trickles a log-on one byte a second, and lets permitted displays
// flood the master with updates as fast as it takes them (each display
// also reads what the master sends and answers every step, as a display
// does). The master's step rates, what it held and what the displays got
// are measured.
//
// Call it from a folder of its own (the master writes its files there),
// with the classes registered. It raises the process's descriptor limit
// as far as it may and opens fewer silent connections when the limit
// stays too low (silentOpened says how many were opened).
#pragma once

#include <string>

struct TcipLoadPlan {
    int silent = 100;        // connections opened and held silent
    int floods = 3;          // permitted displays flooding "UPDT"
    bool slowSender = true;  // a log-on trickled one byte a second
    int intervalMs = 50;     // the master's step interval
    double unloadedSeconds = 1.0;
    double loadedSeconds = 2.0;
    bool changeLog = true;   // the master writes its change log
};

struct TcipLoadResult {
    double unloadedRate = 0.0; // steps per second, alone
    double loadedRate = 0.0;   // steps per second, under the load
    int stepsLoaded = 0;
    int heldSteps = 0;         // passes in which the master held its step back
    int silentWanted = 0;      // silent connections the plan asked for
    int silentOpened = 0;      // silent connections the system let open
    int peersMost = 0;         // most connections the master held at once
    long long bufferedMost = 0; // most bytes the master held in its connections' buffers
    int peersAtEnd = 0;
    bool slowSenderClosed = false; // the master closed the trickling connection
    long long updatesSent = 0;
    long long updatesAnswered = 0; // "SYNC" received
    long long updatesRefused = 0;  // "REJT" received
    int stepsShownLeast = 0;   // the fewest "CALC" a flooding display got while loaded
    int displaysClosed = 0;    // flooding displays the master closed
    double passMsMost = 0.0;   // the longest pass of the master, in milliseconds
    double passMsTotal = 0.0;  // all passes together
    int passes = 0;
    long long rssBeforeKb = 0; // the process's resident memory before and after the load
    long long rssAfterKb = 0;
    std::string problem;       // why the run could not be made ("": it was)
};

TcipLoadResult RunTcipLoad(const TcipLoadPlan& plan);
