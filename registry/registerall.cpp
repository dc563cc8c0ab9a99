#include "registerall.h"

#include "calcregister.h"
#include "cnfg.h"
#include "connregister.h"
#include "mpcregister.h"
#include "register.h"
#include "simregister.h"
#include "siteregister.h"

void RegisterAllClasses()
{
    // Order matters only for keywords that two classes share: the later
    // registration wins.
    RegisterEngineClasses();
    RegisterVariableClasses();
    RegisterMpcClasses();
    RegisterCalcClasses();
    RegisterConnectionClasses();
    RegisterSimulatorClasses();
    RegisterSiteModelClasses();
}
