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

VsimShared& Loose()
{
    static VsimShared loose;
    return loose;
}

VsimShared* current = nullptr;

} // namespace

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
    if (!shared || --shared->users > 0)
        return;
    auto& sets = InUse();
    sets.erase(std::remove(sets.begin(), sets.end(), shared), sets.end());
    if (current == shared)
        current = nullptr;
    delete shared;
}

VsimShared& VsimNow()
{
    return current ? *current : Loose();
}

void VsimMakeCurrent(VsimShared* shared)
{
    current = shared;
}

VsimSettings& Vsim()
{
    return VsimNow().settings;
}

void VsimResetSettings()
{
    for (VsimShared* s : InUse())
        if (s->system == CurSystem)
            s->settings = VsimSettings();
    current = nullptr;
    CurVsimSolver = nullptr;
}
