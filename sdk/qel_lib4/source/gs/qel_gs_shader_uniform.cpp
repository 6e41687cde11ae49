// Uniform blocks: rows written into a context's staging record and uploaded into pooled
// constant buffers by the flush before the next draw.
#include <cstring>

#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/vemo.h"
#include "qel_gs_internal.h"
#include "sl/qel_sl_log.h"

namespace qel {
namespace gs {
namespace {

constexpr const char* kUniformPath = "sdk/qel_lib4/include/gs/qel_gs_shader_uniform";
constexpr const char* kContextPath = "sdk/qel_lib4/source/gs/qel_gs_device_context";

// A descriptor packs, from the low end, a byte offset within the block (16 bits), the block id
// (8), a stage mask (8), the row count (12) and the block's first row (20). A pending entry is the
// same word shifted right by 16, so there the id starts at bit 0, the stages at 8, the rows at 16
// and the first row at 28.
uint32_t block_id(uint64_t d) { return uint32_t(d >> 16) & 0xFF; }
uint32_t block_rows(uint64_t d) { return uint32_t(d >> 32) & 0xFFF; }
uint32_t row_offset(uint64_t d) { return uint32_t(d >> 44); }

// Pending bits run from the most significant end: id 10 is bit 53 of word 0. The flush can then
// find the lowest pending id with a count of leading zeros. Marking a block again before the flush
// replaces its entry, so the last writer decides the row count that is uploaded.
void mark(uniform_record_t* r, uint64_t entry)
{
    const uint32_t id = uint32_t(entry) & 0xFF;
    r->pending[id / 64] |= uint64_t(1) << (63 - id % 64);
    r->entries[id] = entry;
}

// The first byte of a write inside the data rows; null when the write leaves its block or the
// data rows (the descriptor's id must also name a block).
float* target(uniform_record_t* r, uint64_t d, uint32_t length, uint32_t block_limit)
{
    // Start and end are 64-bit so that a large length cannot wrap past the checks. For a block of
    // 4 rows at row 100, the bytes run from 1600 to 1664: a 16-byte write at byte offset 48 ends
    // exactly at 1664 and passes, one at offset 64 is refused.
    const uint64_t start = uint64_t(row_offset(d)) * 16 + (d & 0xFFFF);
    const uint64_t block_end = (uint64_t(row_offset(d)) + block_limit) * 16;
    if (block_id(d) >= kUniformBlocks || start + length > block_end || start + length > uint64_t(kUniformRows) * 16)
        return nullptr;
    // The data is addressed as floats from here, hence the division by 4. The byte offsets added
    // in this file are multiples of 16.
    return reinterpret_cast<float*>(r->data) + start / 4;
}

}  // namespace

// True from the write that marked the block until the next completed flush. The range test has to
// come first, because the id indexes the two pending words.
bool uniform_pending(const uniform_record_t* record, uint32_t id)
{
    return id < kUniformBlocks && (record->pending[id / 64] >> (63 - id % 64)) & 1;
}

void uniform_write_row(uniform_record_t* record, uint64_t descriptor, const float row[4])
{
    float* at = target(record, descriptor, 16, block_rows(descriptor));
    if (!at) {
        sl::check_failed(sl::check_kind::ASSERT, kUniformPath, 120);
        return;
    }
    // An unchanged row is not marked, so setting the same value again costs no upload. The compare
    // is on bits: 0.0 against -0.0 counts as a change, an identical NaN does not.
    if (std::memcmp(at, row, 16) == 0) return;
    std::memcpy(at, row, 16);
    // The entry keeps the descriptor's full row count, so the whole block is uploaded even though
    // one row changed.
    mark(record, descriptor >> 16);
}

// All 48 bytes are checked against the block before the first is written, so a matrix that does
// not fit leaves the staged rows as they were.
void uniform_write_rows3(uniform_record_t* record, uint64_t descriptor, const float rows[12])
{
    float* at = target(record, descriptor, 48, block_rows(descriptor));
    if (!at) {
        sl::check_failed(sl::check_kind::ASSERT, kUniformPath, 140);
        return;
    }
    if (std::memcmp(at, rows, 48) == 0) return;
    std::memcpy(at, rows, 48);
    mark(record, descriptor >> 16);
}

// Unlike the row writers, this one does not compare with the staged data: each accepted call marks
// the block. The length must be a multiple of 16.
void uniform_write_block(uniform_record_t* record, uint64_t descriptor, const void* data, uint32_t length)
{
    if (length & 15) {
        sl::check_failed(sl::check_kind::ASSERT, kUniformPath, 158);
        return;
    }
    // The matrix table may grow to 256 matrices (768 rows) past its nominal 3 rows.
    const uint32_t limit = block_id(descriptor) == 10 ? 768 : block_rows(descriptor);
    float* at = target(record, descriptor, length, limit);
    if (!at) {
        sl::check_failed(sl::check_kind::ASSERT, kUniformPath, 159);
        return;
    }
    std::memcpy(at, data, length);
    // The nominal row count is cut out of the entry and replaced by the rows really written: 96
    // bytes give 6, and the flush then asks the pool for a 6-row buffer.
    const uint64_t entry = (descriptor >> 16) & ~(uint64_t(0xFFF) << 16);
    mark(record, entry | uint64_t((length + 15) / 16) << 16);
}

// The default contents a context reset writes.
void uniform_reset(uniform_record_t* r)
{
    // The first row of the matrix table and of the material block gets the largest finite float,
    // without a mark. Ordinary matrix rows set later differ from it, so they pass the compare and
    // mark their block.
    const float big = 3.4028235e38f;
    const float far_row[4] = {big, big, big, big};
    std::memcpy(r->data[row_offset(kBlockMatrixTable)], far_row, 16);
    std::memcpy(r->data[row_offset(kBlockMaterial)], far_row, 16);
    uint32_t ones;
    // An all-ones word is a NaN when read as a float, so it is moved by bytes and never computed
    // with.
    std::memset(&ones, 0xFF, 4);
    float all_bits;
    std::memcpy(&all_bits, &ones, 4);
    const float custom1[2][4] = {{0, 0, 0, 0}, {0, 0, 1, 1}};
    const float custom2[3][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, all_bits, all_bits, 1}};
    // These two go through the block writer and are therefore marked, with 2 and 3 rows.
    uniform_write_block(r, kBlockCustomMaterial1, custom1, sizeof custom1);
    uniform_write_block(r, kBlockCustomMaterial2, custom2, sizeof custom2);
    for (uint64_t b : kBlockBool) {
        // Just the first word of each of these blocks is cleared, but the mark carries the
        // descriptor's full row count.
        std::memset(&r->data[row_offset(b)][0], 0, sizeof(float));
        mark(r, b >> 16);
    }
    // The callback comes last, so whatever it stages replaces the defaults above.
    if (r->reset_callback) r->reset_callback(r, r->user_area());
}

}  // namespace gs

namespace {

// Stage mask bits (VS 1, PS 2, GS 4, CS 8, HS 0x10, DS 0x20) in the table order.
constexpr uint32_t kMaskBits[6] = {1, 2, 4, 0x10, 0x20, 8};

// A mask's stages as bits in the table order (bit n: stage n).
constexpr uint32_t stage_bits(uint32_t mask) { return (mask & 7) | ((mask >> 1) & 0x18) | ((mask << 2) & 0x20); }
// Bits 0 to 2 stay in place, HS and DS move down by one to bits 3 and 4, and CS moves from bit 3
// up to bit 5. A mask of 0x19 (VS, CS, HS) becomes 1 | 8 | 0x20 = 0x29. The check also proves that
// mask bits 6 and 7 select no stage.
static_assert([] {
    for (uint32_t stage = 0; stage < 6; ++stage)
        if (stage_bits(kMaskBits[stage]) != 1u << stage) return false;
    return stage_bits(0xC0) == 0;
}());

}  // namespace

// Each pending block is copied into a pooled buffer, which is then bound to the stages in its
// entry. Without a record or a pool it returns before the pending words are cleared, so the blocks
// stay pending for a later call.
void cgs_device_context::flush_uniform_blocks(cgs_device_context* c)
{
    gs::uniform_record_t* r = c->uniforms;
    if (!r || !c->cb_pool) return;
    for (uint32_t word = 0; word < 2; ++word) {
        uint64_t bits = r->pending[word];
        while (bits) {
            // The highest set bit is the lowest id, since mark stores them reversed: with bit 53
            // on top, 63 - 53 gives id 10. Blocks are handled in ascending id order.
            const uint32_t high = 63 - uint32_t(__builtin_clzll(bits));
            bits &= ~(uint64_t(1) << high);
            const uint32_t id = word * 64 + (63 - high);
            const uint64_t entry = r->entries[id];
            const uint32_t rows = uint32_t(entry >> 16) & 0xFFF;
            // Ids that are 16 apart share a slot number, such as 3 and 19 on slot 3. If both name
            // the same stage, the higher id is bound last and stays.
            const uint32_t slot = id % 16;
            // A slot past the 14 constant-buffer slots names no binding.
            if (slot >= 14 || id >= gs::kUniformBlocks) {
                sl::check_failed(sl::check_kind::ASSERT, gs::kContextPath, 1544);
                continue;
            }
            c->stats.uniform_bytes += uint64_t(rows) * 16;
            cgs_cb* cb = cgs_cb_pool::get(c->cb_pool, id, rows);
            if (!cb) continue;
            // The lock is held from before the map until after Unmap, so the copy into a shared
            // pooled buffer is one unit for everyone who takes this lock.
            cb->lock.lock();
            ++cb->uses;
            ++c->stats.uniform_uploads;
            if (void* p = vemo::map_buffer(cb->record.buffer, c->d3d_context, 0x34)) {
                const uint32_t offset = uint32_t(entry >> 28);
                // A block that would run past the last staged row is cut there, and the rest of
                // the mapped buffer is not written by this copy.
                const uint32_t copy = offset + rows <= gs::kUniformRows ? rows : gs::kUniformRows - offset;
                std::memcpy(p, r->data[offset], size_t(copy) * 16);
                c->d3d_context->Unmap(cb->record.buffer, 0);
            }
            cb->lock.unlock();
            // The entry's stages, in the table order.
            for (uint32_t stages = stage_bits(uint32_t(entry >> 8) & 0xFF); stages; stages &= stages - 1) {
                const uint32_t stage = uint32_t(__builtin_ctz(stages));
                ID3D11Buffer* b = cb->record.buffer;
                // Skipping the bind loses nothing: the new contents went into the very buffer that
                // is already bound to this slot.
                if (c->applied_cb[stage][slot] == b) continue;
                c->applied_cb[stage][slot] = b;
                c->applied_cb_record[stage][slot] = cb;
                ++c->stats.cb_binds;
                if (cb->invalid) sl::check_failed(sl::check_kind::ASSERT, gs::kContextPath, 1563);
                gs::set_constant_buffers(c->d3d_context, stage, slot, 1, &b);
            }
        }
    }
    // Clearing both words at the end also covers entries that the checks above skipped, so a bad
    // entry is reported once and not at every later flush.
    r->pending[0] = 0;
    r->pending[1] = 0;
}

// ---- setters ----

namespace {

// A stage's user block by its index in block-id order (VS, PS, GS, CS, HS, DS).
void set_user(cgs_device_context* c, uint32_t block_stage, const void* data, uint32_t length)
{
    // 512 bytes are 32 rows. The block writer still applies the block's own row limit and the
    // multiple-of-16 rule afterwards.
    if (length > 512) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kUniformPath, 210);
        return;
    }
    gs::uniform_write_block(c->uniforms, gs::kBlockUser[block_stage], data, length);
}

}  // namespace

void cgs_device_context::set_vs_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 0, data, length); }
void cgs_device_context::set_ps_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 1, data, length); }
void cgs_device_context::set_gs_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 2, data, length); }
// The index follows kBlockUser, where compute is 3, hull 4 and domain 5. The stage table used by
// the flush puts compute last instead, so the two numberings must not be mixed.
void cgs_device_context::set_cs_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 3, data, length); }
void cgs_device_context::set_hs_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 4, data, length); }
void cgs_device_context::set_ds_user(cgs_device_context* c, const void* data, uint32_t length) { set_user(c, 5, data, length); }

void cgs_device_context::set_material_matrix(cgs_device_context* c, const float rows[12])
{
    gs::uniform_write_rows3(c->uniforms, gs::kBlockMaterial, rows);
}

// Index 0 fills rows 4 and 6 of the material block, index 1 rows 5 and 7. The byte offset is ORed
// into the descriptor, which equals adding it as long as the constant's own low offset bits are
// zero.
void cgs_device_context::set_material_rows(cgs_device_context* c, uint32_t index, const float rows[8])
{
    if (index > 1) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kUniformPath, 260);
        return;
    }
    gs::uniform_write_row(c->uniforms, gs::kBlockMaterial | (4 + index) * 16, rows);
    gs::uniform_write_row(c->uniforms, gs::kBlockMaterial | (6 + index) * 16, rows + 4);
}

// Row 3 lies between the matrix in rows 0 to 2 and the indexed rows 4 to 7, so the three material
// setters do not overwrite each other.
void cgs_device_context::set_material_row3(cgs_device_context* c, const float row[4])
{
    gs::uniform_write_row(c->uniforms, gs::kBlockMaterial | 3 * 16, row);
}

// Two copies are kept. The record's world matrix is the 4x4 transpose, so the fourth column of the
// input (elements 3, 7 and 11) lands in elements 12 to 14 and the last column becomes 0, 0, 0, 1.
// The matrix table receives the three rows unchanged.
void cgs_device_context::set_world_3x4(cgs_device_context* c, const float rows[12])
{
    gs::uniform_record_t* r = c->uniforms;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) r->world[i * 4 + j] = rows[j * 4 + i];
    for (int i = 0; i < 3; ++i) r->world[i * 4 + 3] = 0;
    r->world[15] = 1;
    gs::uniform_write_rows3(r, gs::kBlockMatrixTable, rows);
}

void cgs_device_context::set_world_identity(cgs_device_context* c)
{
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    set_world_3x4(c, rows);
}

namespace {

constexpr uint32_t kMaxMatrices = 256;

// Copies count matrices, each picked by pick(i), into the matrix table.
template <class Pick>
void write_matrix_table(cgs_device_context* c, uint32_t count, Pick pick)
{
    // 256 matrices of 3 rows are 768 rows, the same ceiling uniform_write_block grants block 10.
    // This path does not go through target, so the count check is what bounds the copy.
    if (count > kMaxMatrices) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kUniformPath, 300);
        return;
    }
    gs::uniform_record_t* r = c->uniforms;
    float* out = &r->data[gs::row_offset(gs::kBlockMatrixTable)][0];
    for (uint32_t i = 0; i < count; ++i) std::memcpy(out + i * 12, pick(i), 48);
    // The row count follows the matrices written: 20 of them make a 60-row entry. There is no
    // compare, so each accepted call marks the table.
    const uint64_t entry = (gs::kBlockMatrixTable >> 16) & ~(uint64_t(0xFFF) << 16);
    gs::mark(r, entry | uint64_t(3 * count) << 16);
}

}  // namespace

void cgs_device_context::set_matrix_table(cgs_device_context* c, const float* matrices, uint32_t count)
{
    write_matrix_table(c, count, [matrices](uint32_t i) { return matrices + i * 12; });
}

// An index counts whole matrices of 12 floats: index 5 reads from float 60. Only the count is
// checked, so the caller must keep each index inside its source array.
void cgs_device_context::set_matrix_table_by_byte_index(cgs_device_context* c, const float* matrices,
                                                        const uint8_t* indices, uint32_t count)
{
    write_matrix_table(c, count, [matrices, indices](uint32_t i) { return matrices + indices[i] * 12; });
}

void cgs_device_context::set_matrix_table_by_index(cgs_device_context* c, const float* matrices,
                                                   const uint16_t* indices, uint32_t count)
{
    write_matrix_table(c, count, [matrices, indices](uint32_t i) { return matrices + indices[i] * 12; });
}

void cgs_device_context::set_scene_matrix(cgs_device_context* c, uint32_t index, const float matrix[16])
{
    if (index > 3) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kUniformPath, 420);
        return;
    }
    gs::uniform_record_t* r = c->uniforms;
    // Scene matrices take four rows each from row 12 of the block: index 2 starts at row 20.
    float* at = r->data[gs::row_offset(gs::kBlockPerScene) + 12 + index * 4];
    float transposed[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) transposed[i * 4 + j] = matrix[j * 4 + i];
    // The staged copy is transposed, so the compare has to come after the transposition.
    if (std::memcmp(at, transposed, 64) == 0) return;
    std::memcpy(at, transposed, 64);
    gs::mark(r, gs::kBlockPerScene >> 16);
}

// ---- constant-buffer slots and the vertex uniform state ----

namespace {

constexpr const char* kContextImplementPath = "sdk/qel_lib4/include/gs/implement/qel_cgs_device_context_implement";

// Binds a buffer to one slot of stage 0 (VS) or 1 (PS) through the applied table.
void set_stage_cb(cgs_device_context* c, uint32_t stage, cgs_cb* cb, uint32_t slot, int line)
{
    // The line argument belongs to the caller, so a failed check reports a different number for
    // the vertex and pixel setters.
    if (!cb) {
        sl::check_failed(sl::check_kind::ASSERT, kContextImplementPath, line);
        return;
    }
    if (slot > 13) {
        sl::check_failed(sl::check_kind::DEBUG_BREAK, kContextImplementPath, line + 1);
        return;
    }
    gs_buffer_resource* r = cgs_cb::get_buffer(cb);
    // A record without a buffer yields null, and binding null empties the slot.
    ID3D11Buffer* b = r ? r->buffer : nullptr;
    if (c->applied_cb[stage][slot] == b) return;
    c->applied_cb[stage][slot] = b;
    c->applied_cb_record[stage][slot] = cb;
    ++c->stats.cb_binds;
    if (c->d3d_context) gs::set_constant_buffers(c->d3d_context, stage, slot, 1, &b);
}

// The first word of the vertex stage's "SYS_BOOL" row.
constexpr uint32_t kBoolRow = uint32_t(gs::kBlockBool[0] >> 44);

}  // namespace

void cgs_device_context::set_vs_cb(cgs_device_context* c, cgs_cb* cb, uint32_t slot) { set_stage_cb(c, 0, cb, slot, 1124); }
void cgs_device_context::set_ps_cb(cgs_device_context* c, cgs_cb* cb, uint32_t slot) { set_stage_cb(c, 1, cb, slot, 1143); }

// The slot range is checked in set_ps_cb, after the record was created. The record is returned
// even when the bind was refused.
cgs_cb* cgs_device_context::set_ps_cb_rows(cgs_device_context* c, uint32_t slot, uint32_t rows, const void* data)
{
    cgs_cb* cb = cb_create_from_rows(c, slot + 16, rows, data);
    set_ps_cb(c, cb, slot);
    return cb;
}

// This writes the same vertex block as set_vs_user, but does nothing when the context has no
// uniform record.
void cgs_device_context::set_uniform_rows(cgs_device_context* c, const void* rows, uint32_t bytes)
{
    if (bytes > 512) {
        sl::check_failed(sl::check_kind::ASSERT, gs::kUniformPath, 465);
        return;
    }
    if (c->uniforms) gs::uniform_write_block(c->uniforms, gs::kBlockUser[0], rows, bytes);
}

// The mask lives as raw bits in the first word of a float row, hence the byte copy. A result of 0
// means either an empty mask or no record.
uint32_t cgs_device_context::attribute_mask(const cgs_device_context* c)
{
    if (!c->uniforms) return 0;
    uint32_t mask;
    std::memcpy(&mask, c->uniforms->data[kBoolRow], 4);
    return mask;
}

void cgs_device_context::set_attribute_mask(cgs_device_context* c, uint32_t mask)
{
    // Comparing with the staged word first keeps a repeated mask from marking the block. The other
    // three words of the row are left alone.
    if (!c->uniforms || attribute_mask(c) == mask) return;
    std::memcpy(c->uniforms->data[kBoolRow], &mask, 4);
    gs::mark(c->uniforms, gs::kBlockBool[0] >> 16);
}

}  // namespace qel
