// The collision task of the fighter chain: the spheres that follow each fighter's skeleton, the
// contact between the two fighters, the push that keeps their bodies apart, the far pull, and
// the frame that runs them with the wall, floor and edge steps.
#include "arcade/src/rob/rob_coli.h"

#include <emmintrin.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "arcade/src/cloth/field_coli.h"
#include "arcade/src/motion/motion.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_coli_local.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/rob/short_replay.h"
#include "fw/prj/prj_assert.h"

using prj::vecmath::Matrix4f;

namespace {

Matrix4f translation(float x, float y, float z) { return Matrix4f(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1); }

void put_translation(const Matrix4f& m, float* out)
{
    out[0] = m.m[3];
    out[1] = m.m[7];
    out[2] = m.m[11];
}

// The world matrix of a bone followed by the offset; a missing bone matrix (no skeleton yet)
// places the sphere by the fighter's root matrix.
void place_by_bone(const RobImpl& rob, const RobColiShapeRow& row, Matrix4f* out)
{
    const Matrix4f* bone = rob.motion ? rob.motion->get_bone_matrix(uint64_t(uint32_t(row.bone))) : nullptr;
    if (!bone || row.bone < 0) bone = &rob.state.place.root_matrix;
    out->mul(*bone, translation(row.offset[0], row.offset[1], row.offset[2]));
}

void follow(RobColiSphere& s, const Matrix4f& m, float radius)
{
    std::memcpy(s.prev_centre, s.centre, sizeof(s.centre));
    put_translation(m, s.centre);
    s.radius = s.base_radius = radius;
}

// The held object's matrix: at the base point, turned by the facing, moved by the window's offset.
void place_held(const RobState& s, const RobHeldWindow& w, Matrix4f* out)
{
    const float a = rad_from_angle(s.place.facing);
    const float c = std::cos(a);
    const float sn = std::sin(a);
    const float* base = s.place.base_position;
    const Matrix4f turn(c, 0, sn, base[0], 0, 1, 0, base[1], -sn, 0, c, base[2], 0, 0, 0, 1);
    out->mul(turn, translation(w.offset[0], w.offset[1], w.offset[2]));
}

// The swept sphere test of two spheres; on contact both measures rise and `measure` gets this
// contact's own measure.
bool touch(RobColiSphere& s, RobColiSphere& t, float* measure)
{
    Sphere a{{s.prev_centre[0], s.prev_centre[1], s.prev_centre[2]}, {s.centre[0], s.centre[1], s.centre[2]}, s.radius, 0.0f};
    Sphere b{{t.prev_centre[0], t.prev_centre[1], t.prev_centre[2]}, {t.centre[0], t.centre[1], t.centre[2]}, t.radius, 0.0f};
    if (!Sphere::hit_test(a, b)) return false;
    *measure = a.depth;
    s.contact_measure = std::fmax(s.contact_measure, a.depth);
    t.contact_measure = std::fmax(t.contact_measure, a.depth);
    return true;
}

// What one fighter collects while the contact test runs.
struct ContactSide {
    uint32_t hit_bits = 0;
    uint32_t push_bits = 0;
    uint32_t attacked = 0;
    int32_t push_count = 0;
    float best = -FLT_MAX;
    int32_t best_sphere = -1;

    void offer(float measure, int32_t sphere)
    {
        if (measure > best) {
            best = measure;
            best_sphere = sphere;
        }
    }
};

// The box a sphere passes through in the step: both centres, widened by the radius.
struct SweepBox {
    float lo[3];
    float hi[3];
};

// A NaN in the first box stays in the whole; a later box's NaN is left out.
void widen(SweepBox& all, const SweepBox& b)
{
    for (int32_t c = 0; c < 3; ++c) {
        if (b.lo[c] < all.lo[c]) all.lo[c] = b.lo[c];
        if (b.hi[c] > all.hi[c]) all.hi[c] = b.hi[c];
    }
}

// True when the box lies outside the grown box along an axis (never with a NaN in either).
bool apart(const SweepBox& a, const SweepBox& grown)
{
    return a.lo[0] > grown.hi[0] || grown.lo[0] > a.hi[0] || a.lo[2] > grown.hi[2] || grown.lo[2] > a.hi[2] ||
           a.lo[1] > grown.hi[1] || grown.lo[1] > a.hi[1];
}

// The boxes of one sphere set, axis by axis in lanes of four (the two lanes past the last part
// hold zeros, whose bits the near test leaves out), and of the set as a whole.
struct BoxSet {
    static constexpr int32_t kLanes = 28;
    alignas(16) float lo[3][kLanes];
    alignas(16) float hi[3][kLanes];
    SweepBox all;

    // Each sphere's box, the three axes at once: the smaller of the two centres (p < q ? p : q,
    // the minimum lanes' rule) less |radius|, the larger (p > q ? p : q) plus it. A NaN centre
    // gives a box that holds the other centre only: a sphere with a NaN previous centre meets
    // nothing in the sweep, and one with a NaN centre meets nothing at all. The whole set's box
    // widens box by box as widen does (b < all ? b : all, b > all ? b : all).
    explicit BoxSet(const RobColiSphere* spheres)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        __m128 all_lo = _mm_setzero_ps();
        __m128 all_hi = _mm_setzero_ps();
        for (int32_t i = 0; i < kRobColiParts; ++i) {
            const RobColiSphere& s = spheres[i];
            // The previous and the current centre in lanes 0 to 2 (lane 3 is left unused).
            const __m128 p = _mm_loadu_ps(s.prev_centre);
            const __m128 q = _mm_loadu_ps(s.centre);
            const __m128 r = _mm_and_ps(_mm_set1_ps(s.radius), magnitude);
            const __m128 box_lo = _mm_sub_ps(_mm_min_ps(p, q), r);
            const __m128 box_hi = _mm_add_ps(_mm_max_ps(p, q), r);
            alignas(16) float l[4];
            alignas(16) float h[4];
            _mm_store_ps(l, box_lo);
            _mm_store_ps(h, box_hi);
            for (int32_t c = 0; c < 3; ++c) {
                lo[c][i] = l[c];
                hi[c][i] = h[c];
            }
            all_lo = i == 0 ? box_lo : _mm_min_ps(box_lo, all_lo);
            all_hi = i == 0 ? box_hi : _mm_max_ps(box_hi, all_hi);
        }
        alignas(16) float l[4];
        alignas(16) float h[4];
        _mm_store_ps(l, all_lo);
        _mm_store_ps(h, all_hi);
        for (int32_t c = 0; c < 3; ++c) {
            all.lo[c] = l[c];
            all.hi[c] = h[c];
            for (int32_t j = kRobColiParts; j < kLanes; ++j) lo[c][j] = hi[c][j] = 0.0f;
        }
    }

    SweepBox box(int32_t i) const { return {{lo[0][i], lo[1][i], lo[2][i]}, {hi[0][i], hi[1][i], hi[2][i]}}; }

    // Every box widened by `margin` on each side.
    void grow(float margin)
    {
        for (int32_t c = 0; c < 3; ++c) {
            for (int32_t j = 0; j < kLanes; ++j) {
                lo[c][j] -= margin;
                hi[c][j] += margin;
            }
            all.lo[c] -= margin;
            all.hi[c] += margin;
        }
    }

    // Bit j set when box j does not lie apart from `a`: the bits of `apart(a, box(j))`, four
    // lanes at a time with the same ordered comparisons, false with a NaN in either.
    uint32_t near(const SweepBox& a) const
    {
        const __m128 alo0 = _mm_set1_ps(a.lo[0]), ahi0 = _mm_set1_ps(a.hi[0]);
        const __m128 alo1 = _mm_set1_ps(a.lo[1]), ahi1 = _mm_set1_ps(a.hi[1]);
        const __m128 alo2 = _mm_set1_ps(a.lo[2]), ahi2 = _mm_set1_ps(a.hi[2]);
        uint32_t apart_bits = 0;
        for (int32_t j = 0; j < kLanes; j += 4) {
            __m128 x = _mm_or_ps(_mm_cmpgt_ps(alo0, _mm_load_ps(&hi[0][j])), _mm_cmpgt_ps(_mm_load_ps(&lo[0][j]), ahi0));
            x = _mm_or_ps(x, _mm_or_ps(_mm_cmpgt_ps(alo2, _mm_load_ps(&hi[2][j])), _mm_cmpgt_ps(_mm_load_ps(&lo[2][j]), ahi2)));
            x = _mm_or_ps(x, _mm_or_ps(_mm_cmpgt_ps(alo1, _mm_load_ps(&hi[1][j])), _mm_cmpgt_ps(_mm_load_ps(&lo[1][j]), ahi1)));
            apart_bits |= uint32_t(_mm_movemask_ps(x)) << j;
        }
        return ~apart_bits & ((1u << kRobColiParts) - 1u);
    }
};

// The boxes of one fighter's hit and push spheres.
struct ContactBoxes {
    BoxSet hit;
    BoxSet push;

    explicit ContactBoxes(const RobShapeBlock& k) : hit(k.hit_spheres), push(k.push_spheres) {}

    void grow(float margin)
    {
        hit.grow(margin);
        push.grow(margin);
    }
};

// The gap beyond which two sphere boxes cannot hold a contact of the sphere test. Two spheres
// whose boxes are a gap g apart stay at least their radii plus g apart over the whole step, so
// the test's quadratic stays at g squared or more; its rounding errors are a few float epsilons
// of the squared distances, movements and radii of the pair, all within the extent E of the
// boxes of both fighters, and those of the boxes themselves of the coordinates' size S: E / 16
// plus 1e-5 S leaves them far behind. Whole boxes that are not finite (an infinite centre or
// radius, or a NaN kept in them) give an infinite gap: nothing is skipped.
float contact_margin(const ContactBoxes& a, const ContactBoxes& b)
{
    SweepBox all = a.hit.all;
    widen(all, a.push.all);
    widen(all, b.hit.all);
    widen(all, b.push.all);
    float extent = 0.0f;
    float size = 0.0f;
    for (int32_t c = 0; c < 3; ++c) {
        const float lo = all.lo[c];
        const float hi = all.hi[c];
        if (!std::isfinite(lo) || !std::isfinite(hi)) return HUGE_VALF;
        if (hi - lo > extent) extent = hi - lo;
        if (std::fabs(lo) > size) size = std::fabs(lo);
        if (std::fabs(hi) > size) size = std::fabs(hi);
    }
    return extent * 0.0625f + size * 1e-5f;
}

bool down(const RobState& s) { return coli_down(s); }
bool airborne(const RobState& s) { return coli_airborne(s); }

// The held objects of one side (x, with its collected bits cx) against the other side (y, cy).
void held_contacts(RobState& x, ContactSide& cx, RobState& y, ContactSide& cy)
{
    RobShapeBlock& xs = x.shape;
    RobShapeBlock& ys = y.shape;
    float m = 0.0f;
    // y's object A against x's attacking spheres.
    if (mflag(x, 14) && ys.attach[0].active) {
        RobColiSphere& obj = ys.hit_spheres[kRobColiHeldA];
        for (int32_t i = 0; i < kRobColiParts; ++i) {
            if (!bit_of(xs.attack_sphere_mask, i) || !touch(obj, xs.hit_spheres[i], &m)) continue;
            xs.hit_spheres[i].contact_mask |= 1u << kRobColiHeldA;
            cx.hit_bits |= 1u << i;
            obj.contact_mask |= 1u << i;
            cy.attacked |= 1u << kRobColiHeldA;
            cx.offer(m, i);
        }
    }
    // x's object B against y's body.
    if (xs.attach[1].active) {
        RobColiSphere& obj = xs.hit_spheres[kRobColiHeldB];
        for (int32_t j = 0; j < kRobColiParts; ++j) {
            if (!touch(obj, ys.hit_spheres[j], &m)) continue;
            obj.contact_mask |= 1u << j;
            cx.hit_bits |= 1u << kRobColiHeldB;
            ys.hit_spheres[j].contact_mask |= 1u << kRobColiHeldB;
            cy.attacked |= 1u << j;
            cx.offer(m, kRobColiHeldB);
        }
        // x's object B against y's object A.
        RobColiSphere& other = ys.hit_spheres[kRobColiHeldA];
        if (ys.attach[0].active && touch(obj, other, &m)) {
            obj.contact_mask |= 1u << kRobColiHeldA;
            cx.hit_bits |= 1u << kRobColiHeldB;
            other.contact_mask |= 1u << kRobColiHeldB;
            cy.attacked |= 1u << kRobColiHeldA;
            cx.offer(m, kRobColiHeldB);
        }
    }
}

void write_contact(RobState& s, const ContactSide& c, int32_t count, float measure, const float* midpoint)
{
    RobShapeBlock& k = s.shape;
    k.push_contact_count = int8_t(count);
    k.push_measure = measure;
    k.push_contact_mask = c.push_bits;
    k.attack_contact_mask = k.attack_sphere_mask & c.hit_bits;
    if (k.attach[1].active && c.hit_bits) k.attack_contact_mask |= c.hit_bits;
    k.attacked_mask = c.attacked;
    if (c.best_sphere < 0) {
        std::memcpy(k.contact_point, midpoint, sizeof(k.contact_point));
        k.contact_sphere = 0;
    } else {
        std::memcpy(k.contact_point, k.hit_spheres[c.best_sphere].centre, sizeof(k.contact_point));
        k.contact_sphere = c.best_sphere;
    }
}

// Who of the two moves under a flag: the one without it, or both when both have it.
void movers_by_flag(const RobState& a, const RobState& b, int32_t flag, bool* move_a, bool* move_b)
{
    const bool fa = mflag(a, flag);
    const bool fb = mflag(b, flag);
    *move_a = !fa || fb;
    *move_b = !fb || fa;
}

int32_t request_value(const RobState& s) { return s.action.slots[0].request.value; }

}  // namespace

// ---- the block ----

void RobShapeBlock::reset()
{
    *this = RobShapeBlock{};
    for (Matrix4f& m : hit_matrices) m.set_identity();
    for (Matrix4f& m : push_matrices) m.set_identity();
    attach_held_objects();
}

void RobShapeBlock::attach_held_objects()
{
    for (int32_t k = 0; k < 2; ++k) {
        attach[k].matrix = &hit_matrices[kRobColiHeldA + k];
        attach[k].sphere = &hit_spheres[kRobColiHeldA + k];
    }
}

// ---- spheres ----

void RobImpl::update_coli_spheres()
{
    RobShapeBlock& k = state.shape;
    const RobColiShape* hit = get_shape_table_a(this);
    const RobColiShape* push = get_shape_table_b(this);
    if (hit && push) {
        for (int32_t i = 0; i < kRobColiParts; ++i) {
            place_by_bone(*this, hit->rows[i], &k.hit_matrices[i]);
            follow(k.hit_spheres[i], k.hit_matrices[i], hit->rows[i].radius);
            place_by_bone(*this, push->rows[i], &k.push_matrices[i]);
            follow(k.push_spheres[i], k.push_matrices[i], push->rows[i].radius);
            follow(k.wall_spheres[i], k.push_matrices[i], push->rows[i].radius);
            // After a reset there is no previous frame: the spheres start where they are, not
            // swept in from the origin.
            if (!k.spheres_placed)
                for (RobColiSphere* sp : {&k.hit_spheres[i], &k.push_spheres[i], &k.wall_spheres[i]})
                    std::memcpy(sp->prev_centre, sp->centre, sizeof(sp->centre));
        }
        k.spheres_placed = 1;
    }
    const float frame = state.mot.motion_frame;
    for (int32_t h = 0; h < 2; ++h) {
        const RobHeldWindow& w = state.head.coli.held[h];
        const int32_t n = kRobColiHeldA + h;
        RobColiSphere& s = k.hit_spheres[n];
        const bool active = frame >= w.start && frame < w.end;
        if (active) {
            place_held(state, w, &k.hit_matrices[n]);
            follow(s, k.hit_matrices[n], w.radius);
            if (!k.attach[h].active) std::memcpy(s.prev_centre, s.centre, sizeof(s.centre));
        }
        k.attach[h].active = active;
        s.contact_measure = 0.0f;
        s.contact_mask = 0;
    }
}

void RobImpl::begin_coli_frame()
{
    RobState& s = state;
    RobShapeBlock& k = s.shape;
    k.push_contact_count = 0;
    k.push_contact_mask = k.attack_sphere_mask = k.attack_contact_mask = k.attacked_mask = 0;
    k.wall_count = k.wall17_count = k.wall14_count = k.wall16_count = 0;
    k.wall_mask = k.wall17_mask = k.wall14_mask = k.wall16_mask = 0;
    k.wall_push_length = 0.0f;
    std::memset(k.wall_point, 0, sizeof(k.wall_point));
    k.push_measure = 0.0f;
    for (float* v : {k.push_disp, k.push_accum, k.total_disp, k.far_pull, k.contact_point}) std::memset(v, 0, 3 * sizeof(float));
    std::memset(k.wall_push, 0, sizeof(k.wall_push));
    std::memset(k.wall14_push, 0, sizeof(k.wall14_push));
    std::memset(k.wall16_push, 0, sizeof(k.wall16_push));
    std::memset(k.wall_push_in, 0, sizeof(k.wall_push_in));
    k.wall_polygon = -1;
    k.contact_sphere = -1;
    k.wall_hit_block = 0;
    k.stage_closed = 0;
    k.wall17_skip = 1;
    k.push_immediate = 0;

    const RobState* opp = opponent ? &opponent->state : nullptr;
    const bool held = mflag(s, 19) || mflag(s, 20);
    if (!held && !mflag(s, 35) && !(opp && mflag(*opp, 35)) && !(s.flags0 & 0x08) && !(opp && (opp->flags0 & 0x08)))
        k.push_immediate = 1;
    const RobImpl* partner = s.action.throw_partner;
    if (held && partner && !mflag(partner->state, 19) && !mflag(partner->state, 20)) k.push_immediate = 1;

    k.sphere_top = -999.0f;
    k.sphere_bottom = 999.0f;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        k.sphere_top = std::fmax(k.sphere_top, k.hit_spheres[i].centre[1]);
        k.sphere_bottom = std::fmin(k.sphere_bottom, k.hit_spheres[i].centre[1]);
        for (RobColiSphere* sp : {&k.hit_spheres[i], &k.push_spheres[i], &k.wall_spheres[i]}) {
            sp->contact_measure = 0.0f;
            sp->contact_mask = 0;
        }
    }
    if (((mflag(s, 1) && aflag(s, 14)) || mflag(s, 14)) && !down(s))
        k.attack_sphere_mask = get_shape_mask(s.mhd.attack_kind2);

    const bool f11 = mflag(s, 11);
    const bool attack_now = mflag(s, 14) && !down(s);
    const int32_t action_state = s.action.slots[0].kind;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        float rh = k.hit_spheres[i].base_radius;
        float rp = k.push_spheres[i].base_radius;
        float rw = k.wall_spheres[i].base_radius;
        if (f11) {
            if (i > 3) rh *= 1.1f;
            rp *= 1.2f;
        }
        if (bit_of(k.attack_sphere_mask, i) && attack_now) {
            float f = s.head.coli.attack_radius_scale;
            if (i > 3) {
                const int32_t mode = s.head.coli.attack_radius_mode;
                f = mode == 3 ? f * 0.84f : mode == 4 ? f + 0.1f : f + 0.15f;
            }
            rh = f * rh;
            if (i >= 4 && i != CB_TOE_R && i != CB_TOE_L) rp *= 0.75f;
        }
        const MhdPartWindow* over[3] = {&s.mhd.part_windows[0][i], &s.mhd.part_windows[1][i], &s.mhd.part_windows[2][i]};
        if (over[0]->active) rh *= over[0]->value;
        if (over[1]->active) rp *= over[1]->value;
        if (over[2]->active) rw *= over[2]->value;
        if ((action_state == 8 || action_state == 10) && mflag(s, 10) && !f11) {
            rh *= 0.75f;
        } else if (mflag(s, 9)) {
            if (i == 0)
                rh *= 1.2f;
            else if (i >= 4 && i <= 13)
                rh *= 1.7f;
            else if (i == 14 || i == 15 || i == 20 || i == 21)
                rh *= 1.3f;
        }
        k.hit_spheres[i].radius = rh;
        k.push_spheres[i].radius = rp;
        k.wall_spheres[i].radius = rw;
    }
    if (s.flags0 & 0x20) k.hit_spheres[CB_KAO].radius *= 1.2f;
}

void RobImpl::shift_coli_spheres(const float* v)
{
    RobShapeBlock& k = state.shape;
    for (int32_t i = 0; i < kRobColiParts; ++i)
        for (RobColiSphere* sp : {&k.hit_spheres[i], &k.push_spheres[i], &k.wall_spheres[i]})
            for (int32_t c = 0; c < 3; ++c) sp->centre[c] += v[c];
    for (int32_t c = 0; c < 3; ++c) k.total_disp[c] += v[c];
}

void RobImpl::apply_coli_displacement()
{
    RobShapeBlock& k = state.shape;
    const float* d = k.total_disp;
    std::memcpy(state.results.rsr.root_translation, d, sizeof(k.total_disp));
    if (!(coli_len(d) > 1e-6f)) return;
    for (int32_t c = 0; c < 3; ++c) {
        state.place.position[c] += d[c];
        state.place.base_position[c] += d[c];
    }
    if (motion) motion->set_root_matrix(translation(d[0], d[1], d[2]));
    auto move = [d](Matrix4f& m) {
        m.m[3] += d[0];
        m.m[7] += d[1];
        m.m[11] += d[2];
    };
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        move(k.hit_matrices[i]);
        move(k.push_matrices[i]);
    }
    move(k.hit_matrices[kRobColiHeldA]);
}

float RobImpl::get_coli_point(int32_t n, float* out) const
{
    const RobShapeBlock& k = state.shape;
    const RobColiSphere* s = nullptr;
    if (n >= 0 && n < kRobColiParts)
        s = &k.hit_spheres[n];
    else if (n == kRobColiHeldA || n == kRobColiHeldB)
        s = k.attach[n - kRobColiHeldA].sphere ? &k.hit_spheres[n] : nullptr;
    if (!s) return 0.0f;
    if (out) std::memcpy(out, s->centre, sizeof(s->centre));
    return s->radius;
}

float RobImpl::get_coli_matrix(int32_t n, Matrix4f* out) const
{
    const RobShapeBlock& k = state.shape;
    if (n >= 0 && n < kRobColiParts) {
        if (out) *out = k.hit_matrices[n];
        return k.hit_spheres[n].radius;
    }
    if ((n == kRobColiHeldA || n == kRobColiHeldB) && k.attach[n - kRobColiHeldA].matrix && k.attach[n - kRobColiHeldA].sphere) {
        if (out) *out = k.hit_matrices[n];
        return k.hit_spheres[n].radius;
    }
    return 0.0f;
}

// The motion record's ratios, as the motion player in its scaled mode sees them: divided by the
// player's scale value there.
namespace {
float speed_value(const Motion* motion, float ratio)
{
    return motion && motion->is_scaled_mode() && motion->get_scale_value() != 0.0f ? ratio / motion->get_scale_value()
                                                                                    : ratio;
}
}  // namespace

float RobImpl::get_speed_value_a() const { return speed_value(motion, state.mot.height_ratio); }
float RobImpl::get_speed_value_b() const { return speed_value(motion, state.mot.base_ratio); }

// ---- between the fighters ----

void rob_coli_contact(RobImpl* ra, RobImpl* rb)
{
    RobState& a = ra->state;
    RobState& b = rb->state;
    RobShapeBlock& ak = a.shape;
    RobShapeBlock& bk = b.shape;
    ContactSide ca;
    ContactSide cb;
    const uint32_t ex_a = mflag(a, 41) ? 0u : ak.attack_sphere_mask;
    const uint32_t ex_b = mflag(b, 41) ? 0u : bk.attack_sphere_mask;
    float push_measure = 0.0f;
    float m = 0.0f;
    // A pair whose boxes lie apart cannot touch (touch changes nothing when it finds no contact),
    // so only the pairs near each other take the sphere test; the rest keep their order.
    const ContactBoxes boxes_a(ak);
    ContactBoxes boxes_b(bk);
    boxes_b.grow(contact_margin(boxes_a, boxes_b));
    const uint32_t attack_a = mflag(a, 14) ? ak.attack_sphere_mask : 0u;
    const uint32_t attack_b = mflag(b, 14) ? bk.attack_sphere_mask : 0u;
    const bool attacks = attack_a || attack_b;
    for (int32_t i = 0; i < kRobColiParts; ++i) {
        const SweepBox hit_i = boxes_a.hit.box(i);
        const SweepBox push_i = boxes_a.push.box(i);
        const bool hit_row = attacks && !apart(hit_i, boxes_b.hit.all);
        const bool push_row = !apart(push_i, boxes_b.push.all);
        if (!hit_row && !push_row) continue;
        // The spheres j of b that take the tests with sphere i, in the order of j as before:
        // the hit test where one of the two attacks and the boxes meet, the push test where
        // the boxes meet.
        const uint32_t hit_js =
            hit_row ? boxes_b.hit.near(hit_i) & (bit_of(attack_a, i) ? ~0u : attack_b) : 0u;
        const uint32_t push_js = push_row ? boxes_b.push.near(push_i) : 0u;
        for (uint32_t js = hit_js | push_js; js != 0; js &= js - 1) {
            const int32_t j = std::countr_zero(js);
            const bool excluded = bit_of(ex_a, i) || bit_of(ex_b, j);
            if (bit_of(hit_js, j) && touch(ak.hit_spheres[i], bk.hit_spheres[j], &m)) {
                ak.hit_spheres[i].contact_mask |= 1u << j;
                bk.hit_spheres[j].contact_mask |= 1u << i;
                ca.hit_bits |= 1u << i;
                cb.hit_bits |= 1u << j;
                if (bit_of(ak.attack_sphere_mask, i)) {
                    cb.attacked |= 1u << j;
                    ca.offer(m, i);
                }
                if (bit_of(bk.attack_sphere_mask, j)) {
                    ca.attacked |= 1u << i;
                    cb.offer(m, j);
                }
            }
            if (bit_of(push_js, j) && touch(ak.push_spheres[i], bk.push_spheres[j], &m)) {
                ak.push_spheres[i].contact_mask |= 1u << j;
                bk.push_spheres[j].contact_mask |= 1u << i;
                if (!bit_of(ca.push_bits, i)) {
                    ca.push_bits |= 1u << i;
                    ++ca.push_count;
                }
                if (!bit_of(cb.push_bits, j)) {
                    cb.push_bits |= 1u << j;
                    ++cb.push_count;
                }
                if (!excluded) push_measure = std::fmax(push_measure, m);
            }
        }
    }
    held_contacts(a, ca, b, cb);
    held_contacts(b, cb, a, ca);
    const int32_t count = ca.push_count < cb.push_count ? ca.push_count : cb.push_count;
    float mid[3];
    for (int32_t c = 0; c < 3; ++c) mid[c] = (a.place.base_position[c] + b.place.base_position[c]) * 0.5f;
    write_contact(a, ca, count, push_measure, mid);
    write_contact(b, cb, count, push_measure, mid);
}

void rob_coli_push(RobImpl* ra, RobImpl* rb)
{
    RobState& a = ra->state;
    RobState& b = rb->state;
    RobShapeBlock& ak = a.shape;
    RobShapeBlock& bk = b.shape;
    if (ak.push_dir_reset) {
        for (int32_t c = 0; c < 3; ++c) ak.push_dir[c] = bk.push_dir[c] = a.place.position[c] - b.place.position[c];
        ak.push_dir_reset = bk.push_dir_reset = 0;
    }
    auto u = [&](int32_t n) { return mflag(a, n) || mflag(b, n); };
    const float* pa = a.place.base_position;
    const float* pb = b.place.base_position;
    if (u(5) || u(11) || u(17) || a.mot.motion_frame == 0.0f || b.mot.motion_frame == 0.0f ||
        a.results.opponent_distance > 1.2f || mflag(a, 57) || mflag(b, 57) || u(19) || u(20)) {
        ak.push_dir[0] = pa[0] - pb[0];
        ak.push_dir[1] = 0.0f;
        ak.push_dir[2] = pa[2] - pb[2];
    }
    const float len2 = ak.push_dir[0] * ak.push_dir[0] + ak.push_dir[1] * ak.push_dir[1] + ak.push_dir[2] * ak.push_dir[2];
    if (len2 > 1e-6f) {
        const float len = std::sqrt(len2);
        for (float& c : ak.push_dir) c /= len;
    }
    std::memcpy(bk.push_dir, ak.push_dir, sizeof(ak.push_dir));

    if (ak.push_contact_count + bk.push_contact_count == 0) return;
    if (std::fabs(pa[0] - pb[0]) <= 1e-6f && std::fabs(pa[2] - pb[2]) <= 1e-6f) return;
    if (u(10) && u(24)) return;

    float d[3] = {ak.push_dir[0], ak.push_dir[1], ak.push_dir[2]};
    if (!airborne(a) && !airborne(b)) d[1] = 0.0f;

    bool move_a = true;
    bool move_b = true;
    if (down(a)) {
        move_a = down(b);
    } else if (down(b)) {
        move_b = false;
    } else if (u(11)) {
        movers_by_flag(a, b, 11, &move_a, &move_b);
    } else if (u(14)) {
        movers_by_flag(a, b, 14, &move_a, &move_b);
    } else if (!airborne(a) && !airborne(b) && (u(10) || u(17))) {
        const bool a_free = !mflag(a, 10) && !mflag(a, 17);
        const bool b_free = !mflag(b, 10) && !mflag(b, 17);
        move_a = a_free || !b_free;
        move_b = !a_free;
    }

    float k = 0.19f;
    const int32_t sa = a.action.slots[0].kind;
    const int32_t sb = b.action.slots[0].kind;
    if (sa == 15)
        k = 0.49f;
    else if (sa == 16 && request_value(a) == 1)
        k = 0.36f;
    if (sb == 15)
        k += 0.3f;
    else if (sb == 16 && request_value(b) == 1)
        k += 0.17f;
    const float dist = a.results.opponent_distance;
    if (dist < 1.0f) {
        const float f = 1.0f - dist;
        k = 0.38f * f * f + 0.24f * f + k + 0.02f * float(ak.push_contact_count);
    }
    if (mflag(a, 41)) k += 0.4f;
    if (mflag(b, 41)) k += 0.4f;
    const float scale = k > 1.0f ? 1.0f : k < 0.0f ? 0.19f : k;

    float v[3];
    for (int32_t c = 0; c < 3; ++c) v[c] = d[c] * ak.push_measure * (move_a && move_b ? 0.5f : 1.0f);
    if (move_a) {
        for (int32_t c = 0; c < 3; ++c) ak.push_accum[c] += v[c] * scale;
        if (ak.push_immediate)
            for (int32_t c = 0; c < 3; ++c) ak.push_disp[c] += ak.push_accum[c];
    }
    if (move_b) {
        for (int32_t c = 0; c < 3; ++c) bk.push_accum[c] -= v[c] * scale;
        if (bk.push_immediate)
            for (int32_t c = 0; c < 3; ++c) bk.push_disp[c] += bk.push_accum[c];
    }
}

void rob_coli_far_pull(RobImpl* ra, RobImpl* rb)
{
    RobState& a = ra->state;
    RobState& b = rb->state;
    const float dist = a.results.opponent_distance;
    if (!(dist >= 1000.0f)) return;
    float n[3] = {b.place.base_position[0] - a.place.base_position[0], 0.0f,
                  b.place.base_position[2] - a.place.base_position[2]};
    const float len = std::sqrt(n[0] * n[0] + n[2] * n[2]);
    if (len > 0.0f) {
        n[0] /= len;
        n[2] /= len;
    }
    const float e = 1000.0f - dist;
    float share_a = 0.5f;
    float share_b = 0.5f;
    if (down(a) && down(b)) return;
    if (down(a)) {
        share_a = 0.0f;
        share_b = 1.0f;
    } else if (down(b)) {
        share_a = 1.0f;
        share_b = 0.0f;
    } else if (mflag(a, 4) && !mflag(b, 4)) {
        share_a = 0.2f;
        share_b = 0.8f;
    } else if (mflag(b, 4) && !mflag(a, 4)) {
        share_a = 0.8f;
        share_b = 0.2f;
    }
    for (int32_t c = 0; c < 3; ++c) {
        a.shape.far_pull[c] = -share_a * e * n[c];
        b.shape.far_pull[c] = share_b * e * n[c];
        a.shape.push_disp[c] += a.shape.far_pull[c];
        b.shape.push_disp[c] += b.shape.far_pull[c];
    }
}

// ---- the frame ----

void rob_coli_frame(RobImpl* a, RobImpl* b)
{
    const RobManagement* manager = get_rob_management();
    rob_coli_frame(a, b, !manager || manager->get_body_push());
}

void rob_coli_frame(RobImpl* a, RobImpl* b, bool body_push)
{
    if (!field_coli_is_loaded() || short_replay_get_state() != 0) return;
    RobImpl* robs[2] = {a, b};
    for (RobImpl* r : robs) {
        if (!r) continue;
        r->update_coli_spheres();
        r->begin_coli_frame();
        RobState& s = r->state;
        s.shape.wall17_skip =
            (s.action.combo_alt_flag == 0 && mflag(s, 6) && (s.flags0 & kRobAirborne)) ? 0 : 1;
    }
    if (body_push && a && b) {
        rob_coli_contact(a, b);
        rob_coli_push(a, b);
        rob_coli_far_pull(a, b);
        a->shift_coli_spheres(a->state.shape.push_disp);
        b->shift_coli_spheres(b->state.shape.push_disp);
    }
    for (RobImpl* r : robs) {
        if (!r || r->control_kind == 2) continue;
        for (int32_t pass = 0; pass < 2; ++pass) {
            r->wall_pass(pass);
            r->shift_coli_spheres(r->state.shape.wall_push[pass]);
        }
    }
    if (a && b)
        for (int32_t pass = 0; pass < 2; ++pass) rob_coli_exchange_wall(a, b, pass);
    for (RobImpl* r : robs)
        if (r) r->apply_coli_displacement();
    for (RobImpl* r : robs) {
        if (!r) continue;
        r->floor_pass();
        r->ring_event_step();
    }
    for (RobImpl* r : robs)
        if (r) r->end_coli_frame();
}

// ---- the task ----

bool TaskRobCollision::init()
{
    for (RobImpl* rob : robs) {
        const char* name = get_chara_upper_name(rob->chara_id);
        prj::print("%s HIT COLLI CHECK\n", name);
        check_coli_shapes(get_shape_table_a(rob));
        prj::print("%s PUSH COLLI CHECK\n", name);
        check_coli_shapes(get_shape_table_b(rob));
    }
    return true;
}

bool TaskRobCollision::ctrl()
{
    rob_coli_frame(robs.size() > 0 ? robs[0] : nullptr, robs.size() > 1 ? robs[1] : nullptr);
    return false;
}

bool TaskRobCollision::dest()
{
    robs.clear();
    return true;
}
