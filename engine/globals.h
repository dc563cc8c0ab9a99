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

// The application and the model that configuration headers take as the
// owners of the objects they create (null when none). Applications and
// models set them while they are read or run; ReadCnfg starts without them
// and gives the caller's values back at its end.
extern node* CurAppl;
extern node* CurModl;

// The user level logged on at the system being run ("LogOn=" of its root:
// USER 0x11, OPER 0x22, MNGR 0x44, ROOT 0x88), which decides which listed
// parameters are marked as visible and changeable. Stand-in like CurN until
// the system root holds it; ROOT until set.
int CurLogOn();
void SetCurLogOn(int level);
