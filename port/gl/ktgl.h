// The GL emulation layer: an OpenGL 1.x-style interface with buffer objects, framebuffer
// objects, occlusion queries and ARB programs over the SDK graphics library. Enumerants are the
// layer's dense ids (ktgl_constants.h); the state lives in the single context (ktgl_context.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/gl/ktgl_constants.h"
#include "port/gl/ktgl_context.h"

// ---- context and frame ----

KtglContext* ktgl_get_context();
// Allocates and constructs the single context and registers it.
void ktgl_create_context();
// Application start: the display lists' start-up, then ktgl_reset_context; 1.
int32_t ktgl_init();
// Rebuilds every default object of the context from a zeroed record; true.
bool ktgl_reset_context();
// Releases the layer's pools, formats, queries, buffers, textures and programs and the
// display target; the display target's release result.
int32_t ktgl_release_resources();
// Frees the texture state's storage and the vertex-format cache, then the context.
void ktgl_destroy_context();
void ktgl_init_programs();
// The application's end-of-frame step and the frame-timing code's present: both end the frame.
void ktgl_swap_buffers();
void ktgl_present();
// Image filters, framebuffer colour target, depth state, heap step, overlay, display lists.
void ktgl_end_frame();
// The pair the GL layer allocates its own objects with (a null argument keeps the old one).
void ktgl_set_allocator(void* (*alloc)(size_t size), void (*free)(void* block));
void* ktgl_alloc(size_t size);
void ktgl_free(void* block);
// No timing source: 0 and false.
bool ktgl_get_frame_time_usec(uint32_t* usec);
bool ktgl_get_vsync_time_usec(uint32_t* usec);

// Reports no pixels of the frame: the pointer and the pitch are cleared (each when given); 0.
int32_t ktgl_map_frame_pixels(void** pixels, int32_t* pitch);

// Clear bits keep their bit values: GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT.
void glClear(uint32_t mask);
void glFlush();

// ---- server state ----

void glEnable(uint32_t cap);
void glDisable(uint32_t cap);
uint8_t glIsEnabled(uint32_t cap);
void glGetBooleanv(uint32_t name, uint8_t* out);
void glGetIntegerv(uint32_t name, int32_t* out);
void glGetFloatv(uint32_t name, float* out);
void glGetMaterialfv(uint32_t face, uint32_t pname, float* out);
void glAlphaFunc(uint32_t func, float ref);
void glBlendColor(float r, float g, float b, float a);
void glBlendEquation(uint32_t mode);
void glBlendEquationSeparate(uint32_t rgb, uint32_t alpha);
void glBlendFunc(uint32_t source, uint32_t destination);
void glBlendFuncSeparate(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha);
void glClearColor(float r, float g, float b, float a);
void glClearDepth(double depth);
void glClearDepthf(float depth);
void glClearStencil(int32_t s);
void glColorMask(bool r, bool g, bool b, bool a);
void glCullFace(uint32_t mode);
void glFrontFace(uint32_t mode);
void glDepthFunc(uint32_t func);
void glDepthMask(bool on);
void glDepthRange(double near_value, double far_value);
void glDepthRangef(float near_value, float far_value);
void glFogf(uint32_t pname, float param);
void glFogfv(uint32_t pname, const float* params);
void glFogi(uint32_t pname, int32_t param);
void glFogiv(uint32_t pname, const int32_t* params);
void glLightf(uint32_t light, uint32_t pname, float param);
void glLightfv(uint32_t light, uint32_t pname, const float* params);
void glLightModelf(uint32_t pname, float param);
void glLightModelfv(uint32_t pname, const float* params);
void glLineWidth(float width);
void glLogicOp(uint32_t op);
void glShadeModel(uint32_t mode);
void glPointSize(float size);
void glMaterialf(uint32_t face, uint32_t pname, float param);
void glMaterialfv(uint32_t face, uint32_t pname, const float* params);
void glPointParameterf(uint32_t pname, float value);
void glPointParameterfv(uint32_t pname, const float* values);
void glPointParameteri(uint32_t pname, int32_t value);
void glPointParameteriv(uint32_t pname, const int32_t* values);
void glPolygonMode(uint32_t face, uint32_t mode);
void glPolygonOffset(float factor, float units);
void glScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void glViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// The stencil calls have no effect.
void glStencilFunc(uint32_t func, int32_t ref, uint32_t mask);
void glStencilFuncSeparate(uint32_t face, uint32_t func, int32_t ref, uint32_t mask);
void glStencilMask(uint32_t mask);
void glStencilMaskSeparate(uint32_t face, uint32_t mask);
void glStencilOp(uint32_t fail, uint32_t depth_fail, uint32_t pass);
void glStencilOpSeparate(uint32_t face, uint32_t fail, uint32_t depth_fail, uint32_t pass);
// Has no effect (the game calls it with 0 and 1).
void ktgl_state_noop(int32_t value);

// ---- attribute stacks (masks keep their bit values) ----

void glPushAttrib(uint32_t mask);
void glPopAttrib();
void glPushClientAttrib(uint32_t mask);
void glPopClientAttrib();

// ---- matrix stacks ----

void glMatrixMode(uint32_t mode);
void glLoadIdentity();
void glLoadMatrixf(const float* m);
void glMultMatrixf(const float* m);
// The argument is a row-major matrix (the transpose of the GL order).
void glLoadTransposeMatrixf(const float* m);
void glMultTransposeMatrixf(const float* m);
void glPushMatrix();
void glPopMatrix();
void glRotatef(float angle, float x, float y, float z);
void glScalef(float x, float y, float z);
void glTranslatef(float x, float y, float z);
void glFrustum(double left, double right, double bottom, double top, double near_value, double far_value);
void glOrtho(double left, double right, double bottom, double top, double near_value, double far_value);
void glFrustumf(float left, float right, float bottom, float top, float near_value, float far_value);
void glOrthof(float left, float right, float bottom, float top, float near_value, float far_value);

// ---- buffer objects ----

namespace KTGLtexture {
// glGenBuffers: free buffer names 1 to 5000 (all 0 when not enough are free).
void gen_buffers(int32_t count, uint32_t* names);
// glGenTextures: free texture names 1 to 1200 (all 0 when not enough are free).
void gen_textures(int32_t count, uint32_t* names);
}  // namespace KTGLtexture

void glDeleteBuffers(int32_t n, const uint32_t* buffers);
bool glIsBuffer(uint32_t buffer);
void glBindBuffer(uint32_t target, uint32_t buffer);
// Gives the bound buffer storage of size bytes; storage of at least that size is kept as it is.
void glBufferData(uint32_t target, intptr_t size, const void* data, uint32_t usage);
// Writes size bytes of data into the bound buffer from byte offset.
void glBufferSubData(uint32_t target, intptr_t offset, intptr_t size, const void* data);
// Writable memory of the bound buffer; null when it cannot be mapped.
void* glMapBuffer(uint32_t target, uint32_t access);
// Hands the mapped bytes back to the buffer; false when nothing was mapped.
bool glUnmapBuffer(uint32_t target);
void glGetBufferParameteriv(uint32_t target, uint32_t pname, int32_t* out);
// Gives the bound array buffer a CPU shadow copy of size bytes of data.
void vertex_buffer_create_helper(uint32_t size, const void* data);
// Defines the vertex layout of the bound array buffer from attribute bits.
void ktgl_buffer_set_layout(uint32_t attributes, uint32_t unused);

// ---- textures ----

void glDeleteTextures(int32_t n, const uint32_t* textures);
uint8_t glIsTexture(uint32_t texture);
void glActiveTexture(uint32_t unit);
void glBindTexture(uint32_t target, uint32_t texture);
// With a pixel buffer bound (the most recent binding of any target), pixels is a byte offset
// into its memory.
void glTexImage2D(uint32_t target, int32_t level, int32_t internal_format, int32_t width, int32_t height,
                  int32_t border, uint32_t format, uint32_t type, const void* pixels);
void glTexImage1D(uint32_t target, int32_t level, int32_t internal_format, int32_t width, int32_t border,
                  uint32_t format, uint32_t type, const void* pixels);
// Both upload a whole level: only a region covering the level is taken.
void glTexSubImage2D(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t format, uint32_t type, const void* pixels);
void glCompressedTexSubImage2D(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t format, int32_t image_size, const void* pixels);
// Read-back of textures made by ktgl_texture_duplicate.
void glGetTexImage(uint32_t target, int32_t level, uint32_t format, uint32_t type, void* pixels);
void glGetCompressedTexImage(uint32_t target, int32_t level, void* pixels);
void glTexParameterf(uint32_t target, uint32_t pname, float value);
void glTexParameterfv(uint32_t target, uint32_t pname, const float* values);
void glTexParameteri(uint32_t target, uint32_t pname, int32_t value);
void glTexParameteriv(uint32_t target, uint32_t pname, const int32_t* values);
void glGetTexParameteriv(uint32_t target, uint32_t pname, int32_t* out);
void glGetTexParameterfv(uint32_t target, uint32_t pname, float* out);
void glGetTexLevelParameteriv(uint32_t target, int32_t level, uint32_t pname, int32_t* out);
void glGetTexLevelParameterfv(uint32_t target, int32_t level, uint32_t pname, float* out);
void glTexEnvf(uint32_t target, uint32_t pname, float value);
void glTexEnvfv(uint32_t target, uint32_t pname, const float* values);
void glTexEnvi(uint32_t target, uint32_t pname, int32_t value);
void glTexEnviv(uint32_t target, uint32_t pname, const int32_t* values);
// User flag bits of a texture entry (bit mod 32).
void ktgl_texture_set_flag(uint32_t texture_name, int32_t bit, bool value);
bool ktgl_texture_test_flag(uint32_t texture_name, int32_t bit);
void ktgl_texture_set_option(uint8_t option);
// Copies the source texture into a new texture and a CPU-readable one under the destination name.
void ktgl_texture_duplicate(uint32_t destination, uint32_t source);
// Vertex-shader texture slots 2048-2051 from texture units 2048-2063.
void ktgl_bind_vertex_texture(uint32_t slot, uint32_t unit);
void ktgl_unbind_vertex_texture(uint32_t slot);

// ---- framebuffer objects ----

void glGenFramebuffersEXT(int32_t n, uint32_t* names);
void glDeleteFramebuffersEXT(int32_t n, const uint32_t* names);
void glBindFramebufferEXT(uint32_t target, uint32_t framebuffer);
void glFramebufferTexture2DEXT(uint32_t target, uint32_t attachment, uint32_t texture_target, uint32_t texture,
                               int32_t level, uint32_t samples);
uint32_t glCheckFramebufferStatusEXT(uint32_t target);
// Renderbuffers have no effect.
void glGenRenderbuffersEXT(int32_t n, uint32_t* names);
void glBindRenderbufferEXT(uint32_t target, uint32_t renderbuffer);
void glRenderbufferStorageEXT(uint32_t target, uint32_t internal_format, int32_t width, int32_t height);
void glFramebufferRenderbufferEXT(uint32_t target, uint32_t attachment, uint32_t renderbuffer_target,
                                  uint32_t renderbuffer);
void glDeleteRenderbuffersEXT(int32_t n, const uint32_t* names);
// Copies the bound framebuffer's texture level into the bound render target.
void ktgl_framebuffer_load(int32_t flag);
void glCopyTexSubImage2D(uint32_t target, int32_t level, int32_t x_offset, int32_t y_offset, int32_t x, int32_t y,
                         int32_t width, int32_t height);
void glCopyTexImage2D(uint32_t target, int32_t level, uint32_t internal_format, int32_t x, int32_t y, int32_t width,
                      int32_t height, int32_t border);

// ---- occlusion queries ----

void glGenQueries(int32_t n, uint32_t* names);
void glDeleteQueries(int32_t n, const uint32_t* names);
uint8_t glIsQuery(uint32_t name);
void glBeginQuery(uint32_t target, uint32_t name);
void glEndQuery(uint32_t target);
void glGetQueryObjectiv(uint32_t name, uint32_t pname, int32_t* out);
void glGetQueryObjectuiv(uint32_t name, uint32_t pname, uint32_t* out);
void glGetQueryiv(uint32_t target, uint32_t pname, int32_t* out);

// ---- display lists (nothing is recorded) ----

void glNewList(uint32_t list, uint32_t mode);
void glEndList();
void glCallList(uint32_t list);
void glCallLists(int32_t n, uint32_t type, const void* lists);
void glListBase(uint32_t base);
void glDeleteLists(uint32_t list, int32_t range);
uint32_t glGenLists(int32_t range);
uint8_t glIsList(uint32_t list);

// ---- client arrays, draws and programs ----

void glColor4f(float r, float g, float b, float a);
void glColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Multiplies the current matrix by a look-at view.
void gluLookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
               double up_x, double up_y, double up_z);
void glEnableVertexAttribArray(int32_t index);
void glVertexAttribPointer(int32_t index, int32_t size, int32_t type, bool normalized, int32_t stride,
                           const void* pointer);
void glPixelStorei(uint32_t pname, int32_t param);
uint32_t glGetError();
// The text of an error code.
const char* gluErrorString(uint32_t error);
void glProgramEnvParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w);
void glEnableClientState(uint32_t array);
void glDisableClientState(uint32_t array);
void glClientActiveTexture(uint32_t unit);
void glVertexPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glColorPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glDrawArrays(uint32_t mode, int32_t first, int32_t count);
void glProgramLocalParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w);
void glNormalPointer(uint32_t type, int32_t stride, const void* pointer);
void glTexCoordPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glDrawRangeElements(uint32_t mode, uint32_t start, uint32_t end, int32_t count, uint32_t type,
                         const void* indices);
// Before a draw: binds the selected programs and uploads their dirty parameters.
void ktgl_program_flush();
// After a draw: the bound fragment program's post-draw step.
void ktgl_program_post_draw();
// True makes the buffer bound to GL_ARRAY_BUFFER the current vertex source; false clears it.
void ktgl_use_array_buffer(bool use);

// The layer's programs and their flush, immediate mode and draws, and the GLU helpers.
#include "port/gl/gl_draw.h"
#include "port/gl/gl_program.h"
#include "port/gl/glu.h"

// Calls of the scene renderer's resources outside the layer's own parts.
// Defines a level of one of the four S3TC formats from size bytes of blocks.
void glCompressedTexImage2D(uint32_t target, int32_t level, uint32_t internal_format, int32_t width, int32_t height,
                            int32_t border, int32_t size, const void* data);
void glDrawBuffer(uint32_t buffer);
void glReadBuffer(uint32_t buffer);
