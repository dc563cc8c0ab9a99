// A small socket layer for the TCP/IP link: IPv4 TCP streams over POSIX
// sockets, used non-blocking and polled from the engine's step.
//
// Every call works on a plain socket number; NoSocket (-1) stands for "no
// socket" (0 is a valid socket number). A call that fails keeps its error
// number for NetLastError(), so that the link can explain a failure later
// (the error classes of NetErrorClassOf). Sending never raises SIGPIPE: a
// peer that went away shows as an error of the send.
//
//   NetSocket s = NetOpenTcp();
//   NetSetNonBlocking(s);
//   int r = NetConnect(s, "127.0.0.1", 5000);   // 0 done, 1 in progress, -1 failed
//   while (r == 1) r = NetConnectDone(s);        // on later passes of the step
//   NetSend(s, data, n);                         // bytes taken, or -1
//   NetRecv(s, buf, size);                       // bytes, 0 at an orderly close, or -1
//   NetClose(s);
#pragma once

#include <string>
#include <vector>

using NetSocket = int;
constexpr NetSocket NoSocket = -1;

// Classes of socket errors, as the link reports them.
enum class NetErrorClass {
    None,            // no error
    WouldBlock,      // the call would have to wait
    HostUnavailable, // address not available, host unreachable, bad address
    NetworkDown,     // network down or unreachable
    TimedOut,        // connection timed out
    Refused,         // connection refused (no one listens on the port)
    Other,           // any other error
};

// The error number of the last failed call of this layer (0 when the last
// call that set it succeeded), and its class.
int NetLastError();
void NetSetLastError(int error);
NetErrorClass NetErrorClassOf(int error);
// The last error says the call would have blocked.
bool NetWouldBlock();

// A new IPv4 TCP socket, or NoSocket.
NetSocket NetOpenTcp();
// Closes a socket; NoSocket is ignored.
void NetClose(NetSocket s);
// Closes a connected socket at once, dropping what its peer has not taken
// (the peer learns that the connection was reset); NoSocket is ignored.
void NetAbort(NetSocket s);
// Switches a socket to non-blocking mode; false on failure.
bool NetSetNonBlocking(NetSocket s);

// Starts a connection to an IPv4 address in dotted decimal form and a port:
// 0 connected, 1 still in progress (finish with NetConnectDone), -1 failed.
// An address that is no dotted IPv4 address, or a port outside 0..65535,
// fails with the class HostUnavailable.
int NetConnect(NetSocket s, const char* address, int port);
// Whether a connection in progress has finished, without waiting: 0
// connected, 1 still in progress, -1 failed (its error kept).
int NetConnectDone(NetSocket s);

// The stage at which opening a listening socket failed.
enum class NetListenStage { None, Socket, Bind, Listen };
// A listening socket on any local address and the port (0: a free port the
// system chooses), non-blocking, with the backlog; NoSocket on failure, with
// the stage that failed in failedAt when given.
NetSocket NetListen(int port, int backlog, NetListenStage* failedAt = nullptr);
// The local port of a socket (the chosen one after NetListen with 0); -1
// on failure.
int NetLocalPort(NetSocket s);
// Takes one waiting connection of a listening socket; NoSocket when none
// is waiting (NetWouldBlock) or on failure.
NetSocket NetAccept(NetSocket listener);
// The peer's address of a connected socket in dotted decimal form; empty
// on failure.
std::string NetPeerAddress(NetSocket s);

// Hands up to len bytes to the socket: the number taken (0 or more), or -1
// on failure (NetWouldBlock when the socket is full).
int NetSend(NetSocket s, const char* data, int len);
// Reads up to len bytes: the number read, 0 when the peer closed the
// connection, -1 on failure (NetWouldBlock when nothing is waiting).
int NetRecv(NetSocket s, char* buffer, int len);

// Which of many sockets can be read or written now, without waiting and
// at a cost that grows with the ready ones only: each socket is watched
// once under a number of the caller's, for reading always and for writing
// while the caller says so. A closed socket is no longer watched.
//
//   NetPoller p;
//   p.Watch(s, 7, false);           // readable: bytes, the peer's close, an error
//   p.Watch(s, 7, true);            // ... and writable: a send takes bytes now
//   std::vector<NetReady> ready;
//   p.Ready(ready, 100);            // {7, readable, writable} for each ready one
struct NetReady {
    long long id = 0;
    bool readable = false;
    bool writable = false;
};
class NetPoller {
public:
    NetPoller();
    ~NetPoller();
    NetPoller(const NetPoller&) = delete;
    NetPoller& operator=(const NetPoller&) = delete;
    // Watches a socket (again: with the new number and wish); false on
    // failure.
    bool Watch(NetSocket s, long long id, bool write);
    // No longer watches the socket.
    void Unwatch(NetSocket s);
    // The sockets ready now, at most most of them; those left out are
    // told first by the next calls (the system takes them in turn). False
    // when the call failed (ready is then empty).
    bool Ready(std::vector<NetReady>& ready, int most);

private:
    int fd_ = -1;
    int watched_ = 0;
    std::vector<long long> space_; // room for the system's answer
};

// Whether bytes (or the peer's close, or an error) wait at a socket now.
bool NetReadable(NetSocket s);

// Bounds what the system keeps of a socket's data that its peer has not
// taken yet (the send buffer; the system may round it up); false on
// failure.
bool NetSetSendBuffer(NetSocket s, int bytes);
// Bytes the socket took that its peer has not received yet (what waits in
// the system's send queue); -1 when the system does not tell.
long long NetUnsentBytes(NetSocket s);

// Pauses the calling thread. Tests install their own function (null puts
// the real pause back) so that nothing waits.
using NetSleepFn = void (*)(int milliseconds);
void NetSleep(int milliseconds);
void NetSetSleep(NetSleepFn fn);

// A monotonic clock in milliseconds, for the link's time-outs and waits.
// Tests install their own (null puts the real clock back), so that a
// time-out passes without waiting for it.
using NetClockFn = long long (*)();
long long NetClockMs();
void NetSetClock(NetClockFn fn);

// Raises the process's limit of open descriptors (the soft limit) as far as
// the hard limit allows, at most to want; returns the soft limit now in
// force (0 when it cannot be read). A master serves one connection per
// descriptor: with the common soft limit of 1024 the accepts would fail
// long before the machine runs short.
long long NetRaiseDescriptorLimit(long long want);
