// Applying a member update. For now the line is applied to the given object
// (or to the system root) and the root is marked for a redraw; the change
// log and the forwarding over the link are added with them.
#include "mmbrupdt.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"

#include <sstream>

void MmbrUpdt(char* line, node* obj, int flags)
{
    CnfgMode = 0;
    if (!line || !(flags & MmbrFlag::Apply))
        return;
    node* target = obj ? obj : CurRoot();
    if (!target)
        return;
    std::istringstream in{std::string(line)};
    CnfgInputScope scope(&in, CnfgInputScope::KeepOutcome);
    CnfgReadWord(CnfgTokenBuf, sizeof CnfgTokenBuf);
    CnfgMode = Cnfg::ApplyUpdate;
    target->Keywords();
    if (CurSystem)
        CurSystem->redrawFlag = 1;
}
