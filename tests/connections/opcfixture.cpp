#include "opcfixture.h"

ConnectionsExitScope::ConnectionsExitScope()
    : previous_(SetConnectionsExitHook([this](int code) {
          codes.push_back(code);
          throw Exited{code};
      }))
{
}

ConnectionsExitScope::~ConnectionsExitScope() { SetConnectionsExitHook(previous_); }

namespace {
// The runtime is reset before the simulation registers its class.
const char* FreshRuntime(const char* progId)
{
    ComStandIn::Reset();
    return progId;
}
} // namespace

OpcClient::OpcClient(int site, const char* name)
    : sys("plant"), sim(FreshRuntime("Korvan.OpcSim.1")), proc(new VopcProc(name)), savedOut_(CnfgOut)
{
    sys.root->procs->Append(proc);
    proc->Site = site;
    proc->SingleWrite = site == BREKKVIK ? 1 : 0;
    proc->StartupBlock = 0;
    CurrentVopcProc = proc;
    CnfgOut = &listing;
    WriteItemNames.clear();
}

OpcClient::~OpcClient()
{
    CnfgOut = savedOut_;
    CurrentVopcProc = nullptr;
    ComStandIn::SetSleep(nullptr);
    ComStandIn::SetClock(nullptr);
}

bool OpcClient::Connect()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return false;
    proc->ComInitialized = true;
    if (FAILED(CoGetMalloc(MEMCTX_TASK, &proc->Malloc)))
        return false;
    const std::u16string progId = ComStandIn::Wide(sim.ProgId());
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid)))
        return false;
    MULTI_QI qi{&IID_IOPCServer, nullptr, S_OK};
    if (FAILED(CoCreateInstanceEx(clsid, nullptr, CLSCTX_LOCAL_SERVER, nullptr, 1, &qi)))
        return false;
    proc->Server = static_cast<IOPCServer*>(qi.pItf);
    DWORD revised = 0;
    float deadband = 0.0f;
    if (FAILED(proc->Server->AddGroup(u"KORVAN", TRUE, 0, 0, nullptr, &deadband, 0, &proc->GroupHandle, &revised,
                                      IID_IOPCItemMgt, reinterpret_cast<IUnknown**>(&proc->ItemMgt))) ||
        !proc->ItemMgt)
        return false;
    proc->ItemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&proc->SyncIO));
    proc->Server->QueryInterface(IID_IOPCItemProperties, reinterpret_cast<void**>(&proc->ItemProps));
    return proc->SyncIO != nullptr;
}

int OpcClient::AddRead(const std::string& name, VARTYPE vt, double value)
{
    sim.AddItem(proc->MainItemId(name.c_str()), vt, value);
    int index = -1;
    return proc->AddItem(name.c_str(), 0, &index, 1) ? index : -1;
}

int OpcClient::AddWrite(const std::string& name, VARTYPE vt, double value)
{
    sim.AddItem(proc->MainItemId(name.c_str()), vt, value);
    int index = -1;
    return proc->AddItem(name.c_str(), 1, &index, 1) ? index : -1;
}

void OpcClient::Step(int n)
{
    sys.SetN(n);
    proc->GroupRead();
}
