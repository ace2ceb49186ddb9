/*
 * Searches for feasible solutions at ever narrower strip widths. Each round separates the current
 * layout: a loss of zero shrinks the strip by 0.1 % and empties the pool, while any other result
 * joins a pool sorted by loss. One pooled solution is then drawn, restored and disrupted by
 * swapping two large items, and becomes the start of the next round. Pool entries therefore belong
 * to the current width. The rounds end on the terminator, the failure limit, the width lower bound
 * or a failed strip change.
 */
#include "orvik/optimizer/explore.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "beltra/collision_detection/hazards/collector.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/transformation.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/optimizer/lower_bound.hpp"
#include "orvik/sample/uniform_sampler.hpp"
#include "orvik/util/compact_number.hpp"
#include "orvik/util/normal.hpp"

namespace orvik {

namespace {

constexpr const char* kTarget = "orvik::optimizer::explore";
constexpr float kShrinkFactor = 0.999f;
constexpr float kPoolDrawSpread = 0.25f;
constexpr float kPoolDrawCap = 0.999f;
constexpr float kLargeItemAreaShare = 0.75f;
constexpr float kSimilarityTolerance = 0.01f;

// A solution that still overlaps after separation, with the loss by which the pool is sorted.
struct PoolEntry {
  beltra::Solution solution;
  float loss;
};

float hull_area(const beltra::SPolygon& shape) {
  BELTRA_INVARIANT(shape.surrogate.has_value(), "surrogate not generated");
  return shape.surrogate->convex_hull_area;
}

// The tolerance is relative to the first argument: for a = 100, b may lie between about 99 and
// 101. The equality test also covers two equal infinities, whose difference would be NaN.
bool alike(float a, float b) { return b == a || std::fabs(b - a) <= kSimilarityTolerance * a; }

// Hull area from which on an item counts as large: the largest items that together hold more
// than 75 % of the instance's hull area, and any item of equal hull area. 0 when the running sum
// never exceeds the share (every item is large then).
float large_item_cutoff(const beltra::Instance& instance) {
  struct Entry {
    std::size_t id;
    float area;
    std::uint64_t demand;
  };
  std::vector<Entry> items;
  items.reserve(instance.n_items());
  float total = 0.0f;
  for (std::size_t id = 0; id < instance.n_items(); ++id) {
    const float area = hull_area(*instance.item(id).shape);
    // Areas count once per demanded copy, so a small item in high demand can still hold a large
    // share.
    total += static_cast<float>(instance.demand(id)) * area;
    items.push_back({id, area, instance.demand(id)});
  }
  // Largest first; a NaN area is never moved ahead.
  std::stable_sort(items.begin(), items.end(), [](const Entry& a, const Entry& b) {
    // NaN is mapped to minus infinity because comparing it directly would break the strict weak
    // ordering the sort needs.
    const float ka = std::isnan(a.area) ? -INFINITY : a.area;
    const float kb = std::isnan(b.area) ? -INFINITY : b.area;
    return ka > kb;
  });
  float running = 0.0f;
  // Hull areas 50, 30 and 20 with demand 1 total 100: 50 does not exceed 75 but 80 does, so the
  // cutoff is 30.
  for (const Entry& e : items) {
    running += static_cast<float>(e.demand) * e.area;
    if (running > kLargeItemAreaShare * total) {
      LOG_DEBUG(kTarget, "[DSRP] cutoff ch area: {}, for item idx: {}, bbox: {}", beltra::display_float(e.area),
                e.id, instance.item(e.id).shape->bbox.debug());
      return e.area;
    }
  }
  return 0.0f;
}

// Moves the items that lie inside an item's new place by the motion that carries its new pose
// back to its old one, each snapped to a rotation it allows.
void drag_along(Separator& separator, beltra::PlacedItemKey moved_key, beltra::PlacedItemKey other_key,
                const beltra::DTransformation& old_pose, const beltra::DTransformation& new_pose) {
  // If the item moved from x = 0 to x = 10 without turning, the motion is a shift by -10: an item
  // at 12 goes to 2, into the space that was left free.
  const beltra::Transformation motion = beltra::compose_transformation_matrices(
      beltra::invert_transformation_matrix(beltra::transformation_from_dt(new_pose)),
      beltra::transformation_from_dt(old_pose));
  std::vector<beltra::PlacedItemKey> inside = colliding_items_centred_inside(separator.problem().layout(), moved_key);
  // The swap partner has just been given its place on purpose and must not be dragged out of it.
  std::erase(inside, other_key);
  for (const beltra::PlacedItemKey key : inside) {
    const beltra::PlacedItem& placed = separator.problem().layout().placed_item(key);
    const beltra::Transformation t =
        beltra::compose_transformation_matrices(beltra::transformation_from_dt(placed.d_transf), motion);
    const beltra::DTransformation pose = snap_to_allowed_rotation(beltra::dt_from_transformation(t), *placed.item);
    // The keys were gathered before the first move, and each is used for one move only, since
    // move_item returns the key that is valid afterwards.
    separator.move_item(key, pose);
  }
}

}  // namespace

// Queries the engine for everything that collides with the item's shape, then keeps the items
// whose pole of inaccessibility has its centre inside that shape. Items that merely overlap its
// edge are left out.
std::vector<beltra::PlacedItemKey> colliding_items_centred_inside(const beltra::Layout& layout,
                                                                  beltra::PlacedItemKey key) {
  const beltra::SPolygon& shape = *layout.placed_item(key).shape;
  beltra::HazardCollector collector(layout.placed_items().slot_count() + 2);
  layout.cde().collect_poly_collisions(shape, collector);
  std::vector<beltra::PlacedItemKey> keys;
  for (const auto& [hkey, entity] : collector) {
    (void)hkey;
    const beltra::PlacedItemEntity* pi = entity.placed_item();
    // The exterior has no placed item, and the query can report the item itself because its own
    // hazard was not put into the collector first.
    if (pi == nullptr || pi->pk == key) continue;
    const beltra::Point centre = layout.placed_item(pi->pk).shape->pole_of_inaccessibility.center;
    if (beltra::collides_with_point(shape, centre)) keys.push_back(pi->pk);
  }
  return keys;
}

std::size_t draw_pool_index(std::size_t pool_size, Xoshiro256pp& rng) {
  // |N(0, 0.25)| capped below 1: most draws pick one of the least-overlapping solutions.
  const float x = static_cast<float>(standard_normal(rng));
  // In a pool of 10, a normal draw of 1 gives 0.25 and index 2, and the cap gives 9.99 and index
  // 9, so the index stays below the pool size. About 68 % of draws land in the first quarter. An
  // empty pool would give 0, which is no valid index.
  const float f = std::min(std::fabs(kPoolDrawSpread * x), kPoolDrawCap);
  return static_cast<std::size_t>(static_cast<float>(pool_size) * f);
}

// Swaps the poses of two placed items, the first large and the second, where possible, large and
// of clearly different size. Each is snapped to a rotation it allows, then the items covered by
// either are dragged along. With fewer than two items, or no large one placed, the layout stays as
// it is.
void disrupt(Separator& separator) {
  const beltra::Problem& problem = separator.problem();
  const beltra::Layout& layout = problem.layout();
  if (layout.placed_items().size() < 2) {
    LOG_WARN(kTarget, "[DSRP] cannot disrupt solution with less than 2 items");
    return;
  }

  const float cutoff = large_item_cutoff(problem.instance());
  std::vector<beltra::PlacedItemKey> large;
  for (const auto& entry : layout.placed_items()) {
    if (hull_area(*entry.value.shape) >= cutoff) large.push_back(entry.key);
  }
  if (large.empty()) {
    // Only possible when copies of the largest items are missing from the layout.
    LOG_WARN(kTarget, "[DSRP] no large item placed, cannot disrupt solution");
    return;
  }
  Xoshiro256pp& rng = separator.rng();

  const beltra::PlacedItemKey a_key = large[rng.below(large.size())];
  // Copied rather than referenced, because its old pose is read again after move_item has changed
  // the layout.
  const beltra::PlacedItem a = layout.placed_item(a_key);

  std::vector<beltra::PlacedItemKey> candidates;
  for (const beltra::PlacedItemKey k : large) {
    const beltra::SPolygon& s = *layout.placed_item(k).shape;
    // Both area and diameter have to differ by more than 1 %, which also rules out the first item
    // itself and its copies: swapping equals would change little.
    if (!alike(a.shape->area, s.area) && !alike(a.shape->diameter, s.diameter)) candidates.push_back(k);
  }
  // When all large items are alike, any other placed item will do. At least two are placed, so
  // this list cannot stay empty.
  if (candidates.empty()) {
    for (const auto& entry : layout.placed_items()) {
      if (entry.key != a_key) candidates.push_back(entry.key);
    }
  }
  BELTRA_INVARIANT(!candidates.empty(), "[EXPL] failed to choose second item for disruption");
  const beltra::PlacedItemKey b_key = candidates[rng.below(candidates.size())];
  const beltra::PlacedItem b = layout.placed_item(b_key);

  LOG_INFO(kTarget, "[EXPL] disrupting by swapping two large items (id: {} <-> {})", a.item->id, b.item->id);

  // Both target poses before anything moves.
  const beltra::DTransformation a_pose = snap_to_allowed_rotation(b.d_transf, *a.item);
  const beltra::DTransformation b_pose = snap_to_allowed_rotation(a.d_transf, *b.item);
  // The swap may create overlaps; the separation at the start of the next round in explore has to
  // resolve them. From here on only the returned keys are used.
  const beltra::PlacedItemKey a_new = separator.move_item(a_key, a_pose);
  const beltra::PlacedItemKey b_new = separator.move_item(b_key, b_pose);

  drag_along(separator, a_new, b_new, a.d_transf, a_pose);
  drag_along(separator, b_new, a_new, b.d_transf, b_pose);
}

std::vector<beltra::Solution> explore(Separator& separator, SolutionListener& listener,
                                      const Terminator& terminator,
                                      std::optional<std::uint64_t> max_consecutive_failed_attempts) {
  const auto start = std::chrono::steady_clock::now();
  const std::uint64_t evals_at_start = separator.total_evals();
  const float lower_bound = strip_width_lower_bound(separator.problem());
  float current_width = separator.problem().strip_width();
  float best_width = current_width;

  std::vector<beltra::Solution> feasible{separator.problem().save()};
  // A warm start may overlap; the list then holds it only until the first feasible solution.
  bool front_feasible = separator.tracker().get_total_loss() == 0.0f;
  listener.report(front_feasible ? ReportKind::ExplFeasible : ReportKind::ExplInfeasible, feasible.front());
  LOG_INFO(kTarget, "[EXPL] starting optimization with initial width: {} ({}%)",
           beltra::display_float(current_width, 3), beltra::display_float(separator.problem().density() * 100.0f, 3));

  std::vector<PoolEntry> pool;
  while (!terminator.should_stop()) {
    // Only the loss of the result's tracker is needed: the tracker copy is dropped before the
    // strip change rebuilds the separator's trackers.
    auto [solution, loss] = [&] {
      SeparationResult result = separator.separate(terminator, listener);
      const float l = result.tracker.get_total_loss();
      return std::pair{std::move(result.solution), l};
    }();

    if (loss == 0.0f) {
      // A feasible start is already in the list, so separating it again at the same width adds
      // nothing. An overlapping start is replaced by the first success, even at equal width.
      if (current_width < best_width || !front_feasible) {
        LOG_INFO(kTarget, "[EXPL] feasible solution found! (width: {}, dens: {}%)",
                 beltra::display_float(current_width, 3),
                 beltra::display_float(separator.problem().density() * 100.0f, 3));
        best_width = current_width;
        if (front_feasible)
          feasible.push_back(std::move(solution));
        else
          feasible.back() = std::move(solution);
        front_feasible = true;
        listener.report(ReportKind::ExplFeasible, feasible.back());
      }
      // From width 100 the steps are 99.9, then about 99.8. A step that rounding makes no smaller
      // ends the search, which would otherwise repeat the same width.
      const float next_width = current_width * kShrinkFactor;
      if (next_width >= current_width || lower_bound > next_width) {
        LOG_INFO(kTarget, "[EXPL] stopping at strip width lower bound: {}", beltra::display_float(lower_bound, 3));
        break;
      }
      LOG_INFO(kTarget, "[EXPL] shrinking strip by {}%: {} -> {}", 0.1f, beltra::display_float(current_width, 3),
               beltra::display_float(next_width, 3));
      if (!separator.change_strip_width(next_width, std::nullopt)) break;  // logged by the separator
      current_width = next_width;
      // The pooled solutions belong to the former, wider strip. The next round goes on from the
      // layout the separator holds after the shrink.
      pool.clear();
      continue;
    }

    LOG_INFO(kTarget, "[EXPL] unable to reach feasibility (width: {}, dens: {}%, min loss: {})",
             beltra::display_float(current_width, 3), beltra::display_float(separator.problem().density() * 100.0f, 3),
             compact_number(loss));
    listener.report(ReportKind::ExplInfeasible, solution);

    BELTRA_INVARIANT(!std::isnan(loss), "NaN loss in the solution pool");
    // A new entry goes behind those of equal loss. draw_pool_index relies on this ascending order
    // to favour small losses.
    const auto at = std::upper_bound(pool.begin(), pool.end(), loss,
                                     [](float l, const PoolEntry& e) { return l < e.loss; });
    pool.insert(at, PoolEntry{std::move(solution), loss});

    // Each failure adds one entry and each shrink empties the pool, so its size is the number of
    // failures in a row. A limit of 0 or 1 stops at the first failure.
    if (max_consecutive_failed_attempts && pool.size() >= *max_consecutive_failed_attempts) {
      LOG_INFO(kTarget, "[EXPL] max consecutive failed attempts ({}), terminating", pool.size());
      break;
    }

    const std::size_t idx = draw_pool_index(pool.size(), separator.rng());
    BELTRA_INVARIANT(idx < pool.size(), "pool index {} out of range for {} entries", idx, pool.size());
    LOG_INFO(kTarget, "[EXPL] starting solution {}/{} selected from solution pool (l: {}) to disrupt", idx,
             pool.size(), compact_number(pool[idx].loss));
    // The drawn entry stays in the pool and can be drawn again; only the separator's own layout is
    // disrupted.
    separator.rollback(pool[idx].solution, nullptr);
    disrupt(separator);
  }

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  BELTRA_INVARIANT(!feasible.empty(), "the feasible list is empty");
  LOG_INFO(kTarget, "[EXPL] finished, best feasible solution: width: {} ({}%), evals/s: {}, elapsed: {}s",
           beltra::display_float(best_width, 3), beltra::display_float(feasible.back().density() * 100.0f, 3),
           compact_number(static_cast<double>(separator.total_evals() - evals_at_start) / elapsed),
           beltra::display_double(elapsed, 3));
  // Ordered from wide to narrow, with the best solution last. If no round succeeded, the list
  // holds just the starting solution, which may overlap.
  return feasible;
}

}  // namespace orvik
