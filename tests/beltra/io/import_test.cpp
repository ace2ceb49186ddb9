/*
 * Checks how an instance as read from a document becomes the model used for packing. The import
 * validates the numbers, skips items without demand, numbers the others in file order, centres and
 * possibly inflates their outlines, turns degrees into sorted sets of radians, and derives a first
 * strip width from the areas. Small helpers build an instance around one item, import it and hand
 * back either the model or the error text, so most tests are a list of inputs with expected
 * results. Log output is checked through a temporary sink.
 */
#include "beltra/io/import.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "beltra/log/log.hpp"
#include "tests/beltra/entities/model_fixtures.hpp"

using namespace beltra;
using namespace modeltest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

Instance import_ok(const ExtSPInstance& ext) {
  Result<Instance> r = import_instance(ext);
  EXPECT_TRUE(r.ok()) << r.error().report();
  return std::move(r).value();
}

std::string import_error(const ExtSPInstance& ext) {
  Result<Instance> r = import_instance(ext);
  if (r.ok()) return "(no error)";
  return r.error().report();
}

// The rotation set of a single item with the given orientation.
std::pair<RotationSet, std::optional<RotationSet>> orientation_of(ExtRotation rotation, std::vector<float> axes = {}) {
  // The returned pair holds copies, because inst ends with this function.
  Instance inst = import_ok(ext_instance({ext_item(0, 1, ext_rect(0, 0, 2, 1), std::move(rotation), std::move(axes))}, 10));
  return {inst.item(0).allowed_rotations, inst.item(0).allowed_reflected_rotations};
}

void expect_angles(const RotationSet& set, std::vector<float> expected) {
  // A failed ASSERT leaves only this helper, not the calling test. The size check keeps the loop
  // from indexing past the end, and the comparison by index also fixes the ascending order.
  ASSERT_TRUE(set.is_discrete());
  ASSERT_EQ(set.angles.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(set.angles[i], expected[i], 1e-6f) << "angle " << i;
}

// Captures the WARN lines of the import's target.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    // The sink keeps a pointer to this object, so a capture must stay where it was built.
    log::set_sink([this](log::Level level, std::string_view target, std::string_view msg) {
      if (level == log::Level::Warn && target == "beltra::io::import") lines.emplace_back(msg);
    });
  }
  // Runs before lines is destroyed, so later log calls cannot write into a dead vector. Captures
  // should not overlap, since this clears whatever sink is set.
  ~LogCapture() { log::set_sink({}); }
};

}  // namespace

TEST(Import, SmallInstanceKeepsFileOrderCentresItemsAndSizesTheStrip) {
  // ID 3 has no demand and gets no place in the result, so IDs 7 and 5 take the consecutive
  // internal numbers 0 and 1.
  ExtSPInstance ext = ext_instance(
      {
          ext_item(7, 2, ext_rect(0, 0, 4, 2)),
          ext_item(3, 0, ext_rect(0, 0, 1, 1)),  // demand 0: skipped
          ext_item(5, 1, ext_poly({{0, 0}, {6, 0}, {0, 3}}), continuous()),
      },
      10);
  ext.items[0].base.min_quality = 9;
  const Instance inst = import_ok(ext);

  ASSERT_EQ(inst.n_items(), 2u);
  EXPECT_EQ(inst.item(0).id, 0u);
  EXPECT_EQ(inst.item(0).external_id, 7u);
  EXPECT_EQ(inst.demand(0), 2u);
  EXPECT_EQ(inst.item(0).min_quality, std::optional<std::size_t>(9));
  EXPECT_EQ(inst.item(1).id, 1u);
  EXPECT_EQ(inst.item(1).external_id, 5u);
  EXPECT_TRUE(inst.item(1).allowed_rotations.is_continuous());
  EXPECT_FALSE(inst.item(1).allowed_reflected_rotations.has_value());

  // Centring: the pre-transformation moves the input centroid to the origin.
  const Item& rect = inst.item(0);
  // The rectangle has its centroid at (2, 1), so it moves by (-2, -1). The triangle's is the mean
  // of its corners, ((0 + 6 + 0) / 3, (0 + 0 + 3) / 3), also (2, 1).
  EXPECT_EQ(rect.source_shape->pre_transform, (DTransformation{0.0f, {-2.0f, -1.0f}, false}));
  EXPECT_EQ(rect.source_shape->shape.bbox, (Rect{0, 0, 4, 2}));
  EXPECT_EQ(rect.shape->bbox, (Rect{-2, -1, 2, 1}));
  EXPECT_TRUE(rect.shape->surrogate.has_value());
  const Item& tri = inst.item(1);
  EXPECT_NEAR(tri.source_shape->pre_transform.translation.first, -2.0f, 1e-6f);
  EXPECT_NEAR(tri.source_shape->pre_transform.translation.second, -1.0f, 1e-6f);

  // First width: total input area over the usable height.
  EXPECT_EQ(inst.strip.height, 10.0f);
  // Two rectangles of area 8 and one triangle of area 9 make 25, and over height 10 that is 2.5.
  // The skipped item adds nothing.
  EXPECT_FLOAT_EQ(inst.strip.width, (2 * 8.0f + 9.0f) / 10.0f);
  // A separation of zero means no offset at all rather than an offset of 0.
  EXPECT_FALSE(inst.strip.container_modify_config.offset.has_value());
  EXPECT_FALSE(inst.strip.container_modify_config.simplify_tolerance.has_value());
  EXPECT_EQ(inst.strip.surrogate_config, surrogate_config());
}

TEST(Import, SeparationOffsetsItemsByHalfAndNarrowsTheUsableHeight) {
  const Instance inst = import_ok(ext_instance({ext_item(1, 3, ext_rect(10, 10, 4, 2))}, 5, 0.2f));
  const Item& item = inst.item(0);
  // The input area counts, not the inflated one.
  EXPECT_FLOAT_EQ(inst.strip.width, 0.2f + 3 * 8.0f / 4.8f);
  // Items and container each take half of the separation, so two neighbours inflated by 0.1 stay
  // 0.2 apart.
  EXPECT_EQ(inst.strip.container_modify_config.offset, std::optional<float>(0.1f));
  EXPECT_EQ(item.source_shape->modify_config.offset, std::optional<float>(0.1f));
  EXPECT_EQ(item.source_shape->mode, ShapeModifyMode::Inflate);
  // The straight edges lie just beyond 0.1 so that the corner arcs' chords keep 0.1 too.
  const Rect& b = item.shape->bbox;
  // A chord lies nearer to the centre than its arc by the factor cos(pi / 64); dividing by it
  // gives about 0.10012.
  const float r = 0.1f / std::cos(kPi / 64);
  EXPECT_NEAR(b.x_min, -2 - r, 1e-5f);
  EXPECT_NEAR(b.x_max, 2 + r, 1e-5f);
  EXPECT_NEAR(b.y_min, -1 - r, 1e-5f);
  EXPECT_NEAR(b.y_max, 1 + r, 1e-5f);
  EXPECT_GT(item.shape->area, 8.0f);

  // Without separation the items keep their outline.
  const Instance plain = import_ok(ext_instance({ext_item(1, 3, ext_rect(10, 10, 4, 2))}, 5, 0.0f));
  EXPECT_FALSE(plain.item(0).source_shape->modify_config.offset.has_value());
  // The rectangle starts at (10, 10), so its centroid is (12, 11), and centring brings it to the
  // origin without any growth.
  EXPECT_EQ(plain.item(0).shape->bbox, (Rect{-2, -1, 2, 1}));
}

TEST(Import, OutlinesFarFromTheOriginKeepTheirShapeWhenCentred) {
  // At 1e5 floats are 1/128 apart, so the corners' own floats make a 0.703125 x 0.703125
  // square; centred in 64 bits first, the item keeps its 0.7 x 0.7.
  for (const double at : {1e5, 1e6}) {
    SCOPED_TRACE(at);
    const double lo = at + 0.3, hi = at + 1.0;
    const ExtShape rect{ExtShape::Rectangle{lo, lo, hi - lo, hi - lo}};
    const ExtShape poly = ext_poly({{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}});
    // The same square is given once as a rectangle and once as a polygon, so both ways of reading
    // a shape are held to the same precision.
    const Instance inst = import_ok(ext_instance({ext_item(0, 1, rect), ext_item(1, 1, poly)}, 10));
    for (std::size_t k = 0; k < 2; ++k) {
      const Item& item = inst.item(k);
      const auto [tx, ty] = item.source_shape->pre_transform.translation;
      for (const Point& v : item.shape->vertices) {
        // Placed back by the centring, each vertex is a corner of the document's square.
        const double x = double{v.x} - tx, y = double{v.y} - ty;
        // The tolerance is far below the float spacing at these distances, so corners rounded
        // before centring would fail.
        EXPECT_NEAR(std::min(std::fabs(x - lo), std::fabs(x - hi)), 0.0, 1e-6) << k;
        EXPECT_NEAR(std::min(std::fabs(y - lo), std::fabs(y - hi)), 0.0, 1e-6) << k;
      }
      // 0.7 squared is 0.49, while the square made from rounded corners at 1e5 would have about
      // 0.4944.
      EXPECT_NEAR(item.shape->area, 0.49f, 1e-6f) << k;
      EXPECT_NEAR(item.source_shape->shape.area, 0.49f, 1e-6f) << k;
    }
  }
}

TEST(Import, RotationSets) {
  const float h = kPi / 2;
  // A full-turn step yields only angle 0, and a set holding nothing but 0 is stored as none, not
  // as a discrete set of one.
  EXPECT_TRUE(orientation_of(stepped(360)).first.is_none());
  expect_angles(orientation_of(stepped(90)).first, {0, h, kPi, 3 * h});
  expect_angles(orientation_of(stepped(120)).first, {0, 2 * kPi / 3, 4 * kPi / 3});
  EXPECT_TRUE(orientation_of(discrete({0})).first.is_none());
  // Angles are reduced to one turn before duplicates are removed, so 0, 360 and -360 all collapse
  // to 0.
  EXPECT_TRUE(orientation_of(discrete({0, 360, -360})).first.is_none());
  expect_angles(orientation_of(discrete({90, 450})).first, {h});
  // -90 becomes 270 and merges with the one already there; the rest is then sorted.
  expect_angles(orientation_of(discrete({270, -90, 90})).first, {h, 3 * h});
  // A single angle other than 0 stays a discrete set, since the item may not be placed unturned.
  expect_angles(orientation_of(discrete({180})).first, {kPi});
  EXPECT_TRUE(orientation_of(continuous()).first.is_continuous());
  // The finest step allowed: 360/65536 degrees (exact in 32 bits) gives exactly 65536 angles.
  const RotationSet finest = orientation_of(stepped(360.0f / 65536.0f)).first;
  ASSERT_TRUE(finest.is_discrete());
  EXPECT_EQ(finest.angles.size(), 65536u);
}

TEST(Import, ReflectedRotationSets) {
  const float h = kPi / 2;
  // Axis 0 without rotations: mirrored placements with rotation 0 only.
  auto [rot, refl] = orientation_of(discrete({0}), {0});
  EXPECT_TRUE(rot.is_none());
  // An existing set equal to none permits mirroring at rotation 0, whereas an absent set forbids
  // mirroring altogether.
  ASSERT_TRUE(refl.has_value());
  EXPECT_TRUE(refl->is_none());
  // Axes 0 and 180 are one axis.
  EXPECT_EQ(orientation_of(discrete({0}), {0, 180}).second, std::optional<RotationSet>(RotationSet::none()));
  // Axis 90: a mirror about the y axis is the x-axis mirror followed by a half turn.
  expect_angles(*orientation_of(discrete({0}), {90}).second, {kPi});
  // Axis 45 with quarter turns: 2t + r, brought back into [0, 2 pi).
  expect_angles(*orientation_of(stepped(90), {45}).second, {0, h, kPi, 3 * h});
  // Axis 0 gives 0 + 90 = 90 and axis 90 gives 180 + 90 = 270.
  expect_angles(*orientation_of(discrete({90}), {0, 90}).second, {h, 3 * h});
  // With free rotation each mirrored angle can be reached, so the axis value no longer matters.
  EXPECT_TRUE(orientation_of(continuous(), {30}).second->is_continuous());
  EXPECT_FALSE(orientation_of(stepped(90)).second.has_value());
}

TEST(Import, NormalizeRotationList) {
  // This function takes radians, unlike the instance fields, and reads an empty list as no
  // rotation.
  EXPECT_TRUE(normalize_rotation_list({}).is_none());
  EXPECT_TRUE(normalize_rotation_list({0.0f}).is_none());
  // The float nearest to 2 pi has to count as a full turn and reduce to 0, not remain as a second
  // angle.
  EXPECT_TRUE(normalize_rotation_list({6.2831855f, 0.0f}).is_none());
  expect_angles(normalize_rotation_list({-kPi / 2}), {3 * kPi / 2});
  // The last value is 1 plus a turn, so it merges with the 1 already listed, and the result is
  // sorted.
  expect_angles(normalize_rotation_list({3.0f, 1.0f, 3.0f, 1.0f + 6.2831855f}), {1.0f, 3.0f});
}

TEST(Import, ValidationErrors) {
  // Wraps one item into an instance whose height and separation are valid unless a case changes
  // them.
  auto one = [](ExtItem item, float height = 10, float sep = 0) { return ext_instance({std::move(item)}, height, sep); };
  const ExtItem ok = ext_item(0, 1, ext_rect(0, 0, 2, 1));
  ExtItem quality = ok;
  quality.base.min_quality = 10;
  ExtItem holes = ext_item(4, 1, {ExtPolygon{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{{1, 1}, {2, 1}, {2, 2}}}}});
  ExtItem outer_only = ext_item(4, 1, {ExtPolygon{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {}}});
  ExtItem multi = ext_item(4, 1, {ExtShape::MultiPolygon{}});

  // Uniqueness of IDs covers items without demand too. Step 7 does not divide 360; 0.005 does, but
  // into 72000 angles, more than the limit of 65536, and 360/65537 is over by one. In the last
  // case an area of 1e-30 over a height of 3e38 is too small for a float, so the width becomes 0.
  const struct {
    const char* name;
    ExtSPInstance ext;
    std::string message;
  } cases[] = {
      {"negative separation", one(ok, 10, -1), "min_item_separation must be finite and nonnegative"},
      {"NaN separation", one(ok, 10, NAN), "min_item_separation must be finite and nonnegative"},
      {"infinite separation", one(ok, 10, INFINITY), "min_item_separation must be finite and nonnegative"},
      {"duplicate ids, one of demand 0", ext_instance({ok, ext_item(0, 0, ext_rect(0, 0, 1, 1))}, 10),
       "item IDs must be unique"},
      {"no demand", ext_instance({ext_item(0, 0, ext_rect(0, 0, 1, 1))}, 10), "instance must have positive item demand"},
      {"no items", ext_instance({}, 10), "instance must have positive item demand"},
      {"separation equal to height", one(ok, 2, 2), "separation leaves no usable strip height"},
      {"negative height", one(ok, -1), "separation leaves no usable strip height"},
      {"zero-width rectangle", one(ext_item(0, 1, ext_rect(0, 0, 0, 5))),
       "invalid rectangle, x_min: 0, x_max: 0, y_min: 0, y_max: 5"},
      {"two points", one(ext_item(0, 1, ext_poly({{0, 0}, {1, 0}}))), "simple polygon must have at least 3 points, it has 2"},
      {"collinear points", one(ext_item(0, 1, ext_poly({{0, 0}, {1, 0}, {2, 0}}))), "simple polygon has no area"},
      {"holes", one(holes), "item 4 has unsupported holes"},
      {"multipolygon", one(multi), "No support for multipolygons yet"},
      {"step 0", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(0))), "rotation step must be finite and in (0, 360]"},
      {"step 400", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(400))), "rotation step must be finite and in (0, 360]"},
      {"step NaN", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(NAN))), "rotation step must be finite and in (0, 360]"},
      {"step 7", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(7))),
       "rotation step must divide 360 into at most 65536 angles"},
      {"step 0.005", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(0.005f))),
       "rotation step must divide 360 into at most 65536 angles"},
      {"step 360/65537", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(360.0f / 65537.0f))),
       "rotation step must divide 360 into at most 65536 angles"},
      {"no angles", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), discrete({}))), "discrete rotation requires 1..=65536 angles"},
      {"infinite angle", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), discrete({0, INFINITY}))), "rotation angles must be finite"},
      {"NaN axis", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), discrete({0}), {NAN})), "orientation angles must be finite"},
      {"too many axes", one(ext_item(0, 1, ext_rect(0, 0, 2, 1), discrete({0}), std::vector<float>(65537, 1.0f))),
       "orientation angle list exceeds the count limit"},
      {"quality 10", one(quality), "Item minimum quality must be below 10"},
      {"width underflows", one(ext_item(0, 1, ext_rect(0, 0, 1e-15f, 1e-15f)), 3e38f), "strip width must be positive"},
  };
  for (const auto& c : cases) EXPECT_EQ(import_error(c.ext), c.message) << c.name;

  // 200 equal axes are one axis: the expansion limit counts distinct axes.
  std::vector<float> axes;
  // The axes run from 0 to 179.1 in steps of 0.9, and each combines with the 360 rotations of step
  // 1: 200 * 360 = 72000 angles, above the limit.
  for (int i = 0; i < 200; ++i) axes.push_back(static_cast<float>(i) * 0.9f);
  EXPECT_EQ(import_error(one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(1), axes))),
            "reflected orientation expansion exceeds the count limit");
  // Two axes give at most 2 * 360 = 720 angles, well within the limit.
  EXPECT_TRUE(import_instance(one(ext_item(0, 1, ext_rect(0, 0, 2, 1), stepped(1), {0, 90}))).ok());
  // A polygon with an empty list of holes is accepted; only actual holes are refused.
  EXPECT_TRUE(import_instance(one(outer_only)).ok());
  ExtItem q9 = ok;
  q9.base.min_quality = 9;
  EXPECT_TRUE(import_instance(one(q9)).ok());
  // -0.0 passes the separation check.
  EXPECT_TRUE(import_instance(one(ok, 10, -0.0f)).ok());
}

TEST(Import, FailingItemAmongManyEndsTheImport) {
  std::vector<ExtItem> items;
  // Demands run from 1 to 3, so no item is skipped and a fault in any of them is reached.
  for (std::uint64_t i = 0; i < 200; ++i) items.push_back(ext_item(1000 - i, 1 + i % 3, ext_rect(0, 0, 1 + i % 7, 1)));
  items[137].base.shape = ext_rect(0, 0, -1, 1);
  EXPECT_EQ(import_error(ext_instance(items, 10)), "invalid rectangle, x_min: 0, x_max: -1, y_min: 0, y_max: 1");
  items[21].base.orientation.rotation = stepped(7);
  const std::string err = import_error(ext_instance(items, 10));
  // With two faulty items either error may be the one returned, so callers must not depend on the
  // first in file order.
  EXPECT_TRUE(err == "invalid rectangle, x_min: 0, x_max: -1, y_min: 0, y_max: 1" ||
              err == "rotation step must divide 360 into at most 65536 angles")
      << err;
}

TEST(Import, ParallelImportKeepsSelectionOrder) {
  std::vector<ExtItem> items;
  // 1009 is prime and does not divide 7919, so the 300 IDs are distinct, and they are not in
  // ascending order; sorting by ID would be noticed. Every fourth item has demand 0, which leaves
  // 225.
  for (std::uint64_t i = 0; i < 300; ++i)
    items.push_back(ext_item(7919 * (i + 1) % 1009, i % 4, ext_poly({{0, 0}, {2.0f + i % 5, 0}, {1, 1.0f + i % 3}})));
  const Instance inst = import_ok(ext_instance(items, 10));
  // Counts only items with demand, which is how the internal numbers are assigned.
  std::size_t k = 0;
  for (const ExtItem& e : items) {
    if (e.demand == 0) continue;
    // Stops before item(k) would be read out of range if the import lost items.
    ASSERT_LT(k, inst.n_items());
    EXPECT_EQ(inst.item(k).id, k);
    EXPECT_EQ(inst.item(k).external_id, e.base.id);
    EXPECT_EQ(inst.demand(k), e.demand);
    ++k;
  }
  EXPECT_EQ(k, inst.n_items());
}

TEST(Import, SimplePolygonRingAndNearDuplicates) {
  {
    LogCapture log;
    // The last point repeats the first to close the ring; it is dropped without a warning.
    Result<SPolygon> closed = import_simple_polygon(std::vector<ExtPoint>{{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, "item 3");
    ASSERT_TRUE(closed.ok());
    EXPECT_EQ(closed->vertices.size(), 4u);
    EXPECT_TRUE(log.lines.empty());
  }
  {
    LogCapture log;
    Result<SPolygon> near =
        import_simple_polygon(std::vector<ExtPoint>{{0, 0}, {1, 0}, {1, 1e-7f}, {1, 1}, {0, 1}}, "item 5");
    ASSERT_TRUE(near.ok());
    // (1, 0) and (1, 1e-7) are too close together, so one goes and a warning is logged.
    EXPECT_EQ(near->vertices.size(), 4u);
    ASSERT_EQ(log.lines.size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves the threshold at the end of the
    // message open.
    EXPECT_EQ(log.lines[0].rfind("[IMPORT] item 5: removed 1 vertex closer than ", 0), 0u) << log.lines[0];
  }
}

TEST(Import, SurrogateRatioOutsideTheUnitIntervalFails) {
  const ExtItem item = ext_item(2, 1, ext_rect(0, 0, 2, 1));
  // NaN fails any comparison, so the range check has to be written in a way that rejects it too.
  for (float ratio : {1.5f, -0.1f, NAN}) {
    ImportConfig config = ImportConfig::for_separation(0.0f);
    config.surrogate_config.fail_fast_pole_area_ratio = ratio;
    auto r = import_item(item, 0, config);
    ASSERT_FALSE(r.ok()) << ratio;
    EXPECT_EQ(r.error().report(), "fail-fast pole area ratio must be between 0.0 and 1.0");
  }
  ImportConfig config = ImportConfig::for_separation(0.0f);
  config.surrogate_config.fail_fast_pole_area_ratio = 1.0f;
  auto r = import_item(item, 4, config);
  ASSERT_TRUE(r.ok());
  // The internal ID is the index passed in, 4, and not the external ID 2.
  EXPECT_EQ(r->first->id, 4u);
  // 1.0 is still a valid ratio, and reaching the whole pole area takes all the poles.
  EXPECT_EQ(r->first->shape->surrogate->n_fail_fast_poles, r->first->shape->surrogate->poles.size());
}
