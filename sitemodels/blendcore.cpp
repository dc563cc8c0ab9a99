/*
 * Runs one blend calculation as phases of a single object. Subr takes the phase bits: Initialise
 * fills the component table and zeroes the series, Restore decides whether this pass starts a
 * blend, Step mixes the components into header and product values, and Save keeps the measured
 * volumes and opens or completes the report. The phases share the data elements reached by D(),
 * the component table and the newBlend flags, so a flag set in Restore governs the Step and Save
 * that follow. Changes to the table arrive through SetCompChange or the two keywords and take
 * effect at the next Step.
 */
#include "blendcore.h"

#include "appl.h"
#include "baseappl.h"
#include "blendindex.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "parmio.h"
#include "updtline.h"
#include "xvr.h"

#include <algorithm>
#include <list>
#include <ostream>
#include <string>

namespace {

// "CompChange=" may be changed from every user level's change window, and
// so comes from remote displays over the link.
constexpr int CompChangeAccess = 0xff;

} // namespace

std::vector<int> BlendLayout::Reported() const
{
    std::vector<int> items;
    for (int c = 0; c < Comps; ++c)
        items.push_back(CompElement(c, props + 4));
    items.push_back(compsum);
    for (int q = 0; q < quals; ++q)
        items.push_back(ms + q);
    // A negative index marks an element that the model does not have, such as lastReported at -1,
    // and must not reach the lookups that use this list.
    for (int i : {m3costusd, m3cost, m3profit, lastReported})
        if (i >= 0)
            items.push_back(i);
    return items;
}

std::vector<std::string> BlendLayout::ElementNames(int count) const
{
    // Elements that the layout does not place keep an empty name here. count must exceed every
    // index written below, as nothing checks the range.
    std::vector<std::string> names(static_cast<size_t>(count));
    names[0] = "Nsecs";
    for (int c = 0; c < Comps; ++c) {
        const std::string comp = compNames[c];
        // Cols() includes the cost, which lies at offset props. With props at 10, a component has
        // 15 elements, and the cost of component 2 is element 1 + 15 * 2 + 10 = 41.
        for (int p = 0; p < Cols(); ++p)
            names[size_t(CompElement(c, p))] = comp + "_" + columns[p].name;
        names[size_t(CompElement(c, props + 1))] = comp;
        names[size_t(CompElement(c, props + 2))] = comp + "_PV";
        names[size_t(CompElement(c, props + 3))] = comp + "_VOLUME";
        names[size_t(CompElement(c, props + 4))] = comp + "_SNITT";
    }
    const struct {
        int base;
        const char* suffix;
    } series[] = {{abias, "_ABIAS"}, {mar, "_MAR"}, {ma, "_MA"}, {sbias, "_SBIAS"},
                  {msr, "_MSR"},     {ms, "_MS"},   {as, "_AS"}};
    for (const auto& s : series)
        for (int q = 0; q < quals; ++q)
            names[size_t(s.base + q)] = std::string(qualNames[q]) + s.suffix;
    return names;
}

const char* const* KeepElementNames(const std::vector<std::string>& names)
{
    // One table per model class, kept for the process: the models' name
    // tables point into it.
    static std::list<std::pair<std::vector<std::string>, std::vector<const char*>>> kept;
    // A list does not move its entries as it grows, so tables handed out earlier stay valid. The
    // pointers are taken from the stored copy, because the caller's vector may not outlive the
    // call.
    kept.emplace_back(names, std::vector<const char*>());
    auto& entry = kept.back();
    for (const std::string& name : entry.first)
        entry.second.push_back(name.c_str());
    entry.second.push_back("");
    return entry.second.data();
}

BlendCore::BlendCore(KindWord kind, const char* const* names, int count, const char* title,
                     const BlendLayout& layout)
    : SiteModl(kind, names, count, title), layout(layout), reported(layout.Reported())
{
    // The layout is held by reference and must outlive the model. The blocks get the address of
    // newBlendFlag, so Restore reaches them all by setting one member.
    for (int p = 0; p < layout.props; ++p) {
        header[p] = AddBlock<DELAYLAGMODEL>(layout.columns[p].block);
        header[p]->newBlend = &newBlendFlag;
    }
}

BlendCore::~BlendCore()
{
    if (reportFile)
        std::fclose(reportFile);
}

const char* BlendCore::TimeNow()
{
    // The empty text lets callers pass the result straight to a %s format when there is no current
    // system.
    return CurSystem ? CurSystem->TimeText(0) : "";
}

// ---------------------------------------------------------------------------
// The component table

double BlendCore::CurValue(int c, int col) const
{
    if (c < 0 || c >= Comps || col < 0 || col >= layout.Cols())
        return 0.0;
    return col == layout.props ? curCost[c] : curProps[c][col];
}

double BlendCore::InitValue(int c, int col) const
{
    if (c < 0 || c >= Comps || col < 0 || col >= layout.Cols())
        return 0.0;
    return col == layout.props ? initCost[c] : initProps[c][col];
}

double& BlendCore::Cell(int c, int col)
{
    // The cost is kept in an array of its own, picked by col == props. Nothing is checked here:
    // callers pass loop indices or ones that InTable has accepted.
    return col == layout.props ? curCost[c] : curProps[c][col];
}

QString BlendCore::CompTableInfoText()
{
    return QStringLiteral("Komponent spesifikasjoner. Initialiseres ved ny blanding, kan endres underveis.");
}

bool BlendCore::InTable(int c, int col, const char* what) const
{
    if (c >= 0 && c < Comps && col >= 0 && col < layout.Cols())
        return true;
    LogPrintf("%d: ** Model %s: %s component %d column %d refused: outside the table (components 0 to %d, "
              "columns 0 to %d) **\n",
              CurN(), RawName() ? RawName() : "", what, c, col, Comps - 1, layout.Cols() - 1);
    return false;
}

void BlendCore::SetCompChange(int c, int col, double value)
{
    if (!InTable(c, col, "SetCompChange"))
        return;
    // The local table changes first, so a remote display shows the new value at once. The initial
    // value is left alone.
    Cell(c, col) = value;
    Appl* root = SystemOf(this);
    if (root && root->IsRemoteDisplay())
        UpdtLine("CompChange=").Int(c).Word(" ").Int(col).Word(" ").Number(value).Send(this, MmbrFlag::ToMaster);
}

// ---------------------------------------------------------------------------
// Keywords

void BlendCore::ModelKeywords()
{
    // When the first call takes its keyword it sets CnfgMode to 0, and the second then returns at
    // once.
    ParmCompProps();
    ParmCompChange();
}

void BlendCore::ParmCompProps()
{
    if (!CnfgMode)
        return;
    const int cols = layout.Cols();
    // Two numbers per cell, the current and the initial value. With props at 10 that makes 9 * 11
    // * 2 = 198.
    const int values = Comps * cols * 2;
    const int r = ParmText(ParmUse::ListOnly, ParmAttr::Send, 0x0f, "CompProps=");
    switch (r) {
    case ParmPutPositional:
        // The order written here, component by component with current before initial, must stay
        // the order in which the reading case assigns the values.
        CnfgOut->precision(5);
        for (int c = 0; c < Comps; ++c)
            for (int col = 0; col < cols; ++col)
                *CnfgOut << ' ' << CnfgLimited(CurValue(c, col)) << ' ' << CnfgLimited(InitValue(c, col));
        break;
    case ParmGetPositional:
    case ParmGetKeyword: {
        // All or nothing: a table cut short leaves the one in use.
        double v[Comps * (MaxProps + 1) * 2];
        // The buffer is sized by MaxProps, so a layout may not have more properties than that.
        // Counting the numbers read tells a short table from a full one before any cell is
        // touched.
        int got = 0;
        while (got < values && CnfgReadNumber(v[got]))
            ++got;
        if (got < values || (r == ParmGetKeyword && CnfgReadCheck()))
            break;
        const double* next = v;
        for (int c = 0; c < Comps; ++c)
            for (int col = 0; col < cols; ++col) {
                // next advances twice per cell, first for the current value and then for the
                // initial one.
                Cell(c, col) = *next++;
                (col == layout.props ? initCost[c] : initProps[c][col]) = *next++;
            }
        if (r == ParmGetKeyword)
            CnfgMode = 0;
        break;
    }
    case ParmDropPositional:
        // Skips as many words as the writing case puts out, so that whatever follows in the
        // positional text is read from its right place.
        for (int i = 0; i < values; ++i)
            ParmSkipWord();
        break;
    case ParmSkipKeyword:
        ParmSkipNumbers(values); // not read from configuration text
        break;
    default:
        break;
    }
}

void BlendCore::ParmCompChange()
{
    if (!CnfgMode)
        return;
    const int r = ParmText(ParmUse::ListOnly, 0, CompChangeAccess, "CompChange=");
    if (r == ParmSkipKeyword) {
        ParmSkipNumbers(3); // not a configuration keyword
        return;
    }
    if (r != ParmGetKeyword)
        return;
    int c = 0;
    int col = 0;
    double v = 0.0;
    // Reading stops at the first number that fails. CnfgReadCheck stands first in the test below
    // so that it runs in that case too.
    const bool got = CnfgReadNumber(c) && CnfgReadNumber(col) && CnfgReadNumber(v);
    if (CnfgReadCheck() || !got)
        return; // refused: the update reports the unreadable value
    // The indices come from a change window, on a master over the link from
    // a remote display: only cells of the table are changed.
    if (!InTable(c, col, "CompChange=")) {
        // The numbers themselves were readable, so the refusal has to be marked here.
        CnfgMode = Cnfg::Unreadable;
        return;
    }
    // Written directly and not through SetCompChange, which could send the change out again. Only
    // the current value changes, so the table still shows what the blend started with.
    Cell(c, col) = v;
    CnfgMode = 0;
}

// ---------------------------------------------------------------------------
// Phases

int BlendCore::Calc(int flags)
{
    const bool checkLinks = (flags & CalcFlag::Init) && !IsProcess() && State;
    // Until the links are bound and checked, the model variant does not run.
    if (checkLinks)
        Refused = true;
    // Refused is already true here, so a Restore, Step or Save reaching Subr during this call
    // skips the model's own work. Initialise runs regardless.
    const int result = SiteModl::Calc(flags);
    if (checkLinks) {
        std::string missing;
        int count = 0;
        // The scan goes on past the first unbound element, so one message names them all.
        for (int i : reported) {
            if (!LinkedXvr(i)) {
                missing += std::string(missing.empty() ? "" : ", ") + Names[i];
                ++count;
            }
        }
        Refused = count > 0;
        if (Refused) {
            const std::string text = std::string("** Model ") + Name() + ": no linked variable for " +
                                     std::to_string(count) + " element(s) (" + missing + "), the model does not run **";
            LogLine("%s", text.c_str());
            PostMsg(1, this, text.c_str());
        }
    }
    return result;
}

void BlendCore::Subr(int phase)
{
    // Refused holds back only the model variant; the process twin runs without its variables
    // bound. RestoreState and SaveState are called even for a refused model.
    const bool runs = IsProcess() || !Refused;
    if (phase & SubrPhase::Init)
        Initialise();
    if (phase & SubrPhase::Restore) {
        RestoreState();
        if (runs)
            Restore();
    }
    if ((phase & SubrPhase::Step) && runs)
        Step();
    if (phase & SubrPhase::Save) {
        SaveState();
        if (runs)
            Save();
    }
}

void BlendCore::Initialise()
{
    const BlendLayout& L = layout;
    // A report still open from an earlier run is closed as not completed before the state behind
    // it is reset.
    CloseReport(false);
    // Must come before the loop, which copies the inputs into the current and initial tables.
    SetDefaults();
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < L.props; ++p)
            initProps[c][p] = curProps[c][p] = Comp(c, p);
        initCost[c] = curCost[c] = Comp(c, L.props);
        Comp(c, L.props + 3) = Comp(c, L.props + 4) = 0.0; // volume, average share
        pvVolume[c] = pvVolumeSaved[c] = pvShare[c] = 0.0;
    }
    // Needs curProps filled by the loop above.
    FinishBlendValues();
    for (int base : {L.abias, L.mar, L.ma, L.sbias, L.msr, L.ms})
        for (int q = 0; q < L.quals; ++q)
            D(base + q) = 0.0;
    D(L.blenderflow) = 0.0;

    double sum = 0.0;
    double cost = 0.0;
    // Recipe shares are percentages, hence the 0.01: a share of 25 at a cost of 400 adds 100 to
    // the header cost.
    for (int c = 0; c < Comps; ++c) {
        sum += Comp(c, L.props + 1);
        cost += Comp(c, L.props) * Comp(c, L.props + 1) * 0.01;
    }
    D(L.compsum) = sum;
    D(L.costHeader) = cost;

    D(L.volume) = 0.0;
    // Planned and actual cost start equal, so the profit below is 0 and the relative cost 100 for
    // any nonzero cost.
    D(L.m3costusd) = plannedCost = D(L.costHeader);
    recipeSum = 100.0;
    D(L.m3cost) = SafeDiv(D(L.m3costusd), plannedCost, "RecipeCost") * 100.0;
    D(L.m3profit) = plannedCost - D(L.m3costusd);
    D(L.blendVolume) = 10000.0;
    D(L.volumePros) = 0.0;
    newBlend = 0;
    InitialiseExtra();

    for (int p = 0; p < L.props; ++p) {
        // The blocks read and write these cells through the pointers, so Step only has to fill
        // headerIn, call Calc and read headerOut.
        header[p]->input = &headerIn[p];
        header[p]->output = &headerOut[p];
        header[p]->Calc(SubrPhase::Init);
    }
    // This method computes no header inputs, so the first Step initialises the blocks once more,
    // from real mixed values.
    firstStep = 1;
}

void BlendCore::Restore()
{
    // Goes back to the volumes of the last Save, so that what steps added after it is not counted
    // twice.
    for (int c = 0; c < Comps; ++c)
        pvVolume[c] = pvVolumeSaved[c];
    const int N = CurN();
    // A start needs the flag and a window that ends at the current step. The branch for step 0
    // sets only newBlendFlag: the header blocks start afresh, but no blend is started and no
    // report opened.
    if (D(layout.blendInit) == 1.0 && CalcWinEnd == N) {
        newBlend = 1;
        newBlendFlag = 1;
        LogPrintf("%d Initializing new blend at time %s\n", N, TimeNow());
    } else if (N == 0 && CalcWinEnd == 0) {
        // The first pass: the header starts from steady state.
        newBlendFlag = 1;
    } else {
        newBlend = 0;
        newBlendFlag = 0;
    }
    if (D(layout.biasInit) == 1.0 && CalcWinEnd == N) {
        biasInit = 1;
        LogPrintf("%d Initial Bias update at %s\n", N, TimeNow());
    } else {
        biasInit = 0;
    }
    // The blocks see newBlendFlag through their pointer, so it has to be settled before this call.
    for (int p = 0; p < layout.props; ++p)
        header[p]->Calc(SubrPhase::Restore);
}

void BlendCore::StartBlend()
{
    const BlendLayout& L = layout;
    // The sum is formed again from the recipe in force, replacing the 100 assumed at
    // initialisation.
    recipeSum = 0.0;
    for (int c = 0; c < Comps; ++c) {
        for (int p = 0; p < L.props; ++p)
            initProps[c][p] = curProps[c][p] = Comp(c, p);
        initCost[c] = curCost[c] = Comp(c, L.props);
        startRecipe[c] = Comp(c, L.props + 1);
        recipeSum += startRecipe[c];
    }
    LogPrintf("CompRecipeSum = %g\n", recipeSum);
    for (int c = 0; c < Comps; ++c) {
        // The saved volumes are cleared too; otherwise a Restore before the next Save would bring
        // back those of the previous blend.
        Comp(c, L.props + 3) = Comp(c, L.props + 4) = 0.0;
        pvVolume[c] = pvVolumeSaved[c] = 0.0;
    }
    for (int q = 0; q < L.quals; ++q)
        D(L.msr + q) = D(L.ms + q) = 0.0;
    D(L.volume) = 0.0;
    double cost = 0.0;
    for (int c = 0; c < Comps; ++c)
        cost += startRecipe[c] * curCost[c] * 0.01;
    D(L.m3costusd) = cost;
    // Scales the cost to a full recipe. Shares of 60 and 30 at costs 500 and 400 give cost 420 and
    // sum 90, so plannedCost is about 466.7, the relative cost 90 and the profit about 46.7.
    plannedCost = SafeDiv(cost, recipeSum, "CompRecipeSum") * 100.0;
    D(L.m3cost) = SafeDiv(D(L.m3costusd), plannedCost, "RecipeCost") * 100.0;
    D(L.m3profit) = plannedCost - D(L.m3costusd);
    D(L.volumePros) = 0.0;
    StartBlendExtra();
}

void BlendCore::AverageInto(int product, int headerSeries, double dV, double V, double newVolume)
{
    // Averages one header series into one product series. With 100 delivered at 0.2 into 900 at
    // 0.1, the new value is (20 + 90) / 1000 = 0.11. The caller makes sure that newVolume is above
    // 1.
    const int dens = layout.dens;
    const int sulphur = layout.sulphur;
    // Sulphur averages by mass: weight percent times density, and back.
    D(headerSeries + sulphur) *= D(headerSeries + dens);
    // Equal volumes with sulphur 0.10 at density 800 and 0.20 at density 700 give (80 + 140) / 2 =
    // 110, and 110 / 750 is about 0.147, where plain volume averaging would give 0.15.
    D(product + sulphur) *= D(product + dens);
    for (int q = 0; q < Carried(); ++q)
        D(product + q) = SafeDiv(dV * D(headerSeries + q) + V * D(product + q), newVolume, "newvolume");
    if (layout.derivedFromMix)
        Derive(&D(product));
    // The header series was scaled in place and must be turned back, as it is used again after
    // this call. The product is divided by its new, averaged density.
    D(headerSeries + sulphur) = SafeDiv(D(headerSeries + sulphur), D(headerSeries + dens), "pm->Header.model[PDENS]");
    D(product + sulphur) = SafeDiv(D(product + sulphur), D(product + dens), "pm->Product.model[PDENS]");
}

void BlendCore::Step()
{
    const BlendLayout& L = layout;
    const int N = CurN();
    // Product bias, service factor and stored results belong only to a window that ends at the
    // current step. Other windows just advance the averages.
    const bool current = CalcWinEnd == N;

    // A blend start captures the live component data.
    if (newBlend == 1)
        StartBlend();
    // Formed anew in every step, because an operator may have changed curProps since the last one.
    FinishBlendValues();

    // Recipe and measured fractions, the header's cost.
    double sum = 0.0;
    pvSum = 0.0;
    for (int c = 0; c < Comps; ++c) {
        sum += Comp(c, L.props + 1);
        pvSum += Comp(c, L.props + 2);
    }
    D(L.compsum) = sum;
    // Both sums must be complete first, as the recipe fractions come from sum and the measured
    // ones from pvSum.
    Fractions(sum);
    // A fraction is a part of 1, not a percentage, so no 0.01 is needed here. The cost comes from
    // the table in use, which includes operator changes.
    double cost = 0.0;
    for (int c = 0; c < Comps; ++c)
        cost += fraction[c] * curCost[c];
    D(L.costHeader) = cost;

    // The header through its dynamics, with its bias.
    for (int p = 0; p < L.props; ++p) {
        double v = 0.0;
        for (int c = 0; c < Comps; ++c)
            v += blendVal[c][p] * fraction[c];
        headerIn[p] = v;
    }
    for (int p = 0; p < L.props; ++p)
        header[p]->Calc(firstStep == 1 ? SubrPhase::Init : SubrPhase::Step);
    firstStep = 0;
    HeaderQualities();
    // Where derived qualities are formed from the mix, Carried() stops at the properties, and
    // Derive then fills in the rest from the biased values.
    for (int q = 0; q < Carried(); ++q)
        D(L.ma + q) = D(L.mar + q) + D(L.abias + q);
    if (L.derivedFromMix)
        Derive(&D(L.ma));

    // The volume delivered in the step.
    const double dV = D(L.blenderflow) > 1.0 ? D(0) / 3600.0 * D(L.blenderflow) : 0.0;
    // The step length is in seconds and the flow per hour: 60 s at 900 gives a dV of 15. A flow of
    // 1.0 or less counts as standstill and adds nothing.
    const double V = D(L.volume);
    const double newVolume = V + dV;
    for (int c = 0; c < Comps; ++c) {
        double& volume = Comp(c, L.props + 3);
        volume += dV * fraction[c];
        pvVolume[c] += dV * pvFraction[c];
        if (newVolume > 1.0) {
            // A component volume of 250 in a total of 1000 gives a share of 25. Below the first m3
            // the momentary fractions stand in, since a ratio of tiny volumes would say little.
            Comp(c, L.props + 4) = SafeDiv(volume, newVolume, "newvolume") * 100.0;
            pvShare[c] = SafeDiv(pvVolume[c], newVolume, "newvolume") * 100.0;
        } else {
            Comp(c, L.props + 4) = fraction[c] * 100.0;
            pvShare[c] = pvFraction[c] * 100.0;
        }
    }

    // The product, volume-weighted over the blend. Up to the first m3 it
    // is the header; the volume counts from the first step on.
    if (newVolume > 1.0) {
        // The old average is weighted by V, the volume before this step, and the header by dV.
        D(L.m3costusd) = SafeDiv(dV * D(L.costHeader) + V * D(L.m3costusd), newVolume, "newvolume");
        AverageInto(L.msr, L.mar, dV, V, newVolume);
        AverageExtra(dV, V, newVolume);
        AverageInto(L.ms, L.ma, dV, V, newVolume);
    } else {
        D(L.m3costusd) = D(L.costHeader);
        // Runs over all qualities, derived ones included, as this branch makes no call to Derive.
        for (int q = 0; q < L.quals; ++q) {
            D(L.msr + q) = D(L.mar + q);
            D(L.ms + q) = D(L.ma + q);
        }
    }
    D(L.m3cost) = SafeDiv(D(L.m3costusd), plannedCost, "RecipeCost") * 100.0;
    D(L.m3profit) = plannedCost - D(L.m3costusd);
    D(L.volume) = newVolume;

    // The product bias and the service factor, at the current step.
    if (current) {
        // The bias is added after the averaging, and derived qualities are then formed again so
        // that they agree with the biased properties.
        for (int q = 0; q < Carried(); ++q)
            D(L.ms + q) += D(L.sbias + q);
        if (L.derivedFromMix)
            Derive(&D(L.ms));
        UpdateServiceFactor();
    }

    if (biasInit == 1) {
        LogPrintf("\n%d: Time %s Bias oppdatering n\xe5\n", N, TimeNow());
        WriteBiasSection();
    }

    D(L.volumePros) =
        D(L.blendVolume) > 0.0 ? SafeDiv(D(L.volume), D(L.blendVolume), "pm->Product.blendsize") * 100.0 : 0.0;
    // Comes before the storing, so that the model can still adjust the values that go out.
    BeforeStore(current);
    if (current)
        StoreReported();
}

void BlendCore::UpdateServiceFactor()
{
    auto* appl = dynamic_cast<BaseAppl*>(CurAppl);
    if (!appl || !appl->IsKind(ApplKind::Mpc))
        return;
    // The step that starts a blend only resets the counters and is not counted itself.
    if (newBlend == 1) {
        okCount = 0.0;
        activeCount = 0.0;
    } else {
        if (D(layout.mpcOk) >= 0.5)
            okCount += 1.0;
        if (appl->GetStatus() >= 2.5)
            activeCount += 1.0;
    }
    // 40 active steps against 50 with the element at mpcOk set give 80. With at most one such step
    // there is no division, and a single active step gives 100.
    serviceFactor = okCount > 1.0 ? activeCount * 100.0 / okCount : activeCount * 100.0;
    // Steps in ACTIVE without MPC_OK count too: never more than all of them.
    serviceFactor = std::min(serviceFactor, 100.0);
}

bool BlendCore::LimitAt(int i, bool high, double& value) const
{
    value = 0.0;
    Xvr* v = LinkedXvr(i);
    if (!v)
        return false;
    // The limit may have no history, and this is tested before it is indexed. A sample whose
    // status is not 1 still hands its value out, but the result is false.
    bffr& limit = high ? v->High : v->Low;
    if (!limit.HasData())
        return false;
    const smpl s = limit(CurN());
    value = s.value;
    return s.status == 1;
}

void BlendCore::StoreReported()
{
    for (int i : reported) {
        // Unbound elements are passed over, which lets the process twin run through here as well.
        if (Xvr* v = LinkedXvr(i)) {
            smpl s;
            s.Set(D(i), 1);
            v->StoreMeas(s);
        }
    }
}

void BlendCore::CaptureStart()
{
    // Called from Save, so the values are those left by the Step of the starting pass. A limit not
    // in force is still recorded, since the result of LimitAt is not used.
    for (int q = 0; q < layout.quals; ++q) {
        specModel[q] = D(layout.msr + q);
        LimitAt(layout.ms + q, true, specHigh[q]);
        LimitAt(layout.ms + q, false, specLow[q]);
    }
}

void BlendCore::CaptureEnd()
{
    const BlendLayout& L = layout;
    for (int q = 0; q < L.quals; ++q) {
        endQuality[q] = D(L.ms + q);
        LimitAt(L.ms + q, true, endHigh[q]);
        LimitAt(L.ms + q, false, endLow[q]);
    }
    // Takes the averages without header or product bias, whereas endQuality above holds the biased
    // ones.
    for (int q = 0; q < Carried(); ++q)
        endModel[q] = D(L.msr + q);
    if (L.derivedFromMix)
        Derive(endModel);
    // Works out the blend from the measured shares, in percent, instead of the recipe. The sums
    // are in blending values, so FinalQualities has to turn them back before Derive can use them.
    for (int p = 0; p < L.props; ++p) {
        double v = 0.0;
        for (int c = 0; c < Comps; ++c)
            v += pvShare[c] * blendVal[c][p] * 0.01;
        finalModPv[p] = v;
    }
    FinalQualities();
    Derive(finalModPv);
}

void BlendCore::Save()
{
    // The counterpart of the copy in Restore.
    for (int c = 0; c < Comps; ++c)
        pvVolumeSaved[c] = pvVolume[c];
    for (int p = 0; p < layout.props; ++p)
        header[p]->Calc(SubrPhase::Save);
    // The pass that started the blend opens its report, with what that
    // pass captured.
    if (newBlend == 1) {
        CaptureStart();
        OpenReport();
    }
    // Tested after the start, so a pass with both flags set opens the report first and then
    // completes it.
    if (D(layout.blendCompleted) == 1.0) {
        if (!completed) {
            CaptureEnd();
            CompleteReport();
            completed = true;
        }
    } else {
        completed = false;
    }
}
