// The controller operations of the MPC base and of the Cvrs as the
// controller step calls them.
#include "vmpcappl.h"

#include "cvr.h"
#include "mvr.h"

int VmpcAppl::StepCalcAmats()
{
    return 1;
}

int VmpcAppl::StepCalcCtrlVecs()
{
    return 0;
}

int VmpcAppl::StepBuildDynQp(int)
{
    return 0;
}

int VmpcAppl::StepDynSolve()
{
    return 1;
}

void VmpcAppl::StepPutParOpt(float) {}

int VmpcAppl::StepCalcLinError()
{
    return 0;
}

void VmpcAppl::StepPutNewMvs() {}

void VmpcAppl::StepPrintDev() {}

void VmpcAppl::StepLinPred() {}

void VmpcAppl::StepShiftPar(Mvr& m)
{
    (void)m;
}
