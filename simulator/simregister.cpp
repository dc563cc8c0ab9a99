#include "simregister.h"

#include "compdef.h"
#include "globals.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimunit.h"
#include "vsimxvr.h"

void RegisterSimulatorClasses()
{
    VsimModl::Register();
    VsimProc::Register();
    CompDef::Register();
    PModel::Register();
    WModel::Register();
    CModel::Register();
    VsimXvr::Register();
    VsimPlot::Register();
    AddSystemInitHook(&VsimResetSettings);
}
