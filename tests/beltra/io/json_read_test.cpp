/*
 * Checks the reader for instance and solution documents: which texts it accepts, which values come
 * out, and the exact wording and position of each error. Expected columns are computed from the
 * lengths of the pieces a text is built from, so the builders and the position helpers must stay
 * in step. Most faults are reported where they stand, but those inside an item, apart from its
 * demand and from syntax, are held until the item's closing brace. A document with a readable
 * solution yields both parts; if the solution is faulty, the instance alone is returned.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "beltra/io/json_document.hpp"

namespace beltra {
namespace {

// The cause under "could not parse instance from input file", or "ok".
std::string input_error(std::string_view text) {
  // The outer message is the same for each fault, so it is checked here once and the tests compare
  // just the cause beneath it. A chain of another length comes back with a prefix that matches no
  // expected text.
  auto r = parse_input_json(text);
  if (r.ok()) return "ok";
  EXPECT_EQ(r.error().message(), "could not parse instance from input file");
  const auto causes = r.error().causes();
  return causes.size() == 1 ? causes[0] : "unexpected chain: " + r.error().report();
}

ParsedDocument parse_ok(std::string_view text) {
  auto r = parse_input_json(text);
  EXPECT_TRUE(r.ok()) << std::string(text) << "\n" << (r.ok() ? "" : r.error().report());
  // A failed parse is recorded above and replaced by an empty document, so a caller can go on
  // without touching an absent value.
  return r.ok() ? r.value() : ParsedDocument{};
}

constexpr std::string_view kRect = R"({"type":"rectangle","data":{"x_min":0,"y_min":0,"width":1,"height":1}})";
constexpr std::string_view kCont = R"({"rotation":{"mode":"continuous"}})";

// An instance whose only item has the given keys besides `demand` 1; the item starts at
// column 39, so its closing brace stands at column 38 + the item's length.
constexpr std::string_view kItemPrefix = R"({"name":"a","strip_height":1,"items":[)";
std::string with_item(std::string_view item) { return std::string(kItemPrefix) + std::string(item) + "]}"; }
// Builds an item with valid id and demand; extra is appended after the shape and therefore has to
// begin with a comma.
std::string item_of(std::string_view orientation, std::string_view shape, std::string_view extra = "") {
  return R"({"id":0,"demand":1,"orientation":)" + std::string(orientation) + R"(,"shape":)" + std::string(shape) +
         std::string(extra) + "}";
}
std::string at(std::size_t column) { return " at line 1 column " + std::to_string(column); }
// The item follows the prefix directly, so the sum of both lengths is the column of its closing
// brace.
std::string at_item_end(std::string_view item) { return at(kItemPrefix.size() + item.size()); }

// The error is compared whole, position included.
struct Case {
  std::string text;
  std::string error;
};

TEST(JsonReadErrors, SyntaxMessagesAndPositions) {
  // The object is level 1, so 126 arrays reach the permitted depth of 127; the parse then fails
  // only for the absent name. One more array is refused at its own bracket: 5 characters of prefix
  // plus 127.
  const std::string deep_ok = R"({"x":)" + std::string(126, '[') + std::string(126, ']') + "}";
  const std::string deep_bad = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  // Columns count bytes from 1, and a line break sets the column to 0 on the next line. When the
  // text ends too early, the position is that of the last character read. A byte order mark is not
  // skipped but refused as the first character. A wrong character is reported at itself: in
  // {"name":"a",} the brace in column 13 shows that the comma was one too many.
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n  ", "EOF while parsing a value at line 2 column 2"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {R"({"name":"a",})", "trailing comma" + at(13)},
      {R"({"x":[1,]})", "trailing comma" + at(9)},
      {R"({"name" "a"})", "expected `:`" + at(9)},
      {R"({"name":"a" "items":[]})", "expected `,` or `}`" + at(13)},
      {R"({"x":[1 2]})", "expected `,` or `]`" + at(9)},
      {R"({1:2})", "key must be a string" + at(2)},
      {R"({"name":"a)", "EOF while parsing a string" + at(10)},
      {R"({"name":"a)", "EOF while parsing a string" + at(10)},
      {R"({"name")", "EOF while parsing an object" + at(7)},
      {R"({"x":[)", "EOF while parsing a list" + at(6)},
      {R"({"name":)", "EOF while parsing a value" + at(8)},
      {R"({"name":"a\qb"})", "invalid escape" + at(12)},
      {R"({"name":"a\u12"})", "invalid escape" + at(15)},
      {R"({"name":"\uDC00"})", "invalid unicode code point" + at(15)},
      {R"({"name":"\uD800x"})", "lone leading surrogate in hex escape" + at(16)},
      {R"({"name":"\uD800\n"})", "unexpected end of hex escape" + at(17)},
      {R"({"name":"\uD800\u0041"})", "lone leading surrogate in hex escape" + at(21)},
      {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string" + at(11)},
      {"{\"name\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {R"({"name":tru})", "expected ident" + at(12)},
      {R"({"name":nul)", "EOF while parsing a value" + at(11)},
      {R"({"strip_height":-})", "invalid number" + at(18)},
      {R"({"strip_height":01})", "invalid number" + at(18)},
      {R"({"strip_height":1.})", "invalid number" + at(19)},
      {R"({"strip_height":1e+})", "invalid number" + at(20)},
      {R"({"strip_height":1e400})", "number out of range" + at(21)},
      {R"({"name":"a","items":[],"strip_height":1} 5)", "trailing characters" + at(42)},
      {R"({"name":"a","items":[],"strip_height":1}{})", "trailing characters" + at(41)},
      {deep_ok, "missing field `name`" + at(deep_ok.size())},
      {deep_bad, "recursion limit exceeded" + at(5 + 127)},
  };
  for (const Case& c : cases) EXPECT_EQ(input_error(c.text), c.error) << c.text;
}

TEST(JsonReadErrors, InstanceRecordMessages) {
  // Wrong types and duplicates are reported as soon as they are read, absent keys at the closing
  // brace. The separation may be left out but may not be null. In the array form the length given
  // is the position, from 0, of the first absent element without a default: ["a"] reports 2,
  // because the separation at position 1 can be filled in while the items at position 2 cannot. A
  // fifth element counts as trailing characters.
  const Case cases[] = {
      {"{}", "missing field `name`" + at(2)},
      {R"({"name":"a","items":[]})", "missing field `strip_height`" + at(23)},
      {R"({"name":"a","strip_height":1})", "missing field `items`" + at(29)},
      {R"({"name":"a","name":"b"})", "duplicate field `name`" + at(18)},
      {R"({"name":{}})", "invalid type: map, expected a string" + at(9)},
      {R"({"items":5})", "invalid type: integer `5`, expected a sequence" + at(10)},
      {R"({"items":{}})", "invalid type: map, expected a sequence" + at(10)},
      {R"({"items":[[]]})", "invalid type: sequence, expected struct ExtItem" + at(11)},
      {R"({"items":[true]})", "invalid type: boolean `true`, expected struct ExtItem" + at(14)},
      {R"({"strip_height":"20"})", "invalid type: string \"20\", expected f32" + at(20)},
      {R"({"name":"a","items":[],"strip_height":1,"min_item_separation":null})",
       "invalid type: null, expected f32" + at(66)},
      {"5", "invalid type: integer `5`, expected struct ExtSPInstance" + at(1)},
      {"-2.5", "invalid type: floating point `-2.5`, expected struct ExtSPInstance" + at(4)},
      {R"("x")", "invalid type: string \"x\", expected struct ExtSPInstance" + at(3)},
      {"null", "invalid type: null, expected struct ExtSPInstance" + at(4)},
      // Array form: all four elements, nothing after them.
      {"[]", "invalid length 0, expected struct ExtSPInstance with 4 elements" + at(2)},
      {R"(["a"])", "invalid length 2, expected struct ExtSPInstance with 4 elements" + at(5)},
      {R"(["a",0,[]])", "invalid length 3, expected struct ExtSPInstance with 4 elements" + at(10)},
      {R"(["a",0,[],20,1])", "trailing characters" + at(14)},
      {R"([1,0,[],20])", "invalid type: integer `1`, expected a string" + at(2)},
  };
  for (const Case& c : cases) EXPECT_EQ(input_error(c.text), c.error) << c.text;
}

TEST(JsonReadErrors, ItemFaultsCarryTheItemsClosingBrace) {
  const std::string cont(kCont);
  const std::string rect(kRect);
  struct ItemCase {
    std::string item;
    std::string message;
  };
  // Although the faults lie at different places, each is reported at the item's end. Absent demand
  // wins even over a faulty orientation. Otherwise keys are judged in the order in which they are
  // written: with shape 5 ahead of id "x", the shape is reported. Unknown keys are refused in an
  // orientation and a rotation, and the old orientation keys are refused in the item itself,
  // whatever their value.
  const ItemCase held[] = {
      // Missing keys: demand first, then id, orientation, shape in that order.
      {R"({"id":0,"orientation":5})", "missing field `demand`"},
      {R"({"demand":1})", "missing field `id`"},
      {R"({"demand":1,"shape":)" + rect + R"(,"id":0})", "missing field `orientation`"},
      {R"({"demand":1,"id":0,"orientation":)" + cont + "}", "missing field `shape`"},
      // The first fault in document order among the held keys.
      {R"({"demand":1,"shape":5,"id":"x"})", "invalid type: integer `5`, expected adjacently tagged enum ExtShape"},
      {R"({"id":3.0,"demand":1})", "invalid type: floating point `3.0`, expected u64"},
      {R"({"id":-3,"demand":1})", "invalid value: integer `-3`, expected u64"},
      {R"({"id":0,"id":1,"demand":1})", "duplicate field `id`"},
      {item_of(cont, rect, R"(,"allowed_rotations":null)"),
       "legacy orientation fields are not supported; use orientation.rotation"},
      {item_of(cont, rect, R"(,"allowed_orientations":[])"),
       "legacy orientation fields are not supported; use orientation.rotation"},
      {item_of(cont, rect, R"(,"allowed_reflection_axes":1)"),
       "legacy orientation fields are not supported; use orientation.rotation"},
      {item_of(cont, rect, R"(,"min_quality":-1)"), "invalid value: integer `-1`, expected usize"},
      {item_of(cont, rect, R"(,"min_quality":1.5)"), "invalid type: floating point `1.5`, expected usize"},
      // Orientation.
      {item_of(R"({"rotation":{"mode":"continuous"},"allowed_rotations":1})", rect),
       "unknown field `allowed_rotations`, expected `rotation` or `reflection_axes`"},
      {item_of(R"({"reflection_axes":[]})", rect), "missing field `rotation`"},
      {item_of(R"({"rotation":{"mode":"continuous"},"reflection_axes":5})", rect),
       "invalid type: integer `5`, expected a sequence"},
      {item_of("[]", rect), "invalid length 0, expected struct ExtOrientation with 2 elements"},
      {item_of(R"([["continuous"],[],1])", rect), "invalid length 3, expected 2 elements in sequence"},
      {item_of("true", rect), "invalid type: boolean `true`, expected struct ExtOrientation"},
      // Rotation.
      {item_of(R"({"rotation":{"angles":[0]}})", rect), "missing field `mode`"},
      {item_of(R"({"rotation":{"mode":"spin"}})", rect),
       "unknown variant `spin`, expected one of `discrete`, `stepped`, `continuous`"},
      {item_of(R"({"rotation":{"mode":3}})", rect), "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {item_of(R"({"rotation":{"mode":true}})", rect), "invalid type: boolean `true`, expected variant identifier"},
      {item_of(R"({"rotation":{"mode":"discrete","mode":"discrete","angles":[]}})", rect), "duplicate field `mode`"},
      {item_of(R"({"rotation":{"mode":"continuous","step":1}})", rect), "unknown field `step`, there are no fields"},
      {item_of(R"({"rotation":{"mode":"discrete","step":1}})", rect), "unknown field `step`, expected `angles`"},
      {item_of(R"({"rotation":{"step":1,"mode":"stepped","step":2}})", rect), "duplicate field `step`"},
      {item_of(R"({"rotation":{"mode":"stepped"}})", rect), "missing field `step`"},
      {item_of(R"({"rotation":{"mode":"discrete","angles":[0,"90"]}})", rect),
       "invalid type: string \"90\", expected f32"},
      {item_of(R"({"rotation":[]})", rect), "missing field `mode`"},
      {item_of(R"({"rotation":["discrete"]})", rect),
       "invalid length 0, expected struct variant ExtRotation::Discrete with 1 element"},
      {item_of(R"({"rotation":[1]})", rect),
       "invalid length 0, expected struct variant ExtRotation::Stepped with 1 element"},
      {item_of(R"({"rotation":["stepped",90,1]})", rect), "invalid length 2, expected 1 element in sequence"},
      {item_of(R"({"rotation":["continuous",1]})", rect), "invalid length 1, expected 0 elements in sequence"},
      {item_of(R"({"rotation":5})", rect), "invalid type: integer `5`, expected internally tagged enum ExtRotation"},
      // Shape.
      {item_of(cont, R"({"type":"circle","data":1})"),
       "unknown variant `circle`, expected one of `rectangle`, `simple_polygon`, `polygon`, `multi_polygon`"},
      {item_of(cont, R"({"type":0,"data":[]})"), "invalid type: integer `0`, expected string or map"},
      {item_of(cont, R"({"type":{"rectangle":5},"data":{}})"), "invalid type: integer `5`, expected unit"},
      {item_of(cont, R"({"type":{},"data":{}})"), "invalid value: map, expected map with a single key"},
      {item_of(cont, R"({"data":[]})"), "missing field `type`"},
      {item_of(cont, R"({"type":"polygon"})"), "missing field `data`"},
      {item_of(cont, R"({"type":"polygon","type":"polygon","data":[[]]})"), "duplicate field `type`"},
      {item_of(cont, R"({"type":"rectangle","data":[0,0,1,1]})"),
       "invalid type: sequence, expected struct variant ExtShape::Rectangle"},
      {item_of(cont, R"({"type":"rectangle","data":{"x_min":0,"y_min":0,"width":1}})"), "missing field `height`"},
      {item_of(cont, R"({"data":{"x_min":0,"y_min":0,"width":1,"height":null},"type":"rectangle"})"),
       "invalid type: null, expected f32"},
      {item_of(cont, "[]"), "invalid length 0, expected adjacently tagged enum ExtShape"},
      {item_of(cont, R"(["rectangle"])"), "invalid length 1, expected adjacently tagged enum ExtShape"},
      {item_of(cont, R"([7,[]])"), "invalid value: integer `7`, expected variant index 0 <= i < 4"},
      {item_of(cont, R"([null,[]])"), "invalid type: null, expected variant identifier"},
      {item_of(cont, R"(["simple_polygon",[],1])"), "invalid length 3, expected 2 elements in sequence"},
      // Polygons and points.
      {item_of(cont, R"({"type":"simple_polygon","data":[[0,0],[1]]})"),
       "invalid length 1, expected a tuple of size 2"},
      {item_of(cont, R"({"type":"simple_polygon","data":[[0,0,0]]})"),
       "invalid length 3, expected 2 elements in sequence"},
      {item_of(cont, R"({"type":"simple_polygon","data":[{"x":0}]})"),
       "invalid type: map, expected a tuple of size 2"},
      {item_of(cont, R"({"type":"polygon","data":[]})"), "invalid length 0, expected struct ExtPolygon with 2 elements"},
      {item_of(cont, R"({"type":"polygon","data":{"inner":[]}})"), "missing field `outer`"},
      {item_of(cont, R"({"type":"polygon","data":[[],[],[]]})"), "invalid length 3, expected 2 elements in sequence"},
      {item_of(cont, R"({"type":"multi_polygon","data":[5]})"), "invalid type: integer `5`, expected struct ExtPolygon"},
  };
  for (const ItemCase& c : held)
    EXPECT_EQ(input_error(with_item(c.item)), c.message + at_item_end(c.item)) << c.item;

  // Faults of `demand` and of the syntax are reported where they stand, before any held fault.
  const Case direct[] = {
      {with_item(R"({"id":"x","demand":"y"})"), "invalid type: string \"y\", expected u64" + at(60)},
      {with_item(R"({"id":"x","demand":-1})"), "invalid value: integer `-1`, expected u64" + at(59)},
      {with_item(R"({"shape":5,"demand":1,"demand":1})"), "duplicate field `demand`" + at(68)},
      {with_item(R"({"id":"x","demand":1,"foo":tru})"), "expected ident" + at(69)},
  };
  // In the first case "y" ends at character 22 of the item, and the prefix has 38, which gives
  // column 60. The faulty id before it is not mentioned.
  for (const Case& c : direct) EXPECT_EQ(input_error(c.text), c.error) << c.text;
}

TEST(JsonReadErrors, NestingDepthIsLimitedWithoutExhaustingTheStack) {
  // A megabyte of open brackets in a skipped key, in a held item key and at the top level.
  const std::string deep(1 << 20, '[');
  EXPECT_EQ(input_error(R"({"x":)" + deep), "recursion limit exceeded" + at(5 + 127));
  // The document, the item list and the item take three levels, leaving 124 for the shape. The
  // 125th bracket is refused, after 38 characters of prefix and 9 of the item's own.
  EXPECT_EQ(input_error(with_item(R"({"shape":)" + deep)),
            "recursion limit exceeded" + at(kItemPrefix.size() + 9 + 125));
  const std::string objects = [] {
    std::string s;
    for (int i = 0; i < 200000; ++i) s += R"({"a":)";
    return s;
  }();
  // Each level adds 5 characters, so the 128th opening brace stands at 5 * 127 + 1 = 636.
  EXPECT_EQ(input_error(objects), "recursion limit exceeded" + at(5 * 127 + 1));
  // A top-level array is read as an instance in array form, so its first element must be the name.
  // The second bracket fails as a wrong type long before the depth matters.
  EXPECT_EQ(input_error(deep), "invalid type: sequence, expected a string" + at(2));
}

TEST(JsonRead, MinimalInstanceTakesTheDefaults) {
  const ParsedDocument d = parse_ok(R"({
    "name": "smallest",
    "items": [{"id": 0, "demand": 2,
               "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90]}},
               "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 10, "height": 5}}}],
    "strip_height": 20
  })");
  // Quality and reflection axes are left untouched here, so the comparison also fixes their
  // defaults, as it does the separation of 0.
  ExtItem item;
  item.base.id = 0;
  item.base.orientation.rotation.value = ExtRotation::Discrete{{0.0f, 90.0f}};
  item.base.shape.value = ExtShape::Rectangle{0.0f, 0.0f, 10.0f, 5.0f};
  item.demand = 2;
  const ExtSPInstance expected{"smallest", 0.0f, {item}, 20.0f};
  EXPECT_EQ(d.instance, expected);
  EXPECT_FALSE(d.solution.has_value());
}

TEST(JsonRead, EquivalentSpellingsReadTheSame) {
  const std::string rect(kRect);
  const std::string cont(kCont);
  struct Pair {
    std::string a, b;
  };
  // Variants can be given by name or by position: stepped is 1 and continuous 2 among rotations,
  // simple_polygon is 1 among shapes. In the array forms, trailing parts such as the reflection
  // axes or the inner rings may be left out. Unknown keys are skipped in an item and in rectangle
  // data, unlike in an orientation.
  const Pair pairs[] = {
      // min_quality absent and null.
      {item_of(cont, rect), item_of(cont, rect, R"(,"min_quality":null)")},
      // Unknown keys in the item are skipped.
      {item_of(cont, rect), item_of(cont, rect, R"(,"colour":{"r":[1,2,{}]})")},
      // Stepped by name and by index, keys in any order.
      {item_of(R"({"rotation":{"mode":"stepped","step":90}})", rect),
       item_of(R"({"rotation":{"step":90,"mode":1}})", rect)},
      {item_of(R"({"rotation":{"mode":"stepped","step":90}})", rect), item_of(R"({"rotation":[1,90]})", rect)},
      {item_of(R"({"rotation":{"mode":"discrete","angles":[0,90]},"reflection_axes":[]})", rect),
       item_of(R"([["discrete",[0,90]]])", rect)},
      {item_of(R"({"rotation":{"mode":"continuous"},"reflection_axes":[45]})", rect),
       item_of(R"([[2],[45]])", rect)},
      // The rectangle tag as an object holding only the name.
      {item_of(cont, rect), item_of(cont, R"({"type":{"rectangle":null},"data":{"x_min":0,"y_min":0,"width":1,"height":1}})")},
      {item_of(cont, rect), item_of(cont, R"({"data":{"height":1,"width":1,"y_min":0,"x_min":0,"z":[]},"type":{"rectangle":{}}})")},
      {item_of(cont, rect), item_of(cont, R"(["rectangle",{"x_min":0,"y_min":0,"width":1,"height":1}])")},
      // A polygon with only its outer boundary, in object and array form.
      {item_of(cont, R"({"type":"polygon","data":{"outer":[[0,0],[1,0],[0,1]],"inner":[]}})"),
       item_of(cont, R"({"type":"polygon","data":[[[0,0],[1,0],[0,1]]]})")},
      {item_of(cont, R"({"type":"simple_polygon","data":[[0,0],[1,0],[0,1]]})"),
       item_of(cont, R"([1,[[0.0,0e0],[1,0],[0,1]]])")},
      // Escapes in keys and whitespace of all four kinds.
      {item_of(cont, rect), std::string("{\"i\\u0064\" :\t0,\r\n\"demand\":1,\"orientation\":") + cont +
                                ",\"shape\":" + rect + "}"},
  };
  // Two failed parses would compare equal as empty documents, but parse_ok has recorded each
  // failure by then.
  for (const Pair& p : pairs)
    EXPECT_EQ(parse_ok(with_item(p.a)), parse_ok(with_item(p.b))) << p.a << "\n" << p.b;
}

TEST(JsonRead, ValuesOfEveryWidth) {
  const std::string rect(kRect);
  const std::string cont(kCont);
  // Covers values at the edges of their types. Escaped characters are decoded to UTF-8, and the
  // surrogate pair d83d de00 becomes a single four-byte character.
  const ParsedDocument d = parse_ok(
      std::string(R"({"name":"caf\u00e9 \ud83d\ude00 \"q\"\\/","min_item_separation":1e39,"strip_height":-1e39,"items":[)") +
      R"({"id":18446744073709551615,"demand":0,"min_quality":0,"orientation":{"rotation":{"mode":"discrete","angles":[3.4028235e38,1e-50,-0,1.5]}},"shape":)" +
      rect + "}]}");
  EXPECT_EQ(d.instance.name, "caf\xC3\xA9 \xF0\x9F\x98\x80 \"q\"\\/");
  // A number too large for a float but not for a double is read as an infinity, without an error.
  // Refusing such a separation is left to the import.
  EXPECT_EQ(d.instance.min_item_separation, std::numeric_limits<float>::infinity());
  EXPECT_EQ(d.instance.strip_height, -std::numeric_limits<float>::infinity());
  const ExtItem& item = d.instance.items.at(0);
  // The largest 64-bit value has to arrive exactly; going through a double would round it up to 2
  // to the 64th.
  EXPECT_EQ(item.base.id, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(item.demand, 0u);
  EXPECT_EQ(item.base.min_quality, std::optional<std::size_t>(0));
  const auto& angles = std::get<ExtRotation::Discrete>(item.base.orientation.rotation.value).angles;
  ASSERT_EQ(angles.size(), 4u);
  EXPECT_EQ(angles[0], std::numeric_limits<float>::max());
  // 1e-50 lies below the smallest positive float and becomes 0.
  EXPECT_EQ(angles[1], 0.0f);
  EXPECT_EQ(angles[3], 1.5f);
  // A literal beyond the 64-bit integer range is a float, which no integer field takes.
  EXPECT_EQ(input_error(with_item(R"({"id":18446744073709551616,"demand":1})")),
            "invalid type: floating point `1.8446744073709552e+19`, expected u64" +
                at(kItemPrefix.size() + 38));
}

TEST(JsonRead, NumberLiteralsReadAsTheNearestDoubleThenFloat) {
  std::vector<std::string> literals;
  // A fixed start value gives the same literals on each run, so a failure can be repeated. It must
  // not be 0, because shifts and exclusive ors of 0 stay 0.
  std::uint64_t x = 88172645463325252ull;
  auto next = [&] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string lit = (next() % 4 == 0) ? "-" : "";
    // The remainder is taken before the shift, so a number below 1e12 loses up to 39 bits and the
    // lengths vary widely. to_string writes no leading zeros, which the reader would refuse.
    lit += std::to_string(next() % 1000000000000ull >> (next() % 40));
    // Adds 1 to 17 decimals to about two thirds of the literals.
    if (next() % 3 != 0) lit += "." + std::to_string(next() % 100000000000000000ull).substr(0, 1 + next() % 17);
    // The exponent runs from -40 to 39, enough to pass both ends of the float range.
    if (next() % 3 == 0) lit += "e" + std::to_string(static_cast<int>(next() % 80) - 40);
    literals.push_back(lit);
  }
  // Adds values near the float maximum and near zero, and literals with more digits than a double
  // can hold, where rounding is most likely to go wrong.
  for (const char* lit : {"0.1", "3.40282356e38", "3.4028235677973366e38", "3.4028236e38", "1e-46", "7e-46", "0.30000000000000004",
                          "123456789012345678901234567890", "1.00000000000000011102230246251565404236316680908203125",
                          "2.2250738585072011e-308", "1e-400", "-9223372036854775808"})
    literals.push_back(lit);
  std::string angles;
  // All literals go into one angle list, so a single parse covers them and their order links each
  // result to its text.
  for (const std::string& l : literals) angles += (angles.empty() ? "" : ",") + l;
  const ParsedDocument d = parse_ok(with_item(item_of(R"({"rotation":{"mode":"discrete","angles":[)" + angles + "]}}", kRect)));
  const auto& read = std::get<ExtRotation::Discrete>(d.instance.items.at(0).base.orientation.rotation.value).angles;
  ASSERT_EQ(read.size(), literals.size());
  for (std::size_t i = 0; i < literals.size(); ++i) {
    // strtod serves as the reference for the first step. Rounding to double and then to float can
    // differ from rounding straight to float, so the expected value is formed in the same two
    // steps.
    const double nearest = std::strtod(literals[i].c_str(), nullptr);
    // Narrowed with round-to-nearest: from the float maximum plus half an ulp on, an infinity.
    const double m = std::fabs(nearest);
    // A plain cast of a double beyond the float range is undefined in C++, so that range is
    // spelled out. 0x1.ffffffp127 is the maximum plus half a step: from there on the result is
    // infinite, and between the maximum and that bound it is the maximum.
    const float magnitude = m >= 0x1.ffffffp127 ? std::numeric_limits<float>::infinity()
                            : m > std::numeric_limits<float>::max() ? std::numeric_limits<float>::max()
                                                                   : static_cast<float>(m);
    // The sign is put back last. The comparison below treats 0 and -0 as equal, so the sign of a
    // zero is not checked.
    const float expected = std::copysign(magnitude, static_cast<float>(std::signbit(nearest) ? -1 : 1));
    EXPECT_EQ(read[i], expected) << literals[i];
  }
}

TEST(JsonRead, ArrayFormInstanceIsNeverASolutionDocument) {
  // The four places are name, separation, items and height, which leaves no slot for a solution.
  const ParsedDocument d = parse_ok(R"(["arr", 0.5, [], 20])");
  EXPECT_EQ(d.instance, (ExtSPInstance{"arr", 0.5f, {}, 20.0f}));
  EXPECT_FALSE(d.solution.has_value());
}

// Mixes both forms on purpose: the first placed item is an object without a mirror flag, the
// second is written as arrays throughout. The unknown junk key ahead of the items has to be
// skipped.
constexpr std::string_view kSolutionDoc = R"({
  "name": "s", "strip_height": 10, "junk": [1, {"a": null}],
  "items": [{"id": 7, "demand": 1, "orientation": {"rotation": {"mode": "continuous"}},
             "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}}],
  "solution": {"strip_width": 4.5, "density": 0.25, "run_time_sec": 3,
               "layout": {"container_id": 0, "density": 0.5, "placed_items": [
                 {"item_id": 7, "transformation": {"rotation": 90, "translation": [1, 2]}},
                 [7, [true, 180, [3.5, -4]]]]}}
})";

TEST(JsonRead, SolutionDocumentGivesTheSolution) {
  const ParsedDocument d = parse_ok(kSolutionDoc);
  ASSERT_TRUE(d.solution.has_value());
  EXPECT_EQ(d.instance.name, "s");
  EXPECT_EQ(d.instance.items.at(0).base.id, 7u);
  // The first placement has no reflected key and is therefore expected as false. The two densities
  // differ, so mixing up that of the layout with that of the whole solution would show.
  const ExtSPSolution expected{
      4.5f,
      ExtLayout{0, {{7, {false, 90.0f, {1.0f, 2.0f}}}, {7, {true, 180.0f, {3.5f, -4.0f}}}}, 0.5f},
      0.25f,
      3};
  EXPECT_EQ(*d.solution, expected);
  // The key matches after its escapes are decoded.
  std::string escaped(kSolutionDoc);
  escaped.replace(escaped.find("\"solution\""), 10, "\"sol\\u0075tion\"");
  // Makes sure that the plain word no longer occurs anywhere, so a reader that searched the raw
  // text for it would find nothing.
  ASSERT_EQ(escaped.find("solution"), std::string::npos);
  const ParsedDocument e = parse_ok(escaped);
  ASSERT_TRUE(e.solution.has_value());
  EXPECT_EQ(*e.solution, expected);
  // The array form of the solution reads the same.
  const auto arr = parse_solution_document(
      R"({"solution":[4.5,[0,[[7,{"rotation":90,"translation":[1,2]}],[7,[true,180,[3.5,-4]]]],0.5],0.25,3],"name":"s","strip_height":10,"items":[]})");
  ASSERT_TRUE(arr.ok()) << arr.error().report();
  EXPECT_EQ(arr->solution, expected);
}

TEST(JsonRead, FaultySolutionFallsBackToThePlainInstance) {
  std::string doc(kSolutionDoc);
  // Works on a fresh copy and replaces the first match only. A text that does not occur makes
  // replace throw, so an outdated case cannot pass unnoticed.
  const auto swap = [&](std::string_view from, std::string_view to) {
    std::string d = doc;
    d.replace(d.find(from), from.size(), to);
    return d;
  };
  // Each fault lies within the solution: a null density, a fractional run time and a
  // transformation without its mirror flag. The instance around it is good, so the parse succeeds
  // and only the solution is absent.
  for (const std::string& text : {swap(R"("density": 0.25)", R"("density": null)"),
                                  swap(R"("run_time_sec": 3)", R"("run_time_sec": 3.5)"),
                                  swap(R"([7, [true, 180, [3.5, -4]]])", R"([7, [180, [3.5, -4]]])")}) {
    const ParsedDocument d = parse_ok(text);
    EXPECT_FALSE(d.solution.has_value());
    EXPECT_EQ(d.instance.name, "s");
  }
  // A faulty instance key fails both attempts; the second attempt's message is the one shown.
  const std::string bad = swap(R"("strip_height": 10)", R"("strip_height": "10")");
  // The quoted 10 takes columns 32 to 35 of the second line, and the position is that of its
  // closing quote.
  EXPECT_EQ(input_error(bad), "invalid type: string \"10\", expected f32 at line 2 column 35");
}

TEST(JsonRead, SolutionRecordsReadFromTheText) {
  // This entry point gives the fault as the message itself, without the outer text that
  // parse_input_json puts around it.
  const auto error = [](std::string_view solution) {
    const std::string text = R"({"name":"s","strip_height":1,"items":[],"solution":)" + std::string(solution) + "}";
    auto r = parse_solution_document(text);
    return r.ok() ? std::string("ok") : r.error().message();
  };
  // The solution value starts at column 52.
  const Case cases[] = {
      {R"([1,[0,[],1],1,2,3])", "trailing characters" + at(68)},
      {R"([1,[0,[],1],1])", "invalid length 3, expected struct ExtSPSolution with 4 elements" + at(65)},
      {R"([1,[0,[]],1,2])", "invalid length 2, expected struct ExtLayout with 3 elements" + at(60)},
      {R"([1,[0,[[0,[false]]],1],1,2])", "invalid length 1, expected struct ExtTransformation with 3 elements" + at(68)},
      {R"([1,[0,[[0,[0,[1,2]]]],1],1,2])", "invalid type: integer `0`, expected a boolean" + at(63)},
      {R"([1,[0,[[0,[true,0,[1,2,3]]]],1],1,2])", "trailing characters" + at(75)},
      {R"([1,[0,[[0,[true,0,[1]]]],1],1,2])", "invalid length 1, expected a tuple of size 2" + at(72)},
      {R"([1,[0,[[0]],1],1,2])", "invalid length 1, expected struct ExtPlacedItem with 2 elements" + at(61)},
      {R"({"strip_width":1,"layout":[0,[],1],"density":1})", "missing field `run_time_sec`" + at(98)},
      {R"(5)", "invalid type: integer `5`, expected struct ExtSPSolution" + at(52)},
      {R"(null)", "invalid type: null, expected struct ExtSPSolution" + at(55)},
  };
  for (const Case& c : cases) EXPECT_EQ(error(c.text), c.error) << c.text;
  auto dup = parse_solution_document(R"({"solution":[1,[0,[],1],1,2],"solution":0})");
  ASSERT_FALSE(dup.ok());
  // A repeated key is refused at the end of the key itself, before its value is looked at.
  EXPECT_EQ(dup.error().message(), "duplicate field `solution`" + at(39));
  auto none = parse_solution_document(R"({"name":"s"})");
  ASSERT_FALSE(none.ok());
  // An absent solution is an error for this function, while parse_input_json accepts such a
  // document as a plain instance.
  EXPECT_EQ(none.error().message(), "missing field `solution`" + at(12));
  // An instance in array form cannot carry a solution, so it is refused here as well.
  EXPECT_FALSE(parse_solution_document(R"(["s",0,[],1])").ok());
}

TEST(JsonRead, LargeStringIsRead) {
  // 10 << 20 is 10485760 characters, so buffers of fixed or small size would be exceeded.
  const std::string name(10 << 20, 'n');
  const ParsedDocument d = parse_ok(R"({"name":")" + name + R"(","items":[],"strip_height":1})");
  EXPECT_EQ(d.instance.name.size(), name.size());
}

std::string read_file(const std::string& path) {
  // Binary mode keeps line endings as they are. A file that cannot be opened gives an empty
  // string, which the caller checks for before parsing.
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST(JsonRead, BundledInstancesParse) {
  for (const char* name : {"tiny", "shapes0", "fu"}) {
    const std::string text = read_file(std::string(ORVIK_TEST_DATA_DIR) + "/instances/" + name + ".json");
    ASSERT_FALSE(text.empty()) << name;
    const ParsedDocument d = parse_ok(text);
    // The name inside each document has to match its file name without the extension.
    EXPECT_EQ(d.instance.name, name);
    EXPECT_FALSE(d.instance.items.empty());
    EXPECT_GT(d.instance.strip_height, 0.0f);
  }
}

}  // namespace
}  // namespace beltra
