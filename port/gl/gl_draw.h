// Immediate mode, client arrays and draws of the GL layer.
//
// Vertex data comes as immediate-mode values between glBegin and glEnd, as client arrays in
// user memory, or as arrays inside the buffer bound to GL_ARRAY_BUFFER. User memory is copied
// into the per-frame upload pools of the context at every draw; fans and quads are drawn
// through the library's prebuilt index buffers. Sixteen attributes feed the vertex slots of the
// same numbers: 0 position, 2 normal, 3 colour, 8-15 texture coordinates of units 0-7; the
// others are reached by the generic attribute calls. Attributes above 15 are ignored.
#pragma once

#include <cstdint>

#include "port/gl/ktgl.h"

void glVertex3f(float x, float y, float z);
void glNormal3f(float x, float y, float z);
void glColor4fv(const float* v);
void glColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void glColor4ubv(const uint8_t* v);
// Texture unit 0 whatever the client active unit.
void glTexCoord2f(float s, float t);
void glTexCoord2fv(const float* v);
void glMultiTexCoord2f(uint32_t unit, float s, float t);
void glMultiTexCoord2fv(uint32_t unit, const float* v);
void glVertexAttrib4fv(uint32_t index, const float* v);
// Values 0-11 read the prebuilt ramp buffer (v, v, v, v) without an upload.
void glVertexAttrib1s(uint32_t index, int16_t value);
void glDisableVertexAttribArray(int32_t index);
// Does nothing: the device restarts 16-bit strips at 0xFFFF by itself.
void glPrimitiveRestartIndexNV(uint32_t index);

void glBegin(uint32_t mode);
// Draws the collected vertices inside its own program flush and post-draw.
void glEnd();
void glDrawElements(uint32_t mode, int32_t count, uint32_t type, const void* indices);

// The fixed-function format index (0-17) and the flexible-vertex-format key of a slot table.
uint32_t ktgl_fixed_format_index(const KtglArraySlot* slots);
uint64_t ktgl_vertex_format_key(const KtglArraySlot* slots);
