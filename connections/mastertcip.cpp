#include "mastertcip.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"
#include "parm.h"
#include "stepmodl.h"
#include "tcipmsgs.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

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
    ParmInt(ParmUse::ReadWrite, 0, 0x0c, "MasterPort=", &MasterPort);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "InitOn=", &InitOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "HistOn=", &HistOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "ModlOn=", &ModlOn, "ON", 1, "OFF", 0);
    ParmStringVec(ParmUse::ReadWrite, 0, 0x0c, "WriteHosts=", &WriteHosts, 16, 5);
    ParmInt(ParmUse::ReadWrite, 0, 0x0c, "MaxPerHost=", &MaxPerHost);
    return 0;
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
        if (MaxPerHost < 1) {
            LogPrintf("** MasterTcip %s: MaxPerHost= %d is no number of connections, %d taken **\n", Name(),
                      MaxPerHost, DefaultPerHost);
            MaxPerHost = DefaultPerHost;
        }
        return 0;
    }
    // The first pass opens the port: a step, or the link pass of a master
    // whose run is stopped (its displays may start it).
    if ((flags & (CalcFlag::Step | CalcFlag::MessagePass)) && Sock == NoSocket)
        OpenPort();
    if (Sock == NoSocket)
        return 0;
    Appl* root = CurSystem;
    if (flags & CalcFlag::Step)
        stateStep = root ? root->N : -1;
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
    // One allowance for the reading of a pass (and, outside the scheduler's
    // calls, for each pass length).
    const long long now = NetClockMs();
    if (allowancePass != TcipPassNumber() || now < allowanceAt || now - allowanceAt >= TcipPass::LengthMs) {
        allowancePass = TcipPassNumber();
        allowanceAt = now;
        allowance.calls = std::max(1, ReadCalls);
        allowance.untilMs = now + std::max(1, ReadMs);
    }
    // A permitted host's connection is read first until it has logged on:
    // a display allowed to change the master gets its configuration
    // however many others log on at once. Then every other connection, in
    // turn.
    for (node* c = First(); c; c = c->Next())
        if (auto* peer = dynamic_cast<TcipPeer*>(c))
            peer->ReadFirst = peer->MayWrite() && !peer->LoggedOn();
    ServeRound(flags, true, resumeFirst);
    ServeRound(flags, false, resumeOthers);
    if (accept)
        AcceptAll();
}

void MasterTcip::ServeRound(int flags, bool first, long long& resume)
{
    // The reading starts at the connection the last allowance stopped at
    // and goes round the list, so that every connection gets its turn
    // however much the ones before it send. A connection may delete itself:
    // the next one is taken first.
    cutSerial = 0;
    const long long from = resume;
    for (const bool fromOnwards : {true, false}) {
        for (node* c = First(); c;) {
            node* next = c->Next();
            auto* peer = dynamic_cast<TcipPeer*>(c);
            const bool ofRound = peer ? peer->ReadFirst == first : !first;
            if (ofRound && (!peer || peer->Serial >= from) == fromOnwards)
                c->Calc(flags);
            c = next;
        }
    }
    resume = cutSerial;
}

void MasterTcip::OpenPort()
{
    NetListenStage failedAt = NetListenStage::None;
    // A burst of connections must not fill the queue before the next pass
    // takes them: a display that connects meanwhile would be turned away.
    const NetSocket s = NetListen(MasterPort, ListenBacklog, &failedAt);
    if (s == NoSocket) {
        // Tried again every step: one line, not one per step.
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master port");
        PostMsgInt(MasterPort);
        PostMsgText(failedAt == NetListenStage::Socket ? " socket ERROR"
                    : failedAt == NetListenStage::Listen ? " listen ERROR"
                                                          : " bind ERROR");
        return;
    }
    Sock = s;
    NetRaiseDescriptorLimit(WantedDescriptors);
    PostMsg(4, this, "Master port");
    PostMsgInt(ListeningPort());
    PostMsgText(" listening at");
    PostMsgInt(Sock);
}

long long MasterTcip::Holds(const TcipPeer& peer, long long next)
{
    // A connection that has not logged on takes no steps: nothing to wait
    // for. Nor for one that sends more than a pass reads: its answers wait
    // behind its own messages, and waiting would not bring them sooner.
    if (!peer.LoggedOn() || peer.MoreWaiting || (peer.AckStep >= next - 2 && peer.Idle()))
        return 0;
    // A second for each step it lags behind; nothing for one ahead.
    return std::max(0LL, next - peer.AckStep);
}

int MasterTcip::PeerLagSeconds() const
{
    const Appl* root = CurSystem;
    if (!root)
        return 0;
    const long long next = (long long)root->N + 1;
    long long seconds = 0;
    for (node* c = First(); c && seconds < MaxPeerWaitSeconds; c = c->Next())
        if (auto* peer = dynamic_cast<TcipPeer*>(c))
            seconds += Holds(*peer, next);
    return int(std::min<long long>(seconds, MaxPeerWaitSeconds));
}

bool MasterTcip::ChargeHolders(long long ms)
{
    const Appl* root = CurSystem;
    if (!root)
        return false;
    bool closed = false;
    const long long next = (long long)root->N + 1;
    for (node* c = First(); c;) {
        node* following = c->Next();
        auto* peer = dynamic_cast<TcipPeer*>(c);
        c = following;
        if (!peer || Holds(*peer, next) == 0)
            continue;
        // The wait is charged to it whatever it answers: only a step taken
        // up to the one awaited ends it (it then holds nothing). A backlog
        // the master works off for it is no fault of it while it moves.
        const bool backlogMoved = peer->HistCursor != peer->HeldHist || peer->ModlCursor != peer->HeldModl;
        peer->HeldHist = peer->HistCursor;
        peer->HeldModl = peer->ModlCursor;
        if (!backlogMoved)
            peer->HeldMs += std::max(0LL, ms);
        if (peer->HeldMs >= 1000LL * MaxHeldSeconds) {
            Closing(*peer, "held", "held the steps for " + std::to_string(MaxHeldSeconds) + " s");
            delete peer;
            closed = true;
        }
    }
    return closed;
}

bool MasterTcip::HoldStep()
{
    Appl* root = CurSystem;
    if (!root || !root->waitPeers || Sock == NoSocket || !First()) {
        waitStep = 0;
        return false;
    }
    // A step that nobody lags behind is made as ever. Otherwise the
    // connections' answers are read first (newcomers wait for the step): a
    // peer that has caught up ends the wait.
    if (PeerLagSeconds() <= 0) {
        waitStep = 0;
        return false;
    }
    ServeConnections(CalcFlag::MessagePass, false);
    const int lag = PeerLagSeconds();
    if (lag <= 0) {
        waitStep = 0;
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
    for (node* c = First(); c; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        if (!peer || !(peer->Role() & TcipRole::MasterEngine) || !peer->Idle())
            continue;
        if (!written) {
            TcipPutVars(TcipBeginMsg(), root->N);
            ++VarsPayloads;
            written = true;
        }
        TcipSendMsg(peer, "TCIP");
    }
}

void MasterTcip::SendState(bool missedOnly)
{
    const int n = CurSystem->N;
    bool written = false;
    for (node* c = First(); c; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        if (!peer || !(peer->Role() & TcipRole::MasterDisplay) || !peer->Idle())
            continue;
        if (missedOnly && (peer->StateStep == n || peer->PendingTail))
            continue;
        if (!written) {
            TcipPutCalc(TcipBeginMsg());
            ++CalcPayloads;
            written = true;
        }
        TcipSendMsg(peer, "CALC");
        peer->StateStep = n;
    }
}

int MasterTcip::ConnectionsFrom(const std::string& address) const
{
    int n = 0;
    for (node* c = First(); c; c = c->Next())
        if (auto* peer = dynamic_cast<TcipPeer*>(c); peer && peer->Address == address)
            ++n;
    return n;
}

long long MasterTcip::ReadOnlyUnfinished() const
{
    long long bytes = 0;
    for (node* c = First(); c; c = c->Next())
        if (auto* peer = dynamic_cast<TcipPeer*>(c); peer && !peer->MayWrite() && peer->RecvLen > SmallMessage)
            bytes += peer->RecvLen;
    return bytes;
}

void MasterTcip::AcceptAll()
{
    const long long until = NetClockMs() + AcceptBudgetMs;
    // No more than the pass's reading can serve: the rest wait in the
    // system's queue, where no time of theirs is charged.
    for (int taken = 0; taken < std::max(1, ReadCalls) && NetClockMs() < until; ++taken) {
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
        auto* peer = new TcipPeer;
        peer->SetName(Name());
        Append(peer);
        peer->Attach(s);
        peer->Address = address;
        peer->Serial = nextSerial++;
        peer->SetMayWrite(MayWriteFrom(peer->Address));
        // The log-on may be waiting already; the connection may also close
        // itself here.
        peer->Calc(CalcFlag::Init);
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master socket ");
        PostMsgInt(s);
        PostMsgText(" connected to remote interface");
    }
}

bool MasterTcip::LoggedOn(TcipPeer& peer)
{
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
        // forgotten, and while it is full of recent ones nothing more is
        // logged.
        if (loggedLines.size() >= size_t(MaxLoggedReasons))
            for (auto i = loggedLines.begin(); i != loggedLines.end();)
                i = recent(i->second) ? std::next(i) : loggedLines.erase(i);
        if (loggedLines.size() >= size_t(MaxLoggedReasons))
            return -1;
        at = loggedLines.emplace(key, Logged{}).first;
    } else if (recent(at->second)) {
        ++at->second.left;
        return -1;
    }
    const long long left = at->second.left;
    at->second = Logged{now, 0};
    return left;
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

bool MasterTcip::Takes(KindWord role, const char* kind)
{
    const auto is = [kind](const char* what) { return kind && std::strncmp(kind, what, 4) == 0; };
    if ((role & TcipRole::MasterDisplay) && (is("CALC") || is("UPDT") || is("MODL")))
        return true;
    return (role & TcipRole::MasterEngine) && (is("MODL") || is("TCIP"));
}

int MasterTcip::Send(const char* kind, char* buffer, int len)
{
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
// nothing of what it is sent, holds a descriptor, memory and a place in
// every pass: not for long. Its time runs from when the master first read
// it, and what it sent is judged only once the master has read all of it
// (for the log-on, also once a whole message of it was read that was no
// log-on): bytes waiting unread are no fault of the connection.
std::string ClosingReason(const TcipPeer& peer, const char*& kind)
{
    const long long now = NetClockMs();
    const bool readAll = !peer.MoreWaiting;
    if (peer.Role() == 0 && peer.FirstReadMs >= 0 && (readAll || peer.MessagesRead > 0) &&
        now - peer.FirstReadMs >= 1000LL * MasterTcip::LogOnSeconds) {
        kind = "log-on";
        return "no log-on within " + std::to_string(MasterTcip::LogOnSeconds) + " s";
    }
    if (peer.RecvGot > 0 && readAll && now - peer.RecvSinceMs >= 1000LL * MasterTcip::MessageSeconds) {
        kind = "unfinished";
        return "a message not complete within " + std::to_string(MasterTcip::MessageSeconds) + " s";
    }
    if (peer.PendingTail && now - peer.SendMovedMs >= 1000LL * MasterTcip::StallSeconds) {
        kind = "stalled";
        return "nothing taken of its messages for " + std::to_string(MasterTcip::StallSeconds) + " s";
    }
    return std::string();
}

} // namespace

int TcipPeer::Calc(int flags)
{
    if (!(flags & (CalcFlag::Init | CalcFlag::Step | CalcFlag::MessagePass)))
        return 0;
    auto* master = dynamic_cast<MasterTcip*>(Parent());
    const int result = ReadMessages(master ? &master->allowance : nullptr);
    if (ReadCalls > 0 && FirstReadMs < 0)
        FirstReadMs = NetClockMs();
    if (ReadCut && master && master->cutSerial == 0)
        master->cutSerial = Serial;
    const char* kind = "";
    std::string reason;
    if (result != TcipRecv::Closed) {
        reason = ClosingReason(*this, kind);
    } else if (!Refusal.empty()) {
        reason = Refusal;
        kind = RefusalKind;
    }
    if (!reason.empty()) {
        if (master)
            master->Closing(*this, kind, reason);
        delete this;
        return 0;
    }
    if (result == TcipRecv::Closed || LostCount > 5) {
        PostMsg(2, this, "Master socket ");
        PostMsgInt(Sock);
        PostMsgText(" closed due to: ");
        if (result == TcipRecv::Closed)
            TcipErrorText(" ", 0);
        else
            PostMsgText("Too many lost messages");
        delete this;
        return 0;
    }
    if (PendingTail)
        Send(nullptr, nullptr, 0);
    if (Role() & TcipRole::MasterDisplay)
        SendHistory();
    else if ((Role() & TcipRole::MasterEngine) && HistCursor != 0)
        SendVarsHistory();
    if (ModlCursor && !PendingTail)
        SendModels();
    return 0;
}

void TcipPeer::SendHistory()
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
    // From the newest step backwards, as far as the socket takes them.
    const Clock::time_point start = Clock::now();
    while (HistCursor > lower && !PendingTail && Sock != NoSocket) {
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
}

void TcipPeer::SendVarsHistory()
{
    Appl* root = CurSystem;
    if (!root)
        return;
    // From the oldest step forwards up to the current one.
    while (HistCursor != 0) {
        if (HistCursor > root->N || PendingTail || Sock == NoSocket)
            return;
        TcipPutVars(TcipBeginMsg(), HistCursor);
        TcipSendMsg(this, "TCiP");
        HistCursor = HistCursor < root->N ? HistCursor + 1 : 0;
    }
}

void TcipPeer::SendModels()
{
    const std::vector<StepModl*> elements = TcipLinearElements(CurSystem);
    auto at = std::find(elements.begin(), elements.end(), ModlCursor);
    for (; at != elements.end(); ++at) {
        if (PendingTail || Sock == NoSocket) {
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
