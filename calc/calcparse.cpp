/*
 * Turns expression text into a tree by repeated splitting: ParseOne cuts a text at its loosest
 * operator outside parentheses, appends that operator's node and treats both halves alike until a
 * number, a reference or a call is left. A node such as NegNode parses its argument through
 * ParseExpr again, so calls nest, and ParseDepth tells the outermost from the inner ones.
 * ParseRefused is shared by the whole nest: one piece that is too long stops the rest, and the
 * outermost ParseExpr removes what was built.
 */
#include "calcparse.h"

#include "calcfunctions.h"
#include "calcnode.h"
#include "globals.h"
#include "logfile.h"

#include <cstring>

// The order is the precedence: a later entry binds looser and is split first, so "a-b+c" splits at
// + into a-b and c. The two-character operators stand before ">" and "<" because the first match
// wins, and ">=" would otherwise be read as ">".
const char* const CalcOperators[CalcOperatorCount] = {"/", "*", "-", "+", ">=", "<=", "==", ">", "<"};

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// State of the parse that is running: its nesting depth and whether a piece
// did not fit.
int ParseDepth = 0;
bool ParseRefused = false;

// Copies the characters [from, to) of text without blanks into out (of
// CalcPieceSize); false when they do not fit.
bool CopyPiece(const char* from, const char* to, char* out)
{
    // Blanks are dropped, inside names too, and do not count towards the limit: "Feed Flow"
    // becomes FeedFlow.
    int n = 0;
    for (const char* p = from; p < to; ++p) {
        if (IsBlank(*p))
            continue;
        if (n >= CalcPieceMax) {
            out[0] = 0;
            return false;
        }
        out[n++] = *p;
    }
    out[n] = 0;
    return true;
}

CalcNode* OperatorNode(const char* op)
{
    switch (op[0]) {
    case '*':
        return new MulNode;
    case '+':
        return new AddNode;
    case '-':
        return new SubNode;
    case '/':
        return new DivNode;
    default:
        return new CmpNode(op);
    }
}

// A call: the name before the first "(", the arguments up to the first ")"
// at depth 0; anything after that ")" is ignored.
void ParseCall(char* text, node* parent)
{
    CalcCursor cursor;
    cursor.p = text;
    // Both cuts share one cursor: "neg((a+b))" gives the name neg and then the arguments (a+b),
    // because the inner pair is passed over by its depth.
    const char* name = CutToken(cursor, '(');
    const char* args = CutToken(cursor, ')');
    if (!name)
        return;
    const CalcFunction* f = FindCalcFunction(name);
    if (!f) {
        LogPrintf("%d: UNKNOWN CALC FUNCTION WITH NAME %s\n", CurN(), name);
        return;
    }
    if (CalcNode* made = f->make(f->name, args ? args : ""))
        parent->Append(made);
}

void ParseOne(const char* text, node* parent)
{
    if (ParseRefused || !text)
        return;
    CalcSplit s;
    if (!SplitExpr(text, s)) {
        ParseRefused = true;
        return;
    }
    if (s.left[0] && s.op[0]) {
        CalcNode* op = OperatorNode(s.op);
        parent->Append(op);
        // The left side is parsed first to come first among the children; subtraction, division
        // and comparison depend on that order.
        ParseOne(s.left, op);
        if (s.right[0])
            ParseOne(s.right, op);
        return;
    }
    // With nothing on the left, a plus is dropped and a minus negates the whole right side, so
    // -a*b is -(a*b). Any other leading operator adds no node.
    if (s.op[0]) {
        if (std::strcmp(s.op, "+") == 0)
            ParseOne(s.right, parent);
        else if (std::strcmp(s.op, "-") == 0)
            parent->Append(new NegNode(s.right));
        return;
    }
    const size_t len = std::strlen(s.left);
    if (len == 0)
        return;
    if (s.left[0] == '(' && s.left[len - 1] == ')') {
        s.left[len - 1] = 0;
        ParseOne(s.left + 1, parent);
        return;
    }
    if (s.left[len - 1] != ')') {
        if (s.left[0] >= '0' && s.left[0] <= '9' && IsNumberText(s.left))
            parent->Append(new NumNode(s.left));
        else
            parent->Append(new VarNode(s.left));
        return;
    }
    ParseCall(s.left, parent);
}

} // namespace

int OperatorLength(const char* p)
{
    const int i = OperatorIndex(p);
    return i < 0 ? 0 : int(std::strlen(CalcOperators[i]));
}

int OperatorIndex(const char* p)
{
    if (!p || !*p || *p == '(' || *p == ')' || IsNameChar(*p))
        return -1;
    for (int i = 0; i < CalcOperatorCount; ++i) {
        const char* op = CalcOperators[i];
        if (std::strncmp(p, op, std::strlen(op)) == 0)
            return i;
    }
    return -1;
}

bool IsNameChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    // In ASCII the range 'A' to 'z' also takes in the six characters between the capitals and the
    // small letters, so an underscore can be part of a name and ^ does not act as an operator.
    return (u >= '0' && u <= '9') || u == '.' || (u >= 'A' && u <= 'z');
}

bool IsNumberText(const char* text)
{
    for (const char* p = text; p && *p; ++p) {
        const unsigned char u = static_cast<unsigned char>(*p);
        if (u >= 'A' && u <= 'z')
            return false;
    }
    return true;
}

// The separator is overwritten in the caller's text and the result points into that text, which
// must outlive it. A trailing separator yields no empty last piece: "a," gives a, then null.
char* CutToken(CalcCursor& cursor, char sep)
{
    if (cursor.done || !cursor.p || !*cursor.p)
        return nullptr;
    char* start = cursor.p;
    int depth = 0;
    char* q = start;
    for (; *q; ++q) {
        if (*q == sep && depth == 0) {
            *q = 0;
            cursor.p = q + 1;
            return start;
        }
        if (*q == '(')
            ++depth;
        else if (*q == ')')
            --depth;
    }
    cursor.p = q;
    cursor.done = true;
    return start;
}

int FindSplitOperator(const char* text)
{
    if (!text)
        return -1;
    int depth = 0;
    int chosen = -1;
    int chosenIndex = -1;
    for (int i = 0; text[i]; ++i) {
        const char c = text[i];
        if (IsBlank(c))
            continue;
        if (c == '(') {
            ++depth;
            continue;
        }
        if (c == ')') {
            --depth;
            continue;
        }
        if (depth != 0)
            continue;
        const int index = OperatorIndex(text + i);
        if (index < 0)
            continue;
        bool take = false;
        // Taking the rightmost minus makes 10-3-2 into (10-3)-2 = 5, where the first one would
        // give 10-(3-2) = 9. Chains of the other operators split at their first.
        if (chosen < 0 || index > chosenIndex)
            take = true;
        else if (index == chosenIndex && (c == '/' || c == '-'))
            take = true; // the rightmost of a chain of "/" or "-"
        if (take) {
            chosen = i;
            chosenIndex = index;
            if (OperatorLength(text + i) == 2)
                ++i;
        }
    }
    return chosen;
}

bool SplitExpr(const char* text, CalcSplit& out)
{
    out.left[0] = out.op[0] = out.right[0] = 0;
    if (!text)
        return true;
    const int at = FindSplitOperator(text);
    const char* end = text + std::strlen(text);
    if (at < 0)
        return CopyPiece(text, end, out.left);
    const int len = OperatorLength(text + at);
    std::memcpy(out.op, text + at, size_t(len));
    out.op[len] = 0;
    if (!CopyPiece(text, text + at, out.left) || !CopyPiece(text + at + len, end, out.right)) {
        out.left[0] = out.op[0] = out.right[0] = 0;
        return false;
    }
    return true;
}

void ParseExpr(const char* text, node* parent)
{
    if (!parent)
        return;
    const bool top = ParseDepth == 0;
    node* last = nullptr;
    if (top) {
        ParseRefused = false;
        // The last child already present is remembered, so that a refusal deletes only what this
        // parse added.
        for (node* c = parent->First(); c; c = c->Next())
            last = c;
    }
    ++ParseDepth;
    ParseOne(text, parent);
    --ParseDepth;
    // An inner call leaves the flag set and the removal to the outermost one, which also owns the
    // node still being built around it.
    if (!top || !ParseRefused)
        return;
    // Nothing of a refused expression stays.
    for (node* c = last ? last->Next() : parent->First(); c;) {
        node* n = c->Next();
        delete c;
        c = n;
    }
    LogPrintf("%d: CALC EXPRESSION REFUSED, a part is longer than %d characters: %.60s\n", CurN(), CalcPieceMax,
              text ? text : "");
}

bool CalcParseRefused()
{
    // Holds the outcome of the latest outermost parse until the next one resets it.
    return ParseRefused;
}
