#include "appl.h"

#include "cnfg.h"
#include "globals.h"
#include "layoutplot.h"
#include "layouttable.h"
#include "logfile.h"
#include "mainformhooks.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "outfile.h"
#include "parm.h"
#include "schematic.h"
#include "systems.h"
#include "tciplink.h"
#include "updtline.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Overwrites a buffer that held a secret; the volatile access keeps the
// compiler from dropping the stores.
void Wipe(void* p, size_t n)
{
    volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
    while (n--)
        *v++ = 0;
}

bool IsLevel(int level)
{
    return level == 0 || level == UserLevel::USER || level == UserLevel::OPER || level == UserLevel::MNGR ||
           level == UserLevel::ROOT;
}

void CalcList(node* list, int flags)
{
    if (list)
        list->Calc(flags);
}

// The members of list one by one, until the bound of the configuration
// under way stops its start.
void CalcEachUntilStopped(node* list, int flags)
{
    for (node* c = list ? list->First() : nullptr; c && !CnfgStopped();) {
        node* next = c->Next();
        c->Calc(flags);
        c = next;
    }
}

// Local calendar time of a time in seconds; false when the time cannot be
// converted (out of range, not a number).
bool LocalTime(double t, std::tm& out)
{
    if (!(t > -1e11 && t < 1e11))
        return false;
    const std::time_t tt = std::time_t(t);
    return localtime_r(&tt, &out) != nullptr;
}

const char* const WeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

const char* WeekDay(const std::tm& t)
{
    return t.tm_wday >= 0 && t.tm_wday < 7 ? WeekDays[t.tm_wday] : "???";
}

const char* Month(const std::tm& t)
{
    return t.tm_mon >= 0 && t.tm_mon < 12 ? Months[t.tm_mon] : "???";
}

// The simulated clock starts at 1 January 1971, 00:00 in a zone one hour
// east of Greenwich.
constexpr double SimulatedEpoch = 31532400.0;

char TimeBuf[64];

// Longest member-update line a setter builds.
constexpr size_t UpdateLineMax = 255;

} // namespace

// ---------------------------------------------------------------------------
// Construction and deletion

namespace {
// Every system root of the process, for the name check of initialisation.
std::vector<Appl*>& LiveSystems()
{
    static std::vector<Appl*> live;
    return live;
}
} // namespace

Appl::Appl()
    : CnfgClass("none")
{
    LiveSystems().push_back(this);
    kind = Kind::KeywordRead | Kind::Root;
    PlotMax = 10.0f;
    procs = new node("Procs");
    appls = new node("Appls");
    evnts = new node("Evnts");
    xmsgs = new node("Xmsgs");
    draws = new node("Draws");
    mssgs = new node("Mssgs");
    fluid = new node("Fluid");
    for (node* list : {procs, appls, evnts, xmsgs, draws, mssgs, fluid})
        Append(list);
    Append(new Probe);

    // The step-time history exists from the start, so that its keywords are
    // known (and skipped) in every configuration; initialisation sizes it.
    smpl cleared;
    dT.Init(Nhist, cleared);

    secretSalt.resize(16);
    QRandomGenerator::system()->generate(secretSalt.begin(), secretSalt.end());
    ClearSecrets(true);
}

Appl::~Appl()
{
    // The objects' destructors reach their own root through CurSystem; the
    // tree goes first, while every member of the root is still alive.
    auto& live = LiveSystems();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (CurMainForm)
        CurMainForm->releaseSystem(this);
    Appl* const previous = CurSystem;
    CurSystem = this;
    CloseChngLog();
    chngLog.reset();
    CloseDataLog();
    displayGroups.Clear();
    DeleteChildren();
    masterLink = nullptr;
    remoteLink = nullptr;
    Wipe(RootPwd, sizeof RootPwd);
    Wipe(MngrPwd, sizeof MngrPwd);
    Wipe(OperPwd, sizeof OperPwd);
    Wipe(UserPwd, sizeof UserPwd);
    CurSystem = previous == this ? nullptr : previous;
}

node* Appl::OwnerList()
{
    return CurRoot();
}

// ---------------------------------------------------------------------------
// The engine call

int Appl::Calc(int flags)
{
    CurAppl = nullptr;
    CurModl = nullptr;
    const bool remote = remoteLink != nullptr;
    if ((flags & CalcFlag::Reload) && remote) {
        // The groups come again with the master's configuration.
        displayGroups.Clear();
    }
    if (flags & (CalcFlag::Step | CalcFlag::MessagePass)) {
        if (masterLink)
            masterLink->BeginPass();
        else if (remoteLink)
            remoteLink->BeginPass();
    }
    if (flags & (CalcFlag::Init | CalcFlag::Step)) {
        StampTime();
        callStartSec = stampSec;
        callStartMsec = stampMsec;
    }
    if (flags & (CalcFlag::Init | CalcFlag::Reload))
        Initialise(flags);
    else if (flags & CalcFlag::Step) {
        // A remote display never computes: its step number and state arrive
        // in the master's messages. A master whose peers lag holds the step
        // back without blocking: the next call tries it again.
        stepDeferred = false;
        if (remote)
            MessagePass();
        else if (masterLink && masterLink->HoldStep())
            stepDeferred = true;
        else
            Step();
    } else if (flags & CalcFlag::MessagePass)
        MessagePass();
    return 0;
}

// The steps of initialising (command 1) or reloading the system: the
// settings and lists cleared, the configuration read, the objects started,
// and what the run needs set up. A configuration that yields no system or
// passes the bound of what it may make leaves the system table instead.
void Appl::Initialise(int flags)
{
    const bool init = (flags & CalcFlag::Init) != 0;
    // Nothing the window shows may point into what the lists drop.
    if (CurMainForm)
        CurMainForm->releaseSystem(this);
    ResetSettings(init);
    EmptyLists(init);

    // What the configuration makes, from its reading to the end of its
    // start, is bounded (the memory the machine leaves it, and
    // Cnfg::MaxObjects for what its text makes): a configuration that the
    // bound stops does not run at all, so that no system runs as less than
    // it was configured. A display's master was read whole: the display's
    // reading is bounded on its own and it shows what of it fits.
    std::optional<CnfgBudgetScope> budget;
    if (init)
        budget.emplace(CnfgBudgetScope::WholeOrNot);
    const char* const cnfgName = CurSlot ? CurSlot->cnfgName : nullptr;
    const std::string file = cnfgName ? cnfgName : "";
    std::vector<std::string> problems;
    ReadConfiguration(init, cnfgName, problems);
    if (!YieldsSystem(init, file, problems)) {
        LeaveSystemTable();
        return;
    }
    SettleNameAndFiles(init, file, problems);
    OpenMessageBoxes(flags, problems);
    if (init)
        DefaultEventsAndLengths();
    StartConnectionsAndApplications(flags);
    if (budget && !StartedWithinBound(*budget, file)) {
        LeaveSystemTable();
        return;
    }

    dT.Init(Nhist, smpl()); // the step-time history
    CalcList(draws, CalcFlag::Init);
    InitialiseMenus(init);
    ChooseDataLogSlot();
    if (init)
        CalcList(xmsgs, CalcFlag::Init); // links: the master listens, a remote display connects
    LogOn = InitialLogOn();
    if (ChngLogOn == 1)
        StartChngLog();
    if (init)
        StepBackBeforeFirstStep();
}

// Parameters that the configuration may set again.
void Appl::ResetSettings(bool init)
{
    Nsecs = 10.0f;
    PlotMax = 10.0f;
    if (init)
        Nxupd = 1;
    N = 0;
    Nmax = 0;
    Nmodl = 80;
    if (init)
        Xon = 1;
    Xgroup = 1;
    GrpLock = 0;
    ClearSecrets(init);
    DebugOn = 0;
    DebugON = 0;
    lastDebugOn = 0;
    DebugNR = 1000;
    drawList.clear();
    drawCount = 0;
    hiddenGroups = 0;
}

// Empties the lists; a reload keeps the objects of the local configuration
// and the links.
void Appl::EmptyLists(bool init)
{
    if (init) {
        DeleteLists(false);
        masterLink = nullptr;
        remoteLink = nullptr;
        displayGroups.Clear();
        waitPeers = 0; // the process simulator sets it again
        RunSystemInitHooks();
    } else {
        DeleteLists(true);
    }
    DiscardLayoutObj(nullptr); // a layout object of an earlier reading that no group took
}

// The configuration: the file named in the current slot, or the master's
// data installed as the input stream. What kept it from being read whole
// is added to problems, posted once the message boxes exist.
void Appl::ReadConfiguration(bool init, const char* cnfgName, std::vector<std::string>& problems)
{
    if (init)
        kind &= ~Kind::FromText; // until its "System:" line is read
    if (init && cnfgName && !*cnfgName) {
        LogPrintf("** ERROR empty configuration name, no configuration read **\n");
        problems.push_back("Empty configuration name, no configuration read");
        return;
    }
    // A saved configuration to start from is made whole before it is read:
    // a save cut off between its two renames left the newer configuration
    // beside it, which is the one that belongs to the table.
    if (init && cnfgName)
        for (const std::string& text : TidySavedPair(cnfgName))
            problems.push_back(text);
    ReadCnfg(init ? cnfgName : "", init ? Cnfg::ReadFile : Cnfg::ReadPositional);
    if (!CnfgReadProblem.empty())
        problems.push_back(CnfgReadProblem);
}

// Whether what was read runs as a system. One that the reader stopped does
// not: the reader said why, and nothing of it runs or is written. Nor does
// one that yields nothing (empty, all comment, cut short at its start, not
// read at all): nothing runs as "none" nor writes its files. What the
// reader logged says why; otherwise one line does. One that makes objects
// without a "System:" line runs them as "none", as it always did, and says
// so.
bool Appl::YieldsSystem(bool init, const std::string& file, const std::vector<std::string>& problems)
{
    if (!init)
        return true;
    if (CnfgReadLimited)
        return false;
    if (!(kind & Kind::FromText)) {
        if (MadeNothing()) {
            if (problems.empty()) {
                const std::string why = CnfgReadNoStatement.empty()
                                            ? std::string("it has no \"System:\" line and makes nothing")
                                            : CnfgReadNoStatement;
                LogPrintf("** Configuration %s yields no system: %s **\n", file.c_str(), why.c_str());
            }
            return false;
        }
        LogPrintf("** Configuration %s has no \"System:\" line: it runs as the system %s **\n", file.c_str(), Name());
    }
    return true;
}

// The system's name, which names its files, and the files left beside them
// (its saved pair was tidied already when it is the file read).
void Appl::SettleNameAndFiles(bool init, const std::string& file, std::vector<std::string>& problems)
{
    // A display's names come from its master and name its files: bytes
    // that are no text are escaped.
    if (!init && remoteLink)
        TcipEscapePeerNames(this);
    // Its files are named after the system: no two systems of the program
    // may share a name.
    const std::string renamed = TakeUniqueName();
    if (!renamed.empty())
        problems.push_back(renamed);
    if (init) {
        const std::string saved = std::string(Name()) + "_s.cfg";
        if (IsPlainFileStem(Name()) && saved != file)
            for (const std::string& text : TidySavedPair(saved))
                problems.push_back(text);
    }
}

// Every system has a box for its own messages; the boxes are initialised
// and take the problems of the reading.
void Appl::OpenMessageBoxes(int flags, const std::vector<std::string>& problems)
{
    if (flags & CalcFlag::Init) {
        if (masterLink)
            DebugON = DebugOn;
        AddDefaultMessageBox();
    }
    CalcList(mssgs, flags);
    for (const std::string& problem : problems)
        PostMsg(1, this, ("*** " + problem + " ***").c_str());
}

// Events and tutors are off unless the configuration says otherwise; the
// applications raise the history and prediction lengths again.
void Appl::DefaultEventsAndLengths()
{
    for (node* c = evnts->First(); c; c = c->Next()) {
        if (EventOn == -1)
            EventOn = 0;
        if (TutorOn == -1 && (c->kind & Kind::FamilyMask) == Kind::Tutor)
            TutorOn = 0;
    }
    Nhist = 10;
    Npred = 10;
}

// Process connections are initialised on a reload too, but for those a
// display takes with its master's configuration: it never runs them (its
// steps are message passes), and they come as their state values alone,
// without what they need to run (a simulator's ports and volumes, an OPC
// server's name), so that starting them would only check and report a
// plant this system does not run. Its own ones start.
void Appl::StartConnectionsAndApplications(int flags)
{
    const bool display = remoteLink != nullptr;
    for (node* c = procs->First(); c && !CnfgStopped();) {
        node* next = c->Next();
        if (!display || !(c->kind & Kind::Positional))
            c->Calc(CalcFlag::Init);
        c = next;
    }
    CalcEachUntilStopped(appls, flags);
}

// A start that passes the bound (its models, its controllers) goes no
// further, and the system does not run: the log says why, nothing is
// written.
bool Appl::StartedWithinBound(const CnfgBudgetScope& budget, const std::string& file)
{
    const std::string stopped = budget.StartStopped();
    if (stopped.empty())
        return true;
    LogPrintf("** Configuration %s does not run: %s **\n", file.c_str(), stopped.c_str());
    return false;
}

// The menus of the main form: a display's again on every reload.
void Appl::InitialiseMenus(bool init)
{
    if (remoteLink) {
        lastSignalled = -1;
        if (CurMainForm)
            CurMainForm->emitInitMenu();
    } else if (init && CurMainForm) {
        CurMainForm->emitInitMenu();
    }
}

// The first step yields the configured N.
void Appl::StepBackBeforeFirstStep()
{
    if (N > INT_MIN)
        --N;
    if (EventOn != 0 && eventCount > INT_MIN)
        --eventCount;
}

void Appl::Step()
{
    if (!blockFlag) {
        if (N < INT_MAX)
            ++N;
        else
            PostMsg(1 | MsgLevel::ReplaceBit, this, "*** Step counter at its limit ***");
    }
    if (RunOn == 0)
        CalcList(xmsgs, CalcFlag::MessagePass);
    CalcList(procs, CalcFlag::ReadInputs);
    if (RunOn == 1)
        CalcList(xmsgs, CalcFlag::MessagePass);
    if (EventOn == 1 && eventCount < INT_MAX)
        ++eventCount;
    CalcList(evnts, CalcFlag::Step);
    CalcList(appls, CalcFlag::Step);
    // A redraw interval below 1 redraws every step.
    if (Nxupd <= 1 || N % Nxupd == 0)
        redrawFlag = 1;
    if (N > lastSignalled) {
        lastSignalled = N;
        emit signalStep(N);
    }
    CalcList(procs, CalcFlag::WriteOutputs);
    CalcList(xmsgs, CalcFlag::Step);
    if (masterLink)
        DebugOn = DebugON;
    DataLog();
    StampTime();
    Dsec = float(double(stampMsec - callStartMsec) * 0.001 + double(stampSec - callStartSec));
    smpl s;
    s.Set(Dsec, 1);
    dT.putt(s);
}

void Appl::MessagePass()
{
    // No pause after the pass: the window runs a display's or peer
    // engine's pass when its master's messages arrive (or on its timer
    // while it loads), so nothing spins, and a pause per pass would keep
    // it behind a master that steps faster than a hundred times a second.
    CalcList(xmsgs, CalcFlag::MessagePass);
    CalcList(evnts, CalcFlag::MessagePass);
    if (N > lastSignalled) {
        lastSignalled = N;
        emit signalStep(N);
    }
}

std::string Appl::TakeUniqueName()
{
    initialised = true;
    auto used = [this](const std::string& text) {
        for (Appl* other : LiveSystems())
            if (other != this && other->initialised && text == other->Name())
                return true;
        return false;
    };
    const std::string own = Name();
    if (!used(own))
        return std::string();
    // The second system of a name gets a name (and so files) of its own,
    // rather than a second writer on the first one's change log and saves.
    std::string unique;
    for (int k = 2; unique.empty() || used(unique); ++k)
        unique = own + "_" + std::to_string(k);
    SetName(unique.c_str());
    LogPrintf("** System name %s is used by another system of this program: this one runs as %s **\n",
              own.c_str(), unique.c_str());
    return "System name " + own + " used twice, this system runs as " + unique;
}

bool Appl::MadeNothing() const
{
    for (const node* list : {procs, appls, evnts, xmsgs, draws, mssgs, fluid})
        if (list->First())
            return false;
    return displayGroups.size() == 0;
}

void Appl::DeleteLists(bool positionalOnly)
{
    for (node* list : {procs, appls, evnts, xmsgs, draws, mssgs, fluid}) {
        if (positionalOnly && list == xmsgs)
            continue;
        for (node* c = list->First(); c;) {
            node* next = c->Next();
            if (!positionalOnly || (c->kind & Kind::Positional)) {
                // A box that stays must not keep pointing into what goes.
                for (node* m = mssgs->First(); m; m = m->Next()) {
                    auto* box = dynamic_cast<Mssg*>(m);
                    if (box && box != c && box->anchor && box->anchor->IsWithin(c))
                        box->anchor = nullptr;
                }
                delete c;
            }
            c = next;
        }
    }
}

void Appl::AddDefaultMessageBox()
{
    for (node* c = mssgs->First(); c; c = c->Next()) {
        auto* box = dynamic_cast<Mssg*>(c);
        if (box && (!box->anchor || box->anchor == this))
            return;
    }
    auto* box = new Mssg;
    box->SetName(Name());
    box->MaxLvl = 4;
    box->MinLvl = 1;
    box->kind |= Kind::FromText;
    mssgs->Append(box);
}

std::string Appl::ChngLogName() const
{
    return chngLogFile.empty() ? std::string(name.Text()) + ".chg" : chngLogFile;
}

bool Appl::ClaimChngLog(bool truncate)
{
    const std::string stem = name.Text();
    const std::string own = stem + ".chg";
    chngLogBlocked = false;
    chngLogFile = own;
    if (!IsPlainFileStem(stem)) {
        chngLock.Release();
        return truncate; // refused when it is opened
    }
    // Another program in this folder may run a system of the same name (or
    // this one another system that took the name over): its live change log
    // is neither moved nor written into.
    constexpr int MaxNames = 100;
    for (int k = 1; k <= MaxNames; ++k) {
        const std::string file = k == 1 ? own : stem + "_" + std::to_string(k) + ".chg";
        FileLock::Result r = chngLock.Take(file);
        if (r == FileLock::Taken && truncate) {
            if (KeepOldChngLog(file))
                r = chngLock.Take(file); // the lock went with a kept file
            else
                truncate = false;
        }
        if (r == FileLock::Busy)
            continue;
        if (r == FileLock::Unlocked)
            WriteWithoutLock(chngLock, "Change log", file);
        if (k > 1)
            LogPrintf("** Change log %s is written by another program or system: this system writes %s **\n",
                      own.c_str(), file.c_str());
        chngLogFile = file;
        return truncate;
    }
    chngLock.Release();
    chngLogBlocked = true;
    LogPrintf("** Change log not written: %s and the next %d names are written by others **\n", own.c_str(),
              MaxNames - 1);
    return truncate;
}

std::ostream* Appl::OpenChngLog(bool truncate)
{
    CloseChngLog();
    const std::string file = ChngLogName();
    // The name comes from the configuration, on a remote display from the
    // master: it must not lead the file out of the working directory.
    if (file.find_first_of("/\\") != std::string::npos) {
        LogPrintf("** Change log %s not written: the system name holds a path **\n", file.c_str());
        PostMsg(1 | MsgLevel::ReplaceBit, this, "*** Change log not written, system name holds a path: ");
        PostMsgText(file.c_str());
        return nullptr;
    }
    if (chngLogBlocked) {
        PostMsg(1 | MsgLevel::ReplaceBit, this, "*** Unable to open change log: ");
        PostMsgText(file.c_str());
        return nullptr;
    }
    if (!chngLog)
        chngLog = std::make_unique<std::ofstream>();
    // Like the save files, the file is its owner's only while the system
    // has a password.
    if (!OpenOutputFile(*chngLog, file, HasPassword(), !truncate)) {
        LogPrintf("** Unable to open change log %s **\n", file.c_str());
        PostMsg(1 | MsgLevel::ReplaceBit, this, "*** Unable to open change log: ");
        PostMsgText(file.c_str());
        return nullptr;
    }
    return chngLog.get();
}

bool Appl::KeepOldChngLog(const std::string& file)
{
    // The record of the run before is kept under a dated name, as the log
    // file is, instead of being written over.
    const QFileInfo old(QString::fromLocal8Bit(file.c_str()));
    if (!old.isFile() || old.size() == 0)
        return true;
    const std::string stem = file.substr(0, file.size() - 4); // without ".chg"
    const std::string dated = DatedFileName(stem, ".chg", QDateTime::currentMSecsSinceEpoch());
    if (QFile::rename(old.filePath(), QString::fromLocal8Bit(dated.c_str())))
        return true;
    LogPrintf("** Change log %s could not be kept as %s, appended to **\n", file.c_str(), dated.c_str());
    return false;
}

bool Appl::CloseChngLog()
{
    if (!chngLog || !chngLog->is_open())
        return true;
    chngLog->close();
    const bool ok = !chngLog->fail();
    if (!ok && !chngLogFault) {
        // Said once until a record is written again.
        chngLogFault = true;
        const std::string file = ChngLogName();
        LogPrintf("** Change log write ERROR on %s, changes not recorded **\n", file.c_str());
        PostMsg(2, this, "Change log write ERROR: ");
        PostMsgText(file.c_str());
    } else if (ok) {
        chngLogFault = false;
    }
    return ok;
}

void Appl::StartChngLog()
{
    // Without "RunOn=" each start appends; with it the file starts afresh.
    // A file of the run before that cannot be kept is appended to rather
    // than lost.
    std::ostream* out = OpenChngLog(ClaimChngLog(RunOn != 0));
    if (!out)
        return;
    *out << "\n\n// System " << Name() << " (re)started at " << TimeText(0) << "\n\n";
    WriteCnfgFile(out, Cnfg::ChangeLogDump, this);
    CloseChngLog();
}

// ---------------------------------------------------------------------------
// Parameters

int Appl::Keywords()
{
    // The header takes the dump bits off the mode word: the parameters
    // marked for whole-system saves look at the mode as it was given.
    const int mode = CnfgMode;
    DefKeyword(this);
    cell::Keywords();
    constexpr int R = ParmUse::ReadOnly;
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int L = ParmUse::ListOnly;
    constexpr int First = ParmUse::First;
    constexpr int Last = ParmUse::Last;
    const int save = ((mode & Cnfg::SaveDump) && !(kind & Kind::Positional)) ? RW : R;

    ParmEnum(First, 0, 0x0f, "LogOn=", &LogOn, "ROOT", UserLevel::ROOT, "MNGR", UserLevel::MNGR);
    ParmEnum(Last, 0, 0x0f, "LogOn=", &LogOn, "OPER", UserLevel::OPER, "USER", UserLevel::USER);
    ParmInt(R, 0x100, 0x0c, "N=", &N);
    ParmInt(R, 0x500, 0x8c, "Nmax=", &Nmax);
    ParmFloat(RW, 0x300, 0x0c, "Nsecs=", &Nsecs);
    ParmSystemPlotMax();
    ParmHist(L, 0x800, 0x0f, "dT", &dT, "=", 1, "Bad=", 0, -1.0f);
    ParmIntRange(save, 0x100, 0x0f, "Nhist=", &Nhist, 0, SizeLimit::MaxNhist);
    ParmIntRange(save, 0x100, 0x0f, "Npred=", &Npred, 0, SizeLimit::MaxNpred);
    ParmInt(save, 0x100, 0x8e, "Nmodl=", &Nmodl);
    ParmInt(RW, 0, 0x8c, "Nxupd=", &Nxupd);
    ParmEnum(L, 0, 0x0c, "Xon=", &Xon, "ON", 1, "OFF", 0);
    ParmEnum(First | ParmUse::Read, 0, 0x0c, "TutorOn=", &TutorOn, "ON", 1, "OFF", 0);
    ParmEnum(Last | ParmUse::Read, 0, 0x0c, "TutorOn=", &TutorOn, "NONE", -1, nullptr, 0);
    ParmEnum(First | ParmUse::Read, 0x500, 0x0c, "EventOn=", &EventOn, "ON", 1, "OFF", 0);
    ParmEnum(Last | ParmUse::Read, 0x500, 0x0c, "EventOn=", &EventOn, "NONE", -1, nullptr, 0);
    ParmEnum(RW, 0x100, 0xef, "ClipOn=", &ClipOn, "ON", 1, "OFF", 0);
    ParmEnum(RW, 0x100, 0x0c, "ChngLogOn=", &ChngLogOn, "ON", 1, "OFF", 0);
    ParmInt(RW, 0, 0x0c, "WdwDx=", &WdwDx);
    ParmInt(RW, 0, 0x0c, "WdwDy=", &WdwDy);
    ParmInt(RW, 0, 0x8c, "Xline=", &Xline);
    ParmFloat(RW, 0, 0x0c, "Xback=", &Xback);
    ParmGroupNames(save, "Grps=", &Grps);
    ParmGroupNames(save, "XvrMnuIds=", &xvrMnuIds);
    // One digit per display group when written; read from the right, so a
    // set given before "Grps=" is not cut.
    const int digits = (mode & (Cnfg::Write | Cnfg::List)) ? (Grps.empty() ? 1 : int(Grps.size())) : 16;
    ParmBits(save, 0x100, 0x8c, "GrpLock=", &GrpLock, digits);
    ParmBits(save, 0x100, 0x8c, "Xgroup=", &Xgroup, digits);
    constexpr int ReadWritten = ParmUse::Read | ParmUse::Write;
    ParmEnum(First | ReadWritten, 0, 0x0f, "MaxLogon=", &MaxLogon, "ROOT", UserLevel::ROOT, "MNGR", UserLevel::MNGR);
    ParmEnum(Last | ReadWritten, 0, 0x0f, "MaxLogon=", &MaxLogon, "OPER", UserLevel::OPER, "USER", UserLevel::USER);
    ParmPassword(save, "RootPwd=", RootPwd, 0);
    ParmPassword(save, "MngrPwd=", MngrPwd, 1);
    ParmPassword(save, "OperPwd=", OperPwd, 2);
    ParmPassword(save, "UserPwd=", UserPwd, 3);
    ParmLogOnEntry("Root=", 0);
    ParmLogOnEntry("Mngr=", 1);
    ParmLogOnEntry("Oper=", 2);
    ParmLogOnEntry("User=", 3);
    ParmInt(RW, 0, 0xcc, "Terr=", &Terr);
    ParmFloat(L, 0x400, 0, "Dsec=", &Dsec);
    ParmInt(RW, 0x400, 0xcc, "DebugNR=", &DebugNR);
    ParmBits(RW, 0, 0xce, "DebugOn=", &DebugOn, 4);
    ParmBits(L, 0x400, 0, "DebugON=", &DebugON, 4);
    ParmEnum(L, 0x100, 0, "RunOn=", &RunOn, "ON", 1, "OFF", 0);
    ParmInt(RW, 0x400, 0xcc, "Zname=", &Zname);
    ParmInt(RW, 0x400, 0xcc, "Zhilo=", &Zhilo);
    ParmInt(RW, 0x400, 0xcc, "Zstate=", &Zstate);
    ParmInt(RW, 0x400, 0xcc, "Zopen=", &Zopen);
    ParmInt(RW, 0x400, 0xcc, "Zfont=", &Zfont);
    ParmInt(RW, 0, 0xff, "Zline=", &Zline);
    // A display keeps its own font size and first group when positional data
    // arrive (on a system that is not a master).
    const bool keepOwn = (mode & Cnfg::Positional) && (mode & Cnfg::Read) && !masterLink;
    int dropped = 0;
    ParmInt(RW, 0x100, 0, "FontSize=", keepOwn && FontSize > 0 ? &dropped : &FontSize);
    ParmInt(RW, 0x100, 0, "InitialGroup=", keepOwn && InitialGroup > 0 ? &dropped : &InitialGroup);
    ParmInt(RW, 0, 0, "MinXPos=", &MinXPos);
    ParmInt(RW, 0, 0, "MinYPos=", &MinYPos);
    ParmInt(RW, 0, 0, "MaxXPos=", &MaxXPos);
    ParmInt(RW, 0, 0, "MaxYPos=", &MaxYPos);

    // However the level or its limit was changed, the level stays within it.
    if (mode & (Cnfg::Read | Cnfg::Update))
        LogOn = ClampLevel(LogOn);
    return 0;
}

void Appl::ParmGroupNames(int use, const char* key, std::vector<std::string>* names)
{
    const int r = ParmStringVec(use, 0x100, 0, key, names, 0, 5);
    if ((r == ParmGetKeyword || r == ParmGetPositional) && names->size() > 16) {
        LogPrintf("** %s holds %d names, only the first 16 are kept **\n", key, int(names->size()));
        names->resize(16);
    }
}

void Appl::ParmPassword(int use, const char* key, char* pwd, int index)
{
    constexpr int attr = ParmAttr::State | ParmAttr::Secret;
    const bool positional = (CnfgMode & Cnfg::Positional) != 0;
    if (positional && (CnfgMode & Cnfg::Write)) {
        // The configuration for a display: no password text.
        const std::string verifier = VerifierText(index);
        char text[Cnfg::TokenSize] = {0};
        std::memcpy(text, verifier.c_str(), std::min(verifier.size(), sizeof text - 1));
        ParmChars(use, attr, 0, key, text, sizeof text);
        return;
    }
    if (!(CnfgMode & (Cnfg::Read | Cnfg::Update))) {
        ParmChars(use, attr, 0, key, pwd, PwdSize);
        return;
    }
    // Read through a long buffer, so that a text that is too long is seen
    // and reported (without the text) instead of silently cut.
    char text[Cnfg::TokenSize];
    std::memcpy(text, pwd, PwdSize);
    const int r = ParmChars(use, attr, 0, key, text, sizeof text);
    const bool got = (r == ParmGetKeyword && CnfgMode == 0) ||
                     (r == ParmGetPositional && !(CnfgMode & Cnfg::Unreadable));
    if (got && positional && text[0] == '$') {
        Wipe(pwd, PwdSize);
        TakeVerifier(index, text);
    } else if (got) {
        verifiers[index] = Verifier();
        if (std::strlen(text) >= size_t(PwdSize))
            LogPrintf("** %s longer than %d characters, cut **\n", key, PwdSize - 1);
        Wipe(pwd, PwdSize);
        CopyCut(pwd, text, PwdSize);
    }
    Wipe(text, sizeof text);
}

void Appl::ParmLogOnEntry(const char* key, int index)
{
    // Read only; the entry is needed for comparisons with the passwords and
    // is kept as a digest.
    char text[Cnfg::TokenSize] = {0};
    const int r = ParmChars(ParmUse::ReadOnly, ParmAttr::Secret, 0, key, text, sizeof text);
    if (r == ParmGetKeyword && CnfgMode == 0) {
        if (std::strlen(text) >= size_t(PwdSize)) {
            LogPrintf("** %s longer than %d characters, cut **\n", key, PwdSize - 1);
            Wipe(text + PwdSize - 1, sizeof text - (PwdSize - 1));
        }
        entryDigest[index] = Digest(text);
    }
    Wipe(text, sizeof text);
}

QByteArray Appl::Digest(const char* text) const
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(secretSalt);
    hash.addData(text, int(std::strlen(text)));
    return hash.result();
}

namespace {

// The digest a verifier holds: PBKDF2 with HMAC-SHA-256 over the
// password's UTF-8 text (the text as the log-on dialog compares it), one
// block. The passwords are short, so a single fast hash would give a
// display that holds the verifier every password within hours; the
// iterations make each guess cost what one log-on costs.
constexpr int VerifierRounds = 20000;

QByteArray VerifierDigest(const QByteArray& salt, const QString& password)
{
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password.toUtf8());
    mac.addData(salt);
    mac.addData("\0\0\0\1", 4);
    QByteArray u = mac.result();
    QByteArray t = u;
    for (int round = 1; round < VerifierRounds; ++round) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int i = 0; i < t.size(); ++i)
            t[i] = char(t[i] ^ u[i]);
    }
    return t;
}

// "$", the salt, "$" and the digest in hexadecimal.
constexpr int SaltBytes = 16;
constexpr int DigestBytes = 32;

} // namespace

std::string Appl::VerifierText(int index) const
{
    const char* const pwds[4] = {RootPwd, MngrPwd, OperPwd, UserPwd};
    const Verifier& held = verifiers[index];
    // A display that is a master itself passes its master's verifier on.
    if (!pwds[index][0] && !held.guarded)
        return std::string();
    if (!sendVerifiers || (!pwds[index][0] && held.digest.isEmpty()))
        return "$";
    const QByteArray salt = pwds[index][0] ? secretSalt : held.salt;
    QByteArray digest = held.digest;
    if (pwds[index][0]) {
        // Derived once per password: every display's INIT carries it.
        OwnVerifier& own = ownVerifiers[index];
        const QByteArray key = Digest(pwds[index]);
        if (own.key != key) {
            own.key = key;
            own.digest = VerifierDigest(secretSalt, QString::fromLatin1(pwds[index]));
        }
        digest = own.digest;
    }
    return "$" + salt.toHex().toStdString() + "$" + digest.toHex().toStdString();
}

void Appl::TakeVerifier(int index, const std::string& text)
{
    Verifier v;
    v.guarded = true;
    // "$" alone: the level has a password that this display cannot check.
    const size_t mid = text.find('$', 1);
    if (text.size() > 1) {
        const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(text.substr(1, mid - 1)));
        const QByteArray digest =
            mid == std::string::npos ? QByteArray() : QByteArray::fromHex(QByteArray::fromStdString(text.substr(mid + 1)));
        if (salt.size() == SaltBytes && digest.size() == DigestBytes) {
            v.salt = salt;
            v.digest = digest;
        } else {
            LogPrintf("** A password verifier from the master cannot be read: the level cannot be entered **\n");
        }
    }
    verifiers[index] = v;
}

bool Appl::SamePassword(const QByteArray& a, const QByteArray& b)
{
    // Every byte of the longer text is visited whatever the contents.
    const int n = std::max(a.size(), b.size());
    unsigned diff = unsigned(a.size() ^ b.size());
    for (int i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

void Appl::ClearSecrets(bool entriesToo)
{
    Wipe(RootPwd, sizeof RootPwd);
    Wipe(MngrPwd, sizeof MngrPwd);
    Wipe(OperPwd, sizeof OperPwd);
    Wipe(UserPwd, sizeof UserPwd);
    for (Verifier& v : verifiers)
        v = Verifier();
    for (OwnVerifier& v : ownVerifiers)
        v = OwnVerifier();
    if (entriesToo)
        for (QByteArray& d : entryDigest)
            d = Digest("");
}

// ---------------------------------------------------------------------------
// Finders

namespace {
node* ListMember(node* appl, const char* list, const char* name)
{
    node* l = appl->Child(list);
    return l ? l->Child(name) : nullptr;
}
} // namespace

node* Appl::FindAppl(const char* text)
{
    return text ? appls->Child(text) : nullptr;
}

node* Appl::FindMvr(const char* text)
{
    if (!text)
        return nullptr;
    for (node* a = appls->First(); a; a = a->Next())
        if (node* v = ListMember(a, "Mvrs", text))
            return v;
    return nullptr;
}

node* Appl::FindCvr(const char* text)
{
    if (!text)
        return nullptr;
    for (node* a = appls->First(); a; a = a->Next())
        if (node* v = ListMember(a, "Cvrs", text))
            return v;
    return nullptr;
}

node* Appl::FindDvr(const char* text)
{
    if (!text)
        return nullptr;
    for (node* a = appls->First(); a; a = a->Next())
        if (node* v = ListMember(a, "Dvrs", text))
            return v;
    return nullptr;
}

node* Appl::FindXvr(const char* text)
{
    if (!text || !*text)
        return nullptr;
    for (node* a = appls->First(); a; a = a->Next())
        if (node* v = ListMember(a, "Xvrs", text))
            return v;
    if (node* v = FindMvr(text))
        return v;
    if (node* v = FindCvr(text))
        return v;
    return FindDvr(text);
}

// ---------------------------------------------------------------------------
// Display layout

void Appl::AddDisplayGroup(DisplayGroup* group)
{
    displayGroups.Add(group);
}

void Appl::SetDisplayGroups(LayoutList<DisplayGroup>&& groups)
{
    displayGroups = std::move(groups);
}

namespace {
// Hands obj to the last group through add, or discards it without a group.
template <class T, class Add>
void ToLastGroup(DisplayGroup* last, T* obj, Add add)
{
    if (last)
        (last->*add)(obj);
    else
        DiscardLayoutObj(obj);
}
} // namespace

void Appl::AddGroupItem(GridItem* item)
{
    ToLastGroup(displayGroups.back(), item, &DisplayGroup::AddItem);
}

void Appl::AddTableAppl(TableEntry* entry)
{
    ToLastGroup(displayGroups.back(), entry, &DisplayGroup::AddToLastTable);
}

void Appl::AddPlotCurve(CurveItem* curve)
{
    ToLastGroup(displayGroups.back(), curve, &DisplayGroup::AddToLastXYPlot);
}

void Appl::AddImageItem(ImageElement* element)
{
    ToLastGroup(displayGroups.back(), element, &DisplayGroup::AddToLastImage);
}

void Appl::KeywordsDisplayGroups(int mode)
{
    for (DisplayGroup* group : displayGroups) {
        CnfgMode = mode;
        group->Keywords();
    }
    CnfgMode = mode;
}

void Appl::WriteDisplayGroups()
{
    KeywordsDisplayGroups(CnfgMode);
}

void Appl::RegisterMessageMenus()
{
    mssgs->Draw(DrawType::RegisterMenus);
}

void Appl::BuildDrawList()
{
    CurSystemScope current(this);
    drawList.clear();
    drawCount = 0;
    Draw(DrawType::CollectPlotGroups);
    // The grid: 1 column up to 3 objects, 2 up to 8, 3 up to 15, 4 up to
    // 28, 5 up to 45, and one column for more.
    int n = (uint32_t(Xgroup) & 0x80000000u) ? 2 : drawCount;
    if (n < 1)
        n = 1;
    const int columns = n <= 3 ? 1 : n <= 8 ? 2 : n <= 15 ? 3 : n <= 28 ? 4 : n <= 45 ? 5 : 1;
    drawColumns = columns;
    drawRows = (n + columns - 1) / columns;
    redrawFlag = 1;
}

// ---------------------------------------------------------------------------
// Time

void Appl::StampTime()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    stampSec = ms / 1000;
    stampMsec = int(ms % 1000);
}

const char* Appl::TimeText(int mode)
{
    const double t = double(stampSec) + double(Terr);
    const double simulated = double(Terr) + std::trunc(double(Nsecs)) * double(N) + SimulatedEpoch;
    std::tm tm{};
    bool ok = true;
    if (mode <= 0) {
        ok = LocalTime(t, tm);
        if (ok)
            std::snprintf(TimeBuf, sizeof TimeBuf, "%.3s %.3s%3d %02d:%02d:%02d %d", WeekDay(tm), Month(tm),
                          tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    } else if (mode == 1 && RunOn == 1) {
        ok = LocalTime(simulated, tm);
        if (ok)
            std::snprintf(TimeBuf, sizeof TimeBuf, "%07d %02d:%02d:%02d", N, tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else if (mode == 1 || mode == 2) {
        ok = LocalTime(mode == 2 && RunOn == 1 ? simulated : t, tm);
        if (ok)
            std::snprintf(TimeBuf, sizeof TimeBuf, "%2d%.3s%02d %02d:%02d:%02d", tm.tm_mday, Month(tm),
                          ((tm.tm_year + 1900) % 100 + 100) % 100, tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else if (mode == 10) {
        ok = LocalTime(t, tm);
        if (ok)
            std::snprintf(TimeBuf, sizeof TimeBuf, "%04d%.3s%02d_%02d.%02d", tm.tm_year + 1900, Month(tm),
                          tm.tm_mday, tm.tm_hour, tm.tm_min);
    } else {
        ok = false;
    }
    if (!ok)
        std::snprintf(TimeBuf, sizeof TimeBuf, "** time_error **");
    return TimeBuf;
}

// ---------------------------------------------------------------------------
// Log-on

const char* Appl::Password(int level) const
{
    switch (level) {
    case UserLevel::ROOT:
        return RootPwd;
    case UserLevel::MNGR:
        return MngrPwd;
    case UserLevel::OPER:
        return OperPwd;
    case UserLevel::USER:
        return UserPwd;
    default:
        return "";
    }
}

namespace {
// The index of a level's password (ROOT, MNGR, OPER, USER), or -1.
int PasswordIndex(int level)
{
    switch (level) {
    case UserLevel::ROOT:
        return 0;
    case UserLevel::MNGR:
        return 1;
    case UserLevel::OPER:
        return 2;
    case UserLevel::USER:
        return 3;
    default:
        return -1;
    }
}
} // namespace

bool Appl::LevelGuarded(int level) const
{
    const int i = PasswordIndex(level);
    return i >= 0 && (*Password(level) || verifiers[i].guarded);
}

bool Appl::CheckPassword(int level, const QString& typed) const
{
    const int i = PasswordIndex(level);
    if (i < 0)
        return false;
    if (*Password(level))
        return SamePassword(typed.toUtf8(), QString::fromLatin1(Password(level)).toUtf8());
    const Verifier& v = verifiers[i];
    if (!v.guarded)
        return true;
    return !v.digest.isEmpty() && SamePassword(VerifierDigest(v.salt, typed), v.digest);
}

int Appl::ClampLevel(int level) const
{
    if (!IsLevel(level))
        return 0;
    return level > MaxLogon ? MaxLogon : level;
}

int Appl::InitialLogOn() const
{
    const char* const pwds[4] = {RootPwd, MngrPwd, OperPwd, UserPwd};
    const int levels[4] = {UserLevel::ROOT, UserLevel::MNGR, UserLevel::OPER, UserLevel::USER};
    for (int i = 0; i < 4; ++i)
        if (!LevelGuarded(levels[i]) || (pwds[i][0] && Digest(pwds[i]) == entryDigest[i]))
            return ClampLevel(levels[i]);
    return 0;
}

void Appl::SetLogOn(int level)
{
    LogOn = ClampLevel(level);
}

// ---------------------------------------------------------------------------
// Setters by member update

int Appl::GetNsecs() const
{
    const double s = std::trunc(double(Nsecs));
    if (!(s > double(INT_MIN) && s < double(INT_MAX)))
        return 0;
    return int(s);
}

void Appl::SetTextByUpdate(const char* key, const char* text)
{
    // The line is cut to 255 characters by shortening the text, so that the
    // quotes around it stay.
    std::string value(text ? text : "");
    std::string line;
    for (;;) {
        std::ostringstream out;
        out << key << ' ';
        CnfgPutText(out, value.c_str());
        line = out.str();
        if (line.size() <= UpdateLineMax || value.empty())
            break;
        const size_t over = line.size() - UpdateLineMax;
        value.resize(value.size() > over ? value.size() - over : 0);
    }
    std::vector<char> buf(line.begin(), line.end());
    buf.push_back(0);
    MmbrUpdt(buf.data(), this, MmbrFlag::Setter);
}

void Appl::ParmSystemPlotMax()
{
    // The system plot's value axis runs from 0 to "PlotMax=": a member
    // update (the system form, the link, a replayed change) that puts it at
    // or below 0 is refused. Configuration text is read as it stands.
    const int mode = CnfgMode;
    const float before = PlotMax;
    const int r = ParmFloat(ParmUse::ReadWrite, 0x100, 0xff, "PlotMax=", &PlotMax);
    if (r != ParmGetKeyword || !(mode & Cnfg::Update) || CnfgMode != 0 || PlotMax > 0.0f)
        return;
    const float value = PlotMax;
    PlotMax = before;
    LogPrintf("** %s **\n", ParmOrderRefusal("PlotMax=", value, Name(), "above", nullptr, 0.0f).c_str());
    CnfgMode |= Cnfg::Unreadable;
}

void Appl::SetPlotMax(float v)
{
    // Each display keeps its own axis: applied and recorded, not forwarded.
    UpdtLine("PlotMax=").Float(v).Send(this, MmbrFlag::Apply);
}

void Appl::SetText1(const char* text)
{
    SetTextByUpdate("Text1=", text);
}

void Appl::SetText2(const char* text)
{
    SetTextByUpdate("Text2=", text);
}

void Appl::SetEventOn(bool on)
{
    char line[] = "EventOn= OFF";
    std::snprintf(line, sizeof line, "EventOn= %s", on ? "ON" : "OFF");
    MmbrUpdt(line, this, MmbrFlag::Setter);
}

void Appl::SetDebugNR(int n)
{
    char line[64];
    std::snprintf(line, sizeof line, "DebugNR= %d", n);
    MmbrUpdt(line, this, MmbrFlag::Setter);
}

void Appl::SetDebugON(int bits)
{
    if (remoteLink) {
        // The master sets its own value from the update.
        char line[64];
        std::snprintf(line, sizeof line, "DebugON= 0%d%d%d", (bits >> 2) & 1, (bits >> 1) & 1, bits & 1);
        MmbrUpdt(line, this, MmbrFlag::Setter);
        return;
    }
    DebugON = bits;
    DebugOn = bits;
}
