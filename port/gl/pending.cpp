// Placeholders of the GL emulation layer until it exists.
#include "port/gl/ktgl.h"

namespace {
KtglContext g_placeholder_context{};
}

// PENDING(gl): a context with no device and no display target until the GL layer exists.
KtglContext* ktgl_get_context() { return &g_placeholder_context; }
// PENDING(gl): the placeholder context needs no construction.
void ktgl_create_context() {}
// PENDING(gl): of the resources only the programs exist yet.
int32_t ktgl_release_resources()
{
    ktgl_release_programs();
    return 0;
}
// PENDING(gl): the placeholder context needs no destruction.
void ktgl_destroy_context() {}
// PENDING(gl): nothing to initialise yet.
int32_t ktgl_init() { return 1; }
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
// PENDING(gl): no framebuffer objects yet; the frame buffer counts as complete.
uint32_t glCheckFramebufferStatusEXT(uint32_t) { return GL_FRAMEBUFFER_COMPLETE_EXT; }

// PENDING(gl): no fog state is kept yet.
void glFogi(uint32_t, int32_t) {}
// PENDING(gl): no fog state is kept yet.
void glFogf(uint32_t, float) {}
// PENDING(gl): no fog state is kept yet.
void glFogfv(uint32_t, const float*) {}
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
// PENDING(gl): no server state is kept yet.
void glBlendFunc(uint32_t, uint32_t) {}
// PENDING(gl): no server state is kept yet.
void glDepthMask(bool) {}
// PENDING(gl): no buffer objects yet; no name is a buffer.
bool glIsBuffer(uint32_t) { return false; }
// PENDING(gl): no buffer objects yet.
void glBufferSubData(uint32_t, intptr_t, intptr_t, const void*) {}
// PENDING(gl): no texture entries yet; no flag is set.
bool ktgl_texture_test_flag(uint32_t, int32_t) { return false; }
// PENDING(gl): no texture entries yet.
void ktgl_texture_set_flag(uint32_t, int32_t, bool) {}
// PENDING(gl): no buffer names yet; every name reads 0.
void KTGLtexture::gen_buffers(int32_t count, uint32_t* names)
{
    for (int32_t i = 0; names && i < count; ++i) names[i] = 0;
}
// PENDING(gl): no server state is kept yet.
void glBlendEquation(uint32_t) {}


// PENDING(gl): no state to read yet; the caller's byte stays as it is.
void glGetBooleanv(uint32_t, uint8_t*) {}
// PENDING(gl): no buffer objects yet; nothing is written.
void glGetBufferParameteriv(uint32_t, uint32_t, int32_t*) {}
// PENDING(gl): no state to read yet; the caller's values stay as they are.
void glGetIntegerv(uint32_t, int32_t*) {}
// PENDING(gl): no matrix stacks yet.
void glMultMatrixf(const float*) {}
// PENDING(gl): no matrix stacks yet.
void glOrtho(double, double, double, double, double, double) {}
// PENDING(gl): no matrix stacks yet.
void glTranslatef(float, float, float) {}
// PENDING(gl): the layer allocates nothing of its own yet.
void* ktgl_alloc(size_t) { return nullptr; }
// PENDING(gl): the layer allocates nothing of its own yet.
void ktgl_free(void*) {}
// PENDING(gl): no upload pools yet.
qel::cgs_up_pool* ktgl_attribute_pool(uint32_t) { return nullptr; }
// PENDING(gl): no upload pools yet.
qel::cgs_up_pool* ktgl_index_pool() { return nullptr; }
// PENDING(gl): no texture units yet.
void ktgl_bind_vertex_texture(uint32_t, uint32_t) {}
// PENDING(gl): no texture units yet.
void ktgl_unbind_vertex_texture(uint32_t) {}
// PENDING(gl): no buffer objects yet.
void ktgl_buffer_set_layout(uint32_t, uint32_t) {}
// PENDING(gl): no buffer objects yet.
void vertex_buffer_create_helper(uint32_t, const void*) {}
// PENDING(gl): nothing to commit or count before a draw yet.
void ktgl_pre_draw() {}
