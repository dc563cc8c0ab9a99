// A measured disturbance ("Dvr:" in the "Dvrs" list of an application): an
// input of the models that the controller cannot move. An operator can
// override its value with a manual move.
#pragma once

#include "xvr.h"

class Dvr : public CnfgClass<Dvr, Xvr> {
public:
    static constexpr const char* Keyword = "Dvr:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurApplList(&BaseAppl::Dvrs); }

    // Sizes the manual-move history to the current application's "Npred="
    // (at least one sample), every sample 0 and bad.
    Dvr();
    int Keywords() override;
    // Page with the type "M&aring;lt forstyrrelse " and the elements from
    // this input to the controlled variables.
    int Doc(int level) override;
    // ".STATE", ".MODE" and ".FS" after the value column.
    int DataLogColumns(const DataLogColumn** columns) const override;

    // Stores the measurement; a manual move that is on replaces it when
    // ROOT is logged on and the application is a dummy application, else
    // the manual move follows the measurement while it is off.
    void StoreMeas(const smpl& s) override;

    // Member updates: the manual move on with a value; off, keeping the
    // current manual value.
    void SetDeasOn(double v);
    void SetDeasOff();
};
