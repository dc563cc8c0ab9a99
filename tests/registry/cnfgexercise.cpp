#include "cnfgexercise.h"

#include "cnfg.h"
#include "cnfg_testclasses.h"
#include "parm.h"
#include "registerall.h"

namespace {
void ListTree(node* n)
{
    for (node* c = n->First(); c; c = c->Next()) {
        ListParams(c, Cnfg::ListValues);
        c->ParamLine("Int=");
        ListTree(c);
    }
}
} // namespace

void ExerciseReader(const std::string& input)
{
    if (input.empty())
        return;
    // Every class of the program, beside the test classes: systems, message
    // boxes, events, applications, variables, models, calculated variables.
    RegisterAllClasses();
    const int mode = (input[0] & 1) ? Cnfg::ReadPositional : Cnfg::ReadFile;
    std::string dump;
    {
        TestSystem sys;
        ReadCnfgText(input.substr(1), mode);
        dump = DumpSystem(Cnfg::ChangeLogDump);
        DumpSystem(Cnfg::SaveStateDump);
        DumpSystem(Cnfg::PositionalDump);
        DumpSystem(Cnfg::LinkWrite);
        ListTree(sys.root);
    }
    TestSystem sys;
    ReadCnfgText(dump, Cnfg::ReadFile);
}
