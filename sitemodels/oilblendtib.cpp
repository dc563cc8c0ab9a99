/*
 * Simulates two storages, A and C, that are filled by blended flows, tracking the volume and API
 * gravity of each. Subr receives the phase bits and runs Step, which splits the B flow between the
 * storages and lets MixInto update each one. The model variant also overwrites elements with good
 * measurements before mixing and redraws its tolerance curves afterwards. Calc looks for missing
 * variable links at initialisation and sets Refused, which keeps the model variant from stepping.
 */
#include "oilblendtib.h"

#include "globals.h"
#include "mssg.h"
#include "parm.h"

#include <cmath>
#include <string>

namespace {

// Indexed by element number, so the order must match the header's items; the empty string fills
// the extra last place.
const char* const OilNames[] = {"Nsecs",           "TindremBFlow",     "TindremBAPI",      "TindremBToAFlow",
                             "TindremBToCFlow", "TindremAProdFlow", "TindremAProdAPI",  "BolvangToCFlow",
                             "BolvangToCAPI",   "TindremAStorage",  "TindremAStoreAPI", "TindremCStorage",
                             "TindremCStoreAPI", "DiffAPI",         "APISetPointb",     "APITolb",
                             "AStorageMax",     "CStorageMax",      ""};
static_assert(sizeof OilNames / sizeof OilNames[0] == OilBlendTiBModl::Count + 1, "one name per element");

using O = OilBlendTiBModl;

// The values after initialisation (the outputs are computed).
const struct {
    int item;
    double value;
} Initial[] = {{O::TindremBFlow, 500},     {O::TindremBAPI, 55},       {O::TindremBToAFlow, 250},
               {O::TindremBToCFlow, 250},  {O::TindremAProdFlow, 416}, {O::TindremAProdAPI, 44},
               {O::BolvangToCFlow, 833},   {O::BolvangToCAPI, 47},     {O::TindremAStorage, 500},
               {O::TindremAStoreAPI, 47.97}, {O::TindremCStorage, 500}, {O::TindremCStoreAPI, 48.78},
               {O::APISetPointb, 48},      {O::APITolb, 0.5},          {O::AStorageMax, 150000},
               {O::CStorageMax, 150000}};

// The elements the model variant takes from its variables' measurements.
const int Measured[] = {O::DiffAPI, O::TindremAStoreAPI, O::TindremCStoreAPI, O::TindremAStorage,
                        O::TindremCStorage};

// Specific gravity per volume: the API gravity of a mixture is that of its
// summed 1 / (API + 131.5) volumes.
constexpr double ApiOffset = 131.5;
// A storage below this volume is taken as empty: volume and API stay.
constexpr double MinVolume = 10.0;

} // namespace

OilBlendTiBModl::OilBlendTiBModl()
    : SiteModlOf(0x500618, OilNames, Count, "Tindrem blend model")
    , kpParam("Kp", "Forsterkning")
    , tiParam("Ti", "Tid")
    , boxX(5)
    , boxY(5)
    , diagonalX(2)
    , diagonalY(2)
{
    params << &kpParam << &tiParam;
}

OilBlendTiBModl::~OilBlendTiBModl() = default;

void OilBlendTiBModl::ModelKeywords()
{
    ParmDouble(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Receive, 0xcf, "Kp=", &Kp);
    ParmDouble(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Receive, 0xcf, "Ti=", &Ti);
}

double OilBlendTiBModl::GetDouble(const QString& key, bool* ok) const
{
    if (key == QLatin1String("Kp"))
        return Known(Kp, ok);
    if (key == QLatin1String("Ti"))
        return Known(Ti, ok);
    // Keys other than the two parameter names are left to ParamSet.
    return ParamSet::GetDouble(key, ok);
}

Vector* OilBlendTiBModl::CurveX(int k)
{
    // Index 0 is the box, any other index the diagonal; CurveY must choose alike so that the
    // points pair up.
    return k == 0 ? &boxX : &diagonalX;
}

Vector* OilBlendTiBModl::CurveY(int k)
{
    return k == 0 ? &boxY : &diagonalY;
}

void OilBlendTiBModl::FillCurves()
{
    const double lo = D(APISetPointb) - D(APITolb);
    const double hi = D(APISetPointb) + D(APITolb);
    // The first corner is repeated as the fifth point to close the square. With set point 48 and
    // tolerance 0.5 it runs from 47.5 to 48.5 on both axes.
    const double x[5] = {lo, hi, hi, lo, lo};
    const double y[5] = {lo, lo, hi, hi, lo};
    for (int i = 0; i < 5; ++i) {
        boxX[i] = x[i];
        boxY[i] = y[i];
    }
    diagonalX[0] = diagonalY[0] = lo;
    diagonalX[1] = diagonalY[1] = hi;
}

int OilBlendTiBModl::Calc(int flags)
{
    const int result = SiteModl::Calc(flags);
    if ((flags & CalcFlag::Init) && !IsProcess() && State) {
        std::string missing;
        for (int i : Measured)
            if (!LinkedXvr(i))
                missing += std::string(missing.empty() ? "" : ", ") + OilNames[i];
        // Evaluated anew at each initialisation, so a model whose links have since been made runs
        // again.
        Refused = !missing.empty();
        if (Refused) {
            const std::string text =
                std::string("** Model ") + Name() + ": no linked variable for " + missing + ", the model does not run **";
            LogLine("%s", text.c_str());
            PostMsg(1, this, text.c_str());
        }
    }
    return result;
}

// Adds two inflows over h hours to a storage. Volume and API are written together at the end or
// not at all, so they stay consistent.
void OilBlendTiBModl::MixInto(int volume, int api, double h, double flow1, double api1, double flow2, double api2)
{
    const double old = D(volume);
    const double mixed = old + h * (flow1 + flow2);
    if (mixed < MinVolume)
        return;
    // Uses the old volume and API, so it must precede the writes below. With h = 1 and the initial
    // A values: 416/175.5 + 250/186.5 + 500/179.47 is about 6.497, and 1166/6.497 - 131.5 gives
    // about 47.97 again.
    const double gravity = h * flow1 / (api1 + ApiOffset) + h * flow2 / (api2 + ApiOffset) + old / (D(api) + ApiOffset);
    const double newApi = mixed / gravity - ApiOffset;
    // A mixture whose gravity is no number (an API of -131.5) leaves the
    // storage as it was rather than filling it with infinities.
    if (!std::isfinite(newApi))
        return;
    D(volume) = mixed;
    D(api) = newApi;
}

void OilBlendTiBModl::Step()
{
    const bool model = !IsProcess();
    if (model && CalcWinEnd == CurN()) {
        // In the pass that ends at the current step (not in a prediction),
        // the storages as measured now, where the measurement is good.
        for (int i : Measured) {
            Xvr* v = LinkedXvr(i);
            const smpl s = v ? v->Meas.Now() : smpl();
            // Without status bit 0 the element keeps its present value, so the simulation carries
            // on from its own result.
            if (s.status & 1)
                D(i) = s.value;
        }
    }
    // Element 0 holds seconds while flows are per hour: 60 s gives h = 1/60.
    const double h = D(0) / 3600.0;
    if (D(TindremBToAFlow) < 0)
        D(TindremBToAFlow) = 0;
    if (D(TindremAProdFlow) < 0)
        D(TindremAProdFlow) = 0;
    // Must follow the clamp above: a negative flow to A would otherwise give C more than the whole
    // B flow.
    D(TindremBToCFlow) = D(TindremBFlow) - D(TindremBToAFlow);
    MixInto(TindremAStorage, TindremAStoreAPI, h, D(TindremAProdFlow), D(TindremAProdAPI), D(TindremBToAFlow),
            D(TindremBAPI));
    MixInto(TindremCStorage, TindremCStoreAPI, h, D(TindremBToCFlow), D(TindremBAPI), D(BolvangToCFlow),
            D(BolvangToCAPI));
    // Taken after both mixes, so it replaces a measured DiffAPI read above.
    D(DiffAPI) = D(TindremAStoreAPI) - D(TindremCStoreAPI);
    if (model)
        FillCurves();
}

void OilBlendTiBModl::Subr(int phase)
{
    if (phase & SubrPhase::Init) {
        for (const auto& v : Initial)
            D(v.item) = v.value;
        if (!IsProcess())
            FillCurves();
    }
    if (phase & SubrPhase::Restore)
        RestoreState();
    // Refused stops only the model variant; the process variant steps regardless. Phase bits may
    // be combined, and the order here lets a restore override initial values and a save follow the
    // step.
    if ((phase & SubrPhase::Step) && !(Refused && !IsProcess()))
        Step();
    if (phase & SubrPhase::Save)
        SaveState();
}
