// The engine's view of the TCP/IP link objects: the master of a system and
// the remote side of a remote display. The link classes themselves live with
// the plant and peer connections; the system root only holds them and sends
// through them.
#pragma once

#include "node.h"

#include <ostream>

class TcipLink : public node {
public:
    explicit TcipLink(const char* name = nullptr) : node(name) {}
    // Sends one message of a four-letter kind with its body of len
    // characters; returns the number of peers it was handed to.
    virtual int Send(const char* kind, const char* body, int len) = 0;

    // Countdown that holds link reads of held parameters (ParmLinkHold).
    float holdCountdown = 0.0f;
};

// Length of a message header ("37519", the total length in 7 characters,
// the kind) and the room for a message body after it.
constexpr int TcipHeaderSize = 18;
constexpr int TcipBodySize = 250000;

// Rewinds the shared outgoing message stream to the start of the body and
// returns it. The caller writes the body, ends it with a NUL and takes the
// body length from the stream's position (tellp). A body that does not fit
// leaves the stream failed (nothing is written past the buffer), so a caller
// that checks the stream sends nothing.
std::ostream& TcipBeginMsg();
// The body written so far (TcipBodySize characters of room).
const char* TcipMsgBody();

// Writes a step-response element as a "MODL" body: a line of one blank and
// the element's name, its keyword lines, and a terminating NUL. The
// stream's position afterwards is the body length, the NUL included.
void TcipPutModl(std::ostream& out, node* element);
