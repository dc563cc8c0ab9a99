// Component data and fluid properties of the simulator.
//
// The simulator's fluids are mixtures of at most 8 components. Each is a
// "CompDef:" object with its physical constants, given in the configuration
// and completed from its component file (the component's name followed by
// ".cdf", read in every build of a simulator). The components of a system's
// simulators form one table in the order they were made (vsimsettings.h);
// every composition vector ("zz=" of the units, mass fractions) is indexed
// by it.
//
// PvtState turns pressure (bar), temperature (degrees Celsius) and
// composition into density, internal energy and enthalpy, and back, by the
// unit's fluid model or the global "pvt=":
//
//   PvtState pvt;                    // pvt 0: the global model
//   pvt.Props(P, T, zz, rho, u, h);  // forward
//   pvt.InvProps(rho, u, zz, P, T, h);
#pragma once

#include "cnfg.h"
#include "node.h"
#include "vector.h"
#include "vsimsettings.h"

class CompDef : public CnfgClass<CompDef, node> {
public:
    static constexpr const char* Keyword = "CompDef:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    // The component table of the simulator being read.
    static node* OwnerList();

    static constexpr int MaxComps = VsimShared::MaxComps;

    // Takes its place in the table of the simulator whose configuration is
    // being read (outside one, the current table) while there are fewer
    // than 8; the 9th and later are logged and stay out of every
    // calculation.
    CompDef();
    // Leaves the table; the components after it move up.
    ~CompDef() override;

    int Keywords() override;

    // Reads "<name>.cdf" from the working directory when it exists: a word
    // ending in "/" or "\" comments out the rest of its line, a word ending
    // in "=" is one of the keywords above with its value, any other word is
    // logged and skipped. A name that could reach another folder ("/", "\"
    // or "..") is refused with a log line and no file is read.
    void ReadCdf();
    // Logs a constant the fluid models cannot compute with (not a positive
    // number where they divide by it, or beyond the range of plant fluids)
    // and puts its default back.
    void CheckValues();
    // ">>> COMPONENT <name>".
    void Print();

    // The component at position i of the current table (VsimNow()); null
    // outside 0..Count()-1.
    static CompDef* At(int i)
    {
        const VsimShared& s = VsimNow();
        // ncomp never exceeds the table's size; the second bound says so
        // where the compiler cannot see it.
        return i >= 0 && i < s.ncomp && i < MaxComps ? s.table[i] : nullptr;
    }
    // The number of components in the current table.
    static int Count() { return VsimNow().ncomp; }

    double Mw = 100.0;      // "Mw=": molar mass, kg/kmol
    double Cp = 200000.0;   // "Cp=": heat capacity
    double den = 1000.0;    // "den=": liquid density, kg/m3
    double compr = 1.0;     // "compr=": liquid compressibility
    double Z = 1.0;         // "Z=": gas compressibility factor
    double hlv = 0.0;       // "hlv=": heat of vaporisation
    double Tref = 0.0;      // "Tref=": reference temperature of the enthalpies
    Vector hvCoeffs;        // "hvCoeffs=": stored only
    Vector AntoineCoeffs;   // "AntoineCoeffs=": stored only

private:
    VsimShared* table_; // the table holding the component (null: none)
};

// The fluid-property record of a node or flow element.
struct PvtState {
    int pvt = 0;          // fluid model of the unit; 0 uses the global "pvt="
    double R = 8.31434;   // specific gas constant, set by the gas model
    double Mw = 100.0;    // mixture molar mass, set by the gas model
    double MwFix = -1.0;  // used instead of the mixture's molar mass when above 0
    double Z = 1.0;       // compressibility factor of the ideal gas
    double cp = 0.0;      // mixture heat capacity
    double cv = 0.0;      // cp - R for the ideal gas, cp otherwise
    double rho0 = 0.0;    // reference density of the compressible liquid
    double spare = 0.0;
    double P0 = 1.0;      // reference pressure (bar) of the compressible liquid

    // The fluid model used: the unit's, else the global one.
    int Model() const;
    // MwFix when above 0; else 1 / sum(x_i / Mw_i) over the components,
    // 0 without components.
    double MixMw(const Vector& x) const;
    // Forward: rho, u and h from P and T (what a model leaves unchanged is
    // not written). A model outside 1..5 computes nothing.
    void Props(double P, double T, const Vector& x, double& rho, double& u, double& h);
    // Inverse: P, T and h from rho and u. For 3phase, T is read as the
    // current temperature and kept.
    void InvProps(double rho, double u, const Vector& x, double& P, double& T, double& h);

private:
    // Mw, R and cp of the ideal gas, and cv.
    void GasMix(const Vector& x);
    // The heat capacity sum x_i Cp_i.
    double MixCp(const Vector& x) const;
    // rho0 and K of the compressible liquid.
    double LiquidMix(const Vector& x);
    // Whether the 3phase model has its three components (logged once per
    // build of the simulator otherwise).
    static bool ThreePhaseReady();
};

// Allows the 3phase message again (each simulator build).
void PvtResetMessages();
