// The main group of an OPC connection against the simulated server: item
// IDs per site, the listing line per type, the limits of the tables, the
// group read and the values taken from it, and that every block the server
// hands out is given back.
#include "opcfixture.h"
#include "vopctext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// The string in the returned VARIANT belongs to the caller, who has to give it back with
// VariantClear.
VARIANT Bstr(const char16_t* text)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

} // namespace

// Two names are kept apart: the ID sent to the server, which some sites decorate, and the
// configured name in ReadNames and in messages. FIC101 becomes "FIC101" in quotes at
// VINTERBERG_IP21, but stays bare at FJELLHAV.
TEST(OpcMainGroup, ItemIdsAreDecoratedAtTheIp21SitesAndNamesStayAsConfigured)
{
    const struct {
        int site;
        const char* id;
    } cases[] = {
        {FJELLHAV, "FIC101"},
        {VELMAR_CP, "FIC101"},
        {BREKKVIK_IP21, "IP_AnalogDef.FIC101.1 IP_TREND_VALUE"},
        {VINTERBERG_IP21, "\"FIC101\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        OpcClient client(c.site);
        client.sim.AddItem(c.id, VT_R8, 3.0);
        ASSERT_TRUE(client.Connect());
        int index = -1;
        // The arguments after the name are 0 for a read item or 1 for a write item, the place for
        // the index in that table, and whether the item is optional.
        ASSERT_TRUE(client.proc->AddItem("FIC101", 0, &index, 0));
        EXPECT_EQ(index, 0);
        ASSERT_EQ(client.sim.Groups().size(), 1u);
        EXPECT_EQ(client.sim.Groups()[0].items, std::vector<std::string>{c.id});
        EXPECT_EQ(client.proc->ReadNames, std::vector<std::string>{"FIC101"});
        // The listing shows the ID as the server knows it, unlike the log, which is checked
        // further down.
        EXPECT_EQ(client.Listing(), std::string("\t ") + c.id + "\t Datatype=Double\n");

        // Messages name the item as configured.
        client.sim.SetReadError(c.id, OPC_E_UNKNOWNITEMID);
        // The error is met by the group read of this step; GrpRead below only takes the item's
        // result from it.
        client.Step(1);
        double v = 0;
        int q = 1;
        EXPECT_FALSE(client.proc->GrpRead(index, &v, &q));
        EXPECT_TRUE(Has(client.Log(), ": FIC101 : OPC Read failed, ")) << client.Log();
    }
}

// A type without a text of its own is no reason to refuse the item: VT_DATE and VT_UI1 are listed
// as "Unknown type", yet they are added at index 0 and keep their type in the write entry.
TEST(OpcMainGroup, TheListingLineNamesTheCanonicalType)
{
    const struct {
        VARTYPE vt;
        const char* text;
    } cases[] = {
        {VT_I2, "Short int"}, {VT_I4, "Int"},       {VT_R4, "Float"},         {VT_R8, "Double"},
        {VT_BSTR, "String"},  {VT_BOOL, "Boolean"}, {VT_DATE, "Unknown type"}, {VT_UI1, "Unknown type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        ASSERT_EQ(client.AddWrite("TAG", c.vt), 0);
        EXPECT_EQ(client.Listing(), std::string("\t TAG\t Datatype=") + c.text + "\n");
        // The write entry takes the item's canonical type.
        EXPECT_EQ(client.proc->WriteValues[0].vt, c.vt);
        EXPECT_EQ(client.proc->WriteNames, std::vector<std::string>{"TAG"});
    }
}

// Two conditions must meet before a failed add ends the program: a Vinterberg site and an item
// that is not optional. VINTERBERG with optional 1 goes on, and so does FJELLHAV with a mandatory
// item.
TEST(OpcMainGroup, AFailedAddIsReportedAndEndsTheProgramOnlyAtTheVinterbergSitesForMandatoryItems)
{
    const struct {
        int site;
        int optional;
        bool exits;
    } cases[] = {
        {FJELLHAV, 0, false}, {VELMAR_CP, 0, false}, {VINTERBERG, 1, false},
        {VINTERBERG, 0, true}, {VINTERBERG_IP21, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.site);
        OpcClient client(c.site);
        ASSERT_TRUE(client.Connect());
        // Asked of the process rather than spelled out, because the error line names the decorated
        // ID, which differs from NOPE at VINTERBERG_IP21.
        const std::string id = client.proc->MainItemId("NOPE");
        int index = -1;
        if (c.exits) {
            // In the test the end of the program shows as an exception, with the exit code
            // recorded, so the state left behind can still be looked at.
            EXPECT_THROW(client.proc->AddItem("NOPE", 0, &index, c.optional), ConnectionsExitScope::Exited);
            EXPECT_EQ(client.exits.codes, std::vector<int>{0});
            // It disconnected first.
            EXPECT_EQ(client.proc->Server, nullptr);
            EXPECT_EQ(client.sim.LiveServers(), 0);
        } else {
            EXPECT_FALSE(client.proc->AddItem("NOPE", 0, &index, c.optional));
            EXPECT_TRUE(client.exits.codes.empty());
        }
        EXPECT_EQ(client.Listing(), "\nERROR adding Item: " + id + "\n");
        // A refused item leaves no trace: no client handle is used up, no read entry is counted,
        // and no block from the server stays out. This holds on both paths.
        EXPECT_EQ(client.proc->SyncClientHandles, 0);
        EXPECT_EQ(client.proc->ReadCount, 0);
        EXPECT_EQ(ComStandIn::LiveAllocations(), 0);
    }
}

// The read items are filled first and the write items after them in the same group, so a full read
// table must not keep write items out.
TEST(OpcMainGroup, TheTablesTakeAtMost1500ReadAnd1500WriteItems)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    for (int write = 0; write <= 1; ++write) {
        // The loop runs to MaxItems inclusive, so the server also knows the item that is one too
        // many. Its refusal below can then come only from the full table and not from an unknown
        // ID.
        for (int i = 0; i <= VopcProc::MaxItems; ++i)
            client.sim.AddItem((write ? "W" : "R") + std::to_string(i), VT_R4);
        for (int i = 0; i < VopcProc::MaxItems; ++i) {
            int index = -1;
            ASSERT_TRUE(client.proc->AddItem(((write ? "W" : "R") + std::to_string(i)).c_str(), write, &index, 0));
            // Read and write entries are numbered separately, each from 0.
            ASSERT_EQ(index, i);
        }
        const std::string last = (write ? "W" : "R") + std::to_string(VopcProc::MaxItems);
        // A value that is no index, to show that a refused add leaves the caller's variable alone.
        int index = -7;
        EXPECT_FALSE(client.proc->AddItem(last.c_str(), write, &index, 0));
        EXPECT_EQ(index, -7);
        EXPECT_TRUE(Has(client.Listing(), "\nERROR adding Item: " + last + " (the group holds at most 1500 " +
                                              (write ? "write" : "read") + " items)\n"));
        EXPECT_TRUE(Has(client.Log(), "** OPC item " + last + " not added")) << client.Log();
    }
    EXPECT_EQ(client.proc->ReadCount, VopcProc::MaxItems);
    EXPECT_EQ(client.proc->WriteCount, VopcProc::MaxItems);
    // 2 * 1500 = 3000 items: the two refused ones never reached the group on the server.
    EXPECT_EQ(client.sim.Groups()[0].items.size(), size_t(2 * VopcProc::MaxItems));
}

// The lowest two bits are limits and are left out when the text is chosen: 0x1B is 0x18 with both
// set and reads the same. Codes without a text of their own are shown in decimal, 0x54 as 84. The
// GOOD class has no text here either, so 0xC0 gives UNKNOWN with 192.
TEST(OpcMainGroup, QualityTextForEveryClass)
{
    const struct {
        unsigned q;
        const char* text;
    } cases[] = {
        {0x00, "BAD quality, Non-specific"},
        {0x03, "BAD quality, Non-specific"}, // limit bits do not change the class
        {0x18, "BAD quality, Communication failure"},
        {0x1B, "BAD quality, Communication failure"},
        {0x1C, "BAD quality, Out of service"},
        {0x04, "BAD quality, code= 4"},
        {0x08, "BAD quality, code= 8"},
        {0x40, "UNCERTAIN quality, code= 64"},
        {0x54, "UNCERTAIN quality, code= 84"},
        {0x80, "UNKNOWN quality, code= 128"},
        {0xC0, "UNKNOWN quality, code= 192"},
        {0x100C0, "UNKNOWN quality, code= 192"}, // only the low 16 bits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(QualityText(c.q), c.text) << c.q;
}

// GrpRead answers on two levels: it returns true whenever the item has a result, and the good flag
// tells whether the value can be used. A text or an error value thus comes back as true, with
// value 0 and flag 0.
TEST(OpcMainGroup, GroupReadConvertsEachTypeAndReportsBadValues)
{
    // The braces zero each VARIANT, so only the type and its one member have to be set.
    VARIANT i2{}, i4{}, r4{}, r8{}, yes{}, no{}, date{}, cy{}, ui1{}, err{}, empty{}, nan{};
    i2.vt = VT_I2, i2.iVal = -7;
    i4.vt = VT_I4, i4.lVal = 123456;
    r4.vt = VT_R4, r4.fltVal = 2.5f;
    r8.vt = VT_R8, r8.dblVal = 1.25;
    // VARIANT_TRUE is -1 as a number, yet the value expected from the read is 1.0.
    yes.vt = VT_BOOL, yes.boolVal = VARIANT_TRUE;
    no.vt = VT_BOOL, no.boolVal = VARIANT_FALSE;
    date.vt = VT_DATE, date.date = 45000.5; // days since 1899-12-30
    // Currency is an integer of ten-thousandths: 12345678 / 10000 = 1234.5678.
    cy.vt = VT_CY, cy.cyVal.int64 = 12345678;
    ui1.vt = VT_UI1, ui1.bVal = 200;
    err.vt = VT_ERROR, err.scode = E_FAIL;
    empty.vt = VT_EMPTY;
    nan.vt = VT_R8, nan.dblVal = std::numeric_limits<double>::quiet_NaN();
    VARIANT text = Bstr(u"12.5");
    // The site matters only for values of bad quality: VELMAR and FJELLHAV pass 1.25 on with flag
    // 0, while VINTERBERG replaces it with 0.
    const struct {
        const char* name;
        const VARIANT* value;
        WORD quality;
        int site;
        double expected;
        int good;
        const char* log; // "" for none
    } cases[] = {
        {"i2", &i2, OPC_QUALITY_GOOD, VELMAR, -7.0, 1, ""},
        {"i4", &i4, OPC_QUALITY_GOOD, VELMAR, 123456.0, 1, ""},
        {"r4", &r4, OPC_QUALITY_GOOD, VELMAR, 2.5, 1, ""},
        {"r8", &r8, OPC_QUALITY_GOOD, VELMAR, 1.25, 1, ""},
        {"bool true", &yes, OPC_QUALITY_GOOD, VELMAR, 1.0, 1, ""},
        {"bool false", &no, OPC_QUALITY_GOOD, VELMAR, 0.0, 1, ""},
        {"date", &date, OPC_QUALITY_GOOD, VELMAR, 45000.5, 1, ""},
        {"currency", &cy, OPC_QUALITY_GOOD, VELMAR, 1234.5678, 1, ""},
        {"unsigned byte", &ui1, OPC_QUALITY_GOOD, VELMAR, 200.0, 1, ""},
        {"text", &text, OPC_QUALITY_GOOD, VELMAR, 0.0, 0,
         "Item: 0, is String, expected numerical. Value set to 0, and Quality BAD"},
        {"error", &err, OPC_QUALITY_GOOD, VELMAR, 0.0, 0, "Item: 0, VT_ERROR, value set to 0, and Quality BAD"},
        {"empty", &empty, OPC_QUALITY_GOOD, VELMAR, 0.0, 0, "Item: TAG, unknown datatype, failed to convert"},
        {"not finite", &nan, OPC_QUALITY_GOOD, VELMAR, 0.0, 0, "Item: TAG, is not a finite number"},
        {"bad quality", &r8, OPC_QUALITY_COMM_FAILURE, VELMAR, 1.25, 0,
         ": TAG: OPC BAD quality, Communication failure, value= 1.25"},
        {"uncertain", &r8, 0x54, FJELLHAV, 1.25, 0, ": TAG: OPC UNCERTAIN quality, code= 84, value= 1.25"},
        {"bad quality at Vinterberg", &r8, OPC_QUALITY_COMM_FAILURE, VINTERBERG, 0.0, 0,
         ": TAG: OPC BAD quality, Communication failure, value= 0"},
        {"good at Vinterberg", &r8, OPC_QUALITY_GOOD, VINTERBERG, 1.25, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each row, so the log starts empty and the rows for usable values can
        // demand that it stays so.
        OpcClient client(c.site);
        ASSERT_TRUE(client.Connect());
        const int index = client.AddRead("TAG");
        ASSERT_EQ(index, 0);
        client.sim.SetVariant("TAG", *c.value);
        // The quality is set after the variant, so that the row's quality is the one the read
        // meets.
        client.sim.SetQuality("TAG", c.quality);
        client.Step(3);
        // Neither -99 nor -1 is an expected result, so a value or flag that GrpRead left unset
        // would show.
        double v = -99;
        int q = -1;
        ASSERT_TRUE(client.proc->GrpRead(index, &v, &q));
        EXPECT_DOUBLE_EQ(v, c.expected);
        EXPECT_EQ(q, c.good);
        if (*c.log)
            EXPECT_TRUE(Has(client.Log(), c.log)) << client.Log();
        else
            EXPECT_EQ(client.Log(), "");
        client.proc->ReleaseRead();
    }
    // The text row used this string throughout the loop, so it can only be given back here.
    VariantClear(&text);
}

// A text spoils only the step that reads it. The next number is good again at once, and the step
// that reads it logs nothing about a text.
TEST(OpcMainGroup, ATextInANumberItemIsBadUntilTheNextNumber)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    const int index = client.AddRead("FIC101.PV", VT_R8, 4.0);
    VARIANT text = Bstr(u"#####");
    client.sim.SetVariant("FIC101.PV", text);
    VariantClear(&text);
    client.Step(1);
    double v = -1;
    int q = -1;
    ASSERT_TRUE(client.proc->GrpRead(index, &v, &q));
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(q, 0);
    client.proc->ReleaseRead();

    client.sim.SetValue("FIC101.PV", 4.5);
    client.Step(2);
    ASSERT_TRUE(client.proc->GrpRead(index, &v, &q));
    EXPECT_EQ(v, 4.5);
    EXPECT_EQ(q, 1);
    EXPECT_TRUE(Has(client.Log(), "1 Item: 0, is String, expected numerical."));
    EXPECT_FALSE(Has(client.Log(), "2 Item:"));
}

// Three failures are taken in turn: no read yet or a wrong index, a call that fails as a whole,
// and a single item that fails within a call that works. None of them may hand out a value.
TEST(OpcMainGroup, AFailedReadGivesNoValueAndSaysWhy)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    const int a = client.AddRead("A", VT_R8, 1.0);
    const int b = client.AddRead("B", VT_R8, 2.0);
    double v = 7.0;
    int q = 1;

    // No read yet, and an index that is no read item.
    EXPECT_FALSE(client.proc->GrpRead(a, &v, &q));
    // With two items added the valid indexes are 0 and 1, so 5 and -1 lie beyond either end.
    EXPECT_FALSE(client.proc->GrpRead(5, &v, &q));
    EXPECT_FALSE(client.proc->GrpRead(-1, &v, &q));
    // A refused GrpRead leaves the value as it was but sets the flag to 0, so a caller who looks
    // only at the flag still does not take the old number as good.
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(q, 0);
    EXPECT_TRUE(Has(client.Log(), "Item: A, no group read result to take"));
    EXPECT_TRUE(Has(client.Log(), "GrpRead(5): no such read item"));

    // The call fails: every item says so.
    client.sim.FailCall(OpcSim::Call::SyncRead, E_FAIL);
    client.Step(4);
    // The result of the call is kept after the step, so it can be told apart from the fault of a
    // single item.
    EXPECT_EQ(client.proc->LastReadResult, E_FAIL);
    EXPECT_FALSE(client.proc->GrpRead(a, &v, &q));
    EXPECT_FALSE(client.proc->GrpRead(b, &v, &q));
    const std::string failed = "4 Read operation failed, no tags avilable, GrpRead(0x80004005)\n";
    const std::string log = client.Log();
    // The first and the last place found differ only if the line occurs at least twice, here once
    // for A and once for B.
    EXPECT_NE(log.find(failed), log.rfind(failed)) << log;
    client.proc->ReleaseRead();

    // One item fails: the other reads.
    client.sim.FailCall(OpcSim::Call::SyncRead, S_OK);
    client.sim.SetReadError("B", MakeHresult(0xC0040018));
    client.Step(5);
    // S_FALSE means that the call went through but not every item did, so the items have to be
    // looked at one by one.
    EXPECT_EQ(client.proc->LastReadResult, S_FALSE);
    EXPECT_TRUE(client.proc->GrpRead(a, &v, &q));
    EXPECT_EQ(v, 1.0);
    EXPECT_FALSE(client.proc->GrpRead(b, &v, &q));
    EXPECT_TRUE(Has(client.Log(), ": B : OPC Read failed, BAD quality, Communication failure\n")) << client.Log();
    client.proc->ReleaseRead();
    // Released: nothing left to take.
    EXPECT_FALSE(client.proc->GrpRead(a, &v, &q));
}

TEST(OpcMainGroup, EachKindOfFaultOfAnItemIsNamedWithinTheHour)
{
    // Five short runs of BAD quality use the item's lines of the hour; a
    // failed read, a text and a number that is not finite later in the
    // hour are each named all the same.
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    const int index = client.AddRead("FIC101.PV", VT_R8, 4.0);
    VARIANT nan;
    VariantInit(&nan);
    nan.vt = VT_R8;
    nan.dblVal = std::nan("");
    // The rows use odd steps; the even step after each is a good one, so the next fault counts as
    // a new run.
    const struct {
        int step;
        std::function<void(OpcSim::Simulation&)> fault;
        const char* logged; // null: the step logs nothing
    } steps[] = {
        {1, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, "OPC BAD quality"},
        {3, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, "OPC BAD quality"},
        {5, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, "OPC BAD quality"},
        {7, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, "OPC BAD quality"},
        {9, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, "OPC BAD quality"},
        {11, [](OpcSim::Simulation& sim) { sim.SetQuality("FIC101.PV", OPC_QUALITY_BAD); }, nullptr},
        {13, [](OpcSim::Simulation& sim) { sim.SetReadError("FIC101.PV", E_FAIL); }, "OPC Read failed"},
        {15, [](OpcSim::Simulation& sim) { sim.SetText("FIC101.PV", "n/a"); }, "is String, expected numerical"},
        {17, [&nan](OpcSim::Simulation& sim) { sim.SetVariant("FIC101.PV", nan); }, "is not a finite number"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.fault(client.sim);
        // The length of the log before the step is kept, so the check sees only what this row
        // added.
        const size_t logged = client.Log().size();
        client.Step(s.step);
        double v = 0.0;
        int q = 0;
        // The return value is not checked, as it differs from row to row; the row is judged by its
        // log lines.
        client.proc->GrpRead(index, &v, &q);
        client.proc->ReleaseRead();
        const std::string log = client.Log().substr(logged);
        // The row at step 11 is the sixth run of BAD quality. The five before it have used up the
        // lines for that fault, so it must be silent, while the other kinds of fault after it
        // still get theirs.
        if (s.logged)
            EXPECT_TRUE(Has(log, s.logged)) << log;
        else
            EXPECT_EQ(log, "");
        // A good step between the runs.
        client.sim.SetReadError("FIC101.PV", 0);
        client.sim.SetValue("FIC101.PV", 4.0);
        client.Step(s.step + 1);
        client.proc->GrpRead(index, &v, &q);
        client.proc->ReleaseRead();
    }
}

// Type and quality are judged apart. A number read as a text fails and empties the string, while a
// text of bad quality is still delivered, with the flag at 0.
TEST(OpcMainGroup, GroupReadTextTakesTextsOnly)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    client.sim.AddTextItem("UNIT.MODE", "AUTO");
    int text = -1;
    ASSERT_TRUE(client.proc->AddItem("UNIT.MODE", 0, &text, 0));
    const int number = client.AddRead("UNIT.PV", VT_R4, 3.0);
    client.Step(1);
    std::string s = "old";
    int q = -1;
    EXPECT_TRUE(client.proc->GrpReadText(text, &s, &q));
    EXPECT_EQ(s, "AUTO");
    EXPECT_EQ(q, 1);
    EXPECT_FALSE(client.proc->GrpReadText(number, &s, &q));
    EXPECT_EQ(s, "");
    // The flag does not show the failure: it is still 1 after a read that returned false, so
    // callers have to look at the return value.
    EXPECT_EQ(q, 1);
    EXPECT_TRUE(Has(client.Log(), "1 Item: UNIT.PV, expected string, failed read!\n"));
    client.proc->ReleaseRead();

    client.sim.SetQuality("UNIT.MODE", OPC_QUALITY_OUT_OF_SERVICE);
    client.Step(2);
    EXPECT_TRUE(client.proc->GrpReadText(text, &s, &q));
    EXPECT_EQ(s, "AUTO");
    EXPECT_EQ(q, 0);
    EXPECT_TRUE(Has(client.Log(), "2: UNIT.MODE: OPC BAD quality, Out of service\n")) << client.Log();
}

TEST(OpcMainGroup, EveryBlockTheServerHandsOutIsGivenBack)
{
    // The counts are taken before there is a client, so that the end of the test can demand the
    // very same numbers.
    const int allocations = ComStandIn::LiveAllocations();
    const int strings = ComStandIn::LiveStrings();
    {
        // The client lives in an inner block, so its own clean-up has run before the final counts
        // are compared.
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        client.sim.AddTextItem("T", "text");
        int t = -1;
        ASSERT_TRUE(client.proc->AddItem("T", 0, &t, 0));
        const int r = client.AddRead("R", VT_R8, 2.0);
        client.AddWrite("W", VT_R4);
        client.AddWrite("WB", VT_BSTR);
        OPCHANDLE change = 0;
        client.sim.AddItem("C", VT_R8);
        ASSERT_TRUE(client.proc->AddChangeItem("C", &change));
        // The errors set at the end of the first pass stay in force, so step 1 takes the working
        // paths and steps 2 and 3 the failing ones, with the same calls.
        for (int step = 1; step <= 3; ++step) {
            client.Step(step);
            double v;
            int q;
            std::string s;
            // Results are ignored on purpose in this loop: some calls must fail, and only the
            // blocks they leave behind count.
            client.proc->GrpRead(r, &v, &q);
            client.proc->GrpReadText(t, &s, &q);
            // Gives back the result of the group read once both takers are done with it; it has to
            // come after them and before the next step.
            client.proc->ReleaseRead();
            client.proc->ServWrite(0, step);
            client.proc->GroupWrite();
            client.proc->ClearChanges();
            client.proc->ChangeWrite(change, step);
            client.proc->WriteChanges();
            client.proc->ReadChangeItem(change, &v, &q, 1);
            int ok = 0;
            client.proc->ReadTimestamp("C", &ok);
            client.proc->ReadTimestamp("NOT.THERE", &ok);
            // Failing paths give back what they got too.
            client.sim.SetWriteError("W", OPC_E_BADTYPE);
            client.sim.SetReadError("C", E_FAIL);
            client.sim.SetPropertyError("C", E_FAIL);
        }
        // Makes sure that the loop really wrote something, as balanced counts would prove nothing
        // if the calls had done no work.
        EXPECT_GT(client.sim.Writes().size(), 3u);
        // Only the client's own handles stay out while it is connected.
        EXPECT_EQ(ComStandIn::LiveAllocations(), allocations);
    }
    EXPECT_EQ(ComStandIn::LiveAllocations(), allocations);
    EXPECT_EQ(ComStandIn::LiveStrings(), strings);
    // Equal counts are not enough: this also rules out that a block was given to an allocator that
    // had not handed it out.
    EXPECT_EQ(ComStandIn::ForeignFrees(), 0);
}

// The same text goes to wide and back, once through the task allocator and once without it, and
// must return unchanged.
TEST(OpcTexts, NarrowAndWideTextsAreLatin1WithOrWithoutTheTaskAllocator)
{
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    const int before = ComStandIn::LiveAllocations();
    // The literal is split before the C because a hex escape takes every hex digit that follows;
    // joined up, \xB0C would be read as one number.
    const char* text = "Tank \xC5-3 \xB0" "C";
    for (IMalloc* allocator : {malloc, static_cast<IMalloc*>(nullptr)}) {
        LPWSTR wide = NarrowToWide(text, allocator);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(std::u16string(wide), u"Tank \u00C5-3 \u00B0C");
        // Only a text made with the task allocator counts as a live allocation; without it the
        // count stays at its starting value.
        EXPECT_EQ(ComStandIn::LiveAllocations(), before + (allocator ? 1 : 0));
        char* back = WideToNarrow(wide, allocator);
        EXPECT_STREQ(back, text);
        // A text must be freed with the same allocator argument it was made with, as the two kinds
        // of memory are not interchangeable.
        FreeComText(back, allocator);
        FreeComText(wide, allocator);
    }
    // The euro sign lies outside Latin-1, so it cannot be kept and becomes a question mark, while
    // the rest of the text survives.
    char* beyond = WideToNarrow(u"\u20AC 5");
    EXPECT_STREQ(beyond, "? 5");
    FreeComText(beyond);
    EXPECT_EQ(NarrowToWide(nullptr), nullptr);
    EXPECT_EQ(ComStandIn::LiveAllocations(), before);
    // CoGetMalloc hands out a counted reference, which the caller has to give back.
    malloc->Release();
}
