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
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string Frame(const char* kind, const std::string& payload)
{
    char header[40] = {};
    std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, int(payload.size()) + 19, kind);
    std::string frame(header, 18);
    frame += payload;
    frame += '\0';
    return frame;
}

// A non-blocking client whose connection to 127.0.0.1 at the port is under
// way.
int Connect(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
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

// A display that floods its master with updates: it reads whatever the
// master sends, answers each step as a display does, and sends updates
// whenever its socket takes them.
struct Flooder {
    int fd = -1;
    bool connected = false;
    bool closed = false;
    std::string in;
    std::string out;
    long long value = 0;
    int steps = 0; // "CALC" received while counting
    long long sent = 0, answered = 0, refused = 0;

    void Read(bool counting)
    {
        char buf[65536];
        for (;;) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, 0);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                closed = true;
                return;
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
                return;
            }
            if (in.size() - at < size_t(len))
                break;
            const std::string kind = in.substr(at + 14, 4);
            if (kind == "CALC") {
                if (counting)
                    ++steps;
                // The step is the first number of its payload.
                const int step = std::atoi(in.c_str() + at + 18);
                out += Frame("CalC", " " + std::to_string(step));
            } else if (kind == "SYNC") {
                ++answered;
            } else if (kind == "REJT") {
                ++refused;
            }
            at += size_t(len);
        }
        in.erase(0, at);
    }

    void Write()
    {
        // New updates only when the last batch went out, so that an answer
        // to a step waits behind one batch at most here.
        if (out.empty())
            for (int i = 0; i < 16; ++i) {
                out += Frame("UPDT", " .Terr= " + std::to_string(++value % 100000));
                ++sent;
            }
        while (!out.empty()) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    closed = true;
                return;
            }
            out.erase(0, size_t(n));
        }
    }
};

// The load: every client on one thread of its own, polled.
struct Clients {
    int port = 0;
    int silentWanted = 0;
    int floods = 0;
    bool slow = false;
    std::atomic<bool> stop{false};
    std::atomic<bool> counting{false};

    std::vector<int> silent;
    int slowFd = -1;
    bool slowClosed = false;
    std::vector<Flooder> flooders;

    void Run()
    {
        for (int i = 0; i < silentWanted; ++i) {
            const int s = Connect(port);
            if (s >= 0)
                silent.push_back(s);
        }
        if (slow)
            slowFd = Connect(port);
        flooders.resize(size_t(floods));
        for (Flooder& f : flooders)
            f.fd = Connect(port);
        const std::string logOn = Frame("LGON", " 256 -1");
        const std::string slowLogOn = Frame("LGON", " 256 -1");
        size_t slowAt = 0;
        Clock::time_point nextByte = Clock::now();

        std::vector<pollfd> polls;
        while (!stop.load()) {
            polls.clear();
            for (const Flooder& f : flooders)
                polls.push_back({f.fd, short(f.closed ? 0 : (f.connected ? POLLIN | POLLOUT : POLLOUT)), 0});
            polls.push_back({slowFd, short(slowClosed ? 0 : POLLIN), 0});
            ::poll(polls.data(), nfds_t(polls.size()), 2);
            for (size_t k = 0; k < flooders.size(); ++k) {
                Flooder& f = flooders[k];
                const short ev = polls[k].revents;
                if (f.closed || f.fd < 0 || ev == 0)
                    continue;
                if (!f.connected && (ev & POLLOUT)) {
                    f.connected = true;
                    f.out = logOn;
                }
                if (ev & (POLLIN | POLLHUP | POLLERR))
                    f.Read(counting.load());
                if (!f.closed && (ev & POLLOUT))
                    f.Write();
            }
            // The slow sender: one byte of its log-on a second; the
            // master's close shows as the end of its input.
            if (slowFd >= 0 && !slowClosed) {
                if (polls.back().revents & (POLLIN | POLLHUP | POLLERR)) {
                    char c;
                    const ssize_t r = ::recv(slowFd, &c, 1, 0);
                    if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
                        slowClosed = true;
                }
                if (!slowClosed && Clock::now() >= nextByte && slowAt < slowLogOn.size()) {
                    if (::send(slowFd, slowLogOn.data() + slowAt, 1, MSG_NOSIGNAL) == 1)
                        ++slowAt;
                    nextByte += std::chrono::seconds(1);
                }
            }
        }
    }

    void Close()
    {
        for (int s : silent)
            ::close(s);
        if (slowFd >= 0)
            ::close(slowFd);
        for (Flooder& f : flooders)
            if (f.fd >= 0)
                ::close(f.fd);
    }
};

std::string MasterText(bool changeLog)
{
    std::ostringstream t;
    t << "System: loadmaster\nNsecs= 1\nChngLogOn= " << (changeLog ? "ON" : "OFF") << "\n";
    t << "DmmyAppl: plant\nNhist= 100\n";
    for (int i = 0; i < 20; ++i)
        t << (i % 2 ? "Cvr: Y" : "Mvr: U") << i << "\nMode= TRACKING\nMeas= " << i << ".5\n";
    t << "MasterTcip: link\nMasterPort= 0\nInitOn= OFF\nHistOn= OFF\nModlOn= OFF\n"
         "WriteHosts= 1 \"127.0.0.1\"\n";
    return t.str();
}

MasterTcip* MasterOf(SystemSlot& slot)
{
    return slot.root ? dynamic_cast<MasterTcip*>(slot.root->masterLink) : nullptr;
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
    std::ofstream("loadmaster.cfg") << MasterText(plan.changeLog);
    static const char* const name = "loadmaster.cfg";
    SystemSlot slot;
    slot.cnfgName = name;
    const auto run = [&slot](int command) {
        slot.command = command;
        RunSystem(&slot);
    };
    run(CalcFlag::Init);
    run(CalcFlag::Step); // the port opens
    MasterTcip* master = MasterOf(slot);
    const int port = master ? master->ListeningPort() : -1;

    // Two descriptors a silent connection (ours and the master's), two
    // for each display, and room for the rest of the process.
    result.silentWanted = plan.silent;
    const long long spare = 64 + OpenDescriptors() + 4LL * (plan.floods + 1);
    const long long limit = NetRaiseDescriptorLimit(spare + 2LL * plan.silent);
    const int silent = int(std::max(0LL, std::min<long long>(plan.silent, (limit - spare) / 2)));

    const std::chrono::milliseconds interval(plan.intervalMs);
    // Steps at the interval, as the window's run timer gives them (a tick
    // that a long pass overran is not made up); a held step is tried on the
    // next tick.
    const auto phase = [&](double seconds, int& steps, int& held) {
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (Seconds(Clock::now() - start) < seconds) {
            const Clock::time_point t0 = Clock::now();
            run(CalcFlag::Step);
            const double ms = 1e3 * Seconds(Clock::now() - t0);
            result.passMsMost = std::max(result.passMsMost, ms);
            result.passMsTotal += ms;
            ++result.passes;
            if (slot.root->stepDeferred)
                ++held;
            else
                ++steps;
            master = MasterOf(slot);
            int peers = 0;
            long long buffered = 0;
            for (node* c = master ? master->First() : nullptr; c; c = c->Next()) {
                auto* p = dynamic_cast<TcipPeer*>(c);
                ++peers;
                if (p && p->RecvBuf)
                    buffered += p->RecvLen;
                if (p && p->PendingTail)
                    buffered += p->SendLen;
            }
            result.peersMost = std::max(result.peersMost, peers);
            result.bufferedMost = std::max(result.bufferedMost, buffered);
            result.peersAtEnd = peers;
            const Clock::time_point now = Clock::now();
            while (next <= now)
                next += interval;
            std::this_thread::sleep_until(next);
        }
        return double(steps) / Seconds(Clock::now() - start);
    };

    if (port <= 0) {
        result.problem = "the master did not listen";
    } else {
        int steps = 0, held = 0;
        result.unloadedRate = phase(plan.unloadedSeconds, steps, held);

        result.rssBeforeKb = ResidentKb();
        Clients clients;
        clients.port = port;
        clients.silentWanted = silent;
        clients.floods = plan.floods;
        clients.slow = plan.slowSender;
        clients.counting = true;
        std::thread load([&clients] { clients.Run(); });
        steps = 0;
        held = 0;
        result.loadedRate = phase(plan.loadedSeconds, steps, held);
        result.stepsLoaded = steps;
        result.heldSteps = held;
        clients.counting = false;
        clients.stop = true;
        load.join();
        result.rssAfterKb = ResidentKb();

        result.silentOpened = int(clients.silent.size());
        result.slowSenderClosed = clients.slowClosed;
        result.stepsShownLeast = clients.flooders.empty() ? 0 : INT32_MAX;
        for (const Flooder& f : clients.flooders) {
            result.updatesSent += f.sent;
            result.updatesAnswered += f.answered;
            result.updatesRefused += f.refused;
            result.stepsShownLeast = std::min(result.stepsShownLeast, f.steps);
            result.displaysClosed += f.closed ? 1 : 0;
        }
        clients.Close();
    }

    if (slot.root) {
        CurSystem = slot.root;
        const bool opened = !LogFile && LogOpen();
        delete slot.root;
        slot.root = nullptr;
        if (opened)
            LogClose();
    }
    CurSystem = nullptr;
    CurSlot = nullptr;
    LogFileName = logWas;
    return result;
}
