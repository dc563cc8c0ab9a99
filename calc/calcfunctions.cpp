/*
 * Maps the name of a built-in function to a factory that builds its expression node from the
 * call's text. A caller finds the entry with FindCalcFunction, or walks the whole table through
 * CalcFunctionTable, and then calls the entry's factory with the name and the argument text. The
 * table is constant and shared, while each factory call allocates a new node that nothing here
 * keeps or deletes.
 */
#include "calcfunctions.h"

#include "calcbuiltins.h"
#include "calcprocess.h"

#include <cstring>

namespace {

// One instance per node class gives all the constructors the same function pointer type. Where
// entries share a class, as highon and lowon do, the name passed on is all that tells the nodes
// apart.
template <class T>
CalcNode* Make(const char* name, const char* args)
{
    return new T(name, args);
}

// NegNode's constructor takes only the argument text, so Make cannot build it and the name is
// dropped.
CalcNode* MakeNeg(const char*, const char* args)
{
    return new NegNode(args);
}

// The matching order is part of the language: a name is looked up from the
// top and the first equal entry wins.
const CalcFunction Functions[CalcFunctionCount] = {
    {"neg", &MakeNeg},
    {"log10", &Make<CalcLog10>},
    {"ln", &Make<CalcLn>},
    {"exp", &Make<CalcExp>},
    {"max", &Make<CalcMax>},
    {"min", &Make<CalcMin>},
    {"abs", &Make<CalcAbs>},
    {"sqrt", &Make<CalcSqrt>},
    {"pow", &Make<CalcPow>},
    {"ok", &Make<CalcOk>},
    {"getappln", &Make<CalcGetAppln>},
    {"if", &Make<CalcIf>},
    {"setbad", &Make<CalcSetBad>},
    {"setgood", &Make<CalcSetGood>},
    {"filt", &Make<CalcFilt>},
    {"filtkeep", &Make<CalcFiltKeep>},
    {"filtopti", &Make<CalcFiltOpti>},
    {"hliq", &Make<CalcHliq>},
    {"hvap", &Make<CalcHvap>},
    {"pfmw", &Make<CalcPfmw>},
    {"hvapw", &Make<CalcHvapw>},
    {"good", &Make<CalcGood>},
    {"isgood", &Make<CalcIsGood>},
    {"moveavg", &Make<CalcMoveAvg>},
    {"movestd", &Make<CalcMoveStd>},
    {"gethist", &Make<CalcGetHist>},
    {"act", &Make<CalcAct>},
    {"trk", &Make<CalcTrk>},
    {"cvpo", &Make<CalcCvpo>},
    {"cvpred", &Make<CalcCvpred>},
    {"getssval", &Make<CalcGetSSval>},
    {"setfulf", &Make<CalcSetFulf>},
    {"spivon", &Make<CalcSpivOn>},
    {"highon", &Make<CalcLimitOn>},
    {"lowon", &Make<CalcLimitOn>},
    {"mvmget", &Make<CalcMvmGet>},
    {"getmode", &Make<CalcGetMode>},
    {"getfinalstatus", &Make<CalcGetFinalStatus>},
    {"setmode", &Make<CalcSetMode>},
    {"windup", &Make<CalcWindup>},
    {"mean", &Make<CalcMean>},
    {"modechk", &Make<CalcModeChk>},
    {"delta", &Make<CalcDelta>},
    {"picon", &Make<CalcPicon>},
    {"modget", &Make<CalcModGet>},
    {"modset", &Make<CalcModSet>},
    {"modgain", &Make<CalcModGain>},
    {"modsched", &Make<CalcModSched>},
    {"lpopt", &Make<CalcLpOpt>},
    {"actchk", &Make<CalcActChk>},
    {"datadebug", &Make<CalcDataDebug>},
    {"setdeas", &Make<CalcSetDeas>},
    {"distmix", &Make<CalcDistMix>},
    {"linmix", &Make<CalcMixRule>},
    {"flashmix", &Make<CalcMixRule>},
    {"viscmix", &Make<CalcMixRule>},
    {"cloudmix", &Make<CalcMixRule>},
    {"labupdt", &Make<CalcLabUpdt>},
    {"subrmpcgain", &Make<CalcSubrMpcGain>},
};

} // namespace

// The array has no end marker; callers must stop after CalcFunctionCount entries.
const CalcFunction* CalcFunctionTable()
{
    return Functions;
}

// Compares whole names, case included: "filtkeep" passes over the earlier "filt". Null means a
// null or unknown name.
const CalcFunction* FindCalcFunction(const char* name)
{
    if (!name)
        return nullptr;
    // Runs over all CalcFunctionCount entries, so that constant must grow with the table: too
    // small fails to compile, too large adds entries without a name to this comparison.
    for (const CalcFunction& f : Functions)
        if (std::strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

