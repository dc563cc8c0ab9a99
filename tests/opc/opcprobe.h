// A client of the simulated OPC server made of the bare interface calls,
// and sinks that record what the server reports, for the contract tests of
// the COM and OPC stand-in.
#pragma once

#include "opcsim.h"

#include <string>
#include <vector>

// A sink that counts its references and never deletes itself (it lives on
// the test's stack), as the client's sinks do.
template <typename I>
class StackSink : public I {
public:
    explicit StackSink(const IID& iid) : iid_(iid) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_INVALIDARG;
        if (riid == IID_IUnknown || riid == iid_) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    int refs = 0;

private:
    IID iid_;
};

struct Report {
    DWORD transaction;
    OPCHANDLE group;
    std::vector<OPCHANDLE> clients;
    std::vector<double> values; // as numbers (NaN for none)
    std::vector<WORD> qualities;
    std::vector<HRESULT> errors;
};

class RecordingCallback : public StackSink<IOPCDataCallback> {
public:
    RecordingCallback() : StackSink(IID_IOPCDataCallback) {}
    HRESULT OnDataChange(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, HRESULT, DWORD dwCount, OPCHANDLE* phClientItems,
                         VARIANT* pvValues, WORD* pwQualities, FILETIME*, HRESULT* pErrors) override;
    HRESULT OnReadComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, HRESULT, DWORD dwCount,
                           OPCHANDLE* phClientItems, VARIANT* pvValues, WORD* pwQualities, FILETIME*,
                           HRESULT* pErrors) override;
    HRESULT OnWriteComplete(DWORD dwTransid, OPCHANDLE hGroup, HRESULT, DWORD dwCount, OPCHANDLE* pClienthandles,
                            HRESULT* pErrors) override;
    HRESULT OnCancelComplete(DWORD, OPCHANDLE) override { return S_OK; }

    std::vector<Report> changes;
    std::vector<Report> reads;
    std::vector<Report> writes;
};

class RecordingShutdown : public StackSink<IOPCShutdown> {
public:
    RecordingShutdown() : StackSink(IID_IOPCShutdown) {}
    HRESULT ShutdownRequest(LPCWSTR szReason) override;
    std::vector<std::string> reasons;
};

// COM initialised, the server created by its ProgID, and groups on demand.
class Probe {
public:
    explicit Probe(OpcSim::Simulation& sim);
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // A group asked for IOPCItemMgt; its interfaces are kept in the probe.
    HRESULT AddGroup(const char* name, bool active = true, DWORD rate = 0);
    // Items added to the last group; their server handles (0 for a failed item).
    HRESULT AddItems(const std::vector<std::string>& ids, std::vector<OPCHANDLE>* handles,
                     std::vector<HRESULT>* errors = nullptr, VARTYPE requested = VT_EMPTY,
                     std::vector<VARTYPE>* canonical = nullptr);
    // A read of the last group: values as numbers, qualities, errors.
    HRESULT Read(OPCDATASOURCE source, std::vector<OPCHANDLE> handles, std::vector<double>* values = nullptr,
                 std::vector<WORD>* qualities = nullptr, std::vector<HRESULT>* errors = nullptr);
    // A write of numbers (VT_R8) to the last group.
    HRESULT Write(std::vector<OPCHANDLE> handles, const std::vector<double>& values,
                  std::vector<HRESULT>* errors = nullptr);
    // Advises a sink on the last group's IOPCDataCallback point.
    HRESULT Advise(IOPCDataCallback* sink);
    // Asks an interface of the last group (null when it has none).
    template <typename I>
    I* Group(const IID& iid)
    {
        I* itf = nullptr;
        if (itemMgt)
            itemMgt->QueryInterface(iid, reinterpret_cast<void**>(&itf));
        return itf;
    }

    OpcSim::Simulation& sim;
    IOPCServer* server = nullptr;
    IOPCItemMgt* itemMgt = nullptr;
    OPCHANDLE groupHandle = 0;
    DWORD revisedRate = 0;
    std::vector<IUnknown*> held; // released at the end
};
