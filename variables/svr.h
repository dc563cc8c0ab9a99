// A two-way variable ("Svr:" in the "Xvrs" list of an application): besides
// its measurement it keeps a model value that a simulator or subroutine
// model writes and that peers exchange.
#pragma once

#include "xvr.h"

class Svr : public CnfgClass<Svr, Xvr> {
public:
    static constexpr const char* Keyword = "Svr:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurApplList(&BaseAppl::Xvrs); }

    // Sizes ModelValue like the measurement history.
    Svr();
    int Keywords() override;
    // Page with the type "To-veis variabel ".
    int Doc(int level) override;
    // ".ModelValue" after the value column.
    int DataLogColumns(const DataLogColumn** columns) const override;

    bffr ModelValue; // "ModelValue=" / "ModelValueBad="
    int BadCount = 0;

protected:
    bffr* NomHistory() override { return &ModelValue; }
};
