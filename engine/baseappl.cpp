/*
 * Supplies what applications share: the bounds of the calculation window, the common keywords, the
 * documentation page and operator changes sent as update lines. Constructing an application or
 * calling its Calc makes it CurAppl, and CurApplList uses that pointer to find the list a
 * following header joins. Calc at initialisation raises the system's history and prediction
 * lengths, and the window functions and FirstStoredStep later read those system values, so
 * initialisation has to come first.
 */
#include "baseappl.h"

#include "appl.h"
#include "globals.h"
#include "htmldoc.h"
#include "mmbrupdt.h"
#include "parm.h"
#include "updtline.h"

#include <algorithm>
#include <climits>

int CalcWinStart = 0;
int CalcWinEnd = 0;
int MvrHoldFlag = 0;

int StepAfter(int n, long long k)
{
    // The sum is formed in 64 bits, so INT_MAX plus 1 is clamped instead of wrapping to a negative
    // step.
    const long long step = n + k;
    if (step > INT_MAX)
        return INT_MAX;
    if (step < INT_MIN)
        return INT_MIN;
    return int(step);
}

// With N = 1000, Nhist 100 and Npred 80, a window of 0 to 5000 becomes steps 821 to 1080. The
// result can be empty, with first greater than last, and without a system the window is not cut.
StepSpan CalcWinSteps()
{
    StepSpan span{(long long)CalcWinStart + 1, CalcWinEnd};
    if (const Appl* root = CurSystem) {
        const long long N = root->N;
        const long long held = std::max(root->Nhist, 0) + (long long)std::max(root->Npred, 0);
        span.first = std::max(span.first, N - held + 1);
        span.last = std::min(span.last, StepsAheadEnd(root->N, span.last - N));
    }
    return span;
}

long long StepsAheadEnd(int N, long long steps)
{
    const Appl* root = CurSystem;
    // Only the upper side is limited: a negative count passes through, so a window ending before N
    // keeps its end.
    const long long ahead = root ? std::max(root->Npred, 0) : steps;
    return (long long)N + std::min(steps, ahead);
}

namespace {
node* NewList(const char* name, KindWord kind)
{
    node* list = new node(name);
    list->kind = kind;
    return list;
}
} // namespace

// Yields null both when CurAppl is null and when it is not a BaseAppl, because the cast fails in
// either case.
node* CurApplList(node* BaseAppl::*list)
{
    auto* appl = dynamic_cast<BaseAppl*>(CurAppl);
    return appl ? appl->*list : nullptr;
}

node* BaseAppl::OwnerList()
{
    return CurSystemList(&Appl::appls);
}

BaseAppl::BaseAppl()
{
    kind = Kind::Application;
    PlotMax = 25.0f;
    Cvrs = NewList("Cvrs", Kind::VarList | Kind::Variable | Kind::Cvr);
    Mvrs = NewList("Mvrs", Kind::VarList | Kind::Variable | Kind::Mvr);
    Dvrs = NewList("Dvrs", Kind::VarList | Kind::Variable | Kind::Dvr);
    Xvrs = NewList("Xvrs", Kind::VarList | Kind::Variable | Kind::Tvr | Kind::Evr);
    Modls = NewList("Modls", 0);
    for (node* list : {Cvrs, Mvrs, Dvrs, Xvrs, Modls})
        Append(list);
    // DynIter exists from the start, so that its keywords are known (and
    // skipped) in every configuration; initialisation sizes it again.
    smpl first;
    first.Set(0.0, 1);
    DynIter.Init(Nhist, first);
    CurAppl = this;
}

BaseAppl::~BaseAppl()
{
    // The context of the headers must not outlive the application.
    if (CurAppl == this)
        CurAppl = nullptr;
}

int BaseAppl::Calc(int flags)
{
    CurAppl = this;
    Appl* root = CurSystem;
    if ((flags & CalcFlag::Init) && root) {
        // The system's lengths are only raised here, so they end up covering the largest need
        // among the applications initialised.
        if (Nhist > root->Nhist)
            root->Nhist = Nhist;
        if (Npred > root->Npred)
            root->Npred = Npred;
    }
    if (flags & CalcFlag::Init)
        nextRunStep = Nstep;
    if (flags & (CalcFlag::Init | CalcFlag::Reload)) {
        smpl first;
        first.Set(0.0, 1);
        DynIter.Init(Nhist, first);
    }
    // A blocked system leaves nextRunStep and DynIter untouched. Otherwise, N = 50 with Nstep 5
    // makes the next run step 55, and a default sample is put at step N.
    if ((flags & CalcFlag::Step) && !(root && root->blockFlag)) {
        const int N = CurN();
        nextRunStep = StepAfter(N, Nstep);
        smpl none;
        DynIter.put(N, none);
    }
    return 0;
}

int BaseAppl::Draw(int type)
{
    return grph::Draw(type);
}

int BaseAppl::Doc(int level)
{
    WholeFile out;
    // When DocHead fails only this page is skipped; node::Doc still runs below.
    if (DocHead(out, "Applikasjon")) {
        const std::string name = HtmlLatin1(Name());
        out << "<b>Utfyllende dokumentasjon: <a href=" << HtmlLink(std::string(Name()) + "_GenDok.html")
            << "#_top_>" << name << "_GenDok</a><br><br>\n";
        DocMembers(Mvrs, out, "manipulerte variable");
        DocMembers(Cvrs, out, "kontrollerte variable");
        DocMembers(Dvrs, out, "m&aring;lte forstyrrelser");
        DocMembers(Xvrs, out, "trend-variable");
        DocParams(out);
        DocTail(out);
    }
    return node::Doc(level);
}

int BaseAppl::Keywords()
{
    cell::Keywords();
    constexpr int RW = ParmUse::ReadWrite;
    constexpr int L = ParmUse::ListOnly;
    ParmIntRange(RW, ParmAttr::State, 0x0c, "Nhist=", &Nhist, 0, SizeLimit::MaxNhist);
    ParmIntRange(RW, ParmAttr::State, 0x0c, "Npred=", &Npred, 0, SizeLimit::MaxNpred);
    ParmIntRange(RW, ParmAttr::State, 0x0c, "Nstep=", &Nstep, 0, SizeLimit::MaxNstep);
    ParmInt(L, ParmAttr::Send, 0, "Noptm=", &Noptm);
    ParmFloat(RW, ParmAttr::State, 0xff, "PlotMax=", &PlotMax);
    ParmHist(L, ParmAttr::Receive, 0x0f, "DynIter", &DynIter, "=", 1, "Bad=", 0, -1.0f);
    ParmInt(L, ParmAttr::Send, 0, "GroupUsed=", &GroupUsed);
    ParmInt(L, ParmAttr::Send, 0, "GroupStatus=", &GroupStatus);
    return 0;
}

int BaseAppl::TopGroupUsed() const
{
    // Starts at bit 30 because shifting 1 into bit 31 would reach the sign bit of int. GroupUsed =
    // 5 has bits 0 and 2 set and gives 3.
    for (int i = 30; i >= 0; --i)
        if (GroupUsed & (1 << i))
            return i + 1;
    return 0;
}

void BaseAppl::SetDesMode(int mode)
{
    // Indexed by the ApplMode values 0 to 3, so the order must follow those constants; the range
    // check keeps the index inside the table.
    static const char* const names[] = {"STOPPED", "TRACKING", "ADVISORY", "ACTIVE"};
    if (mode < ApplMode::STOPPED || mode > ApplMode::ACTIVE)
        return;
    UpdtLine("DesMode=").Word(names[mode]).Send(this, MmbrFlag::Setter);
}

void BaseAppl::SetTextByUpdate(const char* key, const char* text)
{
    UpdtLine(key).Text(text).Send(this, MmbrFlag::Setter);
}

void BaseAppl::SetText1(const char* text)
{
    SetTextByUpdate("Text1=", text);
}

void BaseAppl::SetText2(const char* text)
{
    SetTextByUpdate("Text2=", text);
}

void BaseAppl::SetMasterOn(bool on)
{
    UpdtLine("MasterOn=").Word(on ? "ON" : "OFF").Send(this, MmbrFlag::Setter);
}

node* BaseAppl::FindVariable(const char* text) const
{
    if (!text)
        return nullptr;
    for (node* list : {Cvrs, Mvrs, Dvrs, Xvrs})
        if (node* v = list->Child(text))
            return v;
    return nullptr;
}

// Takes the latest of several lower bounds: with N = 1000 and a system Nhist of 100 it starts at
// 900, and a history beginning at 950 moves it to 950.
int BaseAppl::FirstStoredStep() const
{
    const Appl* root = CurSystem;
    const long long N = CurN();
    const long long back = N - (root ? root->Nhist : 0);
    int first = back > 0 ? int(back) : 0;
    const bool withMvrs = !IsKind(ApplKind::Btch);
    for (node* list : {Cvrs, Dvrs, Mvrs}) {
        if (list == Mvrs && !withMvrs)
            continue;
        for (node* v = list->First(); v; v = v->Next()) {
            auto* holder = dynamic_cast<MeasHolder*>(v);
            // List members without a measurement history are passed over, and empty histories do
            // not affect the result either.
            if (!holder)
                continue;
            const bffr& meas = holder->MeasHistory();
            if (meas.HasData() && meas.n1 > first)
                first = meas.n1;
        }
    }
    return first;
}
