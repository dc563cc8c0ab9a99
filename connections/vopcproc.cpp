/*
 * Holds the life cycle of one OPC connection: construction, its configuration words, the dispatch
 * of a step, and the release of everything it took. Calc makes this connection the current one and
 * then runs the connect, read and write phases its flags ask for. Between steps, data-change
 * reports are parked by client handle until a link takes them. Disconnect is the common way out,
 * used by the destructor and before a failed add ends the program.
 */
#include "vopcproc.h"

#include "appl.h"
#include "cnfg.h"
#include "connexit.h"
#include "globals.h"
#include "logfile.h"
#include "parm.h"
#include "vopcitems.h"
#include "vopcsinks.h"

#include <cstring>
#include <ostream>

VopcProc* CurrentVopcProc = nullptr;

VopcAsyncTag::VopcAsyncTag(const char* itemName) : name(itemName ? itemName : "")
{
    // VariantCopy and VariantClear first free what the VARIANT already holds, so it must be a
    // valid empty one before the first report arrives.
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
    // VopcTag operations act through this pointer, so it must not outlive the object; another
    // connection's claim is left alone.
    if (CurrentVopcProc == this)
        CurrentVopcProc = nullptr;
}

node* VopcProc::OwnerList()
{
    return CurAppl ? nullptr : BaseProc::OwnerList();
}

int VopcProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    constexpr int RW = ParmUse::Read | ParmUse::Write;
    // Each call takes two site words, so one keyword is spread over several calls; a new pair
    // belongs between the one marked First and the one marked Last.
    ParmEnum(ParmUse::First | RW, ParmAttr::State, 0x0F, "Site=", &Site, "FJELLHAV", FJELLHAV, "HALVUM", HALVUM);
    ParmEnum(RW, ParmAttr::State, 0x0F, "Site=", &Site, "BREKKVIK", BREKKVIK, "BREKKVIK_IP21", BREKKVIK_IP21);
    ParmEnum(RW, ParmAttr::State, 0x0F, "Site=", &Site, "VELMAR", VELMAR, "VELMAR_CP", VELMAR_CP);
    ParmEnum(RW, ParmAttr::State, 0x0F, "Site=", &Site, "GRAVLEK", GRAVLEK, "VINTERBERG", VINTERBERG);
    ParmEnum(RW, ParmAttr::State, 0x0F, "Site=", &Site, "VINTERBERG_IP21", VINTERBERG_IP21, "VUR", VUR);
    // The last pair reports a word that names no site.
    ParmEnum(ParmUse::Last | RW, ParmAttr::State, 0x0F, "Site=", &Site, "OPCSIMUL", OPCSIMUL, "SITENONE", SITENONE);
    ParmChars(ParmUse::ReadWrite, ParmAttr::Send, 0x0F, "ServName=", ServName, ServNameSize);
    ParmChars(ParmUse::ReadWrite, ParmAttr::Send, 0x0F, "ServNode=", ServNode, ServNodeSize);
    ParmFloat(ParmUse::ReadWrite, ParmAttr::State | ParmAttr::Relay, 0x8F, "RealTimeFac=", &RealTimeFac);
    ParmTagName(*this, "ProcTag=", ProcTag);
    ParmTagName(*this, "AllowActiveTag=", AllowActiveTag);
    ParmTagName(*this, "StatusTag=", StatusTag);
    ParmTagName(*this, "PulsTag=", PulsTag);
    ParmTagName(*this, "ServFactorTag=", ServFactorTag);
    ParmTagName(*this, "CPUTimeTag=", CPUTimeTag);
    ParmString(ParmUse::ReadWrite, 0, 0, "IdTag=", &IdTag);
    ParmTagName(*this, "ScheduleTag=", ScheduleTag);
    ParmInt(ParmUse::ReadWrite, 0, 0, "RunSec=", &RunSec);
    ParmInt(ParmUse::ReadWrite, 0, 0, "BadCountLimit=", &BadCountLimit);
    return 0;
}

int VopcProc::Calc(int flags)
{
    // Set before any phase, because with several connections the pointer still names the one that
    // ran last.
    CurrentVopcProc = this;
    if (flags & (CalcFlag::RestoreState | CalcFlag::Step | CalcFlag::SaveState))
        LogPrintf("** Vopc used as model not possible **\n");
    // Separate tests, not a chain: flags 0xC1 connect, read and write in one call, in that order.
    if (flags & CalcFlag::Init)
        Connect();
    if (flags & CalcFlag::ReadInputs)
        ReadPhase();
    if (flags & CalcFlag::WriteOutputs)
        WritePhase();
    return 0;
}

bool VopcProc::StoreAsyncData(OPCHANDLE client, const VARIANT& value, const FILETIME& stamp, WORD quality)
{
    auto it = AsyncTags.find(client);
    if (it == AsyncTags.end())
        return false;
    VopcAsyncTag& tag = *it->second;
    // A later report before the link takes it replaces the earlier one.
    if (FAILED(VariantCopy(&tag.data, &value)))
        return false;
    tag.timeStamp = stamp;
    tag.quality = quality;
    // Raised only after the copy succeeded, so a failed copy does not announce a new value.
    tag.pending = 1;
    return true;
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
void ReleasePoint(IConnectionPoint*& point, DWORD& cookie)
{
    if (point) {
        // The cookie means something only to this point, so Unadvise comes before Release; the
        // null pointer makes a repeated call do nothing.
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
    // Deleted outright whatever its reference count, hence only after the unadvise has stopped the
    // server's calls to it.
    delete AsyncSink;
    AsyncSink = nullptr;
    ReleaseItf(SchedAsyncIO);
    ReleaseItf(SchedItemMgt);
    ReleasePoint(SchedPoint, SchedCookie);
    delete SchedSink;
    SchedSink = nullptr;
    ReleasePoint(ShutdownPoint, ShutdownCookie);
    delete ShutdownSink;
    ShutdownSink = nullptr;
    ReleaseItf(ItemProps);
    ReleaseItf(Malloc);
    ReleaseItf(Server);
    // Comes last because the releases above still need COM; clearing the flag keeps one
    // CoUninitialize per initialisation when Disconnect runs again from the destructor.
    if (ComInitialized) {
        CoUninitialize();
        ComInitialized = false;
    }
}
