// Subroutine models: models whose equations are compiled code, a routine
// that advances a state vector of doubles by one step.
//
//   SubrModl  "SubrModl:" in an application's "Modls": the application's
//             model, run through the calculation phases and differentiated
//             by the controller (a CtrlModl).
//   SubrProc  "SubrProc:" in the root's "Procs": the same model simulating
//             the plant, driven by the root's read and write passes.
//   SubrXvr   "SubrXvr:" under either: links one state element (by number
//             or by name, "DtaIx=") to the variable of the link's name.
//
// Site models derive from SubrModl: their constructor allocates State and
// Saved (and IntData when they use it), records the lengths in StateSize
// and IntSize, sets Routine (and Names when their elements have names), and
// they may replace CallSubr. A model without a site class chooses one of
// the demonstration routines by its name: "model3", "model4", "dmmy_modl".
//
// The routine protocol (SubrPhase): the routine gets the address of State,
// the address of Saved and one phase flag. Element 0 of both arrays holds
// the system's sample time in seconds, written by the model before the
// initialise call.
#pragma once

#include "basemodl.h"
#include "pvr.h"

#include <vector>

class Xvr;

// The phases of a routine call.
namespace SubrPhase {
constexpr int Init = 0x1;       // allocate missing arrays, set the initial values
constexpr int Restore = 0x10;   // State := Saved
constexpr int Step = 0x40;      // advance one step (inputs stored, outputs read afterwards)
constexpr int PreUpdt = 0x100;  // before the measurement update
constexpr int MeasMod = 0x200;  // measurement modification
constexpr int Updt = 0x400;     // measurement update
constexpr int Save = 0x800;     // Saved := State
constexpr int Release = 0x40000; // release what the routine holds
} // namespace SubrPhase

// A model routine: (address of State, address of Saved, phase flag).
using SubrRoutine = void (*)(double** state, double** saved, int flags);

// The demonstration routines and what the model needs to know of them.
// Each allocates its arrays (new double[] of its length, zeroed) when it is
// called with Init and finds them missing.
void SubrModel3(double** state, double** saved, int flags);  // two heated tanks, 24 elements by number
void SubrModel4(double** state, double** saved, int flags);  // two tanks with levels, 45 named elements
void SubrDmmyModl(double** state, double** saved, int flags); // does nothing, 100 elements
constexpr int SubrModel3Size = 24;
constexpr int SubrModel4Size = 45;
constexpr int SubrDmmyModlSize = 100;
// The element names of SubrModel4 in index order, ending with "".
extern const char* const SubrModel4Names[];

class SubrModl : public CnfgClass<SubrModl, CtrlModl> {
public:
    static constexpr const char* Keyword = "SubrModl:";

    // Kind word 0x500200; every array and the routine null.
    SubrModl();
    // Releases the routine (Release) and frees the arrays.
    ~SubrModl() override;

    // Makes the model current, then handles, in this order: 0x1 initialise
    // (routine chosen by name when none is set, sample time, routine, links
    // bound), 0x10 restore, 0x20 forward run over the calculation window,
    // 0x400 measurement update, 0x800 save, 0x80 read inputs (values to the
    // variables as measurements), 0x40 write outputs (the variables' values
    // to the elements, then one step).
    int Calc(int flags) override;
    int Keywords() override;

    // The address of the State (IntData) element an index text names: a
    // number, or a name of the Names list. Null when the array is missing,
    // for index 0 (the sample time is never given out) and, with the "No
    // data for ix" report, for an index that names nothing or lies beyond
    // the array.
    virtual double* DataElement(const char* ix);
    virtual int* IntElement(const char* ix);
    // Runs the routine with the addresses of State and Saved. Nothing runs
    // while the arrays are missing.
    virtual void CallSubr(int flags);

    // The element index an index text names: the number it begins with
    // (texts beginning with a digit), else the position of the first equal
    // name in Names. No Names list or no match: reported ("** No data for
    // ix ..." posted at level 1 for the system, a FATAL ERROR line in the
    // log) and 0.
    int DataIndex(const char* ix);

    // The variable an int element refers to (set when a link binds with an
    // index that also names an int element); null when none.
    Xvr* IntRef(int index) const;

    // Fields (all null after construction).
    const char* const* Names = nullptr; // element names, ending with ""
    double* State = nullptr;            // State[0]: sample time in seconds
    int* IntData = nullptr;
    double* Saved = nullptr;
    SubrRoutine Routine = nullptr;
    // Elements in State and Saved, and in IntData; set by whoever allocates
    // the arrays. Indexes at or beyond them are refused.
    int StateSize = 0;
    int IntSize = 0;

private:
    // Chooses the routine by the object's name (Init without a routine).
    void ChooseRoutine();
    // Reports an index text that names no element.
    void NoData(const char* ix);
    // An int element holds 1 + the position of its variable here.
    std::vector<Xvr*> intRefs;
    friend class SubrXvr;
};

class SubrProc : public CnfgClass<SubrProc, SubrModl> {
public:
    static constexpr const char* Keyword = "SubrProc:";
    static node* OwnerList() { return BaseProc::OwnerList(); }

    // Kind word |= 0x400200 (it stays 0x500200).
    SubrProc();
    int Keywords() override;
};

class SubrXvr : public CnfgClass<SubrXvr, Pvr> {
public:
    static constexpr const char* Keyword = "SubrXvr:";

    // Kind word 0x8fff02.
    SubrXvr();
    // Initialise (0x1) only: binds to the variable, resolves the element
    // and, under a model running the do-nothing routine, sets it to Init.
    int Calc(int flags) override;
    int Keywords() override;
    Pvr* Clone() override;

    static constexpr int DtaIxSize = 20;
    char DtaIx[DtaIxSize] = {0}; // "DtaIx=": element number or name; empty: the link's name
    double* Data = nullptr;      // the element, resolved at initialisation
    double Init = 0.0;           // "Init=": initial value under the do-nothing routine
};
