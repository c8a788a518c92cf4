// The PEER output's value field, for the tests.
#pragma once

#include <string>

namespace smconvert {

// The value in an E15.7 field as Fortran writes it: "  -.8075668E-03", "   .1000000E+01", a
// three-digit exponent in the E's column ("   .1234567-100").
std::string e15_7(double value);

} // namespace smconvert
