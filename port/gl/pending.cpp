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
int32_t ktgl_release_resources() { return 0; }
// PENDING(gl): the placeholder context needs no destruction.
void ktgl_destroy_context() {}
// PENDING(gl): nothing to initialise yet.
int32_t ktgl_init() { return 1; }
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
// PENDING(gl): no current colour is kept yet.
void glColor4f(float, float, float, float) {}
// PENDING(gl): no vertex attribute arrays yet.
void glEnableVertexAttribArray(int32_t) {}
// PENDING(gl): no vertex attribute arrays yet.
void glVertexAttribPointer(int32_t, int32_t, int32_t, bool, int32_t, const void*) {}
// PENDING(gl): no state to read yet; the caller's values stay as they are.
void glGetFloatv(uint32_t, float*) {}
// PENDING(gl): no buffer objects yet.
void glDeleteBuffers(int32_t, const uint32_t*) {}
// PENDING(gl): no buffer objects yet.
void glBindBuffer(uint32_t, uint32_t) {}
// PENDING(gl): no buffer objects yet.
void glBufferData(uint32_t, intptr_t, const void*, uint32_t) {}
// PENDING(gl): no buffer objects yet; nothing can be mapped.
void* glMapBuffer(uint32_t, uint32_t) { return nullptr; }
// PENDING(gl): no buffer objects yet; nothing was mapped.
bool glUnmapBuffer(uint32_t) { return false; }
// PENDING(gl): no textures yet.
void glBindTexture(uint32_t, uint32_t) {}
// PENDING(gl): no textures yet.
void glTexImage2D(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*) {}

// PENDING(gl): the GL layer allocates nothing of its own yet.
void ktgl_set_allocator(void* (*)(size_t), void (*)(void*)) {}

// PENDING(gl): no depth target to clear yet.
void glClearDepth(double) {}
// PENDING(gl): no stencil target to clear yet.
void glClearStencil(int32_t) {}
// PENDING(gl): no server state is kept yet.
void glShadeModel(uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glPolygonMode(uint32_t, uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glEnable(uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glDisable(uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glDepthFunc(uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glFrontFace(uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glCullFace(uint32_t) {}
// PENDING(gl): has no effect, as in the finished layer.
void glPixelStorei(uint32_t, int32_t) {}
// PENDING(gl): no error is ever recorded, as in the finished layer.
uint32_t glGetError() { return GL_NO_ERROR; }
// PENDING(gl): every error code reads as the empty text.
const char* gluErrorString(uint32_t) { return ""; }
// PENDING(gl): no framebuffer objects yet; the frame buffer counts as complete.
uint32_t glCheckFramebufferStatusEXT(uint32_t) { return GL_FRAMEBUFFER_COMPLETE_EXT; }

// PENDING(gl): no fog state is kept yet.
void glFogi(uint32_t, int32_t) {}
// PENDING(gl): no fog state is kept yet.
void glFogf(uint32_t, float) {}
// PENDING(gl): no fog state is kept yet.
void glFogfv(uint32_t, const float*) {}
// PENDING(gl): no program parameters are kept yet.
void glProgramEnvParameter4fARB(uint32_t, uint32_t, float, float, float, float) {}
// PENDING(gl): no matrix stacks yet.
void glPushMatrix() {}
// PENDING(gl): no matrix stacks yet.
void glPopMatrix() {}
// PENDING(gl): no matrix stacks yet.
void glRotatef(float, float, float, float) {}
// PENDING(gl): no matrix stacks yet.
void glMultTransposeMatrixf(const float*) {}

// PENDING(gl): no attribute stack yet.
void glPushAttrib(uint32_t) {}
// PENDING(gl): no attribute stack yet.
void glPopAttrib() {}
// PENDING(gl): no client attribute stack yet.
void glPushClientAttrib(uint32_t) {}
// PENDING(gl): no attribute stacks yet.
void glPopClientAttrib() {}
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
// PENDING(gl): no point state yet.
void glPointSize(float) {}
// PENDING(gl): no point state yet.
void glPointParameterf(uint32_t, float) {}
// PENDING(gl): no point state yet.
void glPointParameterfv(uint32_t, const float*) {}
// PENDING(gl): no point state yet.
void glPointParameteri(uint32_t, int32_t) {}
// PENDING(gl): no texture units yet.
void glActiveTexture(uint32_t) {}
// PENDING(gl): no texture environment yet.
void glTexEnvi(uint32_t, uint32_t, int32_t) {}
// PENDING(gl): no colour mask yet.
void glColorMask(bool, bool, bool, bool) {}
// PENDING(gl): no viewport yet.
void glViewport(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(gl): no scissor yet.
void glScissor(int32_t, int32_t, int32_t, int32_t) {}
// PENDING(gl): no programs yet.
void glProgramLocalParameter4fARB(uint32_t, uint32_t, float, float, float, float) {}
void glNormalPointer(uint32_t, int32_t, const void*) {}
// PENDING(gl): no client arrays yet.
void glTexCoordPointer(int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): nothing is drawn yet.
void glDrawRangeElements(uint32_t, uint32_t, uint32_t, int32_t, uint32_t, const void*) {}
// PENDING(gl): no server state is kept yet.
void glBlendFunc(uint32_t, uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glDepthMask(bool) {}
// PENDING(gl): no buffer objects yet; no name is a buffer.
bool glIsBuffer(uint32_t) { return false; }
// PENDING(gl): no buffer objects yet.
void glBufferSubData(uint32_t, intptr_t, intptr_t, const void*) {}
// PENDING(gl): no programs yet.
void ktgl_program_flush() {}
// PENDING(gl): no programs yet.
void ktgl_program_post_draw() {}
// PENDING(gl): no texture entries yet; no flag is set.
bool ktgl_texture_test_flag(uint32_t, int32_t) { return false; }
// PENDING(gl): no texture entries yet.
void ktgl_texture_set_flag(uint32_t, int32_t, bool) {}
// PENDING(gl): no buffer objects yet.
void ktgl_use_array_buffer(bool) {}
// PENDING(gl): no buffer names yet; every name reads 0.
void KTGLtexture::gen_buffers(int32_t count, uint32_t* names)
{
    for (int32_t i = 0; names && i < count; ++i) names[i] = 0;
}
// PENDING(gl): no server state is kept yet.
void glBlendEquation(uint32_t) {}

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
