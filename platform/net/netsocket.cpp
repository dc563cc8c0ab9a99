/*
 * Wraps the system's IPv4 TCP calls for a caller that comes back later instead of waiting. A
 * client opens a socket, makes it non-blocking, connects, and repeats NetConnectDone while it
 * returns 1; a server listens and then accepts. NetPoller tells which sockets are worth a call
 * now. The last error, the sleep function and the clock function are shared by the whole process,
 * not kept per socket.
 */
#include "netsocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#ifdef __linux__
#include <linux/sockios.h>
#endif
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// One value serves all sockets, so it must be read before the next call of the layer: a later
// success in sending, for example, sets it back to 0.
int lastError = 0;
NetSleepFn sleepFn = nullptr;
NetClockFn clockFn = nullptr;

// Keeps errno as the layer's last error; returns the given result.
int Failed(int result = -1)
{
    lastError = errno;
    return result;
}

// The range is checked before the cast to 16 bits, where 65536 would turn into port 0. A null text
// gives false, as does anything inet_pton does not accept as dotted decimal.
bool Address(const char* text, int port, sockaddr_in& out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    if (port < 0 || port > 65535)
        return false;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return text && inet_pton(AF_INET, text, &out.sin_addr) == 1;
}

} // namespace

int NetLastError()
{
    return lastError;
}

void NetSetLastError(int error)
{
    lastError = error;
}

NetErrorClass NetErrorClassOf(int error)
{
    switch (error) {
    case 0:
        return NetErrorClass::None;
    // Where the two constants are equal, a second case label would be a duplicate and would not
    // compile, hence the condition around it.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return NetErrorClass::WouldBlock;
    // NetConnect and NetListen set this error themselves for an address or port they cannot use,
    // so such input lands in this class too.
    case EADDRNOTAVAIL:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case EAFNOSUPPORT:
        return NetErrorClass::HostUnavailable;
    case ENETDOWN:
    case ENETUNREACH:
        return NetErrorClass::NetworkDown;
    case ETIMEDOUT:
        return NetErrorClass::TimedOut;
    case ECONNREFUSED:
        return NetErrorClass::Refused;
    default:
        return NetErrorClass::Other;
    }
}

bool NetWouldBlock()
{
    return NetErrorClassOf(lastError) == NetErrorClass::WouldBlock;
}

// The socket is still blocking here. SOCK_CLOEXEC keeps programs started by this process from
// inheriting it and holding the connection open.
NetSocket NetOpenTcp()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Failed(NoSocket);
    lastError = 0;
    return s;
}

void NetClose(NetSocket s)
{
    if (s >= 0)
        ::close(s);
}

void NetAbort(NetSocket s)
{
    if (s == NoSocket)
        return;
    // Lingering switched on with a time of zero makes close discard the unsent data and reset the
    // connection, instead of finishing it in the background.
    linger at{};
    at.l_onoff = 1;
    at.l_linger = 0;
    ::setsockopt(s, SOL_SOCKET, SO_LINGER, &at, sizeof at);
    ::close(s);
}

bool NetSetNonBlocking(NetSocket s)
{
    const int flags = ::fcntl(s, F_GETFL, 0);
    // The old flags are read first so that only O_NONBLOCK is added. Failed(0) != 0 is false, so
    // the error is stored and false returned in one expression.
    if (flags < 0 || ::fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0)
        return Failed(0) != 0;
    // Link messages are small and wanted at once.
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

int NetConnect(NetSocket s, const char* address, int port)
{
    sockaddr_in to;
    if (!Address(address, port, to)) {
        lastError = EADDRNOTAVAIL;
        return -1;
    }
    int r;
    do
        r = ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (r < 0 && errno == EINTR);
    if (r == 0) {
        lastError = 0;
        return 0;
    }
    // EALREADY can come from the loop above: a connect broken by a signal goes on in the system,
    // and the repeated call finds it under way.
    if (errno == EINPROGRESS || errno == EALREADY) {
        lastError = 0;
        // A local peer often answers at once.
        return NetConnectDone(s);
    }
    return Failed();
}

int NetConnectDone(NetSocket s)
{
    // A socket becomes writable when its connection attempt ends, well or badly. The zero time-out
    // makes poll answer at once, and 0 ready sockets means still in progress.
    pollfd p{s, POLLOUT, 0};
    int r;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return Failed();
    if (r == 0)
        return 1;
    // SO_ERROR tells success from failure. Reading it also clears it in the system, so the copy in
    // lastError is what remains.
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) < 0)
        return Failed();
    lastError = error;
    return error == 0 ? 0 : -1;
}

NetSocket NetListen(int port, int backlog, NetListenStage* failedAt)
{
    // Stands in when the caller gives no failedAt, so the steps below can write the stage without
    // testing for null. The stage is set before each step, so an early return leaves the right one
    // behind.
    NetListenStage stage = NetListenStage::None;
    if (!failedAt)
        failedAt = &stage;
    *failedAt = NetListenStage::Bind;
    sockaddr_in at;
    if (!Address("0.0.0.0", port, at)) {
        lastError = EADDRNOTAVAIL;
        return NoSocket;
    }
    *failedAt = NetListenStage::Socket;
    const NetSocket s = NetOpenTcp();
    if (s == NoSocket)
        return NoSocket;
    // Lets a restarted server bind its port again while old connections of that port still linger
    // in the system.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    *failedAt = NetListenStage::Bind;
    if (::bind(s, reinterpret_cast<const sockaddr*>(&at), sizeof at) < 0) {
        Failed();
        ::close(s);
        return NoSocket;
    }
    *failedAt = NetListenStage::Listen;
    if (::listen(s, backlog) < 0 || !NetSetNonBlocking(s)) {
        Failed();
        ::close(s);
        return NoSocket;
    }
    *failedAt = NetListenStage::None;
    lastError = 0;
    return s;
}

int NetLocalPort(NetSocket s)
{
    sockaddr_in at{};
    socklen_t len = sizeof at;
    if (::getsockname(s, reinterpret_cast<sockaddr*>(&at), &len) < 0)
        return Failed();
    return ntohs(at.sin_port);
}

// The accepted socket is not asked to be non-blocking, and on Linux it does not take that over
// from the listener; the caller must use NetSetNonBlocking on it.
NetSocket NetAccept(NetSocket listener)
{
    int s;
    do
        s = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    while (s < 0 && errno == EINTR);
    if (s < 0)
        return Failed(NoSocket);
    lastError = 0;
    return s;
}

std::string NetPeerAddress(NetSocket s)
{
    sockaddr_in at{};
    socklen_t len = sizeof at;
    char text[INET_ADDRSTRLEN] = {0};
    if (::getpeername(s, reinterpret_cast<sockaddr*>(&at), &len) < 0 || at.sin_family != AF_INET ||
        !::inet_ntop(AF_INET, &at.sin_addr, text, sizeof text)) {
        Failed();
        return std::string();
    }
    return text;
}

// May take fewer bytes than given: if 300 of 1000 are taken, the caller must send the other 700
// later. A length of 0 or less returns 0 and leaves the last error as it was.
int NetSend(NetSocket s, const char* data, int len)
{
    if (len <= 0)
        return 0;
    ssize_t r;
    do
        r = ::send(s, data, static_cast<size_t>(len), MSG_NOSIGNAL);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return Failed();
    lastError = 0;
    return static_cast<int>(r);
}

// A len of 0 or less also returns 0, which looks like the peer's close, so callers should pass a
// buffer with room.
int NetRecv(NetSocket s, char* buffer, int len)
{
    if (len <= 0)
        return 0;
    ssize_t r;
    do
        r = ::recv(s, buffer, static_cast<size_t>(len), 0);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        return Failed();
    lastError = 0;
    return static_cast<int>(r);
}

NetPoller::NetPoller() : fd_(::epoll_create1(EPOLL_CLOEXEC)) {}

NetPoller::~NetPoller()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool NetPoller::Watch(NetSocket s, long long id, bool write)
{
    if (fd_ < 0 || s < 0)
        return false;
    epoll_event e{};
    // Readiness is level-triggered, and an idle connection is nearly always writable. Ask for
    // writing only while data waits to be sent, or each Ready call will report the socket.
    e.events = EPOLLIN | EPOLLRDHUP | (write ? EPOLLOUT : 0u);
    e.data.u64 = static_cast<uint64_t>(id);
    // Changing is tried first; ENOENT means the socket is not watched yet and is added instead.
    // Only that path raises watched_, so repeated calls count a socket once.
    if (::epoll_ctl(fd_, EPOLL_CTL_MOD, s, &e) == 0)
        return true;
    if (errno != ENOENT || ::epoll_ctl(fd_, EPOLL_CTL_ADD, s, &e) != 0) {
        Failed();
        return false;
    }
    ++watched_;
    return true;
}

// Call this before closing the socket: the count drops only when the system still finds the socket
// in its set.
void NetPoller::Unwatch(NetSocket s)
{
    if (fd_ >= 0 && s >= 0 && ::epoll_ctl(fd_, EPOLL_CTL_DEL, s, nullptr) == 0)
        --watched_;
}

bool NetPoller::Ready(std::vector<NetReady>& ready, int most)
{
    ready.clear();
    if (fd_ < 0)
        return false;
    // Level-triggered: a socket told stays ready and goes behind the others
    // still to be told.
    const size_t room = static_cast<size_t>(std::max(1, std::min(watched_, most)));
    // Storage is counted in long longs for alignment and rounded up. Where an epoll_event takes 12
    // bytes, 3 events need 36 bytes, which gives 5 elements or 40 bytes.
    space_.resize((room * sizeof(epoll_event) + sizeof(long long) - 1) / sizeof(long long));
    auto* events = reinterpret_cast<epoll_event*>(space_.data());
    int n;
    do
        n = ::epoll_wait(fd_, events, int(room), 0);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        Failed();
        return false;
    }
    for (int i = 0; i < n; ++i) {
        const uint32_t ev = events[i].events;
        NetReady r;
        r.id = static_cast<long long>(events[i].data.u64);
        // A closed or failed socket reads (its end or its error) at once.
        r.readable = (ev & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
        // A hang-up or error counts as writable even when writing was not asked for, so a caller
        // that only sends meets the failure too.
        r.writable = (ev & (EPOLLOUT | EPOLLHUP | EPOLLERR)) != 0;
        ready.push_back(r);
    }
    return true;
}

// A poll that fails counts as not readable, and the last error is left untouched.
bool NetReadable(NetSocket s)
{
    if (s < 0)
        return false;
    pollfd p{s, POLLIN, 0};
    int r;
    do
        r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

long long NetUnsentBytes(NetSocket s)
{
#ifdef SIOCOUTQ
    int unsent = 0;
    if (s >= 0 && ::ioctl(s, SIOCOUTQ, &unsent) == 0)
        return unsent;
#else
    (void)s;
#endif
    return -1;
}

bool NetSetSendBuffer(NetSocket s, int bytes)
{
    if (::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes) < 0) {
        Failed();
        return false;
    }
    return true;
}

void NetSleep(int milliseconds)
{
    // An installed function receives every value, zero and negative ones included; the real pause
    // skips those.
    if (sleepFn) {
        sleepFn(milliseconds);
        return;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void NetSetSleep(NetSleepFn fn)
{
    sleepFn = fn;
}

long long NetClockMs()
{
    if (clockFn)
        return clockFn();
    // The steady clock does not jump when the system time is set. Its starting point is arbitrary,
    // so only differences between two readings mean something.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NetSetClock(NetClockFn fn)
{
    clockFn = fn;
}

long long NetRaiseDescriptorLimit(long long want)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    // The limit is only ever raised. With a soft limit of 1024 and a hard limit of 4096, a want of
    // 2000 gives 2000 and a want of 10000 gives 4096.
    if (limit.rlim_cur != RLIM_INFINITY && (long long)limit.rlim_cur < want) {
        rlimit raised = limit;
        raised.rlim_cur = (limit.rlim_max == RLIM_INFINITY || (long long)limit.rlim_max > want) ? rlim_t(want)
                                                                                                : limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    // If the system refused the raise, limit still holds the old value, and that is returned. An
    // unlimited soft limit is reported as want.
    return limit.rlim_cur == RLIM_INFINITY ? want : (long long)limit.rlim_cur;
}
