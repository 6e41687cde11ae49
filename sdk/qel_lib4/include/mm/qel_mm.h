// SDK math kernels: scalar approximations of the elementary functions (single and double
// precision, same algorithm), half-float conversion, 16-bit angles, interpolation, point-set
// fitting, and CRC-32C. Angles are radians unless a 16-bit angle (65536 per turn) is named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kovra_platform.h"

namespace qel {
namespace mm {

// Four lanes, 16-byte aligned; the vector register of the kernels.
struct alignas(16) float4 {
    float x, y, z, w;
};
struct alignas(16) double4 {
    double x, y, z, w;
};
// Rows of a rotation matrix (only x, y, z of each row are read).
struct float3x4 {
    float4 r[3];
};

float sin(float x);
double sin(double x);
float cos(float x);
double cos(double x);
float tan(float x);
double tan(double x);
// Sine and cosine of one angle; a null output address stops in the debugger.
void sincos(float* s, float* c, float angle);
void sincos(double* s, double* c, double angle);

float atan(float x);
double atan(double x);
float atan2(float y, float x);
double atan2(double y, double x);

float exp(float x);
double exp(double x);
float log(float x);
double log(double x);
float pow(float base, float exponent);
double pow(double base, double exponent);
// Bit-level approximations: pow_fast takes the logarithm from the bits and then exp;
// pow_fast_exp_fast uses exp_fast as well.
float pow_fast(float base, float exponent);
float pow_fast_exp_fast(float base, float exponent);
float exp_fast(float v);
// Exact log with exp_fast, and the bit approximations throughout.
float pow_log_exp_fast(float base, float exponent);
float pow_bits(float base, float exponent);
float cbrt(float x);
double cbrt(double x);

// Hardware square root of the first lane; asserts on a negative or non-finite argument.
float sqrt(float x);
double sqrt(double x);
// Unit vector of (x, y, z), w scaled alike; asserts on non-finite input or zero length.
float4 normalize3(const float4& v);
bool any_negative3(const float4& v);

#if KOVRA_OPTIMIZED
// Four-lane kernels of the collision library's primitive tests. The checks are non-retail
// assertions of the vector-math header: rcp on any lane of the result not finite, div on x, y
// or z of the quotient not finite; the value computed is returned when execution goes on.
float4 rcp(float4 x);
// The reciprocal square root of each lane; asserts when any lane of the result is not finite.
float4 rsqrt(float4 x);
float4 div(float4 a, float4 b);
float4 div_unchecked(float4 a, float4 b);
float4 splat3();
// x times the refined reciprocal square root of its x, y, z dot product, in all four lanes;
// asserts when x, y or z is not finite or the length is zero.
float4 normalize(float4 x);
// The same, or the fallback whole for a zero vector; asserts only on x, y or z not finite.
float4 normalize3_or(float4 x, float4 fallback);
#endif  // KOVRA_OPTIMIZED

float half_to_float(uint16_t h);
uint16_t float_to_half(float f);
float4 half4_to_float4(const uint16_t h[4]);
// Packs four halves: lane 0 in the lowest 16 bits.
uint64_t float4_to_half4(const float4& v);
void half8_to_float8(float out[8], const uint16_t h[8]);
void float8_to_half8(uint16_t out[8], const float in[8]);

int16_t atan2_angle16(float y, float x);
int16_t atan_angle16(float x);
// Quarter-wave table of 16384 (cosine, sine) pairs over the first quadrant; the module's
// start-up installs it. Without a table the pair is (1, 0).
void set_sincos_table(const float (*table)[2]);
void sincos_angle16(float* c, float* s, uint16_t angle);

// Weights (start, end) for the cosine c of the angle between two unit values and t.
void slerp_weights(float out[2], float c, float t);
void slerp_weights(double out[2], double c, double t);
float4 slerp(const float4& a, const float4& b, float t);          // quaternions
double4 slerp(const double4& a, const double4& b, double t);     // quaternions
float4 slerp3(const float4& a, const float4& b, float t);         // unit 3-vectors
float4 slerp4(const float4& a, const float4& b, float t);         // unit 4-vectors
float4 nlerp_fast(const float4& a, const float4& b, float t);
double4 nlerp_fast(const double4& a, const double4& b, double t);

float4 matrix_to_quaternion(const float3x4& m);

// Oriented box: centre (w unused), half extents, orientation quaternion.
struct fit_box_t {
    float4 centre;
    float4 extent;
    float4 orientation;
};
HRESULT fit_box(fit_box_t* out, const void* points, uint32_t count, uint32_t stride);
// Sphere (centre and radius in w) and axis box (centre, half extents with w = their length).
struct fit_sphere_box_t {
    float4 sphere;
    float4 box_centre;
    float4 box_extent;
};
HRESULT fit_sphere_box(fit_sphere_box_t* out, const void* points, uint32_t count, uint32_t stride);

void seed4(uint32_t out[4], uint32_t seed);

// CRC-32C (Castagnoli) over bytes, from the given value, with no inversion on either side
// (what the processor's crc32 instruction computes). The instruction is used where present.
uint32_t crc32c(uint32_t crc, const void* data, size_t size);
// CRC-32C of one 64-bit word in little-endian byte order.
uint32_t crc32c_u64(uint32_t crc, uint64_t value);
// The same by table, without the instruction (identical results).
uint32_t crc32c_portable(uint32_t crc, const void* data, size_t size);

}  // namespace mm
}  // namespace qel
