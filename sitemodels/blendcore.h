// What the two blend models share: the gasoline blend (blndmodl.h) and the
// gas-oil blend (goblendmodl.h) run the same blend cycle on different
// components, qualities and blending rules.
//
// Nine components are mixed by a recipe into a blend header that runs into
// a product tank. The header values pass a delay-lag block per property;
// the product values are averaged over the delivered volume (sulphur by
// mass), with header and product biases. A blend starts in the history
// pass whose restore finds "BLEND_INIT" at 1.0 (a flag held for several
// passes restarts the blend each pass, each restart logged) and completes
// in the save of a pass with "BLEND_COMPLETED" at 1.0 (a flag held for
// several passes completes once). Each blend is documented in a report and
// two data files under "REPORTS/" (blendreport.cpp, blendfiles.h).
//
// A model describes itself by a BlendLayout: its components, columns and
// qualities, where its data elements lie and the names of its files. The
// component table (properties and cost in use, and as captured at blend
// start) is offered to the recipe views and change dialogs; an operator's
// change reaches the model through SetCompChange.
//
// The model variant reads the limits of, and stores results into, the
// variables bound to the layout's reported elements; it refuses to run
// (logged and posted at initialisation) while any of them is unbound. The
// process twin gets no restore or save: it starts and completes no blend
// and writes no reports, and skips what it cannot read or store.
#pragma once

#include "sitemodl.h"

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

// A column of the component table: name, allowed change of one edit, and
// the header block of a property (none for the cost).
struct BlendColumn {
    const char* name;
    double changeLimit;
    const char* block;
};

struct BlendLayout {
    static constexpr int Comps = 9;

    const char* const* compNames; // Comps names
    const BlendColumn* columns;   // props properties, then the cost
    int props;
    const char* const* qualNames; // props properties, then the derived ones
    int quals;
    // True when the derived qualities are always formed from the mixed
    // properties (gasoline: OI, VLI); false when they are carried as series
    // of their own once the header has them (gas-oil: CN, CFPP take their
    // own biases and are averaged like the properties).
    bool derivedFromMix;
    // The columns of density and of sulphur (which averages by mass).
    int dens, sulphur;

    // Element indices. Component c has props + 5 elements from 1 +
    // (props + 5) c: the properties, the cost, the recipe share, the
    // measured share, the volume delivered and the average share.
    int blenderflow, abias, mar, ma, costHeader, compsum, blendVolume, sbias, msr, ms, as, volume, m3costusd,
        m3cost, m3profit, volumePros, biasInit, blendInit, blendCompleted, bomid, mpcOk;
    // An element stored through its bound variable after the others
    // (gasoline: OCTANE_GIVEAWAY), or -1.
    int lastReported;
    // Elements whose values close every row of the blend data file, before
    // the service factor (none for gasoline).
    const int* dataExtras;
    int dataExtraCount;

    const char* reportPrefix; // "BlendReport_" and the blend identity
    const char* blendData;    // "BlendData.txt"
    const char* compData;     // "CompData.txt"

    int Cols() const { return props + 1; }
    int CompItems() const { return props + 5; }
    int CompElement(int c, int k) const { return 1 + CompItems() * c + k; }
    // The columns' names and limits; outside the table an empty name and 0.
    const char* CompName(int c) const { return c >= 0 && c < Comps ? compNames[c] : ""; }
    const char* ColName(int col) const { return col >= 0 && col < Cols() ? columns[col].name : ""; }
    double ColChangeLimit(int col) const { return col >= 0 && col < Cols() ? columns[col].changeLimit : 0.0; }
    int ColDecimals(int col) const { return col >= 0 && col < Cols() ? 1 : 0; }
    const char* QualName(int q) const { return q >= 0 && q < quals ? qualNames[q] : ""; }
    // The elements the model variant reads or stores through their bound
    // variables: the nine "_SNITT", "COMPSUM", the "_MS" qualities,
    // "M3COSTUSD", "M3COST", "M3PROFIT" and lastReported.
    std::vector<int> Reported() const;
    // count element names with those the layout places: "Nsecs", each
    // component's elements ("BUT_DENS", ..., "BUT_COST", "BUT", "BUT_PV",
    // "BUT_VOLUME", "BUT_SNITT") and the quality series ("DENS_ABIAS",
    // ..., "_MAR", "_MA", "_SBIAS", "_MSR", "_MS", "_AS"); the model names
    // the rest.
    std::vector<std::string> ElementNames(int count) const;
};

// Keeps the names a model builds for its name table, followed by the empty
// name that ends it, for the life of the process.
const char* const* KeepElementNames(const std::vector<std::string>& names);

class BlendCore : public SiteModl {
public:
    static constexpr int Comps = BlendLayout::Comps;
    static constexpr int MaxProps = 14;
    static constexpr int MaxQuals = 16;

    ~BlendCore() override;

    // The base's phases; after an initialisation the model variant checks
    // that every reported element is bound to a variable.
    int Calc(int flags) override;

    const BlendLayout& Layout() const { return layout; }

    // ---- The component table, for the recipe views and change dialogs.
    // Indices outside the table give a value of 0.
    double CurValue(int c, int col) const;
    double InitValue(int c, int col) const;
    // Stores value as CurValue gives it back; on a remote display also
    // sends "CompChange= c col value" to the master as a member update
    // (not applied here again). Indices outside the table are logged and
    // change nothing.
    void SetCompChange(int c, int col, double value);
    // The help text over the recipe view. (ParamSet::InfoText stays empty.)
    static QString CompTableInfoText();

    // ---- Members (sized for the larger model; the layout says how much
    // of each is used).
    double headerIn[MaxProps] = {};
    double headerOut[MaxProps] = {};
    double initProps[Comps][MaxProps] = {};
    double curProps[Comps][MaxProps] = {};
    double blendVal[Comps][MaxProps] = {};
    double fraction[Comps] = {};
    double initCost[Comps] = {};
    double curCost[Comps] = {};
    double specModel[MaxQuals] = {}, specHigh[MaxQuals] = {}, specLow[MaxQuals] = {};
    double endQuality[MaxQuals] = {}, endModel[MaxQuals] = {};
    double finalModPv[MaxQuals] = {};
    double endHigh[MaxQuals] = {}, endLow[MaxQuals] = {};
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
    DELAYLAGMODEL* header[MaxProps] = {};

protected:
    BlendCore(KindWord kind, const char* const* names, int count, const char* title, const BlendLayout& layout);

    // "CompProps=" (the whole component table, over the peer link only)
    // and "CompChange=" (one change, by member update only).
    void ModelKeywords() override;
    void Subr(int phase) override;

    // ---- The model's own rules.
    // Writes the default component data, costs and recipe into the inputs.
    virtual void SetDefaults() = 0;
    // blendVal from curProps.
    virtual void FinishBlendValues() = 0;
    // The recipe fractions of the step from the recipe sum (and the
    // measured ones from pvSum).
    virtual void Fractions(double sum) = 0;
    // The header values from headerOut into the "_MAR" series (back from
    // blending values to qualities, derived qualities included).
    virtual void HeaderQualities() = 0;
    // The derived qualities of a series from its properties.
    virtual void Derive(double* q) const = 0;
    // Extra initialisation, blend start, product averaging, and the work
    // between the bias and the stored results (giveaway, clamps).
    virtual void InitialiseExtra() {}
    virtual void StartBlendExtra() {}
    virtual void AverageExtra(double /*dV*/, double /*V*/, double /*newVolume*/) {}
    virtual void BeforeStore(bool /*current*/) {}
    // finalModPv of the properties back from blending values to
    // qualities (before the derived ones are formed).
    virtual void FinalQualities() = 0;

    // Element access by the layout.
    int CompElement(int c, int k) const { return layout.CompElement(c, k); }
    double& Comp(int c, int k) { return D(CompElement(c, k)); }
    // The series a quality rule runs over: the properties, or all
    // qualities when the derived ones are carried.
    int Carried() const { return layout.derivedFromMix ? layout.props : layout.quals; }
    // Limit history value at N of the variable bound to element i (0 and
    // not in force when unbound or without limits).
    bool LimitAt(int i, bool high, double& value) const;
    static const char* TimeNow();

private:
    void Initialise();
    void Restore();
    void Step();
    void Save();

    void StartBlend();
    void AverageInto(int productSeries, int headerSeries, double dV, double V, double newVolume);
    void StoreReported();
    void UpdateServiceFactor();
    void CaptureStart();
    void CaptureEnd();

    void ParmCompProps();
    void ParmCompChange();
    // Whether (c, col) lies in the table; logs the refusal of what otherwise.
    bool InTable(int c, int col, const char* what) const;
    double& Cell(int c, int col);

    // ---- Reports (blendreport.cpp).
    void OpenReport();
    void WriteBiasSection();
    void CompleteReport();
    void CloseReport(bool completed);
    void AppendDataFiles();

    const BlendLayout& layout;
    const std::vector<int> reported; // the layout's reported elements
    std::FILE* reportFile = nullptr; // the open blend report, none outside a blend
    std::string reportName;          // its file name, for the log
};

// The base of a blend model class M, which gives Table() (its layout),
// BuildNames() (its element names) and ModlKeyword: the component table's
// accessors for the views and dialogs, by class.
template <class M>
class BlendModlOf : public BlendCore {
public:
    // Indices outside the table give an empty name, 0 decimals and a limit
    // of 0.
    static int CompCount() { return Comps; }
    static int ColCount() { return M::Table().Cols(); }
    static const char* CompName(int c) { return M::Table().CompName(c); }
    static const char* ColName(int col) { return M::Table().ColName(col); }
    static int ColDecimals(int col) { return M::Table().ColDecimals(col); }
    static double ColChangeLimit(int col) { return M::Table().ColChangeLimit(col); }
    static std::vector<int> Reported() { return M::Table().Reported(); }
    // The data element names in index order (Count names and an empty one).
    static const char* const* ElementNames()
    {
        static const char* const* names = KeepElementNames(M::BuildNames());
        return names;
    }

protected:
    BlendModlOf(KindWord kind, int count, const char* title)
        : BlendCore(kind, ElementNames(), count, title, M::Table())
    {
    }
    node* Header(node* obj) override { return SiteClass<M>::ModlHeader(obj); }
};
