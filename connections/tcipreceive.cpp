// What a link socket does with a complete message: a table of handlers per
// side of the link, keyed by kind. The master side (a TcipPeer) takes the
// log-on, the answers and the changes of its remotes; a remote display
// takes the configuration, the state of each step, the history, models,
// updates and the answers to its own updates; a peer engine takes models
// and the measured values. A kind the side, or the socket's role, does not
// take is posted as unknown before anything of it is read.
#include "tcipsocket.h"

#include "appl.h"
#include "baseappl.h"
#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mastertcip.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "remotetcip.h"
#include "stepmodl.h"
#include "tcipmsgs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

bool Is(const TcipInMessage& m, const char* kind)
{
    return std::strncmp(m.kind, kind, 4) == 0;
}

// The next word of a payload is the kind given (a batch of records), and
// is consumed.
bool NextWordIs(std::istream& in, const char* kind)
{
    const std::streampos at = in.tellg();
    std::string word;
    if (in >> word && word == kind)
        return true;
    in.clear();
    in.seekg(at);
    return false;
}

// The keyword part of an update line (path and keyword, no value), for
// reports that must not show the value.
std::string KeywordOf(const char* line)
{
    const char* eq = std::strchr(line, '=');
    return eq ? std::string(line, size_t(eq - line + 1)) : std::string(line);
}

// The application a model element belongs to, or null.
BaseAppl* ApplOf(node* element)
{
    for (node* n = element; n; n = n->Parent())
        if ((n->kind & Kind::FamilyMask) == Kind::Application)
            return dynamic_cast<BaseAppl*>(n);
    return nullptr;
}

// A trace line of the link with the payload as a trace may show it.
void Trace(TcipSocket& s, const TcipInMessage& m, const char* text)
{
    if (TcipTraceOn())
        LogPrintf("%s%s%s\n", s.Name(), text, TcipTraceText(m.kind, m.payload, m.payloadLen).c_str());
}

// An empty answer of a kind.
void Answer(TcipSocket& s, const char* kind)
{
    TcipBeginMsg() << '\0';
    TcipSendMsg(&s, kind);
}

// "CalC" with a step.
void AnswerStep(TcipSocket& s, int step)
{
    TcipBeginMsg() << ' ' << step << '\0';
    TcipSendMsg(&s, "CalC");
}

// Passes the message on unchanged under its kind (the frame's header room
// takes the new header).
void PassOn(TcipLink* link, TcipInMessage& m)
{
    if (link)
        link->Send(m.kind, m.frame, m.payloadLen);
}

// The text after the payload's first character (the blank before a member
// update line).
const char* UpdateLine(const TcipInMessage& m)
{
    return m.payloadLen > 1 ? m.payload + 1 : "";
}

// ---- Master side: a TcipPeer.

int MasterLogOn(TcipSocket& s, TcipInMessage& m)
{
    auto* peer = dynamic_cast<TcipPeer*>(&s);
    Appl* const root = CurSystem;
    if (!peer)
        return TcipRecv::Bytes;
    Trace(s, m, " processing LGON message ");
    // A connection logs on once: a repeat would have the whole
    // configuration built and sent again, and the log written, as often as
    // a remote likes.
    if (peer->LoggedOn())
        return TcipRecv::Bytes;
    auto* const master = dynamic_cast<MasterTcip*>(peer->Parent());
    int code = 0;
    int histSize = -1;
    m.in >> code >> histSize;
    if (code != 256 && code != 1024)
        return TcipRecv::Bytes;
    s.kind |= KindWord(code);
    const bool logged = !master || master->LoggedOn(*peer);
    histSize = std::min(histSize, root->Nhist);
    if (code == 256) {
        if (!master || master->InitOn) {
            // The same configuration for every display with the same
            // access that logs on in one serving of the master's.
            if (!master || !master->TakeInit(peer->MayWrite() != 0)) {
                const bool fiveDigits = TcipPutDump([peer](std::ostream& out) {
                    out << ' ' << peer->MayWrite() << ' ';
                    TcipPutInit(out, peer->MayWrite() != 0);
                });
                if (fiveDigits)
                    TcipLogShortDump("INIT");
                if (master)
                    master->KeepInit(peer->MayWrite() != 0);
            }
            if (logged)
                LogPrintf("NY RUI koplet til, msg length on init= %d\n", TcipMsgLength());
            TcipSendMsg(&s, "INIT");
        }
        if (!master || master->HistOn) {
            peer->HistSize = histSize;
            peer->HistCursor = root->N - 1;
        }
    } else {
        if (!master || master->HistOn)
            peer->HistCursor = root->FirstSavedStep();
        peer->HistCursor = std::max(peer->HistCursor, 2);
    }
    if (!master || master->ModlOn) {
        for (StepModl* e : TcipLinearElements(root))
            if (e->A.Size() > 0) {
                peer->ModlCursor = e;
                break;
            }
    }
    return TcipRecv::Bytes;
}

int MasterAck(TcipSocket& s, TcipInMessage& m)
{
    // A step that cannot be read leaves the last one acknowledged.
    int step = 0;
    if (auto* peer = dynamic_cast<TcipPeer*>(&s); peer && (m.in >> step))
        peer->Acknowledged(step);
    return TcipRecv::Bytes;
}

// The peer behind s when it may write; a peer that may not is answered
// "REJT" and gives null, as does a socket that is no peer.
TcipPeer* Writer(TcipSocket& s)
{
    auto* peer = dynamic_cast<TcipPeer*>(&s);
    if (peer && !peer->MayWrite()) {
        Answer(s, "REJT");
        return nullptr;
    }
    return peer;
}

int MasterModel(TcipSocket& s, TcipInMessage& m)
{
    TcipPeer* const peer = Writer(s);
    Appl* const root = CurSystem;
    if (!peer)
        return TcipRecv::Bytes;
    if (root->remoteLink) {
        PassOn(root->remoteLink, m);
    } else if (StepModl* element = TcipGetModl(m.in)) {
        BaseAppl* appl = ApplOf(element);
        if (appl && appl->IsKind(ApplKind::Mpc))
            appl->NewModl = 1;
        element->WriteModelFile();
        PassOn(dynamic_cast<MasterTcip*>(peer->Parent()), m);
    }
    return TcipRecv::Bytes;
}

int MasterUpdate(TcipSocket& s, TcipInMessage& m)
{
    Appl* const root = CurSystem;
    if (!Writer(s))
        return TcipRecv::Bytes;
    Trace(s, m, " processing UPDT message ");
    const char* line = UpdateLine(m);
    if (root->remoteLink) {
        MmbrUpdt(line, nullptr, MmbrFlag::ToMaster);
    } else {
        // Applied only where the operator interface could change the
        // parameter; the display is told otherwise.
        if (MmbrUpdt(line, nullptr, MmbrFlag::Apply | MmbrFlag::FromLink) != 0) {
            Answer(s, "REJT");
            return TcipRecv::Bytes;
        }
        if (ParmTable.entry[0].access & 0x8000)
            MmbrUpdt(line, nullptr, MmbrFlag::ToRemotes);
    }
    Answer(s, "SYNC");
    return TcipRecv::Bytes;
}

int MasterCommand(TcipSocket& s, TcipInMessage& m)
{
    auto* peer = dynamic_cast<TcipPeer*>(&s);
    Appl* const root = CurSystem;
    if (!peer || !peer->MayWrite())
        return TcipRecv::Bytes;
    Trace(s, m, " processing CMND message ");
    if (root->remoteLink) {
        PassOn(root->remoteLink, m);
        return TcipRecv::Bytes;
    }
    int code = 0;
    if (m.in >> code) {
        if ((code & 0x0f0) || code == 2560)
            root->RunControl(code);
        if (code & 0x00f)
            root->SysCommand(code);
    }
    return TcipRecv::Bytes;
}

// ---- Remote display.

int DisplayInit(TcipSocket& s, TcipInMessage& m)
{
    Trace(s, m, " processing INIT message");
    int write = 0;
    m.in >> write;
    m.in.get(); // the blank after the flag
    TcipLoadInit(m.in);
    if (write == 0 && CurMainForm)
        CurMainForm->setViewOnly(true);
    return TcipRecv::StepDone;
}

int DisplayState(TcipSocket& s, TcipInMessage& m)
{
    Appl* const root = CurSystem;
    if (CurMainForm)
        CurMainForm->setLastUpdate();
    Trace(s, m, " processing CALC message");
    // An own update the master has not answered yet is not overwritten by
    // the master's older values: one update holds five "CALC"s.
    if (s.holdCountdown > 0.2f) {
        s.holdCountdown -= 0.2f;
        ParmLinkHold = 1;
    } else {
        s.holdCountdown = 0.0f;
        ParmLinkHold = 0;
    }
    TcipGetCalc(m.in);
    ParmLinkHold = 0;
    AnswerStep(s, root->N);
    if (root->masterLink)
        root->masterLink->Calc(CalcFlag::Step);
    if (auto* remote = dynamic_cast<RemoteTcip*>(&s))
        remote->LastDataStep = root->N;
    root->DataLog();
    return TcipRecv::StepDone;
}

int DisplayHistory(TcipSocket&, TcipInMessage& m)
{
    do
        TcipGetHist(m.in);
    while (NextWordIs(m.in, "HIST"));
    if (CurMainForm)
        CurMainForm->setConnectStatus(ConnectStatus::Refreshing);
    return TcipRecv::Bytes;
}

// "MODL" at a remote display or peer engine: taken and passed on to this
// system's own connections.
int RemoteModel(TcipSocket&, TcipInMessage& m)
{
    do
        TcipGetModl(m.in);
    while (NextWordIs(m.in, "MODL"));
    PassOn(CurSystem->masterLink, m);
    return TcipRecv::Bytes;
}

int DisplayUpdate(TcipSocket& s, TcipInMessage& m)
{
    Trace(s, m, " processing UPDT message ");
    const char* line = UpdateLine(m);
    if (MmbrUpdt(line, nullptr, MmbrFlag::Apply | MmbrFlag::ToRemotes | MmbrFlag::FromLink) != 0)
        LogPrintf("** Update from the master not applied: %s **\n", KeywordOf(line).c_str());
    return TcipRecv::Bytes;
}

int DisplayAnswer(TcipSocket& s, TcipInMessage& m)
{
    s.holdCountdown = std::max(0.0f, std::trunc(s.holdCountdown + 0.9f) - 1.0f);
    if (Is(m, "REJT")) {
        LogPrintf("Master recjected update from RUI\n");
        if (CurMainForm)
            CurMainForm->setConnectStatus(ConnectStatus::ViewOnly);
    }
    return TcipRecv::Bytes;
}

// ---- Peer engine: "TCIP" and "TCiP", taken by the process connections.

int EngineValues(TcipSocket& s, TcipInMessage& m)
{
    Appl* const root = CurSystem;
    Trace(s, m, " TCIP message received ");
    root->tcipMessage = m.frame;
    root->procs->Calc(CalcFlag::ReadInputs);
    root->procs->Calc(CalcFlag::WriteOutputs);
    root->tcipMessage = nullptr;
    if (!Is(m, "TCIP"))
        return TcipRecv::Bytes;
    AnswerStep(s, root->N);
    if (root->masterLink)
        root->masterLink->Calc(CalcFlag::Step);
    if (auto* remote = dynamic_cast<RemoteTcip*>(&s))
        remote->LastDataStep = root->N;
    return TcipRecv::StepDone;
}

constexpr KindWord AnyRole = 0;
constexpr KindWord LoggedOn = TcipRole::MasterDisplay | TcipRole::MasterEngine;

const TcipHandler MasterHandlers[] = {
    {"LGON", AnyRole, &MasterLogOn},
    {"CalC", LoggedOn, &MasterAck},
    {"MODL", LoggedOn, &MasterModel},
    {"UPDT", TcipRole::MasterDisplay, &MasterUpdate},
    {"CMND", TcipRole::MasterDisplay, &MasterCommand},
};

const TcipHandler DisplayHandlers[] = {
    {"INIT", TcipRole::RemoteDisplay, &DisplayInit},   {"CALC", TcipRole::RemoteDisplay, &DisplayState},
    {"HIST", TcipRole::RemoteDisplay, &DisplayHistory}, {"MODL", TcipRole::RemoteDisplay, &RemoteModel},
    {"UPDT", TcipRole::RemoteDisplay, &DisplayUpdate},  {"SYNC", TcipRole::RemoteDisplay, &DisplayAnswer},
    {"REJT", TcipRole::RemoteDisplay, &DisplayAnswer},
};

const TcipHandler EngineHandlers[] = {
    {"MODL", TcipRole::RemoteEngine, &RemoteModel},
    {"TCIP", TcipRole::RemoteEngine, &EngineValues},
    {"TCiP", TcipRole::RemoteEngine, &EngineValues},
};

struct Table {
    const TcipHandler* begin;
    const TcipHandler* end;
};

Table TableOf(TcipSide side)
{
    switch (side) {
    case TcipSide::Master:
        return {std::begin(MasterHandlers), std::end(MasterHandlers)};
    case TcipSide::Display:
        return {std::begin(DisplayHandlers), std::end(DisplayHandlers)};
    case TcipSide::Engine:
        return {std::begin(EngineHandlers), std::end(EngineHandlers)};
    default:
        return {nullptr, nullptr};
    }
}

} // namespace

const TcipHandler* TcipFindHandler(TcipSide side, const char* kind)
{
    if (!kind)
        return nullptr;
    const Table t = TableOf(side);
    for (const TcipHandler* h = t.begin; h != t.end; ++h)
        if (std::memcmp(h->kind, kind, 4) == 0)
            return h;
    return nullptr;
}

std::vector<std::string> TcipSideKinds(TcipSide side)
{
    std::vector<std::string> kinds;
    const Table t = TableOf(side);
    for (const TcipHandler* h = t.begin; h != t.end; ++h)
        kinds.emplace_back(h->kind);
    return kinds;
}

namespace {

long long changingMessages = 0;

} // namespace

long long TcipChangingMessages()
{
    return changingMessages;
}

int TcipSocket::Dispatch(char* frame, int len)
{
    if (!frame || len < TcipHeaderSize)
        return TcipRecv::Bytes;
    char kind[5];
    std::memcpy(kind, frame + 14, 4);
    kind[4] = 0;
    if (std::strcmp(kind, "LGON") != 0 && std::strcmp(kind, "CalC") != 0)
        ++changingMessages;
    // The kind first: nothing of a message that is not taken is read.
    const TcipHandler* handler = CurSystem ? TcipFindHandler(Side(), kind) : nullptr;
    if (!handler || (handler->roles && !(Role() & handler->roles))) {
        PostMsg(2, this, "UNKNOWN message received");
        PostMsgText(kind);
        return TcipRecv::Bytes;
    }
    char* const payload = frame + TcipHeaderSize;
    const int payloadLen = len - TcipHeaderSize;
    // The payload as text up to its NUL (the frame always has one after
    // it), read where it is.
    TcipViewStream in(payload, strnlen(payload, size_t(payloadLen)));
    TcipInMessage message{{kind[0], kind[1], kind[2], kind[3], 0}, frame, len, payload, payloadLen, in};
    return handler->run(*this, message);
}
