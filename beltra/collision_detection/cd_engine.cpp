#include "beltra/collision_detection/cd_engine.hpp"

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

namespace beltra {

namespace {

// The box grown into a square about its centre.
Rect square_box(const Rect& b) {
  const float w = b.x_max - b.x_min, h = b.y_max - b.y_min;
  Rect r = b;
  if (w > h) {
    const float d = (w - h) * 0.5f;
    r.y_min -= d;
    r.y_max += d;
  } else if (h > w) {
    const float d = (h - w) * 0.5f;
    r.x_min -= d;
    r.x_max += d;
  }
  return r;
}

}  // namespace

CDEngine::CDEngine(const Rect& bbox, std::vector<Hazard> static_hazards,
                   SPSurrogateConfig surrogate_config)
    : hazards_(static_hazards.size()), bbox_(square_box(bbox)), surrogate_config_(std::move(surrogate_config)) {
  for (Hazard& h : static_hazards) static_keys_.insert(hazards_.insert(std::move(h)), Unit{});
  bool found = false;
  hazards_.for_each([&](HazardKey key, const Hazard& h) {
    if (!h.entity.is_exterior()) return;
    BELTRA_INVARIANT(!found, "More than one exterior hazard registered in the CDE");
    found = true;
    exterior_key_ = key;
  });
  BELTRA_INVARIANT(found, "No exterior hazard registered in the CDE");
  hazards_.for_each([&](HazardKey key, const Hazard& h) {
    if (key != exterior_key_) hazard_index_.insert(key, h.bbox());
  });
}

const Hazard& CDEngine::hazard(HazardKey key) const {
  const Hazard* h = hazards_.get(key);
  BELTRA_INVARIANT(h != nullptr, "no hazard under key ({}, {})", key.index, key.version);
  return *h;
}

HazardKey CDEngine::register_hazard(Hazard hazard) {
  const Rect bbox = hazard.bbox();
  const HazardKey key = hazards_.insert(std::move(hazard));
  hazard_index_.insert(key, bbox);
  return key;
}

void CDEngine::deregister_hazard(const HazardEntity& entity) {
  const auto key = hazards_.find_if([&](const Hazard& h) { return h.entity == entity; });
  BELTRA_INVARIANT(key.has_value(), "Cannot deregister hazard that is not registered");
  deregister_hazard_by_key(*key);
}

void CDEngine::deregister_hazard_by_key(HazardKey key) {
  std::optional<Hazard> removed = hazards_.remove(key);
  BELTRA_INVARIANT(removed.has_value(), "Cannot deregister hazard that is not registered");
  hazard_index_.remove(key, removed->bbox().x_min);
}

std::vector<Hazard> CDEngine::snapshot_dynamic_hazards() const {
  std::vector<Hazard> out;
  out.reserve(hazards_.size() - static_keys_.size());
  hazards_.for_each([&](HazardKey key, const Hazard& h) {
    if (!static_keys_.contains(key)) out.push_back(h);
  });
  return out;
}

namespace {

// A hash consistent with HazardEntity's ==: the placement's floats are left out, since == lets
// 0.0 match -0.0 and never lets a NaN match.
std::uint64_t entity_hash(const HazardEntity& e) {
  std::uint64_t h = e.v.index();
  if (const auto* p = e.placed_item()) {
    h = h * 0x9E3779B97F4A7C15ull ^ p->id;
    h = h * 0x9E3779B97F4A7C15ull ^ ((std::uint64_t{p->pk.index} << 32) | p->pk.version);
  } else if (const auto* z = e.quality_zone()) {
    h = h * 0x9E3779B97F4A7C15ull ^ z->quality;
    h = h * 0x9E3779B97F4A7C15ull ^ z->idx;
  } else if (const auto* hole = std::get_if<HazardEntity::Hole>(&e.v)) {
    h = h * 0x9E3779B97F4A7C15ull ^ hole->idx;
  }
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 29);
}

// Working storage of restore, kept per thread so that restoring allocates nothing once warm.
struct RestoreScratch {
  std::vector<HazardKey> keys;                // D in slot order
  std::vector<const HazardEntity*> entities;  // D in slot order
  std::vector<std::uint64_t> hashes;          // D in slot order
  std::vector<std::uint32_t> at;              // at[p]: the D entry at position p of the list
  std::vector<std::uint32_t> pos;             // pos[o]: position of D entry o, or k_taken
  std::vector<std::uint32_t> table;           // open addressing: D entry + 1, 0 when empty
  std::vector<const Hazard*> added;
};

constexpr std::uint32_t k_taken = 0xFFFFFFFFu;

}  // namespace

// The list D of current dynamic hazards is matched against the snapshot in snapshot order: the
// first entry of D (in its current order) with an equal entity is taken out by moving D's last
// entry into its place; unmatched snapshot hazards are registered, the entries left in D are
// deregistered in D's order. A hash table over D finds the candidates, so the cost is linear;
// the result is the one the plain scan of D gives.
void CDEngine::restore(std::span<const Hazard> snapshot) {
  thread_local RestoreScratch scratch;
  RestoreScratch& sc = scratch;
  sc.keys.clear();
  sc.entities.clear();
  hazards_.for_each([&](HazardKey key, const Hazard& h) {
    if (!static_keys_.contains(key)) {
      sc.keys.push_back(key);
      sc.entities.push_back(&h.entity);
    }
  });
  const std::size_t n = sc.keys.size();

  // The common case: nothing changed, entity for entity in slot order.
  if (n == snapshot.size()) {
    std::size_t i = 0;
    while (i < n && *sc.entities[i] == snapshot[i].entity) ++i;
    if (i == n) return;
  }

  std::size_t table_size = 16;
  while (table_size < 2 * n) table_size *= 2;
  const std::size_t mask = table_size - 1;
  sc.table.assign(table_size, 0);
  sc.hashes.resize(n);
  sc.at.resize(n);
  sc.pos.resize(n);
  for (std::uint32_t o = 0; o < n; ++o) {
    const std::uint64_t h = entity_hash(*sc.entities[o]);
    sc.hashes[o] = h;
    sc.at[o] = o;
    sc.pos[o] = o;
    std::size_t slot = h & mask;
    while (sc.table[slot] != 0) slot = (slot + 1) & mask;
    sc.table[slot] = o + 1;
  }

  sc.added.clear();
  std::size_t len = n;
  for (const Hazard& s : snapshot) {
    const std::uint64_t h = entity_hash(s.entity);
    // Every entry with this hash lies in the probe run from its home slot to the next empty one.
    std::uint32_t best = k_taken;
    for (std::size_t slot = h & mask; sc.table[slot] != 0; slot = (slot + 1) & mask) {
      const std::uint32_t o = sc.table[slot] - 1;
      if (sc.pos[o] == k_taken || sc.hashes[o] != h || !(*sc.entities[o] == s.entity)) continue;
      if (best == k_taken || sc.pos[o] < sc.pos[best]) best = o;
    }
    if (best == k_taken) {
      sc.added.push_back(&s);
      continue;
    }
    const std::uint32_t p = sc.pos[best];
    const std::uint32_t last = sc.at[len - 1];
    sc.at[p] = last;
    sc.pos[last] = p;
    sc.pos[best] = k_taken;
    --len;
  }
  for (std::size_t p = 0; p < len; ++p) deregister_hazard_by_key(sc.keys[sc.at[p]]);
  for (const Hazard* s : sc.added) register_hazard(*s);
}

void CDEngine::rebase(const CDEngine& new_base) {
  std::vector<Hazard> dynamic = snapshot_dynamic_hazards();
  *this = new_base;
  for (Hazard& h : dynamic) register_hazard(std::move(h));
}

bool CDEngine::poly_collides_with_exterior(const SPolygon& shape) const {
  const Rect& p = shape.bbox;
  const Rect& b = bbox_;
  const bool overlaps = p.x_min <= b.x_max && b.x_min <= p.x_max && p.y_min <= b.y_max &&
                        b.y_min <= p.y_max;
  const bool inside = b.x_min <= p.x_min && b.x_max >= p.x_max && b.y_min <= p.y_min &&
                      b.y_max >= p.y_max;
  return !overlaps || !inside || collides_with_exterior(exterior(), shape);
}

bool CDEngine::detect_poly_collision(const SPolygon& shape, const HazardFilter& filter) const {
  if (filter.passes(exterior_key_, HazardEntity::Exterior{}) && poly_collides_with_exterior(shape))
    return true;
  return hazard_index_.query(shape.bbox, [&](HazardKey key) {
    const Hazard& h = hazard_unchecked(key);
    return filter.passes(key, h.entity) && collides_with_hazard(shape, h);
  });
}

bool CDEngine::detect_surrogate_collision(std::span<const Circle> circles,
                                          const HazardFilter& filter) const {
  const bool check_exterior = filter.passes(exterior_key_, HazardEntity::Exterior{});
  const Hazard& ext = exterior();
  for (std::size_t j = 0; j < circles.size(); ++j) {
    if (check_exterior && circle_collides_with_exterior(ext, circles[j])) return true;
    const bool hit = hazard_index_.query_circles(circles.subspan(j, 1), [&](std::size_t, HazardKey key) {
      const Hazard& h = hazard_unchecked(key);
      return filter.passes(key, h.entity) && circle_collides_with_hazard(circles[j], h);
    });
    if (hit) return true;
  }
  return false;
}

}  // namespace beltra
