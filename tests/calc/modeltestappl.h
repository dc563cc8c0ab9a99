// An application of the MPC kind for the calculation tests: it initialises
// its models and runs nothing else ("ModelTestAppl:"; register it with
// ModelTestAppl::Register() before reading a configuration).
#pragma once

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"

class ModelTestAppl : public BaseAppl {
public:
    ModelTestAppl() { kind |= ApplKind::Mpc & (Kind::SubKindMask | Kind::IdentityMask); }
    int Calc(int flags) override
    {
        BaseAppl::Calc(flags);
        if (flags & CalcFlag::Init)
            Modls->Calc(CalcFlag::Init | CalcFlag::SaveState);
        return 0;
    }
    int Keywords() override
    {
        DefKeyword(this);
        return BaseAppl::Keywords();
    }
    static node* DefKeyword(node* obj)
    {
        return CnfgHeader(obj, Cnfg::HeaderInKeywordDump, "ModelTestAppl:", CurSystem ? CurSystem->appls : nullptr,
                          &Create);
    }
    static node* Create() { return new ModelTestAppl; }
    static void Register() { static CnfgRegistrar registrar(&ModelTestAppl::DefKeyword); }
};
