// The two-stream gas blend: two gas streams, each with a flow and its C3P
// and CO2 contents, a cross-over flow between the two trains, and the
// split of each train into injection and export. A steady-state mixing
// calculation, without dynamics or parameters.
#pragma once

#include "sitemodl.h"

class GasBlendTiBModl : public SiteModlOf<GasBlendTiBModl> {
public:
    static constexpr const char* ModlKeyword = "GasBlendTiBModl:";
    static constexpr const char* ProcKeyword = "GasBlendTiBProc:";

    enum Item {
        HaldrupC3P = 1, HaldrupCO2, HaldrupFlow, LunnvikaC3P, LunnvikaCO2, LunnvikaFlow,
        FC6117B, FC6117A, FR6117BA, FC6117C, CAC3P, CACO2, CBC3P, CBCO2,
        FC6125, FC6317, CAExport, CBExport, InjectionFlow, InjectionC3P, InjectionCO2,
        ExportFlow, ExportC3P, ExportCO2, Count
    };

    GasBlendTiBModl();

    // The base's phases; then, after the values went to the variables of a
    // process (0x80), the outputs that are not numbers are stored as bad.
    int Calc(int flags) override;

    // An output that would not be a number (a mixture over a zero flow)
    // keeps its previous value and is marked here until it is a number
    // again; it is reported when it becomes one.
    bool Bad[Count] = {};

protected:
    void Subr(int phase) override;

private:
    void Compute();
};

using GasBlendTiBProc = SiteProc<GasBlendTiBModl>;
