/*
 * Makes the simulator's classes known to the configuration reader by calling each one's static
 * Register. RegisterAllClasses runs this before the site model classes, so a site class sharing a
 * keyword replaces the one registered here.
 */
#include "simregister.h"

#include "compdef.h"
#include "globals.h"
#include "vsimcontrol.h"
#include "vsimflows.h"
#include "vsimmodl.h"
#include "vsimnodes.h"
#include "vsimsettings.h"
#include "vsimunit.h"
#include "vsimvalves.h"
#include "vsimxvr.h"

void RegisterSimulatorClasses()
{
    VsimModl::Register();
    VsimProc::Register();
    CompDef::Register();
    PModel::Register();
    WModel::Register();
    CModel::Register();
    PType1::Register();
    PType2::Register();
    Tank::Register();
    Tank2::Register();
    TankL::Register();
    WType1::Register();
    WType2::Register();
    Source::Register();
    Source2::Register();
    Valve::Register();
    Pump::Register();
    HeatEx::Register();
    HeatExI::Register();
    PIDCon::Register();
    SumCon::Register();
    Addend::Register();
    VsimXvr::Register();
    VsimPlot::Register();
    // Only hands over the function's address; the settings are not reset by this call.
    AddSystemInitHook(&VsimResetSettings);
}
