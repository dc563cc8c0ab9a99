/*
 * Computes exact step responses and writes them out as model files and a system configuration, so
 * that a test can compare a simulated plant with a formula. A plant's response is sampled into
 * coefficients, these become the text of a model file, and the text goes under models/ in the
 * current directory; a scratch folder must therefore be current before a model is written.
 */
#include "testplants.h"

#include <QDir>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

double FirstOrderLag(double gain, double tau, double t)
{
    if (t <= 0.0)
        return 0.0;
    // Without a lag the output jumps straight to the gain; this also avoids dividing by zero
    // below.
    if (tau <= 0.0)
        return gain;
    return gain * (1.0 - std::exp(-t / tau));
}

double SecondOrderLag(double gain, double tau1, double tau2, double t)
{
    if (t <= 0.0)
        return 0.0;
    return gain * (1.0 - (tau1 * std::exp(-t / tau1) - tau2 * std::exp(-t / tau2)) / (tau1 - tau2));
}

double Integrator(double gain, double t)
{
    return t <= 0.0 ? 0.0 : gain * t;
}

double Fopdt::Step(double t) const
{
    // Dead time only shifts the response: with gain 2, tau 5 and theta 3, t = 8 gives 2 * (1 -
    // e^-1), about 1.264, and t up to 3 gives 0.
    return FirstOrderLag(gain, tau, t - theta);
}

std::vector<double> StepCoefficients(const Fopdt& plant, double nsecs, int n)
{
    std::vector<double> coefs;
    // Sampling starts one step after the input moves, so at nsecs 60 the first coefficient is the
    // response at 1 minute, not the zero at time 0.
    for (int k = 0; k < n; ++k)
        coefs.push_back(plant.Step((k + 1) * nsecs / 60.0));
    return coefs;
}

std::string ModelFileText(const std::vector<double>& coefs, double nsecs)
{
    std::ostringstream text;
    text.precision(9);
    text << "Nsecs= " << nsecs << "\nAmodl= " << coefs.size() << '\n';
    for (size_t k = 0; k < coefs.size(); ++k)
        text << ' ' << coefs[k] << ((k + 1) % 5 == 0 ? "\n" : "");
    text << '\n';
    return text.str();
}

bool WriteModelText(const std::string& element, const std::string& ext, const std::string& text)
{
    // The result is not checked here: without the folder the open below fails and the function
    // returns false.
    QDir().mkpath("models");
    std::ofstream out("models/" + element + ext, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

bool WritePlantModel(const std::string& element, const std::string& ext, const Fopdt& plant, double nsecs, int n)
{
    return WriteModelText(element, ext, ModelFileText(StepCoefficients(plant, nsecs, n), nsecs));
}

std::string PlantConfig(const std::string& system, double nsecs, const std::vector<std::string>& cvrs,
                        const std::vector<std::string>& mvrs, const std::vector<std::string>& dvrs)
{
    std::ostringstream text;
    text << "System: " << system << "\nNsecs= " << nsecs << "\n"
         << "DmmyAppl: plant\nNhist= 400\n";
    for (const std::string& name : cvrs)
        text << "Cvr: " << name << "\nMode= TRACKING\n";
    for (const std::string& name : mvrs)
        text << "Mvr: " << name << "\nMode= TRACKING\n";
    for (const std::string& name : dvrs)
        text << "Dvr: " << name << "\nMode= TRACKING\n";
    text << "ExprProc: plant\n";
    return text.str();
}
