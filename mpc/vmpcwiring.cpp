// The controller operations of the MPC base and of the Cvrs as the
// controller step calls them.
#include "vmpcappl.h"

#include "cvr.h"
#include "mvr.h"

int VmpcAppl::StepCalcAmats()
{
    return CalcAmats();
}

int VmpcAppl::StepCalcCtrlVecs()
{
    return CalcCtrlVecs();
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

void VmpcAppl::StepLinPred()
{
    for (node* c = Cvrs->First(); c; c = c->Next())
        if (auto* cvr = dynamic_cast<Cvr*>(c))
            cvr->CalcLinPred();
}

void VmpcAppl::StepShiftPar(Mvr& m)
{
    m.ShiftPar();
}
