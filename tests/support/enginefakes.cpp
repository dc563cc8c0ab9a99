/*
 * Test doubles that log each engine call they receive to one shared list, so a test can compare
 * the order of calls across object types. RegisterEngineFakes makes the types readable from a
 * configuration and empties the list. A fake's Keywords fills its fields while the configuration
 * is read, and its Calc records the call before doing anything else. The application and link
 * fakes also write to the system in CurSystem, so that system must be current when they run.
 */
#include "enginefakes.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "parm.h"

#include <cstdio>

void RecordFakeCall(node* obj, int flags)
{
    char text[300];
    // Flags print as unsigned hex without a prefix: object p1 called with 0x20 gives "p1:20". Text
    // beyond 299 characters is cut off.
    std::snprintf(text, sizeof text, "%s:%x", obj->Name(), unsigned(flags));
    FakeCalls().push_back(text);
}

std::vector<std::string>& FakeCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RegisterEngineFakes()
{
    RecProc::Register();
    RecAppl::Register();
    RecEvnt::Register();
    RecLink::Register();
    RecDraw::Register();
    RecVarAppl::Register();
    RecCvr::Register();
    RecMvr::Register();
    RecDvr::Register();
    FakeCalls().clear();
}

// ---- RecProc ----

RecProc::RecProc()
{
    kind = Kind::ProcessConnection;
}

int RecProc::Calc(int flags)
{
    RecordFakeCall(this, flags);
    return 0;
}

node* RecProc::OwnerList() { return CurSystemList(&Appl::procs); }

int RecProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

// ---- RecAppl ----

RecAppl::RecAppl()
{
    kind = Kind::Application;
}

int RecAppl::Calc(int flags)
{
    RecordFakeCall(this, flags);
    Appl* root = CurSystem;
    if (!root)
        return 0;
    // The system ends with the largest value of its applications: starting from 60, applications
    // with 50 and 80 leave 80.
    if (flags & CalcFlag::Init) {
        // An application raises the system's lengths to its own.
        if (Nhist > root->Nhist)
            root->Nhist = Nhist;
        if (Npred > root->Npred)
            root->Npred = Npred;
    }
    // This assigns rather than combines, so the application stepped last decides the flag.
    if (flags & CalcFlag::Step)
        root->blockFlag = Block;
    return 0;
}

node* RecAppl::OwnerList() { return CurSystemList(&Appl::appls); }

int RecAppl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Nhist=", &Nhist);
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Npred=", &Npred);
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Block=", &Block);
    return 0;
}

// ---- RecEvnt ----

RecEvnt::RecEvnt()
{
    kind = Kind::Event;
}

int RecEvnt::Calc(int flags)
{
    RecordFakeCall(this, flags);
    return 0;
}

node* RecEvnt::OwnerList() { return CurSystemList(&Appl::evnts); }

int RecEvnt::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    // Only the family bits are replaced, so other kind bits survive. Reading Tutor= 0 turns the
    // object back into an event.
    if (ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Tutor=", &Tutor) == ParmGetKeyword)
        kind = (kind & ~Kind::FamilyMask) | (Tutor ? Kind::Tutor : Kind::Event);
    return 0;
}

// ---- RecLink ----

RecLink::~RecLink()
{
    // The pointers are cleared only if they still name this link, because a link read later may
    // have taken over the role.
    if (Appl* root = CurSystem) {
        if (root->masterLink == this)
            root->masterLink = nullptr;
        if (root->remoteLink == this)
            root->remoteLink = nullptr;
    }
}

int RecLink::Calc(int flags)
{
    RecordFakeCall(this, flags);
    return 0;
}

int RecLink::Send(const char* kind, char* buffer, int len)
{
    if (!buffer)
        return 0;
    // The buffer must hold TcipHeaderSize bytes before the payload, and len counts the payload
    // alone. A negative len records an empty payload.
    sent.push_back(std::string(kind) + " " + std::string(buffer + TcipHeaderSize, size_t(len > 0 ? len : 0)));
    return 1;
}

int RecLink::Keywords()
{
    DefKeyword(this);
    if (ParmEnum(ParmUse::ReadWrite, 0, 0x0f, "Role=", &Role, "MASTER", 1, "REMOTE", 2) == ParmGetKeyword &&
        CnfgMode == 0 && CurSystem) {
        if (Role == 1)
            CurSystem->masterLink = this;
        if (Role == 2)
            CurSystem->remoteLink = this;
    }
    return 0;
}

// ---- RecDraw ----

int RecDraw::Calc(int flags)
{
    RecordFakeCall(this, flags);
    return 0;
}

node* RecDraw::OwnerList() { return CurSystemList(&Appl::draws); }

int RecDraw::Keywords()
{
    DefKeyword(this);
    return 0;
}


// ---- RecVarAppl ----

int RecVarAppl::Calc(int flags)
{
    // Recording first puts this entry ahead of whatever is recorded during BaseAppl::Calc.
    RecordFakeCall(this, flags);
    return BaseAppl::Calc(flags);
}

int RecVarAppl::Keywords()
{
    DefKeyword(this);
    BaseAppl::Keywords();
    return 0;
}
