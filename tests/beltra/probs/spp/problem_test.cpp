/*
 * Exercises a strip problem through its public calls: placing and removing items, resizing the
 * strip, saving and restoring solutions, and exporting them. The tests import an instance from
 * external item data, wrap it in a Problem and change it. They then use expect_problem_consistent
 * to compare the demand counters, density, container and engine with the items in the layout.
 * Saved and restored layouts are compared through placements, which looks at keys as well as
 * positions. Angles are radians inside the problem and degrees in the external data.
 */
#include "beltra/probs/spp/entities/problem.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>

#include "beltra/io/import.hpp"
#include "beltra/probs/spp/export.hpp"
#include "tests/beltra/entities/model_fixtures.hpp"

using namespace beltra;
using namespace modeltest;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Three items with demands 3, 2 and 1, so the item indices 0, 1 and 2 used by the tests stand for
// the external ids 10, 11 and 12. A fatal ASSERT cannot be used in a function that returns a
// value; r.error() is evaluated just when the check has failed.
Instance small_instance(float height = 10, float separation = 0) {
  Result<Instance> r = import_instance(ext_instance(
      {
          ext_item(10, 3, ext_rect(0, 0, 2, 2), stepped(90)),
          ext_item(11, 2, ext_poly({{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}}), discrete({0, 180}), {0}),
          ext_item(12, 1, ext_rect(0, 0, 10, 10), continuous()),
      },
      height, separation));
  EXPECT_TRUE(r.ok()) << r.error().report();
  return std::move(r).value();
}

// The instance is moved into the problem, so tests read the item data afterwards through
// p.instance().
Problem make_problem(Instance inst) {
  Result<Problem> r = Problem::create(std::move(inst));
  EXPECT_TRUE(r.ok()) << r.error().report();
  return std::move(r).value();
}

// Gives success a text of its own, so that an unexpected ok status shows up as a string mismatch
// and error() is not called on it.
std::string error_of(const Status& s) { return s.ok() ? "(no error)" : s.error().report(); }

// Counters, engine and density agree with the placed items.
void expect_problem_consistent(const Problem& p) {
  // Counted afresh from the layout, so the problem's own counters are compared with an independent
  // tally. With a demand of 3 and one copy placed, the tally is 1 and the missing quantity must be
  // 2.
  std::vector<std::uint64_t> placed(p.instance().n_items(), 0);
  float area = 0.0f;
  for (const auto& e : p.layout().placed_items()) {
    ++placed[e.value.item->id];
    area += e.value.item->source_shape->shape.area;
  }
  // The sizes must agree before the loop below indexes by item. A failed ASSERT leaves this helper
  // but not the calling test, which is why the random test looks at HasFailure afterwards.
  ASSERT_EQ(p.missing_item_qtys().size(), p.instance().n_items());
  for (std::size_t i = 0; i < placed.size(); ++i)
    EXPECT_EQ(p.missing_item_qty(i) + placed[i], p.instance().demand(i)) << "item " << i;
  expect_layout_consistent(p.layout());
  EXPECT_FLOAT_EQ(p.density(), area / (p.strip().height * p.strip_width()));
  // outer_source is the outline before it is deflated for the separation, so it spans the full
  // strip whatever the separation is.
  EXPECT_EQ(p.layout().container().outer_source->shape.bbox, (Rect{0, 0, p.strip_width(), p.strip().height}));
}

// The key's index and version are part of the map key, so two equal maps mean the same keys, items
// and transformations. The ordered map makes the iteration order of the two layouts irrelevant.
std::map<std::pair<std::uint32_t, std::uint32_t>, SPPlacement> placements(const PlacedItems& items) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, SPPlacement> out;
  for (const auto& e : items) out[{e.key.index, e.key.version}] = SPPlacement{e.value.item->id, e.value.d_transf};
  return out;
}

}  // namespace

TEST(Problem, PlaceAndRemoveCountDemand) {
  Problem p = make_problem(small_instance());
  EXPECT_EQ(p.missing_item_qtys(), (std::vector<std::uint64_t>{3, 2, 1}));
  EXPECT_TRUE(p.layout().placed_items().empty());
  EXPECT_EQ(p.strip_width(), p.instance().strip.width);

  const SPPlacement where{0, {kPi / 2, {3, 3}, false}};
  const PlacedItemKey k = p.place_item(where);
  EXPECT_EQ(p.missing_item_qty(0), 2u);
  expect_problem_consistent(p);
  // The removed item comes back as the placement it was given, and its missing quantity goes from
  // 2 back to 3.
  EXPECT_EQ(p.remove_item(k), where);
  EXPECT_EQ(p.missing_item_qty(0), 3u);
  expect_problem_consistent(p);

  // Item 2 has a demand of 1, so this placement uses it up and a second one must end the process.
  p.place_item({2, {}});
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the import left pool threads behind
  EXPECT_DEATH(p.place_item({2, {}}), "item demand exhausted");
}

TEST(Problem, StripWidthChangesRebuildTheContainer) {
  Problem p = make_problem(small_instance());
  const PlacedItemKey k = p.place_item({0, {0.0f, {30, 5}, false}});
  const Container before = p.layout().container();
  // NaN fails both width > 0 and width <= 0, so a check written the second way would let it
  // through.
  for (float bad : {0.0f, -1.0f, NAN}) {
    EXPECT_EQ(error_of(p.change_strip_width(bad)), "strip width must be positive");
    // A refused width leaves the container as it was, down to the shared static base.
    EXPECT_TRUE(p.layout().container().shares_static_base(before));
  }
  EXPECT_EQ(p.strip_width(), p.instance().strip.width);

  ASSERT_TRUE(p.change_strip_width(25).ok());
  EXPECT_EQ(p.strip_width(), 25.0f);
  EXPECT_FALSE(p.layout().container().shares_static_base(before));
  // The separation is 0 here, so the outer shape is the full strip without any deflation.
  EXPECT_EQ(p.layout().container().outer->bbox, (Rect{0, 0, 25, 10}));
  // The item beyond the new width stays where it was.
  EXPECT_EQ(p.layout().placed_item(k).d_transf.translation.first, 30.0f);
  expect_problem_consistent(p);

  // The same width again still builds a new static base.
  const Container at25 = p.layout().container();
  ASSERT_TRUE(p.change_strip_width(25).ok());
  EXPECT_FALSE(p.layout().container().shares_static_base(at25));
}

TEST(Problem, StripContainerErrorsAndDeflation) {
  Strip strip;
  strip.height = 4;
  strip.width = 0;
  // A width of 0 makes x_min equal to x_max: a rectangle without extent is refused just like the
  // inverted one below.
  EXPECT_EQ(build_strip_container(strip).error().report(), "invalid rectangle, x_min: 0, x_max: 0, y_min: 0, y_max: 4");
  strip.width = 10;
  strip.height = -1;
  EXPECT_EQ(build_strip_container(strip).error().report(), "invalid rectangle, x_min: 0, x_max: 10, y_min: 0, y_max: -1");

  // Height 4, separation 0.2: the outline is deflated by 0.1 on every side.
  Problem p = make_problem(small_instance(4, 0.2f));
  const Container& c = p.layout().container();
  const float w = p.strip_width();
  EXPECT_EQ(c.outer_source->shape.bbox, (Rect{0, 0, w, 4}));
  EXPECT_EQ(c.outer_source->mode, ShapeModifyMode::Deflate);
  const Rect& b = c.outer->bbox;
  EXPECT_NEAR(b.x_min, 0.1f, 1e-5f);
  EXPECT_NEAR(b.y_min, 0.1f, 1e-5f);
  EXPECT_NEAR(b.x_max, w - 0.1f, 1e-4f);
  EXPECT_NEAR(b.y_max, 3.9f, 1e-5f);
  // The engine's square box grows the shorter side about the centre.
  const Rect& sq = p.layout().cde().bbox();
  // The outline runs from 0.1 to 3.9 in y, so y_min + y_max stays at 4 while the box grows about
  // the centre 2. x_min does not move because the width is the longer side here.
  EXPECT_NEAR(sq.width(), sq.height(), 1e-4f);
  EXPECT_NEAR(sq.x_min, b.x_min, 1e-5f);
  EXPECT_NEAR(sq.y_min + sq.y_max, b.y_min + b.y_max, 1e-4f);
  for (const auto& zone : c.quality_zones) EXPECT_FALSE(zone.has_value());
  // With no item placed and no quality zone set, one hazard is left in the engine.
  EXPECT_EQ(p.layout().cde().hazards().size(), 1u);
}

TEST(Problem, RestoreAfterAWidthChangeRebuildsTheLayout) {
  Problem p = make_problem(small_instance());
  ASSERT_TRUE(p.change_strip_width(100).ok());
  const PlacedItemKey a = p.place_item({0, {0.0f, {1, 1}, false}});
  const PlacedItemKey b = p.place_item({1, {kPi, {8, 4}, true}});
  // One of three copies of item 0 and one of two copies of item 1 are placed at this point, which
  // leaves 2, 1 and 1 missing. The restore below must bring back exactly these counts.
  const Solution saved = p.save();
  EXPECT_EQ(saved.strip_width(), 100.0f);

  // Even a change of 0.1 gives the problem another static base than the saved one, so the restore
  // has to go back to the container in the snapshot.
  ASSERT_TRUE(p.change_strip_width(99.9f).ok());
  p.remove_item(a);
  const PlacedItemKey c = p.place_item({2, {0.3f, {50, 5}, false}});
  p.place_item({0, {0.0f, {20, 2}, false}});
  p.restore(saved);

  EXPECT_EQ(p.strip_width(), 100.0f);
  EXPECT_TRUE(p.layout().container().shares_static_base(saved.layout_snapshot.container));
  EXPECT_EQ(placements(p.layout().placed_items()), placements(saved.layout_snapshot.placed_items));
  // The saved keys resolve again, including a, which was removed in between. c was placed after
  // the save, so its key must not resolve.
  EXPECT_NE(p.layout().placed_items().get(a), nullptr);
  EXPECT_NE(p.layout().placed_items().get(b), nullptr);
  EXPECT_EQ(p.layout().placed_items().get(c), nullptr);
  EXPECT_EQ(p.missing_item_qtys(), (std::vector<std::uint64_t>{2, 1, 1}));
  expect_problem_consistent(p);

  // Restoring again takes the cheap path on the rebuilt layout.
  p.remove_item(a);
  p.restore(saved);
  EXPECT_EQ(placements(p.layout().placed_items()), placements(saved.layout_snapshot.placed_items));
  expect_problem_consistent(p);
}

TEST(Problem, CopiesRestoreTheMasterSolutionByReplayingDifferences) {
  Problem master = make_problem(small_instance());
  const PlacedItemKey a = master.place_item({0, {0.0f, {1, 1}, false}});
  master.place_item({0, {0.0f, {4, 1}, false}});
  // The copy keeps the slot keys, so a, issued by master, names the same item in worker.
  Problem worker = master;
  // Finds the engine's hazard that belongs to placed item k, or nullopt if there is none.
  // Comparing the result before and after the restore tells a hazard that was kept from one that
  // was removed and registered anew.
  const auto hazard_key_of = [](const Problem& p, PlacedItemKey k) {
    std::optional<HazardKey> found;
    p.layout().cde().hazards().for_each([&](HazardKey hk, const Hazard& h) {
      if (const auto* e = h.entity.placed_item(); e && e->pk == k) found = hk;
    });
    return found;
  };
  const auto a_hazard = hazard_key_of(worker, a);

  // From here the two problems differ by one item, which the restore has to add to worker.
  const PlacedItemKey c = master.place_item({1, {0.0f, {8, 5}, false}});
  const Solution s = master.save();
  worker.restore(s);
  EXPECT_TRUE(worker.layout().container().shares_static_base(master.layout().container()));
  EXPECT_EQ(placements(worker.layout().placed_items()), placements(master.layout().placed_items()));
  EXPECT_NE(worker.layout().placed_items().get(c), nullptr);
  // The item present on both sides kept its hazard: only the new one was registered.
  EXPECT_EQ(hazard_key_of(worker, a), a_hazard);
  expect_problem_consistent(worker);
}

TEST(Problem, RandomSequencesKeepEverythingConsistent) {
  // The fixed seed lets a failing sequence be repeated.
  std::mt19937 rng(12345);
  Problem p = make_problem(small_instance());
  // Starts with the empty layout, so a restore has a solution to pick from even before the first
  // save.
  std::vector<Solution> saved{p.save()};
  std::vector<PlacedItemKey> keys;
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
  for (int step = 0; step < 400; ++step) {
    // Of the ten equally likely values, 0 to 3 place an item, 4 and 5 remove one, 6 saves, 7 and 8
    // restore, and 9 changes the width.
    const int op = std::uniform_int_distribution<int>(0, 9)(rng);
    if (op < 4) {
      std::vector<std::size_t> open;
      for (std::size_t i = 0; i < p.instance().n_items(); ++i)
        if (p.missing_item_qty(i) > 0) open.push_back(i);
      // Nothing was changed, so the consistency check at the end of the loop can be skipped.
      if (open.empty()) continue;
      const std::size_t i = open[rng() % open.size()];
      // Positions are drawn without regard to overlaps or the strip's edges: the bookkeeping has
      // to hold for infeasible layouts too.
      keys.push_back(p.place_item({i, {uniform(0, 6.3f), {uniform(0, 20), uniform(0, 10)}, rng() % 2 == 0}}));
    } else if (op < 6) {
      if (keys.empty()) continue;
      const std::size_t j = rng() % keys.size();
      if (p.layout().placed_items().get(keys[j]) == nullptr) {
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(j));
        continue;
      }
      p.remove_item(keys[j]);
      keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(j));
    } else if (op < 7) {
      saved.push_back(p.save());
    } else if (op < 9) {
      const Solution& s = saved[rng() % saved.size()];
      p.restore(s);
      EXPECT_EQ(p.strip_width(), s.strip_width());
      EXPECT_EQ(placements(p.layout().placed_items()), placements(s.layout_snapshot.placed_items));
      // The layout now holds the keys of the saved solution, so the old list could name items that
      // are gone and lack others that are back.
      keys.clear();
      for (const auto& e : p.layout().placed_items()) keys.push_back(e.key);
    } else {
      ASSERT_TRUE(p.change_strip_width(uniform(10, 30)).ok());
    }
    expect_problem_consistent(p);
    // Stops at the first inconsistent step, since later steps would only build on the broken
    // state.
    if (HasFailure()) FAIL() << "after step " << step << " (op " << op << ")";
  }
}

TEST(Problem, ExportUndoesTheCentring) {
  // Input square (0, 0)-(10, 10): centroid (5, 5).
  Result<Instance> inst = import_instance(ext_instance({ext_item(42, 3, ext_rect(0, 0, 10, 10), continuous())}, 50));
  ASSERT_TRUE(inst.ok());
  Problem p = make_problem(std::move(inst).value());
  ASSERT_TRUE(p.change_strip_width(80).ok());
  // A placement moves the shape centred on its centroid, while the export refers to the input
  // coordinates. Without rotation the exported translation is (20 - 5, 30 - 5) = (15, 25).
  p.place_item({0, {0.0f, {20, 30}, false}});
  p.place_item({0, {kPi / 2, {20, 30}, false}});
  p.place_item({0, {0.0f, {40, 10}, true}});
  const auto start = std::chrono::steady_clock::now();
  Solution s = p.save();
  // 2.9 seconds must be exported as 2, because the fraction is dropped and not rounded.
  s.time_stamp = start + std::chrono::milliseconds(2900);

  const ExtSPSolution ext = export_layout(s, start);
  EXPECT_EQ(ext.strip_width, 80.0f);
  EXPECT_EQ(ext.run_time_sec, 2u);
  EXPECT_EQ(ext.layout.container_id, 0u);
  // Three items of area 100 on a strip of 80 by 50 give 300 / 4000 = 0.075.
  EXPECT_FLOAT_EQ(ext.density, 300.0f / (80.0f * 50.0f));
  EXPECT_EQ(ext.layout.density, ext.density);
  ASSERT_EQ(ext.layout.placed_items.size(), 3u);
  const auto& t0 = ext.layout.placed_items[0].transformation;
  EXPECT_EQ(ext.layout.placed_items[0].item_id, 42u);
  EXPECT_NEAR(t0.rotation, 0.0f, 1e-5f);
  EXPECT_NEAR(t0.translation.x, 15.0f, 1e-4f);
  EXPECT_NEAR(t0.translation.y, 25.0f, 1e-4f);
  EXPECT_FALSE(t0.reflected);
  // A quarter turn maps the centre (5, 5) to (-5, 5), so the translation is (20 + 5, 30 - 5) =
  // (25, 25).
  const auto& t1 = ext.layout.placed_items[1].transformation;
  EXPECT_NEAR(t1.rotation, 90.0f, 1e-4f);
  EXPECT_NEAR(t1.translation.x, 25.0f, 1e-4f);
  EXPECT_NEAR(t1.translation.y, 25.0f, 1e-4f);
  // Mirrored: y -> -y first, so the centre (5, 5) maps to (5, -5) and the translation is (35, 15).
  const auto& t2 = ext.layout.placed_items[2].transformation;
  EXPECT_TRUE(t2.reflected);
  EXPECT_NEAR(t2.translation.x, 35.0f, 1e-4f);
  EXPECT_NEAR(t2.translation.y, 15.0f, 1e-4f);

  // A time stamp before the start must give 0; a negative span converted to an unsigned number
  // would become huge.
  s.time_stamp = start - std::chrono::seconds(1);
  EXPECT_EQ(export_layout(s, start).run_time_sec, 0u);
}

TEST(SPPlacement, DebugForms) {
  const SPPlacement p{3, {0.5f, {1.0f, 2.0f}, false}};
  EXPECT_EQ(p.debug(),
            "SPPlacement { item_idx: 3, d_transf: DTransformation { reflected: false, rotation: 0.5, translation: (1.0, 2.0) } }");
  EXPECT_EQ(p.debug_pretty(),
            "SPPlacement {\n    item_idx: 3,\n    d_transf: DTransformation {\n        reflected: false,\n"
            "        rotation: 0.5,\n        translation: (\n            1.0,\n            2.0,\n        ),\n    },\n}");
}
