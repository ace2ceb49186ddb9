#include "beltra/geometry/shape_modification/simplify.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <limits>
#include <utility>
#include <vector>

#include "beltra/geometry/convex_hull.hpp"
#include "beltra/geometry/float_form.hpp"
#include "beltra/geometry/primitives/edge.hpp"
#include "beltra/geometry/shape_modification/edge_box_tree.hpp"
#include "beltra/log/log.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

constexpr const char* kTarget = "beltra::geometry::shape_modification";
constexpr float kInf = std::numeric_limits<float>::infinity();

float triangle_area(Point p, Point q, Point r) {
  return std::fabs(0.5f * (p.y * r.x + q.x * r.y + p.x * q.y - p.x * r.y - p.y * q.x - q.y * r.x));
}

// Where the line from p through q and the line from s through t meet beyond q and beyond t.
std::optional<Point> meeting_point(Point p, Point q, Point s, Point t) {
  const float denom = (q.x - p.x) * (t.y - s.y) - (t.x - s.x) * (q.y - p.y);
  if (denom == 0.0f) return std::nullopt;
  const float u = ((t.y - s.y) * (q.x - t.x) - (t.x - s.x) * (q.y - t.y)) / denom;
  const float w = ((q.y - p.y) * (q.x - t.x) - (q.x - p.x) * (q.y - t.y)) / denom;
  // Both extensions must reach beyond their corners; a NaN fails the test too.
  if (u < 0.0f && w < 0.0f) return Point{u * (p.x - q.x) + q.x, u * (p.y - q.y) + q.y};
  return std::nullopt;
}

// Whether a polygon whose shortest edge has the squared length shortest_sq, whose vertices span
// w x h and whose vertex pairs are at most sqrt(reach_sq) apart keeps every edge at least 1e-5 x
// its diameter long (SPolygon::try_new would drop vertices otherwise). The diameter lies between
// w (the extreme points in x are hull vertices) and the smaller of the bbox diagonal and
// sqrt(reach_sq), also in float rounding, so the exact diameter is asked for only when the
// shortest edge falls between those bounds.
template <class Diameter>
bool well_spaced(float shortest_sq, float w, float h, double reach_sq, Diameter&& diameter) {
  float upper = std::sqrt(w * w + h * h) * 1e-5f;
  if (shortest_sq >= upper * upper) return true;
  float reach = static_cast<float>(reach_sq);
  if (static_cast<double>(reach) < reach_sq) reach = std::nextafter(reach, kInf);
  upper = std::sqrt(reach) * 1e-5f;
  if (shortest_sq >= upper * upper) return true;
  const float lower = std::sqrt(w * w) * 1e-5f;
  if (shortest_sq < lower * lower) return false;
  const float min_len = diameter() * 1e-5f;
  return shortest_sq >= min_len * min_len;
}

// The greedy vertex reduction, kept incrementally. Vertices keep the slot of their input
// position (the new vertex of a ConvexConvex change takes the slot of the vertex it replaces), so
// the slot order is the vertex order and a candidate's place among equal scores follows its
// slot. Per slot it keeps the candidate of that corner, in an order by (score, place) holding
// only the candidates that pass their local checks; the edges sit in a box tree for the crossing
// scan and the spacing check; the shoelace sum is kept as its running prefix sums, so that a
// change recomputes them only from the change up to where they meet the old ones again.
class Simplifier {
 public:
  Simplifier(const SPolygon& polygon, ShapeModifyMode mode)
      : inflate_(mode == ShapeModifyMode::Inflate),
        n0_(polygon.vertices.size()),
        n_(n0_),
        bbox_(polygon.bbox),
        pos_(polygon.vertices),
        next_(n0_),
        prev_(n0_),
        alive_(n0_, 1),
        pre_(n0_),
        term_(n0_),
        slots_(n0_),
        tree_(n0_) {
    for (std::uint32_t s = 0; s < n0_; ++s) {
      next_[s] = s + 1 == n0_ ? 0 : s + 1;
      prev_[s] = s == 0 ? static_cast<std::uint32_t>(n0_ - 1) : s - 1;
    }
  }

  // Runs the passes; returns the remaining vertices in order.
  std::vector<Point> run(float a0, float tol) {
    if (n0_ > 3) start();
    for (std::size_t pass = 0; pass < n0_ && n_ > 3; ++pass) {
      std::optional<Change> accepted;
      for (const Key& key : order_) {
        const std::uint32_t w = slot_of(key);
        if (!passes_crossing_scan(w)) continue;
        Change change = change_of(w);
        if (!apply_if_well_spaced(change)) continue;
        accepted = change;
        break;
      }
      if (!accepted) break;
      const float sum = updated_sum(*accepted);
      const float change = std::fabs(0.5f * sum - a0) / a0;
      if (!(change <= tol)) break;
      LOG_DEBUG(kTarget, "[PS] executed {} simplification causing {}% area change",
                debug_candidate(accepted->corner), display_float(change * 100.0f, 2));
      sum_ = sum;
      commit(*accepted);
    }
    return vertices();
  }

 private:
  struct Key {
    float score;
    std::uint32_t place;
    friend bool operator<(const Key& a, const Key& b) {
      return a.score < b.score || (a.score == b.score && a.place < b.place);
    }
  };
  struct SlotCandidate {
    Candidate::Kind kind = Candidate::Kind::Concave;
    bool listed = false;
    float score = 0.0f;
    Point x{};  // new vertex of a ConvexConvex candidate
  };
  // What carrying out the candidate of `corner` does: `removed` leaves, `moved` (ConvexConvex
  // only) gets x; the edges leaving slots[0..count) differ from before.
  struct Change {
    std::uint32_t corner = 0;
    std::uint32_t removed = 0;
    bool moves = false;
    std::uint32_t moved = 0;
    Point x{};
    std::uint32_t slots[3] = {};
    EdgeBoxTree::Entry saved[3];
    EdgeBoxTree::Entry saved_removed;
    double reach_sq = 0.0;  // bounds the squared distance of every vertex pair afterwards
    int count = 0;
  };

  // Neighbours in the listing orientation: the polygon's own for Inflate, reversed for Deflate.
  std::uint32_t lp(std::uint32_t w) const { return inflate_ ? prev_[w] : next_[w]; }
  std::uint32_t ln(std::uint32_t w) const { return inflate_ ? next_[w] : prev_[w]; }
  // A corner's place in the candidate list: ascending vertex order for Inflate, descending for
  // Deflate.
  std::uint32_t place_of(std::uint32_t w) const {
    return inflate_ ? w : static_cast<std::uint32_t>(n0_ - 1 - w);
  }
  std::uint32_t slot_of(const Key& k) const { return place_of(k.place); }

  float turn(std::uint32_t w) const {
    const Point a = pos_[lp(w)];
    const float k = cross(pos_[w] - a, pos_[ln(w)] - a);
    BELTRA_INVARIANT(!std::isnan(k), "cross product is NaN");
    return k;
  }

  void start() {
    for (std::uint32_t s = 0; s < n0_; ++s) (void)turn(s);
    for (std::uint32_t s = 0; s < n0_; ++s) {
      const Point a = pos_[s];
      const Point b = pos_[next_[s]];
      tree_.put(s, EdgeBoxTree::entry_of(a, b));
      term_[s] = (a.x - b.x) * (a.y + b.y);
      sum_ += term_[s];
      pre_[s] = sum_;
    }
    tree_.rebuild();
    reach_sq_ = max_sq_distance(pos_);
    for (std::uint32_t s = 0; s < n0_; ++s) refresh(s);
  }

  // Recomputes the candidate of corner w and its place in the order.
  void refresh(std::uint32_t w) {
    SlotCandidate& c = slots_[w];
    if (c.listed) order_.erase(Key{c.score, place_of(w)});
    c.listed = false;
    const float k = turn(w);
    const Point a = pos_[lp(w)], b = pos_[w], cc = pos_[ln(w)];
    if (k < 0.0f) {
      c.kind = Candidate::Kind::Concave;
      c.score = triangle_area(a, b, cc);
      c.listed = a != cc;
    } else if (k == 0.0f) {
      c.kind = Candidate::Kind::Collinear;
      c.score = 0.0f;
      c.listed = true;
    } else {
      if (!(turn(lp(w)) > 0.0f)) return;
      // ConvexConvex of the corners (p, q, w) and (q, w, d): q = lp(w) and w go, x comes in.
      c.kind = Candidate::Kind::ConvexConvex;
      const Point p = pos_[lp(lp(w))], q = a, d = cc;
      const std::optional<Point> x = meeting_point(p, q, d, b);
      if (!x) return;
      c.x = *x;
      c.score = triangle_area(q, *x, b);
      c.listed = x->x >= bbox_.x_min && x->x <= bbox_.x_max && x->y >= bbox_.y_min &&
                 x->y <= bbox_.y_max && *x != p && *x != d;
    }
    if (std::isnan(c.score)) c.score = kInf;
    if (c.listed) order_.insert(Key{c.score, place_of(w)});
  }

  // No polygon edge that avoids the excluded points crosses the candidate's new edges.
  bool passes_crossing_scan(std::uint32_t w) const {
    const SlotCandidate& c = slots_[w];
    if (c.kind == Candidate::Kind::Collinear) return true;
    Point excluded[4];
    Edge edges[2];
    std::size_t n_excluded = 3, n_edges = 1;
    if (c.kind == Candidate::Kind::Concave) {
      excluded[0] = pos_[lp(w)];
      excluded[1] = pos_[w];
      excluded[2] = pos_[ln(w)];
      edges[0] = {excluded[0], excluded[2]};
    } else {
      excluded[0] = pos_[lp(lp(w))];
      excluded[1] = pos_[lp(w)];
      excluded[2] = pos_[w];
      excluded[3] = pos_[ln(w)];
      n_excluded = 4;
      edges[0] = {excluded[0], c.x};
      edges[1] = {c.x, excluded[3]};
      n_edges = 2;
    }
    Rect box{edges[0].start.x, edges[0].start.y, edges[0].start.x, edges[0].start.y};
    for (std::size_t k = 0; k < n_edges; ++k) {
      for (const Point p : {edges[k].start, edges[k].end}) {
        box.x_min = std::min(box.x_min, p.x);
        box.x_max = std::max(box.x_max, p.x);
        box.y_min = std::min(box.y_min, p.y);
        box.y_max = std::max(box.y_max, p.y);
      }
    }
    return !tree_.any_meeting(box, [&](std::size_t s) {
      const Edge e{pos_[s], pos_[next_[s]]};
      for (std::size_t k = 0; k < n_excluded; ++k)
        if (excluded[k] == e.start || excluded[k] == e.end) return false;
      for (std::size_t k = 0; k < n_edges; ++k)
        if (edges_intersect(e, edges[k])) return true;
      return false;
    });
  }

  // Position, successor and predecessor after the change.
  Point pos_after(const Change& ch, std::uint32_t s) const {
    return ch.moves && s == ch.moved ? ch.x : pos_[s];
  }
  std::uint32_t next_after(const Change& ch, std::uint32_t s) const {
    const std::uint32_t t = next_[s];
    return t == ch.removed ? next_[t] : t;
  }
  std::uint32_t prev_after(const Change& ch, std::uint32_t s) const {
    const std::uint32_t t = prev_[s];
    return t == ch.removed ? prev_[t] : t;
  }
  std::uint32_t first_after(const Change& ch) const {
    return ch.removed == first_ ? next_[first_] : first_;
  }

  Change change_of(std::uint32_t w) const {
    const SlotCandidate& c = slots_[w];
    Change ch;
    ch.corner = w;
    if (c.kind == Candidate::Kind::ConvexConvex) {
      ch.removed = lp(w);
      ch.moves = true;
      ch.moved = w;
      ch.x = c.x;
    } else {
      ch.removed = w;
    }
    auto add = [&](std::uint32_t s) {
      for (int k = 0; k < ch.count; ++k)
        if (ch.slots[k] == s) return;
      ch.slots[ch.count++] = s;
    };
    add(prev_[ch.removed]);
    if (ch.moves) {
      add(ch.moved);
      add(prev_after(ch, ch.moved));
    }
    return ch;
  }

  // Puts the change's edges into the tree and keeps them there when the changed polygon is well
  // spaced; otherwise the tree is restored.
  bool apply_if_well_spaced(Change& ch) {
    for (int k = 0; k < ch.count; ++k) {
      const std::uint32_t s = ch.slots[k];
      ch.saved[k] = tree_.at(s);
      tree_.set(s, EdgeBoxTree::entry_of(pos_after(ch, s), pos_after(ch, next_after(ch, s))));
    }
    ch.saved_removed = tree_.at(ch.removed);
    tree_.set(ch.removed, EdgeBoxTree::Entry{});
    const EdgeBoxTree::Entry& t = tree_.total();
    // No two vertices are farther apart than reach_sq_ allows, except possibly the new vertex.
    ch.reach_sq = ch.moves ? std::max(reach_sq_, tree_.reach_sq_from(ch.x)) : reach_sq_;
    if (well_spaced(t.len2, t.x_max - t.x_min, t.y_max - t.y_min, ch.reach_sq,
                    [&] { return polygon_diameter(vertices_after(ch)); }))
      return true;
    tree_.set(ch.removed, ch.saved_removed);
    for (int k = ch.count; k-- > 0;) tree_.set(ch.slots[k], ch.saved[k]);
    return false;
  }

  // The shoelace sum after the change, summed in vertex order from the first vertex exactly as a
  // fresh sum would be. The prefix sums before the first changed edge stay; from there they are
  // recomputed (and stored) until, past the last changed edge, one equals its old value: the
  // remaining terms are the old ones, so the old total follows. A change at the first vertex
  // shifts every term, so the sum is redone from the start.
  float updated_sum(const Change& ch) {
    const std::uint32_t first = first_after(ch);
    const std::uint32_t last = prev_after(ch, first);
    auto fresh_term = [&](std::uint32_t s) {
      const Point a = pos_after(ch, s);
      const Point b = pos_after(ch, next_after(ch, s));
      return term_[s] = (a.x - b.x) * (a.y + b.y);
    };
    if (ch.removed == first_ || (ch.moves && ch.moved == first_)) {
      float sum = 0.0f;
      for (std::uint32_t s = first;; s = next_after(ch, s)) {
        sum += fresh_term(s);
        pre_[s] = sum;
        if (s == last) return sum;
      }
    }
    const std::uint32_t from = *std::min_element(ch.slots, ch.slots + ch.count);
    const std::uint32_t dirty_end = *std::max_element(ch.slots, ch.slots + ch.count);
    float sum = from == first ? 0.0f : pre_[prev_after(ch, from)];
    std::uint32_t s = from;
    for (;; s = next_after(ch, s)) {
      sum += fresh_term(s);
      pre_[s] = sum;
      if (s == last) return sum;
      if (s == dirty_end) break;
    }
    // Past the change every edge and its term are the old ones.
    for (s = next_after(ch, s);; s = next_[s]) {
      sum += term_[s];
      if (sum == pre_[s]) return sum_;
      pre_[s] = sum;
      if (s == last) return sum;
    }
  }

  // Carries out an accepted change (its edges are already in the tree, its prefix sums stored).
  void commit(const Change& ch) {
    const std::uint32_t b = ch.removed;
    const std::uint32_t before = lp(b);
    const std::uint32_t after = ln(ch.moves ? ch.moved : b);
    SlotCandidate& gone = slots_[b];
    if (gone.listed) order_.erase(Key{gone.score, place_of(b)});
    gone.listed = false;
    if (b == first_) first_ = next_[b];
    next_[prev_[b]] = next_[b];
    prev_[next_[b]] = prev_[b];
    alive_[b] = 0;
    --n_;
    if (ch.moves) pos_[ch.moved] = ch.x;
    reach_sq_ = ch.reach_sq;
    // Every corner whose candidate reads a changed vertex or neighbourhood: up to two corners
    // before the change and three after it.
    std::uint32_t s = lp(before);
    for (int k = 0; k < 2; ++k, s = ln(s)) refresh(s);
    if (ch.moves) refresh(ch.moved);
    s = after;
    for (int k = 0; k < 3; ++k, s = ln(s)) refresh(s);
  }

  std::vector<Point> vertices() const {
    std::vector<Point> v;
    v.reserve(n_);
    std::uint32_t s = first_;
    do {
      v.push_back(pos_[s]);
      s = next_[s];
    } while (s != first_);
    return v;
  }

  std::vector<Point> vertices_after(const Change& ch) const {
    std::vector<Point> v;
    v.reserve(n_ - 1);
    const std::uint32_t first = first_after(ch);
    std::uint32_t s = first;
    do {
      v.push_back(pos_after(ch, s));
      s = next_after(ch, s);
    } while (s != first);
    return v;
  }

  // The debug form of the candidate of corner w, with the corners' positions in the current
  // vertex list.
  std::string debug_candidate(std::uint32_t w) const {
    auto index = [&](std::uint32_t slot) {
      std::size_t r = 0;
      for (std::uint32_t s = 0; s < slot; ++s) r += alive_[s];
      return r;
    };
    auto corner = [&](std::uint32_t c) { return Corner{index(lp(c)), index(c), index(ln(c))}; };
    const SlotCandidate& c = slots_[w];
    Candidate candidate{c.kind, corner(w)};
    if (c.kind == Candidate::Kind::ConvexConvex) candidate = {c.kind, corner(lp(w)), corner(w)};
    return candidate.debug();
  }

  bool inflate_;
  std::size_t n0_;
  std::size_t n_;
  Rect bbox_;
  std::vector<Point> pos_;
  std::vector<std::uint32_t> next_, prev_;
  std::vector<std::uint8_t> alive_;
  std::vector<float> pre_;   // running shoelace sum up to and including the slot's edge
  std::vector<float> term_;  // shoelace term of the slot's edge
  float sum_ = 0.0f;
  double reach_sq_ = 0.0;  // bounds the squared distance of every pair of current vertices
  std::uint32_t first_ = 0;
  std::vector<SlotCandidate> slots_;
  std::set<Key> order_;
  EdgeBoxTree tree_;
};

}  // namespace

std::string Corner::debug() const {
  return fmt::format("Corner({}, {}, {})", previous, current, next);
}

std::string Candidate::debug() const {
  switch (kind) {
    case Kind::Concave:
      return fmt::format("Concave({})", corner.debug());
    case Kind::ConvexConvex:
      return fmt::format("ConvexConvex({}, {})", corner.debug(), second.debug());
    case Kind::Collinear:
      return fmt::format("Collinear({})", corner.debug());
  }
  return {};
}

float candidate_score(std::span<const Point> v, const Candidate& c) {
  switch (c.kind) {
    case Candidate::Kind::Concave:
      return triangle_area(v[c.corner.previous], v[c.corner.current], v[c.corner.next]);
    case Candidate::Kind::Collinear:
      return 0.0f;
    case Candidate::Kind::ConvexConvex: {
      const auto x = convex_convex_vertex(v, c.corner, c.second);
      if (const Point* p = std::get_if<Point>(&x))
        return triangle_area(v[c.corner.current], *p, v[c.corner.next]);
      return std::numeric_limits<float>::infinity();
    }
  }
  return std::numeric_limits<float>::infinity();
}

std::variant<Point, InvalidCandidate> convex_convex_vertex(std::span<const Point> v,
                                                           const Corner& first,
                                                           const Corner& second) {
  BELTRA_INVARIANT(second.previous == first.current && second.current == first.next,
                   "non-consecutive corners {},{}", first.debug(), second.debug());
  const Point p = v[first.previous];
  const Point q = v[first.current];
  const Point s = v[second.next];
  const Point t = v[second.current];
  BELTRA_INVARIANT(p != q, "degenerate edge, {} == {}", p.debug(), q.debug());
  BELTRA_INVARIANT(s != t, "degenerate edge, {} == {}", s.debug(), t.debug());
  if (const std::optional<Point> x = meeting_point(p, q, s, t)) return *x;
  return InvalidCandidate{};
}

SPolygon simplify_shape(const SPolygon& polygon, ShapeModifyMode mode, float max_area_change) {
  const float a0 = polygon.area;
  const std::size_t n0 = polygon.vertices.size();
  std::vector<Point> v = Simplifier(polygon, mode).run(a0, max_area_change);

  Result<SPolygon> result = SPolygon::try_new(std::move(v));
  BELTRA_INVARIANT(result.ok(), "simplification produced an invalid polygon: {}",
                   result.error().message());
  SPolygon simplified = std::move(result).value();
  if (simplified.vertices.size() < n0) {
    LOG_INFO(kTarget, "[PS] simplified from {} to {} edges with {}% area difference", n0,
             simplified.vertices.size(), display_float((simplified.area - a0) / a0 * 100.0f, 3));
  } else {
    LOG_INFO(kTarget, "[PS] no simplification possible within area change constraints");
  }
  return simplified;
}

}  // namespace beltra
