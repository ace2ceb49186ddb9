#pragma once
// Text forms of 32-bit floats used by every message of the system.
//
// Debug form: shortest decimal that reads back to the same float, with at least one fraction
// digit ("1.0", "0.25"); exponent form ("1e-5", "1.5e16") when the magnitude is at least 1e16, or
// below 1e-4 and not zero. Display form: the shortest round-trip decimal without a forced fraction
// digit ("1", "0.25"), never in exponent form; with a precision exactly that many fraction digits.
// Non-finite values read "NaN", "inf" and "-inf" in all forms.
//
// display_double is the display form with a precision for the few values measured in 64 bits
// (elapsed times, areas of clipped outlines).
#include <string>

namespace beltra {

std::string debug_float(float v);
std::string display_float(float v);
std::string display_float(float v, int precision);
std::string display_double(double v, int precision);

}  // namespace beltra
