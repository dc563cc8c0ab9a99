/*
 * Ties the fields of a few small classes to configuration keywords and sets up a system for them
 * to live in. One Keywords() method per class names the header first, then the parameters of cell,
 * then its own. New objects go into the root's "Procs" or, for TestVar, into the current
 * application, which a new TestAll or TestGroup sets. The current system, application and module
 * are globals, so only one TestSystem may live at a time, and it must exist before a configuration
 * is read or dumped.
 */
#include "cnfg_testclasses.h"

#include "cnfg.h"
#include "globals.h"
#include "parm.h"

#include <sstream>

namespace {
node* ProcsList()
{
    return CurRoot() ? CurRoot()->Child("Procs") : nullptr;
}

// After the header of a class that takes members: the created object
// becomes the current application.
node* TakeMembers(node* made, node* obj)
{
    // Keywords() calls DefKeyword(this), so obj is set there and the current application stays as
    // it is; it moves only when a call without an object has made one.
    if (made && !obj)
        CurAppl = made;
    return made;
}
} // namespace

// ---- TestRoot ----

TestRoot::TestRoot()
{
    LogOn = UserLevel::ROOT;
}

int TestRoot::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmEnum(ParmUse::ListOnly, 0, 0x0f, "LogOn=", &LogOn, "ROOT", 136, "MNGR", 68);
    ParmInt(ParmUse::ReadOnly, 0x100, 0x0c, "N=", &N);
    ParmFloat(ParmUse::ReadWrite, 0x300, 0x0c, "Nsecs=", &Nsecs);
    return 0;
}

// ---- TestAll ----

TestAll::TestAll()
{
    smpl s;
    Meas.Init(20, s);
    High.Init(20, s);
}

node* TestAll::OwnerList()
{
    return ProcsList();
}

node* TestAll::DefKeyword(node* obj)
{
    return TakeMembers(CnfgClass::DefKeyword(obj), obj);
}

int TestAll::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmInt(ParmUse::ReadWrite, 0x100, 0xcf, "Int=", &Int);
    ParmFloat(ParmUse::ReadWrite, 0x100, 0xcf, "Float=", &Float);
    ParmDouble(ParmUse::ReadWrite, 0x100, 0x0f, "Double=", &Double);
    ParmBits(ParmUse::ReadWrite, 0x100, 0x0f, "Bits=", &Bits, 8);
    ParmChars(ParmUse::ReadWrite, 0x100, 0x0f, "Chars=", Chars, sizeof Chars);
    ParmCstr(ParmUse::ReadWrite, 0x100, 0x0f, "Cstr=", &Cstr);
    ParmString(ParmUse::ReadWrite, 0x100, 0x0f, "String=", &String);
    // Each call takes two names, so the three of Mode need two calls, joined by First and Last;
    // the unused pair of the second is null.
    ParmEnum(ParmUse::First | ParmUse::Read | ParmUse::Write, 0x100, 0x0f, "Mode=", &Mode, "STOPPED", 0, "TRACKING", 1);
    ParmEnum(ParmUse::Last | ParmUse::Read | ParmUse::Write, 0x100, 0x0f, "Mode=", &Mode, "ACTIVE", 3, nullptr, 0);
    ParmEnum(ParmUse::ReadWrite, 0x400, 0x0f, "Auto=", &Auto, "ON", 1, "OFF", 0);
    ParmFloat(ParmUse::ReadWrite, 0x400, 0xce, "MaxChg=", &MaxChg);
    ParmHist(ParmUse::ReadWrite, 0x900, 0x0f, "Meas", &Meas, "=", 1, "Bad=", 0, -1.0f);
    // The last argument is the object's own MaxChg, -1 unless set, where Meas passes a fixed -1.
    ParmHist(ParmUse::ReadWrite | ParmUse::NoEffect, 0x500, 0xaf, "High", &High, "On=", 1, "Off=", 0, MaxChg);
    ParmObj(ParmUse::ReadWrite, 0, 0x0f, "Ref=", &Ref, CurRoot());
    ParmIntVec(ParmUse::ReadWrite, 0x100, 0x0f, "Ids=", &Ids);
    ParmFloatVec(ParmUse::ReadWrite, 0x100, 0x0f, "Coef=", &Coef);
    ParmDoubleVec(ParmUse::ReadWrite, 0x100, 0x0f, "Gains=", &Gains);
    ParmObjVec(ParmUse::ReadWrite, 0x100, 0x0f, "Refs=", &Refs, CurRoot());
    ParmTextVec(ParmUse::ReadWrite, 0x100, 0x0f, "Tags=", &Tags, 9);
    ParmStringVec(ParmUse::ReadWrite, 0x100, 0x0f, "Names=", &Names, 0, 3);
    ParmIntVector(ParmUse::ReadWrite, 0x100, 0x0f, "List=", &List);
    ParmInt(ParmUse::ReadOnly, 0, 0, "Hidden=", &Hidden);
    ParmInt(ParmUse::ListOnly, 0, 0, "Spare=", &Spare);
    return 0;
}

// ---- TestVar ----

TestVar::TestVar()
{
    // Assigned, not added to, so bits set by the base constructors are gone and FromText has to be
    // set after this.
    kind = 0x700800;
}

int TestVar::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmDouble(ParmUse::ReadWrite, 0x100, 0x0f, "Value=", &Value);
    return 0;
}

// ---- TestGroup ----

node* TestGroup::OwnerList()
{
    return ProcsList();
}

node* TestGroup::DefKeyword(node* obj)
{
    return TakeMembers(CnfgClass::DefKeyword(obj), obj);
}

int TestGroup::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    ParmInt(ParmUse::ReadWrite, 0x100, 0x0f, "Size=", &Size);
    return 0;
}

// ---- helpers ----

void RegisterTestClasses()
{
    RegisterEngineClasses();
    TestRoot::Register();
    TestAll::Register();
    TestVar::Register();
    TestGroup::Register();
}

TestSystem::TestSystem()
    : root(new TestRoot)
{
    RegisterTestClasses();
    CurSystem = root;
    CurAppl = nullptr;
    CurModl = nullptr;
}

TestSystem::~TestSystem()
{
    // Cleared before the root goes, so that no global points at it or its objects while it is
    // destroyed. An earlier system is not put back.
    CurSystem = nullptr;
    CurAppl = nullptr;
    CurModl = nullptr;
    delete root;
}

std::string DumpSystem(int mode)
{
    std::ostringstream out;
    WriteCnfg(&out, mode);
    return out.str();
}
