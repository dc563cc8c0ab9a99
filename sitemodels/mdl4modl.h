// The two-tank demonstration model: two heated stirred tanks in series,
// each with a level and a temperature, first-order filtered flows, and a
// profit rate from a product price and an energy price. It takes part in
// every phase of the subroutine-model base, and writes the temperatures it
// sees in the measurement-update phases to the log.
#pragma once

#include "sitemodl.h"

class Mdl4Modl : public SiteModlOf<Mdl4Modl> {
public:
    static constexpr const char* ModlKeyword = "Mdl4Modl:";
    static constexpr const char* ProcKeyword = "Mdl4Proc:";

    // The data elements: those of the "model4" demonstration routine
    // (SubrModel4Names, tank 1 at 1-20, tank 2 at 21-40, feed and outflows
    // at 41-44) and the profit rate.
    enum Item { Heat1 = 6, T1 = 7, qout2 = 22, Heat2 = 26, T2 = 27, Profit = 45, Count = 46 };

    Mdl4Modl();

    // "Produkt Pris=" and "Energi  Pris=" (keywords holding blanks).
    float ProductPrice = 1.0f;
    float EnergyPrice = 1.0f;
    // Temperatures T1, T2 seen in the last pre-update and measurement
    // phases, and the corrections of the last update (logged, not applied).
    double PreT[2] = {0, 0};
    double MeasT[2] = {0, 0};
    double Correction[2] = {0, 0};

protected:
    void ModelKeywords() override;
    void Subr(int phase) override;

private:
    void ComputeProfit();
};

using Mdl4Proc = SiteProc<Mdl4Modl>;
