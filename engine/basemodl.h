// The bases of process connections (BaseProc) and models (BaseModl, and
// CtrlModl for the models that the controller differentiates numerically).
//
// Both kinds of object become the current model (CurModl) when they are
// created and while their subtree is written, so that the variable links
// declared after their header become their children.
#pragma once

#include "cnfg.h"
#include "node.h"
#include "paramset.h"

#include <string>
#include <vector>

// One row of the model table on a variable's documentation page: a
// step-response element and the variable on its other side.
struct DocModelRow {
    node* partner; // the controlled variable of an input's element, the input of a controlled variable's
    node* element;
};

class BaseProc : public cell {
public:
    // Where the header of every connection class goes (CnfgClass): in
    // keyword dumps and positional data, appended to the system's "Procs"
    // wherever it stands: a connection that works on the values of another
    // stands after it, also after the applications.
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    BaseProc();
    ~BaseProc() override;
    int Draw(int type) override;
    // Makes the connection current before its subtree is written or read.
    int KeywordsTree() override;
};

class BaseModl : public cell, public ParamSet {
public:
    // Where the header of every model class goes (CnfgClass): in keyword
    // dumps and positional data, appended to the current application's
    // "Modls" (a model that stands in for a connection takes BaseProc's).
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    BaseModl();
    ~BaseModl() override;
    // The node's name and the parameter set's block name.
    using cell::SetName;
    using ParamSet::SetName;
    // Models do their work in the subclasses.
    int Calc(int flags) override;
    // Makes the model current before its subtree is written or read.
    int KeywordsTree() override;

    // Controller hooks, called by the MPC application on its model: the
    // evaluation points of every controlled variable for a horizon of n
    // steps, the horizons, and the sensitivity matrices. Models without
    // controller support keep these empty ones.
    virtual void CtrlSetup(int n);
    virtual void CtrlHorizons();
    virtual void CvrAmats();

    // The rows of var's model table on its documentation page, in model
    // order: for an input variable the elements from it to each controlled
    // variable, for a controlled variable the elements from each of its
    // inputs; only elements whose active model has coefficients. Models
    // without step-response elements keep this empty one.
    virtual void DocModelRows(node* var, std::vector<DocModelRow>& rows);

    // Whether the results of the model's last passes can be acted on:
    // false, with a short reason in why (the same text while the cause
    // lasts), when a pass since the last history pass left what the model
    // can compute (a simulated state beyond its physical bounds). The
    // controller then moves nothing. Models that cannot tell keep this
    // one, which is always true.
    virtual bool ResultsValid(std::string* why) const;
};

// The models the controller differentiates numerically (subroutine,
// calculated, simulator and site models). Their controller hooks are the
// controller's perturbation hooks (CtrlHooks, family Perturbed).
class CtrlModl : public BaseModl {
public:
    int Draw(int type) override;
    void CtrlSetup(int n) override;
    void CtrlHorizons() override;
    void CvrAmats() override;
};

// The controller's side of the model hooks. How a model family answers
// CtrlHorizons, CtrlSetup and CvrAmats depends on the variables and on the
// MPC application, which live in libraries above the engine; the controller
// library installs one implementation per family when it registers its
// classes. A family without an installed implementation keeps empty hooks.
class CtrlHooks {
public:
    virtual void Horizons(BaseModl& model) = 0;
    virtual void Setup(BaseModl& model, int n) = 0;
    virtual void Amats(BaseModl& model) = 0;

protected:
    ~CtrlHooks() = default;
};

namespace CtrlFamily {
constexpr int Perturbed = 0;    // CtrlModl: sensitivities by perturbation
constexpr int StepResponse = 1; // transfer-function models: from the step responses
constexpr int Count = 2;
} // namespace CtrlFamily

// Installs (null: removes) the hooks of a family; the installed hooks of a
// family, or null.
void InstallCtrlHooks(int family, CtrlHooks* hooks);
CtrlHooks* InstalledCtrlHooks(int family);
