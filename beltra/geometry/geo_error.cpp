/*
 * Renders a geometry error as a sentence for people or as a compact form that names the error
 * kind. Both methods visit the variant held in kind and pick the lambda whose parameter matches
 * the stored alternative. They share no text, so a change to an error's fields has to be carried
 * into both.
 */
#include "beltra/geometry/geo_error.hpp"

#include <fmt/format.h>

#include "beltra/geometry/float_form.hpp"

namespace beltra {
namespace {

// Inherits the call operators of all given lambdas, so one object can serve std::visit for every
// alternative. There is no catch-all lambda, so an alternative that no lambda accepts fails to
// compile instead of printing something vague.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Deduces the base classes from the lambdas in the braces, whose types cannot be written out.
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string GeometryError::display() const {
  return std::visit(
      Overload{
          [](const TooFewPoints& e) {
            return fmt::format("simple polygon must have at least 3 points, it has {}", e.n);
          },
          [](const DuplicatePoints& e) {
            return fmt::format("simple polygon contains duplicate points {} and {}", e.i, e.j);
          },
          [](const IntersectingEdges& e) {
            return fmt::format("simple polygon contains intersecting edges {} and {}", e.i, e.j);
          },
          [](const NoArea&) { return std::string("simple polygon has no area"); },
          [](const InvalidRect& e) {
            return fmt::format("invalid rectangle, x_min: {}, x_max: {}, y_min: {}, y_max: {}",
                               display_float(e.x_min), display_float(e.x_max),
                               display_float(e.y_min), display_float(e.y_max));
          },
          [](const InvalidCircle& e) {
            return fmt::format("invalid circle, center: {}, radius: {}", e.center.debug(),
                               display_float(e.radius));
          },
          [](const DegenerateEdge& e) {
            // The error stores one point, as both ends of the edge coincide, so it is printed on
            // both sides.
            return fmt::format("degenerate edge, {} == {}", e.point.debug(), e.point.debug());
          },
          [](const NonFinitePoint& e) {
            return fmt::format("simple polygon has a non-finite point {}: {}", e.i, e.point.debug());
          },
          [](const NonFiniteArea&) { return std::string("simple polygon has a non-finite area"); },
      },
      kind);
}

// Numbers use the debug form here, so a radius of 1 reads 1.0 rather than 1.
std::string GeometryError::debug() const {
  return std::visit(
      Overload{
          [](const TooFewPoints& e) { return fmt::format("TooFewPoints({})", e.n); },
          [](const DuplicatePoints& e) { return fmt::format("DuplicatePoints({}, {})", e.i, e.j); },
          [](const IntersectingEdges& e) {
            return fmt::format("IntersectingEdges({}, {})", e.i, e.j);
          },
          [](const NoArea&) { return std::string("NoArea"); },
          [](const InvalidRect& e) {
            // Doubled braces print as single ones. The fields go corner by corner, unlike the
            // display text, which pairs them by axis.
            return fmt::format("InvalidRect {{ x_min: {}, y_min: {}, x_max: {}, y_max: {} }}",
                               debug_float(e.x_min), debug_float(e.y_min), debug_float(e.x_max),
                               debug_float(e.y_max));
          },
          [](const InvalidCircle& e) {
            return fmt::format("InvalidCircle {{ center: {}, radius: {} }}", e.center.debug(),
                               debug_float(e.radius));
          },
          [](const DegenerateEdge& e) { return fmt::format("DegenerateEdge({})", e.point.debug()); },
          [](const NonFinitePoint& e) {
            return fmt::format("NonFinitePoint({}, {})", e.i, e.point.debug());
          },
          [](const NonFiniteArea&) { return std::string("NonFiniteArea"); },
      },
      kind);
}

}  // namespace beltra
