/*
 * Solves a pumped water network for the flows and pressures that balance at the present inputs,
 * then moves the tank level by the surplus flow. Subr acts on the phase bits; Solve runs the
 * Newton iteration. Network derives pressures and coefficients from the six solved elements and
 * Residuals reads what Network left there, so after a change to a solved element Network must run
 * before Residuals. The tank level does not enter the network: it follows the flows without acting
 * on them.
 */
#include "orvellapwri.h"

#include "logfile.h"
#include "mssg.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using P = OrvellaPwriModl;

const char* const PwriNames[] = {
    "Nsecs", "Itterasjoner", "AGT_A", "AGT_level", "AGT_p", "AGT_elevation", "AGT_FlowIn",
    "BoosPump_Flow", "BoosPump_dp", "BoosPump_N", "InjPump_Flow", "InjPump_dp", "InjPump_N",
    "InjPump_elevation", "InjPump_p_dis", "Desander_Flow", "Desander_liners", "Desander_dp", "TopMan_p",
    "TopMan_elevation", "SFMan_p", "SFMan_elevation", "SFRiser_p",
    "LV1785_u", "LV1785_dp", "LV1785_Cvmax", "LV1785_Cv", "LV1785_Flow",
    "PV2010_u", "PV2010_dp", "PV2010_Cvmax", "PV2010_Cv", "PV2010_Flow",
    "TLP1_u", "TLP1_dp", "TLP1_Cvmax", "TLP1_Cv", "TLP1_p0", "TLP1_II", "TLP1_Flow", "TLP1_WHP",
    "TLP2_u", "TLP2_dp", "TLP2_Cvmax", "TLP2_Cv", "TLP2_p0", "TLP2_II", "TLP2_Flow", "TLP2_WHP",
    "TLP3_u", "TLP3_dp", "TLP3_Cvmax", "TLP3_Cv", "TLP3_p0", "TLP3_II", "TLP3_Flow", "TLP3_WHP",
    "SF1_u", "SF1_dp", "SF1_Cvmax", "SF1_Cv", "SF1_p0", "SF1_II", "SF1_Flow", "SF1_WHP",
    "AGT_FlowIn_bias", ""};
// The check covers only the number of names. Their order must be kept in step with the Item enum
// by hand, since elements are addressed by index.
static_assert(sizeof PwriNames / sizeof PwriNames[0] == P::Count + 1, "one name per element");

// The values written at initialisation.
const double Initial[P::Count] = {
    0,    1,   6,   3,    0.2,  5,    1333, 667,   10,  2,   667, 220, 2,   20,  225, 667, 68,
    4,    200, 15,  150,  -350, 175,
    61.8, 20,  584, 150,  667,
    61.8, 20,  584, 150,  667,
    76.5, 50,  176, 100,  115,  3.333,  201, 201,
    48.5, 50,  176, 100,  160,  3.958,  202, 201,
    69.6, 50,  176, 100,  120,  3.75,   202, 201,
    50,   30,  700, 100,  100,  13.333, 790, 160,
    0};

// The wells in the order of their equations, and every valve opening.
const int Wells[] = {P::TLP1, P::TLP2, P::TLP3, P::SF1};
const int Openings[] = {P::LV1785 + P::ValveU, P::TLP1 + P::WellU, P::TLP2 + P::WellU,
                        P::TLP3 + P::WellU,    P::PV2010 + P::ValveU, P::SF1 + P::WellU};
// The solved variables: x0 the level valve's flow, x1 the manifold
// pressure, x2..x5 the well flows.
const int Solved[P::Unknowns] = {P::LV1785 + P::ValveFlow, P::TopMan_p,          P::TLP1 + P::WellFlow,
                                 P::TLP2 + P::WellFlow,    P::TLP3 + P::WellFlow, P::SF1 + P::WellFlow};
// What a step divides by.
const int Divisors[] = {P::BoosPump_N, P::InjPump_N, P::Desander_liners, P::TLP1 + P::WellII, P::TLP2 + P::WellII,
                        P::TLP3 + P::WellII, P::SF1 + P::WellII, P::AGT_A};

constexpr double Tolerance = 1e-6; // on the sum of squared Newton steps
// Serves both as the relative step and as its floor: a flow of 667 is moved by 6.67e-8, a value of
// 0 by 1e-10, so the difference quotient never divides by 0.
constexpr double MinPerturbation = 1e-10;

} // namespace

const double OrvellaValveK = 0.0865 * std::sqrt(98.52216748768473);

double OrvellaValveCv(double u)
{
    return 1.762e-05 * u * u * u + 0.007777 * u * u + 0.09416 * u;
}

double OrvellaChokeCv(double u)
{
    return 0.000164 * u * u * u - 0.009683 * u * u + 0.4019 * u;
}

// The polynomial gives metres of water and the factor turns them into bar: 333.5 m3/h through one
// pump gives 125.6 m, or 12.5 bar.
double OrvellaBoosterHead(double q)
{
    return OrvellaWaterColumn * (129.9 + 0.001044 * q - 4.182e-05 * q * q);
}

double OrvellaInjectionHead(double q)
{
    return OrvellaWaterColumn * (2872 + 0.1298 * q - 0.001671 * q * q);
}

OrvellaPwriModl::OrvellaPwriModl()
    : SiteModlOf(0x500222, PwriNames, Count, "")
    , x0(Unknowns)
    , x(Unknowns)
    , F(Unknowns)
    , Fp(Unknowns)
    , dx(Unknowns)
{
    jacobian.Resize(Unknowns, Unknowns, "Jacobian");
}

OrvellaPwriModl::~OrvellaPwriModl() = default;

double OrvellaPwriModl::Sign(double v)
{
    return v >= 0 ? 1.0 : -1.0;
}

void OrvellaPwriModl::Network()
{
    const double g = OrvellaWaterColumn;
    const double k = OrvellaValveK;
    // Openings within 0..101 (101, not 100), in the state.
    for (int i : Openings) {
        if (D(i) > 101)
            D(i) = 101;
        if (D(i) < 0)
            D(i) = 0;
    }
    const double lvFlow = D(LV1785 + ValveFlow);
    D(Desander_Flow) = lvFlow;
    D(BoosPump_Flow) = lvFlow / D(BoosPump_N);
    D(BoosPump_dp) = OrvellaBoosterHead(D(BoosPump_Flow));
    const double perLiner = D(Desander_Flow) / D(Desander_liners);
    D(Desander_dp) = 1.302 * 0.01 * Sign(D(Desander_Flow)) * perLiner * perLiner;
    D(InjPump_Flow) = lvFlow / D(InjPump_N);
    D(InjPump_dp) = OrvellaInjectionHead(D(InjPump_Flow));
    D(InjPump_p_dis) = D(AGT_p) + D(BoosPump_dp) - D(Desander_dp) + g * (D(AGT_elevation) - D(InjPump_elevation)) +
                       D(InjPump_dp);
    D(LV1785 + ValveDp) = D(InjPump_p_dis) - D(TopMan_p) + g * (D(TopMan_elevation) - D(InjPump_elevation));

    // The riser valve passes the subsea well's flow, with the Cv of the
    // computation before.
    const double pvFlow = D(SF1 + WellFlow);
    D(PV2010 + ValveFlow) = pvFlow;
    const double kCv = k * D(PV2010 + ValveCv);
    // The riser valve's equation is solved here for its pressure drop, keeping the sign of the
    // flow, which is why this valve has no residual of its own. A flow of 790 with a Cv of 150
    // gives about 37.6 bar.
    D(PV2010 + ValveDp) = Sign(pvFlow) * pvFlow * pvFlow / (kCv * kCv);
    D(SFRiser_p) = D(TopMan_p) - D(PV2010 + ValveDp);
    D(SFMan_p) = D(SFRiser_p) + g * (D(TopMan_elevation) - D(SFMan_elevation));

    for (int v : {int(LV1785), int(PV2010)})
        D(v + ValveCv) = OrvellaValveCv(D(v + ValveU)) * D(v + ValveCvmax) * 0.01;

    for (int w : Wells) {
        // With the initial values of TLP1 this is 201 / 3.333 + 115, about 175.3 bar, so a
        // manifold at 200 bar leaves 24.7 bar over the choke.
        D(w + WellWHP) = D(w + WellFlow) / D(w + WellII) + D(w + WellP0);
        const double upstream = w == SF1 ? D(SFMan_p) : D(TopMan_p);
        D(w + WellDp) = upstream - D(w + WellWHP);
        D(w + WellCv) = OrvellaChokeCv(D(w + WellU)) * D(w + WellCvmax) * 0.01;
    }
}

void OrvellaPwriModl::GetStates(Vector& v)
{
    for (int i = 0; i < Unknowns; ++i)
        v[i] = D(Solved[i]);
}

void OrvellaPwriModl::SetStates(const Vector& v)
{
    for (int i = 0; i < Unknowns; ++i)
        D(Solved[i]) = v[i];
}

void OrvellaPwriModl::Residuals(Vector& r)
{
    const double k = OrvellaValveK;
    r[0] = D(LV1785 + ValveFlow) - D(TLP1 + WellFlow) - D(TLP2 + WellFlow) - D(TLP3 + WellFlow) -
           D(PV2010 + ValveFlow);
    // The squared form needs no root, so it also holds for reverse flow, where q and dp are both
    // negative at the solution.
    const auto valve = [this, k](double q, double cv, double dp) {
        return Sign(q) * q * q - (k * cv) * (k * cv) * dp;
    };
    r[1] = valve(D(LV1785 + ValveFlow), D(LV1785 + ValveCv), D(LV1785 + ValveDp));
    for (int j = 0; j < 4; ++j) {
        const int w = Wells[j];
        r[2 + j] = valve(D(w + WellFlow), D(w + WellCv), D(w + WellDp));
    }
}

// Infinite and NaN elements are returned as well. Index 0 can stand for none because element 0 is
// not in Divisors.
int OrvellaPwriModl::ZeroDivisor() const
{
    for (int i : Divisors)
        if (!(State[i] != 0) || !std::isfinite(State[i]))
            return i;
    return 0;
}

void OrvellaPwriModl::Solve()
{
    // Network uses the riser valve's Cv before recomputing it. This first run brings that Cv up to
    // the present opening, so it stays constant through the passes and the differences below.
    Network();
    Residuals(F);
    D(Itterasjoner) = 0;
    while (D(Itterasjoner) <= MaxPasses - 1) {
        D(Itterasjoner) += 1;
        GetStates(x0);
        Network();
        Residuals(F);
        // The Jacobian by forward differences, column by column.
        double* J = jacobian.Data();
        for (int d = 0; d < Unknowns; ++d) {
            double h = x0[d] * MinPerturbation;
            if (std::fabs(h) < MinPerturbation)
                h = MinPerturbation;
            for (int i = 0; i < Unknowns; ++i)
                x[i] = x0[i];
            x[d] = x0[d] + h;
            SetStates(x);
            Network();
            Residuals(Fp);
            for (int i = 0; i < Unknowns; ++i)
                J[i * Unknowns + d] = (Fp[i] - F[i]) / h;
        }
        // The last column left its variable displaced, so the unperturbed point is put back before
        // the correction.
        SetStates(x0);
        // A failed decomposition leaves s infinite and the variables unchanged, so it cannot pass
        // for convergence.
        double s = HUGE_VAL;
        const int error = LuDecompose(jacobian, F, dx, Unknowns, 0);
        if (error != 0) {
            LogPrintf("Routine IEuler: Error gausss  error= %d\n", error);
        } else {
            s = 0;
            for (int i = 0; i < Unknowns; ++i) {
                x0[i] -= dx[i];
                s += dx[i] * dx[i];
            }
            SetStates(x0);
        }
        // Brings the derived elements in line with the corrected variables, also on the pass that
        // ends the loop.
        Network();
        if (s < Tolerance)
            break;
    }
}

void OrvellaPwriModl::Subr(int phase)
{
    if (phase & SubrPhase::Init) {
        for (int i = 1; i < Count; ++i)
            D(i) = Initial[i];
        RememberedLevel = 3.0;
        refusedBy = 0;
    }
    if (phase & SubrPhase::Restore)
        RestoreState();
    if (phase & SubrPhase::MeasMod)
        RememberedLevel = D(AGT_level);
    if (phase & SubrPhase::Updt) {
        // With a remembered level of 3.2 m and a level of 3.0 m, e is 0.2: the bias grows by 5
        // m3/h and the level by 0.05 m.
        const double e = RememberedLevel - D(AGT_level);
        D(AGT_FlowIn_bias) += 25 * e;
        D(AGT_level) += 0.25 * e;
    }
    if (phase & (SubrPhase::Init | SubrPhase::Step)) {
        // A pump or liner count, injectivity index or tank area of 0 would
        // make every result infinite: the step is refused and said once.
        const int zero = ZeroDivisor();
        if (zero) {
            // Only a change of the refusing element is logged. A good check sets refusedBy back to
            // 0, so a later relapse is reported again.
            if (zero != refusedBy) {
                char value[32];
                std::snprintf(value, sizeof value, "%g", D(zero));
                const std::string text = std::string("** Model ") + Name() + ": " + PwriNames[zero] + " is " + value +
                                         ", the network is not solved **";
                LogLine("%s", text.c_str());
                PostMsg(1, this, text.c_str());
            }
            refusedBy = zero;
        } else {
            refusedBy = 0;
            Solve();
            // Uses the desander flow just solved. A surplus of 666 m3/h on 6 m2 for 30 s raises
            // the level by 666 / 6 * 30 / 3600 = 0.925 m. Initialisation passes here too.
            D(AGT_level) += (D(AGT_FlowIn_bias) + D(AGT_FlowIn) - D(Desander_Flow)) / D(AGT_A) * D(0) / 3600.0;
        }
    }
    if (phase & SubrPhase::Save)
        SaveState();
}
