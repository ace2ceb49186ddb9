#pragma once
// The compact, human-readable form of numbers in log lines ("1.23 K", "45.6 M", "3.2e-5").
#include <string>

namespace orvik {

// Scales by 1000 per unit (" K", " M", " B", " T", " P", " E", " Z", " Y") while the magnitude is
// at least 1000, then writes the shortest decimal digits of the scaled value cut after the third
// digit character (never inside the integer part). Magnitudes of 1e12 or more after scaling, or
// below 0.001, use exponent form ("1.5e-5"); zero is "0", NaN "NaN", infinities "∞" and "-∞".
// The float overload scales and prints in single precision.
std::string compact_number(double value);
std::string compact_number(float value);

}  // namespace orvik
