// The framed windows and arrow pairs of the console front end: `CsWindow` (a frame of the
// window frame table with its open, loop and close phases, an optional cursor and a cache of the
// frame's layer positions) and `CsCursor` (two arrows that flash when a move is made).
#pragma once

#include <cstdint>

#include "arcade/src/aet/aet_layout.h"

// One row of the window frame table: the frame's scene and layer and its cursor kind (-1 none,
// 0 to 9 a row of the cursor table). A row without a layer is unused.
struct CsWindowFrame {
    int32_t scene;
    const char* layer;
    int32_t cursor;
};
constexpr uint32_t kCsWindowFrameCount = 91;
constexpr uint32_t kCsWindowNone = 90;  // the "none" row
extern const CsWindowFrame window_frame_table[kCsWindowFrameCount];

struct CsCursorKind {
    int32_t scene;
    const char* layer;
};
extern const CsCursorKind cursor_table[10];

// A layer's screen position (window offsets added) and opacity (0 to 1).
struct CsLayerPos {
    float x;
    float y;
    float opacity;
};

// Window states.
enum CsWindowState : int32_t {
    CS_WINDOW_CLOSED = 0,
    CS_WINDOW_OPEN_REQUESTED = 1,
    CS_WINDOW_OPENING = 2,
    CS_WINDOW_OPEN = 3,
    CS_WINDOW_CLOSE_REQUESTED = 4,
    CS_WINDOW_CLOSING = 5,
};

struct CsWindow {
    int32_t state = CS_WINDOW_CLOSED;
    uint32_t frame = kCsWindowNone;
    uint8_t visible = 1;
    float speed = 1.0f;
    uint32_t frame_object = 0;
    uint32_t cursor_object = 0;
    uint8_t cursor_shown = 0;  // the cursor is shown in this frame
    AetLayoutMap layers;       // cache of the frame's layer positions
    int32_t priority = 10;
    float offset_x = 0.0f;
    float offset_y = 0.0f;

    CsWindow() = default;
    CsWindow(const CsWindow&) = delete;
    CsWindow& operator=(const CsWindow&) = delete;

    // The defaults (state, row, visibility, speed, objects, priority); true.
    bool init();
    // Opens the window on a row of the frame table (a window not closed is reset first).
    void open(uint32_t row);
    // One step of the state machine; true while opening, open or closing.
    bool update();
    // An open window gets its close animation; any other state is reset at once.
    void close();
    // Only an open window gets its close animation; whether it did.
    bool try_close();
    // Frees the frame and cursor objects, state 0, cache emptied; true.
    bool reset();
    bool is_open() const { return state == CS_WINDOW_OPEN; }
    bool is_closed() const { return state == CS_WINDOW_CLOSED; }
    // Position and opacity of a child layer of the frame; false without a row or such a layer.
    // The cache is filled at the marker when one is given, else at the frame object's frame.
    bool get_layer_pos(CsLayerPos* out, const char* layer, bool refresh, const char* marker);
    // The same lookup, copying the whole layer record (offsets added to its position).
    bool get_layer_rect(LayerStatus* out, const char* layer, bool refresh, const char* marker);
    // Shows the cursor at (x, y) in this frame when the window is open and has one.
    void put_cursor(float x, float y);
    void set_offset(float x, float y);
    void set_priority(int32_t n) { priority = n; }
    void set_visible(bool flag) { visible = flag ? 1 : 0; }
    // Starts an animation phase: 0 opening, 1 open (looping), 2 closing.
    void play_phase(int32_t phase);

private:
    const LayerStatus* find_layer(const char* layer, bool refresh, const char* marker);
};

// A pair of arrows of a 2D layout layer of scene 672.
struct CsCursor {
    uint32_t left_object = 0;
    uint32_t right_object = 0;
    uint32_t extra_object = 0;  // a third object its owner may make; released with the others
    uint8_t left_shown = 1;
    uint8_t right_shown = 1;
    int32_t hit = 0;            // below 0 the left arrow flashes at the next update, above 0 the right
    int32_t left_created = 0;   // shown flag each arrow was created with; -1 forces re-creation
    int32_t right_created = 0;
    float left_x = 0.0f, left_y = 0.0f, right_x = 0.0f, right_y = 0.0f;
    float item_x = 0.0f, item_y = 0.0f, item_width = 0.0f;  // what update_lr surrounds

    CsCursor() = default;
    CsCursor(const CsCursor&) = delete;
    CsCursor& operator=(const CsCursor&) = delete;

    void init();
    void init_lr();
    // The arrows at two positions: mirrored horizontally on the left (vertical 0), or the
    // second mirrored vertically (vertical 1).
    void update(float left_x, float left_y, float right_x, float right_y, int32_t priority, const char* layer,
                bool vertical);
    // The arrows of "newcsr_lr_hit" on both sides of an item: anchor 1 x is its left edge, 4 its
    // right edge, else its centre.
    void update_lr(float x, float y, int32_t anchor, int32_t priority, float width);
    void set_arrow(int32_t direction, bool shown);
    void hit_arrow(int32_t direction) { hit = direction; }
    void release();

private:
    void put_arrows(int32_t priority, const char* layer, const float left_scale[2], const float right_scale[2]);
};
