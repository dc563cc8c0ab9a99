// The master under a bounded load over loopback (the full load is the link
// benchmark's): silent connections, a log-on trickled a byte a second, a
// peer engine and many displays of one host that never read, displays that
// leave long messages unfinished and permitted displays flooding updates
// leave the master's step rate and short passes, keep what it holds
// bounded, and a well-behaved display beside them gets every step.
#include "mastertcip.h"
#include "tciplink.h"
#include "tcipload.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(LinkLoad, HostileAndGreedyRemotesLeaveTheStepRateThePassesAndAWellBehavedDisplay)
{
    ScratchDir scratch;
    TcipLoadPlan plan;
    plan.silent = 100;
    plan.floods = 2;
    plan.mutePeer = true;
    plan.muteDisplays = 300;
    plan.unfinished = 400;
    plan.intervalMs = 100;
    plan.unloadedSeconds = 1.0;
    plan.loadedSeconds = 2.5;
    const TcipLoadResult r = RunTcipLoad(plan);
    ASSERT_EQ(r.problem, "");
    ASSERT_GT(r.unloadedRate, 0.0);
    EXPECT_GE(r.silentOpened, std::min(plan.silent, 20)) << "descriptors";
    EXPECT_GE(r.peersMost, r.silentOpened + plan.floods) << "every connection taken";
    EXPECT_LE(r.mutePeersMost, MasterTcip::DefaultPerHost) << "one host holds a bounded number";
    EXPECT_GE(r.loadedRate, 0.9 * r.unloadedRate)
        << "alone " << r.unloadedRate << "/s, loaded " << r.loadedRate << "/s, " << r.heldSteps << " held; "
        << r.passes << " passes of " << r.passMsTotal / std::max(1, r.passes) << " ms, at most " << r.passMsMost
        << " ms";
    EXPECT_LE(r.passMsMostLoaded, 50.0);
    // The well-behaved display gets every step.
    EXPECT_FALSE(r.wellBehavedClosed);
    EXPECT_EQ(r.stepsMissed, 0) << "of " << r.stepsLoaded;
    // The flooding displays are served: a state every step but the first
    // few, and their updates applied.
    EXPECT_EQ(r.displaysClosed, 0);
    EXPECT_GE(r.stepsShownLeast, r.stepsLoaded - 5);
    EXPECT_GT(r.updatesAnswered, 0);
    EXPECT_EQ(r.updatesRefused, 0);
    // Nothing piles up at the master: the unfinished messages of the
    // read-only connections within their room, and at most a message being
    // read and one being sent per other display.
    EXPECT_LE(r.bufferedMost, MasterTcip::ReadOnlyBytes + 2LL * (plan.floods + 3) * TcipMessageLimit +
                                  (long long)r.peersMost * MasterTcip::SmallMessage)
        << r.peersMost << " connections";
}
