#include "mastertcip.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "parm.h"
#include "parmio.h"
#include "stepmodl.h"
#include "tcipmsgs.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <streambuf>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// "Elapsed time in ...:" and, on the next line, the seconds and
// milliseconds, for the link trace.
void TraceElapsed(const char* what, Clock::time_point start)
{
    if (!TcipTraceOn())
        return;
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    LogPrintf("Elapsed time in %s:\n%lld sec, %lld msec\n", what, ms / 1000, ms % 1000);
}

} // namespace

// ---------------------------------------------------------------------------
// MasterTcip

bool MasterTcip::AnyPortForTests = false;

MasterTcip::MasterTcip()
{
    if (Appl* root = CurSystem) {
        if (root->masterLink)
            LogPrintf("** ERROR multiple MAster objects **\n");
        root->masterLink = this;
    }
}

MasterTcip::~MasterTcip()
{
    // The connections go first, while the master is still the system's;
    // the socket base then closes the listening socket.
    DeleteChildren();
    if (Appl* root = CurSystem)
        if (root->masterLink == this)
            root->masterLink = nullptr;
}

int MasterTcip::Keywords()
{
    DefKeyword(this);
    PortKeyword();
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "InitOn=", &InitOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "HistOn=", &HistOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "ModlOn=", &ModlOn, "ON", 1, "OFF", 0);
    ParmStringVec(ParmUse::ReadWrite, 0, 0x0c, "WriteHosts=", &WriteHosts, 16, 5);
    ParmInt(ParmUse::ReadWrite, 0, 0x0c, "MaxPerHost=", &MaxPerHost);
    return 0;
}

namespace {

// The value of a keyword, read as every keyword's value is: after the
// white space that follows the keyword (blanks, line ends, vertical tabs
// and form feeds, as a number read from the stream skips them), the next
// word as it stands. "" when there is none: at the end of the input, or where the
// next word is itself a keyword (it ends in "=") or a class header (":"),
// which is left unread, to be read as what it is.
std::string ValueWord(std::istream& in)
{
    int c;
    while ((c = CnfgPeekChar(&in)) != EOF && std::isspace(c))
        in.get();
    const std::ios::iostate state = in.rdstate();
    in.clear();
    const std::streampos at = in.tellg();
    in.clear(state);
    std::string word;
    while ((c = CnfgPeekChar(&in)) != EOF && c != 0 && !std::isspace(c))
        word.push_back(char(in.get()));
    if (word.empty() || (word.back() != '=' && word.back() != ':'))
        return word;
    // Left for the reader.
    in.clear();
    if (at != std::streampos(-1)) {
        in.seekg(at);
    } else {
        for (auto k = word.rbegin(); k != word.rend(); ++k)
            in.putback(*k);
    }
    in.clear(state);
    return std::string();
}

} // namespace

void MasterTcip::PortKeyword()
{
    const char* const key = "MasterPort=";
    const int r = Parm(ParmUse::ReadWrite, 0, 0x0c | ParmType::Int, key, &MasterPort);
    switch (r) {
    case ParmPutLine:
        ParmBeginLine(key);
        if (MasterPortNoNumber)
            *CnfgOut << MasterPortWritten;
        else
            *CnfgOut << MasterPort;
        ParmEndLine();
        break;
    case ParmSkipKeyword:
        ParmSkipWord();
        break;
    case ParmGetKeyword: {
        // The value is taken whole as it was written, on the keyword's line
        // or on a line after it: a whole decimal number of an int is the
        // port (its range is judged at the start); anything else (1e10,
        // 5000.7, 99999999999, abc, 50x0, or no value before the next
        // keyword or the end) is kept as it stands, to be refused at the
        // start naming it, and the statements after it are read as ever. A
        // change (not a file) to what is no whole number is refused, as for
        // any number, and changes nothing.
        const std::string word = ValueWord(*CnfgIn);
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(word.c_str(), &end, 10);
        const bool whole = !word.empty() && errno == 0 && end && *end == '\0' && v >= INT_MIN && v <= INT_MAX;
        if (whole) {
            MasterPort = int(v);
            MasterPortNoNumber = false;
            MasterPortWritten.clear();
            CnfgMode = 0;
        } else if (CnfgMode & Cnfg::Update) {
            CnfgMode |= Cnfg::Unreadable;
        } else {
            MasterPort = 0;
            MasterPortNoNumber = true;
            MasterPortWritten = word;
            CnfgMode = 0;
        }
        break;
    }
    default:
        break;
    }
}

int MasterTcip::ListeningPort() const
{
    return Sock == NoSocket ? -1 : NetLocalPort(Sock);
}

bool MasterTcip::MayWriteFrom(const std::string& address) const
{
    if (address.empty())
        return false;
    const size_t n = std::min(WriteHosts.size(), size_t(MaxWriteHosts));
    return std::find(WriteHosts.begin(), WriteHosts.begin() + long(n), address) != WriteHosts.begin() + long(n);
}

int MasterTcip::Calc(int flags)
{
    if (flags & CalcFlag::Init) {
        if (WriteHosts.size() > size_t(MaxWriteHosts)) {
            LogPrintf("** MasterTcip %s: only the first %d of %d WriteHosts= are taken **\n", Name(),
                      MaxWriteHosts, int(WriteHosts.size()));
            WriteHosts.resize(size_t(MaxWriteHosts));
        }
        portRefused = MasterPortNoNumber ||
                      ((MasterPort < 1 || MasterPort > 65535) && !(MasterPort == 0 && AnyPortForTests));
        if (portRefused) {
            // Named as it was written.
            const std::string text =
                std::string("MasterPort= ") +
                (!MasterPortNoNumber          ? std::to_string(MasterPort) + " is outside 1..65535"
                 : MasterPortWritten.empty() ? "has no value"
                                             : MasterPortWritten + " is no whole number of 1..65535") +
                ": the master listens on no port";
            LogPrintf("** ERROR MasterTcip %s: %s **\n", Name(), text.c_str());
            PostMsg(2, this, ("ERROR " + text).c_str());
        }
        if (MaxPerHost < 1) {
            LogPrintf("** MasterTcip %s: MaxPerHost= %d is no number of connections, %d taken **\n", Name(),
                      MaxPerHost, DefaultPerHost);
            MaxPerHost = DefaultPerHost;
        }
        return 0;
    }
    // The first pass opens the port: a step, or the link pass of a master
    // whose run is stopped (its displays may start it).
    if ((flags & (CalcFlag::Step | CalcFlag::MessagePass)) && Sock == NoSocket && !portRefused)
        OpenPort();
    if (Sock == NoSocket)
        return 0;
    Appl* root = CurSystem;
    if (flags & CalcFlag::Step)
        stateStep = root ? root->N : -1;
    // What the plant itself makes is the pace a connection carrying its
    // host's charge keeps up with.
    if ((flags & CalcFlag::Step) && root && root->N != plantStepN) {
        plantStepN = root->N;
        plantStepTimes.push_back(NetClockMs());
        while (plantStepTimes.size() > size_t(FloorSteps))
            plantStepTimes.pop_front();
    }
    if ((flags & CalcFlag::Step) && First())
        SendStepMessages();
    if (flags & (CalcFlag::Step | CalcFlag::MessagePass))
        ServeConnections(flags);
    // A link pass between steps (the run stopped, or waiting for its
    // schedule) with the last step's state complete: a display that has
    // become idle since that step's "CALC" gets it now, or one that logs on
    // while the master stands would show nothing until the next step.
    if ((flags & CalcFlag::MessagePass) && !(flags & CalcFlag::Step) && root && root->N == stateStep)
        SendState(true);
    return 0;
}

void MasterTcip::ServeConnections(int flags, bool accept)
{
    // One budget for the turns of a pass (and, outside the scheduler's
    // calls, for each pass length).
    const long long now = NetClockMs();
    if (allowancePass != TcipPassNumber() || now < allowanceAt || now - allowanceAt >= TcipPass::LengthMs) {
        allowancePass = TcipPassNumber();
        allowanceAt = now;
        allowance.calls = std::max(1, ReadCalls);
        allowance.untilMs = now + std::max(1, ReadMs);
        ++allowancesGiven;
    }
    ++serveCount;
    backlogCut = false;
    peerList.erase(std::remove(peerList.begin(), peerList.end(), nullptr), peerList.end());
    for (size_t i = 0; i < peerList.size(); ++i)
        peerList[i]->ListIndex = i;
    // A serving with no turn left to give (a step serves its connections
    // twice in a pass: the budget spent and the short turns given) only
    // looks at the time-outs and accepts.
    bool readinessKnown = false;
    if (BudgetLeft() || dueServed != allowancesGiven || freshServed != allowancesGiven) {
        // Which connections have something to do: the system tells the ready
        // ones only, a bounded number in each serving, in turn. The others
        // cost the pass no call of their own. A connection is watched for
        // writing while something waits to be sent to it. Those that have
        // sent no whole message yet are watched apart: a crowd of busy
        // logged-on connections, told in turn, cannot hide a newcomer's
        // log-on for many servings.
        for (TcipPeer* peer : peerList) {
            peer->Readable = peer->Writable = false;
            const bool write = peer->WantsToWrite();
            const bool fresh = peer->Fresh();
            if (peer->Sock == NoSocket)
                continue;
            if (peer->Watched && peer->WatchFresh != fresh) {
                (peer->WatchFresh ? freshPoller : poller).Unwatch(peer->Sock);
                peer->Watched = false;
            }
            if (!peer->Watched || peer->WatchWrite != write) {
                peer->Watched = (fresh ? freshPoller : poller).Watch(peer->Sock, peer->Serial, write);
                peer->WatchWrite = write;
                peer->WatchFresh = fresh;
            }
        }
        readySerials.clear();
        freshSerials.clear();
        // Told of every ready connection, the others have nothing to read.
        const bool told = poller.Ready(ready, ReadyMost);
        const bool freshTold = freshPoller.Ready(freshReady, ReadyMost);
        if (told && freshTold) {
            readinessKnown = ready.size() < size_t(ReadyMost) && freshReady.size() < size_t(ReadyMost);
            for (const std::vector<NetReady>* list : {&ready, &freshReady})
                for (const NetReady& r : *list) {
                    const auto at = bySerial.find(r.id);
                    if (at == bySerial.end())
                        continue;
                    at->second->Readable = r.readable;
                    at->second->Writable = r.writable;
                    readySerials.push_back(r.id);
                    if (list == &freshReady)
                        freshSerials.push_back(r.id);
                }
        } else {
            // Without the system's word every connection is tried.
            ready.clear();
            for (TcipPeer* peer : peerList) {
                peer->Readable = peer->Writable = true;
                readySerials.push_back(peer->Serial);
                if (peer->Fresh())
                    freshSerials.push_back(peer->Serial);
            }
        }
        std::sort(readySerials.begin(), readySerials.end());
        std::sort(freshSerials.begin(), freshSerials.end());
        ServeFirst(flags);
        ServeInTurn(flags);
        ServeDue(flags);
        ServeFresh(flags);
    }
    // The others are looked at for their time-outs, a share of them in each
    // serving (all of them when they are few).
    const size_t n = peerList.size();
    const size_t share = std::max<size_t>(LookAtLeast, (n + TurnEveryPasses - 1) / TurnEveryPasses);
    for (size_t k = 0; k < std::min(share, n); ++k) {
        TcipPeer* peer = peerList[(lookFrom + k) % n];
        if (peer && peer->TurnMark != serveCount)
            peer->LookAt(readinessKnown); // may delete it: its place in the list is emptied
    }
    lookFrom = n > 0 ? (lookFrom + std::min(share, n)) % n : 0;
    LogLeftOut();
    if (accept)
        AcceptAll();
}

void MasterTcip::Adopt(TcipPeer& peer)
{
    if (peer.Serial == 0)
        peer.Serial = nextSerial++;
    bySerial[peer.Serial] = &peer;
    peer.HostKey = peer.Address;
    hosts[peer.HostKey].peers.push_back(&peer);
    peer.ListIndex = peerList.size();
    peerList.push_back(&peer);
    peer.Adopted = true;
}

TcipPeer* MasterTcip::PeerBySerial(long long serial) const
{
    const auto at = bySerial.find(serial);
    return at == bySerial.end() ? nullptr : at->second;
}

namespace {

// Whether a connection has something to do in a turn: bytes (or its close)
// to read, or room for what waits to be sent to it.
bool Due(const TcipPeer& peer)
{
    return peer.Readable || (peer.Writable && peer.WantsToWrite());
}

} // namespace

bool MasterTcip::BudgetLeft() const
{
    return allowance.calls > 0 && NetClockMs() < allowance.untilMs;
}

bool MasterTcip::GiveTurn(TcipPeer& peer, int flags, bool shortTurn)
{
    peer.TurnMark = serveCount;
    peer.TurnReads = shortTurn ? ShortTurnReadCalls : std::max(1, std::min(TurnReadCalls, allowance.calls));
    peer.TurnUntilMs = shortTurn ? std::numeric_limits<long long>::max() : allowance.untilMs;
    peer.TurnWrite = TurnWriteBytes;
    peer.TurnWrites = !shortTurn;
    // The connection may close itself in its turn.
    if (!peer.Turn(flags))
        return false;
    if (!shortTurn && peer.ShareCut && !peer.PendingTail && !peer.Idle())
        backlogCut = true;
    if (!shortTurn)
        allowance.calls -= peer.TurnCallsUsed;
    return true;
}

void MasterTcip::ServeFirst(int flags)
{
    // A permitted host's connection is served first until its first whole
    // message: a display allowed to change the master gets its
    // configuration however many others log on at once, and one that sends
    // anything but a log-on is served in turn like any other.
    for (const long long serial : readySerials) {
        TcipPeer* peer = PeerBySerial(serial);
        if (peer && peer->MayWrite() && !peer->LoggedOn() && peer->MessagesRead == 0 && peer->Readable)
            GiveTurn(*peer, flags, !BudgetLeft());
    }
}

TcipPeer* MasterTcip::NextOfHost(Host& host, bool again) const
{
    // From the host's next connection round: the first with something to
    // do that has had no turn in this serving, or (again) one whose turn
    // ended on its share.
    const size_t n = host.peers.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (host.next + k) % n;
        TcipPeer* peer = host.peers[i];
        if (!Due(*peer))
            continue;
        if (again ? (peer->TurnMark == serveCount && peer->ShareCut) : peer->TurnMark != serveCount) {
            host.next = i;
            return peer;
        }
    }
    return nullptr;
}

void MasterTcip::ServeInTurn(int flags)
{
    // Round the hosts from the one the last pass stopped at, each giving a
    // turn to its next connection in its own round: a host's connections
    // share one host's turns, and however many connections one host holds
    // or however much they do, every other host gets its turn. Rounds go on
    // while the budget lasts; when every connection with something to do
    // had its turn, further rounds serve those whose turn ended on its
    // share (a bounded number of rounds, should turns cost nothing). A
    // connection may delete itself (and its host with it): the hosts are
    // found again by their address.
    for (const bool again : {false, true}) {
        for (int round = 0; round < 1000; ++round) {
            bool served = false;
            bool wrapped = false;
            for (auto h = hosts.lower_bound(resumeHost);;) {
                if (h == hosts.end()) {
                    if (wrapped || hosts.empty())
                        break;
                    wrapped = true;
                    h = hosts.begin();
                }
                if (wrapped && h->first >= resumeHost)
                    break;
                const std::string address = h->first;
                TcipPeer* peer = NextOfHost(h->second, again);
                if (peer) {
                    if (!BudgetLeft()) {
                        resumeHost = address; // it goes first in the next pass
                        backlogCut = backlogCut || (peer->Writable && peer->WantsToWrite() && !peer->PendingTail);
                        return;
                    }
                    const size_t index = h->second.next;
                    const bool alive = GiveTurn(*peer, flags, false);
                    served = true;
                    auto still = hosts.find(address);
                    if (alive && peer->ReadCut) {
                        // Its reading was cut by the budget: it goes on first
                        // in the next pass.
                        resumeHost = address;
                        return;
                    }
                    if (still != hosts.end() && alive)
                        still->second.next = (index + 1) % still->second.peers.size();
                }
                h = hosts.upper_bound(address);
            }
            if (!BudgetLeft())
                return;
            if (!served)
                break; // on to the rounds of those whose turn ended on its share
        }
    }
}

void MasterTcip::ServeDue(int flags)
{
    // However the budget went, a share of the logged-on connections that
    // have something to read get a short turn in each pass (a step serves
    // the connections twice: once), round them from where the last pass
    // stopped: each of them in TurnEveryPasses passes at least. What waits
    // to be sent to them goes in their turns within the budget.
    if (dueServed == allowancesGiven)
        return;
    dueServed = allowancesGiven;
    std::vector<long long> due;
    for (const long long serial : readySerials)
        if (const TcipPeer* peer = PeerBySerial(serial); peer && peer->LoggedOn() && peer->Readable)
            due.push_back(serial);
    if (due.empty())
        return;
    // When the system told only some of the ready ones (it tells the rest
    // in turn), each of them is due now.
    const size_t quota = ready.size() >= size_t(ReadyMost) ? due.size()
                                                            : (due.size() + TurnEveryPasses - 1) / TurnEveryPasses;
    const size_t from = size_t(std::lower_bound(due.begin(), due.end(), resumeLogged) - due.begin());
    for (size_t k = 0; k < quota; ++k) {
        const long long serial = due[(from + k) % due.size()];
        resumeLogged = serial + 1;
        TcipPeer* peer = PeerBySerial(serial);
        if (peer && peer->TurnMark != serveCount)
            GiveTurn(*peer, flags, true);
    }
}

void MasterTcip::ServeFresh(int flags)
{
    // The log-ons to come have a share of their own in each pass (a step
    // serves the connections twice: once), whatever the budget and the
    // logged-on crowd: a short turn for each ready one that had no turn in
    // this serving, at most LogOnShare of them, round them from where the
    // last pass stopped. Before its log-on a connection may send no long
    // message, and a short turn makes ShortTurnReadCalls receive calls at
    // most: the share costs a bounded number of calls.
    if (freshServed == allowancesGiven)
        return;
    freshServed = allowancesGiven;
    if (freshSerials.empty())
        return;
    const size_t n = freshSerials.size();
    const size_t from = size_t(std::lower_bound(freshSerials.begin(), freshSerials.end(), resumeFresh) -
                               freshSerials.begin());
    size_t given = 0;
    for (size_t k = 0; k < n && given < size_t(std::max(0, LogOnShare)); ++k) {
        const long long serial = freshSerials[(from + k) % n];
        TcipPeer* peer = PeerBySerial(serial);
        if (!peer || peer->TurnMark == serveCount || !peer->Readable)
            continue;
        resumeFresh = serial + 1;
        ++given;
        GiveTurn(*peer, flags, true);
    }
}

void MasterTcip::OpenPort()
{
    NetListenStage failedAt = NetListenStage::None;
    // A burst of connections must not fill the queue before the next pass
    // takes them: a display that connects meanwhile would be turned away.
    const NetSocket s = NetListen(MasterPort, ListenBacklog, &failedAt);
    if (s == NoSocket) {
        // Tried again every step: the log and the message box say why once,
        // until the port opens or the failure changes; the status line is
        // replaced.
        const int error = NetLastError();
        if (error != lastListenError) {
            lastListenError = error;
            const std::string text = "MasterPort= " + std::to_string(MasterPort) + " cannot be listened on (" +
                                     (failedAt == NetListenStage::Socket ? "socket"
                                      : failedAt == NetListenStage::Listen ? "listen"
                                                                          : "bind") +
                                     ": " + std::strerror(error) + "), tried again at each step";
            LogPrintf("** ERROR MasterTcip %s: %s **\n", Name(), text.c_str());
            PostMsg(2, this, ("ERROR " + text).c_str());
        }
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master port");
        PostMsgInt(MasterPort);
        PostMsgText(failedAt == NetListenStage::Socket ? " socket ERROR"
                    : failedAt == NetListenStage::Listen ? " listen ERROR"
                                                          : " bind ERROR");
        return;
    }
    Sock = s;
    lastListenError = -1;
    NetRaiseDescriptorLimit(WantedDescriptors);
    PostMsg(4, this, "Master port");
    PostMsgInt(ListeningPort());
    PostMsgText(" listening at");
    PostMsgInt(Sock);
}

long long MasterTcip::Lag(const TcipPeer& peer, long long next)
{
    // A connection that has not logged on takes no steps: nothing to wait
    // for. Nor for one that sends more than a pass reads: its answers wait
    // behind its own messages, and waiting would not bring them sooner.
    if (!peer.LoggedOn() || peer.MoreWaiting || (peer.AckStep >= next - 2 && peer.Idle()))
        return 0;
    // A second for each step it lags behind; nothing for one ahead.
    return std::max(0LL, next - peer.AckStep);
}

long long MasterTcip::Holds(const TcipPeer& peer, long long next)
{
    // One that took over its host's charge is not waited for until it has
    // worked it off (ChargeHolders): before its first answer, for
    // CarriedAnswerSeconds after the first step it was sent (none while the
    // plant is stopped), so that a newcomer that takes its configuration
    // and answers, even on a busy station, is not closed for an earlier
    // connection's silence, and a silent one costs the plant nothing before
    // it goes at its first charge. After its first answer it is waited for
    // only while it takes steps at its own pace: a slow peer that works
    // step after step holds the plant to its pace (not waited for, it
    // would fall behind by all the steps made meanwhile, and then hold the
    // plant until it had worked them off), while one that falls silent is
    // waited for no longer than the time of two of its steps, and not at
    // all once it has lagged without taking steps (a lump now and then
    // holds nothing).
    if (peer.Carried) {
        const long long now = NetClockMs();
        if (peer.Answered)
            return !peer.Lapsed && peer.TakingStepsAtOwnPace(now) ? Lag(peer, next) : 0;
        if (peer.CarriedFromMs < 0 || now < peer.CarriedFromMs ||
            now - peer.CarriedFromMs < 1000LL * CarriedAnswerSeconds)
            return 0;
    }
    return Lag(peer, next);
}

int MasterTcip::PeerLagSeconds() const
{
    const Appl* root = CurSystem;
    if (!root)
        return 0;
    const long long next = (long long)root->N + 1;
    long long seconds = 0;
    for (size_t i = 0; i < peerList.size() && seconds < MaxPeerWaitSeconds; ++i)
        if (const TcipPeer* peer = peerList[i])
            seconds += Holds(*peer, next);
    return int(std::min<long long>(seconds, MaxPeerWaitSeconds));
}

bool MasterTcip::ChargeHolders(long long ms)
{
    const Appl* root = CurSystem;
    if (!root)
        return false;
    bool closed = false;
    const long long now = NetClockMs();
    const long long next = (long long)root->N + 1;
    const auto close = [&](TcipPeer* peer) {
        const std::pair<const char*, std::string> why = HeldReason(*peer, now);
        Closing(*peer, why.first, why.second);
        peer->Discard = true;
        delete peer;
        closed = true;
    };
    // A closed connection leaves its place in the list empty.
    for (size_t i = 0; i < peerList.size(); ++i) {
        TcipPeer* peer = peerList[i];
        if (!peer)
            continue;
        // The history it is being sent moving on (the master sends more as
        // its socket takes it) counts for its pace like a new step at each
        // look: a reader that takes its history steadily keeps pace, one
        // whose history moves now and then falls below it, and a history
        // taken in one lump gives no credit for the time after. The models
        // moving on clear its charge. Whatever else it answers (steps it
        // had taken already, a newest step now and then) does not.
        if (peer->HistCursor != peer->HeldHist)
            peer->NewStep(false);
        const bool modelsMoved = peer->ModlCursor != peer->HeldModl;
        peer->HeldHist = peer->HistCursor;
        peer->HeldModl = peer->ModlCursor;
        // One that carries its host's charge and has answered works it off
        // by keeping pace on the plant's steps over time: at every look for
        // a whole MaxHeldSeconds. Then its charge and its host's are
        // cleared, and it is waited for as any other. Until then the steps
        // wait for it only while it takes them at its own pace and has not
        // fallen behind (Holds). Lagging behind without taking steps now
        // or at its own pace (silent again after a few answers, a lump now
        // and then, or a pause) is not waited for again: it has cost the
        // plant nothing, and one that does it for MaxHeldSeconds in all
        // goes (its host gains nothing by connecting again), while one
        // that pauses for a few steps and answers on stays. A slow peer
        // one of whose steps takes a little longer than the floor's is
        // taking steps at its own pace and still waited for. Its history
        // or models moving on are steps it takes.
        if (peer->Carried && peer->Answered) {
            if (Holds(*peer, next) > 0) {
                peer->HeldMs += std::max(0LL, ms);
                peer->OwnHeldMs += std::max(0LL, ms);
                peer->LastHeldMs = now;
            }
            // One answer tells no pace: until its second a gap within the
            // time of two steps at the floor's pace is no lapse.
            const bool stepping =
                peer->TakingStepsNow(now) || peer->TakingStepsAtOwnPace(now) ||
                (peer->NewStepTimes.size() == 1 && now >= peer->NewStepTimes.back() &&
                 (now - peer->NewStepTimes.back()) * FloorSteps < 2 * 1000LL * MaxHeldSeconds);
            const bool pacing = KeepsPlantPace(*peer, now) && (stepping || (long long)peer->AckStep >= next - 2);
            if (!pacing || peer->PaceFromMs < 0 || now < peer->PaceFromMs)
                peer->PaceFromMs = pacing ? now : -1;
            const bool lagging = !modelsMoved && Lag(*peer, next) > 0 && !stepping;
            if (lagging) {
                peer->Lapsed = true;
                if (peer->LapseFromMs < 0 || now < peer->LapseFromMs)
                    peer->LapseFromMs = now;
                peer->LapseLastMs = now;
            } else if (peer->LapseFromMs >= 0) {
                peer->LapsedMs += std::max(0LL, peer->LapseLastMs - peer->LapseFromMs);
                peer->LapseFromMs = -1;
            }
            // Kept for a whole MaxHeldSeconds, and over FloorSteps answers
            // at least (a plant slower than the floor takes longer): a few
            // honest answers and then silence is no charge worked off.
            const bool paceKept =
                pacing && now - peer->PaceFromMs >= 1000LL * MaxHeldSeconds &&
                std::count_if(peer->PlantStepTimes.begin(), peer->PlantStepTimes.end(),
                              [peer](long long t) { return t > peer->PaceFromMs; }) >= FloorSteps;
            if (paceKept) {
                peer->Carried = false;
                peer->HeldMs = 0;
                peer->OwnHeldMs = 0;
                peer->CarriedHeldMs = 0;
                peer->HeldSinceNewMs = 0;
                peer->Lapsed = false;
                peer->LapseFromMs = -1;
                peer->LapsedMs = 0;
                ClearCharge(*peer);
                peer->Pacing = true;
            } else if (lagging && peer->LapsedMs + (now - peer->LapseFromMs) >= 1000LL * MaxHeldSeconds) {
                close(peer);
            }
            continue;
        }
        const bool holds = Holds(*peer, next) > 0;
        if (holds)
            peer->HeldSinceNewMs += std::max(0LL, ms);
        // Keeping pace: FloorSteps new steps in the last MaxHeldSeconds, the
        // last of them within the time of one step at that pace. One that
        // falls below it is charged from its last new step on: a peer that
        // stops answering is closed MaxHeldSeconds after its last answer,
        // not after its pace of the last seconds has run out.
        // A charge carried over from its host's earlier connection stays
        // until it acknowledges new steps of the plant at that pace (above):
        // taking its history again does not clear it.
        if (modelsMoved || (peer->KeepsPace(now) && peer->TakingStepsNow(now))) {
            if (!peer->Carried) {
                peer->HeldMs = 0;
                peer->OwnHeldMs = 0;
                peer->CarriedHeldMs = 0;
            }
            peer->Pacing = true;
            continue;
        }
        // A peer that catches up for a moment, then holds the steps again,
        // goes on being charged; one that has held nothing for a whole
        // MaxHeldSeconds starts afresh.
        if (!holds) {
            // A charge carried over stays while it has not been worked off.
            if (peer->Carried)
                continue;
            if (peer->LastHeldMs < 0 || now < peer->LastHeldMs || now - peer->LastHeldMs >= 1000LL * MaxHeldSeconds) {
                peer->HeldMs = 0;
                peer->OwnHeldMs = 0;
                peer->CarriedHeldMs = 0;
                peer->HeldSinceNewMs = 0;
            }
            continue;
        }
        peer->LastHeldMs = now;
        if (peer->Pacing) {
            peer->HeldMs = std::max(peer->HeldMs, peer->HeldSinceNewMs);
            peer->OwnHeldMs = std::max(peer->OwnHeldMs, peer->HeldSinceNewMs);
        } else {
            peer->HeldMs += std::max(0LL, ms);
            peer->OwnHeldMs += std::max(0LL, ms);
        }
        peer->Pacing = false;
        // One carrying its host's charge that has not answered by now goes
        // at its first charge.
        if (peer->Carried || HeldTooLong(*peer, now))
            close(peer);
    }
    return closed;
}

namespace {

// A time for a closing line: whole seconds, tenths below a second (a time
// that is not nothing never reads 0 s).
std::string HeldSeconds(long long ms)
{
    if (ms >= 1000)
        return std::to_string(ms / 1000) + " s";
    const long long tenths = std::max(0LL, (ms + 99) / 100);
    return tenths >= 10 ? "1 s" : "0." + std::to_string(tenths) + " s";
}

} // namespace

std::pair<const char*, std::string> MasterTcip::HeldReason(const TcipPeer& peer, long long now)
{
    // Its own hold, and the charge it carried with the connection that
    // earned it.
    const std::string own = peer.OwnHeldMs > 0 ? "it held the steps for " + HeldSeconds(peer.OwnHeldMs)
                                               : std::string("it held no step itself");
    const std::string charge =
        peer.CarriedHeldMs > 0 ? "; its host's charge: " + HeldSeconds(peer.CarriedHeldMs) +
                                     (peer.CarriedBy.empty() ? std::string(" held by an earlier connection")
                                                             : " held by its " + peer.CarriedBy)
                               : std::string();
    const std::string tail = " (" + own + charge + ")";
    if (peer.Carried && !peer.Answered)
        return {"held carried", "carried its host's charge and did not answer within " +
                                    std::to_string(CarriedAnswerSeconds) + " s of the first step it was sent" + tail};
    if (peer.Carried)
        return {"held carried",
                "carried its host's charge and fell behind without keeping pace after its first answer" + tail};
    if (!peer.Answered)
        return {"held first", "no first answer within the " + std::to_string(FirstAnswerSeconds) + " s allowance" +
                                  tail};
    if (peer.NewStepTimes.empty())
        return {"held steps", "no new step acknowledged" + tail};
    if (now - peer.NewStepTimes.back() >= 1000LL * MaxHeldSeconds)
        return {"held steps", "no new step acknowledged for " + HeldSeconds(now - peer.NewStepTimes.back()) + tail};
    return {"held pace", "held the steps for " + HeldSeconds(peer.OwnHeldMs) + " below " + std::to_string(FloorSteps) +
                             " new steps in " + std::to_string(MaxHeldSeconds) + " s"};
}

bool MasterTcip::KeepsPlantPace(const TcipPeer& peer, long long now) const
{
    // The plant's steps of the last MaxHeldSeconds, or since just before
    // its latest step when that is older (a plant stepping slower than
    // that): FloorSteps of them acknowledged, or all the plant made when
    // it made fewer, each answer at a time of its own.
    if (plantStepTimes.empty())
        return false;
    const long long after = std::min(now - 1000LL * MaxHeldSeconds, plantStepTimes.back() - 1);
    const auto since = [after](const std::deque<long long>& times) {
        return (long long)std::count_if(times.begin(), times.end(), [after](long long t) { return t > after; });
    };
    const long long made = since(plantStepTimes);
    return since(peer.PlantStepTimes) >= std::max(1LL, std::min<long long>(FloorSteps, made));
}

bool MasterTcip::HeldTooLong(const TcipPeer& peer, long long now)
{
    // One that is taking steps now (a queue worked off at its own pace
    // answers step after step from its first answer) is given the time to
    // come up to pace: if it keeps taking them, it does within FloorSteps
    // of them.
    const long long most = 1000LL * (peer.Answered ? MaxHeldSeconds : FirstAnswerSeconds);
    return peer.HeldMs >= most && !peer.TakingStepsNow(now);
}

bool MasterTcip::HoldStep()
{
    Appl* root = CurSystem;
    if (!root || !root->waitPeers || Sock == NoSocket || !First()) {
        waitStep = 0;
        return false;
    }
    // A step that nobody lags behind is made as ever. Otherwise the
    // connections' answers are read first: a peer that has caught up ends
    // the wait.
    if (PeerLagSeconds() <= 0) {
        waitStep = 0;
        ChargeHolders(0); // nobody holds the step: all start afresh
        return false;
    }
    ServeConnections(CalcFlag::MessagePass, false);
    const int lag = PeerLagSeconds();
    if (lag <= 0) {
        waitStep = 0;
        ChargeHolders(0);
        return false;
    }
    const int next = StepAfter(root->N, 1);
    const long long now = NetClockMs();
    if (waitStep != next) {
        waitStep = next;
        waitEnd = now + 1000LL * lag;
        lastHeldLook = now;
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Waiting for slow RUI/RVA");
    }
    const bool closedOne = ChargeHolders(now - lastHeldLook);
    lastHeldLook = now;
    if (closedOne && PeerLagSeconds() <= 0) {
        waitStep = 0; // those it waited for are closed
        return false;
    }
    if (now >= waitEnd)
        return false; // waited long enough: the step is made
    // The step is held back: the connections waiting to be accepted are
    // taken now, not at the step, so that a display logging on while the
    // plant waits (for as long as holders are charged) gets its answer
    // within a pass or two.
    AcceptAll();
    // The pause fills the pass up to WaitSliceMs at most.
    const long long spent = std::max(0LL, now - TcipPassStartMs());
    const long long pause = std::min<long long>(waitEnd - now, WaitSliceMs - std::min<long long>(spent, WaitSliceMs));
    if (pause > 0)
        NetSleep(int(pause));
    return true;
}

void MasterTcip::SendStepMessages()
{
    Appl* root = CurSystem;
    if (!root)
        return;
    // Each payload is written once, for the first connection that takes
    // it, and the same buffer goes to the others (an unsent rest is copied
    // out by each connection's Send).
    SendState(false);
    bool written = false;
    for (TcipPeer* peer : peerList) {
        if (!peer || !(peer->Role() & TcipRole::MasterEngine) || !peer->Idle())
            continue;
        if (!written) {
            TcipPutVars(TcipBeginMsg(), root->N);
            ++VarsPayloads;
            written = true;
        }
        TcipSendMsg(peer, "TCIP");
        StepSent(*peer);
    }
}

void MasterTcip::SendState(bool missedOnly)
{
    const int n = CurSystem->N;
    bool written = false;
    for (TcipPeer* peer : peerList) {
        if (!peer || !(peer->Role() & TcipRole::MasterDisplay) || !peer->Idle())
            continue;
        if (missedOnly && (peer->StateStep == n || peer->PendingTail))
            continue;
        if (!written) {
            // Logged the first time only: a system at the edge may go
            // either way from one step to the next.
            if (TcipPutDump(TcipPutCalc) && !calcShortLogged) {
                TcipLogShortDump("CALC");
                calcShortLogged = true;
            }
            ++CalcPayloads;
            written = true;
        }
        TcipSendMsg(peer, "CALC");
        peer->StateStep = n;
        StepSent(*peer);
    }
}

int MasterTcip::ConnectionsFrom(const std::string& address) const
{
    const auto h = hosts.find(address);
    return h == hosts.end() ? 0 : int(h->second.peers.size());
}

void MasterTcip::KeepCharge(const TcipPeer& peer)
{
    if (!peer.LoggedOn() || peer.HeldMs <= 0 || peer.Pacing || peer.Address.empty())
        return;
    const long long now = NetClockMs();
    auto at = hostCharges.find(peer.Address);
    if (at == hostCharges.end()) {
        // The table is bounded: the address charged longest ago goes.
        if (hostCharges.size() >= size_t(std::max(1, LoggedLinesMost))) {
            auto oldest = std::min_element(hostCharges.begin(), hostCharges.end(), [](const auto& a, const auto& b) {
                return a.second.atMs < b.second.atMs;
            });
            hostCharges.erase(oldest);
        }
        at = hostCharges.emplace(peer.Address, HostCharge{}).first;
    }
    // The charge names the connection that held the steps for the most of
    // it: one that carried a charge and held less itself leaves the name
    // of the one that earned it.
    HostCharge& charge = at->second;
    std::string by = peer.CarriedBy;
    if (peer.OwnHeldMs > 0 && peer.OwnHeldMs >= peer.CarriedHeldMs) {
        const Appl* root = CurSystem;
        by = std::string(peer.Role() & TcipRole::MasterEngine ? "peer engine" : "display") + " closed at step " +
             std::to_string(root ? root->N : 0);
    }
    if (charge.by.empty() || (peer.HeldMs >= charge.heldMs && !by.empty()))
        charge.by = by;
    charge.heldMs = std::max(charge.heldMs, peer.HeldMs);
    charge.atMs = now;
    charge.id = ++lastChargeId;
}

void MasterTcip::TakeCharge(TcipPeer& peer)
{
    const auto at = hostCharges.find(peer.Address);
    if (at == hostCharges.end())
        return;
    const long long now = NetClockMs();
    // The steps do not wait for it until it keeps pace (Holds); what it
    // carries is what its closing line tells.
    peer.HeldMs = at->second.heldMs;
    peer.CarriedHeldMs = at->second.heldMs;
    peer.CarriedBy = at->second.by;
    peer.OwnHeldMs = 0;
    peer.LastHeldMs = now;
    peer.Carried = true;
    peer.CarriedFromMs = -1; // from the first step it is sent
    peer.TakenCharge = at->second.id;
}

void MasterTcip::StepSent(TcipPeer& peer)
{
    if (peer.Carried && peer.CarriedFromMs < 0)
        peer.CarriedFromMs = NetClockMs();
}

void MasterTcip::ClearCharge(TcipPeer& peer)
{
    if (peer.TakenCharge == 0)
        return;
    const auto at = hostCharges.find(peer.Address);
    if (at != hostCharges.end() && at->second.id == peer.TakenCharge)
        hostCharges.erase(at);
    peer.TakenCharge = 0;
}

void MasterTcip::Forget(TcipPeer& peer)
{
    if (!peer.Adopted)
        return;
    KeepCharge(peer);
    peer.Adopted = false;
    if (peer.ListIndex < peerList.size() && peerList[peer.ListIndex] == &peer)
        peerList[peer.ListIndex] = nullptr;
    bySerial.erase(peer.Serial);
    if (peer.Watched)
        (peer.WatchFresh ? freshPoller : poller).Unwatch(peer.Sock);
    const auto h = hosts.find(peer.HostKey);
    if (h == hosts.end())
        return;
    std::vector<TcipPeer*>& peers = h->second.peers;
    const auto at = std::find(peers.begin(), peers.end(), &peer);
    if (at == peers.end())
        return;
    const size_t index = size_t(at - peers.begin());
    peers.erase(at);
    if (peers.empty()) {
        hosts.erase(h);
        return;
    }
    // The host's round goes on with the connection after it.
    size_t& next = h->second.next;
    if (index < next)
        --next;
    if (next >= peers.size())
        next = 0;
}

long long MasterTcip::ReadOnlyUnfinished() const
{
    long long bytes = 0;
    for (const TcipPeer* peer : peerList)
        if (peer && !peer->MayWrite() && peer->RecvLen > SmallMessage)
            bytes += peer->RecvLen;
    return bytes;
}

void MasterTcip::AcceptAll()
{
    const long long until = NetClockMs() + AcceptBudgetMs;
    // No more than the pass's reading can serve (its budget, and the share
    // of the log-ons to come): the rest wait in the system's queue, where
    // no time of theirs is charged.
    const int most = std::max(1, ReadCalls) + std::max(0, LogOnShare);
    for (int taken = 0; taken < most && NetClockMs() < until; ++taken) {
        const NetSocket s = NetAccept(Sock);
        if (s == NoSocket) {
            // Said once until an accept succeeds again (a lack of
            // descriptors would repeat on every pass).
            const int error = NetLastError();
            if (!NetWouldBlock() && error != lastAcceptError) {
                lastAcceptError = error;
                PostMsg(2, this, "Master socket failed to open:");
                TcipErrorText(" ", MasterPort);
            }
            return;
        }
        lastAcceptError = 0;
        if (TcipTraceOn())
            LogPrintf("MAsterTcip(XMSG) accept()= %d\n", s);
        // One address holds a bounded number of connections: a host that
        // opens more is refused at once.
        const std::string address = NetPeerAddress(s);
        if (ConnectionsFrom(address) >= MaxPerHost) {
            NetClose(s);
            LogClosing(address, "per host",
                       "more than MaxPerHost= " + std::to_string(MaxPerHost) + " connections at once");
            continue;
        }
        NetSetSendBuffer(s, SendBufferBytes);
        auto* peer = new TcipPeer;
        peer->SetName(Name());
        Append(peer);
        peer->Attach(s);
        peer->Address = address;
        Adopt(*peer);
        peer->SetMayWrite(MayWriteFrom(peer->Address));
        // The log-on may be waiting already: read while the pass's budget
        // lasts (else in its turn in a later pass). The connection may
        // also close itself here.
        const NetSocket sock = peer->Sock;
        if (BudgetLeft())
            GiveTurn(*peer, CalcFlag::Init, false);
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master socket ");
        PostMsgInt(sock);
        PostMsgText(" connected to remote interface");
    }
}

bool MasterTcip::LoggedOn(TcipPeer& peer)
{
    // Its kind is known now.
    TakeCharge(peer);
    // Written at the log-on rather than at the accept: connections that
    // never log on are logged by their closing reason instead.
    const long long left = LogTurn(peer.Address, "logged on");
    if (left < 0)
        return false;
    std::string line = "Master socket connected to RUI on host: " + peer.Address;
    if (!peer.MayWrite())
        line += " - READONLY access";
    if (left > 0)
        line += " (" + std::to_string(left) + " more log-ons since the last line)";
    LogWrite((line + "\n").c_str());
    return true;
}

long long MasterTcip::LogTurn(const std::string& address, const char* kind)
{
    const long long now = NetClockMs();
    const long long every = 1000LL * LogEverySeconds;
    const auto recent = [&](const Logged& l) { return now - l.atMs < every && now >= l.atMs; };
    const std::string key = address + '\n' + kind;
    auto at = loggedLines.find(key);
    if (at == loggedLines.end()) {
        // The memory is bounded: lines logged long enough ago are
        // forgotten, and while it is full of recent ones the lines left out
        // are counted, in one line a minute.
        const size_t most = size_t(std::max(1, LoggedLinesMost));
        if (loggedLines.size() >= most)
            for (auto i = loggedLines.begin(); i != loggedLines.end();)
                i = recent(i->second) ? std::next(i) : loggedLines.erase(i);
        if (loggedLines.size() >= most) {
            ++(std::strcmp(kind, "logged on") == 0 ? logOnsLeftOut : othersLeftOut);
            if (leftOutSinceMs < 0)
                leftOutSinceMs = now;
            LogLeftOut();
            return -1;
        }
        at = loggedLines.emplace(key, Logged{}).first;
    } else if (recent(at->second)) {
        ++at->second.left;
        return -1;
    }
    const long long left = at->second.left;
    at->second = Logged{now, 0};
    return left;
}

void MasterTcip::LogLeftOut()
{
    const long long now = NetClockMs();
    if (leftOutSinceMs < 0 || (now >= leftOutSinceMs && now - leftOutSinceMs < 1000LL * LogEverySeconds))
        return;
    const std::string others =
        othersLeftOut > 0 ? " and " + std::to_string(othersLeftOut) + " other lines" : std::string();
    LogPrintf("** %lld log-ons not logged%s: the lines of %d hosts in the last minute are all the master "
              "remembers **\n",
              logOnsLeftOut, others.c_str(), std::max(1, LoggedLinesMost));
    logOnsLeftOut = 0;
    othersLeftOut = 0;
    leftOutSinceMs = -1;
}

void MasterTcip::LogClosing(const std::string& address, const char* kind, const std::string& reason)
{
    const long long left = LogTurn(address, kind);
    if (left < 0)
        return;
    const std::string more = left > 0 ? "; " + std::to_string(left) + " more since" : std::string();
    LogPrintf("** Connections from host %s closed: %s (logged once a minute for the host%s) **\n", address.c_str(),
              reason.c_str(), more.c_str());
}

void MasterTcip::Closing(TcipPeer& peer, const char* kind, const std::string& reason)
{
    PostMsg(4 | MsgLevel::ReplaceBit, &peer, "Master socket ");
    PostMsgInt(peer.Sock);
    PostMsgText(" closed: ");
    PostMsgText(reason.c_str());
    LogClosing(peer.Address, kind, reason);
}

bool MasterTcip::TakeInit(bool mayWrite)
{
    const InitKept& kept = initKept[mayWrite ? 1 : 0];
    if (kept.serving != serveCount || kept.changes != TcipChangingMessages())
        return false;
    TcipBeginMsg().write(kept.payload.data(), std::streamsize(kept.payload.size()));
    return true;
}

void MasterTcip::KeepInit(bool mayWrite)
{
    InitKept& kept = initKept[mayWrite ? 1 : 0];
    const int len = TcipMsgLength();
    if (len <= 0 || len > TcipBodySize) {
        kept.serving = -1; // not whole: written anew each time
        return;
    }
    kept.serving = serveCount;
    kept.changes = TcipChangingMessages();
    kept.payload.assign(TcipMsgBody(), size_t(len));
}

bool MasterTcip::Takes(KindWord role, const char* kind)
{
    const auto is = [kind](const char* what) { return kind && std::strncmp(kind, what, 4) == 0; };
    if ((role & TcipRole::MasterDisplay) && (is("CALC") || is("UPDT") || is("MODL")))
        return true;
    return (role & TcipRole::MasterEngine) && (is("MODL") || is("TCIP"));
}

int MasterTcip::Send(const char* kind, char* buffer, int len)
{
    // Every connection, also one appended since the last pass.
    int handed = 0;
    for (node* c = First(); c; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        if (peer && Takes(peer->Role(), kind))
            handed += peer->TcipSocket::Send(kind, buffer, len);
    }
    return handed;
}

// ---------------------------------------------------------------------------
// TcipPeer

TcipPeer::TcipPeer()
{
    AckStep = CurN() - 1;
}

void TcipPeer::Acknowledged(int step)
{
    // The master's step may have been set back since the last answer: what
    // was acknowledged then lies beyond the steps there are now.
    Answered = true;
    const int made = CurN();
    AckStep = std::min(AckStep, made);
    // An answer that goes back or repeats tells nothing new: the remote
    // has taken at least what it acknowledged before, and it is ignored. A
    // step not made yet counts as the current one. A peer engine working
    // off its log-on history may answer each of its steps, oldest first:
    // an answer that moves on within the history it was sent is a message
    // worked through at its pace, though no new step for the plant. An
    // answer counts for one new step however far it moves: a remote keeps
    // pace by answering over time, and one answer naming a step far ahead
    // is a lump, which gives no credit for the time after.
    if (std::min(step, made) <= AckStep) {
        if (step > HistAnswer && step <= HistSentTo) {
            NewStep(false);
            HistAnswer = step;
        }
        return;
    }
    AckStep = std::min(step, made);
    HistAnswer = std::max(HistAnswer, AckStep);
    NewStep(true);
}

void TcipPeer::NewStep(bool plant)
{
    // The answers read at one instant are one new step: a burst of them
    // is a lump like one answer naming a step far ahead.
    const long long now = NetClockMs();
    const auto note = [now](std::deque<long long>& times) {
        if (!times.empty() && times.back() == now)
            return;
        times.push_back(now);
        while (times.size() > size_t(MasterTcip::FloorSteps))
            times.pop_front();
    };
    note(NewStepTimes);
    if (plant)
        note(PlantStepTimes);
    HeldSinceNewMs = 0;
}

bool TcipPeer::KeepsPace(long long now) const
{
    return NewStepTimes.size() >= size_t(MasterTcip::FloorSteps) && now >= NewStepTimes.front() &&
           now - NewStepTimes.front() < 1000LL * MasterTcip::MaxHeldSeconds;
}

bool TcipPeer::TakingStepsNow(long long now) const
{
    // One step at the floor's pace takes MaxHeldSeconds / FloorSteps.
    return !NewStepTimes.empty() && now >= NewStepTimes.back() &&
           (now - NewStepTimes.back()) * MasterTcip::FloorSteps < 1000LL * MasterTcip::MaxHeldSeconds;
}

bool TcipPeer::TakingStepsAtOwnPace(long long now) const
{
    // The time of one of its steps: the mean over its last new steps. One
    // answer tells no pace. Its last new step within the time of two of
    // them, and within the time of one step at the floor's pace, or its
    // mean keeping that pace (FloorSteps steps within MaxHeldSeconds, that
    // is FloorSteps - 1 of its steps in that time): a slow peer that keeps
    // the floor's pace, one of whose steps takes a little longer now and
    // then, is still taking steps at its own pace.
    if (NewStepTimes.size() < 2 || now < NewStepTimes.back())
        return false;
    const long long steps = (long long)NewStepTimes.size() - 1;
    const long long span = NewStepTimes.back() - NewStepTimes.front();
    const bool floorPace =
        TakingStepsNow(now) || span * (MasterTcip::FloorSteps - 1) <= steps * 1000LL * MasterTcip::MaxHeldSeconds;
    return floorPace && (now - NewStepTimes.back()) * steps < 2 * span;
}

TcipPeer::~TcipPeer()
{
    if (auto* master = dynamic_cast<MasterTcip*>(Parent()))
        master->Forget(*this);
    // Closed here, while what waits in its queue is still its master's to
    // count.
    Close();
}

bool TcipPeer::MayQueue(long long length) const
{
    const auto* master = dynamic_cast<const MasterTcip*>(Parent());
    return master && LoggedOn() && QueuedBytes + length <= master->QueueMost;
}

bool TcipPeer::MayHold(const std::string& frame) const
{
    // The shared room is charged by the bytes held: a broadcast waiting
    // for many connections is stored, and counted, once.
    const auto* master = dynamic_cast<const MasterTcip*>(Parent());
    return master && (master->heldFrames.count(&frame) > 0 ||
                      master->queuedTotal + (long long)frame.size() <= master->QueueTotalMost);
}

void TcipPeer::FrameHeld(const std::string& frame, bool held)
{
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    if (!master)
        return;
    if (held) {
        if (++master->heldFrames[&frame] == 1)
            master->queuedTotal += (long long)frame.size();
        return;
    }
    const auto at = master->heldFrames.find(&frame);
    if (at == master->heldFrames.end())
        return;
    if (--at->second <= 0) {
        master->heldFrames.erase(at);
        master->queuedTotal -= (long long)frame.size();
    }
}

bool TcipPeer::OwnerLogsRefusals() const
{
    return dynamic_cast<MasterTcip*>(Parent()) != nullptr;
}

void TcipPeer::LogLost()
{
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    if (!master) {
        TcipSocket::LogLost();
        return;
    }
    const long long left = master->LogTurn(Address, "lost");
    if (left < 0)
        return;
    const std::string more = left > 0 ? "; " + std::to_string(left) + " more since" : std::string();
    LogPrintf("Send message lost ERROR no: %d (to host %s, logged once a minute for the host%s)\n", LostCount,
              Address.c_str(), more.c_str());
}

std::string TcipPeer::RefuseLength(int length, const char*& kind) const
{
    // Before its log-on a connection sends nothing but a short log-on.
    if (Role() == 0 && length > LogOnLimit) {
        kind = "long log-on";
        return "a message of " + std::to_string(length) + " bytes before the log-on";
    }
    // One that may not write sends answers and short requests (which are
    // refused); longer ones share a bounded room.
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    if (!MayWrite() && master && length > MasterTcip::SmallMessage &&
        master->ReadOnlyUnfinished() + length > MasterTcip::ReadOnlyBytes) {
        kind = "read-only room";
        return "a message of " + std::to_string(length) + " bytes beyond the " +
               std::to_string(MasterTcip::ReadOnlyBytes) + " bytes read-only connections may hold unfinished";
    }
    return std::string();
}

namespace {

// Why a connection that did not fail is closed now: "" when it is not.
// Whoever connects and says nothing, sends part of a message, or takes
// (next to) nothing of what it is sent, holds a descriptor, memory and a
// place in every pass: not for long. Its time runs from when the master
// first looked at it, and what it sent is judged only once the master has
// read all of it (for the log-on, also once a whole message of it was read
// that was no log-on): bytes waiting unread are no fault of the
// connection. What it takes is judged only while a rest waits beyond its
// buffers: a backlog the master has not sent yet is no fault of it either.
std::string ClosingReason(const TcipPeer& peer, const char*& kind, long long taken)
{
    const long long now = NetClockMs();
    // Asked of the system only when a time is up.
    const auto readAll = [&peer] { return !peer.MoreWaiting && !NetReadable(peer.Sock); };
    if (peer.Role() == 0 && peer.FirstReadMs >= 0 && now - peer.FirstReadMs >= 1000LL * MasterTcip::LogOnSeconds &&
        (peer.MessagesRead > 0 || readAll())) {
        kind = "log-on";
        return "no log-on within " + std::to_string(MasterTcip::LogOnSeconds) + " s";
    }
    if (peer.RecvGot > 0 && now - peer.RecvSinceMs >= 1000LL * MasterTcip::MessageSeconds && readAll()) {
        kind = "unfinished";
        return "a message not complete within " + std::to_string(MasterTcip::MessageSeconds) + " s";
    }
    if (taken >= 0 && taken < MasterTcip::TakeBytes) {
        const std::string within = " in " + std::to_string(MasterTcip::StallSeconds) + " s";
        kind = "stalled";
        if (taken == 0)
            return "nothing taken of its messages for " + std::to_string(MasterTcip::StallSeconds) + " s";
        // A display still owed its log-on's messages does not take its
        // configuration and history.
        const bool logOn = (peer.Role() & TcipRole::MasterDisplay) && !peer.Idle();
        return std::string(logOn ? "its configuration and history not taken" : "its messages not taken") + " (" +
               std::to_string(taken) + " bytes" + within + ")";
    }
    return std::string();
}

} // namespace

bool TcipPeer::WantsToWrite() const
{
    if (PendingTail || ModlCursor)
        return true;
    return HistCursor != 0 && (Role() & (TcipRole::MasterDisplay | TcipRole::MasterEngine));
}

bool TcipPeer::CloseIfDue(int result)
{
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    // While something waits for it (a rest beyond its buffers, or bytes of
    // its backlog in them that it has not received), what it takes (what
    // reached it, where the system tells) is reckoned in spans of
    // StallSeconds. A backlog its master has not sent yet waits for the
    // master, not for it.
    long long takenInSpan = -1;
    long long taken = SentBytes;
    bool waits = false;
    if (result != TcipRecv::Closed && Sock != NoSocket && (PendingTail || !Idle())) {
        const long long unsent = NetUnsentBytes(Sock);
        taken -= std::max(0LL, unsent);
        waits = PendingTail || unsent > 0;
    }
    if (result != TcipRecv::Closed && Sock != NoSocket && waits) {
        const long long now = NetClockMs();
        if (TakeSinceMs < 0 || now < TakeSinceMs) {
            TakeSinceMs = now;
            TakeFrom = taken;
        } else if (now - TakeSinceMs >= 1000LL * MasterTcip::StallSeconds) {
            takenInSpan = taken - TakeFrom;
            TakeSinceMs = now;
            TakeFrom = taken;
        }
    } else {
        TakeSinceMs = -1;
    }
    const char* kind = "";
    std::string reason;
    if (result != TcipRecv::Closed) {
        reason = ClosingReason(*this, kind, takenInSpan);
    } else if (!Refusal.empty()) {
        reason = Refusal;
        kind = RefusalKind;
    }
    // Closed for what it did, it is not sent what it left: the system
    // keeps nothing of it.
    if (!reason.empty()) {
        if (master)
            master->Closing(*this, kind, reason);
        Discard = true;
        delete this;
        return true;
    }
    if (result == TcipRecv::Closed || LostCount > 5) {
        Discard = LostCount > 5;
        PostMsg(2, this, "Master socket ");
        PostMsgInt(Sock);
        PostMsgText(" closed due to: ");
        if (result == TcipRecv::Closed)
            TcipErrorText(" ", 0);
        else
            PostMsgText("Too many lost messages");
        delete this;
        return true;
    }
    return false;
}

bool TcipPeer::LookAt(bool readinessKnown)
{
    // Nothing to read (else the bytes wait unread, through no fault of it)
    // counts as a look at it.
    if (!Readable && readinessKnown && FirstReadMs < 0)
        FirstReadMs = NetClockMs();
    MoreWaiting = Readable; // what it sent waits unread
    // A socket a failed send closed is gone.
    return CloseIfDue(Sock == NoSocket ? TcipRecv::Closed : TcipRecv::Nothing);
}

int TcipPeer::Calc(int flags)
{
    if (flags & (CalcFlag::Init | CalcFlag::Step | CalcFlag::MessagePass))
        Turn(flags);
    return 0;
}

bool TcipPeer::Turn(int flags)
{
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    // Served by its master, it reads within its turn's share, and only when
    // it has something to read.
    int result = TcipRecv::Nothing;
    ReadCut = false;
    MoreWaiting = false;
    TurnCallsUsed = 0;
    if (!master) {
        result = ReadMessages();
    } else if (Readable || Sock == NoSocket) {
        TcipReadAllowance share{std::max(1, TurnReads), TurnUntilMs};
        result = ReadMessages(&share);
        TurnCallsUsed = std::max(1, TurnReads) - share.calls;
    }
    if (FirstReadMs < 0)
        FirstReadMs = NetClockMs();
    if (CloseIfDue(result))
        return false;
    // Then what waits to be sent, when there is room for it: the rest of a
    // message, and the backlogs within the turn's share.
    long long share = master ? TurnWrite : -1;
    ShareCut = MoreWaiting;
    if (master && (!Writable || !TurnWrites))
        return true;
    // The buffer is judged before the rest goes out: right after a send,
    // what it took may not have reached the remote yet (on a busy machine
    // the system may pass it on a while later).
    GrowSendBuffer();
    if (PendingTail)
        Send(nullptr, nullptr, 0);
    if (Role() & TcipRole::MasterDisplay)
        SendHistory(share);
    else if ((Role() & TcipRole::MasterEngine) && HistCursor != 0)
        SendVarsHistory(share);
    if (ModlCursor && !PendingTail)
        SendModels(share);
    return true;
}

void TcipPeer::GrowSendBuffer()
{
    if (Idle() || Sock == NoSocket || SendBuffer >= MasterTcip::GrownBufferBytes ||
        SentBytes - SentAtBuffer < SendBuffer || BufferPass == TcipPassNumber())
        return;
    // All that was sent has reached it (where the system tells): a remote
    // that does not read keeps the least buffer.
    if (NetUnsentBytes(Sock) > 0)
        return;
    SendBuffer = std::min(2 * SendBuffer, MasterTcip::GrownBufferBytes);
    SentAtBuffer = SentBytes;
    BufferPass = TcipPassNumber();
    NetSetSendBuffer(Sock, SendBuffer);
}

namespace {

// A turn's share of backlog bytes: -1 unbounded, -2 spent, else the bytes
// left (0: one message). Whether the messages handed to the socket since
// from have used it, and what is left of it then.
constexpr long long ShareSpent = -2;

bool ShareUsed(const TcipSocket& s, long long from, long long share)
{
    if (share == ShareSpent)
        return true;
    const long long handed = s.HandedBytes - from;
    return share >= 0 && handed > 0 && handed >= share;
}

long long ShareLeft(const TcipSocket& s, long long from, long long share)
{
    const long long handed = s.HandedBytes - from;
    if (share < 0 || handed == 0)
        return share;
    return handed >= share ? ShareSpent : share - handed;
}

} // namespace

void TcipPeer::SendHistory(long long& share)
{
    Appl* root = CurSystem;
    if (!root)
        return;
    const int n = root->N;
    // The display asked for HistSize steps, else for all the system holds.
    int lower = HistCursor == 0 ? 0 : root->FirstSavedStep();
    if (HistSize > 0 && HistCursor > 0)
        lower = std::max(0, n - HistSize);
    if (HistCursor <= lower) {
        HistCursor = 0;
        return;
    }
    // From the newest step backwards, as far as the socket and the turn's
    // share take them.
    const Clock::time_point start = Clock::now();
    const long long from = HandedBytes;
    while (HistCursor > lower && !PendingTail && Sock != NoSocket) {
        if (ShareUsed(*this, from, share)) {
            ShareCut = true;
            break;
        }
        TcipPutHist(TcipBeginMsg(), HistCursor);
        TcipSendMsg(this, "HIST");
        --HistCursor;
        if (HistCursor % 10 == 0 && SecondsSince(start) > HistBreakSeconds) {
            if (TcipTraceOn())
                LogPrintf("breaking history send due to elapsed time \n");
            break;
        }
    }
    TraceElapsed("Historysend", start);
    share = ShareLeft(*this, from, share);
}

void TcipPeer::SendVarsHistory(long long& share)
{
    Appl* root = CurSystem;
    if (!root)
        return;
    // From the oldest step forwards up to the current one.
    const long long from = HandedBytes;
    while (HistCursor != 0) {
        if (HistCursor > root->N || PendingTail || Sock == NoSocket)
            break;
        if (ShareUsed(*this, from, share)) {
            ShareCut = true;
            break;
        }
        TcipPutVars(TcipBeginMsg(), HistCursor);
        TcipSendMsg(this, "TCiP");
        HistSentTo = std::max(HistSentTo, HistCursor);
        HistCursor = HistCursor < root->N ? HistCursor + 1 : 0;
    }
    share = ShareLeft(*this, from, share);
}

void TcipPeer::SendModels(long long& share)
{
    const std::vector<StepModl*> elements = TcipLinearElements(CurSystem);
    auto at = std::find(elements.begin(), elements.end(), ModlCursor);
    const long long from = HandedBytes;
    for (; at != elements.end(); ++at) {
        if (PendingTail || Sock == NoSocket || ShareUsed(*this, from, share)) {
            ShareCut = ShareCut || ShareUsed(*this, from, share);
            ModlCursor = *at; // sent in a later step
            return;
        }
        ModlCursor = *at;
        if ((*at)->A.Size() > 0) {
            const Clock::time_point start = Clock::now();
            TcipPutModl(TcipBeginMsg(), *at);
            TcipSendMsg(this, "MODL");
            TraceElapsed("Modelsend", start);
        }
    }
    // Done, or the element is gone from the models.
    ModlCursor = nullptr;
}
