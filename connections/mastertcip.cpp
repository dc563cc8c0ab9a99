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
        return 0;
    }
    // The first pass opens the port: a step, or the link pass of a master
    // whose run is stopped (its displays may start it).
    if ((flags & (CalcFlag::Step | CalcFlag::MessagePass)) && Sock == NoSocket)
        OpenPort();
    if (Sock == NoSocket)
        return 0;
    if ((flags & CalcFlag::Step) && First())
        SendStepMessages();
    if (flags & (CalcFlag::Step | CalcFlag::MessagePass))
        ServeConnections(flags);
    return 0;
}

void MasterTcip::ServeConnections(int flags, bool accept)
{
    // A connection may delete itself: the next one is taken first.
    for (node* c = First(); c;) {
        node* next = c->Next();
        c->Calc(flags);
        c = next;
    }
    if (accept)
        AcceptAll();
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

int MasterTcip::PeerLagSeconds() const
{
    const Appl* root = CurSystem;
    if (!root)
        return 0;
    const long long next = (long long)root->N + 1;
    long long seconds = 0;
    for (node* c = First(); c && seconds < MaxPeerWaitSeconds; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        // A connection that has not logged on takes no steps: nothing to
        // wait for. Nor for one that sends more than a pass reads: its
        // answers wait behind its own messages, and waiting would not bring
        // them sooner.
        if (!peer || !peer->LoggedOn() || peer->MoreWaiting || (peer->AckStep >= next - 2 && peer->Idle()))
            continue;
        // A second for each step it lags behind; nothing for one ahead.
        seconds += std::max(0LL, next - peer->AckStep);
    }
    return int(std::min<long long>(seconds, MaxPeerWaitSeconds));
}

bool MasterTcip::HoldStep()
{
    Appl* root = CurSystem;
    if (!root || !root->RunOn || Sock == NoSocket || !First()) {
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
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Waiting for slow RUI/RVA");
    }
    if (now >= waitEnd)
        return false; // waited long enough: the step is made
    NetSleep(int(std::min<long long>(waitEnd - now, WaitSliceMs)));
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
    bool written = false;
    for (node* c = First(); c; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        if (!peer || !(peer->Role() & TcipRole::MasterDisplay) || !peer->Idle())
            continue;
        if (!written) {
            TcipPutCalc(TcipBeginMsg());
            ++CalcPayloads;
            written = true;
        }
        TcipSendMsg(peer, "CALC");
    }
    written = false;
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

void MasterTcip::AcceptAll()
{
    for (;;) {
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
        auto* peer = new TcipPeer;
        peer->SetName(Name());
        Append(peer);
        peer->Attach(s);
        peer->Address = NetPeerAddress(s);
        peer->SetMayWrite(MayWriteFrom(peer->Address));
        // The log-on may be waiting already; the connection may also close
        // itself here.
        peer->Calc(CalcFlag::Init);
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master socket ");
        PostMsgInt(s);
        PostMsgText(" connected to remote interface");
    }
}

void MasterTcip::LoggedOn(TcipPeer& peer)
{
    // Written at the log-on rather than at the accept: connections that
    // never log on are logged once per address instead (NoLogOn).
    LogPrintf("Master socket connected to RUI on host: %s%s\n", peer.Address.c_str(),
              peer.MayWrite() ? "" : " - READONLY access");
}

void MasterTcip::NoLogOn(const std::string& address)
{
    if (quietAddresses.size() >= size_t(MaxQuietAddresses) || !quietAddresses.insert(address).second)
        return;
    LogPrintf("** Connections from host %s closed: no log-on within %d s (logged once for the host) **\n",
              address.c_str(), LogOnSeconds);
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
    AcceptedAt = NetClockMs();
}

int TcipPeer::LengthLimit() const
{
    return Role() == 0 ? LogOnLimit : TcipSocket::LengthLimit();
}

int TcipPeer::Calc(int flags)
{
    if (!(flags & (CalcFlag::Init | CalcFlag::Step | CalcFlag::MessagePass)))
        return 0;
    const int result = ReadMessages();
    if (result != TcipRecv::Closed && Role() == 0 &&
        NetClockMs() - AcceptedAt >= 1000LL * MasterTcip::LogOnSeconds) {
        // Whoever connects and says nothing holds a descriptor and a place
        // in every pass: not for long.
        PostMsg(4 | MsgLevel::ReplaceBit, this, "Master socket ");
        PostMsgInt(Sock);
        PostMsgText(" closed: no log-on");
        if (auto* master = dynamic_cast<MasterTcip*>(Parent()))
            master->NoLogOn(Address);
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
