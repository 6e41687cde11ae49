// Placeholders of the GL layer's calls that the renderer resources declared.
#include "port/gl/ktgl.h"

// PENDING(gl): compressed levels are not stored yet.
void glCompressedTexImage2D(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const void*) {}
// PENDING(gl): does nothing, as the finished layer does.
void glDrawBuffer(uint32_t) {}
