/*
 * Moves values between the variables of a process connection and a table of keyed slots that
 * several systems share. A link's Calc binds it to a slot during initialisation; from then on the
 * process's Calc walks its children and copies through SharedSlot, reading before writing. A link
 * without a variable or a slot takes no part.
 */
#include "vdtaproc.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "mssg.h"
#include "parm.h"
#include "xvr.h"

#include <cstring>
#include <string>

// ---- VdtaProc ----

VdtaProc::VdtaProc()
{
    kind = VdtaXvr::ProcKind;
}

int VdtaProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

int VdtaProc::Calc(int flags)
{
    // Links are initialised first, so that a call which also asks for a transfer works with the
    // slots bound just now.
    if (flags & CalcFlag::Init)
        Pvr::InitLinks(this, CalcFlag::Init);
    if (!(flags & (CalcFlag::ReadInputs | CalcFlag::WriteOutputs)))
        return 0;
    float* const values = SharedSlot.values;
    if (flags & CalcFlag::ReadInputs)
        for (node* c = First(); c; c = c->Next()) {
            auto* link = dynamic_cast<VdtaXvr*>(c);
            if (link && link->Variable() && link->Slot() >= 0)
                link->Variable()->PutProcValue(values[link->Slot()], link);
        }
    if (flags & CalcFlag::WriteOutputs)
        for (node* c = First(); c; c = c->Next()) {
            auto* link = dynamic_cast<VdtaXvr*>(c);
            if (link && link->Variable() && link->Slot() >= 0) {
                float& value = values[link->Slot()];
                value = float(link->Variable()->GetProcValue(value, link));
            }
        }
    return 0;
}

// ---- VdtaXvr ----

VdtaXvr::VdtaXvr()
{
    kind |= 0x8fff0e;
}

int VdtaXvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmChars(ParmUse::ReadWrite, 0, 0x0f, "DtaIx=", DtaIx, SharedSlotRecord::KeySize);
    ParmFloat(ParmUse::ReadWrite, 0, 0x0f, "Ival=", &Ival);
    // The slot's value, for the operator interface: Manager and Root may
    // change it; it is never part of the configuration.
    if (Slot() >= 0)
        ParmFloat(ParmUse::ListOnly, 0, 0xcf, "Val=", &SharedSlot.values[Slot()]);
    return 0;
}

Pvr* VdtaXvr::Clone()
{
    auto* copy = new VdtaXvr;
    CopyBaseInto(copy);
    std::memcpy(copy->DtaIx, DtaIx, sizeof DtaIx);
    copy->Ix = Ix;
    copy->Ival = Ival;
    return copy;
}

int VdtaXvr::Calc(int flags)
{
    if (!(flags & CalcFlag::Init))
        return 0;
    // Cleared before the checks: a link that fails below keeps no old slot, and both transfer
    // loops pass it over.
    Ix = -1;
    const std::string name = Name();
    if (!parent || !parent->IsKind(ProcKind)) {
        PostMsg(1, this, ("MISSING VdtaProc for VdtaXvr " + name).c_str());
        xvr = nullptr;
        return 0;
    }
    constexpr int KeyLength = SharedSlotRecord::KeySize - 1;
    DtaIx[KeyLength] = '\0';
    if (!DtaIx[0]) {
        // strncpy adds no end to a name that fills the key, hence the next line. Longer names are
        // cut, so names alike in their first KeyLength characters share a slot.
        std::strncpy(DtaIx, name.c_str(), KeyLength);
        DtaIx[KeyLength] = '\0';
    }
    // The first slot that holds the key, else the first free one; an empty
    // key would look like a free slot and takes none.
    int found = -1;
    // Stopping at the first free slot relies on the table filling from the front. With keys A, B
    // and then free slots, B finds 1 and C takes 2.
    for (int i = 0; i < SharedSlotRecord::SharedValues && DtaIx[0] && found < 0; ++i) {
        const char* key = SharedSlot.keys[i];
        if (!key[0] || std::strcmp(key, DtaIx) == 0)
            found = i;
    }
    if (found < 0) {
        PostMsg(1, this, ("WRONG Ix for VdtaXvr " + name).c_str());
    } else {
        Ix = found;
        std::memcpy(SharedSlot.keys[Ix], DtaIx, sizeof DtaIx);
        // A zero "Ival=" leaves whatever the slot already holds.
        if (Ival != 0.0f)
            SharedSlot.values[Ix] = Ival;
    }
    Pvr::Calc(CalcFlag::Init);
    return 0;
}
