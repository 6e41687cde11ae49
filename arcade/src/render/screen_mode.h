// Screen modes and the shader program table of the scene renderer.
#pragma once

#include <cstdint>

struct ScreenMode {
    int32_t mode;
    int32_t x;  // left of the area
    int32_t y;  // of the area, counted from the bottom
    int32_t width;
    int32_t height;
    double aspect;  // width / height
    int32_t wide;
};

// The game's screen-mode record.
const ScreenMode* get_screen_mode();
// The current screen-mode record.
const ScreenMode* get_screen_mode_cur();
// The game record's mode id, which the sprite flush of layer 1 replaces for a while.
int32_t* get_screen_mode_id();
// The x and y factors that map sizes authored for from_mode onto to_mode; (1, 1) when either
// is 15 or both are equal. A null out does nothing.
void screen_mode_scale(float* out, int32_t to_mode, int32_t from_mode);
// Converts a 2D position (two floats) authored in from_mode to to_mode; dst may be src.
void screen_mode_convert_pos(float* dst, int32_t to_mode, const float* src, int32_t from_mode);
// Selects the game's screen mode (0 to 14) once at start-up.
void screen_mode_set(int32_t mode);
// Zeroes the shader parameters, forgets the current programs and captures the GL state cache.
void reset_shader_state();
// Builds the shader program table once.
void shader_table_build();
// Sets the clear colour from a packed 0xAARRGGBB value.
void set_clear_color_argb(uint32_t argb);

// Binds shader 1 to 48 of the table (27 "W_PTCL", 43 the particle pieces).
void bind_shader(int32_t id);
// Binds a shader by its table name ("RIPEMIT").
void bind_shader_by_name(const char* name);
void unbind_shader();
// The shader table's switch words that bind_shader reads to pick a program variant.
extern int32_t shader_switch[];
// The variant selector pair that the "RIPEMIT" and "SNOW_PT" programs read.
void shader_set_selectors(int32_t a, int32_t b);
