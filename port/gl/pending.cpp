// Placeholders of the GL emulation layer until it exists.
#include "port/gl/ktgl.h"

namespace {
KtglContext g_placeholder_context{};
}

// PENDING(gl): a context with no device and no display target until the GL layer exists.
KtglContext* ktgl_get_context() { return &g_placeholder_context; }
// PENDING(gl): the placeholder context needs no construction.
void ktgl_create_context() {}
// PENDING(gl): no resources yet.
void ktgl_release_resources() {}
// PENDING(gl): the placeholder context needs no destruction.
void ktgl_destroy_context() {}
// PENDING(gl): nothing to initialise yet.
void ktgl_init() {}
// PENDING(gl): no built-in programs yet.
void ktgl_init_programs() {}
// PENDING(gl): no GL frame to end yet.
void ktgl_swap_buffers() {}
// PENDING(gl): no GL frame to end yet.
void ktgl_end_frame() {}
// PENDING(gl): no frame time is measured.
bool ktgl_get_frame_time_usec(uint32_t* usec)
{
    if (usec) *usec = 0;
    return false;
}
// PENDING(gl): no vsync period is measured.
bool ktgl_get_vsync_time_usec(uint32_t* usec)
{
    if (usec) *usec = 0;
    return false;
}
// PENDING(gl): no targets to clear yet.
void glClearColor(float, float, float, float) {}
// PENDING(gl): no targets to clear yet.
void glClear(uint32_t) {}
// PENDING(gl): does nothing, as the finished layer does.
void glFlush() {}
