/*
 * Checks what a hazard derives from its outline: edge chains and a rectangle flag for the
 * exterior, and edge boxes for an item. chains_of copies the chains into plain ChainSpan values,
 * so a whole expected partition compares as one vector. Further tests cover equality of
 * HazardEntity values, sharing between copies of a hazard, and the abort when an item hazard is
 * asked for exterior geometry.
 */
#include "beltra/collision_detection/hazards/hazard.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fixtures.hpp"

namespace {

using beltra::EdgeChain;
using beltra::HazardEntity;
using beltra::Point;
using cdtest::exterior_hazard;
using cdtest::item_hazard;
using cdtest::poly;

struct ChainSpan {
  // A half-open range of edge indices: {0, 3} followed by {3, 4} covers the four edges of a
  // rectangle without gap or overlap.
  std::uint32_t start, end;
  // Heights in the direction of travel, not minimum and maximum: the falling chain {3, 4, 4, 0}
  // starts at y = 4 and ends at y = 0.
  float y_start, y_end;
  friend bool operator==(const ChainSpan&, const ChainSpan&) = default;
};

std::vector<ChainSpan> chains_of(const beltra::Hazard& h) {
  std::vector<ChainSpan> out;
  for (const EdgeChain& c : h.exterior_geometry().geometry->chains)
    out.push_back({c.start, c.end, c.y_start, c.y_end});
  return out;
}

TEST(HazardGeometry, StripRectangleIsRectangleWithTwoChains) {
  const auto h = exterior_hazard(poly({{0, 0}, {10, 0}, {10, 4}, {0, 4}}));
  const auto& ext = h.exterior_geometry();
  EXPECT_TRUE(ext.is_rectangle);
  EXPECT_EQ(ext.geometry->edges.size(), 4u);
  // Horizontal, up, horizontal; then down.
  EXPECT_EQ(chains_of(h), (std::vector<ChainSpan>{{0, 3, 0, 4}, {3, 4, 4, 0}}));
  const EdgeChain& c0 = ext.geometry->chains[0];
  EXPECT_EQ(c0.bbox, (beltra::Rect{0, 0, 10, 4}));
}

TEST(HazardGeometry, RectangleFlag) {
  struct Case {
    const char* name;
    std::vector<Point> pts;
    bool rectangle;
  };
  // The turned square fails because its sides are not parallel to the axes. The fifth vertex
  // clears the flag although the outline still covers a plain rectangle.
  const std::vector<Case> cases = {
      {"other start corner", {{10, 4}, {0, 4}, {0, 0}, {10, 0}}, true},
      {"clockwise", {{0, 0}, {0, 4}, {10, 4}, {10, 0}}, true},
      {"square turned 45 degrees", {{1, 0}, {2, 1}, {1, 2}, {0, 1}}, false},
      {"fifth collinear vertex", {{0, 0}, {5, 0}, {10, 0}, {10, 4}, {0, 4}}, false},
      {"triangle", {{0, 0}, {10, 0}, {0, 4}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exterior_hazard(poly(c.pts)).exterior_geometry().is_rectangle, c.rectangle) << c.name;
}

TEST(HazardGeometry, ChainsHoldAtMostSixteenEdges) {
  // 17 rising edges along a curve on the right, then one edge back down.
  std::vector<Point> pts;
  // 18 points give 18 edges. As y grows by 1 per point, edges 0 to 16 rise, and edge 17 closes the
  // outline from (5.1, 17) to (0, 0).
  for (int i = 0; i <= 17; ++i) pts.push_back({2.0f * i - 0.1f * i * i, float(i)});
  const auto h = exterior_hazard(poly(pts));
  const auto chains = chains_of(h);
  ASSERT_EQ(chains.size(), 3u);
  EXPECT_EQ(chains[0].start, 0u);
  EXPECT_EQ(chains[0].end, 16u);
  EXPECT_EQ(chains[1].start, 16u);  // full chain: the 17th rising edge starts a new one
  EXPECT_EQ(chains[1].end, 17u);
  EXPECT_EQ(chains[2].start, 17u);  // direction change
  EXPECT_EQ(chains[2].end, 18u);
}

TEST(HazardGeometry, HorizontalRunTakesDirectionOfFirstSlopedEdge) {
  // The leading horizontal run falls with the sloped edge (2, 1) to (3, 0) after it, whereas
  // horizontal edge 4 joins the rising chain already open before it.
  const auto h = exterior_hazard(poly({{0, 1}, {1, 1}, {2, 1}, {3, 0}, {3, 3}, {0, 3}}));
  // Edges: horizontal, horizontal, down | up, horizontal | down.
  EXPECT_EQ(chains_of(h), (std::vector<ChainSpan>{{0, 3, 1, 0}, {3, 5, 0, 3}, {5, 6, 3, 1}}));
}

TEST(HazardGeometry, TriangleEdgeBoxesInFourColumns) {
  const auto shape = poly({{0, 0}, {4, 1}, {1, 3}});
  const auto h = item_hazard(shape);
  const auto* eb = h.geometry.edge_boxes();
  ASSERT_NE(eb, nullptr);
  ASSERT_EQ(eb->len, 12u);
  // The box of edge i sits at entries i, i + 3, i + 6 and i + 9: edge 1, from (4, 1) to (1, 3),
  // gives 1, 1, 4, 3.
  const std::vector<float> got(eb->edge_boxes.get(), eb->edge_boxes.get() + 12);
  // x_min of edges 0..2, y_min, x_max, y_max.
  EXPECT_EQ(got, (std::vector<float>{0, 1, 0, 0, 1, 0, 4, 4, 1, 1, 3, 3}));
}

TEST(HazardEntity, EqualityComparesVariantAndFields) {
  HazardEntity::PlacedItem a;
  a.id = 3;
  a.pk = beltra::PlacedItemKey{2, 1};
  a.dt.rotation = 0.5f;
  a.dt.translation = {1.0f, 2.0f};
  HazardEntity::PlacedItem b = a;
  EXPECT_EQ(HazardEntity(a), HazardEntity(b));
  // A single float step is enough to differ, so no tolerance is applied.
  b.dt.rotation = std::nextafter(0.5f, 1.0f);
  EXPECT_NE(HazardEntity(a), HazardEntity(b));
  b = a;
  b.pk.version = 3;
  EXPECT_NE(HazardEntity(a), HazardEntity(b));
  b = a;
  b.dt.reflected = true;
  EXPECT_NE(HazardEntity(a), HazardEntity(b));
  // Floats compare with ==: -0.0 matches 0.0, NaN matches nothing.
  a.dt.translation.first = 0.0f;
  b = a;
  b.dt.translation.first = -0.0f;
  EXPECT_EQ(HazardEntity(a), HazardEntity(b));
  a.dt.rotation = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(HazardEntity(a), HazardEntity(a));

  EXPECT_EQ(HazardEntity(HazardEntity::Exterior{}), HazardEntity(HazardEntity::Exterior{}));
  EXPECT_NE(HazardEntity(HazardEntity::Hole{0}), HazardEntity(HazardEntity::Hole{1}));
  EXPECT_NE(HazardEntity(HazardEntity::Hole{1}), HazardEntity(HazardEntity::InferiorQualityZone{0, 1}));
  EXPECT_NE(HazardEntity(HazardEntity::InferiorQualityZone{1, 0}),
            HazardEntity(HazardEntity::InferiorQualityZone{2, 0}));
}

TEST(Hazard, CopiesShareShapeAndGeometry) {
  const auto h = item_hazard(poly({{0, 0}, {1, 0}, {0, 1}}));
  const beltra::Hazard copy = h;
  // Compares addresses, because equal contents would also hold for a deep copy.
  EXPECT_EQ(copy.shape.get(), h.shape.get());
  EXPECT_EQ(copy.geometry.edge_boxes()->edge_boxes.get(), h.geometry.edge_boxes()->edge_boxes.get());
}

TEST(HazardDeath, EdgeBoxesAskedForExteriorGeometryStops) {
  const auto h = item_hazard(poly({{0, 0}, {1, 0}, {0, 1}}));
  EXPECT_DEATH((void)h.exterior_geometry(),
               "internal error: entered unreachable code: the exterior has exterior geometry");
}

}  // namespace
