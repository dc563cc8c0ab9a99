// The framing of the link over loopback: the header byte for byte, messages
// arriving in pieces, the pending tail and lost messages, refused headers
// and lengths, the peer's close, refused over-long messages, the send
// retries and the error texts.
#include "engineharness.h"
#include "mastertcip.h"
#include "tciplink.h"
#include "tciptestkit.h"
#include "tcipsocket.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

// A link object of the system on the link end of a loopback pair (in the
// root's "Xmsgs", so that it posts to the system's box).
template <class T>
T& Adopt(BareSystem& sys, LoopbackPair& pair)
{
    auto* t = new T;
    // The object joins "Xmsgs" before it gets its socket, so whatever it posts from Attach on
    // finds the system's box.
    sys.root->xmsgs->Append(t);
    t->Attach(pair.TakeLink());
    return *t;
}

// A master-side connection of a remote display with write permission.
TcipPeer& DisplayConnection(BareSystem& sys, LoopbackPair& pair)
{
    TcipPeer& peer = Adopt<TcipPeer>(sys, pair);
    // The role decides how the connection treats what arrives, so it is set before any bytes are
    // read.
    peer.kind |= TcipRole::MasterDisplay;
    peer.SetMayWrite(1);
    return peer;
}

// Sends the payload written into the shared buffer through the socket.
int SendPayload(TcipSocket& s, const char* kind, const std::string& payload)
{
    std::ostream& out = TcipBeginMsg();
    // The NUL belongs to the message and is counted in its length: 18 header bytes, the text and
    // this one byte, so an empty payload makes a message of 19.
    out << payload << '\0';
    return TcipSendMsg(&s, kind);
}

} // namespace

TEST(TcipFraming, TheHeaderIsTheMagicTheTotalInSevenAndTheKind)
{
    // The totals come from 18 + payload + 1: 100 characters give 119 and an empty payload gives
    // 19, each right-aligned in seven columns.
    const struct {
        const char* kind;
        std::string payload;
        const char* header;
    } cases[] = {
        {"CALC", std::string(100, 'x'), "37519     119 CALC"},
        {"SYNC", "", "37519      19 SYNC"},
    };
    BareSystem sys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        LoopbackPair pair;
        TcipSocket& s = Adopt<TcipSocket>(sys, pair);
        ASSERT_EQ(SendPayload(s, c.kind, c.payload), 1);
        const std::string wire = RawReadAll(pair.raw, c.payload.size() + 19, 2000);
        ASSERT_EQ(wire.size(), c.payload.size() + 19);
        EXPECT_EQ(wire.substr(0, 18), c.header);
        EXPECT_EQ(wire.substr(18), c.payload + std::string(1, '\0'));
        // Nothing may stay behind in the send state after a message that went out whole; a
        // leftover here would hold up the next one.
        EXPECT_EQ(s.SendLen, 0);
        EXPECT_FALSE(s.PendingTail);
    }
}

TEST(TcipFraming, AMessageInPiecesIsHandledOnceItIsWhole)
{
    BareSystem sys;
    // The step is set before the connection is made, since the checks below expect AckStep to
    // stand at 49 until the answer for step 50 is handled.
    sys.SetN(50);
    LoopbackPair pair;
    TcipPeer& peer = DisplayConnection(sys, pair);
    const std::string wire = Frame("CalC", " 50");
    // 18 header bytes, the three characters of " 50" and the NUL make 22.
    ASSERT_EQ(wire.size(), 22u);

    // Header in 10 and 8 bytes, the payload over three more calls.
    const std::vector<std::pair<std::string, int>> pieces = {
        {wire.substr(0, 10), 0}, {wire.substr(10, 8), 0}, {wire.substr(18, 1), 1},
        {wire.substr(19, 2), 1}, {wire.substr(21, 1), 1},
    };
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(RawSend(pair.raw, pieces[i].first));
        // Waiting until the piece has arrived keeps Receive from finding an empty socket, which
        // would make its result a matter of timing.
        ASSERT_TRUE(RawReadable(peer.Sock, 1000));
        // The piece that completes the header still gives 0. From the first payload byte on the
        // result is 1, even while the message is incomplete, so 1 does not mean handled; the
        // change of AckStep shows that.
        EXPECT_EQ(peer.Receive(), pieces[i].second);
        EXPECT_EQ(peer.AckStep, i + 1 < pieces.size() ? 49 : 50);
    }
    // A count of 0 means the next byte read starts a new header.
    EXPECT_EQ(peer.RecvGot, 0);
    EXPECT_EQ(peer.Receive(), TcipRecv::Nothing);
    EXPECT_EQ(Last(sys.Messages()), "Reading message CalC 22 of 22");
}

TEST(TcipFraming, AnUnsentTailGoesFirstAndLaterMessagesAreLostAndCounted)
{
    ScratchDir scratch;
    BareSystem sys;
    sys.root->waitPeers = 0; // few retries
    CountedSleeps pauses;
    LoopbackPair pair;
    // The buffers are made small while the pair still holds the socket, because Adopt hands it
    // over to the link object.
    SmallBuffers(pair.link, 4096);
    TcipSocket& s = Adopt<TcipSocket>(sys, pair);

    const std::string first(200000, 'a');
    // A result of 1 means the message was accepted, not that it is all on the wire: the part the
    // socket did not take is kept as the pending tail.
    ASSERT_EQ(SendPayload(s, "MODL", first), 1);
    ASSERT_TRUE(s.PendingTail) << "the socket takes only part of it";
    const int tail = s.SendLen;
    EXPECT_GT(tail, 0);
    EXPECT_EQ(s.SendPos, 0);

    for (int lost = 1; lost <= 6; ++lost) {
        SCOPED_TRACE(lost);
        // Nobody reads the other end, so the tail cannot move and the new message is dropped whole
        // instead of being queued. Sending part of it would put foreign bytes in the middle of the
        // first message.
        EXPECT_EQ(SendPayload(s, "UPDT", " lost"), 0);
        EXPECT_EQ(s.LostCount, lost);
        EXPECT_EQ(Last(sys.Messages()), "Sent message lost ERROR no " + std::to_string(lost));
        EXPECT_NE(scratch.LogText().find("Send message lost ERROR no: " + std::to_string(lost) + "\n"),
                  std::string::npos);
    }

    // The reader catches up; flush calls push the tail out.
    std::string wire;
    // A Send without a message pushes out the tail alone. The loop has a limit so that a tail that
    // never drains fails the check below instead of hanging the test.
    for (int i = 0; i < 1000 && s.PendingTail; ++i) {
        wire += RawReadAll(pair.raw, 1 << 20, 5);
        s.Send(nullptr, nullptr, 0);
    }
    EXPECT_FALSE(s.PendingTail);
    EXPECT_EQ(SendPayload(s, "SYNC", ""), 1);
    EXPECT_EQ(s.LostCount, 0);
    // 200000 characters with their 19 bytes, then the empty "SYNC" of 19, make 200038: none of the
    // six lost "UPDT" messages may add to it.
    const size_t expected = first.size() + 19 + 19;
    wire += RawReadAll(pair.raw, expected - wire.size(), 2000);
    ASSERT_EQ(wire.size(), expected);
    EXPECT_EQ(wire.substr(0, 18), "37519  200019 MODL");
    EXPECT_EQ(wire.substr(18, first.size()), first);
    EXPECT_EQ(wire.substr(first.size() + 19), Frame("SYNC", ""));
}

TEST(TcipFraming, RetriesPauseAMillisecondFiveTimesOrTwentyFiveWhileWaitingForPeers)
{
    for (int waits : {0, 1}) {
        SCOPED_TRACE(waits);
        BareSystem sys;
        sys.root->waitPeers = waits;
        LoopbackPair pair;
        SmallBuffers(pair.link, 4096);
        // Both ends are made small, since bytes waiting in the reader's buffer would also make
        // room for the flush.
        SmallBuffers(pair.raw, 4096);
        TcipSocket& s = Adopt<TcipSocket>(sys, pair);
        CountedSleeps pauses;
        SendPayload(s, "MODL", std::string(200000, 'b'));
        ASSERT_TRUE(s.PendingTail);
        // The socket is full: every try of the flush would block. A pass
        // of its own has the pauses of a message.
        CountedSleeps::count = 0;
        s.BeginPass();
        s.Send(nullptr, nullptr, 0);
        EXPECT_EQ(CountedSleeps::count, waits ? 25 : 5);
        EXPECT_TRUE(s.PendingTail);
        const std::vector<std::string> texts = sys.Messages();
        // The box is read after both the message and the flush, and still holds this line once.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Send failed, retries left:  0"), 1);
    }
}

TEST(TcipFraming, AHeaderThatIsNoMessageClosesTheLink)
{
    // The wires without a payload are refused on their header alone. The text without a number is
    // exactly 18 characters long, so it is read as a complete header. A total of 10 is less than
    // the header itself, and 250000 is the first total over the limit.
    const struct {
        const char* name;
        std::string wire;
        const char* log;
    } cases[] = {
        {"wrong magic", "37518      19 SYNC" + std::string(1, '\0'), "Wrong start on message. Connection shut down!"},
        {"no number", "hello there, peer!", "Wrong start on message. Connection shut down!"},
        {"shorter than a header", "37519      10 SYNC", "Wrong start on message. Connection shut down!"},
        {"longer than any message", "37519  250000 CALC",
         "*** TCP/IP recv message OVERFLOW *** Message size = 250000 MAX size = 250000"},
        {"far longer", "37519 9999999 CALC",
         "*** TCP/IP recv message OVERFLOW *** Message size = 9999999 MAX size = 250000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        BareSystem sys;
        LoopbackPair pair;
        TcipPeer& peer = DisplayConnection(sys, pair);
        ASSERT_TRUE(RawSend(pair.raw, c.wire));
        EXPECT_EQ(ReceiveSome(peer), TcipRecv::Closed);
        EXPECT_NE(h.Log().find(c.log), std::string::npos) << h.Log();
        EXPECT_FALSE(peer.RecvBuf) << "nothing allocated for it";
    }
}

TEST(TcipFraming, APeerThatClosesGivesClosed)
{
    BareSystem sys;
    // The close comes once before any byte and once after 10 of the 18 header bytes.
    for (int sentFirst : {0, 10}) {
        SCOPED_TRACE(sentFirst);
        LoopbackPair pair;
        TcipPeer& peer = DisplayConnection(sys, pair);
        const std::string wire = Frame("CalC", " 41");
        RawSend(pair.raw, wire.substr(0, size_t(sentFirst)));
        NetClose(pair.raw);
        // The pair must not keep the number of a closed descriptor, which the system may give to
        // another socket.
        pair.raw = NoSocket;
        EXPECT_EQ(ReceiveSome(peer), TcipRecv::Closed);
    }

    // A connection reset in the middle of a payload closes too (it is no
    // socket that is merely empty).
    LoopbackPair pair;
    TcipPeer& peer = DisplayConnection(sys, pair);
    // 20 of the 22 bytes: the whole header and two of the four payload bytes.
    RawSend(pair.raw, Frame("CalC", " 41").substr(0, 20));
    for (int i = 0; i < 50 && peer.RecvGot < 20; ++i)
        peer.Receive();
    ASSERT_EQ(peer.RecvGot, 20);
    // Lingering switched on with a time of zero makes the close send a reset instead of an orderly
    // end, so the reader gets an error and not a read of 0 bytes.
    const linger reset{1, 0};
    setsockopt(pair.raw, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    NetClose(pair.raw);
    pair.raw = NoSocket;
    ASSERT_TRUE(RawReadable(peer.Sock, 2000));
    EXPECT_EQ(peer.Receive(), TcipRecv::Closed);
}

TEST(TcipFraming, AMessageTooLongForTheBufferIsRefusedWhole)
{
    // The largest total is 249999; the shared buffer's payload area holds
    // 250000 characters, more than any message may carry.
    const struct {
        int payload; // characters before the NUL
        bool sent;
        int total; // as reported; text past the buffer is counted too
    } cases[] = {{249980, true, 249999}, {249981, false, 250000}, {260000, false, 260018}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload);
        EngineHarness h;
        BareSystem sys;
        LoopbackPair pair;
        TcipSocket& s = Adopt<TcipSocket>(sys, pair);
        // The message is built here and not by SendPayload because its length is checked between
        // writing and sending.
        std::ostream& out = TcipBeginMsg();
        out << std::string(size_t(c.payload), 'y') << '\0';
        // 249980 characters and the NUL give 249981, and with the header 249999. For 260000
        // characters the expected length is 260000, without the NUL, so the reported total is
        // 260018 and not 260019.
        EXPECT_EQ(TcipMsgLength(), c.total - 18);
        EXPECT_EQ(TcipSendMsg(&s, "MODL"), c.sent ? 1 : 0);
        // A refused message must leave nothing on the wire, not even its header, so a short wait
        // is enough there.
        const std::string wire = RawReadAll(pair.raw, size_t(c.total), c.sent ? 2000 : 50);
        EXPECT_EQ(wire.size(), c.sent ? size_t(c.payload) + 19 : 0u);
        const bool reported = h.Log().find("*** TCP/IP send message OVERFLOW *** Message size = " +
                                           std::to_string(c.total) + " MAX size = 250000") !=
                              std::string::npos;
        EXPECT_EQ(reported, !c.sent) << h.Log();
        if (!c.sent) {
            // The box gets the text without the sizes; those are looked for in the log above.
            EXPECT_EQ(Last(sys.Messages()), "*** TCP/IP send message OVERFLOW *** ");
        }
    }
}

TEST(TcipFraming, SocketErrorsAreExplainedByTheirClass)
{
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {EADDRNOTAVAIL, "Failed to open Unavailable host/address 10.1.2.3"},
        {EHOSTUNREACH, "Failed to open Unavailable host/address 10.1.2.3"},
        {ENETDOWN, "Failed to open Network down."},
        {ENETUNREACH, "Failed to open Network down."},
        {ETIMEDOUT, "Failed to open Connection timed out."},
        {ECONNREFUSED, "Failed to open Unavailable port  5000"},
        {EPIPE, "Failed to open Error  32"},
    };
    BareSystem sys;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        NetSetLastError(c.error);
        // TcipErrorText continues the line begun here, so the text checked is both parts joined.
        // The error is set before this post and must still be there after it.
        PostMsg(1, sys.root, "Failed to open ");
        TcipErrorText("10.1.2.3", 5000);
        EXPECT_EQ(Last(sys.Messages()), c.text);
    }
}

TEST(TcipFraming, TraceTextsNeverShowPasswords)
{
    // Configuration data is replaced as a whole, and the size shown is the length passed in, not
    // one measured from the text.
    EXPECT_EQ(TcipTraceText("INIT", " 1 System: plant \"secret\" 5", 26), "<configuration data, 26 bytes>");
    const std::string line = " /.RootPwd= secret";
    // The member's name stays readable and its value is masked. The length passed includes the
    // NUL, which does not appear in the result.
    EXPECT_EQ(TcipTraceText("UPDT", line.c_str(), int(line.size()) + 1), " /.RootPwd= ****");
    const std::string plain = " /Appls/a.Text1= \"hello\"";
    EXPECT_EQ(TcipTraceText("UPDT", plain.c_str(), int(plain.size()) + 1), plain);
}
