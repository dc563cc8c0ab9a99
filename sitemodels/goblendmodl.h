// The gas-oil blend model: nine components pumped in a set recipe into a
// blender header and on into a product tank (the cycle it shares with the
// gasoline blend: blendcore.h).
//
// From the component qualities and the recipe it predicts eleven qualities
// of the header (a delay-lag block each) and of the product, averaged over
// the delivered volume. Density, sulphur (by mass), the cetane indices and
// the recoveries mix linearly; cloud point, viscosity and flash point mix
// as blending indices (blendindex.h), and the product also keeps their
// volume-averaged indices. CN (= CI90) and CFPP (= CLOUD) are derived in
// the header and then carried with biases of their own. Fractions change
// only while the recipe sums to more than 50 and less than 150; outside
// that window the last ones hold. The product values with bias are
// limited to -5000..5000 before they are stored. Each blend is documented
// in "GoBlendReport_<BOMID>.txt", "GoBlendData.txt" and "GoCompData.txt"
// under "REPORTS/".
#pragma once

#include "blendcore.h"

class GoBlendModl : public BlendModlOf<GoBlendModl> {
public:
    static constexpr const char* ModlKeyword = "GoBlendModl:";
    static constexpr const char* ProcKeyword = "GoBlendProc:";

    static constexpr int Props = 11; // qualities of the components (columns 0 to 10)
    static constexpr int Cols = 12;  // those and the cost
    static constexpr int Quals = 13; // those, CN and CFPP

    enum Column { Dens, Cloud, Kv40, Kv20, Flash, Sulphurw, Ci80, Ci90, Rec350, Rec360, Rec370, Cost };
    enum Quality { Cn = 11, Cfpp = 12 };

    // Data elements. Component c has 16 elements from 1 + 16 c: the eleven
    // qualities, the cost, the recipe, the measured recipe, the delivered
    // volume and the average share; each quality series has thirteen.
    enum CompItem { CompCost = 11, CompRecipe, CompPv, CompVolume, CompSnitt, CompItems };
    enum Item {
        BLENDERFLOW = 145,
        ABIAS = 146,
        MAR = 159,
        MA = 172,
        COST_HEADER = 185,
        COMPSUM,
        BLEND_VOLUME,
        SBIAS = 188,
        MSR = 201,
        MS = 214,
        AS = 227,
        VOLUME = 240,
        M3COSTUSD,
        M3COST,
        M3PROFIT,
        VOLUME_PROS,
        BIAS_INIT,
        BLEND_INIT,
        BLEND_COMPLETED,
        BOMID,
        MPC_OK,
        HeaderCloudIndex,
        HeaderKV40Index,
        HeaderFlashIndex,
        ProductCloudIndex,
        ProductKV40Index,
        ProductFlashIndex,
        ProductCloud,
        ProductKV40,
        ProductFlash,
        FLYTIMP_SNITT,
        LUBADD_SNITT,
        CNIMP_SNITT,
        STADIS_SNITT,
        Count // 263
    };
    static constexpr int CompElement(int c, int k) { return 1 + CompItems * c + k; }
    // The limit of the stored product values with bias.
    static constexpr double ProductLimit = 5000.0;

    GoBlendModl();

    // The layout of the model and its element names.
    static const BlendLayout& Table();
    static std::vector<std::string> BuildNames();

protected:
    void SetDefaults() override;
    void FinishBlendValues() override;
    void Fractions(double sum) override;
    void HeaderQualities() override;
    void Derive(double* q) const override;
    void InitialiseExtra() override;
    void StartBlendExtra() override;
    void AverageExtra(double dV, double V, double newVolume) override;
    void BeforeStore(bool current) override;
    void FinalQualities() override;
};

using GoBlendProc = SiteProc<GoBlendModl>;
