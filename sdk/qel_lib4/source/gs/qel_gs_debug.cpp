// The debug text overlay: queuing from any thread into the state record's text buffer, the
// render thread's flush and text drawing with the built-in font, the overlay's start and end,
// and the render-thread check.
#include "gs/qel_gs_debug.h"

#include <cstring>

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_tex_file.h"
#include "gs/qel_gs_texture.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_lz.h"
#include "sl/qel_sl_printf.h"
#include "sl/qel_sl_thread.h"

namespace qel {
namespace {

#include "qel_gs_debug_font.inc"

// Texts are queued as records in one buffer of the shared state, each linked to the one before,
// and are drawn and discarded when the render thread flushes. Queuing and flushing take
// debug_text_lock, while start and end do not, so they must not overlap with either. Drawing
// splits a text into lines and sends each as points of four characters, with position, size and
// colour passed as user constants. The built-in font is unpacked into a texture at the start and
// bound for each text.
constexpr const char* kDebugImplementPath = "sdk/qel_lib4/include/gs/implement/qel_gs_debug_implement";
constexpr uint32_t kFontImageBytes = 8192;
constexpr uint32_t kTextFormatBytes = 512;
constexpr uint32_t kPointList = 1;
constexpr uint32_t kTextProgramSet = 1;  // the effect set of the text program

// Records are plain bytes in the text buffer, so their fields are copied out rather than read
// through a cast pointer.
uint32_t read_word(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float read_float(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// The copy changes only the context's own record; the dirty bit marks it for the next state
// update. The assertion keeps the copy to exactly one stage's set.
void set_sampler_list(cgs_device_context* c, const gs::sampler_list_t& list)
{
    static_assert(sizeof(cgs_device_context::sampler_set_t) == sizeof(gs::sampler_list_t));
    // The pixel stage's set comes first in the context's sampler order.
    std::memcpy(&c->sampler_sets[0], &list, sizeof list);
    c->dirty[0] |= 0x200;
}

}  // namespace

namespace gs {

// Hands out the font still compressed; dbg_print_initialize is what unpacks it. size may be null.
const uint8_t* debug_font_container(uint32_t* size)
{
    if (size) *size = kDebugFontContainerSize;
    return kDebugFontContainer;
}

// Does nothing in retail builds, without a debug table, or when the table asks to skip the check.
void assert_render_thread()
{
#if !KOVRA_RETAIL
    const debug_table* d = current_debug();
    if (!d || d->skip_thread_check) return;
    if (sl::thread_sid_current_impl() != d->render_sid)
        sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kDebugImplementPath, 35);
#endif
}

// Returns the text buffer, or null if there is no state, size is below 4 or the allocation fails.
// The overlay is enabled even without a buffer; dbg_vprint then drops each text.
void* dbg_print_initialize(uint32_t size)
{
    shared_state* s = current_state();
    if (!s) return nullptr;
    // The font; without it text is drawn with no view bound.
    if (auto* image = static_cast<uint8_t*>(alloc(kFontImageBytes))) {
        const int32_t n = sl::lz_uncompress_to(image, kFontImageBytes, kDebugFontContainer, kDebugFontContainerSize);
        if (n > 0) {
            csl_hash key;
            csl_hash::set_const(&key, "debugfont");
            s->debug_text_font = tex_create_from_file_image(&key, image, kFontImageBytes, 0);
        }
        free(image);
    }
    // Offsets of records are 14-bit numbers of 4-byte units.
    const uint32_t capacity = size > kDebugTextCapacityMax ? kDebugTextCapacityMax : size & ~3u;
    // The capacity is a multiple of 4 when it comes from size: 1003 becomes 1000, and 3 becomes 0,
    // which means no buffer.
    s->debug_text_buffer = capacity ? alloc(capacity) : nullptr;
    s->debug_text_capacity = s->debug_text_buffer ? capacity : 0;
    s->debug_text_used = 0;
    s->debug_text_count = 0;
    s->debug_text_newest = nullptr;
    s->debug_text_enabled = 1;
    return s->debug_text_buffer;
}

// Clearing the pointers lets a second call find nothing to free, and the cleared enable flag turns
// later prints away early.
void dbg_print_finalize()
{
    shared_state* s = current_state();
    if (!s) return;
    if (s->debug_text_buffer) free(s->debug_text_buffer);
    if (s->debug_text_font) tex_release(s->debug_text_font);
    s->debug_text_buffer = nullptr;
    s->debug_text_newest = nullptr;
    s->debug_text_capacity = s->debug_text_used = s->debug_text_count = 0;
    s->debug_text_font = 0;
    s->debug_text_enabled = 0;
}

// Acts on both ends: while off, new texts are not queued, and a flush discards those already
// waiting, because draw_text returns without drawing.
void dbg_print_enable(uint8_t on)
{
    assert_render_thread();
    if (shared_state* s = current_state()) s->debug_text_enabled = on;
}

// Callable from any thread. Formatting happens before the lock is taken, so the lock covers only
// the copy. A text that is empty or no longer fits is dropped silently.
void dbg_vprint(const gs_text_attr* attr, float x, float y, const char* format, va_list args)
{
    shared_state* s = current_state();
    if (!s || !s->debug_text_enabled) return;
    char text[kTextFormatBytes];
    const int32_t formatted = sl::vsnprintf(text, sizeof text, format, args);
    if (formatted <= 0) return;
    // Measured from the buffer, so a formatter result that counts cut-off characters cannot make
    // the record too long.
    const uint32_t n = uint32_t(std::strlen(text));
    if (n == 0) return;
    // Has to cover the 20-byte head, the text and its zero, and be a multiple of 4, since the
    // links count in 4-byte units.
    const uint32_t bytes = debug_text_record_size(n);
    s->debug_text_lock.lock.lock();
    auto* buffer = static_cast<uint8_t*>(s->debug_text_buffer);
    const uint32_t at = s->debug_text_used;
    // The sum is made in 64 bits, so it cannot wrap and pass the test.
    if (!buffer || uint64_t(at) + bytes > s->debug_text_capacity) {
        s->debug_text_lock.lock.unlock();
        return;
    }
    const auto* newest = static_cast<const uint8_t*>(s->debug_text_newest);
    const uint32_t previous = newest ? uint32_t(newest - buffer) / 4 : kDebugTextLinkNone;
    uint8_t* record = buffer + at;
    s->debug_text_used = at + bytes;
    ++s->debug_text_count;
    s->debug_text_newest = record;
    // Bits 0 to 13 lead to the previous record, bits 14 to 27 to the text, both in 4-byte units,
    // and bits 30 and 31 hold the flags. With one record at 0, a second at byte 28 with flags 2
    // gives 0 | 12 << 14 | 2 << 30 = 0x80030000.
    const uint32_t link = previous | ((at + 20) / 4) << 14 | (attr->flags & 3) << 30;
    std::memcpy(record, &x, 4);
    std::memcpy(record + 4, &y, 4);
    std::memcpy(record + 8, &attr->size, 4);
    std::memcpy(record + 12, &attr->color, 4);
    std::memcpy(record + 16, &link, 4);
    std::memcpy(record + 20, text, n + 1);
    s->debug_text_lock.lock.unlock();
}

void dbg_print(const gs_text_attr* attr, float x, float y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    dbg_vprint(attr, x, y, format, args);
    va_end(args);
}

// Keeps the lock until all texts are drawn, so printing threads wait meanwhile and no text can
// slip in before the buffer is reset.
void dbg_print_flush()
{
    assert_render_thread();
    shared_state* s = current_state();
    if (!s) return;
    s->debug_text_lock.lock.lock();
    auto* c = static_cast<cgs_device_context*>(s->immediate_context);
    const auto* buffer = static_cast<const uint8_t*>(s->debug_text_buffer);
    if (s->debug_text_count == 0 || !buffer || !c) {
        s->debug_text_lock.lock.unlock();
        return;
    }
    // Oldest first: the links lead from the newest back.
    const uint32_t count = s->debug_text_count;
    // The smallest record takes 24 bytes: the 20-byte head, one character and its zero, rounded up
    // to 4. The array therefore holds as many as can fit.
    const uint8_t* order[kDebugTextCapacityMax / 24 + 1];
    uint32_t found = 0;
    const uint8_t* r = static_cast<const uint8_t*>(s->debug_text_newest);
    while (r && found < count) {
        order[found++] = r;
        const uint32_t previous = read_word(r + 16) & kDebugTextLinkNone;
        r = previous == kDebugTextLinkNone ? nullptr : buffer + previous * 4;
    }
    // Blending on, from the blend mode of the key's first byte.
    c->dirty[0] |= 2;
    // Only the low half of the first byte is replaced, for instance 0x2E becomes 0x21; from 0xE
    // the next six bytes are reset as well. The changed key stays in the context after the flush.
    uint8_t key[8];
    std::memcpy(key, &c->state.blend_key, 8);
    if ((key[0] & 15) == 0xE) std::memset(key + 1, 0xF0, 6);
    key[0] = uint8_t((key[0] & 0xF0) | 1);
    std::memcpy(&c->state.blend_key, key, 8);
    // The array runs from newest to oldest, so walking it backwards draws in the order of the
    // print calls.
    for (uint32_t i = found; i-- > 0;) {
        const uint8_t* rec = order[i];
        const uint32_t link = read_word(rec + 16);
        const gs_text_attr attr{read_float(rec + 8), read_word(rec + 12), link >> 30};
        const char* text = reinterpret_cast<const char*>(buffer + ((link >> 14) & 0x3FFF) * 4);
        // Passed through "%s" because the text is already formatted: a percent sign in it must not
        // be expanded again.
        cgs_device_context::draw_textf(c, &attr, read_float(rec), read_float(rec + 4), "%s", text);
    }
    s->debug_text_used = 0;
    s->debug_text_newest = nullptr;
    s->debug_text_count = 0;
    s->debug_text_lock.lock.unlock();
}

}  // namespace gs

void cgs_device_context::draw_textf(cgs_device_context* c, const gs::gs_text_attr* attr, float x, float y,
                                    const char* format, ...)
{
    char text[kTextFormatBytes];
    va_list args;
    va_start(args, format);
    sl::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    draw_text(c, attr, x, y, text);
}

// Draws at once, without queue or lock, and changes the context's texture, depth state, programs
// and topology without putting them back.
void cgs_device_context::draw_text(cgs_device_context* c, const gs::gs_text_attr* attr, float x, float y,
                                   const char* text)
{
    gs::shared_state* s = gs::current_state();
    if (!s || !s->debug_text_enabled || !c->d3d_context) return;
    set_texture(c, s->debug_text_font, 0);
    // The text-drawing state: depth off, the text program.
    c->dirty[0] |= 4;
    c->state.depth_key = (c->state.depth_key & ~uint64_t(0x3F)) | 0x20;
    c->state.depth_mode = 3;
    // One word holds four 16-bit ids, lowest first: 0x0004000300020001 gives vs_id 1, ps_id 2,
    // reserved_id 3 and gts_id 4.
    const uint64_t program = s->effect_sets[kTextProgramSet];
    c->vs_id = uint16_t(program);
    c->ps_id = uint16_t(program >> 16);
    c->reserved_id = uint16_t(program >> 32);
    c->gts_id = uint16_t(program >> 48);
    c->input_layout = nullptr;
    c->dirty[0] |= 0xF0;
    // Flag 2 picks another sampler list for this text. The end of the function sets list 0 in any
    // case, not the list found on entry.
    if (attr->flags & 2) set_sampler_list(c, s->sampler_lists[3]);
    const char* line = text;
    for (;;) {
        const char* end = line;
        while (*end && *end != '\n') ++end;
        // The line without carriage returns, NUL-padded to whole points of four characters.
        char chars[kTextFormatBytes + 4] = {};
        uint32_t n = 0;
        for (const char* p = line; p < end && n < kTextFormatBytes; ++p)
            if (*p != '\r') chars[n++] = *p;
        // An empty line draws nothing but still moves y down.
        if (n) {
            // The unused word fills the block to 32 bytes, two whole 16-byte constant registers.
            struct {
                float x, y;
                uint32_t columns, rows;
                float size;
                uint32_t color, flags, unused;
            } block{x, y, 16, 8, attr->size, attr->color, attr->flags, 0};
            static_assert(sizeof block == 32);
            set_vs_user(c, &block, 32);
            set_gs_user(c, &block, 32);
            set_ps_user(c, &block, 32);
            if (c->topology != kPointList) {
                c->topology = kPointList;
                c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(kPointList));
            }
            // Five characters make (5 + 3) / 4 = 2 points, the last three bytes being zeros from
            // the cleared array.
            draw_up(c, chars, (n + 3) / 4, 4);
        }
        if (!*end) break;
        y += attr->size + 1.0f;
        line = end + 1;
    }
    set_sampler_list(c, s->sampler_lists[0]);
}

// Returns memory for the caller to fill, or null without a pool or for topology 32. As
// draw_user_triangle_strip shows, the pool's buffer is then mapped and locked, so the caller has
// to unmap and unlock it before drawing.
void* cgs_device_context::up_begin(cgs_device_context* c, uint32_t topology, uint32_t count, uint32_t stride)
{
    if (topology == 32) return nullptr;
    if (c->topology != topology && c->d3d_context) {
        c->topology = topology;
        c->d3d_context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY(topology));
    }
    return c->up_pool ? cgs_up_pool::alloc_vertices(c->up_pool, c, count, stride) : nullptr;
}

}  // namespace qel
