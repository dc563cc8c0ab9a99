// The unit framework of the simulator: the three unit bases, the ports that
// join flow elements to nodes, and the reference keywords through which
// links and controllers choose a unit's variable by name.
//
//   PModel  pressure nodes (boundary nodes, tanks): own up to 4 Pport
//   WModel  flow elements (sources, valves, pumps, ...): own up to 8 Wport
//   CModel  controllers acting on unit variables
//
// A concrete unit derives one base through CnfgClass (cnfg.h: the base
// gives the header flags and the owner list, the simulator's "PModel" list
// for a PModel), passes its row of the unit-type table to it, makes its
// ports in its constructor and overrides what it computes:
//
//   class Tank : public CnfgClass<Tank, PModel> {
//   public:
//       static constexpr const char* Keyword = "Tank:";
//       Tank() : CnfgClass(VsimType::Tank) { MakePport(0, &P, &h, &rho, &zz); }
//       void PortCnfg(Wport* w) override { Attach(pport[0], w); }
//       void DefXvrs(VsimRef& ref) override { ref.Name("P", &P); ref.Name("T", &T); }
//       void Calc_Init() override { AddState(&m, &dm); }
//       void Calc_D() override { dm = pport[0]->SumW(); }
//   };
//
// The simulator runs the units in the order of its lists: the build
// (Calc_PreInit, Calc_Init), every derivative evaluation (P Calc_A, C
// Calc_A, W Calc_A, P Calc_D, W Calc_D, C Calc_D), Calc_Post after each
// engine step's integration, Calc_Restore and Calc_Save with the model's
// restore and save phases. Units report their structure with Print; the
// bases' placeholders write "--- <base>::<operation>()  <name>".
#pragma once

#include "cnfg.h"
#include "compdef.h"
#include "node.h"
#include "paramset.h"
#include "vector.h"

#include <cmath>
#include <cstdarg>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class PModel;
class WModel;
class VsimModl;
class VsimSolver;
struct Pport;

// Rows of the unit-type table (VsimUnitTypes) that units of this system
// use as their type codes.
namespace VsimType {
constexpr int PModel = 0;
constexpr int WModel = 1;
constexpr int CModel = 2;
constexpr int PType1 = 3;
constexpr int PType2 = 4;
constexpr int WType1 = 5;
constexpr int WType2 = 6;
constexpr int Tank = 7;
constexpr int Tank2 = 8;
constexpr int TankLiq = 10;
constexpr int Valve = 30;
constexpr int Pump = 33;
constexpr int Heatex = 34;
constexpr int Source = 36;
constexpr int Source2 = 37;
constexpr int PidCon = 44;
constexpr int CalcCon = 46;
constexpr int Count = 47;
} // namespace VsimType

// The name of row code of the unit-type table; "" outside 0..46.
const char* VsimUnitTypeName(int code);

// The ranges of the parameters the units compute with. Beyond them the
// products the equations form (mass from volume and density, pressure from
// a liquid column, flows from coefficients) leave the range of the values
// links carry, or the fluid models divide by nothing; a parameter outside
// is refused at the build with a line naming the unit and keyword.
namespace VsimRange {
constexpr double Pressure = 1e4;       // |P|, bar
constexpr double TempLow = -273.15;    // degrees Celsius (absolute zero excluded)
constexpr double TempHigh = 1e4;
constexpr double DensityLow = 1e-6;    // kg/m3
constexpr double DensityHigh = 1e5;
constexpr double Volume = 1e9;         // m3
constexpr double Level = 1e4;          // m
constexpr double Flow = 1e9;           // |W|, kg/s
constexpr double Coefficient = 1e6;    // flow coefficients, pump slopes, speeds
constexpr double Time = 1e9;           // time constants and delays
} // namespace VsimRange

// Kind words of the three families (sub-kind bits 8, 9 and 10).
namespace VsimKind {
constexpr KindWord P = 0x100;
constexpr KindWord W = 0x200;
constexpr KindWord C = 0x400;
} // namespace VsimKind

// A flow element's port: what it carries to the node port it is attached to.
struct Wport {
    int connected = 0;      // 1 while attached to a node port
    double* W = nullptr;    // the owner's flow through the port, positive into the node
    double* h = nullptr;    // enthalpy of the flow
    double* rho = nullptr;  // density of the flow
    Vector* zz = nullptr;   // composition (mass fractions) of the flow
    double Mw = 100.0;      // molar mass of the flow
    double reserved[4] = {};
    WModel* owner = nullptr;
    Wport* next = nullptr;  // next port attached to the same node port
    int unused = 0;
    PModel* pnode = nullptr; // the node named by the port's PortP keyword
    Pport* pport = nullptr; // the node port it is attached to

    // Sum of zz[id] times W over this port and the ports after it (the
    // inflow of component id); an id outside 0..7 is logged and gives 0.
    double Z(int id) const;
};

// A node's port: the node's state seen by the flow elements attached to it.
struct Pport {
    double* P = nullptr;    // pressure, bar
    double* h = nullptr;
    double* rho = nullptr;
    Vector* zz = nullptr;
    double Mw = 100.0;
    double unused = 0.0;
    PModel* owner = nullptr;
    Wport* first = nullptr; // first attached flow-element port
    // The node holds nothing to give (an empty liquid tank): the flow
    // elements attached to it let nothing out of it.
    bool empty = false;

    // Sums over the attached ports (0 with none): W, the positive W
    // (inflows), h times W, W / Mw * 1000 (molar flow), and the inflow of
    // component id (Wport::Z).
    double SumW() const;
    double SumWin() const;
    double SumHW() const;
    double SumMolW() const;
    double Z(int id) const;
    // Logs each attached port's unit and flow, then the sum.
    void PrintPortList() const;
};

// One reference keyword being declared ("Data=" of a link, "y=", "u=",
// "refslave=", "yff=" of a controller): its names are supplied by the
// referenced unit, each standing for the address of one of its doubles.
// Built on the enumeration declaration: reading a name stores its address
// in the place, writing gives back the name whose address is stored, and
// a name the unit does not declare is a bad enumeration value.
//
//   VsimRef ref(this, ParmUse::ReadWrite, 0, 0x0f, "Data=", &Data, &dataMark, &Reading);
//   ref.Open();
//   if (unit) unit->DefXvrs(ref);   // ref.Name("P", &P); ...
//   ref.Close();
class VsimRef {
public:
    // decl: the declaring object; mark: an int the declaration may list
    // (it reads 1 for the chosen name); reading (optional): where the
    // address a reader of the chosen name reads is stored.
    VsimRef(node* decl, int use, int attr, int access, const char* key, double** place, int* mark,
            double** reading = nullptr);
    void Open();
    // A name standing for address; one whose value is set from outside
    // while another value tells what the unit makes of it (a given flow
    // and the flow that passes) names that one as passed: readers read it.
    void Name(const char* name, double* address, double* passed = nullptr);
    void Close();
    const char* Key() const { return key_; }

private:
    node* decl_;
    int use_;
    int attr_;
    int access_;
    const char* key_;
    double** place_;
    int* mark_;
    double** reading_;
};

// What the three unit bases share.
class VsimUnit : public cell, public ParamSet {
public:
    // Header flags of every simulator class keyword.
    static constexpr int HeaderFlags = 6;

    VsimUnit(KindWord family, int typeCode);
    // Frees the parameter descriptors the unit made.
    ~VsimUnit() override;
    using cell::SetName;
    using ParamSet::SetName;

    // Units register no menu entries (draw type 32).
    int Draw(int type) override;

    // Whether the unit can take part in the build: a flow element whose
    // node port is not attached, a controller without its connections or a
    // unit that needs components where none are defined says why (with
    // Refuse) and is left out of the build and of every phase; its flows
    // then reach no node.
    virtual bool Buildable() { return true; }
    // Calc_Init once per build (a controller may initialise another first).
    void Init();
    // The build starts: faults may be logged again, Init runs again.
    void StartBuild();
    // The name of the unit's class in its messages ("Tank", "Valve", ...).
    const char* ClassName() const { return className; }
    // The title of the unit's parameter set: its name.
    QString Title() const override;

    virtual void DefXvrs(VsimRef& ref) = 0;
    virtual void DefConIO(VsimRef& ref) = 0;
    virtual void Print() = 0;
    virtual void Calc_PreInit() {}
    virtual void Calc_Init() = 0;
    virtual void Calc_A() {}
    virtual void Calc_D() {}
    // After each engine step's integration: units made with
    // RecalcAfterStep run their algebraic part (Calc_A) once more, so that
    // the values links and controllers read belong to the integrated
    // states rather than to the last derivative evaluation.
    virtual void Calc_Post();
    virtual void Calc_Restore() {}
    virtual void Calc_Save() {}
    // A plant resumed after a stop: restored to its last good state
    // (Calc_Restore), it goes on late model time units after that state's
    // time, the stop's time passed over.
    virtual void Calc_Resume(double late) { (void)late; }
    // The simulator integrates each engine step twice to judge it
    // (VsimModl::Advance): first at half the step, from the states of the
    // run at half the step that it carries alongside, then the run itself.
    // HoldStep keeps, at the start of the step, what the unit's equations
    // move on besides its registered states (delay lines, a discrete
    // controller's sample time, a dead band), and RewindStep brings it
    // back before the run integrates the step. The base keeps nothing.
    virtual void HoldStep() {}
    virtual void RewindStep() {}
    // The simulator whose list holds the unit (null outside one).
    VsimModl* Sim() const;
    // The row of the unit-type table.
    int TypeCode() const { return type; }

    // After an engine step: whether the unit's state has left its physical
    // bounds (a negative mass or pressure, more liquid than the tank holds,
    // a valve beyond 0 .. 100 %, a value beyond the range the unit refuses
    // as a parameter or no finite number); why says what, with the value.
    // The base checks that the states the unit registered are finite
    // numbers; PModel adds the pressures of its ports, WModel the flows
    // through its ports.
    virtual bool OutOfBounds(std::string& why);
    // The end of a fault episode (Fault): a fault that was not met since
    // the last end is logged again when it comes back. The simulator ends
    // one after each engine step of a plant and with each history pass of
    // a model, so that a fault met in every derivative evaluation, or in
    // every prediction of a model, is logged once. A warning (Warning)
    // ends its episode only after it has stayed away for WarningHoldOff
    // seconds of plant time: a demand that chatters across a valve's stop
    // is one episode, not a line every other step.
    void EndEpisode();
    static constexpr double WarningHoldOff = 600.0;
    // Writes the printf-style text into why and gives true: the report of
    // OutOfBounds.
    static bool Bad(std::string& why, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The longest internal step the method follows the unit's lag or
    // node at, as last measured (StableLag, StableNode); 0 when not known.
    double StableStep() const { return stableStep; }
    // The number of components of the unit's simulator (outside one, of the
    // current table).
    int Components() const;
    // The states the unit registered at the build: their first position in
    // the main solver and their count.
    int FirstState() const { return firstState; }
    int StateCount() const { return stateCount; }
    // The plant time (seconds) of the unit's simulator now.
    double PlantTime() const;
    // Whether the fluid the unit holds, or gives out of its own, has no
    // properties at the unit's given state (a tank's start, a boundary's
    // or a source's P= and T=): its fluid model gives no finite density,
    // energy and enthalpy there, or a density not above 0 (a gas at or
    // below 0 bar). P and T give that state. The simulator does not start
    // a tank without them, nor a plant where such a fluid would flow into
    // a tank (VsimModl). The base holds no fluid.
    virtual bool FluidMissing(double& P, double& T) const
    {
        (void)P;
        (void)T;
        return false;
    }

    // Left out of the last build (Buildable said no).
    bool refused = false;

protected:
    // The placeholder line of a base operation: "--- <base>::<operation>()  <name>".
    void Placeholder(const char* base, const char* operation);
    // Logs ">>> ERROR: <class> <name>: <why>: left out of the simulation"
    // and gives false.
    bool Refuse(const char* why);
    // Refuses the unit when no components (CompDef:) are defined: "no
    // components (CompDef:) " followed by purpose.
    bool ComponentsDefined(const char* purpose);
    // A fault of the unit's equations (a division the state leaves
    // undefined): while bad, the caller holds its previous values; the
    // first evaluation of each episode (EndEpisode) logs ">>> ERROR:
    // <simulator> (system <name>): <class> <name>: <text>" (printf-style),
    // later ones are silent until the fault has stayed away for a whole
    // episode. Gives bad.
    bool Fault(unsigned bit, bool bad, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    // The same for what the unit holds to a limit of its own (a demand
    // beyond a valve's stroke): logged as ">>> WARNING: ...", once per
    // episode. The bits are shared with Fault.
    bool Warning(unsigned bit, bool bad, const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 4, 5)))
#endif
        ;
    // A fault met while another one lasts that belongs to it (a tank that
    // runs empty again and again): the fault of bit, when it was logged in
    // this episode, counts as met, so that its episode goes on without a
    // line.
    void FaultLasts(unsigned bit) { seen |= faults & bit; }
    // A parameter the unit computes with, checked at the build: a value
    // that is no finite number within lo .. hi is logged (">>> ERROR:
    // <class> <name>: <key> <value> is not a positive number" when lo is
    // above 0 and the value is not, else "... is outside <lo> .. <hi>",
    // then ", <standard> used") and replaced by standard. Gives whether
    // the value was kept.
    bool Param(const char* key, double& value, double lo, double hi, double standard);
    // A pressure parameter: beyond VsimRange::Pressure it is refused as
    // Param does; a negative absolute pressure is logged and kept (the
    // equations take it as given).
    void Pressure(const char* key, double& value, double standard);
    // A temperature parameter (above absolute zero, VsimRange::TempHigh at
    // most).
    void Temperature(const char* key, double& value, double standard);
    // A first-order lag of time constant tau (key names its setting) that
    // the explicit methods integrate only with internal steps shorter than
    // their stable step (2 tau for EULER, 2.78 tau for RK4): a longer dT=
    // is logged at the build with the settings to change. A lag of 0.0001
    // or less acts as none and is not checked.
    void StableLag(const char* key, double tau);
    // The same for a node whose states move with the time constant tau
    // (PModel::CheckStep): the method needs steps below NodeMargin times
    // its stable factor times tau; a longer dT= is logged with the step to
    // use (again only when a later measurement asks for a step below 0.9
    // of the one logged).
    void StableNode(double tau);
    // The share of the stable step of a lag that a node's step is held
    // to: its time constant is measured at one state (the first engine step
    // that tells it, again when its elements open much further), and moves
    // as the node does.
    static constexpr double NodeMargin = 0.9;
    // "<simulator kind> <name> (system <name>)" of the unit's simulator, ""
    // outside one.
    std::string Where() const;
    // Takes ownership of a parameter descriptor for the GUI's editors.
    void AddParam(ModelParam* param) { params << param; }
    // The main solver of the owning simulator (null outside one).
    VsimSolver* MainSolver() const;
    // Whether a fluid's density, energy and enthalpy are no properties
    // (FluidMissing).
    static bool NoProperties(double rho, double u, double h)
    {
        return !std::isfinite(rho) || !std::isfinite(u) || !std::isfinite(h) || !(rho > 0);
    }

    int type;
    const char* className;
    bool RecalcAfterStep = false;

private:
    // Logs a fault (or a warning) of bit met now, once per episode.
    void Report(bool warning, unsigned bit, const char* format, va_list args);

    unsigned faults = 0; // logged in this episode
    unsigned seen = 0;   // met since the last end of an episode
    unsigned warned = 0; // the bits of faults logged as warnings
    double warnedAt[32] = {}; // plant time each warning bit was last met
    double stableStep = 0.0;  // StableStep
    double warnedStep = 0.0;  // the stable step a StableNode line gave last
    bool initialised = false;
    // The states the unit registered at the build: positions in the main
    // solver.
    int firstState = 0;
    int stateCount = 0;
};

class PModel : public CnfgClass<PModel, VsimUnit> {
public:
    static constexpr const char* Keyword = "PModel:";
    // The units built on PModel go into the simulator's "PModels".
    static node* OwnerList();

    static constexpr int Ports = 4;

    explicit PModel(int typeCode = VsimType::PModel);
    // Detaches every flow-element port from its ports and frees them.
    ~PModel() override;
    int Keywords() override;

    // Accepts a flow element's port: a node chooses one of its ports and
    // attaches the Wport there with Attach. Runs inside the flow element's
    // keyword declarations, so a node may declare its own choice keyword.
    virtual void PortCnfg(Wport* w);
    void DefXvrs(VsimRef& ref) override;
    virtual void DefConY(VsimRef& ref);
    virtual void DefConU(VsimRef& ref);
    void DefConIO(VsimRef& ref) override;
    void Print() override;
    void Calc_Init() override;
    // The states (VsimUnit), and the pressures of its ports: beyond
    // VsimRange::Pressure or no finite number.
    bool OutOfBounds(std::string& why) override;
    // Whether the node gives out no more than it holds: the simulator then
    // runs LimitOutflow after the flow elements' algebraic part of every
    // derivative evaluation, and after each engine step.
    virtual bool LimitsOutflow() const { return false; }
    // Scales the flows out of the node (WModel::ScaleFlow) so that an
    // internal step of length dt takes no component below 0; gives whether
    // it scaled.
    virtual bool LimitOutflow(double dt);

    // The share of its pressure by which the Jacobian's forward-difference
    // step (VsimSolver::Perturbation) of one of the node's states moves it
    // at most; 0 for a node that holds no such states. The flows through a
    // coefficient run linear within a band of dP = 0 that spans it
    // (vsimvalves.cpp).
    virtual double PressureHair() const { return 0.0; }

    // The node's temperature (C), when it has one.
    virtual bool NodeTemperature(double& T) const
    {
        (void)T;
        return false;
    }
    // What the simulator judges the node's integration by (VsimModl): its
    // pressure P (bar) and, where withT, its temperature T (C) now. False
    // for a node whose states are not judged: the base, which holds none,
    // and a node whose own limits hold what it holds within a step (a
    // liquid tank's level), judged by its bounds. The states of flow
    // elements and controllers (a lag, an integral term) are judged by
    // what they move in the nodes, and by their bounds.
    virtual bool JudgedValues(double& P, double& T, bool& withT) const
    {
        (void)P;
        (void)T;
        (void)withT;
        return false;
    }
    // What the node's heat input lifts its temperature by where its
    // inflows carry the heat away (K): the heat over the inflows' mass
    // flow times their heat capacity. 0 for a node that takes no heat or
    // has no inflow.
    virtual double HeatRise() const { return 0.0; }
    // The range the judge measures the node's value k (0 its pressure, 1
    // its temperature) against: what the value and those that drive it
    // spanned since the build (WidenJudgedRange), at least JudgedFloor[k].
    // A step whose error passes JudgedShare[k] of it was not followed.
    double JudgedRange(int k) const;
    // Widens the ranges by the node's values now and, for the pressure,
    // by the pressures of the nodes across its elements (its boundaries
    // and neighbours, which drive its flows), for the temperature by
    // what those elements deliver into it and by where its heat input
    // takes it (HeatRise). A node that has no judged values widens
    // nothing.
    void WidenJudgedRange();
    // A build starts: nothing spanned yet.
    void ForgetJudgedRange();
    static constexpr double JudgedShare[2] = {2.5e-3, 1e-2};
    static constexpr double JudgedFloor[2] = {0.1, 15.0}; // bar, K
    // Whether the node checks after each engine step that its pressure (and
    // temperature) stay within what is connected to it (OpenRange,
    // OutsideRange): the tanks that integrate their contents.
    virtual bool RangeChecked() const { return false; }
    // The mass the node holds (kg; 0 for a node that holds none).
    virtual double HeldMass() const { return 0.0; }
    // Once, at an engine step's first derivative evaluation (after every
    // unit's algebraic part): how fast the node's registered states move
    // with what they are coupled to. The rate of the node is the sum of
    // each state's rate of change per unit of itself (the trace of its
    // block of the Jacobian: its flows through the elements attached to
    // it, computed again with each state moved by a hair), plus, for each
    // node across its elements that integrates what it holds, how strongly
    // the two move each other (the square root of the trace of the product
    // of the two blocks that couple them, which no scale of the states
    // changes): a bound on the fastest pace of the plant around the node,
    // as a row of the Jacobian bounds its eigenvalues (Gershgorin), whose
    // inverse is the time constant StableNode checks dT= against. The
    // values are as they were afterwards. Where an element whose flow
    // follows the pressures has little pressure difference across it
    // (below a quarter of the largest across the node's elements) and the
    // node's flows do not yet balance, a flow's square root is steep where
    // the plant is and singular at the balance it heads for: its pace
    // says nothing of the step the plant needs; then, and for a node at
    // rest at the pressure of everything across it, false, with nothing
    // done, and the simulator asks again at the next engine step. So too
    // while a pressure difference across such an element is within
    // PaceSingular of the node's pressure, balanced or not.
    bool CheckStep();
    // Whether an element attached to the node opened much further (its
    // Opening above OpeningGrowth times the largest it had at a
    // measurement) since its pace was measured: the node's pace is then
    // to be measured again.
    bool OpeningGrew() const;
    static constexpr double OpeningGrowth = 1.25;
    // A build starts: no pace measured yet.
    void ForgetPace() { openings.clear(); }
    // Whether the node's pace is measured (CheckStep): the tanks that
    // integrate what they hold.
    virtual bool Paced() const { return false; }
    // In a controller's model (not a plant), once after every unit has
    // registered its states: a node that lets go of what passes a physical
    // limit (a vented tank spilling over its top) registers after them a
    // state that counts what it let go since the pass began, so that in
    // the model's forecasts (VsimModl::Forecasting) the value its links
    // read stands for the overflow and keeps the gain the controller
    // measures. The base counts nothing.
    virtual void CountOverflow(VsimModl& model) { (void)model; }
    // At the start of an engine step (the first derivative evaluation,
    // which sees the step's starting state): the pressures and
    // temperatures the node and the nodes across its elements start from,
    // and what it holds. Nothing is spanned when an element attached to it
    // sets its flow otherwise than by the pressures (WModel::Across): a
    // pump, a given flow or a source may drive a node beyond its
    // neighbours; its mass balance is followed all the same. sim is the
    // simulator stepping (its model time is read again at the end).
    void OpenRange(const VsimModl& sim);
    // What the heat put into the node in the model time dt would move of
    // its pressure (bar) and temperature (K) at its present contents, mass
    // the least it held in that time: the allowance OutsideRange makes for
    // the heat. 0 for a node that takes no heat.
    virtual void HeatShift(double dt, double mass, double& dP, double& dT) const
    {
        (void)dt;
        (void)mass;
        dP = dT = 0.0;
    }
    // After the engine step: whether the pressure P left the range of the
    // pressures of the nodes across its elements (at the start and at the
    // end of the step), or the temperature T (C) what those temperatures
    // and its own allow, each widened by what the heat put in moves it
    // (HeatShift). Beyond the range by more than a twentieth of the bound
    // the state is out of bounds: the exact solution never gets there,
    // and an integration whose error its judge accepts (VsimModl) stays
    // inside. A node that started the step further outside (built there,
    // or left there by a neighbour that moved) may stay there or move in,
    // never further out, nor over the range to its other side. A gas heats as it is compressed and
    // cools as it expands, so for a node whose enthalpy is gamma times its
    // internal energy (cp over cv; 1 for a liquid) the temperature's
    // bounds are, in kelvin, gamma times the hottest temperature of the
    // node and the nodes across above and the coldest times (P / highest
    // pressure) to the power 1 - 1/gamma below. withT false checks the
    // pressure only.
    bool OutsideRange(double P, double T, bool withT, double gamma, std::string& why);

    // Attaches w at the end of p's chain; a Wport attached elsewhere moves
    // (it leaves its old chain first); the same port twice is attached once.
    static void Attach(Pport* p, Wport* w);
    // Takes w out of the chain it is attached to.
    static void Detach(Wport* w);
    // The structure report of port i: "       PORT<i>" and label followed
    // by the port list when a flow element is attached, else
    // "       PORT<i> NOT connected".
    void PrintPort(int i, const char* label);

    PvtState pvt;
    Pport* pport[Ports] = {};

protected:
    // Makes port i (owned by the unit) seeing the given values.
    Pport* MakePport(int i, double* P, double* h, double* rho, Vector* zz);

private:
    // The pressures and temperatures across the node's elements, added to
    // the range; false when an element sets its flow otherwise.
    bool Span(bool withT);
    // CheckStep's part, evaluate running the node, the nodes across and
    // the elements between: the rate of the node with the nodes across.
    double PaceRate(const VsimSolver& solver, const std::vector<PModel*>& across,
                    const std::function<void()>& evaluate);

    // The sum of the flows into the node through its ports (kg/s).
    double NetInflow() const;

    // The range of this step (OpenRange).
    bool opened = false;  // a range is open
    bool ranged = false;  // pressures spanned
    bool rangedT = false; // temperatures spanned
    double Plo = 0.0, Phi = 0.0, Tlo = 0.0, Thi = 0.0; // the node's own and the nodes' across
    double nodesLo = 0.0, nodesHi = 0.0;               // the nodes' across only
    double startP = 0.0;      // the node's pressure at the start of the step
    double startLo = 0.0, startHi = 0.0; // the nodes' across at the start
    double startMass = 0.0;   // what it held then
    double startTime = 0.0;   // the model time then
    const VsimModl* stepping = nullptr; // the simulator that opened the range
    // The judge's ranges (WidenJudgedRange): the least and the most of
    // the pressure (0) and the temperature (1).
    double judgedLo[2] = {HUGE_VAL, HUGE_VAL};
    double judgedHi[2] = {-HUGE_VAL, -HUGE_VAL};
    // The elements attached at the last measurement of the node's pace and
    // the largest Opening each had at one (OpeningGrew).
    std::vector<std::pair<const WModel*, double>> openings;
};

class WModel : public CnfgClass<WModel, VsimUnit> {
public:
    static constexpr const char* Keyword = "WModel:";
    // The units built on WModel go into the simulator's "WModels".
    static node* OwnerList();

    static constexpr int Ports = 8;

    explicit WModel(int typeCode = VsimType::WModel);
    // Detaches its ports and frees them.
    ~WModel() override;
    int Keywords() override;

    void DefXvrs(VsimRef& ref) override;
    virtual void DefConY(VsimRef& ref);
    virtual void DefConU(VsimRef& ref);
    void DefConIO(VsimRef& ref) override;
    // Sets the composition, or the flow, enthalpy, density and composition,
    // from outside.
    virtual void SetPortvar(double W, double h, double rho, double Mw, double P, double T, const Vector& zz);
    virtual void externFlow(double W, double h, double rho, const Vector& zz);
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;
    // The states (VsimUnit), and the flows through its ports: beyond
    // VsimRange::Flow or no finite number.
    bool OutOfBounds(std::string& why) override;
    // The node port across the element from side, when the element's flow
    // runs between its two nodes by their pressures alone (from the higher
    // to the lower, none when they are equal: a valve, a heat exchanger);
    // null for an element that sets its flow otherwise (given flows,
    // sources, pumps, a valve whose flow is set from outside).
    virtual const Pport* Across(const Pport* side) const
    {
        (void)side;
        return nullptr;
    }
    // The temperature (C) of what the element delivers from the node port
    // across it (Across) into the other; false when it cannot tell. The
    // base: the temperature of the node across, unchanged.
    virtual bool DeliveredTemperature(const Pport* across, double& T) const;
    // Whether Calc_A may run again on the same values with the same
    // result (a node measuring its pace runs it, PModel::CheckStep); not
    // so for an element that moves something on at each run (a delay
    // line).
    virtual bool Repeatable() const { return true; }
    // How far the element lets its flow through (a valve: Cv times its
    // characteristic at its position): a node measures its pace again when
    // this grows much (PModel::OpeningGrew). 0 for an element whose flow
    // does not follow an opening.
    virtual double Opening() const { return 0.0; }
    // Scales the flow through every port by s (0 <= s < 1): a node that
    // runs empty within the next internal step lets out only what it holds
    // (TankL). The base scales the values its ports point at (each once);
    // given flows (WType1, ...) keep their demand, as their ports point at
    // the flow that passes.
    virtual void ScaleFlow(double s);

    PvtState pvt;
    Wport* wport[Ports] = {};
    int curPort = 0; // index of the port whose PortP keyword matched last

    // The node port that port i is attached to (null when it is not).
    Pport* NodePort(int i) const
    {
        const Wport* w = i >= 0 && i < Ports ? wport[i] : nullptr;
        return w && w->connected ? w->pport : nullptr;
    }

protected:
    Wport* MakeWport(int i, double* W, double* h, double* rho, Vector* zz);
    // Across for a two-port element whose flow follows the pressures of
    // the nodes of ports 0 and 1.
    const Pport* OtherSide(const Pport* side) const;
    // Refuses the unit (Refuse) when one of its ports 0 .. count-1 is not
    // attached to a node.
    bool PortsAttached(int count);
    // Whether one of the ports 0 .. count-1 has lost its node while the
    // simulator runs (a member update of "PortP<i>="): logged once; the
    // caller then holds its values.
    bool PortsOpen(int count);
    // The structure report of port i: "       PORT<i> === <node>" when it
    // is attached, else "       PORT<i> NOT connected".
    void PrintPort(int i);
    // "PortP0=" .. "PortP7=" for the ports the unit has (paths from the
    // simulator's "PModel" list), each followed by the node's PortCnfg
    // while it is the current port.
    void DeclarePorts();
};

class CModel : public CnfgClass<CModel, VsimUnit> {
public:
    static constexpr const char* Keyword = "CModel:";
    // The units built on CModel go into the simulator's "CModels".
    static node* OwnerList();

    explicit CModel(int typeCode = VsimType::CModel);
    int Keywords() override;

    void DefXvrs(VsimRef& ref) override;
    void DefConIO(VsimRef& ref) override;
    virtual void DefConRef(VsimRef& ref);
    void Print() override;
    void Calc_Init() override;
    void Calc_A() override;
    void Calc_D() override;

    double* con[4] = {};          // connections of a controller
    VsimUnit* conUnit[4] = {};    // the units they belong to
};

// The composition keyword ("zz=", mass fractions): a vector of doubles
// that keeps its 8 places whatever count the text gives (missing places
// read as 0, extra ones are dropped).
int ParmComposition(node* decl, int use, int attr, int access, const char* key, Vector* zz);
// An 8-place composition with the first component 1.
void InitComposition(Vector& zz);
// Copies the first Ncomp entries of a node's composition.
void CopyComposition(Vector& to, const Vector* from);

// An object-reference keyword that must name a unit (or "0" for none): a
// path to anything else, or to nothing, is a bad value and leaves the
// reference as it was. Returns the declaration's result.
int ParmUnitRef(node* decl, int use, int attr, int access, const char* key, node** ref, node* root);

// The list of the current simulator that a unit, link or plot header
// appends to (null outside a simulator).
node* CurVsimList(node* VsimModl::*list);
