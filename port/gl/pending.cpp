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
// PENDING(gl): no current colour is kept yet.
void glColor4f(float, float, float, float) {}
// PENDING(gl): no vertex attribute arrays yet.
void glEnableVertexAttribArray(int32_t) {}
// PENDING(gl): no vertex attribute arrays yet.
void glVertexAttribPointer(int32_t, int32_t, int32_t, bool, int32_t, const void*) {}
// PENDING(gl): no state to read yet; the caller's values stay as they are.
void glGetFloatv(uint32_t, float*) {}
// PENDING(gl): no buffer objects yet; every name reads 0.
void glGenBuffers(int32_t n, uint32_t* buffers)
{
    for (int32_t i = 0; buffers && i < n; ++i) buffers[i] = 0;
}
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

// PENDING(gl): no matrix stacks yet.
void glMatrixMode(uint32_t) {}
// PENDING(gl): no matrix stacks yet.
void glLoadIdentity() {}
// PENDING(gl): no matrix stacks yet.
void glFrustum(double, double, double, double, double, double) {}
// PENDING(gl): no matrix stacks yet.
void gluLookAt(double, double, double, double, double, double, double, double, double) {}
// PENDING(gl): no matrix stacks yet.
void glLoadTransposeMatrixf(const float*) {}
// PENDING(gl): no texture units yet.
void glClientActiveTexture(uint32_t) {}
// PENDING(gl): no texture objects yet.
void glTexParameteri(uint32_t, uint32_t, int32_t) {}
// PENDING(gl): no texture objects yet.
void glTexParameterfv(uint32_t, uint32_t, const float*) {}
// PENDING(gl): no texture storage yet; the region is dropped.
void glCompressedTexSubImage2D(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t, const void*) {}
// PENDING(gl): no texture storage yet; nothing is read back.
void glGetCompressedTexImage(uint32_t, int32_t, void*) {}
// PENDING(gl): no texture environment yet.
void glTexEnvf(uint32_t, uint32_t, float) {}
// PENDING(gl): no blend state yet.
void glBlendFuncSeparate(uint32_t, uint32_t, uint32_t, uint32_t) {}
// PENDING(gl): no current colour yet.
void glColor4ub(uint8_t, uint8_t, uint8_t, uint8_t) {}
// PENDING(gl): no texture names yet; every name reads 0.
void KTGLtexture::gen_textures(int32_t count, uint32_t* names)
{
    for (int32_t i = 0; names && i < count; ++i) names[i] = 0;
}
// PENDING(gl): no textures yet.
void glDeleteTextures(int32_t, const uint32_t*) {}
// PENDING(gl): no textures yet.
bool glIsTexture(uint32_t) { return false; }
// PENDING(gl): no textures yet.
void glTexParameterf(uint32_t, uint32_t, float) {}
// PENDING(gl): no textures yet.
void glCompressedTexImage2D(uint32_t, int32_t, uint32_t, int32_t, int32_t, int32_t, int32_t, const void*) {}
// PENDING(gl): no textures yet.
void ktgl_texture_duplicate(uint32_t, uint32_t) {}
// PENDING(gl): no framebuffer objects yet; every name reads 0.
void glGenFramebuffersEXT(int32_t n, uint32_t* names)
{
    for (int32_t i = 0; names && i < n; ++i) names[i] = 0;
}
// PENDING(gl): no framebuffer objects yet.
void glDeleteFramebuffersEXT(int32_t, const uint32_t*) {}
// PENDING(gl): no framebuffer objects yet.
void glBindFramebufferEXT(uint32_t, uint32_t) {}
// PENDING(gl): no framebuffer objects yet.
void glFramebufferTexture2DEXT(uint32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t) {}
// PENDING(gl): renderbuffers have no effect; no names are written.
void glGenRenderbuffersEXT(int32_t, uint32_t*) {}
// PENDING(gl): renderbuffers have no effect.
void glDeleteRenderbuffersEXT(int32_t, const uint32_t*) {}
// PENDING(gl): renderbuffers have no effect.
void glBindRenderbufferEXT(uint32_t, uint32_t) {}
// PENDING(gl): renderbuffers have no effect.
void glRenderbufferStorageEXT(uint32_t, uint32_t, int32_t, int32_t) {}
// PENDING(gl): renderbuffers have no effect.
void glFramebufferRenderbufferEXT(uint32_t, uint32_t, uint32_t, uint32_t) {}
// PENDING(gl): does nothing, as the finished layer does.
void glDrawBuffer(uint32_t) {}
// PENDING(gl): does nothing, as the finished layer does.
void glReadBuffer(uint32_t) {}
// PENDING(gl): no framebuffer objects yet.
void ktgl_framebuffer_load(int32_t) {}
// PENDING(gl): the read-back reports no pixels, as the finished layer does.
int32_t ktgl_map_frame_pixels(void** pixels, int32_t* pitch)
{
    if (pixels) *pixels = nullptr;
    if (pitch) *pitch = 0;
    return 0;
}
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
// PENDING(gl): no server state yet; every capability reads off.
uint8_t glIsEnabled(uint32_t) { return 0; }
// PENDING(gl): no server state yet; the value reads 0.
void glGetBooleanv(uint32_t, uint8_t* value)
{
    if (value) *value = 0;
}
// PENDING(gl): no server state yet; the value reads 0.
void glGetIntegerv(uint32_t, int32_t* value)
{
    if (value) *value = 0;
}
// PENDING(gl): no buffer objects yet; nothing is written.
void glGetBufferParameteriv(uint32_t, uint32_t, int32_t*) {}

#include "port/gl/vertex_buffer.h"

// PENDING(gl): no vertex buffers yet; nothing to delete.
void free_vertex_buffer(VertexBuffer&) {}

// PENDING(gl): an empty record with the layer's array-buffer target.
void VertexBuffer::init()
{
    num_flip = 0;
    names[0] = names[1] = names[2] = 0;
    current = 0;
    target = GL_ARRAY_BUFFER;
}
// PENDING(gl): no GL buffer exists yet; the record keeps its flip count with name 0.
int32_t VertexBuffer::create(int32_t size, const void*, uint32_t flips, uint32_t)
{
    if (size == 0 || flips < 1 || flips > 3) return -1;
    init();
    num_flip = flips;
    return 0;
}
// PENDING(gl): no GL buffer to delete yet.
void VertexBuffer::release() { init(); }
// PENDING(gl): the slot cycles; no buffer behind it yet.
void VertexBuffer::flip() { current = num_flip ? (current + 1) % num_flip : 0; }
// PENDING(gl): the name of the current slot, 0 when empty.
uint32_t VertexBuffer::current_name() const { return current < num_flip ? names[current] : 0; }
// PENDING(gl): no buffer has a size yet.
int32_t VertexBuffer::get_size() const { return 0; }
// PENDING(gl): no buffer objects yet; no element buffer is made.
uint32_t create_index_buffer(int32_t, const void*) { return 0; }
// PENDING(gl): no buffer objects yet.
void free_index_buffer(uint32_t) {}
