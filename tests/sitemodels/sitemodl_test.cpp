// The site-model frame: the two class keywords of every model with their
// owner lists and kind words, the name tables and arrays, links under both
// variants, and a model with blocks (their keywords in the model's table,
// FindBlock, the sub-block list, changes through a block's descriptors as
// member updates of the model).
#include "sitefixture.h"

#include "cnfg.h"
#include "gasblendtib.h"
#include "globals.h"
#include "mdl4modl.h"
#include "oilblendtib.h"
#include "orvellapwri.h"
#include "tarvomodl.h"
#include "mmbrupdt.h"
#include "parm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A model with three blocks, as the blend and network models hold them:
// a delay-lag block from element In to element Out, a single-input block
// and a property filter with a long name.
const char* const BlockTestNames[] = {"Nsecs", "In", "Out", "Valid", ""};

class BlockTestModl : public SiteModlOf<BlockTestModl> {
public:
    static constexpr const char* ModlKeyword = "BlockTestModl:";
    static constexpr const char* ProcKeyword = "BlockTestProc:";
    enum { In = 1, Out, Valid, Count };

    BlockTestModl() : SiteModlOf(0x500699, BlockTestNames, Count, "Block test model")
    {
        header = AddBlock<DELAYLAGMODEL>("Dens_HeaderDyn");
        header->input = &D(In);
        header->output = &D(Out);
        siso = AddBlock<SISOMODEL>("Siso");
        siso->valid = &D(Valid);
        filter = AddBlock<PROPFILTER>(LongName());
    }
    static std::string LongName() { return std::string(150, 'L'); }

    DELAYLAGMODEL* header;
    SISOMODEL* siso;
    PROPFILTER* filter;

protected:
    void Subr(int phase) override
    {
        if (phase & SubrPhase::Restore)
            RestoreState();
        header->Calc(phase);
        if (phase & SubrPhase::Save)
            SaveState();
    }
};

std::string Dump(Appl* root, int mode = Cnfg::ChangeLogDump)
{
    std::ostringstream out;
    WriteCnfg(&out, mode, root);
    return out.str();
}

} // namespace

// ---- The four models' keywords ----

struct ClassCase {
    const char* modl;
    const char* proc;
    KindWord modlKind;
    KindWord procKind;
    int size;
    const char* last; // the last element's name
    std::function<SiteModl*()> make;
};

class SiteClasses : public SiteSystem, public ::testing::WithParamInterface<ClassCase> {};

TEST_P(SiteClasses, AreAModelOfTheApplicationAndAProcessOfTheRoot)
{
    const ClassCase& c = GetParam();
    const std::string modl = std::string(c.modl) + ":";
    const std::string proc = std::string(c.proc) + ":";
    Appl* root = Start("DmmyAppl: a\n" + modl + " m\nText1= \"the model\"\n" + proc + " p\nText2= \"the plant\"\n");
    auto* a = dynamic_cast<BaseAppl*>(root->FindAppl("a"));
    ASSERT_NE(a, nullptr);
    auto* m = dynamic_cast<SiteModl*>(a->Modls->First());
    auto* p = dynamic_cast<SiteModl*>(root->procs->First());
    ASSERT_TRUE(m && p);
    EXPECT_EQ(a->Modls->First()->Next(), nullptr);
    EXPECT_EQ(root->procs->First()->Next(), nullptr);
    EXPECT_EQ(m->kind & 0x7ffffff, c.modlKind);
    EXPECT_EQ(p->kind & 0x7ffffff, c.procKind);
    EXPECT_FALSE(m->IsProcess());
    EXPECT_TRUE(p->IsProcess());
    EXPECT_STREQ(m->GetText1(), "the model");
    EXPECT_STREQ(p->GetText2(), "the plant");

    for (SiteModl* s : {m, p}) {
        EXPECT_EQ(s->Size(), c.size);
        EXPECT_EQ(s->StateSize, c.size);
        EXPECT_EQ(s->IntSize, c.size);
        EXPECT_STREQ(s->Names[0], "Nsecs");
        EXPECT_STREQ(s->Names[c.size - 1], c.last);
        EXPECT_STREQ(s->Names[c.size], "");
        EXPECT_EQ(s->State[0], 60.0);
        EXPECT_EQ(s->Saved[0], 60.0);
        EXPECT_NE(s->Routine, nullptr);
        EXPECT_EQ(s->Owner(), s);
    }
    // The placeholder routine keeps the base from choosing one by name.
    for (const std::string& text : EngineHarness::Texts(h.Box("s")))
        EXPECT_EQ(text.find("NO SUBR"), std::string::npos) << text;

    // Each is written under its own keyword, once, with its texts.
    const std::string dump = Dump(root);
    for (const std::string& kw : {modl, proc}) {
        const size_t at = dump.find(kw);
        ASSERT_NE(at, std::string::npos) << kw;
        EXPECT_EQ(dump.find(kw, at + 1), std::string::npos) << kw;
    }
    EXPECT_LT(dump.find(modl), dump.find("\"the model\""));
    EXPECT_LT(dump.find(proc), dump.find("\"the plant\""));

    // A model keyword outside an application has no list.
    Start(modl + " lost\n", 1);
    EXPECT_NE(h.Log().find("** CNFG ERROR missing/wrong list for " + modl + " **"), std::string::npos);
    // The destructor releases both variants (the sanitizers check it).
    std::unique_ptr<SiteModl> made(c.make());
    EXPECT_EQ(made->kind & 0x7ffffff, c.modlKind);
}

const ClassCase classCases[] = {
    {"Mdl4Modl", "Mdl4Proc", 0x500211, 0x400211, 46, "Profit", [] { return new Mdl4Modl; }},
    {"GasBlendTiBModl", "GasBlendTiBProc", 0x500217, 0x400217, 25, "ExportCO2", [] { return new GasBlendTiBModl; }},
    {"OilBlendTiBModl", "OilBlendTiBProc", 0x500618, 0x400218, 18, "CStorageMax", [] { return new OilBlendTiBModl; }},
    {"OrvellaPwriModl", "OrvellaPwriProc", 0x500222, 0x400222, 66, "AGT_FlowIn_bias",
     [] { return new OrvellaPwriModl; }},
    {"TarvoModl", "TarvoProc", 0x500619, 0x400219, 444, "RD1370_REC95", [] { return new TarvoModl; }},
};

INSTANTIATE_TEST_SUITE_P(Table, SiteClasses, ::testing::ValuesIn(classCases),
                         [](const auto& info) { return std::string(info.param.modl); });

TEST_F(SiteSystem, LinksBindUnderBothVariantsAndANameOfNoElementIsSaidOnce)
{
    Appl* root = Start("DmmyAppl: a\nNhist= 20\nTvr: InjectionFlow\nTvr: Tvr2\nTvr: Nope\n"
                       "GasBlendTiBModl: m\nSubrXvr: InjectionFlow\nSubrXvr: Tvr2\nDtaIx= ExportFlow\n"
                       "SubrXvr: Nope\n"
                       "GasBlendTiBProc: p\nSubrXvr: InjectionFlow\n");
    auto* m = Modl<GasBlendTiBModl>();
    auto* p = Proc<GasBlendTiBModl>();
    ASSERT_TRUE(m && p);
    for (SiteModl* s : std::vector<SiteModl*>{m, p}) {
        EXPECT_EQ(s->LinkedXvr(GasBlendTiBModl::InjectionFlow), root->FindXvr("InjectionFlow"));
        EXPECT_EQ(s->LinkedXvr(GasBlendTiBModl::ExportC3P), nullptr);
    }
    EXPECT_EQ(m->LinkedXvr(GasBlendTiBModl::ExportFlow), root->FindXvr("Tvr2"));
    EXPECT_EQ(EngineHarness::Texts(h.Box("s")), std::vector<std::string>{"** No data for ix Nope of SubrModl m"});
    EXPECT_EQ(h.Log().find("MISSING SubrProc"), std::string::npos);
}

// ---- Blocks in a model ----

class BlockModel : public SiteSystem {
protected:
    BlockModel() { SiteClass<BlockTestModl>::Register(); }
};

TEST_F(BlockModel, AreNamedOwnedAndListedByTheModel)
{
    BlockTestModl m;
    EXPECT_EQ(m.BlockCount(), 3);
    EXPECT_EQ(m.Block(0), m.header);
    EXPECT_EQ(m.Block(2), m.filter);
    EXPECT_EQ(m.Block(3), nullptr);
    EXPECT_EQ(m.Block(-1), nullptr);
    EXPECT_EQ(m.ChildNames(), (QStringList{"Dens_HeaderDyn", "Siso", QString::fromStdString(m.LongName())}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(m.Block(k)->Owner(), &m);
        EXPECT_EQ(m.Block(k)->Title(), m.ChildNames()[k]);
        EXPECT_EQ(m.Block(k)->BlockName(), m.ChildNames()[k]);
    }
    EXPECT_EQ(m.Title(), "Block test model");
    EXPECT_EQ(m.FindBlock("Block test model"), static_cast<ParamSet*>(&m));
    EXPECT_EQ(m.FindBlock("Siso"), m.siso);
    EXPECT_EQ(m.FindBlock("siso"), nullptr);
    EXPECT_EQ(m.FindBlock(""), nullptr);
    EXPECT_EQ(m.FindBlock("DELAYLAGMODEL"), nullptr);
}

TEST_F(BlockModel, KeywordsFollowTheModelsAndAreReadWrittenAndReadBack)
{
    const std::string L = BlockTestModl::LongName();
    Appl* root = Start("DmmyAppl: a\nBlockTestModl: m\nText1= \"blocks\"\n"
                       "Dens_HeaderDyn->Lag= 2.5\nDens_HeaderDyn->Delay= 3\n"
                       "Siso->Gain= -1.5\nSiso->Delay= 4\n" +
                       L + "->Lag= 7\n");
    auto* m = Modl<BlockTestModl>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->header->Lag, 2.5);
    EXPECT_EQ(m->header->Delay, 3);
    EXPECT_EQ(m->siso->Gain, -1.5);
    EXPECT_EQ(m->siso->Delay, 4);
    EXPECT_EQ(m->filter->Lag, 7.0);
    EXPECT_EQ(h.Log().find("ILLEGAL"), std::string::npos) << h.Log();

    // Header, texts, then the blocks in block order.
    const std::string dump = Dump(root);
    std::vector<size_t> at;
    for (const std::string& key : {std::string("BlockTestModl:"), std::string("Text1="),
                                    std::string("Dens_HeaderDyn->Lag="), std::string("Dens_HeaderDyn->Delay="),
                                    std::string("Siso->Gain="), std::string("Siso->Lag="), std::string("Siso->Delay="),
                                    L + "->Lag=", L + "->Delay="}) {
        at.push_back(dump.find(key, at.empty() ? 0 : at.back() + 1));
        ASSERT_NE(at.back(), std::string::npos) << key << " in order in\n" << dump;
    }

    Start(dump, 1);
    auto* again = Modl<BlockTestModl>("a", 1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->header->Lag, 2.5);
    EXPECT_EQ(again->siso->Gain, -1.5);
    EXPECT_EQ(again->filter->Lag, 7.0);
    EXPECT_EQ(again->header->Delay, 3);

    // The block values are part of the saved state, in the model's place.
    const std::string state = Dump(root, Cnfg::PositionalDump);
    EXPECT_NE(state.find("BlockTestModl: m\n"), std::string::npos);
    EXPECT_NE(state.find(" 2.5 3 -1.5 0 4 7 0"), std::string::npos) << state;
}

TEST_F(BlockModel, AChangeThroughABlockIsAMemberUpdateOfTheModel)
{
    Appl* root = Start("ChngLogOn= ON\nDmmyAppl: a\nBlockTestModl: m\n");
    auto* m = Modl<BlockTestModl>();
    ASSERT_NE(m, nullptr);
    root->LogOn = 0x44; // a manager may change the blocks
    m->header->LogReal("Lag", 12.5);
    m->filter->LogReal("Delay", 6);
    EXPECT_EQ(m->header->Lag, 12.5);
    EXPECT_EQ(m->filter->Delay, 6);
    const std::string log = h.ReadFile("s.chg");
    EXPECT_NE(log.find("Dens_HeaderDyn->Lag= 12.5"), std::string::npos) << log;
    EXPECT_NE(log.find(BlockTestModl::LongName() + "->Delay= 6"), std::string::npos);
}

TEST_F(BlockModel, ABlockRunsInTheModelsPhasesAsAProcess)
{
    // A manual move of In reaches the element at the step after it; the
    // delay-lag header (Lag 0, Delay 2) gives it to Out two steps later.
    Appl* root = Start("DmmyAppl: a\nNhist= 20\nMvr: In\nMode= TRACKING\nTvr: Out\n"
                       "BlockTestProc: p\nDens_HeaderDyn->Delay= 2\nSubrXvr: In\nSubrXvr: Out\n");
    auto* p = Proc<BlockTestModl>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->header->connected, 1);
    h.Step(3);
    root->LogOn = 0x22;
    ASSERT_EQ(MmbrUpdt("DeasOn= 10", Var("In"), MmbrFlag::Apply), 0);
    const int from = N();
    h.Step(6);
    // The move reaches the element at from + 1 and Out two steps later,
    // measured a step after that.
    for (int n = from; n <= N(); ++n)
        EXPECT_NEAR(Meas("Out", n).value, n >= from + 4 ? 10.0 : 0.0, 1e-6) << n - from;
}
