// The engine's view of the TCP/IP link: the link objects of a system (its
// master, or the remote side of a remote display or peer engine) as the
// system root holds them, and the one shared send buffer into which every
// link message is written.
//
// A message is an 18-character header followed by its payload (text ended
// by one NUL). Every writer begins with TcipBeginMsg, puts its payload and
// the NUL into the returned stream, and hands the buffer to a link:
//
//   std::ostream& out = TcipBeginMsg();
//   out << ' ' << code << '\0';
//   TcipSendMsg(root->remoteLink, "CMND");
//
// The link classes themselves live with the plant and peer connections.
#pragma once

#include "cnfg.h"
#include "node.h"

#include <functional>
#include <iosfwd>
#include <string>

class TcipLink : public node {
public:
    explicit TcipLink(const char* name = nullptr) : node(name) {}
    // The owner list of every configured link class (CnfgClass): the
    // system's "Xmsgs".
    static node* OwnerList();
    // Frames and sends one message of a four-letter kind. buffer holds
    // TcipHeaderSize free bytes (the header is written there) followed by
    // the payload of len bytes, its NUL included; a null buffer only pushes
    // out the rest of an earlier message. A message whose total length is
    // TcipMessageLimit or more is refused. Returns the number of sockets
    // the message was handed to.
    virtual int Send(const char* kind, char* buffer, int len) = 0;
    // Called before each step of the system: true holds the step back (it
    // is not made now and is tried again on a later call), for a master
    // whose peers lag behind. The call itself returns within a fraction of
    // a second.
    virtual bool HoldStep() { return false; }
    // Called at the start of each call of the scheduler for the system
    // (step or link pass): the link's time budgets start afresh.
    virtual void BeginPass() {}
    // The socket whose incoming bytes are all this link waits for while it
    // is idle (connected, nothing being connected or left to send), so that
    // the window may sleep until it is readable; -1 when the link needs
    // passes of its own.
    virtual int IdleSocket() const { return -1; }
    // The last pass left a backlog it cut short on its budget, for a
    // socket with room: the next pass had better come soon.
    virtual bool BacklogCut() const { return false; }

    // Updates sent by a remote display and not yet answered by its master:
    // while it is above 0.2, the master's link values of the parameters
    // marked Send are read and dropped (ParmLinkHold).
    float holdCountdown = 0.0f;
};

// Length of a message header ("37519", the total length in 7 characters,
// the kind), the room for a payload after it, and the total length from
// which a message is refused.
constexpr int TcipHeaderSize = 18;
constexpr int TcipBodySize = 250000;
constexpr int TcipMessageLimit = 250000;

// The shared send buffer: the header room followed by the payload area.
extern char TcipSendBuffer[TcipHeaderSize + TcipBodySize];
// The text stream over the payload area. Its number format carries over
// from one message to the next (it is never reset).
extern std::ostream& TcipSendStream;

// Rewinds the send stream to the start of the payload area and returns it.
// Text beyond the area is dropped, and the stream fails from there on;
// TcipMsgLength still counts it, so that the message is refused as too
// long instead of being sent cut.
std::ostream& TcipBeginMsg();
// Writes a dump of the link (put writes the payload, "INIT" or "CALC") from
// the start of the payload area: with settings whole, or, when the message
// would reach TcipMessageLimit that way, once more with every real in the
// link's ordinary 5-digit text (ParmLinkShort), which a display reads as it
// reads the other. True when it was written the second way.
bool TcipPutDump(const std::function<void(std::ostream&)>& put);
// The log line of a dump of that kind ("INIT", "CALC") written the second
// way, with its size.
void TcipLogShortDump(const char* kind);
// Counts the calls of TcipBeginMsg: while it stays, the shared buffer
// holds the same payload.
long long TcipMessageNumber();
// The payload length written since TcipBeginMsg, the dropped text
// included.
int TcipMsgLength();
// The payload area (TcipBodySize characters).
const char* TcipMsgBody();
// Sends the payload written since TcipBeginMsg as one message of the kind
// through the link (nothing without a link); returns what its Send gives.
int TcipSendMsg(TcipLink* link, const char* kind);

// Writes a step-response element as a "MODL" payload: a line of one blank
// and the element's name, its keyword lines, and a terminating NUL. The
// stream's position afterwards is the payload length, the NUL included.
void TcipPutModl(std::ostream& out, node* element);

// A name that came over the link, as its files may be named: every byte
// that is a control character or not part of well-formed UTF-8 text is
// written as "%" and two hexadecimal digits. Other names are unchanged.
std::string TcipFileSafeName(const std::string& name);
// Escapes so the names of root and of every object below it that came
// with a master's configuration (positional data); each renamed object is
// logged. Returns how many were renamed.
int TcipEscapePeerNames(node* root);
