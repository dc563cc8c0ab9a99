// The steady-state optimiser of the MPC application base.
#include "mpcappl.h"

// Until the priority passes are built the steady state sets no targets:
// the filters keep following the operator's set points and ideal values.
int MpcAppl::StdSolve()
{
    return 0;
}
