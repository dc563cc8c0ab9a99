// A small system for expression tests: a root with one dummy application
// ("main") that is the current application, variables added by the test
// with the measurement it gives at the current step, and a holder node that
// an expression is parsed into and evaluated under.
//
//   CalcBench b;                       // N = 10
//   b.AddTvr("a", 2.0);
//   CalcNode* r = b.Eval("a*3");       // r->Value 6, r->Good 1
#pragma once

#include "calcnode.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "testsupport.h"
#include "xvr.h"

#include <string>

class BaseAppl;
class Cvr;
class Mvr;

smpl Sample(double value, int status);


// A variable of any sub-kind with limit and manual-move histories and a
// planned value of 100 + k at step k.
class KindVar : public Xvr {
public:
    KindVar(KindWord subKind, const char* name);
    smpl GetPlannedValue(int k) override { return Sample(100.0 + k, 1); }
};

class CalcBench {
public:
    explicit CalcBench(int n = 10);
    ~CalcBench();

    // A trend variable of the application with this measurement at N.
    Xvr* AddTvr(const char* name, double value, bool good = true);
    // A variable of a sub-kind in the list of its kind (Xvrs for others):
    // a KindVar, or a Dvr.
    Xvr* AddVar(KindWord subKind, const char* name, double value = 0.0, bool good = true);
    // A real Mvr or Cvr of the application.
    Mvr* AddMvr(const char* name, double value = 0.0);
    Cvr* AddCvr(const char* name, double value = 0.0);
    // A second application, appended after "main" (not current).
    BaseAppl* AddAppl(const char* name);

    // Parses text into the holder (replacing what it held); the root node
    // or null.
    CalcNode* Parse(const char* text);
    // Evaluates the holder's tree at the current step.
    CalcNode* Eval();
    // Parse and evaluate.
    CalcNode* Eval(const char* text);

    void SetN(int n) { sys.root->N = n; }
    std::string Log() const { return dir.LogText(); }

    ScratchDir dir;
    BareSystem sys;
    BaseAppl* appl;
    node holder;
};

