// Calculated models and calculated variables.
//
// A calculated model ("CalcModl:" in the model list of an application) does
// nothing but evaluate the expressions of its calculated variables
// ("CalcPvr:" under it), one after the other in configuration order. Each
// time its application runs the model with the step flag, every calculated
// variable evaluates its expression ("Alg=") once for every step of the
// calculation window and writes the result into the variable, or the
// member of a variable, that it is named after:
//
//   DmmyAppl: plant
//   Tvr: Duty
//   CalcModl: derived
//   CalcPvr: Duty            Alg= "FeedFlow*(TopTemp-BottomTemp)"
//   CalcPvr: Top.SetpTref    Alg= "if(FeedFlow>2,5,10)"
//
// Because CalcModl is built on CtrlModl, a calculated model can also serve
// as the process model of an MPC application: the calculated variables
// named after its Cvrs then write their model series.
#pragma once

#include "basemodl.h"
#include "cstr.h"
#include "pvr.h"

// Header flags of both classes: written in keyword dumps and positional
// data.
constexpr int CalcHeaderFlags = 1 | Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;

class CalcModl : public CnfgClass<CalcModl, CtrlModl> {
public:
    static constexpr const char* Keyword = "CalcModl:";
    static constexpr int HeaderFlags = CalcHeaderFlags;
    static constexpr KindWord KindCalcModl = 0x500212;

    CalcModl();
    // Every flag word goes to the calculated variables in their order.
    int Calc(int flags) override;
    // The header and the texts.
    int Keywords() override;
};

class CalcPvr : public CnfgClass<CalcPvr, Pvr> {
public:
    static constexpr const char* Keyword = "CalcPvr:";
    static constexpr int HeaderFlags = CalcHeaderFlags;
    static constexpr KindWord KindCalcPvr = 0x8fff12;

    CalcPvr();
    ~CalcPvr() override;

    // Initialise or reload (0x1, 0x4): binds the target; step (0x20):
    // rebuilds the tree when "Alg=" changed, then evaluates it for every
    // step of the calculation window and writes each result; model update
    // (0x400 alone): the nominal value of a bound Cvr.
    int Calc(int flags) override;
    int Keywords() override;

    // The operator interface: the expression ("" when none), and the result
    // and status of the last step of the last evaluated window.
    const char* GetAlg() const { return Alg.Text(); }
    // One member update "Alg= " with the text quoted (apply, log, send to
    // the master); it takes effect at the next step. A text that does not
    // fit into one update line unchanged is refused with a message.
    void SetAlg(const char* text);
    double GetVal() const { return Val; }
    int GetQal() const { return Qal; }

    void* MmbrAddr = nullptr; // the bound member's value
    int MmbrType = 0;         // its type bits (int, float, history)
    cstr Alg;                 // "Alg=": the expression
    cstr AlgParsed;           // the text the tree was built from
    double Val = 0.0;         // "Val=": the result of the last evaluation
    int Qal = 0;              // "Qal=": its status, GOOD 1 / BAD 0

private:
    void Bind();
    void Evaluate(int flags);
    void Write(int N);

    // The last GOOD result: a controlled variable's model series holds it
    // while the expression is BAD.
    double lastGoodVal = 0.0;
    bool hasGoodVal = false;
};
