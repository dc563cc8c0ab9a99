// Shared pieces of the candidate-model operations of a step-response
// element: the system and variables an operation works with, the working
// data of one identification run, and the MATLAB scripts written into the
// "modeldoc" folder.
//
// Script names are kept as the system names them, "modeldoc\" followed by
// the kind, the controlled variable's name, "_", the input's name, "_", the
// step N and ".m"; WriteModelDoc is the one place where such a name becomes
// a path of this platform.
#pragma once

#include "vector.h"

#include <string>

class Appl;
class BaseAppl;
class Cvr;
class StepModl;
class Xvr;

// The system and variables of one element's identification.
struct IdentSetup {
    Appl* root = nullptr;
    Cvr* cvr = nullptr;       // the controlled variable of the owning ExprCvr
    Xvr* input = nullptr;     // the element's input variable
    BaseAppl* appl = nullptr; // the application holding the Cvr (may be none)
    int N = 0;                // the system's current step
    int nhist = 0;            // the application's "Nhist=" (the system's without one)
    int nmodl = 0;            // the system's "Nmodl="
    bool integ = false;       // the Cvr's "Integ=" is 1
    double span = 0.0;        // the input's "Span="
};

// Fills s for element e. An element without a system, a controlled variable
// or an input variable (or one whose histories hold nothing) is reported
// and gives false.
bool FindIdentSetup(StepModl& e, IdentSetup& s);

// Makes the system an element belongs to current for the lifetime of the
// scope (the forms call between steps, when another system may be current).
class ElementSystem {
public:
    explicit ElementSystem(StepModl* e);
    ~ElementSystem();
    ElementSystem(const ElementSystem&) = delete;
    ElementSystem& operator=(const ElementSystem&) = delete;
    Appl* Root() const { return root_; }

private:
    Appl* saved_;
    Appl* root_;
};

// The working data of one FIR or ARX run that its script shows: per
// regression row the input and output deviations, the window and the model
// outputs (absolute values; the open-loop output for ARX only).
struct IdentRun {
    bool arx = false;
    int total = 0;
    Vector du;
    Vector dy;
    IVector win;
    Vector ymod;
    Vector yopen;
};

// The script name "modeldoc\<kind><cvr>_<input>_<n>.m" (at most 255
// characters); empty, with a report, when a name could lead out of the
// folder or the name does not fit.
std::string ModelDocName(const char* kind, const char* cvr, const char* input, int n);
// The path the script is written under here: "modeldoc/" and the rest.
std::string NativeModelDocPath(const std::string& name);
// Writes a script (the folder is created when missing; an existing file is
// replaced). A file that cannot be written is reported in the log file.
void WriteModelDoc(const std::string& name, const std::string& text);

// The script texts.
std::string CaptureScript(const StepModl& e, const IdentSetup& s);
std::string ExtendScript(const StepModl& e, const IdentSetup& s, int d, int start);
std::string WindowScript(const StepModl& e, const IdentSetup& s);
std::string CmodlSimScript(const StepModl& e, const IdentSetup& s);
std::string IdentScript(const StepModl& e, const IdentSetup& s, const IdentRun& run);

// The common finish of a new candidate C: Ctext := the system's time text
// followed by words (at most 79 characters), CLength := its settling
// length and, for a transfer-function element, "ampl=" := the coefficient
// of largest magnitude (the negative one on a tie) and "lag1=" := 0.
void FinishCandidate(StepModl& e, Appl* root, const char* words);
