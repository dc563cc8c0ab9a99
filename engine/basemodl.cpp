/*
 * Keeps CurModl pointing at the process connection or model being built or having its keywords
 * run, and gives models default operations that do nothing. CtrlModl replaces three of those with
 * calls to hooks looked up in a table by controller family, so hooks must be installed before the
 * calls can have an effect.
 */
#include "basemodl.h"

#include "appl.h"
#include "baseappl.h"
#include "globals.h"

namespace {
// Runs the subtree's keywords with obj as the current model.
int TreeAsCurrentModel(node* obj)
{
    CurModl = obj;
    // The qualified call bypasses virtual dispatch; a plain call would re-enter the override that
    // led here and recurse without end. CurModl stays set afterwards.
    return obj->node::KeywordsTree();
}
} // namespace

// ---- BaseProc ----

node* BaseProc::OwnerList()
{
    return CurSystemList(&Appl::procs);
}

BaseProc::BaseProc()
{
    kind = Kind::ProcessConnection;
    CurModl = this;
}

BaseProc::~BaseProc()
{
    // Clears the pointer only if it still refers to this object, since a later one may have taken
    // over.
    if (CurModl == this)
        CurModl = nullptr;
}

int BaseProc::Draw(int type)
{
    return cell::Draw(type);
}

int BaseProc::KeywordsTree()
{
    return TreeAsCurrentModel(this);
}

// ---- BaseModl ----

node* BaseModl::OwnerList()
{
    return CurApplList(&BaseAppl::Modls);
}

BaseModl::BaseModl()
{
    kind = Kind::Model;
    CurModl = this;
}

BaseModl::~BaseModl()
{
    if (CurModl == this)
        CurModl = nullptr;
}

int BaseModl::Calc(int)
{
    return 0;
}

int BaseModl::KeywordsTree()
{
    return TreeAsCurrentModel(this);
}

void BaseModl::CtrlSetup(int) {}

void BaseModl::CtrlHorizons() {}

void BaseModl::CvrAmats() {}

void BaseModl::DocModelRows(node*, std::vector<DocModelRow>&) {}

bool BaseModl::ResultsValid(std::string*) const
{
    return true;
}

// ---- CtrlModl ----

int CtrlModl::Draw(int type)
{
    return cell::Draw(type);
}

void CtrlModl::CtrlSetup(int n)
{
    // Without an installed hook the call does nothing.
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::Perturbed))
        hooks->Setup(*this, n);
}

void CtrlModl::CtrlHorizons()
{
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::Perturbed))
        hooks->Horizons(*this);
}

void CtrlModl::CvrAmats()
{
    if (CtrlHooks* hooks = InstalledCtrlHooks(CtrlFamily::Perturbed))
        hooks->Amats(*this);
}

// ---- The installed controller hooks ----

namespace {
CtrlHooks* installedHooks[CtrlFamily::Count] = {};
} // namespace

// Replaces any earlier entry, and null removes it. Only the pointer is kept, so the hooks must
// outlive their use; a family out of range is ignored.
void InstallCtrlHooks(int family, CtrlHooks* hooks)
{
    if (family >= 0 && family < CtrlFamily::Count)
        installedHooks[family] = hooks;
}

CtrlHooks* InstalledCtrlHooks(int family)
{
    return family >= 0 && family < CtrlFamily::Count ? installedHooks[family] : nullptr;
}
