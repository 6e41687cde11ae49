// Texture-coordinate animations of materials, shared by key (the graphics state's third
// loader tree), and their evaluation.
#if KOVRA_OPTIMIZED
#include <cmath>
#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_content.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_mesh_attribute.h"
#include "gs/qel_gs_state.h"
#include "mm/qel_mm.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl.h"

namespace qel {

namespace {

// Turns a material's animation key and a time into eight draw values and stores them in the device
// context. Objects are shared by key in one tree of the graphics state; creation and release go
// through the shared helpers with the same lock. Applying evaluates the material's record at the
// context's animation time and adds the caller's offsets, or falls back to still values when there
// is no record. The context remembers the record, time and offsets last used, so a repeat with the
// same inputs leaves early.
constexpr const char* kAnimPath = "sdk/qel_lib4/source/gs/qel_gs_mesh_attribute_anim";

using anim_registry =
    gs::registry<cgs_mesh_attribute_anim, cgs_mesh_attribute_anim::key_t,
                 t_avl_tree_linker<cgs_mesh_attribute_anim, cgs_mesh_attribute_anim::key_t,
                                   offsetof(cgs_mesh_attribute_anim, node)>>;

// The sine of y turns with the angle quantised to 16 bits (round to nearest even); a quarter
// turn more for the cosine.
float wave(float y, uint16_t quarter)
{
    const float fraction = y - std::trunc(y);
    // The fraction keeps the sign of y, and the cast to 16 bits wraps it to the same angle: y =
    // -0.25 gives -16384, which becomes 49152, three quarters of a turn.
    const uint16_t phase = uint16_t(int32_t(std::nearbyint(fraction * 65536.0f)) + quarter);
    float c, s;
    mm::sincos_angle16(&c, &s, phase);
    return s;
}

float fraction_of(float v) { return v - std::trunc(v); }

}  // namespace

void cgs_mesh_attribute_anim::key_t::make_key()
{
    // The sum starts at word and leaves checksum out. Call this after the last change to the key,
    // because compare_key compares checksum along with the rest and create takes the key as it
    // comes.
    checksum = ~mm::crc32c(0xFFFFFFFFu, &word, sizeof(key_t) - 4);
}

int cgs_mesh_attribute_anim::compare_key(const key_t& other) const
{
    const int c = std::memcmp(&other, &key, sizeof key);
    return c < 0 ? -1 : c > 0;
}

cgs_mesh_attribute_anim* cgs_mesh_attribute_anim::create(const key_t* k)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !k) return nullptr;
    return gs::shared_find_or_create<anim_registry>(
        s->attribute_anim_lock.lock, &s->loader_trees[2], *k, &cgs_mesh_attribute_anim::reference_count,
        [&]() -> cgs_mesh_attribute_anim* {
            auto* r = static_cast<cgs_mesh_attribute_anim*>(gs::alloc(sizeof(cgs_mesh_attribute_anim)));
            if (!r) {
                sl::check_failed(sl::check_kind::ASSERT, kAnimPath, 72);
                return nullptr;
            }
            std::memset(static_cast<void*>(r), 0, sizeof *r);
            r->reference_count = 1;
            r->key = *k;
            anim_registry::insert(&s->loader_trees[2], r, r->key);
            return r;
        });
}

int32_t cgs_mesh_attribute_anim::release(cgs_mesh_attribute_anim* r)
{
    gs::shared_state* s = gs::current_state();
    if (!r || !s) return 0;
    return gs::shared_release(s->attribute_anim_lock.lock, &r->reference_count, [&] {
        // The tree node and the key both live inside r, so it leaves the tree before its memory
        // goes.
        anim_registry::erase(&s->loader_trees[2], r, r->key);
        gs::free(r);
    });
}

void cgs_mesh_attribute_anim::evaluate(const cgs_mesh_attribute_anim* r, float x, float (&out)[8])
{
    static const key_t kNone{};
    evaluate(r ? r->key : kNone, x, out);
}

void cgs_mesh_attribute_anim::evaluate(const key_t& k, float x, float (&out)[8])
{
    const float defaults[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    std::memcpy(out, defaults, sizeof out);
    const uint32_t w = k.word;
    // Bits 22 and 23 are not in this mask: a word with only those set still yields the defaults.
    if (!(w & 0x17F)) return;
    for (uint32_t i = 0; i < 3; ++i) {
        const float* B = k.channels[i];
        float u, v;
        if (w & (1u << i)) {
            u = x * B[0];
            // The sine is added only if its own bit is set: 16, 18 and 20 for u of channels 0 to
            // 2, 17, 19 and 21 for v.
            if (w & (1u << (16 + 2 * i))) u += wave((x + B[3]) * B[1], 0) * B[2];
            v = x * B[4];
            if (w & (1u << (17 + 2 * i))) v += wave((x + B[7]) * B[5], 0) * B[6];
            u = fraction_of(u);
            v = fraction_of(v);
        } else if (w & (1u << (3 + i))) {
            // Steps through the cells of a grid. With B[6] = 10, B[2] = 8, B[3] = 0, B[4] = 4,
            // B[5] = B[0] = 0.25 and B[1] = 0.5, x = 1.35 gives step 13, cell 5, then u = 0.25 and
            // v = 0.5. B[2] and B[4] are divisors and must not be zero.
            float f = std::floor(x * B[6]);
            f = f - std::trunc(f / B[2]) * B[2] + B[3];
            u = (f - std::trunc(f / B[4]) * B[4]) * B[0];
            v = std::floor(f * B[5]) * B[1];
        } else {
            continue;
        }
        out[2 * i] = u;
        out[2 * i + 1] = v;
    }
    for (uint32_t j = 0; j < 2; ++j)
        if (w & (1u << (22 + j))) {
            const float* F = k.factors[j];
            // The cosine is mapped to 0..1, so the result runs between F[1] and F[1] + F[0],
            // starting at the latter when x + F[3] is 0.
            out[6 + j] = (1 + wave((x + F[3]) * F[2], 0x4000)) / 2 * F[0] + F[1];
        }
}

namespace {

constexpr uint64_t kAnimatedBit = 1ull << 58;
constexpr uint64_t kAnimatedState = 0x32D0020305ull;

// The still values (first and second offsets added) and the default attribute buffer.
void apply_still(cgs_device_context* c, const float* first, const float* second)
{
    gs::shared_state* s = gs::current_state();
    if (auto* cb = static_cast<cgs_cb*>(s ? s->default_constant_buffer : nullptr)) {
        cgs_device_context::set_vs_cb(c, cb, 5);
        cgs_device_context::set_ps_cb(c, cb, 5);
    }
    static const float kStill[2][4] = {{0, 0, 0, 0}, {0, 0, 1, 1}};
    for (int k = 0; k < 4; ++k) {
        c->draw_values[0][k] = kStill[0][k] + (first ? first[k] : 0.0f);
        c->draw_values[1][k] = kStill[1][k] + (second ? second[k] : 0.0f);
    }
    // A null record cannot match in apply_animation, so the next animated material is evaluated
    // afresh.
    c->mesh_record = nullptr;
    c->draw_flags &= ~kAnimatedBit;
    c->draw_state = 0;
}

uint64_t apply_animation(const void* material, cgs_device_context* c, const float* first, const float* second)
{
    const auto* record = material ? static_cast<const cgs_mesh::material_t*>(material)->animation : nullptr;
    if (!record) {
        apply_still(c, first, second);
        return 0;
    }
    float offsets[8] = {};
    for (int k = 0; k < 4; ++k) {
        offsets[k] = first ? first[k] : 0.0f;
        offsets[4 + k] = second ? second[k] : 0.0f;
    }
    const float time = c->animation_time;
    // The return value 0 also means "unchanged" here; draw_state and the draw values then stay as
    // the earlier call left them. The record is compared by address, not by content.
    if (c->mesh_record == record && c->mesh_value == time && std::memcmp(offsets, c->animation_offsets, 32) == 0)
        return 0;
    c->mesh_record = record;
    c->mesh_value = time;
    std::memcpy(c->animation_offsets, offsets, 32);
    float v[8];
    cgs_mesh_attribute_anim::evaluate(record, time, v);
    for (int k = 0; k < 4; ++k) {
        c->draw_values[0][k] = v[k] + offsets[k];
        c->draw_values[1][k] = v[4 + k] + offsets[4 + k];
    }
    c->draw_flags |= kAnimatedBit;
    c->draw_state = kAnimatedState;
    return kAnimatedState;
}

}  // namespace

uint64_t cgs_mesh_attribute_anim::apply(const void* material, cgs_device_context* context)
{
    return apply_animation(material, context, nullptr, nullptr);
}

uint64_t cgs_mesh_attribute_anim::apply_with_offset(const void* material, cgs_device_context* context,
                                                    const float (&first)[4], const float (&second)[4])
{
    return apply_animation(material, context, first, second);
}

void cgs_mesh_attribute_anim::reset(cgs_device_context* context) { apply_still(context, nullptr, nullptr); }

// Drops only the remembered record; draw values, flag and state stay until the next apply.
void cgs_mesh_attribute_anim::forget(cgs_device_context* context) { context->mesh_record = nullptr; }

}  // namespace qel

#endif  // KOVRA_OPTIMIZED
