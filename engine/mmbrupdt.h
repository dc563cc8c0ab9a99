// Member updates: one configuration line ("Keyword= value", optionally
// preceded by the object's path and a ".") applied to an object through its
// parameter declarations, logged to the change log and forwarded over the
// peer link as the flags ask.
//
// Every change of a running system goes through MmbrUpdt: the operator's
// setters, the link reader, model parameter blocks and replayed events. It
// is the one place where an update enters a system, so whatever checks an
// update from outside must pass belong here.
#pragma once

#include <string>

class Appl;
class node;

namespace MmbrFlag {
constexpr int Apply = 0x2000;     // apply, and log when change logging is on
constexpr int ToMaster = 0x4000;  // send to the master (this is a remote display)
constexpr int ToRemotes = 0x8000; // send to the remote displays (this is a master)
constexpr int Setter = Apply | ToMaster; // what the operator's setters use
// With Apply: the line came over the link. It is applied only when the
// parameter's declaration lets it change from outside: some user level may
// change it from the operator interface (a level in the high nibble of its
// access mask), or the link carries it from a remote display (attribute
// Send or Relay). Otherwise it is refused with Cnfg::NotChangeable: the
// passwords, the log-on level and the step counter never change this way.
constexpr int FromLink = 0x10000;
} // namespace MmbrFlag

// Applies line to obj. Without an object the line may begin with a path
// from the system root and a "." (the last "." before the first "="); an
// empty path (a line beginning with ".", as the change log records changes
// of the root) or no path at all means the root. With MmbrFlag::Apply the
// line is applied and, when the root's change logging is on, recorded in
// the change log; a line that was applied, or not to be applied, is then
// forwarded as "UPDT" by ToMaster and ToRemotes. A line that names no
// object, or that the object refuses, is posted as "ERROR for MmbrUpdt: "
// and changes, logs and sends nothing.
//
// The system is the one obj belongs to (else the current one); it is
// current for the duration of the call. Returns the outcome, also left in
// CnfgMode: 0 applied (or forwarded only), else the refusal bits; the
// matched declaration's access word is in ParmTable.entry[0].access.
int MmbrUpdt(const char* line, node* obj, int flags);

// A refused update is reported with its reason: the words the declaration
// logged when it refused the value (a range, the change limit), else what
// MmbrUpdt found (no such object, an unknown keyword, an unreadable value).
// The reason goes to the program's log (opened for the call when an
// operator's change arrives outside an engine call) and to the system's
// messages: "ERROR for MmbrUpdt: " followed by the declaration's words, or
// by the keyword (the path of an object not found) when there are none.

// The system an object belongs to: the root at the top of its tree, else
// (an object outside any system's tree) the current system.
Appl* SystemOf(node* obj);

// Reports an update that a setter refuses before it reaches MmbrUpdt (a
// value that one update line cannot carry): reason in the log and the
// messages of obj's system, as MmbrUpdt reports its refusals, and told to
// the watches.
void MmbrUpdtRefuse(node* obj, const std::string& reason);

// Watches the member updates made while it lives, as a form does around
// the setter of one entry: whether one of them was refused, and why (the
// first refusal's reason). Watches nest; each sees every refusal made
// during its lifetime.
class MmbrUpdtWatch {
public:
    MmbrUpdtWatch();
    ~MmbrUpdtWatch();
    MmbrUpdtWatch(const MmbrUpdtWatch&) = delete;
    MmbrUpdtWatch& operator=(const MmbrUpdtWatch&) = delete;

    bool Refused() const { return refused_; }
    const std::string& Reason() const { return reason_; }

private:
    friend void MmbrUpdtTellWatches(const std::string& reason);
    MmbrUpdtWatch* outer_;
    bool refused_ = false;
    std::string reason_;
};
