// The link between a variable and the process connection, model or
// calculated variable that serves it. The variables read the link's signal
// validation and output selection when values pass through it
// (Xvr::PutProcValue, Xvr::GetProcValue).
//
// For now the link holds only these settings; its keywords, the binding to
// its variable and the copies for duplicate names come with the link
// classes.
#pragma once

#include "node.h"

class Pvr : public grph {
public:
    Pvr() { kind = Kind::VariableLink; }

    // Output selection: MVRLAST 1 makes the link output-only and delivers
    // the last planned value of an active Mvr.
    static constexpr int MVRLAST = 1;

    int Slct = 0;
    int SgnlVldt = 0; // ON 1: incoming values are validated
    float SgnlHigh = 1e10f;
    float SgnlLow = -1e10f;
};
