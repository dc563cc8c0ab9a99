// The controller's workspace. Only the controller's sources (mpc/), its
// tests and the step benchmark include this header; everything else knows
// MpcWorkspace by name only (MpcAppl::Workspace()).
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

#include "../mpcappl.h"

// The controller's workspace: its sizes, the parts in use, and every
// container of the two programmes and of the QP solver. Each MpcAppl owns
// one, made with it (MpcAppl::Workspace()).
struct MpcWorkspace {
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
    Matrix AtQ;  // "AtQ": npar x (nrow + npar)
    // The unconstrained solution's system H z = g (factorised in place).
    Matrix UncHess; // npar x npar
    Vector UncGrad; // npar
    Vector UncStep; // npar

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
    // The steady-state programme keeps its objective in QpCwork and its rows
    // at the end of QpA, behind the dynamic programme's, which DynSolve
    // keeps from one step to the next while they stay the same.
    Vector QpXl;    // 2 * (nrow + 2 * nvar) + 1: lower bounds
    Vector QpXu;    // 2 * (nrow + 2 * nvar) + 1: upper bounds
    Vector QpD;     // nvar: linear term
    Vector QpX;     // nvar: start point and solution
    Vector QpA;     // ncon * nvar: constraint matrix
    Vector QpC;     // nvar * nvar: objective matrix (the solver overwrites it)
    Vector QpCwork; // nvar * nvar: a second matrix of the objective's size,
                    // the steady-state programme's objective matrix
    Vector QpB;     // ncon: constraint constants
    Vector QpWar;   // 2 * (nvar * (nvar + 8) + 3 * nrow): LWAR is its size
    IVector QpIwar; // nvar: LIWAR is its size
    Vector QpU;     // 2 * (nrow + 2 * nvar) + 1: multipliers (MNN)

    // The latest solver result of each programme, kept so that the step can
    // tell a solution from a last iterate (IFAIL 1 or 2) or a failure.
    QldOutcome StdQld;
    QldOutcome DynQld;
    // The number of priority passes of the last StdSolve.
    int StdNpass = 0;
};
