// Animated values of authored scenes: curves, their groups and the transform matrix.
#include <cmath>

#include "arcade/src/auth3d/auth3d_scene.h"
#include "fw/prj/prj_assert.h"

namespace a3d {

// Loads curves from a property text by key prefix and turns a frame number into values. Each group
// of curves passes load, evaluate and reset on to its member curves, so the type and range rules
// sit in Fcurve alone. ModelTransform works in two steps: evaluate stores the values of a frame,
// then set_matrix builds the matrix from what was stored, so it has to run second. CurveRef reads
// through a pointer to a shared Curve and keeps its own result.
prj::vecmath::Matrix4f identity_matrix()
{
    prj::vecmath::Matrix4f m;
    m.set_identity();
    return m;
}

// Type 1 is a constant and 2 to 4 are keyed; other types read nothing further and evaluate to 0.
// The result is true even when the key list is refused; a curve that was empty before then has no
// keys and gives 0.
bool Fcurve::load(CanonicalProperties& p, KeyBuilder key)
{
    type = p.get_int((key + ".type").view(), 0);
    if (type == 1) {
        value = p.get_float((key + ".value").view(), 0.0f);
        return true;
    }
    if (type < 2 || type > 4) return true;
    max = p.get_float((key + ".max").view(), 0.0f);
    const KeyBuilder list = key + ".key.";
    const KeyBuilder length = list + "length";
    const size_t count = p.get_count(length.view());
    if (count == 0 && p.get_int(length.view(), 0) > 0) return true;  // refused: more keys than the text holds
    if (!p.can_hold(count, sizeof(KeyData))) return true;             // refused: more than the heap can give
    keys.assign(count, KeyData{0.0f, 0.0f, 0.0f, 0.0f});
    for (size_t k = 0; k < count; ++k) {
        const KeyBuilder element = list + uint64_t(k);
        const int32_t form = p.get_int((element + ".type").view(), 0);
        const std::string_view data_key = (element + ".data").view();
        KeyData& d = keys[k];
        float v[4] = {};
        switch (form) {
        case 1:
            p.get_vec2(data_key, v);
            d = {v[0], v[1], 0.0f, 0.0f};
            break;
        case 2:
            p.get_vec3(data_key, v);
            // The single tangent serves both sides of the key, where form 3 has one for each.
            d = {v[0], v[1], v[2], v[2]};
            break;
        case 3:
            p.get_vec4(data_key, v);
            d = {v[0], v[1], v[2], v[3]};
            break;
        default:
            d = {p.get_float(data_key, 0.0f), 0.0f, 0.0f, 0.0f};
            break;
        }
    }
    return true;
}

namespace {

// The frame clamped to [0, max]; a frame that is not a number counts as 0.
float clamp_frame(float f, float max)
{
    if (!(f > 0.0f)) return 0.0f;
    // With max left at 0 every positive frame ends up at 0 as well.
    if (f >= max) return max;
    return f;
}

// The first key whose frame is greater than t.
size_t upper_key(const std::vector<Fcurve::KeyData>& keys, float t)
{
    // Binary search, so the keys must be in ascending order. For frames 0, 10, 20 and t = 10 it
    // gives 2: a frame exactly on a key belongs to the segment that starts there.
    size_t lo = 0, hi = keys.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (keys[mid].frame <= t)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

float Fcurve::evaluate(float frame) const
{
    if (type == 1) return value;
    if (type < 2 || type > 4) return 0.0f;
    // A keyed curve without keys has nothing to give.
    if (keys.empty()) return 0.0f;
    const float t = clamp_frame(frame, max);
    const size_t n = upper_key(keys, t);
    // Outside the keys the nearest end value is held, with no extrapolation.
    if (n == 0) return keys.front().value;
    if (n == keys.size()) return keys.back().value;
    const KeyData& p = keys[n - 1];
    const KeyData& q = keys[n];
    const float d = q.frame - p.frame;
    // Keys out of order leave no interval to interpolate over.
    if (!(d > 0.0f)) return p.value;
    const float s = (t - p.frame) / d;
    switch (type) {
    case 2:
        // Linear: from value 2 at frame 10 to 6 at frame 20, frame 15 gives s = 0.5 and the result
        // 4.
        return s * q.value + (1.0f - s) * p.value;
    case 3: {
        // Cubic Hermite. The tangents are slopes per frame, so they are multiplied by the segment
        // length d to fit s, which runs from 0 to 1.
        const float s2 = s * s;
        const float s3 = s2 * s;
        return (2.0f * s3 - 3.0f * s2 + 1.0f) * p.value + (3.0f * s2 - 2.0f * s3) * q.value +
               (s3 - 2.0f * s2 + s) * d * p.tangent_out + (s3 - s2) * d * q.tangent_in;
    }
    default:
        return t < q.frame ? p.value : q.value;
    }
}

// True when the keys around the frame are under 2 frames apart: keys at 10 and 11 qualify, 10 and
// 12 do not. Constants and frames outside the keys give false.
bool Fcurve::in_short_segment(float frame) const
{
    if (type < 2 || type > 4 || keys.empty()) return false;
    const float t = clamp_frame(frame, max);
    const size_t n = upper_key(keys, t);
    if (n == 0 || n == keys.size()) return false;
    return keys[n].frame - keys[n - 1].frame < 2.0f;
}

void Fcurve::reset()
{
    type = 0;
    value = 0.0f;
    max = 0.0f;
    keys.clear();
}

bool FcurveVec3::load(CanonicalProperties& p, KeyBuilder key)
{
    x.load(p, key + ".x");
    y.load(p, key + ".y");
    z.load(p, key + ".z");
    return true;
}

void FcurveVec3::evaluate(float frame, float* out) const
{
    out[0] = x.evaluate(frame);
    out[1] = y.evaluate(frame);
    out[2] = z.evaluate(frame);
}

void FcurveVec3::reset()
{
    x.reset();
    y.reset();
    z.reset();
}

bool FcurveColor::load(CanonicalProperties& p, KeyBuilder key)
{
    r.load(p, key + ".r");
    g.load(p, key + ".g");
    b.load(p, key + ".b");
    a.load(p, key + ".a");
    return true;
}

void FcurveColor::evaluate(float frame)
{
    color[0] = r.evaluate(frame);
    color[1] = g.evaluate(frame);
    color[2] = b.evaluate(frame);
    color[3] = a.evaluate(frame);
}

void FcurveColor::reset()
{
    r.reset();
    g.reset();
    b.reset();
    a.reset();
    for (float& c : color) c = 0.0f;
}

bool ModelTransform::load(CanonicalProperties& p, KeyBuilder key)
{
    scale.load(p, key + ".scale");
    rot.load(p, key + ".rot");
    trans.load(p, key + ".trans");
    visibility.load(p, key + ".visibility");
    return true;
}

void ModelTransform::evaluate(float frame)
{
    scale.evaluate(frame, scale_value);
    rot.evaluate(frame, rot_value);
    trans.evaluate(frame, trans_value);
    // An untyped visibility curve evaluates to 0 and so hides the element.
    visible = visibility.evaluate(frame) >= 0.999f;
}

void ModelTransform::set_matrix(const prj::vecmath::Matrix4f& parent)
{
    matrix = parent;
    // The order of these calls is part of the result: translation, rotation about z, y, x, then
    // scale.
    matrix.translate(trans_value[0], trans_value[1], trans_value[2]);
    matrix.rotate_z(rot_value[2]);
    matrix.rotate_y(rot_value[1]);
    matrix.rotate_x(rot_value[0]);
    matrix.scale(scale_value[0], scale_value[1], scale_value[2]);
}

void ModelTransform::reset()
{
    matrix.set_identity();
    scale.reset();
    rot.reset();
    trans.reset();
    visibility.reset();
}

bool Curve::load(CanonicalProperties& p, KeyBuilder key)
{
    name = p.get_string((key + ".name").view());
    cv.load(p, key + ".cv");
    return true;
}

float Curve::evaluate(float frame)
{
    value = cv.evaluate(frame);
    return value;
}

void CurveRef::evaluate(float frame)
{
    if (!curve) return;
    float g = frame;
    // The offset wraps once at the curve's end: frame 80 with offset 50 and max 100 reads frame
    // 30. Without an offset nothing wraps, and a keyed curve holds its end.
    if (offset != 0.0f) {
        const float m = curve->cv.max;
        g = frame + offset;
        if (g >= m) g -= m;
        if (g >= m) prj::print("Warning: too large offset(%f)\n", double(offset));
    }
    value = curve->cv.evaluate(g);
}

void CameraAuxiliary::evaluate(float frame)
{
    // A value whose bit is clear keeps what it had before.
    if (flags & 1) exposure = exposure_rate.evaluate(frame);
    if (flags & 2) gamma = gamma_rate.evaluate(frame);
    if (flags & 4) saturation = saturate.evaluate(frame);
}

float CameraViewPoint::get_fov(float frame) const
{
    if (has_fov) {
        const float f = fov.evaluate(frame);
        // Converts a horizontal angle to a vertical one: 1.571 radians at aspect 2 becomes 2 *
        // atan(0.5), about 0.927.
        if (fov_is_horizontal) return 2.0f * std::atan(std::tan(f * 0.5f) / aspect);
        return f;
    }
    return 2.0f * std::atan(camera_aperture_h * 25.4f * 0.5f / focal_length.evaluate(frame));
}

}  // namespace a3d
