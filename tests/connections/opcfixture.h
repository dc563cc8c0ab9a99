// An OPC connection to the simulated server, for the tests of the client's
// item services: a bare system whose Procs list holds one VopcProc, the
// server created by its ProgID with the main group "KORVAN" and the
// interfaces the item services use, the connection made current, and its
// listing written into a string.
//
//   OpcClient c(VELMAR);                 // site
//   c.sim.AddItem("FIC101", VT_R8, 5.0);
//   c.Connect();
//   int index = -1;
//   ASSERT_TRUE(c.proc->AddItem("FIC101", 0, &index, 0));
#pragma once

#include "cnfg.h"
#include "connexit.h"
#include "engineharness.h"
#include "opcsim.h"
#include "vopcproc.h"

#include <sstream>
#include <string>
#include <vector>

// Catches ConnectionsExit for its lifetime: the code is kept and the call
// leaves by throwing Exited.
class ConnectionsExitScope {
public:
    struct Exited {
        int code;
    };
    ConnectionsExitScope();
    ~ConnectionsExitScope();
    ConnectionsExitScope(const ConnectionsExitScope&) = delete;
    ConnectionsExitScope& operator=(const ConnectionsExitScope&) = delete;

    std::vector<int> codes;

private:
    ConnectionsExitHook previous_;
};

class OpcClient {
public:
    explicit OpcClient(int site, const char* name = "plant");
    ~OpcClient();

    // Initialises COM, creates the server, adds "KORVAN" and takes its
    // interfaces; false when any step failed.
    bool Connect();
    // Adds a number item to the server and to the main group; returns its
    // index (-1 when the add failed).
    int AddRead(const std::string& name, VARTYPE vt = VT_R8, double value = 0.0);
    int AddWrite(const std::string& name, VARTYPE vt = VT_R8, double value = 0.0);
    // The listing so far, and the log.
    std::string Listing() const { return listing.str(); }
    std::string Log() const { return dir.LogText(); }
    // Step n's group read.
    void Step(int n);

    ScratchDir dir;
    BareSystem sys;
    OpcSim::Simulation sim;
    VopcProc* proc;
    std::ostringstream listing;
    ConnectionsExitScope exits;

private:
    std::ostream* savedOut_;
};
