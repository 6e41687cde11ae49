// SDK math kernels.
#include "mm/qel_mm.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <nmmintrin.h>

#include "qel_sl_support.h"

namespace qel {
namespace mm {

namespace {

const char* const kXq128Source = "sdk/qel_lib4/include/mm/implement/qel_mm_xq128_implement";
const char* const kImplementSource = "sdk/qel_lib4/include/mm/implement/qel_mm_implement";

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kQuarterPi = 0.7853981633974483;

uint32_t fbits(float f) { return std::bit_cast<uint32_t>(f); }
float ffrom(uint32_t u) { return std::bit_cast<float>(u); }

// ---- sine and cosine -------------------------------------------------------------------

struct reduced {
    double a;   // x / pi + 0.5
    double fl;  // floor(a)
    double r;   // a - floor(a) - 0.5, half turns in [-0.5, 0.5)
    double b;   // r * pi
};

// Writes x as n*pi + b, where n is floor(x/pi + 0.5) and b lies within a quarter turn of zero, so
// callers need one small-angle series and the parity of n. For x = 3: a = 1.45493, fl = 1, r =
// -0.04507, b = -0.14159. The rounding error of a grows with |x|, so r loses digits for large
// angles.
reduced reduce(double x)
{
    reduced q;
    q.a = x * 0.3183098861837907 + 0.5;
    q.fl = std::floor(q.a);
    q.r = q.a - q.fl - 0.5;
    q.b = q.r * kPi;
    return q;
}

// Whether a whole number (a floor or a rounding) is odd, as fmod(v, 2) != 0 answers it: its
// lowest bit below 2^63 (the conversion of a whole double is exact), even above (every double
// there is), and NaN and the infinities odd (fmod gives NaN for them).
bool odd(double v)
{
    const double m = std::fabs(v);
    // The bound also guards the cast, since converting a double outside the int64_t range is
    // undefined.
    if (m < 9223372036854775808.0) return (static_cast<int64_t>(v) & 1) != 0;
    return !(m <= 1.7976931348623157e308);
}

// Odd series for the sine of a small angle. The callers switch to the complementary angle so that
// |b| stays below about 0.934; the fit is not meant for a wider range.
double poly_s(double b)
{
    double b2 = b * b;
    return b + b * b2 * (-0.16666638851165771 + b2 * (0.00833132490515709 + b2 * -0.0001941887749126181));
}

// Even series for the cosine of a small angle; the callers keep |b| below about 0.646.
double poly_c(double b)
{
    double b2 = b * b;
    return 1.0 + b2 * (-0.4999997913837433 + b2 * (0.04166315123438835 + b2 * -0.001371985417790711));
}

// Uses cos(n*pi + b) = (-1)^n * cos(b), and for larger |b| takes cos(b) as the sine of the
// distance to the quarter turn. For x = 2: r = -0.36338, so poly_s(0.4292) gives 0.41615, and the
// odd floor 1 makes it -0.41615.
double cos_of(const reduced& q)
{
    double ar = std::fabs(q.r);
    double v;
    // Within about 1.2e-7 half turns of a zero crossing the result is exactly zero instead of a
    // small residue. With an odd floor it comes out as -0.0.
    if (ar > 0.49999988) v = 0.0;
    else if (ar > 0.20555614) v = poly_s(kHalfPi - std::fabs(q.b));
    else v = poly_c(q.b);
    return odd(q.fl) ? -v : v;
}

double sin_of(const reduced& q)
{
    double ar = std::fabs(q.r);
    if (ar > 0.29709062) {
        double v = ar > 0.49999988 ? 1.0 : poly_c(kHalfPi - std::fabs(q.b));
        // Near the peaks the sign follows the nearest whole number to a, because b may lie at
        // either end of its range. For x = 2, a = 1.1366 rounds to 1, which is odd, so the sine is
        // +0.9093; for x = -2, a = -0.1366 rounds to 0 and the sign turns negative.
        return odd(std::round(q.a)) ? v : -v;
    }
    double v = poly_s(q.b);
    return odd(q.fl) ? -v : v;
}

// sin_of and cos_of of one reduction, the parity of its floor found once: round(a) is the floor,
// or the next whole number when the fraction a - floor (r + 0.5, exact) reaches one half (passes
// it, below zero, where halves round away from zero).
void sincos_of(double x, double* s, double* c)
{
    // Most rotations of a pose leave an axis at 0: the reduction of either zero gives +0 and 1.
    if (x == 0) {
        *s = 0.0;
        *c = 1.0;
        return;
    }
    reduced q = reduce(x);
    const double ar = std::fabs(q.r);
    const bool fl_odd = odd(q.fl);
    const bool round_odd = fl_odd != (q.a >= 0 ? q.r >= 0 : q.r > 0);
    // The thresholds here repeat those of sin_of and cos_of and have to change together with them,
    // or the paired and single functions drift apart. One difference at this point: the cosine is
    // +0 here, while cos_of can return -0.
    if (ar > 0.49999988) {
        *s = round_odd ? 1.0 : -1.0;
        *c = 0.0;
        return;
    }
    if (ar > 0.29709062) {
        const double v = poly_c(kHalfPi - std::fabs(q.b));
        *s = round_odd ? v : -v;
    } else {
        const double v = poly_s(q.b);
        *s = fl_odd ? -v : v;
    }
    const double v = ar > 0.20555614 ? poly_s(kHalfPi - std::fabs(q.b)) : poly_c(q.b);
    *c = fl_odd ? -v : v;
}

// The tangent repeats every half turn, so the parity of the floor plays no part and only r
// matters.
double tan_of(double x)
{
    reduced q = reduce(x);
    // Compared in single precision, so an r that rounds to half as a float already counts as the
    // pole and gives an infinity rather than a quotient with a vanishing divisor.
    if (std::fabs(float(q.r)) >= 0.5f) return q.r < 0 ? HUGE_VAL : -HUGE_VAL;
    double ar = std::fabs(q.r);
    double d = kPi * ar;
    // P / Q is a rational approximation of tan(d), used for d from 0 to pi/4 only.
    auto P = [](double d) { return (d * d - 105.0) * (d * d) * d + 945.0 * d; };
    auto Q = [](double d) { return (15.0 * d * d - 420.0) * (d * d) + 945.0; };
    double v;
    if (ar > 0.25) {
        // Beyond pi/4 the angle is shifted down and rebuilt with tan(pi/4 + d) = (1 + tan d) / (1
        // - tan d), multiplied through by Q. For x = 1.2, d becomes 0.4146 with tangent 0.4401,
        // and 1.4401 / 0.5599 gives 2.572.
        d -= kQuarterPi;
        double p = P(d), qq = Q(d);
        v = (qq + p) / (qq - p);
    } else {
        v = P(d) / Q(d);
    }
    return q.r < 0 ? -v : v;
}

// ---- arctangent --------------------------------------------------------------------------

double atan_a(double u)
{
    double u2 = u * u;
    return u + u * u2 * (-0.3333333134651184 + u2 * (0.20000000298023224 + u2 * -0.14000000059604645));
}

double atan_kernel(double x)
{
    if (x < 0.23373044) return atan_a(x);
    if (x > 0.71331996) return kQuarterPi + atan_a((x - 1.0) / (1.0 + x));
    return kPi / 8 + atan_a((x - 0.41421356237309515) / (1.0 + 0.41421356237309515 * x));
}

double atan_of(double x)
{
    double ax = std::fabs(x);
    double v;
    // Tiny arguments are flushed to zero. Above 1 the identity atan(x) = pi/2 - atan(1/x) brings
    // the argument back into the kernel's range, and an infinity ends up at pi/2 because its
    // reciprocal is 0.
    if (ax < 0x1p-52) v = 0.0;
    else if (ax < 1.0) v = atan_kernel(ax);
    else if (ax == 1.0) v = kQuarterPi;
    else v = kHalfPi - atan_kernel(1.0 / ax);
    return x < 0 ? -v : v;
}

// eps is an absolute threshold, not one relative to the other argument, so the scale of the inputs
// matters: in single precision (1e-8, 1e-8) gives 0, not pi/4. Two zeros give 0, and a y within
// eps of zero with negative x gives +pi whatever the sign of y.
double atan2_of(double y, double x, double eps)
{
    double ay = std::fabs(y), ax = std::fabs(x);
    if (ay <= eps) return x >= 0 ? 0.0 : kPi;
    if (ax <= eps) return y >= 0 ? kHalfPi : -kHalfPi;
    double v;
    // The smaller magnitude is always divided by the larger, which keeps the quotient within the
    // kernel's range; the sign of x then picks the half plane. For y = 1, x = -2: k = 0.46365 and
    // v = pi - k = 2.67795. The sign of y is applied last.
    if (ay < ax) {
        double k = atan_kernel(ay / ax);
        v = x >= 0 ? k : kPi - k;
    } else if (ay == ax) {
        v = x >= 0 ? kQuarterPi : 3 * kQuarterPi;
    } else {
        double k = atan_kernel(ax / ay);
        v = x >= 0 ? kHalfPi - k : kHalfPi + k;
    }
    return y < 0 ? -v : v;
}

}  // namespace

float sin(float x) { return float(sin_of(reduce(x))); }
double sin(double x) { return sin_of(reduce(x)); }
float cos(float x) { return float(cos_of(reduce(x))); }
double cos(double x) { return cos_of(reduce(x)); }
float tan(float x) { return float(tan_of(x)); }
double tan(double x) { return tan_of(x); }

void sincos(float* s, float* c, float angle)
{
    // With either pointer null neither output is written.
    if (!s || !c) {
        sl::support::debug_stop();
        return;
    }
    // The float version works in double and rounds once at the end.
    double ds, dc;
    sincos_of(angle, &ds, &dc);
    *s = float(ds);
    *c = float(dc);
}

void sincos(double* s, double* c, double angle)
{
    if (!s || !c) {
        sl::support::debug_stop();
        return;
    }
    sincos_of(angle, s, c);
}

float atan(float x) { return float(atan_of(x)); }
double atan(double x) { return atan_of(x); }
// Each precision passes its own spacing at 1.0 as the threshold below which a component counts as
// zero.
float atan2(float y, float x) { return float(atan2_of(y, x, 0x1p-23)); }
double atan2(double y, double x) { return atan2_of(y, x, 0x1p-52); }

// ---- exponential and logarithm -------------------------------------------------------------

namespace {

// The constants of one precision; the algorithms below are the same for both.
template <class F>
struct prec;
template <>
struct prec<float> {
    using bits_t = uint32_t;
    static constexpr int mant_bits = 23, bias = 127, max_exp = 255;
    // log2e turns a natural exponent into a power of two. range is a coarse cut that keeps the
    // later conversion to int defined; the exact exponent limit is tested after it.
    static constexpr float log2e = 1.442695f, range = 200.0f;
    // Coefficients of the rational approximation in exp_of, which yields 2^(f/2) for a fraction f
    // between -1 and 1.
    static constexpr float p1 = 57.7078f, p0 = 20178.686f, q1 = 1498.5857f, q0 = 116446.766f;
    static constexpr float third11 = 3.6666667f;
    // NaN patterns returned for the logarithm of a negative number and for a negative base with a
    // fractional exponent. They differ in sign for float and are equal for double, so code
    // comparing bits must not mix them up.
    static constexpr bits_t log_neg = 0xFFC00000u, pow_nan = 0x7FC00000u;
};
template <>
struct prec<double> {
    using bits_t = uint64_t;
    static constexpr int mant_bits = 52, bias = 1023, max_exp = 2047;
    static constexpr double log2e = 1.4426950408889634, range = 2000.0;
    static constexpr double p1 = 57.70780163555854, p0 = 20178.686352094406, q1 = 1498.5856663240377,
                            q0 = 116446.76292728163;
    static constexpr double third11 = 3.6666666666666665;
    static constexpr bits_t log_neg = 0xFFF8000000000000ull, pow_nan = 0xFFF8000000000000ull;
};

template <class F>
using bits_of = typename prec<F>::bits_t;

template <class F>
bits_of<F> to_bits(F v)
{
    return std::bit_cast<bits_of<F>>(v);
}

template <class F>
F from_bits(bits_of<F> u)
{
    return std::bit_cast<F>(u);
}

template <class F>
bits_of<F> exponent_field(F v)
{
    using P = prec<F>;
    return (to_bits(v) >> P::mant_bits) & bits_of<F>(P::max_exp);
}

// Computes e^x as 2^t with t = x * log2(e), split into a whole part for the exponent field and a
// fraction for the rational approximation. For x = 1: t = 1.442695, n = 1 + 127 = 128, f =
// 0.442695, r = 1.16582, and r * r * 2 gives 2.71828.
template <class F>
F exp_of(F x)
{
    using P = prec<F>;
    F t = x * P::log2e;
    // NaN has to leave first: it fails the range test below and would come out as infinity.
    if (std::isnan(t)) return t;
    if (!(t > -P::range && t < P::range)) return t < 0 ? F(0) : F(HUGE_VAL);
    F ti = std::trunc(t);
    int n = int(ti) + P::bias;
    // The two end values are let through on purpose-free arithmetic: n = 0 builds the pattern of
    // zero and n = max_exp that of infinity, so both already give the limit result.
    if (n < 0 || n > P::max_exp) return t < 0 ? F(0) : F(HUGE_VAL);
    F f = t - ti;
    F f2 = f * f;
    F p = (P::p1 * f2 + P::p0) * f;
    F q = f2 * (f2 + P::q1) + P::q0;
    // This quotient is the square root of 2^f, which is why the return value multiplies r by
    // itself.
    F r = (q + p) / (q - p);
    // The power of two is built directly in the exponent field.
    return r * r * from_bits<F>(bits_of<F>(n) << P::mant_bits);
}

template <class F>
F log_of(F x)
{
    using P = prec<F>;
    using B = bits_of<F>;
    constexpr B sign = B(1) << (sizeof(F) * 8 - 1);
    constexpr B mant = (B(1) << P::mant_bits) - 1;
    B u = to_bits(x);
    // Both zeros are caught before the sign test, otherwise -0 would be treated as a negative
    // number and give NaN instead of minus infinity.
    if ((u & ~sign) == 0) return F(-HUGE_VAL);
    if (u & sign) return from_bits<F>(P::log_neg);
    if (exponent_field(x) == B(P::max_exp)) return x;  // +inf and NaN
    int e = int(exponent_field(x)) - P::bias;
    if (exponent_field(x) == 0) {
        // A denormal is normalised first, so that it gets its true (very negative) logarithm.
        x *= F(B(1) << P::mant_bits);
        u = to_bits(x);
        e = int(exponent_field(x)) - P::bias - P::mant_bits;
    }
    // Replacing the exponent field by the bias leaves the mantissa as a number in [1, 2), so that
    // x = m * 2^e.
    F m = from_bits<F>((u & mant) | (B(P::bias) << P::mant_bits));
    F added = 0;
    // Moves m close to 1, to roughly 0.83 to 1.19, where the quotient below is accurate. Halving
    // is paid back through e, and the factor 1/sqrt(2) through added, which is ln(2)/2. For x =
    // 10: m = 1.25 and e = 3, so m becomes 0.88388 and the sum is 2.07944 + 0.34657 - 0.12343 =
    // 2.30259.
    if (m > F(1.6568543)) {
        m /= 2;
        e += 1;
    } else if (m > F(1.1874133)) {
        m *= F(0.70710677);
        added = F(0.34657359);
    }
    F m2 = m * m, m3 = m2 * m;
    // The numerator vanishes at m = 1, so the logarithm of 1 is exactly 0.
    return F(e) * F(0.6931472) + added + (P::third11 * m3 - P::third11 + 9 * (m2 - m)) / (9 * (m2 + m) + m3 + 1);
}

// Binary powering on the magnitude of an integral exponent; negative exponents invert.
template <class F>
F pow_integral(F base, F y)
{
    F ay = y < 0 ? -y : y;
    F result = 1;
    // This test also keeps the conversion to uint64_t below defined.
    if (ay >= F(18446744073709551616.0)) {
        // Beyond 64 bits every square overflows or vanishes; an exponent this large is even.
        F ab = base < 0 ? -base : base;
        result = ab > 1 ? F(HUGE_VAL) : (ab < 1 ? F(0) : F(1));
    } else {
        uint64_t n = uint64_t(ay);
        F b = base;
        // Each round squares b and multiplies it in when the matching bit of n is set. For 3^5, n
        // is binary 101: result becomes 3, b runs through 9 and 81, and the last bit gives 3 * 81
        // = 243.
        while (n) {
            if (n & 1) result *= b;
            b *= b;
            n >>= 1;
        }
    }
    // The inverse is taken of the finished power, so a negative exponent gives 0 when the positive
    // power overflows.
    return y < 0 ? F(1) / result : result;
}

template <class F>
F pow_of(F base, F y)
{
    // Denormals count as zero in both tests, and the exponent is tested first: a zero base with a
    // zero exponent gives 1. A zero base loses its sign, so the result is +0 or +infinity.
    if (exponent_field(y) == 0) return 1;
    if (exponent_field(base) == 0) return y > 0 ? F(0) : F(HUGE_VAL);
    // Fractional exponents go through the logarithm, which has no value for a negative base. Whole
    // ones use repeated multiplication, which gives a negative base its proper sign.
    if (std::trunc(y) != y) {
        if (base < 0) return from_bits<F>(prec<F>::pow_nan);
        return exp_of(log_of(base) * y);
    }
    if (y == 1) return base;
    return pow_integral(base, y);
}

}  // namespace

float exp(float x) { return exp_of(x); }
double exp(double x) { return exp_of(x); }
float log(float x) { return log_of(x); }
double log(double x) { return log_of(x); }
float pow(float base, float y) { return pow_of(base, y); }
double pow(double base, double y) { return pow_of(base, y); }

namespace {

float log_bits(float x)
{
    if (x <= 0) return x == 0 ? -HUGE_VALF : ffrom(0x7FC00000);
    // The bits of a positive float, read as an integer, grow almost linearly with its logarithm;
    // the factor is ln(2) / 2^23. The offset lies a little below the pattern of 1.0, so
    // log_bits(1) is about 0.035 rather than 0. The subtraction is done in 64 bits because smaller
    // inputs make it negative.
    return float(int64_t(fbits(x)) - 0x3F79988C) * 8.262958e-8f;
}

// The special cases shared by the power variants without callers in the module.
bool pow_special(float base, float y, float* out)
{
    // Follows the order of tests in pow_of. A true result means that *out holds the answer; on
    // false *out is untouched and the caller has to compute the power.
    if ((fbits(y) & 0x7F800000) == 0) {
        *out = 1.0f;
        return true;
    }
    if ((fbits(base) & 0x7F800000) == 0) {
        *out = y > 0 ? 0.0f : HUGE_VALF;
        return true;
    }
    bool integral = std::trunc(y) == y;
    if (base < 0 && !integral) {
        *out = ffrom(0x7FC00000);
        return true;
    }
    if (y == 1.0f) {
        *out = base;
        return true;
    }
    if (base < 0) {
        // Scales the bit pattern's distance from a fixed offset by the exponent, a rough power
        // taken directly on the bits. The sign bit is part of the product and survives the cut to
        // 32 bits only for an odd exponent. For (-2)^2 the result is 0x4085C416, about 4.18.
        int64_t iy = std::fabs(y) < 2147483648.0f ? int64_t(y) : 0;
        *out = ffrom(uint32_t(iy * (int64_t(fbits(base)) - 0x3F7A3BEA) + 0x3F7A3BEA));
        return true;
    }
    return false;
}

}  // namespace

float exp_fast(float v)
{
    // The inverse of the trick in log_bits: the scaled value is added to the pattern of 1.0. The
    // limit of 70 keeps the sum a positive, finite pattern. Between powers of two the curve is a
    // straight line, so exp_fast(1) is about 2.885, while exp_fast(0) is exactly 1. NaN fails both
    // comparisons and gives 0.
    if (std::fabs(v) < 70.0f) return ffrom(uint32_t(int32_t(v * 12102178.0f) + 0x3F800000));
    return v >= 0 ? HUGE_VALF : 0.0f;
}

// Does not go through pow_special: a negative base gives NaN here, and 0 from pow_fast_exp_fast,
// whose exp_fast turns NaN into 0.
float pow_fast(float base, float y) { return exp(log_bits(base) * y); }
float pow_fast_exp_fast(float base, float y) { return exp_fast(log_bits(base) * y); }

float pow_log_exp_fast(float base, float y)
{
    float r;
    if (pow_special(base, y, &r)) return r;
    return exp_fast(log(base) * y);
}

float pow_bits(float base, float y)
{
    float r;
    if (pow_special(base, y, &r)) return r;
    return exp_fast(log_bits(base) * y);
}

float cbrt(float x)
{
    // Zero leaves early, keeping its sign; otherwise b would be infinite and b * x NaN.
    if (x == 0.0f) return x;
    float b = exp(log(std::fabs(x)) * (-2.0f / 3.0f));
    float c = b * x;
    // With b close to |x|^(-2/3), c is already close to the root, and this step cancels the
    // first-order error of b. For x = 8, an exact b of 0.25 gives (8 - 2) / 3 = 2, and a b that is
    // 1% too large still gives 1.9996. The magnitude is taken here and the sign restored below.
    float r = std::fabs((4.0f * c - c * c * c * b) / 3.0f);
    return x < 0 ? -r : r;
}

double cbrt(double x)
{
    if (x == 0.0) return x;
    double b = exp(log(std::fabs(x)) * (-2.0 / 3.0));
    double c = b * x;
    double r = std::fabs((4.0 * c - c * c * c * b) / 3.0);
    return x < 0 ? -r : r;
}

// ---- square root and normalisation ------------------------------------------------------------

float sqrt(float x)
{
    // The comparison is negated so that NaN fails the check along with negative numbers; -0
    // passes.
    if (!(x >= 0.0f) || std::isinf(x)) sl::support::check(sl::support::nretail_assert, kXq128Source, 858);
    return std::sqrt(x);
}

double sqrt(double x)
{
    if (!(x >= 0.0) || std::isinf(x)) sl::support::check(sl::support::nretail_assert, kXq128Source, 858);
    return std::sqrt(x);
}

namespace {

// Reciprocal square root refined by one Newton step. The estimate is the exact quotient
// rather than the processor's table estimate, whose bits differ between processor makers,
// so that results are the same on every machine.
float rsqrt_estimate(float s) { return 1.0f / std::sqrt(s); }

// A zero s makes the estimate infinite and the refinement NaN, since it multiplies zero by
// infinity. Callers rely on this and test the result with isfinite rather than testing the length
// beforehand.
float rsqrt_refined(float s)
{
    float r = rsqrt_estimate(s);
    return (3.0f - r * s * r) * r * 0.5f;
}

}  // namespace

// The length is taken from x, y and z alone, yet w is scaled by the same factor, so a plane stored
// as normal and distance still describes the same plane.
float4 normalize3(const float4& v)
{
    float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // A zero length shows as an infinite estimate.
    float e = rsqrt_estimate(s);
    float r = (3.0f - e * s * e) * e * 0.5f;
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w) || std::isinf(e))
        sl::support::check(sl::support::nretail_assert, kXq128Source, 1496);
    return {v.x * r, v.y * r, v.z * r, v.w * r};
}

// Negative zero and NaN do not count as negative.
bool any_negative3(const float4& v) { return v.x < 0 || v.y < 0 || v.z < 0; }

#if KOVRA_OPTIMIZED

namespace {

bool finite3(const float4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

float4 rcp(float4 x)
{
    float4 q{1.0f / x.x, 1.0f / x.y, 1.0f / x.z, 1.0f / x.w};
    if (!finite3(q) || !std::isfinite(q.w)) sl::support::check(sl::support::nretail_assert, kXq128Source, 892);
    return q;
}

float4 rsqrt(float4 x)
{
    float4 r{1.0f / std::sqrt(x.x), 1.0f / std::sqrt(x.y), 1.0f / std::sqrt(x.z), 1.0f / std::sqrt(x.w)};
    if (!finite3(r) || !std::isfinite(r.w)) sl::support::check(sl::support::nretail_assert, kXq128Source, 928);
    return r;
}

float4 div(float4 a, float4 b)
{
    float4 q = div_unchecked(a, b);
    // Only x, y and z are checked; w may be infinite or NaN, as with a zero fourth lane in b.
    if (!finite3(q)) sl::support::check(sl::support::nretail_assert, kXq128Source, 1152);
    return q;
}

float4 div_unchecked(float4 a, float4 b) { return {a.x / b.x, a.y / b.y, a.z / b.z, a.w / b.w}; }

float4 splat3()
{
    const float three = float(3);
    return {three, three, three, three};
}

float4 normalize(float4 x)
{
    float r = rsqrt_refined(x.x * x.x + x.y * x.y + x.z * x.z);
    if (!finite3(x) || !std::isfinite(r)) sl::support::check(sl::support::nretail_assert, kXq128Source, 1496);
    return {x.x * r, x.y * r, x.z * r, x.w * r};
}

float4 normalize3_or(float4 x, float4 fallback)
{
    if (!finite3(x)) sl::support::check(sl::support::nretail_assert, kXq128Source, 1474);
    // Zero-length vectors, vectors so short that their squares underflow to 0, and ones so long
    // that the sum overflows all make r NaN, and the fallback is returned unchanged.
    float r = rsqrt_refined(x.x * x.x + x.y * x.y + x.z * x.z);
    if (!std::isfinite(r)) return fallback;
    return {x.x * r, x.y * r, x.z * r, x.w * r};
}

#endif  // KOVRA_OPTIMIZED

// ---- half floats --------------------------------------------------------------------------------

float half_to_float(uint16_t h)
{
    uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t e = (h >> 10) & 0x1F;
    uint32_t m = h & 0x3FF;
    if ((h & 0x7FFF) == 0) return ffrom(sign);
    // The payload of a NaN is dropped; only its sign is kept.
    if (e == 31) return ffrom(sign | (m ? 0x7FC00000 : 0x7F800000));
    if (e == 0) {
        // A denormal half counts steps of 2^-24, all of which are normal numbers as a float.
        float v = float(m) * 0x1p-24f;
        return sign ? -v : v;
    }
    // The exponent moves from bias 15 to bias 127, hence 112, and the ten mantissa bits go to the
    // top of the 23. For 0x3C00 the exponent 15 becomes 127, which is 1.0.
    return ffrom(sign | ((e + 112) << 23) | (m << 13));
}

uint16_t float_to_half(float f)
{
    uint32_t u = fbits(f);
    uint16_t sign = uint16_t((u >> 16) & 0x8000);
    uint32_t mag = u & 0x7FFFFFFF;
    // Negative zero becomes positive zero here, although half_to_float keeps the sign.
    if (mag == 0) return 0;
    uint32_t e = mag >> 23;
    // From 65536 upwards the result is infinity, and NaN becomes a quiet NaN.
    if (e > 142) return uint16_t(sign | ((mag > 0x7F800000) ? 0x7E00 : 0x7C00));
    // Below 2^-14 the result is a denormal half: the value is counted in steps of 2^-24 and the
    // remainder cut off.
    if (mag < 0x38800000) return uint16_t(sign | uint16_t(std::trunc(ffrom(mag) * 0x1p24f)));
    // Rounds towards zero by dropping 13 mantissa bits. 1.0 gives 0x1FC00 - 0x1C000 = 0x3C00, and
    // 65535 gives 0x7BFF, which is 65504, not infinity.
    return uint16_t(sign | ((mag >> 13) - (112u << 10)));
}

float4 half4_to_float4(const uint16_t h[4])
{
    return {half_to_float(h[0]), half_to_float(h[1]), half_to_float(h[2]), half_to_float(h[3])};
}

// x lands in the lowest 16 bits and w in the highest, the memory order of four halves on a
// little-endian machine.
uint64_t float4_to_half4(const float4& v)
{
    return uint64_t(float_to_half(v.x)) | (uint64_t(float_to_half(v.y)) << 16) | (uint64_t(float_to_half(v.z)) << 32) |
           (uint64_t(float_to_half(v.w)) << 48);
}

void half8_to_float8(float out[8], const uint16_t h[8])
{
    for (int i = 0; i < 8; ++i) out[i] = half_to_float(h[i]);
}

void float8_to_half8(uint16_t out[8], const float in[8])
{
    for (int i = 0; i < 8; ++i) out[i] = float_to_half(in[i]);
}

// ---- 16-bit angles --------------------------------------------------------------------------------

namespace {

// atan(i / 16384) in 16-bit angle units, rounded down, for i = 0 ... 16383.
struct atan_table {
    uint16_t v[16384];
    atan_table()
    {
        for (int i = 0; i < 16384; ++i) v[i] = uint16_t(std::floor(std::atan(i / 16384.0) * (32768.0 / kPi)));
    }
};

// Adding 1 places q in the mantissa, whose top 14 bits are floor(q * 16384). For q = 0.5 the index
// is 8192 and the angle 4836. q has to stay below 1: a sum of 2.0 has an empty mantissa and wraps
// to index 0, so callers treat equal magnitudes apart.
int atan_lookup(double q)
{
    static const atan_table table;
    uint32_t idx = (fbits(float(1.0 + q)) >> 9) & 0x3FFF;
    return table.v[idx];
}

// Null or a borrowed table with one row per angle unit of the first quarter turn, 0x4000 rows in
// all, each holding the cosine and then the sine. It has to stay alive while installed.
const float (*g_sincos_table)[2] = nullptr;

}  // namespace

// A full turn is 65536 units, so 0x4000 is a quarter and 0x8000, which reads as -32768, a half.
// For y = 1, x = -2 the table gives 4836 and the result is 32768 - 4836 = 27932. Both arguments
// zero give 0.
int16_t atan2_angle16(float yf, float xf)
{
    double y = yf, x = xf;
    int v;
    if (y == 0) return int16_t(x < 0 ? 0x8000 : 0);
    if (x == 0) return int16_t(y < 0 ? -0x4000 : 0x4000);
    double ay = std::fabs(y), ax = std::fabs(x);
    // Both values are widened floats, so any real difference between them is far above this limit;
    // the last branch is reached for equal magnitudes, the exact diagonals.
    if (ax - ay > 2.2250738585072014e-308) {
        int f = atan_lookup(ay / ax);
        v = x >= 0 ? f : 0x8000 - f;
    } else if (ay - ax > 2.2250738585072014e-308) {
        int f = atan_lookup(ax / ay);
        v = x >= 0 ? 0x4000 - f : 0x4000 + f;
    } else {
        v = x >= 0 ? 0x2000 : 0x6000;
    }
    return int16_t(uint16_t(y < 0 ? -v : v));
}

int16_t atan_angle16(float xf)
{
    double x = xf;
    if (x == 0) return 0;
    double ax = std::fabs(x);
    int v;
    if (ax < 1.0) v = atan_lookup(ax);
    else if (ax > 1.00006103515625) v = 0x4000 - atan_lookup(1.0 / ax);
    else v = 0x2000;
    return int16_t(uint16_t(x < 0 ? -v : v));
}

// Stores the pointer without copying the rows; null goes back to computing each pair. The store is
// not synchronised with sincos_angle16.
void set_sincos_table(const float (*table)[2]) { g_sincos_table = table; }

// The cosine is the first output here, whereas sincos takes the sine first, so the two pointers
// change places in the call below.
void sincos_angle16(float* c, float* s, uint16_t angle)
{
    if (!g_sincos_table) {
        // No table installed: the pair is computed.
        sincos(s, c, float(angle * (kPi / 32768.0)));
        return;
    }
    // The low 14 bits pick the row within a quarter turn and the top two the quarter, each quarter
    // mapping (c, s) to (-s, c). Angle 0x5000 reads row 0x1000, 22.5 degrees, and returns -0.3827
    // and 0.9239, the pair for 112.5 degrees.
    const float* p = g_sincos_table[angle & 0x3FFF];
    switch (angle >> 14) {
    case 0: *c = p[0]; *s = p[1]; break;
    case 1: *c = -p[1]; *s = p[0]; break;
    case 2: *c = -p[0]; *s = -p[1]; break;
    default: *c = p[1]; *s = -p[0]; break;
    }
}

// ---- interpolation -------------------------------------------------------------------------------

namespace {

template <class F>
struct interp;
template <>
struct interp<float> {
    static constexpr float near_one = 0.99998474f, tiny = 0x1p-23f;
    static constexpr float k0 = 0.711988f, k1 = 0.5609104f;
};
template <>
struct interp<double> {
    static constexpr double near_one = 0.9999999999999716, tiny = 0x1p-52;
    static constexpr double k0 = 0.7119879914717663, k1 = 0.5609104051757825;
};

// Works on |c|, the angle between a and whichever of b and -b is nearer. The weights therefore do
// not carry the sign: for a negative c the caller has to negate out[1], as slerp_of does.
template <class F>
void slerp_weights_of(F out[2], F c, F t)
{
    // Close to parallel the sine in the divisor goes to 0, so plain linear weights take over. A c
    // slightly beyond 1 from rounding also ends up there and never reaches the square root.
    if (std::fabs(c) < interp<F>::near_one) {
        F cc = std::fabs(c);
        if (cc < interp<F>::tiny) cc = 0;
        F s = std::sqrt(1 - cc * cc);
        F th = atan2(s, cc);
        out[0] = sin((1 - t) * th) / s;
        out[1] = sin(t * th) / s;
    } else {
        out[0] = 1 - t;
        out[1] = t;
    }
}

template <class V, class F>
V slerp_of(const V& a, const V& b, F t)
{
    F d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    F w[2];
    slerp_weights_of(w, d, t);
    if (d < 0) w[1] = -w[1];
    return {w[0] * a.x + w[1] * b.x, w[0] * a.y + w[1] * b.y, w[0] * a.z + w[1] * b.z, w[0] * a.w + w[1] * b.w};
}

template <class V, class F>
V nlerp_fast_of(const V& a, const V& b, F t)
{
    F d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // The correction follows the dot product after b has been turned to a's side.
    F k = interp<F>::k0 - interp<F>::k1 * std::fabs(d);
    k *= k;
    // Bends t so that the straight blend keeps closer to the even pace of slerp. The values 0, 0.5
    // and 1 map to themselves; for perpendicular inputs k is 0.5069 and t = 0.25 becomes 0.2975.
    F tt = (2 * k * (t - 1) - k) * t * t + k * t + t;
    F sg = d < 0 ? -1 : 1;
    // The result is not normalised: halfway between perpendicular unit inputs its length is about
    // 0.707.
    return {a.x + tt * (sg * b.x - a.x), a.y + tt * (sg * b.y - a.y), a.z + tt * (sg * b.z - a.z),
            a.w + tt * (sg * b.w - a.w)};
}

}  // namespace

void slerp_weights(float out[2], float c, float t) { slerp_weights_of(out, c, t); }
void slerp_weights(double out[2], double c, double t) { slerp_weights_of(out, c, t); }
float4 slerp(const float4& a, const float4& b, float t) { return slerp_of(a, b, t); }
double4 slerp(const double4& a, const double4& b, double t) { return slerp_of(a, b, t); }
float4 nlerp_fast(const float4& a, const float4& b, float t) { return nlerp_fast_of(a, b, t); }
double4 nlerp_fast(const double4& a, const double4& b, double t) { return nlerp_fast_of(a, b, t); }

namespace {

float4 combine(const float4& a, const float4& b, float wa, float wb)
{
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

// Spherical interpolation of unit vectors over `lanes` lanes (3 or 4): the weights follow
// the signed angle; opposite vectors go through a perpendicular in two halves.
float4 slerp_vector(const float4& a, const float4& b, float t, int lanes)
{
    float d = a.x * b.x + a.y * b.y + a.z * b.z + (lanes == 4 ? a.w * b.w : 0.0f);
    // Unlike slerp_of, b is not negated for a negative dot product, since for directions b and -b
    // are different targets.
    if (d >= -0.99998474f) {
        if (d >= 0.99998474f) return combine(a, b, 1.0f - t, t);
        float s = std::sqrt(1.0f - d * d);
        float th = atan2(s, d);
        return combine(a, b, sin((1.0f - t) * th) / s, sin(t * th) / s);
    }
    // Perpendicular from a cross product with the x axis, else with the y axis.
    float4 p{0.0f, a.z, -a.y, 0.0f};
    // When a lies almost along the x axis its product with that axis vanishes and could not be
    // scaled to length.
    if (p.y * p.y + p.z * p.z < 0x1p-46f) p = {-a.z, 0.0f, a.x, 0.0f};
    float len = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z + (lanes == 4 ? a.w * a.w : 0.0f));
    float pl = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    p = {p.x / pl * len, p.y / pl * len, p.z / pl * len, 0.0f};
    // Each half covers about a quarter turn with a dot product near 0, so for unit vectors the
    // recursion goes one level deep.
    if (t <= 0.5f) return slerp_vector(a, p, 2.0f * t, lanes);
    return slerp_vector(p, b, 2.0f * (t - 0.5f), lanes);
}

}  // namespace

float4 slerp3(const float4& a, const float4& b, float t) { return slerp_vector(a, b, t, 3); }
float4 slerp4(const float4& a, const float4& b, float t) { return slerp_vector(a, b, t, 4); }

// Rows are the images of the basis vectors (row-vector convention, v' = v M).
float4 matrix_to_quaternion(const float3x4& mt)
{
    float m[3][3] = {{mt.r[0].x, mt.r[0].y, mt.r[0].z}, {mt.r[1].x, mt.r[1].y, mt.r[1].z}, {mt.r[2].x, mt.r[2].y, mt.r[2].z}};
    float trace = m[0][0] + m[1][1] + m[2][2];
    auto scale = [](float v) { return v <= 0x1p-23f ? 0.0f : rsqrt_refined(v) * 0.5f; };
    float mm = trace + 1.0f;
    if (mm >= 0.0f) {
        float r = scale(mm);
        // Here mm is four times the square of w, and r is 1 / (2 * sqrt(mm)), so mm * r is w
        // itself. A quarter turn about z has trace 1, hence mm = 2, r = 0.35355, and both z and w
        // come out as 0.7071.
        return {(m[1][2] - m[2][1]) * r, (m[2][0] - m[0][2]) * r, (m[0][1] - m[1][0]) * r, mm * r};
    }
    // With a negative mm the largest diagonal element selects the component to solve for first,
    // which keeps the square root away from zero.
    int i = 0;
    if (m[1][1] > m[i][i]) i = 1;
    if (m[2][2] > m[i][i]) i = 2;
    // j and k follow i cyclically, so the difference that yields w keeps the right sign for each
    // choice of i.
    int j = (i + 1) % 3, k = (i + 2) % 3;
    mm = 2.0f * m[i][i] - trace + 1.0f;
    float r = scale(mm);
    float q[3];
    q[i] = mm * r;
    q[j] = (m[i][j] + m[j][i]) * r;
    q[k] = (m[i][k] + m[k][i]) * r;
    return {q[0], q[1], q[2], (m[j][k] - m[k][j]) * r};
}

// ---- point-set fitting ---------------------------------------------------------------------------

namespace {

// The stride is in bytes and the offset is formed in 64 bits, so large sets do not wrap. Each
// point must hold at least three floats.
const float* point_at(const void* points, uint32_t i, uint32_t stride)
{
    return reinterpret_cast<const float*>(static_cast<const char*>(points) + uint64_t(i) * stride);
}

float len3(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Jacobi eigenvectors of a symmetric 3x3 matrix (columns of v); false when the iterations
// are used up.
bool jacobi(float a[3][3], float v[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) v[i][j] = i == j ? 1.0f : 0.0f;
    for (int it = 0; it < 1024; ++it) {
        int p = 0, q = 1;
        // Each round removes the largest off-diagonal element. The tolerance is absolute, and an
        // element that passes it is not zero, so the division for th is defined. The matrix a is
        // overwritten along the way.
        float big = std::fabs(a[0][1]);
        if (std::fabs(a[0][2]) > big) p = 0, q = 2, big = std::fabs(a[0][2]);
        if (std::fabs(a[1][2]) > big) p = 1, q = 2, big = std::fabs(a[1][2]);
        if (big < 0.0001f) return true;
        float th = (a[q][q] - a[p][p]) / (2.0f * a[p][q]);
        // The smaller of the two possible tangents, which limits the rotation to 45 degrees; equal
        // diagonal elements give t = 1.
        float t = (th >= 0 ? 1.0f : -1.0f) / (std::fabs(th) + std::sqrt(th * th + 1.0f));
        float c = 1.0f / std::sqrt(t * t + 1.0f), s = t * c;
        // Columns first, then rows: together they apply the rotation from both sides and keep a
        // symmetric. The third loop gathers the same rotation in v.
        for (int k = 0; k < 3; ++k) {
            float akp = a[k][p], akq = a[k][q];
            a[k][p] = c * akp - s * akq;
            a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {
            float apk = a[p][k], aqk = a[q][k];
            a[p][k] = c * apk - s * aqk;
            a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
            float vkp = v[k][p], vkq = v[k][q];
            v[k][p] = c * vkp - s * vkq;
            v[k][q] = s * vkp + c * vkq;
        }
    }
    return false;
}

}  // namespace

// Fits a box along the principal axes of the points and one along the coordinate axes, and keeps
// the one with the shorter diagonal. Fewer than two points return E_FAIL, but out is still filled
// with a zero-size box at the point or the origin.
HRESULT fit_box(fit_box_t* out, const void* points, uint32_t count, uint32_t stride)
{
    const float4 identity{0.0f, 0.0f, 0.0f, 1.0f};
    if (count < 2) {
        const float* p = count ? point_at(points, 0, stride) : nullptr;
        out->centre = p ? float4{p[0], p[1], p[2], 0.0f} : float4{0.0f, 0.0f, 0.0f, 0.0f};
        out->extent = {0.0f, 0.0f, 0.0f, 0.0f};
        out->orientation = identity;
        return E_FAIL;
    }
    float inv = 1.0f / float(count);
    if (!std::isfinite(inv)) sl::support::check(sl::support::nretail_assert, kImplementSource, 0);
    // The small start value shifts the mean by 2^-16 / count. The mean only feeds the covariance
    // and thus the axis directions; centre and extents come from the projections below.
    float mean[3] = {0x1p-16f, 0x1p-16f, 0x1p-16f};
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = point_at(points, i, stride);
        for (int k = 0; k < 3; ++k) mean[k] += p[k];
    }
    for (float& m : mean) m *= inv;
    float cov[3][3] = {};
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = point_at(points, i, stride);
        float d[3] = {p[0] - mean[0], p[1] - mean[1], p[2] - mean[2]};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cov[r][c] += d[r] * d[c];
    }
    for (auto& row : cov)
        for (float& v : row) {
            v *= inv;
            if (std::fabs(v) <= 0x1p-16f) v = 0.0f;
        }
    float ev[3][3];
    // If the iteration does not settle, the coordinate axes stand in for the eigenvectors.
    if (!jacobi(cov, ev))
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) ev[i][j] = i == j ? 1.0f : 0.0f;
    float axis[3][3];
    for (int a = 0; a < 2; ++a) {
        float col[3] = {ev[0][a], ev[1][a], ev[2][a]};
        float l = len3(col);
        for (int k = 0; k < 3; ++k) axis[a][k] = col[k] / l;
    }
    // The third axis is a cross product rather than the third eigenvector, so the axes form a
    // right-handed set, which the conversion to a quaternion needs.
    axis[2][0] = axis[0][1] * axis[1][2] - axis[0][2] * axis[1][1];
    axis[2][1] = axis[0][2] * axis[1][0] - axis[0][0] * axis[1][2];
    axis[2][2] = axis[0][0] * axis[1][1] - axis[0][1] * axis[1][0];

    float lo[3], hi[3], wlo[3], whi[3];
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = point_at(points, i, stride);
        for (int a = 0; a < 3; ++a) {
            float d = p[0] * axis[a][0] + p[1] * axis[a][1] + p[2] * axis[a][2];
            lo[a] = i ? std::fmin(lo[a], d) : d;
            hi[a] = i ? std::fmax(hi[a], d) : d;
            wlo[a] = i ? std::fmin(wlo[a], p[a]) : p[a];
            whi[a] = i ? std::fmax(whi[a], p[a]) : p[a];
        }
    }
    float ext[3], wext[3];
    bool small = false;
    for (int a = 0; a < 3; ++a) {
        ext[a] = (hi[a] - lo[a]) * 0.5f;
        wext[a] = (whi[a] - wlo[a]) * 0.5f;
        if (ext[a] < 0.00036621094f || wext[a] < 0.00036621094f) small = true;
    }
    // Boxes nearly flat in some direction stay on the coordinate axes. Otherwise the half
    // diagonals decide: a 10 by 1 by 1 box turned 45 degrees about z has 5.05 along its own axes
    // against 5.52, so the oriented one is kept.
    if (small || len3(wext) <= len3(ext)) {
        out->centre = {(whi[0] + wlo[0]) * 0.5f, (whi[1] + wlo[1]) * 0.5f, (whi[2] + wlo[2]) * 0.5f, len3(wext)};
        out->extent = {wext[0], wext[1], wext[2], 0.0f};
        out->orientation = identity;
        return S_OK;
    }
    float mid[3] = {(hi[0] + lo[0]) * 0.5f, (hi[1] + lo[1]) * 0.5f, (hi[2] + lo[2]) * 0.5f};
    float c[3];
    // mid is measured along the fitted axes; summing the axes with these weights takes it back to
    // the coordinates of the points. The fourth lane of the centre carries the half diagonal.
    for (int k = 0; k < 3; ++k) c[k] = mid[0] * axis[0][k] + mid[1] * axis[1][k] + mid[2] * axis[2][k];
    out->centre = {c[0], c[1], c[2], len3(ext)};
    out->extent = {ext[0], ext[1], ext[2], 0.0f};
    float3x4 rows{{{axis[0][0], axis[0][1], axis[0][2], 0.0f},
                   {axis[1][0], axis[1][1], axis[1][2], 0.0f},
                   {axis[2][0], axis[2][1], axis[2][2], 0.0f}}};
    out->orientation = matrix_to_quaternion(rows);
    return S_OK;
}

// An empty set returns E_FAIL and leaves out untouched.
HRESULT fit_sphere_box(fit_sphere_box_t* out, const void* points, uint32_t count, uint32_t stride)
{
    if (count == 0) return E_FAIL;
    float lo[3], hi[3];
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = point_at(points, i, stride);
        for (int k = 0; k < 3; ++k) {
            lo[k] = i ? std::fmin(lo[k], p[k]) : p[k];
            hi[k] = i ? std::fmax(hi[k], p[k]) : p[k];
        }
    }
    float c[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    float e[3] = {(hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f};
    float box_r = len3(e);
    // The sphere starts at the box centre with radius 0 and only ever grows, so its result depends
    // on the order of the points.
    float sc[3] = {c[0], c[1], c[2]};
    float r = 0.0f;
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = point_at(points, i, stride);
        float d[3] = {p[0] - sc[0], p[1] - sc[1], p[2] - sc[2]};
        float dist = sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Also skips a point at the starting centre, where dist is 0 and the division below would
        // fail.
        if (dist <= r) continue;
        // The smallest sphere around the old one and the point.
        float nr = (r + dist) * 0.5f;
        // Moves the centre towards the point just far enough to keep the old sphere inside. With r
        // = 2 and dist = 4 the new radius is 3 and the centre moves by 1, so both the point and
        // the far side of the old sphere are 3 away.
        float k = (nr - r) / dist;
        for (int j = 0; j < 3; ++j) sc[j] += d[j] * k;
        r = nr;
    }
    // The sphere around the box also encloses every point, so the smaller of the two may be taken.
    if (r < box_r) out->sphere = {sc[0], sc[1], sc[2], r};
    else out->sphere = {c[0], c[1], c[2], box_r};
    out->box_centre = {c[0], c[1], c[2], 0.0f};
    out->box_extent = {e[0], e[1], e[2], box_r};
    return S_OK;
}

void seed4(uint32_t out[4], uint32_t s)
{
    // The recurrence known from seeding the Mersenne Twister, wrapping at 32 bits. The added
    // counter keeps the state from being all zero: seed 0 gives 1 as the first word, and a zero
    // word is followed by a nonzero one.
    for (uint32_t i = 0; i < 4; ++i) {
        s = (s ^ (s >> 30)) * 1812433253u + (i + 1);
        out[i] = s;
    }
}

// ---- CRC-32C -----------------------------------------------------------------------------------

namespace {

struct crc_table {
    uint32_t v[256];
    crc_table()
    {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // The subtraction turns the low bit into a mask of all ones or all zeros, so the
            // reflected polynomial is applied only when a one is shifted out.
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0x82F63B78u & (0u - (c & 1)));
            v[i] = c;
        }
    }
};

uint32_t crc_soft(uint32_t crc, const unsigned char* p, size_t n)
{
    static const crc_table t;
    while (n--) crc = (crc >> 8) ^ t.v[(crc ^ *p++) & 0xFF];
    return crc;
}

// Must run only on processors with SSE4.2, which crc32c checks first. The data goes through
// memcpy, so it needs no alignment. After the loop fewer than 8 bytes remain, and each smaller
// step runs at most once: 15 bytes take 8 + 4 + 2 + 1.
__attribute__((target("sse4.2"))) uint32_t crc_hard(uint32_t crc, const unsigned char* p, size_t n)
{
    uint64_t c = crc;
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        c = _mm_crc32_u64(c, w);
    }
    uint32_t c32 = uint32_t(c);
    if (n >= 4) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        c32 = _mm_crc32_u32(c32, w);
        p += 4;
        n -= 4;
    }
    if (n >= 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        c32 = _mm_crc32_u16(c32, w);
        p += 2;
        n -= 2;
    }
    if (n) c32 = _mm_crc32_u8(c32, *p);
    return c32;
}

bool has_crc_instruction()
{
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}

}  // namespace

// The value is neither inverted on entry nor on return, so a result can be passed back in to
// continue over the next piece of data. The usual CRC-32C needs a start value of 0xFFFFFFFF and a
// final inversion by the caller.
uint32_t crc32c(uint32_t crc, const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    return has_crc_instruction() ? crc_hard(crc, p, size) : crc_soft(crc, p, size);
}

uint32_t crc32c_u64(uint32_t crc, uint64_t value)
{
    unsigned char b[8];
    // The bytes are taken lowest first by shifting, so the result does not depend on the byte
    // order of the machine.
    for (int i = 0; i < 8; ++i) b[i] = uint8_t(value >> (8 * i));
    return crc32c(crc, b, 8);
}

// Both paths are reachable from the tests.
uint32_t crc32c_portable(uint32_t crc, const void* data, size_t size)
{
    return crc_soft(crc, static_cast<const unsigned char*>(data), size);
}

}  // namespace mm
}  // namespace qel
