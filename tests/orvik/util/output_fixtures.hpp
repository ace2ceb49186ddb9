#pragma once
// A small problem to draw and export, and a scratch directory per test.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "beltra/io/import.hpp"
#include "beltra/io/json_document.hpp"
#include "beltra/probs/spp/entities/problem.hpp"
#include "tests/orvik/cli/cli_process.hpp"

namespace outtest {

inline constexpr const char* kDemoInstance = R"({
  "name": "demo", "strip_height": 10,
  "items": [
    {"id": 3, "demand": 2, "orientation": {"rotation": {"mode": "discrete", "angles": [0, 90]}},
     "shape": {"type": "rectangle", "data": {"x_min": 0, "y_min": 0, "width": 4, "height": 2}}}
  ]})";

inline beltra::ExtSPInstance demo_ext_instance() {
  auto ext = beltra::parse_instance(kDemoInstance);
  EXPECT_TRUE(ext.ok()) << ext.error().report();
  return std::move(ext).value();
}

// The demo problem at the given width with both copies placed side by side.
inline beltra::Problem demo_problem(float width) {
  auto instance = beltra::import_instance(demo_ext_instance());
  EXPECT_TRUE(instance.ok()) << instance.error().report();
  auto problem = beltra::Problem::create(std::move(instance).value());
  EXPECT_TRUE(problem.ok());
  EXPECT_TRUE(problem->change_strip_width(width).ok());
  problem->place_item({0, {0.0f, {2.0f, 1.0f}, false}});
  problem->place_item({0, {0.0f, {6.5f, 1.0f}, false}});
  return std::move(problem).value();
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A fresh directory under the system's temporary directory, removed at the end of the test.
class ScratchDir : public orvik::testing::ScratchDir {
 public:
  ScratchDir() : orvik::testing::ScratchDir("orvik-test") {}
};

// The names in a directory, sorted.
inline std::vector<std::string> dir_entries(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace outtest
