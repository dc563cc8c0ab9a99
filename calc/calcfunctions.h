// The built-in functions of the calculation language.
//
// A call "name(arguments)" is matched exactly, in table order, against the
// names of CalcFunctions; the first equal name builds its node from the
// argument text. Each entry's factory decides how the arguments are taken:
// parsed into children (one, or any number), or, for the functions that act
// on a variable, the first argument taken as the node's own variable
// reference.
//
// Process-engineering functions that are not part of this library yet have
// PendingFunction as their factory: their node parses its arguments, logs
// one line per parse and evaluates to 0.0 and BAD. A library that provides
// one replaces its factory with SetCalcFunction, keeping the table order.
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

// Replaces the factory of an existing entry; false when there is none of
// that name. Registration time only (before any expression is parsed).
bool SetCalcFunction(const char* name, CalcFactory make);

// The stand-in factory of the functions not provided yet.
CalcNode* PendingFunction(const char* name, const char* args);
