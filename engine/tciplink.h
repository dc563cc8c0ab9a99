// The engine's view of the TCP/IP link objects: the master of a system and
// the remote side of a remote display. The link classes themselves live with
// the plant and peer connections; the system root only holds them and sends
// through them.
#pragma once

#include "node.h"

class TcipLink : public node {
public:
    explicit TcipLink(const char* name = nullptr) : node(name) {}
    // Sends one message of a four-letter kind with its body of len
    // characters; returns the number of peers it was handed to.
    virtual int Send(const char* kind, const char* body, int len) = 0;

    // Countdown that holds link reads of held parameters (ParmLinkHold).
    float holdCountdown = 0.0f;
};
