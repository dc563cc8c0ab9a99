// Benchmark of the TCP/IP link over loopback: the framing's throughput
// (messages near the size limit and smaller) beside a plain copy of the
// same bytes through loopback sockets, with their ratio; the master's link
// work per step for 10 remote displays and 2 peer engines on a system of
// 200 variables; the "UPDT" -> "SYNC" round trip between a display and its
// master stepping back to back; the time to work off a 1000-step history
// backlog; the master's step rate alone (with one well-behaved display)
// and under the full load beside it (1000 silent connections, a log-on
// trickled a byte a second, a peer engine that takes nothing, 300
// non-reading displays from one host, 400 long messages left unfinished,
// 10 displays flooding updates; tcipload.h); under a burst of 3200
// log-ons with a permitted display logging on behind it, with repeated
// and rotating log-ons (its time to the configuration, the log's growth);
// and on a master that waits for its peers, beside a peer that keeps
// answering steps behind the awaited one (when it is closed). Each load
// reports the longest pass and how many passes took longer than 50 ms
// (pass_bound_ms, passes_over_bound): the bound the master keeps under
// load on an idle machine, which no test checks.
//
// The floods, each on a master stepping every 10 ms that sends its
// configuration and history at each log-on, beside a permitted display
// logged on before it that sends an update every 100 ms (the share
// answered within 2 s) and a read-only display connecting 3 s into it
// (its time to the configuration), with the steps of each 10 s against the
// rate alone and the resident memory: 7968 read-only displays (249 hosts
// of 32) with a receive buffer of 1 KB reading 16 bytes every 9 s; 28
// connections of the permitted host sending log-ons with a code that is
// none as fast as their sockets take them; 3200 displays that log on and
// never read; 7968 read-only displays (the slow readers' hosts) that read
// everything and send updates as fast as the master takes them (how many
// it got to log on, and when). And the slow peers, on a master stepping
// every 10 ms that waits for its peers: a peer engine working 120 ms on
// each step, one answering each step 2 s late, and the program's own peer
// engine in a process of its own, with and without a pause of 1.5 s after
// every 50th step (how often each was closed, the steps it missed).
//
// The remotes of the master benchmarks are raw sockets read here, outside
// the timing; everything runs on one thread, as the program does, and each
// call of a link object is a pass of its own, as the scheduler makes it.
#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "registerall.h"
#include "remotetcip.h"
#include "systems.h"
#include "tcipload.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The masters here listen on ports the system picks ("MasterPort= 0",
// refused outside a test program).
[[maybe_unused]] static const bool anyPort = (MasterTcip::AnyPortForTests = true);

namespace {

using Clock = std::chrono::steady_clock;

void NoPause(int) {}

// A connected pair over 127.0.0.1: the first end non-blocking for a link
// object, the second a plain socket.
std::pair<NetSocket, NetSocket> Pair()
{
    NetSocket listener = NetListen(0, 1);
    const int port = NetLocalPort(listener);
    const NetSocket raw = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(raw, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    NetSocket link = NoSocket;
    while (link == NoSocket)
        link = NetAccept(listener);
    NetClose(listener);
    return {link, raw};
}

NetSocket Connect(int port)
{
    const NetSocket s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    NetSetNonBlocking(s);
    return s;
}

void SendFrame(NetSocket s, const std::string& kind, const std::string& payload)
{
    char header[19];
    std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, int(payload.size() + 19), kind.c_str());
    const std::string frame = std::string(header, 18) + payload + '\0';
    ::send(s, frame.data(), frame.size(), 0);
}

// Reads whatever waits at a non-blocking socket; the bytes read.
long long Drain(NetSocket s)
{
    static char buf[1 << 16];
    long long n = 0;
    for (;;) {
        const ssize_t r = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
        if (r <= 0)
            return n;
        n += r;
    }
}

// Counts the "HIST" headers in what arrives (a frame's header never splits
// across two reads here in a way that matters for a count at the end).
struct Counter {
    std::string tail;
    long long hist = 0;
    void Take(NetSocket s)
    {
        static char buf[1 << 16];
        for (;;) {
            const ssize_t r = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
            if (r <= 0)
                return;
            tail.append(buf, size_t(r));
            for (size_t at = tail.find("HIST"); at != std::string::npos; at = tail.find("HIST", at + 4))
                ++hist;
            tail.erase(0, tail.size() > 3 ? tail.size() - 3 : 0);
        }
    }
};

// A folder of its own with the systems of one benchmark.
class Bench {
public:
    Bench()
    {
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        RegisterAllClasses();
        LogFileName = "tcipbench.out";
        NetSetSleep(&NoPause);
    }
    ~Bench()
    {
        for (SystemSlot* s : entries) {
            CurSystem = s->root;
            delete s->root;
            delete s;
        }
        CurSystem = nullptr;
        LogClose();
        LogFileName.clear();
        NetSetSleep(nullptr);
        QDir::setCurrent(previous);
    }
    SystemSlot* Start(const std::string& file, const std::string& text)
    {
        std::ofstream(file) << text;
        auto* slot = new SystemSlot;
        names.push_back(file);
        slot->cnfgName = names.back().c_str();
        slot->command = CalcFlag::Init;
        RunSystem(slot);
        entries.push_back(slot);
        return slot;
    }
    static void Run(SystemSlot* slot, int command)
    {
        slot->command = command;
        RunSystem(slot);
    }

    // Keeps the configuration names alive (reserved so that they never
    // move).
    void Reserve() { names.reserve(16); }

    QTemporaryDir dir;
    QString previous;
    std::vector<std::string> names;
    std::vector<SystemSlot*> entries;
};

// A master of n variables in one application, with a long history.
std::string MasterText(int variables, int nhist, int n0, const std::string& more = "")
{
    std::ostringstream t;
    t << "System: master\nChngLogOn= OFF\nRunOn= OFF\nN= " << n0 << "\n";
    t << "DmmyAppl: plant\nNhist= " << nhist << "\n";
    for (int i = 0; i < variables; ++i)
        t << (i % 2 ? "Cvr: Y" : "Mvr: U") << i << "\nMode= TRACKING\nMeas= " << i << ".5\n";
    t << "MasterTcip: link\nMasterPort= 0\nInitOn= OFF\nHistOn= OFF\nModlOn= OFF\n" << more;
    return t.str();
}

MasterTcip* MasterOf(SystemSlot* slot)
{
    return slot->root ? dynamic_cast<MasterTcip*>(slot->root->masterLink) : nullptr;
}

// Steps the master once, so that it opens its port; its link, or nullptr
// (and the benchmark skipped) when it does not listen.
MasterTcip* ListeningMaster(SystemSlot* m, benchmark::State& state)
{
    Bench::Run(m, CalcFlag::Step);
    MasterTcip* link = MasterOf(m);
    if (!link || link->ListeningPort() <= 0) {
        state.SkipWithError("the master did not listen");
        return nullptr;
    }
    return link;
}

// ---------------------------------------------------------------------------

// One message through the framing: written into the send stream, framed
// and sent by one link socket, received and handed to its handler by
// another; and the same bytes copied through a plain pair of loopback
// sockets in the same chunks, as the reference. Both are timed message by
// message, in turn, so that the machine's load falls on both alike.
void BM_FramingThroughput(benchmark::State& state)
{
    Bench b;
    b.Reserve();
    b.Start("frame.cfg", "System: frame\nChngLogOn= OFF\n");
    CurSystem = b.entries[0]->root;
    auto pair = Pair();
    // Link objects of the system, whose box takes what they post; the
    // system deletes them.
    auto* sendLink = new TcipSocket;
    auto* recvLink = new TcipSocket;
    CurSystem->xmsgs->Append(sendLink);
    CurSystem->xmsgs->Append(recvLink);
    TcipSocket& sender = *sendLink;
    TcipSocket& receiver = *recvLink;
    sender.Attach(pair.first);
    receiver.kind |= TcipRole::RemoteDisplay; // takes "SYNC"
    receiver.Attach(pair.second);
    auto plain = Pair();
    NetSetNonBlocking(plain.first);
    NetSetNonBlocking(plain.second);

    const int payload = int(state.range(0));
    const std::string text(size_t(payload - 1), 'x');
    const int total = payload + TcipHeaderSize;
    std::vector<char> bytes(size_t(total), 'x');
    std::vector<char> sink(65536);
    double framing = 0.0, loopback = 0.0;
    long long messages = 0;
    for (auto _ : state) {
        Clock::time_point t0 = Clock::now();
        sender.BeginPass(); // each message goes out in a pass of its own
        std::ostream& out = TcipBeginMsg();
        out << text << '\0';
        TcipSendMsg(&sender, "SYNC");
        // The receiver takes it in pieces while the sender pushes its tail.
        for (;;) {
            if (sender.PendingTail)
                sender.Send(nullptr, nullptr, 0);
            const int r = receiver.Receive();
            if (r == TcipRecv::Closed) {
                state.SkipWithError("closed");
                return;
            }
            if (receiver.RecvGot == 0 && !sender.PendingTail)
                break;
        }
        Clock::time_point t1 = Clock::now();
        framing += std::chrono::duration<double>(t1 - t0).count();

        // The same bytes through plain sockets, at most 64000 per send and
        // 65535 per receive as the link's calls.
        int sent = 0, got = 0;
        while (got < total) {
            if (sent < total) {
                const ssize_t n = ::send(plain.first, bytes.data() + sent, size_t(std::min(total - sent, 64000)),
                                         MSG_NOSIGNAL);
                if (n > 0)
                    sent += int(n);
            }
            const ssize_t r = ::recv(plain.second, sink.data(), size_t(std::min(total - got, 65535)), 0);
            if (r > 0)
                got += int(r);
            else if (r == 0) {
                state.SkipWithError("plain pair closed");
                return;
            }
        }
        loopback += std::chrono::duration<double>(Clock::now() - t1).count();
        ++messages;
    }
    const double mb = double(messages) * double(total) / 1e6;
    state.SetBytesProcessed(messages * total);
    state.counters["framing_MBps"] = framing > 0 ? mb / framing : 0.0;
    state.counters["loopback_MBps"] = loopback > 0 ? mb / loopback : 0.0;
    state.counters["ratio"] = framing > 0 && loopback > 0 ? loopback / framing : 0.0;
    NetClose(plain.first);
    NetClose(plain.second);
    CurSystem = nullptr;
}

void BM_MasterStep(benchmark::State& state)
{
    const int displays = 10, engines = 2;
    Bench b;
    b.Reserve();
    SystemSlot* m = b.Start("master.cfg", MasterText(200, 100, 10));
    Bench::Run(m, CalcFlag::Step);
    MasterTcip* link = MasterOf(m);
    const int port = link ? link->ListeningPort() : -1;
    if (port <= 0) {
        state.SkipWithError("the master did not listen");
        return;
    }
    std::vector<NetSocket> remotes;
    for (int i = 0; i < displays + engines; ++i) {
        remotes.push_back(Connect(port));
        SendFrame(remotes.back(), "LGON", i < displays ? " 256 -1" : " 1024 -1");
        Bench::Run(m, CalcFlag::Step);
    }
    for (int i = 0; i < 5; ++i) {
        Bench::Run(m, CalcFlag::Step);
        for (NetSocket s : remotes)
            Drain(s);
    }
    double seconds = 0.0;
    long long bytes = 0;
    long steps = 0;
    for (auto _ : state) {
        CurSystem = m->root;
        ++m->root->N;
        const Clock::time_point t0 = Clock::now();
        link->BeginPass();
        link->Calc(CalcFlag::Step);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        for (NetSocket s : remotes)
            bytes += Drain(s);
        ++steps;
    }
    int peers = 0;
    for (node* c = link->First(); c; c = c->Next())
        ++peers;
    state.counters["ms_per_step"] = steps ? 1e3 * seconds / double(steps) : 0.0;
    state.counters["connections"] = peers;
    state.counters["bytes_per_step"] = steps ? double(bytes) / double(steps) : 0.0;
    for (NetSocket s : remotes)
        NetClose(s);
}

void BM_UpdtSyncRoundTrip(benchmark::State& state)
{
    Bench b;
    b.Reserve();
    SystemSlot* m = b.Start("master.cfg", MasterText(20, 100, 10, "WriteHosts= 1 \"127.0.0.1\"\n"));
    MasterTcip* link = ListeningMaster(m, state);
    if (!link)
        return;
    SystemSlot* d = b.Start("display.cfg", "System: display\nChngLogOn= OFF\nRemoteTcip: link\n"
                                           "MasterAddr= 127.0.0.1\nMasterPort= " +
                                               std::to_string(link->ListeningPort()) + "\n");
    auto* remote = d->root ? dynamic_cast<RemoteTcip*>(d->root->remoteLink) : nullptr;
    for (int i = 0; i < 50 && remote && remote->Sock == NoSocket; ++i)
        Bench::Run(d, CalcFlag::MessagePass);
    Bench::Run(m, CalcFlag::Step);
    for (int i = 0; i < 5; ++i) {
        Bench::Run(d, CalcFlag::MessagePass);
        Bench::Run(m, CalcFlag::Step);
    }
    Bench::Run(d, CalcFlag::MessagePass);
    if (!remote || remote->Sock == NoSocket || !link->First()) {
        state.SkipWithError("the display did not connect");
        return;
    }
    long trips = 0, stuck = 0;
    double seconds = 0.0;
    int value = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        CurSystem = d->root;
        MmbrUpdt((".Zname= " + std::to_string(++value % 1000)).c_str(), nullptr, MmbrFlag::ToMaster);
        int rounds = 0;
        while (remote->holdCountdown > 0.0f && rounds++ < 1000) {
            CurSystem = m->root;
            link->BeginPass();
            link->Calc(CalcFlag::MessagePass);
            CurSystem = d->root;
            remote->BeginPass();
            remote->Calc(CalcFlag::MessagePass);
        }
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (remote->holdCountdown > 0.0f)
            ++stuck;
        ++trips;
    }
    state.counters["us_per_round_trip"] = trips ? 1e6 * seconds / double(trips) : 0.0;
    state.counters["unanswered"] = double(stuck);
}

void BM_HistoryBacklog1000(benchmark::State& state)
{
    Bench b;
    b.Reserve();
    SystemSlot* m = b.Start("master.cfg", MasterText(200, 1100, 1000, "HistOn= ON\n"));
    MasterTcip* link = ListeningMaster(m, state);
    if (!link)
        return;
    double seconds = 0.0;
    long long records = 0;
    long runs = 0;
    for (auto _ : state) {
        const NetSocket s = Connect(link->ListeningPort());
        SendFrame(s, "LGON", " 256 1000");
        Counter got;
        const Clock::time_point t0 = Clock::now();
        CurSystem = m->root;
        int passes = 0;
        do {
            link->BeginPass();
            link->Calc(CalcFlag::MessagePass);
            got.Take(s);
        } while (got.hist < 999 && ++passes < 100000);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        records += got.hist;
        ++runs;
        NetClose(s);
        link->Calc(CalcFlag::MessagePass); // the closed connection goes
    }
    state.counters["s_per_backlog"] = runs ? seconds / double(runs) : 0.0;
    state.counters["records"] = runs ? double(records) / double(runs) : 0.0;
}

// The longest a pass of the master should take under the load, in
// milliseconds (a step of 10 ms waits for no more than a few of them).
constexpr double PassBoundMs = 50.0;

// Runs the load plan once in a folder of its own and gives the counters
// every load reports.
TcipLoadResult RunLoad(benchmark::State& state, const TcipLoadPlan& plan)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    LogFileName = "tcipload.out";
    TcipLoadResult r;
    for (auto _ : state)
        r = RunTcipLoad(plan);
    if (!r.problem.empty())
        state.SkipWithError(r.problem.c_str());
    state.counters["steps_alone"] = r.stepsAlone;
    state.counters["steps_loaded"] = r.stepsLoaded;
    state.counters["steps_per_s_alone"] = r.unloadedRate;
    state.counters["steps_per_s_loaded"] = r.loadedRate;
    state.counters["rate_ratio"] = r.unloadedRate > 0 ? r.loadedRate / r.unloadedRate : 0.0;
    state.counters["held_steps"] = r.heldSteps;
    state.counters["well_behaved_missed"] = r.stepsMissed;
    state.counters["well_behaved_closed"] = r.wellBehavedClosed ? 1 : 0;
    state.counters["pass_ms_most"] = r.passMsMost;
    state.counters["pass_ms_most_loaded"] = r.passMsMostLoaded;
    state.counters["rss_MB_before"] = double(r.rssBeforeKb) / 1e3;
    state.counters["rss_MB_most"] = double(r.rssMostKb) / 1e3;
    state.counters["rss_MB_after"] = double(r.rssAfterKb) / 1e3;
    state.counters["log_kB_per_min"] = r.logBytesPerMinute / 1e3;
    // The bound a pass of the master keeps under load on an idle machine:
    // how many passes of the loaded phase took longer.
    int over = 0;
    for (double ms : r.loadedPassMs)
        over += ms > PassBoundMs ? 1 : 0;
    state.counters["pass_bound_ms"] = PassBoundMs;
    state.counters["passes_loaded"] = double(r.loadedPassMs.size());
    state.counters["passes_over_bound"] = over;
    LogFileName.clear();
    QDir::setCurrent(previous);
    return r;
}

// A plan with one well-behaved display and nothing else, stepping every
// 100 ms, 5 s alone and 15 s loaded.
TcipLoadPlan QuietPlan()
{
    TcipLoadPlan plan;
    plan.silent = 0;
    plan.floods = 0;
    plan.slowSender = false;
    plan.mutePeer = false;
    plan.intervalMs = 100;
    plan.unloadedSeconds = 5.0;
    plan.loadedSeconds = 15.0;
    return plan;
}

// The master stepping every 100 ms, 5 s alone (with a well-behaved display)
// and then 15 s under the full load beside it (longer than the log-on,
// message and stall time-outs, so that the remotes they concern are closed
// within it).
void BM_LoadedStepRate(benchmark::State& state)
{
    TcipLoadPlan plan = QuietPlan();
    plan.silent = 1000;
    plan.floods = 10;
    plan.slowSender = true;
    plan.mutePeer = true;
    plan.muteDisplays = 300;
    plan.unfinished = 400;
    const TcipLoadResult r = RunLoad(state, plan);
    state.counters["silent_opened"] = r.silentOpened;
    state.counters["peers_most"] = r.peersMost;
    state.counters["peers_at_end"] = r.peersAtEnd;
    state.counters["slow_closed"] = r.slowSenderClosed ? 1 : 0;
    state.counters["buffered_kB_most"] = double(r.bufferedMost) / 1e3;
    state.counters["updates_answered"] = double(r.updatesAnswered);
    state.counters["steps_shown_least"] = r.stepsShownLeast;
    state.counters["steps_shown_of"] = r.stepsShownOf;
    state.counters["displays_closed"] = r.displaysClosed;
    state.counters["mute_host_peers_most"] = r.mutePeersMost;
}

// A burst of log-ons on a master stepping every 10 ms (as under "Run"):
// 100 read-only hosts open 32 connections each that log on at once (the
// master sends each its configuration) and never read; 1.5 s later a
// permitted display logs on. Beside them a display repeats its log-on and
// log-ons come from 250 addresses in turn. The newcomer's time to its
// configuration, the burst's connections closed without it, and what the
// log grew by.
void BM_LogOnBurst(benchmark::State& state)
{
    TcipLoadPlan plan = QuietPlan();
    plan.intervalMs = 10;
    plan.initOn = true;
    plan.logOnHosts = 100;
    plan.logOnPerHost = 32;
    plan.newcomerAfterSeconds = 1.5;
    plan.repeatedLogOn = true;
    plan.rotatingLogOns = true;
    const TcipLoadResult r = RunLoad(state, plan);
    state.counters["burst_opened"] = r.burstOpened;
    state.counters["burst_closed_without_init"] = r.burstWithoutInit;
    state.counters["burst_waiting"] = r.burstWaiting;
    state.counters["newcomer_init_ms"] = r.newcomerInitMs;
}

// A master stepping every 10 ms that waits for lagging peers (as with a
// simulated plant), with a peer that reads everything and every 5 ms
// answers a step ten and more behind the last one it got: when it is
// closed, and the steps meanwhile.
void BM_LaggingPeer(benchmark::State& state)
{
    TcipLoadPlan plan = QuietPlan();
    plan.intervalMs = 10;
    plan.waitPeers = true;
    plan.laggingPeer = true;
    const TcipLoadResult r = RunLoad(state, plan);
    state.counters["lagging_closed_s"] = r.laggingClosedSeconds;
}

// A peer engine on a master stepping every 10 ms that waits for its peers
// (as with a simulated plant), logging on after the master's first 80 or
// 100 steps (its history, sent at the log-on): one whose answers go
// backwards (every 20 ms the step last-10-k, k going round 0..996), one
// that answers nothing for 9 s and then the newest step it got, again and
// again, and one working 120 ms on each message it is sent, history
// included, answering each step when done; or no peer at all. When the
// master closed it (seconds from its log-on, -1: never) and the master's
// steps in each 10 s.
enum class HeldBy { Nobody, Backwards, CatchUp, Working };

struct HoldingPeer {
    HeldBy kind = HeldBy::Nobody;
    NetSocket fd = NoSocket;
    std::string in, out;
    bool closed = false;
    int lastStep = 0; // the newest step it was sent
    int k = 0;
    Clock::time_point next{}, busyUntil{};
    std::vector<std::pair<Clock::time_point, int>> due; // answers when their work is done

    void Read(Clock::time_point now)
    {
        char buf[1 << 16];
        for (;;) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed = true;
                return;
            }
            if (r < 0)
                break;
            in.append(buf, size_t(r));
        }
        size_t at = 0;
        while (in.size() - at >= 18) {
            const size_t len = size_t(std::atoi(in.substr(at + 6, 7).c_str()));
            if (len < 19 || in.size() - at < len)
                break;
            const std::string kind = in.substr(at + 14, 4);
            const int step = std::atoi(in.c_str() + at + 18);
            if (kind == "TCIP")
                lastStep = std::max(lastStep, step);
            if (kind == "TCIP" || kind == "TCiP") {
                busyUntil = std::max(busyUntil, now) + std::chrono::milliseconds(120);
                if (kind == "TCIP")
                    due.emplace_back(busyUntil, step);
            }
            at += len;
        }
        in.erase(0, at);
    }

    void Write(Clock::time_point now)
    {
        const auto answer = [this](int step) { out += Frame("CalC", " " + std::to_string(step)); };
        if (kind == HeldBy::Working) {
            size_t done = 0;
            for (; done < due.size() && due[done].first <= now; ++done)
                answer(due[done].second);
            due.erase(due.begin(), due.begin() + long(done));
        } else if (kind == HeldBy::Backwards) {
            for (; next <= now; next += std::chrono::milliseconds(20)) {
                if (lastStep > 0)
                    answer(lastStep - 10 - k);
                k = (k + 1) % 997;
            }
        } else if (kind == HeldBy::CatchUp && now >= next) {
            next = now + std::chrono::seconds(9);
            if (lastStep > 0)
                answer(lastStep);
        }
        if (!out.empty()) {
            const ssize_t n = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                out.erase(0, size_t(n));
        }
    }

    static std::string Frame(const char* kind, const std::string& payload)
    {
        char header[19];
        std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, int(payload.size() + 19), kind);
        return std::string(header, 18) + payload + '\0';
    }
};

void BM_HeldByPeer(benchmark::State& state)
{
    const auto kind = HeldBy(state.range(0));
    const int history = int(state.range(1));
    constexpr double Seconds = 30.0;
    double closedAfter = -1.0;
    std::vector<double> stepTimes;
    for (auto _ : state) {
        Bench b;
        b.Reserve();
        std::ostringstream t;
        t << "System: peers\nNsecs= 1\nChngLogOn= OFF\nDmmyAppl: plant\nNhist= 200\n";
        for (int i = 0; i < 20; ++i)
            t << (i % 2 ? "Cvr: Y" : "Mvr: U") << i << "\nMode= TRACKING\nMeas= " << i << ".5\n";
        t << "MasterTcip: link\nMasterPort= 0\nInitOn= OFF\nHistOn= ON\nModlOn= OFF\n";
        SystemSlot* m = b.Start("peers.cfg", t.str());
        if (!m->root) {
            state.SkipWithError("no master");
            return;
        }
        m->root->waitPeers = 1; // as the simulated plant sets it
        const auto tick = [](Clock::time_point& next) {
            next += std::chrono::milliseconds(10);
            const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(next - Clock::now()).count();
            if (wait > 0)
                ::usleep(useconds_t(wait));
        };
        Clock::time_point next = Clock::now();
        for (int i = 0; i < history; ++i) {
            Bench::Run(m, CalcFlag::Step);
            tick(next);
        }
        MasterTcip* link = MasterOf(m);
        if (!link || link->ListeningPort() <= 0) {
            state.SkipWithError("the master did not listen");
            return;
        }
        HoldingPeer peer;
        peer.kind = kind;
        const Clock::time_point start = Clock::now();
        if (kind != HeldBy::Nobody) {
            peer.fd = Connect(link->ListeningPort());
            peer.out = HoldingPeer::Frame("LGON", " 1024 -1");
            peer.next = start + (kind == HeldBy::CatchUp ? std::chrono::seconds(9) : std::chrono::seconds(0));
        }
        while (std::chrono::duration<double>(Clock::now() - start).count() < Seconds) {
            Bench::Run(m, CalcFlag::Step);
            if (!m->root->stepDeferred)
                stepTimes.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (peer.fd != NoSocket && !peer.closed) {
                const Clock::time_point now = Clock::now();
                peer.Read(now);
                if (peer.closed)
                    closedAfter = std::chrono::duration<double>(now - start).count();
                else
                    peer.Write(now);
            }
            tick(next);
        }
        if (peer.fd != NoSocket)
            NetClose(peer.fd);
    }
    state.counters["closed_after_s"] = closedAfter;
    for (int w = 0; w < int(Seconds / 10); ++w)
        state.counters["steps_10s_" + std::to_string(w + 1)] =
            double(std::count_if(stepTimes.begin(), stepTimes.end(),
                                 [w](double s) { return s >= 10.0 * w && s < 10.0 * (w + 1); }));
}

BENCHMARK(BM_HeldByPeer)->Args({int(HeldBy::Nobody), 80})->Args({int(HeldBy::Backwards), 80})
    ->Args({int(HeldBy::CatchUp), 80})->Args({int(HeldBy::Working), 80})->Args({int(HeldBy::Working), 100})
    ->Unit(benchmark::kSecond)->Iterations(1);

// The steps of each whole 10 s of the loaded phase ("steps_10s_1", ...),
// the fewest of them, and the rate alone in the same terms.
void StepsPer10s(benchmark::State& state, const TcipLoadResult& r, double loadedSeconds)
{
    const int windows = int(loadedSeconds / 10.0);
    std::vector<int> counts(size_t(std::max(windows, 0)), 0);
    for (double t : r.loadedStepSeconds)
        if (int(t / 10.0) < windows)
            ++counts[size_t(t / 10.0)];
    int least = windows > 0 ? counts[0] : 0;
    for (int k = 0; k < windows; ++k) {
        state.counters["steps_10s_" + std::to_string(k + 1)] = counts[size_t(k)];
        least = std::min(least, counts[size_t(k)]);
    }
    state.counters["steps_10s_alone"] = 10.0 * r.unloadedRate;
    state.counters["steps_10s_least"] = least;
    state.counters["steps_10s_least_ratio"] = r.unloadedRate > 0 ? least / (10.0 * r.unloadedRate) : 0.0;
}

// What a flood is measured by: a permitted display logged on before it
// sends an update every 100 ms (the share answered within 2 s, the longest
// wait), a read-only display connecting 3 s into it (its time to the
// configuration), the master's steps per 10 s beside its rate alone, and
// the resident memory.
void ReportFlood(benchmark::State& state, const TcipLoadResult& r, double loadedSeconds)
{
    StepsPer10s(state, r, loadedSeconds);
    state.counters["probe_updates"] = double(r.probeSent);
    state.counters["probe_answered_2s_pct"] = r.probeSent > 0 ? 100.0 * double(r.probeWithin2s) / double(r.probeSent) : 0.0;
    state.counters["probe_answer_ms_most"] = r.probeAnswerMsMost;
    state.counters["newcomer_init_ms"] = r.newcomerInitMs;
}

// A master stepping every 10 ms (as under "Run") that sends its
// configuration and history at each log-on, with the probe and the
// newcomer of ReportFlood.
TcipLoadPlan FloodPlan(double loadedSeconds)
{
    TcipLoadPlan plan = QuietPlan();
    plan.intervalMs = 10;
    plan.initOn = true;
    plan.histOn = true;
    plan.probe = true;
    plan.newcomerAfterSeconds = 3.0;
    plan.newcomerReadOnly = true;
    plan.loadedSeconds = loadedSeconds;
    return plan;
}

// 7968 read-only displays (249 hosts of 32) that log on with a receive
// buffer of 1 KB and read 16 bytes every 9 s.
void BM_SlowReaderFlood(benchmark::State& state)
{
    TcipLoadPlan plan = FloodPlan(30.0);
    plan.slowReaders = 7968;
    const TcipLoadResult r = RunLoad(state, plan);
    ReportFlood(state, r, plan.loadedSeconds);
    state.counters["slow_readers"] = r.slowReadersOpened;
    state.counters["slow_readers_closed"] = r.slowReadersClosed;
}

// 28 connections from the permitted address sending log-ons with a code
// that is none as fast as their sockets take them, each connecting again
// when it is closed.
void BM_BadLogOnFlood(benchmark::State& state)
{
    TcipLoadPlan plan = FloodPlan(30.0);
    plan.badLogOns = 28;
    const TcipLoadResult r = RunLoad(state, plan);
    ReportFlood(state, r, plan.loadedSeconds);
    state.counters["bad_logon_connections"] = double(r.badLogOnConnections);
}

// 3200 displays (100 hosts of 32) that log on at once and never read.
void BM_NonReaderFlood(benchmark::State& state)
{
    TcipLoadPlan plan = FloodPlan(40.0);
    plan.logOnHosts = 100;
    plan.logOnPerHost = 32;
    const TcipLoadResult r = RunLoad(state, plan);
    ReportFlood(state, r, plan.loadedSeconds);
    state.counters["non_readers"] = r.burstOpened;
    state.counters["non_readers_open_at_end"] = r.burstWaiting;
    state.counters["non_readers_held_s"] = r.burstHeldSeconds;
}

// 7968 read-only displays (249 hosts of 32) that log on, read everything,
// answer each step and send updates as fast as the master takes them.
void BM_UpdateFlood(benchmark::State& state)
{
    TcipLoadPlan plan = FloodPlan(30.0);
    plan.updateFlooders = 7968;
    const TcipLoadResult r = RunLoad(state, plan);
    ReportFlood(state, r, plan.loadedSeconds);
    state.counters["update_flooders"] = r.updateFloodersOpened;
    state.counters["update_flooders_closed"] = r.updateFloodersClosed;
    state.counters["flood_updates_sent"] = double(r.updateFloodSent);
    state.counters["flood_updates_refused"] = double(r.updateFloodRefused);
    state.counters["flood_updates_answered"] = double(r.updateFloodAnswered);
    state.counters["update_flooders_logged_on"] = r.updateFloodersLoggedOn;
    state.counters["update_flooders_logged_on_s"] = r.updateFloodersLoggedOnSeconds;
    state.counters["update_flooders_logged_on_at_newcomer"] = r.updateFloodersLoggedOnAtNewcomer;
    state.counters["newcomer_held_ms"] = r.newcomerHeldMs;
    state.counters["newcomer_logged_on_ms"] = r.newcomerLoggedOnMs;
}

// A master stepping every 10 ms that waits for its peers (as with a
// simulated plant), beside a peer engine that keeps up at its own pace:
// working 120 ms on each step, answering each step 2 s late, or the
// program's own peer engine in a process of its own, pausing the given
// milliseconds after every 50th step it takes as on a loaded machine. How often
// the master closed it, the steps it missed, and the master's steps per
// 10 s.
void BM_SlowPeer(benchmark::State& state)
{
    TcipLoadPlan plan = QuietPlan();
    plan.intervalMs = 10;
    plan.waitPeers = true;
    plan.slowPeer = TcipLoadPlan::SlowPeer(state.range(0));
    plan.engineHiccupMs = int(state.range(1));
    plan.loadedSeconds = plan.slowPeer == TcipLoadPlan::SlowPeer::Engine ? 60.0 : 30.0;
    const TcipLoadResult r = RunLoad(state, plan);
    StepsPer10s(state, r, plan.loadedSeconds);
    state.counters["peer_connections"] = r.slowPeerConnections;
    state.counters["peer_closed"] = r.slowPeerCloses;
    state.counters["peer_steps_missed"] = r.slowPeerStepsMissed;
    state.counters["steps_loaded"] = r.stepsLoaded;
}

// A master whose steps are a minute apart, with a history of 10,005
// steps of 20 variables, served in link passes as the window makes them
// between such steps (100 ms apart, 20 ms while a backlog is cut short on
// a pass's budget; before it did so, only the steps served it): a display
// that reads everything asks for the given number of steps of history.
// The passes until it has them all, the time they took, and the time had
// only the steps served it.
void BM_LongStepHistory(benchmark::State& state)
{
    const int asked = int(state.range(0));
    Bench b;
    b.Reserve();
    SystemSlot* m = b.Start("master.cfg", MasterText(20, 10100, 10005, "HistOn= ON\nInitOn= ON\n"));
    MasterTcip* link = ListeningMaster(m, state);
    if (!link)
        return;
    double seconds = 0.0;
    long long records = 0;
    long passes = 0;
    for (auto _ : state) {
        const NetSocket s = Connect(link->ListeningPort());
        SendFrame(s, "LGON", " 256 " + std::to_string(asked));
        Counter got;
        const Clock::time_point t0 = Clock::now();
        // The window's own path: the scheduler table's link pass, as the
        // window's ticks between steps (and while stopped) make it.
        Systems[0].root = m->root;
        Systems[0].cnfgName = m->cnfgName;
        Clock::time_point next = t0;
        do {
            const bool cut = RunLinkPasses();
            ++passes;
            // The display reads as its bytes come until the next pass.
            next += std::chrono::milliseconds(cut ? 20 : 100);
            while (Clock::now() < next && got.hist < asked - 1) {
                got.Take(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } while (got.hist < asked - 1 && passes < 100000);
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        records += got.hist;
        NetClose(s);
        RunLinkPasses();
        Systems[0] = SystemSlot{};
    }
    state.counters["records"] = double(records);
    state.counters["passes_to_whole"] = double(passes);
    state.counters["s_window_passes"] = seconds;
    state.counters["s_at_60s_steps_if_only_steps_serve"] = 60.0 * double(passes);
}

// A master stepping as fast as it can (a step every 10 ms) with 200
// variables and a display that reads everything and answers, but pauses
// once, 1 s in, for the given milliseconds (a window busy meanwhile):
// whether the master kept it, and the steps it never got.
void BM_PausingDisplay(benchmark::State& state)
{
    const int pauseMs = int(state.range(0));
    Bench b;
    b.Reserve();
    SystemSlot* m = b.Start("master.cfg", MasterText(200, 100, 10));
    MasterTcip* link = ListeningMaster(m, state);
    if (!link)
        return;
    const NetSocket s = Connect(link->ListeningPort());
    SendFrame(s, "LGON", " 256 -1");
    std::string unread;
    std::set<int> seen;
    bool closed = false;
    const auto read = [&] {
        static char buf[1 << 16];
        for (;;) {
            const ssize_t r = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
            if (r == 0)
                closed = true;
            if (r <= 0)
                return;
            unread.append(buf, size_t(r));
            size_t at = 0;
            while (unread.size() - at >= 18) {
                const size_t len = size_t(std::atoi(unread.substr(at + 6, 7).c_str()));
                if (len < 19 || unread.size() - at < len)
                    break;
                if (unread.compare(at + 14, 4, "CALC") == 0)
                    seen.insert(std::atoi(unread.c_str() + at + 18));
                at += len;
            }
            unread.erase(0, at);
        }
    };
    int first = 0, last = 0;
    long long lostMost = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        Clock::time_point next = t0;
        CurSystem = m->root;
        while (Clock::now() - t0 < std::chrono::milliseconds(3000 + pauseMs)) {
            ++m->root->N;
            if (first == 0)
                first = m->root->N + 50; // once logged on
            last = m->root->N;
            link->BeginPass();
            link->Calc(CalcFlag::Step);
            if (const auto* peer = dynamic_cast<TcipPeer*>(link->First()))
                lostMost = std::max<long long>(lostMost, peer->LostCount);
            const double at = std::chrono::duration<double>(Clock::now() - t0).count();
            if (at < 1.0 || at >= 1.0 + pauseMs / 1000.0)
                read();
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
        // What waits is sent in the passes after.
        for (int i = 0; i < 400 && !closed && !seen.count(last); ++i) {
            link->BeginPass();
            link->Calc(CalcFlag::MessagePass);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            read();
        }
    }
    int missed = 0;
    for (int k = first; k <= last; ++k)
        missed += seen.count(k) ? 0 : 1;
    state.counters["pause_ms"] = pauseMs;
    state.counters["kept"] = link->First() && !closed ? 1 : 0;
    state.counters["steps"] = last - first + 1;
    state.counters["steps_missed"] = missed;
    state.counters["lost_in_a_row_most"] = double(lostMost);
    NetClose(s);
}

} // namespace

BENCHMARK(BM_LongStepHistory)->Arg(10000)->Arg(200)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PausingDisplay)->Arg(500)->Arg(3000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_FramingThroughput)->Arg(240000)->Arg(20000)->Arg(2000)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_MasterStep)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_UpdtSyncRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_HistoryBacklog1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadedStepRate)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LogOnBurst)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_LaggingPeer)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_SlowReaderFlood)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BadLogOnFlood)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_NonReaderFlood)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_UpdateFlood)->Unit(benchmark::kSecond)->Iterations(1);
// 1: working 120 ms a step, 2: 2 s late, 3: the program's own peer engine
// (pausing 1.5 s after every 50th step, or never).
BENCHMARK(BM_SlowPeer)->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({3, 1500})->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
