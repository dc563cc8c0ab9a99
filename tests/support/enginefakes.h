// Recording stand-ins for the objects of a system's lists, read from a
// configuration like the real ones: every engine call they get is appended
// to one shared record as "<name>:<flags in hex>", so that tests can pin
// the order of a system's calls.
//
//   RecProc: p1        (in "Procs")
//   RecAppl: a1        (in "Appls"; Nhist=, Npred= raise the system's at
//                       initialisation; Block= 1 holds the step counter)
//   RecEvnt: e1        (in "Evnts"; Tutor= 1 makes it a tutor)
//   RecLink: l1        (in "Xmsgs"; Role= MASTER or REMOTE makes it the
//                       system's master or remote link)
//   RecDraw: d1        (in "Draws")
//   RecVarAppl: a      (in "Appls": an application with the variable
//                       lists "Cvrs", "Mvrs", "Dvrs", "Xvrs" and "Modls")
//   RecCvr: c1, RecMvr: m1, RecDvr: d1
//                      (variables in those lists of the application read
//                       last: what the engine sees of an application's
//                       variables, without the variables library)
#pragma once

#include "baseappl.h"
#include "cnfg.h"
#include "node.h"
#include "tciplink.h"

#include <string>
#include <vector>

// The shared record of calls, cleared by RegisterEngineFakes.
std::vector<std::string>& FakeCalls();
// Registers the fakes with the configuration reader and clears the record.
void RegisterEngineFakes();
// Appends "<name>:<flags in hex>" of a call of obj to the record.
void RecordFakeCall(node* obj, int flags);

class RecProc : public CnfgClass<RecProc, cell> {
public:
    static constexpr const char* Keyword = "RecProc:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    RecProc();
    int Calc(int flags) override;
    int Keywords() override;
};

class RecAppl : public CnfgClass<RecAppl, cell> {
public:
    static constexpr const char* Keyword = "RecAppl:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    RecAppl();
    int Calc(int flags) override;
    int Keywords() override;

    int Nhist = 0;
    int Npred = 0;
    int Block = 0;
};

class RecEvnt : public CnfgClass<RecEvnt, cell> {
public:
    static constexpr const char* Keyword = "RecEvnt:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    RecEvnt();
    int Calc(int flags) override;
    int Keywords() override;

    int Tutor = 0;
};

class RecLink : public CnfgClass<RecLink, TcipLink> {
public:
    static constexpr const char* Keyword = "RecLink:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;

    ~RecLink() override;
    int Calc(int flags) override;
    int Keywords() override;
    // Records "<kind> <payload>" (the payload after the header room).
    int Send(const char* kind, char* buffer, int len) override;

    int Role = 0; // 1 master, 2 remote
    std::vector<std::string> sent;
};

class RecDraw : public CnfgClass<RecDraw, dobj> {
public:
    static constexpr const char* Keyword = "RecDraw:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList();

    int Calc(int flags) override;
    int Keywords() override;
};

class RecVarAppl : public CnfgClass<RecVarAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "RecVarAppl:";

    int Calc(int flags) override;
    int Keywords() override;
};

// A variable of the application read last, in its list List, of the
// variable kind Sub.
template <class T, node* BaseAppl::*List, KindWord Sub>
class RecVar : public CnfgClass<T, cell> {
public:
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurApplList(List); }

    RecVar() { this->kind |= Kind::Variable | Sub; }
    int Calc(int flags) override
    {
        RecordFakeCall(this, flags);
        return 0;
    }
    int Keywords() override
    {
        T::DefKeyword(this);
        cell::Keywords();
        return 0;
    }
};

class RecCvr : public RecVar<RecCvr, &BaseAppl::Cvrs, Kind::Cvr> {
public:
    static constexpr const char* Keyword = "RecCvr:";
};

class RecMvr : public RecVar<RecMvr, &BaseAppl::Mvrs, Kind::Mvr> {
public:
    static constexpr const char* Keyword = "RecMvr:";
};

class RecDvr : public RecVar<RecDvr, &BaseAppl::Dvrs, Kind::Dvr> {
public:
    static constexpr const char* Keyword = "RecDvr:";
};
