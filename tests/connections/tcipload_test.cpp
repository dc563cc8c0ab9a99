// The master under a bounded load over loopback (the full load is the link
// benchmark's): silent connections, a log-on trickled a byte a second, a
// peer engine and many displays of one host that never read, displays that
// leave long messages unfinished, permitted displays flooding updates,
// read-only displays that log on and read 16 bytes every 9 s, and
// connections of the permitted host sending log-ons with a code that is
// none. A well-behaved display and a permitted display sending an update
// every 100 ms are served beside them, the master steps at a good share of
// its rate alone, and what it holds stays bounded. Everything is checked
// by counts and ratios of the same run: the time a pass takes, and the
// figures against the clock, are the benchmark's.
#include "mastertcip.h"
#include "tciplink.h"
#include "tcipload.h"
#include "testguard.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(LinkLoad, HostileAndGreedyRemotesLeaveTheStepsAndTheWellBehavedDisplaysTheirShare)
{
    ScratchDir scratch;
    TcipLoadPlan plan;
    plan.silent = 100;
    plan.floods = 2;
    plan.mutePeer = true;
    plan.muteDisplays = 300;
    plan.unfinished = 400;
    plan.slowReaders = 256;
    plan.badLogOns = 8;
    plan.probe = true;
    plan.intervalMs = 100;
    // The rates over 10 s each; the probe's updates each answered before
    // the next goes, 20 of them, however long a busy machine takes.
    plan.unloadedSeconds = 10.0;
    plan.loadedSeconds = 10.0;
    plan.probeAnswersLeast = 20;
    plan.loadedSecondsMost = 40.0;
    AllowTestSeconds(120);
    const TcipLoadResult r = RunTcipLoad(plan);
    ASSERT_EQ(r.problem, "");
    ASSERT_GT(r.unloadedRate, 0.0);
    EXPECT_GE(r.silentOpened, std::min(plan.silent, 20)) << "descriptors";
    EXPECT_GE(r.peersMost, r.silentOpened + plan.floods) << "every connection taken";
    EXPECT_LE(r.mutePeersMost, MasterTcip::DefaultPerHost) << "one host holds a bounded number";
    // A generous share of the rate alone, in the time the machine gave the
    // master, however busy it is with others.
    EXPECT_GE(r.loadedRunRate, r.unloadedRunRate / 3)
        << "alone " << r.unloadedRunRate << "/s, loaded " << r.loadedRunRate << "/s of the time it ran (" << r.unloadedRate
        << "/s and " << r.loadedRate << "/s in all), " << r.heldSteps << " held";
    // The well-behaved display gets every step; the probe's updates are
    // answered.
    EXPECT_FALSE(r.wellBehavedClosed);
    EXPECT_EQ(r.stepsMissed, 0) << "of " << r.stepsLoaded;
    EXPECT_GE(r.probeAnswers, plan.probeAnswersLeast) << r.probeAnswers << " of " << r.probeUpdates << " answered";
    EXPECT_GE(r.probeAnswers + 1, r.probeUpdates);
    // The flooding displays are served: a state in most steps from their
    // first one on, and their updates applied.
    EXPECT_EQ(r.displaysClosed, 0);
    EXPECT_GT(r.stepsShownLeast, 0);
    EXPECT_GE(2 * r.stepsShownLeast, r.stepsShownOf) << "of " << r.stepsLoaded << " loaded";
    EXPECT_GT(r.updatesAnswered, 0);
    EXPECT_EQ(r.updatesRefused, 0);
    // Nothing piles up at the master: the unfinished messages of the
    // read-only connections within their room, at most a message being
    // read and one being sent per other display, and what waits behind
    // them within the master's room for it.
    EXPECT_LE(r.bufferedMost, MasterTcip::ReadOnlyBytes + MasterTcip::QueueTotalBytes +
                                  2LL * (plan.floods + 3) * TcipMessageLimit +
                                  (long long)r.peersMost * MasterTcip::SmallMessage)
        << r.peersMost << " connections";
}
