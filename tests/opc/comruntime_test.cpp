// The in-process COM runtime: initialisation and security, the task
// allocator, the ProgID registry, creation on this machine and on nodes,
// and BSTR texts.
#include "comstandin.h"

#include <gtest/gtest.h>

namespace {

// A class whose objects answer IUnknown only, counting what is alive.
struct Plain final : IUnknown {
    // Static, because the objects are made inside the registered creator, out of the tests' sight;
    // a count back at 0 proves that every reference was given back.
    static int alive;
    Plain() { ++alive; }
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        // A refused request also nulls the caller's pointer, so that no stale pointer is left to
        // be released.
        if (riid != IID_IUnknown) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        // The pointer handed out carries a reference of its own, which the caller must release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override
    {
        // The count is copied first, because refs is gone once the object has deleted itself.
        const ULONG left = --refs;
        if (left == 0) {
            --alive;
            delete this;
        }
        return left;
    }
    // A new object starts without a reference, so its creator has to call AddRef before anything
    // can call Release.
    ULONG refs = 0;

private:
    // Private, so that an object can end only through Release; one on the stack would not compile.
    ~Plain() = default;
};
int Plain::alive = 0;

const CLSID PlainClsid = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

void RegisterPlain()
{
    // The creator holds a reference of its own around the query. On success the count goes 0, 1, 2
    // and back to 1, the caller's; on a refused interface it goes 0, 1, 0 and the object deletes
    // itself.
    ComStandIn::RegisterClass("Test.Plain.1", PlainClsid, [](REFIID riid, void** ppv) {
        auto* p = new Plain;
        p->AddRef();
        const HRESULT hr = p->QueryInterface(riid, ppv);
        p->Release();
        return hr;
    });
}

} // namespace

TEST(ComRuntime, InitialisationIsCountedAndSecurityIsSetOnce)
{
    ComStandIn::Reset();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE is a success as well and counts, so it needs its own CoUninitialize.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    EXPECT_EQ(ComStandIn::InitCount(), 2);
    CoUninitialize();
    CoUninitialize();
    // One call more than there were initialisations: the count stops at 0 and does not become
    // negative.
    CoUninitialize();
    EXPECT_EQ(ComStandIn::InitCount(), 0);

    // FailCall fixes the result of one function until it is set again; S_OK lets the real
    // behaviour through, as the second attempt below shows.
    ComStandIn::FailCall(ComStandIn::Call::CoInitializeSecurity, E_ACCESSDENIED);
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              E_ACCESSDENIED);
    EXPECT_FALSE(ComStandIn::SecuritySet());
    ComStandIn::FailCall(ComStandIn::Call::CoInitializeSecurity, S_OK);
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr),
              S_OK);
    EXPECT_EQ(ComStandIn::SecurityAuthnLevel(), RPC_C_AUTHN_LEVEL_CONNECT);
    EXPECT_EQ(ComStandIn::SecurityImpLevel(), RPC_C_IMP_LEVEL_IMPERSONATE);
    // A second connection of the process is too late, whatever it asks.
    EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE, RPC_C_IMP_LEVEL_IDENTIFY,
                                   nullptr, EOAC_NONE, nullptr),
              RPC_E_TOO_LATE);
    EXPECT_EQ(ComStandIn::SecurityImpLevel(), RPC_C_IMP_LEVEL_IMPERSONATE);

    ComStandIn::FailCall(ComStandIn::Call::CoInitializeEx, RPC_E_CHANGED_MODE);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), RPC_E_CHANGED_MODE);
    // A failed initialisation adds nothing to the count, so it must not be paired with
    // CoUninitialize.
    EXPECT_EQ(ComStandIn::InitCount(), 0);
    ComStandIn::Reset();
}

TEST(ComRuntime, TheTaskAllocatorCountsWhatIsOut)
{
    ComStandIn::Reset();
    // Live blocks are compared with this starting count rather than with 0.
    const int before = ComStandIn::LiveAllocations();
    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    void* a = malloc->Alloc(16);
    // A request for no bytes still gives a block that counts as live and must be freed.
    void* b = CoTaskMemAlloc(0);
    EXPECT_EQ(ComStandIn::LiveAllocations(), before + 2);
    EXPECT_EQ(malloc->GetSize(a), 16u);
    EXPECT_EQ(malloc->DidAlloc(b), 1);
    // The result replaces the old pointer, since the block may have moved.
    a = malloc->Realloc(a, 64);
    EXPECT_EQ(malloc->GetSize(a), 64u);
    malloc->Free(b); // either way gives back either kind
    CoTaskMemFree(a);
    CoTaskMemFree(nullptr);
    EXPECT_EQ(ComStandIn::LiveAllocations(), before);

    // A pointer the allocator never gave is counted, not freed.
    int local = 0;
    const int foreign = ComStandIn::ForeignFrees();
    CoTaskMemFree(&local);
    EXPECT_EQ(ComStandIn::ForeignFrees(), foreign + 1);
    malloc->Release();

    ComStandIn::FailCall(ComStandIn::Call::CoGetMalloc, E_OUTOFMEMORY);
    // Starts as a non-null pointer, so that the null found after the failure must have been
    // written by the call.
    IMalloc* none = reinterpret_cast<IMalloc*>(&local);
    EXPECT_EQ(CoGetMalloc(MEMCTX_TASK, &none), E_OUTOFMEMORY);
    EXPECT_EQ(none, nullptr);
    ComStandIn::Reset();
}

TEST(ComRuntime, ProgIdLookupResults)
{
    ComStandIn::Reset();
    RegisterPlain();
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Test.Plain.1", &clsid), S_OK);
    EXPECT_EQ(clsid, PlainClsid);
    EXPECT_EQ(CLSIDFromProgID(u"test.plain.1", &clsid), S_OK) << "ProgIDs ignore case";
    EXPECT_EQ(CLSIDFromProgID(u"Test.Missing.1", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
    ComStandIn::FailCall(ComStandIn::Call::CLSIDFromProgID, REGDB_E_WRITEREGDB);
    // The forced result wins although the class is registered.
    EXPECT_EQ(CLSIDFromProgID(u"Test.Plain.1", &clsid), REGDB_E_WRITEREGDB);
    ComStandIn::UnregisterClass("Test.Plain.1");
    ComStandIn::FailCall(ComStandIn::Call::CLSIDFromProgID, S_OK);
    // With the forced result lifted the registry answers again, and the class is no longer in it.
    EXPECT_EQ(CLSIDFromProgID(u"Test.Plain.1", &clsid), CO_E_CLASSSTRING);
    ComStandIn::Reset();
}

TEST(ComRuntime, CreationLocallyAndOnNodesIsRecorded)
{
    ComStandIn::Reset();
    RegisterPlain();
    IUnknown* object = nullptr;
    MULTI_QI qi{&IID_IUnknown, nullptr, S_OK};
    // Refused because COM is not initialised yet; the attempt is recorded all the same, as entry 0
    // of the list checked at the end.
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &qi), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);

    // The class object of a local server.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(PlainClsid, CLSCTX_ALL, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
    // A second name for object without a reference of its own. It starts non-null so that the null
    // after the refused aggregation shows, and overwriting it loses nothing.
    IUnknown* aggregate = object;
    EXPECT_EQ(factory->CreateInstance(object, IID_IUnknown, reinterpret_cast<void**>(&aggregate)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(aggregate, nullptr);
    factory->Release();
    ASSERT_NE(object, nullptr);
    object->Release();

    // Remote creation: this machine, a node that is reachable, one that is not.
    WCHAR empty[] = u"";
    WCHAR far[] = u"PLANTSRV";
    // An empty name means this machine, and the creation is recorded with an empty node.
    COSERVERINFO here{0, empty, nullptr, 0};
    COSERVERINFO there{0, far, nullptr, 0};
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_LOCAL_SERVER, &here, 1, &qi), S_OK);
    qi.pItf->Release();
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_REMOTE_SERVER, &there, 1, &qi), RPC_S_SERVER_UNAVAILABLE);
    // qi still held the pointer released above; the failure replaces it with null, so it cannot be
    // released twice.
    EXPECT_EQ(qi.pItf, nullptr);
    // Added in lower case and asked for as "PLANTSRV": node names match regardless of case.
    ComStandIn::AddNode("plantsrv");
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_REMOTE_SERVER, &there, 1, &qi), S_OK);
    qi.pItf->Release();

    // One interface of two, and none.
    MULTI_QI two[2] = {{&IID_IUnknown, nullptr, S_OK}, {&IID_IClassFactory, nullptr, S_OK}};
    // One interface of two is still a success code, so the caller must look at each entry's hr;
    // only the first entry holds a reference to release.
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_ALL, nullptr, 2, two), CO_S_NOTALLINTERFACES);
    EXPECT_EQ(two[0].hr, S_OK);
    EXPECT_EQ(two[1].hr, E_NOINTERFACE);
    two[0].pItf->Release();
    // Asks for the second entry alone. With no interface to hand out the call fails, and the
    // object made for it must already be gone, as the count below confirms.
    EXPECT_EQ(CoCreateInstanceEx(PlainClsid, nullptr, CLSCTX_ALL, nullptr, 1, two + 1), E_NOINTERFACE);
    EXPECT_EQ(Plain::alive, 0) << "every object was released";

    const auto& made = ComStandIn::Creations();
    // The seven are the call before initialisation, the class object, the local creation, the two
    // on the node and the two with interface lists. Objects made through the factory's
    // CreateInstance are not recorded.
    ASSERT_EQ(made.size(), 7u);
    EXPECT_FALSE(made[1].remoteCall);
    EXPECT_EQ(made[1].context, CLSCTX_ALL);
    EXPECT_EQ(made[2].node, "");
    EXPECT_EQ(made[2].context, CLSCTX_LOCAL_SERVER);
    EXPECT_EQ(made[3].node, "PLANTSRV");
    EXPECT_EQ(made[3].result, RPC_S_SERVER_UNAVAILABLE);
    EXPECT_EQ(made[4].context, CLSCTX_REMOTE_SERVER);
    EXPECT_EQ(made[4].result, S_OK);
    CoUninitialize();
    ComStandIn::Reset();
}

TEST(ComRuntime, TextsAreLatin1CodeUnits)
{
    const int before = ComStandIn::LiveStrings();
    // Each hex escape is followed by a character that is no hex digit; a digit there would be read
    // as part of the escape.
    const std::string latin1 = "Tank \xC5 \xF8st \xE9t\xE9";
    const std::u16string wide = ComStandIn::Wide(latin1);
    EXPECT_EQ(wide, u"Tank \u00C5 \u00F8st \u00E9t\u00E9");
    BSTR text = SysAllocString(wide.c_str());
    EXPECT_EQ(SysStringLen(text), wide.size());
    EXPECT_EQ(ComStandIn::Narrow(text), latin1);
    EXPECT_EQ(ComStandIn::LiveStrings(), before + 1);
    SysFreeString(text);
    SysFreeString(nullptr);
    EXPECT_EQ(ComStandIn::LiveStrings(), before);
    EXPECT_EQ(ComStandIn::Narrow(u"\u20AC 5"), "? 5") << "beyond Latin-1";
    // Without a source text the string is three zero units, and its length comes from the stored
    // size, not from a search for the terminator.
    BSTR zeros = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(SysStringLen(zeros), 3u);
    EXPECT_EQ(zeros[0], 0);
    SysFreeString(zeros);
}
