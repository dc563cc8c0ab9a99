// Small helpers shared by the controller's QP operations (stdsolve.cpp,
// dynsolve.cpp, putmoves.cpp).
#pragma once

#include "appl.h"
#include "bffr.h"
#include "globals.h"
#include "mssg.h"

namespace QpStep {

// Controller messages: level 3 and 4 with the replace bit.
constexpr int MsgError = MsgLevel::ReplaceBit | 3; // 19
constexpr int MsgInfo = MsgLevel::ReplaceBit | 4;  // 20

// The sample of a history at step k is good (for a limit, set point or
// ideal value: switched on).
inline bool ValidAt(bffr& h, int k)
{
    return (h(k).status & 1) != 0;
}

// Bit value 4 of the system's "DebugOn=": the controller trace in the log.
inline bool TraceOn()
{
    return CurSystem && (CurSystem->DebugOn & 4) != 0;
}

} // namespace QpStep
