// The evaluation tree of the calculation language.
//
// An expression text ("Alg=" of a calculated variable) is parsed into a tree
// of expression nodes (calcparse.h) hung under the object that owns the
// expression. Every node yields a value and a status (Good: 1 GOOD, anything
// else BAD) each time the tree is evaluated with the step flag; evaluation
// never fails: missing operands, unknown names and domain errors give BAD
// values. The step N an evaluation sees is the system's step counter, which
// the calculated variable sets to each step of its window.
//
//   node holder;
//   ParseExpr("(a+b)*2", &holder);
//   holder.Calc(CalcFlag::Step);
//   auto* root = static_cast<CalcNode*>(holder.First());   // root->Value, root->Good
#pragma once

#include "node.h"

class Xvr;
class bffr;

namespace CalcKind {
// Family bit of every expression node.
constexpr KindWord Node = Kind::ExpressionNode;
// Set on variable references (and on the built-ins that act on a variable):
// built-ins that take lists of variables find them by this bit.
constexpr KindWord VarRef = 0x100;
} // namespace CalcKind

// Member types of a bound member (node::ParamType bits).
namespace MmbrKind {
constexpr int Int = 0x100;
constexpr int Float = 0x200;
constexpr int Buffer = 0x400;
} // namespace MmbrKind

// Value of a logarithm of a value not above zero, and the factor a quotient
// is multiplied by in place of a zero divisor.
constexpr double CalcHugeValue = 9.99e10;

class CalcNode : public node {
public:
    // label: the node's name (operator text, number text, reference text or
    // the built-in's name followed by "()").
    explicit CalcNode(const char* label);

    // Evaluates with the step flag (0x20); other flags do nothing. A result
    // that is not a finite number (an overflow, an undefined operation)
    // becomes 0.0 and BAD whatever the node computed.
    int Calc(int flags) final;

    double Value = 0.0;
    int Good = 0;

    bool IsGood() const { return Good == 1; }
    // The i-th operand or argument (0-based), null when there is none.
    CalcNode* Arg(int i) const;
    int ArgCount() const;

protected:
    // The node's own evaluation; the default evaluates the children only.
    virtual void Eval(int flags);
    // Evaluates every child in order.
    void EvalArgs(int flags) { node::Calc(flags); }
    // Value v with status GOOD when good, else BAD.
    void Set(double v, bool good)
    {
        Value = v;
        Good = good ? 1 : 0;
    }
    void SetBad() { Set(0.0, false); }

    // Parses the argument text of a call: each piece between commas at
    // parenthesis depth 0 becomes one child (an empty or unparsable piece
    // none), at most maxPieces pieces (negative: all).
    void ParseArgs(const char* args, int maxPieces);
};

// "+": sum; "-": first minus the others; "*": product; "/": first divided by
// the others in turn. GOOD with at least one operand, all GOOD.
class AddNode : public CalcNode {
public:
    AddNode() : CalcNode("+") {}

protected:
    void Eval(int flags) override;
};

class SubNode : public CalcNode {
public:
    SubNode() : CalcNode("-") {}

protected:
    void Eval(int flags) override;
};

class MulNode : public CalcNode {
public:
    MulNode() : CalcNode("*") {}

protected:
    void Eval(int flags) override;
};

// A divisor equal to 0 multiplies the running quotient by CalcHugeValue
// instead; such a quotient means nothing and is BAD.
class DivNode : public CalcNode {
public:
    DivNode() : CalcNode("/") {}

protected:
    void Eval(int flags) override;
};

// ">", "<", ">=", "<=", "==" (exact): 1.0 when it holds, else 0.0; GOOD
// when both operands exist and are GOOD.
class CmpNode : public CalcNode {
public:
    explicit CmpNode(const char* op) : CalcNode(op) {}

protected:
    void Eval(int flags) override;
};

// A number: its text read as a decimal number up to the first character
// that cannot continue it; always GOOD.
class NumNode : public CalcNode {
public:
    explicit NumNode(const char* text);

protected:
    void Eval(int flags) override;
};

// A reference to a variable, or to a member of a variable: "name" or
// "name.Member" (Member a parameter keyword of the variable without its
// "="). Bound at construction: in the current application first, then in
// every application of the system in order.
class VarNode : public CalcNode {
public:
    // A plain reference: the label is the reference text.
    explicit VarNode(const char* ref);

    node* Var = nullptr;       // the bound object, not owned
    void* MmbrAddr = nullptr;  // the bound member's value
    int MmbrType = 0;          // its MmbrKind bits

    // The bound variable, or null when nothing (or no variable) is bound.
    Xvr* Variable() const;

protected:
    // For the built-ins that act on a variable: label is "name()", the
    // reference is bound by Bind.
    VarNode(const char* label, int);
    void Bind(const char* ref);
    void Eval(int flags) override;
    // The history the statistics built-ins read: the member buffer when the
    // reference names one, else the variable's measurement; null for a
    // member of another type, no variable, or a history without storage.
    bffr* History() const;
};

// Minus its argument; a leading minus of an expression builds one too.
class NegNode : public CalcNode {
public:
    explicit NegNode(const char* args);

protected:
    void Eval(int flags) override;
};

// The first child of parent as an expression node, or null.
CalcNode* FirstCalcNode(node* parent);
