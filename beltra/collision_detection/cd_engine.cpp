#include "beltra/collision_detection/cd_engine.hpp"

#include <utility>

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

void CDEngine::restore(std::span<const Hazard> snapshot) {
  struct Current {
    HazardKey key;
    const HazardEntity* entity;
  };
  std::vector<Current> d;
  hazards_.for_each([&](HazardKey key, const Hazard& h) {
    if (!static_keys_.contains(key)) d.push_back({key, &h.entity});
  });
  std::vector<const Hazard*> added;
  for (const Hazard& s : snapshot) {
    auto it = d.begin();
    while (it != d.end() && !(*it->entity == s.entity)) ++it;
    if (it == d.end()) {
      added.push_back(&s);
    } else {
      *it = d.back();
      d.pop_back();
    }
  }
  for (const Current& c : d) deregister_hazard_by_key(c.key);
  for (const Hazard* s : added) register_hazard(*s);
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
