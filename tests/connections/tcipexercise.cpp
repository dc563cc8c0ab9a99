#include "tcipexercise.h"

#include "appl.h"
#include "basemodl.h"
#include "cvr.h"
#include "dvr.h"
#include "globals.h"
#include "mastertcip.h"
#include "mssg.h"
#include "mvr.h"
#include "netsocket.h"
#include "remotetcip.h"
#include "stepmodl.h"
#include "svr.h"
#include "tcipmsgs.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

smpl Good(double v)
{
    smpl s;
    s.Set(v, 1);
    return s;
}

template <class T>
T* Add(node* list, const char* name)
{
    auto* v = new T;
    v->SetName(name);
    list->Append(v);
    v->Meas.put(CurN(), Good(1.0));
    return v;
}

BaseAppl* Application(Appl* root, const char* name, KindWord kind)
{
    auto* appl = new BaseAppl;
    appl->kind |= kind & (Kind::SubKindMask | Kind::IdentityMask);
    appl->SetName(name);
    root->appls->Append(appl);
    CurAppl = appl;
    return appl;
}

Mssg* Box(Appl* root, const char* name, node* anchor)
{
    auto* box = new Mssg;
    box->SetName(name);
    box->anchor = anchor;
    root->mssgs->Append(box);
    return box;
}

void NoPause(int) {}

// The input as raw bytes at one link object: written into one end of a
// local stream pair (as much as fits), the other end read by the object
// until it reports the end.
void Deliver(TcipSocket* link, const std::string& input)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return;
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    size_t at = 0;
    while (at < input.size()) {
        const ssize_t n = ::send(ends[0], input.data() + at, input.size() - at, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        at += size_t(n);
    }
    ::shutdown(ends[0], SHUT_WR);
    link->Attach(ends[1]);
    for (int i = 0; i < 1000 && link->Sock != NoSocket; ++i)
        if (link->Receive() == TcipRecv::Closed)
            break;
    link->Close();
    ::close(ends[0]);
}

// The input as the payload of every kind the socket's side takes, handed
// to the side's handler without the framing in between (a socket without
// a connection: its answers go nowhere).
void HandleAsEveryKind(TcipSocket* link, const std::string& input)
{
    for (const std::string& kind : TcipSideKinds(link->Side())) {
        const int len = int(input.size()) + TcipHeaderSize + 1;
        std::vector<char> frame(size_t(len) + 1, '\0');
        char header[40] = {};
        std::snprintf(header, sizeof header, "%5d %7d %.4s", 37519, len, kind.c_str());
        std::memcpy(frame.data(), header, TcipHeaderSize);
        std::memcpy(frame.data() + TcipHeaderSize, input.data(), input.size());
        link->Dispatch(frame.data(), len);
    }
}

} // namespace

void ExerciseLink(const std::string& input)
{
    Appl* const savedSystem = CurSystem;
    node* const savedAppl = CurAppl;
    NetSetSleep(&NoPause);
    auto* root = new Appl;
    root->SetName("fuzz");
    root->kind |= Kind::FromText;
    CurSystem = root;
    root->N = 5;

    BaseAppl* mpc = Application(root, "mpc", ApplKind::Mpc);
    Cvr* c = Add<Cvr>(mpc->Cvrs, "c");
    c->Eval.Resize(3);
    c->Eval[0] = 1;
    c->Eval[1] = 3;
    c->Eval[2] = 7;
    Mvr* m = Add<Mvr>(mpc->Mvrs, "m");
    m->Blocking.Resize(2);
    Add<Dvr>(mpc->Dvrs, "d");
    Add<Svr>(mpc->Xvrs, "s");
    auto* model = new BaseModl;
    model->kind = 0x500100;
    model->SetName("lin");
    mpc->Modls->Append(model);
    mpc->model = model;
    auto* pair = new node("c_link");
    model->Append(pair);
    auto* element = new StepModl;
    element->SetName("c_m");
    element->A.Resize(3);
    pair->Append(element);

    BaseAppl* prbs = Application(root, "prbs", ApplKind::Prbs);
    Add<Cvr>(prbs->Cvrs, "pc");
    Add<Mvr>(prbs->Mvrs, "pm");

    Box(root, "fuzz", root);
    Box(root, "tied", mpc);
    Box(root, "free", root);

    // The input as payloads.
    for (auto read : {&TcipGetCalc, &TcipGetHist}) {
        std::istringstream in(input);
        read(in);
    }
    {
        std::istringstream in(input);
        TcipGetModl(in);
    }

    // The input as messages at each role.
    auto* display = new RemoteTcip;
    display->kind |= TcipRole::RemoteDisplay;
    root->xmsgs->Append(display);
    Deliver(display, input);
    HandleAsEveryKind(display, input);
    display->kind = (display->kind & ~TcipRole::Mask) | TcipRole::RemoteEngine;
    Deliver(display, input);
    HandleAsEveryKind(display, input);
    root->remoteLink = nullptr;
    auto* master = new MasterTcip;
    root->xmsgs->Append(master);
    auto* peer = new TcipPeer;
    master->Append(peer);
    Deliver(peer, input);
    peer->kind |= TcipRole::MasterDisplay;
    Deliver(peer, input);
    // A display that may write: its updates, commands and models are
    // weighed against what the declarations let change from outside.
    peer->SetMayWrite(1);
    Deliver(peer, input);
    HandleAsEveryKind(peer, input);

    delete root;
    NetSetSleep(nullptr);
    CurSystem = savedSystem;
    CurAppl = savedAppl;
}
