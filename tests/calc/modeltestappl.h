// An application of the MPC kind for the calculation tests: it initialises
// its models and runs nothing else ("ModelTestAppl:"; register it with
// ModelTestAppl::Register() before reading a configuration).
#pragma once

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"

class ModelTestAppl : public CnfgClass<ModelTestAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "ModelTestAppl:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;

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
};
