/*
 * Builds, combines and inverts the 2D affine transforms and the column-major 4x4 matrices. Points
 * are column vectors, so in concat and operator* alike the right-hand factor acts first. The
 * translation, scale and rotation builders start from the identity of a default Mat4 and set only
 * the elements that differ. Both inverses check for a zero determinant before dividing, but the
 * affine one answers with all zeros and the 4x4 one with false.
 */
#include "engine/base/Geometry.h"

namespace eng {

// Inverts the 2x2 part and carries the translation back through it. With a = d = 2 and tx = 10,
// det is 4 and the result has a = 0.5 and tx = -5, so 3, which had become 16, returns to 3.
AffineTransform AffineTransform::inverse() const {
  float det = a * d - b * c;
  // All zeros sends every finite point to (0, 0), so a caller that must notice this case has to
  // test for it.
  if (det == 0) return {0, 0, 0, 0, 0, 0};
  float inv = 1.0f / det;
  return {d * inv, -b * inv, -c * inv, a * inv, (c * ty - d * tx) * inv, (b * tx - a * ty) * inv};
}

// Needs all four corners, since a rotation or mirroring can make any of them the extreme one. A
// quarter turn (b = 1, c = -1, a = d = 0) takes the box 0, 0, 2, 1 to -1, 0, 1, 2.
Rect AffineTransform::applyToRect(const Rect& r) const {
  Vec2 p[4] = {apply({r.minX(), r.minY()}), apply({r.maxX(), r.minY()}),
               apply({r.minX(), r.maxY()}), apply({r.maxX(), r.maxY()})};
  float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
  for (const Vec2& q : p) {
    x0 = std::min(x0, q.x);
    x1 = std::max(x1, q.x);
    y0 = std::min(y0, q.y);
    y1 = std::max(y1, q.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Applies i first, then o. If o doubles and i moves x by 3, tx is 6, so x = 1 becomes 8, which is
// 2 * (1 + 3).
AffineTransform AffineTransform::concat(const AffineTransform& o, const AffineTransform& i) {
  return {o.a * i.a + o.c * i.b, o.b * i.a + o.d * i.b,          o.a * i.c + o.c * i.d,
          o.b * i.c + o.d * i.d, o.a * i.tx + o.c * i.ty + o.tx, o.b * i.tx + o.d * i.ty + o.ty};
}

Mat4 Mat4::translation(float x, float y, float z) {
  Mat4 r;
  // Elements 12 to 14 are the top three rows of the last column, which a point's w of 1 adds
  // unscaled.
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

Mat4 Mat4::scale(float x, float y, float z) {
  Mat4 r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

// A positive angle turns +y towards +z.
Mat4 Mat4::rotationX(float t) {
  Mat4 r;
  float c = std::cos(t), s = std::sin(t);
  r.at(1, 1) = c;
  r.at(1, 2) = -s;
  r.at(2, 1) = s;
  r.at(2, 2) = c;
  return r;
}

// A positive angle turns +z towards +x, which is why the minus sign sits below the diagonal here.
Mat4 Mat4::rotationY(float t) {
  Mat4 r;
  float c = std::cos(t), s = std::sin(t);
  r.at(0, 0) = c;
  r.at(0, 2) = s;
  r.at(2, 0) = -s;
  r.at(2, 2) = c;
  return r;
}

// A positive angle turns +x towards +y.
Mat4 Mat4::rotationZ(float t) {
  Mat4 r;
  float c = std::cos(t), s = std::sin(t);
  r.at(0, 0) = c;
  r.at(0, 1) = -s;
  r.at(1, 0) = s;
  r.at(1, 1) = c;
  return r;
}

// The view looks along -z, and the -1 puts -z into w for the later divide. Depth n maps to -1 and
// f to 1: with n = 1 and f = 3, z = -3 gives 3 over w = 3. n and f must differ, and aspect must
// not be 0.
Mat4 Mat4::perspective(float fovY, float aspect, float n, float f) {
  Mat4 r;
  float t = 1.0f / std::tan(fovY / 2);
  r.m = {t / aspect,          0, 0, 0, 0, t, 0, 0, 0, 0, (f + n) / (n - f), -1, 0, 0,
         2 * f * n / (n - f), 0};
  return r;
}

// Maps the box to -1..1 on each axis, flipping z. With l = 0 and rt = 100, x = 25 becomes -0.5.
// Opposite edges must differ, as their differences are divisors.
Mat4 Mat4::ortho(float l, float rt, float b, float t, float n, float f) {
  Mat4 r;
  r.m = {2 / (rt - l),
         0,
         0,
         0,
         0,
         2 / (t - b),
         0,
         0,
         0,
         0,
         -2 / (f - n),
         0,
         -(rt + l) / (rt - l),
         -(t + b) / (t - b),
         -(f + n) / (f - n),
         1};
  return r;
}

// Moves eye to the origin and turns the view direction onto -z. up need not be a unit vector or
// perpendicular to the view, but must not be parallel to it, or side and u come out zero.
Mat4 Mat4::lookAt(Vec3 eye, Vec3 center, Vec3 up) {
  auto norm = [](Vec3 v) {
    float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0 ? Vec3{v.x / l, v.y / l, v.z / l} : v;
  };
  auto cross = [](Vec3 p, Vec3 q) {
    return Vec3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  };
  auto dot = [](Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  Vec3 fw = norm({center.x - eye.x, center.y - eye.y, center.z - eye.z});
  Vec3 side = norm(cross(fw, up));
  // Already of unit length, because side and fw are perpendicular unit vectors.
  Vec3 u = cross(side, fw);
  Mat4 r;
  r.m = {side.x, u.x, -fw.x, 0, side.y,          u.y,          -fw.y,        0,
         side.z, u.z, -fw.z, 0, -dot(side, eye), -dot(u, eye), dot(fw, eye), 1};
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
      r.at(row, col) = s;
    }
  return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
  return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
          m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
          m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// On false, out is left as it was. The result is gathered in inv first, so out may be this same
// matrix.
bool Mat4::inverse(Mat4& out) const {
  // Cofactor expansion; matrices here are small and rarely inverted (touch conversion).
  const float* a = m.data();
  std::array<float, 16> inv{};
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Reuses the cofactors just computed. For scale(2, 4, 5), inv[0] is 20 and det is 40, so the
  // first element ends as 0.5.
  float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det == 0) return false;
  for (float& v : inv) v /= det;
  out.m = inv;
  return true;
}

}  // namespace eng
