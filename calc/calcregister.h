// Registration of the calculation language's configuration classes.
#pragma once

// Registers "CalcModl:" and "CalcPvr:". Safe to call more than once.
void RegisterCalcClasses();
