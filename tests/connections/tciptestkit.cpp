#include "tciptestkit.h"
#include "mastertcip.h"

#include "tcipsocket.h"
#include "testsupport.h"

#include <algorithm>
#include <numeric>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// The link tests run side by side: their masters listen on ports the
// system picks ("MasterPort= 0", refused outside a test program).
[[maybe_unused]] static const bool anyPort = (MasterTcip::AnyPortForTests = true);

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The time-out covers each wait for more bytes, not the whole read, so a slow sender can stretch
// the total. On false, bytes already taken are gone from the stream.
bool ReadExactly(NetSocket s, char* buf, size_t n, int timeoutMs)
{
    size_t at = 0;
    while (at < n) {
        if (!RawReadable(s, timeoutMs))
            return false;
        const ssize_t r = ::recv(s, buf + at, n - at, 0);
        if (r <= 0)
            return false;
        at += size_t(r);
    }
    return true;
}

} // namespace

LoopbackPair::LoopbackPair()
{
    // One thread can do both ends because the kernel completes the connect from the listen queue
    // before Accept is called. The listener closes when the constructor ends; the accepted
    // connection lives on.
    RawListener listener;
    raw = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = Loopback(listener.port);
    if (::connect(raw, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
        link = listener.Accept();
}

LoopbackPair::~LoopbackPair()
{
    NetClose(link);
    NetClose(raw);
}

NetSocket LoopbackPair::TakeLink()
{
    const NetSocket s = link;
    // Without this the destructor would close a descriptor that now belongs to the link object.
    link = NoSocket;
    return s;
}

RawListener::RawListener(bool listening, int atPort)
{
    sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = Loopback(atPort);
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0)
        return;
    // With port 0 the system chose the number during bind, so it has to be read back.
    socklen_t len = sizeof at;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&at), &len);
    port = ntohs(at.sin_port);
    if (listening)
        Listen();
}

RawListener* RawListener::BelowOutgoingRange()
{
    RawListener* l = nullptr;
    TakePortBelowOutgoingRange([&](int port) {
        // Each try drops the listener of the failed one before. The caller owns the last one and
        // must delete it.
        delete l;
        l = new RawListener(true, port);
        return l->port != 0;
    });
    return l;
}

RawListener::~RawListener()
{
    NetClose(sock);
}

void RawListener::Listen()
{
    ::listen(sock, 4);
}

NetSocket RawListener::Accept(int timeoutMs)
{
    if (!RawReadable(sock, timeoutMs))
        return NoSocket;
    return ::accept(sock, nullptr, nullptr);
}

std::string Frame(const std::string& kind, const std::string& payload)
{
    const std::string body = payload + std::string(1, '\0');
    char header[32];
    // The header is 5 + 1 + 7 + 1 + 4 = 18 bytes, so kind must have four characters. For payload
    // "ab" the body is 3 bytes with its NUL and the total field reads 21.
    std::snprintf(header, sizeof header, "37519 %7d %s", int(body.size() + 18), kind.c_str());
    return std::string(header) + body;
}

bool RawSend(NetSocket s, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test program.
        const ssize_t n = ::send(s, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        at += size_t(n);
    }
    return true;
}

bool RawReadable(NetSocket s, int timeoutMs)
{
    pollfd p{s, POLLIN, 0};
    // A hang-up or socket error also counts as readable; the recv that follows then reports it.
    return ::poll(&p, 1, timeoutMs) > 0;
}

std::string RawReadMessage(NetSocket s, int timeoutMs)
{
    // One byte more than the header, so that sscanf finds a terminating NUL.
    char header[19] = {0};
    if (!ReadExactly(s, header, 18, timeoutMs))
        return std::string();
    int magic = 0, total = 0;
    char kind[5] = {0};
    if (std::sscanf(header, "%d %d %4s", &magic, &total, kind) != 3 || magic != 37519 || total < 18)
        return std::string();
    std::string payload(size_t(total - 18), '\0');
    if (!payload.empty() && !ReadExactly(s, &payload[0], payload.size(), timeoutMs))
        return std::string();
    if (!payload.empty() && payload.back() == '\0')
        payload.pop_back();
    return std::string(kind) + payload;
}

std::string RawReadAll(NetSocket s, size_t max, int timeoutMs)
{
    std::string got;
    static char buf[65536];
    while (got.size() < max && RawReadable(s, timeoutMs)) {
        // The buffer is static, so two threads must not read through here at once.
        const ssize_t r = ::recv(s, buf, std::min(sizeof buf, max - got.size()), 0);
        if (r <= 0)
            break;
        got.append(buf, size_t(r));
    }
    return got;
}

void SmallBuffers(NetSocket s, int bytes)
{
    ::setsockopt(s, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

int ReceiveSome(TcipSocket& s)
{
    int r = 0;
    // The tries follow each other without a pause; 0 comes back if all 50 found nothing.
    for (int i = 0; i < 50 && r == 0; ++i)
        r = s.Receive();
    return r;
}

int Deliver(TcipSocket& s, NetSocket raw, const std::string& kind, const std::string& payload)
{
    if (!RawSend(raw, Frame(kind, payload)) || !RawReadable(s.Sock, 2000))
        return -99;
    return ReceiveSome(s);
}

int CountedSleeps::count = 0;
std::vector<int> CountedSleeps::lengths;
long long CountedSleeps::now = 0;

namespace {
// A plain function, handed over by pointer, which is why the counters are static.
void CountSleep(int milliseconds)
{
    ++CountedSleeps::count;
    CountedSleeps::lengths.push_back(milliseconds);
    CountedSleeps::now += milliseconds;
}

long long CountedClock()
{
    return CountedSleeps::now;
}
} // namespace

int CountedSleeps::Total()
{
    return int(std::accumulate(lengths.begin(), lengths.end(), 0LL));
}

int CountedSleeps::Of(int milliseconds)
{
    return int(std::count(lengths.begin(), lengths.end(), milliseconds));
}

NetSocket RawConnect(int port, const char* from)
{
    const NetSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in to = Loopback(port);
    // The port stays 0, so binding to a given address still lets the system pick the local port.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (from && (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
                 ::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)) {
        NetClose(s);
        return NoSocket;
    }
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        NetClose(s);
        return NoSocket;
    }
    // Each message at once, as the link's own sockets send them: a small
    // one must not wait for the answer to the one before.
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return s;
}

NetSocket NonBlockingConnect(int port)
{
    const NetSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL, 0) | O_NONBLOCK);
    const sockaddr_in to = Loopback(port);
    ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return s;
}

CountedSleeps::CountedSleeps()
{
    // Objects must not overlap: a second one would wipe the counts of the first, and its end would
    // remove the hooks for both.
    count = 0;
    lengths.clear();
    now = 1000000;
    NetSetSleep(&CountSleep);
    NetSetClock(&CountedClock);
}

CountedSleeps::~CountedSleeps()
{
    NetSetSleep(nullptr);
    NetSetClock(nullptr);
}

std::string Last(const std::vector<std::string>& texts)
{
    return texts.empty() ? std::string() : texts.back();
}

std::string ExampleAsMaster(const std::string& name, const std::string& before)
{
    std::string text = ReadTextFile(TestDataPath("../../examples/" + name));
    const size_t at = text.find(before);
    if (at == std::string::npos)
        return std::string();
    return text.insert(at, "MasterTcip: link\nMasterPort= 0\n\n");
}
