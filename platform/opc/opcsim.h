// A simulated OPC DA 2.0 server on the in-process COM runtime, for tests
// and for example plants. The client reaches it like any server: by its
// ProgID through CLSIDFromProgID and CoGetClassObject or
// CoCreateInstanceEx, then through IOPCServer, the groups' IOPCItemMgt,
// IOPCSyncIO, IOPCAsyncIO2 and IOPCGroupStateMgt, IOPCItemProperties, the
// connection points for IOPCShutdown and IOPCDataCallback, and the vendor
// interface IHciAttributes. The test (or the example) holds the Simulation:
// the plant's items, the switches and faults, the log of writes, and the
// pump that delivers data changes.
//
// Using it in a test:
//
//   ComStandIn::Reset();                       // a fresh runtime
//   OpcSim::Simulation sim("Korvan.OpcSim.1");  // registered under the ProgID
//   sim.AddItem("FIC101.PV", VT_R8, 12.5);
//   sim.AddItem("FIC101.SP", VT_R4, 12.0);
//   sim.AddTextItem("UNIT.ID", "plant");
//   ... the client connects, adds items, reads and writes ...
//   sim.SetValue("FIC101.PV", 13.0);           // the plant moves
//   sim.SetQuality("FIC101.PV", OPC_QUALITY_COMM_FAILURE);
//   sim.SetVariant("FIC101.PV", text);         // any value, e.g. a text
//   EXPECT_EQ(sim.Writes().back().items[0].value, 12.0);
//
// Switches: SetInterfaces takes away optional interfaces (Interface bits),
// so that a client meets a non-compliant server; the vendor interface is
// off until switched on. Faults: FailCall makes a call answer a result
// (optionally only on one group, optionally only a number of times);
// FailAdd, SetReadError, SetWriteError and SetPropertyError give one item
// its own error. SetDisconnected makes every call answer
// RPC_E_DISCONNECTED; Shutdown calls the advised IOPCShutdown sinks.
//
// Data changes: an item that changes (SetValue, a write, a lag) is queued in
// every active group that holds it actively; a group that becomes active,
// or gets items while active, queues them too; Refresh2 and the
// asynchronous read and write queue their reports. Nothing is delivered
// until Pump() runs: call it from the test, let StartPumping call it from
// the Qt event loop (while a client holds a server), or SetPumpInCalls(true)
// to deliver inside every synchronous read and write (as callbacks arrive
// while a client waits in an outgoing call). Reports go only to groups with an advised sink that
// are enabled; a group without one drops its queue at the pump.
//
// For example plants: LoadItemTable reads items and lags from a small text
// file (format at LoadItemTable), AddLag makes a read item follow written
// items through first-order lags with dead time, and Advance moves the lags
// on (the pump timer advances them by the wall time between its ticks,
// times the speed).
//
// Memory that the server hands out comes from the task allocator, so a test
// can check that the client gave it all back (ComStandIn::LiveAllocations,
// ComStandIn::LiveStrings). The Simulation must outlive nothing: destroying
// it unregisters the ProgID, and servers the client still holds then
// answer RPC_E_DISCONNECTED.
#pragma once

#include "comstandin.h"
#include "opcda.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace OpcSim {

// The ProgID under which the program registers its simulated server, for a
// configuration's "ServName=".
constexpr const char* DefaultProgId = "Korvan.OpcSim.1";

// Optional interfaces of the server and of its groups.
enum Interface : unsigned {
    ServerConnectionPoints = 0x1, // the server's IConnectionPointContainer
    ShutdownPoint = 0x2,          // its IOPCShutdown connection point
    ItemMgt = 0x4,                // the groups' IOPCItemMgt (AddGroup then hands back none)
    SyncIO = 0x8,
    AsyncIO2 = 0x10,
    GroupStateMgt = 0x20,
    ItemProperties = 0x40,        // the server's IOPCItemProperties
    GroupConnectionPoints = 0x80, // the groups' IConnectionPointContainer
    DataCallbackPoint = 0x100,    // their IOPCDataCallback connection point
    Standard = 0x1ff,             // all of the above (the default)
    Vendor = 0x200,               // IHciAttributes, off by default
};

// The calls that FailCall and CallCount name.
enum class Call {
    AddGroup,
    RemoveGroup,
    GetGroupByName,
    GetStatus,
    AddItems,
    RemoveItems,
    SyncRead,
    SyncWrite,
    AsyncRead,
    AsyncWrite,
    Refresh2,
    SetEnable,
    SetState,
    GetItemProperties,
    VendorSet,
    VendorGet,
    QueryVendor, // QueryInterface for IHciAttributes (when the interface is on)
    Count
};

// One item of a write call as the server received it.
struct WrittenItem {
    OPCHANDLE server;   // the handle the client passed
    std::string itemId; // "" for an unknown handle
    VARTYPE vt;         // the type the client sent
    double value;       // the value as a number (NaN when it is none)
    std::string text;   // the value of a text
    HRESULT result;     // the item's result (the call's result when the call failed)
};

// One write call: its group, whether it was IOPCAsyncIO2::Write, its
// transaction id (asynchronous), its result and its items in order.
struct WriteCall {
    std::string group;
    bool async;
    DWORD transaction;
    HRESULT result;
    std::vector<WrittenItem> items;
};

// A group of a live server.
struct GroupInfo {
    std::string name;
    bool active;
    bool enabled;        // IOPCAsyncIO2::SetEnable
    DWORD updateRate;    // as revised
    OPCHANDLE clientHandle;
    float deadband;
    std::vector<std::string> items; // item IDs in the order added
    int advised;         // data-change sinks advised
};

class Simulation {
public:
    // Registers the server under progId (a class id of its own).
    explicit Simulation(const std::string& progId = DefaultProgId);
    ~Simulation();
    Simulation(const Simulation&) = delete;
    Simulation& operator=(const Simulation&) = delete;

    const std::string& ProgId() const;
    const CLSID& Clsid() const;

    // ---- Items. An item has a canonical type, a value, a quality (good at
    // first), a time stamp (the clock at each change) and access rights.
    // Adding an existing ID replaces it.
    void AddItem(const std::string& id, VARTYPE type, double value = 0.0,
                 DWORD rights = OPC_READABLE | OPC_WRITEABLE);
    void AddTextItem(const std::string& id, const std::string& text,
                     DWORD rights = OPC_READABLE | OPC_WRITEABLE);
    bool HasItem(const std::string& id) const;
    // Each setter returns false for an unknown item. SetValue converts into
    // the item's type (false when it does not fit) and makes the quality
    // good; SetVariant stores any value as it is (a text in a number item).
    bool SetValue(const std::string& id, double value);
    bool SetText(const std::string& id, const std::string& text);
    bool SetVariant(const std::string& id, const VARIANT& value);
    bool SetQuality(const std::string& id, WORD quality);
    bool SetTimeStamp(const std::string& id, DATE stamp);
    bool SetRights(const std::string& id, DWORD rights);
    // The item's value as a number (NaN when it is none or unknown), as a
    // text ("" when it is none), its value type, quality and time stamp.
    double Value(const std::string& id) const;
    std::string Text(const std::string& id) const;
    VARTYPE ValueType(const std::string& id) const;
    WORD Quality(const std::string& id) const;
    DATE TimeStamp(const std::string& id) const;

    // ---- Switches and faults.
    void SetInterfaces(unsigned mask);
    unsigned Interfaces() const;
    // The call answers hr (0 clears): a failure does nothing else; a success
    // code is answered in place of the call's own. With a group name only
    // calls on that group (AddGroup: of that name) fail; with times > 0
    // only that many calls.
    void FailCall(Call call, HRESULT hr, const std::string& group = std::string(), int times = -1);
    // Per-item errors (0 clears): of AddItems, of reads, of writes (a
    // success code such as OPC_S_CLAMP writes and reports it), and of every
    // property of GetItemProperties.
    void FailAdd(const std::string& id, HRESULT hr);
    void SetReadError(const std::string& id, HRESULT hr);
    void SetWriteError(const std::string& id, HRESULT hr);
    void SetPropertyError(const std::string& id, HRESULT hr);
    void ClearFaults();
    // Every call of every server and group answers RPC_E_DISCONNECTED.
    void SetDisconnected(bool gone);
    // The fastest update rate in ms; a group asking for less is revised to it.
    void SetFastestRate(DWORD ms);

    // ---- Vendor attributes (IHciAttributes), shared by all connections.
    // "AccessLevel" exists with the text "VIEW"; setting an attribute that
    // does not exist answers E_NOTIMPL, a value that is no text E_INVALIDARG.
    void SetAttribute(const std::string& name, const std::string& value);
    std::string Attribute(const std::string& name) const;
    // The attribute's set answers hr (0 clears), e.g. E_ACCESSDENIED.
    void FailAttribute(const std::string& name, HRESULT hr);

    // ---- What the client did.
    const std::vector<WriteCall>& Writes() const;
    void ClearWrites();
    int CallCount(Call call) const;
    // Reads from the device (OPC_DS_DEVICE) among the synchronous reads.
    int DeviceReads() const;
    void ResetCounts();
    int LiveServers() const;
    std::vector<GroupInfo> Groups() const;
    // Advised IOPCShutdown sinks over the live servers.
    int ShutdownSinks() const;

    // ---- Data changes and the shutdown notice.
    // Delivers every queued report; returns the item reports delivered.
    int Pump();
    void SetPumpInCalls(bool on);
    // Pumps (and advances the lags by the wall time passed) every interval
    // from the Qt event loop, until StopPumping, while some client holds a
    // server: with none the timer stops (a program without an OPC client
    // sleeps), and the plant stands still until the next one connects.
    void StartPumping(int intervalMs);
    void StopPumping();
    // The pump timer runs.
    bool Pumping() const;
    // Calls every advised IOPCShutdown sink with the reason; returns how
    // many were called.
    int Shutdown(const std::string& reason);

    // ---- Example plants.
    // A read item that follows a written item: dy/dt = (gain * u(t -
    // deadTime) + bias - y) / tau (times in seconds; tau 0 follows at once).
    // Several lags on one read item add up: the item is the sum of their
    // responses, the first lag carrying the item's own value (so that a value
    // set from outside moves on from where it was set) and each later one a
    // state of its own, which starts where its written item holds it. Before
    // a dead time has passed the written item counts with the value it had
    // when the lag was added. False (nothing added) when an item is unknown,
    // tau is negative, the dead time is negative or above MaxDeadTime, a
    // number is not finite, or the read item has MaxLagsPerItem lags.
    bool AddLag(const std::string& readId, const std::string& writtenId, double tau, double gain = 1.0,
                double bias = 0.0, double deadTime = 0.0);
    static constexpr double MaxDeadTime = 86400.0;
    static constexpr int MaxLagsPerItem = 64;
    // The lags that add up to the read item.
    int LagCount(const std::string& readId) const;
    // Moves every lag on by the given seconds. The written items count as
    // changed at the start of the call (a change is seen by the dead time at
    // a resolution of the dead time / 4096 at the finest).
    void Advance(double seconds);
    // The plant's seconds per second of the wall clock for the pump timer
    // (1 at first; Advance is not scaled). False, keeping the speed, unless
    // above 0 and at most MaxSpeed.
    bool SetSpeed(double factor);
    double Speed() const;
    static constexpr double MaxSpeed = 3600.0;
    // Reads items, lags and the speed from a text file, one statement a line:
    //   item <ID> <type> [<value>] [r|w|rw]
    //   lag <read ID> <written ID> <tau seconds> [<gain> [<bias> [<dead time seconds>]]]
    //   speed <plant seconds per second>
    // Types: I1 UI1 I2 UI2 I4 UI4 I8 UI8 R4 R8 BOOL DATE CY BSTR; the value
    // of a BSTR item is a text (in double quotes when it holds blanks), of
    // the others a number; "#" starts a comment. The whole file is checked
    // first: on an error nothing is taken and error names the line.
    bool LoadItemTable(const std::string& path, std::string* error);
    // The same from text already read; name stands for the file in error.
    bool LoadItemTable(std::istream& in, const std::string& name, std::string* error);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace OpcSim
