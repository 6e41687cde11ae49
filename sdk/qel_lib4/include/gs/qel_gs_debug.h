// The debug text overlay and the render-thread check. Any thread queues formatted text into
// the state record's text buffer; the render thread draws the queue once per frame with the
// built-in 8 x 8 font and empties it.
//
// A queued record: x, y, size (f32), colour (u32), link word (bits 0-13 the previous record's
// offset / 4 or 0x3FFF, bits 14-27 the text's offset / 4, bits 30-31 attribute flag bits 0-1),
// then the text and its NUL padded to a multiple of 4.
#pragma once

#include <cstdarg>
#include <cstdint>

namespace qel {
namespace gs {

// Text attributes: the cell height (the next line starts size + 1 further down), the colour
// handed to the text shaders, and flags (bit 1: the state record's fourth sampler list; bit
// 0 handed to the shaders).
struct gs_text_attr {
    float size;
    uint32_t color;
    uint32_t flags;
};

constexpr uint32_t kDebugTextLinkNone = 0x3FFF;
// Offsets are 14-bit numbers of 4-byte units and 0x3FFF means none.
constexpr uint32_t kDebugTextCapacityMax = 65532;
// Bytes of a record of an n-character text.
constexpr uint32_t debug_text_record_size(uint32_t n) { return 20 + 4 * (n / 4 + 1); }

// Creates the font texture and the text buffer and enables the overlay; the buffer or null.
void* dbg_print_initialize(uint32_t size);
void dbg_print_finalize();
void dbg_print_enable(uint8_t on);
void dbg_vprint(const gs_text_attr* attr, float x, float y, const char* format, va_list args);
void dbg_print(const gs_text_attr* attr, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws the queue into the state record's device context, oldest first, and empties it.
void dbg_print_flush();
// The caller must be the render thread (unless the debug table's switch byte is set).
void assert_render_thread();

// The built-in font: its "SLLZ" container.
const uint8_t* debug_font_container(uint32_t* size);

}  // namespace gs
}  // namespace qel
