// The controller's workspace (MpcWorkspace, private to the controller) for
// the tests and the step benchmark, which read it and fill it by hand.
#pragma once

#include "mpcappl.h"

struct MpcWorkspaceAccess {
    static MpcWorkspace& Of(MpcAppl& appl) { return appl; }
    static const MpcWorkspace& Of(const MpcAppl& appl) { return appl; }
};

inline MpcWorkspace& Ws(MpcAppl& appl)
{
    return MpcWorkspaceAccess::Of(appl);
}
inline MpcWorkspace& Ws(MpcAppl* appl)
{
    return MpcWorkspaceAccess::Of(*appl);
}
inline const MpcWorkspace& Ws(const MpcAppl& appl)
{
    return MpcWorkspaceAccess::Of(appl);
}
inline const MpcWorkspace& Ws(const MpcAppl* appl)
{
    return MpcWorkspaceAccess::Of(*appl);
}
