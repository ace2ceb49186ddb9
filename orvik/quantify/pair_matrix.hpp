#pragma once
// Upper-triangular matrix of tracker entries for unordered pairs {i, j}, i <= j, stored row by
// row in one flat vector of n(n+1)/2 entries.
#include <cstddef>
#include <vector>

namespace orvik {

// Overlap loss (>= 0) and adaptive weight of one tracked pair or container overlap.
struct CTEntry {
  float loss = 0.0f;
  float weight = 1.0f;

  friend bool operator==(const CTEntry&, const CTEntry&) = default;
};

class PairMatrix {
 public:
  PairMatrix() = default;
  explicit PairMatrix(std::size_t n) : size_(n), data_(n * (n + 1) / 2) {}

  // The same as a new matrix of dimension n, reusing the storage when it is large enough.
  void reset(std::size_t n) {
    size_ = n;
    data_.assign(n * (n + 1) / 2, CTEntry{});
  }

  // Position of (i, j) in storage; the arguments are swapped when i > j.
  static std::size_t position(std::size_t i, std::size_t j, std::size_t n) {
    if (i > j) {
      std::size_t t = i;
      i = j;
      j = t;
    }
    return j + n * i - i * (i + 1) / 2;
  }

  CTEntry& at(std::size_t i, std::size_t j) { return data_[position(i, j, size_)]; }
  const CTEntry& at(std::size_t i, std::size_t j) const { return data_[position(i, j, size_)]; }

  std::size_t size() const { return size_; }
  std::vector<CTEntry>& data() { return data_; }
  const std::vector<CTEntry>& data() const { return data_; }

  friend bool operator==(const PairMatrix&, const PairMatrix&) = default;

 private:
  std::size_t size_ = 0;
  std::vector<CTEntry> data_;
};

}  // namespace orvik
