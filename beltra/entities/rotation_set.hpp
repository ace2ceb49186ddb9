#pragma once
// Which rotations a placement of an item may use.
#include <cstdint>
#include <utility>
#include <vector>

namespace beltra {

struct RotationSet {
  enum class Kind : std::uint8_t {
    NoRotation,  // rotation 0 only
    Continuous,  // any rotation
    Discrete,    // the listed angles only
  };

  Kind kind = Kind::NoRotation;
  // Discrete only: radians in [0, 2 pi), ascending, pairwise different, never the single angle 0.
  std::vector<float> angles;

  static RotationSet none() { return {}; }
  static RotationSet continuous() { return {Kind::Continuous, {}}; }
  static RotationSet discrete(std::vector<float> angles) { return {Kind::Discrete, std::move(angles)}; }

  bool is_none() const { return kind == Kind::NoRotation; }
  bool is_continuous() const { return kind == Kind::Continuous; }
  bool is_discrete() const { return kind == Kind::Discrete; }

  friend bool operator==(const RotationSet&, const RotationSet&) = default;
};

}  // namespace beltra
