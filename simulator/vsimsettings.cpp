#include "vsimsettings.h"

#include "vsimsolver.h"

VsimSettings Vsim;

void VsimResetSettings()
{
    Vsim = VsimSettings();
    CurVsimSolver = nullptr;
}
