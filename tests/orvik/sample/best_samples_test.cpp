#include "orvik/sample/best_samples.hpp"

#include <gtest/gtest.h>

namespace orvik {
namespace {

using beltra::DTransformation;

DTransformation at(float x, float y, float r = 0.0f) { return DTransformation{r, {x, y}, false}; }
SampleEval coll(float l) { return SampleEval::collision(l); }

std::vector<float> losses(const BestSamples& b) {
  std::vector<float> out;
  for (const Sample& s : b.samples()) out.push_back(s.second.is_clear() ? -s.second.loss() : s.second.loss());
  return out;
}

TEST(BestSamples, KeepsTheBestDistinctSamplesSorted) {
  BestSamples b(3, 1.0f);
  EXPECT_EQ(b.upper_bound(), SampleEval::invalid());
  b.report(at(0, 0), coll(5));
  b.report(at(10, 0), coll(3));
  b.report(at(20, 0), SampleEval::invalid());  // never kept
  EXPECT_EQ(b.upper_bound(), SampleEval::invalid());  // not full yet
  b.report(at(30, 0), coll(4));
  EXPECT_EQ(losses(b), (std::vector<float>{3, 4, 5}));
  EXPECT_EQ(b.upper_bound(), coll(5));
  b.report(at(40, 0), coll(1));  // pushes out the worst
  EXPECT_EQ(losses(b), (std::vector<float>{1, 3, 4}));
  b.report(at(50, 0), coll(4));  // ties with the worst of a full list: dropped
  EXPECT_EQ(losses(b), (std::vector<float>{1, 3, 4}));
  EXPECT_EQ(b.samples().back().first, at(30, 0));
  b.report(at(60, 0), SampleEval::clear(0));
  EXPECT_TRUE(b.best()->second.is_clear());
  EXPECT_EQ(b.best()->first, at(60, 0));
}

TEST(BestSamples, SimilarSamplesCompete) {
  BestSamples b(3, 1.0f);
  b.report(at(0, 0), coll(2));
  b.report(at(0.5f, 0.5f), coll(3));  // similar to a better one, list not full: dropped
  EXPECT_EQ(b.samples().size(), 1u);
  b.report(at(0.5f, 0.5f), coll(2));  // tolerantly equal to a similar one: dropped too
  EXPECT_EQ(b.samples().size(), 1u);
  b.report(at(1.8f, 0), coll(4));
  EXPECT_EQ(b.samples().size(), 2u);
  // Similar to both kept samples and better: replaces both, the list shrinks by one.
  b.report(at(0.9f, 0), coll(1));
  ASSERT_EQ(b.samples().size(), 1u);
  EXPECT_EQ(b.best()->first, at(0.9f, 0));
}

TEST(BestSamples, Similarity) {
  const BestSamples b(3, 1.0f);
  struct Case {
    DTransformation a, c;
    bool similar;
  };
  const Case cases[] = {
      {at(0, 0), at(0.99f, -0.99f), true},
      {at(0, 0), at(1.0f, 0), false},  // strict threshold
      {at(0, 0, 0.0f), at(0, 0, 0.017f), true},
      {at(0, 0, 0.0f), at(0, 0, 0.018f), false},
      {at(0, 0, 0.1f), at(0, 0, 0.1f + 6.2831855f), true},  // a full turn apart
      {at(0, 0, -0.1f), at(0, 0, 6.2831855f - 0.1f), false},  // fmod keeps the sign
  };
  for (const Case& c : cases) EXPECT_EQ(b.similar(c.a, c.c), c.similar);
}

}  // namespace
}  // namespace orvik
