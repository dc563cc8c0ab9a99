// The OPC variable links on the simulated server: item names per site and
// role, the connection listing, the saved names, and the links' reads and
// writes through whole engine steps.
#include "opcfixture.h"

#include "cvr.h"
#include "parm.h"
#include "svr.h"
#include "testsupport.h"
#include "tvr.h"
#include "vopclinks.h"
#include "xvr.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// A link's tag by its keyword.
VopcTag* Role(node* link, const std::string& role)
{
    // A cast to the wrong kind gives null, so each link falls through to the block of its own
    // kind.
    if (auto* c = dynamic_cast<VopcCvr*>(link)) {
        const std::map<std::string, VopcTag*> tags{
            {"CvrTag", &c->CvrTag},         {"MeasTag", &c->MeasTag},         {"SpTag", &c->SpTag},
            {"CvLowTag", &c->CvLowTag},     {"CvHighTag", &c->CvHighTag},     {"CvSetpointTag", &c->CvSetpointTag},
            {"NotValidTag", &c->NotValidTag}, {"CvSwitchTag", &c->CvSwitchTag}, {"CvActiveTag", &c->CvActiveTag},
            {"LoTag", &c->LoTag},           {"HiTag", &c->HiTag}};
        // at() throws for a keyword that this kind of link does not have, so a slip in the table
        // of expected names stops the test instead of comparing nothing.
        return tags.at(role);
    }
    if (auto* t = dynamic_cast<VopcTvr*>(link)) {
        const std::map<std::string, VopcTag*> tags{
            {"TvrTag", &t->TvrTag}, {"MeasTag", &t->MeasTag}, {"NotValidTag", &t->NotValidTag}};
        return tags.at(role);
    }
    if (auto* t = dynamic_cast<VopcTimeTvr*>(link)) {
        const std::map<std::string, VopcTag*> tags{{"MeasTag", &t->MeasTag}, {"NotValidTag", &t->NotValidTag}};
        return tags.at(role);
    }
    if (auto* s = dynamic_cast<VopcSvr*>(link)) {
        const std::map<std::string, VopcTag*> tags{{"MeasTag", &s->MeasTag},
                                                   {"NotValidTag", &s->NotValidTag},
                                                   {"ModelTag", &s->ModelTag},
                                                   {"ModelValidTag", &s->ModelValidTag}};
        return tags.at(role);
    }
    // Reached for any other kind of link and also for a null link, since a cast of null gives
    // null. The caller checks for this before it uses the tag.
    return nullptr;
}

// Links with derived names (TI1, TV1, TT1, SV1) and with configured ones
// (TI2, TV2, SV2), with their variables under an application that gets no
// process-level items.
const char* const NamingLinks = "VopcCvr: TI1\n"
                                "VopcCvr: TI2\n"
                                "MeasTag= \"X.MEAS\"\n"
                                "CvHighTag= \"X.HIGH\"\n"
                                "NotValidTag= \"X.NV\"\n"
                                "VopcTvr: TV1\n"
                                "VopcTvr: TV2\n"
                                "TvrTag= \"U7\"\n"
                                "NotValidTag= \"U7.NV\"\n"
                                "VopcTimeTvr: TT1\n"
                                "VopcSvr: SV1\n"
                                "ModelTag= \"A.B.PV\"\n"
                                "VopcSvr: SV2\n"
                                "ModelTag= \"AB\"\n"
                                "NotValidTag= \"SV2.NV\"\n"
                                "ModelValidTag= \"AB.OK\"\n";
const char* const NamingVariables = "OpcTestAppl: plant\nKind= DMMY\n"
                                    "Cvr: TI1\nCvr: TI2\nTvr: TV1\nTvr: TV2\nTvr: TT1\nSvr: SV1\nSvr: SV2\n";

// One expected tag after the start. Name and connection are separate facts: a tag can carry a name
// and still not be connected, and DUMMY_TAG is what an unset one is expected to hold.
struct Role_ {
    const char* link;
    const char* role;
    const char* name;
    bool connected;
};

} // namespace

// Names that are not configured are derived from another name and the site. At FJELLHAV the TvrTag
// U7 gives U7.PV/SIG, not TV2.PV/SIG. At VINTERBERG the ModelTag A.B.PV gives A.B.EVGOOD, so only
// the part after the last dot is exchanged. A configured name wins over the derived one.
TEST(OpcLinks, ItemNamesPerSiteAndRole)
{
    const struct {
        int site;
        std::vector<Role_> roles;
    } cases[] = {
        {FJELLHAV,
         {{"TI1", "CvrTag", "TI1 ", false},
          {"TI1", "MeasTag", "TI1.PV/SIG", true},
          {"TI1", "CvHighTag", "DUMMY_TAG", false},
          {"TI1", "NotValidTag", "DUMMY_TAG", false},
          {"TI2", "MeasTag", "X.MEAS", true},
          {"TI2", "CvHighTag", "X.HIGH", true},  // optional rule: connected when named
          {"TI2", "NotValidTag", "X.NV", false}, // suffix rule: not even when named
          {"TV1", "MeasTag", "TV1.PV/SIG", true},
          {"TV2", "TvrTag", "U7", false},
          {"TV2", "MeasTag", "U7.PV/SIG", true},
          {"TV2", "NotValidTag", "U7.NV", false},
          {"TT1", "MeasTag", "TT1.PV/SIG", true},
          {"SV1", "MeasTag", "SV1", true},
          {"SV1", "NotValidTag", "DUMMY_TAG", false},
          {"SV1", "ModelTag", "A.B.PV", true},
          {"SV1", "ModelValidTag", "DUMMY_TAG", false},
          {"SV2", "NotValidTag", "SV2.NV", true},
          {"SV2", "ModelValidTag", "AB.OK", true}}},
        {HALVUM,
         {{"TI1", "MeasTag", "TI1", true},
          {"TI2", "MeasTag", "X.MEAS", true},
          {"TV1", "MeasTag", "TV1", true},
          {"TT1", "MeasTag", "TT1", true}}},
        {BREKKVIK,
         {{"TI1", "MeasTag", "TI1.Value", true},
          {"TI1", "CvHighTag", "TI1.CvHigh", true},
          {"TI1", "CvLowTag", "TI1.CvLow", true},
          {"TI1", "CvSetpointTag", "TI1.CvSetpoint", true},
          {"TI1", "CvActiveTag", "DUMMY_TAG", false},
          {"TI1", "NotValidTag", "TI1.NotValid", true},
          {"TI1", "SpTag", "DUMMY_TAG", false},
          {"TI2", "CvHighTag", "X.HIGH", true},
          {"TI2", "NotValidTag", "X.NV", true},
          {"TV1", "NotValidTag", "TV1.NotValid", true},
          {"TV2", "NotValidTag", "U7.NV", true},
          {"TT1", "MeasTag", "TT1.Value", true},
          {"TT1", "NotValidTag", "TT1.NotValid", true}}},
        {VINTERBERG,
         {{"TI1", "MeasTag", "TI1.PV", true},
          {"TI1", "CvHighTag", "TI1.CVHIGH", true},
          {"TI1", "CvLowTag", "TI1.CVLOW", true},
          {"TI1", "CvSetpointTag", "TI1.CVSP", true},
          {"TI1", "CvActiveTag", "TI1.CVFS", true},
          {"TI1", "SpTag", "TI1.CVSP", true},
          {"TI1", "HiTag", "TI1.CVHIGH", true},
          {"TI1", "LoTag", "TI1.CVLOW", true},
          {"TI1", "CvSwitchTag", "TI1.CVSW", true},
          {"TI1", "NotValidTag", "TI1.CVGOOD", true},
          {"TI2", "HiTag", "TI2.CVHIGH", true},
          {"TV1", "MeasTag", "TV1.PV", true},
          {"TV1", "NotValidTag", "TV1.TVGOOD", true},
          {"TT1", "NotValidTag", "TT1.TVGOOD", true},
          {"SV1", "MeasTag", "SV1.PV", true},
          {"SV1", "NotValidTag", "SV1.TVGOOD", true},
          {"SV1", "ModelValidTag", "A.B.EVGOOD", true},
          {"SV2", "ModelValidTag", "AB.OK", true}}},
        {VINTERBERG_IP21,
         {{"TI1", "MeasTag", "TI1.ProcessValue", true},
          {"TV1", "MeasTag", "TV1.ProcessValue", true},
          {"TT1", "MeasTag", "TT1.PV", true}}},
        {OPCSIMUL,
         {{"TI1", "MeasTag", "TI1.ProcessValue", true},
          {"TV1", "MeasTag", "TV1", true},
          {"TT1", "MeasTag", "TT1", true},
          {"SV1", "MeasTag", "SV1", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        OpcPlant p;
        // Every item any link may ask for at any site: only the rules
        // decide what is connected (and no failed add ends the program).
        auto add = [&](const std::string& name) {
            // The server must know an item by the ID it is asked for, which at VINTERBERG_IP21 is
            // the name in quotes.
            p.sim.AddItem(c.site == VINTERBERG_IP21 ? "\"" + name + "\"" : name, VT_R8, 0.0);
        };
        // Names expected at the other sites are added too, so an item connected by the rule of the
        // wrong site is not hidden by a failed add.
        for (const auto& other : cases)
            for (const Role_& r : other.roles)
                add(r.name);
        for (const char* id : {"X.MEAS", "X.HIGH", "X.NV", "TI2.CVSP", "TI2.CVLOW", "TI2.CVFS", "TI2.CVSW", "U7",
                               "U7.PV", "U7.PV/SIG", "U7.Value", "U7.ProcessValue", "U7.NV", "SV2", "SV2.PV", "AB",
                               "SV2.NV", "TT1.ProcessValue", "TV1.Value", "SV1.TVGOOD"})
            add(id);
        // These texts must equal the id of the process, plant; at VINTERBERG a different one ends
        // the program during the start. They are text items, so they cannot go through add, which
        // makes numbers.
        for (const char* id : {"TI1.KORVANID", "TI2.KORVANID", "A.B.KORVANID", "AB.KORVANID"})
            p.sim.AddTextItem(id, "plant");
        p.Start(OpcPlant::Config(c.site, NamingLinks, NamingVariables));
        ASSERT_TRUE(p.exits.codes.empty()) << p.Listing("plant.cnc");
        for (const Role_& r : c.roles) {
            SCOPED_TRACE(std::string(r.link) + " " + r.role);
            VopcTag* tag = Role(p.Proc()->Child(r.link), r.role);
            // An ASSERT, because the checks below read through the pointer.
            ASSERT_NE(tag, nullptr);
            EXPECT_STREQ(tag->name, r.name);
            EXPECT_EQ(tag->connected, r.connected ? 1 : 0);
        }
    }
}

// The plant is started twice: from the written configuration, and from the text saved after that
// first start. Both must put the same items on the server, although the saved text already holds
// the derived names.
TEST(OpcLinks, TheListingNamesEveryLinkAndItemAndASaveKeepsTheDerivedNames)
{
    OpcPlant p;
    for (const char* id : {"TI1.Value", "TI1.CvHigh", "TI1.CvLow", "TI1.CvSetpoint", "TI1.NotValid", "X.MEAS",
                           "X.HIGH", "X.NV", "TI2.CvLow", "TI2.CvSetpoint", "TV1.Value", "TV1.NotValid",
                           "U7.Value", "U7.NV", "TT1.Value", "TT1.NotValid", "SV1", "A.B.PV", "SV2", "SV2.NV", "AB",
                           "AB.OK"})
        p.sim.AddItem(id, VT_R4, 0.0);
    p.Start(OpcPlant::Config(BREKKVIK, NamingLinks, NamingVariables));
    ASSERT_TRUE(p.exits.codes.empty());
    const std::string listing = p.Listing("plant.cnc");
    const size_t from = listing.find("\nConnecting Cvr:  TI1\n");
    const size_t to = listing.find("\n <time>: All OPC Items connected");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Only the part from the first link to the closing line is compared with the stored text, so
    // the heading and the process lines before it can change freely.
    EXPECT_EQ(listing.substr(from, to - from), ReadTextFile(TestDataPath("connections/links_brekkvik.cnc")));
    // A copy, taken now because the second start replaces the group it is compared with.
    const std::vector<std::string> items = p.sim.Groups()[0].items;

    // Saved after the connection: the derived names are kept, so a start
    // from the saved text connects the same items.
    std::ostringstream saved;
    WriteCnfg(&saved, Cnfg::ChangeLogDump, p.Proc());
    // Compared as a whole, so any change in the order or form of the saved settings also needs a
    // new stored file.
    EXPECT_EQ(saved.str(), ReadTextFile(TestDataPath("connections/links_saved.cfg")));
    // The first plant has to go before the second is started with the same names.
    p.h.Delete();
    // This list is not part of what was just deleted, so the names of the first start are removed
    // by hand.
    WriteItemNames.clear();
    p.Start("System: plant\nNsecs= 20\n" + saved.str() + NamingVariables);
    ASSERT_TRUE(p.exits.codes.empty());
    // The vectors are equal only if the order matches as well, not just the set of items.
    EXPECT_EQ(p.sim.Groups()[0].items, items);
}

// The two blocks show opposite outcomes. A name that is too long costs only its own item and the
// program runs on, while an identity item that names another process ends the program.
TEST(OpcLinks, NamesTooLongAreRefusedAndAForeignIdentityEndsTheProgram)
{
    {
        OpcPlant p;
        // 125 characters fit within the limit of 127 by themselves. Only the derived .Value makes
        // it 131, so the finished name is what has to be measured.
        const std::string longName(125, 'T');
        // This one is too long as configured, before anything is added to it, and so it is also
        // reported in the log as not taken.
        const std::string longItem(200, 'M');
        p.sim.AddItem(longName, VT_R8, 0.0);
        p.Start(OpcPlant::Config(BREKKVIK,
                                 "VopcTvr: " + longName + "\nVopcTimeTvr: TT1\nMeasTag= \"" + longItem + "\"\n",
                                 "OpcTestAppl: plant\nKind= DMMY\nTvr: " + longName + "\nTvr: TT1\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        const std::string listing = p.Listing("plant.cnc");
        EXPECT_TRUE(Has(listing, "\nERROR adding Item: " + longName + ".Value (longer than 127 characters)\n"));
        EXPECT_TRUE(Has(listing, "\nERROR adding Item: " + longItem + " (longer than 127 characters)\n"));
        EXPECT_TRUE(Has(p.Log(), "** OPC item name longer than 127 characters not taken: " + longItem + " **\n"));
        EXPECT_EQ(p.Link<VopcTvr>(longName.c_str())->MeasTag.connected, 0);
        // A link left without its item must still get through a step: TT1 keeps its last value and
        // marks it bad.
        p.h.Step();
        EXPECT_TRUE(Has(p.Log(), "TT1: Read failed, using last value with QUALITY== BAD\n"));
    }
    {
        OpcPlant p;
        // The process is called plant, so "other" says that the item belongs to someone else.
        p.sim.AddTextItem("TI1.KORVANID", "other");
        // The measurement item exists, so the identity is the reason for the exit and not a
        // missing item.
        p.sim.AddItem("TI1.PV", VT_R8, 0.0);
        const std::string config =
            OpcPlant::Config(VINTERBERG, "VopcCvr: TI1\n", "OpcTestAppl: plant\nKind= DMMY\nCvr: TI1\n");
        EXPECT_THROW(p.Start(config), ConnectionsExitScope::Exited);
        // The connection to the server is given up before the program ends, so no server object
        // stays behind.
        EXPECT_EQ(p.sim.LiveServers(), 0);
        EXPECT_EQ(p.exits.codes, std::vector<int>{0});
        // The listing is still written up to the point of the exit, with the link, the identity
        // item and both ids, so the cause can be read afterwards.
        EXPECT_TRUE(Has(p.Listing("plant.cnc"), "\nConnecting Cvr:  TI1\n IdTag: TI1.KORVANID"));
        EXPECT_TRUE(Has(p.Listing("plant.cnc"), " ERROR, IdTag differs from VopcProc id, IdTag= other, "
                                                "VopcProcId=plant\n"));
    }
}
