/*
 * Drives a simulated OPC server as a client would and turns what comes back into plain vectors
 * that tests can compare. A Probe creates the server by its ProgID; a group has to be added before
 * items can be added, read, written or advised, and those calls work on the group added last. The
 * callback objects copy each notification into a list, with values reduced to doubles. Memory that
 * the server hands out is freed here, and interface references are given back at the latest when
 * the Probe ends.
 */
#include "opcprobe.h"

#include <limits>

namespace {

// A value that cannot become a double, such as a text, gives NaN, so it cannot be mistaken for a
// real 0. The result holds no string or object and needs no clearing.
double Number(const VARIANT& v)
{
    VARIANT r;
    VariantInit(&r);
    return SUCCEEDED(VariantChangeType(&r, &v, 0, VT_R8)) ? r.dblVal : std::numeric_limits<double>::quiet_NaN();
}

// Copies the arrays, because they belong to the caller and need not outlive the callback. Entry i
// of each filled list concerns the same item; values and qualities stay empty when their array is
// null, while clients and errors must be given.
Report Record(DWORD transaction, OPCHANDLE group, DWORD n, OPCHANDLE* clients, VARIANT* values, WORD* qualities,
              HRESULT* errors)
{
    Report r{transaction, group, {}, {}, {}, {}};
    for (DWORD i = 0; i < n; ++i) {
        r.clients.push_back(clients[i]);
        if (values)
            r.values.push_back(Number(values[i]));
        if (qualities)
            r.qualities.push_back(qualities[i]);
        r.errors.push_back(errors[i]);
    }
    return r;
}

} // namespace

HRESULT RecordingCallback::OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, HRESULT, DWORD dwCount,
                                        OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities, FILETIME*,
                                        HRESULT* pErrors)
{
    changes.push_back(Record(dwTransid, hGroup, dwCount, phClientItems, pvValues, pwQualities, pErrors));
    return S_OK;
}

HRESULT RecordingCallback::OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, HRESULT, DWORD dwCount,
                                          OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities, FILETIME*,
                                          HRESULT* pErrors)
{
    reads.push_back(Record(dwTransid, hGroup, dwCount, phClientItems, pvValues, pwQualities, pErrors));
    return S_OK;
}

HRESULT RecordingCallback::OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, DWORD dwCount,
                                           OPCHANDLE* pClienthandles, HRESULT* pErrors)
{
    // A write completion brings neither values nor qualities, hence the two nulls.
    writes.push_back(Record(dwTransid, hGroup, dwCount, pClienthandles, nullptr, nullptr, pErrors));
    return S_OK;
}

HRESULT RecordingShutdown::ShutdownRequest(LPCWSTR szReason)
{
    reasons.push_back(ComStandIn::Narrow(szReason));
    return S_OK;
}

// A failure on the way is not thrown: server is simply not assigned, so a test should check it
// before adding a group. The constructor still completes, so the destructor runs and balances
// CoInitializeEx.
Probe::Probe(OpcSim::Simulation& sim) : sim(sim)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    CLSID clsid;
    const std::u16string progId = ComStandIn::Wide(sim.ProgId());
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)))
        return;
    MULTI_QI qi{&IID_IOPCServer, nullptr, S_OK};
    // The cast is right because the query asked for IID_IOPCServer; the reference that came with
    // the pointer now belongs to the Probe.
    if (SUCCEEDED(CoCreateInstanceEx(clsid, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &qi)))
        server = static_cast<IOPCServer*>(qi.pItf);
}

Probe::~Probe()
{
    // Group interfaces go first, then the server, and COM is closed last, since no interface may
    // be used after it.
    for (IUnknown* itf : held)
        itf->Release();
    if (server)
        server->Release();
    CoUninitialize();
}

HRESULT Probe::AddGroup(const char* name, bool active, DWORD rate)
{
    // Cleared first, so that a failed call does not leave later calls working on the previous
    // group. That group's reference stays in held.
    itemMgt = nullptr;
    const std::u16string wide = ComStandIn::Wide(name);
    float deadband = 0.0f;
    // The 7 is the client's handle for the group. It is the same for every group added here, so it
    // does not tell two groups apart in the reports.
    const HRESULT hr = server->AddGroup(wide.c_str(), active ? TRUE : FALSE, rate, 7, nullptr, &deadband, 0,
                                        &groupHandle, &revisedRate, IID_IOPCItemMgt,
                                        reinterpret_cast<IUnknown**>(&itemMgt));
    // held keeps the reference until the destructor; itemMgt only points at the same interface and
    // must not be released separately.
    if (itemMgt)
        held.push_back(itemMgt);
    return hr;
}

// Client handles are 100 plus the position in ids, so the second item of a call reports as 101,
// and numbering starts again with each call. The handles list is replaced, whereas errors and
// canonical are appended to.
HRESULT Probe::AddItems(const std::vector<std::string>& ids, std::vector<OPCHANDLE>* handles,
                        std::vector<HRESULT>* errors, VARTYPE requested, std::vector<VARTYPE>* canonical)
{
    if (!itemMgt)
        return E_NOINTERFACE;
    // All the texts are converted before any definition is built, because growing this vector
    // could move them and leave the pointers in defs dangling.
    std::vector<std::u16string> wide;
    for (const auto& id : ids)
        wide.push_back(ComStandIn::Wide(id));
    std::vector<OPCITEMDEF> defs;
    for (size_t i = 0; i < ids.size(); ++i)
        defs.push_back(OPCITEMDEF{const_cast<LPWSTR>(u""), const_cast<LPWSTR>(wide[i].c_str()), TRUE,
                                  OPCHANDLE(100 + i), 0, nullptr, requested, 0});
    OPCITEMRESULT* results = nullptr;
    HRESULT* errs = nullptr;
    const HRESULT hr = itemMgt->AddItems(DWORD(defs.size()), defs.data(), &results, &errs);
    if (handles)
        handles->clear();
    for (size_t i = 0; results && i < ids.size(); ++i) {
        // A refused item gets handle 0 rather than being skipped, so handles keep the positions of
        // ids.
        if (handles)
            handles->push_back(SUCCEEDED(errs[i]) ? results[i].hServer : 0);
        if (errors)
            errors->push_back(errs[i]);
        if (canonical)
            canonical->push_back(results[i].vtCanonicalDataType);
        // The blob, the results and the errors were allocated by the server for the caller to
        // free. After a failure without results the loop is skipped, and freeing null does
        // nothing.
        CoTaskMemFree(results[i].pBlob);
    }
    CoTaskMemFree(results);
    CoTaskMemFree(errs);
    return hr;
}

// Appends to the lists it is given, so a list reused for a second read keeps the first results in
// front. Any of them may be null.
HRESULT Probe::Read(OPCDATASOURCE source, std::vector<OPCHANDLE> handles, std::vector<double>* values,
                    std::vector<WORD>* qualities, std::vector<HRESULT>* errors)
{
    IOPCSyncIO* io = nullptr;
    const HRESULT asked =
        itemMgt ? itemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&io)) : E_NOINTERFACE;
    if (FAILED(asked))
        return asked;
    OPCITEMSTATE* states = nullptr;
    HRESULT* errs = nullptr;
    const HRESULT hr = io->Read(source, DWORD(handles.size()), handles.data(), &states, &errs);
    for (size_t i = 0; states && i < handles.size(); ++i) {
        if (values)
            values->push_back(Number(states[i].vDataValue));
        if (qualities)
            qualities->push_back(states[i].wQuality);
        if (errors)
            errors->push_back(errs[i]);
        // Freeing the array alone would lose a string or object held by a value, so each one is
        // cleared first.
        VariantClear(&states[i].vDataValue);
    }
    CoTaskMemFree(states);
    CoTaskMemFree(errs);
    io->Release();
    return hr;
}

// Needs a value for each handle, because the count passed on is that of the handles.
HRESULT Probe::Write(std::vector<OPCHANDLE> handles, const std::vector<double>& values, std::vector<HRESULT>* errors)
{
    IOPCSyncIO* io = nullptr;
    const HRESULT asked =
        itemMgt ? itemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&io)) : E_NOINTERFACE;
    if (FAILED(asked))
        return asked;
    // These hold only doubles, so they need no VariantClear afterwards.
    std::vector<VARIANT> v(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        VariantInit(&v[i]);
        v[i].vt = VT_R8;
        v[i].dblVal = values[i];
    }
    HRESULT* errs = nullptr;
    const HRESULT hr = io->Write(DWORD(handles.size()), handles.data(), v.data(), &errs);
    for (size_t i = 0; errs && errors && i < handles.size(); ++i)
        errors->push_back(errs[i]);
    CoTaskMemFree(errs);
    io->Release();
    return hr;
}

// The sink must stay alive as long as the group may call it; the cookie that would end the
// connection is not handed out.
HRESULT Probe::Advise(IOPCDataCallback* sink)
{
    IConnectionPointContainer* cpc = Group<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!cpc)
        return E_NOINTERFACE;
    IConnectionPoint* cp = nullptr;
    HRESULT hr = cpc->FindConnectionPoint(IID_IOPCDataCallback, &cp);
    // The connection point found has a reference of its own, so the container can go before the
    // result is checked, which covers both outcomes.
    cpc->Release();
    if (FAILED(hr))
        return hr;
    DWORD cookie = 0;
    hr = cp->Advise(sink, &cookie);
    cp->Release();
    return hr;
}
