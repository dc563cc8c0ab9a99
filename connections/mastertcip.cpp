#include "mastertcip.h"

#include "appl.h"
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

node* MasterTcip::DefKeyword(node* obj)
{
    // Not in positional data: a display that loads the master's
    // configuration does not become a master itself.
    return CnfgHeader(obj, Cnfg::HeaderInKeywordDump, "MasterTcip:", CurSystem ? CurSystem->xmsgs : nullptr,
                      &MasterTcip::Create);
}

node* MasterTcip::Create()
{
    return new MasterTcip;
}

void MasterTcip::Register()
{
    static CnfgRegistrar registrar(&MasterTcip::DefKeyword);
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
    if ((flags & CalcFlag::Step) && Sock == NoSocket)
        OpenPort();
    if (Sock == NoSocket)
        return 0;
    if ((flags & CalcFlag::Step) && First()) {
        WaitForPeers();
        SendStepMessages();
    }
    if (flags & (CalcFlag::Step | CalcFlag::MessagePass)) {
        // A connection may delete itself: the next one is taken first.
        for (node* c = First(); c;) {
            node* next = c->Next();
            c->Calc(flags);
            c = next;
        }
        AcceptOne();
    }
    return 0;
}

void MasterTcip::OpenPort()
{
    NetListenStage failedAt = NetListenStage::None;
    const NetSocket s = NetListen(MasterPort, 10, &failedAt);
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
    PostMsg(4, this, "Master port");
    PostMsgInt(ListeningPort());
    PostMsgText(" listening at");
    PostMsgInt(Sock);
}

void MasterTcip::WaitForPeers()
{
    Appl* root = CurSystem;
    if (!root || !root->RunOn)
        return;
    const int n = root->N;
    int waited = 0;
    for (node* c = First(); c && waited < MaxPeerWaitSeconds; c = c->Next()) {
        auto* peer = dynamic_cast<TcipPeer*>(c);
        if (!peer || (peer->AckStep >= n - 2 && peer->Idle()))
            continue;
        // One second for each step it lags behind; nothing for one ahead.
        const long long lag = (long long)n - peer->AckStep;
        for (long long i = 0; i < lag && waited < MaxPeerWaitSeconds; ++i, ++waited) {
            NetSleep(1000);
            PostMsg(4 | MsgLevel::ReplaceBit, this, "Waiting for slow RUI/RVA");
        }
    }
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

void MasterTcip::AcceptOne()
{
    const NetSocket s = NetAccept(Sock);
    if (s == NoSocket) {
        if (!NetWouldBlock()) {
            PostMsg(2, this, "Master socket failed to open:");
            TcipErrorText(" ", MasterPort);
        }
        return;
    }
    if (TcipTraceOn())
        LogPrintf("MAsterTcip(XMSG) accept()= %d\n", s);
    auto* peer = new TcipPeer;
    peer->SetName(Name());
    Append(peer);
    peer->Attach(s);
    const std::string address = NetPeerAddress(s);
    peer->SetMayWrite(MayWriteFrom(address));
    LogPrintf("Master socket connected to RUI on host: %s%s\n", address.c_str(),
              peer->MayWrite() ? "" : " - READONLY access");
    // The log-on may be waiting already; the connection may also close
    // itself here.
    peer->Calc(CalcFlag::Init);
    PostMsg(4 | MsgLevel::ReplaceBit, this, "Master socket ");
    PostMsgInt(s);
    PostMsgText(" connected to remote interface");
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

int TcipPeer::Calc(int flags)
{
    if (!(flags & (CalcFlag::Init | CalcFlag::Step | CalcFlag::MessagePass)))
        return 0;
    const int result = ReadMessages();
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
