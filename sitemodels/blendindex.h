// The blending indices of the blend models and their guarded division.
//
// Density, sulphur, octane and recovery points mix linearly by volume,
// but cloud or pour point, kinematic viscosity and flash point do not:
// each component value becomes a blending index, the indices mix linearly
// with the volume fractions, and the mixed index is turned back into a
// property value. Temperatures in degrees Celsius, viscosities in mm2/s.
//
// The back transforms and the viscosity index are floored at -100, so that
// an argument outside a logarithm's domain that gives minus infinity
// (a viscosity of -0.8 or less, a non-positive index) reads -100; a result
// that is no number passes through as computed.
#pragma once

// The floor of ViscIndex, PourFromIndex and FlashFromIndex.
constexpr double BlendIndexFloor = -100.0;

// a / b when |b| is at least 0.0001, otherwise a (the quotient by 1); a
// denominator that is no number also gives a. label names the quotient
// (for example "RecipeCost") for diagnostics and changes nothing.
double SafeDiv(double a, double b, const char* label);

// Cloud or pour point: 10^((T + 73.3) * 0.03366), and back.
double PourIndex(double T);
double PourFromIndex(double i);
// Kinematic viscosity: 33.468 log10(log10(v + 0.8)) + 23.097, and back.
double ViscIndex(double v);
double ViscFromIndex(double i);
// Flash point: 10^(4345.2 / (1.8 T + 32 + 383) - 6.1188) (the Fahrenheit
// temperature plus 383), and back.
double FlashIndex(double T);
double FlashFromIndex(double i);
