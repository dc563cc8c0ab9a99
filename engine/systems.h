// The table of systems and the record through which every engine call
// reaches one system.
#pragma once

class Appl;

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

// The record passed to the engine call that is running; a system root reads
// its configuration name from it when it initialises. Null outside a call.
extern SystemSlot* CurSlot;
