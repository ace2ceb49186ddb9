#include "beltra/geometry/fail_fast/pole.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "beltra/geometry/primitives/simple_polygon.hpp"
#include "beltra/util/lanes.hpp"
#include "beltra/util/invariant.hpp"

namespace beltra {
namespace {

// Edges in columns, padded to whole blocks with copies of edge 0 (a copy leaves every minimum
// unchanged). The differences and squared lengths are those of the plain point-segment formula.
constexpr std::size_t kBlock = 8;

struct EdgeColumns {
  std::vector<float> data;
  std::size_t n_blocks = 0;
  const float* ax;
  const float* ay;
  const float* bx;
  const float* by;
  const float* abx;
  const float* aby;
  const float* len2;

  explicit EdgeColumns(const std::vector<Point>& v) {
    const std::size_t n = v.size();
    n_blocks = (n + kBlock - 1) / kBlock;
    const std::size_t m = n_blocks * kBlock;
    data.resize(7 * m);
    float* col[7];
    for (std::size_t c = 0; c < 7; ++c) col[c] = data.data() + c * m;
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t k = i < n ? i : 0;
      const Point a = v[k];
      const Point b = v[k + 1 == n ? 0 : k + 1];
      const Point ab = b - a;
      col[0][i] = a.x;
      col[1][i] = a.y;
      col[2][i] = b.x;
      col[3][i] = b.y;
      col[4][i] = ab.x;
      col[5][i] = ab.y;
      col[6][i] = dot(ab, ab);
    }
    ax = col[0];
    ay = col[1];
    bx = col[2];
    by = col[3];
    abx = col[4];
    aby = col[5];
    len2 = col[6];
  }

  // Smallest squared distance from c to the edges of block b, with m2 as start value; NaN
  // distances are skipped. Per edge: projection t = ((c - a) . ab) / |ab|^2, the closest point is
  // a for t < 0 (or a NaN t, or a zero-length edge), b for t > 1, else a + ab t.
  float block_min(std::size_t b, Point c, float m2) const {
    using namespace detail;
    const F4 cx = splat4(c.x), cy = splat4(c.y), zero = splat4(0.0f), one = splat4(1.0f);
    alignas(16) float acc[kBlock];
    for (std::size_t i = b * kBlock, l = 0; l < kBlock; i += 4, l += 4) {
      const F4 a_x = load4(ax + i), a_y = load4(ay + i);
      const F4 d_x = load4(abx + i), d_y = load4(aby + i), l2 = load4(len2 + i);
      const F4 t = ((cx - a_x) * d_x + (cy - a_y) * d_y) / l2;
      const M4 proper = l2 != zero;
      const M4 past_end = proper & (t > one);
      const M4 inside = proper & (t >= zero) & (t <= one);
      const F4 qx = select4(past_end, load4(bx + i), select4(inside, a_x + d_x * t, a_x));
      const F4 qy = select4(past_end, load4(by + i), select4(inside, a_y + d_y * t, a_y));
      const F4 dx = cx - qx, dy = cy - qy;
      store4(acc + l, dx * dx + dy * dy);
    }
    for (std::size_t l = 0; l < kBlock; ++l) m2 = acc[l] < m2 ? acc[l] : m2;
    return m2;
  }
};

// Boxes of the edge blocks in a complete binary tree, for a lower bound of what block_min can
// return for any block below a node.
class BlockTree {
 public:
  explicit BlockTree(const EdgeColumns& e) {
    while (leaves_ < e.n_blocks) leaves_ *= 2;
    constexpr double inf = std::numeric_limits<double>::infinity();
    nodes_.assign(2 * leaves_, Node{inf, inf, -inf, -inf, 0.0});
    for (std::size_t b = 0; b < e.n_blocks; ++b) {
      Node& n = nodes_[leaves_ + b];
      for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
        n.x_min = std::min({n.x_min, double{e.ax[i]}, double{e.bx[i]}});
        n.x_max = std::max({n.x_max, double{e.ax[i]}, double{e.bx[i]}});
        n.y_min = std::min({n.y_min, double{e.ay[i]}, double{e.by[i]}});
        n.y_max = std::max({n.y_max, double{e.ay[i]}, double{e.by[i]}});
      }
      n.reach = std::max({std::fabs(n.x_min), std::fabs(n.x_max), std::fabs(n.y_min), std::fabs(n.y_max)});
    }
    for (std::size_t i = leaves_; i-- > 1;) {
      const Node& l = nodes_[2 * i];
      const Node& r = nodes_[2 * i + 1];
      nodes_[i] = {std::min(l.x_min, r.x_min), std::min(l.y_min, r.y_min), std::max(l.x_max, r.x_max),
                   std::max(l.y_max, r.y_max), std::max(l.reach, r.reach)};
    }
  }

  std::size_t leaves() const { return leaves_; }

  // A lower bound of every squared distance block_min computes from c to an edge below node i:
  // the distance to the node's box, less a margin far above the float rounding of the closest
  // point and of the squares. +inf for an empty node.
  double lower_sq(std::size_t i, Point c) const {
    const Node& n = nodes_[i];
    if (n.x_min > n.x_max) return std::numeric_limits<double>::infinity();
    const double dx = std::max({n.x_min - c.x, 0.0, c.x - n.x_max});
    const double dy = std::max({n.y_min - c.y, 0.0, c.y - n.y_max});
    const double margin = 1e-6 * (n.reach + std::fabs(double{c.x}) + std::fabs(double{c.y}));
    const double d = std::sqrt(dx * dx + dy * dy) - margin;
    return d > 0.0 ? d * d * (1.0 - 1e-6) : 0.0;
  }

 private:
  struct Node {
    double x_min, y_min, x_max, y_max, reach;
  };
  std::size_t leaves_ = 1;
  std::vector<Node> nodes_;
};

// Existing poles in columns, padded to whole lanes with copies of pole 0.
struct PoleColumns {
  std::vector<float> data;
  std::size_t n = 0;  // padded count, a multiple of 4 (0 without poles)
  const float* cx = nullptr;
  const float* cy = nullptr;
  const float* r = nullptr;
  const float* r2 = nullptr;

  explicit PoleColumns(std::span<const Circle> poles) {
    if (poles.empty()) return;
    n = (poles.size() + 3) & ~std::size_t{3};
    data.resize(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
      const Circle& p = poles[i < poles.size() ? i : 0];
      data[i] = p.center.x;
      data[n + i] = p.center.y;
      data[2 * n + i] = p.radius;
      data[3 * n + i] = p.radius * p.radius;
    }
    cx = data.data();
    cy = cx + n;
    r = cy + n;
    r2 = r + n;
  }

  // Whether c lies strictly outside every pole (squared distance above the squared radius), and
  // the smallest distance from c to a pole's rim, |radius - |c - centre||, NaN skipped.
  bool clear_of(Point c, float& rim) const {
    using namespace detail;
    const F4 x = splat4(c.x), y = splat4(c.y);
    F4 m = splat4(std::numeric_limits<float>::infinity());
    unsigned outside = 0xF;
    for (std::size_t i = 0; i < n; i += 4) {
      const F4 dx = x - load4(cx + i), dy = y - load4(cy + i);
      const F4 sq = dx * dx + dy * dy;
      outside &= bits4(sq > load4(r2 + i));
      const F4 e = abs4(load4(r + i) - sqrt4(sq));
      m = select4(e < m, e, m);
    }
    alignas(16) float lanes[4];
    store4(lanes, m);
    float best = std::numeric_limits<float>::infinity();
    for (const float e : lanes) best = e < best ? e : best;
    rim = best;
    return outside == 0xF;
  }
};

// A queued cell, evaluated only when it is taken from the queue.
struct Pending {
  Rect cell;
  unsigned depth;
};

// First-in first-out queue over one vector; the consumed front is dropped in bulk.
class CellQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  void push(const Pending& p) { items_.push_back(p); }
  Pending pop() {
    const Pending p = items_[head_++];
    if (head_ >= 1024 && 2 * head_ >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return p;
  }

 private:
  std::vector<Pending> items_;
  std::size_t head_ = 0;
};

Rect quadrant(float x_min, float y_min, float x_max, float y_max) {
  const auto r = Rect::try_new(x_min, y_min, x_max, y_max);
  BELTRA_INVARIANT(r.ok(), "{}", r.error().display());
  return *r;
}

// Breadth-first subdivision. A cell's clearance d is the smallest distance from its centre to an
// edge or to the rim of an existing pole; the cell counts with +d when its centre is inside the
// polygon and outside every pole, else with -d. A cell becomes the best circle when its value
// beats the best radius (the threshold) and is split while value + half diagonal beats it.
//
// A cell changes nothing when neither happens. The threshold only grows, so cells are evaluated
// when they leave the queue, and the evaluation stops as soon as that is certain: any partial
// minimum bounds d from above, so once bound + half diagonal <= threshold no sign and no further
// edge can make the cell count; an unusable centre with half diagonal <= threshold cannot count
// either. Both tests compare values computed exactly as the full evaluation computes them, so
// the poles found are the same as with every cell evaluated in full.
std::optional<Circle> search_pole(const SPolygon& polygon, std::span<const Circle> poles,
                                  unsigned max_depth, bool first_only) {
  Rect start = polygon.bbox;
  const float w = start.width();
  const float h = start.height();
  if (w > h) {
    start.y_min -= (w - h) / 2.0f;
    start.y_max += (w - h) / 2.0f;
  } else if (h > w) {
    start.x_min -= (h - w) / 2.0f;
    start.x_max += (h - w) / 2.0f;
  }

  const EdgeColumns edges(polygon.vertices);
  const BlockTree blocks(edges);
  const PoleColumns pole_cols(poles);
  struct Visit {
    std::size_t node;
    double lower;
  };
  Visit stack[128];
  constexpr float kFloatMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();

  CellQueue queue;
  queue.push({start, max_depth});
  std::optional<Circle> best;
  while (!queue.empty()) {
    const Pending node = queue.pop();
    const Rect& r = node.cell;
    const float threshold = best ? best->radius : 0.0f;
    const Point c{static_cast<float>((double{r.x_min} + double{r.x_max}) * 0.5),
                  static_cast<float>((double{r.y_min} + double{r.y_max}) * 0.5)};
    const float half_diagonal = distance({r.x_max, r.y_max}, {r.x_min, r.y_min}) * 0.5f;

    float pole_d = kInf;
    bool usable = pole_cols.clear_of(c, pole_d);
    if (!usable && half_diagonal <= threshold) continue;
    auto dead = [&](float bound) { return bound + half_diagonal <= threshold; };
    if (dead(std::min(pole_d, kFloatMax))) continue;

    // Squared edge distances, nearest blocks first; a subtree that cannot hold a smaller
    // distance than the one found is skipped (the minimum is the same as over every block), and
    // the bound is checked after each block.
    float m2 = kInf;
    bool is_dead = false;
    std::size_t top = 0;
    stack[top++] = {1, blocks.lower_sq(1, c)};
    while (top > 0) {
      const auto [i, lower] = stack[--top];
      if (lower >= m2) continue;
      if (i >= blocks.leaves()) {
        const float m = edges.block_min(i - blocks.leaves(), c, m2);
        if (m < m2) m2 = m;
        if (dead(std::min({std::sqrt(m2), kFloatMax, pole_d}))) {
          is_dead = true;
          break;
        }
        continue;
      }
      const Visit left{2 * i, blocks.lower_sq(2 * i, c)};
      const Visit right{2 * i + 1, blocks.lower_sq(2 * i + 1, c)};
      const bool left_nearer = left.lower <= right.lower;
      stack[top++] = left_nearer ? right : left;
      stack[top++] = left_nearer ? left : right;
    }
    if (is_dead) continue;
    const float d = std::min({std::sqrt(m2), kFloatMax, pole_d});
    if (usable) usable = collides_with_point(polygon, c);
    const float distance = usable ? d : -d;

    float t = threshold;
    if (distance > t) {
      const auto circle = Circle::try_new(c, distance);
      BELTRA_INVARIANT(circle.ok(), "{}", circle.error().display());
      best = *circle;
      if (first_only) return best;
      t = distance;
    }
    if (distance + half_diagonal > t && node.depth > 0 && r.x_min < c.x && c.x < r.x_max &&
        r.y_min < c.y && c.y < r.y_max) {
      const unsigned dd = node.depth - 1;
      queue.push({quadrant(c.x, c.y, r.x_max, r.y_max), dd});
      queue.push({quadrant(r.x_min, c.y, c.x, r.y_max), dd});
      queue.push({quadrant(r.x_min, r.y_min, c.x, c.y), dd});
      queue.push({quadrant(c.x, r.y_min, r.x_max, c.y), dd});
    }
  }
  return best;
}

}  // namespace

std::optional<Circle> compute_pole(const SPolygon& polygon, std::span<const Circle> poles,
                                   unsigned max_depth) {
  return search_pole(polygon, poles, max_depth, false);
}

bool pole_exists(const SPolygon& polygon, unsigned max_depth) {
  return search_pole(polygon, {}, max_depth, true).has_value();
}

}  // namespace beltra
