// The base of the model-predictive control applications: the horizon
// ("Nhorz=", "Nstart="), the move blocking of every Mvr, the sensitivity
// storage of every Cvr and every matrix and vector of the steady-state and
// the dynamic quadratic programmes.
//
// Everything is sized once, at initialisation, for the largest possible use
// (every Mvr free, every Cvr with a set point and both limits). A controller
// step fills a leading part of each container and records the part in use
// in a count field; it never allocates.
//
// Sizes (fixed at initialisation):
//   nM1   = number of Mvrs + 1          nC1  = number of Cvrs + 1
//   npar  = 1 + sum of the Mvrs' Blocking lengths (move parameters + 1)
//   nhorz = "Nhorz=" as sized           nrow = nhorz * nC1
//   nrelx = 2 * sum of the Cvrs' RelxParam lengths
//   nvar  = npar + nrelx                ncon = 2 * (nvar + nrow)
// Each count is one above its largest use, so every container keeps a spare
// place and an application without Mvrs or Cvrs still gets containers of at
// least one element.
#pragma once

#include "baseappl.h"
#include "vector.h"

#include <cstdint>

class Mvr;
class Cvr;

// The result of one call of the QP solver (ql0001) as the solver gave it.
// IFAIL 0 is a solution; 1 (iteration limit) and 2 (accuracy too low to go
// on) leave only the last iterate, which is not a verified optimum; 3, 5
// and 10 + k are failures. ifail is -1 before the first call.
struct QldOutcome {
    int ifail = -1;
    int iter = 0; // the solver's ITER: 1 + the iterations performed
};

class MpcAppl : public BaseAppl {
public:
    // Kind word |= 0x300100; "Nhorz=" 80, "Nstart=" 0; every container empty.
    MpcAppl();
    ~MpcAppl() override;

    // BaseAppl::Calc with the same flags; on initialisation (0x1) then the
    // sizing of the blocking, the Cvr storage and every QP container. A
    // reload (0x4) sizes nothing.
    int Calc(int flags) override;
    // BaseAppl::Draw; collecting the shown plot groups (16) also counts the
    // Cvrs' column display masks.
    int Draw(int type) override;
    // BaseAppl's keywords, then "Nhorz=" and "Nstart=". The concrete
    // application writes its class header before calling it.
    int Keywords() override;

    int GetNhorz() const { return Nhorz; }
    int GetNstart() const { return Nstart; }
    // Stores "Nstart=" directly (no member update).
    void SetNstart(int n) { Nstart = n; }

    // The blocking an Mvr gets when its "Blocking=" is empty.
    static constexpr int DefaultBlockCount = 6;
    static constexpr int DefaultBlocking[DefaultBlockCount] = {2, 4, 7, 11, 16, 22};

    // ---- Parameters.
    int Nhorz = 80; // "Nhorz=": controller horizon, steps (the concrete
                    // application lowers it to "Npred=" before sizing)
    int Nstart = 0; // "Nstart=": first system step at which the controller computes

    // ---- Tuning read by the QPs and the move application. The concrete
    // application declares their keywords; the defaults are its defaults.
    float FeasTol = 1e-10f;      // "FeasTol=": accuracy passed to the QP solver
    float LinErrorLim = 1000.0f; // "LinErrorLim=": 2001 and 2002 also switch the QP dumps
    int DoStdSolve = 1;          // "DoStdSolve=": steady-state QP on
    int PriceOn = 1;             // "PriceOn=": Mvr prices enter the QPs
    float PriceScale = 1.0f;     // "PriceScale="
    float LinError = 0.0f;       // last linearisation error
    // Sensitivities of a model differentiated numerically (the perturbation
    // hooks of the models built on CtrlModl).
    int EachParam = 0;      // "EachParam=": one model run per move parameter (else per Mvr)
    float RelPert = 0.05f;  // "RelPert=": perturbation as a share of the Mvr's span
    float UpdFilt = 0.0f;   // "UpdFilt=": share of the previous matrix kept in a new one
    int FirstPertDone = 0;  // set by the first perturbation run, never cleared

    // ---- Sizes, fixed at initialisation (see the top of this file).
    int nM1 = 0;
    int nC1 = 0;
    int npar = 0;
    int nhorz = 0;
    int nrow = 0;
    int ncol = 0; // columns of the stacked matrices (= npar)
    int nrelx = 0;
    int nvar = 0;
    int ncon = 0;

    // ---- Parts in use, written by the controller step.
    int FreeMvrCount = 0;
    int FreeParCount = 0; // also the columns in use of Asetp, Acons, Aiv, MvrCons
    int SetpRowCount = 0;
    int ConsRowCount = 0; // also the rows in use of AconsCvrRelx
    int ConsCvrCount = 0;
    int RelxColCount = 0;
    int AivRowCount = 0;  // also the rows in use of MvrCons
    int AtQRowCount = 0;
    int AtQColCount = 0;

    // ---- Free move parameters.
    VectorOf<Mvr*> FreeMvrs; // nM1: the free Mvrs in parameter order
    VectorOf<Mvr*> ParMvr;   // npar: Mvr of each free parameter
    IVector ParBlock;        // npar: its block within the Mvr (0 = the move now)
    IVector ParIndex;        // npar: its column in every Cvr's Amat
    Vector ParOpt;           // npar: optimal new parameter value
    Vector ParCur;           // npar: current value (the Mvr's ParVal)
    Vector ParDelta;         // npar: unconstrained step, else 0
    Vector ParUpper;         // npar: largest allowed change
    Vector ParLower;         // npar: smallest allowed change

    // ---- Set-point rows.
    Matrix Asetp;              // "Asetp": nrow x npar
    VectorOf<Cvr*> SetpRowCvr; // nrow
    IVector SetpRowEval;       // nrow: evaluation point of the row, steps ahead
    Vector SetpDev;            // nrow
    FVector SetpWeight;        // nrow

    // ---- Constraint rows and relaxation columns.
    VectorOf<Cvr*> ConsCvrs;   // nC1: the Cvrs with a limit on
    Matrix Acons;              // "Acons": nrow x npar
    VectorOf<Cvr*> ConsRowCvr; // nrow
    IVector ConsRowEval;       // nrow
    Matrix AconsCvrRelx;       // "AconsCvrRelx": nrow x nrelx
    VectorOf<Cvr*> RelxColCvr; // nrelx
    IVector RelxColPoint;      // nrelx: relaxation point of the column within its Cvr
    Vector ConsLowDev;         // nrow
    Vector ConsHighDev;        // nrow

    // ---- Ideal-value rows and cumulative moves.
    Matrix Aiv;               // "Aiv": npar x npar
    VectorOf<Mvr*> AivRowMvr; // npar
    Vector IvDev;             // npar
    FVector IvWeight;         // npar
    Matrix MvrCons;           // "MvrCons": npar x npar
    Vector MvHighDev;         // npar
    Vector MvLowDev;          // npar

    // ---- Dynamic programme.
    Vector Hess; // npar * npar: Hessian of the move part, row i at offset i * FreeParCount
    Matrix AtQ;  // "AtQ": npar x (nrow + nM1)

    // ---- Steady-state programme: gain rows and working vectors, sized by
    // the numbers of Mvrs and Cvrs.
    Matrix StdAsetp;       // "asetp": nC1 x nM1
    Matrix StdAcons;       // "acons": nC1 x nM1
    Matrix StdAtq;         // "atq": nvar x (nM1 + nC1)
    Matrix StdAiv;         // "aiv": nM1 x nM1
    Vector StdCvrWork[6];  // nC1 each
    Vector StdMvrWork[5];  // nM1 each
    IVector StdCvrInt[2];  // nC1 each
    IVector StdMvrInt[2];  // nM1 each

    // ---- QP solver arrays, shared by both programmes (the steady-state
    // problem never needs more than the dynamic one). Matrices by columns.
    Vector QpXl;    // 2 * (nrow + 2 * nvar) + 1: lower bounds
    Vector QpXu;    // 2 * (nrow + 2 * nvar) + 1: upper bounds
    Vector QpD;     // nvar: linear term
    Vector QpX;     // nvar: start point and solution
    Vector QpA;     // ncon * nvar: constraint matrix
    Vector QpC;     // nvar * nvar: objective matrix (the solver overwrites it)
    Vector QpCwork; // nvar * nvar: a second matrix of the objective's size
    Vector QpB;     // ncon: constraint constants
    Vector QpWar;   // 2 * (nvar * (nvar + 8) + 3 * nrow): LWAR is its size
    IVector QpIwar; // nvar: LIWAR is its size
    Vector QpU;     // 2 * (nrow + 2 * nvar) + 1: multipliers (MNN)

    // The latest solver result of each programme, kept so that the step can
    // tell a solution from a last iterate (IFAIL 1 or 2) or a failure.
    QldOutcome StdQld;
    QldOutcome DynQld;

    // ---- The controller step's data of the two programmes.
    // Chooses the free move parameters (the Mvrs in ADVISORY or ACTIVE, in
    // the order of the first Cvr's parameter list) and stacks the Cvrs'
    // Amat rows into Asetp (set-point Cvrs), Acons and AconsCvrRelx
    // (constrained Cvrs), and the cumulative moves into Aiv and MvrCons.
    // 0 when some parameter is free and some row exists; 1 when there is
    // nothing to control (the QPs are then skipped).
    int CalcAmats();
    // The right-hand sides and weights of those rows: set-point and limit
    // deviations from the base prediction, move bounds per block, Mvr
    // limits with wind-up and widened for reachability, ideal values; runs
    // the set-point and ideal-value filters over the prediction steps and,
    // with DoStdSolve, the steady-state optimiser, after which the
    // set-point and ideal-value deviations follow the filtered targets.
    // The steady-state result, else 0.
    int CalcCtrlVecs();
    // The steady-state optimiser (priority passes). Its result is what
    // CalcCtrlVecs returns.
    virtual int StdSolve();

protected:
    // The layout of every Mvr and Cvr and the containers, in that order.
    void SizeController();

private:
    void LayOutMvr(Mvr& m);
    void LayOutCvr(Cvr& c);
    void SizeContainers(int nM, int nC);
    void CountColumnMasks();
};
