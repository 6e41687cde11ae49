// Placeholders of the GL emulation layer until it exists.
#include "port/gl/ktgl.h"

// PENDING(gl): no built-in programs yet.
void ktgl_init_programs() {}
// PENDING(gl): no current colour is kept yet.
void glColor4f(float, float, float, float) {}
// PENDING(gl): no vertex attribute arrays yet.
void glEnableVertexAttribArray(int32_t) {}
// PENDING(gl): no vertex attribute arrays yet.
void glVertexAttribPointer(int32_t, int32_t, int32_t, bool, int32_t, const void*) {}

// PENDING(gl): has no effect, as in the finished layer.
void glPixelStorei(uint32_t, int32_t) {}
// PENDING(gl): no error is ever recorded, as in the finished layer.
uint32_t glGetError() { return GL_NO_ERROR; }
// PENDING(gl): every error code reads as the empty text.
const char* gluErrorString(uint32_t) { return ""; }

// PENDING(gl): no program parameters are kept yet.
void glProgramEnvParameter4fARB(uint32_t, uint32_t, float, float, float, float) {}

// PENDING(gl): no client arrays yet.
void glEnableClientState(uint32_t) {}
// PENDING(gl): no client arrays yet.
void glDisableClientState(uint32_t) {}
// PENDING(gl): no client arrays yet.
void glVertexPointer(int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): no client arrays yet.
void glColorPointer(int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): nothing is drawn yet.
void glDrawArrays(uint32_t, int32_t, int32_t) {}
// PENDING(gl): no programs yet.
void glProgramLocalParameter4fARB(uint32_t, uint32_t, float, float, float, float) {}
// PENDING(gl): no client arrays yet.
void glNormalPointer(uint32_t, int32_t, const void*) {}
// PENDING(gl): no client arrays yet.
void glTexCoordPointer(int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): nothing is drawn yet.
void glDrawRangeElements(uint32_t, uint32_t, uint32_t, int32_t, uint32_t, const void*) {}
// PENDING(gl): no programs yet.
void ktgl_program_flush() {}
// PENDING(gl): no programs yet.
void ktgl_program_post_draw() {}
// PENDING(gl): no buffer objects yet.
void ktgl_use_array_buffer(bool) {}

// PENDING(gl): no client arrays yet.
void ktgl_reset_client_arrays() {}
// PENDING(gl): no immediate mode yet.
void ktgl_create_ramp_buffer() {}
// PENDING(gl): no client arrays yet.
void ktgl_release_client_state() {}
// PENDING(gl): no client arrays yet.
void ktgl_set_array(uint32_t, int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): no client arrays yet.
void ktgl_set_array_enabled(uint32_t, bool) {}
// PENDING(gl): no client arrays yet.
void glClientActiveTexture(uint32_t) {}
// PENDING(gl): no programs yet.
void ktgl_program_commit() {}
// PENDING(gl): no programs yet.
void ktgl_mark_programs_dirty() {}
// PENDING(gl): no programs yet.
void ktgl_release_programs() {}
// PENDING(gl): no programs yet.
void ktgl_set_alpha_test(bool, uint32_t, float) {}

#include "port/gl/ogl_buffer_object.h"

// PENDING(gl): no vertex buffers yet; the handle stays empty.
void VertexBuffer::init() {}
// PENDING(gl): no vertex buffers yet; nothing to release.
void VertexBuffer::release() {}
// PENDING(gl): no vertex buffers yet; no slot to move to.
void VertexBuffer::flip() {}
// PENDING(gl): no vertex buffers yet; no name.
uint32_t VertexBuffer::current_name() const { return 0; }
// PENDING(gl): no vertex buffers yet; nothing to delete.
void free_vertex_buffer(VertexBuffer&) {}
// PENDING(gl): no GLU helpers yet.
void gluLookAt(double, double, double, double, double, double, double, double, double) {}
// PENDING(gl): no current colour yet.
void glColor4ub(uint8_t, uint8_t, uint8_t, uint8_t) {}
// PENDING(gl): no textures yet.
void glCompressedTexImage2D(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const void*) {}
// PENDING(gl): does nothing, as the finished layer does.
void glDrawBuffer(uint32_t) {}
// PENDING(gl): does nothing, as the finished layer does.
void glReadBuffer(uint32_t) {}
// PENDING(gl): no program table yet; every id reads 0.
void glGenProgramsARB(int32_t n, uint32_t* ids)
{
    for (int32_t i = 0; ids && i < n; ++i) ids[i] = 0;
}
// PENDING(gl): no program table yet.
void glBindProgramARB(uint32_t, uint32_t) {}
// PENDING(gl): no program table yet; the string is dropped.
void glProgramStringARB(uint32_t, int32_t, const void*) {}
// PENDING(gl): no program table yet; nothing is written.
void glGetProgramivARB(uint32_t, uint32_t, int32_t*) {}
// PENDING(gl): no program parameters yet; nothing is written.
void glGetProgramEnvParameterfvARB(uint32_t, uint32_t, float*) {}
