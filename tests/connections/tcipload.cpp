#include "tcipload.h"

#include "appl.h"
#include "cnfg.h"
#include "connregister.h"
#include "globals.h"
#include "logfile.h"
#include "mastertcip.h"
#include "netsocket.h"
#include "register.h"
#include "systems.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string Header(const char* kind, int total)
{
    char header[40] = {};
    std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, total, kind);
    return std::string(header, 18);
}

std::string Frame(const char* kind, const std::string& payload)
{
    return Header(kind, int(payload.size()) + 19) + payload + '\0';
}

// The addresses the remotes come from: 127.0.0.1 may change the master,
// every other address of the loopback network stands for a host of its own.
namespace From {
constexpr const char* Permitted = "127.0.0.1";
constexpr const char* WellBehaved = "127.0.0.2";
constexpr const char* MutePeer = "127.0.0.3";
constexpr const char* MuteDisplays = "127.0.0.4";
constexpr const char* SlowSender = "127.0.0.5";
constexpr const char* Repeater = "127.0.0.6";
constexpr const char* Lagging = "127.0.0.7";
constexpr const char* Newcomer = "127.0.0.8"; // a read-only newcomer
constexpr const char* SlowPeer = "127.0.0.9";
// The log-on burst: one address 127.0.<net>.<k> per host; the rotating
// log-ons: 250 addresses in turn.
constexpr int BurstNet = 3;
constexpr int RotatingNet = 4;
constexpr int RotatingHosts = 250;
std::string Host(int net, int k)
{
    return "127.0." + std::to_string(net) + "." + std::to_string(1 + k);
}
// The silent connections and the unfinished messages: 16 from each of the
// addresses 127.0.<net>.1, .2, ...
constexpr int SilentNet = 1;
constexpr int UnfinishedNet = 2;
// The slow readers: 32 from each of the addresses 127.0.<net>.1, .2, ...
// (one net holds 254 hosts: the next ones go on in the following nets).
constexpr int SlowNet = 5;
constexpr int SlowPerAddress = 32;
std::string Slow(int k)
{
    const int host = k / SlowPerAddress;
    return "127.0." + std::to_string(SlowNet + host / 254) + "." + std::to_string(1 + host % 254);
}
constexpr int PerAddress = 16;
std::string Spread(int net, int k)
{
    return "127.0." + std::to_string(net) + "." + std::to_string(1 + k / PerAddress);
}
} // namespace From

// A non-blocking client from the address whose connection to 127.0.0.1 at
// the port is under way; a receive buffer of recvBuffer bytes when given.
int Connect(int port, const std::string& from, int recvBuffer = 0)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (recvBuffer > 0)
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &recvBuffer, sizeof recvBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(s);
        return -1;
    }
    return s;
}

int OpenDescriptors()
{
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d))
            ++n;
        ::closedir(d);
    }
    return n;
}

long long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atoll(line.c_str() + 6);
    return 0;
}

// The time the calling thread has spent waiting for a processor (ready to
// run while others ran), in seconds; -1 where the system does not tell.
double RunqueueSeconds()
{
    std::ifstream stat("/proc/thread-self/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(stat >> running >> waiting))
        return -1.0;
    return 1e-9 * double(waiting);
}

bool Transient(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// One client connection: what it still has to send (its own bytes, then a
// text it shares with others, so that the load's own memory stays out of
// the master's figures), and whether the master closed it (a failed send or
// receive, or the end of its input).
struct Conn {
    int fd = -1;
    std::string out;
    const std::string* then = nullptr;
    size_t thenAt = 0;
    bool closed = false;

    bool Pending() const { return !out.empty() || (then && thenAt < then->size()); }
    // Sends what the socket takes.
    void Push()
    {
        while (!closed && Pending()) {
            const bool own = !out.empty();
            const char* data = own ? out.data() : then->data() + thenAt;
            const size_t size = own ? out.size() : then->size() - thenAt;
            const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && !Transient(errno) && errno != ENOTCONN)
                    closed = true;
                return;
            }
            if (own)
                out.erase(0, size_t(n));
            else
                thenAt += size_t(n);
        }
    }

    // Takes what the socket holds and hands each whole message to
    // onMessage(kind, payload): its four-letter kind and where its payload
    // begins. False once the master closed the connection (or sent a length
    // no message has).
    template <class OnMessage>
    bool Receive(OnMessage onMessage)
    {
        char buf[65536];
        for (;;) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && !Transient(errno) && errno != ENOTCONN)) {
                closed = true;
                return false;
            }
            if (r < 0)
                break;
            in.append(buf, size_t(r));
        }
        size_t at = 0;
        while (in.size() - at >= 18) {
            const int len = std::atoi(in.substr(at + 6, 7).c_str());
            if (len < 19) {
                closed = true;
                return false;
            }
            if (in.size() - at < size_t(len))
                break;
            onMessage(in.substr(at + 14, 4), in.c_str() + at + 18);
            at += size_t(len);
        }
        in.erase(0, at);
        return true;
    }

private:
    std::string in;
};

// A display that reads whatever the master sends and answers each step as a
// display does; a flooding one also sends updates whenever its socket takes
// them, a repeating one its log-on again and again, and a lagging one,
// instead of its answers, a step behind the last it got every 5 ms.
struct Display : Conn {
    bool floods = false;
    bool repeats = false;
    bool lags = false;
    bool probes = false; // sends an update every probeEveryMs and times the answers
    int probeEveryMs = 100;
    std::vector<Clock::time_point> probeSent, probeAnswered; // each update, and its answer (or none yet)
    size_t probeNext = 0; // the first update not answered yet
    bool probeAwaits = false; // an update waits for the answer to the one before
    std::atomic<long long>* probeCount = nullptr; // ... the answers, for the stepping thread
    long long value = 0;
    int steps = 0; // "CALC" received while counting
    long long sent = 0, answered = 0, refused = 0;
    std::set<int> seen; // every step received
    int lastStep = 0;
    Clock::time_point connectedAt{}, initAt{}, closedAt{}, nextOwn{};
    bool gotInit = false;

    void Read(bool counting)
    {
        const bool open = Receive([&](const std::string& kind, const char* payload) {
            if (kind == "CALC") {
                if (counting)
                    ++steps;
                // The step is the first number of its payload.
                const int step = std::atoi(payload);
                seen.insert(step);
                lastStep = step;
                if (!lags)
                    out += Frame("CalC", " " + std::to_string(step));
            } else if (kind == "INIT") {
                if (!gotInit)
                    initAt = Clock::now();
                gotInit = true;
            } else if (kind == "SYNC" || kind == "REJT") {
                ++(kind == "SYNC" ? answered : refused);
                if (probes && probeNext < probeSent.size()) {
                    probeAnswered[probeNext++] = Clock::now();
                    if (probeCount)
                        probeCount->store((long long)probeNext);
                }
            }
        });
        if (!open && closedAt == Clock::time_point{})
            closedAt = Clock::now();
    }

    void Write()
    {
        // New updates only when the last batch went out, so that an answer
        // to a step waits behind one batch at most here.
        if (floods && out.empty())
            for (int i = 0; i < 16; ++i) {
                out += Frame("UPDT", " .Terr= " + std::to_string(++value % 100000));
                ++sent;
            }
        const Clock::time_point now = Clock::now();
        if (repeats && out.empty() && now >= nextOwn) {
            nextOwn = now + std::chrono::milliseconds(2);
            out += Frame("LGON", " 256 0");
        }
        if (probes && now >= nextOwn && (!probeAwaits || probeNext == probeSent.size())) {
            nextOwn = now + std::chrono::milliseconds(probeEveryMs);
            out += Frame("UPDT", " .Terr= " + std::to_string(++value % 100000));
            probeSent.push_back(now);
            probeAnswered.push_back(Clock::time_point{});
        }
        if (lags && lastStep > 0 && now >= nextOwn) {
            nextOwn = now + std::chrono::milliseconds(5);
            out += Frame("CalC", " " + std::to_string(lastStep - 10 - int(++value % 50)));
        }
        Push();
    }
};

// A peer engine that keeps up at its own pace: it reads everything, and
// answers each step ("TCIP") either after working on it for a fixed time,
// one step after the other, or a fixed time after it came.
struct SlowPeerSim : Conn {
    bool working = true;
    std::chrono::milliseconds delay{120};
    std::vector<std::pair<Clock::time_point, int>> due; // answers to send, in order
    Clock::time_point busyUntil{};
    std::set<int> seen;

    void Read()
    {
        Receive([&](const std::string& kind, const char* payload) {
            if (kind != "TCIP")
                return;
            const int step = std::atoi(payload);
            seen.insert(step);
            const Clock::time_point now = Clock::now();
            if (working) {
                busyUntil = std::max(busyUntil, now) + delay;
                due.emplace_back(busyUntil, step);
            } else {
                due.emplace_back(now + delay, step);
            }
        });
    }

    void Answer()
    {
        const Clock::time_point now = Clock::now();
        size_t done = 0;
        while (done < due.size() && due[done].first <= now)
            out += Frame("CalC", " " + std::to_string(due[done++].second));
        due.erase(due.begin(), due.begin() + long(done));
        Push();
    }
};

// A read-only display that, once the master has answered its log-on,
// sends updates as fast as its socket takes them (16 at a time, new ones
// when the last went out), reads whatever the master sends and answers
// each step. It keeps counts only, so that thousands of them add little
// to the process's memory.
struct UpdateFlooder : Conn {
    bool loggedOn = false;
    Clock::time_point loggedOnAt{};
    long long sent = 0, answered = 0, refused = 0;
    long long value = 0;

    void Read()
    {
        Receive([&](const std::string& kind, const char* payload) {
            if (!loggedOn)
                loggedOnAt = Clock::now();
            loggedOn = true;
            if (kind == "CALC")
                out += Frame("CalC", " " + std::to_string(std::atoi(payload)));
            else if (kind == "SYNC")
                ++answered;
            else if (kind == "REJT")
                ++refused;
        });
    }

    void Write()
    {
        if (loggedOn && out.empty())
            for (int i = 0; i < 16; ++i) {
                out += Frame("UPDT", " .Terr= " + std::to_string(++value % 100000));
                ++sent;
            }
        Push();
    }
};

// Every client on one thread of its own, polled. The well-behaved display
// connects at once; the rest when the load starts.
struct Clients {
    int port = 0;
    TcipLoadPlan plan;
    int silentWanted = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> load{false};
    std::atomic<bool> counting{false};
    std::atomic<long long> probeAnswers{0}; // the probe's updates answered so far
    std::mutex seenLock; // the well-behaved display's steps, read by the master's thread

    Display wellBehaved;
    std::vector<Display> flooders;
    Display newcomer, repeater, lagging;
    std::vector<Conn> burst;
    std::vector<Conn> rotating;
    int rotated = 0;
    Clock::time_point loadStart{}, nextRotation{};
    std::vector<int> silent;
    Conn slow;
    bool slowClosed = false;
    Conn mutePeer;
    std::vector<Conn> muteDisplays;
    std::vector<Conn> unfinished;
    std::string most; // what each of them sends
    bool loadOpened = false;
    Display probe;
    std::vector<Conn> slowReaders;
    int slowWanted = 0;
    std::vector<UpdateFlooder> updateFlooders;
    int updateFloodersWanted = 0;
    int updateFloodersLoggedOnAtNewcomer = 0;
    size_t slowNext = 0;      // the slow reader whose turn to read comes next
    long long slowTurns = 0;  // turns taken so far
    std::vector<Conn> badLogOns;
    long long badLogOnConnections = 0;
    std::string badLogOn;     // what the bad log-on senders send again and again
    SlowPeerSim slowPeer;

    void OpenLoad()
    {
        loadOpened = true;
        loadStart = Clock::now();
        nextRotation = loadStart;
        // The burst first: its log-ons are all waiting before the others.
        for (int h = 0; h < plan.logOnHosts; ++h)
            for (int i = 0; i < plan.logOnPerHost; ++i) {
                Conn c;
                c.fd = Connect(port, From::Host(From::BurstNet, h), 1024);
                c.out = Frame("LGON", " 256 -1");
                if (c.fd >= 0)
                    burst.push_back(std::move(c));
            }
        if (plan.repeatedLogOn) {
            repeater.fd = Connect(port, From::Repeater);
            repeater.repeats = true;
        }
        if (plan.laggingPeer) {
            lagging.fd = Connect(port, From::Lagging);
            lagging.lags = true;
            lagging.out = Frame("LGON", " 256 -1");
        }
        if (plan.slowPeer == TcipLoadPlan::SlowPeer::Working || plan.slowPeer == TcipLoadPlan::SlowPeer::Late) {
            slowPeer.working = plan.slowPeer == TcipLoadPlan::SlowPeer::Working;
            slowPeer.delay = std::chrono::milliseconds(slowPeer.working ? plan.peerWorkMs : plan.peerLateMs);
            slowPeer.fd = Connect(port, From::SlowPeer);
            slowPeer.out = Frame("LGON", " 1024 -1");
        }
        for (int k = 0; k < slowWanted; ++k) {
            Conn c;
            c.fd = Connect(port, From::Slow(k), 1024);
            c.out = Frame("LGON", " 256 -1");
            if (c.fd >= 0)
                slowReaders.push_back(std::move(c));
        }
        for (int k = 0; k < updateFloodersWanted; ++k) {
            UpdateFlooder f;
            f.fd = Connect(port, From::Slow(k));
            f.out = Frame("LGON", " 256 -1");
            if (f.fd >= 0)
                updateFlooders.push_back(std::move(f));
        }
        for (int i = 0; i < 16; ++i)
            badLogOn += Frame("LGON", " 77 0");
        badLogOns.resize(size_t(plan.badLogOns));
        for (Conn& c : badLogOns)
            ConnectBadLogOn(c);
        for (int i = 0; i < silentWanted; ++i) {
            const int s = Connect(port, From::Spread(From::SilentNet, i));
            if (s >= 0)
                silent.push_back(s);
        }
        if (plan.slowSender)
            slow.fd = Connect(port, From::SlowSender);
        flooders.resize(size_t(plan.floods));
        for (Display& f : flooders) {
            f.fd = Connect(port, From::Permitted);
            f.floods = true;
            f.out = Frame("LGON", " 256 -1");
        }
        if (plan.mutePeer) {
            mutePeer.fd = Connect(port, From::MutePeer, 1024);
            mutePeer.out = Frame("LGON", " 1024 -1");
        }
        muteDisplays.resize(size_t(plan.muteDisplays));
        for (Conn& c : muteDisplays) {
            c.fd = Connect(port, From::MuteDisplays, 1024);
            c.out = Frame("LGON", " 256 -1");
        }
        // A long update announced and all but its last thousand bytes sent.
        constexpr int Total = 249999;
        most = Header("UPDT", Total) + " .Text2= \"" + std::string(249000 - 29, 'x');
        unfinished.resize(size_t(plan.unfinished));
        for (size_t k = 0; k < unfinished.size(); ++k) {
            unfinished[k].fd = Connect(port, From::Spread(From::UnfinishedNet, int(k)));
            unfinished[k].out = Frame("LGON", " 256 -1");
            unfinished[k].then = &most;
        }
    }

    void ConnectBadLogOn(Conn& c)
    {
        if (c.fd >= 0)
            ::close(c.fd);
        c = Conn();
        c.fd = Connect(port, From::Permitted);
        c.then = &badLogOn;
        ++badLogOnConnections;
    }

    // The slow readers take their turns one after the other, each once in
    // 9 s: 16 bytes, or the end of the connection.
    void ReadSlowly()
    {
        if (slowReaders.empty())
            return;
        const double period = 9.0 / double(slowReaders.size());
        while (Seconds(Clock::now() - loadStart) >= period * double(slowTurns + 1)) {
            Conn& c = slowReaders[slowNext];
            slowNext = (slowNext + 1) % slowReaders.size();
            ++slowTurns;
            if (c.closed || c.Pending())
                continue;
            char buf[16];
            const ssize_t r = ::recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && !Transient(errno) && errno != ENOTCONN))
                c.closed = true;
        }
    }

    void Run()
    {
        wellBehaved.fd = Connect(port, From::WellBehaved);
        wellBehaved.out = Frame("LGON", " 256 -1");
        if (plan.probe) {
            probe.fd = Connect(port, From::Permitted);
            probe.out = Frame("LGON", " 256 0");
            probe.probeEveryMs = plan.probeEveryMs;
            probe.probeAwaits = plan.probeAnswersLeast > 0;
            probe.probeCount = &probeAnswers;
        }
        const std::string slowLogOn = Frame("LGON", " 256 -1");
        size_t slowAt = 0;
        Clock::time_point nextByte = Clock::now();
        Clock::time_point nextClaim = Clock::now();

        std::vector<pollfd> polls;
        std::vector<Conn*> writers;
        while (!stop.load()) {
            if (load.load() && !loadOpened)
                OpenLoad();
            if (loadOpened && plan.newcomerAfterSeconds >= 0 && newcomer.fd < 0 &&
                Clock::now() - loadStart >= std::chrono::duration<double>(plan.newcomerAfterSeconds)) {
                newcomer.fd = Connect(port, plan.newcomerReadOnly ? From::Newcomer : From::Permitted);
                newcomer.connectedAt = Clock::now();
                for (const UpdateFlooder& f : updateFlooders)
                    updateFloodersLoggedOnAtNewcomer += f.loggedOn ? 1 : 0;
                newcomer.out = Frame("LGON", " 256 0");
            }
            // A log-on from the next address every 20 ms, at most 32 held.
            if (loadOpened && plan.rotatingLogOns && Clock::now() >= nextRotation) {
                nextRotation += std::chrono::milliseconds(20);
                Conn c;
                c.fd = Connect(port, From::Host(From::RotatingNet, rotated % From::RotatingHosts), 1024);
                c.out = Frame("LGON", " 256 0");
                if (rotating.size() < 32) {
                    rotating.push_back(std::move(c));
                } else {
                    Conn& old = rotating[size_t(rotated % 32)];
                    if (old.fd >= 0)
                        ::close(old.fd);
                    old = std::move(c);
                }
                ++rotated;
            }
            // The readers first (the displays), then whoever has bytes to send.
            std::vector<Display*> displays{&wellBehaved};
            for (Display& f : flooders)
                displays.push_back(&f);
            for (Display* d : {&newcomer, &repeater, &lagging})
                if (d->fd >= 0)
                    displays.push_back(d);
            // The probe sends its updates only while the load is counted.
            if (probe.fd >= 0) {
                probe.probes = counting.load();
                displays.push_back(&probe);
            }
            // A display waits to write only when it has something to send
            // (a flooding one always has), so that the loop does not spin.
            polls.clear();
            for (Display* d : displays)
                polls.push_back(
                    {d->fd, short(d->closed ? 0 : POLLIN | (d->floods || d->Pending() ? POLLOUT : 0)), 0});
            // Only those with bytes to send are polled: thousands of
            // connections that wait would cost the loop, and the master
            // beside it on the same core, more than the master's own work.
            writers.clear();
            const auto writer = [&writers](Conn& c) {
                if (c.fd >= 0 && !c.closed && c.Pending())
                    writers.push_back(&c);
            };
            writer(mutePeer);
            for (Conn& c : badLogOns)
                if (!c.Pending())
                    c.thenAt = 0; // the same log-ons again
            for (std::vector<Conn>* group : {&muteDisplays, &unfinished, &burst, &rotating, &slowReaders, &badLogOns})
                for (Conn& c : *group)
                    writer(c);
            for (Conn* c : writers)
                polls.push_back({c->fd, short(POLLOUT), 0});
            // The update flooders always read, and write once logged on.
            const size_t floodAt = polls.size();
            for (UpdateFlooder& f : updateFlooders)
                polls.push_back(
                    {f.fd, short(f.closed ? 0 : POLLIN | (f.loggedOn || f.Pending() ? POLLOUT : 0)), 0});
            // The slow peer reads whatever comes.
            const size_t peerAt = polls.size();
            if (slowPeer.fd >= 0)
                polls.push_back({slowPeer.fd, short(slowPeer.closed ? 0 : POLLIN), 0});
            polls.push_back({slow.fd, short(slowClosed ? 0 : POLLIN), 0});
            ::poll(polls.data(), nfds_t(polls.size()), 2);

            for (size_t k = 0; k < displays.size(); ++k) {
                Display& d = *displays[k];
                const short ev = polls[k].revents;
                if (d.closed || d.fd < 0)
                    continue;
                if (ev & (POLLIN | POLLHUP | POLLERR)) {
                    if (&d == &wellBehaved || d.floods) {
                        std::lock_guard<std::mutex> lock(seenLock);
                        d.Read(counting.load());
                    } else {
                        d.Read(counting.load());
                    }
                }
                // The repeating, the lagging and the probing display write
                // by the clock.
                if (!d.closed && ((ev & POLLOUT) || d.Pending() || d.repeats || d.lags || d.probes))
                    d.Write();
            }
            for (size_t k = 0; k < writers.size(); ++k)
                if (writers[k]->fd >= 0 && polls[displays.size() + k].revents)
                    writers[k]->Push();
            for (size_t k = 0; k < updateFlooders.size(); ++k) {
                UpdateFlooder& f = updateFlooders[k];
                const short ev = polls[floodAt + k].revents;
                if (f.closed)
                    continue;
                if (ev & (POLLIN | POLLHUP | POLLERR))
                    f.Read();
                if (!f.closed && (ev & POLLOUT))
                    f.Write();
            }
            if (slowPeer.fd >= 0 && !slowPeer.closed) {
                if (polls[peerAt].revents & (POLLIN | POLLHUP | POLLERR))
                    slowPeer.Read();
                if (!slowPeer.closed)
                    slowPeer.Answer();
            }
            // A bad log-on sender that the master closed connects again.
            for (Conn& c : badLogOns)
                if (c.closed)
                    ConnectBadLogOn(c);
            if (loadOpened)
                ReadSlowly();
            // The non-reading displays claim a step far ahead every second.
            if (loadOpened && Clock::now() >= nextClaim) {
                nextClaim += std::chrono::seconds(1);
                for (Conn& c : muteDisplays)
                    if (!c.closed && c.fd >= 0) {
                        c.out += Frame("CalC", " 2000000000");
                        c.Push();
                    }
            }
            // The slow sender: one byte of its log-on a second; the
            // master's close shows as the end of its input.
            if (slow.fd >= 0 && !slowClosed) {
                if (polls.back().revents & (POLLIN | POLLHUP | POLLERR)) {
                    char c;
                    const ssize_t r = ::recv(slow.fd, &c, 1, 0);
                    if (r == 0 || (r < 0 && !Transient(errno)))
                        slowClosed = true;
                }
                if (!slowClosed && Clock::now() >= nextByte && slowAt < slowLogOn.size()) {
                    if (::send(slow.fd, slowLogOn.data() + slowAt, 1, MSG_NOSIGNAL) == 1)
                        ++slowAt;
                    nextByte += std::chrono::seconds(1);
                }
            }
        }
    }

    // Whether the well-behaved display and every flooding one still open
    // received the step.
    bool Saw(int step)
    {
        std::lock_guard<std::mutex> lock(seenLock);
        for (const Display& f : flooders)
            if (!f.closed && f.seen.count(step) == 0)
                return false;
        return wellBehaved.seen.count(step) != 0;
    }

    // The burst's connections that the master closed before it sent them
    // its configuration, and those it has not served yet.
    void BurstServed(int& closedWithout, int& waiting)
    {
        for (Conn& c : burst) {
            char header[18];
            const ssize_t r = ::recv(c.fd, header, sizeof header, MSG_PEEK | MSG_DONTWAIT);
            if (r == sizeof header && std::string(header + 14, 4) == "INIT")
                continue;
            if (r < 0 && Transient(errno))
                ++waiting;
            else
                ++closedWithout;
        }
    }

    // The slow readers the master has closed (with or without bytes left
    // unread at the reader).
    int SlowReadersClosed()
    {
        int n = 0;
        for (Conn& c : slowReaders) {
            pollfd p{c.fd, short(POLLIN | POLLRDHUP), 0};
            if (c.closed || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))))
                ++n;
        }
        return n;
    }

    void Close()
    {
        for (int s : silent)
            ::close(s);
        std::vector<Conn*> all{&slow, &mutePeer, &wellBehaved, &newcomer, &repeater, &lagging, &probe, &slowPeer};
        for (Conn& c : slowReaders)
            all.push_back(&c);
        for (UpdateFlooder& f : updateFlooders)
            all.push_back(&f);
        for (Conn& c : badLogOns)
            all.push_back(&c);
        for (Conn& c : burst)
            all.push_back(&c);
        for (Conn& c : rotating)
            all.push_back(&c);
        for (Display& f : flooders)
            all.push_back(&f);
        for (Conn& c : muteDisplays)
            all.push_back(&c);
        for (Conn& c : unfinished)
            all.push_back(&c);
        for (Conn* c : all)
            if (c->fd >= 0)
                ::close(c->fd);
    }
};

std::string MasterText(const TcipLoadPlan& plan)
{
    std::ostringstream t;
    t << "System: loadmaster\nNsecs= 1\nChngLogOn= " << (plan.changeLog ? "ON" : "OFF") << "\n";
    t << "DmmyAppl: plant\nNhist= 100\n";
    for (int i = 0; i < 20; ++i)
        t << (i % 2 ? "Cvr: Y" : "Mvr: U") << i << "\nMode= TRACKING\nMeas= " << i << ".5\n";
    t << "MasterTcip: link\nMasterPort= 0\nInitOn= " << (plan.initOn ? "ON" : "OFF")
      << "\nHistOn= " << (plan.histOn ? "ON" : "OFF") << "\nModlOn= OFF\n"
         "WriteHosts= 1 \"" << From::Permitted << "\"\n";
    return t.str();
}

long long FileBytes(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? (long long)st.st_size : 0;
}

MasterTcip* MasterOf(SystemSlot& slot)
{
    return slot.root ? dynamic_cast<MasterTcip*>(slot.root->masterLink) : nullptr;
}

// The program's own peer engine in a process of its own (forked before any
// thread starts): it waits for the word of the load's start on control,
// then runs a system with a "RemoteTcip:" and a "TcipProc:" on the master's
// variables, a pass every 10 ms as the window's timer makes them, pausing
// hiccupMs after every 50th step it takes; at the word of the end (or the
// end of control) it writes every step it took to results and ends.
[[noreturn]] void RunPeerEngine(int port, int control, int results, int hiccupMs)
{
    // Nothing of the master's: its sockets are the parent's.
    std::vector<int> open;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (dirent* e = ::readdir(d))
            if (e->d_name[0] != '.')
                open.push_back(std::atoi(e->d_name));
        ::closedir(d);
    }
    for (int fd : open)
        if (fd > 2 && fd != control && fd != results)
            ::close(fd);
    char word = 0;
    if (::read(control, &word, 1) != 1)
        ::_exit(0);
    LogFileName = "peer.out";
    std::ostringstream t;
    t << "System: peer\nChngLogOn= OFF\nDmmyAppl: own\nNhist= 100\n";
    for (int i = 0; i < 20; ++i)
        t << "Tvr: " << (i % 2 ? "Y" : "U") << i << "\n";
    t << "TcipProc: master\nCalcHist= OFF\n";
    for (int i = 0; i < 20; ++i)
        t << "TcipXvr: " << (i % 2 ? "Y" : "U") << i << "\n";
    t << "RemoteTcip: link\nMasterAddr= \"127.0.0.1\"\nMasterPort= " << port << "\n";
    std::ofstream("peer.cfg") << t.str();
    static const char* const name = "peer.cfg";
    SystemSlot slot;
    slot.cnfgName = name;
    slot.command = CalcFlag::Init;
    RunSystem(&slot);
    std::set<int> taken;
    int last = -1;
    for (;;) {
        pollfd p{control, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0)
            break;
        slot.command = CalcFlag::Step;
        RunSystem(&slot);
        if (slot.root && slot.root->N != last) {
            last = slot.root->N;
            taken.insert(last);
            if (hiccupMs > 0 && taken.size() % 50 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(hiccupMs));
        }
    }
    std::vector<int> steps(taken.begin(), taken.end());
    const char* at = reinterpret_cast<const char*>(steps.data());
    size_t left = steps.size() * sizeof(int);
    while (left > 0) {
        const ssize_t n = ::write(results, at, left);
        if (n <= 0)
            break;
        at += n;
        left -= size_t(n);
    }
    ::_exit(0);
}

// The steps the peer engine wrote before it ended.
std::set<int> PeerEngineSteps(int results)
{
    std::string bytes;
    char buf[65536];
    for (ssize_t n; (n = ::read(results, buf, sizeof buf)) > 0;)
        bytes.append(buf, size_t(n));
    std::set<int> steps;
    for (size_t at = 0; at + sizeof(int) <= bytes.size(); at += sizeof(int)) {
        int step = 0;
        std::memcpy(&step, bytes.data() + at, sizeof step);
        steps.insert(step);
    }
    return steps;
}

} // namespace

TcipLoadResult RunTcipLoad(const TcipLoadPlan& plan)
{
    TcipLoadResult result;
    RegisterEngineClasses();
    RegisterVariableClasses();
    RegisterConnectionClasses();
    const std::string logWas = LogFileName;
    if (LogFileName.empty())
        LogFileName = "tcipload.out";
    std::ofstream("loadmaster.cfg") << MasterText(plan);
    static const char* const name = "loadmaster.cfg";
    SystemSlot slot;
    slot.cnfgName = name;
    const auto run = [&slot](int command) {
        slot.command = command;
        RunSystem(&slot);
    };
    run(CalcFlag::Init);
    if (slot.root && plan.waitPeers)
        slot.root->waitPeers = 1; // as a simulated plant sets it
    run(CalcFlag::Step); // the port opens
    MasterTcip* master = MasterOf(slot);
    const int port = master ? master->ListeningPort() : -1;

    // Two descriptors a connection (ours and the master's) and room for the
    // rest of the process; the silent connections give way when the limit
    // stays too low.
    result.silentWanted = plan.silent;
    const long long others = 8LL + plan.floods + plan.muteDisplays + plan.unfinished +
                             (long long)plan.logOnHosts * plan.logOnPerHost + plan.badLogOns + 32;
    const long long spare = 64 + OpenDescriptors() + 2 * others;
    const long long limit =
        NetRaiseDescriptorLimit(spare + 2LL * (plan.silent + plan.slowReaders + plan.updateFlooders));
    const long long room = std::max(0LL, (limit - spare) / 2);
    const int updateFlooders = int(std::min<long long>(plan.updateFlooders, room));
    const int slowReaders = int(std::min<long long>(plan.slowReaders, room - updateFlooders));
    const int silent = int(std::min<long long>(plan.silent, room - updateFlooders - slowReaders));

    Clients clients;
    clients.port = port;
    clients.plan = plan;
    clients.silentWanted = silent;
    clients.slowWanted = slowReaders;
    clients.updateFloodersWanted = updateFlooders;

    // The program's own peer engine, forked before any thread starts.
    int control[2] = {-1, -1}, results[2] = {-1, -1};
    pid_t engine = -1;
    if (port > 0 && plan.slowPeer == TcipLoadPlan::SlowPeer::Engine && ::pipe(control) == 0 &&
        ::pipe(results) == 0) {
        std::fflush(nullptr);
        engine = ::fork();
        if (engine == 0)
            RunPeerEngine(port, control[0], results[1], plan.engineHiccupMs);
        ::close(control[0]);
        ::close(results[1]);
    }
    // The connections the master held for the slow peer (by serial) and
    // whether one is held now.
    std::set<long long> slowPeerSerials;
    bool slowPeerHeld = false;
    // The passes in which the master first held the newcomer, and first
    // held it logged on.
    Clock::time_point newcomerHeldAt{}, newcomerLoggedAt{};

    const std::string burstPrefix = "127.0." + std::to_string(From::BurstNet) + ".";
    const std::chrono::milliseconds interval(plan.intervalMs);
    // Steps at the interval, as the window's run timer gives them (a tick
    // that a long pass overran is not made up); a held step is tried on the
    // next tick.
    // Also the steps per second of the time the master was not kept
    // waiting for a processor (runRate): what the master makes of the time
    // the machine gives it, however busy the machine is with others.
    const auto phase = [&](double seconds, int& steps, int& held, double& passMost, long long* rssMost,
                           bool loaded, double& runRate) {
        const Clock::time_point start = Clock::now();
        const double waitedBefore = RunqueueSeconds();
        Clock::time_point next = start;
        // Loaded, until the probe's updates the plan asks for are answered.
        const auto more = [&] {
            return loaded && plan.probeAnswersLeast > 0 && clients.probeAnswers.load() < plan.probeAnswersLeast &&
                   Seconds(Clock::now() - start) < plan.loadedSecondsMost;
        };
        while (Seconds(Clock::now() - start) < seconds || more()) {
            const Clock::time_point t0 = Clock::now();
            run(CalcFlag::Step);
            const double ms = 1e3 * Seconds(Clock::now() - t0);
            passMost = std::max(passMost, ms);
            result.passMsMost = std::max(result.passMsMost, ms);
            result.passMsTotal += ms;
            ++result.passes;
            if (slot.root->stepDeferred) {
                ++held;
            } else {
                ++steps;
                if (loaded)
                    result.loadedStepSeconds.push_back(Seconds(Clock::now() - start));
            }
            if (loaded)
                result.loadedPassMs.push_back(ms);
            master = MasterOf(slot);
            slowPeerHeld = false;
            int peers = 0, mute = 0, burstHeld = 0;
            long long buffered = 0;
            for (node* c = master ? master->First() : nullptr; c; c = c->Next()) {
                auto* p = dynamic_cast<TcipPeer*>(c);
                ++peers;
                if (p && p->Address == From::MuteDisplays)
                    ++mute;
                if (p && p->Address.rfind(burstPrefix, 0) == 0)
                    ++burstHeld;
                if (p && p->Address == From::Newcomer) {
                    if (newcomerHeldAt == Clock::time_point{})
                        newcomerHeldAt = Clock::now();
                    if (p->LoggedOn() && newcomerLoggedAt == Clock::time_point{})
                        newcomerLoggedAt = Clock::now();
                }
                // The program's own peer engine connects from the
                // permitted address, where no other peer engine is.
                if (p && (p->Address == From::SlowPeer ||
                          (engine > 0 && p->Address == From::Permitted && (p->Role() & TcipRole::MasterEngine)))) {
                    slowPeerSerials.insert(p->Serial);
                    slowPeerHeld = true;
                }
                if (p && p->RecvBuf)
                    buffered += p->RecvLen;
                if (p && p->PendingTail)
                    buffered += p->SendLen + p->QueuedBytes;
            }
            // When the master last held one of the burst's connections.
            if (loaded && burstHeld > 0)
                result.burstHeldSeconds = Seconds(Clock::now() - start);
            result.peersMost = std::max(result.peersMost, peers);
            result.mutePeersMost = std::max(result.mutePeersMost, mute);
            result.bufferedMost = std::max(result.bufferedMost, buffered);
            result.peersAtEnd = peers;
            if (rssMost)
                *rssMost = std::max(*rssMost, ResidentKb());
            const Clock::time_point now = Clock::now();
            while (next <= now)
                next += interval;
            std::this_thread::sleep_until(next);
        }
        const double wall = Seconds(Clock::now() - start);
        const double waitedAfter = RunqueueSeconds();
        const double waited = waitedBefore >= 0.0 && waitedAfter >= waitedBefore ? waitedAfter - waitedBefore : 0.0;
        runRate = double(steps) / std::max(1e-3, wall - std::min(waited, wall));
        return double(steps) / wall;
    };

    if (port <= 0) {
        result.problem = "the master did not listen";
    } else {
        std::thread remotes([&clients] { clients.Run(); });
        int held = 0;
        double passMost = 0.0;
        result.unloadedRate =
            phase(plan.unloadedSeconds, result.stepsAlone, held, passMost, nullptr, false, result.unloadedRunRate);

        result.rssBeforeKb = ResidentKb();
        result.rssMostKb = result.rssBeforeKb;
        const long long logBefore = FileBytes(LogFileName);
        clients.counting = true;
        clients.load = true;
        if (engine > 0 && ::write(control[1], "s", 1) != 1)
            result.problem = "the peer engine did not start";
        const int firstLoaded = slot.root->N + 1;
        const Clock::time_point loadFrom = Clock::now();
        result.loadedRate = phase(plan.loadedSeconds, result.stepsLoaded, result.heldSteps,
                                  result.passMsMostLoaded, &result.rssMostKb, true, result.loadedRunRate);
        const int lastLoaded = slot.root->N;
        const Clock::time_point loadEnd = Clock::now();
        std::set<int> peerSteps;
        if (engine > 0) {
            ::close(control[1]);
            peerSteps = PeerEngineSteps(results[0]);
            ::close(results[0]);
            ::waitpid(engine, nullptr, 0);
        }
        result.logBytes = FileBytes(LogFileName) - logBefore;
        result.logBytesPerMinute = 60.0 * double(result.logBytes) / std::max(1e-3, Seconds(loadEnd - loadFrom));
        clients.counting = false;
        // The last state may still be on its way, or wait at the master
        // behind what a display has not taken yet: link passes send it, as
        // the window makes them between steps.
        for (int i = 0; i < 400 && !clients.Saw(lastLoaded); ++i) {
            run(CalcFlag::MessagePass);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        clients.stop = true;
        remotes.join();
        result.rssAfterKb = ResidentKb();

        for (int step = firstLoaded; step <= lastLoaded; ++step)
            result.stepsMissed += clients.wellBehaved.seen.count(step) ? 0 : 1;
        result.wellBehavedClosed = clients.wellBehaved.closed;
        result.silentOpened = int(clients.silent.size());
        result.slowSenderClosed = clients.slowClosed;
        result.burstOpened = int(clients.burst.size());
        clients.BurstServed(result.burstWithoutInit, result.burstWaiting);
        if (clients.newcomer.gotInit)
            result.newcomerInitMs = 1e3 * Seconds(clients.newcomer.initAt - clients.newcomer.connectedAt);
        if (newcomerHeldAt != Clock::time_point{})
            result.newcomerHeldMs = 1e3 * Seconds(newcomerHeldAt - clients.newcomer.connectedAt);
        if (newcomerLoggedAt != Clock::time_point{})
            result.newcomerLoggedOnMs = 1e3 * Seconds(newcomerLoggedAt - clients.newcomer.connectedAt);
        result.updateFloodersLoggedOnAtNewcomer = clients.updateFloodersLoggedOnAtNewcomer;
        if (clients.lagging.closed)
            result.laggingClosedSeconds = Seconds(clients.lagging.closedAt - clients.loadStart);
        result.slowReadersOpened = int(clients.slowReaders.size());
        result.slowReadersClosed = clients.SlowReadersClosed();
        result.badLogOnConnections = clients.badLogOnConnections;
        result.updateFloodersOpened = int(clients.updateFlooders.size());
        for (UpdateFlooder& f : clients.updateFlooders) {
            result.updateFloodersLoggedOn += f.loggedOn ? 1 : 0;
            if (f.loggedOn)
                result.updateFloodersLoggedOnSeconds =
                    std::max(result.updateFloodersLoggedOnSeconds, Seconds(f.loggedOnAt - clients.loadStart));
            pollfd p{f.fd, short(POLLIN | POLLRDHUP), 0};
            if (f.closed || (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))))
                ++result.updateFloodersClosed;
            result.updateFloodSent += f.sent;
            result.updateFloodAnswered += f.answered;
            result.updateFloodRefused += f.refused;
        }
        const Display& probe = clients.probe;
        result.probeUpdates = (long long)probe.probeSent.size();
        result.probeAnswers = (long long)probe.probeNext;
        for (size_t k = 0; k < probe.probeSent.size(); ++k) {
            if (Seconds(loadEnd - probe.probeSent[k]) < 2.0)
                continue;
            ++result.probeSent;
            if (probe.probeAnswered[k] == Clock::time_point{})
                continue;
            const double ms = 1e3 * Seconds(probe.probeAnswered[k] - probe.probeSent[k]);
            result.probeWithin2s += ms <= 2000.0 ? 1 : 0;
            result.probeAnswerMsMost = std::max(result.probeAnswerMsMost, ms);
        }
        if (plan.slowPeer != TcipLoadPlan::SlowPeer::None) {
            result.slowPeerConnections = int(slowPeerSerials.size());
            result.slowPeerCloses = result.slowPeerConnections - (slowPeerHeld ? 1 : 0);
            const std::set<int>& taken = engine > 0 ? peerSteps : clients.slowPeer.seen;
            for (int step = firstLoaded; step <= lastLoaded; ++step)
                result.slowPeerStepsMissed += taken.count(step) ? 0 : 1;
        }
        for (const Display& f : clients.flooders) {
            result.updatesSent += f.sent;
            result.updatesAnswered += f.answered;
            result.updatesRefused += f.refused;
            // Counted from its first state on: a busy machine may have its
            // client connect a while after the load began.
            int shown = 0, first = -1;
            for (int step = firstLoaded; step <= lastLoaded; ++step)
                if (f.seen.count(step)) {
                    ++shown;
                    first = first < 0 ? step : first;
                }
            const int of = first < 0 ? lastLoaded - firstLoaded + 1 : lastLoaded - first + 1;
            if (&f == &clients.flooders.front() ||
                (long long)shown * result.stepsShownOf < (long long)result.stepsShownLeast * of) {
                result.stepsShownLeast = shown;
                result.stepsShownOf = of;
            }
            result.displaysClosed += f.closed ? 1 : 0;
        }
        clients.Close();
    }

    if (slot.root) {
        CurSystem = slot.root;
        LogScope log;
        delete slot.root;
        slot.root = nullptr;
    }
    CurSystem = nullptr;
    CurSlot = nullptr;
    LogFileName = logWas;
    return result;
}
