// The blend, sampler, rasterizer and depth-stencil caches and their device objects.
#include <cmath>
#include <cstring>

#include "gs/qel_gs_pipeline_state.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace {

// These strings are only handed to sl::check_failed as the place of a failure; nothing is opened
// through them.
constexpr const char* kBlendPath = "sdk/qel_lib4/source/gs/qel_gs_blend_state";
constexpr const char* kSamplerPath = "sdk/qel_lib4/source/gs/qel_gs_sampler_state";
constexpr const char* kRasterPath = "sdk/qel_lib4/source/gs/qel_gs_rasterizer_state";
constexpr const char* kDepthPath = "sdk/qel_lib4/source/gs/qel_gs_depth_state";
constexpr const char* kPrivatePath = "sdk/qel_lib4/include/gs/implement/qel_gs_private";
constexpr const char* kVectorPath = "sdk/qel_lib4/include/sl/template/implement/qel_template_implement_container_vector";

using blend_registry = gs::registry<cgs_blend_state, uint64_t,
                                    t_avl_tree_value_linker<cgs_blend_state, uint64_t, 0, offsetof(cgs_blend_state, key)>>;
using raster_registry =
    gs::registry<cgs_rasterizer_state, uint64_t,
                 t_avl_tree_value_linker<cgs_rasterizer_state, uint64_t, 0, offsetof(cgs_rasterizer_state, key)>, 20>;
using depth_registry =
    gs::registry<cgs_depth_state, uint64_t,
                 t_avl_tree_value_linker<cgs_depth_state, uint64_t, 0, offsetof(cgs_depth_state, key)>>;

// Preset rows: enable, colour op, alpha op, colour src, colour dst, alpha src, alpha dst.
enum : uint8_t { ZERO = 1, ONE = 2, SRC_ALPHA = 5, INV_SRC_ALPHA = 6, DEST_ALPHA = 7, DEST_COLOR = 9 };
// These values, like the factors above, equal the D3D11 blend enumerations, so they pass through
// the packed words into the descriptor without translation.
enum : uint8_t { ADD = 1, REV_SUBTRACT = 3 };
// Row 1, for example, is ordinary alpha blending: source times its alpha plus destination times
// one minus that alpha. Rows with DEST_COLOR use DEST_ALPHA on the alpha side, because D3D11 does
// not accept colour factors there. The eighth byte is padding.
constexpr uint8_t kPresets[12][8] = {
    {0, ADD, ADD, ONE, ZERO, ONE, ZERO, 0},
    {1, ADD, ADD, SRC_ALPHA, INV_SRC_ALPHA, SRC_ALPHA, INV_SRC_ALPHA, 0},
    {1, ADD, ADD, SRC_ALPHA, ONE, SRC_ALPHA, ONE, 0},
    {1, ADD, ADD, DEST_COLOR, ZERO, DEST_ALPHA, ZERO, 0},
    {1, ADD, ADD, ONE, ONE, ONE, ONE, 0},
    {1, REV_SUBTRACT, REV_SUBTRACT, SRC_ALPHA, ONE, SRC_ALPHA, ONE, 0},
    {1, REV_SUBTRACT, REV_SUBTRACT, ONE, ONE, ONE, ONE, 0},
    {1, ADD, ADD, DEST_COLOR, ONE, DEST_ALPHA, ONE, 0},
    {1, ADD, ADD, ONE, INV_SRC_ALPHA, ONE, INV_SRC_ALPHA, 0},
    {1, ADD, ADD, SRC_ALPHA, INV_SRC_ALPHA, ZERO, INV_SRC_ALPHA, 0},
    {1, ADD, ADD, SRC_ALPHA, ONE, ZERO, ONE, 0},
    {1, ADD, ADD, ONE, SRC_ALPHA, ZERO, ONE, 0},
};

// The row of a preset; presets outside the table (12, 13, 15) are reported and read as 0.
const uint8_t* preset_row(uint32_t preset)
{
    // Preset 14 is handled by word_from_preset before it gets here. The per-target modes of
    // blend_words call this function directly, so there 14 is reported and read as 0 too.
    if (preset < 12) return kPresets[preset];
    sl::check_failed(sl::check_kind::ASSERT, kPrivatePath, 88);
    return kPresets[0];
}

uint32_t word_from_row(const uint8_t* row, uint32_t mask)
{
    // A row lists both operations before the factors, while make_blend_word takes source,
    // destination and operation for each half; the indices do that reordering.
    return vemo::make_blend_word(row[0], row[3], row[4], row[1], row[5], row[6], row[2], mask);
}

uint32_t word_from_preset(uint32_t preset, uint32_t mask, uint64_t key)
{
    // Preset 14 carries its own operations and factors in bytes 1 to 6 of the key, in row order,
    // with blending switched on. Oversized values are cut to field width by make_blend_word.
    if (preset == 14) {
        const uint8_t custom[8] = {1,
                                   uint8_t(key >> 8),
                                   uint8_t(key >> 16),
                                   uint8_t(key >> 24),
                                   uint8_t(key >> 32),
                                   uint8_t(key >> 40),
                                   uint8_t(key >> 48),
                                   0};
        return word_from_row(custom, mask);
    }
    return word_from_row(preset_row(preset), mask);
}

// The eight target words and count of a descriptor.
uint32_t blend_words(uint64_t key, uint32_t* words)
{
    // Targets past the count keep the default word, so the caller's eight-element array is filled
    // whatever the key holds.
    for (uint32_t i = 0; i < 8; ++i) words[i] = vemo::kDefaultBlendWord;
    // Bits 57 and 58 choose how the low bytes are read: 0 is one setting for all targets, 1 a
    // preset per target, 3 separate colour and alpha presets. The undefined mode 2 is reported and
    // then read as 3.
    uint32_t mode = uint32_t(key >> 57) & 3;
    // Three bits hold a count of 0 to 7. A count of 0 is refused later by cblend_state::create.
    const uint32_t count = uint32_t(key >> 59) & 7;
    if (mode == 2) {
        sl::check_failed(sl::check_kind::ASSERT, kPrivatePath, 61);
        mode = 3;
    }
    const auto byte = [key](uint32_t i) { return uint32_t(key >> (8 * i)) & 0xFF; };
    if (mode == 0) {
        // The low nibble is the preset and the next one the write mask: a low byte of 0xF1 means
        // preset 1 with all four channels written.
        const uint32_t w = word_from_preset(uint32_t(key) & 15, uint32_t(key >> 4) & 15, key);
        for (uint32_t i = 0; i < count; ++i) words[i] = w;
    } else if (mode == 1) {
        // Each target has its own byte, preset low and mask high. With at most seven targets the
        // last byte read ends at bit 55, just below the alpha-to-coverage bit.
        for (uint32_t i = 0; i < count; ++i) words[i] = word_from_row(preset_row(byte(i) & 15), byte(i) >> 4);
    } else {
        for (uint32_t i = 0; i < count && i < 4; ++i) {
            const uint8_t* color = preset_row(byte(i) & 15);
            // Alpha presets are packed two to a byte in bytes 4 and 5. Target 3 reads byte 4 + 3 /
            // 2 = 5, shifted by 4, which is its high nibble.
            const uint32_t alpha_preset = (byte(4 + i / 2) >> (4 * (i & 1))) & 15;
            const uint8_t* alpha = preset_row(alpha_preset);
            // The enable bit, colour operation and colour factors come from the colour preset, the
            // rest from the alpha preset. The alpha preset's own enable bit has no effect.
            const uint8_t row[8] = {color[0], color[1], alpha[2], color[3], color[4], alpha[5], alpha[6], 0};
            words[i] = word_from_row(row, byte(i) >> 4);
        }
        // Only four targets have room in this layout, so any further ones repeat target 0.
        for (uint32_t i = 4; i < count; ++i) words[i] = words[0];
    }
    return count;
}

// The device sampler word of a sampler descriptor.
uint64_t sampler_device_word(uint64_t key)
{
    // The anisotropic bit overrides the plain minification bit; 2 is the value make_sampler_word
    // takes as anisotropic.
    const uint32_t min = (key & 0x10) ? 2 : uint32_t(key & 1);
    const uint32_t mag = uint32_t(key >> 1) & 1;
    const uint32_t mip = uint32_t(key >> 2) & 1;
    const uint32_t comparison = uint32_t(key >> 17) & 15;
    const uint32_t anisotropy = (uint32_t(key >> 21) & 15) + 1;
    // The bias is a signed 12-bit number in steps of 1/128. Shifting left by 20 drops the LOD bits
    // above it, and the signed shift back extends the sign: 0xF80 becomes -128, a bias of -1.0.
    const float bias = float(int32_t(uint32_t(key >> 32) << 20) >> 20) / 128.0f;
    // LOD limits are unsigned 10-bit numbers in steps of 1/64, so the largest is 1023 / 64, just
    // under 16.
    const float min_lod = float(uint32_t(key >> 44) & 0x3FF) / 64.0f;
    const float max_lod = float(uint32_t(key >> 54) & 0x3FF) / 64.0f;
    // The values are unpacked and packed again because the two layouts differ: in the device word
    // the comparison takes three bits instead of four, and anisotropy and border each sit one bit
    // lower.
    return vemo::make_sampler_word(min, mag, mip, comparison, anisotropy, uint32_t(key >> 8) & 7,
                                   uint32_t(key >> 11) & 7, uint32_t(key >> 14) & 7, bias, min_lod, max_lod,
                                   uint32_t(key >> 25) & 0x7F);
}

ID3D11Device* device() { return vemo::device_binding().device; }

// Rebuilds a float from its upper 16 bits, which keep the sign, the exponent and seven mantissa
// bits. 0x3FC0 gives exactly 1.5.
float high_half_float(uint32_t bits16)
{
    const uint32_t bits = bits16 << 16;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Cuts off the low 16 mantissa bits without rounding, so a value may come back slightly closer to
// zero: 0.1 returns as 0.099609375. Nearby values can therefore share one key.
uint32_t float_high_half(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits >> 16;
}

}  // namespace
}  // namespace qel

namespace vemo {

// Packs one target into 32 bits, with bit 31 unused; cblend_state::create unpacks it with the same
// shifts, so the two must change together. Preset 1 with mask 15 gives 0x7931498B.
uint32_t make_blend_word(uint32_t enable, uint32_t color_src, uint32_t color_dst, uint32_t color_op,
                         uint32_t alpha_src, uint32_t alpha_dst, uint32_t alpha_op, uint32_t write_mask)
{
    return (enable & 1) | (color_src & 31) << 1 | (color_dst & 31) << 6 | (color_op & 7) << 11 |
           (alpha_src & 31) << 14 | (alpha_dst & 31) << 19 | (alpha_op & 7) << 24 | (write_mask & 15) << 27;
}

uint64_t make_sampler_word(uint32_t min, uint32_t mag, uint32_t mip, uint32_t comparison, uint32_t anisotropy,
                           uint32_t address_u, uint32_t address_v, uint32_t address_w, float lod_bias,
                           float min_lod, float max_lod, uint32_t border)
{
    // Rounds to the fixed-point steps that csampler_state::create divides out again, so values
    // that came from a descriptor return unchanged.
    const long bias = std::lround(lod_bias * 128.0f);
    const long lo = std::lround(min_lod * 64.0f);
    const long hi = std::lround(max_lod * 64.0f);
    // Out-of-range values break into the debugger but do not stop the function; the masks below
    // then cut them to their fields.
    if (bias < -2048 || bias > 2047 || lo < 0 || lo > 1023 || hi < 0 || hi > 1023 || mip == 2) debug_break();
    // Comparison 1 is D3D11's "never" and stands here for a sampler without comparison.
    const bool compare = comparison != 1;
    uint32_t filter;
    // The results are D3D11 filter values. Either min or mag being 2 selects the anisotropic
    // filter; otherwise linear min and mag with point mip give 0x10 + 0x04 = 0x14. Comparison adds
    // 0x80.
    if (min == 2 || mag == 2) filter = compare ? 0xD5 : 0x55;
    else filter = (min << 4 | mag << 2 | mip) + (compare ? 0x80 : 0);
    // Anisotropy is stored less one to fit four bits: 16 becomes 15, larger values are clamped to
    // 15, and 0 and 1 both become 0.
    const uint32_t aniso = anisotropy == 0 ? 0 : (anisotropy - 1 > 15 ? 15 : anisotropy - 1);
    // Comparison values 1 to 8 are also stored less one, to fit three bits. csampler_state::create
    // adds the one back for both fields.
    return uint64_t(filter & 0xFF) | uint64_t(address_u & 7) << 8 | uint64_t(address_v & 7) << 11 |
           uint64_t(address_w & 7) << 14 | uint64_t((comparison - 1) & 7) << 17 | uint64_t(aniso) << 20 |
           uint64_t(border & 0xFF) << 24 | uint64_t(uint32_t(bias) & 0xFFF) << 32 | uint64_t(uint32_t(lo) & 0x3FF) << 44 |
           uint64_t(uint32_t(hi) & 0x3FF) << 54;
}

// Makes the device object once from one to eight packed words. The words, count and coverage flag
// are recorded only on success, so they describe the object actually held.
HRESULT cblend_state::create(const uint32_t* target_words, uint32_t target_count, uint32_t alpha_coverage,
                             uint32_t independent)
{
    if (!target_words || target_count < 1 || target_count > 8) {
        debug_break();
        return E_INVALIDARG;
    }
    // Overwriting the pointer would lose the reference to the first object; release must come
    // before another create.
    if (state) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    D3D11_BLEND_DESC desc{};
    desc.AlphaToCoverageEnable = alpha_coverage ? 1 : 0;
    desc.IndependentBlendEnable = independent ? 1 : 0;
    for (uint32_t i = 0; i < target_count; ++i) {
        const uint32_t w = target_words[i];
        D3D11_RENDER_TARGET_BLEND_DESC& t = desc.RenderTarget[i];
        t.BlendEnable = w & 1;
        t.SrcBlend = (w >> 1) & 31;
        t.DestBlend = (w >> 6) & 31;
        t.BlendOp = (w >> 11) & 7;
        t.SrcBlendAlpha = (w >> 14) & 31;
        t.DestBlendAlpha = (w >> 19) & 31;
        t.BlendOpAlpha = (w >> 24) & 7;
        t.RenderTargetWriteMask = uint8_t((w >> 27) & 15);
    }
    ID3D11Device* d = device_binding().device;
    // Without a device the call fails like a refused creation.
    const HRESULT r = d ? d->CreateBlendState(&desc, &state) : E_FAIL;
    if (r >= 0) {
        alpha_to_coverage = alpha_coverage;
        count = target_count;
        for (uint32_t i = 0; i < target_count; ++i) words[i] = target_words[i];
    }
    return r;
}

void cblend_state::release()
{
    if (state) state->Release();
    // Clearing the pointer lets create run again and makes a second release do nothing.
    state = nullptr;
}

HRESULT csampler_state::create(uint64_t device_word)
{
    // The object itself must lie on a 16-byte boundary, which binds whoever allocates the record
    // that contains it.
    if ((reinterpret_cast<uintptr_t>(this) & 15) != 0) {
        debug_break();
        return E_POINTER;
    }
    if (state) {
        debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    const uint32_t border = uint32_t(device_word >> 24) & 0xFF;
    cdevice* dev = device_binding().current;
    float color[4] = {0, 0, 0, 0};
    // The word holds only an index for the border colour. The colour is looked up in the current
    // device, and stays zero in all channels without one.
    if (dev) std::memcpy(color, dev->border_color(border), sizeof color);
    for (float c : color) {
        uint32_t bits;
        std::memcpy(&bits, &c, 4);
        // An exponent of all ones means infinity or NaN; such a border colour is refused before
        // the device is asked.
        if ((bits & 0x7F800000u) == 0x7F800000u) {
            debug_break();
            return E_INVALIDARG;
        }
    }
    D3D11_SAMPLER_DESC desc{};
    desc.Filter = uint32_t(device_word & 0xFF);
    desc.AddressU = uint32_t(device_word >> 8) & 7;
    desc.AddressV = uint32_t(device_word >> 11) & 7;
    desc.AddressW = uint32_t(device_word >> 14) & 7;
    desc.MipLODBias = float(int32_t(uint32_t(device_word >> 32) << 20) >> 20) / 128.0f;
    desc.MaxAnisotropy = (uint32_t(device_word >> 20) & 15) + 1;
    desc.ComparisonFunc = (uint32_t(device_word >> 17) & 7) + 1;
    std::memcpy(desc.BorderColor, color, sizeof color);
    desc.MinLOD = float(uint32_t(device_word >> 44) & 0x3FF) / 64.0f;
    desc.MaxLOD = float(uint32_t(device_word >> 54) & 0x3FF) / 64.0f;
    ID3D11Device* d = device_binding().device;
    const HRESULT r = d ? d->CreateSamplerState(&desc, &state) : E_FAIL;
    // The word is kept only once the sampler exists.
    if (r >= 0) word = device_word;
    return r;
}

void csampler_state::release()
{
    if (state) state->Release();
    state = nullptr;
}

}  // namespace vemo

namespace qel {
namespace gs {

const uint8_t kDepthModes[8] = {0x13, 0x11, 0x23, 0x20, 0x1F, 0x1D, 0x17, 0x15};

uint32_t depth_mode_for(uint32_t mode, uint32_t depth_flags)
{
    // With none of bits 16, 17, 18 and 20 set, the answer is 3 whatever mode was asked for.
    if (!(depth_flags & 0x170000)) return 3;
    // Bit 20 forces the lowest bit on: mode 2 becomes 3, and an odd mode stays as it is.
    if (depth_flags & 0x100000) return mode | 1;
    return mode;
}

// Returns the one cached record of a descriptor, creating it on first use. The record belongs to
// the cache, and the pointer holds until blend_state_clear; without a current state the result is
// null.
cgs_blend_state* blend_state_get(uint64_t descriptor)
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    rwspinlock_t& lock = s->blend_lock.lock;
    // Most lookups need just the shared lock. It is dropped before the exclusive one is taken, not
    // upgraded.
    lock.lock_read();
    cgs_blend_state* found = blend_registry::find(s->blend_tree, descriptor);
    lock.unlock_read();
    if (found) return found;
    lock.lock();
    // Another thread may have inserted the same descriptor between the two locks; without this
    // second search the tree could get a duplicate key.
    found = blend_registry::find(s->blend_tree, descriptor);
    if (!found) {
        auto* e = static_cast<cgs_blend_state*>(alloc(sizeof(cgs_blend_state)));
        auto* d = e ? static_cast<vemo::cblend_state*>(alloc(sizeof(vemo::cblend_state))) : nullptr;
        if (!d) {
            free(e);
            sl::check_failed(sl::check_kind::ASSERT, kBlendPath, 98);
            lock.unlock();
            return nullptr;
        }
        e->link = avl_link{0, 0};
        e->key = descriptor;
        e->device_state = new (d) vemo::cblend_state();
        uint32_t words[8];
        const uint32_t count = blend_words(descriptor, words);
        // Bit 56 of the descriptor is alpha to coverage, and independent blending is always on
        // because each target has its own word. A failed creation is reported, but the node still
        // enters the tree, so later lookups return it without a new attempt.
        if (d->create(words, count, uint32_t(descriptor >> 56) & 1, 1) < 0)
            sl::check_failed(sl::check_kind::ASSERT, kBlendPath, 104);
        blend_registry::insert(&s->blend_tree, e, descriptor);
        found = e;
    }
    lock.unlock();
    return found;
}

namespace {

// Lower bound of a descriptor in the sorted sampler list.
uint32_t sampler_lower_bound(const array_t& list, uint64_t key)
{
    // Returns the first index whose descriptor is not below the key, or count when there is none.
    // In a list of 10, 20, 30 the key 20 gives 1 and 25 gives 2, which is also where 25 would be
    // inserted.
    const auto* e = static_cast<const sampler_entry_t*>(list.entries);
    uint32_t lo = 0, hi = list.count;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (e[mid].descriptor < key) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

cgs_sampler_state* sampler_find(const array_t& list, uint64_t key)
{
    const uint32_t i = sampler_lower_bound(list, key);
    const auto* e = static_cast<const sampler_entry_t*>(list.entries);
    // The bound is tested first, as a key above all entries yields index count.
    return i < list.count && e[i].descriptor == key ? static_cast<cgs_sampler_state*>(e[i].state) : nullptr;
}

}  // namespace

// Follows the same two-lock search as blend_state_get, but over an array kept sorted by
// descriptor. Entries hold pointers to separately allocated records, so returned pointers survive
// growth and shifting of the array.
cgs_sampler_state* sampler_state_get(uint64_t descriptor)
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    rwspinlock_t& lock = s->sampler_lock.lock;
    lock.lock_read();
    cgs_sampler_state* found = sampler_find(s->sampler_registry, descriptor);
    lock.unlock_read();
    if (found) return found;
    lock.lock();
    found = sampler_find(s->sampler_registry, descriptor);
    if (!found) {
        auto* e = static_cast<cgs_sampler_state*>(alloc(sizeof(cgs_sampler_state)));
        if (!e) {
            sl::check_failed(sl::check_kind::ASSERT, kSamplerPath, 77);
            lock.unlock();
            return nullptr;
        }
        e->key = descriptor;
        e->reserved = 0;
        // No constructor runs on this block, so the pointer must be cleared by hand: create
        // refuses an object whose state is not null.
        e->device_state.state = nullptr;
        e->device_state.word = 0;
        e->device_state.create(sampler_device_word(descriptor));
        array_t& list = s->sampler_registry;
        if (list.count == list.capacity) {
            // Grows by half, rounded up to a multiple of four: 0 goes to 4, 4 to 8, 8 to 12 and 12
            // to 20.
            uint32_t grown = list.capacity + (list.capacity + 1) / 2;
            grown = (grown + 3) & ~3u;
            if (grown == 0) grown = 4;
            if (!sampler_list_reserve(&list, grown)) {
                sl::print(QEL_SL_TAG "%s failed arrays = %d\n",
                          "qel::t_vector<struct qel::t_pair<unsigned __int64,class qel::cgs_sampler_state *>,0,"
                          "struct qel::gs::allocator_t>::insert",
                          int(grown));
                sl::check_failed(sl::check_kind::NRETAIL_BREAK, kVectorPath, 118);
                // The record is not in the list yet, so its sampler and memory are given back
                // here, and the lock is dropped before returning.
                e->device_state.release();
                free(e);
                lock.unlock();
                return nullptr;
            }
        }
        // The entries pointer is read after the reserve, which may have replaced the storage.
        auto* entries = static_cast<sampler_entry_t*>(list.entries);
        const uint32_t at = sampler_lower_bound(list, descriptor);
        // The tail moves up one slot to keep the order the binary search depends on. The ranges
        // overlap, hence memmove.
        std::memmove(entries + at + 1, entries + at, sizeof(sampler_entry_t) * (list.count - at));
        entries[at] = sampler_entry_t{descriptor, e};
        ++list.count;
        found = e;
    }
    lock.unlock();
    return found;
}

// Empties the cache under the exclusive lock. Every pointer that blend_state_get handed out is
// invalid afterwards, so callers must have dropped theirs.
void blend_state_clear()
{
    shared_state* s = current_state();
    if (!s) return;
    rwspinlock_t& lock = s->blend_lock.lock;
    lock.lock();
    while (cgs_blend_state* e = blend_registry::top(s->blend_tree)) {
        // The node leaves the tree before it is freed, while its key and links can still be read.
        blend_registry::erase(&s->blend_tree, e, e->key);
        if (e->device_state) {
            e->device_state->release();
            free(e->device_state);
        }
        free(e);
    }
    lock.unlock();
}

void sampler_state_clear()
{
    shared_state* s = current_state();
    if (!s) return;
    rwspinlock_t& lock = s->sampler_lock.lock;
    lock.lock();
    auto* entries = static_cast<sampler_entry_t*>(s->sampler_registry.entries);
    for (uint32_t i = 0; i < s->sampler_registry.count; ++i) {
        auto* e = static_cast<cgs_sampler_state*>(entries[i].state);
        e->device_state.release();
        free(e);
    }
    // Only the count is reset; the array and its capacity stay for the next samplers.
    s->sampler_registry.count = 0;
    lock.unlock();
}

// ---- rasterizer and depth-stencil states ----

void rasterizer_desc(uint64_t key, D3D11_RASTERIZER_DESC* desc)
{
    desc->FillMode = uint32_t(key) & 3;
    desc->CullMode = uint32_t(key >> 2) & 3;
    desc->FrontCounterClockwise = 1;
    // The bias is the signed 24-bit field in bits 8 to 31. Taking the low word as signed and
    // shifting right by 8 extends the sign, so 0xFFFFFF reads as -1.
    desc->DepthBias = int32_t(uint32_t(key)) >> 8;
    // The two float settings keep only their upper halves in the key, as written by
    // rasterizer_key.
    desc->DepthBiasClamp = high_half_float(uint32_t(key >> 32) & 0xFFFF);
    desc->SlopeScaledDepthBias = high_half_float(uint32_t(key >> 48) & 0xFFFF);
    desc->DepthClipEnable = (key >> 7) & 1;
    desc->ScissorEnable = (key >> 4) & 1;
    desc->MultisampleEnable = (key >> 5) & 1;
    desc->AntialiasedLineEnable = (key >> 6) & 1;
}

void depth_state_desc(uint64_t key, D3D11_DEPTH_STENCIL_DESC* desc)
{
    // Reads the layout that depth_state_key writes. Bit 6 and bits 24 to 31 are not looked at
    // here, so they do not affect the device object.
    const auto nib = [key](int shift) { return uint32_t(key >> shift) & 15; };
    desc->DepthEnable = key & 1;
    desc->DepthWriteMask = (key >> 1) & 1;
    desc->DepthFunc = nib(2);
    desc->StencilEnable = (key >> 7) & 1;
    desc->StencilReadMask = uint8_t(key >> 8);
    desc->StencilWriteMask = uint8_t(key >> 16);
    // The four nibbles follow the member order of the D3D11 structure: fail, depth fail, pass,
    // function.
    desc->FrontFace = D3D11_DEPTH_STENCILOP_DESC{nib(32), nib(36), nib(40), nib(44)};
    desc->BackFace = D3D11_DEPTH_STENCILOP_DESC{nib(48), nib(52), nib(56), nib(60)};
}

namespace {

// Makes the device object of a state record from its key, once: a record that already holds
// one, or a refusal of the device, breaks into the debugger and leaves the record as it was.
template <typename Desc, typename State>
HRESULT state_record_create(state_record_t* record, uint64_t key, void (*describe)(uint64_t, Desc*),
                            HRESULT (ID3D11Device::*create)(const Desc*, State**))
{
    if (record->state) {
        vemo::debug_break();
        return CO_E_ALREADYINITIALIZED;
    }
    // The descriptor starts uninitialised, so the describe function must set every member; a
    // member it skipped would reach the device as garbage.
    Desc desc;
    describe(key, &desc);
    // The device writes to a local pointer, and the record is touched only after success.
    State* state = nullptr;
    ID3D11Device* d = device();
    const HRESULT r = d ? (d->*create)(&desc, &state) : E_FAIL;
    if (r < 0) {
        vemo::debug_break();
        return r;
    }
    record->state = state;
    record->key = key;
    return r;
}

}  // namespace

HRESULT rasterizer_state_create(state_record_t* record, uint64_t key)
{
    return state_record_create(record, key, rasterizer_desc, &ID3D11Device::CreateRasterizerState);
}

// Drops the device object and clears the key as well, so the record can be passed to a create
// function again.
void rasterizer_state_release(state_record_t* record)
{
    if (record->state) record->state->Release();
    record->state = nullptr;
    record->key = 0;
}

HRESULT depth_state_create(state_record_t* record, uint64_t key)
{
    return state_record_create(record, key, depth_state_desc, &ID3D11Device::CreateDepthStencilState);
}

// Nothing in the release depends on the kind of state, so depth records share it.
void depth_state_release(state_record_t* record) { rasterizer_state_release(record); }

// Scissor (0x10) and depth clip (0x80) are always set, and the antialiased line bit stays 0. Fill
// 3 and cull 3 with everything else 0 give 0x9F. The depth bias must fit 24 signed bits, as higher
// bits are cut off.
uint64_t rasterizer_key(uint32_t fill, uint32_t cull, uint32_t multisample, int32_t depth_bias, float bias_clamp,
                        float slope_bias)
{
    return uint64_t(fill & 3) | uint64_t(cull & 3) << 2 | 0x10 | uint64_t(multisample & 1) << 5 | 0x80 |
           uint64_t(uint32_t(depth_bias) & 0xFFFFFF) << 8 | uint64_t(float_high_half(bias_clamp)) << 32 |
           uint64_t(float_high_half(slope_bias)) << 48;
}

// Each argument is cut to its field. Depth test and write on with function 4 and the rest 0 give 1
// + 2 + 16 = 0x13. The two carried values change the key without changing the device state, so
// keys that differ only there get separate cache nodes.
uint64_t depth_state_key(uint32_t depth_enable, uint32_t depth_write, uint32_t depth_func, uint32_t stencil_enable,
                         uint32_t read_mask, uint32_t write_mask, uint32_t front_fail, uint32_t front_depth_fail,
                         uint32_t front_pass, uint32_t front_func, uint32_t back_fail, uint32_t back_depth_fail,
                         uint32_t back_pass, uint32_t back_func, uint32_t carried_byte, uint32_t carried_flag)
{
    return uint64_t(depth_enable & 1) | uint64_t(depth_write & 1) << 1 | uint64_t(depth_func & 15) << 2 |
           uint64_t(carried_flag & 1) << 6 | uint64_t(stencil_enable & 1) << 7 | uint64_t(read_mask & 0xFF) << 8 |
           uint64_t(write_mask & 0xFF) << 16 | uint64_t(carried_byte & 0xFF) << 24 |
           uint64_t(front_fail & 15) << 32 | uint64_t(front_depth_fail & 15) << 36 | uint64_t(front_pass & 15) << 40 |
           uint64_t(front_func & 15) << 44 | uint64_t(back_fail & 15) << 48 | uint64_t(back_depth_fail & 15) << 52 |
           uint64_t(back_pass & 15) << 56 | uint64_t(back_func & 15) << 60;
}

namespace {

// Lookup or creation in one of the two trees; Node has link, state, key.
template <class Node, class Registry>
Node* state_get(uint64_t* root, rwspinlock_t& lock, uint64_t descriptor, uint64_t node_default, const char* path,
                bool assert_failure, HRESULT (*create)(state_record_t*, uint64_t))
{
    lock.lock_read();
    Node* found = Registry::find(*root, descriptor);
    lock.unlock_read();
    if (found) return found;
    lock.lock();
    // Searched again under the exclusive lock, since another thread may have added the node in the
    // meantime.
    found = Registry::find(*root, descriptor);
    if (!found) {
        auto* n = static_cast<Node*>(alloc(sizeof(Node)));
        if (!n) {
            sl::check_failed(sl::check_kind::ASSERT, path, 60);
            lock.unlock();
            return nullptr;
        }
        n->link = avl_link{0, 0};
        n->state = nullptr;
        n->key = node_default;
        // The device object is made in a temporary record, which must start with a null state or
        // state_record_create would refuse it.
        state_record_t record{nullptr, node_default};
        const HRESULT r = create(&record, descriptor);
        // A failed creation leaves record.state null, and the node is still inserted below. Later
        // lookups then return that node, so callers can receive a node whose state is null.
        if (r < 0 && assert_failure) sl::check_failed(sl::check_kind::ASSERT, path, 71);
        n->state = static_cast<decltype(n->state)>(static_cast<void*>(record.state));
        // The real descriptor replaces the default key before the insert, because the tree orders
        // and finds nodes by it.
        n->key = descriptor;
        Registry::insert(root, n, descriptor);
        found = n;
    }
    lock.unlock();
    return found;
}

template <class Node, class Registry>
void state_release_all(uint64_t* root, rwspinlock_t& lock)
{
    lock.lock();
    while (Node* n = Registry::top(*root)) {
        // The erase must come before the release: release sets the key to 0, and the tree needs
        // the true key to find the node. The memory is freed last.
        Registry::erase(root, n, n->key);
        Node::release(n);
        free(n);
    }
    lock.unlock();
}

}  // namespace

// A refused creation raises an assertion here, while depth_state_get passes false and leaves that
// report out.
cgs_rasterizer_state* rasterizer_state_get(uint64_t descriptor)
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    return state_get<cgs_rasterizer_state, raster_registry>(&s->rasterizer_tree, s->rasterizer_lock.lock, descriptor,
                                                            kDefaultRasterKey, kRasterPath, true,
                                                            rasterizer_state_create);
}

cgs_depth_state* depth_state_get(uint64_t descriptor)
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    return state_get<cgs_depth_state, depth_registry>(&s->depth_stencil_tree, s->depth_stencil_lock.lock, descriptor,
                                                      kNodeDepthKey, kDepthPath, false, depth_state_create);
}

// Without a current state there is no tree to empty and nothing happens. Otherwise, pointers from
// rasterizer_state_get are invalid afterwards.
void rasterizer_state_release_all()
{
    if (shared_state* s = current_state())
        state_release_all<cgs_rasterizer_state, raster_registry>(&s->rasterizer_tree, s->rasterizer_lock.lock);
}

void depth_state_release_all()
{
    if (shared_state* s = current_state())
        state_release_all<cgs_depth_state, depth_registry>(&s->depth_stencil_tree, s->depth_stencil_lock.lock);
}

}  // namespace gs

// Releasing keeps the descriptor out of the tree's order only after the node left the tree.
void cgs_rasterizer_state::release(cgs_rasterizer_state* node)
{
    // Gives up the device object only; the node's memory is freed by state_release_all.
    if (node->state) node->state->Release();
    node->state = nullptr;
    node->key = 0;
}

void cgs_depth_state::release(cgs_depth_state* node)
{
    if (node->state) node->state->Release();
    node->state = nullptr;
    node->key = 0;
}

}  // namespace qel
