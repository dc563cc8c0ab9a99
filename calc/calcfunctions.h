// The built-in functions of the calculation language.
//
// A call "name(arguments)" is matched exactly, in table order, against the
// names of CalcFunctions; the first equal name builds its node from the
// argument text. Each entry's factory decides how the arguments are taken:
// parsed into children (one, or any number), or, for the functions that act
// on a variable, the first argument taken as the node's own variable
// reference.
//
// Functions whose node class is not built yet have PendingFunction as their
// factory: their node parses its arguments, logs one line per parse
// (beginning with the step N) and evaluates to 0.0 and BAD. Providing one
// means putting its factory into its entry (Make<NodeClass>); the order of
// the table stays as it is.
#pragma once

class CalcNode;

using CalcFactory = CalcNode* (*)(const char* name, const char* args);

struct CalcFunction {
    const char* name;
    CalcFactory make;
};

constexpr int CalcFunctionCount = 59;

// The table in matching order.
const CalcFunction* CalcFunctionTable();

// The entry with exactly this name, or null.
const CalcFunction* FindCalcFunction(const char* name);

// The stand-in factory of the functions not provided yet.
CalcNode* PendingFunction(const char* name, const char* args);
