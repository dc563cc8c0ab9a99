// A simulated plant for the unit tests: a system "s" stepping one second
// at a time, holding the process connection "sim" (VsimProc, model time in
// seconds) with the given settings and units.
//
//   SimPlant p("dT= 0.25\nmethod= RK4\n", "CompDef: water\nTankL: T1\nmode= DYNAMIC\n...");
//   auto* t1 = p.Node<TankL>("T1");
//   p.Step(10);                         // model time 10 s
//   EXPECT_NEAR(t1->level, ..., 1e-12);
#pragma once

#include "engineharness.h"
#include "vsimmodl.h"

#include <string>

class SimPlant {
public:
    SimPlant(const std::string& settings, const std::string& units);
    template <class T>
    T* Node(const char* name) const
    {
        return sim ? dynamic_cast<T*>(sim->PModels->Child(name)) : nullptr;
    }
    template <class T>
    T* Flow(const char* name) const
    {
        return sim ? dynamic_cast<T*>(sim->WModels->Child(name)) : nullptr;
    }
    template <class T>
    T* Con(const char* name) const
    {
        return sim ? dynamic_cast<T*>(sim->CModels->Child(name)) : nullptr;
    }
    void Step(int n = 1) { h.Step(n); }
    double Time() const { return sim ? sim->Time() : 0.0; }
    std::string Log() const { return h.Log(); }
    bool Logged(const std::string& text) const { return h.Log().find(text) != std::string::npos; }

    EngineHarness h;
    Appl* root = nullptr;
    VsimProc* sim = nullptr;
};

// The integration methods the tests run through.
struct Method {
    const char* name;
    int value;
};
extern const Method Methods[3]; // EULER, IEULER, RK4
