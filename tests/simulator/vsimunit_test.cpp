// The unit framework: ports attached from the configuration (once, moved
// when re-pointed, by the node's own port choice), the port sums, the
// structure report of attached and unattached ports, the links' "Obj=" and
// "Data=" with the names the unit supplies, the plot entry's settings
// through a write and a read, the class keywords outside a simulator and
// the placeholders of the three bases.
#include "vsimunit.h"

#include "cnfg.h"
#include "compdef.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "simtestunits.h"
#include "vsimmodl.h"
#include "vsimsettings.h"
#include "vsimxvr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Fixture for tests that build a system from configuration text. Start fills root and sim, and the
// lookups then reach units by name through sim's lists. Node, Flow and Link dereference sim
// unchecked, so they may be called only after a Start that gave a simulator. The pointers are
// borrowed: the fixture never deletes them, and they dangle once the system is deleted through h.
class Units : public ::testing::Test {
protected:
    // Runs before each test body, so ahead of any Start that reads the LagNode and FlowLink
    // keywords.
    void SetUp() override { RegisterSimTestUnits(); }

    // A system with one simulator "sim" holding the given units and links.
    Appl* Start(const std::string& body)
    {
        // The body follows directly on "VsimProc: sim", so member lines at its head, such as
        // "debug= TRUE", belong to the simulator until the first unit keyword.
        root = h.Start("System: s\nVsimProc: sim\n" + body);
        // sim stays null when nothing started or when the first process is of another class; the
        // returned root can then still be non-null, so it does not vouch for sim.
        sim = root ? dynamic_cast<VsimProc*>(root->procs->First()) : nullptr;
        return root;
    }
    template <class T>
    T* Unit(node* list, const char* name) const
    {
        // A null list and a child of another class both give null, so a test can assert the
        // pointer and thereby check the class too.
        return dynamic_cast<T*>(list ? list->Child(name) : nullptr);
    }
    LagNode* Node(const char* name) const { return Unit<LagNode>(sim->PModels, name); }
    FlowLink* Flow(const char* name) const { return Unit<FlowLink>(sim->WModels, name); }
    VsimXvr* Link(const char* name) const { return Unit<VsimXvr>(sim->VsimXvrs, name); }
    // The ports attached to a node port, in chain order.
    static std::vector<Wport*> Chain(const Pport* p)
    {
        // Stops at ten ports, so a chain linked into a ring makes the comparison fail instead of
        // looping for ever.
        std::vector<Wport*> ports;
        for (Wport* w = p->first; w && ports.size() < 10; w = w->next)
            ports.push_back(w);
        return ports;
    }
    bool Logged(const std::string& text) const { return h.Log().find(text) != std::string::npos; }

    EngineHarness h;
    Appl* root = nullptr;
    VsimProc* sim = nullptr;
};

// Applies one "member= value" line to a live object, as opposed to reading it at start. The tests
// take 0 as accepted and anything else as refused.
int Update(node* obj, const std::string& line)
{
    // MmbrUpdt is handed a writable character buffer, so the line is copied rather than passed
    // from the const string.
    std::vector<char> text(line.begin(), line.end());
    // The iterator range leaves out the string's terminator, so it is added by hand.
    text.push_back(0);
    return MmbrUpdt(text.data(), obj, MmbrFlag::Apply);
}

} // namespace

TEST_F(Units, TheSamePortNamedTwiceIsAttachedOnce)
{
    ASSERT_TRUE(Start("LagNode: N1\nFlowLink: F1\nPortP0= N1\nPortP0= N1\nW= 2\n"));
    ASSERT_TRUE(sim);
    FlowLink* f = Flow("F1");
    ASSERT_TRUE(f && Node("N1"));
    // Comparing the whole chain checks its length too: a second attachment would show as an extra
    // entry.
    EXPECT_EQ(Chain(Node("N1")->pport[0]), std::vector<Wport*>{f->wport[0]});
    EXPECT_EQ(f->wport[0]->connected, 1);
    // With W= 2 a port counted twice would sum to 4.
    EXPECT_EQ(Node("N1")->pport[0]->SumW(), 2.0);
    EXPECT_EQ(f->wport[1]->connected, 0); // PortP1 never named
}

TEST_F(Units, ARePointedPortMovesToItsNewNode)
{
    // F0 goes to N2 first. F1 names N1 and later N2 within the same block, so it has to leave N1's
    // chain and join behind F0.
    ASSERT_TRUE(Start("LagNode: N1\nLagNode: N2\n"
                      "FlowLink: F0\nPortP0= N2\n"
                      "FlowLink: F1\nPortP0= N1\nW= 3\nPortP0= N2\n"));
    FlowLink* f0 = Flow("F0");
    FlowLink* f1 = Flow("F1");
    LagNode* n1 = Node("N1");
    LagNode* n2 = Node("N2");
    ASSERT_TRUE(f0 && f1 && n1 && n2);
    EXPECT_TRUE(Chain(n1->pport[0]).empty());
    // The order matters: a port that moves in is appended after those already there.
    EXPECT_EQ(Chain(n2->pport[0]), (std::vector<Wport*>{f0->wport[0], f1->wport[0]}));
    EXPECT_EQ(f1->wport[0]->pnode, n2);
    EXPECT_EQ(f1->wport[0]->pport, n2->pport[0]);
    EXPECT_EQ(n1->pport[0]->SumW(), 0.0);
    // F0 sets no W and adds nothing, so the 3 is F1's alone.
    EXPECT_EQ(n2->pport[0]->SumW(), 3.0);

    // The node's own choice moves it between its ports; the flow counts once.
    ASSERT_EQ(Update(f1, "LagNodePort= Port1"), 0);
    EXPECT_EQ(Chain(n2->pport[0]), std::vector<Wport*>{f0->wport[0]});
    EXPECT_EQ(Chain(n2->pport[1]), std::vector<Wport*>{f1->wport[0]});
    // If the port stayed in its old chain as well, the two sums would give 6.
    EXPECT_EQ(n2->pport[0]->SumW() + n2->pport[1]->SumW(), 3.0);

    // Back to N1 by a member update, and "0" detaches.
    ASSERT_EQ(Update(f1, "PortP0= N1"), 0);
    // The port lands on Port0 although Port1 was chosen on N2: pointing to a node anew does not
    // carry the earlier port choice along.
    EXPECT_EQ(Chain(n1->pport[0]), std::vector<Wport*>{f1->wport[0]});
    EXPECT_TRUE(Chain(n2->pport[1]).empty());
    ASSERT_EQ(Update(f1, "PortP0= 0"), 0);
    EXPECT_TRUE(Chain(n1->pport[0]).empty());
    EXPECT_EQ(f1->wport[0]->connected, 0);

    // A path to no node is refused and leaves the port where it was.
    ASSERT_EQ(Update(f1, "PortP0= N2"), 0);
    EXPECT_NE(Update(f1, "PortP0= N9"), 0);
    EXPECT_EQ(f1->wport[0]->pnode, n2);
    // back() needs a non-empty chain; F0, attached to this port since the start, guarantees that.
    EXPECT_EQ(Chain(n2->pport[0]).back(), f1->wport[0]);
}

// Works on a bare port and units built in place, without a simulator or configuration, so each sum
// can be checked by hand.
TEST(UnitPorts, SumsOverTheAttachedPorts)
{
    ScratchDir dir;
    Pport p;
    EXPECT_EQ(p.SumW(), 0.0);
    EXPECT_EQ(p.Z(0), 0.0);
    struct Flow {
        double W, h, Mw;
        std::vector<double> zz;
    };
    // The middle flow is negative, which separates the signed sums from the one that takes inflow
    // only.
    const Flow flows[] = {{2.0, 10.0, 20.0, {0.5, 0.5}}, {-1.0, 20.0, 40.0, {1.0, 0.0}}, {0.5, 30.0, 100.0, {0.0, 1.0}}};
    FlowLink units[3];
    for (int i = 0; i < 3; ++i) {
        FlowLink& u = units[i];
        u.SetName(("F" + std::to_string(i)).c_str());
        u.W = flows[i].W;
        u.h = flows[i].h;
        u.wport[0]->Mw = flows[i].Mw;
        for (size_t k = 0; k < flows[i].zz.size(); ++k)
            u.zz[int(k)] = flows[i].zz[k];
        // Attaching in index order makes the chain F0, F1, F2, which the partial sum and the
        // printed list below rely on.
        PModel::Attach(&p, u.wport[0]);
    }
    EXPECT_DOUBLE_EQ(p.SumW(), 1.5);
    // Only positive flows count: 2 + 0.5, with the -1 left out.
    EXPECT_DOUBLE_EQ(p.SumWin(), 2.5);
    // Each W is weighted with its own h: 20 - 20 + 15 = 15.
    EXPECT_DOUBLE_EQ(p.SumHW(), 2 * 10 - 1 * 20 + 0.5 * 30);
    // Each W is divided by its port's Mw and scaled by 1000: 100 - 25 + 5 = 80.
    EXPECT_DOUBLE_EQ(p.SumMolW(), 2.0 / 20 * 1000 - 1.0 / 40 * 1000 + 0.5 / 100 * 1000);
    // Z gives a signed component flow, not a fraction of the total: 1 - 1 = 0 here, and the third
    // flow has none of component 0.
    EXPECT_DOUBLE_EQ(p.Z(0), 2 * 0.5 - 1 * 1.0);
    EXPECT_DOUBLE_EQ(p.Z(1), 2 * 0.5 + 0.5 * 1.0);
    // A port's Z runs on along the chain: F1 adds -1 * 0 and F2 adds 0.5 * 1, while F0, ahead of
    // it, is not counted.
    EXPECT_DOUBLE_EQ(units[1].wport[0]->Z(1), 0.5); // from the second port on

    for (int id : {-1, 8}) {
        EXPECT_EQ(p.Z(id), 0.0) << id;
        EXPECT_EQ(Pport().Z(id), 0.0) << id;
    }
    // Two ids, each asked of the filled and of an empty port, make four messages. So a bad id is
    // reported once per call, not once per attached port, and the valid Z(0) on the empty port
    // above logged nothing.
    EXPECT_EQ(Occurrences(dir.LogText(), ">>> ERROR: Wport::Z(id)  - id of of range\n"), 4u);

    p.PrintPortList();
    EXPECT_NE(dir.LogText().find("             === F0 (W=2)\n"
                                 "             === F1 (W=-1)\n"
                                 "             === F2 (W=0.5)\n"
                                 "             (Sum W=1.5)\n"),
              std::string::npos);
}

TEST_F(Units, TheStructureReportNamesUnattachedPorts)
{
    ASSERT_TRUE(Start("debug= TRUE\nLagNode: N1\nLagNode: N2\nFlowLink: F1\nPortP0= N1\nW= 3\n"));
    // A single literal, so the order is checked too: nodes before flows, and every port listed
    // whether attached or not. The one connection appears from both sides, under N1 with its flow
    // and under F1 with its node.
    EXPECT_TRUE(Logged("\n--- Vsim sim debug config ---\n"
                       "\n>>> LAGNODE model N1\n"
                       "       PORT0 connections :\n"
                       "             === F1 (W=3)\n"
                       "             (Sum W=3)\n"
                       "       PORT1 NOT connected\n"
                       "\n>>> LAGNODE model N2\n"
                       "       PORT0 NOT connected\n"
                       "       PORT1 NOT connected\n"
                       "\n>>> FLOWLINK model F1\n"
                       "       PORT0 === N1\n"
                       "       PORT1 NOT connected\n"))
        << h.Log();
}

TEST_F(Units, DataTakesTheNamesTheUnitDeclares)
{
    // X and Z are valid, Y and Q are not. The start must still succeed and keep all four links,
    // with the bad member left null.
    ASSERT_TRUE(Start("LagNode: N1\nFlowLink: F1\n"
                      "VsimXvr: X\nObj= /Procs/sim/PModel/N1\nData= u\n"
                      "VsimXvr: Y\nObj= /Procs/sim/PModel/N1\nData= W\n"
                      "VsimXvr: Z\nObj= /Procs/sim/WModel/F1\nData= W\n"
                      "VsimXvr: Q\nObj= /Appls\nData= x\n"));
    LagNode* n1 = Node("N1");
    ASSERT_TRUE(n1 && Link("X") && Link("Y") && Link("Z") && Link("Q"));
    EXPECT_EQ(Link("X")->Obj, n1);
    // Data is the address of the unit's own member, so the link works on the live value.
    EXPECT_EQ(Link("X")->Data, &n1->u);
    EXPECT_EQ(Link("Z")->Data, &Flow("F1")->W);
    // A name the node does not declare is a bad enumeration value.
    EXPECT_EQ(Link("Y")->Data, nullptr);
    // The same name W is accepted for Z, whose object is a FlowLink: the valid names depend on the
    // object chosen by "Obj=".
    EXPECT_TRUE(Logged("** ILLEGAL Data= W **\n"));
    // An object that is no unit is refused.
    EXPECT_EQ(Link("Q")->Obj, nullptr);
    EXPECT_TRUE(Logged("** ILLEGAL Obj= /Appls **\n"));

    // Written back by name; a member update chooses another.
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    EXPECT_NE(out.str().find("           Obj=  /Procs/sim/PModel/N1\n          Data=  u\n"), std::string::npos)
        << out.str();
    ASSERT_EQ(Update(Link("X"), "Data= x"), 0);
    EXPECT_EQ(Link("X")->Data, &n1->x);
    EXPECT_NE(Update(Link("X"), "Data= nothing"), 0);
    // A refused name leaves the earlier choice in place.
    EXPECT_EQ(Link("X")->Data, &n1->x);
    // A new unit forgets the value of the old one.
    ASSERT_EQ(Update(Link("X"), "Obj= /Procs/sim/WModel/F1"), 0);
    // "Obj=" therefore has to come before "Data=", as in the configurations above; the reverse
    // order would lose the choice.
    EXPECT_EQ(Link("X")->Data, nullptr);
}

TEST_F(Units, XvrRelAddrTakesPathsFromTheSimulator)
{
    ASSERT_TRUE(Start("XvrRelAddr= TRUE\nLagNode: N1\nVsimXvr: X\nObj= PModel/N1\nData= x\n"));
    ASSERT_TRUE(Link("X"));
    // The path was given without "/Procs/sim", and still reaches the same node.
    EXPECT_EQ(Link("X")->Data, &Node("N1")->x);
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    // The relative form is written back with a leading slash. A full path could not match, since
    // the text ties "Obj=" directly to "/PModel".
    EXPECT_NE(out.str().find("Obj=  /PModel/N1\n"), std::string::npos) << out.str();
}

TEST_F(Units, PlotEntrySettingsSurviveAWriteAndARead)
{
    // P1 sets every member compared below, P2 none, so the defaults have to survive the round trip
    // as well.
    ASSERT_TRUE(Start("LagNode: N1\nVsimPlot: P1\nPlotMax= 250.5\nPlotMin= -5\nPlotGrp= 101\n"
                      "UnitModl= /Procs/sim/PModel/N1\nVsimPlot: P2\n"));
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    // Calls the harness directly, because the fixture's Start would overwrite root and sim, and
    // sim is still compared with the copy below.
    Appl* copy = h.Start(out.str(), 1);
    ASSERT_TRUE(copy);
    auto* copySim = dynamic_cast<VsimProc*>(copy->procs->First());
    ASSERT_TRUE(copySim);
    for (const char* name : {"P1", "P2"}) {
        SCOPED_TRACE(name);
        auto* a = dynamic_cast<VsimPlot*>(sim->VsimPlots->Child(name));
        auto* b = dynamic_cast<VsimPlot*>(copySim->VsimPlots->Child(name));
        ASSERT_TRUE(a && b);
        EXPECT_EQ(b->PlotMax, a->PlotMax);
        EXPECT_EQ(b->PlotMin, a->PlotMin);
        EXPECT_EQ(b->PlotGrp, a->PlotGrp);
        // The units belong to different systems, so names are compared instead of pointers; an
        // unset unit counts as an empty name.
        EXPECT_EQ(b->UnitModl ? std::string(b->UnitModl->Name()) : "", a->UnitModl ? a->UnitModl->Name() : "");
    }
    auto* p1 = dynamic_cast<VsimPlot*>(copySim->VsimPlots->Child("P1"));
    EXPECT_EQ(p1->PlotMax, 250.5f);
    // The text 101 gives 5, its value when read as binary digits.
    EXPECT_EQ(p1->PlotGrp, 5u);
    // The path must resolve inside the copy, not to the node of the first system, which has the
    // same name.
    EXPECT_EQ(p1->UnitModl, copySim->PModels->Child("N1"));
}

TEST_F(Units, SimulatorClassesOutsideASimulatorAreNotMade)
{
    // No simulator here, so the harness is called directly and sim stays null. The unit keywords
    // follow an ordinary application and model, which have no list for them.
    h.Start("System: s\nDmmyAppl: a\nSubrModl: m\n"
            "LagNode: N1\nCompDef: water\nVsimXvr: X\nVsimPlot: P\nPModel: p\nWModel: w\nCModel: c\n");
    for (const char* keyword :
         {"LagNode:", "CompDef:", "VsimXvr:", "VsimPlot:", "PModel:", "WModel:", "CModel:"})
        EXPECT_TRUE(Logged(std::string("** CNFG ERROR missing/wrong list for ") + keyword + " **\n")) << keyword;
    EXPECT_EQ(CompDef::Count(), 0);
}

TEST_F(Units, TheBasesWritePlaceholderLines)
{
    ASSERT_TRUE(Start("debug= TRUE\nPModel: p\nWModel: w\nCModel: c\nFlowLink: F1\nPortP0= p\n"
                      "VsimXvr: X\nObj= /Procs/sim/PModel/p\n"));
    // Kept as a copy, so that its length later marks where the step's own output begins.
    const std::string build = h.Log();
    // Each line is searched by itself, so the order among them is left open here, unlike in the
    // checks on the step.
    for (const char* line : {"--- PModel::PortCnfg()  p\n", "--- PModel::DefXvrs()  p\n", "--- PModel::Calc_Init()  p\n",
                             "--- WModel::Calc_Init()  w\n", "--- CModel::Calc_Init()  c\n", "--- PModel::Print()  p\n",
                             "--- WModel::Print()  w\n", "--- CModel::Print()  c\n"})
        EXPECT_NE(build.find(line), std::string::npos) << line;
    // The inert node attaches nothing.
    EXPECT_EQ(Flow("F1")->wport[0]->connected, 0);

    h.Step();
    // The log grows from start to step; cutting off the build part keeps its placeholder lines
    // from satisfying the checks below.
    const std::string step = h.Log().substr(build.size());
    // The lines must be adjacent: flows run Calc_A and then Calc_D before the CModel's Calc_D.
    EXPECT_NE(step.find("--- WModel::Calc_A()  w\n--- WModel::Calc_D()  w\n--- CModel::Calc_D()  c\n"),
              std::string::npos)
        << step;
    EXPECT_NE(step.find("--- CModel::Calc_A()  c\n--- WModel::Calc_A()  w\n"), std::string::npos);
    EXPECT_EQ(step.find("PModel::"), std::string::npos); // a node's equations are silent

    // The remaining operations of the bases.
    auto* p = Unit<PModel>(sim->PModels, "p");
    auto* w = Unit<WModel>(sim->WModels, "w");
    auto* c = Unit<CModel>(sim->CModels, "c");
    ASSERT_TRUE(p && w && c);
    double* place = nullptr;
    int mark = 0;
    // One reference, made with c and two local variables as targets, serves all the calls; only
    // the logged lines are checked afterwards.
    VsimRef ref(c, ParmUse::ReadWrite, 0, 0x0f, "u=", &place, &mark);
    p->DefConY(ref);
    p->DefConU(ref);
    p->DefConIO(ref);
    w->DefConY(ref);
    w->DefConU(ref);
    w->DefConIO(ref);
    w->DefXvrs(ref);
    Vector zz;
    w->SetPortvar(1, 2, 3, 4, 5, 6, zz);
    w->externFlow(1, 2, 3, zz);
    c->DefXvrs(ref);
    c->DefConIO(ref);
    c->DefConRef(ref);
    // One unbroken text, so it must match the calls above in order; a call inserted or moved there
    // has to be followed here.
    EXPECT_NE(h.Log().find("--- PModel::DefConY()  p\n--- PModel::DefConU()  p\n--- PModel::DefConIO()  p\n"
                           "--- WModel::DefConY()  w\n--- WModel::DefConU()  w\n--- WModel::DefConIO()  w\n"
                           "--- WModel::DefXvrs()  w\n--- WModel::SetPortvar()  w\n--- WModel::externFlow()  w\n"
                           "--- CModel::DefXvrs()  c\n--- PModel::DefConIO()  c\n--- CModel::DefConRef()  c\n"),
              std::string::npos);
}

TEST_F(Units, AWrittenSimulatorReadsBackToTheSameText)
{
    // Sets many members of every kind of unit, so that one lost in writing or misread afterwards
    // changes the second text.
    ASSERT_TRUE(Start("Nsecs= 60\ndT= 0.5\nmethod= RK4\nupdateJ= 3\nleftband= 2\nrightband= 1\n"
                      "dTscaleIEuler= 1.5\npvt= CLiquid\ndoMolbal= TRUE\nnetSolverOn= ON\n"
                      "CompDef: water\nMw= 18\nhvCoeffs= 2 1 2\n"
                      "LagNode: N1\ntau= 3\nLagNode: N2\n"
                      "FlowLink: F1\nPortP0= N1\nLagNodePort= Port1\nPortP1= N2\nW= 2\n"
                      "VsimXvr: X\nSgnlVldt= ON\nObj= /Procs/sim/PModel/N1\nData= x\n"
                      "VsimPlot: P\nUnitModl= /Procs/sim/WModel/F1\n"));
    std::ostringstream first;
    WriteCnfg(&first, Cnfg::ChangeLogDump, root);
    const std::string text = first.str();
    for (const char* line : {"  VsimProc:      sim\n", "         Nsecs=  60\n", "        method=  RK4\n",
                             "           pvt=  CLiquid\n", "   netSolverOn=  ON\n", "  CompDef:       water\n",
                             "            Mw=  18\n", "        PortP0=  /N1\n", "  LagNodePort=  Port1\n",
                             "        PortP1=  /N2\n", "      SgnlVldt=  ON\n", "          Data=  x\n",
                             "      UnitModl=  /Procs/sim/WModel/F1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // Nstates must not appear among the written members.
    EXPECT_EQ(text.find("Nstates="), std::string::npos);

    // From here root and sim point to a deleted system, so the rest uses only the saved text and
    // the new pointers.
    h.Delete();
    Appl* again = h.Start(text);
    ASSERT_TRUE(again);
    std::ostringstream second;
    WriteCnfg(&second, Cnfg::ChangeLogDump, again);
    // Compares the two written texts, not the input, whose spacing and paths the writer changes:
    // "PortP0= N1" comes back as "/N1".
    EXPECT_EQ(second.str(), text);
    auto* copy = dynamic_cast<VsimProc*>(again->procs->First());
    ASSERT_TRUE(copy);
    auto* n1 = dynamic_cast<LagNode*>(copy->PModels->Child("N1"));
    auto* f1 = dynamic_cast<FlowLink*>(copy->WModels->Child("F1"));
    ASSERT_TRUE(n1 && f1);
    // Equal texts alone would not prove the attachment. The port choice must also take effect on
    // reading, putting F1 on Port1 and not on the default Port0.
    EXPECT_EQ(n1->pport[1]->first, f1->wport[0]);
    // updateJ is given as a simulator line but must arrive in its solver.
    EXPECT_EQ(copy->Solver()->updateJ, 3);
}
