// The two-stream gas blend: two gas streams, each with a flow and its C3P
// and CO2 contents, a cross-over flow between the two trains, and the
// split of each train into injection and export. A steady-state mixing
// calculation, without dynamics or parameters.
#pragma once

#include "sitemodl.h"

#include <vector>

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

    // The base's phases; then the outputs that were not numbers are stored
    // as bad samples of their variables: by the process after its values
    // went to the variables (0x80), by the model at each step of the
    // calculation window where it put them (0x20: estimated variables'
    // measurements, two-way variables' model values).
    int Calc(int flags) override;

    // An output that would not be a number (a mixture over a zero flow)
    // keeps its previous value and is marked here until it is a number
    // again; it is reported when it becomes bad.
    bool Bad[Count] = {};

protected:
    void Subr(int phase) override;

private:
    void Compute();
    // f(element, variable, value) for every link bound to an element.
    template <class F>
    void EachLink(F&& f);

    // The window step the model computes (0x20), and the steps and
    // elements that were bad in it.
    long long windowStep = 0;
    struct BadSample {
        long long step;
        int item;
    };
    std::vector<BadSample> badSamples;
};

using GasBlendTiBProc = SiteProc<GasBlendTiBModl>;
