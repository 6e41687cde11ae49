// Colour and direction conversions.
#include "fw/prj/prj_convert.h"

#include <cmath>

#include "fw/prj/prj_round.h"
#include "fw/prj/vecmath/prj_vecmath.h"

namespace prj {

using vecmath::Color4;
using vecmath::Vector3;

namespace {

// A saturation within 1e-6 of zero: the colour is the grey of the level.
bool is_grey(Vector3<float>& rgb, float saturation, float level)
{
    if (std::fabs(saturation) > 1e-6f) return false;
    rgb.set(level, level, level);
    return true;
}

// The sector and the position within it of a hue: t = fmod(6 h, 6), i = t truncated, f = t - i.
// A NaN sector (NaN or infinite hue) takes the row of sector 0 like every sector out of 0-5.
void hue_sector(float hue, int32_t& i, float& f)
{
    const float t = std::fmod(6.0f * hue, 6.0f);
    i = std::isnan(t) ? -1 : static_cast<int32_t>(t);
    f = t - static_cast<float>(i);
}

// Both hue models walk the six sectors the same way: one channel at the top level, one at
// the bottom level and one rising or falling between them. Sectors out of 0-5 take row 0.
Vector3<float>& set_sector_color(Vector3<float>& rgb, int32_t sector, float top, float bottom, float rising,
                                 float falling)
{
    switch (sector) {
    case 1: rgb.set(falling, top, bottom); break;
    case 2: rgb.set(bottom, top, rising); break;
    case 3: rgb.set(bottom, falling, top); break;
    case 4: rgb.set(rising, bottom, top); break;
    case 5: rgb.set(top, bottom, falling); break;
    default: rgb.set(top, rising, bottom); break;
    }
    return rgb;
}

}  // namespace

Vector3<float>& direction_to_angles(Vector3<float>& angles, const Vector3<float>& direction)
{
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    angles.set(std::atan2(-y, std::sqrt(x * x + z * z)), std::atan2(x, z), 0.0f);
    return angles;
}

Vector3<float>& hsl_to_rgb(Vector3<float>& rgb, const Vector3<float>& hsl)
{
    const float s = hsl.y;
    const float l = hsl.z;
    int32_t i;
    float f;
    if (is_grey(rgb, s, l)) return rgb;
    hue_sector(hsl.x, i, f);
    const float q = l < 0.5f ? (1.0f + s) * l : l + s - l * s;
    const float p = 2.0f * l - q;
    const float rising = (q - p) * f + p;
    const float falling = (1.0f - f) * (q - p) + p;
    return set_sector_color(rgb, i, q, p, rising, falling);
}

Vector3<float>& hsv_to_rgb(Vector3<float>& rgb, const Vector3<float>& hsv)
{
    const float s = hsv.y;
    const double v = hsv.z;
    int32_t i;
    float f;
    if (is_grey(rgb, s, hsv.z)) return rgb;
    hue_sector(hsv.x, i, f);
    // The products with the value are formed in double precision.
    const float p = static_cast<float>(static_cast<double>(1.0f - s) * v);
    const float q = static_cast<float>(static_cast<double>(1.0f - f * s) * v);
    const float u = static_cast<float>(static_cast<double>(1.0f - (1.0f - f) * s) * v);
    return set_sector_color(rgb, i, hsv.z, p, u, q);
}

Color4<float>& color_from_argb(Color4<float>& color, uint32_t argb)
{
    color.set(static_cast<float>((argb >> 16) & 0xFFu) / 255.0f, static_cast<float>((argb >> 8) & 0xFFu) / 255.0f,
              static_cast<float>(argb & 0xFFu) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    return color;
}

uint32_t color_to_argb(const Color4<float>& color)
{
    const uint32_t r = static_cast<uint32_t>(truncate_to_int32(color.x * 255.0f));
    const uint32_t g = static_cast<uint32_t>(truncate_to_int32(color.y * 255.0f));
    const uint32_t b = static_cast<uint32_t>(truncate_to_int32(color.z * 255.0f));
    const uint32_t a = static_cast<uint32_t>(truncate_to_int32(color.w * 255.0f));
    return (a << 24) | ((r & 0xFFu) << 16) | ((g & 0xFFu) << 8) | (b & 0xFFu);
}

}  // namespace prj
