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
//
// OpcPlant runs whole configurations with "VopcProc:" blocks on the
// simulated server through the engine harness:
//
//   OpcPlant p;
//   p.sim.AddItem("plant.PV", VT_BOOL, 1);
//   p.Start(OpcPlant::Config(VINTERBERG, "...", "PrbsAppl: plant\n"));
//   p.h.Step();
//   EXPECT_EQ(p.Listing("plant.cnc"), "...");
#pragma once

#include "baseappl.h"
#include "cnfg.h"
#include "connexit.h"
#include "engineharness.h"
#include "opcsim.h"
#include "vopcproc.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Whether text holds part, and how often.
inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
int Count(const std::string& text, const std::string& part);

// Explicit process-level items ("AllowActiveTag=", "StatusTag=",
// "PulsTag=" as a connection's keywords), the same at every site, and the
// server's items for them with VINTERBERG's identity and step-time items
// besides; allow is the allow-active switch.
extern const char* const ExplicitItems;
void AddExplicitItems(OpcSim::Simulation& sim, double allow);
// BREKKVIK's process-level items of a connection named plant, the
// allow-active switch on.
void AddBrekkvikItems(OpcSim::Simulation& sim);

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

// An application that the tests steer: its kind by "Kind=" (MPC, PRBS,
// SRTO, DMMY; MPC when not given), "MasterOn=" and "DesMode=" as every
// application's; each step its status follows its desired mode (STOPPED
// while it is off), and then Between runs, so that a test can change what
// the write phase of the OPC connection finds after the read phase.
//
//   OpcTestAppl: plant
//   Kind= PRBS
class OpcTestAppl : public CnfgClass<OpcTestAppl, BaseAppl> {
public:
    static constexpr const char* Keyword = "OpcTestAppl:";
    static constexpr int HeaderFlags = Cnfg::HeaderInKeywordDump;

    OpcTestAppl();
    int Calc(int flags) override;
    int Keywords() override;

    int applKind;
    static std::function<void(OpcTestAppl&)> Between;
};

// Whole systems with OPC connections: a fresh COM runtime, the simulated
// server registered under its ProgID, an engine harness with every class
// registered, and the connections' exits caught. The systems go before the
// server does.
class OpcPlant {
public:
    OpcPlant();
    ~OpcPlant();
    OpcPlant(const OpcPlant&) = delete;
    OpcPlant& operator=(const OpcPlant&) = delete;

    // "System: plant" with "Nsecs= <nsecs>", one "VopcProc: plant" at the
    // site (0: no "Site=") on the simulated server with the extra keywords,
    // then the rest (the applications and anything else).
    static std::string Config(int site, const std::string& procKeywords, const std::string& rest,
                              int nsecs = 20);
    Appl* Start(const std::string& config);
    // The k-th connection of entry 0's system.
    VopcProc* Proc(int k = 0) const;
    // The application of that name in entry 0's system.
    BaseAppl* Application(const char* name = "plant") const;
    // The link of that name under the k-th connection, and the variable of
    // that name in the application "plant", as a class (null otherwise).
    template <typename T>
    T* Link(const char* name, int k = 0) const
    {
        VopcProc* proc = Proc(k);
        return proc ? dynamic_cast<T*>(proc->Child(name)) : nullptr;
    }
    template <typename T>
    T* Var(const char* name) const
    {
        BaseAppl* appl = Application();
        return appl ? dynamic_cast<T*>(appl->FindVariable(name)) : nullptr;
    }
    // A listing file with each wall-clock time text as "<time>".
    std::string Listing(const std::string& file) const;
    // Texts posted to the system's default box, oldest first (since the
    // last ClearMessages, which empties the box).
    std::vector<std::string> Messages() const;
    void ClearMessages();
    std::string Log() const { return h.Log(); }

private:
    struct FreshRuntime {
        FreshRuntime();
    } fresh_;

public:
    OpcSim::Simulation sim;
    EngineHarness h;
    ConnectionsExitScope exits;
};

// The values written to an item (by its ID) over all write calls so far.
std::vector<double> WrittenTo(const OpcPlant& p, const std::string& id);

class Mvr;
// A plan of one move made now: the planned value for the next step is the
// measurement plus move.
void PlanMove(Mvr& mv, float move);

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
