#include "gasoilmix.h"

#include "globals.h"
#include "logfile.h"
#include "subrmodl.h"

#include <cmath>

namespace {

// Blended qualities are limited to -9999..9999; one that is no number (an
// unset flash point or viscosity has no index) becomes 9999.
double Limited(double v)
{
    if (std::isnan(v))
        return 9999.0;
    return v < -9999.0 ? -9999.0 : (v > 9999.0 ? 9999.0 : v);
}

// The blending indices and their inverses.
const double CloudBase = 1.078;
double CloudIndex(double cloud)
{
    return std::pow(CloudBase, cloud);
}
double CloudFromIndex(double s)
{
    return std::log(s) / std::log(CloudBase);
}
double FlashIndex(double flash)
{
    return 100.0 * std::pow(0.9 * flash + 16.0, -5.4722);
}
double FlashFromIndex(double s)
{
    return (std::pow(0.01 * s, -0.18274185885018823) - 16.0) * 1.1111111111111112;
}
double ViscIndex(double kv40)
{
    return std::log10(std::log10(kv40 + 0.8));
}
double ViscFromIndex(double s)
{
    return std::pow(10.0, std::pow(10.0, s)) - 0.8;
}

double TotalFlow(const std::vector<GasOilStream*>& streams)
{
    double F = 0.0;
    for (const GasOilStream* s : streams)
        F += s->ActFlow();
    return F;
}

} // namespace

GasOilJunction::~GasOilJunction() = default;

bool GasOilJunction::Acts(int phase, const GasOilStream* wired) const
{
    if (!(phase & (SubrPhase::Init | SubrPhase::Step)) && !((phase & SubrPhase::Updt) && NetworkReInit == 1))
        return false;
    if (!wired && (phase & SubrPhase::Init))
        LogPrintf("%d: %s %s not appropriately connected (input/output)\n", CurN(), word, name.c_str());
    return wired != nullptr;
}

// ---------------------------------------------------------------------------
// GasOilMix

GasOilMix::GasOilMix() : GasOilJunction("GasOilMix") {}
GasOilMix::~GasOilMix() = default;

void GasOilMix::AddInput(GasOilStream* stream)
{
    if (stream)
        inputs.push_back(stream);
}

void GasOilMix::Calc(int phase)
{
    if (!Acts(phase, output))
        return;
    // The total flow and the dominant input: the largest positive actual
    // flow, the earliest of equal ones, the first input when none flows.
    double F = 0.0;
    double largest = 0.0;
    const GasOilStream* dominant = inputs.empty() ? nullptr : inputs.front();
    for (const GasOilStream* s : inputs) {
        const double f = s->ActFlow();
        F += f;
        if (f > largest) {
            largest = f;
            dominant = s;
        }
    }
    *output->Cell(StreamIndex::Flow) = F;
    if (!(F >= 1.0)) {
        if (dominant)
            output->CopyProps(*dominant);
        return;
    }

    const struct {
        unsigned index;
        double fraction;
    } points[] = {{StreamIndex::Rec95, 0.95},
                  {StreamIndex::Rec90, 0.90},
                  {StreamIndex::Rec85, 0.85},
                  {StreamIndex::Rec80, 0.80},
                  {StreamIndex::Rec50, 0.50}};
    // The five searches count as one for the warning: said once, until a
    // call in which every one converges.
    inCalc = true;
    failedInCalc = false;
    for (const auto& p : points)
        *output->Cell(p.index) = Limited(TempAtEvap(p.fraction));
    inCalc = false;
    if (!failedInCalc)
        unconvergedSaid = false;

    // Sum of K_j times index(value_j), K_j the input's share of the flow.
    const auto blend = [this, F](unsigned i, double (*index)(double)) {
        double S = 0.0;
        for (const GasOilStream* s : inputs)
            S += s->ActFlow() / F * (index ? index(s->Value(i)) : s->Value(i));
        return S;
    };
    *output->Cell(StreamIndex::CloudPnt) = Limited(CloudFromIndex(blend(StreamIndex::CloudPnt, CloudIndex)));
    *output->Cell(StreamIndex::FlashPnt) = Limited(FlashFromIndex(blend(StreamIndex::FlashPnt, FlashIndex)));
    *output->Cell(StreamIndex::Density) = Limited(blend(StreamIndex::Density, nullptr));
    *output->Cell(StreamIndex::Sulphur) = Limited(blend(StreamIndex::Sulphur, nullptr));
    *output->Cell(StreamIndex::KV40) = Limited(ViscFromIndex(blend(StreamIndex::KV40, ViscIndex)));
    for (unsigned i : {StreamIndex::IBP, StreamIndex::Aromatics, StreamIndex::GOratio})
        *output->Cell(i) = Limited(blend(i, nullptr));
}

double GasOilMix::BlendEvap(double T, double F) const
{
    double E = 0.0;
    for (const GasOilStream* s : inputs)
        E += s->ActFlow() * s->EvapAtTemp(T) / F;
    return E;
}

double GasOilMix::TempAtEvap(double x)
{
    const double F = TotalFlow(inputs);
    if (!(F > 0.0)) {
        LogPrintf("%d: WARNING GasOilMix::TempAtEvap detects total flow = %g\n", CurN(), F);
        return 0.0;
    }
    // Start from the flow-weighted temperatures of the inputs at x.
    double T = 0.0;
    for (const GasOilStream* s : inputs)
        T += s->ActFlow() * s->TempAtEvap(x) / F;

    constexpr int MaxIterations = 50;
    constexpr double Tolerance = 1e-5;
    double o = 0.0;
    for (int iteration = 0; iteration < MaxIterations; ++iteration) {
        // Slope by a backward difference of 0.01 degrees.
        const double e = BlendEvap(T, F);
        const double D = (e - BlendEvap(T - 0.01, F)) * 100.0;
        const double g = x - e;
        const double p = D != 0.0 ? g / D : g;
        // Damped step: halve from the full Newton step until the residual
        // does not grow and the fraction stays strictly inside 0..1, down
        // to a factor of 2^-20.
        const double best = std::fabs(g);
        o = 2.0 * best;
        double u = 2.0;
        double v = 1.05;
        double trial = T;
        while (o > best || v >= 1.0 || !(v > 0.0)) {
            if (u <= 1e-6)
                break;
            u /= 2.0;
            trial = T + u * p;
            v = BlendEvap(trial, F);
            o = std::fabs(x - v);
        }
        T = trial;
        if (o <= Tolerance) {
            if (!inCalc)
                unconvergedSaid = false;
            return T;
        }
    }
    failedInCalc = true;
    if (!unconvergedSaid)
        LogPrintf("%d: WARNING GasOilMix %s TempAtEvap(%g) not converged in %d iterations: T = %g, residual %g\n",
                  CurN(), name.c_str(), x, MaxIterations, T, o);
    unconvergedSaid = true;
    return T;
}

// ---------------------------------------------------------------------------
// GasOilSplit

GasOilSplit::GasOilSplit() : GasOilJunction("GasOilSplit") {}
GasOilSplit::~GasOilSplit() = default;

void GasOilSplit::AddOutput(GasOilStream* stream)
{
    if (stream)
        outputs.push_back(stream);
}

void GasOilSplit::Calc(int phase)
{
    if (!Acts(phase, source))
        return;
    double controlled = 0.0;
    for (GasOilStream* o : outputs) {
        o->CopyProps(*source);
        controlled += o->ActFlow() * o->FlowCntr;
    }
    for (GasOilStream* o : outputs)
        if (o->FlowCntr == 0 && o->LineUp() == 1.0) {
            *o->Cell(StreamIndex::Flow) = source->ActFlow() - controlled;
            return;
        }
}
