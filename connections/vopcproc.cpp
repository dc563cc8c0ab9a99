#include "vopcproc.h"

#include "cnfg.h"
#include "connexit.h"

#include <cstring>
#include <ostream>

VopcProc* CurrentVopcProc = nullptr;

VopcAsyncTag::VopcAsyncTag(const char* itemName) : name(itemName ? itemName : "")
{
    VariantInit(&data);
}

VopcAsyncTag::~VopcAsyncTag() { VariantClear(&data); }

VopcProc::VopcProc(const char* name)
{
    kind |= 0x400015;
    if (name)
        SetName(name);
    std::strcpy(ServName, "SERVNAME");
    std::strcpy(ServNode, "SERVNODE");
}

VopcProc::~VopcProc()
{
    Disconnect();
    ClearChanges();
    for (VARIANT& v : WriteValues)
        VariantClear(&v);
    if (CurrentVopcProc == this)
        CurrentVopcProc = nullptr;
}

void VopcProc::FreeCom(void* p)
{
    if (!p)
        return;
    if (Malloc)
        Malloc->Free(p);
    else
        CoTaskMemFree(p);
}

void VopcProc::Report(const std::string& text)
{
    if (CnfgOut && CnfgOut->good())
        *CnfgOut << text;
}

void VopcProc::ExitOnFailedAdd(int optional)
{
    if ((Site == VINTERBERG || Site == VINTERBERG_IP21) && !optional) {
        Disconnect();
        ConnectionsExit(0);
    }
}

namespace {
template <typename T>
void ReleaseItf(T*& itf)
{
    if (itf) {
        itf->Release();
        itf = nullptr;
    }
}

void ReleasePoint(IConnectionPoint*& point, DWORD& cookie)
{
    if (point) {
        point->Unadvise(cookie);
        point->Release();
        point = nullptr;
        cookie = 0;
    }
}
} // namespace

void VopcProc::Disconnect()
{
    // Server memory first, while the allocator is held.
    ReleaseRead();
    if (WriteErrors) {
        FreeCom(WriteErrors);
        WriteErrors = nullptr;
    }
    ReleaseItf(SyncIO);
    ReleaseItf(ItemMgt);
    ReleaseItf(IdSyncIO);
    ReleaseItf(IdItemMgt);
    ReleaseItf(AsyncIO);
    ReleaseItf(AsyncItemMgt);
    ReleaseItf(AsyncGroupState);
    ReleasePoint(AsyncPoint, AsyncCookie);
    ReleaseItf(SchedAsyncIO);
    ReleaseItf(SchedItemMgt);
    ReleasePoint(SchedPoint, SchedCookie);
    ReleasePoint(ShutdownPoint, ShutdownCookie);
    ReleaseItf(ItemProps);
    ReleaseItf(Malloc);
    ReleaseItf(Server);
    if (ComInitialized) {
        CoUninitialize();
        ComInitialized = false;
    }
}
