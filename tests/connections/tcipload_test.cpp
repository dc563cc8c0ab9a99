// The master under a bounded load over loopback (the full load is the link
// benchmark's): silent connections, a log-on trickled a byte a second and
// permitted displays flooding updates leave the master's step rate, keep
// what it holds bounded and its displays served.
#include "tciplink.h"
#include "tcipload.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(LinkLoad, SilentConnectionsASlowSenderAndFloodingDisplaysLeaveTheStepRate)
{
    ScratchDir scratch;
    TcipLoadPlan plan;
    plan.silent = 100;
    plan.floods = 2;
    plan.intervalMs = 100;
    plan.unloadedSeconds = 1.0;
    plan.loadedSeconds = 2.5;
    const TcipLoadResult r = RunTcipLoad(plan);
    ASSERT_EQ(r.problem, "");
    ASSERT_GT(r.unloadedRate, 0.0);
    EXPECT_GE(r.silentOpened, std::min(plan.silent, 20)) << "descriptors";
    EXPECT_GE(r.peersMost, r.silentOpened + plan.floods) << "every connection taken";
    EXPECT_GE(r.loadedRate, 0.9 * r.unloadedRate)
        << "alone " << r.unloadedRate << "/s, loaded " << r.loadedRate << "/s, " << r.heldSteps << " held; "
        << r.passes << " passes of " << r.passMsTotal / std::max(1, r.passes) << " ms, at most " << r.passMsMost
        << " ms";
    // The displays are served: a state every step but the first few, and
    // their updates applied.
    EXPECT_EQ(r.displaysClosed, 0);
    EXPECT_GE(r.stepsShownLeast, r.stepsLoaded - 5);
    EXPECT_GT(r.updatesAnswered, 0);
    EXPECT_EQ(r.updatesRefused, 0);
    // Nothing piles up at the master: at most a message being read and one
    // being sent per display.
    EXPECT_LE(r.bufferedMost, 2LL * (plan.floods + 1) * TcipMessageLimit);
}
