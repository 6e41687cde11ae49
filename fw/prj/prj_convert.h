// Free conversions of the framework: a direction to pitch and yaw, hue-based colour models to
// red/green/blue, and a packed ARGB word to and from a colour of four floats. Each writes its
// result into the caller's record and returns it; arithmetic is single precision unless a
// function says otherwise.
#pragma once

#include <cstdint>

namespace prj {
namespace vecmath {
template <class T> class Vector3;
template <class T> class Color4;
}  // namespace vecmath

// (pitch, yaw, 0) in radians: pitch = atan2(-y, |(x, z)|), yaw = atan2(x, z). The direction
// need not be of unit length.
vecmath::Vector3<float>& direction_to_angles(vecmath::Vector3<float>& angles,
                                             const vecmath::Vector3<float>& direction);
// (hue in turns, saturation, lightness) -> (red, green, blue).
vecmath::Vector3<float>& hsl_to_rgb(vecmath::Vector3<float>& rgb, const vecmath::Vector3<float>& hsl);
// (hue in turns, saturation, value) -> (red, green, blue).
vecmath::Vector3<float>& hsv_to_rgb(vecmath::Vector3<float>& rgb, const vecmath::Vector3<float>& hsv);
// Bits 24-31 alpha, 16-23 red, 8-15 green, 0-7 blue; each channel / 255.
vecmath::Color4<float>& color_from_argb(vecmath::Color4<float>& color, uint32_t argb);
// Each channel times 255, truncated; nothing is clamped, so a channel outside 0 to 1 wraps
// within its 8 bits (alpha is not masked).
uint32_t color_to_argb(const vecmath::Color4<float>& color);

}  // namespace prj
