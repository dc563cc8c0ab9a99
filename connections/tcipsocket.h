// The socket base of the TCP/IP link objects (MasterTcip, its TcipPeer
// connections, RemoteTcip) and the framing every link message uses: an
// 18-character header ("37519", a blank, the total length right-aligned in
// 7 characters, a blank, the four-letter kind) followed by the payload, text
// ended by one NUL that counts in the length.
//
// Sockets are non-blocking and polled from the step. Send hands a message
// to the socket in chunks with a few short retries and keeps what the socket
// did not take as a pending tail, pushed out first by the next Send; a
// message that finds a tail still pending is lost and counted. Receive reads
// at most one message, in pieces across as many calls as the network needs,
// and hands a complete one to the receiver's action for its kind
// (Dispatch): each side of the link has a table of handlers keyed by kind
// (tcipreceive.cpp), and a handler reads the payload in place, through a
// read-only stream over the receive buffer.
#pragma once

#include "netsocket.h"
#include "tciplink.h"

#include <deque>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

// Roles of a link socket: sub-kind bits of its kind word. A master-side
// connection takes its role from the log-on (a remote display logs on with
// 256, a peer engine with 1024: the same bits); a RemoteTcip carries its
// own.
namespace TcipRole {
constexpr KindWord MasterDisplay = 0x100; // master side of a remote display
constexpr KindWord RemoteDisplay = 0x200; // a RemoteTcip acting as a remote display
constexpr KindWord MasterEngine = 0x400;  // master side of a peer engine
constexpr KindWord RemoteEngine = 0x800;  // a RemoteTcip acting as a peer engine
constexpr KindWord Mask = 0xf00;
} // namespace TcipRole

// Identity byte of every link object.
constexpr KindWord TcipIdentity = 6;
// The magic number at the start of every header.
constexpr int TcipMagic = 37519;

// Results of TcipSocket::Receive.
namespace TcipRecv {
constexpr int Closed = -1;  // the connection is closed or failed
constexpr int Nothing = 0;  // nothing complete yet
constexpr int Bytes = 1;    // bytes of a message arrived
constexpr int StepDone = 25; // a message that ends this step's reading was handled
} // namespace TcipRecv

// The sides of the link, each with its own handlers: a master-side
// connection (TcipPeer), a remote display and a peer engine (a RemoteTcip
// by its role). A socket without a side handles nothing.
enum class TcipSide { None, Master, Display, Engine };

// A read-only stream over characters that stay where they are (the payload
// in the receive buffer): nothing is copied. It can tell and set its
// position (tellg, seekg) within the characters.
class TcipViewStream : public std::istream {
public:
    TcipViewStream(const char* data, std::size_t size);

private:
    class ViewBuf : public std::streambuf {
    public:
        ViewBuf(const char* data, std::size_t size);

    protected:
        pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
        pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    };
    ViewBuf buf_;
};

class TcipSocket;

// A complete message as its handler gets it: the kind, the whole frame
// (header and payload, len bytes, with a NUL after them; a handler may
// write a new header into its first 18 bytes to pass the payload on) and
// the payload's text as a stream over the frame.
struct TcipInMessage {
    char kind[5];
    char* frame;
    int len;
    char* payload;
    int payloadLen;
    std::istream& in;
};

// The receiver's action for one kind on one side: returns TcipRecv::Bytes,
// or TcipRecv::StepDone for a message that ends the reading of a step. The
// socket may be closed by the time it returns.
using TcipHandlerFn = int (*)(TcipSocket& socket, TcipInMessage& message);
struct TcipHandler {
    const char* kind;   // four letters
    KindWord roles;     // role bits of which the socket needs one (0: any, also none)
    TcipHandlerFn run;
};
// The handler of a kind on a side; null when the side does not take the
// kind at all.
const TcipHandler* TcipFindHandler(TcipSide side, const char* kind);
// Every kind a side takes, in the order of its table.
std::vector<std::string> TcipSideKinds(TcipSide side);

// The link's share of one call of the scheduler (a pass), so that no peer
// can make the call block: the send retries of all sockets together pause
// at most PassPauses milliseconds in a pass (PassPausesWaiting while the
// system waits for lagging peers), and a master reads its connections
// within a budget (TcipReadAllowance). The system root begins a pass on
// every call (TcipLink::BeginPass). Outside the calls (an operator's change
// sent to the displays) the pauses are refilled once a pass length has gone
// by.
namespace TcipPass {
constexpr int PassPauses = 5;
constexpr int PassPausesWaiting = 25;
constexpr int LengthMs = 50;
} // namespace TcipPass
// Begins a pass (the pauses refilled for a system that waits for peers or
// not); when it began (NetClockMs) and which pass it is.
void TcipBeginPass(bool waitsForPeers);
long long TcipPassStartMs();
long long TcipPassNumber();
// Whether a send retry may pause now; the pause is counted.
bool TcipTakePause();

// What a master lets its connections read in one pass: receive calls and a
// deadline (NetClockMs), shared by all of them.
struct TcipReadAllowance {
    int calls = 0;
    long long untilMs = 0;
};

class TcipSocket : public TcipLink {
public:
    TcipSocket();
    ~TcipSocket() override;

    // Frames and sends one message (see TcipLink::Send). Returns 1 when the
    // message was handed to the socket (also when part of it is pending),
    // else 0.
    int Send(const char* kind, char* buffer, int len) override;
    // Hands the bytes from SendPos to SendLen of the current message to the
    // socket.
    void SendRaw();
    // Reads at most one message and handles it; TcipRecv results.
    int Receive();
    // Reads messages while each call gives a positive result, within a
    // budget of 25 from which every result is taken (so after a message
    // that ends the step at most one more call is made), and within the
    // allowance when one is given (each receive call that gets bytes takes
    // one of its calls); returns the last result (nothing when the
    // allowance was spent before the first call). ReadCut tells whether
    // the allowance stopped the reading, ReadCalls how many receive calls
    // it made.
    int ReadMessages(TcipReadAllowance* allowance = nullptr);
    // Closes the socket, drops every buffer and sets every field back to
    // its start; safe on a closed socket.
    void Close();
    // Takes over a connected socket (made non-blocking here).
    void Attach(NetSocket s);

    // The socket's role (TcipRole bits of the kind word).
    KindWord Role() const { return kind & TcipRole::Mask; }
    // The side whose handlers take the socket's messages: a remote display
    // or peer engine by its role; TcipPeer is the master side.
    virtual TcipSide Side() const;
    // Whether the socket takes a message of this length (header included)
    // now: "" when it does, else why not, with the kind of refusal in kind;
    // the connection is then closed (both are kept in Refusal and
    // RefusalKind). Messages of TcipMessageLimit bytes or more are refused
    // before this is asked.
    virtual std::string RefuseLength(int length, const char*& kind) const;
    // Whether the owner of the socket logs why a header was refused (a
    // master logs it once per host, so that a host that connects again and
    // again with garbage cannot fill the log); otherwise each is logged.
    virtual bool OwnerLogsRefusals() const { return false; }
    // Whether pushing out a pending rest may get anywhere now: a master's
    // connection whose socket was found full in this pass does not try
    // again (the new message is lost as one that finds the rest pending).
    virtual bool RestMayMove() const { return true; }
    // Whether a new message of this length (header included) that finds a
    // rest pending may wait behind it, whole, for the socket to take in a
    // later pass: not here (it is lost). A master's connection keeps a few
    // seconds of steps for a display that pauses.
    virtual bool MayQueue(long long length) const
    {
        (void)length;
        return false;
    }
    // Whether the room shared with other connections takes the frame: one
    // that waits for another connection already (a broadcast, held once)
    // costs nothing more.
    virtual bool MayHold(const std::string& frame) const
    {
        (void)frame;
        return true;
    }
    // A frame joined (held) or left the queue.
    virtual void FrameHeld(const std::string& frame, bool held)
    {
        (void)frame;
        (void)held;
    }
    // Something waits to be sent: a rest, and whole messages behind it.
    bool SendWaiting() const { return PendingTail != nullptr || !Queue.empty(); }
    // Writes the log line of a message lost to a pending one ("Send message
    // lost ERROR no: " and LostCount); a master's connection writes it at
    // most once a minute for its host, so that many remotes that stop
    // reading cannot fill the log.
    virtual void LogLost();
    void BeginPass() override;

    // The receiver's action for a complete message: frame holds the header
    // and the payload, len bytes in all, followed by a NUL. The kind is
    // looked up in the side's table before anything is read; a kind the
    // side or the socket's role does not take is posted as "UNKNOWN message
    // received". Returns TcipRecv::Bytes or TcipRecv::StepDone.
    int Dispatch(char* frame, int len);

    char HeaderBuf[TcipHeaderSize] = {};
    NetSocket Sock = NoSocket;
    const char* SendStart = nullptr;       // the message being sent
    std::unique_ptr<char[]> PendingTail;   // what the socket did not take yet
    // Whole messages (framed) waiting behind it; one payload broadcast to
    // many connections is held once.
    std::deque<std::shared_ptr<const std::string>> Queue;
    long long QueuedBytes = 0;             // ... their bytes
    int SendLen = 0;                       // bytes of the message being sent; 0: nothing pending
    int SendPos = 0;                       // bytes of it handed to the socket
    std::unique_ptr<char[]> RecvBuf;       // the message being received, header included, NUL-ended
    int RecvLen = 0;                       // total length its header announced
    int RecvGot = 0;                       // bytes of it received so far
    int LostCount = 0;                     // messages lost in a row to a pending one
    bool MoreWaiting = false;              // the last ReadMessages stopped on a budget
    bool ReadCut = false;                  // ... on the allowance it was given
    int ReadCalls = 0;                     // receive calls the last ReadMessages made
    long long RecvSinceMs = 0;             // when the first byte of the message being received came
    long long SentBytes = 0;               // bytes the socket took in all
    long long HandedBytes = 0;             // bytes of the messages handed to it in all (headers included)
    long long StuckPass = -1;              // the last pass in which the socket was found full
    long long MessagesRead = 0;            // messages received whole
    bool Discard = false;                  // at the close, drop what the remote has not taken
    std::string Refusal;                   // why the last Receive closed the connection ("": a failure)
    const char* RefusalKind = "";          // what kind of refusal that was

private:
    bool HeaderFields(int& magic, int& length) const;
    // Pushes out the pending rest and then the queued messages, as far as
    // the socket takes them.
    void PushWaiting();
    void DropQueue();
    int RefuseHeader(int magic, bool parsed);
};

// Messages handled so far, in all, other than log-ons and answers ("LGON",
// "CalC"): those may change the system (its configuration or state).
long long TcipChangingMessages();

// Switches a socket to non-blocking mode; whether the last socket error
// says the call would block.
bool TcipSetNonBlocking(NetSocket s);
bool TcipWouldBlock();

// Appends the reason of the last socket error to the message being posted:
// "Unavailable host/address " and text, "Network down.", "Connection timed
// out.", "Unavailable port " and number, or "Error " and the error number.
void TcipErrorText(const char* text, int number);

// A link trace line goes to the log file: "DebugOn=" bit value 8 of the
// current system.
bool TcipTraceOn();
// A payload as a trace line may show it: the configuration data of "INIT"
// (which carry the passwords) only by their length, and the value after any
// password keyword ("...Pwd=") masked.
std::string TcipTraceText(const char* kind, const char* payload, int len);
