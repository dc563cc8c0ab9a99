// Test stand-ins around the variables: a process connection that feeds
// values to variables by name, a model that records its calls, and a
// variable of any kind with limit histories and a move plan.
//
//   Feed: plant        (in "Procs"; FeedProc::Values()["d1"] = 5 is put
//                       into d1 on every input pass; outputs are recorded)
//   TestModl: m1       (in "Modls" of the current application)
//   TestVmpc: a        (an application of the MPC kind 0x300101; also
//   TestBtch:, TestPrbs:, TestKind7: for 0x300102, 0x300004, 0x300007)
#pragma once

#include "basemodl.h"
#include "pvr.h"
#include "xvr.h"

#include <map>
#include <string>
#include <vector>

// Registers "Feed:", "TestModl:" and the kind applications (the harness
// registers the rest) and clears the feed and the record.
void RegisterVariableFixtures();

class FeedProc : public CnfgClass<FeedProc, BaseProc> {
public:
    static constexpr const char* Keyword = "Feed:";

    int Calc(int flags) override;
    int Keywords() override;

    // The value put into each named variable on every input pass.
    static std::map<std::string, float>& Values();
    // The link each named variable gets its value through (none: null).
    static std::map<std::string, Pvr*>& Links();
    // What GetProcValue gave for each named variable on the last output pass.
    static std::map<std::string, double>& Outputs();
};

class TestModl : public CnfgClass<TestModl, BaseModl> {
public:
    static constexpr const char* Keyword = "TestModl:";

    int Calc(int flags) override;
    int Keywords() override;

    // "<name>:<flags in hex> <CalcWinStart>..<CalcWinEnd>" per call.
    static std::vector<std::string>& Calls();
};

// An application of a chosen kind, so that the variables see the keywords
// of that kind. Each step it runs the per-pass checks of its Mvrs and Cvrs,
// as the controller applications do before they use them.
class KindAppl : public BaseAppl {
public:
    explicit KindAppl(KindWord applKind);
    int Calc(int flags) override;
};

// KindAppl of the kind applKind under the header keyword.
template <KindWord applKind, const char* keyword>
class KindApplOf : public CnfgClass<KindApplOf<applKind, keyword>, KindAppl> {
public:
    static constexpr const char* Keyword = keyword;
    KindApplOf() : KindApplOf::CnfgClass(applKind) {}
    int Keywords() override
    {
        this->DefKeyword(this);
        return BaseAppl::Keywords();
    }
};
inline constexpr char TestVmpcKeyword[] = "TestVmpc:";
inline constexpr char TestBtchKeyword[] = "TestBtch:";
inline constexpr char TestPrbsKeyword[] = "TestPrbs:";
inline constexpr char TestKind7Keyword[] = "TestKind7:";

// A sample of value and status.
smpl Sample(double value, int status);

// A variable of a chosen sub-kind (Mvr, Cvr, a model variable, ...) with a
// manual-move history, high and low limits and a plan value of 100 + k at
// step k. Made directly, outside any configuration.
class FakeVar : public Xvr {
public:
    explicit FakeVar(KindWord subKind, const char* name = "v");
    smpl GetPlannedValue(int k) override { return Sample(100.0 + k, 1); }
};
