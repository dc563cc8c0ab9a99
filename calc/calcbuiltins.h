// The node classes of the built-in functions (calcfunctions.h holds the
// table that builds them from a call's text).
//
// Two bases take the arguments in the ways a call can give them:
// CalcFunctionNode parses its argument pieces into children (one, or any
// number); CalcVarFunction is a variable reference itself (its first piece,
// or the whole argument text) and parses its further pieces into children.
// Unless a class says otherwise, a built-in evaluates its children first,
// starts from 0.0 and BAD, and stays there when a required argument is
// missing.
//
// Built-ins that change engine fields (modes, limit switches, manual
// values, the data-log bit) write them directly, without a member update;
// every such write is traced in the log file while bit value 4 of the
// system's "DebugOn=" is set (CalcTrace).
#pragma once

#include "calcnode.h"

class Cvr;
class ExprIvr;
class Xvr;

// Kind tests of the models the built-ins tell apart.
namespace ModlKind {
constexpr KindWord Transfer = 0x500100; // transfer-function models (ExprModl)
constexpr KindWord CtrlModl = 0x500200; // models built on CtrlModl
} // namespace ModlKind

// Functions whose arguments are all parsed into children (at most
// maxPieces; negative: all).
class CalcFunctionNode : public CalcNode {
public:
    CalcFunctionNode(const char* name, const char* args, int maxPieces);
};

// Functions that act on a variable.
class CalcVarFunction : public VarNode {
public:
    enum Form {
        VariableOnly,    // the whole argument text is the reference
        VariableAndOne,  // the first piece is the reference, the second a child
        VariableAndMore, // the first piece is the reference, every further piece a child
    };
    CalcVarFunction(const char* name, const char* args, Form form);

protected:
    // Evaluates the children only when the reference is bound.
    void EvalArgsIfBound(int flags)
    {
        if (Var)
            EvalArgs(flags);
    }
};

// The first-order filter factor b of a time constant T in minutes for the
// system's step time "Nsecs=" (0 without a system).
double CalcFilterFactor(double T);

// Whether settings are traced ("DebugOn=" bit value 4); CalcTrace writes one
// log line, beginning with the step N, when they are.
bool CalcTraceOn();
void CalcTrace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Expression nodes of a name; CalcVariableOf the variable a child refers to
// (a plain reference or a built-in of the variable forms), or null.
Xvr* CalcVariableOf(CalcNode* arg);

// ---- Mathematics and status

class CalcLog10 : public CalcFunctionNode {
public:
    CalcLog10(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcLn : public CalcFunctionNode {
public:
    CalcLn(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcExp : public CalcFunctionNode {
public:
    CalcExp(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcAbs : public CalcFunctionNode {
public:
    CalcAbs(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcSqrt : public CalcFunctionNode {
public:
    CalcSqrt(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcPow : public CalcFunctionNode {
public:
    CalcPow(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcMax : public CalcFunctionNode {
public:
    CalcMax(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcMin : public CalcFunctionNode {
public:
    CalcMin(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcMean : public CalcFunctionNode {
public:
    CalcMean(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcOk : public CalcFunctionNode {
public:
    CalcOk(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcIf : public CalcFunctionNode {
public:
    CalcIf(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcSetBad : public CalcFunctionNode {
public:
    CalcSetBad(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcSetGood : public CalcFunctionNode {
public:
    CalcSetGood(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcGood : public CalcFunctionNode {
public:
    CalcGood(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcIsGood : public CalcFunctionNode {
public:
    CalcIsGood(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

class CalcGetAppln : public CalcFunctionNode {
public:
    CalcGetAppln(const char* n, const char* a) : CalcFunctionNode(n, nullptr, 0) {}

protected:
    void Eval(int flags) override;
};

// ---- Filters and controller

class CalcFilt : public CalcFunctionNode {
public:
    CalcFilt(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}
    int PrevGood = 0; // status of the previous result

protected:
    void Eval(int flags) override;
};

class CalcFiltKeep : public CalcFunctionNode {
public:
    CalcFiltKeep(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcFiltOpti : public CalcFunctionNode {
public:
    CalcFiltOpti(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcPicon : public CalcFunctionNode {
public:
    CalcPicon(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}
    double PrevErr = 0.0; // control error of the previous active evaluation

protected:
    void Eval(int flags) override;
};

// ---- Settings of the system

class CalcDataDebug : public CalcFunctionNode {
public:
    CalcDataDebug(const char* n, const char* a) : CalcFunctionNode(n, a, 1) {}

protected:
    void Eval(int flags) override;
};

// ---- Lists of variables

class CalcModeChk : public CalcFunctionNode {
public:
    CalcModeChk(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcActChk : public CalcFunctionNode {
public:
    CalcActChk(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

// ---- Queries of a variable

class CalcAct : public CalcVarFunction {
public:
    CalcAct(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

class CalcTrk : public CalcVarFunction {
public:
    CalcTrk(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

// cvpo(c): the linear prediction of Cvr c at its last evaluation point;
// cvpred(c, k): the one trunc(k) steps ahead. Both need at least one
// evaluation point; their value is the Cvr's own prediction
// (CalcCvrPrediction).
class CalcCvpo : public CalcVarFunction {
public:
    CalcCvpo(const char* n, const char* a);

protected:
    void Eval(int flags) override;
};

class CalcCvpred : public CalcVarFunction {
public:
    CalcCvpred(const char* n, const char* a);

protected:
    void Eval(int flags) override;
};

// The linear prediction of a Cvr k steps ahead (atEnd: at its last
// evaluation point instead). False when no prediction can be given.
bool CalcCvrPrediction(Cvr& c, int k, bool atEnd, double& out);

class CalcGetSSval : public CalcVarFunction {
public:
    CalcGetSSval(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

class CalcMvmGet : public CalcVarFunction {
public:
    CalcMvmGet(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

class CalcGetMode : public CalcVarFunction {
public:
    CalcGetMode(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

class CalcGetFinalStatus : public CalcVarFunction {
public:
    CalcGetFinalStatus(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

class CalcMoveAvg : public CalcVarFunction {
public:
    CalcMoveAvg(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndOne) {}

protected:
    void Eval(int flags) override;
};

class CalcMoveStd : public CalcVarFunction {
public:
    CalcMoveStd(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndOne) {}

protected:
    void Eval(int flags) override;
};

class CalcDelta : public CalcVarFunction {
public:
    CalcDelta(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndOne) {}

protected:
    void Eval(int flags) override;
};

class CalcGetHist : public CalcVarFunction {
public:
    CalcGetHist(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndMore) {}

protected:
    void Eval(int flags) override;
};

// ---- Settings of a variable

class CalcSetMode : public CalcVarFunction {
public:
    CalcSetMode(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndOne) {}

protected:
    void Eval(int flags) override;
};

// highon() and lowon(): the High or Low limit history switched at N.
class CalcLimitOn : public CalcVarFunction {
public:
    CalcLimitOn(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndMore) {}

protected:
    void Eval(int flags) override;
};

class CalcSetDeas : public CalcVarFunction {
public:
    CalcSetDeas(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndMore) {}

protected:
    void Eval(int flags) override;
};

class CalcSetFulf : public CalcVarFunction {
public:
    CalcSetFulf(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndMore) {}

protected:
    void Eval(int flags) override;
};

// The set point of a Cvr or the ideal value of an Mvr switched at N.
class CalcSpivOn : public CalcVarFunction {
public:
    CalcSpivOn(const char* n, const char* a) : CalcVarFunction(n, a, VariableAndMore) {}

protected:
    void Eval(int flags) override;
};

class CalcWindup : public CalcVarFunction {
public:
    CalcWindup(const char* n, const char* a) : CalcVarFunction(n, a, VariableOnly) {}

protected:
    void Eval(int flags) override;
};

// ---- Gains of a controller model

// The sensitivity of a Cvr's last evaluation point to an Mvr, from the
// matrix a model built on CtrlModl left for the controller.
class CalcSubrMpcGain : public CalcFunctionNode {
public:
    CalcSubrMpcGain(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

// modget(c, u), modset(c, u, g, on), modgain(c, u, g, on): the gain of the
// element from input u to Cvr c in the transfer-function model of their MPC
// application, and settings of its "Scale=".
class CalcModGet : public CalcFunctionNode {
public:
    CalcModGet(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcModSet : public CalcFunctionNode {
public:
    CalcModSet(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

class CalcModGain : public CalcFunctionNode {
public:
    CalcModGain(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;
};

// modsched(c, u, ampl, lag1, lag2, lead1, delay, apply): with apply 1 a new
// response from the transfer parameters, applied once for every change of
// the parameters (not at every evaluation).
class CalcModSched : public CalcFunctionNode {
public:
    CalcModSched(const char* n, const char* a) : CalcFunctionNode(n, a, -1) {}

protected:
    void Eval(int flags) override;

private:
    ExprIvr* element = nullptr; // the element last applied to
    float applied[5] = {};      // its parameters
    bool appliedOnce = false;
};


