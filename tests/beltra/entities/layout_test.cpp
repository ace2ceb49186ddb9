/*
 * Exercises a layout through placing, removing, saving, restoring and changing its container, and
 * checks that its collision engine follows. Placing returns a versioned key that later lookups and
 * removals need. After the changes, expect_layout_consistent compares the placed items with the
 * engine's hazards, so a change that reaches one side only is caught. Snapshots restore into a
 * layout whose container shares the static base they were saved with; otherwise a mismatch is
 * returned. The last test covers density.
 */
#include "beltra/entities/layout.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "tests/beltra/entities/model_fixtures.hpp"

using namespace beltra;
using namespace modeltest;

namespace {

DTransformation at(float x, float y, float r = 0.0f, bool reflected = false) { return {r, {x, y}, reflected}; }

class LayoutTest : public ::testing::Test {
 protected:
  std::shared_ptr<const Item> square = plain_item(0, rect_points(0, 0, 2, 2));
  std::shared_ptr<const Item> bar = plain_item(1, rect_points(0, 0, 4, 1));
  Layout layout{rect_container(20, 10)};
};

}  // namespace

TEST_F(LayoutTest, KeysFollowTheSlotMapRules) {
  const PlacedItemKey first = layout.place_item(square, at(1, 1));
  EXPECT_EQ(first, (PlacedItemKey{1, 1}));
  layout.remove_item(first);
  const PlacedItemKey second = layout.place_item(bar, at(5, 5));
  // The slot is reused under a new version: removal raises it from 1 to 2 and the next placement
  // to 3, so the first key no longer matches.
  EXPECT_EQ(second, (PlacedItemKey{1, 3}));
  expect_layout_consistent(layout);
}

TEST_F(LayoutTest, PlacingTransformsACopyAndRegistersItsHazard) {
  // A quarter turn maps (x, y) to (-y, x), so the 4 by 1 bar covers [-1, 0] x [0, 4] and, after
  // the shift by (10, 2), [9, 10] x [2, 6]. The checks below allow a small error because the float
  // angle is not exactly a right angle.
  const PlacedItemKey k = layout.place_item(bar, at(10, 2, std::numbers::pi_v<float> / 2));
  const PlacedItem& pi = layout.placed_item(k);
  EXPECT_EQ(pi.item, bar);
  EXPECT_NE(pi.shape.get(), bar->shape.get());
  EXPECT_NEAR(pi.shape->bbox.x_min, 9.0f, 1e-5f);
  EXPECT_NEAR(pi.shape->bbox.y_max, 6.0f, 1e-5f);
  EXPECT_EQ(bar->shape->bbox, (Rect{0, 0, 4, 1}));  // the item's own shape is untouched
  ASSERT_TRUE(pi.shape->surrogate.has_value());
  expect_layout_consistent(layout);
  // A probe over the placed bar finds it; a probe elsewhere finds nothing.
  EXPECT_EQ(collisions(layout, polygon(rect_points(9.5f, 3, 9.6f, 3.1f))), std::vector<std::string>{"item 1/1"});
  EXPECT_TRUE(collisions(layout, polygon(rect_points(15, 3, 16, 4))).empty());
}

TEST_F(LayoutTest, TwinPlacementsAreRemovedByTheirOwnKeys) {
  const PlacedItemKey a = layout.place_item(square, at(3, 3));
  const PlacedItemKey b = layout.place_item(square, at(3, 3));
  EXPECT_NE(a, b);
  expect_layout_consistent(layout);
  // Both hazards have the same item and transformation and differ in the key alone, so a removal
  // that matched by position could take the wrong twin and leave a's key without its hazard.
  const PlacedItem removed = layout.remove_item(b);
  EXPECT_EQ(removed.d_transf, at(3, 3));
  expect_layout_consistent(layout);
  EXPECT_EQ(layout.placed_items().size(), 1u);
  EXPECT_NE(layout.placed_items().get(a), nullptr);
  layout.remove_item(a);
  expect_layout_consistent(layout);
}

TEST_F(LayoutTest, RemovingAStaleKeyStops) {
  const PlacedItemKey k = layout.place_item(square, at(1, 1));
  layout.remove_item(k);
  EXPECT_DEATH(layout.remove_item(k), "key is not valid anymore");
}

TEST_F(LayoutTest, RestoreBringsBackTheSavedKeysAndHazards) {
  const PlacedItemKey a = layout.place_item(square, at(1, 1));
  const PlacedItemKey b = layout.place_item(bar, at(5, 5));
  const LayoutSnapshot snap = layout.save();
  auto probe = [&] {  // hazard keys of re-registered items may differ: compare as a set
    // The probe spans the whole container, so a hazard missing or left over after the restore
    // changes the list.
    auto found = collisions(layout, polygon(rect_points(0, 0, 20, 10)));
    std::sort(found.begin(), found.end());
    return found;
  };
  const auto saved_probe = probe();

  // Makes the layout differ from the snapshot in several ways: c takes the slot b has just left, d
  // needs a new slot, and a's slot ends up vacant. The restore must drop c and d and bring back a
  // and b under their old keys.
  layout.remove_item(b);
  const PlacedItemKey c = layout.place_item(bar, at(12, 2));
  const PlacedItemKey d = layout.place_item(square, at(15, 6));
  layout.remove_item(a);
  ASSERT_FALSE(layout.restore(snap).has_value());

  expect_layout_consistent(layout);
  EXPECT_EQ(layout.placed_items().size(), 2u);
  EXPECT_EQ(layout.placed_item(a).d_transf, at(1, 1));
  EXPECT_EQ(layout.placed_item(b).d_transf, at(5, 5));
  EXPECT_EQ(layout.placed_items().get(d), nullptr);
  // c reused b's slot after the save, so it names b's slot with a newer version.
  EXPECT_EQ(layout.placed_items().get(c), nullptr);
  // The head of the free list must return too, since it decides which slot the next placement
  // gets.
  EXPECT_EQ(layout.placed_items().free_head(), snap.placed_items.free_head());
  EXPECT_EQ(probe(), saved_probe);
  // The next placement takes the same key as it would have right after the save.
  Layout copy = layout;
  LayoutSnapshot again = snap;
  Layout fresh(snap.container);
  ASSERT_FALSE(fresh.restore(again).has_value());
  EXPECT_EQ(copy.place_item(square, at(8, 8)), fresh.place_item(square, at(8, 8)));
}

TEST_F(LayoutTest, CopiesShareTheStaticBaseAndRestoreEachOthersSnapshots) {
  layout.place_item(square, at(1, 1));
  Layout copy = layout;
  EXPECT_TRUE(copy.container().shares_static_base(layout.container()));
  copy.place_item(bar, at(6, 6));
  const LayoutSnapshot snap = copy.save();
  // The snapshot comes from another layout, yet it is accepted because copying kept the static
  // base shared. The bar, placed only in the copy, arrives with it.
  ASSERT_FALSE(layout.restore(snap).has_value());
  EXPECT_EQ(layout.placed_items().size(), 2u);
  expect_layout_consistent(layout);
}

TEST_F(LayoutTest, NewContainerMeansMismatchAndKeepsOutsideItems) {
  const PlacedItemKey far = layout.place_item(bar, at(15, 2));
  const LayoutSnapshot snap = layout.save();
  layout.change_container(rect_container(10, 10));
  // The item keeps its key and placement although it now sticks out of the container.
  EXPECT_EQ(layout.placed_item(far).d_transf, at(15, 2));
  expect_layout_consistent(layout);
  HazardCollector collector;
  layout.cde().collect_poly_collisions(*layout.placed_item(far).shape, collector);
  EXPECT_TRUE(collector.contains(layout.cde().exterior_key()));

  // Equal in content but built anew: the restore refuses and changes nothing.
  layout.place_item(square, at(1, 1));
  // Kept from before the refused restore, so that the check below can tell whether the container
  // was replaced.
  const Container current = layout.container();
  EXPECT_EQ(layout.restore(snap), std::optional<ContainerMismatch>(ContainerMismatch{}));
  EXPECT_EQ(ContainerMismatch{}.debug(), "ContainerMismatch");
  EXPECT_TRUE(layout.container().shares_static_base(current));
  EXPECT_EQ(layout.placed_items().size(), 2u);
  expect_layout_consistent(layout);
}

TEST(LayoutDensity, CountsInputAreasOnly) {
  auto a = plain_item(0, rect_points(0, 0, 2, 3));
  auto b = plain_item(1, {{0, 0}, {4, 0}, {0, 4}});
  // An item whose prepared shape is much larger than its input shape adds only the input area.
  Item inflated = *plain_item(2, rect_points(0, 0, 1, 1));
  // The prepared shape measures 11 by 11, area 121, against an input area of 1, so counting the
  // wrong one would push the density far above 1.
  inflated.shape = std::make_shared<const SPolygon>(*plain_item(2, rect_points(-5, -5, 6, 6))->shape);
  auto c = std::make_shared<const Item>(inflated);

  Layout layout(rect_container(10, 4));
  EXPECT_EQ(layout.density(), 0.0f);
  layout.place_item(a, {});
  layout.place_item(b, {0.0f, {5, 0}, false});
  layout.place_item(c, {0.0f, {8, 1}, false});
  // The 2 by 3 rectangle gives 6, the triangle 4 * 4 / 2 = 8 and the inflated item 1, over a
  // container of 10 * 4: 15 / 40 = 0.375.
  EXPECT_FLOAT_EQ(layout.density(), (6.0f + 8.0f + 1.0f) / 40.0f);
  EXPECT_FLOAT_EQ(layout.save().density(), layout.density());
}
