// The shared data table: two systems of one process pass values by key,
// the key (own name, cut to 15 characters), "Ival=", a full table, a link
// outside a table connection, and a system closed while another runs.
#include "connregister.h"
#include "engineharness.h"
#include "mmbrupdt.h"
#include "systems.h"
#include "tvr.h"
#include "vdtaproc.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class SharedTable : public ::testing::Test {
protected:
    SharedTable()
    {
        RegisterConnectionClasses();
        FillSystems(0, nullptr); // an empty table of shared values
    }
    ~SharedTable() override { FillSystems(0, nullptr); }

    static Xvr* Var(Appl* root, const char* name) { return dynamic_cast<Xvr*>(root->FindXvr(name)); }
    static VdtaXvr* Link(Appl* root, const char* name)
    {
        node* proc = root->procs->First();
        return proc ? dynamic_cast<VdtaXvr*>(proc->Child(name)) : nullptr;
    }

    EngineHarness h;
};

// The writer's estimated variable gives its operator value to the table
// (an output-only link); the reader's trend variable takes the slot's value.
// The other key goes the other way.
const char* const Writer = "System: writer\n"
                           "VdtaProc: shared\n"
                           "VdtaXvr: AI1 DtaIx= \"FLOW1\" Slct= MVRLAST\n"
                           "VdtaXvr: TI9 DtaIx= \"BACK\"\n"
                           "DmmyAppl: a\nNhist= 20\nNpred= 0\nEvr: AI1 UserInput= ON\nTvr: TI9\n";
const char* const Reader = "System: reader\n"
                           "VdtaProc: shared\n"
                           "VdtaXvr: FLOW DtaIx= \"FLOW1\"\n"
                           "VdtaXvr: AI2 DtaIx= \"BACK\" Slct= MVRLAST\n"
                           "DmmyAppl: a\nNhist= 20\nNpred= 0\nTvr: FLOW\nEvr: AI2 UserInput= ON\n";

} // namespace

TEST_F(SharedTable, TwoSystemsPassValuesByKey)
{
    Appl* writer = h.Start(Writer, 0);
    Appl* reader = h.Start(Reader, 1);
    ASSERT_TRUE(writer && reader);
    EXPECT_EQ(Link(writer, "AI1")->Slot(), 0);
    EXPECT_EQ(Link(writer, "TI9")->Slot(), 1);
    EXPECT_EQ(Link(reader, "FLOW")->Slot(), 0) << "the second system shares the key's slot";
    EXPECT_EQ(Link(reader, "AI2")->Slot(), 1);
    EXPECT_STREQ(SharedSlot.keys[0], "FLOW1");

    h.Pass(); // N = 0 everywhere
    ASSERT_NE(Link(writer, "AI1")->Variable(), nullptr);
    ASSERT_NE(Link(reader, "FLOW")->Variable(), nullptr);
    for (int i = 1; i <= 3; ++i) {
        dynamic_cast<Evr*>(Var(writer, "AI1"))->UserMeas = 10.0f * i;
        dynamic_cast<Evr*>(Var(reader, "AI2"))->UserMeas = -1.0f * i;
        h.Pass();
        // Writer before reader: its value is read in the same pass ...
        EXPECT_EQ(Var(reader, "FLOW")->Meas(reader->N).value, 10.0 * i);
        EXPECT_EQ(Var(reader, "FLOW")->Meas(reader->N).status & 1, 1);
        // ... the reader's reaches the writer one pass later.
        EXPECT_EQ(Var(writer, "TI9")->Meas(writer->N).value, i == 1 ? 0.0 : -1.0 * (i - 1));
    }
    EXPECT_EQ(SharedSlot.values[0], 30.0f);
}

TEST_F(SharedTable, KeysAndInitialValues)
{
    SharedSlot.values[2] = 4.0f;
    Appl* root = h.Start("System: s\nVdtaProc: shared\n"
                         "VdtaXvr: OWNNAME\n"
                         "VdtaXvr: T2 DtaIx= \"ABCDEFGHIJKLMNOPQRST\" Ival= 5\n"
                         "VdtaXvr: T3 DtaIx= \"THIRD\" Ival= 0\n"
                         "DmmyAppl: a\nTvr: OWNNAME\nTvr: T2\nTvr: T3\n");
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(Link(root, "OWNNAME")->DtaIx, "OWNNAME") << "an empty key takes the link's name";
    EXPECT_STREQ(Link(root, "T2")->DtaIx, "ABCDEFGHIJKLMNO");
    EXPECT_STREQ(SharedSlot.keys[1], "ABCDEFGHIJKLMNO");
    EXPECT_EQ(SharedSlot.values[1], 5.0f) << "Ival= 5 gives the slot its value";
    EXPECT_EQ(SharedSlot.values[2], 4.0f) << "Ival= 0 leaves the slot's value";
    // The slot's value is listed as "Val=" and changed by a member update.
    EXPECT_EQ(MmbrUpdt("Val= 7.5", Link(root, "T3"), MmbrFlag::Apply), 0);
    EXPECT_EQ(SharedSlot.values[2], 7.5f);
}

TEST_F(SharedTable, AFullTableAndALinkOutsideATableConnectionArePosted)
{
    std::string text = "System: s\nVdtaProc: shared\n";
    for (int i = 0; i < 101; ++i)
        text += "VdtaXvr: K" + std::to_string(i) + "\n";
    text += "NoisProc: noise\nVdtaXvr: STRAY\nDmmyAppl: a\nTvr: K100\nTvr: STRAY\n";
    Appl* root = h.Start(text);
    ASSERT_NE(root, nullptr);
    VdtaXvr* last = Link(root, "K100");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Slot(), -1);
    const std::vector<std::string> texts = EngineHarness::Texts(h.Box("s"));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "WRONG Ix for VdtaXvr K100"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MISSING VdtaProc for VdtaXvr STRAY"), texts.end());
    const float before = SharedSlot.values[99];
    h.Step(2);
    EXPECT_EQ(SharedSlot.values[99], before) << "the link without a slot neither reads nor writes";
    EXPECT_EQ(Var(root, "K100")->Meas.n2, 0);
}

TEST_F(SharedTable, AClosedSystemLeavesItsKeysAndNoReference)
{
    Appl* writer = h.Start(Writer, 0);
    ASSERT_NE(h.Start(Reader, 1), nullptr);
    h.Pass();
    CurSlot = &h.Slot(0);
    writer->SysCommand(9); // the writer closes itself, as from its menu
    EXPECT_EQ(h.Slot(0).cnfgName, nullptr);
    h.Pass();
    h.Delete(0);
    // The reader goes on; a new system finds the keys where they were.
    h.Pass();
    h.Pass();
    Appl* again = h.Start(Writer, 2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Link(again, "AI1")->Slot(), 0);
    EXPECT_EQ(Link(again, "TI9")->Slot(), 1);
    h.Pass();
}
