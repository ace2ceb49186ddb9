#pragma once
// Greedy vertex reduction of a simple polygon with a bounded area change in one direction.
#include <cstddef>
#include <span>
#include <string>
#include <variant>

#include "beltra/geometry/primitives/point.hpp"
#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/geometry/shape_modification/shape_modify_config.hpp"

namespace beltra {

// Three vertex indices (previous, current, next) into the current vertex list.
struct Corner {
  std::size_t previous;
  std::size_t current;
  std::size_t next;

  friend bool operator==(const Corner&, const Corner&) = default;
  // "Corner(4, 5, 6)".
  std::string debug() const;
};

// A local change that removes one vertex. Concave: removes corner.current, the new edge runs
// from corner.previous to corner.next. ConvexConvex: removes the currents of two consecutive
// convex corners (second.previous == first.current, second.current == first.next) and puts one
// new vertex where the extensions of their outer edges meet. Collinear: removes corner.current,
// which lies on the line through its neighbours.
struct Candidate {
  enum class Kind : int { Concave = 0, ConvexConvex = 1, Collinear = 2 };
  Kind kind;
  Corner corner;    // the first corner for ConvexConvex
  Corner second{};  // ConvexConvex only

  friend bool operator==(const Candidate&, const Candidate&) = default;
  // "Concave(Corner(4, 5, 6))", "ConvexConvex(Corner(1, 2, 3), Corner(2, 3, 4))".
  std::string debug() const;
};

// A ConvexConvex candidate whose new vertex does not exist.
struct InvalidCandidate {
  friend bool operator==(InvalidCandidate, InvalidCandidate) = default;
  std::string debug() const { return "InvalidCandidate"; }
};

// The area a candidate changes: the triangle it cuts off or adds; 0 for Collinear; +infinity for
// a ConvexConvex candidate without a new vertex.
float candidate_score(std::span<const Point> vertices, const Candidate& candidate);

// Where the extensions of the edges first.previous -> first.current and second.next ->
// second.current meet beyond both corners; InvalidCandidate when they are parallel or meet
// elsewhere. Non-consecutive corners stop the program.
std::variant<Point, InvalidCandidate> convex_convex_vertex(std::span<const Point> vertices,
                                                           const Corner& first,
                                                           const Corner& second);

// Removes vertices one at a time, cheapest valid change first, while the accumulated area change
// stays within max_area_change (a fraction of the input's area). Inflate only adds area, Deflate
// only removes it. Never fails: without a possible change the polygon comes back rebuilt from
// its own vertices.
SPolygon simplify_shape(const SPolygon& polygon, ShapeModifyMode mode, float max_area_change);

}  // namespace beltra
