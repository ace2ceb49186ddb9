// Robustness sweep: a few thousand seeded mutations of instance and solution documents go
// through the whole input path (parse, import, problem, warm start). Each must import or end
// with a clear error; a crash, hang or stack overflow fails the test binary.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/io/import_solution.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/entities/problem.hpp"

namespace beltra {
namespace {

// SplitMix64: the sweep must give the same documents on every platform.
struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  template <class T, std::size_t N>
  const T& pick(const T (&options)[N]) { return options[below(N)]; }
};

// A JSON value for the structural mutations. Scalars keep their source text.
struct Json {
  enum class Kind { Scalar, Array, Object } kind = Kind::Scalar;
  std::string text;
  std::vector<Json> elements;
  std::vector<std::pair<std::string, Json>> entries;  // keys kept as written, quotes included

  bool is_number() const { return kind == Kind::Scalar && !text.empty() && (text[0] == '-' || isdigit(text[0])); }
};

// Reads the well-formed seed documents (no validation beyond what they need).
class SeedReader {
 public:
  explicit SeedReader(std::string_view text) : s_(text) {}
  Json read() {
    ws();
    Json v;
    if (s_[i_] == '{') {
      v.kind = Json::Kind::Object;
      ++i_;
      for (ws(); s_[i_] != '}'; ws()) {
        std::string key = string();
        ws();
        ++i_;  // ':'
        v.entries.emplace_back(std::move(key), read());
        ws();
        if (s_[i_] == ',') ++i_;
      }
      ++i_;
    } else if (s_[i_] == '[') {
      v.kind = Json::Kind::Array;
      ++i_;
      for (ws(); s_[i_] != ']'; ws()) {
        v.elements.push_back(read());
        ws();
        if (s_[i_] == ',') ++i_;
      }
      ++i_;
    } else if (s_[i_] == '"') {
      v.text = string();
    } else {
      const std::size_t start = i_;
      while (i_ < s_.size() && std::string_view(",]} \t\r\n").find(s_[i_]) == std::string_view::npos) ++i_;
      v.text = std::string(s_.substr(start, i_ - start));
    }
    return v;
  }

 private:
  void ws() {
    while (i_ < s_.size() && std::string_view(" \t\r\n").find(s_[i_]) != std::string_view::npos) ++i_;
  }
  std::string string() {
    const std::size_t start = i_++;
    while (s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    ++i_;
    return std::string(s_.substr(start, i_ - start));
  }
  std::string_view s_;
  std::size_t i_ = 0;
};

void write(const Json& v, std::string& out) {
  switch (v.kind) {
    case Json::Kind::Scalar:
      out += v.text;
      break;
    case Json::Kind::Array:
      out += '[';
      for (std::size_t k = 0; k < v.elements.size(); ++k) {
        if (k) out += ',';
        write(v.elements[k], out);
      }
      out += ']';
      break;
    case Json::Kind::Object:
      out += '{';
      for (std::size_t k = 0; k < v.entries.size(); ++k) {
        if (k) out += ',';
        out += v.entries[k].first;
        out += ':';
        write(v.entries[k].second, out);
      }
      out += '}';
      break;
  }
}

std::string dump(const Json& v) {
  std::string out;
  write(v, out);
  return out;
}

void collect(Json& v, std::vector<Json*>& all) {
  all.push_back(&v);
  for (Json& e : v.elements) collect(e, all);
  for (auto& [k, e] : v.entries) collect(e, all);
}

// A text nested `depth` levels deep around `inner`, arrays or single-key objects.
std::string nested(std::size_t depth, bool objects, const std::string& inner) {
  std::string out;
  out.reserve(depth * 6 + inner.size());
  for (std::size_t k = 0; k < depth; ++k) out += objects ? "{\"a\":" : "[";
  out += inner;
  for (std::size_t k = 0; k < depth; ++k) out += objects ? '}' : ']';
  return out;
}

// Numbers that read as numbers but lie out of every sensible range: huge, negative, zero, tiny.
const char* const k_odd_numbers[] = {"1e39",  "-1e39", "3.4028235e38", "-3.4028235e38", "1e308", "1e30", "-1e30",
                                     "1e-46", "-0", "-0.0", "0", "-1", "-5.5", "0.0001", "7", "360",
                                     "65537", "4294967296", "18446744073709551615", "-9223372036854775808"};
// Texts in place of a number that no number field takes.
const char* const k_bad_numbers[] = {"1e400", "-1e400", "18446744073709551616", "99999999999999999999999999", "NaN",
                                     "-NaN", "Infinity", "-Infinity", "nan", "inf", "null", "true", "\"1\"",
                                     "\"NaN\"", "[]", "{}", "[1,2]", "0x10", "1.", ".5", "+1", "01", "1e", "--1",
                                     "1e+", "\"\""};
// Values that replace anything.
const char* const k_bad_values[] = {"null", "true", "false", "0", "-1", "1e39", "\"\"", "\"rectangle\"", "\"x\"",
                                    "[]", "{}", "[[]]", "[null]", "{\"mode\":\"continuous\"}", "[0,0]",
                                    "\"\\u0000\"", "\"\\ud800\"", "1.5"};
// Bytes that change the structure when they land in a document.
const char k_bad_bytes[] = {'{', '}', '[', ']', ',', ':', '"', '\\', '\0', '\x01', '\xff', '\xc3', '\x80',
                            ' ',  '\n', '-', '.', 'e', '0', '9',  'n',  't'};

std::string mutate(const std::string& seed_text, const Json& seed, Rng& rng) {
  const std::size_t kind = rng.below(18);
  if (kind < 8 || kind >= 16) {  // structural mutations of a copy of the tree
    Json doc = seed;
    std::vector<Json*> all;
    collect(doc, all);
    std::vector<Json*> objects, numbers, arrays;
    for (Json* v : all) {
      if (v->kind == Json::Kind::Object && !v->entries.empty()) objects.push_back(v);
      if (v->kind == Json::Kind::Array && !v->elements.empty()) arrays.push_back(v);
      if (v->is_number()) numbers.push_back(v);
    }
    const std::size_t rounds = rng.below(3) ? 1 : 2;
    for (std::size_t r = 0; r < rounds; ++r) {
      switch (rng.below(12)) {
        case 0:
        case 1:
        case 2:
        case 3: {  // number replaced by an odd one
          numbers[rng.below(numbers.size())]->text = rng.pick(k_odd_numbers);
          break;
        }
        case 4: {  // number replaced by something else
          numbers[rng.below(numbers.size())]->text = rng.pick(k_bad_numbers);
          break;
        }
        case 5: {  // key removed
          Json* o = objects[rng.below(objects.size())];
          if (!o->entries.empty()) o->entries.erase(o->entries.begin() + rng.below(o->entries.size()));
          break;
        }
        case 6: {  // key duplicated, same or other value
          Json* o = objects[rng.below(objects.size())];
          if (o->entries.empty()) break;
          auto entry = o->entries[rng.below(o->entries.size())];
          if (rng.below(2)) entry.second = Json{Json::Kind::Scalar, rng.pick(k_bad_values), {}, {}};
          o->entries.insert(o->entries.begin() + rng.below(o->entries.size() + 1), std::move(entry));
          break;
        }
        case 7: {  // any value replaced
          Json* v = all[1 + rng.below(all.size() - 1)];
          *v = Json{Json::Kind::Scalar, rng.pick(k_bad_values), {}, {}};
          break;
        }
        case 8: {  // array element removed or repeated
          Json* a = arrays[rng.below(arrays.size())];
          if (a->elements.empty()) break;
          const std::size_t k = rng.below(a->elements.size());
          if (rng.below(2)) {
            a->elements.erase(a->elements.begin() + k);
          } else {
            const Json copy = a->elements[k];
            a->elements.insert(a->elements.begin() + k, 1 + rng.below(3), copy);
          }
          break;
        }
        case 9: {  // array emptied
          arrays[rng.below(arrays.size())]->elements.clear();
          break;
        }
        case 10: {  // unknown key with a value of any depth
          Json* o = objects[rng.below(objects.size())];
          const std::size_t depths[] = {1, 126, 127, 128, 5000};
          o->entries.insert(o->entries.begin() + rng.below(o->entries.size() + 1),
                            {"\"zz\"", Json{Json::Kind::Scalar, nested(rng.pick(depths), rng.below(2), "1"), {}, {}}});
          break;
        }
        default: {  // value wrapped in deep nesting
          Json* v = all[1 + rng.below(all.size() - 1)];
          const std::size_t depths[] = {1, 2, 125, 126, 127, 200, 100000};
          const std::string inner = dump(*v);
          *v = Json{Json::Kind::Scalar, nested(rng.pick(depths), rng.below(2), inner), {}, {}};
          break;
        }
      }
      all.clear();
      objects.clear();
      arrays.clear();
      numbers.clear();
      collect(doc, all);
      for (Json* v : all) {
        if (v->kind == Json::Kind::Object && !v->entries.empty()) objects.push_back(v);
        if (v->kind == Json::Kind::Array && !v->elements.empty()) arrays.push_back(v);
        if (v->is_number()) numbers.push_back(v);
      }
      if (objects.empty() || arrays.empty() || numbers.empty()) break;
    }
    return dump(doc);
  }
  std::string text = seed_text;
  switch (kind) {
    case 8:
    case 9:
    case 10: {  // a few bytes flipped or replaced
      const std::size_t n = 1 + rng.below(4);
      for (std::size_t k = 0; k < n; ++k) {
        char& c = text[rng.below(text.size())];
        c = rng.below(2) ? static_cast<char>(c ^ (1 << rng.below(8))) : rng.pick(k_bad_bytes);
      }
      break;
    }
    case 11:
    case 12:  // truncated
      text.resize(rng.below(text.size()));
      break;
    case 13: {  // bytes inserted or deleted
      const std::size_t at = rng.below(text.size());
      if (rng.below(2))
        text.insert(at, 1 + rng.below(3), rng.pick(k_bad_bytes));
      else
        text.erase(at, 1 + rng.below(8));
      break;
    }
    case 14: {  // the whole document nested, or followed by more text
      const char* const tails[] = {"", " ", "{}", "x", "\n\n1", ",", "]", "\xEF\xBB\xBF"};
      const std::size_t depths[] = {1, 127, 128, 1000000};
      text = rng.below(2) ? nested(rng.pick(depths), false, text) : text + rng.pick(tails);
      break;
    }
    default: {  // a number in the text replaced, without regard for the structure
      std::vector<std::size_t> starts;
      for (std::size_t k = 0; k < text.size(); ++k)
        if (isdigit(static_cast<unsigned char>(text[k])) && (k == 0 || !isalnum(static_cast<unsigned char>(text[k - 1]))))
          starts.push_back(k);
      if (starts.empty()) break;
      const std::size_t at = starts[rng.below(starts.size())];
      std::size_t end = at;
      while (end < text.size() && std::string_view("0123456789.eE+-").find(text[end]) != std::string_view::npos) ++end;
      text.replace(at, end - at, rng.below(2) ? rng.pick(k_odd_numbers) : rng.pick(k_bad_numbers));
      break;
    }
  }
  return text;
}

enum class Outcome { ParseError, ImportError, Imported };

std::string excerpt(const std::string& text) {
  std::string e = text.size() > 400 ? text.substr(0, 200) + " ... " + text.substr(text.size() - 200) : text;
  for (char& c : e)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\n') c = '?';
  return e;
}

bool clear_message(const std::string& m) { return !m.empty() && m.find_first_not_of(" \n") != std::string::npos; }

// The whole input path of a run up to the optimisation.
Outcome check_document(const std::string& text, const std::string& what) {
  static const std::regex k_position("[\\s\\S]+ at line [0-9]+ column [0-9]+");
  Result<ParsedDocument> parsed = parse_input_json(text);
  if (!parsed.ok()) {
    const Error& e = parsed.error();
    EXPECT_EQ(e.message(), "could not parse instance from input file") << what << "\n" << excerpt(text);
    const auto causes = e.causes();
    EXPECT_TRUE(causes.size() == 1 && clear_message(causes[0]) && std::regex_match(causes[0], k_position))
        << what << ": " << e.report() << "\n" << excerpt(text);
    return Outcome::ParseError;
  }
  Result<Instance> instance = import_instance(parsed->instance);
  if (!instance.ok()) {
    EXPECT_TRUE(clear_message(instance.error().report())) << what << ": " << instance.error().report();
    return Outcome::ImportError;
  }
  Result<Problem> problem = Problem::create(std::move(instance).value());
  if (!problem.ok()) {
    EXPECT_TRUE(clear_message(problem.error().report())) << what << ": " << problem.error().report();
    return Outcome::ImportError;
  }
  if (parsed->solution) {
    Result<Solution> warm = import_solution(*parsed->solution, problem.value());
    if (!warm.ok()) {
      EXPECT_TRUE(clear_message(warm.error().report())) << what << ": " << warm.error().report();
      return Outcome::ImportError;
    }
  }
  return Outcome::Imported;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A warm-start document touching the paths the plain instances leave out: separation, continuous
// and stepped rotations, reflection axes, min_quality, a rectangle and a mirrored placement.
constexpr const char* k_solution_document = R"({
  "name": "sweep",
  "min_item_separation": 0.25,
  "items": [
    {"id": 3, "orientation": {"rotation": {"mode": "stepped", "step": 90}, "reflection_axes": [0, 45]},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [4, 0], [4, 1], [1, 1], [1, 3], [0, 3], [0, 0]]},
     "min_quality": 2, "demand": 2},
    {"id": 9, "orientation": {"rotation": {"mode": "continuous"}},
     "shape": {"type": "rectangle", "data": {"x_min": -1, "y_min": 0.5, "width": 2.5, "height": 1}}, "demand": 1},
    {"id": 4, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 180]}},
     "shape": {"type": "polygon", "data": {"outer": [[0, 0], [3, 0], [1.5, 2]], "inner": []}}, "demand": 1},
    {"id": 5, "orientation": {"rotation": {"mode": "discrete", "angles": [0]}},
     "shape": {"type": "simple_polygon", "data": [[0, 0], [2, 0], [2, 2], [0, 2]]}, "demand": 0}
  ],
  "strip_height": 8,
  "solution": {
    "strip_width": 9.5,
    "layout": {"container_id": 0, "placed_items": [
      {"item_id": 3, "transformation": {"rotation": 90, "translation": [4, 0.5]}},
      {"item_id": 3, "transformation": {"reflected": true, "rotation": 0, "translation": [5, 7]}},
      {"item_id": 9, "transformation": {"rotation": 33.3, "translation": [7, 3]}},
      {"item_id": 4, "transformation": {"rotation": 180, "translation": [3, 5]}}
    ], "density": 0.5},
    "density": 0.5,
    "run_time_sec": 1
  }
})";

// Mutates the seed document `cases` times and checks each result; the counts of the outcomes.
std::array<std::size_t, 3> sweep(const std::string& name, const std::string& seed_text, std::size_t cases) {
  std::array<std::size_t, 3> counts{};
  // The seed imports cleanly, so every failure below comes from a mutation.
  EXPECT_EQ(check_document(seed_text, name), Outcome::Imported) << name;
  const Json tree = SeedReader(seed_text).read();
  EXPECT_EQ(dump(tree).size() <= seed_text.size(), true) << name;
  const char* trace = std::getenv("ORVIK_SWEEP_TRACE");  // "1": excerpts, "full": whole documents
  Rng rng{0x5eed0000u + cases};
  for (std::size_t k = 0; k < cases; ++k) {
    const std::string text = mutate(seed_text, tree, rng);
    const std::string what = name + " case " + std::to_string(k);
    if (trace) std::fprintf(stderr, "%s: %s\n", what.c_str(), trace[0] == 'f' ? text.c_str() : excerpt(text).c_str());
    ++counts[static_cast<int>(check_document(text, what))];
  }
  // Every stage of the input path got its share of documents.
  EXPECT_GT(counts[0], cases / 10) << name << ": parse errors";
  EXPECT_GT(counts[1], cases / 50) << name << ": import errors";
  EXPECT_GT(counts[2], cases / 20) << name << ": imported";
  std::printf("%s: %zu documents, %zu parse errors, %zu import errors, %zu imported\n", name.c_str(), cases, counts[0],
              counts[1], counts[2]);
  return counts;
}

TEST(RobustnessSweep, MutatedInstanceDocuments) {
  const std::string tiny = read_file(ORVIK_TEST_DATA_DIR "/instances/tiny.json");
  ASSERT_FALSE(tiny.empty());
  sweep("tiny", tiny, 1500);
  const std::string fu = read_file(ORVIK_TEST_DATA_DIR "/instances/fu.json");
  ASSERT_FALSE(fu.empty());
  sweep("fu", fu, 150);
}

// A coordinate beyond the float range reads as an infinity; the import refuses the polygon
// instead of measuring it.
TEST(RobustnessSweep, CoordinateBeyondFloatRangeIsRefused) {
  const std::string doc = R"({"name":"a","strip_height":10,"items":[{"id":0,"demand":1,)"
                          R"("orientation":{"rotation":{"mode":"continuous"}},"shape":{"type":"simple_polygon",)"
                          R"("data":[[0,0],[-1e39,0],[5,1],[0,1]]}}]})";
  Result<ParsedDocument> parsed = parse_input_json(doc);
  ASSERT_TRUE(parsed.ok()) << parsed.error().report();
  Result<Instance> instance = import_instance(parsed->instance);
  ASSERT_FALSE(instance.ok());
  EXPECT_EQ(instance.error().report(), "simple polygon has a non-finite point 1: Point(-inf, 0.0)");
}

// Coordinates whose cubes overflow the float range (beyond about 7e12) still give the centroid,
// which lies inside the polygon.
TEST(RobustnessSweep, HugeFiniteCoordinatesGiveTheCentroid) {
  const std::string doc = R"({"name":"a","strip_height":1e14,"items":[{"id":0,"demand":1,)"
                          R"("orientation":{"rotation":{"mode":"continuous"}},"shape":{"type":"simple_polygon",)"
                          R"("data":[[0,0],[3e13,0],[0,3e13]]}}]})";
  Result<ParsedDocument> parsed = parse_input_json(doc);
  ASSERT_TRUE(parsed.ok()) << parsed.error().report();
  Result<Instance> instance = import_instance(parsed->instance);
  ASSERT_TRUE(instance.ok()) << instance.error().report();
  const auto [tx, ty] = instance->item(0).source_shape->pre_transform.translation;
  EXPECT_NEAR(tx, -1e13f, 1e7f);
  EXPECT_NEAR(ty, -1e13f, 1e7f);
}

TEST(RobustnessSweep, MutatedSolutionDocuments) { sweep("warm start", k_solution_document, 1500); }

}  // namespace
}  // namespace beltra
