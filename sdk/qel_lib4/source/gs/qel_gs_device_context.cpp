// The device context: requested and applied pipeline state, the flush before each draw, the
// life cycle of a context and its GPU event markers.
#include <array>
#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_pipeline_state.h"
#include "gs/qel_gs_shader.h"
#include "gs/qel_gs_texture.h"
#include "gs/qel_gs_vertex.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_file_util.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"

namespace qel {
namespace gs {
// Keeps requested pipeline state beside the state last applied and sends Direct3D 11 only the
// differences when a draw or dispatch is flushed. Dirty bits choose what to compare; shaders go
// first because binding one merges its sampler declarations into the slots compared afterwards,
// then fixed state and uniform blocks follow. Nothing is sent unless d3d_context is set: a context
// over a given device context gets it in initialize, a deferred one only between begin and end,
// together with three pools from shared free lists. The reset methods restore requested defaults
// and spoil or clear the applied values, so they run before new state is recorded.
void uniform_reset(uniform_record_t* record);
}

namespace {

constexpr const char* kPath = "sdk/qel_lib4/source/gs/qel_gs_device_context";
constexpr const char* kUpdate = "qel::cgs_device_context::dirty_update";
constexpr const char* kUpdateCs = "qel::cgs_device_context::dirty_update_cs";
using ctx = cgs_device_context;

// Every binding stage's bit in texture_view_stages.
constexpr uint32_t kEveryStage = 0x3F;

// Sampler-table stages and the binding-table stage of each.
enum : uint32_t { S_PS, S_VS, S_GS, S_HS, S_DS, S_CS };
enum : uint32_t { B_VS, B_PS, B_GS, B_HS, B_DS, B_CS };
// The two numberings swap vertex and pixel, so a sampler stage must pass through this table before
// it indexes texture_record or picks a stage for set_samplers. Sampler stage 0 is pixel and maps
// to binding stage 1.
constexpr uint32_t kBindingOf[6] = {B_PS, B_VS, B_GS, B_HS, B_DS, B_CS};
constexpr const char* kStageNames[6] = {"vs", "ps", "gs", "hs", "ds", "cs"};
constexpr const char* kSlotNames[14] = {"FREE0",         "FREE1",          "FREE2",       "FREE3",
                                        "CUSTOM_MATERIAL0", "CUSTOM_MATERIAL1", "CUSTOM_MATERIAL2", "CUSTOM_MATERIAL3",
                                        "SYS_MATERIAL",  "SYS_USER",       "SYS_MATRIX_TBL", "RESERVED",
                                        "SYS_PER_SCENE", "SYS_BOOL"};

void check(sl::check_kind kind, int line) { sl::check_failed(kind, kPath, line); }

// The dirty word and the first bit of a sampler stage's 16 slot bits.
uint64_t& sampler_word(ctx* c, uint32_t s)
{
    // Pixel and vertex slots live in dirty[0], compute slots in dirty[2], and geometry, hull and
    // domain slots in dirty[1].
    return s == S_PS || s == S_VS ? c->dirty[0] : (s == S_CS ? c->dirty[2] : c->dirty[1]);
}
uint32_t sampler_shift(uint32_t s)
{
    // Pixel slots are bits 16 to 31 and vertex slots bits 32 to 47 of their word. Pixel, geometry
    // and compute can share shift 16 because sampler_word gives each a different word.
    static constexpr uint32_t kShift[6] = {16, 32, 16, 32, 48, 16};
    return kShift[s];
}

// Merges declarations into a stage's requested sampler slots.
void merge(ctx* c, uint32_t s, const uint32_t* declarations, uint32_t count)
{
    // Marks the stage as no longer holding its defaults; without the bit reset_samplers could skip
    // the stage and leave these entries in place.
    if (count) c->sampler_stages |= 1u << s;
    for (uint32_t i = 0; i < count && i < 16; ++i) {
        // A declaration packs the slot in bits 0 to 3, the filter in 4 to 6, nine addressing bits
        // in 7 to 15, four bits in 16 to 19 and seven anisotropy bits in 20 to 26. The lines below
        // move each field to its place in the sampler word.
        const uint32_t d = declarations[i];
        ctx::sampler_entry_t& e = c->samplers[s][d & 15];
        uint32_t w = uint32_t(e.word);
        const uint32_t filter = (d >> 4) & 7;
        // The declared filter is kept apart from the word, so that slot_word can still use it when
        // bit 0x10 has kept it out of the word.
        e.filter = filter;
        // The three filter bits enter the word in reverse order: filter 1 becomes 4 and filter 6
        // becomes 3. When bit 0x10 is set in the word, its present filter bits win over the
        // declaration.
        if (!(w & 0x10)) w = (w & ~7u) | ((filter >> 2) & 1) | ((filter >> 1) & 1) << 1 | (filter & 1) << 2;
        w = (w & ~0x1FF00u) | ((d >> 7) & 0x1FF) << 8;
        w = (w & ~0xFE000000u) | ((d >> 20) & 0x7F) << 25;
        w = (w & ~0x1E0000u) | ((d >> 16) & 15) << 17;
        // Declarations describe only the low 32 bits, so the high half of the entry survives the
        // merge.
        e.word = (e.word & ~uint64_t(0xFFFFFFFF)) | w;
    }
}

// Merges a shader's declarations and the stage's set; the slot bits to compare again.
uint64_t merge_stage(ctx* c, uint32_t s, uint64_t resource_word, const uint32_t* declarations)
{
    // The shader's declarations are merged first and the stage's set second, so the set wins where
    // both name the same slot.
    const ctx::sampler_set_t& set = c->sampler_sets[s];
    uint32_t mask = 0;
    if (declarations) {
        // Bits 32 to 35 of the resource word hold the declaration count, so a shader merges at
        // most 15 declarations.
        merge(c, s, declarations, uint32_t(resource_word >> 32) & 15);
        mask |= uint32_t(resource_word) & 0xFFFF;
    }
    merge(c, s, set.declaration, set.count);
    mask |= set.slot_mask;
    // Recording the stamp stops the flush from merging the same set again until the set changes.
    c->applied_set_stamp[s] = set.stamp;
    // The result is already in dirty-word position for the caller to OR in: a vertex mask of 0x5
    // comes back as bits 32 and 34.
    return uint64_t(mask) << sampler_shift(s);
}

// Reads the top four bits of the record's first 32-bit word, copied out with memcpy so that no
// type is assumed for the record. A null texture gives 0, which slot_word does not treat as a
// single level.
uint32_t mip_count(const void* texture)
{
    if (!texture) return 0;
    uint32_t word;
    std::memcpy(&word, texture, 4);
    return word >> 28;
}

// The word a slot sends: a texture of one mip level samples without mips.
uint64_t slot_word(const ctx::sampler_entry_t& e, const void* texture)
{
    uint64_t word = e.word;
    if (mip_count(texture) == 1) {
        // Clears the filter bits, the 0x10 override and bits 21 to 24, then puts the declared
        // filter back in the reversed order merge uses. An entry with filter 1 therefore ends with
        // 4 in its low bits, whatever the override had set.
        word &= ~(uint64_t(7) | 0x10 | uint64_t(15) << 21);
        word |= ((e.filter >> 2) & 1) | ((e.filter >> 1) & 1) << 1 | (e.filter & 1) << 2;
    }
    return word;
}

// What the flush asserts on: an anisotropic word with no axis in border addressing (4).
bool anisotropy_unbordered(uint64_t word)
{
    // Bits 25 to 31 hold the anisotropy; at zero the addressing does not matter. The three
    // addressing modes are three bits each from bits 8, 11 and 14.
    if (!((word >> 25) & 0x7F)) return false;
    const uint32_t u = uint32_t(word >> 8) & 7, v = uint32_t(word >> 11) & 7, w = uint32_t(word >> 14) & 7;
    return u != 4 && v != 4 && w != 4;
}

// Sends the changed sampler slots of a stage in runs of consecutive slots.
void flush_samplers(ctx* c, uint32_t s, uint32_t slots)
{
    ID3D11SamplerState* run[16];
    uint32_t run_start = 0, run_count = 0;
    uint64_t previous_word = 0;
    cgs_sampler_state* previous = nullptr;
    const uint32_t b = kBindingOf[s];
    // The applied entries of the stage may change below.
    if (slots) c->sampler_stages |= 1u << s;
    // After a reset every slot of the stage is named, all with one word that differs from the
    // applied one: the loop below would look the word up at slot 0, find it again as the
    // previous one at every later slot and send one run of sixteen. That is done here in one
    // pass; any other case (or a word without a state: slot 0 is then given up as the loop
    // does, and the loop goes on from slot 1) takes the loop.
    if (slots == 0xFFFF) {
        const ctx::sampler_entry_t* const requested = c->samplers[s];
        ctx::sampler_entry_t* const applied = c->applied_samplers[s];
        const void* const* const textures = c->texture_record[b];
        const uint64_t word = slot_word(requested[0], textures[0]);
        // Slot 0 must differ from what is applied, since the loop would skip an equal slot, and
        // the word must not trip the anisotropy assert, which the loop raises for each slot it
        // affects.
        bool same = word != applied[0].word && !anisotropy_unbordered(word);
        for (uint32_t slot = 1; same && slot < 16; ++slot)
            same = slot_word(requested[slot], textures[slot]) == word && word != applied[slot].word;
        if (same) {
            if (cgs_sampler_state* object = gs::sampler_state_get(word)) {
                for (uint32_t slot = 0; slot < 16; ++slot) {
                    // The word is shared by all sixteen slots, but each slot keeps its own
                    // declared filter.
                    applied[slot] = ctx::sampler_entry_t{word, requested[slot].filter};
                    run[slot] = object->device_state.state;
                }
                gs::set_samplers(c->d3d_context, b, 0, 16, run);
                return;
            }
            check(sl::check_kind::ASSERT, 1312);
            slots = 0xFFFE;
        }
    }
    // Sends the pending run and empties it; with nothing pending it makes no call, so it can also
    // close the loop unconditionally.
    const auto send = [&]() {
        if (run_count) gs::set_samplers(c->d3d_context, b, run_start, run_count, run);
        run_count = 0;
    };
    while (slots) {
        const uint32_t slot = uint32_t(__builtin_ctz(slots));
        slots &= slots - 1;
        const ctx::sampler_entry_t& e = c->samplers[s][slot];
        const uint64_t word = slot_word(e, c->texture_record[b][slot]);
        // Compares the word as it would be sent, not the stored entry, so replacing a many-level
        // texture with a single-level one counts as a change even when the entry is the same.
        if (word == c->applied_samplers[s][slot].word) continue;
        if (anisotropy_unbordered(word)) check(sl::check_kind::ASSERT, 1305);
        // Neighbouring slots often share a word, so the last object found is reused before the
        // state table is asked again.
        cgs_sampler_state* object = previous && previous_word == word ? previous : gs::sampler_state_get(word);
        if (!object) {
            // Nothing is bound for this slot; the applied word keeps what Direct3D holds.
            check(sl::check_kind::ASSERT, 1312);
            continue;
        }
        previous = object;
        previous_word = word;
        c->applied_samplers[s][slot] = ctx::sampler_entry_t{word, e.filter};
        // Direct3D takes one contiguous range per call, so a gap closes the run. Changed slots 2,
        // 3 and 5 give one call for slots 2 and 3 and another for slot 5.
        if (run_count && slot != run_start + run_count) send();
        if (!run_count) run_start = slot;
        run[run_count++] = object->device_state.state;
    }
    send();
}

// The low 14 bits of the id are the table index and index 0 means no set. Bits 14 and 15 tell
// which stages the set has, for unbind_stages, and must be masked off before the lookup.
cgs_gts* gts_lookup(uint32_t id)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !(id & 0x3FFF)) return nullptr;
    return static_cast<cgs_gts*>(gs::table_get(&s->handle_tables[gs::TABLE_GTS], id & 0x3FFF));
}

// Unlike a geometry/tessellation id, a compute id carries no stage bits and is used whole as the
// table index.
cgs_cs* cs_lookup(uint32_t id)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !id) return nullptr;
    return static_cast<cgs_cs*>(gs::table_get(&s->handle_tables[gs::TABLE_CS], id));
}

// Unbinds the stages a geometry/tessellation handle has and another lacks.
void unbind_stages(ctx* c, uint32_t had, uint32_t keeps)
{
    // Bit 14 stands for the geometry stage and bit 15 for hull and domain together. Going from id
    // 0xC001 to 0x4002 clears only hull and domain; the geometry shader has been replaced by
    // bind_set.
    if ((had & 0x4000) && !(keeps & 0x4000)) c->d3d_context->GSSetShader(nullptr, nullptr, 0);
    if ((had & 0x8000) && !(keeps & 0x8000)) {
        c->d3d_context->HSSetShader(nullptr, nullptr, 0);
        c->d3d_context->DSSetShader(nullptr, nullptr, 0);
    }
}

// Handle bits 62 and 63 say whether the set has a geometry stage and a tessellation pair. For
// each, the shader is bound and its declarations merged before flush_samplers, so the slots it
// names are compared using the merged words.
void bind_set(ctx* c, cgs_gts* set)
{
    uint64_t d1 = c->dirty[1];
    c->dirty[1] = 0;
    if ((set->handle >> 62) & 1) {
        cgs_gs* g = set->geometry;
        if (g) {
            c->d3d_context->GSSetShader(g->object.shader, nullptr, 0);
            ++c->stats.shader_binds[B_GS];
            merge(c, S_GS, g->samplers, uint32_t(g->flags >> 32) & 15);
            // The slots the shader declares join those already dirty, at the position
            // sampler_shift gives the geometry stage. The hull and domain stages below do the same
            // at 32 and 48.
            d1 |= (g->flags & 0xFFFF) << 16;
        }
        flush_samplers(c, S_GS, uint32_t(d1 >> 16) & 0xFFFF);
    }
    if ((set->handle >> 63) & 1) {
        if (cgs_hs* h = set->hull) {
            c->d3d_context->HSSetShader(h->object.shader, nullptr, 0);
            ++c->stats.shader_binds[B_HS];
            merge(c, S_HS, h->samplers, uint32_t(h->flags >> 32) & 15);
            d1 |= (h->flags & 0xFFFF) << 32;
        }
        flush_samplers(c, S_HS, uint32_t(d1 >> 32) & 0xFFFF);
        if (cgs_ds* d = set->domain) {
            c->d3d_context->DSSetShader(d->object.shader, nullptr, 0);
            ++c->stats.shader_binds[B_DS];
            merge(c, S_DS, d->samplers, uint32_t(d->flags >> 32) & 15);
            d1 |= (d->flags & 0xFFFF) << 48;
        }
        flush_samplers(c, S_DS, uint32_t(d1 >> 48) & 0xFFFF);
    }
}

// Steps 3 to 9 of the flush: shaders, input layout and sampler slots.
void flush_shaders(ctx* c, uint64_t& d)
{
    // Vertex shader.
    if ((d & 0x10) && c->vs_id != c->applied_vs_id) {
        cgs_vs* vs = gs::vs_get(c->vs_id);
        if (!vs) {
            // applied_vs_id keeps its old value on a failed lookup, so the ids still differ and
            // the shader is tried again the next time bit 0x10 is set.
            check(sl::check_kind::ASSERT, 1156);
        } else {
            c->applied_vs_id = c->vs_id;
            c->vs = vs;
            c->d3d_context->VSSetShader(vs->object.shader, nullptr, 0);
            ++c->stats.shader_binds[B_VS];
            d |= merge_stage(c, S_VS, vs->flags, vs->samplers);
            const uint32_t signature = vs->signature ? vs->signature->hash : 0;
            // The layout key holds the vertex shader's input signature hash in the high half and
            // the vertex format id in the low half. Hash 0xA1B2 with format 5 gives
            // 0x0000A1B200000005. A shader without a signature contributes 0.
            c->layout_key = (c->layout_key & 0xFFFFFFFFull) | uint64_t(signature) << 32;
            // merge_stage has just taken in the vertex sampler set, so its own dirty bit has
            // nothing left to do.
            d &= ~uint64_t(0x100);
        }
    }
    if ((d & 0x100) && c->sampler_sets[S_VS].stamp != c->applied_set_stamp[S_VS])
        d |= merge_stage(c, S_VS, c->vs ? c->vs->flags : 0, c->vs ? c->vs->samplers : nullptr);
    // Vertex format and input layout.
    if (d & 0x80) {
        // With no vertex format requested the shader's own is taken; if that is missing too, the
        // low half of the key becomes 0.
        if (!c->vertex_format && c->vs) c->vertex_format = c->vs->vertex_format;
        c->layout_key = (c->layout_key & ~0xFFFFFFFFull) | (c->vertex_format ? c->vertex_format->id() : 0);
    }
    // Tested without a dirty bit because either half may have changed above. After a failure
    // applied_layout_key stays as it was, so the next flush that gets here tries again.
    if (c->layout_key != c->applied_layout_key) {
        if (!c->vertex_format || !c->vs) {
            check(sl::check_kind::ASSERT, 1189);
        } else if (cgs_input_layout* layout = gs::input_layout_get(c->layout_key, c->vertex_format, c->vs)) {
            c->applied_layout_key = c->layout_key;
            c->input_layout = layout;
            c->d3d_context->IASetInputLayout(layout->device_layout.layout);
        } else {
            check(sl::check_kind::ASSERT, 1195);
        }
    }
    // Pixel shader: rebound under the same handle when its sampler set is dirty (no handle,
    // nothing to rebind).
    if ((d & 0x20) && (c->ps_id != c->applied_ps_id || ((d & 0x200) && c->ps_id))) {
        // ps_get takes the id from bit 16 upward, while vs_get takes it as stored. Widening to 64
        // bits before the shift keeps the upper bits of the id.
        cgs_ps* ps = gs::ps_get(uint64_t(c->ps_id) << 16);
        if (!ps) {
            check(sl::check_kind::ASSERT, 1204);
        } else {
            c->applied_ps_id = c->ps_id;
            c->ps = ps;
            c->d3d_context->PSSetShader(ps->object.shader, nullptr, 0);
            ++c->stats.shader_binds[B_PS];
            d |= merge_stage(c, S_PS, ps->flags, ps->samplers);
            d &= ~uint64_t(0x200);
        }
    } else if ((d & 0x200) && c->sampler_sets[S_PS].stamp != c->applied_set_stamp[S_PS]) {
        d |= merge_stage(c, S_PS, c->ps ? c->ps->flags : 0, c->ps ? c->ps->samplers : nullptr);
    }
    // Geometry/tessellation set.
    if ((d & 0x40) && c->gts_id != c->applied_gts_id) {
        cgs_gts* set = gts_lookup(c->gts_id);
        if (set) bind_set(c, set);
        // Runs while applied_gts_id still names the old set, whose stage bits decide what to
        // unbind. A set that was not found keeps no stage, so everything the old one had is
        // unbound.
        unbind_stages(c, c->applied_gts_id, set ? c->gts_id : 0);
        c->gts = set;
        // Recorded even when the lookup fails, unlike the vertex and pixel ids, so a missing set
        // is not looked up again until the id changes.
        c->applied_gts_id = c->gts_id;
    }
    d &= ~uint64_t(0xF0);
    // Sampler slots go last because each shader or set merged above may have added slots to d. The
    // stage's sixteen bits are shifted down so that bit 0 is slot 0.
    flush_samplers(c, S_VS, uint32_t(d >> 32) & 0xFFFF);
    flush_samplers(c, S_PS, uint32_t(d >> 16) & 0xFFFF);
}

// Step 10: rasterizer, blend and depth-stencil state.
void flush_fixed(ctx* c, uint64_t d)
{
    if ((d & 1) && c->state.raster_key != c->applied_state.raster_key) {
        cgs_rasterizer_state* r = gs::rasterizer_state_get(c->state.raster_key);
        if (!r) {
            check(sl::check_kind::ASSERT, 1262);
        } else {
            // The applied key is written only once a state object is found; after a failure the
            // keys still differ, and the lookup is repeated when the bit is next set. Blend and
            // depth state follow the same rule.
            c->applied_state.raster_key = c->state.raster_key;
            c->applied_state.raster_param[0] = c->state.raster_param[0];
            c->applied_state.raster_param[1] = c->state.raster_param[1];
            c->d3d_context->RSSetState(r->state);
        }
    }
    if ((d & 2) && c->state.blend_key != c->applied_state.blend_key) {
        cgs_blend_state* b = gs::blend_state_get(c->state.blend_key);
        if (!b) {
            check(sl::check_kind::ASSERT, 1273);
        } else {
            c->applied_state.blend_key = c->state.blend_key;
            // Direct3D reads a null blend factor as 1 in all four channels, and the full mask
            // leaves every sample enabled.
            c->d3d_context->OMSetBlendState(b->device_state->state, nullptr, 0xFFFFFFFFu);
        }
    }
    // Direct3D sets the depth-stencil state and the stencil reference in one call, so either of
    // the two bits leads to the comparison below.
    if (!(d & 0xC)) return;
    const uint64_t key = c->state.depth_key;
    if (key != c->applied_state.depth_key) {
        // These three checks hold the requested key against the flags of the current depth target.
        // They only report; the state is still looked up and bound.
        if ((key & 0x80) && !(c->depth_flags & 0x80000)) check(sl::check_kind::ASSERT, 1283);
        if ((key & 1) && !(c->depth_flags & 0x170000)) check(sl::check_kind::ASSERT, 1284);
        if ((key & 2) && (c->depth_flags & 0x100000)) check(sl::check_kind::ASSERT, 1285);
        cgs_depth_state* ds = gs::depth_state_get(key);
        if (!ds) {
            check(sl::check_kind::ASSERT, 1288);
            return;
        }
        c->applied_state.depth_key = key;
        c->applied_state.depth_mode = c->state.depth_mode;
        c->applied_stencil_ref = c->stencil_ref;
        // Kept so that a later change of the stencil reference alone can bind the same state
        // object again without a lookup.
        c->applied_depth_state = ds->state;
        c->d3d_context->OMSetDepthStencilState(ds->state, c->stencil_ref);
    } else if (c->stencil_ref != c->applied_stencil_ref) {
        // There is no state object to pair the new reference with until a depth state has been
        // sent once.
        if (!c->applied_depth_state) {
            check(sl::check_kind::ASSERT, 1298);
            return;
        }
        c->applied_stencil_ref = c->stencil_ref;
        c->d3d_context->OMSetDepthStencilState(c->applied_depth_state, c->stencil_ref);
    }
}

void validation_break() { check(sl::check_kind::NRETAIL_BREAK, 1410); }

// The bindings one shader stage reads: constant buffers, read-only buffers, textures.
void validate_stage(const ctx* c, uint32_t b, uint64_t resource_word, const char* op)
{
    // The resource word names textures in bits 0 to 15, constant buffers in 16 to 29, read-only
    // buffers in 39 to 46 and unordered-access slots in 47 to 54. A word of 0x10005 needs constant
    // buffer 0 and textures 0 and 2. Each loop visits the set bits from the lowest up.
    for (uint32_t m = uint32_t(resource_word >> 16) & 0x3FFF; m; m &= m - 1) {
        const uint32_t slot = uint32_t(__builtin_ctz(m));
        if (c->applied_cb[b][slot]) continue;
        sl::print(QEL_SL_TAG "%s() %s constant buffer slot:%d[%s] is not bind.\n", op, kStageNames[b], int(slot),
                  kSlotNames[slot]);
        validation_break();
    }
    for (uint32_t m = uint32_t(resource_word >> 39) & 0xFF; m; m &= m - 1) {
        const uint32_t slot = uint32_t(__builtin_ctz(m));
        // These slots count from 0 in ro_view, while in Direct3D the read-only buffers sit at
        // shader resource slots 16 to 23, as reset_bindings shows.
        if (c->ro_view[b][slot]) continue;
        sl::print(QEL_SL_TAG "%s() %s ro buffer slot[%d] is not bind.\n", op, kStageNames[b], int(slot));
        validation_break();
    }
    // The compute stage also writes through unordered-access slots.
    for (uint32_t m = b == B_CS ? uint32_t(resource_word >> 47) & 0xFF : 0; m; m &= m - 1) {
        const uint32_t slot = uint32_t(__builtin_ctz(m));
        if (c->ua_view[slot]) continue;
        sl::print(QEL_SL_TAG "%s() cs ua buffer slot[%d] is not bind.\n", op, int(slot));
        validation_break();
    }
    for (uint32_t m = uint32_t(resource_word) & 0xFFFF; m; m &= m - 1) {
        const uint32_t slot = uint32_t(__builtin_ctz(m));
        if (c->texture_record[b][slot]) continue;
        sl::print(QEL_SL_TAG "%s() %s texture  slot:%d is not bind.\n", op, kStageNames[b], int(slot));
        validation_break();
    }
}

// An index past the end gives an empty string, so the mismatch table can print both lists to the
// length of the longer one.
const char* semantic_at(const t_static_vector<uint8_t, 16>& list, uint32_t i)
{
    return i < list.size() ? gs::semantic_name(list[i]) : "";
}

void validate(const ctx* c)
{
    const cgs_vs* vs = c->vs;
    const cgs_ps* ps = c->ps;
    // The direct comparison holds only when no geometry or tessellation set stands between the
    // vertex and pixel shaders.
    if (!c->gts && vs && ps) {
        const auto& out = vs->output_semantics;
        const auto& in = ps->input_semantics;
        // The pixel inputs must be a leading part of the vertex outputs, in the same order.
        // Outputs A, B, C accept inputs A, B but not A, C.
        bool match = in.size() <= out.size();
        for (uint32_t i = 0; match && i < in.size(); ++i) match = in[i] == out[i];
        if (!match) {
            sl::print("vs -> ps shader linkage mismatch\n");
            sl::print("     -VS_OUTPUT-    -PS_INPUT-\n");
            const uint32_t rows = out.size() > in.size() ? out.size() : in.size();
            for (uint32_t i = 0; i < rows; ++i)
                sl::print("[%2d] %10s -> %10s\n", int(i), semantic_at(out, i), semantic_at(in, i));
            uint32_t vs_id, ps_id;
            std::memcpy(&vs_id, vs->id.bytes, 4);
            std::memcpy(&ps_id, ps->id.bytes, 4);
            sl::print("vs_id = %08x %s\n", vs_id, vs->name);
            sl::print("ps_id = %08x %s\n", ps_id, ps->name);
            // The host is asked first; the debugger is entered only if the callback agrees and one
            // is attached.
            if (sl::call_host_break_callback() && IsDebuggerPresent()) DebugBreak();
        }
    }
    // Values 33 to 64 are Direct3D's patch lists of 1 to 32 control points. Such a topology needs
    // a hull shader and a hull shader needs such a topology, so one without the other is reported.
    const bool patches = c->topology >= 33 && c->topology <= 64;
    const bool tessellated = c->gts && ((c->gts->handle >> 63) & 1);
    if (patches != tessellated) {
        check(sl::check_kind::RESOURCE_VALIDATE, 1380);
        validation_break();
    }
    if (c->input_layout)
        for (uint32_t m = c->input_layout->slot_mask; m; m &= m - 1) {
            const uint32_t slot = uint32_t(__builtin_ctz(m));
            // A missing vertex buffer is only printed, without the break that other missing
            // bindings raise.
            if (slot < 16 && !c->vb_key[slot])
                sl::print(QEL_SL_TAG "%s() vs vertex buffer slot:%d is not bind.\n", kUpdate, int(slot));
        }
    // Without both shaders there are no resource words to walk, so validation stops here.
    if (!vs || !ps) {
        check(sl::check_kind::RESOURCE_VALIDATE, 1392);
        validation_break();
        return;
    }
    validate_stage(c, B_VS, vs->flags, kUpdate);
    validate_stage(c, B_PS, ps->flags, kUpdate);
    if (const cgs_gts* set = c->gts) {
        // The handle bits promise a stage; a set whose bit is present but whose shader pointer is
        // null is reported rather than followed.
        if ((set->handle >> 62) & 1) {
            if (set->geometry) validate_stage(c, B_GS, set->geometry->flags, kUpdate);
            else check(sl::check_kind::ASSERT, 1400);
        }
        if ((set->handle >> 63) & 1) {
            if (set->hull) validate_stage(c, B_HS, set->hull->flags, kUpdate);
            else check(sl::check_kind::ASSERT, 1404);
            if (set->domain) validate_stage(c, B_DS, set->domain->flags, kUpdate);
            else check(sl::check_kind::ASSERT, 1406);
        }
    }
}

// The checks and their messages do not exist in the Retail configuration.
bool validating()
{
#if KOVRA_RETAIL
    return false;
#else
    // Read anew at each flush, so the switch takes effect at the next one; without a debug table
    // validation is off.
    const gs::debug_table* d = gs::current_debug();
    return d && d->validate_bindings;
#endif
}

// Takes the three pools of a context from the free lists; false (nothing taken) when one
// list is empty.
bool take_pools(ctx* c)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return false;
    // The last argument is the offset of the link inside the object. Push and pop must use the
    // same one: 0 for command blocks and uniform records, the link member for upload pools.
    auto* cb = static_cast<cgs_cb_pool*>(gs::free_list_pop(&s->command_block_free, 0));
    auto* up = static_cast<cgs_up_pool*>(gs::free_list_pop(&s->upload_pool_free, offsetof(cgs_up_pool, link)));
    auto* un = static_cast<gs::uniform_record_t*>(gs::free_list_pop(&s->context_state_free, 0));
    if (!cb || !up || !un) {
        // Whatever was popped goes back, so a failed call leaves the context unchanged and no pool
        // lost to the lists.
        if (cb) gs::free_list_push(&s->command_block_free, cb, 0);
        if (up) gs::free_list_push(&s->upload_pool_free, up, offsetof(cgs_up_pool, link));
        if (un) gs::free_list_push(&s->context_state_free, un, 0);
        return false;
    }
    // One less than the current frame count, so neither frame mark equals this frame when the pool
    // starts its use here.
    up->vertex_frame = up->index_frame = int32_t(s->frame_counter) - 1;
    c->cb_pool = cb;
    c->up_pool = up;
    c->uniforms = un;
    return true;
}

// Clears each pointer after pushing its pool, so a second call returns nothing twice. The pools
// must no longer be in use, since another context may pop them at once.
void give_back_pools(ctx* c)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return;
    if (c->uniforms) gs::free_list_push(&s->context_state_free, c->uniforms, 0);
    if (c->cb_pool) gs::free_list_push(&s->command_block_free, c->cb_pool, 0);
    if (c->up_pool) gs::free_list_push(&s->upload_pool_free, c->up_pool, offsetof(cgs_up_pool, link));
    c->uniforms = nullptr;
    c->cb_pool = nullptr;
    c->up_pool = nullptr;
}

// QueryInterface adds a reference, which finalize releases. When the interface is not available
// the result is null and the event markers do nothing.
ID3DUserDefinedAnnotation* query_annotation(ID3D11DeviceContext* d3d)
{
    void* p = nullptr;
    if (d3d && d3d->QueryInterface(IID_ID3DUserDefinedAnnotation, &p) >= 0) return static_cast<ID3DUserDefinedAnnotation*>(p);
    return nullptr;
}

}  // namespace

// ---- flush ----

void cgs_device_context::dirty_update(cgs_device_context* c)
{
    uint64_t d = c->dirty[0];
    // Taken and cleared before the work, so a bit covers one attempt only: a state that could not
    // be found waits until its bit is set again.
    c->dirty[0] = 0;
    if (d && c->d3d_context) {
        // The mask covers bits 4 to 10 and the pixel and vertex sampler slots in bits 16 to 47. A
        // change of rasterizer, blend or depth state alone, in bits 0 to 3, skips the shader work.
        if (d & 0xFFFFFFFF07F0ull) flush_shaders(c, d);
        flush_fixed(c, d);
    }
    // Uniform blocks are flushed whatever the dirty word says, after the shaders have been
    // settled.
    if (c->d3d_context) flush_uniform_blocks(c);
    if (validating()) validate(c);
}

void cgs_device_context::dirty_update_cs(cgs_device_context* c)
{
    uint64_t d = c->dirty[2];
    c->dirty[2] = 0;
    if (d && c->d3d_context) {
        // In this word bit 0 stands for the compute shader, bit 10 for its sampler set and bits 16
        // to 31 for its sampler slots.
        if ((d & 1) && c->cs_id != c->applied_cs_id) {
            if (cgs_cs* cs = cs_lookup(c->cs_id)) {
                c->applied_cs_id = c->cs_id;
                c->cs = cs;
                c->d3d_context->CSSetShader(cs->object.shader, nullptr, 0);
                ++c->stats.shader_binds[B_CS];
                d |= merge_stage(c, S_CS, cs->flags, cs->samplers);
                d &= ~uint64_t(0x400);
            } else {
                check(sl::check_kind::ASSERT, 1470);
            }
        }
        if ((d & 0x400) && c->sampler_sets[S_CS].stamp != c->applied_set_stamp[S_CS])
            d |= merge_stage(c, S_CS, c->cs ? c->cs->flags : 0, c->cs ? c->cs->samplers : nullptr);
        flush_samplers(c, S_CS, uint32_t(d >> 16) & 0xFFFF);
    }
    if (c->d3d_context) flush_uniform_blocks(c);
    if (validating()) {
        if (!c->cs) {
            check(sl::check_kind::RESOURCE_VALIDATE, 1484);
            validation_break();
            return;
        }
        validate_stage(c, B_CS, c->cs->flags, kUpdateCs);
    }
}

// ---- life cycle ----

void cgs_device_context::construct(cgs_device_context* c)
{
    // Expects raw memory: pointers already in the object would be overwritten without being
    // released. The zeros also let finalize run on a context whose initialize failed.
    std::memset(static_cast<void*>(c), 0, sizeof(cgs_device_context));
    // Every bit is set so that the first flush compares everything.
    c->dirty[0] = c->dirty[1] = c->dirty[2] = ~uint64_t(0);
    const state_block_t defaults{gs::kDefaultRasterKey, {0, 0}, gs::kDefaultBlendKey, gs::kDefaultDepthKey, 0};
    c->state = defaults;
    c->applied_state = defaults;
    // Requested and applied stamps start equal, so no sampler set counts as changed before one is
    // given.
    for (auto& set : c->sampler_sets) set.stamp = kStampEmpty;
    for (auto& stamp : c->applied_set_stamp) stamp = kStampEmpty;
    // No ordinary early frame count equals all ones, so the first begin does not look like a
    // second one in the same frame.
    c->begin_frame = 0xFFFFFFFFu;
    c->mesh_value = 3.4028235e38f;
    for (auto& t : c->targets) t = target_word_t{0xFFFFFFFFu, 0};
    c->binding_count = 1;
    c->viewport_count = 1;
    c->texture_view_stages = kEveryStage;
    // No stage's sampler entries hold their defaults yet.
    c->sampler_stages = 0x3F;
}

// Given a device context, it borrows it, takes the pools at once and holds them until finalize.
// Given null, it creates a deferred context of its own and leaves the pools to begin and end.
// Success may be a positive value such as 1, so callers must test for a negative result.
HRESULT cgs_device_context::initialize(cgs_device_context* c, ID3D11DeviceContext* d3d)
{
    gs::shared_state* s = gs::current_state();
    if (!s) return E_FAIL;
    if (d3d) {
        if (!take_pools(c)) {
            check(sl::check_kind::ASSERT, 120);
            return E_FAIL;
        }
        c->d3d_context = d3d;
        c->texture_view_stages = kEveryStage;
        reset(c);
        // Event markers go through the immediate context whatever context was passed in.
        // GetImmediateContext adds a reference, dropped again below; the annotation interface
        // holds its own.
        ID3D11DeviceContext* immediate = nullptr;
        if (ID3D11Device* device = vemo::device_binding().device) device->GetImmediateContext(&immediate);
        c->annotation = query_annotation(immediate);
        if (immediate) immediate->Release();
        return 1;
    }
    auto* owned = static_cast<vemo::owned_context_t*>(s->active_allocator->allocate(sizeof(vemo::owned_context_t), 64));
    if (!owned) return E_FAIL;
    std::memset(static_cast<void*>(owned), 0, sizeof(vemo::owned_context_t));
    owned->targets.depth_clear = 1.0f;
    // Stored before the creation is tried, so that finalize can release the block if it fails.
    c->owned_context = owned;
    const HRESULT hr = vemo::create_deferred_context(owned);
    if (hr < 0) return hr;
    c->annotation = query_annotation(owned->context);
    return hr;
}

void cgs_device_context::begin(cgs_device_context* c)
{
    // A context over a borrowed device context has no recording to open or close; here and in end
    // it returns untouched.
    if (!c->owned_context) return;
    std::memset(&c->stats, 0, sizeof c->stats);
    const uint32_t frame = gs::get_frame_count();
    // A second begin in one frame is reported, but recording still goes ahead.
    if (frame == c->begin_frame) check(sl::check_kind::NRETAIL_ASSERT, 160);
    c->begin_frame = frame;
    // A device context already set means the last recording was not ended; it stays open and goes
    // on with its present state.
    if (c->d3d_context) {
        check(sl::check_kind::ASSERT, 164);
        return;
    }
    // A command list from an earlier recording that was not executed is dropped here.
    if (c->owned_context->command_list) c->owned_context->command_list->Release();
    c->owned_context->command_list = nullptr;
    if (!take_pools(c)) {
        // d3d_context stays null after this, so flushes send nothing and the matching end reports
        // and returns.
        check(sl::check_kind::ASSERT, 169);
        return;
    }
    c->d3d_context = c->owned_context->context;
    c->texture_view_stages = kEveryStage;
    // Must come after d3d_context is set, or the unbinding calls would be skipped.
    reset(c);
    c->frame_value = frame;
}

void cgs_device_context::end(cgs_device_context* c, uint32_t)
{
    if (!c->owned_context) return;
    if (!c->d3d_context) {
        check(sl::check_kind::ASSERT, 184);
        return;
    }
    // Target work and the reset both happen while d3d_context is still set, so that what they send
    // becomes part of the command list.
    flush_targets(c);
    vemo::init_targets(&c->owned_context->targets, nullptr, 1.0f, 0, 0);
    reset(c);
    // The 0 tells Direct3D not to restore the deferred context's state, which is therefore back at
    // its defaults for the next recording.
    c->d3d_context->FinishCommandList(0, &c->owned_context->command_list);
    // A null device context is what marks the recording as closed for begin, end and finalize.
    c->d3d_context = nullptr;
    // Comes after reset, which still resets the uniform record that is handed back here.
    give_back_pools(c);
    if (c->frame_end_words[0] || c->frame_end_words[1]) check(sl::check_kind::ASSERT, 196);
    if (c->frame_end_words[2] || c->frame_end_words[3]) check(sl::check_kind::ASSERT, 197);
}

void cgs_device_context::finalize(cgs_device_context* c)
{
    if (c->annotation) c->annotation->Release();
    c->annotation = nullptr;
    // Resolves still queued die with the context, and let their destinations go.
    for (uint32_t i = 0; i < c->resolve_queue.count; ++i) gs::tex_release(c->resolve_queue.entries[i].dest_handle);
    gs::free(c->resolve_queue.entries);
    c->resolve_queue = resolve_queue_t{};
    if (vemo::owned_context_t* owned = c->owned_context) {
        // An owned context holds pools only while recording; when end has run, they are back on
        // their lists already.
        if (c->d3d_context) give_back_pools(c);
        vemo::release_deferred_context(owned);
        gs::free(owned);
        c->owned_context = nullptr;
    } else {
        give_back_pools(c);
    }
    // A borrowed device context is only forgotten: initialize took no reference to it, so there is
    // none to release.
    c->d3d_context = nullptr;
}

void cgs_device_context::destroy(cgs_device_context* c)
{
    finalize(c);
    gs::free(c);
}

cgs_device_context* gs::context_create()
{
    auto* c = static_cast<cgs_device_context*>(gs::alloc(sizeof(cgs_device_context)));
    if (!c) return nullptr;
    // Must precede initialize, because the failure path runs finalize, which reads the pointers
    // and the resolve queue that construct zeroes.
    cgs_device_context::construct(c);
    if (cgs_device_context::initialize(c, nullptr) < 0) {
        cgs_device_context::destroy(c);
        return nullptr;
    }
    return c;
}

// Uses up the command list: it is released after execution, so a second call without another begin
// and end returns E_INVALIDARG.
HRESULT gs::context_execute(cgs_device_context* c)
{
    vemo::owned_context_t* owned = c ? c->owned_context : nullptr;
    ID3D11Device* device = vemo::device_binding().device;
    if (!owned || !owned->command_list || !device) return E_INVALIDARG;
    ID3D11DeviceContext* immediate = nullptr;
    device->GetImmediateContext(&immediate);
    if (!immediate) return E_FAIL;
    // With 0 the immediate context is left in its default state rather than its earlier one, so
    // applied values cached for it no longer describe it until they are reset.
    immediate->ExecuteCommandList(owned->command_list, 0);
    immediate->Release();
    owned->command_list->Release();
    owned->command_list = nullptr;
    return S_OK;
}

// The target count, target view and depth flags must be current before the call, because the
// rasterizer, blend and depth defaults depend on them. With unbind false the shader, binding and
// texture steps clear only the cached tables and make no Direct3D calls.
void cgs_device_context::reset(cgs_device_context* c, bool unbind)
{
    reset_rasterizer_state(c);
    reset_blend_state(c);
    reset_depth_state(c);
    for (uint32_t s = 0; s < 6; ++s) reset_samplers(c, s);
    reset_shaders(c, unbind);
    reset_bindings(c, unbind);
    reset_textures(c, unbind);
    if (c->uniforms) gs::uniform_reset(c->uniforms);
    c->topology = 0;
}

void cgs_device_context::reset_rasterizer_state(cgs_device_context* c)
{
    c->dirty[0] |= 1;
    // A multisampled colour target 0 keeps multisampling on.
    const gs::surface_t* view = c->target_count > 0 ? c->target_view[0] : nullptr;
    c->state.raster_key = view && ((view->layout >> 22) & 7) ? 0xBF : gs::kDefaultRasterKey;
    c->state.raster_param[0] = c->state.raster_param[1] = 0;
    // All ones serves as a key that the requested one does not match, so the next flush sends the
    // state again. reset_depth_state does the same.
    c->applied_state.raster_key = ~uint64_t(0);
}

void cgs_device_context::reset_blend_state(cgs_device_context* c)
{
    c->dirty[0] |= 2;
    const uint32_t targets = c->target_count > 0 ? uint32_t(c->target_count) : 0;
    // The target count goes into bits 59 to 61 of the key: two targets give 0x1000000000000000
    // there. A negative count is taken as none.
    c->state.blend_key = (gs::kDefaultBlendKey & ~(uint64_t(7) << 59)) | uint64_t(targets & 7) << 59;
    // Setting bit 63 spoils the applied key, so a requested key without that bit cannot equal it.
    c->applied_state.blend_key |= uint64_t(1) << 63;
    if (c->target_count < 0) c->applied_state.blend_key &= ~uint64_t(0xF0);
}

void cgs_device_context::reset_depth_state(cgs_device_context* c)
{
    c->dirty[0] |= 0xC;
    c->state.depth_key = gs::kDefaultDepthKey;
    c->state.depth_mode = 0;
    // The low six bits are replaced to suit the depth target. Without any flag of 0x170000 they
    // become 0x20, which leaves bit 0 clear; with 0x100000 they become 0x11, which leaves bit 1
    // clear. Both pass the matching checks in flush_fixed.
    if (!(c->depth_flags & 0x170000)) {
        c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | 0x20;
        c->state.depth_mode = 3;
    } else if (c->depth_flags & 0x100000) {
        c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | 0x11;
        c->state.depth_mode = 1;
    }
    c->applied_state.depth_key = ~uint64_t(0);
    // The applied reference can stay as it is: the spoiled depth key makes the next flush send
    // state and reference together.
    c->stencil_ref = 0;
}

void cgs_device_context::reset_samplers(cgs_device_context* c, uint32_t s)
{
    if (s >= 6) return;
    // Every target binding resets all six stages: the sixteen default entries go in one copy.
    static constexpr std::array<sampler_entry_t, 16> kDefaults = [] {
        std::array<sampler_entry_t, 16> entries{};
        for (sampler_entry_t& e : entries) e = sampler_entry_t{gs::kDefaultSamplerKey, 7};
        return entries;
    }();
    static_assert(sizeof kDefaults == sizeof c->samplers[0]);
    // The slots are marked dirty even when the entries are left alone below, so that the next
    // flush compares the whole stage.
    sampler_word(c, s) |= uint64_t(0xFFFF) << sampler_shift(s);
    // A stage untouched since its last reset holds the defaults and unmatchable applied words
    // already. The GL layer writes the pixel stage's requested entries itself, so the pixel
    // and vertex stages are reset whatever the bits say; the others are written only here.
    constexpr uint32_t kAlwaysReset = 1u << S_PS | 1u << S_VS;
    if (!((c->sampler_stages | kAlwaysReset) >> s & 1)) return;
    c->sampler_stages &= ~(1u << s);
    std::memcpy(static_cast<void*>(c->samplers[s]), kDefaults.data(), sizeof kDefaults);
    // Neither merge nor slot_word sets bit 7, so an applied word carrying it differs from the
    // default words and the slot is sent again.
    for (uint32_t i = 0; i < 16; ++i) c->applied_samplers[s][i].word |= 0x80;
}

void cgs_device_context::reset_shaders(cgs_device_context* c, bool unbind)
{
    // Null when nothing is to be unbound, so the tests below cover both that case and a missing
    // device context.
    ID3D11DeviceContext* const d3d = unbind ? c->d3d_context : nullptr;
    c->dirty[0] |= 0xF0;
    c->vs_id = c->ps_id = c->reserved_id = c->gts_id = 0;
    // Requested and applied ids both become 0, so no shader is looked up until one is requested.
    // The vertex and pixel shaders stay bound in Direct3D until replaced.
    c->applied_vs_id = c->applied_ps_id = c->applied_reserved_id = 0;
    c->vertex_format = nullptr;
    c->vs = nullptr;
    c->ps = nullptr;
    // Needs the old applied_gts_id for its stage bits, so that id is cleared only afterwards. A
    // geometry or tessellation stage left bound would act on later draws that do not use one.
    if (c->gts && d3d) unbind_stages(c, c->applied_gts_id, 0);
    c->gts = nullptr;
    c->applied_gts_id = 0;
    c->input_layout = nullptr;
    c->layout_key = 0;
    c->applied_layout_key = 0;
    if (c->cs && d3d) d3d->CSSetShader(nullptr, nullptr, 0);
    c->cs = nullptr;
    c->cs_id = c->applied_cs_id = 0;
    for (uint32_t s = 0; s < 6; ++s) {
        c->sampler_sets[s].stamp = kStampEmpty;
        c->sampler_sets[s].count = 0;
        c->sampler_sets[s].slot_mask = 0;
        c->applied_set_stamp[s] = kStampEmpty;
    }
}

void cgs_device_context::reset_bindings(cgs_device_context* c, bool unbind)
{
    std::memset(c->vb_key, 0, sizeof c->vb_key);
    std::memset(c->vb_offset, 0, sizeof c->vb_offset);
    std::memset(c->vb_stride, 0, sizeof c->vb_stride);
    c->ib_key = 0;
    c->ib_offset = 0;
    std::memset(c->applied_cb, 0, sizeof c->applied_cb);
    std::memset(c->applied_cb_record, 0, sizeof c->applied_cb_record);
    // Rows no view was set in since the last reset are empty already.
    for (uint32_t m = c->view_stages & kEveryStage; m; m &= m - 1)
        std::memset(c->ro_view[__builtin_ctz(m)], 0, sizeof c->ro_view[0]);
    // Bits 0 to 5 of view_stages stand for the rows of ro_view, bit 6 for the unordered-access
    // views.
    if (c->view_stages & 0x40) std::memset(c->ua_view, 0, sizeof c->ua_view);
    c->view_stages = 0;
    c->mesh_record = nullptr;
    c->mesh_value = 3.4028235e38f;
    ID3D11DeviceContext* d3d = c->d3d_context;
    // The cached tables are already empty at this point, so without a device context only the
    // calls are skipped.
    if (!d3d || !unbind) return;
    static ID3D11Buffer* const none[16] = {};
    static const UINT zeros[16] = {};
    d3d->IASetVertexBuffers(0, 16, none, zeros, zeros);
    d3d->IASetIndexBuffer(nullptr, DXGI_FORMAT_UNKNOWN, 0);
    static ID3D11ShaderResourceView* const no_views[8] = {};
    for (uint32_t b = 0; b < 6; ++b) {
        gs::set_constant_buffers(d3d, b, 0, 14, none);
        // Slots 16 to 23 hold the read-only buffers, above the sixteen texture slots that
        // reset_textures empties.
        gs::set_shader_resources(d3d, b, 16, 8, no_views);
    }
    static ID3D11UnorderedAccessView* const no_uavs[8] = {};
    d3d->CSSetUnorderedAccessViews(0, 8, no_uavs, nullptr);
}

void cgs_device_context::reset_textures(cgs_device_context* c, bool unbind)
{
    // Only the slots bound since the last reset can hold a handle or a record.
    for (uint32_t b = 0; b < 6; ++b) {
        for (uint32_t m = c->texture_slots[b]; m; m &= m - 1) {
            const uint32_t slot = uint32_t(__builtin_ctz(m));
            c->texture_handle[b][slot] = 0;
            c->texture_record[b][slot] = nullptr;
        }
        c->texture_slots[b] = 0;
    }
    // Without a device context no view can be unbound, so texture_view_stages keeps its bits for a
    // later reset.
    if (!c->d3d_context) return;
    // A stage that has had no view bound since its slots were last emptied needs no call.
    static ID3D11ShaderResourceView* const none[16] = {};
    if (unbind)
        for (uint32_t m = c->texture_view_stages & kEveryStage; m; m &= m - 1)
            gs::set_shader_resources(c->d3d_context, uint32_t(__builtin_ctz(m)), 0, 16, none);
    c->texture_view_stages = 0;
}

void cgs_device_context::bind_texture_view(cgs_device_context* c, uint32_t stage, uint32_t slot,
                                           ID3D11ShaderResourceView* view)
{
    if (stage >= 6) return;
    // The caller has just written the slot's handle and record.
    if (slot < 16) c->texture_slots[stage] |= uint16_t(1u << slot);
    if (!c->d3d_context) return;
    // A null view does not clear the bit, since other slots of the stage may still hold views.
    if (view) c->texture_view_stages |= 1u << stage;
    gs::set_shader_resources(c->d3d_context, stage, slot, 1, &view);
}

// Forgets the applied shaders but keeps the requested ids, unlike reset_shaders. With bits 0x70
// set, the next flush finds a requested vertex shader, pixel shader or geometry set again by its
// id and binds it.
void cgs_device_context::invalidate_shaders(cgs_device_context* c)
{
    c->dirty[0] |= 0x70;
    c->applied_vs_id = c->applied_ps_id = 0;
    c->vs = nullptr;
    c->ps = nullptr;
    if (c->gts && c->d3d_context) unbind_stages(c, c->applied_gts_id, 0);
    c->gts = nullptr;
    c->applied_gts_id = 0;
    c->applied_cs_id = 0;
    if (c->cs && c->d3d_context) c->d3d_context->CSSetShader(nullptr, nullptr, 0);
    c->cs = nullptr;
}

// ---- markers ----

#if !KOVRA_RETAIL
namespace {

// The passes mark the same few names every frame, each from its own literal: each thread keeps
// the UTF-16 form of the names it marked, found by the name's address (open addressing, a few
// probes from the address's home slot) and used only when the bytes there are still the name it
// was made from. Each name keeps its own slot, so the device is handed the same text at the same
// address every frame. A name too long for the table is converted at each call.
constexpr size_t kEventNameSlots = 128;  // the shift below takes 7 bits
constexpr size_t kEventNameProbes = 8;
// Counts the terminator, so names of up to 47 bytes fit the table.
constexpr size_t kEventNameUnits = 48;
// A null key marks a free slot. Thread storage starts zeroed, so every slot begins free.
struct event_name_slot {
    const char* key;
    char utf8[kEventNameUnits];
    char16_t text[kEventNameUnits];
};
struct event_names {
    event_name_slot slots[kEventNameSlots];
    char16_t text[256];  // a name converted at the call
};
thread_local event_names t_event_names;

// The result belongs to the calling thread. It stays valid until its slot is given to another name
// or, for a long name, until the next conversion on this thread.
const char16_t* event_name(const char* name)
{
    event_names& names = t_event_names;
    // The multiplication spreads nearby addresses, and the shift by 57 leaves the top 7 bits, an
    // index from 0 to 127 that needs no further range check.
    const size_t home = size_t((reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 57);
    // The name's slot: the one that holds its address, else the first free one; with every
    // probe taken by other names, the home slot is given to this one.
    event_name_slot* const first = names.slots;
    event_name_slot* e = first + home;
    event_name_slot* probe = e;
    for (size_t p = 0; p < kEventNameProbes; ++p) {
        // A free slot ends the search: slots are overwritten but not emptied, so the name cannot
        // lie beyond one.
        if (probe->key == name || !probe->key) {
            e = probe;
            break;
        }
        // Probing wraps from slot 127 to slot 0, so a home slot near the end still gets all eight
        // probes.
        if (++probe == first + kEventNameSlots) probe = first;
    }
    // The name is never null: a free slot or another name's fails the first test.
    if (e->key == name && std::strcmp(e->utf8, name) == 0) return e->text;
    sl::to_utf16_256(names.text, name);
    const size_t length = std::strlen(name);
    // Returned from the shared buffer without touching the slot found above, so a long name does
    // not push out a stored one.
    if (length >= kEventNameUnits) return names.text;
    e->key = name;
    std::memcpy(e->utf8, name, length + 1);
    // The UTF-16 form has no more units than the name has bytes.
    std::memcpy(e->text, names.text, (length + 1) * sizeof(char16_t));
    return e->text;
}

}  // namespace
#endif

// The Retail configuration marks nothing.
void cgs_device_context::begin_event(cgs_device_context* c, const char* name)
{
#if KOVRA_RETAIL
    (void)c;
    (void)name;
#else
    if (!c || !c->annotation) return;
    // A null name still opens an event, with empty text, so that the matching end_event closes
    // this one and not an outer one.
    c->annotation->BeginEvent(event_name(name ? name : ""));
#endif
}

void cgs_device_context::end_event(cgs_device_context* c)
{
#if KOVRA_RETAIL
    (void)c;
#else
    if (c && c->annotation) c->annotation->EndEvent();
#endif
}

}  // namespace qel
