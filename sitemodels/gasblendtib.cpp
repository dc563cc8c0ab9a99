/*
 * Balances two gas sources that exchange a cross flow, and derives the flows and the C3P and CO2
 * contents of the injection and export streams. Subr sets the start values and runs the balance
 * once per step; Calc wraps the base calculation and afterwards marks results that were no number
 * as bad. The two share Bad, windowStep and badSamples, which Calc must reset before the base
 * starts stepping.
 */
#include "gasblendtib.h"

#include "mssg.h"
#include "svr.h"

#include <cmath>
#include <string>

namespace {

// The position is the element number, and the empty string closes the list, hence Count + 1
// entries. The names also appear in the operator message.
const char* const GasNames[] = {
    "Nsecs",        "HaldrupC3P",   "HaldrupCO2",   "HaldrupFlow", "LunnvikaC3P",   "LunnvikaCO2",   "LunnvikaFlow",
    "FC6117B",      "FC6117A",      "FR6117BA",     "FC6117C",     "CAC3P",         "CACO2",         "CBC3P",
    "CBCO2",        "FC6125",       "FC6317",       "CAExport",    "CBExport",      "InjectionFlow", "InjectionC3P",
    "InjectionCO2", "ExportFlow",   "ExportC3P",    "ExportCO2",   ""};
static_assert(sizeof GasNames / sizeof GasNames[0] == GasBlendTiBModl::Count + 1, "one name per element");

using G = GasBlendTiBModl;

// The computed elements.
const int Outputs[] = {G::FC6117A,      G::FR6117BA,     G::FC6117C,    G::CAC3P,     G::CACO2,
                       G::CBC3P,        G::CBCO2,        G::CAExport,   G::CBExport,  G::InjectionFlow,
                       G::InjectionC3P, G::InjectionCO2, G::ExportFlow, G::ExportC3P, G::ExportCO2};

// The values after initialisation.
const struct {
    int item;
    double value;
} Initial[] = {{G::HaldrupC3P, 4.2}, {G::HaldrupCO2, 0.7}, {G::HaldrupFlow, 30}, {G::LunnvikaC3P, 9},
               {G::LunnvikaCO2, 4},  {G::LunnvikaFlow, 20}, {G::FC6117B, 2},    {G::FC6125, 2},
               {G::FC6317, 8}};

} // namespace

GasBlendTiBModl::GasBlendTiBModl() : SiteModlOf(0x500217, GasNames, Count, "") {}

void GasBlendTiBModl::Compute()
{
    double previous[Count];
    // Kept before the first output is overwritten. Just the places listed in Outputs are filled,
    // and the same list is used to read them back.
    for (int i : Outputs)
        previous[i] = D(i);

    // The sign gives the direction: a positive flow carries Haldrup gas into the Lunnvika side
    // (FC6117A), a negative one carries Lunnvika gas into the Haldrup side (FC6117C).
    const double B = D(FC6117B);
    D(FC6117A) = D(LunnvikaFlow) + B;
    if (D(FC6117A) == 0) {
        D(FR6117BA) = 0;
    } else {
        // Share of the cross flow in percent: 2 of 20 + 2 gives 9.09. A negative share is set to
        // 0.
        D(FR6117BA) = 100 * B / D(FC6117A);
        if (D(FR6117BA) < 0)
            D(FR6117BA) = 0;
    }
    D(FC6117C) = D(HaldrupFlow) - B;
    D(CAExport) = D(FC6117A) - D(FC6125);
    D(CBExport) = D(FC6117C) - D(FC6317);
    if (B > 0) {
        // Average weighted by flow; the start values give (4.2 * 2 + 20 * 9) / 22 = 8.56. Without
        // a positive cross flow this side keeps the pure Lunnvika content.
        D(CAC3P) = (D(HaldrupC3P) * B + D(LunnvikaFlow) * D(LunnvikaC3P)) / D(FC6117A);
        D(CACO2) = (D(HaldrupCO2) * B + D(LunnvikaFlow) * D(LunnvikaCO2)) / D(FC6117A);
    } else {
        D(CAC3P) = D(LunnvikaC3P);
        D(CACO2) = D(LunnvikaCO2);
    }
    if (B < 0) {
        // With B negative, FC6117C equals HaldrupFlow plus the size of B, so the divisor is the
        // sum of the two weights.
        D(CBC3P) = (D(HaldrupC3P) * D(HaldrupFlow) + std::fabs(B) * D(LunnvikaC3P)) / D(FC6117C);
        D(CBCO2) = (D(HaldrupCO2) * D(HaldrupFlow) + std::fabs(B) * D(LunnvikaCO2)) / D(FC6117C);
    } else {
        D(CBC3P) = D(HaldrupC3P);
        D(CBCO2) = D(HaldrupCO2);
    }
    D(InjectionFlow) = D(FC6125) + D(FC6317);
    // Uses the contents found above, so it must follow both branches. The start values give (4.2 *
    // 8 + 8.56 * 2) / 10 = 5.07.
    D(InjectionC3P) = (D(CBC3P) * D(FC6317) + D(CAC3P) * D(FC6125)) / D(InjectionFlow);
    D(InjectionCO2) = (D(CBCO2) * D(FC6317) + D(CACO2) * D(FC6125)) / D(InjectionFlow);
    D(ExportFlow) = D(CBExport) + D(CAExport);
    D(ExportC3P) = (D(CBExport) * D(CBC3P) + D(CAExport) * D(CAC3P)) / D(ExportFlow);
    D(ExportCO2) = (D(CBExport) * D(CBCO2) + D(CAExport) * D(CACO2)) / D(ExportFlow);

    // A mixture over a zero flow is no number: the element keeps its value
    // and is marked bad, and the operator is told once.
    std::string became;
    // Runs after the whole balance, so a value that is no number has already spread to the
    // mixtures built on it, and those are caught in the same pass.
    for (int i : Outputs) {
        const bool bad = !std::isfinite(D(i));
        if (bad) {
            D(i) = previous[i];
            // Bad still holds the result of the previous pass here, so an element is named when it
            // turns bad, and again after a recovery.
            if (!Bad[i])
                became += std::string(became.empty() ? "" : ", ") + GasNames[i];
        }
        Bad[i] = bad;
    }
    if (!became.empty()) {
        const std::string text = std::string("Model ") + Name() + ": " + became +
                                 " not a number (zero flow), last value kept as bad";
        LogLine("%s", text.c_str());
        PostMsg(2, this, text.c_str());
    }
}

// The phase is a set of bits, so one call can do several parts, in the order below.
void GasBlendTiBModl::Subr(int phase)
{
    if (phase & SubrPhase::Init) {
        for (const auto& v : Initial)
            D(v.item) = v.value;
        // Brings the outputs in line with the start values just set.
        Compute();
    }
    if (phase & SubrPhase::Restore)
        RestoreState();
    if (phase & SubrPhase::Step) {
        // The base steps once per step of the window, in order.
        ++windowStep;
        Compute();
        // Steps outside the process are noted for Calc, which marks them once the base has
        // finished; for the process Calc uses Bad directly.
        if (!IsProcess())
            for (int i : Outputs)
                if (Bad[i])
                    badSamples.push_back({windowStep, i});
    }
    if (phase & SubrPhase::Save)
        SaveState();
}

// Calls f with the element number, the variable and the current value for the child links that
// point into State; links with a nonzero Slct or a missing part are passed over.
template <class F>
void GasBlendTiBModl::EachLink(F&& f)
{
    for (node* c = First(); c; c = c->Next()) {
        auto* link = dynamic_cast<SubrXvr*>(c);
        if (!link || !link->xvr || !link->Data || link->Slct != 0)
            continue;
        // The distance from the start of State is the element number; a link to data elsewhere
        // falls outside 0 to Count - 1.
        const long long i = link->Data - State;
        if (i >= 0 && i < Count)
            f(int(i), *link->xvr, *link->Data);
    }
}

int GasBlendTiBModl::Calc(int flags)
{
    // Subr counts this up before it notes a sample, so the first step is CalcWinStart + 1.
    windowStep = CalcWinStart;
    badSamples.clear();
    const int result = SiteModl::Calc(flags);
    if ((flags & CalcFlag::ReadInputs) && IsProcess()) {
        EachLink([this](int i, Xvr& v, double value) {
            if (!Bad[i])
                return;
            smpl s;
            s.Set(value, 0);
            v.StoreMeas(s);
        });
    }
    // The model put the kept values as good: they become bad at their step
    // (the measurements of estimated variables, the model values of two-way
    // variables).
    for (const BadSample& b : badSamples) {
        const int k = int(b.step);
        EachLink([&b, k](int i, Xvr& v, double) {
            if (i != b.item)
                return;
            auto* svr = dynamic_cast<Svr*>(&v);
            bffr* buffer = v.IsKind(XvrKind::Evr) ? &v.Meas : svr ? &svr->ModelValue : nullptr;
            if (!buffer)
                return;
            smpl s = (*buffer)(k);
            // Clears the lowest status bit and leaves the others; s is a copy, so it has to be put
            // back.
            s.status &= ~1;
            buffer->put(k, s);
        });
    }
    return result;
}
