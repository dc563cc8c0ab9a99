// The built-in functions of the calculation language.
//
// A call "name(arguments)" is matched exactly, in table order, against the
// names of CalcFunctions; the first equal name builds its node from the
// argument text. Each entry's factory decides how the arguments are taken:
// parsed into children (one, or any number), or, for the functions that act
// on a variable, the first argument taken as the node's own variable
// reference.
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
