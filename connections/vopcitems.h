// Helpers the OPC connection's parts share.
#pragma once

#include "opcda.h"

// The system's wall-clock time text (mode 2), "" outside a system.
const char* VopcTimeText();

// The whole seconds from an OLE date to now (the current UTC time, or the
// local time with local set), truncated towards zero.
double VopcAgeSeconds(DATE stamp, bool local);

// How a read value became a number.
enum class NumberFrom {
    Number,      // a number type, a boolean (1 or 0) or a type change
    Text,        // VT_BSTR: no number
    Error,       // VT_ERROR: no number
    Unconverted, // another type the type change refused
    NotFinite,   // a number that is not finite
};
// The value of a read by its type: VT_I2, VT_I4, VT_R4 and VT_R8 as
// numbers, VT_BOOL 1 or 0, any other type through the type change to
// changeTo (VT_R8 or VT_R4). out is 0 unless the answer is Number.
NumberFrom VopcNumberOf(const VARIANT& v, VARTYPE changeTo, double* out);

// The kinds of fault of an item's read, for the item's EpisodeLog: each
// kind is named in the log at least once an hour, however often another
// kind was.
enum ReadFault : int {
    FaultBadQuality,   // quality BAD (or another that is not good)
    FaultUncertain,    // quality UNCERTAIN
    FaultReadFailed,   // the item's own read result is a failure
    FaultText,         // a text where a number belongs
    FaultErrorValue,   // VT_ERROR
    FaultUnconverted,  // a type that does not convert
    FaultNotFinite,    // a number that is not finite
    FaultNoText,       // no text where a text belongs
};
// The kind of a read that is not good: by what the value became (Number:
// by the quality word).
int VopcReadFault(NumberFrom from, WORD quality);

// Releases an interface when held and forgets it.
template <typename T>
void ReleaseItf(T*& itf)
{
    if (itf) {
        itf->Release();
        itf = nullptr;
    }
}
