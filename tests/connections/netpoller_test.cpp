// The socket layer's poller, on which a master's turns rest: only sockets
// with something to do are told, writing only where it is asked for, and
// no more of them at once than asked: the others come in the next calls.
#include "netsocket.h"
#include "tciptestkit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

TEST(NetPollerTest, TellsTheReadySocketsAFewAtATimeEachInTurn)
{
    constexpr int Pairs = 5;
    std::vector<std::unique_ptr<LoopbackPair>> pairs;
    NetPoller poller;
    for (int i = 0; i < Pairs; ++i) {
        pairs.push_back(std::make_unique<LoopbackPair>());
        ASSERT_NE(pairs.back()->link, NoSocket);
        // The first is watched for writing too: it has room, so it is ready.
        ASSERT_TRUE(poller.Watch(pairs.back()->link, 100 + i, i == 0));
    }
    std::vector<NetReady> ready;
    ASSERT_TRUE(poller.Ready(ready, Pairs));
    ASSERT_EQ(ready.size(), 1u) << "nothing to read anywhere";
    EXPECT_EQ(ready[0].id, 100);
    EXPECT_TRUE(ready[0].writable);
    EXPECT_FALSE(ready[0].readable);

    // Bytes for the last three; told two at a time, all three come within
    // two calls, the one left out first.
    poller.Watch(pairs[0]->link, 100, false);
    for (int i = 2; i < Pairs; ++i)
        ASSERT_TRUE(RawSend(pairs[size_t(i)]->raw, "x"));
    ASSERT_TRUE(RawReadable(pairs.back()->link, 2000));
    std::set<long long> told;
    ASSERT_TRUE(poller.Ready(ready, 2));
    ASSERT_EQ(ready.size(), 2u);
    for (const NetReady& r : ready) {
        EXPECT_TRUE(r.readable);
        EXPECT_FALSE(r.writable) << "writing was not asked for";
        told.insert(r.id);
    }
    ASSERT_TRUE(poller.Ready(ready, 2));
    ASSERT_FALSE(ready.empty());
    EXPECT_EQ(told.count(ready[0].id), 0u) << "the one left out comes first";
    for (const NetReady& r : ready)
        told.insert(r.id);
    EXPECT_EQ(told, (std::set<long long>{102, 103, 104}));

    // A socket no longer watched is not told.
    poller.Unwatch(pairs[2]->link);
    ASSERT_TRUE(poller.Ready(ready, Pairs));
    EXPECT_TRUE(std::none_of(ready.begin(), ready.end(), [](const NetReady& r) { return r.id == 102; }));
    EXPECT_EQ(ready.size(), 2u);
}
