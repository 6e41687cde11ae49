// Screen modes and the shader program table of the scene renderer.
#pragma once

#include <cstdint>

struct ScreenMode {
    int32_t mode;
    int32_t width;
    int32_t height;
    int32_t wide;
};

// The game's screen-mode record.
const ScreenMode* get_screen_mode();
// Builds the shader program table once.
void shader_table_build();
