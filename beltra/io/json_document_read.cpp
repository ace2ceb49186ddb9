// Reading the input document into the external records.
//
// Most records are read straight from the text. Items are read in two steps: `demand` at once,
// every other key held as a parsed tree until the item's closing brace, then converted; the
// instance keys of a solution document are held the same way until its closing brace. Errors of
// a held conversion carry the position of that closing brace.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <vector>

#include "beltra/io/json_cursor.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/io/json_tree.hpp"

namespace beltra {
namespace {

using detail::describe;
using detail::expected_names;
using detail::JsonCursor;
using detail::JsonFailure;
using detail::JsonKind;
using detail::JsonScalar;
using detail::JsonTree;

// Thrown as it stands by item_base() when an item has one of the three older orientation keys;
// other unknown item keys are ignored there.
constexpr std::string_view kLegacyOrientation =
    "legacy orientation fields are not supported; use orientation.rotation";

// Leaves the reading by exception; parse_solution_document(), parse_instance() and
// parse_input_json() catch it and turn it into an error value. TreeReader has a member of the same
// name that supplies the offset itself.
[[noreturn]] void fail(std::string message, std::size_t at) { throw JsonFailure{std::move(message), at}; }

// Also takes arrays and objects: a JsonScalar carrying just the container kind is enough for the
// message, which is how callers report a bracket where a scalar belongs.
std::string invalid_type(const JsonScalar& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}
std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate_field(std::string_view key) { return fmt::format("duplicate field `{}`", key); }
// For arrays that end too early; `n` is normally the number of elements that were there.
std::string invalid_length(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}
// More elements than a held record's array form has fields.
std::string too_many_elements(std::size_t given, std::size_t fields) {
  // Three elements for a two-field record give "invalid length 3, expected 2 elements in
  // sequence"; with `fields` 1 the word is "element", and with 0 it is "elements" again.
  return fmt::format("invalid length {}, expected {} element{} in sequence", given, fields,
                     fields == 1 ? "" : "s");
}

// ---- Scalar conversions, shared by text and held values; `at` is the offset to blame. ----

float to_f32(double d) {
  // From FLT_MAX plus half an ulp on, round-to-nearest gives an infinity.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  // One ulp at FLT_MAX is 2^104, so the threshold above is FLT_MAX plus 2^103, which is exactly
  // 0x1.ffffffp127 as a double.
  constexpr float kMax = std::numeric_limits<float>::max();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // Both range checks must come before the cast: converting a double beyond the float range is
  // undefined behaviour in C++, so the result is chosen by hand.
  if (std::fabs(d) >= kRoundsToInfinity) return d > 0 ? kInf : -kInf;
  // Between FLT_MAX and the threshold the nearest float is still FLT_MAX, so such a value is
  // clamped and does not become an infinity.
  if (std::fabs(d) > static_cast<double>(kMax)) return d > 0 ? kMax : -kMax;
  return static_cast<float>(d);
}

// Integers go straight to float and are rounded once; a detour through double could round twice.
// The whole 64-bit range lies within float's range, so only the F64 case needs to_f32().
float f32_of(const JsonScalar& v, std::size_t at) {
  switch (v.kind) {
    case JsonKind::U64: return static_cast<float>(v.u);
    case JsonKind::I64: return static_cast<float>(v.i);
    case JsonKind::F64: return to_f32(v.f);
    default: fail(invalid_type(v, "f32"), at);
  }
}

// A number the format reads as f32 but the records keep at 64 bits (outline coordinates).
double wide_f32_of(const JsonScalar& v, std::size_t at) {
  // Differs from f32_of() in that nothing is narrowed: 1e300 stays 1e300 here, where to_f32()
  // would give an infinity. The error text still says "f32", the type the format names.
  switch (v.kind) {
    case JsonKind::U64: return static_cast<double>(v.u);
    case JsonKind::I64: return static_cast<double>(v.i);
    case JsonKind::F64: return v.f;
    default: fail(invalid_type(v, "f32"), at);
  }
}

// Converts just as wide_f32_of() does; what differs is the type named in the message.
double f64_of(const JsonScalar& v, std::size_t at) {
  switch (v.kind) {
    case JsonKind::U64: return static_cast<double>(v.u);
    case JsonKind::I64: return static_cast<double>(v.i);
    case JsonKind::F64: return v.f;
    default: fail(invalid_type(v, "f64"), at);
  }
}

// A signed integer is the right type with an unusable value, so it gets "invalid value"; every
// other kind gets "invalid type". A number held as F64 is refused even when it is whole.
std::uint64_t unsigned_of(const JsonScalar& v, std::size_t at, std::string_view expected) {
  if (v.kind == JsonKind::U64) return v.u;
  if (v.kind == JsonKind::I64) fail(fmt::format("invalid value: {}, expected {}", describe(v), expected), at);
  fail(invalid_type(v, expected), at);
}

bool bool_of(const JsonScalar& v, std::size_t at) {
  if (v.kind != JsonKind::Bool) fail(invalid_type(v, "a boolean"), at);
  return v.b;
}

std::string string_of(const JsonScalar& v, std::size_t at) {
  if (v.kind != JsonKind::String) fail(invalid_type(v, "a string"), at);
  // Copied because the view may point into the cursor's scratch buffer, which the next string read
  // overwrites.
  return std::string(v.s);
}

// ---- Held values ----

struct Entry {
  // A view, so the text it points to must outlive the entry. TextReader::item() leaves it empty at
  // first and fills it in after the closing brace.
  std::string_view key;
  // Index of the value's node in the JsonTree the entry came from; it means nothing once that tree
  // has been cleared.
  std::uint32_t value;
};

// Converts held trees; every failure carries the same offset.
class TreeReader {
 public:
  // Keeps a reference to the tree, so the tree must stay alive and unchanged while the reader is
  // used. `blame` is the offset given with every failure, because the nodes are converted after
  // the text has been passed.
  TreeReader(const JsonTree& tree, std::size_t blame) : t_(tree), at_(blame) {}

  // The qualification is needed: inside the class the plain name finds this member and not the
  // free function.
  [[noreturn]] void fail(std::string message) const { beltra::fail(std::move(message), at_); }

  // Also called on array and object nodes when a message needs their kind.
  JsonScalar scalar(std::uint32_t n) const { return t_.scalar(n); }
  JsonKind kind(std::uint32_t n) const { return t_.node(n).kind; }
  // Elements for an array, key and value pairs for an object.
  std::uint32_t count(std::uint32_t n) const { return t_.node(n).count; }
  // The k-th element of an array (k < count).
  std::uint32_t element(std::uint32_t n, std::uint32_t k) const {
    // Nodes lie in document order, a container directly before its contents, and `end` is the
    // index just past a node's subtree. For [[1,2],3] at node 0 the inner array is node 1 and ends
    // at 4, so element 1 is node 4. The walk takes k steps; use for_each_element() to visit a
    // whole array.
    std::uint32_t c = n + 1;
    while (k-- > 0) c = t_.node(c).end;
    return c;
  }
  template <class F>
  void for_each_element(std::uint32_t n, F&& f) const {
    // Precondition: `n` is an array. On an object this would treat keys as elements, so callers
    // check the kind first.
    std::uint32_t c = n + 1;
    for (std::uint32_t k = 0; k < count(n); ++k, c = t_.node(c).end) f(c);
  }
  template <class F>
  void for_each_entry(std::uint32_t n, F&& f) const {
    std::uint32_t c = n + 1;
    // Each pair is a key node followed at once by its value node, and the next key starts where
    // the value ends. In {"a":[1],"b":2} at node 0, "a" is node 1, its array node 2 with end 4,
    // and "b" is node 4. Repeated keys are all delivered; the callbacks must detect duplicates
    // themselves.
    for (std::uint32_t k = 0; k < count(n); ++k, c = t_.node(c + 1).end) f(Entry{t_.string(c), c + 1});
  }

  float f32(std::uint32_t n) const { return f32_of(scalar(n), at_); }
  double wide_f32(std::uint32_t n) const { return wide_f32_of(scalar(n), at_); }
  std::uint64_t u64(std::uint32_t n) const { return unsigned_of(scalar(n), at_, "u64"); }
  std::string string(std::uint32_t n) const { return string_of(scalar(n), at_); }

  // Must precede count() and element walks, which would give meaningless results on other kinds.
  void expect_array(std::uint32_t n, std::string_view expected) const {
    if (kind(n) != JsonKind::Array) fail(invalid_type(scalar(n), expected));
  }

  std::vector<float> floats(std::uint32_t n) const {
    expect_array(n, "a sequence");
    std::vector<float> out;
    out.reserve(count(n));
    for_each_element(n, [&](std::uint32_t e) { out.push_back(f32(e)); });
    return out;
  }

  ExtPoint point(std::uint32_t n) const {
    expect_array(n, "a tuple of size 2");
    const std::uint32_t len = count(n);
    // The length is checked step by step between the conversions, so the first problem in reading
    // order is the one reported: ["x"] fails on the string, not on the missing second element.
    if (len == 0) fail(invalid_length(0, "a tuple of size 2"));
    ExtPoint p;
    p.x = wide_f32(n + 1);
    if (len == 1) fail(invalid_length(1, "a tuple of size 2"));
    // The second element starts where the first one's subtree ends, the same node element(n, 1)
    // would find.
    p.y = wide_f32(t_.node(n + 1).end);
    // Surplus elements are reported last, after both coordinates have converted.
    if (len > 2) fail(too_many_elements(len, 2));
    return p;
  }

  std::vector<ExtPoint> points(std::uint32_t n) const {
    expect_array(n, "a sequence");
    std::vector<ExtPoint> out;
    out.reserve(count(n));
    // No minimum number of points is required; an empty array gives an empty list.
    for_each_element(n, [&](std::uint32_t e) { out.push_back(point(e)); });
    return out;
  }

  std::vector<std::vector<ExtPoint>> point_lists(std::uint32_t n) const {
    expect_array(n, "a sequence");
    std::vector<std::vector<ExtPoint>> out;
    out.reserve(count(n));
    for_each_element(n, [&](std::uint32_t e) { out.push_back(points(e)); });
    return out;
  }

  ExtPolygon polygon(std::uint32_t n) const {
    ExtPolygon p;
    // Accepts {"outer":…,"inner":…} or [outer, inner]. `inner` may be left out in both forms and
    // then stays as ExtPolygon initialises it. Unknown keys are ignored, unlike in rotation() and
    // orientation().
    if (kind(n) == JsonKind::Object) {
      bool has_outer = false, has_inner = false;
      for_each_entry(n, [&](Entry e) {
        if (e.key == "outer") {
          // Tested before the conversion, so a repeated key is reported as a duplicate even when
          // its second value is also malformed.
          if (has_outer) fail(duplicate_field("outer"));
          p.outer = points(e.value);
          has_outer = true;
        } else if (e.key == "inner") {
          if (has_inner) fail(duplicate_field("inner"));
          p.inner = point_lists(e.value);
          has_inner = true;
        }
      });
      if (!has_outer) fail(missing_field("outer"));
      return p;
    }
    expect_array(n, "struct ExtPolygon");
    const std::uint32_t len = count(n);
    if (len == 0) fail(invalid_length(0, "struct ExtPolygon with 2 elements"));
    p.outer = points(element(n, 0));
    if (len >= 2) p.inner = point_lists(element(n, 1));
    if (len > 2) fail(too_many_elements(len, 2));
    return p;
  }

  // ExtRotation's `mode`: the variant's name or index.
  int rotation_mode(std::uint32_t n) const {
    // The returned numbers 0, 1 and 2 are at once the variant indices accepted in the text and the
    // values rotation() branches on, so the order must stay the same in all three places.
    const JsonScalar v = scalar(n);
    if (v.kind == JsonKind::String) {
      if (v.s == "discrete") return 0;
      if (v.s == "stepped") return 1;
      if (v.s == "continuous") return 2;
      fail(fmt::format("unknown variant `{}`, expected {}", v.s,
                       expected_names({"discrete", "stepped", "continuous"})));
    }
    if (v.kind == JsonKind::U64) {
      if (v.u < 3) return static_cast<int>(v.u);
      fail(fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < 3", v.u));
    }
    // Reached by signed integers too: only the U64 kind counts as an index, so those are reported
    // as a wrong type and not as an index out of range.
    fail(invalid_type(v, "variant identifier"));
  }

  ExtRotation rotation(std::uint32_t n) const {
    ExtRotation r;
    if (kind(n) == JsonKind::Object) {
      // -1 means that no `mode` has been met yet.
      int mode = -1;
      std::vector<Entry> rest;
      for_each_entry(n, [&](Entry e) {
        if (e.key == "mode") {
          if (mode >= 0) fail(duplicate_field("mode"));
          mode = rotation_mode(e.value);
        } else {
          // Which fields are allowed depends on the mode, and `mode` may come last, so the other
          // entries wait until the object has been walked. {"step":90,"mode":"stepped"} holds
          // `step`, learns mode 1 and then converts 90.
          rest.push_back(e);
        }
      });
      if (mode < 0) fail(missing_field("mode"));
      if (mode == 2) {
        // The continuous form carries no data, so the first remaining key in document order is
        // named as unknown.
        if (!rest.empty()) fail(fmt::format("unknown field `{}`, there are no fields", rest.front().key));
        r.value = ExtRotation::Continuous{};
        return r;
      }
      const std::string_view field = mode == 0 ? "angles" : "step";
      bool has = false;
      for (const Entry& e : rest) {
        // Exactly one further field is allowed, and it must fit the mode: `step` beside mode
        // "discrete" is an unknown field, not one to skip.
        if (e.key != field) fail(fmt::format("unknown field `{}`, expected {}", e.key, expected_names({field})));
        if (has) fail(duplicate_field(field));
        has = true;
        if (mode == 0) r.value = ExtRotation::Discrete{floats(e.value)};
        else r.value = ExtRotation::Stepped{f32(e.value)};
      }
      if (!has) fail(missing_field(field));
      return r;
    }
    expect_array(n, "internally tagged enum ExtRotation");
    const std::uint32_t len = count(n);
    // An empty array is reported as a missing tag, not as an invalid length.
    if (len == 0) fail(missing_field("mode"));
    const int mode = rotation_mode(n + 1);
    // The tag is left out of the count, so lengths in the messages below refer to the elements
    // behind it: ["continuous", 1] gives "invalid length 1, expected 0 elements in sequence".
    const std::uint32_t rest = len - 1;
    if (mode == 2) {
      if (rest > 0) fail(too_many_elements(rest, 0));
      r.value = ExtRotation::Continuous{};
      return r;
    }
    if (rest == 0)
      fail(invalid_length(0, mode == 0 ? "struct variant ExtRotation::Discrete with 1 element"
                                       : "struct variant ExtRotation::Stepped with 1 element"));
    const std::uint32_t value = element(n, 1);
    if (mode == 0) r.value = ExtRotation::Discrete{floats(value)};
    else r.value = ExtRotation::Stepped{f32(value)};
    if (rest > 1) fail(too_many_elements(rest, 1));
    return r;
  }

  ExtOrientation orientation(std::uint32_t n) const {
    ExtOrientation o;
    // Object or [rotation, reflection_axes]; the axes are optional in both forms. Unknown keys are
    // errors here.
    if (kind(n) == JsonKind::Object) {
      bool has_rotation = false, has_axes = false;
      for_each_entry(n, [&](Entry e) {
        if (e.key == "rotation") {
          if (has_rotation) fail(duplicate_field("rotation"));
          o.rotation = rotation(e.value);
          has_rotation = true;
        } else if (e.key == "reflection_axes") {
          if (has_axes) fail(duplicate_field("reflection_axes"));
          o.reflection_axes = floats(e.value);
          has_axes = true;
        } else {
          fail(fmt::format("unknown field `{}`, expected {}", e.key,
                           expected_names({"rotation", "reflection_axes"})));
        }
      });
      if (!has_rotation) fail(missing_field("rotation"));
      return o;
    }
    expect_array(n, "struct ExtOrientation");
    const std::uint32_t len = count(n);
    if (len == 0) fail(invalid_length(0, "struct ExtOrientation with 2 elements"));
    o.rotation = rotation(element(n, 0));
    if (len >= 2) o.reflection_axes = floats(element(n, 1));
    if (len > 2) fail(too_many_elements(len, 2));
    return o;
  }

  // `type` in an object: the name as a string, or an object whose one key is the name.
  int shape_tag_in_map(std::uint32_t n) const {
    const JsonScalar v = scalar(n);
    if (v.kind == JsonKind::String) return shape_name(v.s);
    if (v.kind == JsonKind::Object) {
      // Only the {"name": unit} shape is meant, so the count must be checked before n + 1 and n +
      // 2 are used as its key and value.
      if (count(n) != 1) fail("invalid value: map, expected map with a single key");
      const int tag = shape_name(t_.string(n + 1));
      const std::uint32_t unit = n + 2;
      // The value behind the name must be empty: null and {} both pass, while [] does not.
      const bool is_unit = kind(unit) == JsonKind::Null || (kind(unit) == JsonKind::Object && count(unit) == 0);
      if (!is_unit) fail(invalid_type(scalar(unit), "unit"));
      return tag;
    }
    // A number is refused in the object form; only the array form accepts a variant index.
    fail(invalid_type(v, "string or map"));
  }

  // The tag element of the array form: the name or the index.
  int shape_tag_in_seq(std::uint32_t n) const {
    const JsonScalar v = scalar(n);
    if (v.kind == JsonKind::String) return shape_name(v.s);
    if (v.kind == JsonKind::U64) {
      if (v.u < 4) return static_cast<int>(v.u);
      fail(fmt::format("invalid value: integer `{}`, expected variant index 0 <= i < 4", v.u));
    }
    fail(invalid_type(v, "variant identifier"));
  }

  // Its results are the cases of shape_data() and the indices shape_tag_in_seq() lets through, so
  // a new shape must be added to all of them with the same number.
  int shape_name(std::string_view s) const {
    if (s == "rectangle") return 0;
    if (s == "simple_polygon") return 1;
    if (s == "polygon") return 2;
    if (s == "multi_polygon") return 3;
    fail(fmt::format("unknown variant `{}`, expected {}", s,
                     expected_names({"rectangle", "simple_polygon", "polygon", "multi_polygon"})));
  }

  ExtShape::Rectangle rectangle(std::uint32_t n) const {
    // Rectangles have no array form; [0, 0, 2, 1] fails here.
    if (kind(n) != JsonKind::Object) fail(invalid_type(scalar(n), "struct variant ExtShape::Rectangle"));
    // The order fixes the slot in `values` and `has`, the order in which missing fields are
    // reported, and the positions in the aggregate returned at the end.
    static constexpr std::string_view kKeys[4] = {"x_min", "y_min", "width", "height"};
    double values[4] = {};
    bool has[4] = {};
    for_each_entry(n, [&](Entry e) {
      for (int k = 0; k < 4; ++k) {
        // A key that matches none of the four falls through the loop and is ignored.
        if (e.key != kKeys[k]) continue;
        if (has[k]) fail(duplicate_field(kKeys[k]));
        values[k] = wide_f32(e.value);
        has[k] = true;
      }
    });
    for (int k = 0; k < 4; ++k)
      if (!has[k]) fail(missing_field(kKeys[k]));
    return {values[0], values[1], values[2], values[3]};
  }

  ExtShape shape_data(int tag, std::uint32_t n) const {
    ExtShape s;
    // `tag` must lie in 0 to 3, which both tag readers ensure; the default branch is
    // multi_polygon.
    switch (tag) {
      case 0: s.value = rectangle(n); break;
      case 1: s.value = ExtShape::SimplePolygon{points(n)}; break;
      case 2: s.value = polygon(n); break;
      default: {
        expect_array(n, "a sequence");
        ExtShape::MultiPolygon m;
        m.polygons.reserve(count(n));
        for_each_element(n, [&](std::uint32_t e) { m.polygons.push_back(polygon(e)); });
        s.value = std::move(m);
      }
    }
    return s;
  }

  ExtShape shape(std::uint32_t n) const {
    if (kind(n) == JsonKind::Object) {
      // `type` and `data` may come in either order. Whichever comes first is only remembered, and
      // the second one triggers the conversion, since the data cannot be interpreted without the
      // tag.
      int tag = -1;
      bool has_data = false;
      std::uint32_t data = 0;
      ExtShape s;
      for_each_entry(n, [&](Entry e) {
        if (e.key == "type") {
          if (tag >= 0) fail(duplicate_field("type"));
          tag = shape_tag_in_map(e.value);
          if (has_data) s = shape_data(tag, data);
        } else if (e.key == "data") {
          if (has_data) fail(duplicate_field("data"));
          has_data = true;
          // The node index stays valid because the tree does not change while it is being
          // converted.
          data = e.value;
          if (tag >= 0) s = shape_data(tag, data);
        }
      });
      if (tag < 0) fail(missing_field("type"));
      if (!has_data) fail(missing_field("data"));
      return s;
    }
    expect_array(n, "adjacently tagged enum ExtShape");
    const std::uint32_t len = count(n);
    if (len == 0) fail(invalid_length(0, "adjacently tagged enum ExtShape"));
    // The tag is converted before the length is checked, so ["circle"] reports the unknown variant
    // and not the missing second element.
    const int tag = shape_tag_in_seq(n + 1);
    if (len == 1) fail(invalid_length(1, "adjacently tagged enum ExtShape"));
    ExtShape s = shape_data(tag, element(n, 1));
    if (len > 2) fail(too_many_elements(len, 2));
    return s;
  }

  // The item's keys other than `demand`, in document order.
  ExtItemBase item_base(const std::vector<Entry>& entries) const {
    ExtItemBase b;
    bool has_id = false, has_orientation = false, has_shape = false, has_quality = false;
    // Conversions run in document order, so the first bad key decides the error; missing keys are
    // looked for only afterwards, in the fixed order id, orientation, shape.
    for (const Entry& e : entries) {
      if (e.key == "id") {
        if (has_id) fail(duplicate_field("id"));
        b.id = u64(e.value);
        has_id = true;
      } else if (e.key == "orientation") {
        if (has_orientation) fail(duplicate_field("orientation"));
        b.orientation = orientation(e.value);
        has_orientation = true;
      } else if (e.key == "shape") {
        if (has_shape) fail(duplicate_field("shape"));
        b.shape = shape(e.value);
        has_shape = true;
      } else if (e.key == "min_quality") {
        if (has_quality) fail(duplicate_field("min_quality"));
        // Set even for null: an explicit null leaves min_quality at its default but still counts
        // as given, so a second min_quality is a duplicate.
        has_quality = true;
        if (kind(e.value) != JsonKind::Null) b.min_quality = unsigned_of(scalar(e.value), at_, "usize");
      } else if (e.key == "allowed_orientations" || e.key == "allowed_rotations" ||
                 e.key == "allowed_reflection_axes") {
        fail(std::string(kLegacyOrientation));
      }
    }
    if (!has_id) fail(missing_field("id"));
    if (!has_orientation) fail(missing_field("orientation"));
    if (!has_shape) fail(missing_field("shape"));
    return b;
  }

  ExtItem item(std::uint32_t n, std::vector<Entry>& scratch) const {
    // Items are accepted only as objects, here as well as in TextReader::item().
    if (kind(n) != JsonKind::Object) fail(invalid_type(scalar(n), "struct ExtItem"));
    ExtItem item;
    bool has_demand = false;
    scratch.clear();
    for_each_entry(n, [&](Entry e) {
      if (e.key == "demand") {
        if (has_demand) fail(duplicate_field("demand"));
        // Converted during the walk while the other keys wait, which gives the same order of
        // errors as TextReader::item(): a bad demand is reported before a bad id, even if it comes
        // later in the item.
        item.demand = u64(e.value);
        has_demand = true;
      } else {
        scratch.push_back(e);
      }
    });
    if (!has_demand) fail(missing_field("demand"));
    item.base = item_base(scratch);
    return item;
  }

  std::vector<ExtItem> items(std::uint32_t n) const {
    expect_array(n, "a sequence");
    std::vector<ExtItem> out;
    out.reserve(count(n));
    // Shared by all items so that its storage is reused; item() empties it before each use.
    std::vector<Entry> scratch;
    for_each_element(n, [&](std::uint32_t e) { out.push_back(item(e, scratch)); });
    return out;
  }

 private:
  const JsonTree& t_;
  std::size_t at_;
};

// ---- Records read straight from the text ----

class TextReader {
 public:
  // One reader serves one reading: the cursor moves forward through the text, so each attempt at a
  // document starts with a new TextReader.
  explicit TextReader(std::string_view text) : c_(text) {}

  // A scalar where a value of the `expected` kind belongs; a container fails at its bracket.
  JsonScalar scalar(std::string_view expected) {
    // A container is refused at its opening bracket, before its content is looked at. At the end
    // of the text b is -1 and read_scalar() reports the failure.
    const int b = c_.peek();
    if (b == '[' || b == '{') {
      JsonScalar v;
      v.kind = b == '[' ? JsonKind::Array : JsonKind::Object;
      c_.fail_byte(invalid_type(v, expected));
    }
    return c_.read_scalar();
  }
  // (The scalar is read before the position it leaves is taken.)
  float f32() {
    const JsonScalar v = scalar("f32");
    // The offset is the one just behind the scalar, so a type error points to the end of the
    // value.
    return f32_of(v, c_.pos());
  }
  double wide_f32() {
    const JsonScalar v = scalar("f32");
    return wide_f32_of(v, c_.pos());
  }
  double f64() {
    const JsonScalar v = scalar("f64");
    return f64_of(v, c_.pos());
  }
  std::uint64_t u64() {
    const JsonScalar v = scalar("u64");
    return unsigned_of(v, c_.pos(), "u64");
  }
  bool boolean() {
    const JsonScalar v = scalar("a boolean");
    return bool_of(v, c_.pos());
  }
  std::string string() {
    const JsonScalar v = scalar("a string");
    return string_of(v, c_.pos());
  }

  // Opens a record given as an object (true) or in its array form (false).
  bool open_record(std::string_view expected) {
    // On true the caller goes on with for_each_key(), on false with next_element() or
    // expect_more() and a fresh `first`. The bracket has already been consumed.
    const int b = c_.peek();
    if (b == '{') {
      c_.begin_object();
      return true;
    }
    if (b == '[') {
      c_.begin_array();
      return false;
    }
    // Anything else is read to its end first, so a malformed scalar reports its own syntax error
    // and a well-formed one the wrong type.
    const JsonScalar v = c_.read_scalar();
    c_.fail_read(invalid_type(v, expected));
  }

  // Opens an array where only a sequence belongs.
  void open_array(std::string_view expected) {
    const int b = c_.peek();
    if (b == '[') {
      c_.begin_array();
      return;
    }
    const JsonScalar v = scalar(expected);  // an object fails here, at its brace
    c_.fail_read(invalid_type(v, expected));
  }

  void expect_more(bool& first, std::size_t index, std::string_view expected) {
    // `index` is the length to report, usually the number of elements read so far. When
    // next_element() returns false the closing bracket has been consumed, so the error points just
    // behind it. The same `first` must be passed for all elements of one array.
    if (!c_.next_element(first)) c_.fail_read(invalid_length(index, expected));
  }

  ExtPoint point() {
    const int b = c_.peek();
    if (b != '[') {
      const JsonScalar v = scalar("a tuple of size 2");
      c_.fail_read(invalid_type(v, "a tuple of size 2"));
    }
    c_.begin_array();
    bool first = true;
    ExtPoint p;
    expect_more(first, 0, "a tuple of size 2");
    p.x = wide_f32();
    expect_more(first, 1, "a tuple of size 2");
    p.y = wide_f32();
    c_.end_exact_array();
    return p;
  }

  ExtTranslation translation() {
    const int b = c_.peek();
    if (b != '[') {
      const JsonScalar v = scalar("a tuple of size 2");
      c_.fail_read(invalid_type(v, "a tuple of size 2"));
    }
    c_.begin_array();
    bool first = true;
    ExtTranslation t;
    expect_more(first, 0, "a tuple of size 2");
    // Read as f64, so translations keep their full precision, while the rotation beside them is
    // narrowed to f32.
    t.x = f64();
    expect_more(first, 1, "a tuple of size 2");
    t.y = f64();
    // A third element fails here with "trailing characters"; the held form of a pair counts the
    // elements and reports an invalid length.
    c_.end_exact_array();
    return t;
  }

  ExtTransformation transformation() {
    ExtTransformation t;
    static constexpr std::string_view kArray = "struct ExtTransformation with 3 elements";
    if (open_record("struct ExtTransformation")) {
      bool has_reflected = false, has_rotation = false, has_translation = false;
      for_each_key([&](std::string_view key) {
        if (key == "reflected") {
          // check_new() also reads the colon, so it must come exactly once before the value is
          // read.
          check_new(has_reflected, "reflected");
          t.reflected = boolean();
        } else if (key == "rotation") {
          check_new(has_rotation, "rotation");
          t.rotation = f32();
        } else if (key == "translation") {
          check_new(has_translation, "translation");
          t.translation = translation();
        } else {
          // Returning false promises that neither colon nor value has been touched; for_each_key()
          // then skips both.
          return false;
        }
        return true;
      });
      // `reflected` is not checked because it may be left out in the object form.
      if (!has_rotation) c_.fail_read(missing_field("rotation"));
      if (!has_translation) c_.fail_read(missing_field("translation"));
      return t;
    }
    bool first = true;
    // `reflected` has a default but comes first: leaving it out leaves out all.
    expect_more(first, 1, kArray);
    t.reflected = boolean();
    // [true] therefore reports length 1, just as [] does; only from [true, 0.5] on does the number
    // grow, to 2.
    expect_more(first, 1, kArray);
    t.rotation = f32();
    expect_more(first, 2, kArray);
    t.translation = translation();
    c_.end_exact_array();
    return t;
  }

  ExtPlacedItem placed_item() {
    ExtPlacedItem p;
    static constexpr std::string_view kArray = "struct ExtPlacedItem with 2 elements";
    if (open_record("struct ExtPlacedItem")) {
      bool has_id = false, has_transformation = false;
      for_each_key([&](std::string_view key) {
        if (key == "item_id") {
          check_new(has_id, "item_id");
          p.item_id = u64();
        } else if (key == "transformation") {
          check_new(has_transformation, "transformation");
          p.transformation = transformation();
        } else {
          return false;
        }
        return true;
      });
      // Checked after the closing brace, in a fixed order, so the offset is just behind the object
      // and the first missing key in this order is named.
      if (!has_id) c_.fail_read(missing_field("item_id"));
      if (!has_transformation) c_.fail_read(missing_field("transformation"));
      return p;
    }
    bool first = true;
    expect_more(first, 0, kArray);
    p.item_id = u64();
    expect_more(first, 1, kArray);
    p.transformation = transformation();
    c_.end_exact_array();
    return p;
  }

  std::vector<ExtPlacedItem> placed_items() {
    open_array("a sequence");
    // The number of elements is unknown until the closing bracket, so nothing is reserved, unlike
    // in TreeReader.
    std::vector<ExtPlacedItem> out;
    bool first = true;
    while (c_.next_element(first)) out.push_back(placed_item());
    return out;
  }

  ExtLayout layout() {
    ExtLayout l;
    static constexpr std::string_view kArray = "struct ExtLayout with 3 elements";
    if (open_record("struct ExtLayout")) {
      bool has_id = false, has_items = false, has_density = false;
      for_each_key([&](std::string_view key) {
        if (key == "container_id") {
          check_new(has_id, "container_id");
          l.container_id = u64();
        } else if (key == "placed_items") {
          check_new(has_items, "placed_items");
          l.placed_items = placed_items();
        } else if (key == "density") {
          check_new(has_density, "density");
          l.density = f32();
        } else {
          return false;
        }
        return true;
      });
      // Unlike in ExtTransformation no field has a default: all three must be present in either
      // form.
      if (!has_id) c_.fail_read(missing_field("container_id"));
      if (!has_items) c_.fail_read(missing_field("placed_items"));
      if (!has_density) c_.fail_read(missing_field("density"));
      return l;
    }
    bool first = true;
    expect_more(first, 0, kArray);
    l.container_id = u64();
    expect_more(first, 1, kArray);
    l.placed_items = placed_items();
    expect_more(first, 2, kArray);
    l.density = f32();
    c_.end_exact_array();
    return l;
  }

  ExtSPSolution solution() {
    ExtSPSolution s;
    static constexpr std::string_view kArray = "struct ExtSPSolution with 4 elements";
    if (open_record("struct ExtSPSolution")) {
      bool has_width = false, has_layout = false, has_density = false, has_time = false;
      for_each_key([&](std::string_view key) {
        if (key == "strip_width") {
          check_new(has_width, "strip_width");
          s.strip_width = f32();
        } else if (key == "layout") {
          check_new(has_layout, "layout");
          s.layout = layout();
        } else if (key == "density") {
          check_new(has_density, "density");
          s.density = f32();
        } else if (key == "run_time_sec") {
          check_new(has_time, "run_time_sec");
          // Must be an unsigned integer; a time held as floating point, such as 1.5, fails as an
          // invalid type.
          s.run_time_sec = u64();
        } else {
          return false;
        }
        return true;
      });
      if (!has_width) c_.fail_read(missing_field("strip_width"));
      if (!has_layout) c_.fail_read(missing_field("layout"));
      if (!has_density) c_.fail_read(missing_field("density"));
      if (!has_time) c_.fail_read(missing_field("run_time_sec"));
      return s;
    }
    bool first = true;
    expect_more(first, 0, kArray);
    s.strip_width = f32();
    expect_more(first, 1, kArray);
    s.layout = layout();
    expect_more(first, 2, kArray);
    s.density = f32();
    expect_more(first, 3, kArray);
    s.run_time_sec = u64();
    c_.end_exact_array();
    return s;
  }

  // An item: `demand` at once, the other keys held until the closing brace.
  ExtItem item() {
    const int b = c_.peek();
    if (b != '{') {
      const JsonScalar v = scalar("struct ExtItem");
      c_.fail_read(invalid_type(v, "struct ExtItem"));
    }
    c_.begin_object();
    // The tree and both lists are members so that their storage serves one item after another.
    // Clearing them here is sound because the previous item was fully converted before item()
    // returned.
    tree_.clear();
    held_.clear();
    held_keys_.clear();
    ExtItem item;
    bool has_demand = false;
    bool first = true;
    std::string_view key;
    while (c_.next_key(first, key)) {
      if (key == "demand") {
        check_new(has_demand, "demand");
        item.demand = u64();
        continue;
      }
      // The key view may lie in the cursor's scratch buffer, which parsing the value can
      // overwrite, so the tree stores a copy of the text. Only offset and length are noted while
      // more keys may still be added.
      const std::uint64_t off = tree_.keep(key);
      const std::size_t len = key.size();
      c_.colon();
      // Syntax errors in a held value surface here at their own position; type errors wait until
      // the closing brace.
      const std::uint32_t value = tree_.parse(c_);
      held_keys_.push_back({off, len});
      held_.push_back(Entry{{}, value});
    }
    // Comes before the held keys are converted, so a missing demand wins over any fault in their
    // types.
    if (!has_demand) c_.fail_read(missing_field("demand"));
    // The views are taken only now, when no further text will be added to the tree. held_ and
    // held_keys_ run in parallel, one entry per held key.
    for (std::size_t k = 0; k < held_.size(); ++k)
      held_[k].key = tree_.kept(held_keys_[k].first, held_keys_[k].second);
    held_keys_.clear();
    // The cursor stands just behind the item's closing brace, and that offset is blamed for
    // everything item_base() rejects.
    item.base = TreeReader(tree_, c_.pos()).item_base(held_);
    return item;
  }

  std::vector<ExtItem> items() {
    open_array("a sequence");
    std::vector<ExtItem> out;
    bool first = true;
    while (c_.next_element(first)) out.push_back(item());
    return out;
  }

  // Whether instance_document() met a top-level key `solution` (which it skips).
  bool saw_solution_key() const { return saw_solution_key_; }

  // A plain instance document (second attempt).
  ExtSPInstance instance_document() {
    ExtSPInstance inst;
    static constexpr std::string_view kArray = "struct ExtSPInstance with 4 elements";
    if (open_record("struct ExtSPInstance")) {
      bool has_name = false, has_sep = false, has_items = false, has_height = false;
      for_each_key([&](std::string_view key) {
        if (key == "name") {
          check_new(has_name, "name");
          inst.name = string();
        } else if (key == "min_item_separation") {
          check_new(has_sep, "min_item_separation");
          inst.min_item_separation = f32();
        } else if (key == "items") {
          check_new(has_items, "items");
          inst.items = items();
        } else if (key == "strip_height") {
          check_new(has_height, "strip_height");
          inst.strip_height = f32();
        } else {
          // The value is still skipped like any unknown one; the flag tells parse_input_json()
          // that a solution reading is worth trying.
          if (key == "solution") saw_solution_key_ = true;
          return false;
        }
        return true;
      });
      if (!has_name) c_.fail_read(missing_field("name"));
      if (!has_items) c_.fail_read(missing_field("items"));
      if (!has_height) c_.fail_read(missing_field("strip_height"));
    } else {
      bool first = true;
      expect_more(first, 0, kArray);
      inst.name = string();
      if (c_.next_element(first)) {
        inst.min_item_separation = f32();
        expect_more(first, 2, kArray);
      } else {
        // An array that ends after the name reports length 2: the separation has a default but
        // stands before required fields, so it cannot be left out in this form.
        c_.fail_read(invalid_length(2, kArray));
      }
      inst.items = items();
      expect_more(first, 3, kArray);
      inst.strip_height = f32();
      c_.end_exact_array();
    }
    // Only whitespace may follow, so a complete instance with further text behind it is a failure.
    c_.expect_end();
    return inst;
  }

  // A solution document (first attempt): `solution` read at once, the other keys held.
  ExtSPOutput solution_document() {
    ExtSPOutput out;
    const int b = c_.peek();
    if (b == -1) c_.fail_eof("EOF while parsing a value");
    if (b != '{') {
      // The solution document has no array form and is refused at the bracket.
      if (b == '[') c_.fail_byte("invalid type: sequence, expected struct ExtSPOutput");
      const JsonScalar v = c_.read_scalar();
      c_.fail_read(invalid_type(v, "struct ExtSPOutput"));
    }
    c_.begin_object();
    // The key is copied because its view does not survive the next string read; the value is
    // remembered merely by its offset and parsed again later.
    struct Held {
      std::string key;
      std::size_t pos;
    };
    std::vector<Held> held;
    bool has_solution = false;
    bool first = true;
    std::string_view key;
    while (c_.next_key(first, key)) {
      if (key == "solution") {
        check_new(has_solution, "solution");
        // Read on the spot, so its errors carry their own positions and come before any type error
        // in the instance keys, wherever those stand.
        out.solution = solution();
        continue;
      }
      std::string k(key);
      c_.colon();
      // Called for its side effect: it moves past whitespace so that the stored offset is the
      // first byte of the value.
      c_.peek();
      held.push_back({std::move(k), c_.pos()});
      // Checks the syntax during this pass, so malformed text is reported where it occurs even
      // under an unknown key.
      c_.skip_value();
    }
    if (!has_solution) c_.fail_read(missing_field("solution"));
    // Just behind the closing brace; used for every failure in the held keys below.
    const std::size_t blame = c_.pos();

    // The held instance keys; their text was checked when it was skipped.
    ExtSPInstance& inst = out.instance;
    bool has[4] = {};
    static constexpr std::string_view kKeys[4] = {"name", "min_item_separation", "items", "strip_height"};
    for (const Held& h : held) {
      int k = 0;
      while (k < 4 && h.key != kKeys[k]) ++k;
      // Keys outside the four are ignored.
      if (k == 4) continue;
      // Found when the repeated key's turn comes, after the first occurrence was converted; a bad
      // first value is therefore reported instead of the duplicate.
      if (has[k]) fail(duplicate_field(kKeys[k]), blame);
      has[k] = true;
      // Runs over the whole text, not a slice, so the stored offset can be used unchanged, and c_
      // keeps its place for expect_end().
      JsonCursor sub(c_.text());
      sub.set_pos(h.pos);
      // The value lies inside the top-level object, which is level 1. Starting from 1 keeps the
      // nesting limit the same as in the skipping pass: 126 further levels fit under the limit of
      // 127.
      sub.set_depth(1);
      // Each held value gets the tree to itself; the previous one has already been converted into
      // `inst`.
      tree_.clear();
      const std::uint32_t n = tree_.parse(sub);
      const TreeReader r(tree_, blame);
      switch (k) {
        case 0: inst.name = r.string(n); break;
        case 1: inst.min_item_separation = r.f32(n); break;
        case 2: inst.items = r.items(n); break;
        default: inst.strip_height = r.f32(n);
      }
    }
    // has[1] is not tested because min_item_separation is optional.
    if (!has[0]) fail(missing_field("name"), blame);
    if (!has[2]) fail(missing_field("items"), blame);
    if (!has[3]) fail(missing_field("strip_height"), blame);
    // Comes last, so text behind the document is reported only when everything else was in order.
    c_.expect_end();
    return out;
  }

 private:
  // Reads the entries of an open object: `on_key` reads the value of a key it knows (after
  // check_new) and returns true; unknown keys are skipped. The key view may live in the
  // cursor's scratch buffer, so it is matched before any value is read.
  template <class F>
  void for_each_key(F&& on_key) {
    bool first = true;
    std::string_view key;
    // Leaves the cursor behind the closing brace, which is why the callers' missing-field errors
    // point there.
    while (c_.next_key(first, key)) {
      if (!on_key(key)) {
        c_.colon();
        c_.skip_value();
      }
    }
  }
  // Fails on a repeated key, then reads the colon before the value.
  void check_new(bool& seen, std::string_view key) {
    // The colon has not been read yet, so the error points just behind the repeated key.
    if (seen) c_.fail_read(duplicate_field(key));
    seen = true;
    c_.colon();
  }

  JsonCursor c_;
  JsonTree tree_;
  // Entries of the item being read; their `value` indices refer to tree_.
  std::vector<Entry> held_;
  // Offset and length of each held key's text in tree_, in the same order as held_.
  std::vector<std::pair<std::uint64_t, std::size_t>> held_keys_;
  bool saw_solution_key_ = false;
};

// Line and column are worked out only here, once per failed reading; during the reading a plain
// byte offset is enough.
std::string with_position(std::string_view text, const JsonFailure& f) {
  return f.message + detail::json_position_suffix(text, f.offset);
}

}  // namespace

Result<ExtSPOutput> parse_solution_document(std::string_view text) {
  try {
    // The result owns its data, so the temporary reader may go. Exceptions other than JsonFailure,
    // such as a failed allocation, pass through to the caller.
    return TextReader(text).solution_document();
  } catch (const JsonFailure& f) {
    return Error(with_position(text, f));
  }
}

Result<ExtSPInstance> parse_instance(std::string_view text) {
  try {
    return TextReader(text).instance_document();
  } catch (const JsonFailure& f) {
    return Error(with_position(text, f));
  }
}

Result<ParsedDocument> parse_input_json(std::string_view text) {
  // The solution document is tried first and the plain instance second. Both readings are pure,
  // so when the text does not even contain "solution" the instance is read first: if it reads
  // without meeting a top-level key `solution`, the solution reading could only fail, and one
  // pass over the text suffices.
  std::optional<Result<ExtSPInstance>> plain;
  if (text.find("solution") == std::string_view::npos) {
    TextReader reader(text);
    try {
      ExtSPInstance inst = reader.instance_document();
      if (!reader.saw_solution_key()) return ParsedDocument{std::move(inst), std::nullopt};
      plain.emplace(std::move(inst));
    } catch (const JsonFailure& f) {
      // Kept and not returned yet: the reading may have failed before it reached an escaped
      // `solution` key, so the solution attempt still has to run.
      plain.emplace(Error(with_position(text, f)));
    }
  }
  if (auto doc = parse_solution_document(text); doc.ok()) {
    ExtSPOutput& out = doc.value();
    return ParsedDocument{std::move(out.instance), std::move(out.solution)};
  }
  // Already filled when the instance was read first, so the text is not read a second time as an
  // instance.
  if (!plain) plain.emplace(parse_instance(text));
  // The solution attempt's own error is dropped, even if the text was clearly meant as a solution
  // document.
  if (!plain->ok()) return std::move(*plain).error().context("could not parse instance from input file");
  // Also reached by a document whose `solution` is unusable, for example null, when its instance
  // keys are in order: instance_document() skips that key and the result has no solution.
  return ParsedDocument{std::move(*plain).value(), std::nullopt};
}

}  // namespace beltra
