// Connecting an OPC connection on the simulated server: the listing with
// its rows, the exits with their codes and lines, local and remote
// servers, non-compliant servers, the identity group, two connections in
// one system, the release of everything, and the keywords.
#include "opcfixture.h"
#include "vopctext.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The process-level items of VINTERBERG for a connection named plant.
void AddVinterbergItems(OpcSim::Simulation& sim)
{
    // The text is padded with three trailing blanks while the connection is named just plant. The
    // connection still succeeds with it, so the identity check has to tolerate the padding.
    sim.AddTextItem("plant.KORVANID", "plant   ");
    sim.AddItem("plant.PV", VT_BOOL, 1);
    sim.AddItem("plant.MPCFS", VT_BOOL, 0);
    sim.AddItem("plant.MPCPULS", VT_BOOL, 0);
    sim.AddItem("plant.CPUTIME", VT_R8, 0);
}

} // namespace

TEST(OpcConnect, TheListingRecordsEveryStepOfTheConnectionInItsOrder)
{
    OpcPlant p;
    // The vendor interface has to be there before Start, because at VINTERBERG the access level is
    // raised while connecting. Without it the listing would report HCI SUPPORT FAILED instead of
    // the change from VIEW to OPERATOR.
    p.sim.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
    AddVinterbergItems(p.sim);
    // What is out before the connection (the server's own texts among it).
    const int blocks = ComStandIn::LiveAllocations();
    // Both counts are taken after the simulation has its items, so its own texts belong to the
    // baseline and the comparison after Delete shows only what the connection left behind.
    const int texts = ComStandIn::LiveStrings();
    Appl* root = p.Start(OpcPlant::Config(VINTERBERG, "", "OpcTestAppl: plant\n"));
    EXPECT_TRUE(p.exits.codes.empty());
    // The whole text is compared, so order, blanks and line ends all count. The group counts show
    // the identity group's short life: it makes two groups with the main one, and after its
    // release one is left. The four items are one read (plant.PV) and three written.
    EXPECT_EQ(p.Listing("plant.cnc"), "Site configured to: VINTERBERG\n"
                                      "This VopcProc is the active Scheduler for the application\n"
                                      "<time>: OPC Connection started\n"
                                      "\nServName = Korvan.OpcSim.1 ProgId = Korvan.OpcSim.1\n"
                                      "\nServer configured LOCAL, will try local connection !\n"
                                      "\nAdded group KORVAN, datarate = 6666 ms\n"
                                      "\nHCI SUPPORT OK - Accesslevel will be changed\n"
                                      "AppNode Access level on connection: VIEW\n"
                                      "AppNode Access level changing to OPERATOR\n"
                                      "SetAttribute succeded, reading attribute to verify \n"
                                      "Access level after SetAttribute= OPERATOR\n"
                                      "\nConnecting Appl: plant\n"
                                      " IdTag: plant.KORVANID\n"
                                      "Added group KORVAN_ID, datarate = 60000 ms\n"
                                      "\t plant.KORVANID\t Datatype=String\n"
                                      " AllowActTag: \t plant.PV\t Datatype=Boolean\n"
                                      " StatusTag: \t plant.MPCFS\t Datatype=Boolean\n"
                                      " PulsTag: \t plant.MPCPULS\t Datatype=Boolean\n"
                                      " CPUTimeTag: \t plant.CPUTIME\t Datatype=Double\n"
                                      "\n <time>: All OPC Items connected: \n"
                                      "\t Sync read items: 1\n"
                                      "\t Sync write items: 3\n"
                                      "\t Total item in KORVAN Sync group : 4\n"
                                      "\tGroup count prior to releasing KORVAN_ID group: 2\n"
                                      "\tGroup count after release of KORVAN_ID group: 1\n");
    EXPECT_EQ(p.Messages().front(), "Verify tag connections on file - plant.cnc");
    EXPECT_EQ(p.sim.Attribute("AccessLevel"), "OPERATOR");
    // A plant-connected system runs in real time, one step per sample time.
    EXPECT_EQ(root->RunOn, 0);
    // The interval is in milliseconds: 20000 is a sample time of 20 seconds, which gives the 60 /
    // 20 = 3 steps per minute checked below.
    EXPECT_EQ(p.h.mainForm.calls.front(), "setRunInterval 20000");
    VopcProc* proc = p.Proc();
    EXPECT_EQ(proc->StepsPerMinute, 3);
    // The connection finds its application by name: the child of the root's application list with
    // the same id as the connection.
    EXPECT_EQ(proc->Application, root->appls->Child("plant"));
    EXPECT_EQ(p.sim.Groups().size(), 1u) << "the identity group is gone again";
    EXPECT_EQ(p.sim.Groups()[0].items, (std::vector<std::string>{"plant.PV", "plant.MPCFS", "plant.MPCPULS",
                                                                 "plant.CPUTIME"}));
    EXPECT_EQ(p.sim.DeviceReads(), 1) << "the identity is read from the device";
    // The shutdown notice is taken and changes nothing.
    EXPECT_EQ(p.sim.ShutdownSinks(), 1);
    // The returned 1 matches the one sink registered. The server pointer must survive the notice,
    // since the connection does not disconnect on it.
    EXPECT_EQ(p.sim.Shutdown("maintenance"), 1);
    EXPECT_NE(proc->Server, nullptr);

    // Released in full: the allocator's blocks and texts, the server, COM.
    p.h.Delete();
    EXPECT_EQ(ComStandIn::LiveAllocations(), blocks);
    EXPECT_EQ(ComStandIn::LiveStrings(), texts);
    EXPECT_EQ(p.sim.LiveServers(), 0);
    EXPECT_EQ(p.sim.ShutdownSinks(), 0);
    // Zero means that each COM initialisation made by the connection was matched by its release.
    EXPECT_EQ(ComStandIn::InitCount(), 0);
}

TEST(OpcConnect, TheSitesNameTheProcessItemsAndChooseTheGroupRate)
{
    // Item names come from the site's own pattern, built on the connection's name or on ProcTag if
    // given: with ProcTag U1, BREKKVIK asks for U1.AllowActive and not plant.AllowActive. A tag
    // keyword replaces a single name, as SF does for plant.ServiceFactor. VELMAR and VELMAR_CP get
    // their names from the three tag keywords.
    const struct {
        int site;
        std::string keywords;
        // Kept as text because it is pasted into the expected "datarate = ... ms" line.
        const char* rate;
        std::vector<std::string> items; // the main group in the order added
        const char* line;               // a line of the listing
    } cases[] = {
        {FJELLHAV, "", "100", {"plantALLOW.OUT/SIG", "plantACTIVE.OUT/SIG", "plantPULS.OUT/SIG"}, ""},
        // A configured service-factor item only where the site has one.
        {FJELLHAV, "ServFactorTag= \"SF\"\n", "100",
         {"plantALLOW.OUT/SIG", "plantACTIVE.OUT/SIG", "plantPULS.OUT/SIG"}, ""},
        {BREKKVIK, "ServFactorTag= \"SF\"\n", "100", {"plant.AllowActive", "plant.FinalStatus", "plant.Puls", "SF"},
         "Site configured to: BREKKVIK, also used at Fjellhav. SingleWrite ON\n"},
        {BREKKVIK, "ProcTag= \"U1\"\nCPUTimeTag= \"U1.CPU\"\n", "100",
         {"U1.AllowActive", "U1.FinalStatus", "U1.Puls", "U1.ServiceFactor", "U1.CPU"}, " CPUTimeTag: \t U1.CPU"},
        {VELMAR, "AllowActiveTag= \"A\"\nStatusTag= \"S\"\nPulsTag= \"P\"\n", "1000", {"A", "S", "P"}, ""},
        {VELMAR_CP, "AllowActiveTag= \"A\"\nStatusTag= \"S\"\nPulsTag= \"P\"\n", "1000", {"A", "S", "P"}, ""},
        {OPCSIMUL, "", "100", {}, "\nSite setup does not require Appl connection!\n"},
        {SITENONE, "", "100", {}, "SITENONE - Simulation"},
        {BREKKVIK_IP21, "", "6666", {}, "\nSite setup does not require Appl connection!\n"},
        {VINTERBERG_IP21, "", "6666", {}, "\nSite setup does not require Appl connection!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        SCOPED_TRACE(c.keywords);
        OpcPlant p;
        // Each pass offers the items of all the sites, so what ends up in the group is decided by
        // site and keywords and not by what the server happens to have. SF, for instance, exists
        // at FJELLHAV too and is still not taken there.
        for (const char* id : {"plantALLOW.OUT/SIG", "plant.AllowActive", "U1.AllowActive", "A"})
            p.sim.AddItem(id, VT_BOOL, 0);
        for (const char* id : {"plantACTIVE.OUT/SIG", "plantPULS.OUT/SIG", "plant.FinalStatus", "plant.Puls",
                               "U1.FinalStatus", "U1.Puls", "S", "P"})
            p.sim.AddItem(id, VT_BOOL, 0);
        for (const char* id : {"SF", "plant.ServiceFactor", "U1.ServiceFactor", "U1.CPU"})
            p.sim.AddItem(id, VT_R4, 0);
        p.Start(OpcPlant::Config(c.site, c.keywords, "OpcTestAppl: plant\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        // One group must exist even where no items are connected, as at OPCSIMUL: the main group
        // is made in any case. The assertion also guards the index 0 below.
        ASSERT_EQ(p.sim.Groups().size(), 1u);
        EXPECT_EQ(p.sim.Groups()[0].items, c.items);
        const std::string listing = p.Listing("plant.cnc");
        EXPECT_TRUE(Has(listing, std::string("Added group KORVAN, datarate = ") + c.rate + " ms\n")) << listing;
        EXPECT_TRUE(Has(listing, c.line)) << listing;
        // Single writing belongs to BREKKVIK alone among these sites; BREKKVIK_IP21 does not share
        // it.
        EXPECT_EQ(p.Proc()->SingleWrite, c.site == BREKKVIK ? 1 : 0);
    }
}

TEST(OpcConnect, OnlyMpcPrbsAndKind6ApplicationsGetProcessItems)
{
    // The kind of the application, not the site, decides here: site and tags are the same in all
    // four cases. SRTO leaves out the allow-active item although its tag is configured, and DMMY
    // connects with an empty main group.
    const struct {
        const char* kind;
        std::vector<std::string> items;
    } cases[] = {
        {"MPC", {"plant.AllowActive", "plant.Status", "plant.Puls"}},
        {"PRBS", {"plant.AllowActive", "plant.Status", "plant.Puls"}},
        {"SRTO", {"plant.Status", "plant.Puls"}}, // no allow-active item: always on
        {"DMMY", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        OpcPlant p;
        for (const char* id : {"plant.AllowActive", "plant.Status", "plant.Puls"})
            p.sim.AddItem(id, VT_BOOL, 0);
        // The Kind line follows the OpcTestAppl line, so it belongs to the application and not to
        // the connection configured before it.
        p.Start(OpcPlant::Config(GRAVLEK, "ProcTag= \"plant\"\nAllowActiveTag= \"plant.AllowActive\"\n"
                                          "StatusTag= \"plant.Status\"\nPulsTag= \"plant.Puls\"\n",
                                 std::string("OpcTestAppl: plant\nKind= ") + c.kind + "\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        EXPECT_EQ(p.sim.Groups()[0].items, c.items);
    }
}

TEST(OpcConnect, EveryExitEndsWithItsCodeAndSaysWhy)
{
    // The codes fall into three groups: -1 when the server cannot be reached, 1 when COM gives no
    // task allocator, and 0 for the rest, which are faults of the configuration, the items or the
    // identity.
    const struct {
        const char* name;
        int site;
        std::string keywords;
        std::string rest;
        // Brings about the failure in the simulation or in COM; nullptr where the configuration
        // alone is enough.
        std::function<void(OpcPlant&)> setup;
        int code;
        // Parts of lines that must be found in the log. An empty list, here or for the listing,
        // means that nothing is checked there, not that the text must be empty.
        std::vector<std::string> log;
        std::vector<std::string> listing;
    } cases[] = {
        {"no application of the connection's name", VINTERBERG, "", "OpcTestAppl: other\n", nullptr, 0,
         {"** MISSING appl for VopcProc: plant  **\n",
          "*** One application must have the same id as VopcProc  - exiting ***\n"},
         {}},
        {"no site", 0, "", "OpcTestAppl: plant\n", nullptr, 0,
         {"ERROR: Parameter VopcProc->Site must be configured before connection is made - exiting\n"},
         {"ERROR: Parameter VopcProc->Site must be configured before connection is made - exiting\n"}},
        {"a word that names no site", 0, "Site= NOWHERE\n", "OpcTestAppl: plant\n", nullptr, 0,
         {"NOWHERE", "ERROR: Parameter VopcProc->Site must be configured"},
         {"ERROR: Parameter VopcProc->Site must be configured"}},
        {"server name not configured", OPCSIMUL, "ServName= \"SERVNAME\"\n", "OpcTestAppl: plant\n", nullptr, -1,
         {"UNABLE to connect to server SERVNAME\n"},
         {"\nServName NOT CONFIGURED, will not try connection !\n", "\nUNABLE to connect to server SERVNAME\n"}},
        {"no server under the ProgID", OPCSIMUL, "ServName= \"No.Such.1\"\n", "OpcTestAppl: plant\n", nullptr, -1,
         {"UNABLE to connect to server No.Such.1\n"},
         {"CLSIDFromProgID failed for No.Such.1, Invalid Class String\n", "UNABLE to connect to server No.Such.1\n"}},
        {"the ProgID lookup cannot write", OPCSIMUL, "", "OpcTestAppl: plant\n",
         [](OpcPlant&) { ComStandIn::FailCall(ComStandIn::Call::CLSIDFromProgID, REGDB_E_WRITEREGDB); }, -1,
         {"UNABLE to connect to server Korvan.OpcSim.1\n"},
         {"CLSIDFromProgID failed for Korvan.OpcSim.1, Write Err\n"}},
        {"a node that cannot be reached", OPCSIMUL, "ServNode= \"faraway\"\n", "OpcTestAppl: plant\n", nullptr, -1,
         {"UNABLE to connect to server Korvan.OpcSim.1\n"},
         {"\nServer configured REMOTE, will try remote connection !\n\nServNode = faraway\n"}},
        {"no task allocator", OPCSIMUL, "", "OpcTestAppl: plant\n",
         [](OpcPlant&) { ComStandIn::FailCall(ComStandIn::Call::CoGetMalloc, E_OUTOFMEMORY); }, 1,
         {"LocalInit(): GetMalloc failed\n"},
         {}},
        {"no allow-active item", FJELLHAV, "", "OpcTestAppl: plant\n", nullptr, 0,
         {" AllowActivTag is critical, exiting\n"},
         {" AllowActTag: \nERROR adding Item: plantALLOW.OUT/SIG\n AllowActivTag is critical, exiting\n"}},
        {"an identity that differs", VINTERBERG, "", "OpcTestAppl: plant\n",
         [](OpcPlant& p) { p.sim.SetText("plant.KORVANID", "other"); }, 0,
         {" ERROR, IdTag differs from VopcProc id, IdTag= other, VopcProcId=plant\n"},
         {" ERROR, IdTag differs from VopcProc id, IdTag= other, VopcProcId=plant\n"}},
        {"an identity that cannot be read", VINTERBERG, "", "OpcTestAppl: plant\n",
         [](OpcPlant& p) { p.sim.SetReadError("plant.KORVANID", OPC_E_BADRIGHTS); }, 0,
         {"Error on read -errcode 0xC0040006\n"},
         {}},
        {"an identity item that cannot be added", VINTERBERG, "IdTag= \"NOID\"\n", "OpcTestAppl: plant\n", nullptr,
         0, {}, {" IdTag: NOID\nAdded group KORVAN_ID, datarate = 60000 ms\n\nERROR adding Item: NOID\n"}},
        {"a mandatory item at VINTERBERG", VINTERBERG, "", "OpcTestAppl: plant\n",
         [](OpcPlant& p) { p.sim.FailAdd("plant.MPCPULS", OPC_E_UNKNOWNITEMID); }, 0,
         {},
         {" PulsTag: \nERROR adding Item: plant.MPCPULS\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcPlant p;
        // The full set of items is there in each case, so at VINTERBERG only the one thing the
        // case breaks can cause the exit. The items do not help at FJELLHAV, which asks for
        // plantALLOW.OUT/SIG and is refused.
        AddVinterbergItems(p.sim);
        // The setup has to come after the items, since some cases change one of them (SetText and
        // SetReadError on plant.KORVANID), and before Start, which does the connecting. An empty
        // std::function would throw when called, hence the test.
        if (c.setup)
            c.setup(p);
        // The exit is turned into an exception, so the program's end can be observed and the test
        // goes on with the same fixture.
        EXPECT_THROW(p.Start(OpcPlant::Config(c.site, c.keywords, c.rest)), ConnectionsExitScope::Exited);
        // The whole vector is compared: a second exit on the way out would show up as an extra
        // code.
        EXPECT_EQ(p.exits.codes, std::vector<int>{c.code});
        const std::string log = p.Log();
        for (const std::string& line : c.log)
            EXPECT_TRUE(Has(log, line)) << line << "\n--- log:\n" << log;
        const std::string listing = p.Listing("plant.cnc");
        for (const std::string& line : c.listing)
            EXPECT_TRUE(Has(listing, line)) << line << "\n--- listing:\n" << listing;
        // The connection let go of the server before the end.
        EXPECT_EQ(p.sim.LiveServers(), 0);
    }
}

TEST(OpcConnect, AMissingApplicationIsPostedAtTheSystemRoot)
{
    OpcPlant p;
    EXPECT_THROW(p.Start(OpcPlant::Config(OPCSIMUL, "", "OpcTestAppl: other\n")), ConnectionsExitScope::Exited);
    // The list is compared in full, so this is the only message. The "Verify tag connections"
    // message of a normal start is absent, because the search for the application comes before
    // that.
    EXPECT_EQ(p.Messages(), std::vector<std::string>{"** MISSING appl for VopcProc **"});
    EXPECT_EQ(ComStandIn::InitCount(), 0) << "COM is not touched";
}

TEST(OpcConnect, TheServerIsCreatedLocallyOrOnItsNode)
{
    // The presence of ServNode selects the remote call, even with an empty name; the name then
    // selects the context. Without the keyword the local call is made with CLSCTX_ALL.
    const struct {
        std::string keywords;
        bool remoteCall;
        DWORD context;
        const char* node;
        const char* line;
    } cases[] = {
        {"", false, CLSCTX_ALL, "", "\nServer configured LOCAL, will try local connection !\n"},
        {"ServNode= \"plantnode\"\n", true, CLSCTX_REMOTE_SERVER, "plantnode",
         "\nServer configured REMOTE, will try remote connection !\n\nServNode = plantnode\n"},
        // An empty node is this machine's local server.
        {"ServNode= \"\"\n", true, CLSCTX_LOCAL_SERVER, "",
         "\nServer configured REMOTE, will try remote connection !\n\nServNode = \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keywords);
        OpcPlant p;
        // The node must be made known first. An unknown one, like faraway in the test of the
        // exits, ends the program with code -1.
        ComStandIn::AddNode("plantnode");
        p.Start(OpcPlant::Config(OPCSIMUL, c.keywords, "OpcTestAppl: plant\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        // Exactly one creation is allowed: a local attempt after a remote one, or the reverse,
        // would be counted here as a second.
        ASSERT_EQ(ComStandIn::Creations().size(), 1u);
        const ComStandIn::Creation& made = ComStandIn::Creations()[0];
        EXPECT_EQ(made.remoteCall, c.remoteCall);
        EXPECT_EQ(made.context, c.context);
        EXPECT_EQ(made.node, c.node);
        EXPECT_EQ(made.clsid, p.sim.Clsid());
        EXPECT_TRUE(Has(p.Listing("plant.cnc"), c.line)) << p.Listing("plant.cnc");
        EXPECT_EQ(p.sim.LiveServers(), 1);
    }
}

TEST(OpcConnect, ANonCompliantServerIsReportedAndNoMissingInterfaceIsUsed)
{
    const struct {
        // The interface bits taken away from the standard set, one in each case, so that the line
        // in the log can be traced to a single missing interface.
        unsigned off;
        // The cases for the asynchronous interfaces and the data callback configure a schedule
        // item, so that the connection has a reason to ask for them.
        std::string keywords;
        const char* line;
    } cases[] = {
        {OpcSim::ServerConnectionPoints, "", "Non-compliant group, IConnectionPointContainer not supported!\n"},
        {OpcSim::ShutdownPoint, "", "Unable to get IOPCShutdown connectionpoint!\n"},
        {OpcSim::ItemMgt, "", "Non-compliant server, OPCItemMgt not supported!\n"},
        {OpcSim::SyncIO, "", "Non-compliant server, SyncIO not supported!\n"},
        {OpcSim::ItemProperties, "", "Non-compliant server, ItemProperties not supported!\n"},
        {OpcSim::AsyncIO2, "ScheduleTag= \"CLOCK\"\n", "Non-compliant server, AsyncIO2 not supported!\n"},
        {OpcSim::GroupConnectionPoints, "ScheduleTag= \"CLOCK\"\n",
         "Non-compliant group, IConnectionPointContainer not supported!\n"},
        {OpcSim::DataCallbackPoint, "ScheduleTag= \"CLOCK\"\n", "Unable to get IOPCDataCallback connectionpoint!\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        OpcPlant p;
        p.sim.AddItem("CLOCK", VT_I2, 0);
        p.sim.AddItem("FIC101", VT_R8, 1.5);
        p.sim.SetInterfaces(OpcSim::Standard & ~c.off);
        p.Start(OpcPlant::Config(OPCSIMUL, c.keywords, "OpcTestAppl: plant\n"));
        // A missing interface is reported but does not end the program, unlike the failures in the
        // test of the exits.
        ASSERT_TRUE(p.exits.codes.empty());
        EXPECT_TRUE(Has(p.Log(), c.line)) << p.Log();

        // Without the main group's interfaces an item is refused, with a
        // line in the log, and the steps go on.
        VopcProc* proc = p.Proc();
        // The item is added straight from the test and not in the course of a program step, so the
        // test sets the current connection itself.
        CurrentVopcProc = proc;
        int index = -1;
        // Read from the connection's pointers and not from the table: it is false in the cases
        // without ItemMgt or SyncIO, where AddItem has to refuse. The other missing interfaces do
        // not hinder a synchronous item.
        const bool ready = proc->ItemMgt && proc->SyncIO;
        EXPECT_EQ(proc->AddItem("FIC101", 0, &index, 1), ready);
        if (!ready) {
            EXPECT_TRUE(Has(p.Log(), "** OPC item FIC101 not added: the main group of plant is missing **"))
                << p.Log();
        }
        // Two steps run with the interface still missing. A group read has to be skipped when its
        // interface is absent, neither attempted through a null pointer nor reported as failed.
        p.h.Step(2);
        EXPECT_FALSE(Has(p.Log(), "Group Read failed")) << p.Log();
    }
}

TEST(OpcConnect, TheVendorAccessLevelIsReportedAsTheServerAnswers)
{
    // All of these leave the connection standing; only the listing differs. A missing interface
    // has its own wording, while another failure of the query shows its code. A refused
    // SetAttribute has words for access denied, not implemented and failed, and any other code,
    // such as E_UNEXPECTED, is written in hex.
    const struct {
        std::function<void(OpcSim::Simulation&)> setup;
        // The first case runs on into "Connecting Appl", which proves that nothing more is written
        // about the access level once the interface is found missing.
        std::vector<std::string> lines;
    } cases[] = {
        {[](OpcSim::Simulation& sim) { sim.SetInterfaces(OpcSim::Standard); },
         {"\nHCI SUPPORT FAILED, Server does not implement interface\n\nConnecting Appl"}},
        {[](OpcSim::Simulation& sim) { sim.FailCall(OpcSim::Call::QueryVendor, E_ACCESSDENIED); },
         {"\nHCI SUPPORT FAILED, code = 0x80070005\n"}},
        {[](OpcSim::Simulation& sim) { sim.FailAttribute("AccessLevel", E_ACCESSDENIED); },
         {"SetAttribute failed with code: Access denied\nAccess level after SetAttribute= VIEW\n"}},
        {[](OpcSim::Simulation& sim) { sim.FailAttribute("AccessLevel", E_NOTIMPL); },
         {"SetAttribute failed with code: Param AccessLevel not implemented\n"}},
        {[](OpcSim::Simulation& sim) { sim.FailAttribute("AccessLevel", E_FAIL); },
         {"SetAttribute failed with code: Failed\n"}},
        {[](OpcSim::Simulation& sim) { sim.FailAttribute("AccessLevel", E_UNEXPECTED); },
         {"SetAttribute failed with code: Unknown err:0x8000FFFF\n"}},
    };
    for (const auto& c : cases) {
        OpcPlant p;
        AddVinterbergItems(p.sim);
        p.sim.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
        // Must follow SetInterfaces: the first case sets the interfaces again without the vendor
        // one, and the other order would undo that.
        c.setup(p.sim);
        p.Start(OpcPlant::Config(VINTERBERG, "", "OpcTestAppl: plant\n"));
        ASSERT_TRUE(p.exits.codes.empty());
        const std::string listing = p.Listing("plant.cnc");
        for (const std::string& line : c.lines)
            EXPECT_TRUE(Has(listing, line)) << line << "\n--- listing:\n" << listing;
    }

    // Strictly VINTERBERG: at every other site the access level is left alone.
    for (int site : {FJELLHAV, BREKKVIK, VINTERBERG_IP21, OPCSIMUL}) {
        SCOPED_TRACE(site);
        OpcPlant p;
        // The vendor interface is offered on purpose, so that the missing calls are due to the
        // site and not to the server.
        p.sim.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
        // A DMMY application needs no process items. With another kind, FJELLHAV would end the
        // program here for want of its allow-active item.
        p.Start(OpcPlant::Config(site, "", "OpcTestAppl: plant\nKind= DMMY\n"));
        EXPECT_EQ(p.sim.CallCount(OpcSim::Call::VendorSet), 0);
        EXPECT_EQ(p.sim.Attribute("AccessLevel"), "VIEW");
        EXPECT_FALSE(Has(p.Listing("plant.cnc"), "HCI"));
    }
}

TEST(OpcConnect, TheIdentityGroupQuotesItsItemAtVinterbergIp21)
{
    OpcClient c(VINTERBERG_IP21);
    // The server knows the item with the quotes as part of its name, while the caller below passes
    // it without them. AddIdItem has to add them, and the listing shows the quoted form.
    c.sim.AddTextItem("\"UNIT.ID\"", "plant");
    ASSERT_TRUE(c.Connect());
    OPCHANDLE handle = 0;
    ASSERT_TRUE(c.proc->AddIdItem("UNIT.ID", &handle));
    EXPECT_EQ(c.Listing(), "\nAdded group KORVAN_ID, datarate = 100 ms\n\t \"UNIT.ID\"\t Datatype=String\n");
    const auto groups = c.sim.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].name, "KORVAN_ID");
    // The group can stay inactive because the identity is read from the device, and in OPC a
    // device read does not depend on the active state.
    EXPECT_FALSE(groups[1].active);
    EXPECT_EQ(groups[1].items, std::vector<std::string>{"\"UNIT.ID\""});
    std::string text;
    int quality = 0;
    EXPECT_TRUE(c.proc->ReadIdText(handle, &text, &quality));
    EXPECT_EQ(text, "plant");
    EXPECT_EQ(quality, 1);

    // A number is no identity.
    c.sim.AddItem("\"UNIT.NR\"", VT_R8, 4.0);
    // Adding succeeds for a number as well: the data type is checked only when the text is read,
    // where the result is false and the quality 0.
    ASSERT_TRUE(c.proc->AddIdItem("UNIT.NR", &handle));
    EXPECT_FALSE(c.proc->ReadIdText(handle, &text, &quality));
    EXPECT_EQ(quality, 0);
    EXPECT_TRUE(Has(c.Log(), "0 Expected string, failed read!\n")) << c.Log();

    // An item that cannot be added ends the program here.
    EXPECT_THROW(c.proc->AddIdItem("NONE", &handle), ConnectionsExitScope::Exited);
    EXPECT_EQ(c.exits.codes, std::vector<int>{0});
    EXPECT_TRUE(Has(c.Listing(), "\nERROR adding Item: \"NONE\"\n"));
}

TEST(OpcConnect, TheAsynchronousGroupIsMadeInactiveWithItsSinkAndEnabled)
{
    OpcClient c(VELMAR);
    ASSERT_TRUE(c.Connect());
    ASSERT_TRUE(c.proc->AddAsyncGroup());
    EXPECT_EQ(c.Listing(), "\nAdded group KORVAN_ASYNC, datarate = 1000 ms\n");
    // A copy of the state at this moment, so the checks below are not touched by later calls on
    // the groups.
    const auto groups = c.sim.Groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[1].name, "KORVAN_ASYNC");
    // Active and enabled are two separate switches in OPC: the first makes the server scan the
    // group, the second lets callbacks through. The sink is advised and enabled while the group
    // still sleeps, so no data can arrive before the group is activated.
    EXPECT_FALSE(groups[1].active);
    EXPECT_TRUE(groups[1].enabled);
    EXPECT_EQ(groups[1].advised, 1);
    EXPECT_NE(c.proc->AsyncGroupState, nullptr);
    // Disconnecting must also let go of the sink, otherwise the connection would keep a pointer to
    // a callback object of a group that is gone.
    c.proc->Disconnect();
    EXPECT_EQ(c.proc->AsyncSink, nullptr);

    OpcClient bare(VELMAR);
    // Both interfaces are off at once, to show that the first one missing does not keep the second
    // from being checked and reported.
    bare.sim.SetInterfaces(OpcSim::Standard & ~OpcSim::GroupStateMgt & ~OpcSim::AsyncIO2);
    ASSERT_TRUE(bare.Connect());
    bare.proc->AddAsyncGroup();
    EXPECT_TRUE(Has(bare.Log(), "Non-compliant server, AsyncIO2 not supported!\n"));
    EXPECT_TRUE(Has(bare.Log(), "Non-compliant server, GroupState not supported!\n"));
}

TEST(OpcConnect, ASecondConnectionSetsNoSecurityAgainAndIsNoScheduler)
{
    OpcPlant p;
    p.sim.AddItem("CLOCK2", VT_I2, 0);
    const int blocks = ComStandIn::LiveAllocations();
    // Both connections have an application of their own name, without which the start would end in
    // an exit. Only the second has a ScheduleTag, so its clock is at stake and the first must
    // still be the scheduler.
    const std::string config = "System: plant\nNsecs= 10\n"
                               "VopcProc: plant\nSite= OPCSIMUL\nServName= \"Korvan.OpcSim.1\"\n"
                               "VopcProc: second\nSite= OPCSIMUL\nServName= \"Korvan.OpcSim.1\"\n"
                               "ScheduleTag= \"CLOCK2\"\n"
                               "OpcTestAppl: plant\nOpcTestAppl: second\n";
    Appl* root = p.Start(config);
    ASSERT_TRUE(p.exits.codes.empty());
    // COM accepts its process-wide security settings only once, so a second connection that set
    // them again would get an error. The log without a LocalInit() line shows that this did not
    // happen.
    EXPECT_TRUE(ComStandIn::SecuritySet());
    EXPECT_EQ(ComStandIn::SecurityAuthnLevel(), RPC_C_AUTHN_LEVEL_CONNECT);
    EXPECT_EQ(ComStandIn::SecurityImpLevel(), RPC_C_IMP_LEVEL_IMPERSONATE);
    EXPECT_FALSE(Has(p.Log(), "LocalInit()")) << p.Log();
    EXPECT_EQ(p.Proc(0)->IsScheduler, 1);
    EXPECT_EQ(p.Proc(1)->IsScheduler, 0);
    EXPECT_EQ(p.Proc(1)->ScheduledByTag, 0);
    EXPECT_TRUE(Has(p.Listing("second.cnc"), "Site configured to: OPCSIMUL - Simulation\n"
                                             "Scheduletag configured for this VopcProc, but scheduler already "
                                             "defined.\n"
                                             "The 1.st VopcProc on *.cnfg is always responsible for scheduling\n"));
    for (const OpcSim::GroupInfo& g : p.sim.Groups())
        EXPECT_NE(g.name, "KORVAN_SCHED") << "the second connection's clock is not used";
    // One byte for each connection, in the order of the configuration; only that of the scheduler
    // is set.
    EXPECT_EQ(root->VopcSchedBytes[0], 1);
    EXPECT_EQ(root->VopcSchedBytes[1], 0);
    // Each connection initialises COM for itself, so two are counted here and both have to be
    // released by Delete before the count is back at zero.
    EXPECT_EQ(ComStandIn::InitCount(), 2);
    // At OPCSIMUL a schedule item (even one not used) asks for continuous stepping.
    EXPECT_EQ(p.h.mainForm.calls,
              (std::vector<std::string>{"setRunInterval 10000", "setOpcTimed 1", "setRunInterval 10000",
                                        "emitInitMenu", "addMenuItem 0 plant 10"}));

    p.h.Delete();
    EXPECT_EQ(ComStandIn::InitCount(), 0);
    EXPECT_EQ(ComStandIn::LiveAllocations(), blocks);
}

TEST(OpcConnect, TheListingIsNamedByTheConnectionAndIsNeverAPath)
{
    // The extension is replaced by .cnc and a leading dot is dropped, so .hidden.opc becomes
    // hidden.cnc. A slash, a backslash or two dots in a row give no name at all, which keeps the
    // file in the working directory; x..y is refused too, although it is no path.
    const struct {
        const char* name;
        const char* file;
    } names[] = {
        {"plant.opc", "plant.cnc"}, {"plant", "plant.cnc"}, {".hidden.opc", "hidden.cnc"},
        {"a/b", ""},                {"a\\b", ""},           {"..", ""},
        {"x..y", ""},               {"...", ""},            {"", ""},
    };
    for (const auto& n : names)
        EXPECT_EQ(VopcProc::ListingName(n.name), n.file) << n.name;
    // A long name is cut and not refused: of 300 characters 256 are kept, and .cnc is added after
    // the cut, making 260 in all.
    const std::string longName(300, 'x');
    EXPECT_EQ(VopcProc::ListingName(longName.c_str()), std::string(256, 'x') + ".cnc");

    // A connection named plant.opc (with its application) writes plant.cnc,
    // a new one at every start.
    {
        OpcPlant p;
        // The old file is there before the start. The listing must begin with the site line, which
        // fails if the new text were appended to the old.
        p.h.WriteFile("plant.cnc", "an old listing\n");
        p.Start("System: plant\nVopcProc: plant.opc\nSite= OPCSIMUL\nServName= \"Korvan.OpcSim.1\"\n"
                "OpcTestAppl: plant.opc\n");
        ASSERT_TRUE(p.exits.codes.empty());
        EXPECT_EQ(p.Listing("plant.cnc").rfind("Site configured to: OPCSIMUL", 0), 0u);
    }
    // A name that is a path writes no file anywhere and connects all the same.
    {
        OpcPlant p;
        p.Start("System: plant\nVopcProc: a/b\nSite= OPCSIMUL\nServName= \"Korvan.OpcSim.1\"\nOpcTestAppl: a/b\n");
        ASSERT_TRUE(p.exits.codes.empty());
        // Without a usable name the connection goes on with no listing. The message and the line
        // in the log are the only signs of it, and the server is connected as usual.
        EXPECT_EQ(p.Messages().front(), "Could not open connection file a/b");
        EXPECT_TRUE(Has(p.Log(), "** VopcProc a/b: no connection file")) << p.Log();
        EXPECT_NE(p.Proc()->Server, nullptr);
    }
}

TEST(OpcConnect, KeywordsAreWrittenInTheirOrderAndBadValuesAreReported)
{
    OpcPlant p;
    // 130 characters, three over the limit of 127 for an item name.
    const std::string longName(130, 'T');
    // No node SERVNODE is made known to the simulation, yet the start goes through. The word
    // therefore counts as no node configured, as SERVNAME counts as no server name in the test of
    // the exits.
    p.Start("System: plant\nChngLogOn= ON\nVopcProc: plant\nText1= \"unit 1\"\nSite= OPCSIMUL\n"
            "ServName= \"Korvan.OpcSim.1\"\nServNode= \"SERVNODE\"\nRealTimeFac= 2.5\nProcTag= \"U1\"\n"
            "AllowActiveTag= \"U1.A\"\nStatusTag= \"" +
            longName +
            "\"\nIdTag= \"U1.ID\"\nScheduleTag= \"U1.CLK\"\nRunSec= 15\nBadCountLimit= 3\n"
            "OpcTestAppl: plant\nKind= DMMY\n");
    VopcProc* proc = p.Proc();
    EXPECT_EQ(proc->Site, OPCSIMUL);
    EXPECT_EQ(proc->RealTimeFac, 2.5f);
    EXPECT_EQ(proc->RunSec, 15);
    EXPECT_EQ(proc->BadCountLimit, 3);
    EXPECT_EQ(proc->IdTag, "U1.ID");
    // The long name is dropped whole and not cut to length, since a shortened name could belong to
    // another item. The tag keeps DUMMY_TAG, which is also what the change file shows below.
    EXPECT_STREQ(proc->StatusTag.name, "DUMMY_TAG") << "a name longer than 127 characters is refused";
    EXPECT_TRUE(Has(p.Log(), "** OPC item name longer than 127 characters not taken: " + longName)) << p.Log();

    const std::string chg = p.h.ReadFile("plant.chg");
    // The search begins at the connection's own section, so that an equal keyword written earlier,
    // for the system, is not taken for one of the connection's.
    const size_t at = chg.find("VopcProc:");
    ASSERT_NE(at, std::string::npos) << chg;
    std::vector<size_t> order;
    for (const char* key : {"Text1=  \"unit 1\"", "Site=  OPCSIMUL", "ServName=  \"Korvan.OpcSim.1\"",
                            "ServNode=  \"SERVNODE\"", "RealTimeFac=  2.5", "ProcTag=  \"U1\"",
                            "AllowActiveTag=  \"U1.A\"", "StatusTag=  \"DUMMY_TAG\"", "PulsTag=", "ServFactorTag=",
                            "CPUTimeTag=", "IdTag=  \"U1.ID\"", "ScheduleTag=  \"U1.CLK\"", "RunSec=  15",
                            "BadCountLimit=  3"}) {
        // Each keyword is looked for from the start of the section and not from the previous hit.
        // A wrong order is thus still found, and is reported by the sort check below with the
        // whole file.
        const size_t pos = chg.find(key, at);
        ASSERT_NE(pos, std::string::npos) << key << "\n" << chg;
        order.push_back(pos);
    }
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << chg;

    // A connection after an application has no list to go to.
    OpcPlant late;
    // The order in the file matters: connections have to come before the applications. Here the
    // line is reported, no connection is made, and the start still returns.
    late.Start("System: plant\nOpcTestAppl: plant\nVopcProc: plant\n");
    EXPECT_EQ(late.Proc(), nullptr);
    EXPECT_TRUE(Has(late.Log(), "** CNFG ERROR missing/wrong list for VopcProc: **")) << late.Log();
}

TEST(OpcConnect, AConnectionIsNoModelAndConnectsOnce)
{
    OpcPlant p;
    p.Start(OpcPlant::Config(OPCSIMUL, "", "OpcTestAppl: plant\n"));
    VopcProc* proc = p.Proc();
    ASSERT_NE(proc->Server, nullptr);
    // Kept only to compare addresses; the test takes no reference of its own on the server.
    IOPCServer* server = proc->Server;
    proc->Calc(CalcFlag::Step);
    EXPECT_TRUE(Has(p.Log(), "** Vopc used as model not possible **\n"));
    // The connection was initialised by Start already. A second Init must neither replace the
    // server pointer nor create another server, so the same address and a single live server are
    // expected.
    proc->Calc(CalcFlag::Init);
    EXPECT_EQ(proc->Server, server);
    EXPECT_EQ(p.sim.LiveServers(), 1);
    EXPECT_TRUE(Has(p.Log(), "** VopcProc plant is connected already, not connected again **")) << p.Log();
}
