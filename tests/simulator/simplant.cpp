#include "simplant.h"

#include "vsimsolver.h"

const Method Methods[3] = {{"EULER", VsimMethod::EULER}, {"IEULER", VsimMethod::IEULER}, {"RK4", VsimMethod::RK4}};

SimPlant::SimPlant(const std::string& settings, const std::string& units)
{
    root = h.Start("System: s\nNsecs= 1\nVsimProc: sim\nNsecs= 1\n" + settings + units);
    sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
}
