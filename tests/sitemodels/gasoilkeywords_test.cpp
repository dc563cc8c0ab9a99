// The keywords of the rundown network's blocks in their owner's table: the
// settings read and written back identically (golden file), the saved
// values of the streams and drums only in saved state and over the link,
// and a change through a block's descriptors as a member update.
#include "sitefixture.h"

#include "cnfg.h"
#include "gasoildynamics.h"
#include "gasoilmix.h"
#include "globals.h"
#include "parm.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using SI = StreamIndex;

// A model holding one block of each kind with keywords, in the order the
// network model declares them.
const char* const GasOilBlocksNames[] = {"Nsecs", "Level", ""};

class GasOilBlocksModl : public SiteModlOf<GasOilBlocksModl> {
public:
    static constexpr const char* ModlKeyword = "GasOilBlocksModl:";
    static constexpr const char* ProcKeyword = "GasOilBlocksProc:";

    GasOilBlocksModl() : SiteModlOf(0x500698, GasOilBlocksNames, 2, "Gas-oil blocks")
    {
        kero = AddBlock<GasOilStream>("KERO");
        kero->BindLineUp(&lineUp);
        propDyn = AddBlock<GasOilPropDyn>("KERO_FRN95MV");
        dyn = AddBlock<StreamDynamics>("DynRunDown1");
        drum = AddBlock<Drum>("DynFeedSek850");
        // A name longer than the 39 characters the network's names keep to.
        longName = AddBlock<GasOilStream>(std::string(64, 'S'));
    }

    double lineUp = 1.0;
    GasOilStream* kero;
    GasOilPropDyn* propDyn;
    StreamDynamics* dyn;
    Drum* drum;
    GasOilStream* longName;

protected:
    void Subr(int) override {}
};

std::string DumpAppls(Appl* root, int mode)
{
    std::ostringstream out;
    {
        CnfgOutputScope scope(&out, mode);
        root->appls->KeywordsTree();
    }
    return out.str();
}

std::string DumpObject(node* obj, int mode)
{
    std::ostringstream out;
    {
        CnfgOutputScope scope(&out, mode);
        obj->Keywords();
    }
    return out.str();
}

class GasOilKeywords : public SiteSystem {
protected:
    GasOilKeywords() { SiteClass<GasOilBlocksModl>::Register(); }
    GasOilBlocksModl* Read(const std::string& file, int k = 0)
    {
        h.SetConfiguration(k, TestDataPath(file));
        h.Init(k);
        return Modl<GasOilBlocksModl>("a", k);
    }
};

} // namespace

TEST_F(GasOilKeywords, SettingsReadAndWriteBackIdentically)
{
    const std::string golden = ReadTextFile(TestDataPath("sitemodels/gasoil_blocks.golden"));
    ASSERT_FALSE(golden.empty());
    GasOilBlocksModl* m = Read("sitemodels/gasoil_blocks.cfg");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(h.Log(), "");
    EXPECT_EQ(DumpAppls(Root(), Cnfg::ChangeLogDump), golden);

    EXPECT_EQ(m->kero->FlowUpdate, 1);
    EXPECT_EQ(m->kero->FlowUpdateTau, 12.5);
    EXPECT_EQ(m->kero->DelayedPropUpdate, 1);
    EXPECT_EQ(m->propDyn->Gain[SI::Rec95], 0.05);
    EXPECT_EQ(m->propDyn->Lag[SI::CloudPnt], 3.0);
    EXPECT_EQ(m->propDyn->Delay[SI::Aromatics], 28);
    EXPECT_EQ(m->dyn->FlowDelay, 3);
    EXPECT_EQ(m->dyn->OutputReset, 1);
    EXPECT_EQ(m->drum->ActiveVolume, 45.0);
    EXPECT_EQ(m->longName->DelayedPropUpdate, 1);
    // Saved values are no configuration text.
    EXPECT_EQ(m->lineUp, 1.0);
    EXPECT_EQ(m->kero->A[SI::Flow], -9999.0);
    EXPECT_EQ(m->kero->A[SI::Aromatics], -9999.0);
    EXPECT_EQ(m->drum->AddedInFlow, 0.0);

    // The golden file reads back to itself.
    GasOilBlocksModl* again = Read("sitemodels/gasoil_blocks.golden", 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(DumpAppls(h.Root(1), Cnfg::ChangeLogDump), golden);
}

TEST_F(GasOilKeywords, SavedValuesTravelInStateAndOverTheLinkOnly)
{
    GasOilBlocksModl* m = Read("sitemodels/gasoil_blocks.cfg");
    ASSERT_NE(m, nullptr);
    GasOilStream& s = *m->kero;
    for (unsigned i = 0; i < SI::Count; ++i)
        *s.Cell(i) = 100.0 + i;
    m->lineUp = 0.0;
    s.Calc(SubrPhase::PreUpdt); // the flow is cut by the line-up first
    m->drum->AddedInFlow = 2.75;
    EXPECT_EQ(s.A[SI::Flow], 0.0);
    EXPECT_EQ(s.A[SI::Rec50], 110.0);

    const std::string state = DumpObject(m, Cnfg::PositionalDump);
    const std::string link = DumpObject(m, Cnfg::LinkWrite);
    // Settings, then LineUp and the saved set in keyword order (Flow,
    // GOratio, Rec95 ... Rec50, IBP, CloudPnt, Density, FlashPnt, KV40,
    // Sulphur, Aromatics).
    const std::string stream = " 1 12.5 1 45 1 0 0 113 106 107 108 109 110 111 105 104 103 112 102 101";
    EXPECT_NE(state.find(stream), std::string::npos) << state;
    EXPECT_NE(link.find(stream), std::string::npos) << link;
    EXPECT_NE(state.find(" 20 45 2.75 8 1 0"), std::string::npos) << state;
    EXPECT_EQ(DumpAppls(Root(), Cnfg::ChangeLogDump).find("KERO->Flow="), std::string::npos);

    // Into the same configuration started afresh.
    GasOilBlocksModl* copy = Read("sitemodels/gasoil_blocks.cfg", 1);
    ASSERT_NE(copy, nullptr);
    {
        // The values after the object's header line.
        const std::string header = "GasOilBlocksModl: m\n";
        ASSERT_NE(state.find(header), std::string::npos);
        CurSystemScope current(h.Root(1));
        std::istringstream in(state.substr(state.find(header) + header.size()));
        CnfgInputScope input(&in, CnfgInputScope::KeepOutcome);
        CnfgMode = Cnfg::Positional | Cnfg::Read;
        copy->Keywords();
    }
    for (unsigned i = 0; i < SI::Count; ++i)
        EXPECT_EQ(copy->kero->A[i], s.A[i]) << i;
    EXPECT_EQ(copy->lineUp, 0.0) << "the live line-up cell";
    EXPECT_EQ(copy->drum->AddedInFlow, 2.75);
    EXPECT_EQ(copy->propDyn->Gain[SI::Aromatics], 0.125);

    // Listed for the operator: settings changeable by Manager and Root,
    // saved values seen by every level and changed by none.
    Root()->LogOn = 0x44;
    CurSystemScope current(Root());
    ListParams(m, Cnfg::ListValues);
    const struct {
        const char* keyword;
        bool changeable;
    } listed[] = {{"KERO->PropUpdateTau=", true},         {"KERO->LineUp=", false},
                  {"KERO->Aromatics=", false},            {"KERO_FRN95MV->Arom_Delay=", true},
                  {"DynRunDown1->OutputReset=", true},    {"DynFeedSek850->AddedInFlow=", false},
                  {"DynFeedSek850->ActiveVolume=", true}};
    for (const auto& l : listed) {
        int access = -1;
        for (int k = 0; k < ParmTable.count; ++k)
            if (ParmTable.entry[k].keyword == l.keyword)
                access = ParmTable.entry[k].access;
        ASSERT_NE(access, -1) << l.keyword;
        EXPECT_TRUE(access & ParmType::Visible) << l.keyword;
        EXPECT_EQ((access & ParmType::Changeable) != 0, l.changeable) << l.keyword;
    }
}

TEST_F(GasOilKeywords, AChangeThroughABlockIsAMemberUpdateOfTheModel)
{
    Appl* root = Start("ChngLogOn= ON\nDmmyAppl: a\nGasOilBlocksModl: m\n");
    auto* m = Modl<GasOilBlocksModl>();
    ASSERT_NE(m, nullptr);
    root->LogOn = 0x44;
    m->kero->LogReal("PropUpdateTau", 15);
    m->dyn->LogReal("OutputReset", 1);
    EXPECT_EQ(m->kero->PropUpdateTau, 15.0);
    EXPECT_EQ(m->dyn->OutputReset, 1);
    const std::string log = h.ReadFile("s.chg");
    EXPECT_NE(log.find("KERO->PropUpdateTau= 15"), std::string::npos) << log;
    EXPECT_NE(log.find("DynRunDown1->OutputReset= 1"), std::string::npos);
}
