/*
 * Keeps a reference-counted data set per system, found by its system pointer, and switches the
 * current pointer between these sets and a fallback that belongs to no system.
 */
#include "vsimsettings.h"

#include "globals.h"
#include "vsimsolver.h"

#include <algorithm>
#include <vector>

namespace {

// The data sets in use, one per system that has simulators.
std::vector<VsimShared*>& InUse()
{
    static std::vector<VsimShared*> sets;
    return sets;
}

VsimShared loose;

} // namespace

VsimShared* VsimDetail::current = &loose;

VsimShared* VsimAcquire(const Appl* system)
{
    for (VsimShared* s : InUse())
        if (s->system == system) {
            ++s->users;
            return s;
        }
    auto* s = new VsimShared;
    s->system = system;
    s->users = 1;
    InUse().push_back(s);
    return s;
}

void VsimRelease(VsimShared* shared)
{
    // With two users, the first release stops here at 1 and the second goes on to delete.
    if (!shared || --shared->users > 0)
        return;
    auto& sets = InUse();
    sets.erase(std::remove(sets.begin(), sets.end(), shared), sets.end());
    // VsimNow() dereferences this pointer unchecked, so it must leave the set before the delete.
    if (VsimDetail::current == shared)
        VsimDetail::current = &loose;
    delete shared;
}

void VsimMakeCurrent(VsimShared* shared)
{
    VsimDetail::current = shared ? shared : &loose;
}

void VsimResetSettings()
{
    // Component table and user count stay, as simulators may still hold the set.
    for (VsimShared* s : InUse())
        if (s->system == CurSystem)
            s->settings = VsimSettings();
    VsimDetail::current = &loose;
    CurVsimSolver = nullptr;
}
