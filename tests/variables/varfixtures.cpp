/*
 * Backs the variable tests with a scripted process feed, a model that only logs its calls, and
 * variables and applications of a chosen kind. Tests fill the feed's maps; each feed pass finds
 * the named variables in the current system, hands them their values or records what they give
 * back. The maps and the call log are static and outlive a test, so RegisterVariableFixtures
 * empties them as well as registering the keywords.
 */
#include "varfixtures.h"

#include "appl.h"
#include "cnfg.h"
#include "cvr.h"
#include "globals.h"
#include "mvr.h"

#include <cstdio>

smpl Sample(double value, int status)
{
    smpl s;
    s.Set(value, status);
    return s;
}

void RegisterVariableFixtures()
{
    FeedProc::Register();
    TestModl::Register();
    KindApplOf<ApplKind::Mpc, TestVmpcKeyword>::Register();
    KindApplOf<ApplKind::Btch, TestBtchKeyword>::Register();
    KindApplOf<ApplKind::Prbs, TestPrbsKeyword>::Register();
    KindApplOf<ApplKind::Other, TestKind7Keyword>::Register();
    FeedProc::Values().clear();
    // These are bare pointers, so entries left from an earlier test could point at links already
    // destroyed.
    FeedProc::Links().clear();
    FeedProc::Outputs().clear();
    TestModl::Calls().clear();
}

// ---- FeedProc ----

std::map<std::string, float>& FeedProc::Values()
{
    static std::map<std::string, float> values;
    return values;
}

std::map<std::string, Pvr*>& FeedProc::Links()
{
    static std::map<std::string, Pvr*> links;
    return links;
}

std::map<std::string, double>& FeedProc::Outputs()
{
    static std::map<std::string, double> outputs;
    return outputs;
}

int FeedProc::Calc(int flags)
{
    Appl* root = CurSystem;
    if (!root)
        return 0;
    for (const auto& [name, value] : Values()) {
        auto* v = dynamic_cast<Xvr*>(root->FindXvr(name.c_str()));
        if (!v)
            continue;
        // Looked up with find, since operator[] would add a null entry for each unlinked name.
        auto link = Links().find(name);
        Pvr* through = link == Links().end() ? nullptr : link->second;
        // With both flags set the input goes first, so the output is asked for after the new value
        // was handed over.
        if (flags & CalcFlag::ReadInputs)
            v->PutProcValue(value, through);
        if (flags & CalcFlag::WriteOutputs)
            Outputs()[name] = v->GetProcValue(value, through);
    }
    return 0;
}

int FeedProc::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

// ---- TestModl ----

std::vector<std::string>& TestModl::Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

int TestModl::Calc(int flags)
{
    char text[300];
    // Flags 0xC30 with window 4 to 5 on m1 give "m1:c30 4..5"; longer text is cut to 299
    // characters.
    std::snprintf(text, sizeof text, "%s:%x %d..%d", Name(), unsigned(flags), CalcWinStart, CalcWinEnd);
    Calls().push_back(text);
    return 0;
}

int TestModl::Keywords()
{
    DefKeyword(this);
    cell::Keywords();
    return 0;
}

// ---- FakeVar ----

FakeVar::FakeVar(KindWord subKind, const char* text)
{
    kind |= subKind;
    SetName(text);
    const smpl none;
    Deas.Init(1, none);
    High.Init(10, none);
    Low.Init(10, none);
}

// ---- KindAppl ----

KindAppl::KindAppl(KindWord applKind)
{
    // The mask keeps other bits of applKind from altering the base's kind word.
    kind |= applKind & (Kind::SubKindMask | Kind::IdentityMask);
}

int KindAppl::Calc(int flags)
{
    BaseAppl::Calc(flags);
    if (flags & CalcFlag::Step) {
        for (node* c = Mvrs->First(); c; c = c->Next())
            if (auto* m = dynamic_cast<Mvr*>(c))
                m->Validate();
        for (node* c = Cvrs->First(); c; c = c->Next())
            if (auto* cv = dynamic_cast<Cvr*>(c))
                cv->Validate();
    }
    return 0;
}
