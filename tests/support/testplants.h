// Small plants with closed-form step responses, shared by the model,
// controller and simulator tests, and the model files that make them the
// plant of a test system.
//
//   Fopdt plant{2.0, 5.0, 3.0};                     // K 2, tau 5 min, theta 3 min
//   WritePlantModel("Y_U", ".pdf", plant, 60, 120);  // models/Y_U.pdf, 1-min coefficients
//   EngineHarness h;                                  // (its folder is the current one)
//   h.Start(PlantConfig("plant", 60, {"Y"}, {"U"}, {}));
//   ... set a manual move of U, h.Step(n), compare Y's measurement with
//   plant.Step(t) ...
//
// Times are in minutes, step times of systems and model files in seconds.
#pragma once

#include <string>
#include <vector>

// First order with dead time: K e^(-theta s) / (tau s + 1).
struct Fopdt {
    double gain = 1.0;
    double tau = 1.0;   // time constant, minutes (0: no lag)
    double theta = 0.0; // dead time, minutes
    // The response t minutes after a unit step of the input.
    double Step(double t) const;
};

// Closed-form unit-step responses t minutes after the step.
double FirstOrderLag(double gain, double tau, double t);
double SecondOrderLag(double gain, double tau1, double tau2, double t); // tau1 != tau2
double Integrator(double gain, double t);

// Step-response coefficients of a plant: coefficient k is its response
// (k + 1) * nsecs seconds after the step.
std::vector<double> StepCoefficients(const Fopdt& plant, double nsecs, int n);

// The text of a model file with these coefficients as its active model.
std::string ModelFileText(const std::vector<double>& coefs, double nsecs);
// Writes models/<element><ext> in the current directory (the folder is
// created when needed); false when it cannot be written.
bool WriteModelText(const std::string& element, const std::string& ext, const std::string& text);
// The same for a plant's coefficients.
bool WritePlantModel(const std::string& element, const std::string& ext, const Fopdt& plant, double nsecs, int n);

// A system simulated by transfer functions: "System:" with the step time, a
// dummy application "plant" holding the variables (all TRACKING, limits
// far apart) and "ExprProc: plant". Each element's model comes from
// models/<Cvr>_<input>.pdf.
std::string PlantConfig(const std::string& system, double nsecs, const std::vector<std::string>& cvrs,
                        const std::vector<std::string>& mvrs, const std::vector<std::string>& dvrs);
