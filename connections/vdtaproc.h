// The shared data table: the systems of one process pass values to each
// other through the 100 shared values of the scheduler's record
// (SharedSlot, systems.h), each slot known by a text key. A "VdtaProc:"
// process connection holds "VdtaXvr:" links; each binds one variable of its
// system to the slot of its key ("DtaIx=", the link's name when empty). In
// the read phase the slot's value becomes the variable's measurement, in the
// write phase the variable's output value goes into the slot.
//
//   System: blend          VdtaProc: shared
//                          VdtaXvr: FI101  DtaIx= "FEED1"
//   System: column         VdtaProc: shared
//                          VdtaXvr: FEED   DtaIx= "FEED1"  Ival= 10
//
// A value written by one system reaches a system stepped after it in the
// same pass, or one stepped before it in the next pass.
#pragma once

#include "basemodl.h"
#include "pvr.h"
#include "systems.h"

class VdtaProc : public CnfgClass<VdtaProc, BaseProc> {
public:
    static constexpr const char* Keyword = "VdtaProc:";

    VdtaProc();
    // 0x1 initialises the links, 0x80 reads the slots into the variables,
    // 0x40 writes the variables' output values into the slots, in that
    // order when combined.
    int Calc(int flags) override;
    int Keywords() override;
};

class VdtaXvr : public CnfgClass<VdtaXvr, Pvr> {
public:
    static constexpr const char* Keyword = "VdtaXvr:";

    static constexpr KindWord ProcKind = Kind::ProcessConnection | 0x0f;

    VdtaXvr();
    // 0x1: finds the slot of the key (taking a free one for a new key),
    // writes a non-zero "Ival=" into it and binds the link.
    int Calc(int flags) override;
    int Keywords() override;
    // A copy with the same name, texts, key, slot and "Ival=".
    Pvr* Clone() override;

    // The slot this link reads and writes, or -1 when it has none.
    int Slot() const { return (Ix >= 0 && Ix < SharedSlotRecord::SharedValues) ? Ix : -1; }

    char DtaIx[SharedSlotRecord::KeySize] = {0}; // "DtaIx=": the key
    int Ix = -1;                                 // the slot index, -1 = none
    float Ival = 0.0f;                           // "Ival=": initial value
};
