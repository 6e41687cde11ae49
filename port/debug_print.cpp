/*
 * Builds a per-frame list of texts and replays it through the sprite print calls. Setters write
 * position, colour and size into one pending element; dprint_vprintf adds the text, copies the
 * element to the list and drops its flags, so settings apply to one print only. dprint_draw then
 * walks the list in print order and empties it. The global forms pass g_current to the state
 * forms, which do nothing on null, so prints made before the first dprint_clear are dropped.
 */
#include "port/debug_print.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "arcade/src/aet/print.h"
#include "arcade/src/aet/sprite.h"
#include "arcade/src/auth3d/camera.h"
#include "fw/prj/vecmath/prj_vecmath.h"
#include "port/frame_timer.h"
#include "port/gl/ktgl.h"

namespace {

// Screen mode 15: the game's own window size.
constexpr int32_t kScreenMode = 15;
constexpr int32_t kDrawLayer = 4;
constexpr int32_t kPrintFont = 1;

// Owns the state. g_current below never owns anything: it is either null or equal to this pointer.
DprintState* g_single = nullptr;
DprintState* g_current = nullptr;

// Unpacks an ARGB word into red, green, blue, alpha order: 0x80FF4020 becomes FF, 40, 20, 80.
// color_word is the exact inverse, so a colour set on the pending element reads back unchanged.
void set_color_bytes(uint8_t* bytes, uint32_t argb)
{
    bytes[0] = static_cast<uint8_t>(argb >> 16);
    bytes[1] = static_cast<uint8_t>(argb >> 8);
    bytes[2] = static_cast<uint8_t>(argb);
    bytes[3] = static_cast<uint8_t>(argb >> 24);
}

uint32_t color_word(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[3]) << 24 | static_cast<uint32_t>(bytes[0]) << 16 |
           static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
}

// The pending text and the four flag bytes; the colour and size values stay.
void clear_pending(DprintElement& e)
{
    // An empty string needs only its first byte cleared; the next print overwrites the whole
    // buffer.
    e.text[0] = '\0';
    e.at_position = 0;
    e.relative = 0;
    e.has_color = 0;
    e.has_size = 0;
}

}  // namespace

DprintState::DprintState() : pending{}
{
    set_color_bytes(pending.color, kDprintDefaultColor);
    pending.size[0] = kDprintDefaultSize;
    pending.size[1] = kDprintDefaultSize;
}

void debug_print_init()
{
    // A second call keeps the existing state and its list. If the allocation fails the pointer
    // stays null, which every print operation accepts.
    if (!g_single) g_single = new (std::nothrow) DprintState();
}

void debug_print_term()
{
    // Must come before the delete: with g_current null the global forms turn into no-ops instead
    // of reaching freed memory.
    if (g_current == g_single) g_current = nullptr;
    delete g_single;
    g_single = nullptr;
}

DprintState* get_dprint_state() { return g_single; }

namespace {

// The two placement bytes are written together: a text is either placed or moved.
void place(DprintState* state, float x, float y, bool at_position)
{
    if (!state) return;
    state->pending.x = x;
    state->pending.y = y;
    // Both flags are rewritten on each call, so of several locate and move calls before one print
    // only the last counts; moves do not add up.
    state->pending.at_position = at_position ? 1 : 0;
    state->pending.relative = at_position ? 0 : 1;
}

}  // namespace

void dprint_locate(DprintState* state, float x, float y) { place(state, x, y, true); }
void dprint_move(DprintState* state, float x, float y) { place(state, x, y, false); }

void dprint_set_color(DprintState* state, uint32_t color)
{
    if (!state) return;
    set_color_bytes(state->pending.color, color);
    state->pending.has_color = 1;
}

void dprint_reset_color(DprintState* state) { dprint_set_color(state, kDprintDefaultColor); }

void dprint_set_size(DprintState* state, float width, float height)
{
    if (!state) return;
    state->pending.size[0] = width;
    state->pending.size[1] = height;
    state->pending.has_size = 1;
}

uint32_t dprint_get_color(const DprintState* state)
{
    // The flag decides, not the stored bytes: these survive a print, but the getter goes back to
    // the default as soon as the print has dropped the flag.
    if (!state || !state->pending.has_color) return kDprintDefaultColor;
    return color_word(state->pending.color);
}

void dprint_get_size(const DprintState* state, float* width, float* height)
{
    // Either output pointer may be null when the caller wants just one dimension.
    const bool set = state && state->pending.has_size;
    if (width) *width = set ? state->pending.size[0] : kDprintDefaultSize;
    if (height) *height = set ? state->pending.size[1] : kDprintDefaultSize;
}

int32_t dprint_vprintf(DprintState* state, const char* format, va_list args)
{
    if (!state) return 0;
    char buffer[kDprintTextSize];
    // The result is the length the full text would have had: a text of 300 characters returns 300
    // although 255 are stored.
    const int result = std::vsnprintf(buffer, sizeof buffer, format, args);
    // A failed format still appends an element, with empty text, so its position, colour and size
    // take effect when the list is drawn.
    if (result < 0) buffer[0] = '\0';
    std::memcpy(state->pending.text, buffer, sizeof buffer);
    state->elements.push_back(state->pending);
    clear_pending(state->pending);
    return result;
}

int32_t dprint_printf(DprintState* state, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = dprint_vprintf(state, format, args);
    va_end(args);
    return result;
}

int32_t dprint_2d(DprintState* state, float x, float y, const char* format, ...)
{
    // Replaces any earlier dprint_locate or dprint_move still pending; a pending colour or size is
    // kept.
    dprint_locate(state, x, y);
    va_list args;
    va_start(args, format);
    const int32_t result = dprint_vprintf(state, format, args);
    va_end(args);
    return result;
}

float dprint_project_point(float out[2], const prj::vecmath::Vector3<float>* point, float length, int32_t mode)
{
    // Written before the null check, so a null point yields (0, 0) and size 0, and dprint_3d then
    // prints at its bare offsets.
    out[0] = 0.0f;
    out[1] = 0.0f;
    if (!point) return 0.0f;
    // Column order: element (row r, column c) at 4c + r.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const float x = point->x, y = point->y, z = point->z;
    // Applies rotation, scale and translation but no divide by w, so the modelview is taken as
    // affine. With a pure translation of (0, 0, -5), the point (1, 2, 3) becomes (1, 2, -2).
    const prj::vecmath::Vector3<float> v(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                                         m[2] * x + m[6] * y + m[10] * z + m[14]);
    prj::vecmath::Vector3<float> screen;
    const float size = camera_world_to_screen_size(&screen, &v, length, mode != 0);
    out[0] = screen.x;
    out[1] = screen.y;
    return size;
}

void dprint_project(float out[2], const prj::vecmath::Vector3<float>* point, int32_t mode)
{
    dprint_project_point(out, point, 0.0f, mode);
}

namespace {

int32_t vprint_3d(DprintState* state, const prj::vecmath::Vector3<float>* point, float offset_x, float offset_y,
                  const char* format, va_list args)
{
    float screen[2];
    dprint_project(screen, point, 1);
    // The offsets are added after projection, in screen units, so they do not shrink with the
    // point's distance.
    dprint_locate(state, screen[0] + offset_x, screen[1] + offset_y);
    return dprint_vprintf(state, format, args);
}

}  // namespace

int32_t dprint_3d(DprintState* state, const prj::vecmath::Vector3<float>* point, float offset_x, float offset_y,
                  const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = vprint_3d(state, point, offset_x, offset_y, format, args);
    va_end(args);
    return result;
}

void dprint_clear(DprintState* state)
{
    if (state) {
        state->elements.clear();
        clear_pending(state->pending);
    }
    // Makes the single state current even when another state, or null, was passed in.
    g_current = g_single;
}

size_t dprint_draw(DprintState* state)
{
    if (!state) return 0;
    size_t drawn = 0;
    if (kDebugPrintPass && get_pause_mode() != 0) {
        // The draw layer is shared with other sprite drawing, so it is saved here and restored
        // after the loop.
        const int32_t layer = spr_get_draw_layer();
        spr_set_draw_layer(kDrawLayer);
        print_set_font(kPrintFont);
        print_set_scale(1.0f, 1.0f);
        print_locate(0.0f, 0.0f, kScreenMode);
        uint8_t color[4];
        set_color_bytes(color, kDprintDefaultColor);
        print_set_color_rgba(color[0], color[1], color[2], color[3]);
        float glyph_w = 0.0f, glyph_h = 0.0f;
        // Read after font and scale 1 are set, because the requested sizes below are divided by
        // this unscaled cell: size 12 on a cell 24 wide gives scale 0.5.
        print_get_cell_size(&glyph_w, &glyph_h);
        for (const DprintElement& e : state->elements) {
            // Nothing is reset between elements: one without a colour or size flag is drawn with
            // whatever an earlier element set, and the defaults above cover just the texts before
            // the first such change.
            if (e.has_color) print_set_color_rgba(e.color[0], e.color[1], e.color[2], e.color[3]);
            if (e.at_position)
                print_locate(e.x, e.y, kScreenMode);
            else if (e.relative)
                print_locate_rel(e.x, e.y, kScreenMode);
            // A font without a glyph size cannot be scaled to a requested size.
            if (e.has_size && glyph_w > 0.0f && glyph_h > 0.0f)
                print_set_scale(e.size[0] / glyph_w, e.size[1] / glyph_h);
            print_string(e.text, static_cast<int32_t>(std::strlen(e.text)));
        }
        spr_set_draw_layer(layer);
        drawn = state->elements.size();
    }
    // Outside the condition, so that the list cannot grow from frame to frame while drawing is
    // off.
    state->elements.clear();
    return drawn;
}

// ---- global forms on the current state ---------------------------------------------------

void dprint_locate(float x, float y) { dprint_locate(g_current, x, y); }
void dprint_move(float x, float y) { dprint_move(g_current, x, y); }
void dprint_set_color(uint32_t color) { dprint_set_color(g_current, color); }
void dprint_reset_color() { dprint_reset_color(g_current); }
void dprint_set_size(float width, float height) { dprint_set_size(g_current, width, height); }
uint32_t dprint_get_color() { return dprint_get_color(g_current); }
void dprint_get_size(float* width, float* height) { dprint_get_size(g_current, width, height); }
int32_t dprint_vprintf(const char* format, va_list args) { return dprint_vprintf(g_current, format, args); }

int32_t dprint_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Goes through the va_list form, since a variadic function cannot hand its "..." on to another
    // one.
    const int32_t result = dprint_vprintf(g_current, format, args);
    va_end(args);
    return result;
}

int32_t dprint_2d(float x, float y, const char* format, ...)
{
    dprint_locate(g_current, x, y);
    va_list args;
    va_start(args, format);
    const int32_t result = dprint_vprintf(g_current, format, args);
    va_end(args);
    return result;
}

int32_t dprint_3d(const prj::vecmath::Vector3<float>* point, float offset_x, float offset_y, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = vprint_3d(g_current, point, offset_x, offset_y, format, args);
    va_end(args);
    return result;
}

// Takes g_single rather than g_current, which is still null at the first call; this call is what
// sets it.
void dprint_clear() { dprint_clear(g_single); }
size_t dprint_draw() { return dprint_draw(g_current); }

bool debug_cloth_enabled() { return false; }
