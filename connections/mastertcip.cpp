#include "mastertcip.h"

#include "appl.h"
#include "globals.h"
#include "logfile.h"
#include "mssg.h"

#include <cstring>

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
    // The connections go first, while the master is still the system's.
    DeleteChildren();
    if (Appl* root = CurSystem)
        if (root->masterLink == this)
            root->masterLink = nullptr;
}

int MasterTcip::Calc(int flags)
{
    if (flags & (CalcFlag::Step | CalcFlag::MessagePass)) {
        // A connection may delete itself: the next one is taken first.
        for (node* c = First(); c;) {
            node* next = c->Next();
            c->Calc(flags);
            c = next;
        }
    }
    return 0;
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
    if (!(flags & (CalcFlag::Step | CalcFlag::MessagePass)))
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
    return 0;
}
