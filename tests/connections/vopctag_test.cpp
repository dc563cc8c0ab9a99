// The OPC item record: adding with the process-wide uniqueness of write
// items, taking the group read with the bridge of bad reads, writing, and
// names derived from a prefix.
#include "opcfixture.h"

#include <gtest/gtest.h>

#include <cstring>

// The claim on a write item is held for the whole process under the name in capitals, so two
// spellings of one name collide. The site decides whether the second tag is merely refused or the
// program ends.
TEST(OpcTag, AWriteItemIsWrittenByOneTagOnlyWhateverTheCase)
{
    const struct {
        int site;
        bool exits;
    } cases[] = {{FJELLHAV, false}, {VELMAR_CP, false}, {VINTERBERG, true}, {VINTERBERG_IP21, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        OpcClient client(c.site);
        client.sim.AddItem(client.proc->MainItemId("fic101.sp"), VT_R8);
        // The server has an item under both spellings, so the refusal can come only from the claim
        // and not from an unknown item.
        client.sim.AddItem(client.proc->MainItemId("FIC101.SP"), VT_R8);
        ASSERT_TRUE(client.Connect());
        VopcTag first, second;
        first.SetName("fic101.sp");
        second.SetName("FIC101.SP");
        ASSERT_EQ(first.Add(1, 0), 1);
        EXPECT_EQ(WriteItemNames.count("FIC101.SP"), 1u);
        if (c.exits) {
            EXPECT_THROW(second.Add(1, 1), ConnectionsExitScope::Exited);
            EXPECT_EQ(client.exits.codes, std::vector<int>{0});
            EXPECT_EQ(client.sim.LiveServers(), 0) << "disconnected before the end";
        } else {
            EXPECT_EQ(second.Add(1, 0), 0);
            EXPECT_TRUE(client.exits.codes.empty());
        }
        // A refused tag must look as if it had never been added, since its later reads and writes
        // depend on this state.
        EXPECT_EQ(second.connected, 0);
        EXPECT_EQ(second.index, -1);
        EXPECT_TRUE(Has(client.Listing(), "ERROR: The OPCItem is already used as a 'write'-item: FIC101.SP\n"));
        EXPECT_EQ(client.proc->WriteCount, 1);
    }
}

// Only write tags take part in the uniqueness check. Any tag that reads the item gets a place of
// its own in the read group.
TEST(OpcTag, ManyTagsMayReadOneItemAndReadItemsDoNotClaimIt)
{
    OpcClient client(VELMAR);
    client.sim.AddItem("FIC101.PV", VT_R8, 2.0);
    ASSERT_TRUE(client.Connect());
    VopcTag a, b, w;
    a.SetName("FIC101.PV");
    b.SetName("FIC101.PV");
    w.SetName("FIC101.PV");
    EXPECT_EQ(a.Add(0, 0), 1);
    EXPECT_EQ(b.Add(0, 0), 1);
    EXPECT_EQ(w.Add(1, 0), 1) << "reading it does not stop one tag writing it";
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(b.index, 1);
    // Write items are numbered from 0 on their own, so an index means something only together with
    // isWrite.
    EXPECT_EQ(w.index, 0);
    EXPECT_EQ(w.isWrite, 1);
    client.Step(1);
    EXPECT_TRUE(a.Update());
    EXPECT_TRUE(b.Update());
    EXPECT_EQ(a.value, 2.0);
    EXPECT_EQ(b.value, 2.0);
    EXPECT_FALSE(w.Update()) << "a write item is not read";
}

// Covers both refusals, a tag added for reading and one never added, and shows that neither leaves
// anything behind in the next group write.
TEST(OpcTag, WritesGoOnlyThroughConnectedWriteTags)
{
    OpcClient client(VELMAR);
    client.sim.AddItem("A.PV", VT_R8);
    client.sim.AddItem("A.SP", VT_R8);
    ASSERT_TRUE(client.Connect());
    VopcTag read, unconnected, write;
    read.SetName("A.PV");
    unconnected.SetName("A.OUT");
    write.SetName("A.SP");
    ASSERT_EQ(read.Add(0, 0), 1);
    ASSERT_EQ(write.Add(1, 0), 1);
    EXPECT_FALSE(read.Write(1.0));
    EXPECT_FALSE(read.WriteBool(1));
    EXPECT_FALSE(unconnected.Write(1.0));
    EXPECT_FALSE(unconnected.WriteBool(1));
    EXPECT_FALSE(unconnected.Update());
    EXPECT_TRUE(write.Write(8.5));
    // At this site Write only puts the value in the group; it goes to the server with this call.
    client.proc->GroupWrite();
    ASSERT_EQ(client.sim.Writes().size(), 1u);
    // One item, so the refused calls above have added nothing.
    ASSERT_EQ(client.sim.Writes()[0].items.size(), 1u);
    EXPECT_EQ(client.sim.Writes()[0].items[0].itemId, "A.SP");
    EXPECT_EQ(client.sim.Writes()[0].items[0].value, 8.5);
}

// There is no GroupWrite here: the value must have reached the server by the time Write returns.
TEST(OpcTag, BrekkvikWritesATagAtOnce)
{
    OpcClient client(BREKKVIK);
    client.sim.AddItem("A.SP", VT_R8);
    ASSERT_TRUE(client.Connect());
    VopcTag write;
    write.SetName("A.SP");
    ASSERT_EQ(write.Add(1, 0), 1);
    EXPECT_TRUE(write.Write(3.0));
    EXPECT_EQ(client.sim.Writes().size(), 1u);
    EXPECT_EQ(client.sim.Value("A.SP"), 3.0);
}

// All rows take the same reads, 5 good and then 7, 8, 9 and 6 bad. With limit 3 the first three
// bad ones are replaced by 5, and the fourth comes through as 6, marked bad. With limit 2 the
// bridge ends one read earlier, at 9. A limit of 0 still logs its end at Velmar CP, but at
// Sitenone it turns the bridge off without a word.
TEST(OpcTag, BadReadsAreBridgedAtVelmarCpAndAtSitenoneWithALimit)
{
    struct Read {
        double value;
        bool good;
    };
    struct Expect {
        double value;
        // The quality the tag shows after the bridge, which may be good although the read was bad.
        int good;
        const char* log; // "" none
    };
    const std::vector<Read> reads = {{5.0, true}, {7.0, false}, {8.0, false}, {9.0, false}, {6.0, false}};
    const struct {
        const char* name;
        int site;
        int limit;
        std::vector<Expect> expect;
    } cases[] = {
        {"limit 3 at Velmar CP", VELMAR_CP, 3,
         {{5.0, 1, ""},
          {5.0, 1, "2: Bad quality detected for VopcTag: T, QUALITY FIXED GOOD, BadCount= 1, bad(read) value= 7 "
                   "changed to (last good)= 5\n"},
          {5.0, 1, "QUALITY FIXED GOOD, BadCount= 2, bad(read) value= 8 changed to (last good)= 5\n"},
          {5.0, 1, "QUALITY FIXED GOOD, BadCount= 3, bad(read) value= 9 changed to (last good)= 5\n"},
          {6.0, 0, "5: Bad quality detected for VopcTag: T, BadCount>Limit, BadCount= 4\n"}}},
        // The end of the bridge is said once a run of bad reads.
        {"limit 0 at Velmar CP", VELMAR_CP, 0,
         {{5.0, 1, ""},
          {7.0, 0, "2: Bad quality detected for VopcTag: T, BadCount>Limit, BadCount= 1\n"},
          {8.0, 0, ""},
          {9.0, 0, ""},
          {6.0, 0, ""}}},
        {"limit 2 at Sitenone", SITENONE, 2,
         {{5.0, 1, ""},
          {5.0, 1, "QUALITY FIXED GOOD, BadCount= 1"},
          {5.0, 1, "QUALITY FIXED GOOD, BadCount= 2"},
          {9.0, 0, "BadCount>Limit, BadCount= 3\n"},
          {6.0, 0, ""}}},
        {"limit 0 at Sitenone: no bridge", SITENONE, 0,
         {{5.0, 1, ""}, {7.0, 0, ""}, {8.0, 0, ""}, {9.0, 0, ""}, {6.0, 0, ""}}},
        {"no bridge at Velmar", VELMAR, 3, {{5.0, 1, ""}, {7.0, 0, ""}, {8.0, 0, ""}, {9.0, 0, ""}, {6.0, 0, ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcClient client(c.site);
        client.proc->BadCountLimit = c.limit;
        client.sim.AddItem("T", VT_R8);
        ASSERT_TRUE(client.Connect());
        VopcTag tag;
        tag.SetName("T");
        ASSERT_EQ(tag.Add(0, 0), 1);
        for (size_t i = 0; i < reads.size(); ++i) {
            SCOPED_TRACE(i);
            client.sim.SetValue("T", reads[i].value);
            // Must follow SetValue, which makes the item good again; the other way round the bad
            // quality would be lost.
            if (!reads[i].good)
                client.sim.SetQuality("T", OPC_QUALITY_COMM_FAILURE);
            client.Step(int(i) + 1);
            const size_t before = client.Log().size();
            // True says that a read was taken, not that it was good: the bad reads come through
            // here as well.
            ASSERT_TRUE(tag.Update());
            client.proc->ReleaseRead();
            EXPECT_EQ(tag.value, c.expect[i].value);
            EXPECT_EQ(tag.good, c.expect[i].good);
            // Only what this one update logged, so that a message from an earlier read cannot
            // satisfy the check or spoil it.
            const std::string added = client.Log().substr(before);
            if (*c.expect[i].log)
                EXPECT_TRUE(Has(added, c.expect[i].log)) << added;
            else
                EXPECT_FALSE(Has(added, "Bad quality detected")) << added;
        }
    }
}

// Two cases with no bridge to build: there is no good value to fall back on yet, or the read
// itself failed and brought nothing.
TEST(OpcTag, ABadReadBeforeAnyGoodOneIsNotBridgedAndAFailedReadChangesNothing)
{
    OpcClient client(VELMAR_CP);
    // Well above the single bad read, so a used-up limit cannot be the reason that it passes
    // through.
    client.proc->BadCountLimit = 5;
    client.sim.AddItem("T", VT_R8, 3.0);
    ASSERT_TRUE(client.Connect());
    VopcTag tag;
    tag.SetName("T");
    ASSERT_EQ(tag.Add(0, 0), 1);
    client.sim.SetQuality("T", OPC_QUALITY_BAD);
    client.Step(1);
    ASSERT_TRUE(tag.Update());
    client.proc->ReleaseRead();
    EXPECT_EQ(tag.value, 3.0);
    EXPECT_EQ(tag.good, 0);
    // The count stays at 0 because it belongs to a bridge, and none has begun.
    EXPECT_EQ(tag.badCount, 0);
    EXPECT_EQ(tag.hasLastGood, 0);

    client.sim.SetValue("T", 4.0);
    client.Step(2);
    ASSERT_TRUE(tag.Update());
    client.proc->ReleaseRead();
    // The whole group read fails this time, which is different from a read that succeeds with bad
    // quality.
    client.sim.FailCall(OpcSim::Call::SyncRead, E_FAIL);
    client.sim.SetValue("T", 9.0);
    client.Step(3);
    EXPECT_FALSE(tag.Update());
    // The 4 of step 2, not the 9 now on the server. The quality stays good too, so only the result
    // of Update tells the caller that the value is old.
    EXPECT_EQ(tag.value, 4.0);
    EXPECT_EQ(tag.good, 1);
}

// With isString set the read goes to text instead of value. The flag is set before the item is
// added.
TEST(OpcTag, ATextTagTakesTheText)
{
    OpcClient client(VELMAR);
    client.sim.AddTextItem("FIC101.MODE", "CAS");
    ASSERT_TRUE(client.Connect());
    VopcTag tag;
    tag.SetName("FIC101.MODE");
    tag.isString = 1;
    ASSERT_EQ(tag.Add(0, 0), 1);
    client.Step(1);
    EXPECT_TRUE(tag.Update());
    EXPECT_EQ(tag.text, "CAS");
    EXPECT_EQ(tag.good, 1);
}

// MakeTagName fills in only a tag that has no name yet; a name from the configuration wins over
// the derived one.
TEST(OpcTag, DerivedNamesAndNamesTooLongToHold)
{
    VopcTag unconfigured, configured;
    EXPECT_FALSE(unconfigured.IsConfigured());
    EXPECT_STREQ(unconfigured.name, "DUMMY_TAG");
    configured.SetName("PLANT.OWN");
    MakeTagName("PLANT", unconfigured, ".Puls");
    MakeTagName("PLANT", configured, ".Puls");
    EXPECT_STREQ(unconfigured.name, "PLANT.Puls");
    EXPECT_STREQ(configured.name, "PLANT.OWN");
    VopcTag empty;
    // An empty suffix gives the prefix alone.
    MakeTagName("PLANT", empty, "");
    EXPECT_STREQ(empty.name, "PLANT");

    // 127 characters fit; one more is refused and the tag cannot be added.
    const std::string prefix(120, 'P');
    VopcTag fits;
    MakeTagName(prefix.c_str(), fits, ".ABCDEF");
    // 120 characters of prefix and 7 of suffix, the longest name a tag holds.
    EXPECT_EQ(std::strlen(fits.name), 127u);
    for (int site : {VELMAR, VINTERBERG}) {
        SCOPED_TRACE(site);
        OpcClient client(site);
        ASSERT_TRUE(client.Connect());
        VopcTag tooLong;
        MakeTagName(prefix.c_str(), tooLong, ".ABCDEFG");
        // The name is refused whole, not cut short, because a shortened name might belong to
        // another item.
        EXPECT_STREQ(tooLong.name, "DUMMY_TAG");
        if (site == VINTERBERG) {
            // This site ends the program for an item that cannot be added, just as it does for a
            // write item used twice.
            EXPECT_THROW(tooLong.Add(1, 0), ConnectionsExitScope::Exited);
            EXPECT_EQ(client.exits.codes, std::vector<int>{0});
        } else {
            EXPECT_EQ(tooLong.Add(1, 0), 0);
        }
        // The report gives the full refused name although the tag itself still says DUMMY_TAG.
        EXPECT_TRUE(
            Has(client.Listing(), "\nERROR adding Item: " + prefix + ".ABCDEFG (longer than 127 characters)\n"));
        EXPECT_TRUE(Has(client.Log(), "** OPC item name longer than 127 characters not taken: " + prefix));
        EXPECT_EQ(client.proc->WriteCount, 0);
        // The refused tag has claimed no name, so it cannot block a later write tag in the same
        // process.
        EXPECT_TRUE(WriteItemNames.empty());
    }
}
