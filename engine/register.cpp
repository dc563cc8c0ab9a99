// Registration of the engine library's configuration classes. Each class
// with an object keyword adds its Register() call here; the other libraries
// keep their own such function.
#include "appl.h"
#include "cnfg.h"
#include "displaylayout.h"
#include "event.h"
#include "macro.h"
#include "mssg.h"
#include "schematic.h"

void RegisterEngineClasses()
{
    Macro::Register();
    Appl::Register();
    Mssg::Register();
    Event::Register();
    RegisterSchematicClasses();
    RegisterLayoutClasses();
}
