// Each class of this library with an object keyword adds its Register()
// call here.
#include "register.h"

#include "cvr.h"
#include "dmmyappl.h"
#include "dvr.h"
#include "exprmodl.h"
#include "mvr.h"
#include "sampletvr.h"
#include "subrmodl.h"
#include "svr.h"
#include "tvr.h"

void RegisterVariableClasses()
{
    DmmyAppl::Register();
    BlckAppl::Register();
    Mvr::Register();
    Cvr::Register();
    Dvr::Register();
    Tvr::Register();
    Svr::Register();
    Evr::Register();
    SampleTvr::Register();
    ExprModl::Register();
    ExprProc::Register();
    ExprCvr::Register();
    ExprIvr::Register();
    SubrModl::Register();
    SubrProc::Register();
    SubrXvr::Register();
}
