#include "pvr.h"

#include "appl.h"
#include "baseappl.h"
#include "cnfg.h"
#include "globals.h"
#include "logfile.h"
#include "mmbrupdt.h"
#include "mssg.h"
#include "parm.h"
#include "updtline.h"
#include "xvr.h"

#include <cstring>
#include <string>

namespace {

// The application at which the search of the next link resumes: set when a
// link has handed a duplicated name to its copy, so that the copy binds to
// the next application's variable. Process-wide; the engine initialises one
// system at a time.
node* resumeAppl = nullptr;

// The variable of that exact name in an application's lists, or null.
Xvr* VariableIn(node* appl, const char* name)
{
    auto* a = dynamic_cast<BaseAppl*>(appl);
    return a ? dynamic_cast<Xvr*>(a->FindVariable(name)) : nullptr;
}

// The resume application when it is still one of the root's applications;
// a pointer left over from another system or an earlier configuration is
// never followed.
node* ResumeIn(node* appls)
{
    if (!resumeAppl || !appls)
        return nullptr;
    for (node* a = appls->First(); a; a = a->Next())
        if (a == resumeAppl)
            return a;
    return nullptr;
}

} // namespace

Pvr::Pvr()
{
    kind = Kind::VariableLink;
}

Pvr::~Pvr() = default;

void Pvr::ResetResume()
{
    resumeAppl = nullptr;
}

int Pvr::Calc(int flags)
{
    if (flags & CalcFlag::Init)
        Bind();
    return 0;
}

int Pvr::Draw(int type)
{
    if (type == DrawType::CollectPlotGroups)
        return grph::Draw(type);
    return 0;
}

int Pvr::Keywords()
{
    cell::Keywords();
    node* bound = xvr;
    ParmObj(ParmUse::ListOnly, 0, 0x0c, "Xvr=", &bound, CurRoot());
    if (bound != xvr)
        xvr = dynamic_cast<Xvr*>(bound); // a member update may name another variable
    ParmEnum(ParmUse::ReadWrite, 0, 0x0c, "Slct=", &Slct, "MVRLAST", MVRLAST, nullptr, 0);
    if (parent && (parent->kind & Kind::FamilyMask) == Kind::ProcessConnection)
        SignalKeywords();
    return 0;
}

void Pvr::SignalKeywords()
{
    ParmEnum(ParmUse::ReadWrite, 0, 0xcc, "SgnlVldt=", &SgnlVldt, "ON", 1, "OFF", 0);
    ParmFloat(ParmUse::ReadWrite, 0, 0xcc, "SgnlHigh=", &SgnlHigh);
    ParmFloat(ParmUse::ReadWrite, 0, 0xcc, "SgnlLow=", &SgnlLow);
}

Pvr* Pvr::Clone()
{
    return nullptr;
}

void Pvr::CopyBaseInto(Pvr* copy) const
{
    copy->SetName(RawName());
    copy->Text1 = Text1;
    copy->Text2 = Text2;
}

void Pvr::SetText1(const char* text)
{
    UpdtLine("Text1=").Text(text).Send(this, MmbrFlag::Setter);
}

void Pvr::SetText2(const char* text)
{
    UpdtLine("Text2=").Text(text).Send(this, MmbrFlag::Setter);
}

void Pvr::InitLinks(node* owner, int flags)
{
    if (!owner)
        return;
    for (node* c = owner->First(); c; c = c->Next())
        c->Calc(flags);
}

void Pvr::Bind()
{
    xvr = nullptr;
    const char* const name = RawName();
    Appl* const root = CurSystem;
    if (name && CurAppl) {
        // Inside an application's initialisation: its own variable.
        xvr = VariableIn(CurAppl, name);
    } else if (name && root) {
        node* const appls = root->appls;
        node* start = ResumeIn(appls);
        if (!start)
            start = appls ? appls->First() : nullptr;
        node* firstAppl = nullptr;
        for (node* a = start; a && !xvr; a = a->Next()) {
            xvr = VariableIn(a, name);
            if (xvr)
                firstAppl = a;
        }
        node* secondAppl = nullptr;
        for (node* a = firstAppl ? firstAppl->Next() : nullptr; a && !secondAppl; a = a->Next())
            if (VariableIn(a, name))
                secondAppl = a;
        resumeAppl = nullptr;
        if (secondAppl) {
            // One link per application that holds the name: a copy takes
            // the next one, starting its own search there.
            if (Pvr* copy = Clone()) {
                InsertAfter(copy);
                resumeAppl = secondAppl;
                std::string text = std::string("Duplicate Pvr id resolved for ") + name;
                PostMsg(4, root, text.c_str());
            } else {
                std::string text = std::string("Duplicate Pvr id unresolved  ") + name;
                PostMsg(3, root, text.c_str());
            }
        }
    }
    if (xvr) {
        if (!*Text1.Text())
            Text1 = xvr->Text1;
        if (!*Text2.Text())
            Text2 = xvr->Text2;
        return;
    }
    std::string text = std::string("NO MATCH for Pvr ") + (name ? name : "");
    PostMsg(3, this, text.c_str());
    LogPrintf("No Xvr match for Pvr %s\n", name ? name : "");
}
