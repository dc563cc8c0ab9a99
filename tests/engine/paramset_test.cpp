// Parameter sets: descriptor defaults, the default getters and the member
// updates that logged values become.
#include "paramset.h"

#include "cnfg.h"
#include "enginefakes.h"
#include "engineharness.h"
#include "parm.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

namespace {

// An owner that declares one block parameter and one plain parameter, the
// way a model declares the parameters of its blocks.
class Owner : public cell {
public:
    // The two numeric keywords differ only in the "B->" prefix, so a value sent to the wrong one
    // shows up in the wrong member.
    int Keywords() override
    {
        ParmDouble(ParmUse::ReadWrite, 0, 0xcc, "B->P=", &blockP);
        ParmDouble(ParmUse::ReadWrite, 0, 0xcc, "P=", &plainP);
        // The buffer's size goes along with its address; mode holds at most 15 characters and the
        // terminating zero.
        ParmChars(ParmUse::ReadWrite, 0, 0xcc, "B->Mode=", mode, sizeof mode);
        return 0;
    }
    double blockP = 0.0;
    double plainP = 0.0;
    char mode[16] = {0};
};

} // namespace

TEST(ModelParams, DescriptorsCarryTheirKindAndDefaults)
{
    IntParam i("n", "Count");
    RealParam r("k", "Gain", "Gain of the block", 8);
    ChoiceParam c("m", "Mode", {{"OFF", 0}, {"ON", 1}});
    BoolParam b("on", "Active");
    PlainParam col("col", "");
    ModelParam group(ModelParam::GroupKind, "g", "Tuning");

    // Paired by index with the kinds below, so both arrays must keep the same order: &group at
    // index 4 goes with 9.
    const ModelParam* all[] = {&b, &i, &r, &c, &group, &col};
    const int kinds[] = {1, 2, 3, 5, 9, 11};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(all[k]->kind, kinds[k]);
        EXPECT_EQ(all[k]->ParamKind(), kinds[k]);
    }
    // The count was built without a description or levels and so shows the defaults; the gain was
    // given 8 explicitly.
    EXPECT_EQ(i.editLevels, 12);
    EXPECT_TRUE(i.description.isEmpty());
    EXPECT_EQ(r.editLevels, 8);
    EXPECT_EQ(r.description, QString("Gain of the block"));
    EXPECT_EQ(i.minimum, -INT_MAX);
    EXPECT_EQ(i.maximum, INT_MAX);
    // The lower bound is -DBL_MAX because DBL_MIN is the smallest positive normal number, not the
    // most negative one.
    EXPECT_EQ(r.minimum, -DBL_MAX);
    EXPECT_EQ(r.maximum, DBL_MAX);
    EXPECT_TRUE(b.onText.isEmpty() && b.offText.isEmpty());
    EXPECT_EQ(c.Choices().value("ON"), 1);
    c.FreeChoices();
    EXPECT_TRUE(c.Choices().isEmpty());
}

TEST(ParamSets, TheBaseKnowsNoNamesAndNoBlocks)
{
    ParamSet set;
    // Set to true before each getter, so that one which leaves the flag untouched fails the check.
    bool ok = true;
    EXPECT_EQ(set.GetDouble("P", &ok), 0.0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(set.GetInt("P", &ok), 0);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_FALSE(set.GetBool("P", &ok));
    EXPECT_FALSE(ok);
    EXPECT_EQ(set.FindBlock("B"), nullptr);
    EXPECT_TRUE(set.Params().isEmpty());
    EXPECT_TRUE(set.ChildNames().isEmpty());
    EXPECT_TRUE(set.Title().isEmpty() && set.InfoText().isEmpty() && set.ReportText().isEmpty());
}

TEST(ParamSets, LoggedValuesBecomeMemberUpdatesOfTheOwnerSentBothWays)
{
    BareSystem sys;
    auto* owner = new Owner;
    owner->SetName("m1");
    // Its place under procs gives the owner the path /Procs/m1 with which each expected update
    // begins.
    sys.root->procs->Append(owner);
    RecLink master;
    RecLink remote;
    sys.root->masterLink = &master;
    sys.root->remoteLink = &remote;

    ParamSet block;
    block.SetOwner(owner);
    block.SetName("B");
    block.LogReal("P", 2.5);
    EXPECT_EQ(owner->blockP, 2.5);
    block.LogText("Mode", "FAST");
    EXPECT_STREQ(owner->mode, "FAST");

    // Without a name the set adds no "B->" prefix, so the same "P" now reaches plainP.
    ParamSet plain;
    plain.SetOwner(owner);
    // One third needs 16 digits here; rounded to 0.333333 it would fail the exact comparison.
    plain.LogReal("P", 1.0 / 3.0); // the digits that give the value back
    EXPECT_EQ(owner->plainP, 1.0 / 3.0);

    // Each sent record includes its terminating zero, which must be added by hand because a
    // std::string built from a literal stops before it.
    const std::vector<std::string> expected = {
        std::string("UPDT  /Procs/m1.B->P= 2.5") + '\0',
        std::string("UPDT  /Procs/m1.B->Mode= FAST") + '\0',
        std::string("UPDT  /Procs/m1.P= 0.3333333333333333") + '\0',
    };
    EXPECT_EQ(master.sent, expected);
    EXPECT_EQ(remote.sent, expected);
}

TEST(ParamSets, WithoutAnOwnerNothingIsLoggedOrChanged)
{
    BareSystem sys;
    RecLink master;
    sys.root->masterLink = &master;
    ParamSet set;
    set.SetName("B");
    set.LogReal("P", 2.5);
    set.LogText("Mode", "FAST");
    EXPECT_TRUE(master.sent.empty());
    EXPECT_TRUE(sys.Messages().empty());
}
