// The produced-water re-injection network of a platform: a tank ("AGT")
// feeds booster pumps, a desander and injection pumps; a level valve
// (LV1785) lets the water onto the topside manifold, from which three
// platform wells take water through their chokes and a riser with a
// pressure valve (PV2010) feeds one subsea well. Each step solves the
// network for six unknowns (the valve flow, the manifold pressure and the
// four well flows) by Newton iteration with a forward-difference Jacobian,
// then integrates the tank level; the measurement update corrects the
// level and the tank's inflow bias from the measured level.
//
// Pressures in bar, flows in m3/h, elevations and the level in m, valve
// openings in percent.
#pragma once

#include "sitemodl.h"
#include "vector.h"

class OrvellaPwriModl : public SiteModlOf<OrvellaPwriModl> {
public:
    static constexpr const char* ModlKeyword = "OrvellaPwriModl:";
    static constexpr const char* ProcKeyword = "OrvellaPwriProc:";

    // A valve's five elements and a well's eight follow its first element.
    enum ValveItem { ValveU, ValveDp, ValveCvmax, ValveCv, ValveFlow };
    enum WellItem { WellU, WellDp, WellCvmax, WellCv, WellP0, WellII, WellFlow, WellWHP };
    enum Item {
        Itterasjoner = 1, AGT_A, AGT_level, AGT_p, AGT_elevation, AGT_FlowIn,
        BoosPump_Flow, BoosPump_dp, BoosPump_N, InjPump_Flow, InjPump_dp, InjPump_N, InjPump_elevation,
        InjPump_p_dis, Desander_Flow, Desander_liners, Desander_dp, TopMan_p, TopMan_elevation,
        SFMan_p, SFMan_elevation, SFRiser_p,
        LV1785 = 23, PV2010 = 28, TLP1 = 33, TLP2 = 41, TLP3 = 49, SF1 = 57,
        AGT_FlowIn_bias = 65, Count = 66
    };
    static constexpr int Unknowns = 6;
    // Newton passes at most: while the pass count is 40 or less.
    static constexpr int MaxPasses = 41;

    OrvellaPwriModl();
    ~OrvellaPwriModl() override;

    // 1 for x of 0 or more, else -1.
    virtual double Sign(double x);
    // Every derived element from the solved variables and the inputs.
    virtual void Network();
    // The six solved variables from x (6 elements) / into x.
    virtual void SetStates(const Vector& x);
    virtual void GetStates(Vector& x);
    // The network equations at the current elements: the manifold balance
    // and the valve equations of LV1785 and the four wells.
    virtual void Residuals(Vector& F);

    // The level seen in the measurement-model phase, until the update
    // phase (one per model).
    double RememberedLevel = 3.0;

protected:
    void Subr(int phase) override;

private:
    void Solve();
    // The element that a step would divide by 0, or 0 when none.
    int ZeroDivisor() const;

    Vector x0;
    Vector x;
    Vector F;
    Vector Fp;
    Vector dx;
    Matrix jacobian;
    int refusedBy = 0; // the zero divisor last reported
};

using OrvellaPwriProc = SiteProc<OrvellaPwriModl>;

// The valve coefficient for a specific gravity of 1.015 (0.0865 times the
// root of 98.52216748768473) and the pressure of a metre of water
// (1015 kg/m3 at 9.81 m/s2) in bar.
extern const double OrvellaValveK;
constexpr double OrvellaWaterColumn = 0.0995715;
// Cv in percent of the full Cv at an opening u (percent): the level and
// pressure valves, and the well chokes.
double OrvellaValveCv(double u);
double OrvellaChokeCv(double u);
// Pump heads in bar at a flow per pump q.
double OrvellaBoosterHead(double q);
double OrvellaInjectionHead(double q);
