/*
 * Computes the default icon's RGBA pixels into a constant array at compile time and returns a
 * fixed-size span over it. draw visits every pixel, sampled at its centre, and colours it white
 * inside the stroke of two segments that meet at the bottom, and the fill colour elsewhere. The
 * alpha comes from alpha_at, which cuts the square's corners to a radius of kRadius.
 */
#include "app/host/context/window_icon.h"

#include <array>

namespace vardeko_lib::config {

namespace {

// A rounded square in the brand blue with a white "V", drawn at compile time so
// the executable carries the raw pixels and nothing is decoded at start-up.
constexpr int kSide = static_cast<int>(kWindowIconSide);
constexpr int kRadius = 7;

// Gives the squared distance from point p to segment ab. Clamping t to [0,1] snaps to the nearer
// endpoint. The endpoints must differ, or the division is by zero.
constexpr double segment_distance_sq(double px, double py, double ax, double ay, double bx,
                                     double by) {
  double dx = bx - ax, dy = by - ay;
  double t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  double cx = ax + t * dx - px, cy = ay + t * dy - py;
  return cx * cx + cy * cy;
}

// 0 outside, 128 on the rim, 255 inside.
constexpr std::uint8_t alpha_at(int x, int y) {
  // In the outermost ring, pixels within a corner zone are fully transparent and the straight
  // edges are half.
  if (x == 0 || y == 0 || x == kSide - 1 || y == kSide - 1) {
    bool corner = (x < kRadius || x >= kSide - kRadius) && (y < kRadius || y >= kSide - kRadius);
    return corner ? 0 : 128;
  }
  // Clamps the pixel to the nearest corner-circle centre. Along the straight parts d is 0, giving
  // 255. At (1,1), d=72>49 gives 0; at (2,3), d=41 lies between 36 and 49, giving 128; at (3,3),
  // d=32 gives 255.
  int cx = x < kRadius ? kRadius : (x >= kSide - kRadius ? kSide - 1 - kRadius : x);
  int cy = y < kRadius ? kRadius : (y >= kSide - kRadius ? kSide - 1 - kRadius : y);
  int d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
  if (d > kRadius * kRadius) return 0;
  if (d > (kRadius - 1) * (kRadius - 1)) return 128;
  return 255;
}

constexpr std::array<std::uint8_t, kWindowIconBytes> draw() {
  std::array<std::uint8_t, kWindowIconBytes> pixels{};
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // A squared distance under 5 keeps pixels within about 2.24 pixels of either segment's
      // centre line.
      bool stroke = segment_distance_sq(px, py, 9, 9, 16, 24) < 5.0 ||
                    segment_distance_sq(px, py, 23, 9, 16, 24) < 5.0;
      std::size_t i = (static_cast<std::size_t>(y) * kWindowIconSide + x) * 4;
      pixels[i] = stroke ? 255 : 0x00;
      pixels[i + 1] = stroke ? 255 : 0x68;
      pixels[i + 2] = stroke ? 255 : 0xFF;
      // The colour never changes alpha, so the shape alone decides transparency.
      pixels[i + 3] = alpha_at(x, y);
    }
  }
  return pixels;
}

// A constexpr initializer forces draw to be evaluated during compilation.
constexpr auto kPixels = draw();

}  // namespace

std::span<const std::uint8_t, kWindowIconBytes> default_window_icon() { return kPixels; }

}  // namespace vardeko_lib::config
