/*
 * Turns an external instance into the internal one, checking values on the way and reporting bad
 * input through Result. Each item with positive demand is read, centred on its centroid, given its
 * allowed rotations in radians and prepared for layout; these items are built in parallel. The
 * outline is read twice: in 32 bits for validation and the centroid, then in 64 bits for a more
 * precise centred shape. The item areas finally give the starting strip width. Item ids are
 * positions in the resulting list, while external ids keep the document's numbers.
 */
#include "beltra/io/import.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <variant>

#include "beltra/geometry/d_transformation.hpp"
#include "beltra/geometry/geo_error.hpp"
#include "beltra/geometry/near_duplicates.hpp"
#include "beltra/geometry/shape_modification/prepare_shape.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {

namespace {

constexpr const char* k_target = "beltra::io::import";
constexpr float k_deg_to_rad = 0.017453292f;
constexpr float k_pi = 3.1415927f;
constexpr float k_two_pi = 6.2831855f;
// Limits each input angle list, and also the product of axes and rotations in reflected_rotations.
constexpr std::size_t k_max_angles = 65536;

using ImportedItem = std::pair<std::shared_ptr<const Item>, std::uint64_t>;

// a mod m brought into [0, m).
float wrap(float a, float m) {
  // fmod keeps the sign of a, so -90 with m = 360 stays -90 and becomes 270 after the addition.
  float r = std::fmod(a, m);
  if (r < 0.0f) r += m;
  // For a tiny negative remainder such as -1e-9, r + 360 rounds to exactly 360; the second fmod
  // turns that into 0 and keeps the upper bound exclusive.
  return std::fmod(r, m);
}

// unique drops equal neighbours, hence the sort first. Equality is exact, so angles that differ by
// a rounding step both stay. The values must not be NaN, which has no place in the sort order.
void sort_dedup(std::vector<float>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

Result<SPolygon> import_shape(const ExtShape& shape, std::uint64_t external_id) {
  const std::string context = fmt::format("item {}", external_id);
  if (const auto* r = std::get_if<ExtShape::Rectangle>(&shape.value)) {
    const float x_min = static_cast<float>(r->x_min);
    const float y_min = static_cast<float>(r->y_min);
    const float x_max = x_min + static_cast<float>(r->width);
    const float y_max = y_min + static_cast<float>(r->height);
    // The negated test also refuses NaN. A positive width can still fail here: at x_min = 1e9
    // floats are 64 apart, so a width of 1 leaves x_max equal to x_min.
    if (!(x_min < x_max && y_min < y_max))
      return GeometryError(GeometryError::InvalidRect{x_min, y_min, x_max, y_max}).to_error();
    return SPolygon::try_new({{x_min, y_min}, {x_max, y_min}, {x_max, y_max}, {x_min, y_max}});
  }
  if (const auto* p = std::get_if<ExtShape::SimplePolygon>(&shape.value)) return import_simple_polygon(p->points, context);
  if (const auto* p = std::get_if<ExtShape::Polygon>(&shape.value)) {
    if (!p->inner.empty()) return Error(fmt::format("item {} has unsupported holes", external_id));
    return import_simple_polygon(p->outer, context);
  }
  return Error("No support for multipolygons yet");
}

// The outline as the document gives it, moved by -c in 64 bits and only then narrowed to 32:
// far from the origin, narrowing first would move each vertex by up to half the float spacing
// at that distance, while the layout is written for the document's own coordinates. Empty when
// the moved outline is not a valid polygon.
std::optional<SPolygon> centred_outline(const ExtShape& shape, Point c) {
  std::vector<ExtPoint> outline;
  if (const auto* r = std::get_if<ExtShape::Rectangle>(&shape.value)) {
    // The far sides are added in 64 bits, so a small width survives beside a large x_min.
    const double x_max = r->x_min + r->width;
    const double y_max = r->y_min + r->height;
    outline = {{r->x_min, r->y_min}, {x_max, r->y_min}, {x_max, y_max}, {r->x_min, y_max}};
  } else if (const auto* p = std::get_if<ExtShape::SimplePolygon>(&shape.value)) {
    outline = p->points;
  } else if (const auto* q = std::get_if<ExtShape::Polygon>(&shape.value)) {
    outline = q->outer;
  }
  // The closing point is recognised by the 64-bit values here, whereas import_simple_polygon
  // compares after narrowing.
  if (outline.size() >= 2 && outline.front() == outline.back()) outline.pop_back();
  std::vector<Point> pts;
  pts.reserve(outline.size());
  // With c.x = 1e8, a vertex at 100000003 becomes exactly 3; narrowed first, it would round to 1e8
  // and become 0.
  for (const ExtPoint& p : outline)
    pts.push_back({static_cast<float>(p.x - double{c.x}), static_cast<float>(p.y - double{c.y})});
  Result<SPolygon> centred = SPolygon::try_new(std::move(pts));
  if (!centred) return std::nullopt;
  return std::move(centred).value();
}

// The centroid of the polygon, accumulated relative to its first vertex.
Point centroid(const SPolygon& polygon) {
  const std::vector<Point>& p = polygon.vertices;
  const std::size_t n = p.size();
  // Differences to a vertex stay as small as the polygon itself, so the products lose less to
  // rounding than with absolute coordinates.
  const Point f = p[0];
  Point s{0.0f, 0.0f};
  // k % n closes the ring. The first and last terms are zero because one of their ends is p[0]
  // itself.
  for (std::size_t k = 1; k <= n; ++k) {
    const Point a = p[k - 1] - f;
    const Point b = p[k % n] - f;
    s = s + (a + b) * cross(a, b);
  }
  // The offset from f is the sum over six times the area, so the area must carry the sign that the
  // vertex order gives the cross products. For the square (0,0), (2,0), (2,2), (0,2) the sum is
  // (24, 24) and d is 24, giving (1, 1).
  const float d = 6.0f * polygon.area;
  const Point c{f.x + s.x / d, f.y + s.y / d};
  if (std::isfinite(c.x) && std::isfinite(c.y)) return c;
  // The cubic terms overflow the float range for coordinates beyond about 7e12 although the
  // centroid itself, inside the polygon, is representable: the same sum in double.
  double sx = 0.0, sy = 0.0, area2 = 0.0;
  for (std::size_t k = 1; k <= n; ++k) {
    const double ax = static_cast<double>(p[k - 1].x) - f.x, ay = static_cast<double>(p[k - 1].y) - f.y;
    const double bx = static_cast<double>(p[k % n].x) - f.x, by = static_cast<double>(p[k % n].y) - f.y;
    const double cr = ax * by - ay * bx;
    sx += (ax + bx) * cr;
    sy += (ay + by) * cr;
    area2 += cr;
  }
  // area2 is twice the signed area, so 3 * area2 matches the 6 * area used above, without reading
  // polygon.area.
  return {static_cast<float>(f.x + sx / (3.0 * area2)), static_cast<float>(f.y + sy / (3.0 * area2))};
}

// Degrees of a stepped rotation: every whole multiple of step below 360.
Result<std::vector<float>> stepped_angles(float step) {
  if (!(std::isfinite(step) && step > 0.0f && step <= 360.0f))
    return Error("rotation step must be finite and in (0, 360]");
  const double step64 = step;
  // step is at most 360, so n is at least 1 and can be divided by below.
  const double n = std::round(360.0 / step64);
  // Rounding n lets a step that a float can't hold exactly pass: 0.1 gives n = 3600 and misses 360
  // by about 5e-6. A step of 7 gives n = 51 and 357 degrees, so it is refused.
  if (n > static_cast<double>(k_max_angles) || std::abs(step64 * n - 360.0) > 4.291534423828125e-05)
    return Error("rotation step must divide 360 into at most 65536 angles");
  const auto count = static_cast<std::size_t>(n);
  std::vector<float> degrees;
  degrees.reserve(count);
  // Each angle is computed from k rather than by adding up step, so the error of the float step
  // does not accumulate over the turn.
  for (std::size_t k = 0; k < count; ++k) degrees.push_back(static_cast<float>(static_cast<double>(k) * 360.0 / n));
  return degrees;
}

Result<std::vector<float>> discrete_angles(const std::vector<float>& angles) {
  if (angles.empty() || angles.size() > k_max_angles) return Error("discrete rotation requires 1..=65536 angles");
  std::vector<float> degrees;
  degrees.reserve(angles.size());
  for (float a : angles) {
    if (!std::isfinite(a)) return Error("rotation angles must be finite");
    degrees.push_back(wrap(a, 360.0f));
  }
  return degrees;
}

RotationSet rotations_from_degrees(std::vector<float> degrees) {
  // Duplicates go while the values are still degrees, where wrapped input compares exactly: 0, 360
  // and 90 arrive as 0, 0, 90 and leave as 0, 90. The list is normalized again after the
  // conversion, since the multiplication rounds.
  if (degrees.size() >= 2) sort_dedup(degrees);
  if (degrees.size() == 1 && degrees[0] == 0.0f) return RotationSet::none();
  for (float& a : degrees) a *= k_deg_to_rad;
  return normalize_rotation_list(std::move(degrees));
}

Result<RotationSet> import_rotations(const ExtRotation& rotation) {
  Result<std::vector<float>> degrees = std::vector<float>{};
  if (const auto* s = std::get_if<ExtRotation::Stepped>(&rotation.value)) {
    degrees = stepped_angles(s->step);
  } else if (const auto* d = std::get_if<ExtRotation::Discrete>(&rotation.value)) {
    degrees = discrete_angles(d->angles);
  } else {
    // Continuous rotation has no angle list, so it skips the conversion shared by the other two
    // modes.
    return RotationSet::continuous();
  }
  if (!degrees) return std::move(degrees).error();
  return rotations_from_degrees(std::move(degrees).value());
}

// Reflection axes in radians, in [0, pi), ascending and distinct.
Result<std::vector<float>> import_axes(const std::vector<float>& axes) {
  if (axes.size() > k_max_angles) return Error("orientation angle list exceeds the count limit");
  std::vector<float> radians;
  radians.reserve(axes.size());
  for (float a : axes) {
    if (!std::isfinite(a)) return Error("orientation angles must be finite");
    // An axis is a line, so t and t + 180 mean the same one: 190 becomes 10 and -10 becomes 170.
    // The outer wrap keeps the result below k_pi should the multiplication round up to it.
    radians.push_back(wrap(wrap(a, 180.0f) * k_deg_to_rad, k_pi));
  }
  sort_dedup(radians);
  return radians;
}

// A mirror about the axis at angle t is the mirror about the x axis followed by a rotation by 2t.
Result<std::optional<RotationSet>> reflected_rotations(const RotationSet& rotations, const std::vector<float>& axes) {
  // An empty optional means that no mirrored placement is allowed. It differs from
  // RotationSet::none(), which allows the mirrored item at angle 0.
  if (axes.empty()) return std::optional<RotationSet>{};
  // Shifting the full circle by 2t gives the full circle again, so the axes make no difference.
  if (rotations.is_continuous()) return std::optional<RotationSet>{RotationSet::continuous()};
  std::vector<float> angles;
  // A set without rotation holds the single angle 0, so each axis contributes just 2t.
  if (rotations.is_none()) {
    for (float t : axes) angles.push_back(2.0f * t);
  } else {
    // Dividing instead of multiplying the sizes avoids overflow, and axes is not empty here. Three
    // axes allow up to 21845 rotations.
    if (rotations.angles.size() > k_max_angles / axes.size())
      return Error("reflected orientation expansion exceeds the count limit");
    angles.reserve(axes.size() * rotations.angles.size());
    for (float t : axes)
      for (float r : rotations.angles) angles.push_back(2.0f * t + r);
  }
  // The sums can pass a full turn, and different pairs can give the same angle; normalization
  // wraps and merges them.
  return std::optional<RotationSet>{normalize_rotation_list(std::move(angles))};
}

}  // namespace

ImportConfig ImportConfig::for_separation(float min_item_separation) {
  ImportConfig config;
  config.surrogate_config.pole_limits = {{{64, 0.0f}, {16, 0.8f}, {8, 0.9f}}};
  config.surrogate_config.fail_fast_pole_area_ratio = 0.5f;
  config.item_modify_config.simplify_tolerance = 0.001f;
  // Each item takes half the gap, so two neighbours together keep the whole of it: a separation of
  // 2 gives an offset of 1. With zero separation the offset keeps its default.
  if (min_item_separation > 0.0f) config.item_modify_config.offset = 0.5f * min_item_separation;
  config.item_modify_config.concavity_closing = std::pair<float, float>{0.01f, 0.01f};
  return config;
}

RotationSet normalize_rotation_list(std::vector<float> angles) {
  for (float& a : angles) a = wrap(a, k_two_pi);
  if (angles.size() >= 2) sort_dedup(angles);
  // An empty list and a lone 0 both mean no rotation, so callers can test is_none() instead of
  // looking for those cases.
  if (angles.empty() || (angles.size() == 1 && angles[0] == 0.0f)) return RotationSet::none();
  return RotationSet::discrete(std::move(angles));
}

Result<SPolygon> import_simple_polygon(std::span<const ExtPoint> points, std::string_view context) {
  std::vector<Point> pts;
  pts.reserve(points.size());
  for (const ExtPoint& p : points) pts.push_back({static_cast<float>(p.x), static_cast<float>(p.y)});
  // Compared after narrowing, so a ring whose ends differ only beyond float precision also counts
  // as closed.
  if (pts.size() >= 2 && pts.front() == pts.back()) pts.pop_back();
  // A coordinate beyond the float range has no diameter to measure closeness by; the polygon
  // constructor refuses it.
  const bool finite = std::all_of(pts.begin(), pts.end(), [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  if (finite) {
    const DuplicateRemovalReport report = eliminate_near_duplicates(pts);
    if (!report.removed.empty()) LOG_WARN(k_target, "[IMPORT] {}: {}", context, report.display());
  }
  return SPolygon::try_new(std::move(pts));
}

Result<ImportedItem> import_item(const ExtItem& ext, std::size_t item_id, const ImportConfig& config) {
  const ExtItemBase& base = ext.base;
  LOG_DEBUG(k_target, "[IMPORT] starting item {}", base.id);

  Result<SPolygon> polygon = import_shape(base.shape, base.id);
  if (!polygon) return std::move(polygon).error();

  const Point c = centroid(*polygon);
  BELTRA_INVARIANT(!std::isnan(c.x), "translation.0 is NaN");
  BELTRA_INVARIANT(!std::isnan(c.y), "translation.1 is NaN");
  // Moves the centroid to the origin, so that later rotations turn the item about its centroid.
  const DTransformation pre_transform{0.0f, {-c.x, -c.y}, false};

  Result<RotationSet> rotations = import_rotations(base.orientation.rotation);
  if (!rotations) return std::move(rotations).error();
  Result<std::vector<float>> axes = import_axes(base.orientation.reflection_axes);
  if (!axes) return std::move(axes).error();
  // Needs both lists finished and in radians, and must run before rotations is moved into the
  // item.
  Result<std::optional<RotationSet>> reflected = reflected_rotations(*rotations, *axes);
  if (!reflected) return std::move(reflected).error();

  if (base.min_quality && *base.min_quality >= N_QUALITIES)
    return Error(fmt::format("Item minimum quality must be below {}", N_QUALITIES));

  // The centred outline, from the document's 64-bit coordinates where it is valid; otherwise
  // the 32-bit outline moved by the centring. Its area is the more precise one, as the input
  // coordinates' floats are spaced by the outline's distance from the origin.
  std::optional<SPolygon> centred = centred_outline(base.shape, c);
  SPolygon input = std::move(polygon).value();
  // The source keeps its 32-bit vertices in document coordinates and takes over the area alone,
  // which import_instance later uses to size the strip.
  if (centred) input.area = centred->area;
  auto source = std::make_shared<const SourceShape>(
      SourceShape{std::move(input), pre_transform, config.item_modify_config, ShapeModifyMode::Inflate});
  // centred has already been moved, so it gets the identity; moving it by pre_transform as well
  // would shift it twice. The fallback reads from source because input has been moved into it.
  Result<SPolygon> shape = centred ? prepare_shape(*centred, DTransformation{}, source->modify_config, source->mode)
                                   : prepare_shape(source->shape, source->pre_transform, source->modify_config, source->mode);
  if (!shape) return std::move(shape).error();

  const float ratio = config.surrogate_config.fail_fast_pole_area_ratio;
  // Checked before the surrogate is generated from this configuration; the negated form also
  // refuses NaN.
  if (!(ratio >= 0.0f && ratio <= 1.0f)) return Error("fail-fast pole area ratio must be between 0.0 and 1.0");
  SPolygon prepared = std::move(shape).value();
  prepared.surrogate = generate_surrogate(prepared, config.surrogate_config);

  auto item = std::make_shared<const Item>(Item{
      base.min_quality,
      std::move(rotations).value(),
      std::move(reflected).value(),
      std::move(source),
      std::make_shared<const SPolygon>(std::move(prepared)),
      item_id,
      base.id,
      config.surrogate_config,
  });
  return ImportedItem{std::move(item), ext.demand};
}

Result<Instance> import_instance(const ExtSPInstance& ext) {
  const float separation = ext.min_item_separation;
  if (!(std::isfinite(separation) && separation >= 0.0f))
    return Error("min_item_separation must be finite and nonnegative");
  const ImportConfig config = ImportConfig::for_separation(separation);

  std::unordered_set<std::uint64_t> ids;
  // Uniqueness covers items with zero demand too, as the check runs before they are filtered out.
  ids.reserve(ext.items.size());
  for (const ExtItem& item : ext.items)
    if (!ids.insert(item.base.id).second) return Error("item IDs must be unique");

  // The pointers refer into ext.items, which stays unchanged for the whole call.
  std::vector<const ExtItem*> selected;
  for (const ExtItem& item : ext.items)
    if (item.demand > 0) selected.push_back(&item);

  // Items are independent; results land in their selection slot so file order is kept. The
  // first error stored wins and makes the remaining items skip their work.
  std::vector<std::optional<ImportedItem>> results(selected.size());
  std::mutex error_mutex;
  std::optional<Error> first_error;
  std::atomic<bool> failed{false};
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, selected.size()), [&](const tbb::blocked_range<std::size_t>& r) {
    for (std::size_t i = r.begin(); i != r.end(); ++i) {
      // Relaxed order is enough: the flag merely saves work, and first_error is read after
      // parallel_for has finished. With several bad items, which error is reported depends on
      // scheduling.
      if (failed.load(std::memory_order_relaxed)) return;
      Result<ImportedItem> item = import_item(*selected[i], i, config);
      if (item) {
        // Each index belongs to one task, so the slots need no lock.
        results[i] = std::move(item).value();
      } else {
        std::lock_guard lock(error_mutex);
        if (!first_error) first_error = std::move(item).error();
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  // Past this point each slot holds an item, which the dereferences in the area loop rely on.
  if (first_error) return std::move(*first_error);

  if (selected.empty()) return Error("instance must have positive item demand");

  // Half the separation is kept free at both the bottom and the top, which adds up to one full
  // separation.
  const float usable_height = ext.strip_height - separation;
  if (!(usable_height > 0.0f)) return Error("separation leaves no usable strip height");

  Instance instance;
  instance.items.reserve(results.size());
  float total_area = 0.0f;
  for (std::optional<ImportedItem>& result : results) {
    // Uses the outline's area before offset and simplification, counted once per demanded copy.
    total_area += static_cast<float>(result->second) * result->first->source_shape->shape.area;
    instance.items.push_back(std::move(*result));
  }
  // The width at which the items would fill the usable height without waste. For height 10,
  // separation 1 and total area 90 it is 1 + 90 / 9 = 11.
  const float width = separation + total_area / usable_height;
  if (!(width > 0.0f)) return Error("strip width must be positive");

  std::unordered_set<std::uint64_t> external_ids;
  for (std::size_t k = 0; k < instance.items.size(); ++k) {
    // Holds because i was passed as the item id and the results were moved over in slot order;
    // code that uses an id as an index into items depends on it.
    BELTRA_INVARIANT(instance.items[k].first->id == k, "Item indices should match their positions");
    BELTRA_INVARIANT(external_ids.insert(instance.items[k].first->external_id).second,
                     "external item ids must be unique");
  }

  instance.strip.surrogate_config = config.surrogate_config;
  instance.strip.height = ext.strip_height;
  instance.strip.width = width;
  // The container gets the same half separation as the items, so an item keeps the full distance
  // from the strip's edge.
  instance.strip.container_modify_config.offset = config.item_modify_config.offset;
  return instance;
}

}  // namespace beltra
