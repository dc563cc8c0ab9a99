// The link objects: where they hold themselves in the system root, and
// which connected peers take which messages.
#include "engineharness.h"
#include "mmbrupdt.h"
#include "tcipprocs.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands in for a connected peer without a socket: it reports the kind it was built with and keeps
// what it is sent, so a test can check which messages a link object passed to it.
class RecordingPeer : public TcipPeer {
public:
    explicit RecordingPeer(Kind k) : kind_(k) {}
    Kind PeerKind() const override { return kind_; }
    int Send(const char* kind, const char* body, int len) override
    {
        // The body is copied by length, not up to its NUL, so a terminator that the sender counts
        // in len shows up in the record. The added blank separates kind and body.
        got.push_back(std::string(kind, 4) + " " + std::string(body, size_t(len)));
        // One message taken; the master's result below is the sum over its peers.
        return 1;
    }
    std::vector<std::string> got;

private:
    Kind kind_;
};

} // namespace

TEST(TcipLinks, EachHoldsItselfInTheSystemRootWhileItLives)
{
    BareSystem sys;
    auto* master = new MasterTcip("master");
    sys.root->xmsgs->Append(master);
    EXPECT_EQ(sys.root->masterLink, master);
    EXPECT_FALSE(sys.root->IsRemoteDisplay());
    delete master;
    EXPECT_EQ(sys.root->masterLink, nullptr);

    auto* remote = new RemoteTcip("remote");
    sys.root->xmsgs->Append(remote);
    EXPECT_EQ(sys.root->remoteLink, remote);
    EXPECT_TRUE(sys.root->IsRemoteDisplay());
}

TEST(TcipLinks, TheMasterHandsEachKindToThePeersThatTakeIt)
{
    // "MODL" goes to both peers, so Send must return 2; "SYNC" and "INIT" go to neither and give
    // 0.
    const struct {
        const char* kind;
        bool display;
        bool engine;
    } cases[] = {
        {"CALC", true, false}, {"UPDT", true, false}, {"MODL", true, true},
        {"TCIP", false, true}, {"SYNC", false, false}, {"INIT", false, false},
    };
    BareSystem sys;
    MasterTcip master("master");
    EXPECT_EQ(master.Send("CALC", "x", 2), 0) << "no peer connected";

    RecordingPeer display(TcipPeer::RemoteDisplay), engine(TcipPeer::PeerEngine);
    master.peers = {&display, &engine};
    for (const auto& c : cases) {
        display.got.clear();
        engine.got.clear();
        // The length passed includes the NUL: " body of CALC" has 13 characters and is sent as 14.
        const std::string body = std::string(" body of ") + c.kind;
        EXPECT_EQ(master.Send(c.kind, body.c_str(), int(body.size()) + 1), int(c.display) + int(c.engine)) << c.kind;
        const std::vector<std::string> sent{std::string(c.kind) + " " + body + std::string(1, '\0')};
        EXPECT_EQ(display.got, c.display ? sent : std::vector<std::string>()) << c.kind;
        EXPECT_EQ(engine.got, c.engine ? sent : std::vector<std::string>()) << c.kind;
    }
}

TEST(TcipLinks, TheRemoteSideSendsToItsMasterOnceConnected)
{
    BareSystem sys;
    RemoteTcip remote("remote");
    EXPECT_EQ(remote.Send("UPDT", "x", 2), 0);
    RecordingPeer masterPeer(TcipPeer::Master);
    remote.master = &masterPeer;
    EXPECT_EQ(remote.Send("UPDT", "x", 2), 1);
    // The NUL is appended separately because a string built from a literal ends before its
    // terminator.
    EXPECT_EQ(masterPeer.got, std::vector<std::string>{std::string("UPDT x") + '\0'});
}

TEST(TcipLinks, AMemberUpdateForTheRemoteDisplaysReachesThemAndNotThePeerEngines)
{
    BareSystem sys;
    auto* master = new MasterTcip("master");
    // MmbrUpdt is given only the root, so the master has to be reachable from there.
    sys.root->xmsgs->Append(master);
    RecordingPeer display(TcipPeer::RemoteDisplay), engine(TcipPeer::PeerEngine);
    master->peers = {&display, &engine};
    EXPECT_EQ(MmbrUpdt("Nsecs= 2", sys.root, MmbrFlag::Apply | MmbrFlag::ToRemotes), 0);
    EXPECT_EQ(sys.root->Nsecs, 2.0f);
    // Of the two blanks, one comes from the recorder and one starts the body itself.
    EXPECT_EQ(display.got, std::vector<std::string>{std::string("UPDT  .Nsecs= 2") + '\0'});
    EXPECT_TRUE(engine.got.empty());
}
