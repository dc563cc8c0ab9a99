/*
 * Keeps up a connection to the master over many passes without waiting for it. Calc starts or
 * resumes an attempt through Connect, which ends in Connected, in ConnectFailed or in a wait for a
 * later pass; once Sock is set, passes read messages until the link closes or loses too many.
 * PendingSock holds a socket that is still connecting, Sock an established one, and LastDataStep
 * tells a fresh link from one that has delivered data.
 */
#include "remotetcip.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mainformhooks.h"
#include "mssg.h"
#include "parm.h"

#include <ostream>

RemoteTcip::RemoteTcip()
{
    if (Appl* root = CurSystem) {
        if (root->remoteLink)
            PostMsg(1, root, "** ERROR multiple Remote objects **");
        root->remoteLink = this;
    }
}

RemoteTcip::~RemoteTcip()
{
    NetClose(PendingSock);
    // The root's pointer is cleared only while it still names this object, since a later one may
    // have replaced it.
    if (Appl* root = CurSystem)
        if (root->remoteLink == this)
            root->remoteLink = nullptr;
}

int RemoteTcip::Keywords()
{
    DefKeyword(this);
    ParmInt(ParmUse::ReadWrite, 0, 0x0c, "MasterPort=", &MasterPort);
    ParmChars(ParmUse::ReadWrite, 0, 0x0c, "MasterAddr=", MasterAddr, AddrSize);
    ParmInt(ParmUse::ReadWrite, 0, 0x0c, "HistSize=", &HistSize);
    return 0;
}

int RemoteTcip::Calc(int flags)
{
    if ((flags & CalcFlag::Init) && !(kind & TcipRole::RemoteEngine))
        kind |= TcipRole::RemoteDisplay;
    const bool pass = (flags & (CalcFlag::Step | CalcFlag::MessagePass)) != 0;
    if ((flags & CalcFlag::Init) || (pass && Sock == NoSocket))
        Connect();
    // Sock is tested again because Connect may just have set it; the first read then follows in
    // the same pass.
    if (pass && Sock != NoSocket) {
        const int result = ReadMessages();
        if (result == TcipRecv::Closed || LostCount > 5) {
            PostMsg(1 | MsgLevel::ReplaceBit, this, "Remote socket error: ");
            PostMsgInt(Sock);
            PostMsgText(" closed due to ");
            if (result == TcipRecv::Closed)
                TcipErrorText(MasterAddr, MasterPort);
            else
                PostMsgText("lost messages");
            CloseLink();
        }
    }
    ReportState();
    return 0;
}

void RemoteTcip::Connect()
{
    NetSocket s = PendingSock;
    int r;
    if (s == NoSocket) {
        s = NetOpenTcp();
        if (s == NoSocket) {
            ConnectFailed();
            return;
        }
        if (!TcipSetNonBlocking(s)) {
            NetClose(s);
            ConnectFailed();
            return;
        }
        r = NetConnect(s, MasterAddr, MasterPort);
    } else {
        r = NetConnectDone(s);
    }
    // Both calls answer 1 while the attempt is still under way and a negative number on failure;
    // anything else counts as connected.
    if (r == 1) {
        PendingSock = s; // finished on a later pass
        return;
    }
    // PendingSock is emptied before either outcome, so that the next attempt opens a new socket
    // instead of asking about this one again.
    PendingSock = NoSocket;
    if (r < 0) {
        NetClose(s);
        ConnectFailed();
        return;
    }
    Connected(s);
}

void RemoteTcip::ConnectFailed()
{
    PostMsg(1 | MsgLevel::ReplaceBit, this, "Remote socket error: ");
    PostMsgText("Failed to open ");
    TcipErrorText(MasterAddr, MasterPort);
    CloseLink();
    LastDataStep = 0;
}

void RemoteTcip::Connected(NetSocket s)
{
    Attach(s);
    LastDataStep = 0;
    PostMsg(4 | MsgLevel::ReplaceBit, this, "Remote socket status: ");
    PostMsgInt(Sock);
    PostMsgText(" connected to ");
    PostMsgInt(MasterPort);
    std::ostream& out = TcipBeginMsg();
    out << ' ' << ((kind & TcipRole::RemoteEngine) ? 1024 : 256) << ' ' << HistSize << '\0';
    TcipSendMsg(this, "LGON");
}

void RemoteTcip::CloseLink()
{
    PostMsg(4 | MsgLevel::ReplaceBit, this, "Remote socket status: ");
    PostMsgText("Closed");
    Close();
}

void RemoteTcip::ReportState()
{
    // Without a socket the link is broken; with one it counts as connecting until LastDataStep is
    // no longer 0.
    const int state = Sock == NoSocket ? ConnectStatus::Broken
                      : LastDataStep == 0 ? ConnectStatus::Connecting
                                          : ConnectStatus::Loaded;
    if (state == LinkState)
        return;
    LinkState = state;
    if (CurMainForm)
        CurMainForm->setConnectStatus(state);
}

int RemoteTcip::IdleSocket() const
{
    return Sock != NoSocket && PendingSock == NoSocket && SendLen == 0 ? Sock : -1;
}
