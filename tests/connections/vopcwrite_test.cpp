// Writing the main group of an OPC connection: what each item type takes,
// the one group write per step with its error lines, the batches of
// VELMAR_CP, the single writes of BREKKVIK and the start-up block.
#include "opcfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The items of the last write call as (ID, value) pairs.
std::vector<std::pair<std::string, double>> LastCall(const OpcSim::Simulation& sim)
{
    // Stays empty when nothing was written. After a write in batches it would hold the last batch
    // alone.
    std::vector<std::pair<std::string, double>> out;
    if (!sim.Writes().empty())
        for (const auto& item : sim.Writes().back().items)
            out.emplace_back(item.itemId, item.value);
    return out;
}

} // namespace

TEST(OpcWrite, EachItemTypeTakesTheNumberAsItsTypeHoldsIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Integers are cut towards zero, so -12.7 becomes -12, while currency is rounded to its four
    // decimals, 1.23456 to 1.2346. A value outside the type's range is refused, not clipped: 40000
    // does not fit a short, whose largest value is 32767, and the 5 stored before it is sent.
    const struct {
        VARTYPE vt;
        double value;
        bool taken;
        double sent;       // as the server received it
        const char* log;   // on refusal
    } cases[] = {
        {VT_I2, 12.7, true, 12.0, ""},
        {VT_I2, -12.7, true, -12.0, ""},
        {VT_I2, 40000.0, false, 5.0, "ERROR: 40000 not written to item TAG: out of range for Short int"},
        {VT_I4, 1000000.9, true, 1000000.0, ""},
        {VT_I4, -3e9, false, 5.0, "out of range for Int"},
        {VT_R4, 0.1, true, double(0.1f), ""},
        {VT_R4, 1e39, false, 5.0, "out of range for Float"},
        {VT_R8, 0.1, true, 0.1, ""},
        {VT_R8, nan, false, 5.0, "not a finite number for Double"},
        {VT_BOOL, 0.0, true, 0.0, ""},
        {VT_BOOL, 0.5, true, -1.0, ""},
        // Other number types through the type change, never the double's bits.
        {VT_DATE, 45000.25, true, 45000.25, ""},
        {VT_CY, 1.23456, true, 1.2346, ""},
        {VT_UI1, 200.4, true, 200.0, ""},
        {VT_UI1, 300.0, false, 5.0, "out of range for vt= 17"},
        {VT_UI4, -1.0, false, 5.0, "out of range for vt= 19"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.vt) + " " + std::to_string(c.value));
        // A new client for each row gives the item index 0 and an empty log.
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        ASSERT_EQ(client.AddWrite("TAG", c.vt), 0);
        // A known value goes in first, so that a refused one can be seen to leave the entry as it
        // was.
        ASSERT_TRUE(client.proc->ServWrite(0, 5.0));
        // At this site ServWrite stores the value and returns whether the type took it. Sending is
        // left to GroupWrite, which is why two ServWrite calls give one write below.
        EXPECT_EQ(client.proc->ServWrite(0, c.value), c.taken);
        client.proc->GroupWrite();
        ASSERT_EQ(client.sim.Writes().size(), 1u);
        const auto& item = client.sim.Writes()[0].items.at(0);
        EXPECT_EQ(item.vt, c.vt) << "the entry keeps the item's type";
        EXPECT_NEAR(item.value, c.sent, 1e-9);
        EXPECT_EQ(item.result, S_OK);
        if (!c.taken)
            EXPECT_TRUE(Has(client.Log(), c.log)) << client.Log();
        else
            EXPECT_EQ(client.Log(), "");
    }
}

TEST(OpcWrite, ATextItemIsNeverGivenANumber)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    client.sim.AddTextItem("UNIT.TEXT", "keep");
    int index = -1;
    ASSERT_TRUE(client.proc->AddItem("UNIT.TEXT", 1, &index, 0));
    EXPECT_FALSE(client.proc->ServWrite(index, 3.0));
    EXPECT_FALSE(client.proc->ServWriteBool(index, 1));
    EXPECT_EQ(client.proc->WriteValues[0].vt, VT_BSTR);
    // In a VARIANT the string pointer shares its storage with the numbers. A 3.0 stored there
    // would later be taken for an address when the string is read or freed, so the pointer has to
    // stay null.
    EXPECT_EQ(client.proc->WriteValues[0].bstrVal, nullptr);
    EXPECT_TRUE(Has(client.Log(), "ERROR: 3 not written to item UNIT.TEXT: no number can be written to an item of "
                                  "type String\n"));
    EXPECT_TRUE(Has(client.Log(), "UNKNOWN type for boolean, vt= 8\n"));
}

TEST(OpcWrite, FlagsByItemType)
{
    const struct {
        // A VT_BOOL holds true as -1, the number types take a plain 1.
        VARTYPE vt;
        double on;
    } cases[] = {{VT_BOOL, -1.0}, {VT_R4, 1.0}, {VT_R8, 1.0}, {VT_I2, 1.0}, {VT_I4, 1.0}, {VT_UI1, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vt);
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        ASSERT_EQ(client.AddWrite("FLAG", c.vt), 0);
        EXPECT_TRUE(client.proc->ServWriteBool(0, 1));
        client.proc->GroupWrite();
        // Switching off is checked on the same entry after switching on, so the 0 has to replace a
        // stored value and is not just what a new entry holds.
        EXPECT_TRUE(client.proc->ServWriteBool(0, 0));
        client.proc->GroupWrite();
        ASSERT_EQ(client.sim.Writes().size(), 2u);
        EXPECT_EQ(client.sim.Writes()[0].items[0].value, c.on);
        EXPECT_EQ(client.sim.Writes()[1].items[0].value, 0.0);
        EXPECT_EQ(client.sim.Writes()[1].items[0].vt, c.vt);
    }
}

TEST(OpcWrite, OneCallPerStepAndAnItemNobodyWritesGoesAgainWithItsLastValue)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    client.AddWrite("A.SP", VT_R8);
    client.AddWrite("B.SP", VT_R4);
    ASSERT_TRUE(client.proc->ServWrite(0, 1.5));
    ASSERT_TRUE(client.proc->ServWrite(1, 2.5));
    client.proc->GroupWrite();
    ASSERT_TRUE(client.proc->ServWrite(0, 3.5));
    // B got no new value since the last call, yet its 2.5 goes out again next to A's 3.5.
    client.proc->GroupWrite();
    ASSERT_EQ(client.sim.Writes().size(), 2u);
    EXPECT_EQ(client.sim.CallCount(OpcSim::Call::SyncWrite), 2);
    const std::vector<std::pair<std::string, double>> second = {{"A.SP", 3.5}, {"B.SP", 2.5}};
    EXPECT_EQ(LastCall(client.sim), second);
    EXPECT_EQ(client.sim.Value("B.SP"), 2.5);
    EXPECT_EQ(client.Log(), "");
}

TEST(OpcWrite, AnItemNobodyWroteIsNeverSentAndThisStepOnlyLeavesOutEarlierValues)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    client.AddWrite("A.SP");
    client.AddWrite("B.SP");
    client.AddWrite("C.SP");
    // B and C were added but never written: the 0 they hold is no value.
    ASSERT_TRUE(client.proc->ServWrite(0, 1.5));
    client.proc->GroupWrite();
    EXPECT_EQ(LastCall(client.sim), (std::vector<std::pair<std::string, double>>{{"A.SP", 1.5}}));
    // Only this step's values: A's earlier one stays out; then nothing at all.
    ASSERT_TRUE(client.proc->ServWriteBool(2, 1));
    // With true, just the values stored since the last GroupWrite go out. A's 1.5 was sent by the
    // call before and B has never had a value, which leaves C.
    client.proc->GroupWrite(true);
    EXPECT_EQ(LastCall(client.sim), (std::vector<std::pair<std::string, double>>{{"C.SP", 1.0}}));
    // Nothing new was stored, so no call is made at all, not even an empty one. The count stays at
    // 2.
    client.proc->GroupWrite(true);
    EXPECT_EQ(client.sim.Writes().size(), 2u);
    // A value refused by its type does not count as written.
    client.AddWrite("D.FLAG", VT_BSTR);
    EXPECT_FALSE(client.proc->ServWriteBool(3, 1));
    client.proc->GroupWrite(true);
    EXPECT_EQ(client.sim.Writes().size(), 2u);
    // Values stored while writes are blocked do not count as this step's
    // once the block is over.
    client.proc->StartupBlock = 1;
    ASSERT_TRUE(client.proc->ServWrite(1, 9.0));
    // Sends nothing because of the block, but still ends the step for B's 9.0. The same call after
    // the block therefore finds nothing new.
    client.proc->GroupWrite(true);
    client.proc->StartupBlock = 0;
    client.proc->GroupWrite(true);
    EXPECT_EQ(client.sim.Writes().size(), 2u);
    // A plain GroupWrite sends each item that ever took a value. B's 9.0 from the blocked time is
    // included, D is not because its only value was refused.
    client.proc->GroupWrite();
    EXPECT_EQ(LastCall(client.sim),
              (std::vector<std::pair<std::string, double>>{{"A.SP", 1.5}, {"B.SP", 9.0}, {"C.SP", 1.0}}));
}

TEST(OpcWrite, NothingIsWrittenWhileBlockedAtStartUpOrWithoutWriteItems)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    // No item has been added yet, so this call covers the case of an empty group. The one further
    // down covers the block.
    client.proc->GroupWrite();
    client.AddWrite("A.SP");
    client.proc->StartupBlock = 1;
    // A blocked write still reports success: the value was taken by the entry and is just not
    // sent.
    EXPECT_TRUE(client.proc->ServWrite(0, 1.0));
    client.proc->GroupWrite();
    EXPECT_EQ(client.sim.CallCount(OpcSim::Call::SyncWrite), 0);
}

TEST(OpcWrite, ItemErrorsOfTheGroupWriteAreLoggedWithTheirTexts)
{
    const HRESULT other = MakeHresult(0xC0040099);
    const struct {
        const char* name;
        HRESULT item;       // error of item B (A and C are written)
        const char* line;   // "" for no log at all
    } cases[] = {
        {"failed", E_FAIL, "\tWrite error for item; B: Unspecified error (E_FAIL)\n"},
        {"clamped", OPC_S_CLAMP, "\tWrite error for item; B: Clamped value\n"},
        {"range", OPC_E_RANGE, "\tWrite error for item; B: Value out of range, val = 7.25\n"},
        {"type", OPC_E_BADTYPE, "\tWrite error for item; B: Bad data type\n"},
        {"rights", OPC_E_BADRIGHTS, "\tWrite error for item; B: Bad accessrights\n"},
        {"handle", OPC_E_INVALIDHANDLE, "\tWrite error for item; B: Invalid handle\n"},
        {"unknown item", OPC_E_UNKNOWNITEMID, "\tWrite error for item; B: Item not in server\n"},
        {"invalid mode", OPC_HCI_E_INVALIDMODE, "\tWrite error for item; B: Tag in invalid mode\n"},
        {"other", other, "\tWrite error for item; B: Unknown errorcode 0xC0040099\n"},
        {"passed over", OPC_HCI_S_NOTWRITTEN, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        client.AddWrite("A");
        client.AddWrite("B");
        client.AddWrite("C");
        // The value comes back in the line for OPC_E_RANGE, which is the one among these that
        // prints it.
        client.proc->ServWrite(1, 7.25);
        client.sim.SetWriteError("B", c.item);
        client.proc->GroupWrite();
        const std::string log = client.Log();
        // An item the server passed over is no error: not even the heading line may appear, so the
        // whole log must be empty.
        if (!*c.line) {
            EXPECT_EQ(log, "");
            continue;
        }
        // The heading names S_FALSE because the call itself succeeded and the errors belong to
        // single items.
        EXPECT_TRUE(Has(log, ": Write error, one or more tags not written: Unspecified error, (S_FALSE)\n" +
                                 std::string(c.line)))
            << log;
        EXPECT_EQ(Count(log, "\tWrite error for item"), 1) << "items A and C were written";
        // The server allocates the array of item errors and the client has to free it. The pointer
        // must be null afterwards, so that no later write works on freed memory.
        EXPECT_EQ(client.proc->WriteErrors, nullptr);
    }
}

TEST(OpcWrite, AFailedGroupWriteCallIsLoggedWithTheCallsText)
{
    // Here the code is the result of the whole call, and its texts differ from those for one item:
    // E_FAIL reads "Function failed" here but "Unspecified error (E_FAIL)" as an item error.
    const struct {
        HRESULT hr;
        const char* text;
    } cases[] = {
        {E_INVALIDARG, "Invalid arg"},
        {E_FAIL, "Function failed"},
        {E_OUTOFMEMORY, "Not enough memory!"},
        {RPC_E_DISCONNECTED, "Server disconnected!"},
        {MakeHresult(0x80040005), "Unknown errorcode0x80040005"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OpcClient client(VELMAR);
        ASSERT_TRUE(client.Connect());
        client.AddWrite("A");
        client.proc->ServWrite(0, 1.0);
        client.sim.FailCall(OpcSim::Call::SyncWrite, c.hr);
        client.proc->GroupWrite();
        EXPECT_TRUE(Has(client.Log(), std::string(": Write error, one or more tags not written: ") + c.text + "\n"))
            << client.Log();
        // A call that failed as a whole gives no results for single items, so no item may be
        // blamed.
        EXPECT_FALSE(Has(client.Log(), "\tWrite error for item"));
        EXPECT_EQ(client.sim.Writes().at(0).result, c.hr);
    }
}

TEST(OpcWrite, PassedOverItemsAreNotListedAmongTheFailedOnes)
{
    OpcClient client(VELMAR);
    ASSERT_TRUE(client.Connect());
    for (const char* name : {"A", "B", "C", "D"})
        client.proc->ServWrite(client.AddWrite(name), 1.0);
    // The passed-over items lie on both sides of the refused B. The heading is due because of B,
    // but A and C must not be listed under it.
    client.sim.SetWriteError("A", OPC_HCI_S_NOTWRITTEN);
    client.sim.SetWriteError("B", OPC_E_BADRIGHTS);
    client.sim.SetWriteError("C", OPC_HCI_S_NOTWRITTEN);
    client.proc->GroupWrite();
    const std::string log = client.Log();
    EXPECT_EQ(Count(log, "one or more tags not written"), 1);
    EXPECT_TRUE(Has(log, "\tWrite error for item; B: Bad accessrights\n"));
    EXPECT_EQ(Count(log, "\tWrite error for item"), 1) << log;
}

TEST(OpcWrite, VelmarCpWritesInBatchesOfTenWithAPauseAfterEach)
{
    const struct {
        int items;
        // 25 items leave a last batch of 5, while 20 divide evenly and must not be followed by an
        // empty third call.
        std::vector<size_t> calls;
    } cases[] = {{25, {10, 10, 5}}, {20, {10, 10}}, {3, {3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        OpcClient client(VELMAR_CP);
        std::vector<DWORD> sleeps;
        // Replaces the real pause, so the test records the times without waiting. It is set before
        // Connect, so a pause made while connecting would be counted too.
        ComStandIn::SetSleep([&](DWORD ms) { sleeps.push_back(ms); });
        ASSERT_TRUE(client.Connect());
        for (int i = 0; i < c.items; ++i)
            client.proc->ServWrite(client.AddWrite("W" + std::to_string(i)), i);
        client.proc->GroupWrite();
        std::vector<size_t> calls;
        for (const auto& call : client.sim.Writes())
            calls.push_back(call.items.size());
        EXPECT_EQ(calls, c.calls);
        // The last batch is followed by a pause as well: 25 items in three calls give three
        // pauses, 6000 ms in all.
        EXPECT_EQ(sleeps, std::vector<DWORD>(c.calls.size(), 2000));
        // Checks that the rest is sent up to the end, for 25 items W24.
        EXPECT_EQ(client.sim.Writes().back().items.back().itemId, "W" + std::to_string(c.items - 1));
    }
}

TEST(OpcWrite, BatchErrorsListEveryFailedItemOfTheBatch)
{
    OpcClient client(VELMAR_CP);
    ComStandIn::SetSleep([](DWORD) {});
    ASSERT_TRUE(client.Connect());
    for (int i = 0; i < 12; ++i)
        client.proc->ServWrite(client.AddWrite("W" + std::to_string(i)), i);
    // In a batch the passed-over code is listed like an error, with an unknown code, where the
    // single group write of the tests above leaves it out. W2 is likewise listed by its number and
    // not as a tag in invalid mode.
    client.sim.SetWriteError("W1", OPC_HCI_S_NOTWRITTEN);
    client.sim.SetWriteError("W2", OPC_HCI_E_INVALIDMODE);
    // W11 falls into the second batch, which holds W10 and W11. Both batches thus have an error,
    // and the heading is expected once for each.
    client.sim.SetWriteError("W11", OPC_E_BADTYPE);
    client.proc->GroupWrite();
    const std::string log = client.Log();
    EXPECT_EQ(Count(log, ": Write error, one or more tags not written: Unspecified error, (S_FALSE)\n"), 2);
    EXPECT_TRUE(Has(log, "\tWrite error for item: W1: Unknown errorcode 0xE241202D\n"));
    EXPECT_TRUE(Has(log, "\tWrite error for item: W2: Unknown errorcode 0xE2412034\n"));
    EXPECT_TRUE(Has(log, "\tWrite error for item: W11: Bad data type\n"));
    EXPECT_EQ(Count(log, "\tWrite error for item"), 3);
}

TEST(OpcWrite, BrekkvikWritesEachItemAtOnceAndReportsTheItemsOwnError)
{
    OpcClient client(BREKKVIK);
    ASSERT_TRUE(client.Connect());
    client.AddWrite("A.SP", VT_R4);
    client.AddWrite("B.FLAG", VT_BOOL);
    EXPECT_TRUE(client.proc->ServWrite(0, 4.0));
    EXPECT_TRUE(client.proc->ServWriteBool(1, 1));
    // Two calls have been made before any GroupWrite, one for each value, and the last holds the
    // flag alone.
    ASSERT_EQ(client.sim.Writes().size(), 2u);
    EXPECT_EQ(LastCall(client.sim), (std::vector<std::pair<std::string, double>>{{"B.FLAG", -1.0}}));
    client.proc->GroupWrite();
    EXPECT_EQ(client.sim.Writes().size(), 2u) << "no group write at this site";

    // Blocked at start-up: accepted, nothing written.
    client.proc->StartupBlock = 1;
    // The block is reported as success here too, so a caller cannot tell from the result that
    // nothing was sent.
    EXPECT_TRUE(client.proc->ServWrite(0, 5.0));
    EXPECT_TRUE(client.proc->ServWriteBool(1, 0));
    EXPECT_EQ(client.sim.Writes().size(), 2u);
    client.proc->StartupBlock = 0;

    // The server refuses the item: a failure, not a success.
    client.sim.SetWriteError("A.SP", OPC_E_BADRIGHTS);
    // The call succeeds and the item is refused. ServWrite has to look at the item's own result to
    // return false here.
    EXPECT_FALSE(client.proc->ServWrite(0, 6.0));
    EXPECT_TRUE(Has(client.Log(), "\tWrite error for item; A.SP: Bad accessrights\n"));
    // The call fails.
    client.sim.FailCall(OpcSim::Call::SyncWrite, E_FAIL);
    EXPECT_FALSE(client.proc->ServWrite(0, 7.0));
    EXPECT_TRUE(Has(client.Log(), "Error from ServWrite(0x80004005)\n"));
}
