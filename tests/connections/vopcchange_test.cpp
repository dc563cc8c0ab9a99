// Change items of an OPC connection (queued writes, one write per step,
// single reads) and item time stamps; the process exit of the connections.
#include "opcfixture.h"

#include <gtest/gtest.h>

// The item is registered under exactly the name given, and its type comes back from the server:
// VT_I2 is listed as Short int and kept in ChangeItemTypes under the returned handle. Change items
// have their own bookkeeping, so adding one must not move the read or write counts.
TEST(OpcChangeItems, AddedUnderTheirNameWithTheirType)
{
    OpcClient client(VINTERBERG_IP21);
    client.sim.AddItem("EVR.OUT", VT_I2);
    ASSERT_TRUE(client.Connect());
    OPCHANDLE handle = 0;
    ASSERT_TRUE(client.proc->AddChangeItem("EVR.OUT", &handle));
    EXPECT_EQ(client.Listing(), "\t EVR.OUT\t Datatype=Short int\n") << "no decoration, even at an IP21 site";
    EXPECT_EQ(client.proc->ChangeItemTypes.at(handle), VT_I2);
    EXPECT_EQ(client.proc->ReadCount + client.proc->WriteCount, 0) << "outside the tables";

    // A failed add ends the program at this site.
    EXPECT_THROW(client.proc->AddChangeItem("NOPE", &handle), ConnectionsExitScope::Exited);
    // The exit hook throws instead of ending the process, which lets the test go on and check both
    // the exit code and the listing.
    EXPECT_EQ(client.exits.codes, std::vector<int>{0});
    EXPECT_TRUE(Has(client.Listing(), "\nERROR adding Item: NOPE\n"));
}

// A value is converted when it is queued, by the type stored for its handle. The queued entry is
// checked first, then what the server received, so a wrong conversion can be told from a wrong
// write.
TEST(OpcChangeItems, AQueuedValueTakesTheItemsType)
{
    // Whole-number types drop the fraction towards zero: -7.9 goes out as -7 and 70000.2 as 70000.
    // A nonzero value for VT_BOOL becomes VARIANT_TRUE, which is -1. An unknown handle falls back
    // to VT_R4, so 0.1 arrives with float precision and is compared with double(0.1f), not 0.1.
    // The last two rows are refused and leave the queue empty.
    const struct {
        VARTYPE vt;      // VT_EMPTY: a handle that was never added
        double value;
        bool queued;
        VARTYPE sent;
        double received; // as the client sent it
    } cases[] = {
        {VT_R8, 0.1, true, VT_R8, 0.1},
        {VT_EMPTY, 0.1, true, VT_R4, double(0.1f)},
        {VT_R4, 2.5, true, VT_R4, 2.5},
        {VT_I2, -7.9, true, VT_I2, -7.0},
        {VT_I4, 70000.2, true, VT_I4, 70000.0},
        {VT_BOOL, 2.0, true, VT_BOOL, -1.0},
        {VT_DATE, 45000.75, true, VT_DATE, 45000.75},
        {VT_UI2, 70000.0, false, VT_EMPTY, 0.0},
        {VT_BSTR, 1.0, false, VT_EMPTY, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vt);
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        // This value stays in place for the VT_EMPTY row, where no item is added, and so stands
        // for a handle without a stored type.
        OPCHANDLE handle = 4242;
        if (c.vt != VT_EMPTY) {
            client.sim.AddItem("C", c.vt);
            ASSERT_TRUE(client.proc->AddChangeItem("C", &handle));
        }
        EXPECT_EQ(client.proc->ChangeWrite(handle, c.value), c.queued);
        // Must hold before ChangeValues[0] is read below, since a refused value adds no entry.
        ASSERT_EQ(client.proc->ChangeCount, c.queued ? 1 : 0);
        if (!c.queued) {
            EXPECT_TRUE(Has(client.Log(), "not written to change item")) << client.Log();
            continue;
        }
        EXPECT_EQ(client.proc->ChangeValues[0].vt, c.sent);
        client.proc->WriteChanges();
        ASSERT_EQ(client.sim.Writes().size(), 1u);
        EXPECT_EQ(client.sim.Writes()[0].items[0].vt, c.sent);
        EXPECT_DOUBLE_EQ(client.sim.Writes()[0].items[0].value, c.received);
    }
}

TEST(OpcChangeItems, TheQueueGoesInOneCallAndIsDroppedWhileBlocked)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    OPCHANDLE a = 0, b = 0;
    client.sim.AddItem("A", VT_R8);
    client.sim.AddItem("B", VT_R8);
    ASSERT_TRUE(client.proc->AddChangeItem("A", &a));
    ASSERT_TRUE(client.proc->AddChangeItem("B", &b));
    // With an empty queue no call is made to the server at all.
    client.proc->WriteChanges();
    EXPECT_EQ(client.sim.CallCount(OpcSim::Call::SyncWrite), 0) << "nothing queued";

    client.proc->ChangeWrite(a, 1.0);
    client.proc->ChangeWrite(b, 2.0);
    // A second value for the same item is queued as its own entry, not merged with the first.
    // Three entries go out in order, so A gets 1 and then 3 and ends at 3.
    client.proc->ChangeWrite(a, 3.0);
    client.proc->WriteChanges();
    ASSERT_EQ(client.sim.Writes().size(), 1u);
    ASSERT_EQ(client.sim.Writes()[0].items.size(), 3u);
    EXPECT_EQ(client.sim.Value("A"), 3.0);
    EXPECT_EQ(client.sim.Value("B"), 2.0);

    // The queue is emptied first, so that 4.0 is the only value that could go out under the block.
    // The write count staying at 1 and A staying at 3 then show that nothing was sent.
    client.proc->ClearChanges();
    EXPECT_EQ(client.proc->ChangeCount, 0);
    client.proc->StartupBlock = 1;
    client.proc->ChangeWrite(a, 4.0);
    client.proc->WriteChanges();
    EXPECT_EQ(client.sim.Writes().size(), 1u);
    EXPECT_EQ(client.sim.Value("A"), 3.0);
}

// Failures come at two levels. When single items fail, the call itself returns S_FALSE and the log
// gets one line for the call and one for each failed entry in queue order; B succeeds and adds
// none. When the whole call fails, its own code is logged.
TEST(OpcChangeItems, WriteErrorsAreLoggedPerQueuedValue)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    OPCHANDLE a = 0, b = 0, c = 0;
    for (auto [name, handle] : {std::pair{"A", &a}, std::pair{"B", &b}, std::pair{"C", &c}}) {
        client.sim.AddItem(name, VT_R8);
        ASSERT_TRUE(client.proc->AddChangeItem(name, handle));
    }
    client.sim.SetWriteError("A", OPC_HCI_E_INVALIDMODE);
    client.sim.SetWriteError("C", OPC_HCI_S_NOTWRITTEN);
    for (OPCHANDLE h : {a, b, c})
        client.proc->ChangeWrite(h, 1.0);
    client.proc->WriteChanges();
    const std::string log = client.Log();
    EXPECT_TRUE(Has(log, ": Write error, one or more tags not written: Unspecified error, (S_FALSE)\n"
                         "\tWrite error for changeItem: Unknown errorcode 0xE2412034\n"
                         "\tWrite error for changeItem: Unknown errorcode 0xE241202D\n"))
        << log;

    // Only b is queued for the second part, an item without a write error of its own, so the
    // failure comes from the call alone.
    client.proc->ClearChanges();
    client.sim.FailCall(OpcSim::Call::SyncWrite, MakeHresult(0x80040005));
    client.proc->ChangeWrite(b, 1.0);
    client.proc->WriteChanges();
    EXPECT_TRUE(Has(client.Log(), "one or more tags not written: Unknown errorcode0x80040005\n"));
}

TEST(OpcChangeItems, ASingleReadFromTheDeviceOrTheCache)
{
    OpcClient client(VELMAR);
    client.sim.AddItem("C", VT_I4, 42);
    ASSERT_TRUE(client.Connect());
    OPCHANDLE handle = 0;
    ASSERT_TRUE(client.proc->AddChangeItem("C", &handle));
    double v = 0;
    int q = 0;
    ASSERT_TRUE(client.proc->ReadChangeItem(handle, &v, &q, 1));
    EXPECT_EQ(v, 42.0);
    EXPECT_EQ(q, 1);
    EXPECT_EQ(client.sim.DeviceReads(), 1);
    // A last argument of 0 reads the cache: the count of device reads stays at 1 while the count
    // of SyncRead calls goes to 2.
    ASSERT_TRUE(client.proc->ReadChangeItem(handle, &v, &q, 0));
    EXPECT_EQ(client.sim.DeviceReads(), 1);
    EXPECT_EQ(client.sim.CallCount(OpcSim::Call::SyncRead), 2);

    // The cases run in order on one item and each changes what the previous one left, so the date
    // case sets its quality GOOD itself. A zeroed VARIANT has type VT_EMPTY, which is all the
    // empty case needs.
    const struct {
        const char* name;
        std::function<void()> set;
        double value;
        int good;
        const char* log;
    } cases[] = {
        {"bad quality", [&] { client.sim.SetValue("C", 5); client.sim.SetQuality("C", OPC_QUALITY_BAD); }, 5.0, 0, ""},
        {"text", [&] { client.sim.SetText("C", "x"); }, 0.0, 0,
         "7 Item is string, expected numerical. Value set to 0, and Quality BAD\n"},
        {"date",
         [&] {
             VARIANT d{};
             d.vt = VT_DATE;
             d.date = 2.5;
             // The item was added as VT_I4; the conversion follows the type of the value just
             // read, so a date still comes out as its number, 2.5.
             client.sim.SetVariant("C", d);
             client.sim.SetQuality("C", OPC_QUALITY_GOOD);
         },
         2.5, 1, ""},
        {"empty", [&] { VARIANT e{}; client.sim.SetVariant("C", e); }, 0.0, 0,
         "7 Item has unknown datatype, failed to convert\n"},
        {"error", [&] { VARIANT e{}; e.vt = VT_ERROR; client.sim.SetVariant("C", e); }, 0.0, 0,
         "7 Item failed (VT_ERROR), value set to 0, and Quality BAD\n"},
    };
    // The step number leads each log line, hence the 7 in the expected texts.
    client.sys.SetN(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        // The read succeeds even for a value that cannot be used; only the quality output tells
        // the caller so. A false return is kept for a failed item or call, as checked after the
        // loop.
        ASSERT_TRUE(client.proc->ReadChangeItem(handle, &v, &q, 1));
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(q, c.good);
        if (*c.log) {
            EXPECT_TRUE(Has(client.Log(), c.log)) << client.Log();
        }
    }

    // The item's own failure and the call's.
    client.sim.SetReadError("C", E_FAIL);
    // The code logged for a failed item is the call's result, S_FALSE (1), not the item's own
    // E_FAIL.
    EXPECT_FALSE(client.proc->ReadChangeItem(handle, &v, &q, 1));
    EXPECT_TRUE(Has(client.Log(), "7 Error on read -errcode 0x00000001\n"));
    client.sim.FailCall(OpcSim::Call::SyncRead, RPC_E_DISCONNECTED);
    EXPECT_FALSE(client.proc->ReadChangeItem(handle, &v, &q, 1));
    EXPECT_TRUE(Has(client.Log(), "7 Error on read -errcode 0x80010108\n"));
}

TEST(OpcTimestamps, TheItemsTimeStampAsADate)
{
    for (int site : {VELMAR, VINTERBERG_IP21}) {
        SCOPED_TRACE(site);
        OpcClient client(site);
        // The server knows the item by its quoted ID at the IP21 site, while ReadTimestamp is
        // given the plain name and has to build the ID itself. Change items, in contrast, get no
        // such decoration.
        const std::string id = site == VINTERBERG_IP21 ? "\"TI101\"" : "TI101";
        client.sim.AddItem(id, VT_R8, 20.0);
        client.sim.SetTimeStamp(id, 45000.5);
        ASSERT_TRUE(client.Connect());
        int ok = 0;
        EXPECT_DOUBLE_EQ(client.proc->ReadTimestamp("TI101", &ok), 45000.5);
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(client.Log(), "");
    }
}

// Every failure gives the same outputs, -1.0 and ok = 0; only the log text tells the causes apart.
TEST(OpcTimestamps, ErrorsAreNamed)
{
    const struct {
        const char* name;
        std::function<void(OpcSim::Simulation&)> fault;
        const char* text;
    } cases[] = {
        {"failed", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, E_FAIL); }, "Function failed"},
        {"memory", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, E_OUTOFMEMORY); },
         "Not enough memory!"},
        {"argument", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, E_INVALIDARG); },
         "invalid arg"},
        {"unknown item", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, OPC_E_UNKNOWNITEMID); },
         "Unknown id"},
        {"syntax", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, OPC_E_INVALIDITEMID); },
         "Invalid syntax"},
        {"other", [](OpcSim::Simulation& s) { s.FailCall(OpcSim::Call::GetItemProperties, RPC_E_DISCONNECTED); },
         "unknown error"},
        {"not in server", [](OpcSim::Simulation&) {}, "Unknown id"},
        // The property's own failure is a failure too.
        {"property", [](OpcSim::Simulation& s) { s.SetPropertyError("TI101", E_FAIL); }, "Function failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcClient client(VELMAR);
        if (std::string(c.name) != "not in server")
            client.sim.AddItem("TI101", VT_R8);
        ASSERT_TRUE(client.Connect());
        // Set after connecting, so that the fault can only meet the time stamp read.
        c.fault(client.sim);
        // Starts at neither 0 nor 1, so the 0 expected below must have been written by the call.
        int ok = 7;
        EXPECT_EQ(client.proc->ReadTimestamp("TI101", &ok), -1.0);
        EXPECT_EQ(ok, 0);
        EXPECT_TRUE(Has(client.Log(), std::string(" : Error reading timestamp for - TI101 :") + c.text + "\n"))
            << client.Log();
    }
}

TEST(ConnectionsExit, TheHookSeesTheCodeAndTheProcessEndsWithIt)
{
    {
        // While this scope lives, ConnectionsExit throws and records its code. It ends with the
        // block, because the checks after it need the real process exit.
        ConnectionsExitScope scope;
        EXPECT_THROW(ConnectionsExit(-1), ConnectionsExitScope::Exited);
        EXPECT_THROW(ConnectionsExit(1), ConnectionsExitScope::Exited);
        EXPECT_EQ(scope.codes, (std::vector<int>{-1, 1}));
    }
    // In this style the child process runs the test binary afresh up to the checked statement
    // instead of only forking, which keeps threads of the parent from disturbing it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ConnectionsExit(0), ::testing::ExitedWithCode(0), "");
    // A POSIX exit status keeps only the low 8 bits, so -1 is seen as 255.
    EXPECT_EXIT(ConnectionsExit(-1), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ConnectionsExit(1), ::testing::ExitedWithCode(1), "");
}
