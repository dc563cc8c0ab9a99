#include "enginefakes.h"

#include "appl.h"
#include "cnfg.h"
#include "globals.h"
#include "parm.h"

#include <cstdio>

namespace {
void Record(node* obj, int flags)
{
    char text[300];
    std::snprintf(text, sizeof text, "%s:%x", obj->Name(), unsigned(flags));
    FakeCalls().push_back(text);
}

node* List(node* (*pick)(Appl*))
{
    return CurSystem ? pick(CurSystem) : nullptr;
}

constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
} // namespace

std::vector<std::string>& FakeCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

void RegisterEngineFakes()
{
    static CnfgRegistrar proc(&RecProc::DefKeyword);
    static CnfgRegistrar appl(&RecAppl::DefKeyword);
    static CnfgRegistrar evnt(&RecEvnt::DefKeyword);
    static CnfgRegistrar link(&RecLink::DefKeyword);
    static CnfgRegistrar draw(&RecDraw::DefKeyword);
    FakeCalls().clear();
}

// ---- RecProc ----

RecProc::RecProc()
{
    kind = Kind::ProcessConnection;
}

int RecProc::Calc(int flags)
{
    Record(this, flags);
    return 0;
}

int RecProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

node* RecProc::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "RecProc:", List([](Appl* a) { return a->procs; }), &RecProc::Create);
}

node* RecProc::Create()
{
    return new RecProc;
}

// ---- RecAppl ----

RecAppl::RecAppl()
{
    kind = Kind::Application;
}

int RecAppl::Calc(int flags)
{
    Record(this, flags);
    Appl* root = CurSystem;
    if (!root)
        return 0;
    if (flags & CalcFlag::Init) {
        // An application raises the system's lengths to its own.
        if (Nhist > root->Nhist)
            root->Nhist = Nhist;
        if (Npred > root->Npred)
            root->Npred = Npred;
    }
    if (flags & CalcFlag::Step)
        root->blockFlag = Block;
    return 0;
}

int RecAppl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Nhist=", &Nhist);
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Npred=", &Npred);
    ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Block=", &Block);
    return 0;
}

node* RecAppl::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "RecAppl:", List([](Appl* a) { return a->appls; }), &RecAppl::Create);
}

node* RecAppl::Create()
{
    return new RecAppl;
}

// ---- RecEvnt ----

RecEvnt::RecEvnt()
{
    kind = Kind::Event;
}

int RecEvnt::Calc(int flags)
{
    Record(this, flags);
    return 0;
}

int RecEvnt::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    if (ParmInt(ParmUse::ReadWrite, 0, 0x0f, "Tutor=", &Tutor) == ParmGetKeyword)
        kind = (kind & ~Kind::FamilyMask) | (Tutor ? Kind::Tutor : Kind::Event);
    return 0;
}

node* RecEvnt::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "RecEvnt:", List([](Appl* a) { return a->evnts; }), &RecEvnt::Create);
}

node* RecEvnt::Create()
{
    return new RecEvnt;
}

// ---- RecLink ----

RecLink::~RecLink()
{
    if (Appl* root = CurSystem) {
        if (root->masterLink == this)
            root->masterLink = nullptr;
        if (root->remoteLink == this)
            root->remoteLink = nullptr;
    }
}

int RecLink::Calc(int flags)
{
    Record(this, flags);
    return 0;
}

int RecLink::Send(const char* kind, char* buffer, int len)
{
    if (!buffer)
        return 0;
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

node* RecLink::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "RecLink:", List([](Appl* a) { return a->xmsgs; }), &RecLink::Create);
}

node* RecLink::Create()
{
    return new RecLink;
}

// ---- RecDraw ----

int RecDraw::Calc(int flags)
{
    Record(this, flags);
    return 0;
}

int RecDraw::Keywords()
{
    DefKeyword(this);
    return 0;
}

node* RecDraw::DefKeyword(node* obj)
{
    return CnfgHeader(obj, HeaderFlags, "RecDraw:", List([](Appl* a) { return a->draws; }), &RecDraw::Create);
}

node* RecDraw::Create()
{
    return new RecDraw;
}
