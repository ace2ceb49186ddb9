#pragma once
// The external records of the JSON documents: an instance, and a solution document that
// carries the instance beside a solution. Plain values; angles are in degrees, lengths in the
// instance's own unit. Reading checks form and type only; value checks belong to the import.
// Field order is the order of the array forms and of the written keys.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace beltra {

// A point (x, y); in JSON an array of exactly two numbers. Outline coordinates keep the
// document's 64-bit values: an outline far from the origin is centred before it is narrowed to
// 32 bits, so that its shape keeps the precision of its size rather than of its position.
struct ExtPoint {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const ExtPoint&, const ExtPoint&) = default;
};

// The allowed rotation angles; tagged by `mode` ("discrete" 0, "stepped" 1, "continuous" 2).
struct ExtDiscreteRotation {
  std::vector<float> angles;  // exactly these angles
  friend bool operator==(const ExtDiscreteRotation&, const ExtDiscreteRotation&) = default;
};
struct ExtSteppedRotation {
  float step = 0.0f;  // every whole multiple of step
  friend bool operator==(const ExtSteppedRotation&, const ExtSteppedRotation&) = default;
};
struct ExtContinuousRotation {
  friend bool operator==(const ExtContinuousRotation&, const ExtContinuousRotation&) = default;
};

struct ExtRotation {
  using Discrete = ExtDiscreteRotation;
  using Stepped = ExtSteppedRotation;
  using Continuous = ExtContinuousRotation;
  using Variant = std::variant<Discrete, Stepped, Continuous>;

  Variant value;

  friend bool operator==(const ExtRotation&, const ExtRotation&) = default;
};

struct ExtOrientation {
  ExtRotation rotation;
  std::vector<float> reflection_axes;  // empty: never mirrored
  friend bool operator==(const ExtOrientation&, const ExtOrientation&) = default;
};

// One outline with holes.
struct ExtPolygon {
  std::vector<ExtPoint> outer;
  std::vector<std::vector<ExtPoint>> inner;
  friend bool operator==(const ExtPolygon&, const ExtPolygon&) = default;
};

// The item outline; tagged by `type` ("rectangle" 0, "simple_polygon" 1, "polygon" 2,
// "multi_polygon" 3) with the variant's value under `data`.
struct ExtRectangle {  // 64-bit for the same reason as ExtPoint
  double x_min = 0.0;
  double y_min = 0.0;
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const ExtRectangle&, const ExtRectangle&) = default;
};
struct ExtSimplePolygon {
  std::vector<ExtPoint> points;
  friend bool operator==(const ExtSimplePolygon&, const ExtSimplePolygon&) = default;
};
struct ExtMultiPolygon {
  std::vector<ExtPolygon> polygons;
  friend bool operator==(const ExtMultiPolygon&, const ExtMultiPolygon&) = default;
};

struct ExtShape {
  using Rectangle = ExtRectangle;
  using SimplePolygon = ExtSimplePolygon;
  using Polygon = ExtPolygon;
  using MultiPolygon = ExtMultiPolygon;
  using Variant = std::variant<Rectangle, SimplePolygon, Polygon, MultiPolygon>;

  Variant value;

  friend bool operator==(const ExtShape&, const ExtShape&) = default;
};

// The general description of an item; its keys live in the item object.
struct ExtItemBase {
  std::uint64_t id = 0;
  ExtOrientation orientation;
  ExtShape shape;
  std::optional<std::size_t> min_quality;
  friend bool operator==(const ExtItemBase&, const ExtItemBase&) = default;
};

struct ExtItem {
  ExtItemBase base;
  std::uint64_t demand = 0;
  friend bool operator==(const ExtItem&, const ExtItem&) = default;
};

struct ExtSPInstance {
  std::string name;
  float min_item_separation = 0.0f;
  std::vector<ExtItem> items;
  float strip_height = 0.0f;
  friend bool operator==(const ExtSPInstance&, const ExtSPInstance&) = default;
};

// A translation (x, y); in JSON an array of exactly two numbers. Held in 64 bits: an outline
// far from the origin needs more digits than a 32-bit float has to keep its place to within
// the gaps of the layout.
struct ExtTranslation {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const ExtTranslation&, const ExtTranslation&) = default;
};

// Where a copy lies relative to the item's outline as the instance gives it: mirrored about
// the x axis first when reflected, then rotated (degrees), then translated.
struct ExtTransformation {
  bool reflected = false;
  float rotation = 0.0f;
  ExtTranslation translation;
  friend bool operator==(const ExtTransformation&, const ExtTransformation&) = default;
};

struct ExtPlacedItem {
  std::uint64_t item_id = 0;
  ExtTransformation transformation;
  friend bool operator==(const ExtPlacedItem&, const ExtPlacedItem&) = default;
};

struct ExtLayout {
  std::uint64_t container_id = 0;
  std::vector<ExtPlacedItem> placed_items;
  float density = 0.0f;
  friend bool operator==(const ExtLayout&, const ExtLayout&) = default;
};

struct ExtSPSolution {
  float strip_width = 0.0f;
  ExtLayout layout;
  float density = 0.0f;
  std::uint64_t run_time_sec = 0;
  friend bool operator==(const ExtSPSolution&, const ExtSPSolution&) = default;
};

// The solution document: the instance's keys and `solution` in one object.
struct ExtSPOutput {
  ExtSPInstance instance;
  ExtSPSolution solution;
  friend bool operator==(const ExtSPOutput&, const ExtSPOutput&) = default;
};

}  // namespace beltra
