/*
 * Formats a point as text, with both coordinates going through debug_float.
 */
#include "beltra/geometry/primitives/point.hpp"

#include "beltra/geometry/float_form.hpp"

namespace beltra {

std::string Point::debug() const { return "Point(" + debug_float(x) + ", " + debug_float(y) + ")"; }

}  // namespace beltra
