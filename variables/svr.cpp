/*
 * Gives a variable a second history, ModelValue, sized once at construction and then offered both
 * as a keyword and as an extra log column.
 */
#include "svr.h"

#include "cnfg.h"
#include "parm.h"

Svr::Svr()
{
    kind |= Kind::Svr;
    int nhist = 0;
    int npred = 0;
    CurLengths(nhist, npred);
    const smpl none;
    // Adding in long long keeps two large int lengths from overflowing before HistLength gets the
    // sum.
    ModelValue.Init(HistLength((long long)nhist + npred), none);
}

int Svr::Doc(int level)
{
    return DocPage(level, "To-veis variabel ", nullptr);
}

int Svr::DataLogColumns(const DataLogColumn** columns) const
{
    // Static, because the caller keeps using the table after the return.
    static const DataLogColumn table[] = {{".ModelValue", "ModelValue", 10}};
    *columns = table;
    return 1;
}

int Svr::Keywords()
{
    DefKeyword(this);
    Xvr::Keywords();
    ParmHist(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Receive, 0x0f, "ModelValue", &ModelValue, "=", 1,
             "Bad=", 0, -1.0f);
    ParmInt(ParmUse::ListOnly, 0, 0x0f, "BadCount=", &BadCount);
    return 0;
}
