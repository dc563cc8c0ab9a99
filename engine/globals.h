// Process-wide state of the engine call that is running.
#pragma once

class node;
class Appl;

// The root of the system being run; set before every engine call and read by
// all engine code to reach its root. Null when no system is current.
extern Appl* CurSystem;

// The step number N of the current system (0 when none). Histories read it
// through this one function.
int CurN();
// The current system root as a tree node (null when none); messages of
// objects that belong to no other object are posted for it.
node* CurRoot();
// One of the current system's lists ("Procs", "Appls", ...: a member of
// Appl), null when no system is current: the owner list of a configured
// class whose objects belong to the system.
node* CurSystemList(node* Appl::*list);

// The application and the model that configuration headers take as the
// owners of the objects they create (null when none). Applications and
// models set them while they are read or run; ReadCnfg starts without them
// and gives the caller's values back at its end.
extern node* CurAppl;
extern node* CurModl;

// The user level logged on at the current system ("LogOn=" of its root:
// USER 0x11, OPER 0x22, MNGR 0x44, ROOT 0x88, 0 nobody), which decides which
// listed parameters are marked as visible and changeable. Without a current
// system nothing can be changed through a listing, and ROOT is given so that
// a listing outside an engine call shows everything.
int CurLogOn();

// Work that libraries above the engine do whenever a system is initialised
// (command 1), after its old objects are deleted and before its
// configuration is read: each resets there the process-wide settings that a
// configuration sets, so that a new configuration starts from the defaults.
// A hook added twice runs once; hooks run in the order they were added.
using SystemInitHook = void (*)();
void AddSystemInitHook(SystemInitHook hook);
void RunSystemInitHooks();

// Makes a system current for the lifetime of the scope and gives the
// previous one back at its end; for work on a system that may be asked for
// outside an engine call (saving, documentation, member updates).
class CurSystemScope {
public:
    explicit CurSystemScope(Appl* root) : saved_(CurSystem) { CurSystem = root; }
    ~CurSystemScope() { CurSystem = saved_; }
    CurSystemScope(const CurSystemScope&) = delete;
    CurSystemScope& operator=(const CurSystemScope&) = delete;

private:
    Appl* saved_;
};
