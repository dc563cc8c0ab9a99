// The simulated OPC server: the COM objects of the server and its groups,
// and the Simulation that holds the plant's items and drives them.
#include "opcsim.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

namespace OpcSim {

namespace {

class SimServer;
class SimGroup;

constexpr HRESULT CONNECT_E_ADVISELIMIT = MakeHresult(0x80040201);

// The start of a method: E_INVALIDARG when a result pointer is missing,
// else the result pointers set to none and the call counted (with the
// fault it is given, if any).
template <typename Owner, typename... Out>
HRESULT Begin(Owner& owner, Call call, Out**... out)
{
    if ((!out || ...))
        return E_INVALIDARG;
    ((*out = nullptr), ...);
    return owner.Enter(call);
}

// The answer of the methods the server does not offer: every result
// pointer given is set to none.
template <typename... Out>
HRESULT NotImplemented(Out**... out)
{
    ((out ? (*out = nullptr, 0) : 0), ...);
    return E_NOTIMPL;
}

template <typename T>
T* AllocArray(DWORD n)
{
    void* p = CoTaskMemAlloc(sizeof(T) * (n ? n : 1));
    if (p)
        std::memset(p, 0, sizeof(T) * (n ? n : 1));
    return static_cast<T*>(p);
}

LPWSTR AllocWide(const std::string& text)
{
    const std::u16string w = ComStandIn::Wide(text);
    auto* p = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(WCHAR)));
    if (p) {
        std::memcpy(p, w.c_str(), (w.size() + 1) * sizeof(WCHAR));
    }
    return p;
}

double NumberOf(const VARIANT& v)
{
    VARIANT r;
    VariantInit(&r);
    if (FAILED(VariantChangeType(&r, &v, 0, VT_R8)))
        return std::numeric_limits<double>::quiet_NaN();
    return r.dblVal;
}

std::string TextOf(const VARIANT& v)
{
    return v.vt == VT_BSTR ? ComStandIn::Narrow(v.bstrVal) : std::string();
}

// Whether values of one type can be handed out as another.
bool Convertible(VARTYPE from, VARTYPE to)
{
    return to == VT_EMPTY || from == to || (ComStandIn::IsNumberType(from) && ComStandIn::IsNumberType(to));
}

// A connection point held inside its container: references count on the
// container, and the advised sinks are held as the interface I.
template <typename I>
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* owner, const IID& iid, size_t limit)
        : owner_(owner), iid_(iid), limit_(limit) {}
    ~ConnectionPoint() { ReleaseAll(); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT GetConnectionInterface(IID* pIID) override
    {
        if (!pIID)
            return E_POINTER;
        *pIID = iid_;
        return S_OK;
    }
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override
    {
        if (!ppCPC)
            return E_POINTER;
        owner_->AddRef();
        *ppCPC = owner_;
        return S_OK;
    }
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        if (sinks_.size() >= limit_)
            return CONNECT_E_ADVISELIMIT;
        I* itf = nullptr;
        if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&itf))) || !itf)
            return CONNECT_E_CANNOTCONNECT;
        *cookie = ++lastCookie_;
        sinks_.emplace_back(*cookie, itf);
        return S_OK;
    }
    HRESULT Unadvise(DWORD cookie) override
    {
        for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
            if (it->first == cookie) {
                I* itf = it->second;
                sinks_.erase(it);
                itf->Release();
                return S_OK;
            }
        }
        return CONNECT_E_NOCONNECTION;
    }
    HRESULT EnumConnections(IUnknown** ppEnum) override { return NotImplemented(ppEnum); }

    std::vector<I*> Sinks() const
    {
        std::vector<I*> out;
        for (const auto& s : sinks_)
            out.push_back(s.second);
        return out;
    }
    void ReleaseAll()
    {
        auto sinks = std::move(sinks_);
        sinks_.clear();
        for (auto& s : sinks)
            s.second->Release();
    }

private:
    IConnectionPointContainer* owner_;
    IID iid_;
    size_t limit_;
    DWORD lastCookie_ = 0;
    std::vector<std::pair<DWORD, I*>> sinks_;
};

} // namespace

// ---------------------------------------------------------------------------
// The plant's state

struct Item {
    explicit Item(const std::string& id) : id(id) { VariantInit(&value); }
    ~Item() { VariantClear(&value); }
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    std::string id;
    VARTYPE type = VT_R8;
    VARIANT value;
    WORD quality = OPC_QUALITY_GOOD;
    long long stampMs = 0;
    DWORD rights = OPC_READABLE | OPC_WRITEABLE;
    HRESULT readError = S_OK;
    HRESULT writeError = S_OK;
    HRESULT propertyError = S_OK;
    // The groups that hold the item, with its server handle in each.
    std::vector<std::pair<SimGroup*, OPCHANDLE>> holders;
};

struct Fault {
    Call call;
    HRESULT hr;
    std::string group;
    int times;
};

// One first-order lag with dead time from a written item into a read item.
struct Lag {
    Item* written;
    double tau;
    double gain;
    double bias;
    double deadTime;
    // The lag's part of the read item (kept for all but an item's first lag,
    // whose part is the item's value less the others).
    double state;
    // With a dead time: the written item's value from each time on (plant
    // seconds), oldest first, back to the one in effect a dead time ago.
    std::deque<std::pair<double, double>> inputs;

    // Records the written item's value u at plant time t.
    void Record(double t, double u);
    // Moves the state from t0 to t1; false when no input in that time was
    // a number (the state held).
    bool Integrate(double t0, double t1);
};

// A read item and the lags that add up to it.
struct Response {
    Item* read;
    std::vector<Lag> lags;
};

struct Simulation::Impl {
    ~Impl();
    HRESULT Enter(Call call, const std::string& group);
    Item* Find(const std::string& id) const;
    Item& Make(const std::string& id);
    void Changed(Item& item);
    HRESULT ApplyWrite(Item* item, const VARIANT& v);
    int Pump();
    // Runs the pump timer while pumping is asked for and some client holds
    // a server, stops it otherwise.
    void FollowClients();

    std::string progId;
    CLSID clsid{};
    std::map<std::string, std::unique_ptr<Item>> items;
    std::map<std::string, HRESULT> addFaults; // by item ID, also of IDs the server does not have
    unsigned interfaces = Standard;
    std::vector<Fault> faults;
    bool disconnected = false;
    DWORD fastestRate = 100;
    std::map<std::string, std::string> attributes{{"AccessLevel", "VIEW"}};
    std::map<std::string, HRESULT> attributeFaults;
    std::vector<WriteCall> writes;
    int counts[int(Call::Count)] = {};
    int deviceReads = 0;
    std::vector<SimServer*> servers;
    bool pumpInCalls = false;
    bool pumping = false;
    std::unique_ptr<QTimer> timer;
    int pumpInterval = 0; // ms; 0: not asked to pump
    QElapsedTimer sinceTick;
    std::vector<Response> responses;
    double plantTime = 0.0; // seconds advanced
    double speed = 1.0;
    OPCHANDLE nextHandle = 0x1000;
    int groupSerial = 0;
};

namespace {

// ---------------------------------------------------------------------------
// The server

class SimServer final : public IOPCServer,
                        public IOPCItemProperties,
                        public IConnectionPointContainer,
                        public IHciAttributes {
public:
    explicit SimServer(Simulation::Impl* sim)
        : sim(sim), shutdownPoint(this, IID_IOPCShutdown, 8), startMs(ComStandIn::Now())
    {
        sim->servers.push_back(this);
        sim->FollowClients();
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    // IOPCServer
    HRESULT AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
                     LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID, OPCHANDLE* phServerGroup,
                     DWORD* pRevisedUpdateRate, REFIID riid, IUnknown** ppUnk) override;
    HRESULT GetErrorString(HRESULT dwError, LCID, LPWSTR* ppString) override;
    HRESULT GetGroupByName(LPCWSTR szName, REFIID riid, IUnknown** ppUnk) override;
    HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) override;
    HRESULT RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce) override;
    HRESULT CreateGroupEnumerator(OPCENUMSCOPE, REFIID, IUnknown** ppUnk) override { return NotImplemented(ppUnk); }

    // IOPCItemProperties
    HRESULT QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                     LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes) override;
    HRESULT GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs, VARIANT** ppvData,
                              HRESULT** ppErrors) override;
    HRESULT LookupItemIDs(LPWSTR, DWORD, DWORD*, LPWSTR** ppszNewItemIDs, HRESULT** ppErrors) override
    {
        return NotImplemented(ppszNewItemIDs, ppErrors);
    }

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override { return NotImplemented(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // IHciAttributes
    HRESULT SetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT* pValues, HRESULT** ppErrors) override;
    HRESULT GetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT** ppValues, HRESULT** ppErrors) override;

    HRESULT Enter(Call call, const std::string& group = std::string())
    {
        if (!sim)
            return RPC_E_DISCONNECTED;
        return sim->Enter(call, group);
    }
    bool Has(unsigned itf) const { return sim && (sim->interfaces & itf); }
    SimGroup* FindGroup(const std::string& name) const;

    Simulation::Impl* sim; // null once the simulation is gone
    std::vector<SimGroup*> groups;
    ConnectionPoint<IOPCShutdown> shutdownPoint;
    long long startMs;
    ULONG refs = 0;

private:
    ~SimServer();
};

// ---------------------------------------------------------------------------
// A group

class SimGroup final : public IOPCItemMgt,
                       public IOPCSyncIO,
                       public IOPCAsyncIO2,
                       public IOPCGroupStateMgt,
                       public IConnectionPointContainer {
public:
    struct Member {
        Item* item;
        OPCHANDLE client;
        bool active;
        VARTYPE requested;
    };
    enum class Report { DataChange, ReadComplete, WriteComplete };
    struct Pending {
        Report kind;
        DWORD transaction;
        std::vector<OPCHANDLE> handles;
        std::vector<HRESULT> errors; // write completion
    };

    SimGroup(SimServer* server, const std::string& name, bool active, DWORD rate, OPCHANDLE clientHandle,
             float deadband, LONG timeBias, DWORD lcid)
        : server(server), name(name), active(active), rate(rate), clientHandle(clientHandle),
          deadband(deadband), timeBias(timeBias), lcid(lcid), dataPoint(this, IID_IOPCDataCallback, 1)
    {
        serverHandle = server->sim->nextHandle++;
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        const ULONG left = --refs;
        if (left == 0)
            delete this;
        return left;
    }

    // IOPCItemMgt
    HRESULT AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                     HRESULT** ppErrors) override;
    HRESULT ValidateItems(DWORD, OPCITEMDEF*, BOOL, OPCITEMRESULT** ppResults, HRESULT** ppErrors) override
    {
        return NotImplemented(ppResults, ppErrors);
    }
    HRESULT RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override;
    HRESULT SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors) override;
    HRESULT SetClientHandles(DWORD, OPCHANDLE*, OPCHANDLE*, HRESULT** ppErrors) override
    {
        return NotImplemented(ppErrors);
    }
    HRESULT SetDatatypes(DWORD, OPCHANDLE*, VARTYPE*, HRESULT** ppErrors) override { return NotImplemented(ppErrors); }
    HRESULT CreateEnumerator(REFIID, IUnknown** ppUnk) override { return NotImplemented(ppUnk); }

    // IOPCSyncIO (the first Read and Write) and IOPCAsyncIO2 (the second
    // pair): methods of the same names with different arguments.
    HRESULT Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                 HRESULT** ppErrors) override;
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) override;
    HRESULT Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                 HRESULT** ppErrors) override;
    HRESULT Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                  DWORD* pdwCancelID, HRESULT** ppErrors) override;
    HRESULT Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID) override;
    HRESULT Cancel2(DWORD) override { return Gone() ? Gone() : E_FAIL; }
    HRESULT SetEnable(BOOL bEnable) override;
    HRESULT GetEnable(BOOL* pbEnable) override;

    // IOPCGroupStateMgt
    HRESULT GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias, FLOAT* pPercentDeadband,
                     DWORD* pLCID, OPCHANDLE* phClientGroup, OPCHANDLE* phServerGroup) override;
    HRESULT SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive, LONG* pTimeBias,
                     FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup) override;
    HRESULT SetName(LPCWSTR) override { return E_NOTIMPL; }
    HRESULT CloneGroup(LPCWSTR, REFIID, IUnknown** ppUnk) override { return NotImplemented(ppUnk); }

    // IConnectionPointContainer
    HRESULT EnumConnectionPoints(IUnknown** ppEnum) override { return NotImplemented(ppEnum); }
    HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    // The simulation, or null when the group was removed or the server is gone.
    Simulation::Impl* Sim() const { return server ? server->sim : nullptr; }
    // RPC_E_DISCONNECTED (server gone), E_FAIL (group removed) or S_OK.
    HRESULT Gone() const
    {
        if (!server)
            return E_FAIL;
        if (!server->sim || server->sim->disconnected)
            return RPC_E_DISCONNECTED;
        return S_OK;
    }
    HRESULT Enter(Call call)
    {
        if (!server)
            return E_FAIL;
        return server->Enter(call, name);
    }
    bool Has(unsigned itf) const { return server && server->Has(itf); }
    // Leaves the server: the items forget the group.
    void Detach();
    // Queues a data change of one member (when the group and member are active).
    void Queue(OPCHANDLE handle);
    void QueueAllActive(DWORD transaction, bool refresh);
    int Deliver();

    SimServer* server;
    std::string name;
    bool active;
    BOOL enabled = TRUE;
    DWORD rate;
    OPCHANDLE clientHandle;
    OPCHANDLE serverHandle = 0;
    float deadband;
    LONG timeBias;
    DWORD lcid;
    std::unordered_map<OPCHANDLE, Member> members;
    std::vector<OPCHANDLE> order;
    ConnectionPoint<IOPCDataCallback> dataPoint;
    std::set<OPCHANDLE> changed;
    std::vector<Pending> pending;
    DWORD lastCancel = 0;
    ULONG refs = 0;

private:
    ~SimGroup() { Detach(); }
    HRESULT ValueOf(const Member& m, bool cache, VARIANT* value, WORD* quality, FILETIME* stamp) const;
    HRESULT WriteItems(DWORD count, OPCHANDLE* handles, VARIANT* values, bool async, DWORD transaction,
                       HRESULT callResult, std::vector<HRESULT>& results);
    int Send(IOPCDataCallback* sink, const Pending& p);
};

// ---------------------------------------------------------------------------
// SimServer

SimServer::~SimServer()
{
    shutdownPoint.ReleaseAll();
    auto held = std::move(groups);
    groups.clear();
    for (SimGroup* g : held) {
        g->Detach();
        g->Release();
    }
    if (sim) {
        auto& list = sim->servers;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        sim->FollowClients();
    }
}

HRESULT SimServer::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!sim || sim->disconnected)
        return RPC_E_DISCONNECTED;
    if (riid == IID_IUnknown || riid == IID_IOPCServer)
        *ppv = static_cast<IOPCServer*>(this);
    else if (riid == IID_IOPCItemProperties && Has(ItemProperties))
        *ppv = static_cast<IOPCItemProperties*>(this);
    else if (riid == IID_IConnectionPointContainer && Has(ServerConnectionPoints))
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == IID_IHciAttributes && Has(Vendor)) {
        const HRESULT fault = sim->Enter(Call::QueryVendor, std::string());
        if (FAILED(fault))
            return fault;
        *ppv = static_cast<IHciAttributes*>(this);
    } else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

SimGroup* SimServer::FindGroup(const std::string& name) const
{
    for (SimGroup* g : groups)
        if (g->name == name)
            return g;
    return nullptr;
}

HRESULT SimServer::AddGroup(LPCWSTR szName, BOOL bActive, DWORD dwRequestedUpdateRate, OPCHANDLE hClientGroup,
                            LONG* pTimeBias, FLOAT* pPercentDeadband, DWORD dwLCID, OPCHANDLE* phServerGroup,
                            DWORD* pRevisedUpdateRate, REFIID riid, IUnknown** ppUnk)
{
    if (!phServerGroup || !pRevisedUpdateRate || !ppUnk)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    std::string name = szName ? ComStandIn::Narrow(szName) : std::string();
    const HRESULT entered = Enter(Call::AddGroup, name);
    if (FAILED(entered))
        return entered;
    if (name.empty())
        name = "Group" + std::to_string(++sim->groupSerial);
    if (FindGroup(name))
        return OPC_E_DUPLICATENAME;
    const float deadband = pPercentDeadband ? *pPercentDeadband : 0.0f;
    if (!(deadband >= 0.0f && deadband <= 100.0f))
        return E_INVALIDARG;
    const DWORD revised = std::max(dwRequestedUpdateRate, sim->fastestRate);
    auto* g = new SimGroup(this, name, bActive != FALSE, revised, hClientGroup, deadband,
                           pTimeBias ? *pTimeBias : 0, dwLCID);
    g->AddRef();
    groups.push_back(g);
    *phServerGroup = g->serverHandle;
    *pRevisedUpdateRate = revised;
    // Without the interface asked for, a non-compliant server hands the
    // group back as none.
    if (FAILED(g->QueryInterface(riid, reinterpret_cast<void**>(ppUnk))))
        *ppUnk = nullptr;
    if (entered != S_OK)
        return entered;
    return revised != dwRequestedUpdateRate ? OPC_S_UNSUPPORTEDRATE : S_OK;
}

HRESULT SimServer::GetErrorString(HRESULT dwError, LCID, LPWSTR* ppString)
{
    if (!ppString)
        return E_INVALIDARG;
    char text[48];
    std::snprintf(text, sizeof text, "OPC result 0x%08X", unsigned(dwError));
    *ppString = AllocWide(text);
    return *ppString ? S_OK : E_OUTOFMEMORY;
}

HRESULT SimServer::GetGroupByName(LPCWSTR szName, REFIID riid, IUnknown** ppUnk)
{
    if (!ppUnk || !szName)
        return E_INVALIDARG;
    *ppUnk = nullptr;
    const std::string name = ComStandIn::Narrow(szName);
    const HRESULT entered = Enter(Call::GetGroupByName, name);
    if (FAILED(entered))
        return entered;
    SimGroup* g = FindGroup(name);
    if (!g)
        return E_INVALIDARG;
    const HRESULT hr = g->QueryInterface(riid, reinterpret_cast<void**>(ppUnk));
    return FAILED(hr) ? hr : entered;
}

HRESULT SimServer::GetStatus(OPCSERVERSTATUS** ppServerStatus)
{
    const HRESULT entered = Begin(*this, Call::GetStatus, ppServerStatus);
    if (FAILED(entered))
        return entered;
    auto* st = AllocArray<OPCSERVERSTATUS>(1);
    st->ftStartTime = ComStandIn::FileTimeFromMsecs(startMs);
    st->ftCurrentTime = ComStandIn::FileTimeFromMsecs(ComStandIn::Now());
    st->ftLastUpdateTime = st->ftCurrentTime;
    st->dwServerState = OPC_STATUS_RUNNING;
    st->dwGroupCount = DWORD(groups.size());
    st->wMajorVersion = 2;
    st->wMinorVersion = 5;
    st->szVendorInfo = AllocWide("Korvan simulated OPC server");
    *ppServerStatus = st;
    return entered;
}

HRESULT SimServer::RemoveGroup(OPCHANDLE hServerGroup, BOOL bForce)
{
    const HRESULT entered = Enter(Call::RemoveGroup);
    if (FAILED(entered))
        return entered;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](SimGroup* g) { return g->serverHandle == hServerGroup; });
    if (it == groups.end())
        return E_INVALIDARG;
    SimGroup* g = *it;
    groups.erase(it);
    const bool inUse = g->refs > 1;
    g->Detach();
    g->Release();
    return !bForce && inUse ? OPC_S_INUSE : entered;
}

HRESULT SimServer::QueryAvailableProperties(LPWSTR szItemID, DWORD* pdwCount, DWORD** ppPropertyIDs,
                                            LPWSTR** ppDescriptions, VARTYPE** ppvtDataTypes)
{
    if (!pdwCount)
        return E_INVALIDARG;
    *pdwCount = 0;
    const HRESULT entered = Begin(*this, Call::GetItemProperties, ppPropertyIDs, ppDescriptions, ppvtDataTypes);
    if (FAILED(entered))
        return entered;
    const std::string id = ComStandIn::Narrow(szItemID);
    if (id.empty())
        return OPC_E_INVALIDITEMID;
    if (!sim->Find(id))
        return OPC_E_UNKNOWNITEMID;
    static const struct {
        DWORD id;
        const char* text;
        VARTYPE vt;
    } props[] = {{OPC_PROP_CDT, "Item Canonical DataType", VT_I2}, {OPC_PROP_VALUE, "Item Value", VT_VARIANT},
                 {OPC_PROP_QUALITY, "Item Quality", VT_I2},        {OPC_PROP_TIME, "Item Timestamp", VT_DATE},
                 {OPC_PROP_RIGHTS, "Item Access Rights", VT_I4},   {OPC_PROP_SCANRATE, "Server Scan Rate", VT_R4}};
    const DWORD n = DWORD(std::size(props));
    *ppPropertyIDs = AllocArray<DWORD>(n);
    *ppDescriptions = AllocArray<LPWSTR>(n);
    *ppvtDataTypes = AllocArray<VARTYPE>(n);
    for (DWORD i = 0; i < n; ++i) {
        (*ppPropertyIDs)[i] = props[i].id;
        (*ppDescriptions)[i] = AllocWide(props[i].text);
        (*ppvtDataTypes)[i] = props[i].vt;
    }
    *pdwCount = n;
    return S_OK;
}

HRESULT SimServer::GetItemProperties(LPWSTR szItemID, DWORD dwCount, DWORD* pdwPropertyIDs, VARIANT** ppvData,
                                     HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::GetItemProperties, ppvData, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !pdwPropertyIDs)
        return E_INVALIDARG;
    const std::string id = ComStandIn::Narrow(szItemID);
    if (id.empty())
        return OPC_E_INVALIDITEMID;
    Item* item = sim->Find(id);
    if (!item)
        return OPC_E_UNKNOWNITEMID;
    VARIANT* values = AllocArray<VARIANT>(dwCount);
    HRESULT* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        VARIANT& v = values[i];
        VariantInit(&v);
        if (item->propertyError != S_OK) {
            errors[i] = item->propertyError;
            allGood = false;
            continue;
        }
        switch (pdwPropertyIDs[i]) {
        case OPC_PROP_CDT: v.vt = VT_I2; v.iVal = SHORT(item->type); break;
        case OPC_PROP_VALUE: VariantCopy(&v, &item->value); break;
        case OPC_PROP_QUALITY: v.vt = VT_I2; v.iVal = SHORT(item->quality); break;
        case OPC_PROP_TIME: v.vt = VT_DATE; v.date = ComStandIn::DateFromMsecs(item->stampMs); break;
        case OPC_PROP_RIGHTS: v.vt = VT_I4; v.lVal = LONG(item->rights); break;
        case OPC_PROP_SCANRATE: v.vt = VT_R4; v.fltVal = float(sim->fastestRate); break;
        default:
            errors[i] = OPC_E_INVALID_PID;
            allGood = false;
            break;
        }
    }
    *ppvData = values;
    *ppErrors = errors;
    if (entered != S_OK)
        return entered;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimServer::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (!sim)
        return RPC_E_DISCONNECTED;
    if (riid != IID_IOPCShutdown || !Has(ShutdownPoint))
        return CONNECT_E_NOCONNECTION;
    shutdownPoint.AddRef();
    *ppCP = &shutdownPoint;
    return S_OK;
}

HRESULT SimServer::SetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT* pValues, HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::VendorSet, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !pszNames || !pValues)
        return E_INVALIDARG;
    HRESULT* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        const std::string name = ComStandIn::Narrow(pszNames[i]);
        auto fault = sim->attributeFaults.find(name);
        if (fault != sim->attributeFaults.end())
            errors[i] = fault->second;
        else if (!sim->attributes.count(name))
            errors[i] = E_NOTIMPL;
        else if (pValues[i].vt != VT_BSTR)
            errors[i] = E_INVALIDARG;
        else
            sim->attributes[name] = TextOf(pValues[i]);
        allGood = allGood && errors[i] == S_OK;
    }
    *ppErrors = errors;
    if (entered != S_OK)
        return entered;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimServer::GetAttributes(DWORD dwCount, LPCWSTR* pszNames, VARIANT** ppValues, HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::VendorGet, ppValues, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !pszNames)
        return E_INVALIDARG;
    VARIANT* values = AllocArray<VARIANT>(dwCount);
    HRESULT* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        VariantInit(&values[i]);
        auto it = sim->attributes.find(ComStandIn::Narrow(pszNames[i]));
        if (it == sim->attributes.end()) {
            errors[i] = E_NOTIMPL;
            allGood = false;
            continue;
        }
        const std::u16string w = ComStandIn::Wide(it->second);
        values[i].vt = VT_BSTR;
        values[i].bstrVal = SysAllocStringLen(w.c_str(), UINT(w.size()));
    }
    *ppValues = values;
    *ppErrors = errors;
    if (entered != S_OK)
        return entered;
    return allGood ? S_OK : S_FALSE;
}

// ---------------------------------------------------------------------------
// SimGroup

HRESULT SimGroup::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (Gone() == RPC_E_DISCONNECTED)
        return RPC_E_DISCONNECTED;
    if (riid == IID_IUnknown)
        *ppv = static_cast<IOPCItemMgt*>(this);
    else if (riid == IID_IOPCItemMgt && Has(ItemMgt))
        *ppv = static_cast<IOPCItemMgt*>(this);
    else if (riid == IID_IOPCSyncIO && Has(SyncIO))
        *ppv = static_cast<IOPCSyncIO*>(this);
    else if (riid == IID_IOPCAsyncIO2 && Has(AsyncIO2))
        *ppv = static_cast<IOPCAsyncIO2*>(this);
    else if (riid == IID_IOPCGroupStateMgt && Has(GroupStateMgt))
        *ppv = static_cast<IOPCGroupStateMgt*>(this);
    else if (riid == IID_IConnectionPointContainer && Has(GroupConnectionPoints))
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

void SimGroup::Detach()
{
    // Once the simulation is gone its items are too.
    if (Sim()) {
        for (auto& kv : members) {
            auto& holders = kv.second.item->holders;
            holders.erase(std::remove_if(holders.begin(), holders.end(),
                                         [this](const std::pair<SimGroup*, OPCHANDLE>& h) { return h.first == this; }),
                          holders.end());
        }
    }
    server = nullptr;
    changed.clear();
    pending.clear();
}

void SimGroup::Queue(OPCHANDLE handle)
{
    auto it = members.find(handle);
    if (active && it != members.end() && it->second.active)
        changed.insert(handle);
}

void SimGroup::QueueAllActive(DWORD transaction, bool refresh)
{
    Pending p{Report::DataChange, transaction, {}, {}};
    for (OPCHANDLE h : order) {
        if (!members.at(h).active)
            continue;
        if (refresh)
            p.handles.push_back(h);
        else
            Queue(h);
    }
    if (refresh)
        pending.push_back(std::move(p));
}

HRESULT SimGroup::ValueOf(const Member& m, bool cache, VARIANT* value, WORD* quality, FILETIME* stamp) const
{
    VariantInit(value);
    *quality = OPC_QUALITY_BAD;
    *stamp = FILETIME{0, 0};
    const Item& item = *m.item;
    if (FAILED(item.readError))
        return item.readError;
    if (m.requested != VT_EMPTY && m.requested != item.value.vt) {
        if (FAILED(VariantChangeType(value, &item.value, 0, m.requested)))
            return OPC_E_BADTYPE;
    } else {
        VariantCopy(value, &item.value);
    }
    *quality = item.quality;
    if (cache && (!active || !m.active))
        *quality = OPC_QUALITY_OUT_OF_SERVICE;
    *stamp = ComStandIn::FileTimeFromMsecs(item.stampMs);
    return item.readError;
}

HRESULT SimGroup::AddItems(DWORD dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults, HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::AddItems, ppAddResults, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !pItemArray)
        return E_INVALIDARG;
    Simulation::Impl* sim = Sim();
    auto* results = AllocArray<OPCITEMRESULT>(dwCount);
    auto* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        const OPCITEMDEF& def = pItemArray[i];
        const std::string id = ComStandIn::Narrow(def.szItemID);
        Item* item = sim->Find(id);
        HRESULT& err = errors[i];
        auto fault = sim->addFaults.find(id);
        if (fault != sim->addFaults.end())
            err = fault->second;
        else {
            if (id.empty() || id.find_first_of("\r\n\t") != std::string::npos)
                err = OPC_E_INVALIDITEMID;
            else if (def.szAccessPath && def.szAccessPath[0])
                err = OPC_E_UNKNOWNPATH;
            else if (!item)
                err = OPC_E_UNKNOWNITEMID;
            else if (!Convertible(item->type, def.vtRequestedDataType))
                err = OPC_E_BADTYPE;
        }
        if (err != S_OK) {
            allGood = false;
            continue;
        }
        const OPCHANDLE handle = sim->nextHandle++;
        members[handle] = Member{item, def.hClient, def.bActive != FALSE, def.vtRequestedDataType};
        order.push_back(handle);
        item->holders.emplace_back(this, handle);
        results[i].hServer = handle;
        results[i].vtCanonicalDataType = item->type;
        results[i].dwAccessRights = item->rights;
        Queue(handle);
    }
    *ppAddResults = results;
    *ppErrors = errors;
    if (entered != S_OK)
        return entered;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimGroup::RemoveItems(DWORD dwCount, OPCHANDLE* phServer, HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::RemoveItems, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !phServer)
        return E_INVALIDARG;
    auto* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        auto it = members.find(phServer[i]);
        if (it == members.end()) {
            errors[i] = OPC_E_INVALIDHANDLE;
            allGood = false;
            continue;
        }
        auto& holders = it->second.item->holders;
        const OPCHANDLE h = phServer[i];
        holders.erase(std::remove_if(holders.begin(), holders.end(),
                                     [&](const std::pair<SimGroup*, OPCHANDLE>& x) {
                                         return x.first == this && x.second == h;
                                     }),
                      holders.end());
        members.erase(it);
        order.erase(std::remove(order.begin(), order.end(), h), order.end());
        changed.erase(h);
    }
    *ppErrors = errors;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimGroup::SetActiveState(DWORD dwCount, OPCHANDLE* phServer, BOOL bActive, HRESULT** ppErrors)
{
    if (!ppErrors)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    if (HRESULT gone = Gone())
        return gone;
    if (dwCount == 0 || !phServer)
        return E_INVALIDARG;
    auto* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        auto it = members.find(phServer[i]);
        if (it == members.end()) {
            errors[i] = OPC_E_INVALIDHANDLE;
            allGood = false;
            continue;
        }
        const bool was = it->second.active;
        it->second.active = bActive != FALSE;
        if (!was && it->second.active)
            Queue(phServer[i]);
    }
    *ppErrors = errors;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimGroup::Read(OPCDATASOURCE dwSource, DWORD dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                       HRESULT** ppErrors)
{
    const HRESULT entered = Begin(*this, Call::SyncRead, ppItemValues, ppErrors);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !phServer || (dwSource != OPC_DS_CACHE && dwSource != OPC_DS_DEVICE))
        return E_INVALIDARG;
    Simulation::Impl* sim = Sim();
    if (dwSource == OPC_DS_DEVICE)
        ++sim->deviceReads;
    auto* states = AllocArray<OPCITEMSTATE>(dwCount);
    auto* errors = AllocArray<HRESULT>(dwCount);
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        OPCITEMSTATE& st = states[i];
        VariantInit(&st.vDataValue);
        auto it = members.find(phServer[i]);
        if (it == members.end()) {
            errors[i] = OPC_E_INVALIDHANDLE;
            allGood = false;
            continue;
        }
        st.hClient = it->second.client;
        errors[i] = ValueOf(it->second, dwSource == OPC_DS_CACHE, &st.vDataValue, &st.wQuality, &st.ftTimeStamp);
        allGood = allGood && errors[i] == S_OK;
    }
    *ppItemValues = states;
    *ppErrors = errors;
    if (sim->pumpInCalls)
        sim->Pump();
    if (entered != S_OK)
        return entered;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimGroup::WriteItems(DWORD count, OPCHANDLE* handles, VARIANT* values, bool async, DWORD transaction,
                             HRESULT callResult, std::vector<HRESULT>& results)
{
    Simulation::Impl* sim = Sim();
    WriteCall call{name, async, transaction, callResult, {}};
    call.items.reserve(count);
    results.assign(count, S_OK);
    bool allGood = true;
    for (DWORD i = 0; i < count; ++i) {
        auto it = members.find(handles[i]);
        Item* item = it == members.end() ? nullptr : it->second.item;
        if (SUCCEEDED(callResult))
            results[i] = item ? sim->ApplyWrite(item, values[i]) : OPC_E_INVALIDHANDLE;
        else
            results[i] = callResult;
        allGood = allGood && results[i] == S_OK;
        call.items.push_back(WrittenItem{handles[i], item ? item->id : std::string(), values[i].vt,
                                         NumberOf(values[i]), TextOf(values[i]), results[i]});
    }
    if (SUCCEEDED(callResult))
        call.result = callResult != S_OK ? callResult : allGood ? S_OK : S_FALSE;
    sim->writes.push_back(std::move(call));
    return sim->writes.back().result;
}

HRESULT SimGroup::Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors)
{
    if (!ppErrors)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    const HRESULT entered = Enter(Call::SyncWrite);
    if (!Sim())
        return Gone();
    if (dwCount == 0 || !phServer || !pItemValues)
        return FAILED(entered) ? entered : E_INVALIDARG;
    std::vector<HRESULT> results;
    const HRESULT hr = WriteItems(dwCount, phServer, pItemValues, false, 0, entered, results);
    if (FAILED(hr))
        return hr;
    auto* errors = AllocArray<HRESULT>(dwCount);
    std::copy(results.begin(), results.end(), errors);
    *ppErrors = errors;
    if (Simulation::Impl* sim = Sim(); sim && sim->pumpInCalls)
        sim->Pump();
    return hr;
}

HRESULT SimGroup::Read(DWORD dwCount, OPCHANDLE* phServer, DWORD dwTransactionID, DWORD* pdwCancelID,
                       HRESULT** ppErrors)
{
    if (!ppErrors || !pdwCancelID)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    const HRESULT entered = Enter(Call::AsyncRead);
    if (FAILED(entered))
        return entered;
    if (dwCount == 0 || !phServer)
        return E_INVALIDARG;
    if (dataPoint.Sinks().empty())
        return CONNECT_E_NOCONNECTION;
    auto* errors = AllocArray<HRESULT>(dwCount);
    Pending p{Report::ReadComplete, dwTransactionID, {}, {}};
    bool allGood = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        if (!members.count(phServer[i])) {
            errors[i] = OPC_E_INVALIDHANDLE;
            allGood = false;
        } else {
            p.handles.push_back(phServer[i]);
        }
    }
    if (!p.handles.empty())
        pending.push_back(std::move(p));
    *pdwCancelID = ++lastCancel;
    *ppErrors = errors;
    return allGood ? S_OK : S_FALSE;
}

HRESULT SimGroup::Write(DWORD dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, DWORD dwTransactionID,
                        DWORD* pdwCancelID, HRESULT** ppErrors)
{
    if (!ppErrors || !pdwCancelID)
        return E_INVALIDARG;
    *ppErrors = nullptr;
    const HRESULT entered = Enter(Call::AsyncWrite);
    if (!Sim())
        return Gone();
    if (dwCount == 0 || !phServer || !pItemValues)
        return FAILED(entered) ? entered : E_INVALIDARG;
    if (SUCCEEDED(entered) && dataPoint.Sinks().empty())
        return CONNECT_E_NOCONNECTION;
    std::vector<HRESULT> results;
    const HRESULT hr = WriteItems(dwCount, phServer, pItemValues, true, dwTransactionID, entered, results);
    if (FAILED(hr))
        return hr;
    // The call reports the handles it refused; the completion reports the
    // outcome of every item it took.
    auto* errors = AllocArray<HRESULT>(dwCount);
    Pending done{Report::WriteComplete, dwTransactionID, {}, {}};
    bool allTaken = true;
    for (DWORD i = 0; i < dwCount; ++i) {
        if (results[i] == OPC_E_INVALIDHANDLE) {
            errors[i] = results[i];
            allTaken = false;
        } else {
            done.handles.push_back(phServer[i]);
            done.errors.push_back(results[i]);
        }
    }
    if (!done.handles.empty())
        pending.push_back(std::move(done));
    *pdwCancelID = ++lastCancel;
    *ppErrors = errors;
    if (entered != S_OK)
        return entered;
    return allTaken ? S_OK : S_FALSE;
}

HRESULT SimGroup::Refresh2(OPCDATASOURCE dwSource, DWORD dwTransactionID, DWORD* pdwCancelID)
{
    if (!pdwCancelID)
        return E_INVALIDARG;
    const HRESULT entered = Enter(Call::Refresh2);
    if (FAILED(entered))
        return entered;
    if (dwSource != OPC_DS_CACHE && dwSource != OPC_DS_DEVICE)
        return E_INVALIDARG;
    if (dataPoint.Sinks().empty())
        return CONNECT_E_NOCONNECTION;
    const bool anyActive = std::any_of(members.begin(), members.end(), [](const auto& kv) { return kv.second.active; });
    if (!active || !anyActive)
        return E_FAIL;
    QueueAllActive(dwTransactionID, true);
    *pdwCancelID = ++lastCancel;
    return entered;
}

HRESULT SimGroup::SetEnable(BOOL bEnable)
{
    const HRESULT entered = Enter(Call::SetEnable);
    if (FAILED(entered))
        return entered;
    if (dataPoint.Sinks().empty())
        return CONNECT_E_NOCONNECTION;
    enabled = bEnable != FALSE ? TRUE : FALSE;
    return entered;
}

HRESULT SimGroup::GetEnable(BOOL* pbEnable)
{
    if (!pbEnable)
        return E_INVALIDARG;
    if (HRESULT gone = Gone())
        return gone;
    if (dataPoint.Sinks().empty())
        return CONNECT_E_NOCONNECTION;
    *pbEnable = enabled;
    return S_OK;
}

HRESULT SimGroup::GetState(DWORD* pUpdateRate, BOOL* pActive, LPWSTR* ppName, LONG* pTimeBias,
                           FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup, OPCHANDLE* phServerGroup)
{
    if (!pUpdateRate || !pActive || !ppName || !pTimeBias || !pPercentDeadband || !pLCID || !phClientGroup ||
        !phServerGroup)
        return E_INVALIDARG;
    if (HRESULT gone = Gone())
        return gone;
    *pUpdateRate = rate;
    *pActive = active ? TRUE : FALSE;
    *ppName = AllocWide(name);
    *pTimeBias = timeBias;
    *pPercentDeadband = deadband;
    *pLCID = lcid;
    *phClientGroup = clientHandle;
    *phServerGroup = serverHandle;
    return S_OK;
}

HRESULT SimGroup::SetState(DWORD* pRequestedUpdateRate, DWORD* pRevisedUpdateRate, BOOL* pActive, LONG* pTimeBias,
                           FLOAT* pPercentDeadband, DWORD* pLCID, OPCHANDLE* phClientGroup)
{
    if (!pRevisedUpdateRate)
        return E_INVALIDARG;
    const HRESULT entered = Enter(Call::SetState);
    if (FAILED(entered))
        return entered;
    if (pPercentDeadband && !(*pPercentDeadband >= 0.0f && *pPercentDeadband <= 100.0f))
        return E_INVALIDARG;
    HRESULT result = entered;
    if (pRequestedUpdateRate) {
        rate = std::max(*pRequestedUpdateRate, Sim()->fastestRate);
        if (rate != *pRequestedUpdateRate && result == S_OK)
            result = OPC_S_UNSUPPORTEDRATE;
    }
    *pRevisedUpdateRate = rate;
    if (pTimeBias)
        timeBias = *pTimeBias;
    if (pPercentDeadband)
        deadband = *pPercentDeadband;
    if (pLCID)
        lcid = *pLCID;
    if (phClientGroup)
        clientHandle = *phClientGroup;
    if (pActive) {
        const bool was = active;
        active = *pActive != FALSE;
        // A group that becomes active reports the values of its active items.
        if (!was && active)
            QueueAllActive(0, false);
        if (!active)
            changed.clear();
    }
    return result;
}

HRESULT SimGroup::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (HRESULT gone = Gone())
        return gone;
    if (riid != IID_IOPCDataCallback || !Has(DataCallbackPoint))
        return CONNECT_E_NOCONNECTION;
    dataPoint.AddRef();
    *ppCP = &dataPoint;
    return S_OK;
}

int SimGroup::Send(IOPCDataCallback* sink, const Pending& p)
{
    const DWORD n = DWORD(p.handles.size());
    std::vector<OPCHANDLE> clients;
    std::vector<VARIANT> values(n);
    std::vector<WORD> qualities(n, OPC_QUALITY_BAD);
    std::vector<FILETIME> stamps(n, FILETIME{0, 0});
    std::vector<HRESULT> errors(n, S_OK);
    clients.reserve(n);
    HRESULT masterQuality = S_OK;
    HRESULT masterError = S_OK;
    DWORD k = 0;
    for (DWORD i = 0; i < n; ++i) {
        auto it = members.find(p.handles[i]);
        if (it == members.end())
            continue; // removed since it was queued
        clients.push_back(it->second.client);
        if (p.kind == Report::WriteComplete) {
            errors[k] = p.errors[i];
        } else {
            errors[k] = ValueOf(it->second, false, &values[k], &qualities[k], &stamps[k]);
            if ((qualities[k] & OPC_QUALITY_MASK) != OPC_QUALITY_GOOD)
                masterQuality = S_FALSE;
        }
        if (errors[k] != S_OK)
            masterError = S_FALSE;
        ++k;
    }
    if (k > 0) {
        switch (p.kind) {
        case Report::DataChange:
            sink->OnDataChange(p.transaction, clientHandle, masterQuality, masterError, k, clients.data(),
                               values.data(), qualities.data(), stamps.data(), errors.data());
            break;
        case Report::ReadComplete:
            sink->OnReadComplete(p.transaction, clientHandle, masterQuality, masterError, k, clients.data(),
                                 values.data(), qualities.data(), stamps.data(), errors.data());
            break;
        case Report::WriteComplete:
            sink->OnWriteComplete(p.transaction, clientHandle, masterError, k, clients.data(), errors.data());
            break;
        }
    }
    for (DWORD i = 0; i < k; ++i)
        VariantClear(&values[i]);
    return p.kind == Report::WriteComplete ? 0 : int(k);
}

int SimGroup::Deliver()
{
    const auto sinks = dataPoint.Sinks();
    if (!Sim() || sinks.empty()) {
        changed.clear();
        pending.clear();
        return 0;
    }
    IOPCDataCallback* sink = sinks.front();
    sink->AddRef();
    int delivered = 0;
    if (!changed.empty()) {
        Pending p{Report::DataChange, 0, std::vector<OPCHANDLE>(changed.begin(), changed.end()), {}};
        changed.clear();
        if (active && enabled)
            delivered += Send(sink, p);
    }
    auto queued = std::move(pending);
    pending.clear();
    for (const Pending& p : queued)
        if (Sim())
            delivered += Send(sink, p);
    sink->Release();
    return delivered;
}

} // namespace

// ---------------------------------------------------------------------------
// Simulation::Impl

Simulation::Impl::~Impl()
{
    // Servers the client still holds answer RPC_E_DISCONNECTED from now on;
    // their groups forget the items, which go now.
    for (SimServer* s : servers) {
        for (SimGroup* g : s->groups) {
            g->changed.clear();
            g->pending.clear();
        }
        s->sim = nullptr;
    }
}

HRESULT Simulation::Impl::Enter(Call call, const std::string& group)
{
    ++counts[int(call)];
    if (disconnected)
        return RPC_E_DISCONNECTED;
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->call != call || (!it->group.empty() && it->group != group))
            continue;
        const HRESULT hr = it->hr;
        if (it->times > 0 && --it->times == 0)
            faults.erase(it);
        return hr;
    }
    return S_OK;
}

Item* Simulation::Impl::Find(const std::string& id) const
{
    auto it = items.find(id);
    return it == items.end() ? nullptr : it->second.get();
}

Item& Simulation::Impl::Make(const std::string& id)
{
    auto& slot = items[id];
    if (!slot)
        slot = std::make_unique<Item>(id);
    return *slot;
}

void Simulation::Impl::Changed(Item& item)
{
    item.stampMs = ComStandIn::Now();
    for (auto& h : item.holders)
        h.first->Queue(h.second);
}

HRESULT Simulation::Impl::ApplyWrite(Item* item, const VARIANT& v)
{
    if (FAILED(item->writeError))
        return item->writeError;
    if (!(item->rights & OPC_WRITEABLE))
        return OPC_E_BADRIGHTS;
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeType(&converted, &v, 0, item->type);
    if (FAILED(hr))
        return hr == DISP_E_OVERFLOW ? OPC_E_RANGE : OPC_E_BADTYPE;
    VariantClear(&item->value);
    item->value = converted;
    item->quality = OPC_QUALITY_GOOD;
    Changed(*item);
    return item->writeError;
}

void Simulation::Impl::FollowClients()
{
    if (!timer)
        return;
    const bool wanted = pumpInterval > 0 && !servers.empty();
    if (wanted && !timer->isActive()) {
        // The plant stood still while nobody was connected.
        sinceTick.start();
        timer->start(pumpInterval);
    } else if (!wanted && timer->isActive()) {
        timer->stop();
    }
}

int Simulation::Impl::Pump()
{
    // A report may make the client release a server or a group, or pump
    // again from inside a call: hold them while they are served, and skip
    // a server that went away in the meantime.
    if (pumping)
        return 0;
    pumping = true;
    int delivered = 0;
    const auto list = servers;
    for (SimServer* s : list) {
        if (std::find(servers.begin(), servers.end(), s) == servers.end())
            continue;
        s->AddRef();
        const auto groups = s->groups;
        for (SimGroup* g : groups)
            g->AddRef();
        for (SimGroup* g : groups)
            delivered += g->Deliver();
        for (SimGroup* g : groups)
            g->Release();
        s->Release();
    }
    pumping = false;
    return delivered;
}

// ---------------------------------------------------------------------------
// Simulation

namespace {
int ClassSerial = 0;
}

Simulation::Simulation(const std::string& progId) : d(std::make_unique<Impl>())
{
    d->progId = progId;
    // A class id of its own for each simulation, in the form of the
    // others: a fixed stem and a serial number.
    d->clsid = CLSID{0x4B4F5256, 0x4F50, 0x4353, {0x49, 0x4D, 0, 0, 0, 0, 0, 0}};
    const int serial = ++ClassSerial;
    std::memcpy(d->clsid.Data4 + 4, &serial, sizeof serial);
    Impl* impl = d.get();
    ComStandIn::RegisterClass(progId, d->clsid, [impl](REFIID riid, void** ppv) -> HRESULT {
        auto* server = new SimServer(impl);
        server->AddRef();
        const HRESULT hr = server->QueryInterface(riid, ppv);
        server->Release();
        return hr;
    });
}

Simulation::~Simulation()
{
    StopPumping();
    ComStandIn::UnregisterClass(d->progId);
}

const std::string& Simulation::ProgId() const { return d->progId; }
const CLSID& Simulation::Clsid() const { return d->clsid; }

void Simulation::AddItem(const std::string& id, VARTYPE type, double value, DWORD rights)
{
    Item& item = d->Make(id);
    item.type = type;
    item.rights = rights;
    item.quality = OPC_QUALITY_GOOD;
    VariantClear(&item.value);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    if (type == VT_BSTR) {
        item.value.vt = VT_BSTR;
        item.value.bstrVal = SysAllocString(u"");
    } else if (FAILED(VariantChangeType(&item.value, &v, 0, type))) {
        // A type that holds no number keeps an empty value of its own.
        item.value.vt = type;
    }
    d->Changed(item);
}

void Simulation::AddTextItem(const std::string& id, const std::string& text, DWORD rights)
{
    AddItem(id, VT_BSTR, 0.0, rights);
    SetText(id, text);
}

bool Simulation::HasItem(const std::string& id) const { return d->Find(id) != nullptr; }

bool Simulation::SetValue(const std::string& id, double value)
{
    Item* item = d->Find(id);
    if (!item)
        return false;
    VARIANT v, converted;
    VariantInit(&v);
    VariantInit(&converted);
    v.vt = VT_R8;
    v.dblVal = value;
    if (FAILED(VariantChangeType(&converted, &v, 0, item->type)))
        return false;
    VariantClear(&item->value);
    item->value = converted;
    item->quality = OPC_QUALITY_GOOD;
    d->Changed(*item);
    return true;
}

bool Simulation::SetText(const std::string& id, const std::string& text)
{
    const std::u16string w = ComStandIn::Wide(text);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(w.c_str(), UINT(w.size()));
    const bool ok = SetVariant(id, v);
    VariantClear(&v);
    return ok;
}

bool Simulation::SetVariant(const std::string& id, const VARIANT& value)
{
    Item* item = d->Find(id);
    if (!item || FAILED(VariantCopy(&item->value, &value)))
        return false;
    d->Changed(*item);
    return true;
}

bool Simulation::SetQuality(const std::string& id, WORD quality)
{
    Item* item = d->Find(id);
    if (!item)
        return false;
    item->quality = quality;
    d->Changed(*item);
    return true;
}

bool Simulation::SetTimeStamp(const std::string& id, DATE stamp)
{
    Item* item = d->Find(id);
    if (!item)
        return false;
    item->stampMs = ComStandIn::MsecsFromDate(stamp);
    return true;
}

bool Simulation::SetRights(const std::string& id, DWORD rights)
{
    Item* item = d->Find(id);
    if (!item)
        return false;
    item->rights = rights;
    return true;
}

double Simulation::Value(const std::string& id) const
{
    const Item* item = d->Find(id);
    return item ? NumberOf(item->value) : std::numeric_limits<double>::quiet_NaN();
}

std::string Simulation::Text(const std::string& id) const
{
    const Item* item = d->Find(id);
    return item ? TextOf(item->value) : std::string();
}

VARTYPE Simulation::ValueType(const std::string& id) const
{
    const Item* item = d->Find(id);
    return item ? item->value.vt : VARTYPE(VT_EMPTY);
}

WORD Simulation::Quality(const std::string& id) const
{
    const Item* item = d->Find(id);
    return item ? item->quality : WORD(OPC_QUALITY_BAD);
}

DATE Simulation::TimeStamp(const std::string& id) const
{
    const Item* item = d->Find(id);
    return item ? ComStandIn::DateFromMsecs(item->stampMs) : 0.0;
}

void Simulation::SetInterfaces(unsigned mask) { d->interfaces = mask; }
unsigned Simulation::Interfaces() const { return d->interfaces; }

void Simulation::FailCall(Call call, HRESULT hr, const std::string& group, int times)
{
    auto& f = d->faults;
    f.erase(std::remove_if(f.begin(), f.end(), [&](const Fault& x) { return x.call == call && x.group == group; }),
            f.end());
    if (hr != S_OK && times != 0)
        f.push_back(Fault{call, hr, group, times});
}

void Simulation::FailAdd(const std::string& id, HRESULT hr)
{
    if (hr == S_OK)
        d->addFaults.erase(id);
    else
        d->addFaults[id] = hr;
}

void Simulation::SetReadError(const std::string& id, HRESULT hr)
{
    if (Item* item = d->Find(id))
        item->readError = hr;
}

void Simulation::SetWriteError(const std::string& id, HRESULT hr)
{
    if (Item* item = d->Find(id))
        item->writeError = hr;
}

void Simulation::SetPropertyError(const std::string& id, HRESULT hr)
{
    if (Item* item = d->Find(id))
        item->propertyError = hr;
}

void Simulation::ClearFaults()
{
    d->faults.clear();
    d->attributeFaults.clear();
    d->addFaults.clear();
    for (auto& kv : d->items) {
        Item& item = *kv.second;
        item.readError = item.writeError = item.propertyError = S_OK;
    }
}

void Simulation::SetDisconnected(bool gone) { d->disconnected = gone; }
void Simulation::SetFastestRate(DWORD ms) { d->fastestRate = ms; }

void Simulation::SetAttribute(const std::string& name, const std::string& value) { d->attributes[name] = value; }

std::string Simulation::Attribute(const std::string& name) const
{
    auto it = d->attributes.find(name);
    return it == d->attributes.end() ? std::string() : it->second;
}

void Simulation::FailAttribute(const std::string& name, HRESULT hr)
{
    if (hr == S_OK)
        d->attributeFaults.erase(name);
    else
        d->attributeFaults[name] = hr;
}

const std::vector<WriteCall>& Simulation::Writes() const { return d->writes; }
void Simulation::ClearWrites() { d->writes.clear(); }
int Simulation::CallCount(Call call) const { return d->counts[int(call)]; }
int Simulation::DeviceReads() const { return d->deviceReads; }

void Simulation::ResetCounts()
{
    std::fill(std::begin(d->counts), std::end(d->counts), 0);
    d->deviceReads = 0;
}

int Simulation::LiveServers() const { return int(d->servers.size()); }

std::vector<GroupInfo> Simulation::Groups() const
{
    std::vector<GroupInfo> out;
    for (SimServer* s : d->servers) {
        for (SimGroup* g : s->groups) {
            GroupInfo info{g->name, g->active, g->enabled != FALSE, g->rate, g->clientHandle, g->deadband, {},
                           int(g->dataPoint.Sinks().size())};
            for (OPCHANDLE h : g->order)
                info.items.push_back(g->members.at(h).item->id);
            out.push_back(std::move(info));
        }
    }
    return out;
}

int Simulation::ShutdownSinks() const
{
    int n = 0;
    for (SimServer* s : d->servers)
        n += int(s->shutdownPoint.Sinks().size());
    return n;
}

int Simulation::Pump() { return d->Pump(); }
void Simulation::SetPumpInCalls(bool on) { d->pumpInCalls = on; }

void Simulation::StartPumping(int intervalMs)
{
    if (!d->timer) {
        d->timer = std::make_unique<QTimer>();
        QObject::connect(d->timer.get(), &QTimer::timeout, [this] {
            Advance(double(d->sinceTick.restart()) / 1000.0 * d->speed);
            Pump();
        });
    }
    d->pumpInterval = std::max(1, intervalMs);
    d->timer->stop();
    d->FollowClients();
}

void Simulation::StopPumping()
{
    d->pumpInterval = 0;
    d->FollowClients();
}

bool Simulation::Pumping() const
{
    return d->timer && d->timer->isActive();
}

int Simulation::Shutdown(const std::string& reason)
{
    const std::u16string w = ComStandIn::Wide(reason);
    int n = 0;
    const auto list = d->servers;
    for (SimServer* s : list) {
        if (std::find(d->servers.begin(), d->servers.end(), s) == d->servers.end())
            continue;
        s->AddRef();
        for (IOPCShutdown* sink : s->shutdownPoint.Sinks()) {
            sink->AddRef();
            sink->ShutdownRequest(w.c_str());
            sink->Release();
            ++n;
        }
        s->Release();
    }
    return n;
}

namespace {

// The finest time between two recorded changes of a written item, as a
// part of the dead time: it bounds a lag's record to about this many.
constexpr double InputResolution = 4096.0;

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// x moved on for h seconds towards target through the lag tau (a target
// that is no number holds x; a state that is none starts at the target).
double LagStep(double x, double target, double tau, double h)
{
    if (!std::isfinite(target))
        return x;
    if (tau <= 0.0 || !std::isfinite(x))
        return target;
    return target + (x - target) * std::exp(-h / tau);
}

} // namespace

void Lag::Record(double t, double u)
{
    if (deadTime <= 0.0 || inputs.empty()) {
        inputs.assign(1, {t, u});
        return;
    }
    auto& last = inputs.back();
    if (Same(last.second, u))
        return;
    // A change at the same time as the last recorded one, or too soon after
    // it, takes that one's place (never the oldest's, which holds the past).
    if (inputs.size() >= 2 && (last.first >= t || t - last.first < deadTime / InputResolution))
        last.second = u;
    else
        inputs.emplace_back(t, u);
}

bool Lag::Integrate(double t0, double t1)
{
    bool moved = false;
    auto step = [&](double u, double h) {
        const double target = gain * u + bias;
        moved = moved || std::isfinite(target);
        state = LagStep(state, target, tau, h);
    };
    // The input in effect at s - deadTime is the last one recorded at or
    // before it (the oldest before anything was recorded): piecewise
    // constant, changing at each recorded time plus the dead time.
    size_t at = 0;
    while (at + 1 < inputs.size() && inputs[at + 1].first <= t0 - deadTime)
        ++at;
    if (tau <= 0.0) {
        while (at + 1 < inputs.size() && inputs[at + 1].first <= t1 - deadTime)
            ++at;
        step(inputs[at].second, t1 - t0);
    } else {
        for (double s = t0; s < t1;) {
            const double change = at + 1 < inputs.size() ? inputs[at + 1].first + deadTime : t1;
            const double end = std::min(change, t1);
            if (end > s)
                step(inputs[at].second, end - s);
            s = end;
            if (change <= t1 && at + 1 < inputs.size())
                ++at;
        }
    }
    // What lies a dead time before the next call's start is no longer needed.
    while (inputs.size() >= 2 && inputs[1].first <= t1 - deadTime)
        inputs.pop_front();
    return moved;
}

bool Simulation::AddLag(const std::string& readId, const std::string& writtenId, double tau, double gain,
                        double bias, double deadTime)
{
    Item* read = d->Find(readId);
    Item* written = d->Find(writtenId);
    if (!read || !written || !std::isfinite(tau) || tau < 0.0 || !std::isfinite(gain) || !std::isfinite(bias) ||
        !std::isfinite(deadTime) || deadTime < 0.0 || deadTime > MaxDeadTime)
        return false;
    auto r = std::find_if(d->responses.begin(), d->responses.end(),
                          [read](const Response& response) { return response.read == read; });
    if (r == d->responses.end())
        r = d->responses.insert(d->responses.end(), Response{read, {}});
    if (int(r->lags.size()) >= MaxLagsPerItem)
        return false;
    const double u = NumberOf(written->value);
    Lag lag{written, tau, gain, bias, deadTime, gain * u + bias, {}};
    lag.Record(d->plantTime, u);
    r->lags.push_back(std::move(lag));
    return true;
}

int Simulation::LagCount(const std::string& readId) const
{
    for (const Response& r : d->responses)
        if (r.read->id == readId)
            return int(r.lags.size());
    return 0;
}

void Simulation::Advance(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return;
    const double t0 = d->plantTime;
    const double t1 = t0 + seconds;
    for (Response& r : d->responses) {
        // The first lag carries what the item holds beyond the others.
        double others = 0.0;
        for (size_t i = 1; i < r.lags.size(); ++i)
            others += r.lags[i].state;
        r.lags[0].state = NumberOf(r.read->value) - others;
        double sum = 0.0;
        bool moved = false;
        for (Lag& lag : r.lags) {
            lag.Record(t0, NumberOf(lag.written->value));
            moved = lag.Integrate(t0, t1) || moved;
            sum += lag.state;
        }
        if (moved && std::isfinite(sum))
            SetValue(r.read->id, sum);
    }
    d->plantTime = t1;
}

bool Simulation::SetSpeed(double factor)
{
    if (!std::isfinite(factor) || factor <= 0.0 || factor > MaxSpeed)
        return false;
    d->speed = factor;
    return true;
}

double Simulation::Speed() const { return d->speed; }

} // namespace OpcSim
