#pragma once
// Failures of geometric construction, and the result type of the checked constructors.
#include <cassert>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "beltra/geometry/primitives/point.hpp"
#include "beltra/util/error.hpp"

namespace beltra {

struct GeometryError {
  struct TooFewPoints {
    std::size_t n;
    friend bool operator==(const TooFewPoints&, const TooFewPoints&) = default;
  };
  struct DuplicatePoints {
    std::size_t i, j;  // vertex indices
    friend bool operator==(const DuplicatePoints&, const DuplicatePoints&) = default;
  };
  struct IntersectingEdges {
    std::size_t i, j;  // edge indices
    friend bool operator==(const IntersectingEdges&, const IntersectingEdges&) = default;
  };
  struct NoArea {
    friend bool operator==(const NoArea&, const NoArea&) = default;
  };
  struct InvalidRect {
    float x_min, y_min, x_max, y_max;
    friend bool operator==(const InvalidRect&, const InvalidRect&) = default;
  };
  struct InvalidCircle {
    Point center;
    float radius;
    friend bool operator==(const InvalidCircle&, const InvalidCircle&) = default;
  };
  struct DegenerateEdge {
    Point point;
    friend bool operator==(const DegenerateEdge&, const DegenerateEdge&) = default;
  };
  // A NaN or infinite input coordinate; such outlines would break the derived measures.
  struct NonFinitePoint {
    std::size_t i;  // vertex index
    Point point;
    friend bool operator==(const NonFinitePoint&, const NonFinitePoint&) = default;
  };
  // The outline is too far out for its area to be representable.
  struct NonFiniteArea {
    friend bool operator==(const NonFiniteArea&, const NonFiniteArea&) = default;
  };

  using Kind = std::variant<TooFewPoints, DuplicatePoints, IntersectingEdges, NoArea, InvalidRect,
                            InvalidCircle, DegenerateEdge, NonFinitePoint, NonFiniteArea>;
  Kind kind;

  template <class V>
    requires(!std::is_same_v<std::decay_t<V>, GeometryError> && std::is_constructible_v<Kind, V>)
  GeometryError(V v) : kind(std::move(v)) {}

  template <class V>
  const V* get() const { return std::get_if<V>(&kind); }

  // What users see in error reports.
  std::string display() const;
  // E.g. "DuplicatePoints(0, 2)".
  std::string debug() const;
  // The general error value whose message is the display text.
  Error to_error() const { return Error(display()); }
  operator Error() const { return to_error(); }

  friend bool operator==(const GeometryError&, const GeometryError&) = default;
};

// A value or a GeometryError; converts into the general Result.
template <class T>
class [[nodiscard]] GeoResult {
 public:
  GeoResult(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  GeoResult(GeometryError error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  const T* operator->() const { return &value(); }
  const T& operator*() const& { return value(); }
  const GeometryError& error() const { assert(!ok()); return std::get<1>(v_); }

  operator Result<T>() const& {
    if (ok()) return value();
    return error().to_error();
  }
  operator Result<T>() && {
    if (ok()) return std::get<0>(std::move(v_));
    return error().to_error();
  }

 private:
  std::variant<T, GeometryError> v_;
};

}  // namespace beltra
