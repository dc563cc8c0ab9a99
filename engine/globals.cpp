/*
 * Holds the current system, application and model pointers, with lookups that fall back to
 * defaults when no system is current, and the init hook list.
 */
#include "globals.h"

#include "appl.h"

#include <vector>

Appl* CurSystem = nullptr;
node* CurAppl = nullptr;
node* CurModl = nullptr;

int CurN()
{
    return CurSystem ? CurSystem->N : 0;
}

node* CurRoot()
{
    return CurSystem;
}

node* CurSystemList(node* Appl::*list)
{
    return CurSystem ? CurSystem->*list : nullptr;
}

int CurLogOn()
{
    return CurSystem ? CurSystem->LogOn : 0x88;
}

namespace {
std::vector<SystemInitHook>& InitHooks()
{
    // Built on first use, so a static initialiser in another source file can add a hook safely.
    static std::vector<SystemInitHook> hooks;
    return hooks;
}
} // namespace

void AddSystemInitHook(SystemInitHook hook)
{
    if (!hook)
        return;
    for (SystemInitHook h : InitHooks())
        if (h == hook)
            return;
    InitHooks().push_back(hook);
}

void RunSystemInitHooks()
{
    for (SystemInitHook h : InitHooks())
        h();
}
