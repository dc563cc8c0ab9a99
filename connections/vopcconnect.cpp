// Connecting an OPC connection (Calc with 0x1): the application of the
// same name, the site, COM, the server and its groups, the access level at
// VINTERBERG, the process-level items with the identity check, the links'
// items, and the connection listing that records all of it. Also the
// release of everything in a fixed order.
#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "connexit.h"
#include "globals.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mssg.h"
#include "outfile.h"
#include "pvr.h"
#include "vopcitems.h"
#include "vopclinks.h"
#include "vopcproc.h"
#include "vopcsinks.h"
#include "vopctext.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>

namespace {

// ConnectServer compares ServName and ServNode with these two texts, exactly and with case: the
// first means that no server was configured, the second that the server is on this machine.
constexpr const char* Unconfigured = "SERVNAME";
constexpr const char* LocalNode = "SERVNODE";

// For the length of the connection the report stream is the connection
// listing; its earlier target comes back at the end (also when the
// connection ends the program and a test catches that).
class ListingScope {
public:
    // The old stream is saved before the body redirects CnfgOut. The redirection happens even when
    // the file did not open, so listing lines do not end up in the earlier target.
    explicit ListingScope(VopcProc& proc) : saved_(CnfgOut)
    {
        const std::string name = VopcProc::ListingName(proc.Name());
        if (name.empty()) {
            LogPrintf("** VopcProc %s: no connection file, a connection name is not a path and needs a base name "
                      "**\n",
                      proc.Name());
        } else {
            OpenOutputFile(file_, name, false);
        }
        const std::string shown = name.empty() ? std::string(proc.Name()) : name;
        if (file_.is_open())
            PostMsg(4, &proc, ("Verify tag connections on file - " + shown).c_str());
        else
            PostMsg(4, &proc, ("Could not open connection file " + shown).c_str());
        // Writes to a file that could not be opened are lost.
        CnfgOut = &file_;
    }
    // The body of a destructor runs before the members are destroyed, so CnfgOut has left file_ by
    // the time the file closes.
    ~ListingScope() { CnfgOut = saved_; }
    // A copy would restore the stream a second time, at the wrong moment.
    ListingScope(const ListingScope&) = delete;
    ListingScope& operator=(const ListingScope&) = delete;

private:
    std::ostream* saved_;
    std::ofstream file_;
};

// A line that the Part writes to the listing, for an exit also to the log.
void ReportAndLog(const std::string& line)
{
    VopcProc::Report(line + "\n");
    LogPrintf("%s\n", line.c_str());
}

bool Is(const char* text, const char* what) { return std::strcmp(text, what) == 0; }

// The update rate of the main and asynchronous groups: 1000 ms at VELMAR
// and VELMAR_CP; a third of the step at the IP21 sites and VINTERBERG, at
// most a minute; otherwise as fast as the server goes.
DWORD GroupRate(int site, float nsecs)
{
    switch (site) {
    case VELMAR:
    case VELMAR_CP:
        return 1000;
    case BREKKVIK_IP21:
    case VINTERBERG:
    case VINTERBERG_IP21: {
        // A step of 10 s gives 3333 ms and one of 60 s gives 20000 ms; from about 180 s on the
        // limit of 60000 ms holds. A step that is zero, negative or not a number gives 0.
        const double ms = double(nsecs) * 333.33334;
        return ms > 0.0 ? DWORD(std::min(ms, 60000.0)) : 0;
    }
    default:
        return 0;
    }
}

// The attribute's set result as the listing shows it.
std::string AccessErrorText(HRESULT hr)
{
    switch (hr) {
    case E_ACCESSDENIED: return "Access denied";
    case E_NOTIMPL: return "Param AccessLevel not implemented";
    case E_FAIL: return "Failed";
    default: return "Unknown err:" + HresultText(hr);
    }
}

} // namespace

// Makes the listing's file name from the part of the connection's name before its first inner dot:
// "blend.v2" and ".blend" both give "blend.cnc". A name with a slash, a backslash or two dots in a
// row gives an empty result, as does one that is empty or a single dot; ListingScope then opens no
// file.
std::string VopcProc::ListingName(const char* name)
{
    std::string n = name ? name : "";
    if (n.find('/') != std::string::npos || n.find('\\') != std::string::npos || n.find("..") != std::string::npos)
        return std::string();
    // The cut comes before the extension is added, so ".cnc" is kept on a long name.
    if (n.size() > 256)
        n.resize(256);
    const size_t start = n.find_first_not_of('.');
    if (start == std::string::npos)
        return std::string();
    const size_t end = n.find('.', start);
    return n.substr(start, end == std::string::npos ? std::string::npos : end - start) + ".cnc";
}

// ---------------------------------------------------------------------------
// The connection

void VopcProc::Connect()
{
    Appl* const root = CurSystem;
    if (!root)
        return;
    if (Connected) {
        // A reload reads the applications again: find ours, connect nothing.
        Application = root->appls ? root->appls->Child(Name()) : nullptr;
        LogPrintf("** VopcProc %s is connected already, not connected again **\n", Name());
        return;
    }
    // Set before the work begins, so a later call takes the reload branch above even if this one
    // does not get to its end.
    Connected = true;

    if (root->Nsecs > 0.0f) {
        // A step of 10 s gives 6 steps per minute. 45 s gives 1.33, cut to 1, and 120 s gives 0.5,
        // raised to 1. The upper limit keeps the conversion to int defined for very short steps.
        const double perMinute = 60.0 / double(root->Nsecs);
        StepsPerMinute = perMinute >= 1.0 ? int(std::min(perMinute, double(INT_MAX))) : 1;
    } else {
        // Without a step time the first minute is one step.
        LogPrintf("** VopcProc %s: Nsecs= %g is no step time, writes wait for one step **\n", Name(),
                  double(root->Nsecs));
        StepsPerMinute = 1;
    }

    Application = root->appls ? root->appls->Child(Name()) : nullptr;
    if (!Application) {
        PostMsg(1, root, "** MISSING appl for VopcProc **");
        LogPrintf("** MISSING appl for VopcProc: %s  **\n", Name());
        LogPrintf("*** One application must have the same id as VopcProc  - exiting ***\n");
        ConnectionsExit(0);
    }

    // From here until Connect returns, reports go to the listing. What failed above this point is
    // found in the log and the messages instead.
    ListingScope listing(*this);
    if (Site == 0) {
        ReportAndLog("ERROR: Parameter VopcProc->Site must be configured before connection is made - exiting");
        ConnectionsExit(0);
    }
    SingleWrite = Site == BREKKVIK ? 1 : 0;
    Report(std::string("Site configured to: ") + VopcSiteText(Site) + "\n");
    // Tag names are built from this prefix: the configured process tag if there is one, otherwise
    // the connection's own name.
    const std::string prefix = ProcTag.IsConfigured() ? ProcTag.name : Name();
    ElectScheduler();

    // A plant-connected system runs in real time: it waits for no peer.
    if (Site != OPCSIMUL) {
        root->RunOn = 0;
        root->waitPeers = 0;
    } else if (ScheduleTag.IsConfigured()) {
        // A simulated connection that has a schedule tag stops waiting for its peers too. One
        // without the tag keeps its own RunOn and waitPeers.
        root->RunOn = 0;
        root->waitPeers = 0;
        if (CurMainForm)
            CurMainForm->setOpcTimed(true);
    }
    Report(std::string(root->TimeText(2)) + ": OPC Connection started\n");

    // The order of the next steps matters: LocalInit supplies the allocator for the wide strings,
    // ConnectServer needs those strings, and the groups need the server.
    LocalInit();
    ConnectServer();
    ShutdownSink = new VopcShutdownSink;
    AdviseSink(Server, IID_IOPCShutdown, ShutdownSink, &ShutdownPoint, &ShutdownCookie,
               "Unable to get IOPCShutdown connectionpoint!");
    AddMainGroup();
    if (Site == VINTERBERG)
        SetAccessLevel();
    // SyncIO is an interface of the main group, so it can be asked for only after AddMainGroup.
    // Its absence is logged and the pointer left null, which the code that reads and writes tests
    // for.
    if (!ItemMgt || FAILED(ItemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&SyncIO))) || !SyncIO) {
        SyncIO = nullptr;
        LogPrintf("Non-compliant server, SyncIO not supported!\n");
    }
    // This one belongs to the server and not to a group. ReadTimestamp uses it and reports a
    // failure when it is null.
    if (FAILED(Server->QueryInterface(IID_IOPCItemProperties, reinterpret_cast<void**>(&ItemProps))) || !ItemProps) {
        ItemProps = nullptr;
        LogPrintf("Non-compliant server, ItemProperties not supported!\n");
    }
    // The steps are driven either by a schedule group on the server or by the main form's timer,
    // not by both.
    if (ScheduledByTag)
        AddScheduleGroup();
    else
        RunByTimer();

    Report(std::string("\nConnecting Appl: ") + Name() + "\n");
    AddProcessItems(prefix);
    ConnectLinks();
    Summary();
    // The identity group is needed while connecting, as CheckIdentity reads from it, and is
    // dropped once the items are in.
    RemoveIdGroup();
}

// Whole seconds, never negative, and 0 without a current system.
int VopcProc::StepSeconds() const { return CurSystem ? std::max(0, CurSystem->GetNsecs()) : 0; }

void VopcProc::RunByTimer()
{
    if (!CurMainForm || !CurSystem)
        return;
    // One tick per step. A step below a second keeps its own length (in
    // whole seconds it would be 0: a step on every pass of the event loop).
    const double nsecs = double(CurSystem->Nsecs);
    // A step of 10 s gives 10000 ms, and a step of 0.25 s gives 250 ms through the second branch.
    // The limit matters for steps beyond some 24 days, where the milliseconds no longer fit an
    // int.
    int ms = StepSeconds() >= 1 ? int(std::min(double(StepSeconds()) * 1000.0, double(INT_MAX)))
                                : int(std::lround(nsecs * 1000.0));
    // Rounding can still give 0, as for a step of 0.0004 s, and the interval must be at least 1
    // ms.
    if (ms < 1)
        ms = 1;
    CurMainForm->setRunInterval(ms);
}

// Disconnect has to come first, because ConnectionsExit ends the program and nothing after it
// would release the server.
void VopcProc::DisconnectAndExit(int code)
{
    Disconnect();
    ConnectionsExit(code);
}

// ---------------------------------------------------------------------------
// COM and the server

void VopcProc::LocalInit()
{
    // S_FALSE, for a thread that was initialised already, counts as success and needs its own
    // CoUninitialize. After a failure none is due, which is why ComInitialized is set in the other
    // branch only.
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr))
        LogPrintf("LocalInit(): Error from CoInitializeEx: %s\n", HresultText(hr).c_str());
    else
        ComInitialized = true;
    // Callers are authenticated on connection and may impersonate us; the
    // process's security is set once, by the first connection.
    hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IMPERSONATE,
                              nullptr, EOAC_NONE, nullptr);
    // Each later connection in the process gets RPC_E_TOO_LATE here, which is expected and not
    // logged.
    if (FAILED(hr) && hr != RPC_E_TOO_LATE)
        LogPrintf("LocalInit(): Error from CoInitializeSecurity: %s\n", HresultText(hr).c_str());
    // NarrowToWide and FreeComText work with this allocator, so without it no name could be passed
    // to the server and the connection ends.
    hr = CoGetMalloc(MEMCTX_TASK, &Malloc);
    if (FAILED(hr) || !Malloc) {
        Malloc = nullptr;
        LogPrintf("LocalInit(): GetMalloc failed\n");
        // This exit does not go through Disconnect, so the COM initialisation is undone here by
        // hand.
        if (ComInitialized) {
            CoUninitialize();
            ComInitialized = false;
        }
        ConnectionsExit(1);
    }
}

namespace {
// The class of a ProgID; a failure is written to the listing.
bool ClassOf(LPCWSTR progId, CLSID* clsid)
{
    const HRESULT hr = CLSIDFromProgID(progId, clsid);
    if (SUCCEEDED(hr))
        return true;
    std::string line = "CLSIDFromProgID failed for " + NarrowText(progId);
    if (hr == CO_E_CLASSSTRING)
        line += ", Invalid Class String";
    else if (hr == REGDB_E_WRITEREGDB)
        line += ", Write Err";
    VopcProc::Report(line + "\n");
    return false;
}
} // namespace

// Creates the server through its class factory, in any context that COM offers for the class. The
// result is null when the class is unknown or cannot be created; ConnectServer deals with that.
IOPCServer* VopcProc::ConnectLocal(LPCWSTR progId)
{
    CLSID clsid;
    if (!ClassOf(progId, &clsid))
        return nullptr;
    IClassFactory* factory = nullptr;
    if (FAILED(CoGetClassObject(clsid, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory))) ||
        !factory)
        return nullptr;
    IOPCServer* server = nullptr;
    const HRESULT hr = factory->CreateInstance(nullptr, IID_IOPCServer, reinterpret_cast<void**>(&server));
    // The factory is no longer needed whether or not it made a server, since the server holds a
    // reference of its own.
    factory->Release();
    if (FAILED(hr))
        ReleaseItf(server);
    return server;
}

IOPCServer* VopcProc::ConnectRemote(LPCWSTR progId, const char* serverNode)
{
    CLSID clsid;
    if (!ClassOf(progId, &clsid))
        return nullptr;
    // An empty node is this machine: the local-server context, no node.
    const bool here = !serverNode || !*serverNode;
    LPWSTR node = here ? nullptr : NarrowToWide(serverNode, Malloc);
    // The structure only points to the node's name, so the name is freed after the call below and
    // not before.
    COSERVERINFO info{0, node, nullptr, 0};
    // The interface is requested as part of the creation, which saves a second call across the
    // network.
    MULTI_QI qi{&IID_IOPCServer, nullptr, S_OK};
    const HRESULT hr = CoCreateInstanceEx(clsid, nullptr, here ? CLSCTX_LOCAL_SERVER : CLSCTX_REMOTE_SERVER,
                                          here ? nullptr : &info, 1, &qi);
    FreeComText(node, Malloc);
    // The call and the single interface each have a result of their own; the pointer is used only
    // when both succeeded.
    if (SUCCEEDED(hr) && SUCCEEDED(qi.hr) && qi.pItf)
        return reinterpret_cast<IOPCServer*>(qi.pItf);
    ReleaseItf(qi.pItf);
    return nullptr;
}

void VopcProc::ConnectServer()
{
    // An unconfigured name makes no attempt and leaves Server as it was, so that the test at the
    // end handles it like a failed connection.
    if (Is(ServName, Unconfigured)) {
        Report("\nServName NOT CONFIGURED, will not try connection !\n");
    } else {
        LPWSTR progId = NarrowToWide(ServName, Malloc);
        Report(std::string("\nServName = ") + ServName + " ProgId = " + NarrowText(progId) + "\n");
        if (Is(ServNode, LocalNode)) {
            Report("\nServer configured LOCAL, will try local connection !\n");
            Server = ConnectLocal(progId);
        } else {
            Report("\nServer configured REMOTE, will try remote connection !\n");
            Report(std::string("\nServNode = ") + ServNode + "\n");
            Server = ConnectRemote(progId, ServNode);
        }
        FreeComText(progId, Malloc);
    }
    // Ends the program when there is no server, so the steps of Connect that follow use Server
    // without testing it.
    if (!Server) {
        Report("\n");
        ReportAndLog(std::string("UNABLE to connect to server ") + ServName);
        DisconnectAndExit(-1);
    }
}

// Registers a sink for callbacks in three steps: the container, its connection point for the
// interface, then Advise. A failure in any of them is logged and the connection goes on without
// those callbacks.
void VopcProc::AdviseSink(IUnknown* container, REFIID iid, IUnknown* sink, IConnectionPoint** point, DWORD* cookie,
                          const char* missingPoint)
{
    IConnectionPointContainer* cpc = nullptr;
    if (!container ||
        FAILED(container->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc))) || !cpc) {
        LogPrintf("Non-compliant group, IConnectionPointContainer not supported!\n");
        return;
    }
    IConnectionPoint* cp = nullptr;
    const HRESULT found = cpc->FindConnectionPoint(iid, &cp);
    // The connection point has its own reference, so the container can go before the result is
    // looked at.
    cpc->Release();
    DWORD c = 0;
    // The caller's point and cookie are written only after Advise succeeded. The two belong
    // together, as ending the callbacks takes both.
    if (FAILED(found) || !cp || FAILED(cp->Advise(sink, &c))) {
        LogPrintf("%s\n", missingPoint);
        ReleaseItf(cp);
        return;
    }
    *point = cp;
    *cookie = c;
}

// ---------------------------------------------------------------------------
// Groups

bool VopcProc::AddOpcGroup(const char* name, bool active, DWORD rate, OPCHANDLE client, OPCHANDLE* handle,
                           IOPCItemMgt** itemMgt)
{
    // The server may choose another rate than the one requested; this receives the real one, which
    // the listing shows.
    DWORD revised = 0;
    float deadband = 0.0f;
    LPWSTR wide = NarrowToWide(name, Malloc);
    const HRESULT hr = Server && wide ? Server->AddGroup(wide, active ? TRUE : FALSE, rate, client, nullptr,
                                                         &deadband, 0, handle, &revised, IID_IOPCItemMgt,
                                                         reinterpret_cast<IUnknown**>(itemMgt))
                                      : E_FAIL;
    FreeComText(wide, Malloc);
    if (FAILED(hr)) {
        ReleaseItf(*itemMgt);
        Report(std::string("\nError from AddGroup (") + name + ") " + HresultText(hr) + "\n");
        return false;
    }
    Report(std::string("\nAdded group ") + name + ", datarate = " + std::to_string(revised) + " ms\n");
    if (!*itemMgt)
        LogPrintf("Non-compliant server, OPCItemMgt not supported!\n");
    // True says that the group exists on the server. *itemMgt can still be null, so callers have
    // to test it before they add items.
    return true;
}

void VopcProc::AddMainGroup()
{
    AddOpcGroup("KORVAN", true, GroupRate(Site, CurSystem->Nsecs), 0, &GroupHandle, &ItemMgt);
}

// Reads the level, sets it to OPERATOR and reads it again, so that the listing shows the level
// before and after. No failure here stops the connection; it is only listed.
void VopcProc::SetAccessLevel()
{
    IHciAttributes* hci = nullptr;
    const HRESULT hr = Server->QueryInterface(IID_IHciAttributes, reinterpret_cast<void**>(&hci));
    if (FAILED(hr) || !hci) {
        hci = nullptr;
        Report(std::string("\nHCI SUPPORT FAILED") +
               (hr == E_NOINTERFACE ? ", Server does not implement interface" : ", code = " + HresultText(hr)) + "\n");
        return;
    }
    Report("\nHCI SUPPORT OK - Accesslevel will be changed\n");
    LPCWSTR names[1] = {u"AccessLevel"};
    // A level that cannot be read, or is no text, prints nothing, but what the server returned is
    // freed in either case.
    auto showLevel = [&](const char* label) {
        VARIANT* values = nullptr;
        HRESULT* errors = nullptr;
        if (SUCCEEDED(hci->GetAttributes(1, names, &values, &errors)) && values && values[0].vt == VT_BSTR)
            Report(label + NarrowText(values[0].bstrVal) + "\n");
        if (values)
            VariantClear(&values[0]);
        FreeCom(values);
        FreeCom(errors);
    };
    showLevel("AppNode Access level on connection: ");

    Report("AppNode Access level changing to OPERATOR\n");
    VARIANT level;
    VariantInit(&level);
    level.vt = VT_BSTR;
    level.bstrVal = SysAllocString(u"OPERATOR");
    HRESULT* errors = nullptr;
    // A call that returns S_FALSE with E_ACCESSDENIED for the attribute ends up as "Access
    // denied". S_FALSE without an error array is turned into E_FAIL, so it is not listed as a
    // success.
    HRESULT set = level.bstrVal ? hci->SetAttributes(1, names, &level, &errors) : E_OUTOFMEMORY;
    // The attribute's own result when the call went through.
    if (SUCCEEDED(set) && errors && errors[0] != S_OK)
        set = errors[0];
    else if (SUCCEEDED(set) && set != S_OK && !errors)
        set = E_FAIL;
    if (SUCCEEDED(set))
        Report("SetAttribute succeded, reading attribute to verify \n");
    else
        Report("SetAttribute failed with code: " + AccessErrorText(set) + "\n");
    // The text stays ours after the call, whether the server took it or not, and is freed here.
    VariantClear(&level);
    FreeCom(errors);
    showLevel("Access level after SetAttribute= ");
    hci->Release();
}

bool VopcProc::AddIdGroup()
{
    if (!AddOpcGroup("KORVAN_ID", false, Site == VINTERBERG ? 60000 : 0, 0, &IdGroupHandle, &IdItemMgt))
        return false;
    // Noted as soon as the group exists, before its interfaces are checked, so that RemoveIdGroup
    // also removes a group that turned out to be unusable.
    IdGroupAdded = true;
    if (!IdItemMgt || FAILED(IdItemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&IdSyncIO))) ||
        !IdSyncIO) {
        IdSyncIO = nullptr;
        LogPrintf("Non-compliant server, SyncIO not supported!\n");
    }
    return IdItemMgt != nullptr;
}

bool VopcProc::AddIdItem(const char* name, OPCHANDLE* handle)
{
    // The group is created with the first identity item; a connection that checks no identity
    // never adds it. After a failed attempt the flag is still false, and the next item tries
    // again.
    if (!IdGroupAdded)
        AddIdGroup();
    const std::string id = Site == VINTERBERG_IP21 ? std::string("\"") + (name ? name : "") + "\"" : (name ? name : "");
    VARTYPE canonical = VT_EMPTY;
    if (!AddToGroup(IdItemMgt, id, 42, handle, &canonical)) {
        Report("\nERROR adding Item: " + id + "\n");
        // At these two sites an identity item that cannot be added ends the program. Elsewhere the
        // caller gets false and continues.
        if (Site == VINTERBERG || Site == VINTERBERG_IP21)
            DisconnectAndExit(0);
        return false;
    }
    Report("\t " + id + "\t Datatype=" + ItemTypeText(canonical, true) + "\n");
    return true;
}

bool VopcProc::ReadIdText(OPCHANDLE handle, std::string* text, int* quality)
{
    // Both outputs are reset first, so a failed read leaves an empty text and quality 0.
    text->clear();
    *quality = 0;
    OPCITEMSTATE* states = nullptr;
    HRESULT* errors = nullptr;
    // The group was added inactive, so the server does not keep its cache up to date; the value
    // has to come from the device.
    HRESULT hr = IdSyncIO ? IdSyncIO->Read(OPC_DS_DEVICE, 1, &handle, &states, &errors) : E_NOINTERFACE;
    // The call's result, missing arrays and the item's own error are folded into hr, so that one
    // test below covers them all.
    if (SUCCEEDED(hr) && (!states || !errors))
        hr = E_FAIL;
    else if (SUCCEEDED(hr) && FAILED(errors[0]))
        hr = errors[0];
    bool taken = false;
    if (FAILED(hr)) {
        LogPrintf("%d Error on read -errcode %s\n", CurN(), HresultText(hr).c_str());
    } else {
        const OPCITEMSTATE& state = states[0];
        *quality = (state.wQuality & OPC_QUALITY_MASK) == OPC_QUALITY_GOOD ? 1 : 0;
        if (state.vDataValue.vt == VT_BSTR) {
            *text = NarrowText(state.vDataValue.bstrVal);
            taken = true;
        } else {
            *quality = 0;
            LogPrintf("%d Expected string, failed read!\n", CurN());
        }
    }
    if (states)
        VariantClear(&states[0].vDataValue);
    FreeCom(states);
    FreeCom(errors);
    // True when a text was read, whatever its quality; the quality is returned separately.
    return taken;
}

// Adds the group inactive. Items join it while the links connect, and Summary switches it on, so
// no data change arrives before the items are complete.
bool VopcProc::AddAsyncGroup()
{
    if (!AddOpcGroup("KORVAN_ASYNC", false, GroupRate(Site, CurSystem->Nsecs), 0, &AsyncGroupHandle,
                     &AsyncItemMgt))
        return false;
    AsyncGroupAdded = true;
    if (!AsyncItemMgt)
        return false;
    // Without this interface sampled items can still report; AsyncWrite tests the pointer and
    // returns false.
    if (FAILED(AsyncItemMgt->QueryInterface(IID_IOPCAsyncIO2, reinterpret_cast<void**>(&AsyncIO))) || !AsyncIO) {
        AsyncIO = nullptr;
        LogPrintf("Non-compliant server, AsyncIO2 not supported!\n");
    }
    if (FAILED(Server->GetGroupByName(u"KORVAN_ASYNC", IID_IOPCGroupStateMgt,
                                      reinterpret_cast<IUnknown**>(&AsyncGroupState))) ||
        !AsyncGroupState) {
        AsyncGroupState = nullptr;
        LogPrintf("Non-compliant server, GroupState not supported!\n");
    }
    // The sink is made and registered before callbacks are enabled below. It holds a pointer to
    // this connection, which therefore has to outlive the registration.
    AsyncSink = new VopcDataCallback(this);
    AdviseSink(AsyncItemMgt, IID_IOPCDataCallback, AsyncSink, &AsyncPoint, &AsyncCookie,
               "Unable to get IOPCDataCallback connectionpoint!");
    if (AsyncIO)
        AsyncIO->SetEnable(TRUE);
    return true;
}

// ---------------------------------------------------------------------------
// Process-level items and the links

bool VopcProc::SteersApplication() const
{
    return Application && (Application->IsKind(ApplKind::Mpc) || Application->IsKind(ApplKind::Prbs) ||
                           Application->IsKind(ApplKind::Srto));
}

bool VopcProc::MpcOrPrbs() const
{
    // Unlike SteersApplication, this leaves out the Srto kind.
    return Application && (Application->IsKind(ApplKind::Mpc) || Application->IsKind(ApplKind::Prbs));
}

void VopcProc::AddProcessItems(const std::string& prefix)
{
    if (Site == OPCSIMUL || Site == SITENONE || Site == VINTERBERG_IP21 || Site == BREKKVIK_IP21) {
        Report("\nSite setup does not require Appl connection!\n");
        return;
    }
    if (!SteersApplication())
        return;
    const VopcSuffixes& suffixes = VopcDefaultSuffixes(Site);
    // The identity is checked before any process item is added, so a wrong name at VINTERBERG
    // stops the connection while it has not yet touched the plant's tags.
    CheckIdentity(IdTag, prefix, suffixes.id);
    const char* const p = prefix.c_str();
    MakeTagName(p, ProcTag, "");
    // An Srto application gets no AllowActive item. For the other kinds it is the one item here
    // whose failure is tested and ends the program.
    if (!Application->IsKind(ApplKind::Srto)) {
        MakeTagName(p, AllowActiveTag, suffixes.allowActive);
        Report(" AllowActTag: ");
        if (!AllowActiveTag.Add(0, 0)) {
            ReportAndLog(" AllowActivTag is critical, exiting");
            DisconnectAndExit(0);
        }
    }
    MakeTagName(p, StatusTag, suffixes.status);
    Report(" StatusTag: ");
    StatusTag.Add(1, 0);
    MakeTagName(p, PulsTag, suffixes.puls);
    Report(" PulsTag: ");
    PulsTag.Add(1, 0);
    // VopcNotUsed as a default suffix marks an item that the site does not have.
    if (!Is(suffixes.servFactor, VopcNotUsed)) {
        MakeTagName(p, ServFactorTag, suffixes.servFactor);
        ServFactorTag.Add(1, 0);
    }
    // A configured CPU time tag is added even where the site has no default suffix for it.
    if (CPUTimeTag.IsConfigured() || !Is(suffixes.cpuTime, VopcNotUsed)) {
        MakeTagName(p, CPUTimeTag, suffixes.cpuTime);
        Report(" CPUTimeTag: ");
        CPUTimeTag.Add(1, 0);
    }
}

void VopcProc::CheckIdentity(std::string& idTag, const std::string& base, const char* suffix)
{
    // With neither a configured tag nor a suffix there is nothing to compare, and the connection
    // continues unchecked.
    if (idTag.empty() && Is(suffix, VopcNotUsed))
        return;
    // The name that is built here stays in the caller's string: a base of C1 and a suffix of _ID
    // would leave C1_ID there.
    if (idTag.empty())
        idTag = base + suffix;
    Report(" IdTag: " + idTag);
    OPCHANDLE handle = 0;
    if (!AddIdItem(idTag.c_str(), &handle))
        return;
    std::string text;
    int quality = 0;
    if (!ReadIdText(handle, &text, &quality)) {
        if (Site == VINTERBERG) {
            LogPrintf("*** VopcProc %s: the identity item %s could not be read - exiting ***\n", Name(),
                      idTag.c_str());
            DisconnectAndExit(0);
        }
        return;
    }
    // The other sites read the item and show it in the listing, but do not compare its text.
    if (Site != VINTERBERG)
        return;
    // Trailing blanks are dropped, so "COL1  " matches COL1, and a text of blanks only becomes
    // empty. Leading blanks and case still count in the comparison.
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    if (text != Name()) {
        ReportAndLog(" ERROR, IdTag differs from VopcProc id, IdTag= " + text + ", VopcProcId=" + Name());
        DisconnectAndExit(0);
    }
}

void VopcProc::ConnectLinks()
{
    // Every link first finds its variable, then connects its items (a
    // link's own Calc(0x1) adds them; its variable is bound by then). A
    // link that the binding duplicates is inserted after it and handled in
    // turn.
    for (node* c = First(); c; c = c->Next())
        if (auto* link = dynamic_cast<Pvr*>(c))
            link->Pvr::Calc(CalcFlag::Init);
    // The loop above names Pvr::Calc outright, so no override adds items before every variable is
    // bound. This one calls each child's own Calc, whether it is a Pvr or not, and reads Next()
    // only afterwards, so a newly inserted link is met too.
    for (node* c = First(); c; c = c->Next())
        c->Calc(CalcFlag::Init);
}

// ---------------------------------------------------------------------------
// The end of the connection

void VopcProc::Summary()
{
    const int changeItems = int(ChangeItemTypes.size());
    Report(std::string("\n ") + CurSystem->TimeText(2) + ": All OPC Items connected: \n");
    Report("\t Sync read items: " + std::to_string(ReadCount) + "\n");
    Report("\t Sync write items: " + std::to_string(WriteCount) + "\n");
    if (changeItems > 0)
        Report("\t Items in Sync group written/read on change: " + std::to_string(changeItems) + "\n");
    // Change items are in the main group but outside its tables, so they are added to the number
    // of table handles.
    Report("\t Total item in KORVAN Sync group : " + std::to_string(SyncClientHandles + changeItems) + "\n");
    // The note applies to the whole connection, so the first such link prints it and the search
    // stops.
    for (node* c = First(); c; c = c->Next()) {
        auto* mv = dynamic_cast<VopcMvr*>(c);
        if (mv && mv->SpCalcTag.connected) {
            Report("\t A set point not read GOOD is never written back: in such a step nothing goes to the "
                   "station\n");
            break;
        }
    }
    if (!RefusedWrites.empty()) {
        // Set points or flags that never reach the plant: the operator is
        // told when the system starts, not only on the listing.
        std::string names;
        for (const std::string& n : RefusedWrites)
            names += (names.empty() ? "" : ", ") + n;
        // Two refused items A and B on a connection named blend give "2 OPC write items of blend
        // already written by another link, not written: A, B".
        const std::string text = std::to_string(RefusedWrites.size()) + " OPC write item" +
                                 (RefusedWrites.size() > 1 ? "s" : "") + " of " + Name() +
                                 " already written by another link, not written: " + names;
        PostMsg(1, this, text.c_str());
    }
    if (AsyncGroupAdded) {
        // Reports start now that every item is in.
        if (AsyncGroupState) {
            BOOL active = TRUE;
            DWORD revised = 0;
            // A null argument leaves that property of the group unchanged, so this call changes
            // nothing but the active state. The revised rate is an output that the call requires.
            AsyncGroupState->SetState(nullptr, &revised, &active, nullptr, nullptr, nullptr, nullptr);
        }
        Report("\t Items in KORVAN_ASYNC group: " + std::to_string(AsyncTags.size()) + "\n");
    }
}

void VopcProc::RemoveIdGroup()
{
    // Our references are given up first, and also when there is no group or server left to remove
    // it from.
    ReleaseItf(IdSyncIO);
    ReleaseItf(IdItemMgt);
    if (!IdGroupAdded || !Server)
        return;
    auto groupCount = [&](const char* label) {
        OPCSERVERSTATUS* status = nullptr;
        if (SUCCEEDED(Server->GetStatus(&status)) && status)
            Report(label + std::to_string(status->dwGroupCount) + "\n");
        // The vendor text is a separate allocation that the structure points to, so it is freed
        // before the structure.
        if (status)
            FreeCom(status->szVendorInfo);
        FreeCom(status);
    };
    groupCount("\tGroup count prior to releasing KORVAN_ID group: ");
    // TRUE forces the removal even if something still refers to the group.
    Server->RemoveGroup(IdGroupHandle, TRUE);
    // With the flag cleared a second call does nothing more, and a later AddIdItem would create
    // the group again.
    IdGroupAdded = false;
    groupCount("\tGroup count after release of KORVAN_ID group: ");
}
