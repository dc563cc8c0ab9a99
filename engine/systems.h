// The table of systems and the record through which every engine call
// reaches one system, and the scheduler that steps them.
#pragma once

#include <csignal>

class Appl;
class node;

// One entry of the system table and the argument of one engine call.
struct SystemSlot {
    // The system root; null while the system does not exist.
    Appl* root = nullptr;
    // The Calc flags of the next call (1 create and initialise, 0x20 step,
    // 0x10000 message pass only).
    int command = 0;
    // The configuration file name exactly as given on the command line (the
    // argument itself, not a copy); null for an empty entry.
    const char* cnfgName = nullptr;
};

// The record every call goes through: an entry of the table is copied in
// before the call and back after it. The shared values and their keys
// belong to no one system: the shared data table processes of all systems
// of the process exchange values through them. A slot is taken by the first
// link that asks for a key no slot holds yet and keeps that key for the
// life of the process (an empty key: a free slot); the key is held as text,
// so a slot never refers to a link, whose system may be closed.
struct SharedSlotRecord : SystemSlot {
    static constexpr int SharedValues = 100;
    static constexpr int KeySize = 16; // keys of at most 15 characters
    float values[SharedValues] = {};
    char keys[SharedValues][KeySize] = {};
};

// The system table: entry k runs the configuration named by argument k+1.
constexpr int MaxSystems = 10;
extern SystemSlot Systems[MaxSystems];
extern SharedSlotRecord SharedSlot;

// The record passed to the engine call that is running (SharedSlot when the
// scheduler runs it); a system root reads its configuration name from it
// when it initialises. Null outside a call.
extern SystemSlot* CurSlot;

// Fills the table from the configuration names (the first MaxSystems of
// count; the rest of the table empty), with no system created yet, and
// clears the shared values and keys.
void FillSystems(int count, char** names);

// One pass of the scheduler over the table, in table order: a named entry
// without a system gets its system created and initialised, a system whose
// name was cleared is deleted, and every system is stepped once (a system
// paced by its OPC schedule tag only when the tag reported a new period;
// otherwise only its link objects read their messages). Returns how many
// systems held their step back for lagging peers: their step was not
// made, and the caller passes again soon (the pass took at most a fraction
// of a second) without counting this one as a step.
int RunSystems();

// One pass of the link objects of every system, without a step: a master
// whose run is stopped still takes its connections' messages (log-ons,
// answers, a display's run command) and serves their backlogs. Whether
// one of them cut a backlog short on its pass's budget (TcipLink::BacklogCut).
bool RunLinkPasses();
// Whether any system has link objects that RunLinkPasses would serve.
bool HasLinkObjects();

// Non-zero while the program starts its systems: from its start until a
// pass of RunSystems has created every named system (read their
// configurations, model and state files). The event loop that ends the
// program the normal way on a termination signal does not run meanwhile,
// so the program's signal handling ends it at once instead.
extern volatile std::sig_atomic_t SystemsStarting;

// Runs the slot's command on its system: makes it current, opens the log for
// appending, creates the root for a create command, calls the root's Calc
// and closes the log. A step without a system, or a root that cannot be
// created, is logged as "*** FATAL KORVAN ERROR ***".
void RunSystem(SystemSlot* slot);

// Deletes every system of the table (at the end of the program).
void DeleteSystems();
