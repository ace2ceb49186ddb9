/*
 * Builds the first layout greedily. A factory pairs an instance with a problem, and `construct`
 * walks the item indices given by `placement_order`, searching a collision-free spot for each one
 * and widening the strip whenever the search comes back without one. Placements and widenings both
 * act on the builder's own problem, so each item is fitted around the earlier ones. `construct`
 * consumes the builder; the finished layout is read from the one it returns.
 */
#include "orvik/optimizer/lbf.hpp"

#include <algorithm>
#include <numeric>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "beltra/geometry/float_form.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"
#include "orvik/eval/lbf_evaluator.hpp"

namespace orvik {

namespace {
constexpr const char* k_target = "orvik::optimizer::lbf";
}  // namespace

std::string ConstructionError::message() const {
  return fmt::format("could not construct an initial placement for item {}", external_id);
}

std::string ConstructionError::debug() const {
  return fmt::format("ConstructionError {{ external_id: {} }}", external_id);
}

std::string format_elapsed(std::chrono::nanoseconds d) {
  // A negative duration counts as zero, because the cast to unsigned would turn it into a huge
  // number.
  const std::uint64_t ns = d.count() < 0 ? 0 : static_cast<std::uint64_t>(d.count());
  struct Unit {
    std::uint64_t div;
    int digits;
    const char* suffix;
  };
  static constexpr Unit k_units[] = {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}};
  for (const Unit& u : k_units) {
    if (ns < u.div) continue;
    std::string out = std::to_string(ns / u.div);
    // The remainder is padded with zeros to the unit's digit count so that its place value
    // survives: 1'050'000 ns leaves 50'000, which becomes "050000", is trimmed to "05" and gives
    // "1.05ms".
    std::string frac = fmt::format("{:0>{}}", ns % u.div, u.digits);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) out += "." + frac;
    return out + u.suffix;
  }
  return std::to_string(ns) + "ns";
}

beltra::Result<LBFBuilder> LBFBuilder::create(beltra::Instance instance, Xoshiro256pp rng) {
  // Passed as an lvalue, so `instance` is still intact when it moves into the builder below.
  beltra::Result<beltra::Problem> problem = beltra::Problem::create(instance);
  if (!problem) return std::move(problem).error();
  return LBFBuilder(std::move(instance), std::move(problem).value(), rng);
}

LBFBuilder LBFBuilder::completing(beltra::Problem problem, Xoshiro256pp rng) {
  // Must be copied out before `problem` is moved from on the next line.
  beltra::Instance instance = problem.instance();
  return LBFBuilder(std::move(instance), std::move(problem), rng);
}

std::vector<std::size_t> LBFBuilder::placement_order() const {
  const auto& items = instance_.items;
  std::vector<float> key(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const beltra::SPolygon& shape = *items[i].first->shape;
    BELTRA_INVARIANT(shape.surrogate.has_value(), "surrogate not generated");
    // The product favours items that are both bulky and long: hull area 10 with diameter 5 scores
    // 50 and goes before area 12 with diameter 4, which scores 48.
    key[i] = shape.surrogate->convex_hull_area * shape.diameter;
  }
  std::vector<std::size_t> idx(items.size());
  std::iota(idx.begin(), idx.end(), std::size_t{0});
  // Stable, so items with equal keys keep their instance order and the sequence is reproducible.
  std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return key[a] > key[b]; });

  std::vector<std::size_t> order;
  // Missing quantities {2, 0, 1} with `idx` {2, 0, 1} give {2, 0, 0}; an item with nothing missing
  // drops out.
  for (const std::size_t i : idx) order.insert(order.end(), problem_.missing_item_qtys()[i], i);
  return order;
}

beltra::Result<LBFBuilder> LBFBuilder::construct() && {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::size_t> order = placement_order();
  LOG_DEBUG(k_target, "[CONSTR] placing items in order: {}", order);

  // The widening stops at twice the demand-weighted sum of the item diameters.
  float diameter_sum = 0.0f;
  std::uint64_t total_demand = 0;
  for (const auto& [item, demand] : instance_.items) {
    diameter_sum += static_cast<float>(demand) * item->shape->diameter;
    total_demand += demand;
  }
  const float width_limit = 2.0f * diameter_sum;

  std::size_t n_placed = 0;
  for (const std::size_t i : order) {
    const beltra::Item& item = *instance_.items[i].first;
    for (;;) {
      LBFEvaluator evaluator(problem_.layout(), item);
      const std::optional<Sample> found =
          search_placement(problem_.layout(), item, std::nullopt, evaluator, sample_config_, rng_);
      // The search can return a sample that still collides; only a clear one is placed.
      if (found && found->second.is_clear()) {
        problem_.place_item(beltra::SPPlacement{i, found->first});
        ++n_placed;
        LOG_DEBUG(k_target, "[CONSTR] placing item {}/{} with idx {} at [{}]", n_placed, total_demand, i,
                  found->first.display());
        break;
      }
      // The wider strip stays for all later items. From width 100 with a limit of 180 the tries
      // are 120, 144 and 172.8; the next, 207.36, reaches the limit and ends in an error.
      const float w_new = 1.2f * problem_.strip().width;
      if (w_new >= width_limit) return ConstructionError{item.external_id}.to_error();
      LOG_DEBUG(k_target, "[CONSTR] failed to place item with idx {}, expanding strip width", i);
      if (beltra::Status s = problem_.change_strip_width(w_new); !s) return std::move(s).error();
    }
  }

  // Without a placed item `x_max` below would stay at minus infinity and yield no usable width.
  if (problem_.layout().placed_items().empty()) return beltra::Error("cannot fit an empty strip");

  float x_max = -std::numeric_limits<float>::infinity();
  for (const auto& entry : problem_.layout().placed_items()) x_max = std::max(x_max, entry.value.shape->bbox.x_max);
  // The factor leaves a sliver of room for rounding at the right edge: `x_max` 200 becomes
  // 200.002, and an offset of 2 makes it 202.002.
  float width = 1.00001f * x_max;
  if (const auto& offset = problem_.strip().container_modify_config.offset) width += *offset;
  if (beltra::Status s = problem_.change_strip_width(width); !s) return std::move(s).error();

  LOG_DEBUG(k_target, "[CONSTR] placed all items in width: {} (in {})", beltra::display_float(width, 3),
            format_elapsed(std::chrono::steady_clock::now() - start));
  return std::move(*this);
}

}  // namespace orvik
