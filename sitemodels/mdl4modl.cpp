#include "mdl4modl.h"

#include "parm.h"

#include <array>

namespace {

// The names of the "model4" routine, then "Profit".
const char* const* Mdl4Names()
{
    static const auto table = [] {
        std::array<const char*, Mdl4Modl::Count + 1> t{};
        for (int i = 0; i < SubrModel4Size; ++i)
            t[size_t(i)] = SubrModel4Names[i];
        t[Mdl4Modl::Profit] = "Profit";
        t[Mdl4Modl::Count] = "";
        return t;
    }();
    return table.data();
}

static_assert(Mdl4Modl::Profit == SubrModel4Size, "the profit rate follows the routine's elements");

} // namespace

Mdl4Modl::Mdl4Modl() : SiteModlOf(0x500211, Mdl4Names(), Count, "") {}

void Mdl4Modl::ModelKeywords()
{
    // Written with precision 5, kept in saved state and relayed to the
    // remote displays, changed by Manager and Root.
    ParmFloat(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0xcf, "Produkt Pris=", &ProductPrice);
    ParmFloat(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0xcf, "Energi  Pris=", &EnergyPrice);
}

void Mdl4Modl::ComputeProfit()
{
    D(Profit) = 0.001 * (double(ProductPrice) * D(qout2) * D(T2) - double(EnergyPrice) * (D(Heat1) + D(Heat2)));
}

void Mdl4Modl::Subr(int phase)
{
    if (phase & SubrPhase::Init) {
        // The initial values of the demonstration routine (levels 4, L 50,
        // flows 10, T1 90, T2 120, heat 50 and 30, feed at 40); the step
        // does not run.
        SubrModel4(&State, &Saved, SubrPhase::Init);
        ComputeProfit();
    }
    if (phase & SubrPhase::Restore)
        RestoreState();
    if (phase & SubrPhase::Step) {
        // The tanks step as the routine steps them (a tank without area or
        // density holds its level rather than becoming infinite).
        SubrModel4(&State, &Saved, SubrPhase::Step);
        ComputeProfit();
    }
    if (phase & SubrPhase::PreUpdt) {
        PreT[0] = D(T1);
        PreT[1] = D(T2);
        LogLine("PREUPDT save locally, T1 = %g T2 = %g", PreT[0], PreT[1]);
    }
    if (phase & SubrPhase::MeasMod) {
        MeasT[0] = D(T1);
        MeasT[1] = D(T2);
        LogLine("MEASMOD save locally, T1 = %g T2 = %g", MeasT[0], MeasT[1]);
    }
    if (phase & SubrPhase::Updt) {
        for (int k = 0; k < 2; ++k)
            Correction[k] = 0.3 * (MeasT[k] - PreT[k]);
        LogLine("UPDT, T1 update = %g T2 update = %g", Correction[0], Correction[1]);
    }
    if (phase & SubrPhase::Save)
        SaveState();
}
