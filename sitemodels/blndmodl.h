// The gasoline blend model: nine components mixed by a recipe into a blend
// header that runs into a product tank.
//
// From the recipe and the component properties it predicts fourteen
// qualities of the header (through a delay-lag block per property) and of
// the tank contents (volume-weighted over the blend), with OI = (RON +
// MON) / 2 and VLI = 10 RVP + 7 EVAP70 derived; it takes header and
// product biases, keeps the blend's volume, cost and recipe bookkeeping,
// the octane giveaway and the MPC service factor, and documents each blend
// in a report and two data files under "REPORTS/" (blndreport.cpp).
//
// A blend starts in the history pass whose restore finds "BLEND_INIT" at
// 1.0 as the pass before left it (the plant pulses the flag; a flag held
// for several passes restarts the blend each pass, each restart logged),
// and completes in the save of a pass with "BLEND_COMPLETED" at 1.0 (a
// flag held for several passes completes once). The component table
// (properties and costs in use, and as captured at blend start) is
// offered to the recipe views and change dialogs; an operator's change
// reaches the model through SetCompChange.
//
// The model variant reads the limits of, and stores results into, the
// variables bound to the elements listed in BlndModl::Reported; it refuses
// to run (logged and posted at initialisation) while any of them is
// unbound. The process twin (BlndProc) gets no restore or save: it starts
// and completes no blend and writes no reports, and skips what it cannot
// read or store.
#pragma once

#include "sitemodl.h"

#include <QString>

#include <cstdio>

class BlndModl : public SiteModlOf<BlndModl> {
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
    ~BlndModl() override;

    // The base's phases; after an initialisation the model variant checks
    // that every element of Reported is bound to a variable.
    int Calc(int flags) override;

    // ---- The component table, for the recipe views and change dialogs.
    // Indices outside 0..8 (components) and 0..14 (columns) give an empty
    // name, 0 decimals, a limit of 0 and a value of 0.
    static int CompCount() { return Comps; }
    static int ColCount() { return Cols; }
    static const char* CompName(int c);
    static const char* ColName(int col);
    static int ColDecimals(int col);
    static double ColChangeLimit(int col);
    double CurValue(int c, int col) const;
    double InitValue(int c, int col) const;
    // Stores value as CurValue gives it back; on a remote display also
    // sends "CompChange= c col value" to the master as a member update
    // (not applied here again). Indices outside the table are logged and
    // change nothing.
    void SetCompChange(int c, int col, double value);
    // The help text over the recipe view. (ParamSet::InfoText stays empty.)
    static QString CompTableInfoText();

    // The data element names in index order (Count names and an empty one).
    static const char* const* ElementNames();
    // The elements the model variant reads or stores through their bound
    // variables: the nine _SNITT, COMPSUM, the sixteen _MS, M3COSTUSD,
    // M3COST, M3PROFIT, OCTANE_GIVEAWAY.
    static constexpr int ReportedCount = 30;
    static const int Reported[ReportedCount];

    // ---- Members (the tables of the component table first).
    double headerIn[Props] = {};
    double headerOut[Props] = {};
    double initProps[Comps][Props] = {};
    double curProps[Comps][Props] = {};
    double blendVal[Comps][Props] = {};
    double fraction[Comps] = {};
    double initCost[Comps] = {};
    double curCost[Comps] = {};
    double specModel[Quals] = {}, specHigh[Quals] = {}, specLow[Quals] = {};
    double endQuality[Quals] = {}, endModel[Quals] = {};
    double finalModPv[Quals] = {};
    double endHigh[Quals] = {}, endLow[Quals] = {};
    double startRecipe[Comps] = {};
    double recipeSum = 0.0;
    double plannedCost = 0.0;
    double pvSum = 0.0;
    double pvFraction[Comps] = {};
    double pvShare[Comps] = {};
    double pvVolume[Comps] = {};
    double pvVolumeSaved[Comps] = {};
    int newBlend = 0; // 1 in the pass that starts a blend
    int biasInit = 0; // 1 in the pass that reports a bias update
    double okCount = 0.0, activeCount = 0.0, serviceFactor = 0.0;
    int firstStep = 0;
    // This model's new-blend flag, read by its header blocks: 1 turns their
    // step calls into re-initialisations. One per model, so that one
    // model's blend start leaves every other model's header alone.
    int newBlendFlag = 0;
    // Set by the completion that was handled, cleared once the completion
    // flag drops: a flag held for several passes completes once.
    bool completed = false;
    // Set while a bound element is missing: the model variant does not run.
    bool Refused = false;
    DELAYLAGMODEL* header[Props] = {};

protected:
    // "CompProps=" (the whole component table, over the peer link only)
    // and "CompChange=" (one change, by member update only).
    void ModelKeywords() override;
    void Subr(int phase) override;

private:
    void Initialise();
    void Restore();
    void Step();
    void Save();

    void SetDefaults();
    void StartBlend();
    void FinishBlendValues();
    void MixOi(int series);
    void AverageInto(int productSeries, int headerSeries, double dV, double V, double newVolume);
    void StoreReported();
    double Giveaway();
    void UpdateServiceFactor();
    void CaptureStart();
    void CaptureEnd();
    // Limit history value at N of the variable bound to element i (0 and
    // not in force when unbound or without limits).
    bool LimitAt(int i, bool high, double& value) const;

    void ParmCompProps();
    void ParmCompChange();
    // Whether (c, col) lies in the table; logs the refusal of what otherwise.
    bool InTable(int c, int col, const char* what) const;
    double& Cell(int c, int col);

    // ---- Reports (blndreport.cpp).
    void OpenReport();
    void WriteBiasSection();
    void CompleteReport();
    void CloseReport(bool completed);
    void AppendDataFiles();

    std::FILE* reportFile = nullptr; // the open blend report, none outside a blend
    std::string reportName;          // its file name, for the log
};

using BlndProc = SiteProc<BlndModl>;
