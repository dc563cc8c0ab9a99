// The parser of the calculation language.
//
// There is no token stream: the text is split at one operator at a time and
// each side parsed again. Nine binary operators bind, from loosest to
// tightest, "<", ">", "==", "<=", ">=", "+", "-", "*", "/"; chains of "-"
// and "/" group to the left, chains of the others to the right. A leading
// minus is a negation, a leading plus vanishes. Names hold the digits, "."
// and the characters "A" to "z"; a piece that begins with a digit and holds
// none of "A" to "z" is a number (so 1e5 is a name). A name followed by a
// parenthesised argument list is a built-in function (calcfunctions.h).
//
// Each piece the parser splits off holds at most CalcPieceMax characters.
// An expression with a longer piece is refused as a whole: nothing is built
// and one log line, beginning with the step N, says why.
#pragma once

class node;

constexpr int CalcPieceMax = 255;
constexpr int CalcPieceSize = CalcPieceMax + 1;

// The operators in binding order: the text is split at the operator of
// highest index.
constexpr int CalcOperatorCount = 9;
extern const char* const CalcOperators[CalcOperatorCount];

// Length (1 or 2; 0 for none) and table index (-1 for none) of the operator
// at p. There is no operator at "(", ")" or a name character.
int OperatorLength(const char* p);
int OperatorIndex(const char* p);

// Digits, "." and every character from "A" (65) to "z" (122).
bool IsNameChar(char c);
// No character from "A" to "z" (an empty text counts).
bool IsNumberText(const char* text);

// A cursor over a writable text, for CutToken.
struct CalcCursor {
    char* p = nullptr;
    bool done = false;
};
// The text up to the first sep at parenthesis depth 0 (sep replaced by the
// end of text; the cursor moves past it); when the text ends first, the
// whole remainder, and the cursor is finished. A finished cursor or an empty
// remainder gives null.
char* CutToken(CalcCursor& cursor, char sep);

// Position of the operator the text is split at, or -1.
int FindSplitOperator(const char* text);

// The three texts around the split operator, blanks left out. Without an
// operator the whole text is left and the others are empty.
struct CalcSplit {
    char left[CalcPieceSize];
    char op[3];
    char right[CalcPieceSize];
};
// False (and the texts empty) when a side holds more than CalcPieceMax
// characters.
bool SplitExpr(const char* text, CalcSplit& out);

// Parses text and appends the resulting node (at most one) to parent.
void ParseExpr(const char* text, node* parent);

// Whether the parse that is running (or the last one) refused its text.
bool CalcParseRefused();
