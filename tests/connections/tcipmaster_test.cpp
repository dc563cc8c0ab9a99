// The master side against raw remotes written here: the port opened at the
// first step and tried again after a bind error, one connection accepted
// per step with its write permission, the history backlogs of a display
// (bounded by its size or the first saved step) and of a peer engine (from
// step 2 forwards), one payload per kind and step however many connections
// take it, a connection that stops reading closed after the sixth loss,
// the wait for lagging peers, and what a host's connections are charged
// for holding it.
#include "engineharness.h"
#include "globals.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "mvr.h"
#include "parm.h"
#include "tcipmsgs.h"
#include "tciptestkit.h"
#include "testguard.h"
#include "testplants.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

namespace {

// The tests that make thousands of passes over real sockets may take this
// long: a few seconds alone, many times that on a machine busy with other
// work.
constexpr unsigned LongLinkTestSeconds = 180;

// A plant simulated by one transfer function, with a master link.
class MasterPlant : public ::testing::Test {
protected:
    MasterPlant() { WritePlantModel("Y_U", ".pdf", Fopdt{2.0, 5.0, 1.0}, 60, 60); }
    ~MasterPlant() override
    {
        for (NetSocket s : remotes)
            NetClose(s);
    }

    // The system's keywords go after the plant, under a second "System:".
    // The raw remotes answer no step: the master does not wait for them
    // (its plant is not simulated), but where a test says so.
    // The plant keeps nhist steps of history when it is given; with crlf
    // the file's lines end in CR LF.
    Appl* Start(const std::string& link, const std::string& system = "", int nhist = 0, bool crlf = false)
    {
        std::string plant = PlantConfig("plant", 60, {"Y"}, {"U"}, {});
        if (nhist > 0)
            plant.replace(plant.find("Nhist= "), std::string("Nhist= 400").size(), "Nhist= " + std::to_string(nhist));
        std::string text = plant + "System: plant\nChngLogOn= OFF\n" + system + "MasterTcip: link\n" + link;
        for (size_t at = 0; crlf && (at = text.find('\n', at)) != std::string::npos; at += 2)
            text.replace(at, 1, "\r\n");
        root = h.Start(text);
        return root;
    }
    MasterTcip* Master() const { return root ? dynamic_cast<MasterTcip*>(root->masterLink) : nullptr; }
    // A raw remote connected to the open port that logs on with the text,
    // from the address when one is given.
    NetSocket LogOn(const std::string& logOn, const char* from = nullptr)
    {
        const NetSocket s = RawConnect(Master()->ListeningPort(), from);
        EXPECT_NE(s, NoSocket);
        if (!logOn.empty()) {
            EXPECT_TRUE(RawSend(s, Frame("LGON", logOn)));
        }
        remotes.push_back(s);
        return s;
    }
    // Every message waiting at a raw remote.
    static std::vector<std::string> Received(NetSocket s)
    {
        std::vector<std::string> all;
        for (std::string m = RawReadMessage(s, 50); !m.empty(); m = RawReadMessage(s, 20))
            all.push_back(m);
        return all;
    }
    // The kind and first number of each message ("HIST 999").
    static std::vector<std::string> Heads(const std::vector<std::string>& messages)
    {
        std::vector<std::string> heads;
        for (const std::string& m : messages) {
            const size_t end = m.find(' ', 5);
            heads.push_back(m.substr(0, end));
        }
        return heads;
    }
    static std::vector<std::string> Run(const char* kind, int from, int to)
    {
        std::vector<std::string> v;
        for (int k = from; from <= to ? k <= to : k >= to; k += from <= to ? 1 : -1)
            v.push_back(std::string(kind) + " " + std::to_string(k));
        return v;
    }
    int Peers() const
    {
        int n = 0;
        for (node* c = Master()->First(); c; c = c->Next())
            ++n;
        return n;
    }
    std::vector<std::string> Texts() const { return EngineHarness::Texts(h.Box("plant")); }
    TcipPeer* Peer(int k) const
    {
        node* c = Master()->First();
        for (int i = 0; c && i < k; ++i)
            c = c->Next();
        return dynamic_cast<TcipPeer*>(c);
    }

    // Peers lag while the tests hold them: no step waits for real.
    CountedSleeps pauses;
    EngineHarness h;
    Appl* root = nullptr;
    std::vector<NetSocket> remotes;

    // Starts the plant with a silent peer engine from `from` that is closed
    // at the allowance of a first answer, leaving its charge with that
    // address (the master linked by link, the plant keeping nhist steps of
    // history when it is given). The link's clock moves on 10 ms a pass.
    void StartWithAChargeAt(const char* from,
                            const std::string& link = "MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n",
                            int nhist = 0)
    {
        Start(link, "", nhist);
        h.Step(20);
        root->waitPeers = 1;
        const NetSocket silent = LogOn(" 1024 -1", from);
        h.Step();
        ASSERT_EQ(Peers(), 1);
        const long long start = CountedSleeps::now;
        while (Peers() > 0 && CountedSleeps::now - start < 30000) {
            h.Step();
            RawReadAll(silent, 1 << 20, 0);
            CountedSleeps::Advance(10);
        }
        ASSERT_EQ(Peers(), 0);
        NetClose(silent);
    }
};

template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The whole frames among the bytes read so far, each its kind and payload
// (what is left of a frame cut at the end waits in unread for the next
// bytes).
std::vector<std::pair<std::string, std::string>> TakeFrames(std::string& unread, const std::string& bytes)
{
    unread += bytes;
    std::vector<std::pair<std::string, std::string>> frames;
    size_t at = 0;
    while (unread.size() - at >= 18) {
        const size_t len = size_t(std::atoi(unread.substr(at + 6, 7).c_str()));
        if (len < 19 || unread.size() - at < len)
            break;
        frames.emplace_back(unread.substr(at + 14, 4), unread.substr(at + 18, len - 19));
        at += len;
    }
    unread.erase(0, at);
    return frames;
}

int CountFrames(std::string& unread, const std::string& bytes, const char* kind)
{
    int n = 0;
    for (const auto& f : TakeFrames(unread, bytes))
        n += f.first == kind ? 1 : 0;
    return n;
}

bool Has(const std::vector<std::string>& texts, const std::string& what)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(what) != std::string::npos; });
}

} // namespace

TEST_F(MasterPlant, ThePortOpensAtTheFirstStepAndABindErrorIsTriedAgain)
{
    // Someone else listens on the port; once it is closed, no other
    // program's connection takes it before the next step.
    auto* taken = RawListener::BelowOutgoingRange();
    ASSERT_NE(taken->port, 0);
    Start("MasterPort= " + std::to_string(taken->port) + "\n");
    ASSERT_NE(Master(), nullptr);
    EXPECT_EQ(Master()->ListeningPort(), -1) << "initialisation opens nothing";
    h.Step();
    EXPECT_EQ(Master()->ListeningPort(), -1);
    EXPECT_TRUE(Has(Texts(), "Master port " + std::to_string(taken->port) + " bind ERROR"));
    // Why, once in the log and the message box however many steps try it.
    h.Step(2);
    const std::string why = "MasterPort= " + std::to_string(taken->port) + " cannot be listened on (bind: ";
    EXPECT_EQ(Count(h.Log(), "** ERROR MasterTcip link: " + why), 1) << h.Log();
    EXPECT_TRUE(Has(Texts(), "ERROR " + why));
    const int port = taken->port;
    delete taken;
    h.Step();
    ASSERT_EQ(Master()->ListeningPort(), port);
    EXPECT_TRUE(Has(Texts(), "Master port " + std::to_string(port) + " listening at"));
    EXPECT_EQ(RawConnect(port) != NoSocket, true);
}

TEST_F(MasterPlant, EveryWaitingConnectionIsAcceptedInOnePassWithTheWritePermissionOfItsAddress)
{
    const struct {
        const char* hosts;
        const char* init;
    } cases[] = {{"", "INIT 0 "}, {"WriteHosts= 2 \"10.0.0.9\" \"127.0.0.1\"\n", "INIT 1 "},
                 {"WriteHosts= 1 \"10.0.0.9\"\n", "INIT 0 "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hosts);
        const size_t logFrom = h.Log().size();
        Start(std::string("MasterPort= 0\nHistOn= OFF\n") + c.hosts);
        h.Step();
        const NetSocket a = LogOn(" 256 -1");
        const NetSocket b = LogOn(" 256 -1");
        // A burst of silent connections, more than a queue of ten holds.
        constexpr int silent = 30;
        for (int i = 0; i < silent; ++i)
            remotes.push_back(NonBlockingConnect(Master()->ListeningPort()));
        {
            CurSystemScope current(root);
            Master()->Calc(CalcFlag::MessagePass);
        }
        ASSERT_EQ(Peers(), 2 + silent) << "every waiting connection in one pass";
        for (NetSocket s : {a, b}) {
            const std::vector<std::string> got = Received(s);
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(got[0].rfind(c.init, 0), 0u) << got[0].substr(0, 20);
        }
        // A remote interface is logged when it logs on, once a minute for
        // its host: the silent ones are not.
        const bool readOnly = std::string(c.init) == "INIT 0 ";
        const std::string line = std::string("Master socket connected to RUI on host: 127.0.0.1") +
                                 (readOnly ? " - READONLY access\n" : "\n");
        EXPECT_EQ(Count(h.Log().substr(logFrom), line), 1);
        EXPECT_TRUE(Has(Texts(), "connected to remote interface"));
        h.Delete();
    }
}

TEST_F(MasterPlant, ADisplaysHistoryGoesBackToItsSizeOrToTheFirstSavedStep)
{
    const struct {
        int size;
        const char* start;
        int steps;
        int calcFrom; // the first state, after the log-on step
    } cases[] = {{50, "N= 999\n", 1, 1}, {-1, "", 30, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Start("MasterPort= 0\nInitOn= OFF\n", c.start);
        h.Step(c.steps);
        const NetSocket d = LogOn(" 256 " + std::to_string(c.size));
        h.Step(); // the log-on, and the backlog as far as the socket takes it
        const int logOn = root->N;
        const int firstSaved = root->FirstSavedStep();
        const int last = c.size > 0 ? logOn - c.size + 1 : firstSaved + 1;
        ASSERT_LT(last, logOn - 5);
        // A cursor found at a lower bound above 0 ends the backlog in the
        // next pass, so the state comes from the next step; one that runs
        // down to 0 is done at once.
        h.Step(2);
        EXPECT_EQ(Heads(Received(d)), Run("HIST", logOn - 1, last) + Run("CALC", logOn + c.calcFrom, logOn + 2));
        h.Delete();
    }
}

TEST_F(MasterPlant, ADisplayLoggingOnToAStoppedMasterGetsItsLastStateOnce)
{
    // Stopped before its first step, the master has no state to send;
    // stopped after five steps, its link passes send a display that logged
    // on meanwhile its history and then the last step's state, once. The next step
    // goes on as ever.
    Start("MasterPort= 0\nInitOn= OFF\nModlOn= OFF\n");
    h.MessagePass(); // the port opens
    const NetSocket early = LogOn(" 256 -1");
    h.MessagePass();
    h.MessagePass();
    EXPECT_TRUE(Received(early).empty());
    h.Step(5);
    Received(early);
    const int n = root->N;
    const NetSocket d = LogOn(" 256 -1");
    for (int i = 0; i < 3; ++i)
        h.MessagePass();
    EXPECT_EQ(Heads(Received(d)), Run("HIST", n - 1, root->FirstSavedStep() + 1) + Run("CALC", n, n));
    EXPECT_TRUE(Received(early).empty()) << "a display that had the state gets nothing again";
    h.Step();
    EXPECT_EQ(Heads(Received(d)), Run("CALC", n + 1, n + 1));
    EXPECT_EQ(Heads(Received(early)), Run("CALC", n + 1, n + 1));
}

TEST_F(MasterPlant, APeerEngineGetsTheHistoryFromStepTwoForwardsThenOneTcipPerStep)
{
    Start("MasterPort= 0\nHistOn= OFF\n", "N= 39\n");
    h.Step();
    const NetSocket e = LogOn(" 1024 -1");
    h.Step(); // step 40
    const std::vector<std::string> got = Received(e);
    // The history, and the step's own values once the connection is idle
    // in the same step.
    EXPECT_EQ(Heads(got), Run("TCiP", 2, 40) + Run("TCIP", 40, 40));
    EXPECT_NE(got.back().find("\"Y\""), std::string::npos);
    h.Step();
    EXPECT_EQ(Heads(Received(e)), std::vector<std::string>{"TCIP 41"});
    // Its answer is taken as the step it has done.
    ASSERT_TRUE(RawSend(e, Frame("CalC", " 41")));
    h.Step();
    auto* peer = dynamic_cast<TcipPeer*>(Master()->First());
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->AckStep, 41);
}

TEST_F(MasterPlant, TwoConnectionsOfEachKindShareOnePayloadPerKindAndStep)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\n");
    h.Step();
    std::vector<NetSocket> displays, engines;
    for (int i = 0; i < 2; ++i) {
        displays.push_back(LogOn(" 256 -1"));
        engines.push_back(LogOn(" 1024 -1"));
    }
    h.Step(4); // accepted one per step
    ASSERT_EQ(Peers(), 4);
    for (NetSocket s : displays + engines)
        Received(s);
    const long long calc = Master()->CalcPayloads;
    const long long vars = Master()->VarsPayloads;
    h.Step(3);
    EXPECT_EQ(Master()->CalcPayloads - calc, 3);
    EXPECT_EQ(Master()->VarsPayloads - vars, 3);
    const std::vector<std::string> first = Received(displays[0]);
    EXPECT_EQ(Heads(first), Run("CALC", root->N - 2, root->N));
    EXPECT_EQ(Received(displays[1]), first);
    const std::vector<std::string> vars0 = Received(engines[0]);
    EXPECT_EQ(Heads(vars0), Run("TCIP", root->N - 2, root->N));
    EXPECT_EQ(Received(engines[1]), vars0);
}

TEST_F(MasterPlant, AConnectionWhoseRemoteStopsReadingIsClosedAfterTheSixthLoss)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\n");
    h.Step();
    SmallBuffers(LogOn(""), 4096);
    h.Step();
    ASSERT_EQ(Peers(), 1);
    auto* peer = dynamic_cast<TcipPeer*>(Master()->First());
    SmallBuffers(peer->Sock, 4096);
    Master()->QueueMost = 8 * 1024; // the room for what waits fills soon
    ASSERT_TRUE(RawSend(remotes[0], Frame("LGON", " 256 -1")));
    const int sock = peer->Sock;
    int steps = 0;
    while (Peers() == 1 && steps < 2000) {
        h.Step();
        ++steps;
    }
    ASSERT_EQ(Peers(), 0) << "still open after " << steps << " steps";
    EXPECT_TRUE(Has(Texts(), "Master socket  " + std::to_string(sock) + " closed due to: Too many lost messages"));
    EXPECT_TRUE(Has(Texts(), "Sent message lost ERROR no 6"));
    EXPECT_FALSE(Has(Texts(), "Sent message lost ERROR no 7"));
    // The log has the first loss, once a minute for the host.
    EXPECT_EQ(Count(h.Log(), "Send message lost ERROR no: "), 1);
    EXPECT_EQ(Count(h.Log(), "Send message lost ERROR no: 1 (to host 127.0.0.1, logged once a minute for the host)"), 1);
}

TEST_F(MasterPlant, AStepWaitsASecondPerStepOfLagOfALoggedOnPeerInShortPauses)
{
    const struct {
        const char* what;
        bool waits; // the system waits for lagging peers
        const char* logOn; // "": the connection never logs on
        int ack;    // the display's answer, relative to the step that follows
        int seconds;
        int before = 0; // updates the display sends before its answer
    } cases[] = {
        {"never logged on", true, "", 0, 0},
        {"display 3 behind", true, " 256 -1", -3, 3},
        {"display ahead", true, " 256 -1", 1, 0},
        {"display 2 behind", true, " 256 -1", -2, 0},
        {"display far behind", true, " 256 -1", -40, MasterTcip::MaxPeerWaitSeconds},
        {"no waiting", false, " 256 -1", -3, 0},
        // Its answers queue behind more messages than a pass reads.
        {"display 3 behind, flooding", true, " 256 -1", -3, 0, 2 * MasterTcip::ReadBudgetCalls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
        h.Step();
        const NetSocket d = LogOn(c.logOn);
        h.Step(4); // accepted; the silent one falls behind
        ASSERT_EQ(Peers(), 1);
        root->waitPeers = c.waits ? 1 : 0;
        if (*c.logOn) {
            for (int i = 0; i < c.before; ++i)
                ASSERT_TRUE(RawSend(d, Frame("UPDT", " .Terr= 1")));
            ASSERT_TRUE(RawSend(d, Frame("CalC", " " + std::to_string(root->N + 1 + c.ack))));
        }
        CountedSleeps::lengths.clear();
        // The step is held back, pass after pass, until the wait is over.
        const int before = root->N;
        int passes = 0;
        while (root->N == before && passes < 1000) {
            h.Step();
            ++passes;
            EXPECT_EQ(root->stepDeferred, root->N == before);
        }
        EXPECT_EQ(root->N, before + 1);
        EXPECT_EQ(CountedSleeps::Total(), 1000 * c.seconds);
        const auto longest = std::max_element(CountedSleeps::lengths.begin(), CountedSleeps::lengths.end());
        EXPECT_LE(longest == CountedSleeps::lengths.end() ? 0 : *longest, MasterTcip::WaitSliceMs);
        EXPECT_EQ(Has(Texts(), "Waiting for slow RUI/RVA"), c.seconds > 0);
        h.Delete();
    }
}

TEST_F(MasterPlant, AnAcknowledgementOnlyMovesOnAndNeverBeyondTheStepsMade)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step(20);
    const NetSocket e = LogOn(" 1024 -1");
    h.Step();
    ASSERT_EQ(Peers(), 1);
    const int n = root->N;
    // Each answer read in a link pass (the step stays): the step it
    // names, and the step acknowledged after it.
    const struct {
        int answer;
        int acknowledged;
    } answers[] = {
        {n - 1, n - 1}, // as at its log-on
        {n, n},
        {n - 5, n},     // back: ignored
        {-1000, n},
        {-2147483647 - 1, n},
        {n + 3, n},     // not made yet: the current one
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        ASSERT_TRUE(RawSend(e, Frame("CalC", " " + std::to_string(a.answer))));
        ASSERT_TRUE(RawReadable(Peer(0)->Sock, 10000));
        h.MessagePass();
        EXPECT_EQ(Peer(0)->AckStep, a.acknowledged);
    }
    // The master's step set back: the steps acknowledged beyond it are
    // no more, and the answers to the steps made again count.
    root->N = n - 10;
    ASSERT_TRUE(RawSend(e, Frame("CalC", " " + std::to_string(n - 12))));
    ASSERT_TRUE(RawReadable(Peer(0)->Sock, 10000));
    h.MessagePass();
    EXPECT_EQ(Peer(0)->AckStep, n - 10);
    h.Step();
    ASSERT_TRUE(RawSend(e, Frame("CalC", " " + std::to_string(n - 9))));
    ASSERT_TRUE(RawReadable(Peer(0)->Sock, 10000));
    h.MessagePass();
    EXPECT_EQ(Peer(0)->AckStep, n - 9);
}

TEST_F(MasterPlant, APeerThatCatchesUpEndsTheWait)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step();
    const NetSocket d = LogOn(" 256 -1");
    h.Step(4);
    root->waitPeers = 1;
    ASSERT_TRUE(RawSend(d, Frame("CalC", " " + std::to_string(root->N - 2))));
    const int before = root->N;
    CountedSleeps::lengths.clear();
    h.Step();
    ASSERT_TRUE(root->stepDeferred);
    ASSERT_TRUE(RawSend(d, Frame("CalC", " " + std::to_string(root->N))));
    for (int i = 0; i < 50 && root->N == before; ++i)
        h.Step();
    EXPECT_EQ(root->N, before + 1);
    EXPECT_LT(CountedSleeps::Total(), 1000);
}

TEST_F(MasterPlant, AConnectionThatDoesNotLogOnInTimeIsClosedAndLoggedOncePerHost)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\n");
    h.Step();
    for (int i = 0; i < 3; ++i)
        LogOn("");
    const NetSocket slow = LogOn("");
    const NetSocket display = LogOn("");
    h.Step();
    ASSERT_EQ(Peers(), 5);
    // A log-on that comes in time keeps its connection; one that trickles
    // in too slowly does not.
    ASSERT_TRUE(RawSend(slow, Frame("LGON", " 256 -1").substr(0, 7)));
    CountedSleeps::Advance(1000 * MasterTcip::LogOnSeconds - 10);
    ASSERT_TRUE(RawSend(display, Frame("LGON", " 256 -1")));
    h.Step();
    EXPECT_EQ(Peers(), 5);
    CountedSleeps::Advance(10);
    h.Step();
    ASSERT_EQ(Peers(), 1);
    EXPECT_TRUE(dynamic_cast<TcipPeer*>(Master()->First())->LoggedOn());
    const std::string line = "Connections from host 127.0.0.1 closed: no log-on within";
    EXPECT_EQ(Count(h.Log(), line), 1);
    // Later silent ones from the same host are closed without a line
    // within a minute, and logged again after it, with how many were left
    // out.
    LogOn("");
    h.Step();
    CountedSleeps::Advance(1000 * MasterTcip::LogOnSeconds);
    h.Step();
    EXPECT_EQ(Peers(), 1);
    EXPECT_EQ(Count(h.Log(), line), 1);
    CountedSleeps::Advance(1000 * MasterTcip::LogEverySeconds);
    LogOn("");
    h.Step();
    CountedSleeps::Advance(1000 * MasterTcip::LogOnSeconds);
    h.Step();
    EXPECT_EQ(Peers(), 1);
    EXPECT_EQ(Count(h.Log(), line), 2);
    EXPECT_EQ(Count(h.Log(), "no log-on within 5 s (logged once a minute for the host; 4 more since) **"), 1)
        << h.Log();
}

TEST_F(MasterPlant, BeforeItsLogOnAConnectionMayNotAnnounceALongMessage)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\n");
    h.Step();
    const NetSocket s = LogOn("");
    h.Step();
    ASSERT_EQ(Peers(), 1);
    char header[19];
    std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, 200000, "LGON");
    ASSERT_TRUE(RawSend(s, std::string(header, 18)));
    h.Step();
    EXPECT_EQ(Peers(), 0);
    EXPECT_NE(h.Log().find("closed: a message of 200000 bytes before the log-on"), std::string::npos) << h.Log();
}

TEST_F(MasterPlant, HeadersThatAreNoMessageAreLoggedOncePerHost)
{
    // A host that connects again and again with garbage is closed each
    // time but fills no log.
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\n");
    h.Step();
    for (int round = 0; round < 3; ++round) {
        for (const char* header : {"hello there, peer!", "37519 9999999 CALC"})
            ASSERT_TRUE(RawSend(LogOn(""), header));
        h.Step();
        h.Step();
        EXPECT_EQ(Peers(), 0);
    }
    EXPECT_EQ(Count(h.Log(), "Connections from host 127.0.0.1 closed: wrong start on message"), 1) << h.Log();
    EXPECT_EQ(Count(h.Log(), "closed: a message of 9999999 bytes announced"), 1) << h.Log();
    EXPECT_EQ(Count(h.Log(), "Wrong start on message"), 0);
    EXPECT_EQ(Count(h.Log(), "OVERFLOW"), 0);
}

TEST_F(MasterPlant, APeerBelowTheFloorPaceForTenSecondsIsClosedAndASlowOneThatKeepsUpStays)
{
    // Each pass it is read, a peer answers nothing, a step ten behind (less
    // a count, changing), or what it has worked through: 120 ms of work a
    // message one after the other, or each step 2 s after it came. Or,
    // hostile, it reads everything and answers the step ten and more behind
    // the newest it got, further back every 20 ms (k going round 0..996),
    // or nothing for 9 s and then the newest step, again and again. An
    // honest slow one may also answer every message it works through, its
    // history too (120 ms or a second each), and one that follows at once
    // stops answering after 30 steps. The slow and the hostile ones are
    // paced: after each pass the link's clock moves on 10 ms, as the
    // scheduler's ticks.
    enum class Answers { Nothing, Steady, Changing, Working, Late, Backwards, CatchUp, EveryMessage, Stops };
    const struct {
        const char* what;
        const char* logOn;
        Answers answers;
        bool reads;     // it takes every message it is sent
        int steps;      // the master's steps at the log-on (a peer engine is sent their history)
        int stepsLeast; // 0: it is closed; else the steps the master makes in 30 s at least
        int workMs = 120; // the working ones' time on each message
    } cases[] = {
        {"display that never reads", " 256 -1", Answers::Nothing, false, 20, 0},
        {"peer engine that answers N-10", " 1024 -1", Answers::Steady, true, 20, 0},
        {"display whose answers change but lag", " 256 -1", Answers::Changing, true, 20, 0},
        {"acknowledgement goes backwards", " 1024 -1", Answers::Backwards, true, 20, 0},
        {"catches up every 9 s", " 1024 -1", Answers::CatchUp, true, 20, 0},
        {"peer engine working 120 ms on each step", " 1024 -1", Answers::Working, true, 20, 100},
        {"peer engine answering each step 2 s late", " 1024 -1", Answers::Late, true, 20, 10},
        {"120 ms per message, joining with 80 steps of history", " 1024 -1", Answers::Working, true, 80, 100},
        // Its first answer after 12 s.
        {"120 ms per message, joining with 100 steps of history", " 1024 -1", Answers::Working, true, 100, 100},
        {"answering every message in 120 ms, with 83 steps of history", " 1024 -1", Answers::EveryMessage, true, 83,
         100},
        {"answering every message in 1 s, with 11 steps of history", " 1024 -1", Answers::EveryMessage, true, 11, 10,
         1000},
        {"follows, then stops answering", " 1024 -1", Answers::Stops, true, 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t logFrom = h.Log().size();
        Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
        // The history a peer engine gets runs from step 2 up to the step in
        // which it logs on (the next one).
        do
            h.Step();
        while (root->N < c.steps);
        EXPECT_EQ(root->waitPeers, 0) << "a master whose plant is not simulated waits for nobody";
        EXPECT_FALSE(root->stepDeferred);
        root->waitPeers = 1; // as the simulated plant sets it
        const NetSocket d = LogOn(c.logOn);
        h.Step(); // accepted and logged on
        ASSERT_EQ(Peers(), 1);
        CountedSleeps::lengths.clear();
        const long long start = CountedSleeps::now;
        const int before = root->N;
        std::string unread;
        std::vector<std::pair<long long, int>> due; // answers of the slow peers: when, which step
        long long busyUntil = 0;
        long long nextOwn = start; // the hostile ones' next answer
        int k = 0;
        int newest = 0; // the newest step it got
        int histories = 0;
        int passes = 0;
        long long lastAnswer = -1; // when the one that stops answered last
        const bool working = c.answers == Answers::Working || c.answers == Answers::EveryMessage;
        const bool slow = working || c.answers == Answers::Late;
        const bool paced = slow || c.answers == Answers::Backwards || c.answers == Answers::CatchUp ||
                           c.answers == Answers::Stops;
        const auto answer = [&](int step) { ASSERT_TRUE(RawSend(d, Frame("CalC", " " + std::to_string(step)))); };
        while (Peers() == 1 && passes < 10000 && CountedSleeps::now - start < 3000LL * MasterTcip::MaxHeldSeconds) {
            if (slow) {
                for (; !due.empty() && due.front().first <= CountedSleeps::now; due.erase(due.begin()))
                    answer(due.front().second);
            } else if (c.answers == Answers::Backwards) {
                for (; nextOwn <= CountedSleeps::now; nextOwn += 20, k = (k + 1) % 997)
                    if (newest > 0)
                        answer(newest - 10 - k);
            } else if (c.answers == Answers::CatchUp) {
                if (CountedSleeps::now >= nextOwn + 9000) {
                    nextOwn = CountedSleeps::now;
                    answer(newest);
                }
            } else if (c.answers != Answers::Nothing && c.answers != Answers::Stops) {
                answer(root->N - 10 - (c.answers == Answers::Changing ? passes % 7 : 0));
            }
            h.Step();
            ++passes;
            if (c.reads) {
                for (const auto& f : TakeFrames(unread, RawReadAll(d, 1 << 20, 0))) {
                    const int step = std::atoi(f.second.c_str());
                    histories += f.first == "TCiP" ? 1 : 0;
                    if (f.first == "TCIP")
                        newest = std::max(newest, step);
                    if (c.answers == Answers::Stops && f.first == "TCIP" && step <= before + 30) {
                        answer(step);
                        lastAnswer = CountedSleeps::now;
                    }
                    if (!working && (f.first != "TCIP" || !slow))
                        continue;
                    // The working ones work on every message, the history
                    // too, and answer each step when they are done with it
                    // (one of them each history step as well).
                    busyUntil = std::max(busyUntil, CountedSleeps::now) + c.workMs;
                    if (f.first == "TCIP" || c.answers == Answers::EveryMessage)
                        due.emplace_back(working ? busyUntil : CountedSleeps::now + 2000, step);
                }
            }
            if (paced)
                CountedSleeps::Advance(10);
        }
        EXPECT_EQ(histories, std::string(c.logOn) == " 1024 -1" ? c.steps : 0);
        const std::string line = "Connections from host 127.0.0.1 closed: ";
        if (c.stepsLeast > 0) {
            EXPECT_EQ(Peers(), 1);
            EXPECT_EQ(Count(h.Log().substr(logFrom), line), 0);
            EXPECT_GE(root->N - before, c.stepsLeast);
            h.Delete();
            continue;
        }
        ASSERT_EQ(Peers(), 0);
        // The steps held for the longest wait below the pace (before the
        // first answer, the longer one; one that took a step lately is
        // given the time of one more at the floor pace), and the closing
        // one; the link's clock moves on while they wait. One that answers
        // is closed within 15 s of its log-on, whatever it answers.
        // The one that stops is closed that long after its last answer.
        if (c.answers == Answers::Stops) {
            ASSERT_GE(lastAnswer, 0);
        }
        const long long held = CountedSleeps::now - (c.answers == Answers::Stops ? lastAnswer : start);
        const long long most =
            1000LL * (c.answers == Answers::Nothing ? MasterTcip::FirstAnswerSeconds : MasterTcip::MaxHeldSeconds);
        EXPECT_GE(held, most);
        const long long oneMore = 1000 * MasterTcip::MaxHeldSeconds / MasterTcip::FloorSteps;
        EXPECT_LE(held, most + oneMore + 8 * MasterTcip::WaitSliceMs);
        if (c.answers != Answers::Nothing) {
            EXPECT_LE(held, 15000);
        }
        EXPECT_EQ(Count(h.Log().substr(logFrom), line), 1);
        // Nobody is waited for any more.
        const int after = root->N;
        h.Step();
        EXPECT_EQ(root->N, after + 1);
        h.Delete();
    }
}

TEST_F(MasterPlant, ABurstOfLogOnsClosesNothingUnreadAndAPermittedNewcomerIsReadFirst)
{
    // Three read-only hosts of ten connections each log on at once, and
    // answer ten steps after it; a pass reads four messages and one log-on
    // of its own share, and each pass comes a log-on time after the last:
    // only what the master reads can be late.
    Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\nWriteHosts= 1 \"127.0.0.1\"\n");
    Master()->ReadCalls = 4;
    Master()->LogOnShare = 1;
    h.Step();
    std::vector<NetSocket> burst;
    for (int host = 2; host <= 4; ++host)
        for (int i = 0; i < 10; ++i) {
            burst.push_back(LogOn(" 256 -1", ("127.0.0." + std::to_string(host)).c_str()));
            for (int k = 0; k < 10; ++k)
                ASSERT_TRUE(RawSend(burst.back(), Frame("CalC", " 1")));
        }
    h.MessagePass();
    const NetSocket newcomer = LogOn(" 256 0");
    const auto loggedOn = [&](const char* address, bool permitted) {
        int n = 0;
        for (int i = 0; i < Peers(); ++i)
            n += Peer(i)->LoggedOn() && (Peer(i)->Address == address) == permitted ? 1 : 0;
        return n;
    };
    int passes = 0, accepted = -1, served = -1, othersThen = 0;
    while (loggedOn("127.0.0.1", false) < int(burst.size()) && passes < 100) {
        CountedSleeps::Advance(1000 * MasterTcip::LogOnSeconds);
        h.MessagePass();
        ++passes;
        bool there = false;
        for (int i = 0; i < Peers(); ++i)
            there = there || Peer(i)->Address == "127.0.0.1";
        if (there && accepted < 0)
            accepted = passes;
        if (served < 0 && loggedOn("127.0.0.1", true) == 1) {
            served = passes;
            othersThen = loggedOn("127.0.0.1", false);
        }
    }
    ASSERT_GT(accepted, 0);
    EXPECT_LE(served - accepted, 1) << "read in the pass after its accept at the latest";
    EXPECT_LT(othersThen, int(burst.size())) << "before read-only connections accepted earlier";
    EXPECT_EQ(Peers(), int(burst.size()) + 1);
    EXPECT_EQ(Count(h.Log(), "no log-on within"), 0) << h.Log();
    const std::vector<std::string> got = Received(newcomer);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rfind("INIT 1 ", 0), 0u);
    for (NetSocket s : burst)
        EXPECT_EQ(RawReadMessage(s, 50).rfind("INIT 0 ", 0), 0u);
    // A pass accepts no more connections than it serves: its reads and
    // its log-on share.
    const int before = Peers();
    for (int i = 0; i < 10; ++i)
        LogOn(" 256 -1", "127.0.0.5");
    h.MessagePass();
    EXPECT_EQ(Peers(), before + Master()->ReadCalls + Master()->LogOnShare);
}

TEST_F(MasterPlant, ALoggedOnDisplayIsAnsweredWithinAFewPassesBesideAFlood)
{
    // A pass reads eight messages. Beside a permitted display that is
    // logged on, either connections of its own host send log-ons with a
    // code that is none, far more than a pass reads, or read-only displays
    // log on, answer steps and read nothing of what they are sent. Each
    // update of the display is answered within TurnEveryPasses passes.
    const struct {
        const char* what;
        bool badLogOns;
    } cases[] = {{"permitted connections sending bad log-on codes", true}, {"slow logged-on readers", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\nWriteHosts= 1 \"127.0.0.1\"\n");
        Master()->ReadCalls = 8;
        h.Step();
        const NetSocket display = LogOn(" 256 0");
        h.Step(2);
        ASSERT_EQ(Peers(), 1);
        ASSERT_TRUE(Peer(0)->LoggedOn());
        int flood = 0;
        if (c.badLogOns) {
            std::string logOns;
            for (int k = 0; k < 100; ++k)
                logOns += Frame("LGON", " 77 0");
            for (flood = 0; flood < 10; ++flood)
                ASSERT_TRUE(RawSend(LogOn(""), logOns));
        } else {
            for (flood = 0; flood < 48; ++flood) {
                const NetSocket s = LogOn(" 256 -1", ("127.0.0." + std::to_string(2 + flood % 3)).c_str());
                SmallBuffers(s, 4096);
                std::string answers;
                for (int k = 0; k < 20; ++k)
                    answers += Frame("CalC", " " + std::to_string(k));
                ASSERT_TRUE(RawSend(s, answers));
            }
        }
        for (int i = 0; i < 20 && Peers() < flood + 1; ++i)
            h.MessagePass();
        ASSERT_EQ(Peers(), flood + 1);
        RawReadAll(display, 1 << 20, 0);
        std::string unread;
        for (int update = 0; update < 5; ++update) {
            ASSERT_TRUE(RawSend(display, Frame("UPDT", " .Terr= " + std::to_string(update))));
            int passes = 0;
            for (int synced = 0; synced == 0 && passes < 20; ++passes) {
                h.MessagePass();
                synced = CountFrames(unread, RawReadAll(display, 1 << 20, 0), "SYNC");
            }
            EXPECT_LE(passes, MasterTcip::TurnEveryPasses) << "update " << update;
        }
        h.Delete();
    }
}

TEST_F(MasterPlant, ANewcomersLogOnIsReadInThePassAfterItsAcceptBesideMoreReadyConnectionsThanAServingHears)
{
    // More logged-on read-only displays than a serving hears of keep
    // sending step answers (each far more than a turn reads); a read-only
    // newcomer of a host of its own logs on. Whichever of the crowd the
    // system tells, the newcomer's log-on is read, and its configuration
    // sent, in the pass after the one that accepts it.
    AllowTestSeconds(LongLinkTestSeconds);
    Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\n");
    h.Step();
    const int crowd = MasterTcip::ReadyMost + 64;
    std::vector<NetSocket> flood;
    for (int i = 0; i < crowd; ++i)
        flood.push_back(LogOn(" 256 -1", ("127.0.1." + std::to_string(1 + i / 32)).c_str()));
    const auto loggedOnFrom = [&](const std::string& prefix) {
        int n = 0;
        for (node* c = Master()->First(); c; c = c->Next()) {
            const auto* peer = dynamic_cast<TcipPeer*>(c);
            n += peer && peer->LoggedOn() && peer->Address.rfind(prefix, 0) == 0 ? 1 : 0;
        }
        return n;
    };
    for (int i = 0; i < 100 && loggedOnFrom("127.0.1.") < crowd; ++i)
        h.MessagePass();
    ASSERT_EQ(loggedOnFrom("127.0.1."), crowd);
    std::string answers;
    for (int k = 0; k < 200; ++k)
        answers += Frame("CalC", " 1");
    for (NetSocket s : flood)
        ASSERT_TRUE(RawSend(s, answers));
    h.MessagePass();
    const NetSocket newcomer = LogOn(" 256 -1", "127.0.2.1");
    int passes = 0, accepted = -1;
    while (loggedOnFrom("127.0.2.1") == 0 && passes < 50) {
        h.MessagePass();
        ++passes;
        if (accepted < 0 && Peers() == crowd + 1)
            accepted = passes;
    }
    ASSERT_GT(accepted, 0);
    EXPECT_LE(passes - accepted, 1);
    // The crowd was still ready: more of it than a serving hears of.
    int ready = 0;
    for (node* c = Master()->First(); c; c = c->Next())
        if (const auto* peer = dynamic_cast<TcipPeer*>(c); peer && peer->Address.rfind("127.0.1.", 0) == 0)
            ready += NetReadable(peer->Sock) ? 1 : 0;
    EXPECT_GT(ready, MasterTcip::ReadyMost);
    const std::vector<std::string> got = Received(newcomer);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0].rfind("INIT 0 ", 0), 0u);
}

TEST_F(MasterPlant, ARepeatedLogOnBuildsNoSecondConfigurationAndLogsNothing)
{
    Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\n");
    h.Step();
    const NetSocket d = LogOn(" 256 0");
    for (const char* again : {" 256 0", " 256 -1", " 1024 -1"})
        ASSERT_TRUE(RawSend(d, Frame("LGON", again)));
    h.Step(3);
    ASSERT_EQ(Peers(), 1);
    EXPECT_EQ(Peer(0)->Role(), TcipRole::MasterDisplay);
    int inits = 0;
    for (const std::string& m : Received(d))
        inits += m.rfind("INIT", 0) == 0 ? 1 : 0;
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(Count(h.Log(), "NY RUI koplet til"), 1);
    EXPECT_EQ(Count(h.Log(), "Master socket connected to RUI on host: 127.0.0.1"), 1);
}

TEST_F(MasterPlant, LogOnsAreLoggedOnceAMinutePerHostWithTheNumberLeftOut)
{
    Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\n");
    h.Step();
    for (int i = 0; i < 3; ++i)
        LogOn(" 256 -1");
    LogOn(" 256 -1", "127.0.0.2"); // another host has a line of its own
    h.Step();
    ASSERT_EQ(Peers(), 4);
    const std::string line = "Master socket connected to RUI on host: 127.0.0.1 - READONLY access";
    EXPECT_EQ(Count(h.Log(), line), 1);
    EXPECT_EQ(Count(h.Log(), "connected to RUI on host: 127.0.0.2"), 1);
    EXPECT_EQ(Count(h.Log(), "NY RUI koplet til"), 2);
    CountedSleeps::Advance(1000 * MasterTcip::LogEverySeconds);
    LogOn(" 256 -1");
    h.Step();
    EXPECT_EQ(Count(h.Log(), line + " (2 more log-ons since the last line)\n"), 1) << h.Log();
    EXPECT_EQ(Count(h.Log(), "NY RUI koplet til"), 3);

    // While the memory of hosts is full, the log-ons of other hosts are
    // counted, in one line a minute.
    h.Delete();
    const size_t logFrom = h.Log().size();
    Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\n");
    Master()->LoggedLinesMost = 2;
    h.Step();
    for (int k = 2; k <= 6; ++k)
        LogOn(" 256 -1", ("127.0.0." + std::to_string(k)).c_str());
    h.Step();
    ASSERT_EQ(Peers(), 5);
    EXPECT_EQ(Count(h.Log().substr(logFrom), "connected to RUI on host: 127.0.0."), 2);
    EXPECT_EQ(Count(h.Log(), "log-ons not logged"), 0);
    CountedSleeps::Advance(1000 * MasterTcip::LogEverySeconds);
    h.Step(2);
    EXPECT_EQ(Count(h.Log(), "** 3 log-ons not logged: "), 1) << h.Log();
    EXPECT_EQ(Count(h.Log(), "log-ons not logged"), 1);
}

TEST_F(MasterPlant, OneAddressHoldsAtMostMaxPerHostConnections)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nMaxPerHost= 3\n");
    h.Step();
    for (int i = 0; i < 5; ++i)
        LogOn(" 256 -1");
    LogOn(" 256 -1", "127.0.0.2"); // another host
    h.Step();
    EXPECT_EQ(Peers(), 4);
    const std::string line = "Connections from host 127.0.0.1 closed: more than MaxPerHost= 3 connections at once";
    EXPECT_EQ(Count(h.Log(), line), 1);
    // The refused ones learn it at once: their connection ends.
    EXPECT_EQ(RawReadAll(remotes[4], 100, 500), "");
    LogOn(" 256 -1");
    h.Step();
    EXPECT_EQ(Peers(), 4);
    EXPECT_EQ(Count(h.Log(), line), 1) << "once for the host";

    // Without a usable number the default holds.
    h.Delete();
    Start("MasterPort= 0\nMaxPerHost= 0\n");
    EXPECT_EQ(Master()->MaxPerHost, MasterTcip::DefaultPerHost);
    EXPECT_NE(h.Log().find("MaxPerHost= 0 is no number of connections, 32 taken"), std::string::npos);
}

TEST_F(MasterPlant, AHalfSentMessageOrAStalledSendIsClosedAfterItsTime)
{
    // The time runs on the link's clock, from the start of the reckoning in
    // force: the connection is open a millisecond before it is up, and
    // closed at it. The system works on beside the test: on a loaded
    // machine bytes arrive, and what a socket holds moves on, a pass or more
    // late. The remote's bytes are waited for, and a rest that the system
    // took whole after all starts the reckoning afresh with the next one;
    // a stalled one is closed for what it took in its time, nothing or
    // next to nothing.
    const struct {
        const char* what;
        int seconds;
        std::vector<std::string> lines; // the closing line is one of these
    } cases[] = {
        {"unfinished", MasterTcip::MessageSeconds, {"closed: a message not complete within 10 s"}},
        {"stalled", MasterTcip::StallSeconds,
         {"closed: nothing taken of its messages for 10 s", "closed: its messages not taken ("}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t logFrom = h.Log().size();
        const bool unfinished = std::string(c.what) == "unfinished";
        Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
        h.Step();
        const NetSocket d = LogOn(" 256 -1");
        h.Step();
        ASSERT_EQ(Peers(), 1);
        if (unfinished) {
            ASSERT_TRUE(RawSend(d, Frame("UPDT", std::string(400, 'x')).substr(0, 100)));
            for (int i = 0; i < 100 && Peer(0)->RecvGot == 0; ++i) {
                RawReadable(Peer(0)->Sock, 100);
                h.MessagePass();
            }
            ASSERT_GT(Peer(0)->RecvGot, 0);
        } else {
            // The display reads nothing: once its socket is full, what is
            // left of a message stays pending.
            SmallBuffers(d, 4096);
            SmallBuffers(Peer(0)->Sock, 4096);
        }
        const auto since = [&] { return unfinished ? Peer(0)->RecvSinceMs : Peer(0)->TakeSinceMs; };
        for (int tries = 0; tries < 10 && Peers() == 1; ++tries) {
            // Steps until a rest waits (a step with none loses nothing);
            // link passes send no state, so nothing more is lost meanwhile.
            for (int i = 0; i < 100 && !unfinished && !Peer(0)->PendingTail; ++i)
                h.Step();
            h.MessagePass();
            const long long from = since();
            ASSERT_GE(from, 0);
            CountedSleeps::Advance(int(from + 1000 * c.seconds - 1 - CountedSleeps::now));
            h.MessagePass();
            ASSERT_EQ(Peers(), 1);
            if (since() != from)
                continue; // the rest went out whole: the next one starts afresh
            CountedSleeps::Advance(1);
            h.MessagePass();
        }
        EXPECT_EQ(Peers(), 0);
        const std::string log = h.Log().substr(logFrom);
        EXPECT_EQ(Count(log, "Connections from host 127.0.0.1 closed: "), 1) << log;
        int reasons = 0;
        for (const std::string& line : c.lines)
            reasons += Count(log, line);
        EXPECT_EQ(reasons, 1) << log;
        h.Delete();
    }
}

TEST_F(MasterPlant, ConnectionsWithoutWritePermissionShareABoundedRoomForLongMessages)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\nWriteHosts= 1 \"127.0.0.1\"\n");
    h.Step();
    constexpr int Length = 249000;
    constexpr int Fit = MasterTcip::ReadOnlyBytes / Length; // 16
    std::vector<NetSocket> readOnly;
    for (int i = 0; i <= Fit; ++i)
        readOnly.push_back(LogOn(" 256 -1", "127.0.0.2"));
    const NetSocket permitted = LogOn(" 256 -1");
    const NetSocket brief = LogOn(" 256 -1", "127.0.0.3");
    h.Step();
    ASSERT_EQ(Peers(), Fit + 3);
    char header[19];
    std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, Length, "UPDT");
    for (NetSocket s : readOnly)
        ASSERT_TRUE(RawSend(s, header));
    ASSERT_TRUE(RawSend(permitted, header));
    h.Step();
    EXPECT_EQ(Peers(), Fit + 2) << "one read-only connection too many";
    EXPECT_LE(Master()->ReadOnlyUnfinished(), MasterTcip::ReadOnlyBytes);
    EXPECT_EQ(Count(h.Log(), "Connections from host 127.0.0.2 closed: a message of 249000 bytes beyond the"), 1);
    EXPECT_EQ(Count(h.Log(), "host 127.0.0.1 closed"), 0) << "the permitted one may send it";
    // A short message still comes from a read-only display.
    const int acked = root->N;
    ASSERT_TRUE(RawSend(brief, Frame("CalC", " " + std::to_string(acked))));
    h.Step();
    bool taken = false;
    for (int i = 0; i < Peers(); ++i)
        taken = taken || (Peer(i)->Address == "127.0.0.3" && Peer(i)->AckStep == acked);
    EXPECT_TRUE(taken);
}

TEST_F(MasterPlant, FullSocketsPauseAPassAFewMillisecondsHoweverManyThereAre)
{
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step();
    constexpr int Displays = 6;
    for (int i = 0; i < Displays; ++i) // ten hosts
        SmallBuffers(LogOn(" 256 -1", ("127.0.0." + std::to_string(2 + i % 10)).c_str()), 4096);
    h.Step();
    ASSERT_EQ(Peers(), Displays);
    for (int i = 0; i < Displays; ++i)
        SmallBuffers(Peer(i)->Sock, 4096);
    const auto allPending = [&] {
        for (int i = 0; i < Displays; ++i)
            if (!Peer(i)->PendingTail)
                return false;
        return true;
    };
    for (int i = 0; i < 200 && !allPending(); ++i)
        h.Step();
    ASSERT_TRUE(allPending());
    CountedSleeps::count = 0;
    h.Step();
    EXPECT_EQ(CountedSleeps::count, TcipPass::PassPauses) << "not " << TcipPass::PassPauses << " for each";
}

TEST_F(MasterPlant, APassServesWithinItsBudgetAndEveryDisplayWithinAFewPasses)
{
    // Twenty permitted displays flood thirty updates each; a pass's budget
    // serves one display's turn. Each is still answered within
    // TurnEveryPasses passes, a pass answers no more than its budget and
    // the short turns of the displays due one, and all are answered in
    // full.
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\nWriteHosts= 1 \"127.0.0.1\"\n");
    Master()->ReadCalls = MasterTcip::TurnReadCalls;
    h.Step();
    constexpr int Displays = 20, Updates = 30;
    std::vector<NetSocket> displays;
    for (int i = 0; i < Displays; ++i)
        displays.push_back(LogOn(" 256 -1"));
    h.Step(2);
    ASSERT_EQ(Peers(), Displays);
    for (NetSocket d : displays) {
        RawReadAll(d, 1 << 20, 0);
        std::string burst;
        for (int u = 0; u < Updates; ++u)
            burst += Frame("UPDT", " .Terr= " + std::to_string(u));
        ASSERT_TRUE(RawSend(d, burst));
    }
    std::vector<int> got(Displays, 0);
    std::vector<std::string> unread(Displays);
    const auto answered = [&] {
        int all = 0;
        for (size_t i = 0; i < size_t(Displays); ++i) {
            got[i] += CountFrames(unread[i], RawReadAll(displays[i], 1 << 20, 0), "SYNC");
            all += got[i];
        }
        return all;
    };
    const int most = MasterTcip::TurnReadCalls + MasterTcip::ShortTurnReadCalls * ((Displays + MasterTcip::TurnEveryPasses - 1) / MasterTcip::TurnEveryPasses);
    int before = 0;
    for (int pass = 1; pass <= MasterTcip::TurnEveryPasses; ++pass) {
        h.Step();
        const int now = answered();
        EXPECT_GT(now - before, MasterTcip::TurnReadCalls) << "pass " << pass;
        EXPECT_LE(now - before, most) << "pass " << pass;
        before = now;
    }
    // Each within TurnEveryPasses passes, some only in their short turns.
    const int least = *std::min_element(got.begin(), got.end());
    EXPECT_GT(least, 0);
    EXPECT_LE(least, MasterTcip::ShortTurnReadCalls);
    for (int i = 0; i < 100 && answered() < Displays * Updates; ++i)
        h.Step();
    EXPECT_EQ(got, std::vector<int>(Displays, Updates));
    EXPECT_EQ(Peers(), Displays);
}

TEST_F(MasterPlant, AtALongStepIntervalEachDisplaysHistoryIsWholeWithinABoundedNumberOfPasses)
{
    // A master whose steps are a minute apart serves its connections in the
    // link passes between them (the window makes one every 100 ms): a
    // display asking for 10,000 steps of history and one asking for 200
    // get them whole, and then the state of the master's last step,
    // within a bounded number of passes, as fast as their sockets take
    // them. The pass's time budget is left out of the count (a loaded
    // machine makes passes slower, not fewer).
    std::string text = "System: plant\nChngLogOn= OFF\nRunOn= OFF\nN= 10005\nDmmyAppl: a\nNhist= 10100\n";
    for (int i = 0; i < 10; ++i)
        text += std::string(i % 2 ? "Cvr: Y" : "Mvr: U") + std::to_string(i) + "\nMode= TRACKING\nMeas= " +
                std::to_string(i) + ".5\n";
    root = h.Start(text + "MasterTcip: link\nMasterPort= 0\nInitOn= ON\nModlOn= OFF\n");
    ASSERT_NE(Master(), nullptr);
    Master()->ReadMs = 1 << 30;
    h.Step();
    const int n = root->N;
    const struct {
        int size;
        int records;
    } asks[] = {{10001, 10000}, {200, 199}};
    ASSERT_GT(n, 10001);
    std::vector<NetSocket> displays;
    for (const auto& a : asks)
        displays.push_back(LogOn(" 256 " + std::to_string(a.size)));
    // 50 passes are 5 s of them.
    constexpr int MostPasses = 50;
    std::vector<int> hist(2, 0), wholeAt(2, -1);
    std::vector<std::string> unread(2);
    std::vector<bool> init(2, false);
    for (int pass = 1; pass <= MostPasses && (wholeAt[0] < 0 || wholeAt[1] < 0); ++pass) {
        h.MessagePass();
        // Each display takes all it was sent before the next pass (a busy
        // machine may hold some of it on the way a little): read until no
        // connection of the master has bytes that have not reached it. The
        // master's list need not hold them in the order they logged on.
        std::vector<std::string> bytes(2);
        const auto unsent = [&] {
            for (int k = 0; k < Peers(); ++k)
                if (Peer(k) && NetUnsentBytes(Peer(k)->Sock) > 0)
                    return true;
            return false;
        };
        for (size_t i = 0; i < 2; ++i)
            bytes[i] = RawReadAll(displays[i], 64 << 20, 0);
        for (int wait = 0; wait < 200 && unsent(); ++wait)
            for (size_t i = 0; i < 2; ++i)
                bytes[i] += RawReadAll(displays[i], 64 << 20, 5);
        for (size_t i = 0; i < 2; ++i) {
            for (const auto& f : TakeFrames(unread[i], bytes[i])) {
                init[i] = init[i] || f.first == "INIT";
                hist[i] += f.first == "HIST" ? 1 : 0;
                if (f.first == "CALC" && wholeAt[i] < 0) {
                    EXPECT_EQ(std::atoi(f.second.c_str()), n) << "display " << i;
                    wholeAt[i] = pass;
                }
            }
        }
    }
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(asks[i].size);
        EXPECT_TRUE(init[i]);
        EXPECT_EQ(hist[i], asks[i].records);
        EXPECT_GT(wholeAt[i], 0) << "not whole within " << MostPasses << " passes";
    }
    EXPECT_LT(wholeAt[1], 10) << "the short history does not wait for the long one";
    EXPECT_EQ(root->N, n) << "no step was made";
    EXPECT_EQ(Peers(), 2);
}

TEST_F(MasterPlant, ADisplayThatPausesMissesNoStepAndOneThatNeverReadsIsClosed)
{
    // The state of every step waits, whole, behind what a display's socket
    // has not taken yet, up to its room: a display that reads nothing for
    // a thousand steps (a window busy for seconds at full speed) then
    // gets each of them in order; one that never reads again fills its
    // room and is closed after the sixth message lost beyond it. What waits
    // is counted by its master and given back when it is taken.
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step();
    const NetSocket paused = LogOn(" 256 -1");
    const NetSocket gone = LogOn(" 256 -1");
    h.Step();
    ASSERT_EQ(Peers(), 2);
    Received(paused);
    Received(gone);
    const int from = root->N + 1;
    // A thousand steps' states (half a megabyte) go beyond the sockets'
    // buffers and fit the room; what waits there is counted.
    constexpr int Steps = 1000;
    h.Step(Steps);
    ASSERT_EQ(Peers(), 2);
    EXPECT_GT(Master()->QueuedTotal(), 0);
    EXPECT_LE(Master()->QueuedTotal(), 2 * MasterTcip::QueueBytes);
    std::string unread;
    std::vector<int> steps;
    for (int pass = 0; pass < 1000 && (steps.empty() || steps.back() < from + Steps - 1); ++pass) {
        h.MessagePass();
        // (Waiting a little for the bytes: a window the display's reading
        // opens again may reach the master's system only with its next
        // probe.)
        for (const auto& f : TakeFrames(unread, RawReadAll(paused, 1 << 20, 10)))
            if (f.first == "CALC")
                steps.push_back(std::atoi(f.second.c_str()));
    }
    std::vector<int> all;
    for (int k = from; k < from + Steps; ++k)
        all.push_back(k);
    EXPECT_EQ(steps, all);
    // The other never reads: its room is filled and then it loses messages.
    Master()->QueueMost = 64 * 1024;
    for (int i = 0; i < 2000 && Peers() == 2; ++i) {
        h.Step();
        RawReadAll(paused, 1 << 20, 0);
    }
    ASSERT_EQ(Peers(), 1);
    EXPECT_EQ(Peer(0)->Sock != NoSocket, true);
    EXPECT_TRUE(Has(Texts(), "closed due to: Too many lost messages"));
    (void)gone;
    EXPECT_LE(Master()->QueuedTotal(), Peer(0)->QueuedBytes);
}

TEST_F(MasterPlant, ASilentPeerThatReconnectsGetsNoFreshAllowanceAndThePlantsPaceComesBack)
{
    // A peer engine that reads but never answers, and connects again every
    // 19 s (before the allowance of a first answer runs out): its address
    // keeps what its connections were charged, so the next connection
    // starts from it and goes at its first charge. The plant, held while
    // the first one is charged, steps at its own pace afterwards. The
    // link's clock moves on 10 ms a pass, as the scheduler's ticks.
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step(20);
    root->waitPeers = 1;
    const long long start = CountedSleeps::now;
    NetSocket peer = NoSocket;
    long long connectedAt = 0;
    int connections = 0;
    int stepsAt40 = -1;
    while (CountedSleeps::now - start < 60000) {
        if (peer == NoSocket || CountedSleeps::now - connectedAt >= 19000) {
            if (peer != NoSocket)
                NetClose(peer);
            peer = RawConnect(Master()->ListeningPort());
            ASSERT_NE(peer, NoSocket);
            ASSERT_TRUE(RawSend(peer, Frame("LGON", " 1024 -1")));
            connectedAt = CountedSleeps::now;
            ++connections;
        }
        h.Step();
        RawReadAll(peer, 1 << 20, 0);
        if (stepsAt40 < 0 && CountedSleeps::now - start >= 40000)
            stepsAt40 = root->N;
        CountedSleeps::Advance(10);
    }
    NetClose(peer);
    EXPECT_GE(connections, 3);
    // The later connections carry what the first one was charged: none
    // is waited for (each goes again before its time to answer runs out,
    // and nothing is closed), and the last 20 s go at the plant's own pace.
    EXPECT_EQ(Count(h.Log(), "closed:"), 0);
    EXPECT_GE(root->N - stepsAt40, 1900) << "the last 20 s: 2,000 passes";
}

TEST_F(MasterPlant, APeerStartedAgainAfterASilentOneHasTheRestOfTheFirstAllowance)
{
    // A peer engine logs on and stays silent for 9 s (within the allowance
    // before a first answer), then goes. From its address, another peer
    // logs on at once: one that answers every step after 3 s stays; one
    // that stays silent too is not waited for, and goes at its first
    // charge, CarriedAnswerSeconds after its log-on.
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the new one answers after 3 s" : "the new one stays silent");
        const size_t logFrom = h.Log().size();
        Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
        h.Step(20);
        root->waitPeers = 1;
        const NetSocket silent = LogOn(" 1024 -1");
        h.Step();
        ASSERT_EQ(Peers(), 1);
        const long long start = CountedSleeps::now;
        while (CountedSleeps::now - start < 9000) {
            h.Step();
            RawReadAll(silent, 1 << 20, 0);
            CountedSleeps::Advance(10);
        }
        ASSERT_EQ(Peers(), 1);
        NetClose(silent);
        const NetSocket again = LogOn(" 1024 -1");
        const long long restart = CountedSleeps::now;
        std::string unread;
        int newest = 0;
        while (Peers() > 0 && CountedSleeps::now - restart < 25000) {
            h.Step();
            for (const auto& f : TakeFrames(unread, RawReadAll(again, 1 << 20, 0)))
                if (f.first == "TCIP")
                    newest = std::max(newest, std::atoi(f.second.c_str()));
            if (answers && CountedSleeps::now - restart >= 3000 && newest > 0) {
                ASSERT_TRUE(RawSend(again, Frame("CalC", " " + std::to_string(newest))));
            }
            CountedSleeps::Advance(10);
        }
        const long long lasted = CountedSleeps::now - restart;
        if (answers) {
            EXPECT_EQ(Peers(), 1) << "closed after " << lasted << " ms";
        } else {
            EXPECT_EQ(Peers(), 0);
            EXPECT_GE(lasted, 1000LL * MasterTcip::CarriedAnswerSeconds);
            EXPECT_LE(lasted, 1000LL * MasterTcip::CarriedAnswerSeconds + 200);
        }
        EXPECT_EQ(Count(h.Log().substr(logFrom), "closed: carried its host's charge"), answers ? 0 : 1);
        NetClose(again);
        h.Delete();
    }
}

namespace {

// A remote that answers every step it is sent ("CALC" of a display, "TCIP"
// of a peer engine) as soon as it has read it. It reads once after each of
// the master's passes, all that pass sent it, and its answers reach the
// master before its next pass; in the newcomer's first pass they would
// come after it, but it works on the first messages of its log-on (a
// display builds its windows) for startMs of the link's clock before it
// answers and reads on: the master makes steps meanwhile, and then holds
// the plant for it. A busy machine may hold bytes on their way over the
// loopback a while: both ends wait for them, so that only the link's
// clock counts.
struct PromptRemote {
    NetSocket s = NoSocket;
    long long startMs = 0;
    long long busyUntil = -1; // -1: nothing read yet
    std::string unread;
    std::vector<int> due; // read, not answered yet
    int steps = 0;        // steps it was sent
    int histories = 0;    // history records ("HIST", "TCiP")
    bool gone = false;    // the master closed it
    bool readsWhileBusy = false; // reads on meanwhile, and then answers the newest step
    // A pause of pauseMs, pauseAfterMs after its first answer, in which it
    // reads and answers nothing (-1: none); then it answers every step it
    // reads, those that waited for it at once.
    long long pauseAfterMs = -1;
    long long pauseMs = 0;
    long long firstAnswer = -1;
    // After a pass of the master, whose end of the connection is at (null:
    // closed).
    void AfterPass(const TcipPeer* at)
    {
        if (firstAnswer >= 0 && pauseAfterMs >= 0 && CountedSleeps::now >= firstAnswer + pauseAfterMs &&
            CountedSleeps::now < firstAnswer + pauseAfterMs + pauseMs)
            return;
        if (busyUntil >= 0 && CountedSleeps::now < busyUntil) {
            if (readsWhileBusy)
                for (const auto& f : TakeFrames(unread, RawReadAll(s, 64 << 20, 0)))
                    if (f.first == "CALC" || f.first == "TCIP") {
                        ++steps;
                        due.assign(1, std::atoi(f.second.c_str()));
                    }
            return;
        }
        for (const int step : due)
            gone = gone || !RawSend(s, Frame("CalC", " " + std::to_string(step)));
        if (!due.empty() && firstAnswer < 0)
            firstAnswer = CountedSleeps::now;
        if (!due.empty() && at && !gone)
            RawReadable(at->Sock, 2000);
        due.clear();
        std::string bytes = RawReadAll(s, 64 << 20, 0);
        for (int wait = 0; wait < 400 && at && NetUnsentBytes(at->Sock) > 0; ++wait)
            bytes += RawReadAll(s, 64 << 20, 5);
        if (busyUntil < 0 && !bytes.empty())
            busyUntil = CountedSleeps::now + startMs;
        for (const auto& f : TakeFrames(unread, bytes)) {
            histories += f.first == "HIST" || f.first == "TCiP" ? 1 : 0;
            if (f.first == "CALC" || f.first == "TCIP") {
                ++steps;
                due.push_back(std::atoi(f.second.c_str()));
            }
        }
    }
};

} // namespace

TEST_F(MasterPlant, ANewcomerThatAnswersAtOnceIsNotClosedForItsHostsEarlierPeer)
{
    // A peer engine of a host is closed for holding the steps: silent from
    // its log-on, at the limit before a first answer, or 10 s after it
    // stopped answering. At once a newcomer logs on from the same address,
    // works 0.3 s on what it gets at its log-on and then answers every
    // step it is sent as soon as it reads it: a display whose history goes
    // out in its log-on pass, one whose history (3,000 steps) goes out
    // over several passes, or a peer engine. It is kept, and the plant steps at
    // its pace. The link's clock moves on 10 ms a pass,
    // as the scheduler's ticks.
    AllowTestSeconds(LongLinkTestSeconds);
    enum class Earlier { Silent, StopsAnswering };
    enum class Newcomer { DisplayWhole, DisplayLong, PeerEngine };
    const char* const from = "127.0.0.41";
    for (const Earlier earlier : {Earlier::Silent, Earlier::StopsAnswering})
        for (const Newcomer newcomer : {Newcomer::DisplayWhole, Newcomer::DisplayLong, Newcomer::PeerEngine}) {
            SCOPED_TRACE(std::string(earlier == Earlier::Silent ? "after a silent peer" : "after one that stopped") +
                         ", " +
                         (newcomer == Newcomer::DisplayWhole  ? "display with its history in one pass"
                          : newcomer == Newcomer::DisplayLong ? "display whose history spans passes"
                                                              : "peer engine"));
            const size_t logFrom = h.Log().size();
            // One display is sent a whole history of 3,000 steps, more than
            // its socket takes before it reads; the others' history goes out
            // in their log-on pass.
            Start("MasterPort= 0\nHistOn= ON\nInitOn= ON\nModlOn= OFF\n", "", 3000);
            h.Step(newcomer == Newcomer::DisplayLong ? 3020 : 20);
            root->waitPeers = 1;
            const NetSocket first = LogOn(" 1024 -1", from);
            h.Step();
            ASSERT_EQ(Peers(), 1);
            std::string unread;
            long long lastAnswer = CountedSleeps::now;
            int answers = 0;
            while (Peers() == 1 && CountedSleeps::now - lastAnswer < 30000) {
                h.Step();
                for (const auto& f : TakeFrames(unread, RawReadAll(first, 1 << 20, 0)))
                    if (f.first == "TCIP" && earlier == Earlier::StopsAnswering && answers < 30) {
                        ASSERT_TRUE(RawSend(first, Frame("CalC", " " + f.second)));
                        ++answers;
                        lastAnswer = CountedSleeps::now;
                    }
                CountedSleeps::Advance(10);
            }
            ASSERT_EQ(Peers(), 0) << "the earlier peer was not closed";
            ASSERT_EQ(Count(h.Log().substr(logFrom), "Connections from host 127.0.0.41 closed"), 1);

            PromptRemote remote;
            remote.s = LogOn(newcomer == Newcomer::PeerEngine ? " 1024 -1" : " 256 -1", from);
            // However the machine's load times the reading, the long history
            // does not fit in what the system buffers for one pass.
            if (newcomer == Newcomer::DisplayLong)
                SmallBuffers(remote.s, 64 * 1024);
            remote.startMs = 300;
            const int before = root->N;
            const long long start = CountedSleeps::now;
            int backlogPasses = 0; // passes after which history waited to be sent
            do {
                h.Step(); // the first accepts it
                backlogPasses += Peer(0) && Peer(0)->LoggedOn() && !Peer(0)->Idle() ? 1 : 0;
                remote.AfterPass(Peer(0));
                CountedSleeps::Advance(10);
            } while (Peers() == 1 && CountedSleeps::now - start < 30000);
            EXPECT_EQ(Peers(), 1) << "closed after " << CountedSleeps::now - start << " ms: " << Last(Texts());
            EXPECT_FALSE(remote.gone);
            EXPECT_EQ(Count(h.Log().substr(logFrom), "Connections from host 127.0.0.41 closed"), 1);
            // The plant does not wait for a newcomer carrying its host's
            // charge before its first answer: the oldest steps of the
            // 3,000 kept may pass out of the history meanwhile.
            EXPECT_GE(remote.histories, newcomer == Newcomer::DisplayLong ? 2950 : 15);
            if (newcomer == Newcomer::DisplayLong) {
                EXPECT_GE(backlogPasses, 2);
            }
            EXPECT_GE(remote.steps, 100);
            EXPECT_GE(root->N - before, 100);
            h.Delete();
        }
}

TEST_F(MasterPlant, ASilentPeerBesideAPromptDisplayOfItsHostIsClosedAtEachNewConnection)
{
    // A display answers every step from the address of a peer engine that
    // reads but never answers and connects again every 23 s. The display
    // keeping pace does not clear what its host's peer was charged: each
    // later connection of the peer starts from that charge and goes at its
    // first charge. The link's clock moves on 10 ms a pass.
    AllowTestSeconds(LongLinkTestSeconds);
    const char* const from = "127.0.0.42";
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step(20);
    root->waitPeers = 1;
    PromptRemote display;
    display.s = LogOn(" 256 -1", from);
    h.Step();
    ASSERT_EQ(Peers(), 1);
    // The connection of the kind with the highest serial (null: none).
    const auto newest = [this](KindWord role) {
        TcipPeer* found = nullptr;
        for (int k = 0; k < Peers(); ++k)
            if (Peer(k) && (Peer(k)->Role() & role) && (!found || Peer(k)->Serial > found->Serial))
                found = Peer(k);
        return found;
    };
    const long long start = CountedSleeps::now;
    NetSocket peer = NoSocket;
    long long connectedAt = 0;
    long long serial = 0;       // the peer's connection now, once logged on
    long long loggedOnAt = -1;  // ... when it logged on (-1: not yet)
    std::vector<long long> lasted; // each connection of the peer, from its log-on to its closing
    while (CountedSleeps::now - start < 90000) {
        if (peer == NoSocket || CountedSleeps::now - connectedAt >= 23000) {
            if (peer != NoSocket)
                NetClose(peer);
            peer = RawConnect(Master()->ListeningPort(), from);
            ASSERT_NE(peer, NoSocket);
            ASSERT_TRUE(RawSend(peer, Frame("LGON", " 1024 -1")));
            connectedAt = CountedSleeps::now;
            loggedOnAt = -1; // the one before, if it was still there, went by itself
        }
        h.Step();
        display.AfterPass(newest(TcipRole::MasterDisplay));
        RawReadAll(peer, 1 << 20, 0);
        const TcipPeer* engine = newest(TcipRole::MasterEngine);
        if (loggedOnAt < 0 && engine && engine->Serial > serial) {
            serial = engine->Serial;
            loggedOnAt = CountedSleeps::now;
        } else if (loggedOnAt >= 0 && (!engine || engine->Serial != serial)) {
            lasted.push_back(CountedSleeps::now - loggedOnAt);
            loggedOnAt = -1;
        }
        CountedSleeps::Advance(10);
    }
    NetClose(peer);
    EXPECT_EQ(Peers(), 1) << "the display stays";
    // The first one is waited for and goes at the allowance of a first
    // answer. Each later one (three more in 90 s) is not waited for until
    // it answers, and goes at its first charge CarriedAnswerSeconds after
    // the first step it was sent.
    ASSERT_EQ(lasted.size(), 4u);
    for (size_t k = 0; k < lasted.size(); ++k) {
        SCOPED_TRACE(k);
        const long long limit = 1000LL * (k == 0 ? MasterTcip::FirstAnswerSeconds : MasterTcip::CarriedAnswerSeconds);
        EXPECT_GE(lasted[k], limit - 100);
        EXPECT_LE(lasted[k], limit + (k == 0 ? 1000 : 200));
    }
    EXPECT_GE(display.steps, 1000);
}

TEST_F(MasterPlant, AHostAlternatingTheKindsOfItsSilentConnectionsHoldsThePlantOnlyWithItsFirst)
{
    // One silent connection at a time (it reads all it is sent and answers
    // nothing), from one address or from two or four in turn (each address
    // back only after more than a minute), a peer engine and a display in
    // turn on each address, the next one connecting as soon as
    // one is closed. Only the first of each address is waited for, up to
    // the allowance of a first answer; each later one carries its host's
    // charge, whatever its kind, is not waited for, and goes at its first
    // charge. The link's clock moves on 50 ms a pass (the scheduler's
    // ticks at a step interval of 50 ms).
    AllowTestSeconds(LongLinkTestSeconds);
    const char* const from[] = {"127.0.0.51", "127.0.0.52", "127.0.0.53", "127.0.0.54"};
    for (const int addresses : {1, 2, 4}) {
        SCOPED_TRACE(std::to_string(addresses) + " address(es)");
        const size_t logFrom = h.Log().size();
        Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
        h.Step(20);
        root->waitPeers = 1;
        struct Held {
            int address;
            int ordinal; // of its address
            long long ms;
        };
        std::vector<Held> held;
        int ordinals[4] = {0, 0, 0, 0};
        int turn = 0;
        NetSocket s = NoSocket;
        long long connectedAt = 0;
        const long long start = CountedSleeps::now;
        int stepsAtTail = -1; // from the pass after the first of each address went
        int tailPasses = 0;
        while (CountedSleeps::now - start < 250000) {
            if (s == NoSocket) {
                const int a = turn++ % addresses;
                s = RawConnect(Master()->ListeningPort(), from[a]);
                ASSERT_NE(s, NoSocket);
                ASSERT_TRUE(RawSend(s, Frame("LGON", ordinals[a] % 2 == 0 ? " 1024 -1" : " 256 -1")));
                connectedAt = CountedSleeps::now;
                held.push_back({a, ordinals[a]++, -1});
            }
            h.Step();
            if (Peers() == 0) {
                held.back().ms = CountedSleeps::now - connectedAt;
                NetClose(s);
                s = NoSocket;
            } else {
                RawReadAll(s, 1 << 20, 0);
            }
            if (stepsAtTail >= 0)
                ++tailPasses;
            else if (held.size() > size_t(addresses))
                stepsAtTail = root->N;
            CountedSleeps::Advance(50);
        }
        NetClose(s);
        ASSERT_GE(held.size(), size_t(10));
        for (const Held& c : held) {
            if (c.ms < 0)
                continue; // the last one, still there
            SCOPED_TRACE("connection " + std::to_string(c.ordinal) + " of address " + std::to_string(c.address));
            const long long expected =
                1000LL * (c.ordinal == 0 ? MasterTcip::FirstAnswerSeconds : MasterTcip::CarriedAnswerSeconds);
            EXPECT_GE(c.ms, expected);
            EXPECT_LE(c.ms, expected + (c.ordinal == 0 ? 1000 : 200));
        }
        // After the first of each address, the plant makes a step each pass.
        EXPECT_GE(root->N - stepsAtTail, tailPasses - 2);
        const std::string log = h.Log().substr(logFrom);
        EXPECT_EQ(Count(log, "closed: no first answer within the 20 s allowance"), addresses);
        // Once a minute for each address.
        EXPECT_GE(Count(log, "closed: carried its host's charge and did not answer within 20 s of the first step it was sent"),
                  addresses);
        h.Delete();
    }
}

TEST_F(MasterPlant, TheClosingLineSaysWhichLimitAConnectionHoldingTheStepsPassed)
{
    // One connection at a time, each closed for holding the steps, in this
    // order: a peer engine silent from its log-on; one that answers its
    // first 30 steps and then nothing; from the address of the first, a
    // silent display. Each goes at the limit that applied to it, which its
    // closing line names. The link's clock moves on 10 ms a pass.
    const struct {
        const char* what;
        const char* from;
        const char* logOn;
        int answers;        // steps it answers at once, then nothing
        long long closedMs; // after its log-on, or its last answer
        const char* line;
    } cases[] = {
        {"silent peer engine", "127.0.0.61", " 1024 -1", 0, 1000LL * MasterTcip::FirstAnswerSeconds,
         "Connections from host 127.0.0.61 closed: no first answer within the 20 s allowance"},
        {"peer engine that stops answering", "127.0.0.62", " 1024 -1", 30, 1000LL * MasterTcip::MaxHeldSeconds,
         "Connections from host 127.0.0.62 closed: no new step acknowledged for 10 s"},
        {"silent display after the silent peer", "127.0.0.61", " 256 -1", 0,
         1000LL * MasterTcip::CarriedAnswerSeconds,
         "Connections from host 127.0.0.61 closed: carried its host's charge and did not answer within 20 s of the "
         "first step it was sent"},
    };
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step(20);
    root->waitPeers = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t logFrom = h.Log().size();
        const NetSocket s = LogOn(c.logOn, c.from);
        h.Step();
        ASSERT_EQ(Peers(), 1);
        long long since = CountedSleeps::now;
        int answered = 0;
        std::string unread;
        while (Peers() == 1 && CountedSleeps::now - since < 60000) {
            CountedSleeps::Advance(10);
            h.Step();
            for (const auto& f : TakeFrames(unread, RawReadAll(s, 1 << 20, 0)))
                if (f.first == "TCIP" && answered < c.answers) {
                    ASSERT_TRUE(RawSend(s, Frame("CalC", " " + f.second)));
                    ++answered;
                    since = CountedSleeps::now;
                }
        }
        ASSERT_EQ(Peers(), 0);
        EXPECT_GE(CountedSleeps::now - since, c.closedMs);
        EXPECT_LE(CountedSleeps::now - since, c.closedMs + 200);
        EXPECT_EQ(Count(h.Log().substr(logFrom), c.line), 1) << h.Log().substr(logFrom);
        EXPECT_TRUE(Has(Texts(), std::string(c.line).substr(std::string(c.line).find("closed: "))));
    }
}

TEST_F(MasterPlant, APeerLoggingOnWhileThePlantIsStoppedHasItsTimeToAnswerFromItsFirstStep)
{
    // A silent peer engine leaves its charge with its address. Another
    // logs on from that address while the run is stopped (the link's
    // passes go on; no step is made or sent to it) for longer than a
    // carried connection's time to answer, then the run resumes and it
    // answers every step it is sent: it stays, and the plant steps at its
    // pace. The link's clock moves on 10 ms a pass.
    const char* const from = "127.0.0.71";
    ASSERT_NO_FATAL_FAILURE(StartWithAChargeAt(from));
    const size_t logFrom = h.Log().size();
    const auto at = [this]() -> const TcipPeer* { return Peers() > 0 ? Peer(0) : nullptr; };
    PromptRemote peer;
    peer.s = LogOn(" 1024 -1", from);
    const long long stoppedAt = CountedSleeps::now;
    while (CountedSleeps::now - stoppedAt < 3000LL * MasterTcip::CarriedAnswerSeconds / 2) {
        h.MessagePass();
        peer.AfterPass(at());
        CountedSleeps::Advance(10);
    }
    ASSERT_EQ(Peers(), 1);
    ASSERT_EQ(peer.steps, 0) << "no step is sent while the run is stopped";
    const int before = root->N;
    const long long resumed = CountedSleeps::now;
    while (Peers() == 1 && CountedSleeps::now - resumed < 30000) {
        h.Step();
        peer.AfterPass(at());
        CountedSleeps::Advance(10);
    }
    EXPECT_EQ(Peers(), 1) << "closed " << CountedSleeps::now - resumed << " ms after the run resumed";
    EXPECT_EQ(Count(h.Log().substr(logFrom), "closed"), 0) << h.Log().substr(logFrom);
    EXPECT_GE(peer.steps, 1000);
    EXPECT_GE(root->N - before, 1000);
    NetClose(peer.s);
}

TEST_F(MasterPlant, ANewcomerAfterASilentPeerHasTheFirstAllowanceToAnswerWithoutHoldingThePlant)
{
    // A silent peer engine is closed at the allowance of a first answer,
    // leaving its charge with its address. At once a newcomer logs on from
    // that address and works on what it was sent (a display building its
    // windows on a slow station) for a while before it answers every step:
    // within the allowance it stays, and the plant is not held meanwhile;
    // one that takes longer goes. The link's clock moves on 10 ms a pass.
    AllowTestSeconds(LongLinkTestSeconds);
    const struct {
        const char* logOn;
        long long startMs;
        bool stays;
    } cases[] = {
        {" 256 -1", 3000, true},   {" 256 -1", 12000, true},  {" 256 -1", 19000, true},
        {" 1024 -1", 12000, true}, {" 256 -1", 21500, false}, {" 1024 -1", 21500, false},
    };
    const char* const from = "127.0.0.72";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.logOn) + " answering after " + std::to_string(c.startMs) + " ms");
        ASSERT_NO_FATAL_FAILURE(StartWithAChargeAt(from));
        const size_t logFrom = h.Log().size();
        const auto at = [this]() -> const TcipPeer* { return Peers() > 0 ? Peer(0) : nullptr; };
        PromptRemote remote;
        remote.startMs = c.startMs;
        remote.readsWhileBusy = true;
        remote.s = LogOn(c.logOn, from);
        const int before = root->N;
        const long long loggedOn = CountedSleeps::now;
        int passes = 0;
        while (CountedSleeps::now - loggedOn < 30000) {
            h.Step();
            remote.AfterPass(at());
            CountedSleeps::Advance(10);
            ++passes;
            if (CountedSleeps::now - loggedOn == c.startMs - 100) {
                EXPECT_GE(root->N - before, passes - 3) << "the plant is not held before its first answer";
            }
        }
        const std::string log = h.Log().substr(logFrom);
        if (c.stays) {
            EXPECT_EQ(Peers(), 1);
            EXPECT_EQ(Count(log, "closed"), 0) << log;
            EXPECT_GE(remote.steps, 100);
        } else {
            EXPECT_EQ(Peers(), 0);
            EXPECT_EQ(Count(log, "closed: carried its host's charge and did not answer within 20 s of the first "
                                 "step it was sent"),
                      1)
                << log;
            EXPECT_GE(root->N - before, passes - 3) << "the plant is not held for it";
        }
        NetClose(remote.s);
        h.Delete();
    }
}

TEST_F(MasterPlant, ACarriedConnectionThatAnswersOnceGoesWithoutHoldingThePlantAndSaysWhoseChargeItCarried)
{
    // A silent peer engine is closed at the allowance of a first answer,
    // leaving its 20 s charge with its address. A newcomer from that
    // address (a display, or a peer engine) answers its first step and
    // then reads on without answering: the plant does not wait for it, it
    // goes once it has lagged behind without taking steps for 10 s, and its
    // closing line says it held no step itself and whose charge it carried. So
    // does the next one from the address: the charge still names the peer
    // that held the steps, not the newcomer that carried it. The link's
    // clock moves on 10 ms a pass.
    const char* const from = "127.0.0.73";
    for (const char* logOn : {" 256 -1", " 1024 -1"}) {
        SCOPED_TRACE(logOn);
        ASSERT_NO_FATAL_FAILURE(StartWithAChargeAt(from));
        const int closedAt = root->N - 1; // the pass that closed it made the next step
        for (int newcomer = 0; newcomer < 2; ++newcomer) {
            const size_t logFrom = h.Log().size();
            const NetSocket s = LogOn(logOn, from);
            const long long loggedOn = CountedSleeps::now;
            const int before = root->N;
            int passes = 0;
            bool answered = false;
            std::string unread;
            while (CountedSleeps::now - loggedOn < 60000) {
                h.Step();
                ++passes;
                if (Peers() == 0 && CountedSleeps::now - loggedOn > 100)
                    break;
                for (const auto& f : TakeFrames(unread, RawReadAll(s, 1 << 20, 0)))
                    if ((f.first == "CALC" || f.first == "TCIP") && !answered) {
                        ASSERT_TRUE(RawSend(s, Frame("CalC", " " + f.second)));
                        answered = true;
                    }
                CountedSleeps::Advance(10);
            }
            ASSERT_TRUE(answered);
            ASSERT_EQ(Peers(), 0);
            EXPECT_GE(root->N - before, passes - 1) << "the plant is not held for it";
            // It lags from the time of two steps at the floor pace after its
            // answer (one answer tells no pace of its own), and goes 10 s
            // later.
            const long long lagsFrom = 2000LL * MasterTcip::MaxHeldSeconds / MasterTcip::FloorSteps;
            EXPECT_GE(CountedSleeps::now - loggedOn, 1000LL * MasterTcip::MaxHeldSeconds);
            EXPECT_LE(CountedSleeps::now - loggedOn, lagsFrom + 1000LL * MasterTcip::MaxHeldSeconds + 200);
            // (Its closing line once a minute for the host; shown each time.)
            const std::string log = h.Log().substr(logFrom);
            const std::string line =
                "closed: carried its host's charge and fell behind without keeping pace after its first answer (it "
                "held no step itself; its host's charge: 20 s held by its peer engine closed at step " +
                std::to_string(closedAt) + ")";
            if (newcomer == 0) {
                EXPECT_EQ(Count(log, "Connections from host 127.0.0.73 " + line), 1) << log;
            }
            EXPECT_TRUE(Has(Texts(), line.substr(0, 80)));
            NetClose(s);
        }
        h.Delete();
    }
}

namespace {

// Reads what waits at a raw remote into bytes; false when the master has
// closed the connection.
bool ReadOn(NetSocket s, std::string& bytes)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            bytes.append(buf, size_t(n));
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

} // namespace

TEST_F(MasterPlant, AHostWhoseConnectionsFallSilentAfterAnAnswerHoldsThePlantOnlyWithItsFirst)
{
    // Peer engines of one address, one or four at once, each connecting
    // again as soon as it is closed: one that answers the first step it is
    // sent and then reads on in silence, one that answers once with a step
    // far ahead, one that does that again every 9 s, and one that answers
    // the newest step it reads in each of 7 passes (or for 8 s), a real
    // step each time, and then reads on in silence. The plant's steps over
    // 60 s against its steps alone: only the first connections of the
    // address are waited for (closed about 10 s after their last new
    // step), the later ones cost the plant nothing. Beside them the honest
    // ones stay: a display answering every step; from an address whose
    // silent peer was just closed, a peer engine working 120 ms on each
    // step from its first answer, and a display that answers the newest
    // step after 12 s and then every step, each of them working off its
    // host's charge, the plant at its pace to the end; so does a peer
    // engine working about 1.45 s on each step (the floor's pace), some
    // steps taking 1.6 s, which holds the plant to its pace. The link's
    // clock moves on 20 ms a pass (the scheduler's ticks at a step
    // interval of 20 ms). At step intervals of 2 s and 5 s (a plant slower than the
    // floor pace, 50 ms a pass, 150 s), the same: the later connections of
    // the silent or lumpy ones cost the plant nothing, and a peer engine
    // or display from an address whose silent peer was just closed, which
    // answers every step but for one pause of a few of them, stays and
    // works off the charge.
    AllowTestSeconds(2 * LongLinkTestSeconds);
    enum class Does {
        FirstThenSilent,
        FarAheadOnce,
        FarAheadEvery9s,
        StepsThenSilent,
        Prompt,
        PromptPeer,
        Works120ms,
        WorksAtFloor,
        AnswersAfter12s
    };
    const struct {
        const char* what;
        Does does;
        int atOnce;
        double least;      // the plant's steps over 60 s against alone, at least
        double most = 1.0; // ... at most
        int answers = 0;   // the steps a connection answers before it falls silent
        int intervalMs = 0; // the step interval (0: a step each pass)
        long long pauseAfterMs = -1; // an honest one's pause after its first answer (-1: none)
        long long pauseMs = 0;
    } cases[] = {
        {"answers the first step, then silent", Does::FirstThenSilent, 1, 0.75},
        {"four that answer the first step, then silent", Does::FirstThenSilent, 4, 0.75},
        {"answers once far ahead", Does::FarAheadOnce, 1, 0.75},
        {"four that answer once far ahead", Does::FarAheadOnce, 4, 0.75},
        {"far ahead every 9 s", Does::FarAheadEvery9s, 1, 0.75},
        {"four far ahead every 9 s", Does::FarAheadEvery9s, 4, 0.75},
        {"answers 7 steps, then silent", Does::StepsThenSilent, 1, 0.75, 1.0, 7},
        {"four that answer 7 steps, then silent", Does::StepsThenSilent, 4, 0.75, 1.0, 7},
        {"answers every step for 8 s, then silent", Does::StepsThenSilent, 1, 0.6, 1.0, 8000 / 20},
        {"display answering every step", Does::Prompt, 1, 0.95},
        // At its pace from its second answer.
        {"after a charge, peer engine working 120 ms on each step", Does::Works120ms, 1, 0.12, 0.2},
        // At about the floor's pace, one step in a few taking 1.6 s; run
        // 400 s (against the plant alone over 60 s), to work off the steps
        // made before its second answer.
        {"after a charge, peer engine working 1.4 to 1.6 s on each step", Does::WorksAtFloor, 1, 0.08, 0.11},
        {"after a charge, display answering after 12 s, then every step", Does::AnswersAfter12s, 1, 0.95},
        {"2 s: answers the first step, then silent", Does::FirstThenSilent, 1, 0, 1, 0, 2000},
        {"2 s: answers 7 steps, then silent", Does::StepsThenSilent, 1, 0, 1, 7, 2000},
        {"2 s: answers once far ahead", Does::FarAheadOnce, 1, 0, 1, 0, 2000},
        {"2 s: far ahead every 9 s", Does::FarAheadEvery9s, 1, 0, 1, 0, 2000},
        {"2 s: after a charge, peer engine pausing 5 s", Does::PromptPeer, 1, 0, 1, 0, 2000, 15000, 5000},
        {"2 s: after a charge, display pausing 7 s", Does::Prompt, 1, 0, 1, 0, 2000, 15000, 7000},
        {"5 s: answers the first step, then silent", Does::FirstThenSilent, 1, 0, 1, 0, 5000},
        {"5 s: answers 7 steps, then silent", Does::StepsThenSilent, 1, 0, 1, 7, 5000},
        {"5 s: answers once far ahead", Does::FarAheadOnce, 1, 0, 1, 0, 5000},
        {"5 s: far ahead every 9 s", Does::FarAheadEvery9s, 1, 0, 1, 0, 5000},
        {"5 s: after a charge, peer engine pausing 11 s", Does::PromptPeer, 1, 0, 1, 0, 5000, 20000, 11000},
        {"5 s: after a charge, display pausing 9 s", Does::Prompt, 1, 0, 1, 0, 5000, 10000, 9000},
    };
    constexpr long long RunMs = 60000;
    constexpr int PassMs = 20;
    const char* const from = "127.0.0.81";
    // The plant alone, as the rows start it. A peer engine is sent the 20
    // steps of history the plant keeps at each log-on.
    const std::string link = "MasterPort= 0\nHistOn= ON\nInitOn= OFF\nModlOn= OFF\n";
    Start(link, "", 20);
    h.Step(20);
    root->waitPeers = 1;
    int alone = root->N;
    for (const long long start = CountedSleeps::now; CountedSleeps::now - start < RunMs; CountedSleeps::Advance(PassMs))
        h.Step();
    alone = root->N - alone;
    h.Delete();
    ASSERT_GT(alone, RunMs / PassMs - 10) << "a step each pass";

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool prompt = c.does == Does::Prompt || c.does == Does::PromptPeer || c.does == Does::AnswersAfter12s;
        const bool working = c.does == Does::Works120ms || c.does == Does::WorksAtFloor;
        const bool honest = prompt || working;
        const bool charged = working || c.does == Does::AnswersAfter12s || c.pauseAfterMs >= 0;
        const long long runMs = c.intervalMs > 0 ? 150000 : c.does == Does::WorksAtFloor ? 400000 : RunMs;
        const int passMs = c.intervalMs > 0 ? 50 : PassMs;
        if (charged) {
            ASSERT_NO_FATAL_FAILURE(StartWithAChargeAt(from, link, 20));
        } else {
            Start(link, "", 20);
            h.Step(20);
            root->waitPeers = 1;
        }
        const size_t logFrom = h.Log().size();
        // The master's end of a remote's connection (null: none).
        const auto at = [this](long long serial) -> const TcipPeer* {
            for (int k = 0; k < Peers(); ++k)
                if (Peer(k)->Serial == serial)
                    return Peer(k);
            return nullptr;
        };
        struct Remote {
            NetSocket s = NoSocket;
            std::string unread;
            long long serial = 0;  // its connection at the master, once seen
            bool answered = false;
            long long lumpAt = 0;  // its last answer far ahead
            int answers = 0;
            long long busyUntil = 0;
            std::vector<std::pair<long long, int>> due; // answers of the working one: when, which step
            int worked = 0; // the steps the working one has taken on
            PromptRemote display;
        };
        // The time a peer engine at the floor's pace works on a step: 1.4
        // to 1.45 s, and 1.6 s now and then (a mean of 1.45 s).
        const long long floorWorkMs[] = {1400, 1450, 1420, 1600, 1400, 1440, 1410, 1450};
        int mostAhead = 0; // the plant's steps ahead of its last answer, from 10 s on
        std::vector<Remote> remotes(size_t(c.atOnce));
        int connections = 0;
        long long firstGone = -1; // when the first connections had all gone
        int firstLeft = c.atOnce;
        int stepsThen = 0;
        int stepsAtTail = -1; // the plant's steps at the last 20 s
        const int before = root->N;
        const long long start = CountedSleeps::now;
        long long stepDue = start; // at a step interval: when the next step is due
        while (CountedSleeps::now - start < runMs) {
            for (Remote& r : remotes)
                if (r.s == NoSocket) {
                    r = Remote{};
                    const bool display = c.does == Does::Prompt || c.does == Does::AnswersAfter12s;
                    r.s = RawConnect(Master()->ListeningPort(), from);
                    ASSERT_NE(r.s, NoSocket);
                    ASSERT_TRUE(RawSend(r.s, Frame("LGON", display ? " 256 -1" : " 1024 -1")));
                    r.display.s = r.s;
                    r.display.startMs = c.does == Does::AnswersAfter12s ? 12000 : 0;
                    r.display.readsWhileBusy = true;
                    r.display.pauseAfterMs = c.pauseAfterMs;
                    r.display.pauseMs = c.pauseMs;
                    ++connections;
                }
            // A step when it is due; a step held back is tried again in the
            // next pass, as the scheduler does.
            if (CountedSleeps::now >= stepDue) {
                const int was = root->N;
                h.Step();
                if (root->N != was)
                    stepDue = CountedSleeps::now + c.intervalMs;
            } else {
                h.MessagePass();
            }
            if (stepsAtTail < 0 && CountedSleeps::now - start >= runMs - 20000)
                stepsAtTail = root->N;
            // The connections of the master not taken by a remote yet are
            // the new ones, in the order the remotes connected.
            for (int k = 0; k < Peers(); ++k) {
                const long long serial = Peer(k)->Serial;
                const bool taken = std::any_of(remotes.begin(), remotes.end(),
                                               [serial](const Remote& r) { return r.serial == serial; });
                for (Remote& r : remotes)
                    if (!taken && r.serial == 0 && r.s != NoSocket) {
                        r.serial = serial;
                        break;
                    }
            }
            for (Remote& r : remotes) {
                const long long now = CountedSleeps::now;
                const TcipPeer* end = at(r.serial);
                if (prompt) {
                    r.display.AfterPass(end);
                    if (!r.display.gone && (end || r.serial == 0))
                        continue;
                } else {
                    std::string bytes;
                    const bool open = ReadOn(r.s, bytes);
                    bool sent = false;
                    for (const auto& f : TakeFrames(r.unread, bytes)) {
                        if (f.first != "TCIP")
                            continue;
                        if (c.does == Does::StepsThenSilent) {
                            r.due.assign(1, {now, std::atoi(f.second.c_str())}); // the newest, now
                        } else if (working) {
                            const long long work =
                                c.does == Does::Works120ms ? 120 : floorWorkMs[r.worked++ % std::size(floorWorkMs)];
                            r.busyUntil = std::max(r.busyUntil, now) + work;
                            r.due.emplace_back(r.busyUntil, std::atoi(f.second.c_str()));
                        } else if (!r.answered) {
                            r.answered = true;
                            r.lumpAt = now;
                            const std::string step = c.does == Does::FirstThenSilent ? f.second : " 99999999";
                            ASSERT_TRUE(RawSend(r.s, Frame("CalC", step)));
                        }
                    }
                    if (c.does == Does::FarAheadEvery9s && r.answered && now - r.lumpAt >= 9000) {
                        r.lumpAt = now;
                        ASSERT_TRUE(RawSend(r.s, Frame("CalC", " 99999999")));
                    }
                    for (; !r.due.empty() && r.due.front().first <= now; r.due.erase(r.due.begin())) {
                        if (c.does == Does::StepsThenSilent && r.answers++ >= c.answers)
                            continue;
                        ASSERT_TRUE(RawSend(r.s, Frame("CalC", " " + std::to_string(r.due.front().second))));
                        sent = true;
                    }
                    if (sent && end)
                        RawReadable(end->Sock, 2000); // the answer reaches the master before its next pass
                    if (end && end->AckStep > 0 && c.does == Does::WorksAtFloor &&
                        CountedSleeps::now - start >= 1000LL * MasterTcip::MaxHeldSeconds)
                        mostAhead = std::max(mostAhead, root->N - end->AckStep);
                    if (open && (end || r.serial == 0))
                        continue;
                }
                // Closed by the master: it connects again at once.
                NetClose(r.s);
                r.s = NoSocket;
                if (firstLeft > 0 && --firstLeft == 0) {
                    firstGone = now;
                    stepsThen = root->N;
                }
            }
            CountedSleeps::Advance(passMs);
        }
        for (Remote& r : remotes)
            NetClose(r.s);
        const int steps = root->N - before;
        // At a step interval the plant alone makes a step each interval.
        const double aloneSteps = c.intervalMs > 0 ? double(runMs) / c.intervalMs : alone;
        const double least = c.intervalMs > 0 ? (honest ? 1.0 : 0.0) : c.least;
        const std::string log = h.Log().substr(logFrom);
        SCOPED_TRACE("steps " + std::to_string(steps) + " alone " + std::to_string(alone) + ", " +
                     std::to_string(connections) + " connections");
        EXPECT_GE(steps, least * aloneSteps - 2);
        EXPECT_LE(steps, c.most * aloneSteps + 10);
        if (honest) {
            EXPECT_EQ(connections, 1);
            EXPECT_EQ(Count(log, "closed"), 0) << log;
            // Keeping pace over time, it has worked off its host's charge,
            // and the plant goes on at its pace: the peer's, one step in
            // 120 ms, or the plant's own.
            ASSERT_EQ(Peers(), 1);
            EXPECT_FALSE(Peer(0)->Carried);
            if (c.does == Does::WorksAtFloor) {
                // Not waited for before its second answer (under 3 s), the
                // plant gets no further ahead of it after that, and it has
                // caught up.
                EXPECT_LE(mostAhead, 3000 / PassMs);
                EXPECT_LE(root->N - Peer(0)->AckStep, 3);
            }
            const double pace = c.does == Does::Works120ms   ? 20000.0 / 120
                                : c.does == Does::WorksAtFloor ? 20000.0 / 1446.25
                                                               : aloneSteps * 20000.0 / double(runMs);
            EXPECT_GE(root->N - stepsAtTail, 0.9 * pace - (c.intervalMs > 0 ? 1 : 0)) << "in the last 20 s";
            EXPECT_LE(root->N - stepsAtTail, 1.1 * pace + 5) << "in the last 20 s";
            h.Delete();
            continue;
        }
        // The first connections are waited for until they are closed, about
        // 10 s after their last new step (at a step interval, once they
        // have held the steps 10 s); every later one is not. (At 5 s one
        // far ahead every 9 s is never 2 steps behind: it holds nothing,
        // and stays.)
        if (c.intervalMs > 0 && firstGone < 0) {
            EXPECT_GE(steps, aloneSteps - 2);
            h.Delete();
            continue;
        }
        ASSERT_GE(firstGone, 0);
        if (c.intervalMs == 0) {
            EXPECT_LE(firstGone - start, c.answers * PassMs + 1000LL * MasterTcip::MaxHeldSeconds + 1500);
            EXPECT_GE(connections, c.atOnce + 2);
        } else {
            EXPECT_GE(connections, c.atOnce + 1);
        }
        const long long after = start + runMs - firstGone;
        if (c.intervalMs == 0) {
            EXPECT_GE(root->N - stepsThen, 0.97 * alone * double(after) / double(RunMs))
                << "after the first connections, in " << after << " ms";
        } else {
            EXPECT_GE(root->N - stepsThen, after / c.intervalMs - 1)
                << "after the first connections, in " << after << " ms";
        }
        h.Delete();
    }
}

TEST_F(MasterPlant, AMasterPortOutsideItsRangeOrNoNumberIsRefusedAtTheStartAsWritten)
{
    // 0 would be a port the system picks, which no remote knows; the
    // others are no port, among them what is no whole number of an int.
    // Each is logged as an ERROR and shown, named as it was written, the
    // lines after it are read, and the master listens on nothing however
    // many steps it makes. A save writes the setting back as it was
    // written, not a port nobody wrote, and the saved text reads back the
    // same. The value is read as every keyword's is, on a line after the
    // keyword too; only where the next keyword follows has it none.
    MasterTcip::AnyPortForTests = false;
    const struct {
        const char* port;    // what follows "MasterPort= "
        const char* refused;
        const char* saved = nullptr; // the saved value (null: as written)
        bool crlf = false;           // the file's lines end in CR LF
    } cases[] = {
        {"0", "0 is outside 1..65535"},
        {"-1", "-1 is outside 1..65535"},
        {"65536", "65536 is outside 1..65535"},
        {"70000", "70000 is outside 1..65535"},
        {"1e10", "1e10 is no whole number of 1..65535"},
        {"5000.7", "5000.7 is no whole number of 1..65535"},
        {"99999999999", "99999999999 is no whole number of 1..65535"},
        {"-5e3", "-5e3 is no whole number of 1..65535"},
        {"abc", "abc is no whole number of 1..65535"},
        {"50x0", "50x0 is no whole number of 1..65535"},
        {"\"5000\"", "\"5000\" is no whole number of 1..65535"},
        {"", "has no value"}, // the next keyword follows on the next line
        {"\n-1", "-1 is outside 1..65535", "-1"},
        {"\t\n\t70000 ", "70000 is outside 1..65535", "70000"},
        {"\n\nabc", "abc is no whole number of 1..65535", "abc"},
        {"\n-1", "-1 is outside 1..65535", "-1", true},
        {"", "has no value", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + (c.crlf ? " (CR LF)" : ""));
        const std::string value = c.saved ? c.saved : c.port;
        std::string saved;
        for (int reading = 0; reading < 2; ++reading) {
            SCOPED_TRACE(reading == 0 ? "as written" : "as saved");
            const size_t logFrom = h.Log().size();
            if (reading == 0) {
                Start(std::string("MasterPort=") + (*c.port ? " " : "") + c.port + "\nModlOn= OFF\n", "", 0, c.crlf);
            } else {
                root = h.Start(saved);
            }
            ASSERT_NE(Master(), nullptr);
            h.Step(3);
            EXPECT_EQ(Master()->ListeningPort(), -1);
            const std::string text = std::string("MasterPort= ") + c.refused;
            const std::string log = h.Log().substr(logFrom);
            EXPECT_EQ(Count(log, "** ERROR MasterTcip link: " + text + ": the master listens on no port **"), 1)
                << log;
            EXPECT_EQ(Count(log, "MasterPort= 0 "), std::string(c.port) == "0" ? 1 : 0) << log;
            EXPECT_EQ(Count(log, "ILLEGAL"), 0) << log;
            EXPECT_TRUE(Has(Texts(), "ERROR " + text));
            EXPECT_FALSE(Has(Texts(), "bind ERROR"));
            EXPECT_EQ(Master()->ModlOn, 0) << "read on after it";
            std::ostringstream out;
            WriteCnfgFile(&out, Cnfg::SaveStateDump, root); // as File > Save writes it
            saved = out.str();
            EXPECT_NE(saved.find(std::string("MasterPort=  ") + value + "\n"), std::string::npos) << saved;
            h.Delete();
        }
    }
    MasterTcip::AnyPortForTests = true;
    // A port on the next line, after blanks, a tab, a vertical tab or a
    // form feed, or in a file of CR LF lines, is listened on (0 here: one
    // the system picks).
    for (const bool crlf : {false, true})
        for (const char* written : {"\n0", " \n 0", "\t\n\t0\t", " \v0", "\n\f0"}) {
            SCOPED_TRACE(std::string(written) + (crlf ? " (CR LF)" : ""));
            const size_t logFrom = h.Log().size();
            Start(std::string("MasterPort=") + written + "\nModlOn= OFF\n", "", 0, crlf);
            ASSERT_NE(Master(), nullptr);
            h.Step(2);
            EXPECT_GT(Master()->ListeningPort(), 0);
            EXPECT_EQ(Master()->ModlOn, 0);
            const std::string log = h.Log().substr(logFrom);
            EXPECT_EQ(Count(log, "ERROR"), 0) << log;
            EXPECT_EQ(Count(log, "ILLEGAL"), 0) << log;
            h.Delete();
        }
}

TEST_F(MasterPlant, ABroadcastWaitingForManyDisplaysTakesItsRoomOnce)
{
    // Displays that stop reading keep the states of the steps they have
    // not taken, each as one frame shared by all of them: the room for all
    // connections together is charged once for it, so each display has the
    // whole room, however many of them wait, and none loses a state.
    AllowTestSeconds(LongLinkTestSeconds);
    Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n");
    h.Step();
    constexpr int Displays = 200;
    for (int i = 0; i < Displays; ++i) // ten hosts
        SmallBuffers(LogOn(" 256 -1", ("127.0.0." + std::to_string(2 + i % 10)).c_str()), 4096);
    for (int i = 0; i < 20 && Peers() < Displays; ++i)
        h.Step();
    ASSERT_EQ(Peers(), Displays);
    // Some hundred kilobytes of states wait for each display: far more
    // than the room for all of them counted once per display.
    Master()->QueueTotalMost = 512 * 1024;
    h.Step(300);
    ASSERT_EQ(Peers(), Displays) << "none lost six states in a row";
    long long most = 0;
    long long sum = 0;
    for (int k = 0; k < Peers(); ++k) {
        most = std::max(most, Peer(k)->QueuedBytes);
        sum += Peer(k)->QueuedBytes;
    }
    EXPECT_GT(most, 0) << "the states wait beyond the sockets' buffers";
    EXPECT_GT(sum, 10 * Master()->QueueTotalMost);
    EXPECT_FALSE(Has(Texts(), "Sent message lost ERROR no"));
    EXPECT_EQ(Master()->QueuedTotal(), most) << "each state once";
}

namespace {

// A data application of manipulated variables whose limits carry more
// digits than the link's ordinary text (123.45678 and -0.12345679, 123.46
// and -0.12346 with 5 digits), and of spare variables whose descriptions
// make a message up to the byte.
std::string LongLimits(int mvrs, int spares)
{
    std::string text = "DmmyAppl: mon\nNhist= 20\nNpred= 0\n";
    for (int i = 0; i < mvrs; ++i)
        text += "Mvr: M" + std::to_string(i) + "\nMode= TRACKING\nMaxChg= -1\nHighOn= 123.45678\nLowOn= -0.12345679\n";
    for (int i = 0; i < spares; ++i)
        text += "Dvr: P" + std::to_string(i) + "\nMode= TRACKING\n";
    return text;
}

} // namespace

// A display that loaded a system on the link's ordinary text still loads
// it now that settings go whole: an INIT that would reach the message limit
// with them whole goes with 5 digits for every real, as it always did, and
// says so in the log; one a byte shorter goes whole.
TEST_F(MasterPlant, AnInitTooLongWithItsSettingsWholeGoesWithFiveDigits)
{
    constexpr int Spares = 60;
    constexpr int Pad = 100; // characters of description per spare at most
    ASSERT_NE(Start("MasterPort= 0\nHistOn= OFF\nModlOn= OFF\n", LongLimits(3200, Spares)), nullptr);
    h.Step();
    const NetSocket first = LogOn("");
    h.Step();
    ASSERT_EQ(Peers(), 1);
    const int mayWrite = Peer(0)->MayWrite();
    const auto wholeSize = [&] {
        CurSystemScope current(root);
        std::ostringstream out;
        out << ' ' << mayWrite << ' ';
        TcipPutInit(out, mayWrite != 0);
        return (long long)out.str().size() + TcipHeaderSize;
    };
    // The spares' descriptions bring the message with its settings whole
    // to a byte under the limit.
    const long long pad = TcipMessageLimit - 1 - wholeSize();
    ASSERT_GE(pad, 0);
    ASSERT_LT(pad, Spares * Pad);
    for (int i = 0; i < Spares; ++i) {
        const long long n = std::min<long long>(Pad, pad - std::min<long long>(pad, (long long)i * Pad));
        CurSystemScope current(root);
        const std::string line = "Text1= \"" + std::string(size_t(n), 'x') + "\"";
        ASSERT_EQ(MmbrUpdt(line.c_str(), root->FindXvr(("P" + std::to_string(i)).c_str()), MmbrFlag::Apply), 0);
    }
    ASSERT_EQ(wholeSize(), TcipMessageLimit - 1);

    Appl* view = h.Start("System: view\nChngLogOn= OFF\n", 1);
    ASSERT_NE(view, nullptr);
    const struct {
        int longer; // characters added to a description
        bool whole;
        float high, low; // the limits the display then holds
    } cases[] = {{0, true, 123.45678f, -0.12345679f}, {1, false, 123.46f, -0.12346f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.longer);
        if (c.longer) {
            CurSystemScope current(root);
            const size_t length = size_t(std::min<long long>(Pad, pad) + c.longer);
            const std::string line = "Text1= \"" + std::string(length, 'x') + "\"";
            ASSERT_EQ(MmbrUpdt(line.c_str(), root->FindXvr("P0"), MmbrFlag::Apply), 0);
            ASSERT_EQ(wholeSize(), TcipMessageLimit - 1 + c.longer);
        }
        const NetSocket s = c.longer ? LogOn("") : first;
        h.Step();
        ASSERT_TRUE(RawSend(s, Frame("LGON", " 256 -1")));
        std::string unread, init;
        for (int i = 0; i < 40 && init.empty(); ++i) {
            h.Step();
            for (const auto& f : TakeFrames(unread, RawReadAll(s, 1 << 20, 20)))
                if (f.first == "INIT")
                    init = f.second;
        }
        ASSERT_FALSE(init.empty());
        EXPECT_LT((long long)init.size() + 1 + TcipHeaderSize, TcipMessageLimit);
        EXPECT_EQ(init.find(" 123.45678 1 -0.12345679 1 ") != std::string::npos, c.whole);
        EXPECT_EQ(init.find(" 123.46 1 -0.12346 1 ") != std::string::npos, !c.whole);
        EXPECT_EQ(Count(h.Log(), "INIT message too long with settings whole"), c.whole ? 0 : 1) << h.Log();
        {
            CurSystemScope current(view);
            std::istringstream in(init.substr(3));
            TcipLoadInit(in);
        }
        for (const char* name : {"M0", "M3199"}) {
            auto* m = dynamic_cast<Mvr*>(view->FindXvr(name));
            ASSERT_NE(m, nullptr) << name;
            EXPECT_EQ(float(m->High.Now().value), c.high) << name;
            EXPECT_EQ(float(m->Low.Now().value), c.low) << name;
        }
        // The master keeps its own.
        auto* own = dynamic_cast<Mvr*>(root->FindXvr("M0"));
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(float(own->High.Now().value), 123.45678f);
    }
    EXPECT_EQ(Count(h.Log(), "OVERFLOW"), 0);
}

// The same for the state at each step: a "CALC" too long with the settings
// whole goes with 5 digits, and the log says so once, not at every step.
TEST_F(MasterPlant, ACalcTooLongWithItsSettingsWholeGoesWithFiveDigitsLoggedOnce)
{
    ASSERT_NE(Start("MasterPort= 0\nHistOn= OFF\nInitOn= OFF\nModlOn= OFF\n", LongLimits(4200, 0)), nullptr);
    {
        CurSystemScope current(root);
        std::ostringstream whole;
        TcipPutCalc(whole);
        ASSERT_GE((long long)whole.str().size() + TcipHeaderSize, TcipMessageLimit);
    }
    h.Step();
    const NetSocket s = LogOn(" 256 -1");
    std::string unread;
    int calcs = 0;
    for (int i = 0; i < 40 && calcs < 4; ++i) {
        h.Step();
        for (const auto& f : TakeFrames(unread, RawReadAll(s, 1 << 20, 20))) {
            if (f.first != "CALC")
                continue;
            ++calcs;
            EXPECT_LT((long long)f.second.size() + 1 + TcipHeaderSize, TcipMessageLimit);
            EXPECT_NE(f.second.find(" 123.46 1 -0.12346 1 "), std::string::npos);
            EXPECT_EQ(f.second.find("123.45678"), std::string::npos);
        }
    }
    EXPECT_GE(calcs, 4);
    EXPECT_EQ(Count(h.Log(), "CALC message too long with settings whole"), 1) << h.Log();
    EXPECT_EQ(Count(h.Log(), "OVERFLOW"), 0);
}
