#include "opcfixture.h"

#include "appl.h"
#include "globals.h"
#include "mvr.h"
#include "parm.h"

#include <QRegularExpression>
#include <QString>

int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // Advancing by one character counts overlapping matches: "aa" is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The quoted names must stay equal to the item IDs that AddExplicitItems creates.
const char* const ExplicitItems = "AllowActiveTag= \"ALLOW\"\nStatusTag= \"STATUS\"\nPulsTag= \"PULS\"\n";

void AddExplicitItems(OpcSim::Simulation& sim, double allow)
{
    sim.AddTextItem("plant.KORVANID", "plant");
    sim.AddItem("plant.CPUTIME", VT_R8, 0);
    sim.AddItem("ALLOW", VT_R8, allow);
    sim.AddItem("STATUS", VT_BOOL, 0);
    sim.AddItem("PULS", VT_BOOL, 0);
}

void AddBrekkvikItems(OpcSim::Simulation& sim)
{
    sim.AddItem("plant.AllowActive", VT_I2, 1);
    sim.AddItem("plant.FinalStatus", VT_BOOL, 0);
    sim.AddItem("plant.Puls", VT_BOOL, 0);
    sim.AddItem("plant.ServiceFactor", VT_R4, 0);
}

ConnectionsExitScope::ConnectionsExitScope()
    : previous_(SetConnectionsExitHook([this](int code) {
          // The code is stored before the throw, so it survives even if a caller swallows Exited.
          // The hook holds this, hence the deleted copy operations.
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
    // Passing the name through lets the reset run inside the initialiser list, while sim's
    // constructor argument is evaluated.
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
    // CnfgOut points into the listing member, so it must be put back before the members are
    // destroyed.
    CnfgOut = savedOut_;
    CurrentVopcProc = nullptr;
    ComStandIn::SetSleep(nullptr);
    ComStandIn::SetClock(nullptr);
}

// Each step needs the result of the one before. A failure returns at once and leaves in proc
// whatever was obtained so far.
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
    // SyncIO alone decides the result; ItemProps may stay null and Connect still returns true.
    proc->ItemMgt->QueryInterface(IID_IOPCSyncIO, reinterpret_cast<void**>(&proc->SyncIO));
    proc->Server->QueryInterface(IID_IOPCItemProperties, reinterpret_cast<void**>(&proc->ItemProps));
    return proc->SyncIO != nullptr;
}

int OpcClient::AddRead(const std::string& name, VARTYPE vt, double value)
{
    // The server must hold the item under its full ID before the connection asks to add it.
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

// ---- OpcTestAppl ----

std::function<void(OpcTestAppl&)> OpcTestAppl::Between;

OpcTestAppl::OpcTestAppl() : applKind(int(ApplKind::Mpc))
{
    kind |= ApplKind::Mpc;
    MasterOn = 1;
    DesMode = ApplMode::ACTIVE;
    Npred = 0;
}

int OpcTestAppl::Keywords()
{
    DefKeyword(this);
    BaseAppl::Keywords();
    // The four names are split over a First and a Last call that share applKind; DesMode= below is
    // split the same way.
    ParmEnum(ParmUse::First | ParmUse::Read | ParmUse::Write, 0, 0, "Kind=", &applKind, "MPC", int(ApplKind::Mpc),
             "PRBS", int(ApplKind::Prbs));
    ParmEnum(ParmUse::Last | ParmUse::Read | ParmUse::Write, 0, 0, "Kind=", &applKind, "SRTO", int(ApplKind::Srto),
             "DMMY", int(ApplKind::Dmmy));
    // Replaces only the kind and keeps the attribute bits, after applKind may have been read.
    kind = (kind & Kind::AttrMask) | KindWord(applKind);
    constexpr int RW = ParmUse::Read | ParmUse::Write | ParmUse::NoEffect;
    ParmEnum(ParmUse::Both | RW, 0, 0xcf, "MasterOn=", &MasterOn, "ON", 1, "OFF", 0);
    ParmEnum(ParmUse::First | RW, 0, 0x8c, "DesMode=", &DesMode, "STOPPED", ApplMode::STOPPED, "TRACKING",
             ApplMode::TRACKING);
    ParmEnum(ParmUse::Last | RW, 0, 0x8c, "DesMode=", &DesMode, "ADVISORY", ApplMode::ADVISORY, "ACTIVE",
             ApplMode::ACTIVE);
    return 0;
}

int OpcTestAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    if (flags & CalcFlag::Step) {
        // Status is set before Between runs, so a test's hook sees the new status and can override
        // it.
        Status = MasterOn == 1 ? DesMode : ApplMode::STOPPED;
        if (Between)
            Between(*this);
    }
    return 0;
}

// ---- OpcPlant ----

OpcPlant::FreshRuntime::FreshRuntime() { ComStandIn::Reset(); }

OpcPlant::OpcPlant()
    : sim(OpcSim::DefaultProgId)
{
    OpcTestAppl::Register();
    WriteItemNames.clear();
}

OpcPlant::~OpcPlant()
{
    // The systems (and their connections) go first, while the server lives.
    for (int k = 0; k < EngineHarness::Entries; ++k)
        h.Delete(k);
    CurrentVopcProc = nullptr;
    // Between is static and would otherwise run in the next test, with captures that may no longer
    // exist.
    OpcTestAppl::Between = nullptr;
}

std::string OpcPlant::Config(int site, const std::string& procKeywords, const std::string& rest, int nsecs)
{
    std::string text = "System: plant\nNsecs= " + std::to_string(nsecs) + "\nVopcProc: plant\n";
    for (const VopcSiteName& s : VopcSiteNames)
        if (s.value == site)
            text += std::string("Site= ") + s.name + "\n";
    // No line ends are added after this one, so procKeywords must end with its own, or rest would
    // continue its last line.
    text += std::string("ServName= \"") + OpcSim::DefaultProgId + "\"\n";
    return text + procKeywords + rest;
}

Appl* OpcPlant::Start(const std::string& config) { return h.Start(config); }

VopcProc* OpcPlant::Proc(int k) const
{
    Appl* root = h.Root();
    node* c = root ? root->procs->First() : nullptr;
    // When k runs past the end, c is null and the cast returns null too.
    for (; c && k > 0; c = c->Next())
        --k;
    return dynamic_cast<VopcProc*>(c);
}

BaseAppl* OpcPlant::Application(const char* name) const
{
    Appl* root = h.Root();
    return root ? dynamic_cast<BaseAppl*>(root->appls->Child(name)) : nullptr;
}

std::string OpcPlant::Listing(const std::string& file) const
{
    // Matches fixed-width times only, with a one-digit day padded by a blank, so listings compare
    // equal whenever the test runs.
    static const QRegularExpression time(
        QStringLiteral("[ 0-9][0-9][A-Z][a-z][a-z][0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]"));
    return QString::fromStdString(h.ReadFile(file)).replace(time, QStringLiteral("<time>")).toStdString();
}

std::vector<std::string> OpcPlant::Messages() const
{
    return EngineHarness::Texts(h.Box(h.Root() ? h.Root()->Name() : ""));
}

void OpcPlant::ClearMessages()
{
    if (Mssg* box = h.Box(h.Root() ? h.Root()->Name() : "")) {
        // Text, level and action entries of a line are cleared together, so no action mark
        // outlives its message.
        for (int i = 0; i < Mssg::Lines; ++i) {
            box->lines[i][0] = 0;
            box->levels[i] = 0;
            box->action[i] = false;
            box->actionText[i].clear();
        }
        box->Ix = 0;
    }
}

// Resizing to one entry drops the rest of any earlier plan. Both step marks take the current step,
// so call this within the step that should use the plan, for example from Between.
void PlanMove(Mvr& mv, float move)
{
    const int n = CurN();
    mv.Blocking.Resize(1);
    mv.Blocking[0] = 1;
    mv.ParVal.Resize(1);
    mv.ParVal[0] = move;
    mv.ParSamp.Resize(1);
    mv.ParSamp[0] = 0;
    mv.ParStep = n;
    mv.PassStep = n;
}

// Values come in call order, from the first write on. To look at new ones only, a caller remembers
// how many it has seen.
std::vector<double> WrittenTo(const OpcPlant& p, const std::string& id)
{
    std::vector<double> values;
    for (const OpcSim::WriteCall& call : p.sim.Writes())
        for (const OpcSim::WrittenItem& item : call.items)
            if (item.itemId == id)
                values.push_back(item.value);
    return values;
}
