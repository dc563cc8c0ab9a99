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
#pragma once

#include "node.h"
#include "tciplink.h"

#include <string>
#include <vector>

// The shared record of calls, cleared by RegisterEngineFakes.
std::vector<std::string>& FakeCalls();
// Registers the fakes with the configuration reader and clears the record.
void RegisterEngineFakes();

class RecProc : public cell {
public:
    RecProc();
    int Calc(int flags) override;
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();
};

class RecAppl : public cell {
public:
    RecAppl();
    int Calc(int flags) override;
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();

    int Nhist = 0;
    int Npred = 0;
    int Block = 0;
};

class RecEvnt : public cell {
public:
    RecEvnt();
    int Calc(int flags) override;
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();

    int Tutor = 0;
};

class RecLink : public TcipLink {
public:
    ~RecLink() override;
    int Calc(int flags) override;
    int Keywords() override;
    // Records "<kind> <payload>" (the payload after the header room).
    int Send(const char* kind, char* buffer, int len) override;
    static node* DefKeyword(node* obj);
    static node* Create();

    int Role = 0; // 1 master, 2 remote
    std::vector<std::string> sent;
};

class RecDraw : public dobj {
public:
    int Calc(int flags) override;
    int Keywords() override;
    static node* DefKeyword(node* obj);
    static node* Create();
};
