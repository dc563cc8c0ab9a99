/*
 * Builds the configuration text of a small plant, loads it into the fixture, then looks up
 * variables by name in the first system and writes samples at its current step.
 */
#include "tableplant.h"

#include "appl.h"
#include "displaylayout.h"
#include "globals.h"

std::string TablePlantLines(const std::string& display)
{
    // The display lines go last, after the variables they refer to by name.
    return R"(Nsecs= 60
DmmyAppl: unit
Text1= "Crude unit"
Nhist= 20
Npred= 0
DesMode= ACTIVE
Mvr: FC1
Text1= "Feed flow"
Unit= "t/h"
Nfix= 2
Meas= 4
HighOn= 5
LowOn= 1
Cvr: TC1
Text1= "Top temperature"
Unit= "degC"
Nfix= 1
Meas= 90
SetPntOn= 95
HighOn= 100
LowOn= 80
Dvr: FI2
Text1= "Feed rate"
Nfix= 1
Meas= 3
Evr: EST
Text1= "Lab estimate"
Nfix= 2
UserInput= ON
MinInput= 0
MaxInput= 10
Evr: FLAG
Text1= "Pump on"
UserInput= ON
BoolInput= ON
Evr: CALC
Text1= "Estimate"
Tvr: TI3
Text1= "Tray temperature"
Unit= "degC"
Nfix= 1
Meas= 70
SampleTvr: LAB
Text1= "Lab density"
Nfix= 1
)" + display;
}

void TableForms::LoadPlant(const std::string& display)
{
    Load(TablePlantLines(display));
}

Xvr* TablePlantKit::X(const char* name)
{
    // The cast gives null if the object found is no Xvr.
    return dynamic_cast<Xvr*>(Systems[0].root->FindXvr(name));
}

void TablePlantKit::Put(bffr& history, double value, int status)
{
    smpl s;
    s.Set(value, status);
    history.put(CurN(), s);
}
