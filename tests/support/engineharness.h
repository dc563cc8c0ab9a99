// Engine test harness: systems read from configurations written into a
// temporary folder, run through the engine calls the scheduler makes, and
// inspected afterwards (root, histories, message boxes, log file, change
// log).
//
//   EngineHarness h;
//   Appl* root = h.Start("System: plant\nN= 100\n");   // write, fill entry 0, initialise
//   h.Step();                                          // one step of entry 0
//   EXPECT_EQ(root->N, 100);
//   EXPECT_EQ(EngineHarness::Texts(h.Box("plant")).back(), "...");
//   EXPECT_NE(h.Log().find("** ILLEGAL"), std::string::npos);
//
// The harness registers the classes of the engine and of every library the
// test program links: the program's set-up names their registration calls
// (SetUpEngineTests, called by its main; tests/CMakeLists.txt writes it from
// the program's libraries).
#pragma once

#include "appl.h"
#include "mainformhooks.h"
#include "mssg.h"
#include "systems.h"
#include "testsupport.h"

#include <initializer_list>
#include <string>
#include <vector>

// Sets up a program of engine tests, once, before its tests run: each
// ScratchDir holds the engine's log while it lives, and each EngineHarness
// registers the engine's classes and then those of these registration
// calls, in this order.
void SetUpEngineTests(std::initializer_list<void (*)()> registrations);

// Stand-in for the main window: records every call, and on emitInitMenu
// registers the current system's message boxes as the window's menu
// rebuild does. Installs itself in CurMainForm while it lives.
class RecordingMainForm : public MainFormHooks {
public:
    RecordingMainForm();
    ~RecordingMainForm() override;
    void emitInitMenu() override;
    int addMenuItem(int parentId, const char* text, int kind) override;
    // Not recorded: every start and deletion of a system calls it.
    void releaseSystem(Appl*) override {}
    void setRunInterval(int ms) override;
    void setOpcTimed(bool on) override;
    void stopStepping() override;
    void stopRun() override;
    void runSteps(int count) override;
    void setConnectStatus(int status) override;
    void setLastUpdate() override;
    void setRemoteHistCount(int count) override;
    void setViewOnly(bool on) override;

    // "emitInitMenu", "addMenuItem <parent> <text> <kind>", and each other
    // hook by its name with its argument: "setRunInterval 10000",
    // "setOpcTimed 1", "stopStepping", "stopRun", "runSteps 10", "setConnectStatus 2",
    // "setLastUpdate", "setRemoteHistCount 7", "setViewOnly 0".
    std::vector<std::string> calls;

private:
    MainFormHooks* previous_;
};

// A current system without configuration: a root named name, made current,
// with one message box (levels 1 to 4) anchored at it. For tests of objects
// that only need a current step and somewhere to post.
class BareSystem {
public:
    explicit BareSystem(const char* name = "sys");
    ~BareSystem();
    void SetN(int n) { root->N = n; }
    // Texts posted so far (without the time prefix), oldest first.
    std::vector<std::string> Messages() const;

    Appl* root;
    Mssg* box;
};

class EngineHarness {
public:
    static constexpr int Entries = 10;

    EngineHarness();
    ~EngineHarness();
    EngineHarness(const EngineHarness&) = delete;
    EngineHarness& operator=(const EngineHarness&) = delete;

    // Writes a file into the temporary folder (the current directory);
    // returns its name.
    std::string WriteFile(const std::string& name, const std::string& text);
    std::string ReadFile(const std::string& name) const;
    // Gives entry k of the system table a configuration name.
    void SetConfiguration(int k, const std::string& name);
    // Writes text as "system<k>.cfg", names it in entry k and initialises
    // the system; returns its root.
    Appl* Start(const std::string& text, int k = 0);
    // Creates and initialises the system of entry k (command 1); null when
    // its configuration yields no system (the scheduler deletes it then).
    Appl* Init(int k = 0);
    // n steps (command 0x20) of entry k.
    void Step(int n = 1, int k = 0);
    // One message pass (command 0x10000) of entry k.
    void MessagePass(int k = 0);
    // One scheduler pass over the table in order: an entry with a name and
    // no system is created and initialised, then every entry with a system
    // is stepped once.
    void Pass();
    // Runs one command on entry k the way the scheduler does: makes the
    // entry current, creates its root for command 1, and calls Calc. Every
    // engine call of the harness goes through here.
    void Run(int k, int command);
    // Deletes the system of entry k.
    void Delete(int k = 0);

    Appl* Root(int k = 0) const { return slots_[k].root; }
    SystemSlot& Slot(int k = 0) { return slots_[k]; }
    // The message box of entry k's root with this name, or null.
    Mssg* Box(const char* name, int k = 0) const;
    // A box's lines, oldest first, with their time prefix / without it.
    static std::vector<std::string> Lines(const Mssg* box);
    static std::vector<std::string> Texts(const Mssg* box);
    // Values of a history from step `from` to step `to` (reads clamp into
    // the history's window).
    static std::vector<double> Values(bffr& history, int from, int to);
    // The log file's text so far.
    std::string Log() const { return dir.LogText(); }

    ScratchDir dir;
    RecordingMainForm mainForm;

private:
    SystemSlot slots_[Entries];
    std::string names_[Entries];
};
