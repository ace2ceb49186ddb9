/*
 * Checks how an error collects causes and prints them, and that a Result holds either a value or
 * an error.
 */
#include "beltra/util/error.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ErrorReport, SingleMessageHasNoCauses) {
  EXPECT_EQ(beltra::Error("strip width must be positive").report(), "strip width must be positive");
}

TEST(ErrorReport, OneCauseIsIndented) {
  auto e = beltra::Error("No such file or directory (os error 2)").context("could not read input file");
  EXPECT_EQ(e.message(), "could not read input file");
  EXPECT_EQ(e.report(), "could not read input file\n\nCaused by:\n    No such file or directory (os error 2)");
}

TEST(ErrorReport, SeveralCausesAreNumbered) {
  // Each context call becomes the new message and pushes the earlier ones down the list, so the
  // last text added, a, is printed first.
  auto e = beltra::Error("c").context("b").context("a");
  EXPECT_EQ(e.report(), "a\n\nCaused by:\n    0: b\n    1: c");
}

TEST(ResultType, HoldsValueOrError) {
  beltra::Result<int> good = 3;
  beltra::Result<int> bad = beltra::Error("nope");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "nope");
}

}  // namespace
