/*
 * Runs calculated variables: a CalcModl passes its flag word on to its children, and a CalcPvr
 * answers by binding its target, evaluating its expression over the calculation window or handing
 * over a nominal value. Init or Reload has to come before Step, because Write returns at once
 * while xvr is null. In a Step, Evaluate rebuilds the tree if the text changed, sets the system's
 * step counter N, runs the tree and leaves Val and Qal to Write. The nodes read the same N to pick
 * their sample, so it is put back afterwards.
 */
#include "calcmodl.h"

#include "appl.h"
#include "baseappl.h"
#include "calcnode.h"
#include "calcparse.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "updtline.h"
#include "xvr.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace {

// The application that holds a model (the owner of its model list).
BaseAppl* ApplOfModel(node* model)
{
    node* list = model ? model->Parent() : nullptr;
    return dynamic_cast<BaseAppl*>(list ? list->Parent() : nullptr);
}

node* FindInAppls(const char* name)
{
    if (!CurSystem || !CurSystem->appls)
        return nullptr;
    for (node* a = CurSystem->appls->First(); a; a = a->Next())
        if (auto* appl = dynamic_cast<BaseAppl*>(a))
            if (node* v = appl->FindVariable(name))
                return v;
    return nullptr;
}

} // namespace

// ---- CalcModl ----

CalcModl::CalcModl()
{
    kind = KindCalcModl;
}

int CalcModl::Calc(int flags)
{
    return node::Calc(flags);
}

int CalcModl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

// ---- CalcPvr ----

CalcPvr::CalcPvr()
{
    kind = KindCalcPvr;
}

CalcPvr::~CalcPvr()
{
    // The tree first: its references point at the variables, not at us.
    DeleteChildren();
}

int CalcPvr::Keywords()
{
    DefKeyword(this);
    Pvr::Keywords();
    ParmDouble(ParmUse::ListOnly, ParmAttr::Send, 0x0f, "Val=", &Val);
    ParmEnum(ParmUse::ListOnly, ParmAttr::Send, 0x0f, "Qal=", &Qal, "GOOD", 1, "BAD", 0);
    ParmCstr(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0xcf, "Alg=", &Alg);
    return 0;
}

void CalcPvr::SetAlg(const char* text)
{
    // A text the update line would have to shorten (or alter) would become
    // another expression: it is refused.
    std::ostringstream quoted;
    CnfgPutText(quoted, text ? text : "");
    const size_t length = std::strlen("Alg= ") + quoted.str().size();
    if (length > size_t(UpdtLine::Size - 1)) {
        char reason[128];
        std::snprintf(reason, sizeof reason, "Alg= of %s too long (%zu characters), not changed", Name(), length);
        MmbrUpdtRefuse(this, reason);
        return;
    }
    UpdtLine("Alg=").Text(text ? text : "").Send(this, MmbrFlag::Setter);
}

int CalcPvr::Calc(int flags)
{
    // Binding returns before the Step test, so a flag word with both Init and Step binds and
    // evaluates nothing.
    if (flags & (CalcFlag::Init | CalcFlag::Reload)) {
        Bind();
        return 0;
    }
    if (flags & CalcFlag::Step) {
        Evaluate(flags);
        return 0;
    }
    if ((flags & CalcFlag::Measure) && xvr && xvr->IsKind(XvrKind::Cvr))
        xvr->PutNomVal(double(float(Val)));
    return 0;
}

// The name is cut at its first dot: Top.SetpTref gives variable Top and member SetpTref. The
// owner's application is asked first, but only while it is the current one; after that the
// applications are searched in order.
void CalcPvr::Bind()
{
    if (!parent || !parent->IsKind(CalcModl::KindCalcModl)) {
        LogPrintf("** MISSING CalcModl for CalcPvr %s **\n", Name());
        return;
    }
    std::string name(RawName() ? RawName() : "");
    std::string member;
    const size_t dot = name.find('.');
    const bool hasMember = dot != std::string::npos;
    if (hasMember) {
        member = name.substr(dot + 1);
        name.resize(dot);
    }
    BaseAppl* appl = ApplOfModel(parent);
    if (appl && appl == CurAppl)
        xvr = dynamic_cast<Xvr*>(appl->FindVariable(name.c_str()));
    if (!xvr)
        xvr = dynamic_cast<Xvr*>(FindInAppls(name.c_str()));
    if (xvr && hasMember) {
        MmbrAddr = xvr->ParamPtr(member.c_str());
        MmbrType = MmbrAddr ? xvr->ParamType(member.c_str()) : 0;
    }
}

void CalcPvr::Evaluate(int flags)
{
    if (Alg.IsSet() && (!AlgParsed.IsSet() || std::strcmp(Alg.Get(), AlgParsed.Get()) != 0)) {
        // The text is noted before parsing, so one that is refused is not parsed and logged again
        // at the next step.
        AlgParsed.Set(Alg.Get());
        DeleteChildren();
        ParseExpr(Alg.Get(), this);
    }
    Appl* root = CurSystem;
    if (!root)
        return;
    const int saved = root->N;
    const StepSpan window = CalcWinSteps();
    // An empty window leaves Val and Qal as they were. Each result is written before the next step
    // is evaluated, so a later step can read what an earlier one stored.
    for (long long k = window.first; k <= window.last; ++k) {
        root->N = int(k);
        node::Calc(flags);
        if (CalcNode* tree = FirstCalcNode(this)) {
            Val = tree->Value;
            Qal = tree->Good == 1 ? 1 : 0;
        } else {
            Val = 0.0;
            Qal = 0;
        }
        Write(root->N);
    }
    root->N = saved;
}

void CalcPvr::Write(int N)
{
    if (!xvr)
        return;
    if (!MmbrAddr) {
        if (xvr->IsKind(XvrKind::Cvr) && xvr->GetAppl() == CurAppl && CurAppl) {
            // The model series takes model value plus bias; while the
            // expression is BAD it holds the last GOOD model value.
            if (Qal == 1) {
                lastGoodVal = Val;
                hasGoodVal = true;
            }
            // Until a first GOOD result exists the series is left alone. Results of 5 GOOD, 7 BAD
            // and 8 GOOD write 5, 5 and 8.
            if (hasGoodVal)
                xvr->PutSimValue(lastGoodVal, N);
            return;
        }
        // A measurement carries its own status, so BAD results are stored as well.
        smpl s;
        s.Set(Val, Qal);
        xvr->StoreMeas(s);
        return;
    }
    // A member keeps its previous value while the result is BAD.
    if (Qal != 1)
        return;
    if (MmbrType & 0x100) {
        // Truncated toward zero, held within the range of int.
        const double t = std::trunc(Val);
        *static_cast<int*>(MmbrAddr) = t >= double(INT_MAX) ? INT_MAX : (t <= double(INT_MIN) ? INT_MIN : int(t));
    } else if (MmbrType & 0x200) {
        const double f = Val > FLT_MAX ? FLT_MAX : (Val < -FLT_MAX ? -FLT_MAX : Val);
        *static_cast<float*>(MmbrAddr) = float(f);
    } else if (MmbrType & 0x400) {
        bffr* b = static_cast<bffr*>(MmbrAddr);
        if (!b->HasData())
            return;
        // The current sample serves as the template: its value is replaced and its other fields
        // are passed on unchanged.
        smpl s = b->Now();
        s.value = Val;
        b->put(N, s);
    }
}
