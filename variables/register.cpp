// Each class of this library with an object keyword adds its Register()
// call here.
#include "register.h"

#include "dmmyappl.h"
#include "dvr.h"
#include "svr.h"
#include "tvr.h"

void RegisterVariableClasses()
{
    DmmyAppl::Register();
    BlckAppl::Register();
    Dvr::Register();
    Tvr::Register();
    Svr::Register();
    Evr::Register();
}
