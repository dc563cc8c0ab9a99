// Property correlations of petroleum fractions and steam, and the blending
// rules of product properties.
#include "calcprocess.h"
#include "globals.h"
#include "logfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Kilograms per cubic metre to specific gravity: to pounds per cubic foot,
// divided by 62.34.
constexpr double DensToSg = 0.062427961 * 0.016041065126724412;
// Btu/lb times this factor is the enthalpy the correlations return.
constexpr double EnthalpyFactor = 2.3244;

double Fahrenheit(double celsius)
{
    return 1.8 * celsius + 32.0;
}

// Enthalpy of superheated steam (the industrial formulation of 1967, its
// region 2) at t kelvin and p megapascal, dimensionless (in units of the
// reference enthalpy 0.0701204 MJ/kg).
double SteamRegion2(double t, double p)
{
    // theta and beta are t and p made dimensionless. At 473.15 K theta is 0.731 and X about 1.228;
    // X falls to 1 at theta = 1.
    const double theta = t / 647.3;
    const double beta = p / 22.12;
    const double b = 0.7633333333;
    const double X = std::exp(b * (1.0 - theta));
    const double v = b * theta;

    // Term of the saturation line.
    static const double B9[7] = {193.6587558,  -1388.522425, 4126.607219, -6508.211677,
                                 5745.984054,  -2693.088365, 523.5718623};
    const double L = 15.74373327 - 34.17061978 * theta + 19.31380707 * theta * theta;
    // F is ten times the derivative of L divided by L. It comes from differentiating the tenth
    // power of L that S9 divides by, so the coefficients here and in L must stay the same.
    const double F = 10.0 * (2.0 * 19.31380707 * theta - 34.17061978) / L;
    double sum9 = 0.0;
    for (int i = 0; i <= 6; ++i)
        sum9 += B9[i] * std::pow(X, i) * (1.0 + theta * (F + i * b));
    const double S9 = std::pow(beta / L, 10) * sum9;

    // Polynomial term: (power of beta, power of X, coefficient).
    static const struct {
        int mu;
        int z;
        double B;
    } Terms[] = {
        {1, 13, 0.06670375918}, {1, 3, 1.388983801},    {2, 18, 0.08390104328}, {2, 2, 0.02614670893},
        {2, 1, -0.03373439453}, {3, 18, 0.4520918904},  {3, 10, 0.1069036614},  {4, 25, -0.5975336707},
        {4, 14, -0.08847535804}, {5, 32, 0.5958051609}, {5, 28, -0.5159303373}, {5, 24, 0.2075021122},
    };
    double W = 0.0;
    // The factor 1 + z * v is what remains of X to the z after subtracting theta times its
    // temperature derivative, because X falls with theta at rate b. The same pattern returns in
    // the fractional terms.
    for (const auto& k : Terms)
        W += std::pow(beta, k.mu) * k.B * (1.0 + k.z * v) * std::pow(X, k.z);

    // Three fractional terms.
    const double x14 = std::pow(X, 14);
    // As beta goes to 0 this denominator grows without bound, so T6 fades to 0; T7 and T8 behave
    // alike.
    const double D6 = std::pow(beta, -4) + 0.4006073948 * x14;
    // A6 is the denominator's own share of the derivative, weighted by its exponent 14. It is
    // subtracted from the exponents in the numerator below.
    const double A6 = 14.0 * 0.4006073948 * x14 / D6;
    const double T6 = (0.1190610271 * std::pow(X, 12) * (1.0 + v * (12.0 - A6)) -
                       0.09867174132 * std::pow(X, 11) * (1.0 + v * (10.0 - A6))) /
                      D6;
    const double x19 = std::pow(X, 19);
    const double D7 = std::pow(beta, -5) + 0.08636081627 * x19;
    const double A7 = 19.0 * 0.08636081627 * x19 / D7;
    const double T7 = (0.1683998803 * std::pow(X, 24) * (1.0 + v * (24.0 - A7)) -
                       0.5809438001 * std::pow(X, 18) * (1.0 + v * (18.0 - A7))) /
                      D7;
    const double x27 = std::pow(X, 27);
    const double x54 = std::pow(X, 54);
    const double D8 = std::pow(beta, -6) + 0.3460208861 * x27 - 0.8532322921 * x54;
    // Two powers of X stand in D8, so each is weighted with its own exponent, 27 and 54.
    const double A8 = (27.0 * 0.3460208861 * x27 - 54.0 * 0.8532322921 * x54) / D8;
    const double T8 = (0.0005710218649 * x14 * (1.0 + v * (14.0 - A8)) +
                       0.006552390126 * std::pow(X, 24) * (1.0 + v * (24.0 - A8))) /
                      D8;

    const double t2 = theta * theta;
    // At beta = 0 only the polynomial in theta is left; S9, W and the fractional terms carry the
    // whole influence of pressure.
    return beta * S9 + 16.83599274 * theta -
           (W + T6 + T7 + T8 + 0.25695546174 * t2 * t2 - 1.3095423394 * t2 * theta + 0.4330662834 * t2 -
            28.56067796);
}

} // namespace

// ---- Correlations ----

bool CalcCorrelation::Inputs(int count, const char* error, const char* const* names, double* out)
{
    // The first pass copies the values and notes BAD ones. A missing argument ends it at once and
    // without a log line, even after a BAD one, and out may then be partly filled.
    bool bad = false;
    for (int i = 0; i < count; ++i) {
        CalcNode* a = Arg(i);
        if (!a)
            return false;
        out[i] = a->Value;
        bad = bad || !a->Good;
    }
    if (!bad)
        return true;
    // The line shows all the arguments, not just the BAD one, for example "12: HLIQ error, TEMP =
    // 150 1 DENS = 800 0 WK = 11.8 1". The first loop has already proved every Arg(i) present.
    std::string line = std::to_string(CurN()) + ": " + error;
    char text[128];
    for (int i = 0; i < count; ++i) {
        CalcNode* a = Arg(i);
        std::snprintf(text, sizeof text, "%s%s = %g %d", i ? " " : ", ", names[i], a->Value, a->Good);
        line += text;
    }
    line += '\n';
    LogWrite(line.c_str());
    return false;
}

void CalcHliq::Eval(int flags)
{
    EvalArgs(flags);
    // The failure result is set up front, so each early return below leaves it standing. The other
    // functions here do the same.
    SetBad();
    static const char* const names[] = {"TEMP", "DENS", "WK"};
    double in[3];
    if (!Inputs(3, "HLIQ error", names, in))
        return;
    const double tf = Fahrenheit(in[0]);
    const double sg = in[1] * DensToSg;
    const double wk = in[2];
    // X, Y and Z are the coefficients of a quadratic in degrees Fahrenheit. At 150 degrees Celsius
    // (302 F), density 800 (sg 0.8011) and wk 11.8 the quadratic gives about 232.6, the Watson
    // correction is 0.999, and the result is about 540.
    const double X = (0.000815 - 0.000306 * sg) / 2.0;
    const double Y = 0.6811 - 0.308 * sg;
    const double Z = 119.92 - 55.48 * sg;
    Set((X * tf * tf + Y * tf + Z) * (0.055 * wk + 0.35) * EnthalpyFactor, true);
}

void CalcHvap::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    static const char* const names[] = {"TEMP", "DENS", "WK"};
    double in[3];
    if (!Inputs(3, "HVAP error", names, in))
        return;
    const double tf = Fahrenheit(in[0]);
    const double sg = in[1] * DensToSg;
    const double wk = in[2];
    // API gravity runs against density: sg 0.8011 gives about 45.1.
    const double api = 141.5 / sg - 131.5;
    // The polynomial is nested to save powers: cubic in api and in tf, quadratic in wk, with cross
    // terms between wk and the other two.
    const double h = api * (api * (-0.01863 - 0.000354 * wk + 0.0001201 * api) + 0.0401 * wk + 1.959) +
                     wk * (3.1298 * wk - 89.705) + 783.783 +
                     tf * (tf * (0.00003 * wk - 0.0000296 - 5.1e-8 * tf) + 0.0318 * wk - 0.07724);
    Set(EnthalpyFactor * h, true);
}

void CalcPfmw::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    static const char* const names[] = {"DENS", "WK"};
    double in[2];
    if (!Inputs(2, "PFMW error", names, in))
        return;
    const double sg = in[0] * DensToSg;
    // The mean boiling point in degrees Rankine from the Watson factor.
    const double tb = std::pow(in[1] * sg, 3);
    // With density 800 and wk 11.8, tb is (11.8 * 0.8011) cubed, about 845. The fractional powers
    // need tb and sg not to be negative.
    Set(20.486 * std::exp(0.0001165 * tb - 7.78712 * sg + 0.0011582 * tb * sg) * std::pow(tb, 1.26007) *
            std::pow(sg, 4.98308),
        true);
}

void CalcHvapw::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    static const char* const names[] = {"TEMP", "PRESSURE"};
    double in[2];
    if (!Inputs(2, "HVAPW error", names, in))
        return;
    // Goes through Fahrenheit and Rankine to kelvin: 200 degrees Celsius becomes 851.67 Rankine,
    // then 473.15 K.
    const double t = (1.8 * in[0] + 32.0 + 459.67) * 5.0 / 9.0;
    const double p = (14.5038 * in[1] + 14.696) * 0.0068948; // bar gauge to psia to MPa
    // Turns the dimensionless enthalpy into MJ/kg, then Btu/lb, then the scale shared by the other
    // enthalpy correlations; together the factors come to about 70.07.
    Set(SteamRegion2(t, p) * 0.0701204 * 429.92666329 * EnthalpyFactor, true);
}

// ---- Blending rules ----

CalcMixRule::CalcMixRule(const char* n, const char* a) : CalcFunctionNode(n, a, -1), rule(Linear)
{
    // Any name not matched here, linmix included, keeps the Linear rule of the initialiser.
    if (std::strcmp(n, "flashmix") == 0)
        rule = Flash;
    else if (std::strcmp(n, "viscmix") == 0)
        rule = Viscosity;
    else if (std::strcmp(n, "cloudmix") == 0)
        rule = Cloud;
}

void CalcMixRule::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    CalcNode* first = Arg(0);
    if (!first)
        return;
    // Indexed by rule, so the order must follow the enum Rule.
    static const char* const Names[] = {"CalcLinearMix", "CalcFlashMix", "CalcViscosityMix", "CalcCloudMix"};
    const double count = std::trunc(first->Value);
    if (count > MixMaxComponents) {
        LogPrintf("ERROR: %s supports max %d inputs.\n", Names[rule], MixMaxComponents);
        return;
    }
    // The limit was tested on the double, so the cast cannot overflow and n fits the arrays. A
    // fractional count is cut (2.9 counts as 2); a negative or NaN one becomes 0.
    const int n = count > 0 ? int(count) : 0;
    double V[MixMaxComponents];
    double P[MixMaxComponents];
    bool ok[MixMaxComponents];
    double vtot = 0.0;
    for (int i = 0; i < n; ++i) {
        // Component i has its volume at argument 1 + 2i and its property right after it, so the
        // third component uses arguments 5 and 6.
        CalcNode* v = Arg(1 + 2 * i);
        CalcNode* p = Arg(2 + 2 * i);
        if (!v || !p)
            return;
        V[i] = v->Value;
        P[i] = p->Value;
        ok[i] = v->IsGood() && p->IsGood();
        vtot += V[i];
    }
    // An empty blend is a GOOD 0.0, not an error. The test also keeps vtot usable as a divisor
    // below.
    if (n <= 0 || vtot < 1e-6) {
        Set(0.0, true);
        return;
    }
    // Components with bad data: a small one leaves the blend, a large one
    // stays in it and makes the result BAD.
    bool good = true;
    // Shares are taken of the volume still in the blend, so order matters. With volumes 91.1, 4
    // and 4.9, the last two BAD, the 4 leaves first; 4.9 of 96 is then above 5 percent and makes
    // the result BAD.
    for (int i = 0; i < n; ++i) {
        if (ok[i])
            continue;
        if (V[i] / vtot >= 0.05) {
            good = false;
        } else {
            // vtot and V[i] must change together, or the remaining weights would no longer add up
            // to 1.
            vtot -= V[i];
            V[i] = 0.0;
        }
    }
    double result = 0.0;
    switch (rule) {
    case Linear:
        for (int i = 0; i < n; ++i)
            result += V[i] / vtot * P[i];
        break;
    case Flash: {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            if (V[i] >= 1e-6)
                s += 100.0 * (V[i] / vtot) * std::pow(0.9 * P[i] + 16.0, -5.4722);
        // Undoes the index of the loop above: the exponent is 1 / -5.4722 and the last factor 1 /
        // 0.9, so a single component returns its own property. Components without volume are
        // skipped there, and their property is not raised to a power.
        result = (std::pow(s / 100.0, -0.18274185885018823) - 16.0) * 1.1111111111111112;
        break;
    }
    case Viscosity: {
        double l = 0.0;
        for (int i = 0; i < n; ++i)
            if (V[i] >= 1e-6)
                l += V[i] / vtot * std::log10(std::log10(P[i] + 0.8));
        // Two powers of ten undo the double logarithm. A lone component of 99.2 gives log10(100) =
        // 2, then 0.301, and comes back as 99.2. The outer logarithm needs P + 0.8 above 1.
        result = std::pow(10.0, std::pow(10.0, l)) - 0.8;
        break;
    }
    case Cloud: {
        double s = 0.0;
        for (int i = 0; i < n; ++i)
            s += V[i] / vtot * std::pow(1.078, P[i]);
        // A logarithm to base 1.078 undoes the power. Equal volumes at 0 and 10 blend to about
        // 5.9, above the linear 5.
        result = std::log(s) / std::log(1.078);
        break;
    }
    }
    Set(result, good);
}

namespace {

// The distilled fraction of a blend at temperature T: the volume-weighted
// fractions of its components, each linear in T through A percent at Tk with
// slope Sk, at most 1.
struct Distillation {
    int n = 0;
    double A = 0.0;
    double vtot = 0.0;
    double V[MixMaxComponents];
    double T[MixMaxComponents];
    double S[MixMaxComponents];

    double operator()(double t) const
    {
        // With A = 10, T = 100 and S = 2, a component at 110 degrees contributes 0.1 + 10 * 0.01 /
        // 2 = 0.15 of its volume. The fraction is capped at 1 but not at 0, so it keeps a slope
        // below the start of boiling.
        double f = 0.0;
        for (int k = 0; k < n; ++k)
            if (V[k] >= 1e-6)
                f += V[k] * std::min(1.0, A / 100.0 + (t - T[k]) * 0.01 / S[k]);
        return f / vtot;
    }
};

} // namespace

void CalcDistMix::Eval(int flags)
{
    EvalArgs(flags);
    SetBad();
    CalcNode* a = Arg(0);
    CalcNode* b = Arg(1);
    CalcNode* cnt = Arg(2);
    if (!a || !b || !cnt)
        return;
    const double count = std::trunc(cnt->Value);
    if (count > MixMaxComponents) {
        LogPrintf("ERROR: DistMix supports max %d inputs.\n", MixMaxComponents);
        return;
    }
    Distillation dist;
    dist.n = count > 0 ? int(count) : 0;
    dist.A = a->Value;
    const double B = b->Value;
    bool ok[MixMaxComponents];
    for (int k = 0; k < dist.n; ++k) {
        // Component k takes arguments 3 + 3k to 5 + 3k, so the second one uses 6, 7 and 8.
        CalcNode* v = Arg(3 + 3 * k);
        CalcNode* t = Arg(4 + 3 * k);
        CalcNode* s = Arg(5 + 3 * k);
        if (!v || !t || !s)
            return;
        dist.V[k] = v->Value;
        dist.T[k] = t->Value;
        dist.S[k] = s->Value;
        ok[k] = v->IsGood() && t->IsGood() && s->IsGood();
        dist.vtot += dist.V[k];
    }
    if (dist.n <= 0 || dist.vtot < 1e-6) {
        Set(0.0, true);
        return;
    }
    bool good = true;
    // 10000.0 marks "none found". The iteration starts from the lowest temperature of the GOOD
    // components, and from minBad only when there is no GOOD one.
    double minGood = 10000.0;
    double minBad = 10000.0;
    int counted = 0;
    double lastT = 0.0;
    for (int k = 0; k < dist.n; ++k) {
        // A component with practically no volume is neither counted nor judged, so its BAD data
        // cannot spoil the result.
        if (!(dist.V[k] > 1e-6))
            continue;
        if (ok[k]) {
            ++counted;
            minGood = std::min(minGood, dist.T[k]);
            lastT = dist.T[k];
        } else if (dist.V[k] / dist.vtot >= 0.05) {
            good = false;
            ++counted;
            minBad = std::min(minBad, dist.T[k]);
            lastT = dist.T[k];
        } else {
            // A small component with bad data leaves the blend; it does not
            // take a counted component with it.
            dist.vtot -= dist.V[k];
            dist.V[k] = 0.0;
        }
    }
    if (counted == 0)
        return;
    // lastT belongs to the one component counted, so its temperature is the answer and no
    // iteration is run.
    if (counted == 1) {
        Set(lastT, good);
        return;
    }
    // Newton iteration on F(T) = B/100 with a numerical slope and a halving
    // line search.
    double t0 = minGood != 10000.0 ? minGood : minBad;
    int iter = 0;
    bool converged = false;
    while (iter < 50 && !converged) {
        ++iter;
        const double f0 = dist(t0);
        // The difference is taken backwards, so a component just reaching its cap of 1 still
        // contributes a slope.
        const double slope = (f0 - dist(t0 - 0.01)) / 0.01;
        const double t = B / 100.0 - f0;
        // The slope is 0 when every component is at its cap. The residual itself then serves as
        // the step: with f0 = 1 and B = 50 it moves T down by 0.5 degrees.
        const double step = slope != 0.0 ? t / slope : t;
        const double e0 = std::fabs(t);
        // Starting at 2, with e at twice e0, makes the first trial a full step. An e0 of 0 skips
        // the loop, leaves t0 alone and counts as converged.
        double alpha = 2.0;
        double e = 2.0 * e0;
        double ttry = t0;
        // Halves the step until the error no longer exceeds the old one. After alpha has dropped
        // to 1e-6 or less, the last trial is taken even if it is no better.
        while (e > e0 && alpha > 1e-6) {
            alpha /= 2.0;
            ttry = t0 + alpha * step;
            e = std::fabs(B / 100.0 - dist(ttry));
            if (alpha < 0.01)
                LogPrintf("%d: DistMix: Alfa reduction, alfa = %g\n", CurN(), alpha);
        }
        t0 = ttry;
        converged = e <= 0.00001;
    }
    // The last temperature is delivered in any case; it is GOOD only after convergence before pass
    // 50 and without a large BAD component.
    Set(t0, good && converged && iter < 50);
}
