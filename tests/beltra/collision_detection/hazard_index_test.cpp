#include "beltra/collision_detection/hazard_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using beltra::Circle;
using beltra::HazardIndex;
using beltra::HazardKey;
using beltra::Rect;

std::vector<HazardKey> query(const HazardIndex& idx, const Rect& r) {
  std::vector<HazardKey> out;
  idx.query(r, [&](HazardKey k) {
    out.push_back(k);
    return false;
  });
  return out;
}

std::vector<std::pair<std::size_t, HazardKey>> query_circles(const HazardIndex& idx,
                                                             const std::vector<Circle>& cs) {
  std::vector<std::pair<std::size_t, HazardKey>> out;
  idx.query_circles(cs, [&](std::size_t j, HazardKey k) {
    out.emplace_back(j, k);
    return false;
  });
  return out;
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.x_min <= b.x_max && b.x_min <= a.x_max && a.y_min <= b.y_max && b.y_min <= a.y_max;
}

// The index's content kept plainly: live entries in insertion order.
struct Model {
  std::vector<std::pair<HazardKey, Rect>> live;

  // Entries as the index orders them: by x_min, ties in insertion order.
  std::vector<std::pair<HazardKey, Rect>> sorted() const {
    auto s = live;
    std::stable_sort(s.begin(), s.end(),
                     [](const auto& a, const auto& b) { return a.second.x_min < b.second.x_min; });
    return s;
  }
  std::vector<HazardKey> query(const Rect& r) const { return query_in(sorted(), r); }
  std::vector<std::pair<std::size_t, HazardKey>> query_circles(const std::vector<Circle>& cs) const {
    return query_circles_in(sorted(), cs);
  }

  using Entries = std::vector<std::pair<HazardKey, Rect>>;
  static std::vector<HazardKey> query_in(const Entries& s, const Rect& r) {
    std::vector<HazardKey> out;
    for (const auto& [k, b] : s)
      if (overlaps(b, r)) out.push_back(k);
    return out;
  }
  static std::vector<std::pair<std::size_t, HazardKey>> query_circles_in(const Entries& s,
                                                                         const std::vector<Circle>& cs) {
    std::vector<std::pair<std::size_t, HazardKey>> out;
    for (std::size_t start = 0; start < s.size(); start += 64)
      for (std::size_t j = 0; j < cs.size(); ++j) {
        const Circle& c = cs[j];
        const Rect cb{c.center.x - c.radius, c.center.y - c.radius, c.center.x + c.radius,
                      c.center.y + c.radius};
        for (std::size_t i = start; i < std::min(s.size(), start + 64); ++i)
          if (overlaps(s[i].second, cb)) out.emplace_back(j, s[i].first);
      }
    return out;
  }
};

// Coordinates on a coarse grid, so that shared sides and corners are frequent; some boxes have
// zero width or height.
Rect random_box(std::mt19937& rng, float extent) {
  std::uniform_int_distribution<int> pos(0, static_cast<int>(extent));
  std::uniform_int_distribution<int> size(0, 12);
  const float x = static_cast<float>(pos(rng)), y = static_cast<float>(pos(rng));
  return Rect{x, y, x + static_cast<float>(size(rng)), y + static_cast<float>(size(rng))};
}

TEST(HazardIndex, EmptyIndexYieldsNothing) {
  HazardIndex idx;
  EXPECT_TRUE(query(idx, Rect{-1e30f, -1e30f, 1e30f, 1e30f}).empty());
  EXPECT_TRUE(query_circles(idx, {Circle{{0, 0}, 5}}).empty());
  EXPECT_TRUE(idx.block_maxima().empty());
}

TEST(HazardIndex, TouchingSideOrCornerOverlaps) {
  HazardIndex idx;
  idx.insert(HazardKey{1, 1}, Rect{0, 0, 1, 1});
  EXPECT_EQ(query(idx, Rect{1, 0.5f, 2, 3}).size(), 1u);  // shares the side x = 1
  EXPECT_EQ(query(idx, Rect{1, 1, 2, 2}).size(), 1u);     // shares the corner (1, 1)
  EXPECT_TRUE(query(idx, Rect{1.0000001f, 0, 2, 1}).empty());
}

TEST(HazardIndex, EqualXMinKeepsInsertionOrder) {
  HazardIndex idx;
  const HazardKey a{1, 1}, b{2, 1}, c{3, 1};
  idx.insert(a, Rect{0, 0, 1, 1});
  idx.insert(b, Rect{0, 2, 1, 3});
  idx.insert(c, Rect{0, 4, 1, 5});
  EXPECT_EQ(query(idx, Rect{0, 0, 1, 5}), (std::vector<HazardKey>{a, b, c}));
  idx.remove(b, 0);
  EXPECT_EQ(query(idx, Rect{0, 0, 1, 5}), (std::vector<HazardKey>{a, c}));
}

TEST(HazardIndex, BlockMaximaFollowTheSixtyFourEntryBlocks) {
  HazardIndex idx;
  for (std::uint32_t i = 1; i <= 65; ++i)
    idx.insert(HazardKey{i, 1}, Rect{float(i), 0, float(i) + 0.5f, 1});
  ASSERT_EQ(idx.block_maxima().size(), 2u);
  EXPECT_EQ(idx.block_maxima()[0], 64.5f);
  EXPECT_EQ(idx.block_maxima()[1], 65.5f);
  // Only the entry in the second block reaches the query; the first block is skipped.
  EXPECT_EQ(query(idx, Rect{65, 0, 70, 1}), (std::vector<HazardKey>{HazardKey{65, 1}}));
  idx.remove(HazardKey{1, 1}, 1);
  ASSERT_EQ(idx.block_maxima().size(), 1u);
  EXPECT_EQ(idx.block_maxima()[0], 65.5f);
  EXPECT_EQ(query(idx, Rect{65, 0, 70, 1}), (std::vector<HazardKey>{HazardKey{65, 1}}));
}

TEST(HazardIndex, QueryStopsWhenAsked) {
  HazardIndex idx;
  for (std::uint32_t i = 1; i <= 10; ++i) idx.insert(HazardKey{i, 1}, Rect{0, 0, 1, 1});
  int seen = 0;
  EXPECT_TRUE(idx.query(Rect{0, 0, 1, 1}, [&](HazardKey) { return ++seen == 3; }));
  EXPECT_EQ(seen, 3);
}

TEST(HazardIndex, MatchesBruteForceOnRandomBoxes) {
  std::mt19937 rng(7);
  for (std::size_t n : {5u, 64u, 65u, 130u, 3000u}) {
    HazardIndex idx;
    Model model;
    const float extent = n < 100 ? 40.0f : 400.0f;
    std::uint32_t next = 1;
    for (std::size_t i = 0; i < n; ++i) {
      const HazardKey k{next++, 1};
      const Rect b = random_box(rng, extent);
      idx.insert(k, b);
      model.live.emplace_back(k, b);
    }
    // Remove a third, then add some more before the queries: the inserts recompute the block
    // maxima, so this covers the order of the entries after removals, not the removals' own
    // maxima (the interleaved test below queries right after each removal).
    for (std::size_t i = 0; i < n / 3; ++i) {
      std::uniform_int_distribution<std::size_t> pick(0, model.live.size() - 1);
      const std::size_t p = pick(rng);
      idx.remove(model.live[p].first, model.live[p].second.x_min);
      model.live.erase(model.live.begin() + static_cast<std::ptrdiff_t>(p));
    }
    for (std::size_t i = 0; i < n / 4; ++i) {
      const HazardKey k{next++, 3};
      const Rect b = random_box(rng, extent);
      idx.insert(k, b);
      model.live.emplace_back(k, b);
    }
    ASSERT_EQ(idx.size(), model.live.size());
    for (int q = 0; q < 300; ++q) {
      const Rect r = random_box(rng, extent);
      ASSERT_EQ(query(idx, r), model.query(r)) << "n=" << n << " query " << q;
      std::uniform_int_distribution<int> ncirc(1, 3);
      std::vector<Circle> cs;
      for (int c = ncirc(rng); c > 0; --c) {
        const Rect p = random_box(rng, extent);
        cs.push_back(Circle{{p.x_min, p.y_min}, p.x_max - p.x_min});
      }
      ASSERT_EQ(query_circles(idx, cs), model.query_circles(cs)) << "n=" << n << " query " << q;
    }
  }
}

// Inserts, removals and queries interleaved over a few hundred entries, each removal followed by
// queries with no insert in between, so that the block maxima left by a removal are the ones the
// queries see. Removals aim at the first and the last entry of a block, the last entry overall,
// entries sharing their x_min with others, and random ones. After every step the maxima are
// compared with a plain recomputation, every entry is probed with a box and a circle that only
// touch its right side (a stale, too small block maximum skips the block), and random boxes and
// circle sets are compared with the brute-force list.
TEST(HazardIndex, MatchesBruteForceWithQueriesRightAfterRemovals) {
  std::mt19937 rng(11);
  HazardIndex idx;
  Model model;
  std::uint32_t next = 1;
  const float extent = 300.0f;
  auto insert = [&] {
    // A quarter of the boxes reuse the x_min of an existing entry.
    Rect b = random_box(rng, extent);
    if (!model.live.empty() && rng() % 4 == 0) {
      const Rect& other = model.live[rng() % model.live.size()].second;
      b.x_max = other.x_min + (b.x_max - b.x_min);
      b.x_min = other.x_min;
    }
    const HazardKey k{next++, static_cast<std::uint32_t>(1 + 2 * (rng() % 3))};
    idx.insert(k, b);
    model.live.emplace_back(k, b);
  };
  auto remove_at_sorted = [&](std::size_t p) {
    const auto entry = model.sorted()[p];
    idx.remove(entry.first, entry.second.x_min);
    model.live.erase(std::find(model.live.begin(), model.live.end(), entry));
  };
  auto check = [&](const std::string& step) {
    const auto s = model.sorted();
    ASSERT_EQ(idx.size(), s.size()) << step;
    const std::size_t n_blocks = (s.size() + 63) / 64;
    ASSERT_EQ(idx.block_maxima().size(), n_blocks) << step;
    for (std::size_t b = 0; b < n_blocks; ++b) {
      float m = -std::numeric_limits<float>::infinity();
      for (std::size_t i = 64 * b; i < std::min(s.size(), 64 * b + 64); ++i) m = std::max(m, s[i].second.x_max);
      ASSERT_EQ(idx.block_maxima()[b], m) << step << ", block " << b;
    }
    for (const auto& [k, b] : s) {
      const Rect edge{b.x_max, b.y_min, b.x_max + 0.5f, b.y_max};
      const auto got = query(idx, edge);
      ASSERT_NE(std::find(got.begin(), got.end(), k), got.end()) << step << ", probe of key " << k.index;
      ASSERT_EQ(got, Model::query_in(s, edge)) << step;
      const std::vector<Circle> cs{Circle{{b.x_max + 2.0f, 0.5f * (b.y_min + b.y_max)}, 2.0f}};
      ASSERT_EQ(query_circles(idx, cs), Model::query_circles_in(s, cs)) << step << ", circle probe of key " << k.index;
    }
    for (int q = 0; q < 10; ++q) {
      const Rect r = random_box(rng, extent);
      ASSERT_EQ(query(idx, r), Model::query_in(s, r)) << step;
      std::vector<Circle> cs;
      for (int c = 1 + static_cast<int>(rng() % 3); c > 0; --c) {
        const Rect p = random_box(rng, extent);
        cs.push_back(Circle{{p.x_min, p.y_min}, p.x_max - p.x_min});
      }
      ASSERT_EQ(query_circles(idx, cs), Model::query_circles_in(s, cs)) << step;
    }
  };

  for (int i = 0; i < 300; ++i) insert();
  for (int step = 0; step < 1200; ++step) {
    const std::size_t n = model.live.size();
    std::string name;
    if (n < 130 || (rng() % 2 == 0 && n < 400)) {
      insert();
      name = "insert";
    } else {
      const std::size_t blocks = (n + 63) / 64;
      const std::size_t b = rng() % blocks;
      std::size_t p = 0;
      switch (rng() % 5) {
        case 0: p = 64 * b; name = "first of a block"; break;
        case 1: p = std::min(n, 64 * b + 64) - 1; name = "last of a block"; break;
        case 2: p = n - 1; name = "last entry"; break;
        case 3: {  // an entry whose x_min another entry shares, when there is one
          const auto s = model.sorted();
          p = rng() % n;
          for (std::size_t t = 0; t < n; ++t, p = (p + 1) % n)
            if ((p > 0 && s[p - 1].second.x_min == s[p].second.x_min) ||
                (p + 1 < n && s[p + 1].second.x_min == s[p].second.x_min))
              break;
          name = "shared x_min";
          break;
        }
        default: p = rng() % n; name = "random"; break;
      }
      remove_at_sorted(p);
      name = "remove (" + name + ") at " + std::to_string(p) + " of " + std::to_string(n);
    }
    check("step " + std::to_string(step) + ": " + name);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(HazardIndex, CirclesOverlappingOneEntryYieldItOncePerCircle) {
  HazardIndex idx;
  idx.insert(HazardKey{1, 1}, Rect{0, 0, 2, 2});
  idx.insert(HazardKey{2, 1}, Rect{10, 10, 11, 11});
  const auto got = query_circles(idx, {Circle{{0, 0}, 1}, Circle{{3, 1}, 1}});
  using P = std::pair<std::size_t, HazardKey>;
  EXPECT_EQ(got, (std::vector<P>{P{0, HazardKey{1, 1}}, P{1, HazardKey{1, 1}}}));
}

TEST(HazardIndexDeath, RemovingAnUnknownKeyStops) {
  HazardIndex idx;
  idx.insert(HazardKey{1, 1}, Rect{0, 0, 1, 1});
  EXPECT_DEATH(idx.remove(HazardKey{2, 1}, 0), "hazard not in index");
  // The x_min given must be the inserted one: a larger one starts the scan after the entry.
  EXPECT_DEATH(idx.remove(HazardKey{1, 1}, 0.5f), "hazard not in index");
}

}  // namespace
