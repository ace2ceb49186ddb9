/*
 * Checks the JSON writer for whole documents, from exact layout to error reporting on a file
 * descriptor. Small hand-built documents are compared with literal text, which fixes key order,
 * indentation and which fields are omitted. A richer document is written, parsed back by both
 * readers and written again, so writer and parsers have to agree on values as well as on form. The
 * last test sends that same document through a descriptor and compares the file with the in-memory
 * text.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "beltra/io/json_document.hpp"

namespace beltra {
namespace {

// Fills only what the tests vary; the reflection axes and min_quality keep their defaults, and
// callers set them afterwards where needed. The variants are taken by value and moved into place,
// so callers can pass temporaries of any alternative.
ExtItem make_item(std::uint64_t id, ExtRotation::Variant rotation, ExtShape::Variant shape, std::uint64_t demand) {
  ExtItem item;
  item.base.id = id;
  item.base.orientation.rotation.value = std::move(rotation);
  item.base.shape.value = std::move(shape);
  item.demand = demand;
  return item;
}

TEST(JsonWrite, LayoutKeysAndOmissions) {
  ExtSPOutput doc;
  doc.instance.name = "w";
  doc.instance.strip_height = 20.0f;
  doc.instance.items.push_back(make_item(1, ExtRotation::Continuous{}, ExtShape::Rectangle{0, 0, 2, 1}, 3));
  // The second item sets both optional fields that the first leaves alone. The expected text shows
  // that they differ when unset: min_quality is still written, as null, while an empty
  // reflection_axes drops its key altogether.
  ExtItem b = make_item(2, ExtRotation::Stepped{90}, ExtPolygon{{{0, 0}, {1, 0}}, {}}, 1);
  b.base.orientation.reflection_axes = {0.0f, 90.0f};
  b.base.min_quality = 4;
  doc.instance.items.push_back(b);
  // The two densities differ on purpose: 0.5 belongs to the layout and 0.25 to the solution, so
  // swapping them would show up in the text.
  doc.solution = ExtSPSolution{12.5f, ExtLayout{0, {}, 0.5f}, 0.25f, 7};
  const std::string expected = R"({
  "name": "w",
  "min_item_separation": 0.0,
  "items": [
    {
      "id": 1,
      "orientation": {
        "rotation": {
          "mode": "continuous"
        }
      },
      "shape": {
        "type": "rectangle",
        "data": {
          "x_min": 0.0,
          "y_min": 0.0,
          "width": 2.0,
          "height": 1.0
        }
      },
      "min_quality": null,
      "demand": 3
    },
    {
      "id": 2,
      "orientation": {
        "rotation": {
          "mode": "stepped",
          "step": 90.0
        },
        "reflection_axes": [
          0.0,
          90.0
        ]
      },
      "shape": {
        "type": "polygon",
        "data": {
          "outer": [
            [
              0.0,
              0.0
            ],
            [
              1.0,
              0.0
            ]
          ],
          "inner": []
        }
      },
      "min_quality": 4,
      "demand": 1
    }
  ],
  "strip_height": 20.0,
  "solution": {
    "strip_width": 12.5,
    "layout": {
      "container_id": 0,
      "placed_items": [],
      "density": 0.5
    },
    "density": 0.25,
    "run_time_sec": 7
  }
})";
  EXPECT_EQ(write_output_document(doc), expected);
}

TEST(JsonWrite, PlacedItemsAndOtherShapes) {
  ExtSPOutput doc;
  doc.instance.name = "p";
  // An empty angle list and an empty outline must each come out as [] on one line, not as brackets
  // spread over two.
  doc.instance.items.push_back(make_item(5, ExtRotation::Discrete{{}}, ExtShape::SimplePolygon{{}}, 0));
  doc.instance.items.push_back(make_item(6, ExtRotation::Discrete{{-0.0f}}, ExtShape::MultiPolygon{{}}, 1));
  // Each entry is the item id, then the reflected flag, the rotation and the translation. The flag
  // is written only when true, so item 5 has no such key and item 6 has one.
  doc.solution.layout.placed_items = {{5, {false, 90.0f, {1.0f, -2.0f}}}, {6, {true, 1e-7f, {0.0f, 0.0f}}}};
  const std::string text = write_output_document(doc);
  // The second argument of substr is a length, hence the subtraction. The slice stops right before
  // the next key, so the expected text ends with the comma, the newline and two spaces of
  // indentation.
  const std::string items = text.substr(text.find("\"items\""), text.find("\"strip_height\"") - text.find("\"items\""));
  EXPECT_EQ(items, R"("items": [
    {
      "id": 5,
      "orientation": {
        "rotation": {
          "mode": "discrete",
          "angles": []
        }
      },
      "shape": {
        "type": "simple_polygon",
        "data": []
      },
      "min_quality": null,
      "demand": 0
    },
    {
      "id": 6,
      "orientation": {
        "rotation": {
          "mode": "discrete",
          "angles": [
            -0.0
          ]
        }
      },
      "shape": {
        "type": "multi_polygon",
        "data": []
      },
      "min_quality": null,
      "demand": 1
    }
  ],
  )");
  // With no length given, the slice runs to the end of the document, which also pins the closing
  // brackets and the zeros written for an untouched solution.
  const std::string placed = text.substr(text.find("\"placed_items\""));
  EXPECT_EQ(placed, R"("placed_items": [
        {
          "item_id": 5,
          "transformation": {
            "rotation": 90.0,
            "translation": [
              1.0,
              -2.0
            ]
          }
        },
        {
          "item_id": 6,
          "transformation": {
            "reflected": true,
            "rotation": 1e-7,
            "translation": [
              0.0,
              0.0
            ]
          }
        }
      ],
      "density": 0.0
    },
    "density": 0.0,
    "run_time_sec": 0
  }
})");
}

TEST(JsonWrite, NameEscapesAndNonFiniteNumbers) {
  ExtSPOutput doc;
  doc.instance.name = "a\t\"\xC3\xA9\x01";
  doc.solution.density = std::numeric_limits<float>::quiet_NaN();
  doc.solution.strip_width = std::numeric_limits<float>::infinity();
  const std::string text = write_output_document(doc);
  EXPECT_NE(text.find("\"name\": \"a\\t\\\"\xC3\xA9\\u0001\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"strip_width\": null,"), std::string::npos);
  // Both the layout and the solution have a density key. Including the start of the following line
  // picks the solution's, since the layout's is followed by a closing brace.
  EXPECT_NE(text.find("\"density\": null,\n    \"run_time_sec\""), std::string::npos);
  // null is no f32: the document no longer reads as a solution, only as an instance.
  const auto back = parse_input_json(text);
  ASSERT_TRUE(back.ok()) << back.error().report();
  // Parsing still succeeds here; an unreadable solution is reported as an absent one, not as an
  // error.
  EXPECT_FALSE(back->solution.has_value());
  EXPECT_EQ(back->instance.name, doc.instance.name);
}

// Shared by the round-trip and the file test. It mixes the rotation modes and shape kinds with
// values that are easily lost: empty holes and polygons, negative zero, and floats at both ends of
// the range.
ExtSPOutput rich_document() {
  ExtSPOutput doc;
  doc.instance.name = "rich \xE2\x9C\x93";
  doc.instance.min_item_separation = 0.125f;
  doc.instance.strip_height = 40.0f;
  auto& items = doc.instance.items;
  items.push_back(make_item(0, ExtRotation::Discrete{{0, 90, 180, 270}}, ExtShape::Rectangle{-1.5f, 2, 3, 0.1f}, 2));
  items.push_back(make_item(10, ExtRotation::Stepped{22.5f},
                            ExtShape::SimplePolygon{{{0, 0}, {4, 0}, {0, 3.3333333f}}}, 1));
  items.push_back(make_item(11, ExtRotation::Continuous{},
                            ExtPolygon{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{{2, 2}, {3, 2}, {3, 3}}, {}}}, 4));
  items.push_back(make_item(12, ExtRotation::Discrete{{1e-7f}},
                            ExtShape::MultiPolygon{{ExtPolygon{{{0, 0}, {1, 0}, {0, 1}}, {}}, ExtPolygon{}}}, 1));
  // Outline coordinates keep their 64-bit digits far from the origin.
  items.push_back(make_item(13, ExtRotation::Continuous{},
                            ExtShape::SimplePolygon{{{100000.3, 100000.3}, {100001.0, 100000.3}, {100000.3, 1000000.05}}}, 1));
  items.push_back(make_item(14, ExtRotation::Continuous{}, ExtShape::Rectangle{100000.3, -1000000.05, 0.7, 0.1}, 1));
  // These indexes are positions in the list, not ids: items[1] has id 10.
  items[1].base.orientation.reflection_axes = {0.0f, 45.0f};
  // Zero is a real value here and has to stay distinct from an unset min_quality, which is written
  // as null.
  items[2].base.min_quality = 0;
  items[3].base.min_quality = 9;
  doc.solution.strip_width = 33.75f;
  doc.solution.density = 0.8123f;
  doc.solution.run_time_sec = 59;
  doc.solution.layout.container_id = 0;
  doc.solution.layout.density = 0.8123f;
  doc.solution.layout.placed_items = {{0, {false, 90.0f, {1.0f, 2.0f}}},
                                      {10, {true, 337.5f, {-0.0f, 1e13f}}},
                                      {11, {false, 0.1f, {3.4028235e38f, 1e-45f}}}};
  return doc;
}

TEST(JsonWrite, WrittenDocumentReadsBackToEqualRecords) {
  const ExtSPOutput doc = rich_document();
  const std::string text = write_output_document(doc);
  const auto back = parse_solution_document(text);
  ASSERT_TRUE(back.ok()) << back.error().report();
  EXPECT_EQ(*back, doc);
  // Proves that the coordinate did not pass through a float: the nearest float is 1000000.0625,
  // whose shortest text would be 1000000.06.
  EXPECT_NE(text.find("1000000.05"), std::string::npos);
  const auto input = parse_input_json(text);
  ASSERT_TRUE(input.ok());
  ASSERT_TRUE(input->solution.has_value());
  EXPECT_EQ(*input->solution, doc.solution);
  // Comparing the texts is stricter than comparing numbers: -0.0 and 0.0 are equal as floats but
  // are written differently, so a lost sign appears here.
  EXPECT_EQ(write_output_document(*back), text);
}

TEST(JsonWrite, InstanceAsReadIsWrittenInCanonicalForm) {
  // The input departs from the written form in several ways: different key order, unknown keys,
  // integers for floats, no min_item_separation, and arrays in place of keyed objects for shape
  // and orientation.
  const auto ok = parse_input_json(R"({"strip_height": 20, "name": "n", "extra": [1],
    "items": [{"demand": 1, "id": 3, "colour": "red", "shape": ["rectangle", {"x_min": 0, "y_min": 0, "width": 1, "height": 1}],
               "orientation": [[0, [0]], []]}]})");
  ASSERT_TRUE(ok.ok()) << ok.error().report();
  const std::string text = write_output_document(ExtSPOutput{ok->instance, {}});
  EXPECT_NE(text.find("\"min_item_separation\": 0.0,"), std::string::npos);
  EXPECT_NE(text.find("\"strip_height\": 20.0,"), std::string::npos);
  EXPECT_NE(text.find("\"min_quality\": null,"), std::string::npos);
  // The unknown keys are dropped by the time the document is written, and the empty axis list is
  // left out by the writer.
  for (const char* absent : {"extra", "colour", "reflection_axes", "reflected"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
}

TEST(JsonWrite, WritesToAFileAndReportsWriteErrors) {
  const ExtSPOutput doc = rich_document();
  // mkstemp overwrites the X characters with the name it picks, so this must be a writable array
  // and not a pointer to a literal.
  char path[] = "/tmp/orvik_json_write_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(write_output_json(doc, fd).ok());
  ::close(fd);
  std::FILE* f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  std::string content;
  char buf[4096];
  // fread returns zero at the end, which stops the loop; appending n bytes rather than the whole
  // buffer keeps a short last block correct.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) content.append(buf, n);
  std::fclose(f);
  // Removed before the comparison, so a mismatch leaves no file behind.
  std::remove(path);
  EXPECT_EQ(content, write_output_document(doc));

  // The descriptor was closed above, so the write must fail. fopen may have been given the same
  // number in the meantime, which is why this has to come after fclose.
  const Status closed = write_output_json(doc, fd);
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().message(), "Bad file descriptor");
  // On Linux, writes to this device fail as if the disk were full. Where it cannot be opened, the
  // check is skipped.
  const int full = ::open("/dev/full", O_WRONLY);
  if (full >= 0) {
    const Status st = write_output_json(doc, full);
    ::close(full);
    // A failed ASSERT returns from the test at once, so the descriptor is closed before the status
    // is examined.
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().message(), "No space left on device");
  }
}

}  // namespace
}  // namespace beltra
