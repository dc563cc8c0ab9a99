// Each class of this library with an object keyword adds its Register()
// call here.
#include "calcregister.h"

#include "calcmodl.h"

void RegisterCalcClasses()
{
    CalcModl::Register();
    CalcPvr::Register();
}
