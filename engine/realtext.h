// Real numbers written as text for a reader to take back: a member-update
// line, a refusal's words. The text is the general notation ("%g") with
// the least number of significant digits, from a given minimum up, that
// reads back as the same number, so a line carries the value that was set
// and nothing else, and a number that the minimum already holds is written
// exactly as "%.*g" writes it (12.5, 1e+06, 0.1).
//
//   RealText(1234567.8)   -> "1234567.8"      (%g would give 1.23457e+06)
//   RealText(0.1)         -> "0.1"
//   FloatText(1234567.8f) -> "1234567.8"      (reads back as 1234567.75f)
//
// RealText is for values kept in double precision (or not known to be
// kept in single), FloatText for values kept in single precision: a float
// read back from its FloatText is the same float, without the digits of
// its binary expansion that a double's text would carry. Values that are
// not finite are written as "%g" writes them.
#pragma once

#include <string>

std::string RealText(double v, int leastDigits = 6);
std::string FloatText(float v, int leastDigits = 6);
// v as single precision holds it; beyond its range, infinity (which a
// reader refuses as it refuses any number a float cannot hold).
float SingleOf(double v);
