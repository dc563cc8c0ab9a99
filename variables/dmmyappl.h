// The two simplest applications.
//
// DmmyAppl ("DmmyAppl:") runs its models and keeps the status of its
// variables and sub-applications without computing moves: it serves
// systems that only calculate, estimate or display.
//
// BlckAppl ("BlckAppl:") holds the system's step counter N while the value
// of its first disturbance variable is not positive, so that a system can
// wait for a plant condition before it advances.
#pragma once

#include "baseappl.h"

class DmmyAppl : public CnfgClass<DmmyAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "DmmyAppl:";

    // MasterOn ON, DesMode ACTIVE, no prediction steps.
    DmmyAppl();
    int Calc(int flags) override;
    int Keywords() override;

private:
    void Step(int N);
};

class BlckAppl : public CnfgClass<BlckAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "BlckAppl:";

    BlckAppl();
    int Calc(int flags) override;
    int Keywords() override;
};
