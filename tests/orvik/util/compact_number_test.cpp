/*
 * Checks the short text that compact_number produces for doubles and floats, from plain digits
 * through thousands suffixes to scientific notation and the non-finite values.
 */
#include "orvik/util/compact_number.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace orvik {
namespace {

TEST(CompactNumber, Doubles) {
  const double inf = std::numeric_limits<double>::infinity();
  // The expected texts drop digits instead of rounding: 999999.0 stays 999 K and does not become 1
  // M, and -2.71828e-7 ends in 2.71. Below 0.001 the form turns scientific.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},          {-0.0, "0"},
      {5.0, "5"},          {0.5, "0.5"},
      {12.345, "12.3"},    {999.99, "999"},  // the integer part is never cut
      {-1234.5, "-1.23 K"}, {1000.0, "1 K"},
      {1500.0, "1.5 K"},   {999999.0, "999 K"},
      {2.5e6, "2.5 M"},    {7.0e9, "7 B"},
      {1.0e12, "1 T"},     {3.0e15, "3 P"},
      {4.0e18, "4 E"},     {5.0e21, "5 Z"},
      {6.0e24, "6 Y"},     {1.0e27, "1000 Y"},
      {1.0e36, "1e12 Y"},  {1.23456e40, "1.23e16 Y"},
      {0.001, "0.00"},     {0.012345, "0.01"},
      {0.00099, "9.9e-4"}, {1.5e-5, "1.5e-5"},
      {-2.71828e-7, "-2.71e-7"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {inf, "∞"},          {-inf, "-∞"},
  };
  for (const auto& c : cases) EXPECT_EQ(compact_number(c.value), c.text) << c.value;
}

TEST(CompactNumber, FloatsUseSinglePrecisionDigits) {
  // 0.1f printed as a double would be 0.10000000149011612.
  EXPECT_EQ(compact_number(0.1f), "0.1");
  EXPECT_EQ(compact_number(123456.7f), "123 K");
  // The largest float is about 3.4028e38; divided by the 1e24 of Y that leaves 3.40e14.
  EXPECT_EQ(compact_number(std::numeric_limits<float>::max()), "3.40e14 Y");
  EXPECT_EQ(compact_number(std::numeric_limits<float>::infinity()), "∞");
}

}  // namespace
}  // namespace orvik
