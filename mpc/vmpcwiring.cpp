// The controller operations of the MPC base and of the Cvrs as the
// controller step calls them.
#include "vmpcappl.h"

#include "cvr.h"
#include "mvr.h"

namespace {
// Calls f on the list's members of type T, in list order; a null list and members of other types
// are passed over. Next() is read after f returns, so f must not unlink or delete its node.
template <class T, class F>
void Each(node* list, F f)
{
    for (node* c = list ? list->First() : nullptr; c; c = c->Next())
        if (auto* v = dynamic_cast<T*>(c))
            f(*v);
}
} // namespace

int VmpcAppl::StepCalcAmats()
{
    return CalcAmats();
}

int VmpcAppl::StepCalcCtrlVecs()
{
    return CalcCtrlVecs();
}

int VmpcAppl::StepBuildDynQp(int unconstrained)
{
    return BuildDynQp(unconstrained);
}

int VmpcAppl::StepDynSolve()
{
    return DynSolve();
}

void VmpcAppl::StepPutParOpt(float alfa)
{
    PutParOpt(alfa);
}

int VmpcAppl::StepCalcLinError()
{
    return CalcLinError();
}

void VmpcAppl::StepPutNewMvs()
{
    PutNewMvs();
}

void VmpcAppl::StepPrintDev()
{
    PrintDev();
}

// Walks the Cvrs itself instead of forwarding a single call; with no Cvr in the list it does
// nothing.
void VmpcAppl::StepLinPred()
{
    Each<Cvr>(Cvrs, [](Cvr& c) { c.CalcLinPred(); });
}

void VmpcAppl::StepShiftPar(Mvr& m)
{
    m.ShiftPar();
}
