// Loopback helpers of the link tests: connected socket pairs on port 0, a
// raw peer that speaks the framing by hand, and frames built independently
// of the link's own writer.
#pragma once

#include "netsocket.h"

#include <string>
#include <vector>

class TcipSocket;

// A connected TCP pair over 127.0.0.1: one end for a link object, the other
// held raw by the test (blocking, used with time-outs). Both are closed at
// the end unless taken.
struct LoopbackPair {
    LoopbackPair();
    ~LoopbackPair();
    LoopbackPair(const LoopbackPair&) = delete;
    LoopbackPair& operator=(const LoopbackPair&) = delete;
    // Hands the link end over (the link object closes it from then on).
    NetSocket TakeLink();
    NetSocket link = NoSocket;
    NetSocket raw = NoSocket;
};

// A listening socket on a free port of 127.0.0.1 (port 0), blocking.
struct RawListener {
    // listening false: bound but not listening, so that connections are
    // refused until Listen(). Port 0: any free port; a port that cannot be
    // bound leaves port 0.
    explicit RawListener(bool listening = true, int at = 0);
    // Listening on a free port below the system's range of ports for
    // outgoing connections (see TakePortBelowOutgoingRange; port 0: none
    // was free).
    static RawListener* BelowOutgoingRange();
    ~RawListener();
    void Listen();
    // Accepts one connection within the time-out; NoSocket when none came.
    NetSocket Accept(int timeoutMs = 2000);
    NetSocket sock = NoSocket;
    int port = 0;
};

// One message as the wire carries it: the header written here by hand
// (magic, total right-aligned in 7, kind) and the payload with its NUL.
std::string Frame(const std::string& kind, const std::string& payload);

// Sends all bytes (blocking); false on failure.
bool RawSend(NetSocket s, const std::string& bytes);
// Reads one framed message within the time-out: the kind followed by the
// payload without its NUL; empty when none came whole.
std::string RawReadMessage(NetSocket s, int timeoutMs = 2000);
// Reads whatever arrives within the time-out, up to max bytes.
std::string RawReadAll(NetSocket s, size_t max, int timeoutMs = 200);
// Whether a byte (or a connection) is waiting, within the time-out.
bool RawReadable(NetSocket s, int timeoutMs);
// Sets the kernel buffer sizes of a socket (small buffers fill quickly).
void SmallBuffers(NetSocket s, int bytes);

// Calls the socket's Receive until it reports more than "nothing yet", 50
// times at most; its last result.
int ReceiveSome(TcipSocket& s);
// Sends one framed message from the raw end and lets the socket read it:
// the result of ReceiveSome, or -99 when nothing reached the socket.
int Deliver(TcipSocket& s, NetSocket raw, const std::string& kind, const std::string& payload);

// While it lives, the link's pauses are counted instead of made, and the
// link's clock stands still but for them: each pause moves it on by its
// length (Advance moves it on by hand, for a time-out).
struct CountedSleeps {
    CountedSleeps();
    ~CountedSleeps();
    CountedSleeps(const CountedSleeps&) = delete;
    CountedSleeps& operator=(const CountedSleeps&) = delete;
    static int count;
    // The length of each pause asked for, in milliseconds.
    static std::vector<int> lengths;
    // How many pauses of this length were asked for; all of them together.
    static int Of(int milliseconds);
    static int Total();
    static void Advance(int milliseconds) { now += milliseconds; }
    static long long now; // the link's clock, in milliseconds
};

// A blocking client connected to 127.0.0.1 at the port, from the given
// address of the loopback network (a host of its own) when there is one;
// NoSocket when the connection is refused.
NetSocket RawConnect(int port, const char* from = nullptr);
// A non-blocking client whose connection to 127.0.0.1 at the port is under
// way (it completes as soon as the listener's queue has room).
NetSocket NonBlockingConnect(int port);

// The last of a list of texts, or "" when it is empty.
std::string Last(const std::vector<std::string>& texts);

// The bundled example `name` (a path below examples/) made a master on a
// port of the system's choosing: "MasterTcip: link" with "MasterPort= 0"
// put before the line `before`; empty when the example has no such line.
std::string ExampleAsMaster(const std::string& name, const std::string& before);
