#pragma once
// Text of JSON scalars as the documents write them.
//
// Floats: the shortest digits that read back to the same value (the nearest among the
// shortest), in positional form for decimal exponents from -6 to 12 and in exponent form
// otherwise.
#include <string>
#include <string_view>

namespace beltra {

// Appends the text of a finite value (e.g. 90.0, 0.1, -0.0, 1e-7, 3.4028235e+38), or null for
// NaN and the infinities.
void append_json_float(std::string& out, float value);
void append_json_float(std::string& out, double value);

std::string json_float_text(float value);
std::string json_float_text(double value);

// Appends the bytes of a string between double quotes: \" and \\, the short escapes \b \t \n
// \f \r, \u00xx (lower-case hex) for the other bytes below 0x20; every other byte unchanged.
void append_json_string(std::string& out, std::string_view text);

}  // namespace beltra
