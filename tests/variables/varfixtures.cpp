#include "varfixtures.h"

#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "mvr.h"

#include <cstdio>

namespace {
constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
} // namespace

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

void RegisterVariableFixtures()
{
    static CnfgRegistrar feed(&FeedProc::DefKeyword);
    static CnfgRegistrar modl(&TestModl::DefKeyword);
    static CnfgRegistrar vmpc(&KindAppl::DefVmpc);
    static CnfgRegistrar btch(&KindAppl::DefBtch);
    static CnfgRegistrar prbs(&KindAppl::DefPrbs);
    static CnfgRegistrar kind7(&KindAppl::DefKind7);
    FeedProc::Values().clear();
    FeedProc::Links().clear();
    FeedProc::Outputs().clear();
    TestModl::Calls().clear();
}

// ---- FeedProc ----

std::map<std::string, float>& FeedProc::Values()
{
    static std::map<std::string, float> values;
    return values;
}

std::map<std::string, Pvr*>& FeedProc::Links()
{
    static std::map<std::string, Pvr*> links;
    return links;
}

std::map<std::string, double>& FeedProc::Outputs()
{
    static std::map<std::string, double> outputs;
    return outputs;
}

int FeedProc::Calc(int flags)
{
    Appl* root = CurSystem;
    if (!root)
        return 0;
    for (const auto& [name, value] : Values()) {
        auto* v = dynamic_cast<Xvr*>(root->FindXvr(name.c_str()));
        if (!v)
            continue;
        auto link = Links().find(name);
        Pvr* through = link == Links().end() ? nullptr : link->second;
        if (flags & CalcFlag::ReadInputs)
            v->PutProcValue(value, through);
        if (flags & CalcFlag::WriteOutputs)
            Outputs()[name] = v->GetProcValue(value, through);
    }
    return 0;
}

int FeedProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

node* FeedProc::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "Feed:", CurSystem ? CurSystem->procs : nullptr, &FeedProc::Create);
}

node* FeedProc::Create()
{
    return new FeedProc;
}

// ---- TestModl ----

std::vector<std::string>& TestModl::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

int TestModl::Calc(int flags)
{
    char text[300];
    std::snprintf(text, sizeof text, "%s:%x %d..%d", Name(), unsigned(flags), CalcWinStart, CalcWinEnd);
    Calls().push_back(text);
    return 0;
}

int TestModl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

node* TestModl::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "TestModl:", CurApplList(&BaseAppl::Modls), &TestModl::Create);
}

node* TestModl::Create()
{
    return new TestModl;
}

// ---- FakeVar ----

FakeVar::FakeVar(KindWord subKind, const char* text)
{
    kind |= subKind;
    SetName(text);
    const smpl none;
    Deas.Init(1, none);
    High.Init(10, none);
    Low.Init(10, none);
}

// ---- KindAppl ----

KindAppl::KindAppl(KindWord applKind)
{
    kind |= applKind & (Kind::SubKindMask | Kind::IdentityMask);
}

int KindAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    if (flags & CalcFlag::Step) {
        for (node* c = Mvrs->First(); c; c = c->Next())
            if (auto* m = dynamic_cast<Mvr*>(c))
                m->Validate();
        for (node* c = Cvrs->First(); c; c = c->Next())
            if (auto* cv = dynamic_cast<Cvr*>(c))
                cv->Validate();
    }
    return 0;
}

int KindAppl::Keywords()
{
    switch (kind & (Kind::FamilyMask | Kind::SubKindMask | Kind::IdentityMask)) {
    case ApplKind::Mpc:
        DefVmpc(this);
        break;
    case ApplKind::Btch:
        DefBtch(this);
        break;
    case ApplKind::Prbs:
        DefPrbs(this);
        break;
    default:
        DefKind7(this);
        break;
    }
    return BaseAppl::Keywords();
}

namespace {
node* Appls()
{
    return CurSystem ? CurSystem->appls : nullptr;
}
} // namespace

node* KindAppl::DefVmpc(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "TestVmpc:", Appls(), [] { return (node*)new KindAppl(ApplKind::Mpc); });
}

node* KindAppl::DefBtch(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "TestBtch:", Appls(), [] { return (node*)new KindAppl(ApplKind::Btch); });
}

node* KindAppl::DefPrbs(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "TestPrbs:", Appls(), [] { return (node*)new KindAppl(ApplKind::Prbs); });
}

node* KindAppl::DefKind7(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "TestKind7:", Appls(),
                      [] { return (node*)new KindAppl(ApplKind::Other); });
}
