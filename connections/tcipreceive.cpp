// What a link socket does with a complete message: the receiver's action
// for each kind, by the socket's role. The master side (a TcipPeer) takes
// the log-on, the answers and the changes of its remotes; a remote display
// takes the configuration, the state of each step, the history, models,
// updates and the answers to its own updates; a peer engine takes models
// and the measured values. A kind the role does not take is posted as
// unknown.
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
#include <sstream>
#include <string>

namespace {

bool Is(const std::string& kind, const char* what)
{
    return kind == what;
}

// Which kinds a role takes.
bool Takes(const TcipSocket& socket, const std::string& kind)
{
    const KindWord role = socket.Role();
    if (dynamic_cast<const TcipPeer*>(&socket)) {
        if (Is(kind, "LGON"))
            return true;
        if (Is(kind, "CalC") || Is(kind, "MODL"))
            return (role & (TcipRole::MasterDisplay | TcipRole::MasterEngine)) != 0;
        if (Is(kind, "UPDT") || Is(kind, "CMND"))
            return (role & TcipRole::MasterDisplay) != 0;
        return false;
    }
    if (role & TcipRole::RemoteDisplay)
        return Is(kind, "INIT") || Is(kind, "CALC") || Is(kind, "HIST") || Is(kind, "MODL") || Is(kind, "UPDT") ||
               Is(kind, "SYNC") || Is(kind, "REJT");
    if (role & TcipRole::RemoteEngine)
        return Is(kind, "MODL") || Is(kind, "TCIP") || Is(kind, "TCiP");
    return false;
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

} // namespace

int TcipSocket::Dispatch(char* msg, int len)
{
    const std::string kindWord(msg + 14, 4);
    char* const payload = msg + TcipHeaderSize;
    const int payloadLen = len - TcipHeaderSize;
    // The payload as text up to its NUL (the buffer always has one after
    // the message).
    std::istringstream in(std::string(payload, strnlen(payload, size_t(payloadLen))));
    Appl* const root = CurSystem;
    const auto trace = [&](const char* text) {
        if (TcipTraceOn())
            LogPrintf("%s%s%s\n", Name(), text, TcipTraceText(kindWord.c_str(), payload, payloadLen).c_str());
    };
    const auto answer = [&](const char* kind) {
        TcipBeginMsg() << '\0';
        TcipSendMsg(this, kind);
    };
    const auto answerStep = [&](int step) {
        TcipBeginMsg() << ' ' << step << '\0';
        TcipSendMsg(this, "CalC");
    };
    // Passes the message on unchanged under its kind.
    const auto passOn = [&](TcipLink* link) {
        if (link)
            link->Send(kindWord.c_str(), msg, payloadLen);
    };

    if (!root || !Takes(*this, kindWord)) {
        PostMsg(2, this, "UNKNOWN message received");
        PostMsgText(kindWord.c_str());
        return TcipRecv::Bytes;
    }
    auto* const peer = dynamic_cast<TcipPeer*>(this);
    auto* const master = peer ? dynamic_cast<MasterTcip*>(peer->Parent()) : nullptr;
    auto* const remote = dynamic_cast<RemoteTcip*>(this);

    // ---- Master side.
    if (peer) {
        if (Is(kindWord, "LGON")) {
            trace(" processing LGON message ");
            int code = 0;
            int histSize = -1;
            in >> code >> histSize;
            if (code != 256 && code != 1024)
                return TcipRecv::Bytes;
            kind |= KindWord(code);
            histSize = std::min(histSize, root->Nhist);
            if (code == 256) {
                if (!master || master->InitOn) {
                    std::ostream& out = TcipBeginMsg();
                    out << ' ' << peer->MayWrite() << ' ';
                    TcipPutInit(out);
                    LogPrintf("NY RUI koplet til, msg length on init= %d\n", TcipMsgLength());
                    TcipSendMsg(this, "INIT");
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
        } else if (Is(kindWord, "CalC")) {
            // A step that cannot be read leaves the last one acknowledged.
            int step = 0;
            if (in >> step)
                peer->AckStep = step;
        } else if (Is(kindWord, "MODL")) {
            if (!peer->MayWrite()) {
                answer("REJT");
            } else if (root->remoteLink) {
                passOn(root->remoteLink);
            } else if (StepModl* element = TcipGetModl(in)) {
                BaseAppl* appl = ApplOf(element);
                if (appl && appl->IsKind(ApplKind::Mpc))
                    appl->NewModl = 1;
                element->WriteModelFile();
                passOn(master);
            }
        } else if (Is(kindWord, "UPDT")) {
            if (!peer->MayWrite()) {
                answer("REJT");
                return TcipRecv::Bytes;
            }
            trace(" processing UPDT message ");
            const char* line = payloadLen > 1 ? payload + 1 : "";
            if (root->remoteLink) {
                MmbrUpdt(line, nullptr, MmbrFlag::ToMaster);
            } else {
                // Applied only where the operator interface could change
                // the parameter; the display is told otherwise.
                if (MmbrUpdt(line, nullptr, MmbrFlag::Apply | MmbrFlag::FromLink) != 0) {
                    answer("REJT");
                    return TcipRecv::Bytes;
                }
                if (ParmTable.entry[0].access & 0x8000)
                    MmbrUpdt(line, nullptr, MmbrFlag::ToRemotes);
            }
            answer("SYNC");
        } else if (Is(kindWord, "CMND")) {
            if (!peer->MayWrite())
                return TcipRecv::Bytes;
            trace(" processing CMND message ");
            if (root->remoteLink) {
                passOn(root->remoteLink);
            } else {
                int code = 0;
                if (in >> code) {
                    if ((code & 0x0f0) || code == 2560)
                        root->RunControl(code);
                    if (code & 0x00f)
                        root->SysCommand(code);
                }
            }
        }
        return TcipRecv::Bytes;
    }

    // ---- Remote display and peer engine.
    if (Is(kindWord, "INIT")) {
        trace(" processing INIT message");
        int write = 0;
        in >> write;
        in.get(); // the blank after the flag
        TcipLoadInit(in);
        if (write == 0 && CurMainForm)
            CurMainForm->setViewOnly(true);
        return TcipRecv::StepDone;
    }
    if (Is(kindWord, "CALC")) {
        if (CurMainForm)
            CurMainForm->setLastUpdate();
        trace(" processing CALC message");
        // An own update the master has not answered yet is not overwritten
        // by the master's older values: one update holds five "CALC"s.
        if (holdCountdown > 0.2f) {
            holdCountdown -= 0.2f;
            ParmLinkHold = 1;
        } else {
            holdCountdown = 0.0f;
            ParmLinkHold = 0;
        }
        TcipGetCalc(in);
        ParmLinkHold = 0;
        answerStep(root->N);
        if (root->masterLink)
            root->masterLink->Calc(CalcFlag::Step);
        if (remote)
            remote->LastDataStep = root->N;
        root->DataLog();
        return TcipRecv::StepDone;
    }
    if (Is(kindWord, "HIST")) {
        do
            TcipGetHist(in);
        while (NextWordIs(in, "HIST"));
        if (CurMainForm)
            CurMainForm->setConnectStatus(ConnectStatus::Refreshing);
        return TcipRecv::Bytes;
    }
    if (Is(kindWord, "MODL")) {
        do
            TcipGetModl(in);
        while (NextWordIs(in, "MODL"));
        passOn(root->masterLink);
        return TcipRecv::Bytes;
    }
    if (Is(kindWord, "UPDT")) {
        trace(" processing UPDT message ");
        const char* line = payloadLen > 1 ? payload + 1 : "";
        if (MmbrUpdt(line, nullptr, MmbrFlag::Apply | MmbrFlag::ToRemotes | MmbrFlag::FromLink) != 0)
            LogPrintf("** Update from the master not applied: %s **\n", KeywordOf(line).c_str());
        return TcipRecv::Bytes;
    }
    if (Is(kindWord, "SYNC") || Is(kindWord, "REJT")) {
        holdCountdown = std::max(0.0f, std::trunc(holdCountdown + 0.9f) - 1.0f);
        if (Is(kindWord, "REJT")) {
            LogPrintf("Master recjected update from RUI\n");
            if (CurMainForm)
                CurMainForm->setConnectStatus(ConnectStatus::ViewOnly);
        }
        return TcipRecv::Bytes;
    }
    // "TCIP" and "TCiP": the process connections take the values.
    trace(" TCIP message received ");
    root->tcipMessage = msg;
    root->procs->Calc(CalcFlag::ReadInputs);
    root->procs->Calc(CalcFlag::WriteOutputs);
    root->tcipMessage = nullptr;
    if (!Is(kindWord, "TCIP"))
        return TcipRecv::Bytes;
    answerStep(root->N);
    if (root->masterLink)
        root->masterLink->Calc(CalcFlag::Step);
    if (remote)
        remote->LastDataStep = root->N;
    return TcipRecv::StepDone;
}
