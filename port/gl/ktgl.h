// The GL emulation layer's context and frame operations used by the application shell.
#pragma once

#include <cstdint>

namespace qel {
class cgs_device_context;
}

// The single context of the GL layer.
struct KtglContext {
    qel::cgs_device_context* device_context;  // the SDK device context of the current frame
    uint32_t display_target;                  // SDK handle of "xq5_display" (1280 x 720)
};

KtglContext* ktgl_get_context();
// Allocates and constructs the single context.
void ktgl_create_context();
// Releases the layer's pools, buffers, textures and programs.
void ktgl_release_resources();
// Destroys and frees the context.
void ktgl_destroy_context();
void ktgl_init();
void ktgl_init_programs();
void ktgl_swap_buffers();
// Ends the GL frame: pending image filters and the memory overlay.
void ktgl_end_frame();
// The frame time and vsync period in microseconds; false and 0 when not measured.
bool ktgl_get_frame_time_usec(uint32_t* usec);
bool ktgl_get_vsync_time_usec(uint32_t* usec);

// OpenGL 1.x-style calls with the Khronos bit values.
constexpr uint32_t GL_DEPTH_BUFFER_BIT = 0x100;
constexpr uint32_t GL_STENCIL_BUFFER_BIT = 0x400;
constexpr uint32_t GL_COLOR_BUFFER_BIT = 0x4000;

void glClearColor(float r, float g, float b, float a);
void glClear(uint32_t mask);
void glFlush();
