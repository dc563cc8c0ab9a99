/*
 * Evaluates an expression tree from the leaves up: Calc calls a node's Eval, which runs the
 * children through EvalArgs and then combines their Value and Good into its own. Calc turns a
 * result that is not finite into 0.0 and BAD before the parent reads it, so infinities and NaN do
 * not spread upwards. References are bound once, when their node is built, but read their values
 * anew in each pass at the step CurN() gives, so the caller has to set that step first.
 */
#include "calcnode.h"

#include "appl.h"
#include "baseappl.h"
#include "calcparse.h"
#include "globals.h"
#include "xvr.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <string>

// ---- CalcNode ----

CalcNode::CalcNode(const char* label) : node(label)
{
    kind |= CalcKind::Node;
}

int CalcNode::Calc(int flags)
{
    if (!(flags & CalcFlag::Step))
        return 0;
    Eval(flags);
    // An overflow or an undefined operation gives no usable number.
    if (!std::isfinite(Value))
        SetBad();
    return 0;
}

void CalcNode::Eval(int flags)
{
    EvalArgs(flags);
}

// Counts expression nodes only, so a child of another kind does not shift the index.
CalcNode* CalcNode::Arg(int i) const
{
    int k = 0;
    for (node* c = First(); c; c = c->Next())
        if (auto* n = dynamic_cast<CalcNode*>(c))
            if (k++ == i)
                return n;
    return nullptr;
}

int CalcNode::ArgCount() const
{
    int k = 0;
    for (node* c = First(); c; c = c->Next())
        if (dynamic_cast<CalcNode*>(c))
            ++k;
    return k;
}

void CalcNode::ParseArgs(const char* args, int maxPieces)
{
    if (!args)
        return;
    // CutToken writes terminators into its text, so it gets a copy. An empty piece adds no child
    // and later ones move up: in "a,,b" the b becomes Arg(1).
    std::string text(args);
    CalcCursor cursor;
    cursor.p = &text[0];
    for (int k = 0; maxPieces < 0 || k < maxPieces; ++k) {
        const char* piece = CutToken(cursor, ',');
        if (!piece)
            break;
        ParseExpr(piece, this);
    }
}

CalcNode* FirstCalcNode(node* parent)
{
    return parent ? dynamic_cast<CalcNode*>(parent->First()) : nullptr;
}

// ---- Operators ----

namespace {

// Folds the operands with op; GOOD with at least one operand, all GOOD.
template <class Op>
void Fold(CalcNode& self, Op op)
{
    CalcNode* a = self.Arg(0);
    if (!a) {
        self.Value = 0.0;
        self.Good = 0;
        return;
    }
    double v = a->Value;
    bool good = a->IsGood();
    for (node* c = a->Next(); c; c = c->Next()) {
        auto* b = dynamic_cast<CalcNode*>(c);
        if (!b)
            continue;
        // op runs before the operand's status is merged and may clear good itself, as the division
        // does; once cleared it stays cleared.
        op(v, good, b->Value);
        good = good && b->IsGood();
    }
    self.Value = v;
    self.Good = good ? 1 : 0;
}

} // namespace

void AddNode::Eval(int flags)
{
    EvalArgs(flags);
    Fold(*this, [](double& v, bool&, double x) { v += x; });
}

void SubNode::Eval(int flags)
{
    EvalArgs(flags);
    Fold(*this, [](double& v, bool&, double x) { v -= x; });
}

void MulNode::Eval(int flags)
{
    EvalArgs(flags);
    Fold(*this, [](double& v, bool&, double x) { v *= x; });
}

void DivNode::Eval(int flags)
{
    EvalArgs(flags);
    Fold(*this, [](double& v, bool& good, double x) {
        if (x == 0.0) {
            // 6/0 gives 6 * 9.99e10 = 5.994e11 with status BAD; that number is finite, so Calc
            // does not reset it to 0.0.
            v *= CalcHugeValue;
            good = false;
        } else {
            v /= x;
        }
    });
}

void CmpNode::Eval(int flags)
{
    EvalArgs(flags);
    CalcNode* a = Arg(0);
    CalcNode* b = Arg(1);
    if (!a || !b) {
        SetBad();
        return;
    }
    // The operator text is the node's name; whatever is none of the four tested below is treated
    // as "==".
    const char* op = Name();
    const double x = a->Value;
    const double y = b->Value;
    bool holds = false;
    if (std::strcmp(op, ">") == 0)
        holds = x > y;
    else if (std::strcmp(op, "<") == 0)
        holds = x < y;
    else if (std::strcmp(op, ">=") == 0)
        holds = x >= y;
    else if (std::strcmp(op, "<=") == 0)
        holds = x <= y;
    else
        holds = x == y;
    Set(holds ? 1.0 : 0.0, a->IsGood() && b->IsGood());
}

// ---- NumNode ----

NumNode::NumNode(const char* text) : CalcNode(text)
{
    std::istringstream in(text ? text : "");
    // The classic locale fixes the decimal point as '.', whatever locale the program runs in.
    // Reading stops where the number ends, so "2.5.1" gives 2.5.
    in.imbue(std::locale::classic());
    double v = 0.0;
    if (in >> v)
        Value = v;
    else
        Value = 0.0;
}

void NumNode::Eval(int flags)
{
    Good = 1;
}

// ---- VarNode ----

VarNode::VarNode(const char* ref) : CalcNode(ref)
{
    kind |= CalcKind::VarRef;
    Bind(ref);
}

// The unnamed int only tells this constructor from the public one; nothing is bound until Bind is
// called.
VarNode::VarNode(const char* label, int) : CalcNode(label)
{
    kind |= CalcKind::VarRef;
}

void VarNode::Bind(const char* ref)
{
    Var = nullptr;
    MmbrAddr = nullptr;
    MmbrType = 0;
    std::string name(ref ? ref : "");
    std::string member;
    const size_t dot = name.find('.');
    const bool hasMember = dot != std::string::npos;
    if (hasMember) {
        member = name.substr(dot + 1);
        name.resize(dot);
    }
    if (name.empty())
        return;
    // The current application is asked first, so its variable hides one of the same name
    // elsewhere.
    if (auto* appl = dynamic_cast<BaseAppl*>(CurAppl))
        Var = appl->FindVariable(name.c_str());
    if (!Var && CurSystem && CurSystem->appls) {
        for (node* a = CurSystem->appls->First(); a && !Var; a = a->Next())
            if (auto* appl = dynamic_cast<BaseAppl*>(a))
                Var = appl->FindVariable(name.c_str());
    }
    if (Var && hasMember && !member.empty()) {
        MmbrAddr = Var->ParamPtr(member.c_str());
        MmbrType = MmbrAddr ? Var->ParamType(member.c_str()) : 0;
    }
}

Xvr* VarNode::Variable() const
{
    if (!Var || (Var->kind & Kind::FamilyMask) != Kind::Variable)
        return nullptr;
    return dynamic_cast<Xvr*>(Var);
}

bffr* VarNode::History() const
{
    bffr* h = nullptr;
    // A member that is not a buffer gives null here; there is no falling back to the variable's
    // measurement.
    if (MmbrAddr) {
        if (MmbrType & MmbrKind::Buffer)
            h = static_cast<bffr*>(MmbrAddr);
    } else if (Xvr* v = Variable()) {
        h = &v->Meas;
    }
    return h && h->HasData() ? h : nullptr;
}

void VarNode::Eval(int flags)
{
    // Without a binding, Value and Good stay at their initial 0.0 and 0, which is BAD.
    if (!Var)
        return;
    const int N = CurN();
    if (MmbrAddr) {
        Good = 1;
        if (MmbrType & MmbrKind::Int) {
            Value = *static_cast<int*>(MmbrAddr);
        } else if (MmbrType & MmbrKind::Float) {
            Value = *static_cast<float*>(MmbrAddr);
        } else if (MmbrType & MmbrKind::Buffer) {
            bffr* b = static_cast<bffr*>(MmbrAddr);
            if (b->HasData())
                Value = (*b)(N).value;
            else
                SetBad();
        } else {
            // A member whose type cannot be read as a number (a double,
            // a text, a reference) gives no value.
            SetBad();
        }
        return;
    }
    Xvr* v = Variable();
    if (!v)
        return;
    // Inputs of the current application are read through GetValueAt, those of other applications
    // from Meas further down. At or below STOPPED the result is BAD; above it an Mvr is GOOD
    // outright, while a Dvr also needs a GOOD measurement at N.
    if (v->GetAppl() == CurAppl && CurAppl && v->IsAnyKind(XvrKind::MvrOrDvr)) {
        v->GetValueAt(Value, N);
        if (v->Status <= XvrStatus::STOPPED)
            Good = 0;
        else if (v->IsKind(XvrKind::Mvr))
            Good = 1;
        else
            Good = v->Meas.HasData() && (v->Meas(N).status & SmplBit::Good) ? 1 : 0;
        return;
    }
    if (!v->Meas.HasData()) {
        SetBad();
        return;
    }
    const smpl s = v->Meas(N);
    Value = s.value;
    Good = (s.status & SmplBit::Good) ? 1 : 0;
}

// ---- NegNode ----

NegNode::NegNode(const char* args) : CalcNode("neg()")
{
    // Only the first piece is parsed, so neg(a,b) is -a.
    ParseArgs(args, 1);
}

void NegNode::Eval(int flags)
{
    EvalArgs(flags);
    if (CalcNode* x = Arg(0))
        Set(-x->Value, x->IsGood());
    else
        SetBad();
}
