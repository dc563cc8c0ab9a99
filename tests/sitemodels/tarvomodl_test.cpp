// The rundown network model: its blocks, lists, names and parameters; the
// configuration keywords; the default initial states and the wiring; the
// computed signals of a pass checked against values worked out by hand;
// the measurement update (GHC021TA filter, write-back into histories); the
// state files.
#include "tarvomodl.h"

#include "cnfg.h"
#include "parm.h"
#include "sitefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using T = TarvoData;
using B = TarvoBlock;
using SI = StreamIndex;

// A network model outside the configuration tree whose phases a test calls
// one by one.
class TarvoProbe : public TarvoModl {
public:
    using TarvoModl::Subr;
    // The returned reference lets a test both set an input element and read a result straight from
    // the state array; the index is a TarvoData element number and is not range-checked.
    double& E(int i) { return State[i]; }
};

// The whole tree goes out as one string, so a test can check both the presence and the order of
// keys with plain searches.
std::string Dump(Appl* root)
{
    std::ostringstream out;
    WriteCnfg(&out, Cnfg::ChangeLogDump, root);
    return out.str();
}

// The result keeps the list's own order, so comparing it with a literal vector checks order and
// completeness in one step. The elements must be pointers to something with a Name().
template <class L>
std::vector<std::string> Names(const L& list)
{
    std::vector<std::string> names;
    for (const auto* b : list)
        names.push_back(b->Name());
    return names;
}

// Existence is judged by opening for reading, so a file that cannot be read counts as absent. The
// stream closes itself on return.
bool FileExists(const std::string& name)
{
    std::ifstream f(name);
    return f.good();
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". An empty part would count once per character plus one.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Reading stops at the first word that is not a number or at the end, and a file that does not
// open gives an empty vector. Callers therefore check the size before they index.
std::vector<double> ReadValues(const std::string& name)
{
    std::vector<double> values;
    std::ifstream f(name);
    double v;
    while (f >> v)
        values.push_back(v);
    return values;
}

} // namespace

// ---- Blocks, lists, names and parameters ----

TEST(TarvoStructure, BlocksListsAndNamesFollowTheirTables)
{
    TarvoModl m;
    // Each counter adds 1 for an id whose accessor answers with a block and 0 for a null. The
    // expected totals 69 + 25 + 17 + 9 + 7 + 5 + 2 + 1 make 135, the same as the number of ids, so
    // a block moved to another kind changes two totals.
    int streams = 0, mixes = 0, splits = 0, propDyns = 0, dyns = 0, drums = 0, sisos = 0, filters = 0;
    for (int id = 0; id < B::Count; ++id) {
        streams += m.Stream(id) != nullptr;
        mixes += m.Mix(id) != nullptr;
        splits += m.Split(id) != nullptr;
        propDyns += m.PropDyn(id) != nullptr;
        dyns += m.Dyn(id) != nullptr;
        drums += m.DrumBlock(id) != nullptr;
        sisos += m.Siso(id) != nullptr;
        filters += m.Filter(id) != nullptr;
    }
    EXPECT_EQ(B::Count, 135);
    EXPECT_EQ(streams, 69);
    EXPECT_EQ(propDyns, 25);
    EXPECT_EQ(sisos, 17);
    EXPECT_EQ(dyns, 9);
    EXPECT_EQ(mixes, 7);
    EXPECT_EQ(splits, 5);
    EXPECT_EQ(drums, 2);
    EXPECT_EQ(filters, 1);
    // An accessor asked for a block of another kind answers null. The next two ids lie just
    // outside the range on either side and must give null as well, not a read beyond the table.
    EXPECT_EQ(m.Stream(B::KERO_FRN95MV), nullptr);
    EXPECT_EQ(m.Mix(-1), nullptr);
    EXPECT_EQ(m.Mix(B::Count), nullptr);

    // The remainder branches are in no list and keep the default name.
    EXPECT_EQ(m.StreamList.size(), 66u);
    for (int id : {B::KERO_Rest, B::LetKERO_Rest, B::ULGO_Rest}) {
        EXPECT_STREQ(TarvoModl::BlockName(id), "");
        for (const GasOilStream* s : m.StreamList)
            EXPECT_NE(s, m.Stream(id));
    }
    // Checking both ends and some positions between them catches an inserted, dropped or swapped
    // entry, because it would shift the names after it.
    EXPECT_EQ(m.StreamList.front()->Name(), "KERO");
    EXPECT_EQ(m.StreamList[7]->Name(), "PS202BL1");
    EXPECT_EQ(m.StreamList[42]->Name(), "RD1370");
    EXPECT_EQ(m.StreamList.back()->Name(), "RunDown1");
    EXPECT_EQ(m.PropDynList.size(), 25u);
    EXPECT_EQ(m.PropDynList[14]->Name(), "ProdR4851_GOTC013");
    EXPECT_EQ(m.PropDynList.back()->Name(), "Prod800_GHR804");
    EXPECT_EQ(m.SisoList.size(), 17u);
    EXPECT_EQ(m.SisoList[2]->Name(), "GO013DT_GOTC013");
    EXPECT_EQ(m.SisoList.back()->Name(), "GHC021TA_GHFC017");
    EXPECT_EQ(Names(m.MixList), (std::vector<std::string>{"MixRD1370", "MixFeed4800", "MixProd4800", "MixFeed850",
                                                          "MixFeed800", "MixRunDown2", "MixRunDown1"}));
    EXPECT_EQ(Names(m.SplitList), (std::vector<std::string>{"KEROSPLIT", "LGOSPLIT", "LetKEROSPLIT", "ULGOSPLIT",
                                                            "PROD850SPLIT"}));
    EXPECT_EQ(Names(m.DynList),
              (std::vector<std::string>{"DynFeedSek4800", "DynProdR4851", "DynProdR4852", "DynProdSek4800", "Sek850",
                                        "Sek800", "DynRunDown2", "DynGB825BL1", "DynRunDown1"}));
    EXPECT_EQ(Names(m.DrumList), (std::vector<std::string>{"DynFeedSek850", "DynFeedSek800"}));
    EXPECT_EQ(Names(m.FilterList), (std::vector<std::string>{"RunDown1Sulphur"}));

    // The sub-block names: the lists of blocks with parameters, in order.
    const QStringList& sub = m.ChildNames();
    // Mixes and splits are left out of this sum: they have no parameters, so they supply no
    // sub-block names.
    ASSERT_EQ(sub.size(), 66 + 25 + 17 + 9 + 2 + 1);
    EXPECT_EQ(sub.mid(0, 3), (QStringList{"KERO", "LGO", "LetKERO"}));
    // The last seven names cross two list borders: four from the dynamics, then the two drums,
    // then the filter. This pins the order in which the lists are joined.
    EXPECT_EQ(sub.mid(sub.size() - 7), (QStringList{"Sek800", "DynRunDown2", "DynGB825BL1", "DynRunDown1",
                                                    "DynFeedSek850", "DynFeedSek800", "RunDown1Sulphur"}));
    // Block(k) and the k-th child name must describe the same block, since code that walks one by
    // index relies on the other.
    for (int k = 0; k < m.BlockCount(); ++k) {
        EXPECT_EQ(m.Block(k)->Owner(), &m);
        EXPECT_EQ(m.Block(k)->BlockName(), sub[k]);
    }

    // The data elements: 444 names in index order, then "".
    EXPECT_EQ(T::Count, 444);
    // The rows sample the table at uneven distances, so an element added or removed without its
    // name shows up as a shift. Index 444 is one past the last element and must hold the empty
    // terminator.
    const struct {
        int index;
        const char* name;
    } names[] = {{0, "Nsecs"},           {12, "ULGO_FLOW"},        {107, "HVN95MV"},       {116, "DIFF_LVGO95VBGO95"},
                 {240, "Feed4800_FLOW"}, {353, "RunDown2A_FLOW"},  {381, "GBGOSUMPURE"},   {431, "Feed850_BalFlow"},
                 {437, "GHR851OK"},      {443, "RD1370_REC95"},    {444, ""}};
    for (const auto& n : names)
        EXPECT_STREQ(NetworkDataNames[n.index], n.name) << n.index;
}

TEST(TarvoStructure, FindBlockAndGettersAnswerByName)
{
    TarvoModl m;
    EXPECT_EQ(m.Title(), "TARVO model");
    // The model answers to its own title as well as to the names of its blocks, hence the cast to
    // the common parameter-set type.
    EXPECT_EQ(m.FindBlock("TARVO model"), static_cast<ParamSet*>(&m));
    EXPECT_EQ(m.FindBlock("KERO"), m.Stream(B::KERO)); // not KERO_FRN95MV
    EXPECT_EQ(m.FindBlock("GHQ023_GHFC017"), m.Siso(B::GHQ023_GHFC017));
    EXPECT_EQ(m.FindBlock("DynFeedSek800"), m.DrumBlock(B::DynFeedSek800));
    EXPECT_EQ(m.FindBlock("RunDown1Sulphur"), m.Filter(B::RunDown1Sulphur));
    // Mixes and splits exist as blocks but cannot be found by name. The lower-case entry shows
    // that the match is case-sensitive.
    for (const char* none : {"MixRD1370", "KEROSPLIT", "", "NoDesc", "kero"})
        EXPECT_EQ(m.FindBlock(none), nullptr) << none;

    bool ok = false;
    // A value set through the member and read back by name shows that the lookup reads the live
    // member and not a stored default.
    m.Sek800_DeltaRec85 = 4.5;
    EXPECT_EQ(m.GetDouble("Sek800_DeltaRec85", &ok), 4.5);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.GetDouble("TK1337_GoVekt", &ok), 0.1);
    EXPECT_EQ(m.GetDouble("RunDown2_GOVekt", &ok), 1.0);
    EXPECT_TRUE(ok);
    // A state element, the snapshot and an integer parameter are not double parameters. The flag
    // is set to true before each call, so a getter that leaves it untouched on failure would be
    // noticed.
    for (const char* none : {"GHC021TA_Snap", "GHC021TA", "KERO_REC95", "DebugCount"}) {
        ok = true;
        EXPECT_EQ(m.GetDouble(none, &ok), 0.0) << none;
        EXPECT_FALSE(ok) << none;
    }
    m.DebugCount = 3;
    EXPECT_EQ(m.GetInt("DebugCount", &ok), 3);
    EXPECT_TRUE(ok);
    EXPECT_EQ(m.GetInt("ModelReInit", &ok), 0);
    EXPECT_TRUE(ok);
    // TarvoCase is a configuration keyword but not an editable parameter, so the integer getter
    // refuses it and clears the flag.
    EXPECT_EQ(m.GetInt("TarvoCase", &ok), 0);
    EXPECT_FALSE(ok);

    // 34 descriptors: the two ints, then the doubles in keyword order.
    const QList<ModelParam*> params = m.Params();
    // Two integers and 32 doubles make the 34. Positions below are fixed, so a parameter inserted
    // in the middle moves the ones after it.
    ASSERT_EQ(params.size(), 34);
    EXPECT_EQ(params[0]->name, "DebugCount");
    EXPECT_EQ(params[0]->label, "Debug Counter");
    EXPECT_EQ(params[1]->name, "ModelReInit");
    // The limits belong to the integer descriptor type, so the cast must succeed before they can
    // be read; they restrict the switch to 0 or 1.
    auto* reinit = dynamic_cast<IntParam*>(params[1]);
    ASSERT_NE(reinit, nullptr);
    EXPECT_EQ(reinit->minimum, 0);
    EXPECT_EQ(reinit->maximum, 1);
    EXPECT_EQ(params[2]->name, "TK1337_GoVekt");
    EXPECT_EQ(params[3]->label, "Sek4800 MD Rec95 change [C]");
    // This parameter has no separate wording: its label is the same as its name.
    EXPECT_EQ(params[16]->name, "ProdR4851_DensUpdate");
    EXPECT_EQ(params[16]->label, "ProdR4851_DensUpdate");
    EXPECT_EQ(params[29]->label, "Prod800.Sulph = A*Sulph*RIT, A = ");
    EXPECT_EQ(params[31]->label, "Prod850.Sulph = (A + B*log10(Sulph))*RIT, B = ");
    EXPECT_EQ(params[33]->name, "RunDown2_GOVekt");
    // Skipping the first two leaves the doubles. Each descriptor's name must be known to
    // GetDouble, or the editor would list a parameter that cannot be read.
    for (const ModelParam* p : params.mid(2)) {
        bool known = false;
        m.GetDouble(p->name, &known);
        EXPECT_TRUE(known) << p->name.toStdString();
    }
}

// ---- Configuration ----

using Tarvo = SiteSystem;

TEST_F(Tarvo, AHeaderOnlyModelHasTheDefaultsAndWritesOnlyTheWrittenKeys)
{
    // The model has a bare header line, so its members show the defaults, while the process twin
    // gets one key of its own and one for each of several block kinds.
    Appl* root = Start("DmmyAppl: a\nTarvoModl: m\n"
                       "TarvoProc: p\nTarvoCase= 2\nSek800_DeltaCloud= -0.25\nKERO->FlowUpdate= 1\n"
                       "RunDown1Sulphur->Lag= 3\nDynFeedSek850->EstLag= 7\nGOC173TA_GOTC013->Gain= 0.5\n");
    auto* m = Modl<TarvoModl>();
    auto* p = Proc<TarvoModl>();
    ASSERT_TRUE(m && p);
    // With no TarvoCase line the model uses case 1.
    EXPECT_EQ(m->TarvoCase, 1);
    EXPECT_EQ(m->ModelReInit, 0);
    EXPECT_EQ(m->Sek4800_DeltaRec95, -1.9);
    EXPECT_EQ(m->Sek800_DeltaRec50, -1.0);
    EXPECT_EQ(m->GHC021TA_TAU, 0.0);
    EXPECT_EQ(m->ProdSek800_FlashUpdate, 1.0);
    EXPECT_EQ(m->Prod800_Sulph_RIT_GainA, -0.0625);
    EXPECT_EQ(m->Prod850_Sulph_RIT_GainA, -0.07);
    EXPECT_EQ(m->Prod850_Sulph_RIT_GainB, -0.1);
    EXPECT_EQ(m->TK1337_GoVekt, 0.1);

    // The process twin takes the model's keywords and its blocks'.
    EXPECT_EQ(p->TarvoCase, 2);
    EXPECT_EQ(p->Sek800_DeltaCloud, -0.25);
    EXPECT_EQ(p->Stream(B::KERO)->FlowUpdate, 1);
    EXPECT_EQ(p->Filter(B::RunDown1Sulphur)->Lag, 3.0);
    EXPECT_EQ(p->DrumBlock(B::DynFeedSek850)->EstLag, 7.0);
    EXPECT_EQ(p->Siso(B::GOC173TA_GOTC013)->Gain, 0.5);

    const std::string dump = Dump(root);
    // These two are editable parameters but are not part of the written configuration.
    EXPECT_EQ(dump.find("DebugCount="), std::string::npos);
    EXPECT_EQ(dump.find("ModelReInit="), std::string::npos);
    const size_t model = dump.find("TarvoModl:");
    ASSERT_NE(model, std::string::npos);
    // The search starts at the model's header, so a key belonging to an earlier block cannot
    // satisfy it.
    size_t at = dump.find("TarvoCase=", model);
    EXPECT_NE(at, std::string::npos);
    // The doubles in their order, then the streams' keys before the
    // property dynamics', the drums' and the filter's.
    for (const char* key :
         {"TK1337_GoVekt=", "Sek4800_DeltaRec95=", "Sek800_DeltaCloud=", "GHC021TA_TAU=", "ProdR4851_DensUpdate=",
          "ProdSek800_FlashUpdate=", "Prod800_Sulph_RIT_GainA=", "Prod850_Sulph_RIT_GainB=", "RunDown1_GOVekt=",
          "RunDown2_GOVekt=", "KERO->FlowUpdate=", "RunDown1->PropUpdate=", "KERO_FRN95MV->Flow_Gain=",
          "GOC173TA_GOTC013->Gain=", "DynFeedSek4800->FlowLag=", "DynFeedSek850->EstLag=", "RunDown1Sulphur->Lag="}) {
        // Each search starts where the previous key was found. A key that is present but written
        // too early is therefore reported as missing, which is how the order is checked.
        const size_t next = dump.find(key, at);
        EXPECT_NE(next, std::string::npos) << key;
        if (next != std::string::npos)
            at = next;
    }
    const size_t proc = dump.find("TarvoProc:");
    ASSERT_NE(proc, std::string::npos);
    const size_t cloud = dump.find("Sek800_DeltaCloud=", proc);
    ASSERT_NE(cloud, std::string::npos);
    // Only the text from the key to the end of its line is searched, so the check does not depend
    // on the spacing around the number and cannot pick up a value from another line.
    EXPECT_NE(dump.substr(cloud, dump.find('\n', cloud) - cloud).find("-0.25"), std::string::npos);
    // Mixes and splits have no keys; nor have the remainder branches.
    EXPECT_EQ(dump.find("MixRD1370->"), std::string::npos);
    EXPECT_EQ(dump.find("NoDesc->"), std::string::npos);
    EXPECT_EQ(dump.find("NONAME->"), std::string::npos);
}

TEST_F(Tarvo, TheEditorChangesTheModelAndItsBlocksAsMemberUpdates)
{
    Appl* root = Start("ChngLogOn= ON\nDmmyAppl: a\nTarvoModl: m\n");
    auto* m = Modl<TarvoModl>();
    ASSERT_NE(m, nullptr);
    root->LogOn = 0x44; // a manager
    // LogReal finds the member by its keyword, sets it and records the change. Integer members
    // such as this one also go through it.
    m->LogReal("DebugCount", 2);
    m->LogReal("ModelReInit", 1);
    m->LogReal("Sek4800_DeltaRec95", -2.5);
    m->Stream(B::RunDown1)->LogReal("PropUpdateTau", 12);
    m->Siso(B::GHC021TA_GHFC017)->LogReal("Gain", 0.25);
    EXPECT_EQ(m->DebugCount, 2);
    EXPECT_EQ(m->ModelReInit, 1);
    EXPECT_EQ(m->Sek4800_DeltaRec95, -2.5);
    EXPECT_EQ(m->Stream(B::RunDown1)->PropUpdateTau, 12.0);
    EXPECT_EQ(m->Siso(B::GHC021TA_GHFC017)->Gain, 0.25);
    // A block's parameter is logged with the block name and an arrow in front, a parameter of the
    // model itself with its bare keyword.
    const std::string log = h.ReadFile("s.chg");
    for (const char* line : {"DebugCount= 2", "Sek4800_DeltaRec95= -2.5", "RunDown1->PropUpdateTau= 12",
                             "GHC021TA_GHFC017->Gain= 0.25"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// ---- Initial state and wiring ----

struct CaseDefaults {
    // The text written after the TarvoCase keyword; the next member is the number expected once
    // the model has limited it.
    const char* cfgCase;
    int tarvoCase;
    double gofc006, ps202bl1, ps202bl2, gh041casc, gofc050, lgoFlow;
};

// Combines the started-system fixture with a table row, so each row runs as a test of its own with
// a fresh system.
class TarvoCases : public SiteSystem, public ::testing::WithParamInterface<CaseDefaults> {};

TEST_P(TarvoCases, TheCaseIsClampedAndPicksItsOperatingPoint)
{
    const CaseDefaults& c = GetParam();
    auto* p = StartProc<TarvoModl>(std::string("TarvoProc: p\nTarvoCase= ") + c.cfgCase + "\n");
    ASSERT_NE(p, nullptr);
    const double* s = p->State;
    EXPECT_EQ(p->TarvoCase, c.tarvoCase);
    EXPECT_EQ(s[T::GOFC006], c.gofc006);
    EXPECT_EQ(s[T::PS202BL1_LUP], c.ps202bl1);
    EXPECT_EQ(s[T::PS202BL2_LUP], c.ps202bl2);
    EXPECT_EQ(s[T::GH041BL1_CASC], c.gh041casc);
    EXPECT_EQ(s[T::LGO_FLOW], c.lgoFlow);
    // The ratio divides by the case's own flow, so it differs between cases: about 181.7 for
    // 165.07 and 206.9 for 145.
    EXPECT_DOUBLE_EQ(s[T::GORC168K], 30000 / c.gofc006);
    // This flow is 40 percent of GOFC006: 66.028 in case 1 and 58 in case 2.
    EXPECT_DOUBLE_EQ(s[T::GOFC165], 40 * c.gofc006 * 0.01);
    // Common to both: KERO's curve from its cut point 235, the computed
    // controller flows and the table's properties.
    EXPECT_EQ(s[T::KERO_REC95], 240);
    EXPECT_EQ(s[T::KERO_REC85], 230);
    EXPECT_EQ(s[T::KERO_REC50], 209);
    EXPECT_EQ(s[T::CFFC066], 0);
    EXPECT_EQ(s[T::CFFC035], 0);
    EXPECT_EQ(s[T::PMFC551], 17);
    EXPECT_EQ(s[T::GHT856], 110);
    EXPECT_EQ(s[T::TK1376_IBP], 91);
    EXPECT_EQ(s[T::LVGO_FLASH], 89.242);
    EXPECT_EQ(s[T::GHF043OK], 0); // not in the table
    EXPECT_EQ(s[T::GHTC013OK], 1);
    EXPECT_EQ(s[T::Nsecs], 60);
}

// The values 0 and 7 lie outside the two cases and must give the same operating point as 1 and 2,
// the nearest valid ones.
INSTANTIATE_TEST_SUITE_P(Table, TarvoCases,
                         ::testing::Values(CaseDefaults{"0", 1, 165.07, 0, 1, 0, 48.785, 68.308},
                                           CaseDefaults{"1", 1, 165.07, 0, 1, 0, 48.785, 68.308},
                                           CaseDefaults{"2", 2, 145, 1, 0, 1, 20, 59.771},
                                           CaseDefaults{"7", 2, 145, 1, 0, 1, 20, 59.771}));

TEST_F(Tarvo, TheWiringSharesCellsWithElementsAndStreams)
{
    auto* p = StartProc<TarvoModl>("TarvoProc: p\n");
    ASSERT_NE(p, nullptr);
    double* s = p->State;
    // A link writing KERO_REC95 is seen at once by KERO and its branches.
    s[T::KERO_REC95] = 251.5;
    for (int id : {B::KERO, B::PS202BL1, B::PS202BL2, B::PS202BL3})
        EXPECT_EQ(p->Stream(id)->Value(SI::Rec95), 251.5) << TarvoModl::BlockName(id);
    // The split branch of KERO has properties of its own.
    EXPECT_NE(p->Stream(B::PMFC551)->Cell(SI::Rec95), &s[T::KERO_REC95]);
    EXPECT_EQ(p->Stream(B::BypassR4852)->Cell(SI::Sulphur), &s[T::ProdR4851_SULPH]);
    // The section feeds' flows are their controllers' elements.
    EXPECT_EQ(p->Stream(B::FeedSek850)->Cell(SI::Flow), &s[T::GHFC021]);
    EXPECT_EQ(p->Stream(B::FeedSek800)->Cell(SI::Flow), &s[T::GHFC017]);
    // RunDown2 as a stream flows in RunDown2A_FLOW; the element RunDown2_FLOW holds what is left
    // after the draw to RunDown1, as the tests further down show.
    EXPECT_EQ(p->Stream(B::RunDown2)->Cell(SI::Flow), &s[T::RunDown2A_FLOW]);
    // RunDown1's sulphur reaches its element only through the filter.
    const double* rd1Sulphur = p->Stream(B::RunDown1)->Cell(SI::Sulphur);
    for (int i = 0; i < T::Count; ++i)
        EXPECT_NE(rd1Sulphur, &s[i]) << NetworkDataNames[i];
    // The filter reads the stream's own cell and writes the state element, which makes it the link
    // between the two.
    EXPECT_EQ(p->Filter(B::RunDown1Sulphur)->input, rd1Sulphur);
    EXPECT_EQ(p->Filter(B::RunDown1Sulphur)->output, &s[T::RunDown1_SULPH]);
    EXPECT_EQ(p->Stream(B::RunDown1)->Cell(SI::KV40), &s[T::RunDown1_KV40]);
    EXPECT_EQ(p->Stream(B::GO050BL1)->Cell(SI::IBP), &s[T::TK1376_IBP]);
    EXPECT_EQ(p->Stream(B::ProdR4852)->DensUpdate, 0);
    EXPECT_EQ(p->Stream(B::GH001BL1)->description, "Sek850 to RD1");
    EXPECT_EQ(p->Stream(B::KERO_Rest)->description, "C-201 KERO to TK1312, Sek850 or Sek800");
    EXPECT_EQ(p->Stream(B::LGO)->Value(SI::GOratio), 1.0);

    // Every block is connected; a second initialisation wires again but
    // adds no second set of mix inputs or split branches.
    for (int k = 0; k < p->BlockCount(); ++k)
        EXPECT_EQ(p->Block(k)->connected, 1) << p->Block(k)->Name();
    p->Calc(CalcFlag::Init);
    EXPECT_EQ(p->Mix(B::MixRunDown1)->Inputs().size(), 9u);
    EXPECT_EQ(p->Mix(B::MixRunDown1)->Inputs()[6], p->Stream(B::GH001BL1));
    EXPECT_EQ(p->Split(B::LGOSPLIT)->Outputs().size(), 6u);
    EXPECT_EQ(p->Split(B::PROD850SPLIT)->source, p->Stream(B::ProdSek850));
}

// ---- The pass ----

// A probe in a started system (step seconds 60), initialised.
class TarvoPass : public SiteSystem {
protected:
    void SetUp() override
    {
        // The tree holds only a dummy application, so nothing but the test itself runs the probe.
        Start("DmmyAppl: a\n");
        // The counter stays at 1, below the step from which the GHC021TA filter starts to smooth;
        // the filter test sets its own counts.
        Root()->N = 1;
        // Initialisation loads the default state and connects the blocks, so it has to come before
        // the first call of a phase.
        m.Calc(CalcFlag::Init);
    }
    // The test framework builds a new fixture for each test, so changes to the state do not carry
    // over from one test to the next.
    TarvoProbe m;
};

TEST_F(TarvoPass, LineUpsShareTheProductFlows)
{
    // CF020: both lines open keep CF020BL2's flow and give CF020BL1 the
    // rest of ULGO's remainder; otherwise each takes its lineup's share.
    const struct {
        // The remainder of ULGO is 42. With both lines open, 12 stays in the second and 30 goes to
        // the first; with one open, that line takes the full 42; with none open, both are 0.
        double lup1, lup2, flow2Before, flow1, flow2;
    } cases[] = {{1, 1, 12, 42 - 12, 12}, {1, 0, 12, 42, 0}, {0, 1, 12, 0, 42}, {0, 0, 12, 0, 0}};
    for (const auto& c : cases) {
        m.E(T::CF020BL1_LUP) = c.lup1;
        m.E(T::CF020BL2_LUP) = c.lup2;
        // The step overwrites this flow, so it is set again for each row. It matters only when
        // both lines are open, where it is the input.
        m.E(T::CF020BL2_FLOW) = c.flow2Before;
        m.Subr(SubrPhase::Step);
        EXPECT_DOUBLE_EQ(m.E(T::CF020BL1_FLOW), c.flow1) << c.lup1 << " " << c.lup2;
        EXPECT_DOUBLE_EQ(m.E(T::CF020BL2_FLOW), c.flow2) << c.lup1 << " " << c.lup2;
    }

    // Tank outlets and their sums; the GBGOSUM balance.
    m.E(T::GBFC831) = 10;
    m.E(T::GBFC818) = 20;
    m.E(T::GBFC810) = 4;
    for (int i : {T::GB831BL1_LUP, T::GB831BL3_LUP, T::GB818BL2_LUP, T::GB818BL5_LUP, T::GB810BL1_LUP})
        m.E(i) = 1;
    for (int i : {T::GB831BL2_LUP, T::GB818BL1_LUP, T::GB818BL3_LUP, T::GB818BL4_LUP})
        m.E(i) = 0;
    m.Subr(SubrPhase::Step);
    // An open line counts its controller's whole flow and a closed one nothing. The outlets come
    // to 34 for TK1312 and 30 for TK1337.
    EXPECT_DOUBLE_EQ(m.E(T::TK1312_FLOWOUT), 4 + 20 + 10);
    EXPECT_DOUBLE_EQ(m.E(T::TK1337_FLOWOUT), 20 + 10);
    const double pure = m.E(T::VBGO_FLOW) + m.E(T::LVGO_FLOW) + m.E(T::LGO_FLOW) + m.E(T::LAGO_FLOW);
    EXPECT_DOUBLE_EQ(m.E(T::GBGOSUMPURE), pure);
    // The balance subtracts a tenth of the bracketed flows from the pure sum. The zeros stand for
    // closed lines, and 0.1 is the same number as the default of TK1337_GoVekt.
    EXPECT_DOUBLE_EQ(m.E(T::GBGOSUM),
                     pure - 0.1 * (m.E(T::GH001BL1_FLOW) + m.E(T::GH002BL1_FLOW) + 0 + 10 + 20 + 0));
    // The difference is signed, LVGO less VBGO, and is negative here: -14.46.
    EXPECT_DOUBLE_EQ(m.E(T::DIFF_LVGO95VBGO95), 356 - 370.46);
    EXPECT_DOUBLE_EQ(m.E(T::VPF016C), m.E(T::LVGO_FLOW));
    EXPECT_DOUBLE_EQ(m.E(T::GHR638), m.E(T::VB638BL1_FLOW) * 100 / 118);
}

TEST_F(TarvoPass, TheSek4800FeedControllerGivesTheTankDrawTheRest)
{
    // GOFC050 = GOFC006 less the flows of CF020BL2 (closed), CF018BL1 (all
    // of LAGO) and GO001BL1 (the LGO split's balance: all of LGO), at least
    // 0, to TK1376's outlet when its lineup is exactly 1.
    const double rest = 200 - 68.308 - 72.259;
    const struct {
        double gofc006, go050bl1Lup, gofc050;
    } cases[] = {{200, 1, rest}, {200, 0.999, rest}, {100, 1, 0}};
    for (const auto& c : cases) {
        m.E(T::GOFC006) = c.gofc006;
        // A line-up of 0.999 does not count as open, so the second row sends the flow through
        // GO050BL2 although the first line is nearly open.
        m.E(T::GO050BL1_LUP) = c.go050bl1Lup;
        m.E(T::GO050BL2_LUP) = 1;
        // A flow of -1 cannot be a result here, so a line the step failed to write would not pass
        // with an old value.
        m.E(T::GO050BL1_FLOW) = m.E(T::GO050BL2_FLOW) = -1;
        m.Subr(SubrPhase::Step);
        EXPECT_NEAR(m.E(T::GOFC050), c.gofc050, 1e-12);
        // The test picks the receiving line by the same exact comparison with 1 that it expects of
        // the model.
        const int chosen = c.go050bl1Lup == 1 ? T::GO050BL1_FLOW : T::GO050BL2_FLOW;
        EXPECT_NEAR(m.E(chosen), c.gofc050, 1e-12) << c.go050bl1Lup;
        // Both follow GOFC006 directly: at 200 they are 30 and 80, at 100 they are 60 and 40.
        EXPECT_DOUBLE_EQ(m.E(T::GOR185), 6 * 1000 / c.gofc006);
        EXPECT_DOUBLE_EQ(m.E(T::GOFC165), 40 * c.gofc006 * 0.01);
    }
}

TEST_F(TarvoPass, TheSek4800DeltasApplyOnlyWhenTheFeedIsNotUlgoAlone)
{
    GasOilStream& mix = *m.Stream(B::ProdMixSek4800);
    // The blend object still gives the curve before the deltas, so it serves as the reference from
    // which the change in the product stream is measured.
    GasOilMix& blend = *m.Mix(B::MixProd4800);
    // These differ from the defaults, so the check shows that the step uses the current parameter
    // values.
    m.Sek4800_DeltaRec95 = -3;
    m.Sek4800_DeltaCloud = -0.5;
    // The default line-up feeds LAGO and LGO too: MK1PROD 0, deltas on.
    m.Subr(SubrPhase::Step);
    EXPECT_EQ(m.E(T::MK1PROD), 0);
    const double rec95 = mix.Value(SI::Rec95);
    // The point where 95 percent has evaporated is taken from the blend and lowered by the 3
    // degrees set above.
    EXPECT_NEAR(rec95, blend.TempAtEvap(0.95) - 3, 1e-9);
    // Phases without a step leave the mix alone (no second delta).
    m.Subr(SubrPhase::MeasMod);
    m.Subr(SubrPhase::Save);
    // The comparison is exact on purpose: a phase that merely recomputed the mix could already
    // change the last digits.
    EXPECT_EQ(mix.Value(SI::Rec95), rec95);
    // ULGO alone into Sek4800: MK1PROD 1, the blend as it is.
    m.E(T::CF018BL1_LUP) = m.E(T::GO001BL1_LUP) = m.E(T::GO050BL2_LUP) = 0;
    m.E(T::CF020BL1_LUP) = 0;
    m.E(T::CF020BL2_LUP) = 1;
    m.Subr(SubrPhase::Step);
    EXPECT_EQ(m.E(T::MK1PROD), 1);
    EXPECT_DOUBLE_EQ(m.E(T::Feed4800_FLOW), 42);
    EXPECT_NEAR(mix.Value(SI::Rec95), blend.TempAtEvap(0.95), 1e-9);
    // The reactor R4852's feed is R4851's product 8 lighter.
    EXPECT_DOUBLE_EQ(m.Stream(B::FeedR4852)->Value(SI::Density), m.E(T::ProdR4851_DENS) - 8);
    // The feed is split 40 to 60 between the reactor and its bypass: 16.8 and 25.2 of the 42,
    // which together give the full flow again.
    EXPECT_DOUBLE_EQ(m.E(T::FeedR4852_FLOW), 0.4 * m.E(T::Feed4800_FLOW));
    EXPECT_DOUBLE_EQ(m.E(T::BypassR4852_FLOW), 0.6 * m.E(T::Feed4800_FLOW));
    EXPECT_EQ(m.E(T::Feed4800_SULPH), 7);
    EXPECT_EQ(m.E(T::ProdR4852_SULPH), 0);
    // Sek800's feed copy carries its deltas.
    EXPECT_DOUBLE_EQ(m.Stream(B::FeedSek800B)->Value(SI::Rec50), m.E(T::Feed800_REC50) - 1.0);
    EXPECT_DOUBLE_EQ(m.Stream(B::FeedSek800B)->Value(SI::Flow), m.E(T::GHFC017));
}

TEST_F(TarvoPass, CascadesChooseTheDrawsOfSek850AndTheLevelControllerOutput)
{
    // The rows show an order of precedence: GH002BL1 if its cascade is on, otherwise GH041BL1 if
    // that one is on, otherwise GH001BL1. The last row shows that GH001BL1 is also chosen with no
    // cascade on.
    const struct {
        double casc002, casc041, casc001;
        int lcout; // the draw whose flow C852_LCOUT is
    } cases[] = {{1, 1, 1, B::GH002BL1}, {0, 1, 1, B::GH041BL1}, {0, 0, 1, B::GH001BL1}, {0, 0, 0, B::GH001BL1}};
    // Three different flows make it visible if a draw takes another draw's controller.
    m.E(T::GHFC002) = 11;
    m.E(T::GHFC041) = 13;
    m.E(T::GHFC001) = 17;
    m.E(T::GH002BL1_LUP) = m.E(T::GH041BL1_LUP) = m.E(T::GH001BL1_LUP) = 1;
    for (const auto& c : cases) {
        m.E(T::GH002BL1_CASC) = c.casc002;
        m.E(T::GH041BL1_CASC) = c.casc041;
        m.E(T::GH001BL1_CASC) = c.casc001;
        m.Subr(SubrPhase::Step);
        const struct {
            int id;
            double casc, controller;
            int flow;
        } draws[] = {{B::GH002BL1, c.casc002, 11, T::GH002BL1_FLOW},
                     {B::GH041BL1, c.casc041, 13, T::GH041BL1_FLOW},
                     {B::GH001BL1, c.casc001, 17, T::GH001BL1_FLOW}};
        for (const auto& d : draws) {
            const GasOilStream& s = *m.Stream(d.id);
            // A draw on cascade gives up its controller's flow and has its flow updated instead.
            // The two switches must be opposite, or the flow would have two sources or none.
            EXPECT_EQ(s.FlowCntr, d.casc == 1 ? 0 : 1);
            EXPECT_EQ(s.FlowUpdate, d.casc == 1 ? 1 : 0);
            // Only a draw off cascade has a flow that can be stated in advance, namely its
            // controller's. On cascade the model works it out.
            if (d.casc != 1) {
                EXPECT_EQ(m.E(d.flow), d.controller);
            }
        }
        // Both sides are read after the same step, so the output must be an exact copy of the
        // chosen draw's flow.
        EXPECT_EQ(m.E(T::C852_LCOUT), *m.Stream(c.lcout)->Cell(SI::Flow));
    }
    // RunDown2's draw to RunDown1 keeps its measured lineup.
    m.E(T::GB825BL1_LUP) = 0;
    m.E(T::GBFC825) = 5;
    m.Subr(SubrPhase::Step);
    EXPECT_EQ(m.E(T::GB825BL1_LUP), 0);
    EXPECT_EQ(m.E(T::GB825BL1_FLOW), 0);
    EXPECT_EQ(m.E(T::RunDown2_FLOW), m.E(T::RunDown2A_FLOW));
}

TEST_F(TarvoPass, SulphurGainsFollowTheProductSulphur)
{
    // At the update (no step) the product streams keep the sulphur set
    // here when their sulphur switches are off.
    m.ProdSek850_SulphUpdate = 0.99; // truncated: off
    m.ProdSek800_SulphUpdate = 0;
    m.Prod850_Sulph_RIT_GainA = -0.07;
    m.Prod850_Sulph_RIT_GainB = -0.1;
    m.Prod800_Sulph_RIT_GainA = -0.0625;
    // The 850 gain is A + B*log10(sulphur): at 100 it is -0.07 - 0.1*2 = -0.27. Below 1 the
    // logarithm counts as 0, so 0.5 gives the same -0.07 as 1. The 800 gain is A*sulphur without
    // such a limit: 0.5 gives -0.03125.
    const struct {
        double sulphur, gain850, gain800;
    } cases[] = {{0.5, -0.07, -0.03125}, {1, -0.07, -0.0625}, {100, -0.27, -6.25}, {10, -0.17, -0.625}};
    for (const auto& c : cases) {
        m.E(T::Prod850_SULPH) = c.sulphur;
        m.E(T::Prod800_SULPH) = c.sulphur;
        // The gains are recalculated in the update, so each row needs its own call after the
        // sulphur is set.
        m.Subr(SubrPhase::Updt);
        EXPECT_EQ(m.Stream(B::ProdSek850)->SulphUpdate, 0);
        EXPECT_NEAR(m.PropDyn(B::Prod850_GHTC801)->Gain[SI::Sulphur], c.gain850, 1e-15) << c.sulphur;
        EXPECT_NEAR(m.PropDyn(B::Prod800_GHTC013)->Gain[SI::Sulphur], c.gain800, 1e-15) << c.sulphur;
    }
}

TEST_F(TarvoPass, TheViscosityAt20FollowsWalther)
{
    for (double kv40 : {2.0, 3.0, 1.1, 10.0}) {
        m.E(T::RunDown1_KV40) = kv40;
        m.Subr(SubrPhase::Updt);
        const double kv20 = m.E(T::RunDown1_KV20);
        // log log (v + 0.8) is linear in log T: through (313.15 K, kv40).
        const double lhs = std::log10(std::log10(kv20 + 0.8));
        // From 40 to 20 degrees the double logarithm rises by about 0.108. For 2.0 that gives
        // log10(v + 0.8) of about 0.573, hence v + 0.8 of about 3.742 and a viscosity of 2.942.
        // Both logarithms exist only while the viscosity is above 0.2.
        const double rhs = std::log10(std::log10(kv40 + 0.8)) - 3.76 * std::log10(293.15 / 313.15);
        EXPECT_NEAR(lhs, rhs, 1e-12) << kv40;
    }
    m.E(T::RunDown1_KV40) = 2.0;
    m.Subr(SubrPhase::Updt);
    // These fixed numbers do not use the formula above, so they also catch a slip made alike in
    // the test's formula and in the model.
    EXPECT_NEAR(m.E(T::RunDown1_KV20), 2.942, 5e-4);
    m.E(T::RunDown1_KV40) = 3.0;
    m.Subr(SubrPhase::Updt);
    EXPECT_NEAR(m.E(T::RunDown1_KV20), 4.735, 5e-4);
}

TEST_F(TarvoPass, TheGhc021taFilterTakesTheSnapshotFromMeasMod)
{
    // The factor a is the share of the value found at the update; the rest is the snapshot. With a
    // = 0.5 the result is 0.5*140 + 0.5*100 = 120, and with a = 0 it is the snapshot, 100. The
    // tolerances multiply by 40, the distance between those two values.
    const struct {
        int n;
        double tau, expected, tol;
    } cases[] = {
        {1, 60, 100, 0},          // before step 2: the snapshot
        {3, 0, 100, 3e-8 * 40},   // half a step: a = 0 but for the single-precision 1/120
        {3, 1.5, 120, 1e-12},     // r = 3, a = 0.5
        {3, -5, 100, 3e-8 * 40},  // below half a step: half a step
    };
    for (const auto& c : cases) {
        Root()->N = c.n;
        m.GHC021TA_TAU = c.tau;
        m.E(T::GHC021TA) = 100;
        // The snapshot must be taken before the element changes, because the update later finds
        // only the changed value in the state.
        m.Subr(SubrPhase::MeasMod);
        EXPECT_EQ(m.GHC021TA_Snap, 100);
        // This plays the part of a value calculated between the two phases, so the filter has two
        // different numbers to weigh.
        m.E(T::GHC021TA) = 140;
        // The update uses up the request: both the model's switch and the global flag are 0
        // afterwards, so a re-initialisation is not repeated at the next pass.
        m.ModelReInit = 1;
        m.Subr(SubrPhase::Updt);
        EXPECT_NEAR(m.E(T::GHC021TA), c.expected, c.tol) << c.n << " " << c.tau;
        EXPECT_EQ(m.ModelReInit, 0);
        EXPECT_EQ(NetworkReInit, 0);
    }
}

TEST_F(Tarvo, TheUpdateWritesItsSignalsIntoTheMeasurementHistories)
{
    // Application a links the three signals and b only the pure sum, which gives one model with a
    // GBGOSUM to take the status from and one without.
    Start("DmmyAppl: a\nNhist= 20\nTvr: RD1370_DENS\nTvr: GBGOSUM\nTvr: GBGOSUMPURE\n"
          "TarvoModl: m\nSubrXvr: RD1370_DENS\nSubrXvr: GBGOSUM\nSubrXvr: GBGOSUMPURE\n"
          "DmmyAppl: b\nNhist= 20\nTvr: GBGOSUMPURE\nTarvoModl: m2\nSubrXvr: GBGOSUMPURE\n");
    auto* m = Modl<TarvoModl>();
    auto* m2 = Modl<TarvoModl>("b");
    ASSERT_TRUE(m && m2);
    h.Step(2);
    smpl s;
    // The marks are set so that the later checks can tell a replaced value from a replaced sample.
    // Bit 0 is the one these checks read as good.
    s.Set(1.0, 0x31);
    s.aux = 7;
    Var("GBGOSUM")->Meas.put(N(), s);
    SetMeas("RD1370_DENS", 1.0);
    HistoryPass(m);
    const smpl sum = Meas("GBGOSUM");
    // Only the value is replaced by the model's result; status and extra field stay as they were
    // measured.
    EXPECT_EQ(sum.value, m->State[T::GBGOSUM]);
    EXPECT_EQ(sum.status, 0x31);
    EXPECT_EQ(sum.aux, 7);
    EXPECT_EQ(Meas("RD1370_DENS").value, m->State[T::RD1370_DENS]);
    EXPECT_EQ(Meas("RD1370_DENS").status & 1, 1);
    const smpl pure = Meas("GBGOSUMPURE");
    EXPECT_EQ(pure.value, m->State[T::GBGOSUMPURE]);
    // The pure sum has no measurement of its own here. It takes over the status of GBGOSUM.
    EXPECT_EQ(pure.status, 0x31);

    // Without a linked GBGOSUM the pure sum is stored as a bad sample.
    auto* b = dynamic_cast<BaseAppl*>(Root()->FindAppl("b"));
    auto* pureB = dynamic_cast<Xvr*>(b->Xvrs->First());
    ASSERT_NE(pureB, nullptr);
    HistoryPass(m2);
    // The value is stored even though the sample is marked bad, so it can still be seen but does
    // not count as a measurement.
    EXPECT_EQ(pureB->Meas(N()).value, m2->State[T::GBGOSUMPURE]);
    EXPECT_EQ(pureB->Meas(N()).status & 1, 0);

    // Sums beyond what a history holds reach the variables bad, not held at
    // the bound as good.
    m->State[T::LGO_FLOW] = 2e38;
    m->State[T::VBGO_FLOW] = 2e38;
    SetMeas("RD1370_DENS", 1.0);
    // The sample is made good again first, so a bad status afterwards can only come from the pass
    // under test.
    Var("GBGOSUM")->Meas.put(N(), s);
    m->Calc(CalcFlag::Measure);
    EXPECT_GT(m->State[T::GBGOSUMPURE], 3.5e38);
    EXPECT_EQ(Meas("GBGOSUM").status & 1, 0);
    EXPECT_EQ(Meas("GBGOSUMPURE").status & 1, 0);
    // One signal out of bounds does not spoil the others written in the same pass.
    EXPECT_EQ(Meas("RD1370_DENS").status & 1, 1);
}

// ---- State files ----

TEST_F(Tarvo, ASavedStateReloadsExactlyAndOnlyTheModelWritesIt)
{
    Start("DmmyAppl: a\nTarvoModl: m\nTarvoProc: p\n");
    auto* m = Modl<TarvoModl>();
    auto* p = Proc<TarvoModl>();
    ASSERT_TRUE(m && p);
    // The step number becomes part of the file name, here 7.
    Root()->N = 7;
    // The initialisation dump lowers the count; the next save phase writes
    // the file and dumps; later save phases write nothing.
    for (TarvoModl* x : {static_cast<TarvoModl*>(m), static_cast<TarvoModl*>(p)}) {
        x->DebugCount = 2;
        x->Calc(CalcFlag::Init);
        EXPECT_EQ(x->DebugCount, 1);
    }
    // Neither number survives a short decimal form, so they show whether the file is written with
    // enough digits to give back the same double.
    m->State[T::GOF001] = 1.0 / 3.0;
    m->State[T::GHF043] = 8.123456789012345e-7;
    // Draws larger than the rundown: the model leaves the rest below 0.
    m->State[T::RunDown2A_FLOW] = 1.0;
    m->State[T::GBFC825] = 6.0;
    m->State[T::GB825BL1_LUP] = 1.0;
    std::vector<double> saved(m->State, m->State + T::Count);
    m->Calc(CalcFlag::SaveState);
    p->Calc(CalcFlag::SaveState);
    EXPECT_EQ(m->DebugCount, 0);
    EXPECT_EQ(p->DebugCount, 0);
    ASSERT_TRUE(FileExists("TarvoModelSave_7.txt"));
    // The state is copied again because the save phase recalculates elements such as the rundown's
    // rest.
    saved.assign(m->State, m->State + T::Count); // the state the save phase stored
    ASSERT_LT(saved[T::RunDown2_FLOW], 0.0);
    const std::vector<double> values = ReadValues("TarvoModelSave_7.txt");
    // The file holds the element count and then one number per element: 1 + 444.
    ASSERT_EQ(values.size(), 445u);
    EXPECT_EQ(values[0], 444);
    for (int i = 0; i < T::Count; ++i)
        EXPECT_EQ(values[size_t(i) + 1], saved[size_t(i)]) << NetworkDataNames[i];
    Root()->N = 8;
    // The debug count reached 0 in the previous save, so this one must not create a file for step
    // 8.
    m->Calc(CalcFlag::SaveState);
    EXPECT_FALSE(FileExists("TarvoModelSave_8.txt"));

    // Copied to the initial-state file, it is the state of the next start.
    h.WriteFile(TarvoModl::InitFileName, h.ReadFile("TarvoModelSave_7.txt"));
    // A second system is started under its own number and finds the file at initialisation.
    Start("TarvoProc: q\n", 1);
    auto* q = Proc<TarvoModl>(1);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->State[T::GOF001], 1.0 / 3.0);
    EXPECT_EQ(q->State[T::GHF043], 8.123456789012345e-7);
    EXPECT_EQ(q->State[T::LGO_FLOW], saved[T::LGO_FLOW]);
    // The file contains a negative rest for RunDown2_FLOW, so this also shows that the model
    // accepts the below-zero rest it writes itself.
    EXPECT_EQ(h.Log().find("TARVO init"), std::string::npos) << "every value of the model's own file loads";
    // A file left behind would become the start state of a later test that expects the defaults.
    std::remove(TarvoModl::InitFileName);
}

TEST_F(Tarvo, AnInitialStateFileOfTheWrongSizeOrNotOfNumbersLoadsTheDefaults)
{
    std::string full = "444\n";
    for (int i = 0; i < 444; ++i)
        full += "0\n";
    // The rows cover a wrong count, too few values, a last value that is no number and a missing
    // count. In the third, the final "0" is replaced by "x", which leaves 443 usable values.
    const struct {
        std::string text;
        const char* logged;
    } cases[] = {
        {"443\n1\n2\n", "TARVO init: Number on file = 443, Number of model variables = 444"},
        {"444\n1\n2\n3\n", "TARVO init: Tarvo_InitModel.txt ends after 3 of 444 values, the default state is used"},
        {full.substr(0, full.size() - 2) + "x\n",
         "TARVO init: Tarvo_InitModel.txt ends after 443 of 444 values, the default state is used"},
        {"count\n", "TARVO init: no element count at the beginning of Tarvo_InitModel.txt"},
    };
    int k = 0;
    for (const auto& c : cases) {
        h.WriteFile(TarvoModl::InitFileName, c.text);
        Start("TarvoProc: p\n", k);
        auto* p = Proc<TarvoModl>(k++);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(h.Log().find(c.logged), std::string::npos) << c.logged;
        // Nothing of the file was taken.
        EXPECT_EQ(p->State[T::CFFC065], 33);
        EXPECT_EQ(p->State[T::LetKERO_FLOW], 33);
        EXPECT_EQ(p->State[T::Nsecs], 60);
    }
    std::remove(TarvoModl::InitFileName);
}

TEST_F(Tarvo, AnInitialStateFileKeepsEveryElementWithinItsRange)
{
    // Element i holds 0.25 + i / 1000, within every element's range; one
    // element changed at a time. What it loads as (default: the case's
    // default) and the line that says why (none: no line).
    class Probe : public TarvoModl {
    public:
        using TarvoModl::LoadInitFile;
        using TarvoModl::SetDefaults;
    };
    Probe defaults;
    defaults.SetDefaults();
    // The values run from 0.25 to 0.693, so they fit even the narrowest range, 0..1. Each element
    // has its own, so values loaded one place off are noticed.
    const auto value = [](int i) { return 0.25 + i / 1000.0; };
    // A marker for the table only, compared exactly; no row expects this number as a loaded value.
    constexpr double Default = -12345.0;
    const struct {
        int element;
        const char* text;
        double loads; // Default: its default
        const char* logged;
    } cases[] = {
        // Not finite, or too large for the model's arithmetic.
        {T::CF065BL2_LUP, "nan", Default,
         "line 7 of Tarvo_InitModel.txt: nan (CF065BL2_LUP) is not a number the model can hold, its default is used"},
        {T::C852_LCOUT, "-inf", Default, "line 103 of Tarvo_InitModel.txt: -inf (C852_LCOUT) is not a number"},
        {443, "1e308", Default, "line 445 of Tarvo_InitModel.txt: 1e308 ("},
        {T::LGO_FLOW, "3.4e38", Default, "3.4e38 (LGO_FLOW) is not a number the model can hold"},
        {T::LGO_REC95, "3e38", Default, "3e38 (LGO_REC95) is not a number the model can hold"},
        {T::GB818BL1_LUP, "1e30", Default, "1e30 (GB818BL1_LUP) is not a number the model can hold"},
        // Outside the element's range.
        {T::GB818BL1_LUP, "1.5", Default, "1.5 (GB818BL1_LUP) is not a line-up or switch within 0..1"},
        {T::LGO_REC95, "12000", Default,
         "12000 (LGO_REC95) is not a quality or cut point within -9999..9999, its default is used: "},
        {T::LGO_DENS, "1e11", Default,
         "1e11 (LGO_DENS) is not a quality or cut point within -9999..9999, its default is used: 855\n"},
        {T::LGO_SULPH, "2e6", Default, "2e6 (LGO_SULPH) is not a sulphur within -9999..1e6 ppm, its default is used"},
        // A flow below 0 is 0, as the streams take it, whatever its size.
        {T::LGO_FLOW, "-0.000122", 0.0, "-0.000122 (LGO_FLOW) is not a flow of 0 or more, taken as 0\n"},
        {T::LGO_FLOW, "-1e-17", 0.0, "-1e-17 (LGO_FLOW) is not a flow of 0 or more, taken as 0\n"},
        {T::LGO_FLOW, "-0.3", 0.0, "-0.3 (LGO_FLOW) is not a flow of 0 or more, taken as 0\n"},
        {T::GHFC021, "-250", 0.0, "-250 (GHFC021) is not a flow of 0 or more, taken as 0\n"},
        // The rest of a flow after its draws, as the model leaves it.
        {T::RunDown2_FLOW, "-5", -5, nullptr},
        {T::CF020BL1_FLOW, "-0.5", -0.5, nullptr},
        // Ordinary values, and what a float holds: taken.
        {T::LGO_SULPH, "12000", 12000, nullptr},
        {T::LGO_REC95, "1e-38", 1e-38, nullptr},
        {T::LGO_REC95, "1e-320", 1e-320, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(NetworkDataNames[c.element]) + " " + c.text);
        std::string text = "444\n";
        char line[40];
        for (int i = 0; i < T::Count; ++i) {
            // Seventeen significant digits give back the same double when read, which the exact
            // comparison below needs.
            std::snprintf(line, sizeof line, "%.17g\n", value(i));
            text += i == c.element ? std::string(c.text) + "\n" : line;
        }
        h.WriteFile(TarvoModl::InitFileName, text);
        // The log grows over the rows, so only the part added by this load is examined.
        const size_t before = h.Log().size();
        Probe p;
        ASSERT_TRUE(p.LoadInitFile());
        // A single rejected element must not disturb its neighbours. This differs from a wrong
        // count or a short file, where the whole file is refused.
        for (int i = 0; i < T::Count; ++i) {
            if (i != c.element) {
                ASSERT_EQ(p.State[i], value(i)) << NetworkDataNames[i];
            }
        }
        EXPECT_EQ(p.State[c.element], c.loads == Default ? defaults.State[c.element] : c.loads);
        const std::string logged = h.Log().substr(before);
        if (c.logged) {
            // Exactly one message is expected, so a value that breaks two rules is still reported
            // once.
            EXPECT_EQ(Count(logged, "TARVO init: "), 1) << logged;
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        } else {
            EXPECT_EQ(logged.find("TARVO init"), std::string::npos) << logged;
        }
    }

    // A file of values all outside their ranges says the first ten.
    std::string text = "444\n";
    // Each of the 444 values is rejected. The first ten get a line of their own and the remaining
    // 434 are only counted, which keeps the log short.
    for (int i = 0; i < T::Count; ++i)
        text += "nan\n";
    h.WriteFile(TarvoModl::InitFileName, text);
    const size_t before = h.Log().size();
    Probe p;
    // The load still succeeds, because the count and the number of words are right; each element
    // simply falls back to its default.
    ASSERT_TRUE(p.LoadInitFile());
    const std::string logged = h.Log().substr(before);
    EXPECT_EQ(Count(logged, "is not a number the model can hold"), 10);
    EXPECT_NE(logged.find("TARVO init: 434 more values of Tarvo_InitModel.txt outside their elements' ranges\n"),
              std::string::npos)
        << logged;
    EXPECT_EQ(p.State[T::CFFC065], defaults.State[T::CFFC065]);
    std::remove(TarvoModl::InitFileName);
}

// A FIFO would block the start, /dev/zero never ends: only a regular file
// of a state file's size is read, and NUL bytes end as any other word.
TEST_F(Tarvo, AnInitialStateFileThatIsNoFileLoadsTheDefaults)
{
    // The text is captured by copy because the returned function is called later, when the
    // argument no longer exists.
    const auto file = [](const std::string& text) {
        return [text](const std::string& path) { return WriteTextFile(path, text); };
    };
    // The first file is one byte over 1 MB and is refused by its size. The second is small enough
    // to be read, but NUL bytes form no number, so it fails at the element count.
    std::vector<std::pair<std::function<bool(const std::string&)>, std::string>> cases = {
        {file(std::string(1 << 20, '\0') + "1"), "not read: it is larger than 1 MB"},
        {file(std::string(4096, '\0')), "no element count at the beginning of"},
    };
    // The cases shared through the fixture are added with their own wording, so the expected
    // message follows what was put in the file's place.
    for (const NotAFile& c : NotAFileCases())
        cases.emplace_back(c.make, std::string("not read: it ") + c.what);
    int k = 0;
    for (const auto& [make, logged] : cases) {
        SCOPED_TRACE(logged);
        ASSERT_TRUE(make(h.dir.Path(TarvoModl::InitFileName)));
        Start("TarvoProc: p\n", k);
        auto* p = Proc<TarvoModl>(k);
        ASSERT_NE(p, nullptr);
        EXPECT_NE(h.Log().find(logged), std::string::npos) << h.Log();
        EXPECT_EQ(p->State[T::CFFC065], 33);
        EXPECT_EQ(p->State[T::Nsecs], 60);
        // The path has to be free before the next case can put something else there, and the last
        // one must not remain for other tests.
        std::remove(TarvoModl::InitFileName);
        ++k;
    }
}
