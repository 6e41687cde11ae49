// The debug print: short formatted texts put on the screen for one frame, at a screen
// position, relative to the previous text or at a projected point of the 3D scene. Texts are
// collected in a list during the frame; the debug print render pass draws the list with
// dprint_draw, which empties it every frame whether or not it was drawn. It is drawn only
// while the frame timer's debug pause mode is not 0.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prj::vecmath {
template <class T>
class Vector3;
}

// The long-lived objects of the debug print, made by the start-up list and freed by the teardown list.
void debug_print_init();
void debug_print_term();

// The default colour word (ARGB) and glyph size of a text.
constexpr uint32_t kDprintDefaultColor = 0xC0E0E0E0u;
constexpr float kDprintDefaultSize = 12.0f;
constexpr size_t kDprintTextSize = 256;

// One text of the frame.
struct DprintElement {
    char text[kDprintTextSize];  // at most 255 characters
    uint8_t at_position;         // place the text at (x, y)
    uint8_t relative;            // move the cursor by (x, y) before the text
    uint8_t has_color;
    uint8_t has_size;
    float x, y;        // screen coordinates of screen mode 15, or the move
    uint8_t color[4];  // red, green, blue, alpha
    float size[2];     // glyph width and height
};

static_assert(offsetof(DprintElement, at_position) == 256);
static_assert(offsetof(DprintElement, x) == 260);
static_assert(offsetof(DprintElement, color) == 268);
static_assert(offsetof(DprintElement, size) == 272);
static_assert(sizeof(DprintElement) == 280);

// The list of the frame and the pending element that the next print completes.
struct DprintState {
    DprintState();

    std::vector<DprintElement> elements;  // emptied every frame, capacity kept
    DprintElement pending;
};

// The single state (null outside debug_print_init .. debug_print_term).
DprintState* get_dprint_state();

// Each operation has a global form, which addresses the current state (the single state once
// dprint_clear has run; before that the global forms do nothing), and a form on a given state.
void dprint_locate(float x, float y);
void dprint_locate(DprintState* state, float x, float y);
void dprint_move(float x, float y);
void dprint_move(DprintState* state, float x, float y);
void dprint_set_color(uint32_t color);
void dprint_set_color(DprintState* state, uint32_t color);
void dprint_reset_color();
void dprint_reset_color(DprintState* state);
void dprint_set_size(float width, float height);
void dprint_set_size(DprintState* state, float width, float height);
// The pending colour when one is set, else the default.
uint32_t dprint_get_color();
uint32_t dprint_get_color(const DprintState* state);
// The pending size when one is set, else 12 by 12.
void dprint_get_size(float* width, float* height);
void dprint_get_size(const DprintState* state, float* width, float* height);

// Formats (C library rules, at most 255 characters kept) into the pending element, appends a
// copy of it to the list and clears the pending text and flags. Returns the formatter's result.
int32_t dprint_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t dprint_printf(DprintState* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t dprint_vprintf(const char* format, va_list args);
int32_t dprint_vprintf(DprintState* state, const char* format, va_list args);
// dprint_locate (x, y), then the print.
int32_t dprint_2d(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t dprint_2d(DprintState* state, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Projects the point (through the GL modelview and the camera) and prints at the projected
// screen position plus the offsets.
int32_t dprint_3d(const prj::vecmath::Vector3<float>* point, float offset_x, float offset_y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int32_t dprint_3d(DprintState* state, const prj::vecmath::Vector3<float>* point, float offset_x, float offset_y,
                  const char* format, ...) __attribute__((format(printf, 5, 6)));

// The projection alone: the screen x and y of a point transformed by the current GL
// modelview and projected through the camera (mode 1 adds the viewport's place).
void dprint_project(float out[2], const prj::vecmath::Vector3<float>* point, int32_t mode);
// The same, returning the screen size of a world length at the point's depth.
float dprint_project_point(float out[2], const prj::vecmath::Vector3<float>* point, float length, int32_t mode);

// Whether the frames draw the debug print list and the debug text screen: a pass of the
// Optimized configuration alone. Release and Retail empty both every frame and draw neither.
constexpr bool kDebugPrintPass = KOVRA_OPTIMIZED != 0;

// Empties the list, clears the pending text and flags, and makes the single state current.
void dprint_clear();
void dprint_clear(DprintState* state);
// Draws the list (only in the Optimized configuration, while the debug pause mode is not 0)
// and empties it in every case.
// Returns the number of texts drawn.
size_t dprint_draw();
size_t dprint_draw(DprintState* state);

// The debug-draw switch of the cloth and spring-bone blocks: off in every configuration.
bool debug_cloth_enabled();
