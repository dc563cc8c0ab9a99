/*
 * Drives engine systems from tests and captures what they report. SetUpEngineTests stores the
 * registration calls and log hooks once per program, and each EngineHarness then registers the
 * classes and starts with no current system. Start, Init, Step, MessagePass and Pass all reach the
 * engine through Run, which points the engine's globals at one table entry before calling Calc.
 * Because those globals are shared by the whole process, harnesses and bare systems must not be
 * used in an interleaved way.
 */
#include "engineharness.h"

#include "cnfg.h"
#include "globals.h"
#include "logfile.h"

#include <gtest/gtest.h>

// ---- RecordingMainForm ----

RecordingMainForm::RecordingMainForm()
    : previous_(CurMainForm)
{
    // The hook replaced here was saved in the initialiser list, so nested forms must be destroyed
    // in reverse order of creation to restore it properly.
    CurMainForm = this;
}

RecordingMainForm::~RecordingMainForm()
{
    CurMainForm = previous_;
}

void RecordingMainForm::emitInitMenu()
{
    // Recorded before the boxes register, so any addMenuItem calls this causes appear after it.
    calls.push_back("emitInitMenu");
    if (CurSystem)
        CurSystem->RegisterMessageMenus();
}

int RecordingMainForm::addMenuItem(int parentId, const char* text, int kind)
{
    // A null text is recorded as empty, which leaves two spaces in a row: parent 3 and kind 1 give
    // "addMenuItem 3  1".
    calls.push_back("addMenuItem " + std::to_string(parentId) + " " + (text ? text : "") + " " +
                    std::to_string(kind));
    return 1;
}

void RecordingMainForm::setRunInterval(int ms) { calls.push_back("setRunInterval " + std::to_string(ms)); }
void RecordingMainForm::setOpcTimed(bool on) { calls.push_back(std::string("setOpcTimed ") + (on ? "1" : "0")); }
void RecordingMainForm::stopStepping() { calls.push_back("stopStepping"); }
void RecordingMainForm::stopRun() { calls.push_back("stopRun"); }
void RecordingMainForm::runSteps(int count) { calls.push_back("runSteps " + std::to_string(count)); }
void RecordingMainForm::setConnectStatus(int status) { calls.push_back("setConnectStatus " + std::to_string(status)); }
void RecordingMainForm::setLastUpdate() { calls.push_back("setLastUpdate"); }
void RecordingMainForm::setRemoteHistCount(int count)
{
    calls.push_back("setRemoteHistCount " + std::to_string(count));
}
void RecordingMainForm::setViewOnly(bool on) { calls.push_back(std::string("setViewOnly ") + (on ? "1" : "0")); }

// ---- the program's set-up ----

namespace {

struct EngineTests {
    bool setUp = false;
    std::vector<void (*)()> registrations;
};

EngineTests& Program()
{
    static EngineTests program;
    return program;
}

// The scratch folder's log hooks: the log is kept open while the folder
// lives, so that tests can also read what engine code reports outside an
// engine call.
std::string PointLogAt(const std::string& path)
{
    // The old name is copied before it is overwritten, and the log is closed before the name
    // changes so that LogOpen starts on the new path.
    const std::string previous = LogFileName;
    LogClose();
    LogFileName = path;
    LogOpen();
    return previous;
}

void PointLogBack(const std::string& previous)
{
    LogClose();
    LogFileName = previous;
}

void FlushLog()
{
    // Pushes buffered output to the file so that a reader opening it separately sees everything
    // logged so far.
    if (LogFile)
        std::fflush(LogFile);
}

} // namespace

void SetUpEngineTests(std::initializer_list<void (*)()> registrations)
{
    EngineTests& program = Program();
    program.setUp = true;
    // Assigning replaces the earlier list, so a second set-up call does not add to the first.
    program.registrations.assign(registrations.begin(), registrations.end());
    ScratchDir::LogHooks hooks;
    hooks.enter = PointLogAt;
    hooks.leave = PointLogBack;
    hooks.flush = FlushLog;
    ScratchDir::SetLogHooks(hooks);
}

// ---- BareSystem ----

BareSystem::BareSystem(const char* name)
    : root(new Appl)
    , box(new Mssg)
{
    root->SetName(name);
    CurSystem = root;
    box->SetName(name);
    box->anchor = root;
    root->mssgs->Append(box);
}

BareSystem::~BareSystem()
{
    // CurSystem stays set during the deletion because destructors may consult it, as RecLink's
    // does. The box sits in the root's list and is not deleted separately.
    delete root;
    CurSystem = nullptr;
}

std::vector<std::string> BareSystem::Messages() const
{
    return EngineHarness::Texts(box);
}

// ---- EngineHarness ----

EngineHarness::EngineHarness()
{
    const EngineTests& program = Program();
    // A missing set-up fails the test but does not stop it: construction continues with the
    // engine's own classes only.
    EXPECT_TRUE(program.setUp) << "the test program's main did not call SetUpEngineTests";
    RegisterEngineClasses();
    for (void (*registerClasses)() : program.registrations)
        registerClasses();
    CurSystem = nullptr;
    CurSlot = nullptr;
    CurAppl = nullptr;
    CurModl = nullptr;
}

EngineHarness::~EngineHarness()
{
    // The systems go in the destructor body, while the members dir and mainForm still exist to
    // take log output and hook calls.
    for (int k = 0; k < Entries; ++k)
        Delete(k);
    CurSystem = nullptr;
    CurSlot = nullptr;
    CurAppl = nullptr;
    CurModl = nullptr;
}

std::string EngineHarness::WriteFile(const std::string& name, const std::string& text)
{
    WriteTextFile(dir.Path(name), text);
    return name;
}

std::string EngineHarness::ReadFile(const std::string& name) const
{
    return ReadTextFile(dir.Path(name));
}

void EngineHarness::SetConfiguration(int k, const std::string& name)
{
    names_[k] = name;
    // The slot borrows the characters of names_[k], so the string must stay unchanged for as long
    // as the slot uses it.
    slots_[k].cnfgName = names_[k].c_str();
}

Appl* EngineHarness::Start(const std::string& text, int k)
{
    SetConfiguration(k, WriteFile("system" + std::to_string(k) + ".cfg", text));
    return Init(k);
}

Appl* EngineHarness::Init(int k)
{
    Run(k, CalcFlag::Init);
    // A configuration that yields no system cleared its name: the scheduler
    // deletes the root before any step.
    if (!slots_[k].cnfgName)
        Delete(k);
    return slots_[k].root;
}

void EngineHarness::Step(int n, int k)
{
    for (int i = 0; i < n; ++i)
        Run(k, CalcFlag::Step);
}

void EngineHarness::MessagePass(int k)
{
    Run(k, CalcFlag::MessagePass);
}

void EngineHarness::Pass()
{
    for (int k = 0; k < Entries; ++k) {
        // An entry started here is also stepped in the same pass. If its start failed, the second
        // test skips it because both root and name are gone.
        if (!slots_[k].root && slots_[k].cnfgName)
            Init(k);
        if (slots_[k].root && slots_[k].cnfgName)
            Run(k, CalcFlag::Step);
    }
}

void EngineHarness::Run(int k, int command)
{
    SystemSlot& slot = slots_[k];
    slot.command = command;
    CurSlot = &slot;
    // This is null for an entry without a system, until the root created below replaces it. The
    // new root must be current before Calc runs.
    CurSystem = slot.root;
    // The scratch folder keeps the log open between calls, so that tests
    // can also read what engine code reports outside a call.
    LogOpen();
    if (!slot.root) {
        if (!(command & CalcFlag::Init)) {
            LogPrintf("*** FATAL KORVAN ERROR ***\n");
            return;
        }
        slot.root = new Appl;
        CurSystem = slot.root;
    }
    slot.root->Calc(command);
}

void EngineHarness::Delete(int k)
{
    SystemSlot& slot = slots_[k];
    if (!slot.root)
        return;
    // The configuration name is kept, so a later Pass creates the system again. Deleting any entry
    // leaves no system current until the next Run.
    delete slot.root;
    slot.root = nullptr;
    CurSystem = nullptr;
}

std::vector<double> EngineHarness::Values(bffr& history, int from, int to)
{
    std::vector<double> values;
    // Both ends are included: from -2 to 0 gives three values, and from greater than to gives
    // none.
    for (int i = from; i <= to; ++i)
        values.push_back(history(i).value);
    return values;
}

Mssg* EngineHarness::Box(const char* name, int k) const
{
    Appl* root = slots_[k].root;
    return root ? dynamic_cast<Mssg*>(root->mssgs->Child(name)) : nullptr;
}

std::vector<std::string> EngineHarness::Lines(const Mssg* box)
{
    std::vector<std::string> lines;
    if (!box)
        return lines;
    // The box is a ring indexed by Ix. Once Ix passes the capacity, the oldest line sits at the
    // next slot to be overwritten: with Ix three above Mssg::Lines, slots 0 to 2 hold the newest
    // lines and reading starts at 3. Empty slots are skipped.
    const int first = box->Ix > Mssg::Lines ? box->Ix % Mssg::Lines : 0;
    for (int i = 0; i < Mssg::Lines; ++i) {
        const char* line = box->Line((first + i) % Mssg::Lines);
        if (*line)
            lines.emplace_back(line);
    }
    return lines;
}

std::vector<std::string> EngineHarness::Texts(const Mssg* box)
{
    std::vector<std::string> texts;
    // A line no longer than the prefix becomes an empty string instead of being dropped, so
    // indexes match those of Lines.
    for (const std::string& line : Lines(box))
        texts.push_back(line.size() > size_t(Mssg::PrefixSize) ? line.substr(Mssg::PrefixSize) : std::string());
    return texts;
}
