// The units in configuration text: a simulator with every unit kind reads
// back to the text it was written as; "Data=" offers each unit's names;
// member updates that take a running element's node or a controller's
// unit away are held with a message, never followed.
#include "cnfg.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "simplant.h"
#include "simtestunits.h"
#include "vsimcontrol.h"
#include "vsimflows.h"
#include "vsimnodes.h"
#include "vsimvalves.h"
#include "vsimxvr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

int Update(node* obj, const std::string& line)
{
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    return MmbrUpdt(text.data(), obj, MmbrFlag::Apply);
}

const char* const EveryUnit =
    "CompDef: water\nMw= 18\nCompDef: salt\nMw= 58\n"
    "PType1: B1\nP= 4\nT= 30\nzz= 2 0.9 0.1\nPType2: B2\nP= 1\n"
    "Tank: T1\nmode= DYNAMIC\nConstT= ON\npvt= Liquid\nP= 2\nV= 3\n"
    "Tank2: T2\nmode= DYNAMIC\npvt= CLiquid\nV= 2\n"
    "TankL: T3\nmode= DYNAMIC\nconstP= ON\nconeOn= ON\nV= 2\nVtot= 5\nlevel= 1.5\nn= 1.2\n"
    "WType1: W1\nPortP0= T1\nW= -0.5\nWType2: W2\nPortP0= T1\nPortP1= T2\nTank2Port= Port1\nW= 1\n"
    "Source: S1\nPortP0= T3\nzink= TRUE\nW= 2\nP= 3\npvt= Liquid\n"
    "Source2: S2\nPortP0= T3\nW= 1\ndelay= 2\n"
    "Valve: V1\nPortP0= B1\nPortP1= T3\nmode= DYNAMIC\nMultilinON= ON\nhposVec= 3 0 50 100\n"
    "FhposVec= 3 0 20 100\nCv= 0.002\nhpos= 40\ntau= 3\n"
    "Pump: P1\nPortP0= T3\nPortP1= B2\nPType2Port= Port1\nmode= DYNAMIC\nW= 2\ndWdp= 0.0001\nn= 60\n"
    "HeatEx: H1\nPortP0= B1\nPortP1= T1\nW= 1\nTcin= 5\nTvv= 10\nmode= DYNAMIC\n"
    "HeatExI: H2\nPortP0= B1\nPortP1= T2\nTout= 40\nCv= 0.03\n"
    "SumCon: S\nAddend: a1\nObj= /Procs/sim/WModel/S1\nData= W\nScale= 2\n"
    "Addend: a2\nObj= /Procs/sim/PModel/T1\nData= P\n"
    "PIDCon: LC\nObjY= /Procs/sim/PModel/T3\ny= level\nObjU= /Procs/sim/WModel/V1\nu= hin\nref= 1.5\nKp= -20\n"
    "Ti= 100\numin= 0\numax= 100\nHyst= ON\nHystsize= 0.5\nWite= ON\nWiteMaxA= 0.01\nDelay= ON\nDelaysize= 2\n"
    "GainScheduleON= ON\nGainVec= 2 -10 -30\nInputVec= 2 1 2\nTiScheduleOn= ON\nTiVec= 2 50 150\n"
    "TiInputVec= 2 -1 1\n"
    "PIDCon: FC\nObjY= /Procs/sim/WModel/V1\ny= W\nObjU= /Procs/sim/WModel/V1\nu= hin\n"
    "ObjRef= /Procs/sim/CModel/LC\nrefslave= u\nKp= 5\nObjYFF= /Procs/sim/CModel/S\nyff= u\nKpFF= 0.1\n"
    "DescrOn= ON\ndT= 2\nStatus= MANUAL\n"
    "VsimXvr: X1\nObj= /Procs/sim/PModel/T3\nData= level\n"
    "VsimXvr: X2\nObj= /Procs/sim/WModel/S2\nData= zzin_1\n";

} // namespace

TEST(UnitConfiguration, EveryUnitReadsBackToTheTextItWasWrittenAs)
{
    SimPlant p("dT= 0.5\nmethod= RK4\n", EveryUnit);
    ASSERT_TRUE(p.sim);
    EXPECT_EQ(p.Log().find("left out"), std::string::npos) << p.Log();
    EXPECT_EQ(p.Log().find("ILLEGAL"), std::string::npos) << p.Log();
    std::ostringstream first;
    WriteCnfg(&first, Cnfg::ChangeLogDump, p.root);
    const std::string text = first.str();
    for (const char* line : {"  PType1:        B1\n", "  Tank:          T1\n", "        ConstT=  ON\n",
                             "           pvt=  Liquid\n", "        coneOn=  ON\n", "     Tank2Port=  Port1\n",
                             "          zink=  TRUE\n", "         delay=  2\n", "    MultilinON=  ON\n",
                             "    PType2Port=  Port1\n", "             y=  level\n", "             u=  hin\n",
                             "     refslave=  u\n", "           yff=  u\n", "        Status=  MANUAL\n",
                             "GainScheduleON=  ON\n", "          Data=  zzin_1\n", "  Addend:        a2\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // One spelling of each alias is written.
    EXPECT_EQ(text.find("GainScheduleOn="), std::string::npos);
    EXPECT_EQ(text.find("AutoOn="), std::string::npos);

    p.h.Delete();
    Appl* copy = p.h.Start(text);
    ASSERT_TRUE(copy);
    std::ostringstream second;
    WriteCnfg(&second, Cnfg::ChangeLogDump, copy);
    EXPECT_EQ(second.str(), text);
    auto* sim = dynamic_cast<VsimProc*>(copy->procs->First());
    ASSERT_TRUE(sim);
    auto* fc = dynamic_cast<PIDCon*>(sim->CModels->Child("FC"));
    auto* lc = dynamic_cast<PIDCon*>(sim->CModels->Child("LC"));
    ASSERT_TRUE(fc && lc);
    EXPECT_EQ(lc->con[PIDCon::ConU], &fc->ref);
    EXPECT_EQ(p.Log().find("left out"), std::string::npos) << p.Log();
    p.h.Step(5);
}

TEST(UnitConfiguration, ChangesThatTakeARunningUnitsNodeAwayAreHeld)
{
    SimPlant p("", "CompDef: water\nPType1: A\nP= 3\nTankL: T1\nmode= DYNAMIC\nconstP= ON\n"
                   "Valve: V1\nPortP0= A\nPortP1= T1\nCv= 0.001\n"
                   "PIDCon: LC\nObjY= /Procs/sim/PModel/T1\ny= level\nObjU= /Procs/sim/WModel/V1\nu= hin\n"
                   "ref= 1.1\nKp= 100\nTi= 0\n");
    auto* v1 = p.Flow<Valve>("V1");
    auto* lc = p.Con<PIDCon>("LC");
    ASSERT_TRUE(v1 && lc);
    p.Step(2);
    const double W = v1->W;
    EXPECT_GT(W, 0.0);
    ASSERT_EQ(Update(v1, "PortP1= 0"), 0);
    ASSERT_EQ(Update(lc, "ObjY= /Procs/sim/PModel/A"), 0);
    EXPECT_EQ(lc->con[PIDCon::ConY], nullptr);
    p.Step(3);
    EXPECT_EQ(v1->W, W);
    const std::string fault = ">>> ERROR: VsimProc sim (system s): ";
    EXPECT_EQ(Occurrences(p.Log(), fault + "Valve V1: PORT1 NOT connected: its values are held\n"), 1u);
    EXPECT_EQ(Occurrences(p.Log(), fault + "PIDCon LC: y or u NOT connected: its values are held\n"), 1u);
    // Back in place, both run again.
    ASSERT_EQ(Update(v1, "PortP1= T1"), 0);
    ASSERT_EQ(Update(lc, "y= P"), 0);
    p.Step();
    EXPECT_EQ(lc->yin, 3.0);
    EXPECT_EQ(v1->hin, lc->uout);
    EXPECT_NE(v1->W, W);
}
