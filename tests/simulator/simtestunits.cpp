#include "simtestunits.h"

#include "cnfg.h"
#include "logfile.h"
#include "parm.h"
#include "vsimmodl.h"
#include "vsimsolver.h"

bool Tracing = false;
long long LagEvaluations = 0;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> calls;
    return calls;
}

namespace {
void Record(node* unit, const char* what)
{
    if (Tracing)
        Trace().push_back(std::string(unit->Name()) + what);
}
} // namespace

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

void RegisterSimTestUnits()
{
    LagNode::Register();
    FlowLink::Register();
    TraceCon::Register();
}

// ---- LagNode ----

LagNode::LagNode()
    : CnfgClass(VsimType::PType2)
{
    zz.Resize(8);
    zz[0] = 1.0;
    MakePport(0, &P, &h, &rho, &zz);
    MakePport(1, &P, &h, &rho, &zz);
}

int LagNode::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmDouble(ParmUse::ReadWrite, 0, 0x0f, "x=", &x);
    ParmDouble(ParmUse::ReadWrite, 0, 0x0f, "u=", &u);
    ParmDouble(ParmUse::ReadWrite, 0, 0x0f, "tau=", &tau);
    return 0;
}

void LagNode::PortCnfg(Wport* w)
{
    int choice = w->pport == pport[1] ? 1 : 0;
    ParmEnum(ParmUse::ReadWrite, 0, 0x0f, "LagNodePort=", &choice, "Port0", 0, "Port1", 1);
    Attach(pport[choice], w);
}

void LagNode::DefXvrs(VsimRef& ref)
{
    ref.Name("x", &x);
    ref.Name("u", &u);
}

void LagNode::Print()
{
    LogPrintf("\n>>> LAGNODE model %s\n", Name());
    PrintPort(0, " connections :");
    PrintPort(1, " connections :");
}

void LagNode::Calc_Init()
{
    AddState(&x, &dx);
}

void LagNode::Calc_A()
{
    Record(this, ".A");
}

void LagNode::Calc_D()
{
    Record(this, ".D");
    ++LagEvaluations;
    dx = (u - x) / tau + pport[0]->SumW();
}

// ---- FlowLink ----

FlowLink::FlowLink()
    : CnfgClass(VsimType::WType2)
{
    zz.Resize(8);
    zz[0] = 1.0;
    MakeWport(0, &W, &h, &rho, &zz);
    MakeWport(1, &minusW, &h, &rho, &zz);
}

int FlowLink::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    DeclarePorts();
    ParmDouble(ParmUse::ReadWrite, 0, 0x0f, "W=", &W);
    minusW = -W;
    return 0;
}

void FlowLink::DefXvrs(VsimRef& ref)
{
    ref.Name("W", &W);
}

void FlowLink::Print()
{
    LogPrintf("\n>>> FLOWLINK model %s\n", Name());
    PrintPort(0);
    PrintPort(1);
}

void FlowLink::Calc_A()
{
    Record(this, ".A");
    minusW = -W;
}

void FlowLink::Calc_D()
{
    Record(this, ".D");
}

// ---- TraceCon ----

TraceCon::TraceCon()
    : CnfgClass(VsimType::PidCon)
{
}

int TraceCon::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

void TraceCon::Print()
{
    LogPrintf("\n>>> TRACECON model %s\n", Name());
}

void TraceCon::Calc_A()
{
    Record(this, ".A");
}

void TraceCon::Calc_D()
{
    Record(this, ".D");
}
