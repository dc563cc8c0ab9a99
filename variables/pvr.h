// The link between a variable and the process connection, model or
// calculated variable that serves it. A link is a child of its owner and
// carries the exact name of the variable; at initialisation it finds that
// variable and keeps a pointer to it. The owner then moves values through
// the variable's exchange operations (Xvr::PutProcValue, GetProcValue,
// GetValueAt, PutSimValue), handing the link along so that the variable
// applies the link's signal validation and output selection.
//
// Pvr has no object keyword of its own; concrete link classes derive from
// CnfgClass<FooXvr, Pvr> (cnfg.h), whose header appends them to the
// current model, write their own header in Keywords() and then call
// Pvr::Keywords:
//
//   int FooXvr::Keywords()
//   {
//       DefKeyword(this);     // "FooXvr:", under CurModl
//       Pvr::Keywords();
//       ParmInt(...);         // the class's own settings
//       return 0;
//   }
//
// Owners initialise their links in order with Pvr::InitLinks, so that the
// copies a link makes for a duplicated name are initialised too.
#pragma once

#include "cnfg.h"
#include "globals.h"
#include "node.h"

class Xvr;

class Pvr : public grph {
public:
    // Where the header of every link class goes (CnfgClass): in keyword
    // dumps and positional data, under the current model or connection.
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump | Cnfg::HeaderInPositional;
    static node* OwnerList() { return CurModl; }

    Pvr();
    ~Pvr() override;

    // Initialise (0x1): binds the link to its variable. Other flags are
    // left to the derived links.
    int Calc(int flags) override;
    // Only the plot-group collection reaches a link.
    int Draw(int type) override;
    // "Text1=", "Text2=", "Xvr=", "Slct="; the signal validation only under
    // a process connection.
    int Keywords() override;
    // A new, unbound link of the same class with the same name, texts and
    // the derived class's own settings; null when the class cannot be
    // duplicated (the base).
    virtual Pvr* Clone();

    // Member updates of the texts (apply and log, and send to the master).
    void SetText1(const char* text);
    void SetText2(const char* text);

    // The bound variable (null while unbound).
    Xvr* Variable() const { return xvr; }

    // Initialises the children of owner in order, reading each next child
    // after the call, so that a copy inserted by a link for a duplicated
    // name is initialised right after it.
    static void InitLinks(node* owner, int flags);
    // Forgets the application a duplicated name's search resumes at.
    static void ResetResume();

    // Output selection: MVRLAST 1 makes the link output-only and delivers
    // the last planned value of an active Mvr.
    static constexpr int MVRLAST = 1;

    int Slct = 0;          // "Slct="
    Xvr* xvr = nullptr;    // "Xvr=": the bound variable, not owned
    int SgnlVldt = 0;      // "SgnlVldt=" ON 1: incoming values are validated
    float SgnlHigh = 1e10f; // "SgnlHigh=": upper bound of a valid value
    float SgnlLow = -1e10f; // "SgnlLow=": lower bound of a valid value

protected:
    // "SgnlVldt=", "SgnlHigh=", "SgnlLow=": the signal validation of a link
    // whose values come from a process connection (Keywords declares them
    // for links that are the connection's own children).
    void SignalKeywords();
    // Binds the link by its name (the duplicate handling included).
    void Bind();
    // Copies the name and texts into a new link of a derived class.
    void CopyBaseInto(Pvr* copy) const;
};
