// Writing the solution document: every entry and element on a line of its own, two blanks of
// indentation per level, empty containers as their two brackets, no final line feed.
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "beltra/io/json_document.hpp"
#include "beltra/io/json_text.hpp"

namespace beltra {
namespace {

// A streaming writer that appends straight to the caller's string and keeps only the nesting
// state. Every key, value and opening bracket goes through separate() first, which decides on
// comma, line break and indentation. Callers must balance begin and end calls and give each key
// exactly one value, since nothing here checks it. For example key("a"), begin_array(),
// value_u64(1), end_array() inside the root object puts "a": [ at two blanks, 1 at four and ] at
// two.
class PrettyWriter {
 public:
  explicit PrettyWriter(std::string& out) : out_(out) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }

  // Starts an entry of the current object; the value follows.
  void key(std::string_view k) {
    separate();
    append_json_string(out_, k);
    out_ += ": ";
    // Makes the next separate() do nothing, so the value stays on the line of its key.
    key_pending_ = true;
  }

  // NaN and the infinities come out as null, because append_json_float writes them so.
  void value_float(float v) {
    separate();
    append_json_float(out_, v);
  }
  void value_double(double v) {
    separate();
    append_json_float(out_, v);
  }
  void value_u64(std::uint64_t v) {
    separate();
    const fmt::format_int digits(v);
    out_.append(digits.data(), digits.size());
  }
  void value_true() {
    separate();
    out_ += "true";
  }
  void value_null() {
    separate();
    out_ += "null";
  }
  void value_string(std::string_view s) {
    separate();
    append_json_string(out_, s);
  }

 private:
  // Before a value or key: the comma after the previous entry and the new line, unless the
  // value directly follows its key.
  void separate() {
    // The key has already written the comma and the indentation for this entry, so the flag is
    // used up and nothing is added.
    if (key_pending_) {
      key_pending_ = false;
      return;
    }
    // The root value has no container around it and gets neither comma nor line break, so the
    // document starts with its bracket.
    if (levels_.empty()) return;
    if (levels_.back()) out_ += ',';
    levels_.back() = true;
    // The depth counts the containers open now, so an entry of the root object is at level 1 and
    // gets two blanks.
    newline(levels_.size());
  }
  void open(char bracket) {
    separate();
    out_ += bracket;
    // Pushed only after separate() has run, so that the bracket counts as an entry of the parent
    // and not of the container it opens.
    levels_.push_back(false);
  }
  void close(char bracket) {
    // Needs an open container, as back() on an empty vector is undefined. The flag is read before
    // the pop; the line break comes after it, so the closing bracket is indented like the line
    // that opened the container. Without entries the bracket follows directly, giving [] or {}.
    const bool had_entries = levels_.back();
    levels_.pop_back();
    if (had_entries) newline(levels_.size());
    out_ += bracket;
  }
  void newline(std::size_t level) {
    out_ += '\n';
    out_.append(2 * level, ' ');
  }

  std::string& out_;
  std::vector<bool> levels_;  // per open container: whether it has an entry yet
  bool key_pending_ = false;
};

// A point is an array of x and y, not an object. Its coordinates are elements like others, so each
// takes a line of its own.
void write_point(PrettyWriter& w, const ExtPoint& p) {
  w.begin_array();
  w.value_double(p.x);
  w.value_double(p.y);
  w.end_array();
}

void write_points(PrettyWriter& w, const std::vector<ExtPoint>& points) {
  w.begin_array();
  for (const ExtPoint& p : points) write_point(w, p);
  w.end_array();
}

void write_floats(PrettyWriter& w, const std::vector<float>& values) {
  w.begin_array();
  for (float v : values) w.value_float(v);
  w.end_array();
}

void write_polygon(PrettyWriter& w, const ExtPolygon& p) {
  w.begin_object();
  w.key("outer");
  write_points(w, p.outer);
  w.key("inner");
  w.begin_array();
  for (const auto& hole : p.inner) write_points(w, hole);
  w.end_array();
  w.end_object();
}

// Visitor over the rotation variants. It only adds entries to an object that write_item has
// already opened and closes afterwards, and "mode" tells a reader which further key to expect.
struct RotationWriter {
  PrettyWriter& w;
  void operator()(const ExtRotation::Discrete& d) const {
    w.key("mode");
    w.value_string("discrete");
    w.key("angles");
    write_floats(w, d.angles);
  }
  void operator()(const ExtRotation::Stepped& s) const {
    w.key("mode");
    w.value_string("stepped");
    w.key("step");
    w.value_float(s.step);
  }
  // This mode has no parameters, so "mode" is the sole entry.
  void operator()(const ExtRotation::Continuous&) const {
    w.key("mode");
    w.value_string("continuous");
  }
};

// Visitor over the shape variants, writing "type" and then "data" into the object opened by
// write_item. The form of "data" depends on "type": an object for a rectangle or polygon, an array
// for the other two.
struct ShapeWriter {
  PrettyWriter& w;
  void operator()(const ExtShape::Rectangle& r) const {
    w.key("type");
    w.value_string("rectangle");
    w.key("data");
    w.begin_object();
    w.key("x_min");
    w.value_double(r.x_min);
    w.key("y_min");
    w.value_double(r.y_min);
    w.key("width");
    w.value_double(r.width);
    w.key("height");
    w.value_double(r.height);
    w.end_object();
  }
  void operator()(const ExtShape::SimplePolygon& s) const {
    w.key("type");
    w.value_string("simple_polygon");
    w.key("data");
    write_points(w, s.points);
  }
  void operator()(const ExtPolygon& p) const {
    w.key("type");
    w.value_string("polygon");
    w.key("data");
    write_polygon(w, p);
  }
  void operator()(const ExtShape::MultiPolygon& m) const {
    w.key("type");
    w.value_string("multi_polygon");
    w.key("data");
    w.begin_array();
    for (const ExtPolygon& p : m.polygons) write_polygon(w, p);
    w.end_array();
  }
};

void write_item(PrettyWriter& w, const ExtItem& item) {
  w.begin_object();
  w.key("id");
  w.value_u64(item.base.id);
  w.key("orientation");
  w.begin_object();
  w.key("rotation");
  w.begin_object();
  std::visit(RotationWriter{w}, item.base.orientation.rotation.value);
  w.end_object();
  // Empty axes leave the key out altogether, whereas a missing minimum quality below keeps its key
  // with the value null.
  if (!item.base.orientation.reflection_axes.empty()) {
    w.key("reflection_axes");
    write_floats(w, item.base.orientation.reflection_axes);
  }
  w.end_object();
  w.key("shape");
  w.begin_object();
  std::visit(ShapeWriter{w}, item.base.shape.value);
  w.end_object();
  w.key("min_quality");
  if (item.base.min_quality) w.value_u64(*item.base.min_quality);
  else w.value_null();
  w.key("demand");
  w.value_u64(item.demand);
  w.end_object();
}

void write_placed_item(PrettyWriter& w, const ExtPlacedItem& p) {
  w.begin_object();
  w.key("item_id");
  w.value_u64(p.item_id);
  w.key("transformation");
  w.begin_object();
  // The key appears only for reflected items, so its absence stands for false.
  if (p.transformation.reflected) {
    w.key("reflected");
    w.value_true();
  }
  w.key("rotation");
  w.value_float(p.transformation.rotation);
  w.key("translation");
  w.begin_array();
  w.value_double(p.transformation.translation.x);
  w.value_double(p.transformation.translation.y);
  w.end_array();
  w.end_object();
  w.end_object();
}

void write_solution(PrettyWriter& w, const ExtSPSolution& s) {
  w.begin_object();
  w.key("strip_width");
  w.value_float(s.strip_width);
  w.key("layout");
  w.begin_object();
  w.key("container_id");
  w.value_u64(s.layout.container_id);
  w.key("placed_items");
  w.begin_array();
  for (const ExtPlacedItem& p : s.layout.placed_items) write_placed_item(w, p);
  w.end_array();
  // The layout and the solution each carry a density; the two are written from their own fields
  // and are not compared here.
  w.key("density");
  w.value_float(s.layout.density);
  w.end_object();
  w.key("density");
  w.value_float(s.density);
  w.key("run_time_sec");
  w.value_u64(s.run_time_sec);
  w.end_object();
}

}  // namespace

std::string write_output_document(const ExtSPOutput& document) {
  std::string out;
  // The writer holds a reference to out, so out has to be declared first and stay in place until
  // the last call.
  PrettyWriter w(out);
  const ExtSPInstance& inst = document.instance;
  w.begin_object();
  w.key("name");
  w.value_string(inst.name);
  w.key("min_item_separation");
  w.value_float(inst.min_item_separation);
  w.key("items");
  w.begin_array();
  for (const ExtItem& item : inst.items) write_item(w, item);
  w.end_array();
  w.key("strip_height");
  w.value_float(inst.strip_height);
  w.key("solution");
  write_solution(w, document.solution);
  w.end_object();
  return out;
}

// Builds the whole text in memory before the first write, then loops until the descriptor has
// taken it all. On an error, part of the text may already have been written. The descriptor stays
// open and belongs to the caller.
Status write_output_json(const ExtSPOutput& document, int fd) {
  const std::string text = write_output_document(document);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write may accept fewer bytes than asked, for instance on a pipe; p and left then move on by
    // n and the rest is tried again.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal arrived before any byte was transferred, so the same range is simply repeated.
      if (errno == EINTR) continue;
      const int e = errno;
      return Error(std::strerror(e));
    }
    // Without this exit a descriptor that keeps accepting nothing would make the loop spin
    // forever.
    if (n == 0) return Error("failed to write whole buffer");
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return ok_status();
}

}  // namespace beltra
