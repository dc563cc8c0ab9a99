// The in-process COM runtime: initialisation, security, the task
// allocator, BSTR texts, the class registry and object creation.
#include "comstandin.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <unordered_map>
#include <unordered_set>

// Keeps the state of a COM runtime in three function-local statics: the task allocator, the set of
// live BSTRs and one Runtime record that the Co* calls and the ComStandIn controls share. Tests
// and the simulated server fill the class, node and fault tables through ComStandIn; client calls
// then consult them. A creation by class id looks the class up, checks initialisation, context and
// node, runs the registered creator or wraps it in a ClassFactory, and logs its outcome.
// CoInitializeEx must therefore come before any creation, while registration and CLSIDFromProgID
// work without it. There is no locking, so everything belongs on one thread.
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A,
                                           {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

bool operator==(const GUID& a, const GUID& b)
{
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

// A strict order over the fields in declaration order, so GUIDs can be keys of ordered containers.
// It agrees with operator==: two GUIDs are equal exactly when neither is less than the other.
bool operator<(const GUID& a, const GUID& b)
{
    if (a.Data1 != b.Data1)
        return a.Data1 < b.Data1;
    if (a.Data2 != b.Data2)
        return a.Data2 < b.Data2;
    if (a.Data3 != b.Data3)
        return a.Data3 < b.Data3;
    return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
}

namespace {

// The task allocator: every block it hands out is recorded, so that memory
// a caller forgets to free shows in ComStandIn::LiveAllocations, and a
// pointer it never gave is counted instead of freed.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One allocator for the process: the count is kept, nothing is deleted.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return refs > 0 ? --refs : 0; }
    void* Alloc(size_t cb) override
    {
        // A request for 0 bytes still gets a distinct non-null block, because malloc(0) may answer
        // null and that would look like failure. The recorded size stays 0, so GetSize reports
        // what was asked for.
        void* p = std::malloc(cb ? cb : 1);
        if (p)
            blocks[p] = cb;
        return p;
    }
    void* Realloc(void* pv, size_t cb) override
    {
        // The edge cases follow IMalloc: a null pointer allocates, size 0 frees and answers null,
        // and a pointer that is not on record is counted as foreign and left alone.
        if (!pv)
            return Alloc(cb);
        auto it = blocks.find(pv);
        if (it == blocks.end()) {
            ++foreign;
            return nullptr;
        }
        if (cb == 0) {
            Free(pv);
            return nullptr;
        }
        void* p = std::realloc(pv, cb);
        // On failure realloc leaves the old block valid, so its record stays and the caller still
        // owns it.
        if (!p)
            return nullptr;
        // The old record goes before the new one is written, since realloc may return the same
        // address; the other way round, the erase would drop the block that is still live.
        blocks.erase(it);
        blocks[p] = cb;
        return p;
    }
    void Free(void* pv) override
    {
        if (!pv)
            return;
        auto it = blocks.find(pv);
        if (it == blocks.end()) {
            ++foreign;
            return;
        }
        blocks.erase(it);
        std::free(pv);
    }
    size_t GetSize(void* pv) override
    {
        auto it = blocks.find(pv);
        // size_t(-1) means "not ours" and also answers null, which is never recorded; 0 is a real
        // answer for an empty block.
        return it == blocks.end() ? size_t(-1) : it->second;
    }
    int DidAlloc(void* pv) override { return blocks.count(pv) ? 1 : 0; }
    void HeapMinimize() override {}

    ULONG refs = 0;
    std::unordered_map<void*, size_t> blocks;
    int foreign = 0;
};

// Built on first use, so callers that run during static initialisation find it ready.
TaskAllocator& Allocator()
{
    static TaskAllocator allocator;
    return allocator;
}

// Addresses of the texts themselves, not of the length prefix before them. SysFreeString frees
// only what it finds here, and the set's size is the count of LiveStrings.
std::unordered_set<const void*>& LiveBstrs()
{
    static std::unordered_set<const void*> live;
    return live;
}

struct ClassEntry {
    CLSID clsid;
    ComStandIn::Creator create;
};

struct Runtime {
    int initCount = 0;
    bool securitySet = false;
    DWORD authnLevel = 0;
    DWORD impLevel = 0;
    std::map<std::string, ClassEntry> classes; // by upper-case ProgID
    std::set<std::string> nodes;               // upper case
    std::vector<ComStandIn::Creation> creations;
    std::map<ComStandIn::Call, HRESULT> faults;
    std::function<long long()> clock;
    std::function<void(DWORD)> sleep;
};

Runtime& Rt()
{
    static Runtime rt;
    return rt;
}

// Folds ASCII letters only, independent of the locale; Latin-1 letters above 127 keep their case.
// Every ProgID and node must pass through here before it is stored or looked up, or the two sides
// will not match.
std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

// S_OK stands for "no fault set", so callers can test the result as a condition. Any non-zero
// code, including a success code such as S_FALSE, makes the call return early.
HRESULT Fault(ComStandIn::Call call)
{
    auto it = Rt().faults.find(call);
    return it == Rt().faults.end() ? S_OK : it->second;
}

// A linear search, because the map is keyed by ProgID. When two ProgIDs share a class id, the one
// first in upper-case order wins. The pointer is into the map and dies when that entry is
// unregistered.
const ClassEntry* FindClass(REFCLSID clsid)
{
    for (const auto& kv : Rt().classes)
        if (kv.second.clsid == clsid)
            return &kv.second;
    return nullptr;
}

std::string NodeOf(const COSERVERINFO* info)
{
    return info && info->pwszName ? ComStandIn::Narrow(info->pwszName) : std::string();
}

bool NodeReachable(const std::string& node)
{
    const std::string n = Upper(node);
    return n.empty() || n == "LOCALHOST" || Rt().nodes.count(n) > 0;
}

// The class object handed out by CoGetClassObject: creates instances of
// one registered class.
class ClassFactory final : public IClassFactory {
public:
    // Holds its own copy of the creator, so a factory already handed out keeps working after its
    // class is unregistered or replaced.
    explicit ClassFactory(ComStandIn::Creator create) : create_(std::move(create)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Checked after *ppv is cleared, so a caller that asks for aggregation gets a null pointer
        // along with the error.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return create_(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    // Private, so the object can only live on the heap and end through Release.
    ~ClassFactory() = default;
    ComStandIn::Creator create_;
    // Starts at 0, not 1: whoever creates a factory must call AddRef before anything that might
    // call Release.
    ULONG refs_ = 0;
};

} // namespace

// ---------------------------------------------------------------------------
// Initialisation and security

HRESULT CoInitializeEx(void*, DWORD)
{
    if (HRESULT f = Fault(ComStandIn::Call::CoInitializeEx))
        return f;
    // The count before the increment decides: 0 gives S_OK, 1 or more gives S_FALSE. A faulted
    // call returned above without counting, so it needs no CoUninitialize.
    return Rt().initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    if (Rt().initCount > 0)
        --Rt().initCount;
}

HRESULT CoInitializeSecurity(void*, LONG, void*, void*, DWORD dwAuthnLevel, DWORD dwImpLevel, void*, DWORD, void*)
{
    Runtime& rt = Rt();
    // Tested before the fault, so once security is set a configured fault no longer shows. A
    // faulted call leaves securitySet false, and a later call can still succeed.
    if (rt.securitySet)
        return RPC_E_TOO_LATE;
    if (HRESULT f = Fault(ComStandIn::Call::CoInitializeSecurity))
        return f;
    rt.securitySet = true;
    rt.authnLevel = dwAuthnLevel;
    rt.impLevel = dwImpLevel;
    return S_OK;
}

// ---------------------------------------------------------------------------
// The task allocator and texts

HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc)
{
    if (!ppMalloc)
        return E_INVALIDARG;
    *ppMalloc = nullptr;
    if (HRESULT f = Fault(ComStandIn::Call::CoGetMalloc))
        return f;
    if (dwMemContext != MEMCTX_TASK)
        return E_INVALIDARG;
    // The caller receives a counted reference, as for any interface it is given, and is expected
    // to Release it.
    Allocator().AddRef();
    *ppMalloc = &Allocator();
    return S_OK;
}

void* CoTaskMemAlloc(size_t cb) { return Allocator().Alloc(cb); }
void CoTaskMemFree(void* pv) { Allocator().Free(pv); }

BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch)
{
    // Layout: a 4-byte length, the text, a terminating zero. For "abc" that is 4 + (3 + 1) * 2 =
    // 12 bytes with 6 in the prefix, and the BSTR points just past the prefix.
    char* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + (size_t(cch) + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const uint32_t bytes = cch * uint32_t(sizeof(OLECHAR));
    std::memcpy(block, &bytes, sizeof bytes);
    OLECHAR* text = reinterpret_cast<OLECHAR*>(block + sizeof(uint32_t));
    if (pch)
        std::memcpy(text, pch, size_t(cch) * sizeof(OLECHAR));
    else
        std::memset(text, 0, size_t(cch) * sizeof(OLECHAR));
    text[cch] = 0;
    LiveBstrs().insert(text);
    return text;
}

BSTR SysAllocString(const OLECHAR* psz)
{
    if (!psz)
        return nullptr;
    UINT n = 0;
    while (psz[n])
        ++n;
    // A text measured up to its first zero; callers whose text has embedded zeros must use
    // SysAllocStringLen with the length.
    return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstr)
{
    if (!bstr)
        return;
    // The lookup comes first because the block starts 4 bytes before the pointer: stepping back
    // from an unknown pointer would free an address malloc never gave.
    if (!LiveBstrs().erase(bstr)) {
        ++Allocator().foreign;
        return;
    }
    std::free(reinterpret_cast<char*>(bstr) - sizeof(uint32_t));
}

// Reads the byte count in the prefix instead of scanning, so embedded zeros are counted. The
// pointer must come from SysAllocStringLen or SysAllocString; only null is tolerated.
UINT SysStringLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(bstr) - sizeof(uint32_t), sizeof bytes);
    return bytes / uint32_t(sizeof(OLECHAR));
}

// ---------------------------------------------------------------------------
// Classes

HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* pclsid)
{
    if (!lpszProgID || !pclsid)
        return E_INVALIDARG;
    if (HRESULT f = Fault(ComStandIn::Call::CLSIDFromProgID))
        return f;
    auto it = Rt().classes.find(Upper(ComStandIn::Narrow(lpszProgID)));
    if (it == Rt().classes.end())
        return CO_E_CLASSSTRING;
    *pclsid = it->second.clsid;
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_INVALIDARG;
    *ppv = nullptr;
    ComStandIn::Creation record{rclsid, dwClsContext, NodeOf(pServerInfo), false, S_OK};
    const ClassEntry* entry = FindClass(rclsid);
    // The order of the tests fixes which error wins: an uninitialised runtime hides an unknown
    // class, and that hides an unreachable node.
    if (Rt().initCount == 0)
        record.result = CO_E_NOTINITIALIZED;
    else if (!entry || !(dwClsContext & CLSCTX_SERVER))
        record.result = REGDB_E_CLASSNOTREG;
    else if (!NodeReachable(record.node))
        record.result = RPC_S_SERVER_UNAVAILABLE;
    else {
        auto* factory = new ClassFactory(entry->create);
        // This temporary reference guards the factory during the query. On success the count goes
        // 1, 2, 1 and the caller owns the last reference; on failure it goes 1, 0 and Release
        // deletes the factory.
        factory->AddRef();
        record.result = factory->QueryInterface(riid, ppv);
        factory->Release();
    }
    // Failed attempts are logged too, but a call rejected for a null ppv is not.
    Rt().creations.push_back(record);
    return record.result;
}

HRESULT CoCreateInstanceEx(REFCLSID rclsid, IUnknown* punkOuter, DWORD dwClsCtx, COSERVERINFO* pServerInfo,
                           DWORD dwCount, MULTI_QI* pResults)
{
    if (!pResults || dwCount == 0)
        return E_INVALIDARG;
    // Every entry is preset, so when creation fails the caller reads null pointers and
    // E_NOINTERFACE in the array, and the actual cause in the return value.
    for (DWORD i = 0; i < dwCount; ++i) {
        pResults[i].pItf = nullptr;
        pResults[i].hr = E_NOINTERFACE;
    }
    ComStandIn::Creation record{rclsid, dwClsCtx, NodeOf(pServerInfo), true, S_OK};
    const ClassEntry* entry = FindClass(rclsid);
    IUnknown* object = nullptr;
    if (Rt().initCount == 0)
        record.result = CO_E_NOTINITIALIZED;
    else if (punkOuter)
        record.result = CLASS_E_NOAGGREGATION;
    else if (!entry || !(dwClsCtx & CLSCTX_SERVER))
        record.result = REGDB_E_CLASSNOTREG;
    else if (!NodeReachable(record.node))
        record.result = RPC_S_SERVER_UNAVAILABLE;
    else
        record.result = entry->create(IID_IUnknown, reinterpret_cast<void**>(&object));
    if (SUCCEEDED(record.result) && object) {
        DWORD found = 0;
        for (DWORD i = 0; i < dwCount; ++i) {
            // An entry without an IID fails alone; the others are still queried, but S_OK is then
            // out of reach because found stays below dwCount.
            if (!pResults[i].pIID) {
                pResults[i].hr = E_INVALIDARG;
                continue;
            }
            pResults[i].hr = object->QueryInterface(*pResults[i].pIID, reinterpret_cast<void**>(&pResults[i].pItf));
            if (SUCCEEDED(pResults[i].hr))
                ++found;
        }
        // Drops the creator's own reference. The object lives on only through the interfaces found
        // above; with none found, this is the last reference the runtime held.
        object->Release();
        // With three interfaces asked for, 3 found give S_OK, 2 give CO_S_NOTALLINTERFACES and 0
        // give E_NOINTERFACE. CO_S_NOTALLINTERFACES passes SUCCEEDED, so callers must check each
        // entry's hr.
        record.result = found == dwCount ? S_OK : found > 0 ? CO_S_NOTALLINTERFACES : E_NOINTERFACE;
    } else if (SUCCEEDED(record.result)) {
        record.result = E_NOINTERFACE;
    }
    Rt().creations.push_back(record);
    return record.result;
}

// ---------------------------------------------------------------------------
// Control

namespace ComStandIn {

void RegisterClass(const std::string& progId, const CLSID& clsid, Creator create)
{
    Rt().classes[Upper(progId)] = ClassEntry{clsid, std::move(create)};
}

void UnregisterClass(const std::string& progId) { Rt().classes.erase(Upper(progId)); }

void AddNode(const std::string& node) { Rt().nodes.insert(Upper(node)); }
void RemoveNode(const std::string& node) { Rt().nodes.erase(Upper(node)); }

const std::vector<Creation>& Creations() { return Rt().creations; }

int LiveAllocations() { return int(Allocator().blocks.size()); }
int LiveStrings() { return int(LiveBstrs().size()); }
int ForeignFrees() { return Allocator().foreign; }

int InitCount() { return Rt().initCount; }
bool SecuritySet() { return Rt().securitySet; }
DWORD SecurityAuthnLevel() { return Rt().authnLevel; }
DWORD SecurityImpLevel() { return Rt().impLevel; }

void FailCall(Call call, HRESULT hr)
{
    if (hr == S_OK)
        Rt().faults.erase(call);
    else
        Rt().faults[call] = hr;
}

void SetClock(std::function<long long()> msecsSinceEpoch) { Rt().clock = std::move(msecsSinceEpoch); }

long long Now()
{
    // An empty function, as after Reset, selects the system clock.
    if (Rt().clock)
        return Rt().clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetSleep(std::function<void(DWORD)> sleep) { Rt().sleep = std::move(sleep); }

void Reset()
{
    // Leaves the allocator and the BSTR set alone, and with them the ForeignFrees count, so a test
    // should compare these counts with values taken at its start.
    Runtime& rt = Rt();
    rt.initCount = 0;
    rt.securitySet = false;
    rt.authnLevel = rt.impLevel = 0;
    rt.classes.clear();
    rt.nodes.clear();
    rt.creations.clear();
    rt.faults.clear();
    rt.clock = nullptr;
    rt.sleep = nullptr;
}

std::u16string Wide(const std::string& latin1)
{
    std::u16string w;
    w.reserve(latin1.size());
    // The unsigned type matters: where char is signed, byte 0xE9 would otherwise widen to 0xFFE9
    // instead of 0x00E9.
    for (unsigned char c : latin1)
        w.push_back(char16_t(c));
    return w;
}

std::string Narrow(const OLECHAR* wide)
{
    std::string s;
    if (!wide)
        return s;
    // Works per code unit, so a character stored as a surrogate pair becomes two question marks.
    for (; *wide; ++wide)
        s.push_back(*wide <= 0xFF ? char(*wide) : '?');
    return s;
}

} // namespace ComStandIn

void Sleep(DWORD dwMilliseconds)
{
    if (Rt().sleep) {
        Rt().sleep(dwMilliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}
