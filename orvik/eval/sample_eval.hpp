#pragma once
// The measure by which candidate placements are compared: smaller is better.
#include <compare>
#include <cstdint>
#include <string>

namespace orvik {

class SampleEval {
 public:
  enum class Kind : std::uint8_t { Clear = 0, Collision = 1, Invalid = 2 };

  // Collides with nothing; the loss is 0 for separation, the position score for construction.
  static SampleEval clear(float loss) { return SampleEval(Kind::Clear, loss); }
  // Collides; the loss is the total weighted overlap loss (> 0).
  static SampleEval collision(float loss) { return SampleEval(Kind::Collision, loss); }
  // Unusable: worse than the bound given, or colliding for construction.
  static SampleEval invalid() { return SampleEval(Kind::Invalid, 0.0f); }

  Kind kind() const { return kind_; }
  bool is_clear() const { return kind_ == Kind::Clear; }
  bool is_collision() const { return kind_ == Kind::Collision; }
  bool is_invalid() const { return kind_ == Kind::Invalid; }
  // Meaningful for Clear and Collision only.
  float loss() const { return loss_; }

  // Total order: by kind, then (same kind, not Invalid) by loss with the tolerant float
  // comparison. A NaN loss stops the program.
  friend std::weak_ordering operator<=>(const SampleEval& a, const SampleEval& b);
  friend bool operator==(const SampleEval& a, const SampleEval& b) {
    return (a <=> b) == std::weak_ordering::equivalent;
  }

  // "Clear { loss: 0.0 }", "Collision { loss: 1.5 }", "Invalid".
  std::string debug() const;

 private:
  SampleEval(Kind kind, float loss) : kind_(kind), loss_(loss) {}

  Kind kind_;
  float loss_;
};

}  // namespace orvik
