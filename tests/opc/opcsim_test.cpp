// The simulated OPC server as a client meets it: every result the client
// branches on is reachable through a switch or a fault, memory handed out
// comes back, writes are logged, data changes arrive only when pumped, and
// example plants load from an item table and follow first-order lags.
#include "opcprobe.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using OpcSim::Call;
using OpcSim::Simulation;

// The plant of the contract table: a real, a short integer, a text and a
// read-only real.
void Plant(Simulation& sim)
{
    // The names are what ties this plant to the rest: Items() asks for the same four IDs, and the
    // rows set their faults on "R8". R8, I2 and TEXT leave the access rights to AddItem's and
    // AddTextItem's defaults; RO is given OPC_READABLE alone, so that a write to it can end in
    // OPC_E_BADRIGHTS.
    sim.AddItem("R8", VT_R8, 1.5);
    sim.AddItem("I2", VT_I2, 3);
    sim.AddTextItem("TEXT", "abc");
    sim.AddItem("RO", VT_R8, 2.0, OPC_READABLE);
}

// Adds the whole plant to the probe's last group in a fixed order. The position is the contract:
// h[0] is R8, h[1] I2, h[2] TEXT and h[3] RO, and WriteOne and the table rows pick items by that
// index.
std::vector<OPCHANDLE> Items(Probe& p)
{
    std::vector<OPCHANDLE> h;
    p.AddItems({"R8", "I2", "TEXT", "RO"}, &h);
    return h;
}

// An empty vector gives E_UNEXPECTED, not S_OK, so a call that reported no item results cannot
// pass for a success; no row of the table expects that code.
HRESULT FirstError(const std::vector<HRESULT>& errors) { return errors.empty() ? E_UNEXPECTED : errors[0]; }

// Adds the items, writes one of them by its index (0 to 3) and gives the most telling result: the
// call's own code when the call failed, otherwise the item's. S_FALSE is no failure, so 1e6
// written to item 1 makes the call return S_FALSE and this function return OPC_E_RANGE.
HRESULT WriteOne(Probe& p, size_t item, double value)
{
    const auto h = Items(p);
    std::vector<HRESULT> errors;
    const HRESULT hr = p.Write({h[item]}, {value}, &errors);
    return FAILED(hr) ? hr : FirstError(errors);
}

// Starts an asynchronous write of 4.0 to R8 with transaction 1. The result says only whether the
// server took the request; nothing is pumped here, so the completion is not awaited.
HRESULT AsyncWrite(Probe& p)
{
    const auto h = Items(p);
    IOPCAsyncIO2* io = p.Group<IOPCAsyncIO2>(IID_IOPCAsyncIO2);
    if (!io)
        return E_NOINTERFACE;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 4.0;
    OPCHANDLE handle = h[0];
    DWORD cancel = 0;
    HRESULT* errors = nullptr;
    const HRESULT hr = io->Write(1, &handle, &v, 1, &cancel, &errors);
    // The pointer starts as null and CoTaskMemFree accepts null, so this line also serves a call
    // that failed without handing out an array. The VT_R8 variant owns no memory and needs no
    // clearing.
    CoTaskMemFree(errors);
    io->Release();
    return hr;
}

// Asks the server, not a group, for one item's time property, so the rows that use it need no
// AddGroup. Three stages can fail and each gives its own code: the interface query, the call, and
// the single property's entry in the error array.
HRESULT Timestamp(Probe& p, const char* id)
{
    IOPCItemProperties* props = nullptr;
    HRESULT hr = p.server->QueryInterface(IID_IOPCItemProperties, reinterpret_cast<void**>(&props));
    if (FAILED(hr))
        return hr;
    const std::u16string wide = ComStandIn::Wide(id);
    DWORD property = OPC_PROP_TIME;
    VARIANT* values = nullptr;
    HRESULT* errors = nullptr;
    hr = props->GetItemProperties(const_cast<LPWSTR>(wide.c_str()), 1, &property, &values, &errors);
    // The two arrays are read only after a success. The variant is cleared before its array is
    // freed, because CoTaskMemFree gives back the array alone and not what a variant in it may
    // own.
    if (SUCCEEDED(hr)) {
        if (errors[0] != S_OK)
            hr = errors[0];
        VariantClear(&values[0]);
    }
    CoTaskMemFree(values);
    CoTaskMemFree(errors);
    props->Release();
    return hr;
}

// Writes the text OPERATOR to the named attribute through the vendor interface. The name is a
// parameter so that the same path serves both "AccessLevel" and the unknown "Colour".
HRESULT SetAccessLevel(Probe& p, const char* attribute)
{
    IHciAttributes* hci = nullptr;
    HRESULT hr = p.server->QueryInterface(IID_IHciAttributes, reinterpret_cast<void**>(&hci));
    if (FAILED(hr))
        return hr;
    const std::u16string name = ComStandIn::Wide(attribute);
    LPCWSTR names[] = {name.c_str()};
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    // The variant owns this string from here on; the VariantClear further down frees it whatever
    // SetAttributes returned.
    value.bstrVal = SysAllocString(u"OPERATOR");
    HRESULT* errors = nullptr;
    hr = hci->SetAttributes(1, names, &value, &errors);
    // The attribute's own code replaces the call's only after a success, since the error array
    // can't be relied on when the call itself failed.
    if (SUCCEEDED(hr) && errors[0] != S_OK)
        hr = errors[0];
    CoTaskMemFree(errors);
    VariantClear(&value);
    hci->Release();
    return hr;
}

// Tests whether an interface can be had without keeping it: the reference gained is given back at
// once, so the object's count ends as it began. A null object gives E_POINTER, which no row
// expects, so a group pointer that is missing by mistake fails the row instead of crashing the
// run.
template <typename I>
HRESULT Ask(IUnknown* object, const IID& iid)
{
    I* itf = nullptr;
    if (!object)
        return E_POINTER;
    const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&itf));
    if (itf)
        itf->Release();
    return hr;
}

// Looks for a connection point in two steps that fail differently: an object without a container
// gives E_NOINTERFACE, a container without the point CONNECT_E_NOCONNECTION. The rows rely on that
// difference. The object must not be null.
HRESULT FindPoint(IUnknown* object, const IID& iid)
{
    IConnectionPointContainer* cpc = nullptr;
    HRESULT hr = object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    if (FAILED(hr))
        return hr;
    IConnectionPoint* cp = nullptr;
    hr = cpc->FindConnectionPoint(iid, &cp);
    if (cp)
        cp->Release();
    cpc->Release();
    return hr;
}

} // namespace

// Each row pairs a setup, run on a fresh simulation, with an action, run on a fresh probe, and
// names the one HRESULT the action must give. A new client branch is covered by adding a row; rows
// share no server state, so their order does not matter.
TEST(OpcSimContract, EveryResultTheClientBranchesOnIsReachable)
{
    RecordingCallback rowSink; // advised in the rows that need a sink; outlives each row's groups
    // A failure code outside the named ones in this table; the rows called "other" check that such
    // a code reaches the client unchanged.
    const HRESULT other = MakeHresult(0x80040005);
    using Setup = std::function<void(Simulation&)>;
    using Action = std::function<HRESULT(Probe&)>;
    auto none = [](Simulation&) {};
    // Takes one interface bit out of the standard set and leaves the rest, so a row's failure can
    // be put down to that interface alone.
    auto without = [](unsigned itf) { return [itf](Simulation& s) { s.SetInterfaces(OpcSim::Standard & ~itf); }; };
    // With a group name the fault hits that group only: the same fault on KORVAN_ID makes AddGroup
    // fail there while KORVAN is still added with S_OK. The values are captured by copy because
    // the returned function runs after this helper has ended.
    auto failing = [](Call call, HRESULT hr, const char* group = "") {
        return [=](Simulation& s) { s.FailCall(call, hr, group); };
    };
    // Runs an action after adding the group KORVAN. The test is FAILED and not a comparison with
    // S_OK, because the default rate of 0 can be answered with OPC_S_UNSUPPORTEDRATE, a success
    // code with which the group is usable.
    auto withGroup = [](Action a) {
        return [a](Probe& p) {
            const HRESULT hr = p.AddGroup("KORVAN");
            return FAILED(hr) ? hr : a(p);
        };
    };
    // Sets the result of a single item, which WriteOne then digs out of the error array. Success
    // codes such as OPC_S_CLAMP travel this way too.
    auto writeError = [&](HRESULT hr) {
        return std::make_pair(Setup([hr](Simulation& s) { s.SetWriteError("R8", hr); }),
                              withGroup([](Probe& p) { return WriteOne(p, 0, 1.0); }));
    };
    // Sets the result of the whole write call and returns it as it is. WriteOne would not do here:
    // it treats S_FALSE as a success and would give the item's code in its place.
    auto writeCall = [&](HRESULT hr) {
        return std::make_pair(Setup(failing(Call::SyncWrite, hr)), withGroup([](Probe& p) {
                                  const auto h = Items(p);
                                  return p.Write({h[0]}, {1.0});
                              }));
    };
    auto timestamp = [&](HRESULT hr) {
        return std::make_pair(Setup(failing(Call::GetItemProperties, hr)),
                              Action([](Probe& p) { return Timestamp(p, "R8"); }));
    };
    // The vendor interface is not in the standard set, so it must be switched on first; without it
    // the row would end in E_NOINTERFACE before the attribute's result could show.
    auto attribute = [&](HRESULT hr) {
        return std::make_pair(Setup([hr](Simulation& s) {
                                  s.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
                                  s.FailAttribute("AccessLevel", hr);
                              }),
                              Action([](Probe& p) { return SetAccessLevel(p, "AccessLevel"); }));
    };
    // A sink is advised before the write because a group without one answers
    // CONNECT_E_NOCONNECTION, which has its own row. The sink is captured by reference and so must
    // live longer than the table's actions.
    auto asyncWrite = [&](HRESULT hr) {
        return std::make_pair(Setup(failing(Call::AsyncWrite, hr)), withGroup([&rowSink](Probe& p) {
                                  p.Advise(&rowSink);
                                  return AsyncWrite(p);
                              }));
    };
    // The first function of the pair runs before the probe exists, the second on the finished
    // probe. The name appears in the trace of a failed check.
    struct Row {
        const char* name;
        std::pair<Setup, Action> what;
        HRESULT expected;
    };
    const Row rows[] = {
        // Server, shutdown notice, groups.
        {"server without connection points", {without(OpcSim::ServerConnectionPoints),
          [](Probe& p) { return Ask<IConnectionPointContainer>(p.server, IID_IConnectionPointContainer); }},
         E_NOINTERFACE},
        {"no shutdown point", {without(OpcSim::ShutdownPoint), [](Probe& p) { return FindPoint(p.server, IID_IOPCShutdown); }},
         CONNECT_E_NOCONNECTION},
        {"shutdown point", {none, [](Probe& p) { return FindPoint(p.server, IID_IOPCShutdown); }}, S_OK},
        {"AddGroup fails for one group", {failing(Call::AddGroup, E_OUTOFMEMORY, "KORVAN_ID"),
          [](Probe& p) { return p.AddGroup("KORVAN_ID"); }},
         E_OUTOFMEMORY},
        {"AddGroup of another group", {failing(Call::AddGroup, E_OUTOFMEMORY, "KORVAN_ID"),
          [](Probe& p) { return p.AddGroup("KORVAN", true, 1000); }},
         S_OK},
        {"group without item management", {without(OpcSim::ItemMgt), [](Probe& p) {
              const HRESULT hr = p.AddGroup("KORVAN");
              // The missing interface counts in either form: AddGroup may fail with E_NOINTERFACE
              // itself, or report success and leave the probe without an item interface. Both end
              // in the expected code.
              return SUCCEEDED(hr) && !p.itemMgt ? E_NOINTERFACE : hr;
          }},
         E_NOINTERFACE},
        {"no sync IO", {without(OpcSim::SyncIO), withGroup([](Probe& p) { return Ask<IOPCSyncIO>(p.itemMgt, IID_IOPCSyncIO); })},
         E_NOINTERFACE},
        {"no async IO", {without(OpcSim::AsyncIO2), withGroup([](Probe& p) { return Ask<IOPCAsyncIO2>(p.itemMgt, IID_IOPCAsyncIO2); })},
         E_NOINTERFACE},
        {"no group state", {without(OpcSim::GroupStateMgt), withGroup([](Probe& p) {
              IUnknown* state = nullptr;
              // The group is looked up by name through the server, so the name must match the one
              // withGroup adds. The interface asked for is the group state, though the pointer is
              // a plain IUnknown: it is only ever released.
              const HRESULT hr = p.server->GetGroupByName(u"KORVAN", IID_IOPCGroupStateMgt, &state);
              if (state)
                  state->Release();
              return hr;
          })},
         E_NOINTERFACE},
        {"no item properties", {without(OpcSim::ItemProperties), [](Probe& p) { return Timestamp(p, "R8"); }},
         E_NOINTERFACE},
        {"group without connection points", {without(OpcSim::GroupConnectionPoints),
          withGroup([](Probe& p) { return Ask<IConnectionPointContainer>(p.itemMgt, IID_IConnectionPointContainer); })},
         E_NOINTERFACE},
        {"no data callback point", {without(OpcSim::DataCallbackPoint),
          withGroup([](Probe& p) { return FindPoint(p.itemMgt, IID_IOPCDataCallback); })},
         CONNECT_E_NOCONNECTION},
        {"status fails", {failing(Call::GetStatus, E_FAIL), [](Probe& p) {
              OPCSERVERSTATUS* st = nullptr;
              return p.server->GetStatus(&st);
          }},
         E_FAIL},
        // Vendor interface.
        {"no vendor interface", {none, [](Probe& p) { return SetAccessLevel(p, "AccessLevel"); }}, E_NOINTERFACE},
        {"vendor interface refused", {[](Simulation& s) {
              // The interface is offered and then its query refused, so E_ACCESSDENIED can come
              // only from the refusal; an interface that isn't offered gives E_NOINTERFACE.
              s.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
              s.FailCall(Call::QueryVendor, E_ACCESSDENIED);
          },
          [](Probe& p) { return SetAccessLevel(p, "AccessLevel"); }},
         E_ACCESSDENIED},
        {"access level set", attribute(S_OK), S_OK},
        {"access denied", attribute(E_ACCESSDENIED), E_ACCESSDENIED},
        {"attribute not implemented", attribute(E_NOTIMPL), E_NOTIMPL},
        {"attribute failed", attribute(E_FAIL), E_FAIL},
        {"attribute other", attribute(other), other},
        {"unknown attribute", {[](Simulation& s) { s.SetInterfaces(OpcSim::Standard | OpcSim::Vendor); },
          [](Probe& p) { return SetAccessLevel(p, "Colour"); }},
         E_NOTIMPL},
        // Items.
        {"item not in server", {none, withGroup([](Probe& p) {
              std::vector<HRESULT> e;
              p.AddItems({"NOPE"}, nullptr, &e);
              return FirstError(e);
          })},
         OPC_E_UNKNOWNITEMID},
        {"add refused", {[](Simulation& s) { s.FailAdd("R8", OPC_E_BADRIGHTS); }, withGroup([](Probe& p) {
              std::vector<HRESULT> e;
              // A refused item must not fail the call as a whole: S_FALSE with the reason in the
              // item's entry is the one accepted answer, and anything else becomes E_UNEXPECTED
              // and fails the row.
              const HRESULT hr = p.AddItems({"R8"}, nullptr, &e);
              return hr == S_FALSE ? FirstError(e) : E_UNEXPECTED;
          })},
         OPC_E_BADRIGHTS},
        {"add call fails", {failing(Call::AddItems, E_FAIL), withGroup([](Probe& p) { return p.AddItems({"R8"}, nullptr); })},
         E_FAIL},
        {"read call fails", {failing(Call::SyncRead, E_FAIL), withGroup([](Probe& p) { return p.Read(OPC_DS_CACHE, Items(p)); })},
         E_FAIL},
        {"read of one item fails", {[](Simulation& s) { s.SetReadError("R8", OPC_E_BADRIGHTS); }, withGroup([](Probe& p) {
              std::vector<HRESULT> e;
              // All four items are read but only R8 has a fault. It is first in Items(), so
              // FirstError finds its code, while the S_FALSE required below shows that the call
              // went through.
              const HRESULT hr = p.Read(OPC_DS_DEVICE, Items(p), nullptr, nullptr, &e);
              return hr == S_FALSE ? FirstError(e) : E_UNEXPECTED;
          })},
         OPC_E_BADRIGHTS},
        {"server disconnected", {none, [](Probe& p) {
              // The connection is cut only after the probe has created its server, so the failure
              // is met by a client that was already connected.
              p.sim.SetDisconnected(true);
              return p.AddGroup("KORVAN");
          }},
         RPC_E_DISCONNECTED},
        // Group write: the call's results and each item's.
        {"write ok", writeCall(S_OK), S_OK},
        {"write invalid argument", writeCall(E_INVALIDARG), E_INVALIDARG},
        {"write S_FALSE", writeCall(S_FALSE), S_FALSE},
        {"write failed", writeCall(E_FAIL), E_FAIL},
        {"write out of memory", writeCall(E_OUTOFMEMORY), E_OUTOFMEMORY},
        {"write disconnected", writeCall(RPC_E_DISCONNECTED), RPC_E_DISCONNECTED},
        {"write other", writeCall(other), other},
        {"item E_FAIL", writeError(E_FAIL), E_FAIL},
        {"item clamped", writeError(OPC_S_CLAMP), OPC_S_CLAMP},
        {"item not in server", writeError(OPC_E_UNKNOWNITEMID), OPC_E_UNKNOWNITEMID},
        {"item passed over", writeError(OPC_HCI_S_NOTWRITTEN), OPC_HCI_S_NOTWRITTEN},
        {"item in invalid mode", writeError(OPC_HCI_E_INVALIDMODE), OPC_HCI_E_INVALIDMODE},
        {"item out of range", {none, withGroup([](Probe& p) { return WriteOne(p, 1, 1e6); })}, OPC_E_RANGE},
        {"item of another type", {none, withGroup([](Probe& p) { return WriteOne(p, 2, 1.0); })}, OPC_E_BADTYPE},
        {"item read only", {none, withGroup([](Probe& p) { return WriteOne(p, 3, 1.0); })}, OPC_E_BADRIGHTS},
        {"unknown handle", {none, withGroup([](Probe& p) {
              std::vector<HRESULT> e;
              // No item has been added in this row, so the handle is unknown to the group. The
              // call's result is passed over on purpose; the item's entry is what is checked.
              p.Write({12345}, {1.0}, &e);
              return FirstError(e);
          })},
         OPC_E_INVALIDHANDLE},
        // Asynchronous write.
        {"async write ok", asyncWrite(S_OK), S_OK},
        {"async write S_FALSE", asyncWrite(S_FALSE), S_FALSE},
        {"async write failed", asyncWrite(E_FAIL), E_FAIL},
        {"async write disconnected", asyncWrite(RPC_E_DISCONNECTED), RPC_E_DISCONNECTED},
        {"async write out of memory", asyncWrite(E_OUTOFMEMORY), E_OUTOFMEMORY},
        {"async write invalid argument", asyncWrite(E_INVALIDARG), E_INVALIDARG},
        {"async write without a sink", {none, withGroup([](Probe& p) { return AsyncWrite(p); })}, CONNECT_E_NOCONNECTION},
        // Item time stamps.
        {"timestamp", timestamp(S_OK), S_OK},
        {"timestamp failed", timestamp(E_FAIL), E_FAIL},
        {"timestamp out of memory", timestamp(E_OUTOFMEMORY), E_OUTOFMEMORY},
        {"timestamp invalid argument", timestamp(E_INVALIDARG), E_INVALIDARG},
        {"timestamp other", timestamp(other), other},
        {"timestamp of an unknown item", {none, [](Probe& p) { return Timestamp(p, "NOPE"); }}, OPC_E_UNKNOWNITEMID},
        {"timestamp of an invalid ID", {none, [](Probe& p) { return Timestamp(p, ""); }}, OPC_E_INVALIDITEMID},
        {"timestamp property fails", {[](Simulation& s) { s.SetPropertyError("R8", E_FAIL); },
          [](Probe& p) { return Timestamp(p, "R8"); }},
         E_FAIL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The counts are taken after the reset and before the simulation and the probe exist, so
        // everything those two allocate has to be given back by the end of the inner block.
        ComStandIn::Reset();
        const int allocations = ComStandIn::LiveAllocations();
        const int strings = ComStandIn::LiveStrings();
        {
            // The order of these steps matters. The setup must come before the probe, whose
            // constructor already creates the server, and the simulation is declared first so that
            // it is destroyed last, after the probe has let go of its interfaces.
            Simulation sim;
            Plant(sim);
            row.what.first(sim);
            Probe p(sim);
            // Stops the whole test, not just the row, since every action would go through this
            // pointer.
            ASSERT_NE(p.server, nullptr);
            EXPECT_EQ(row.what.second(p), row.expected);
        }
        // Checked once the probe and the simulation are gone. An error array or string that an
        // action left unfreed shows here, under the name of its row.
        EXPECT_EQ(ComStandIn::LiveAllocations(), allocations);
        EXPECT_EQ(ComStandIn::LiveStrings(), strings);
    }
    ComStandIn::Reset();
}

TEST(OpcSimContract, RatesAreRevisedAndGroupsCounted)
{
    ComStandIn::Reset();
    Simulation sim;
    sim.SetFastestRate(250);
    Probe p(sim);
    // The rate asked for, 0, is faster than the 250 the server allows, so the group is added at
    // 250 and the success code says so. Further down 60000 is slower than the limit and is kept,
    // with a plain S_OK.
    EXPECT_EQ(p.AddGroup("KORVAN", true, 0), OPC_S_UNSUPPORTEDRATE);
    EXPECT_EQ(p.revisedRate, 250u);
    // Saved now because the next successful AddGroup replaces the probe's handle, and this group
    // is removed later by its own.
    const OPCHANDLE first = p.groupHandle;
    EXPECT_EQ(p.AddGroup("KORVAN"), OPC_E_DUPLICATENAME);
    // After a refused AddGroup the probe has no current group; it does not fall back to the one
    // added before.
    EXPECT_EQ(p.itemMgt, nullptr);
    EXPECT_EQ(p.AddGroup("KORVAN_ID", false, 60000), S_OK);
    EXPECT_EQ(p.revisedRate, 60000u);

    // A status hands out two blocks, the structure and the vendor text it points to. The count is
    // copied and the text freed first, since both are reached through the structure.
    auto count = [&] {
        OPCSERVERSTATUS* st = nullptr;
        EXPECT_EQ(p.server->GetStatus(&st), S_OK);
        const DWORD n = st->dwGroupCount;
        EXPECT_EQ(ComStandIn::Narrow(st->szVendorInfo), "Korvan simulated OPC server");
        CoTaskMemFree(st->szVendorInfo);
        CoTaskMemFree(st);
        return n;
    };
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(p.server->RemoveGroup(p.groupHandle, TRUE), S_OK);
    EXPECT_EQ(count(), 1u);
    // A handle is good for one removal: the group left the server at the first call, and the same
    // handle is then an invalid argument.
    EXPECT_EQ(p.server->RemoveGroup(p.groupHandle, TRUE), E_INVALIDARG);
    // A group the client still holds is in use unless forced.
    EXPECT_EQ(p.server->RemoveGroup(first, FALSE), OPC_S_INUSE);
    // OPC_S_INUSE is a success code. The group is out of the count at once, 1 to 0, although the
    // client still has references to it.
    EXPECT_EQ(count(), 0u);
    ASSERT_EQ(sim.Groups().size(), 0u);
    // The removed group answers no more.
    std::vector<OPCHANDLE> h;
    EXPECT_EQ(p.AddItems({"X"}, &h), E_FAIL) << "the probe's last group is gone";
}

TEST(OpcSimContract, ReadsFromCacheAndDevice)
{
    ComStandIn::Reset();
    Simulation sim;
    Plant(sim);
    Probe p(sim);
    ASSERT_EQ(p.AddGroup("KORVAN_ID", false), OPC_S_UNSUPPORTEDRATE);
    std::vector<OPCHANDLE> h;
    std::vector<VARTYPE> types;
    // VT_EMPTY asks for no particular type, so the canonical types that come back are those the
    // plant was declared with.
    ASSERT_EQ(p.AddItems({"R8", "I2", "TEXT"}, &h, nullptr, VT_EMPTY, &types), S_OK);
    EXPECT_EQ(types, (std::vector<VARTYPE>{VT_R8, VT_I2, VT_BSTR}));
    std::vector<double> values;
    std::vector<WORD> qualities;
    EXPECT_EQ(p.Read(OPC_DS_CACHE, h, &values, &qualities), S_OK);
    EXPECT_EQ(qualities, (std::vector<WORD>(3, OPC_QUALITY_OUT_OF_SERVICE))) << "the cache of an inactive group";
    // Emptied so that the checks on the device read cannot pass on what the cache read left
    // behind.
    qualities.clear();
    values.clear();
    EXPECT_EQ(p.Read(OPC_DS_DEVICE, h, &values, &qualities), S_OK);
    EXPECT_EQ(qualities, (std::vector<WORD>(3, OPC_QUALITY_GOOD)));
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[1], 3.0);
    // Two reads were made but only one went to the device, and it counts once although it covered
    // three items.
    EXPECT_EQ(sim.DeviceReads(), 1);
    EXPECT_EQ(sim.CallCount(Call::SyncRead), 2);

    // An item asked for as another type is read as that type.
    ASSERT_EQ(p.AddGroup("KORVAN", true), OPC_S_UNSUPPORTEDRATE);
    std::vector<HRESULT> errors;
    // The request for VT_R4 suits the short integer but not the text "abc". One item of two is
    // added, so the call gives S_FALSE and not a failure. The handles now belong to the new group,
    // with I2 at index 0.
    EXPECT_EQ(p.AddItems({"I2", "TEXT"}, &h, &errors, VT_R4), S_FALSE);
    EXPECT_EQ(errors, (std::vector<HRESULT>{S_OK, OPC_E_BADTYPE}));
    // The bare interface is used here because Probe::Read turns values into doubles, which would
    // hide the type under test.
    IOPCSyncIO* io = p.Group<IOPCSyncIO>(IID_IOPCSyncIO);
    OPCITEMSTATE* states = nullptr;
    HRESULT* errs = nullptr;
    ASSERT_EQ(io->Read(OPC_DS_CACHE, 1, &h[0], &states, &errs), S_OK);
    EXPECT_EQ(states[0].vDataValue.vt, VT_R4);
    EXPECT_EQ(states[0].hClient, 100u);
    EXPECT_EQ(states[0].wQuality, OPC_QUALITY_GOOD);
    // The array can be freed without clearing its variant because a VT_R4 owns no memory; a text
    // item in the same array would need VariantClear first.
    CoTaskMemFree(states);
    CoTaskMemFree(errs);
    io->Release();
}

TEST(OpcSimContract, WritesAreLoggedConvertedAndApplied)
{
    ComStandIn::Reset();
    Simulation sim;
    Plant(sim);
    Probe p(sim);
    ASSERT_TRUE(SUCCEEDED(p.AddGroup("KORVAN")));
    const auto h = Items(p);
    std::vector<HRESULT> errors;
    EXPECT_EQ(p.Write({h[0], h[1]}, {2.25, 7.5}, &errors), S_OK);
    EXPECT_EQ(sim.Value("R8"), 2.25);
    EXPECT_EQ(sim.Value("I2"), 8.0) << "the server's own type, rounded";
    EXPECT_EQ(sim.ValueType("I2"), VT_I2);
    // Both items fail, each for its own reason: 1e6 is beyond the 32767 a short integer can hold,
    // and RO is read-only. The call still gives S_FALSE, not a failure, and both values stay as
    // they were.
    EXPECT_EQ(p.Write({h[1], h[3]}, {1e6, 1.0}, &errors), S_FALSE);
    EXPECT_EQ(sim.Value("I2"), 8.0);
    EXPECT_EQ(sim.Value("RO"), 2.0);
    sim.SetWriteError("R8", OPC_S_CLAMP);
    // S_FALSE here means that some item's result is not S_OK, not that nothing was written: the
    // clamped 9.0 is in the item afterwards.
    EXPECT_EQ(p.Write({h[0]}, {9.0}), S_FALSE);
    EXPECT_EQ(sim.Value("R8"), 9.0) << "a clamped write is written";

    const auto& log = sim.Writes();
    // One entry per write call, not per item, and the call in which both items were refused has
    // its entry too. Entries keep the value and type the client sent, 7.5 as VT_R8, where the item
    // itself holds 8 as VT_I2.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].group, "KORVAN");
    EXPECT_FALSE(log[0].async);
    EXPECT_EQ(log[0].result, S_OK);
    ASSERT_EQ(log[0].items.size(), 2u);
    EXPECT_EQ(log[0].items[1].server, h[1]);
    EXPECT_EQ(log[0].items[1].itemId, "I2");
    EXPECT_EQ(log[0].items[1].vt, VT_R8);
    EXPECT_EQ(log[0].items[1].value, 7.5) << "as the client sent it";
    EXPECT_EQ(log[1].result, S_FALSE);
    EXPECT_EQ(log[1].items[0].result, OPC_E_RANGE);
    EXPECT_EQ(log[1].items[1].result, OPC_E_BADRIGHTS);
    EXPECT_EQ(log[2].items[0].result, OPC_S_CLAMP);
    sim.ClearWrites();
    EXPECT_TRUE(sim.Writes().empty());
}

TEST(OpcSimContract, DataChangesArriveOnlyWhenPumped)
{
    ComStandIn::Reset();
    RecordingCallback sink; // outlives the probe's groups
    Simulation sim;
    Plant(sim);
    Probe p(sim);
    ASSERT_TRUE(SUCCEEDED(p.AddGroup("KORVAN_ASYNC", false)));
    ASSERT_EQ(p.Advise(&sink), S_OK);
    // Advising takes exactly one reference. The sink lives on the stack and never deletes itself,
    // so it is declared before the simulation and the probe and outlives whatever may still call
    // it.
    EXPECT_EQ(sink.refs, 1);
    std::vector<OPCHANDLE> h;
    ASSERT_EQ(p.AddItems({"R8", "I2"}, &h), S_OK);
    sim.SetValue("R8", 5.0);
    EXPECT_EQ(sim.Pump(), 0) << "an inactive group reports nothing";

    // Activation reports every active item once.
    IOPCGroupStateMgt* state = p.Group<IOPCGroupStateMgt>(IID_IOPCGroupStateMgt);
    BOOL active = TRUE;
    DWORD revised = 0;
    // Only the active flag is handed over; the null arguments leave the rest of the group's state
    // alone.
    ASSERT_EQ(state->SetState(nullptr, &revised, &active, nullptr, nullptr, nullptr, nullptr), S_OK);
    state->Release();
    EXPECT_TRUE(sink.changes.empty()) << "not before the pump";
    // Pump counts reported items, not callbacks: 2 here, although both items arrive in a single
    // OnDataChange.
    EXPECT_EQ(sim.Pump(), 2);
    ASSERT_EQ(sink.changes.size(), 1u);
    EXPECT_EQ(sink.changes[0].clients, (std::vector<OPCHANDLE>{100, 101}));
    EXPECT_EQ(sink.changes[0].group, 7u);

    // Two changes of one item before the pump: the newest only.
    sim.SetValue("R8", 6.0);
    sim.SetValue("R8", 7.0);
    EXPECT_EQ(sim.Pump(), 1);
    EXPECT_EQ(sink.changes.back().values, std::vector<double>{7.0});
    // The change was used up by the pump before, so a second pump without a new change has nothing
    // to send.
    EXPECT_EQ(sim.Pump(), 0);
    // A change of quality alone, with the value untouched, is reported as well.
    sim.SetQuality("I2", OPC_QUALITY_COMM_FAILURE);
    sim.Pump();
    EXPECT_EQ(sink.changes.back().qualities, std::vector<WORD>{OPC_QUALITY_COMM_FAILURE});

    // Disabled: changes are not reported.
    IOPCAsyncIO2* io = p.Group<IOPCAsyncIO2>(IID_IOPCAsyncIO2);
    ASSERT_EQ(io->SetEnable(FALSE), S_OK);
    sim.SetValue("R8", 8.0);
    EXPECT_EQ(sim.Pump(), 0);
    ASSERT_EQ(io->SetEnable(TRUE), S_OK);
    // A refresh reports every item with its transaction.
    DWORD cancel = 0;
    ASSERT_EQ(io->Refresh2(OPC_DS_CACHE, 77, &cancel), S_OK);
    // Exactly two: the refresh carries both items, and the change made while callbacks were
    // disabled does not arrive a second time. Its value, 8.0, is in the refresh because that sends
    // current values.
    EXPECT_EQ(sim.Pump(), 2);
    EXPECT_EQ(sink.changes.back().transaction, 77u);
    EXPECT_EQ(sink.changes.back().values, (std::vector<double>{8.0, 3.0}));
    // An asynchronous write completes at the pump.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = 9.5;
    HRESULT* errs = nullptr;
    ASSERT_EQ(io->Write(1, &h[0], &v, 5, &cancel, &errs), S_OK);
    CoTaskMemFree(errs);
    EXPECT_TRUE(sink.writes.empty());
    // One pump delivers both effects of the write, the completion with transaction 5 and the data
    // change to 9.5; neither may arrive earlier.
    sim.Pump();
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].transaction, 5u);
    EXPECT_EQ(sink.writes[0].errors, std::vector<HRESULT>{S_OK});
    EXPECT_EQ(sink.changes.back().values, std::vector<double>{9.5}) << "and the item's change";
    EXPECT_TRUE(sim.Writes().back().async);
    io->Release();

    // Delivered inside a synchronous call when asked.
    sim.SetPumpInCalls(true);
    sim.SetValue("R8", 10.0);
    const size_t before = sink.changes.size();
    // No Pump is called here. The pending change arrives from within Read, so a client must be
    // ready for its callback to run before its own call has returned.
    p.Read(OPC_DS_CACHE, {h[0]});
    EXPECT_EQ(sink.changes.size(), before + 1);
    EXPECT_EQ(sim.Groups()[0].advised, 1);
}

TEST(OpcSimContract, ShutdownNoticeAndAServerThatGoesAway)
{
    ComStandIn::Reset();
    RecordingShutdown shutdown;
    // Held by pointer so that it can be destroyed while the probe lives; as a plain local declared
    // before the probe it would go last.
    auto sim = std::make_unique<Simulation>();
    Plant(*sim);
    Probe p(*sim);
    IConnectionPointContainer* cpc = nullptr;
    ASSERT_EQ(p.server->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc)), S_OK);
    IConnectionPoint* cp = nullptr;
    ASSERT_EQ(cpc->FindConnectionPoint(IID_IOPCShutdown, &cp), S_OK);
    cpc->Release();
    DWORD cookie = 0;
    ASSERT_EQ(cp->Advise(&shutdown, &cookie), S_OK);
    EXPECT_EQ(sim->ShutdownSinks(), 1);
    EXPECT_EQ(sim->Shutdown("maintenance"), 1);
    EXPECT_EQ(shutdown.reasons, std::vector<std::string>{"maintenance"});
    // A cookie ends one connection once; the second try finds none. The count of 0 below shows
    // that the server gave its reference back, which matters because the sink is a local variable.
    EXPECT_EQ(cp->Unadvise(cookie), S_OK);
    EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(shutdown.refs, 0);
    cp->Release();

    ASSERT_TRUE(SUCCEEDED(p.AddGroup("KORVAN")));
    const auto h = Items(p);
    // The simulation ends while the client still holds the server.
    sim.reset();
    EXPECT_EQ(p.Read(OPC_DS_CACHE, h), RPC_E_DISCONNECTED);
    EXPECT_EQ(p.Write(h, {1, 2, 3, 4}), RPC_E_DISCONNECTED);
    EXPECT_EQ(p.AddGroup("OTHER"), RPC_E_DISCONNECTED);
    CLSID clsid;
    EXPECT_EQ(CLSIDFromProgID(u"Korvan.OpcSim.1", &clsid), CO_E_CLASSSTRING) << "unregistered";
}

TEST(OpcSimContract, AnItemTableLoadsItemsAndLagsOrNothing)
{
    ScratchDir dir;
    ComStandIn::Reset();
    const std::string good = dir.Path("plant.items");
    // The table covers the optional parts of the format: a value left out (FIC101.PV then starts
    // from 0), access left out, a quoted text with a space, a blank line and comments after a
    // statement. A lag names the item it drives, then its input, then time constant, gain, bias
    // and dead time; both items must be declared above it.
    WriteTextFile(good,
                  "# column top\n"
                  "item TI101.PV R8 85.5 r\n"
                  "item FIC101.SP R4 12   # set point\n"
                  "item FIC101.PV R8\n"
                  "item UNIT.NAME BSTR \"Column 1\" r\n"
                  "item HS101 BOOL 1 rw\n"
                  "\n"
                  "lag FIC101.PV FIC101.SP 30 2 0.5\n"
                  "item D.PV R8 0 r\n"
                  "lag D.PV FIC101.SP 0 1 0 40   # a pure dead time\n"
                  "speed 60\n");
    Simulation sim;
    std::string error;
    ASSERT_TRUE(sim.LoadItemTable(good, &error)) << error;
    EXPECT_EQ(sim.Value("TI101.PV"), 85.5);
    EXPECT_EQ(sim.ValueType("FIC101.SP"), VT_R4);
    EXPECT_EQ(sim.Value("FIC101.SP"), 12.0);
    EXPECT_EQ(sim.Text("UNIT.NAME"), "Column 1");
    // The table says 1, but a true VARIANT_BOOL is -1, and that is the number read back.
    EXPECT_EQ(sim.Value("HS101"), -1.0);
    // The lag: y' = (2 u + 0.5 - y) / 30 from y = 0 with u = 12.
    sim.Advance(30.0);
    EXPECT_NEAR(sim.Value("FIC101.PV"), 24.5 * (1.0 - std::exp(-1.0)), 1e-9);
    EXPECT_EQ(sim.Speed(), 60.0);
    // The dead time: a change of the set point reaches D.PV 40 s later.
    EXPECT_EQ(sim.Value("D.PV"), 12.0);
    sim.SetValue("FIC101.SP", 20.0);
    sim.Advance(39.5);
    EXPECT_EQ(sim.Value("D.PV"), 12.0);
    sim.Advance(0.5);
    EXPECT_EQ(sim.Value("D.PV"), 20.0);

    // Each text gives the message for its first bad line. Close pairs mark the edges: in "R8 r
    // extra" the r is read as the access since no value is given, so "extra" is one word too many,
    // while five words after "item" get the usage line. Dead times of -1 and 86401 lie just
    // outside 0 to 86400, and 40000 is more than an I2 holds.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"item A R16 1\n", "line 1: unknown type 'R16'"},
        {"item A R8 1\nitem B I2 x\n", "line 2: 'x' is no number"},
        {"item A I2 40000\n", "line 1: the value 40000 does not fit type I2"},
        {"item A R8 1 rx\n", "line 1: access must be r, w or rw, not 'rx'"},
        {"item A R8 r extra\n", "line 1: unexpected 'extra'"},
        {"item A R8 1 r extra\n", "line 1: expected: item <ID> <type> [<value>] [r|w|rw]"},
        {"item \"A B\n", "line 1: a text in double quotes is not closed"},
        {"tag A R8\n", "line 1: unknown statement 'tag' (item, lag or speed)"},
        {"item A R8\nitem B R8\nlag A B 10 1 0 -1\n",
         "line 3: the dead time must be a number of seconds from 0 to 86400"},
        {"item A R8\nitem B R8\nlag A B 10 1 0 86401\n",
         "line 3: the dead time must be a number of seconds from 0 to 86400"},
        {"item A R8\nitem B R8\nlag A B 10 1 0 5 7\n",
         "line 3: expected: lag <read ID> <written ID> <tau seconds> [<gain> [<bias> [<dead time seconds>]]]"},
        {"item A R8\nspeed 0\n", "line 2: the speed must be a number above 0 and at most 3600"},
        {"item A R8\nspeed 4000\n", "line 2: the speed must be a number above 0 and at most 3600"},
        {"item A R8\nspeed 2\nspeed 2\n", "line 3: the speed is given twice"},
        {"item A R8\nspeed\n", "line 2: expected: speed <plant seconds per second>"},
        {"item A R8\nlag A B 10\n", "line 2: 'B' is no number item declared before"},
        {"item A R8\nitem T BSTR t\nlag A T 10\n", "line 3: 'T' is no number item declared before"},
        {"item A R8\nitem B R8\nlag A B -1\n", "line 3: the time constant must be a number of seconds, 0 or more"},
        {"item A R8 nan\n", "line 1: 'nan' is no number"},
        {"item\n", "line 1: expected: item <ID> <type> [<value>] [r|w|rw]"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.text);
        // A new simulation for each text, so that an item A cannot be left from the text before,
        // under another ProgID because the first simulation is still alive.
        Simulation empty("Korvan.OpcSim.2");
        const std::string path = dir.Path("bad.items");
        WriteTextFile(path, c.text);
        EXPECT_FALSE(empty.LoadItemTable(path, &error));
        EXPECT_EQ(error, "item table " + path + " " + c.error);
        EXPECT_FALSE(empty.HasItem("A")) << "nothing is taken";
    }
    // One lag too many on a read item, counting those the server has.
    std::string many = "item A R8\nitem B R8\n";
    for (int i = 0; i < Simulation::MaxLagsPerItem; ++i)
        many += "lag A B 10\n";
    {
        Simulation full("Korvan.OpcSim.2");
        const std::string path = dir.Path("many.items");
        WriteTextFile(path, many);
        // Exactly the limit is accepted: the file brings 64 lags and all are kept.
        ASSERT_TRUE(full.LoadItemTable(path, &error)) << error;
        EXPECT_EQ(full.LagCount("A"), Simulation::MaxLagsPerItem);
        // The same path now holds a single lag line and no items. It finds A and B from the first
        // load, so a table may build on what the server has, and its one lag fails as the 65th.
        WriteTextFile(path, "lag A B 10\n");
        EXPECT_FALSE(full.LoadItemTable(path, &error));
        EXPECT_EQ(error, "item table " + path + " line 1: more than 64 lags on 'A'");
        EXPECT_FALSE(full.AddLag("A", "B", 10.0));
        EXPECT_EQ(full.LagCount("A"), Simulation::MaxLagsPerItem);
    }
    EXPECT_FALSE(sim.LoadItemTable(dir.Path("missing.items"), &error));
    EXPECT_EQ(error, "item table " + dir.Path("missing.items") + ": cannot be opened");
}

TEST(OpcSimContract, LagsFollowAFirstOrderResponse)
{
    ComStandIn::Reset();
    Simulation sim;
    sim.AddItem("PV", VT_R8, 1.0);
    sim.AddItem("OP", VT_R8, 5.0);
    EXPECT_FALSE(sim.AddLag("PV", "NOPE", 10.0));
    EXPECT_FALSE(sim.AddLag("PV", "OP", -1.0));
    ASSERT_TRUE(sim.AddLag("PV", "OP", 10.0, 1.0, 0.0));
    // y(t) = u + (y0 - u) e^(-t / tau), whether in one step or many.
    for (int i = 0; i < 4; ++i)
        sim.Advance(2.5);
    EXPECT_NEAR(sim.Value("PV"), 5.0 - 4.0 * std::exp(-1.0), 1e-12);
    // Time that runs backwards or is not a number leaves the plant as it is.
    sim.Advance(-3.0);
    sim.Advance(std::nan(""));
    EXPECT_NEAR(sim.Value("PV"), 5.0 - 4.0 * std::exp(-1.0), 1e-12);
    // This closes a loop, PV following OP and OP following PV, so the check compares the two with
    // each other and not with a fixed number.
    sim.AddLag("OP", "PV", 0.0);
    sim.Advance(1.0);
    EXPECT_EQ(sim.Value("OP"), sim.Value("PV")) << "no time constant follows at once";
}

TEST(OpcSimContract, LagsOnOneItemAddUpTheirStepResponsesWithDeadTime)
{
    ComStandIn::Reset();
    Simulation sim;
    sim.AddItem("U1", VT_R8, 0.0);
    sim.AddItem("U2", VT_R8, 2.0);
    sim.AddItem("Y", VT_R8, 1.0); // steady: 3 * 0 + 5 - 2 * 2
    ASSERT_TRUE(sim.AddLag("Y", "U1", 20.0, 3.0, 5.0, 7.0));
    ASSERT_TRUE(sim.AddLag("Y", "U2", 50.0, -2.0, 0.0, 12.5));
    EXPECT_FALSE(sim.AddLag("Y", "U1", 20.0, 1.0, 0.0, -1.0));
    EXPECT_FALSE(sim.AddLag("Y", "U1", 20.0, 1.0, 0.0, Simulation::MaxDeadTime + 1.0));
    // The two refused lags, with dead times below 0 and above the maximum, must leave no trace in
    // the count.
    EXPECT_EQ(sim.LagCount("Y"), 2);
    // U1 steps by 1 at t = 0, U2 by 1 at t = 33: the sum of two first-order
    // responses, each after its dead time.
    auto step = [](double t, double at, double gain, double tau, double dead) {
        return t <= at + dead ? 0.0 : gain * (1.0 - std::exp(-(t - at - dead) / tau));
    };
    auto expected = [&](double t) { return 1.0 + step(t, 0.0, 3.0, 20.0, 7.0) + step(t, 33.0, -2.0, 50.0, 12.5); };
    sim.SetValue("U1", 1.0);
    double t = 0.0;
    // Uneven steps, some across the end of a dead time.
    for (int i = 0; i < 10; ++i) {
        sim.Advance(3.3);
        t += 3.3;
        ASSERT_NEAR(sim.Value("Y"), expected(t), 1e-9) << t;
    }
    sim.SetValue("U2", 3.0);
    // The same uneven pattern is used for the plant and for t, which must stay in step. The fifth
    // step goes from 42.6 to 46.7, across 45.5, where U2's dead time of 12.5 s ends.
    for (int i = 0; i < 40; ++i) {
        sim.Advance(i % 3 == 0 ? 0.7 : 4.1);
        t += i % 3 == 0 ? 0.7 : 4.1;
        ASSERT_NEAR(sim.Value("Y"), expected(t), 1e-9) << t;
    }
    // A value set from outside moves on from where it was set.
    const double settled = 1.0 + 3.0 - 2.0;
    sim.Advance(5000.0);
    EXPECT_NEAR(sim.Value("Y"), settled, 1e-9);
    sim.SetValue("Y", settled + 4.0);
    // The 4 added from outside shrinks by the first lag's 20 s, to about 1.47 after 20 s; by the
    // second lag's 50 s it would still be about 2.68.
    sim.Advance(20.0);
    EXPECT_NEAR(sim.Value("Y"), settled + 4.0 * std::exp(-1.0), 1e-9) << "through the first lag's time constant";
}

TEST(OpcSimContract, TheQtLoopCanPump)
{
    ComStandIn::Reset();
    RecordingCallback sink;
    Simulation sim;
    Plant(sim);
    Probe p(sim);
    ASSERT_TRUE(SUCCEEDED(p.AddGroup("KORVAN_SCHED")));
    ASSERT_EQ(p.Advise(&sink), S_OK);
    std::vector<OPCHANDLE> h;
    ASSERT_EQ(p.AddItems({"I2"}, &h), S_OK);
    sim.StartPumping(5);
    QEventLoop loop;
    // An upper limit: if no report ever comes, the loop ends and the assertion after it fails,
    // where the test would otherwise hang.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    QTimer poll;
    // Ends the wait as soon as the first report is recorded. The captured loop and sink were
    // declared before this timer, so they outlive it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!sink.changes.empty())
            loop.quit();
    });
    poll.start(2);
    loop.exec();
    sim.StopPumping();
    ASSERT_FALSE(sink.changes.empty());
    // Nobody set a value in this test: the first report is I2's starting value, sent because the
    // item was added to an active group.
    EXPECT_EQ(sink.changes[0].values, std::vector<double>{3.0});
}

TEST(OpcSimContract, ThePumpRunsOnlyWhileAClientHoldsAServer)
{
    // A program that offers the server but has no OPC client sleeps.
    ComStandIn::Reset();
    Simulation sim;
    Plant(sim);
    sim.StartPumping(100);
    // StartPumping without a client only notes the wish; the pump begins when the first server is
    // created and rests again when the last one is released.
    EXPECT_FALSE(sim.Pumping());
    {
        Probe first(sim);
        EXPECT_TRUE(sim.Pumping());
        {
            Probe second(sim);
            EXPECT_TRUE(sim.Pumping());
        }
        EXPECT_TRUE(sim.Pumping()) << "one client still holds a server";
    }
    EXPECT_FALSE(sim.Pumping());
    // The earlier StartPumping still holds after a pause without clients, so a new client sets the
    // pump going again with no further call. After StopPumping that wish is gone, and the next
    // client changes nothing.
    Probe again(sim);
    EXPECT_TRUE(sim.Pumping());
    sim.StopPumping();
    EXPECT_FALSE(sim.Pumping());
    Probe later(sim);
    EXPECT_FALSE(sim.Pumping()) << "stopped stays stopped";
}

TEST(OpcSimContract, TheVendorInterfaceSetsAndReadsTheAccessLevel)
{
    ComStandIn::Reset();
    Simulation sim;
    sim.SetInterfaces(OpcSim::Standard | OpcSim::Vendor);
    Probe p(sim);
    IHciAttributes* hci = nullptr;
    ASSERT_EQ(p.server->QueryInterface(IID_IHciAttributes, reinterpret_cast<void**>(&hci)), S_OK);
    // Reads one attribute and returns its own result once the call succeeded. The caller's text is
    // touched only when a string came back, so after a failure it may still hold the last value
    // read.
    auto read = [&](const char16_t* name, std::string* value) {
        LPCWSTR names[] = {name};
        VARIANT* values = nullptr;
        HRESULT* errors = nullptr;
        HRESULT hr = hci->GetAttributes(1, names, &values, &errors);
        if (SUCCEEDED(hr)) {
            hr = errors[0];
            if (values[0].vt == VT_BSTR)
                *value = ComStandIn::Narrow(values[0].bstrVal);
            VariantClear(&values[0]);
        }
        CoTaskMemFree(values);
        CoTaskMemFree(errors);
        return hr;
    };
    std::string level;
    EXPECT_EQ(read(u"AccessLevel", &level), S_OK);
    EXPECT_EQ(level, "VIEW");
    // The helper queries an interface of its own and releases it, yet the new level is read
    // through the pointer held here: the attribute belongs to the server, not to one interface
    // pointer.
    EXPECT_EQ(SetAccessLevel(p, "AccessLevel"), S_OK);
    EXPECT_EQ(read(u"AccessLevel", &level), S_OK);
    EXPECT_EQ(level, "OPERATOR");
    EXPECT_EQ(sim.Attribute("AccessLevel"), "OPERATOR");
    EXPECT_EQ(read(u"Colour", &level), E_NOTIMPL);
    hci->Release();
}
