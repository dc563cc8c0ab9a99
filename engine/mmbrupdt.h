// Member updates: one configuration line ("Keyword= value", optionally
// preceded by the object's path and a ".") applied to an object through its
// parameter declarations, logged to the change log and forwarded over the
// peer link as the flags ask.
#pragma once

class node;

namespace MmbrFlag {
constexpr int Apply = 0x2000;     // apply, and log when change logging is on
constexpr int ToMaster = 0x4000;  // send to the master (this is a remote display)
constexpr int ToRemotes = 0x8000; // send to the remote displays (this is a master)
constexpr int Setter = Apply | ToMaster; // what the operator's setters use
} // namespace MmbrFlag

// Applies line to obj (null: the path in the line, resolved from the system
// root, or the root itself). The line must be writable. The outcome is left
// in CnfgMode (0: applied).
void MmbrUpdt(char* line, node* obj, int flags);
