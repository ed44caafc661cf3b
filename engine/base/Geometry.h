// Plain geometry value types used across the engine: points, sizes, rectangles, a 2D affine
// transform and a column-major 4x4 matrix. Units are design points unless stated.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {

constexpr float kPi = 3.14159265358979323846f;
inline float degToRad(float deg) {
  return deg * kPi / 180.0f;
}

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 cross(Vec3 o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
  }
  constexpr bool operator==(const Vec3&) const = default;
};

struct Size {
  float width = 0, height = 0;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr Size operator/(float s) const { return {width / s, height / s}; }
  constexpr bool operator==(const Size&) const = default;
};

struct Rect {
  Vec2 origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  float minX() const { return origin.x; }
  float minY() const { return origin.y; }
  float maxX() const { return origin.x + size.width; }
  float maxY() const { return origin.y + size.height; }
  bool empty() const { return size.width <= 0 || size.height <= 0; }
  // Closed on all edges, so a point on the border hits. An empty box contains nothing.
  bool containsPoint(Vec2 p) const {
    if (empty()) return false;
    return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
  }
  // Boxes that only touch along an edge do not intersect; empty boxes never do.
  bool intersectsRect(const Rect& o) const {
    if (empty() || o.empty()) return false;
    return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
  }
  constexpr bool operator==(const Rect&) const = default;
};

// x' = a*x + c*y + tx ; y' = b*x + d*y + ty
struct AffineTransform {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  AffineTransform inverse() const;
  // Axis-aligned box of the transformed rectangle.
  Rect applyToRect(const Rect& r) const;
  static AffineTransform concat(const AffineTransform& outer, const AffineTransform& inner);
};

// Column-major 4x4 matrix (m[col * 4 + row]), the layout GL expects.
struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return {}; }
  static Mat4 translation(float x, float y, float z);
  static Mat4 scale(float x, float y, float z);
  static Mat4 rotationX(float radians);
  static Mat4 rotationY(float radians);
  static Mat4 rotationZ(float radians);
  static Mat4 perspective(float fovYRadians, float aspect, float zNear, float zFar);
  static Mat4 lookAt(Vec3 eye, Vec3 center, Vec3 up);
  static Mat4 ortho(float left, float right, float bottom, float top, float zNear, float zFar);

  float& at(int row, int col) { return m[static_cast<size_t>(col * 4 + row)]; }
  float at(int row, int col) const { return m[static_cast<size_t>(col * 4 + row)]; }
  Mat4 operator*(const Mat4& o) const;
  // Transforms (x, y, z, 1) and drops w (no perspective divide): for affine use.
  Vec3 transformPoint(Vec3 p) const;
  bool inverse(Mat4& out) const;
  // The 2D part, dropping z: what a point on the z = 0 plane becomes seen straight from above.
  AffineTransform toAffine() const { return {m[0], m[1], m[4], m[5], m[12], m[13]}; }
};

}  // namespace eng
