// The gasoline blend model: nine components mixed by a recipe into a blend
// header that runs into a product tank (the cycle they share with the
// gas-oil blend: blendcore.h).
//
// From the recipe and the component properties it predicts fourteen
// qualities of the header (through a delay-lag block per property) and of
// the tank contents (volume-weighted over the blend), with OI = (RON +
// MON) / 2 and VLI = 10 RVP + 7 EVAP70 derived from the mixed values; it
// takes header and product biases, keeps the blend's volume, cost and
// recipe bookkeeping, the octane giveaway and the MPC service factor, and
// documents each blend in "BlendReport_<BOMID>.txt", "BlendData.txt" and
// "CompData.txt" under "REPORTS/".
#pragma once

#include "blendcore.h"

class BlndModl : public BlendModlOf<BlndModl> {
public:
    static constexpr const char* ModlKeyword = "BlndModl:";
    static constexpr const char* ProcKeyword = "BlndProc:";

    static constexpr int Comps = 9;  // components
    static constexpr int Props = 14; // properties (columns 0 to 13)
    static constexpr int Cols = 15;  // properties and the cost
    static constexpr int Quals = 16; // properties, OI and VLI

    // Columns of the component table; the first fourteen are the
    // properties, then the cost. Qualities add OI and VLI.
    enum Column {
        Dens, Sulphurw, Ron, Mon, Rvp, Evap70, Evap100, Evap150, Benzene, Olefins, Arom, Mtbe, Fbp, Vlr, Cost
    };
    enum Quality { Oi = 14, Vli = 15 };

    // Data elements. Component c has 19 elements from 1 + 19 c: the
    // fourteen properties, the cost, the recipe share, the measured share,
    // the volume delivered and the average share (the Comp... offsets);
    // each quality series has sixteen elements, one per quality.
    enum CompItem { CompCost = 14, CompRecipe, CompPv, CompVolume, CompSnitt, CompItems };
    enum Item {
        BLENDERFLOW = 172,
        ABIAS = 173, // header bias series
        MAR = 189,   // header model series
        MA = 205,    // header model with bias
        COST_HEADER = 221,
        COMPSUM,
        BLEND_VOLUME,
        SBIAS = 224, // product bias series
        MSR = 240,   // product model series
        MS = 256,    // product model with bias
        AS = 272,    // analysed product series
        VOLUME = 288,
        M3COSTUSD,
        M3COST,
        M3PROFIT,
        VOLUME_PROS,
        BIAS_INIT,
        BLEND_INIT,
        BLEND_COMPLETED,
        BOMID,
        MPC_OK,
        OCTANE_GIVEAWAY,
        Count // 299
    };
    static constexpr int CompElement(int c, int k) { return 1 + CompItems * c + k; }

    BlndModl();

    // The layout of the model and its element names.
    static const BlendLayout& Table();
    static std::vector<std::string> BuildNames();

protected:
    void SetDefaults() override;
    void FinishBlendValues() override;
    void Fractions(double sum) override;
    void HeaderQualities() override;
    void Derive(double* q) const override;
    void BeforeStore(bool current) override;
    void FinalQualities() override;

private:
    double Giveaway();
};

using BlndProc = SiteProc<BlndModl>;
