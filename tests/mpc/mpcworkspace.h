// The controller's workspace for the tests and the step benchmark, which
// read it and fill it by hand.
#pragma once

#include "internal/workspace.h"

inline MpcWorkspace& Ws(MpcAppl& appl)
{
    return appl.Workspace();
}
inline MpcWorkspace& Ws(MpcAppl* appl)
{
    return appl->Workspace();
}
inline const MpcWorkspace& Ws(const MpcAppl& appl)
{
    return appl.Workspace();
}
inline const MpcWorkspace& Ws(const MpcAppl* appl)
{
    return appl->Workspace();
}
