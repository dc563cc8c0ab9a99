// Transfer-function models: a linear model of an application built from one
// step-response element per pair of controlled variable and input variable,
// and the same structure standing in for the plant.
//
//   ExprModl  "ExprModl:" in an application's "Modls": the application's
//             model; predicts its controlled variables.
//   ExprProc  "ExprProc: <application>" in the root's "Procs": simulates the
//             plant of the application of that name from ".pdf" files.
//   ExprCvr   one per controlled variable (a link bound to its Cvr): model
//             value, free-response prediction and the calculation phases.
//   ExprIvr   one per (Cvr, input) pair (a step-response element named
//             "<Cvr>_<input>"), with its transfer-function parameters.
//
// ExprCvr and ExprIvr are built at initialisation from the application's
// variables (Cvrs in order, under each the Mvrs and then the Dvrs); they are
// never read from or written to configuration text.
//
// A plant simulated by an ExprProc is stepped by the root's passes: the
// read pass (0x80) hands every Cvr its model value and stores the inputs'
// measurements again; the write pass (0x40) applies manual moves of the
// inputs to their next measurement and advances the model by one step on
// the inputs' measurement changes at N + 1.
#pragma once

#include "basemodl.h"
#include "pvr.h"
#include "stepmodl.h"
#include "vector.h"

#include <unordered_map>
#include <vector>

class Cvr;
class ExprCvr;
class ExprIvr;
class Mvr;

// The step response of ampl (lead1 p + 1) / ((lag1 p + 1)(lag2 p + 1)) with
// the step delayed by the whole steps of delay, by backward differences at
// the sample time dt (all times in minutes); coefficient i of out (n
// coefficients, resized) is the response at the end of step i. Every
// constant and value is single precision. Returns false, leaving out
// untouched, when dt is not positive or the parameters give no finite
// response.
bool TransferStepResp(float ampl, float lag1, float lag2, float lead1, float delay, float dt, int n, FVector& out);

class ExprModl : public CnfgClass<ExprModl, BaseModl> {
public:
    static constexpr const char* Keyword = "ExprModl:";

    ExprModl();
    // Initialise (0x1) or reload (0x4): builds one ExprCvr per Cvr of the
    // current application with one ExprIvr per input under it; with 0x1 each
    // is initialised at once (model files read). Other calls go to the
    // children.
    int Calc(int flags) override;
    int Draw(int type) override;
    int Keywords() override;

    // The link of the Cvr of this name, or null.
    ExprCvr* FindCvr(const char* name);
    // The element "<cvr>_<input>", or null.
    ExprIvr* FindElement(const char* cvr, const char* input);
    // The model table of a variable's page: for a Cvr its elements from
    // each input, for an input its elements into each Cvr; elements with
    // an active model only.
    void DocModelRows(node* var, std::vector<DocModelRow>& rows) override;

    // Controller hooks: the controller's step-response hooks (CtrlHooks,
    // family StepResponse).
    void CtrlSetup(int n) override;
    void CtrlHorizons() override;
    void CvrAmats() override;

    // ---- One pass of the model over its links (any Calc but initialisation
    // and reload), which run one after another. Every link has an element
    // from the same inputs, and within a pass an input's change at a step,
    // its manual move and its stored measurement are the same for every
    // link: they are taken once per pass and shared, instead of once per
    // element (20,000 elements of 100 Mvrs and 200 Cvrs). Outside a pass
    // (a link called on its own) each element takes them itself.

    // The place of an input in the model's input table (added when new).
    int SharedInput(Xvr* input);
    // Whether a pass runs now.
    bool InPass() const { return inPass; }
    // The change of shared input k (= input) at step i: its measurement
    // change (measured) or, for an Mvr, its planned move; worked out the
    // first time in the pass.
    double SharedChange(int k, Xvr* input, int i, bool measured);
    // The once-per-pass work on an input: true the first time it is asked
    // for input k in this pass (the caller then does it).
    enum class InputTask { ManualMove, StoreMeas };
    bool FirstInPass(int k, InputTask task);

protected:
    // Builds the structure for the current application.
    void Build(int flags);
    // node::Calc over the links as one pass.
    int RunPass(int flags);

private:
    // The inputs of the links' elements, each once, in the order first met.
    std::vector<Xvr*> inputs;
    std::unordered_map<const Xvr*, int> inputIndex;
    bool inPass = false;
    long long pass = 0; // counts the passes; a stamp below of another pass is stale
    // The changes taken in this pass: slot (i mod ChangeSlots, input), with
    // the pass, step and kind of change each holds.
    static constexpr int ChangeSlots = 128;
    struct Change {
        long long pass = -1;
        int step = 0;
        bool measured = false;
        double value = 0.0;
    };
    std::vector<Change> changes;
    std::vector<long long> manualPass; // per input: the pass that applied its manual move
    std::vector<long long> storedPass; // per input: the pass that stored its measurement
};

class ExprProc : public CnfgClass<ExprProc, ExprModl> {
public:
    static constexpr const char* Keyword = "ExprProc:";
    static node* OwnerList() { return BaseProc::OwnerList(); }

    ExprProc();
    // Initialise (0x1): builds the structure of the application named like
    // this object ("** NO APPL for ExprProc **" when there is none). Other
    // calls (the root's read and write passes) go to the children.
    int Calc(int flags) override;
    int Draw(int type) override;
    int Keywords() override;
};

class ExprCvr : public CnfgClass<ExprCvr, Pvr> {
public:
    // Built by the models only: met in configuration text it is refused
    // ("missing/wrong list"), and it is never written.
    static constexpr const char* Keyword = "ExprCvr:";
    static constexpr int HeaderFlags = 0;
    static node* OwnerList() { return nullptr; }

    ExprCvr();
    // The calculation phases, in this order when several flags come
    // together: 0x1 initialise (model files, horizon, model value from the
    // measurement), 0x80000 reset, 0x40 or 0x10 horizon, 0x80 read pass,
    // 0x40 write pass, 0x10 restore, 0x20 forward run, 0x400 measurement
    // update, 0x800 save. Nothing happens after 0x1 while the horizon is 0
    // or the link is unbound.
    int Calc(int flags) override;
    int Draw(int type) override;
    int Keywords() override;

    // The bound controlled variable.
    Cvr* GetCvr() const;
    // H := the largest coefficient count of the elements; Pred and
    // PredSaved keep their first entries and are zero-filled.
    void ResizeHorizon();
    // One model step with the inputs at step i: their measurement changes
    // (measured, the read and write passes) or, for Mvr inputs, their
    // planned moves (the forward run). With extra, in the same walk over the
    // elements and before each element's move is taken: ManualMoves applies
    // the manual move of each input not under control as its next
    // measurement (the write pass); MarkInUse marks every element with a
    // response as in use (the forward run).
    static constexpr int ManualMoves = 1;
    static constexpr int MarkInUse = 2;
    void ModelStep(int i, bool measured, int extra = 0);

    int InitPending = 1;       // 1 until initialised from a valid measurement
    float ModelVal = 0.0f;     // model value, in the Cvr's transformed scale
    float ModelValSaved = 0.0f;
    float Integral = 0.0f;     // integrated increment ("Integ=" set)
    float IntegralSaved = 0.0f;
    int Horizon = 0;           // H
    FVector PredSaved;
    FVector Pred;              // Pred[k]: change of y from N + k to N + k + 1

private:
    // The elements in order, with what every step needs of them besides
    // their coefficients: a step walks this array rather than the list of
    // nodes (each node a cache miss away, one after the other). Laid out
    // again when the list has grown or its first node changed (elements
    // are only ever appended; the model replaces whole links) and, for one
    // element, when its input changed.
    struct Element {
        ExprIvr* e = nullptr;
        Xvr* input = nullptr; // its input when laid out
        Mvr* mvr = nullptr;   // that input as an Mvr, or null
        int shared = -1;      // its place in the model's input table, or -1
    };
    std::vector<Element> elements;
    node* laidFirst = nullptr;
    node* laidLast = nullptr;
    bool laidOut = false;
    const std::vector<Element>& Elements();
    // The parent model while it runs a pass, else null.
    ExprModl* PassModel() const;

    // One element's move in a model step, with its coefficients.
    struct Move {
        const float* a;
        int n;
        float scale;
        double du;
    };
    // Working room of ModelStep, kept between steps.
    std::vector<Move> moves;
    std::vector<double> next;

    // The change of element el's input at step i, shared through model
    // (null: none).
    double ElementChange(ExprModl* model, const Element& el, int i, bool measured);
    void StorePrediction(Cvr* cvr, int i);
    void ForwardRun(Cvr* cvr);
};

class ExprIvr : public CnfgClass<ExprIvr, StepModl> {
public:
    // Built by the models only, like ExprCvr.
    static constexpr const char* Keyword = "ExprIvr:";
    static constexpr int HeaderFlags = 0;
    static node* OwnerList() { return nullptr; }

    ExprIvr();
    int Draw(int type) override;
    int Keywords() override;
    // Clears the transfer-function parameters (C was replaced).
    void ModelChanged() override;

    // Active coefficients as the model uses them (times Scale).
    float StepCoef(int i) const;
    float StepIncr(int i) const;
    float StepSum(int n) const;
    // The candidate C from the element's transfer-function parameters
    // (nothing when lag1 <= 0).
    void CalcStepResp();
    // The candidate C from the given parameters when apply is 1.
    void SetTransfer(float ampl, float lag1, float lag2, float lead1, float delay, int apply);
    // Scales C by newGain / oldGain (both beyond 9e-10 in magnitude).
    void RescaleGain(float oldGain, float newGain);

    float GetScale() const { return Scale; }
    float GetAmpl() const { return ampl; }
    float GetLag1() const { return lag1; }
    float GetLag2() const { return lag2; }
    float GetLead1() const { return lead1; }
    float GetDelay() const { return delay; }
    // Member updates of the parameters (apply, log, send to the master).
    void SetAmpl(double v);
    void SetLag1(double v);
    void SetLag2(double v);
    void SetLead1(double v);
    void SetDelay(double v);
    const char* IvrName() const;
    const char* CvrName() const;

    float Scale = 1.0f;  // "Scale=": factor of every active coefficient
    float ampl = 0.0f;   // "ampl=": gain
    float lag1 = 0.0f;   // "lag1=": first time constant, minutes
    float lag2 = 0.0f;   // "lag2=": second time constant, minutes
    float lead1 = 0.0f;  // "lead1=": lead time constant, minutes
    float delay = 0.0f;  // "delay=": dead time, minutes

protected:
    void CandidatePeak(float peak) override;

private:
    // C from the given parameters; Ctext from the element's own.
    void Transfer(float a, float l1, float l2, float ld, float dl);
};
