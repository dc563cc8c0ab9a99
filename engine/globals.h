// Process-wide state of the engine call that is running.
#pragma once

class node;

// The step number N of the system being run. Histories read it through this
// one function.
int CurN();
// The root of the system being run (null when none is current); messages of
// objects that belong to no other object are posted for it.
node* CurRoot();

// Stand-ins until the system root exists: the current step and root are
// plain globals that the scheduler (and tests) set. Once the system table
// holds the current system, CurN and CurRoot read it instead.
void SetCurN(int n);
void SetCurRoot(node* root);
