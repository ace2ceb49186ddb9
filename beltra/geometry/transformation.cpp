/*
 * Multiplies and inverts 3x3 matrices, with each scalar step going through the checked helpers of
 * nan_checked.hpp. Composition sums row of b times column of a, which puts a first in the order of
 * application. Inversion divides the adjugate by the determinant and works on all nine entries, so
 * it does not rely on the third row being (0, 0, 1).
 */
#include "beltra/geometry/transformation.hpp"

namespace beltra {

using detail::nc_add;
using detail::nc_div;
using detail::nc_mul;
using detail::nc_sub;

Transformation compose_transformation_matrices(const Transformation& a, const Transformation& b) {
  Transformation r;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      float sum = nc_mul(b.m[row][0], a.m[0][col]);
      sum = nc_add(sum, nc_mul(b.m[row][1], a.m[1][col]));
      sum = nc_add(sum, nc_mul(b.m[row][2], a.m[2][col]));
      r.m[row][col] = sum;
    }
  }
  return r;
}

Transformation invert_transformation_matrix(const Transformation& t) {
  const auto& m = t.m;
  auto mul3 = [](float x, float y, float z) { return nc_mul(nc_mul(x, y), z); };
  // Rule of Sarrus over all nine entries.
  float det = mul3(m[0][0], m[1][1], m[2][2]);
  det = nc_add(det, mul3(m[0][1], m[1][2], m[2][0]));
  det = nc_add(det, mul3(m[0][2], m[1][0], m[2][1]));
  det = nc_sub(det, mul3(m[2][0], m[1][1], m[0][2]));
  det = nc_sub(det, mul3(m[2][2], m[0][1], m[1][0]));
  det = nc_sub(det, mul3(m[0][0], m[1][2], m[2][1]));
  auto cof = [&](float a, float b, float c, float d) {
    return nc_div(nc_sub(nc_mul(a, b), nc_mul(c, d)), det);
  };
  Transformation r;
  // The rows are the cofactor matrix already transposed, and the order of the two products carries
  // the sign: entry (0, 1) is m02 * m21 - m22 * m01.
  r.m[0] = {cof(m[1][1], m[2][2], m[1][2], m[2][1]), cof(m[0][2], m[2][1], m[2][2], m[0][1]),
            cof(m[0][1], m[1][2], m[1][1], m[0][2])};
  r.m[1] = {cof(m[1][2], m[2][0], m[2][2], m[1][0]), cof(m[2][2], m[0][0], m[0][2], m[2][0]),
            cof(m[0][2], m[1][0], m[0][0], m[1][2])};
  r.m[2] = {cof(m[1][0], m[2][1], m[1][1], m[2][0]), cof(m[0][1], m[2][0], m[0][0], m[2][1]),
            cof(m[0][0], m[1][1], m[0][1], m[1][0])};
  return r;
}

}  // namespace beltra
