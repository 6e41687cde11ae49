// The GL emulation layer's context and frame operations used by the application shell.
#pragma once

#include <cstddef>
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
// The pair the GL layer allocates its own objects with from then on.
void ktgl_set_allocator(void* (*alloc)(size_t size), void (*free)(void* block));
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

// State names carry the layer's own dense ids.
constexpr uint32_t GL_MODELVIEW_MATRIX = 161;

void glColor4f(float r, float g, float b, float a);
void glEnableVertexAttribArray(int32_t index);
void glVertexAttribPointer(int32_t index, int32_t size, int32_t type, bool normalized, int32_t stride,
                           const void* pointer);
// GL_MODELVIEW_MATRIX: the top of the modelview stack as 16 floats in column order.
void glGetFloatv(uint32_t pname, float* params);

// Start-up state, errors and the framebuffer status (the layer's dense GL ids).
constexpr uint32_t GL_NO_ERROR = 0;
constexpr uint32_t GL_LEQUAL = 24;
constexpr uint32_t GL_BACK = 43;
constexpr uint32_t GL_FRONT_AND_BACK = 46;
constexpr uint32_t GL_CCW = 73;
constexpr uint32_t GL_CULL_FACE = 122;
constexpr uint32_t GL_DEPTH_TEST = 141;
constexpr uint32_t GL_DITHER = 169;
constexpr uint32_t GL_UNPACK_ALIGNMENT = 214;
constexpr uint32_t GL_FILL = 398;
constexpr uint32_t GL_SMOOTH = 403;
constexpr uint32_t GL_FRAMEBUFFER_COMPLETE_EXT = 2586;
constexpr uint32_t GL_FRAMEBUFFER_EXT = 2613;

void glClearDepth(double depth);
void glClearStencil(int32_t s);
void glShadeModel(uint32_t mode);
void glPolygonMode(uint32_t face, uint32_t mode);
void glEnable(uint32_t cap);
void glDisable(uint32_t cap);
void glDepthFunc(uint32_t func);
void glFrontFace(uint32_t mode);
void glCullFace(uint32_t mode);
void glPixelStorei(uint32_t pname, int32_t param);
uint32_t glGetError();
// The text of an error code.
const char* gluErrorString(uint32_t error);
uint32_t glCheckFramebufferStatusEXT(uint32_t target);

// Pixel buffers and textures (Khronos values for targets, formats and usages).
constexpr uint32_t GL_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t GL_UNSIGNED_SHORT = 0x1403;
constexpr uint32_t GL_FLOAT = 0x1406;
constexpr uint32_t GL_ARRAY_BUFFER = 0x8892;
constexpr uint32_t GL_DYNAMIC_DRAW = 0x88E8;
constexpr uint32_t GL_LUMINANCE = 0x1909;
constexpr uint32_t GL_LUMINANCE8 = 0x8040;
constexpr uint32_t GL_TEXTURE_2D = 0x0DE1;
constexpr uint32_t GL_TEXTURE_RECTANGLE = 0x84F5;
constexpr uint32_t GL_PIXEL_UNPACK_BUFFER = 0x88EC;
constexpr uint32_t GL_STREAM_DRAW = 0x88E0;
constexpr uint32_t GL_WRITE_ONLY = 0x88B9;

void glGenBuffers(int32_t n, uint32_t* buffers);
void glDeleteBuffers(int32_t n, const uint32_t* buffers);
void glBindBuffer(uint32_t target, uint32_t buffer);
// Gives the bound buffer size bytes (of data, or undefined when data is null).
void glBufferData(uint32_t target, intptr_t size, const void* data, uint32_t usage);
// Writable memory of the bound buffer; null when it cannot be mapped.
void* glMapBuffer(uint32_t target, uint32_t access);
// Hands the mapped bytes back to the buffer; false when they were lost.
bool glUnmapBuffer(uint32_t target);
void glBindTexture(uint32_t target, uint32_t texture);
// With a pixel-unpack buffer bound, pixels is a byte offset into that buffer.
void glTexImage2D(uint32_t target, int32_t level, int32_t internal_format, int32_t width, int32_t height,
                  int32_t border, uint32_t format, uint32_t type, const void* pixels);

// Fog and the program environment parameters (the layer's dense GL ids).
constexpr uint32_t GL_EXP = 70;
constexpr uint32_t GL_EXP2 = 71;
constexpr uint32_t GL_FOG = 133;
constexpr uint32_t GL_FOG_INDEX = 134;
constexpr uint32_t GL_FOG_DENSITY = 135;
constexpr uint32_t GL_FOG_START = 136;
constexpr uint32_t GL_FOG_END = 137;
constexpr uint32_t GL_FOG_MODE = 138;
constexpr uint32_t GL_FOG_COLOR = 139;
constexpr uint32_t GL_LINEAR = 428;
constexpr uint32_t GL_VERTEX_PROGRAM_ARB = 1095;
constexpr uint32_t GL_FRAGMENT_PROGRAM_ARB = 1163;

void glFogi(uint32_t pname, int32_t param);
void glFogf(uint32_t pname, float param);
void glFogfv(uint32_t pname, const float* params);
void glProgramEnvParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w);

// The modelview stack.
void glPushMatrix();
void glPopMatrix();
void glRotatef(float angle, float x, float y, float z);
void glMultTransposeMatrixf(const float* m);

// Points, attribute stacks, client arrays and programs of the effect draws (the layer's dense
// GL ids; attribute masks keep their bit values).
constexpr uint32_t GL_POINTS = 2;
constexpr uint32_t GL_TRIANGLES = 6;
constexpr uint32_t GL_SCISSOR_TEST = 180;
constexpr uint32_t GL_COLOR_CLEAR_VALUE = 183;
constexpr uint32_t GL_VERTEX_ARRAY = 299;
constexpr uint32_t GL_NORMAL_ARRAY = 300;
constexpr uint32_t GL_COLOR_ARRAY = 301;
constexpr uint32_t GL_TEXTURE0 = 541;
constexpr uint32_t GL_POINT_SIZE_MIN = 652;
constexpr uint32_t GL_POINT_SIZE_MAX = 653;
constexpr uint32_t GL_POINT_DISTANCE_ATTENUATION = 654;
constexpr uint32_t GL_VERTEX_PROGRAM_POINT_SIZE = 717;
constexpr uint32_t GL_POINT_SPRITE_COORD_ORIGIN = 785;
constexpr uint32_t GL_LOWER_LEFT = 786;
constexpr uint32_t GL_UPPER_LEFT = 787;
constexpr uint32_t GL_POINT_SPRITE = 792;
constexpr uint32_t GL_COORD_REPLACE = 793;
constexpr uint32_t GL_ALL_ATTRIB_BITS = 0xFFFFFFFFu;
constexpr uint32_t GL_ENABLE_BIT = 0x2000;
constexpr uint32_t GL_VIEWPORT_BIT = 0x800;
constexpr uint32_t GL_SCISSOR_BIT = 0x80000;
constexpr uint32_t GL_CLIENT_VERTEX_ARRAY_BIT = 0x2;
constexpr uint32_t GL_CLIENT_ALL_ATTRIB_BITS = 0xFFFFFFFFu;
constexpr uint32_t GL_LINES = 3;
constexpr uint32_t GL_TRIANGLE_STRIP = 7;
constexpr uint32_t GL_ONE = 1;
constexpr uint32_t GL_SRC_ALPHA = 31;
constexpr uint32_t GL_ONE_MINUS_SRC_ALPHA = 32;
constexpr uint32_t GL_BLEND = 172;
constexpr uint32_t GL_TEXTURE_COORD_ARRAY = 303;

void glPushAttrib(uint32_t mask);
void glPopAttrib();
void glPushClientAttrib(uint32_t mask);
void glPopClientAttrib();
void glEnableClientState(uint32_t array);
void glDisableClientState(uint32_t array);
void glVertexPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glColorPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glDrawArrays(uint32_t mode, int32_t first, int32_t count);
void glPointSize(float size);
void glPointParameterf(uint32_t pname, float value);
void glPointParameterfv(uint32_t pname, const float* values);
void glPointParameteri(uint32_t pname, int32_t value);
void glActiveTexture(uint32_t unit);
void glTexEnvi(uint32_t target, uint32_t pname, int32_t value);
void glColorMask(bool r, bool g, bool b, bool a);
void glViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void glScissor(int32_t x, int32_t y, int32_t width, int32_t height);
void glProgramLocalParameter4fARB(uint32_t target, uint32_t index, float x, float y, float z, float w);
void glNormalPointer(uint32_t type, int32_t stride, const void* pointer);
void glTexCoordPointer(int32_t size, uint32_t type, int32_t stride, const void* pointer);
void glDrawRangeElements(uint32_t mode, uint32_t start, uint32_t end, int32_t count, uint32_t type,
                         const void* indices);
void glBlendFunc(uint32_t source, uint32_t destination);
void glDepthMask(bool on);
bool glIsBuffer(uint32_t buffer);
// Writes size bytes of data into the bound buffer from byte offset.
void glBufferSubData(uint32_t target, intptr_t offset, intptr_t size, const void* data);
// Before a draw: binds the selected programs and uploads their dirty parameters.
void ktgl_program_flush();
// After a draw: the bound fragment program's post-draw step.
void ktgl_program_post_draw();
bool ktgl_texture_test_flag(uint32_t texture_name, int32_t bit);
void ktgl_texture_set_flag(uint32_t texture_name, int32_t bit, bool value);
// True makes the buffer bound to GL_ARRAY_BUFFER the current vertex source; false clears it.
void ktgl_use_array_buffer(bool use);

// The GL layer's texture and buffer names.
namespace KTGLtexture {
// Hands out free buffer names 1 to 5000 (0 when none is left).
void gen_buffers(int32_t count, uint32_t* names);
}  // namespace KTGLtexture

// Point sprites, texture units and blending of the point and map passes (dense GL ids).
constexpr uint32_t GL_TEXTURE_ENV = 420;
constexpr uint32_t GL_FUNC_ADD = 974;
constexpr uint32_t GL_FUNC_REVERSE_SUBTRACT = 978;

void glBlendEquation(uint32_t mode);

// Matrix stacks, texture units, texture parameters and blending of the camera and the sprite
// drawing (the layer's dense GL ids).
constexpr uint32_t GL_ZERO = 0;
constexpr uint32_t GL_LINE_LOOP = 4;
constexpr uint32_t GL_QUADS = 9;
constexpr uint32_t GL_ONE_MINUS_SRC_COLOR = 30;
constexpr uint32_t GL_DST_COLOR = 35;
constexpr uint32_t GL_TEXTURE_BORDER_COLOR = 322;
constexpr uint32_t GL_MODELVIEW = 378;
constexpr uint32_t GL_PROJECTION = 379;
constexpr uint32_t GL_REPLACE = 405;
constexpr uint32_t GL_MODULATE = 416;
constexpr uint32_t GL_TEXTURE_ENV_MODE = 418;
constexpr uint32_t GL_TEXTURE_WRAP_S = 435;
constexpr uint32_t GL_TEXTURE_WRAP_T = 436;
constexpr uint32_t GL_CLAMP_TO_BORDER = 599;
constexpr uint32_t GL_TRANSPOSE_MODELVIEW_MATRIX = 602;
constexpr uint32_t GL_TRANSPOSE_PROJECTION_MATRIX = 603;
constexpr uint32_t GL_COMBINE = 612;
constexpr uint32_t GL_COMBINE_RGB = 613;
constexpr uint32_t GL_COMBINE_ALPHA = 614;
constexpr uint32_t GL_MATRIX0_ARB = 1131;

void glMatrixMode(uint32_t mode);
void glLoadIdentity();
// Multiplies the current matrix by a perspective frustum with depth mapped to 0..1.
void glFrustum(double left, double right, double bottom, double top, double near_z, double far_z);
// Multiplies the current matrix by a look-at view.
void gluLookAt(double eye_x, double eye_y, double eye_z, double centre_x, double centre_y, double centre_z,
               double up_x, double up_y, double up_z);
// Loads the current matrix from a row-major matrix.
void glLoadTransposeMatrixf(const float* m);
void glClientActiveTexture(uint32_t unit);
void glTexParameteri(uint32_t target, uint32_t pname, int32_t value);
void glTexParameterfv(uint32_t target, uint32_t pname, const float* values);
void glCompressedTexSubImage2D(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                               uint32_t format, int32_t image_size, const void* pixels);
void glGetCompressedTexImage(uint32_t target, int32_t level, void* pixels);
void glTexEnvf(uint32_t target, uint32_t pname, float value);
void glBlendFuncSeparate(uint32_t source_rgb, uint32_t destination_rgb, uint32_t source_alpha,
                         uint32_t destination_alpha);
void glColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Textures, framebuffer objects, programs and state queries of the scene renderer's resources
// (the layer's dense GL ids).
constexpr uint32_t GL_NONE = 0;
constexpr uint32_t GL_LIGHTING = 125;
constexpr uint32_t GL_TEXTURE_BINDING_2D = 298;
constexpr uint32_t GL_UNSIGNED_INT = 352;
constexpr uint32_t GL_DEPTH_COMPONENT = 386;
constexpr uint32_t GL_ALPHA = 390;
constexpr uint32_t GL_RGB = 391;
constexpr uint32_t GL_RGBA = 392;
constexpr uint32_t GL_LUMINANCE_ALPHA = 394;
constexpr uint32_t GL_NEAREST = 427;
constexpr uint32_t GL_LINEAR_MIPMAP_LINEAR = 432;
constexpr uint32_t GL_TEXTURE_MAG_FILTER = 433;
constexpr uint32_t GL_TEXTURE_MIN_FILTER = 434;
constexpr uint32_t GL_ALPHA8 = 443;
constexpr uint32_t GL_LUMINANCE8_ALPHA8 = 452;
constexpr uint32_t GL_INTENSITY = 456;
constexpr uint32_t GL_INTENSITY8 = 458;
constexpr uint32_t GL_RGB5 = 462;
constexpr uint32_t GL_RGB8 = 463;
constexpr uint32_t GL_RGBA4 = 468;
constexpr uint32_t GL_RGB5_A1 = 469;
constexpr uint32_t GL_RGBA8 = 470;
constexpr uint32_t GL_TEXTURE_WRAP_R = 517;
constexpr uint32_t GL_UNSIGNED_SHORT_5_6_5_REV = 521;
constexpr uint32_t GL_UNSIGNED_SHORT_4_4_4_4_REV = 522;
constexpr uint32_t GL_UNSIGNED_SHORT_1_5_5_5_REV = 523;
constexpr uint32_t GL_CLAMP_TO_EDGE = 530;
constexpr uint32_t GL_TEXTURE_BASE_LEVEL = 533;
constexpr uint32_t GL_TEXTURE_MAX_LEVEL = 534;
constexpr uint32_t GL_ACTIVE_TEXTURE = 573;
constexpr uint32_t GL_TEXTURE_CUBE_MAP = 582;
constexpr uint32_t GL_TEXTURE_BINDING_CUBE_MAP = 583;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_POSITIVE_X = 584;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_NEGATIVE_X = 585;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_POSITIVE_Y = 586;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_NEGATIVE_Y = 587;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_POSITIVE_Z = 588;
constexpr uint32_t GL_TEXTURE_CUBE_MAP_NEGATIVE_Z = 589;
constexpr uint32_t GL_BLEND_DST_RGB = 636;
constexpr uint32_t GL_BLEND_SRC_RGB = 637;
constexpr uint32_t GL_BLEND_DST_ALPHA = 638;
constexpr uint32_t GL_BLEND_SRC_ALPHA = 639;
constexpr uint32_t GL_DEPTH_COMPONENT16 = 641;
constexpr uint32_t GL_DEPTH_COMPONENT24 = 642;
constexpr uint32_t GL_ARRAY_BUFFER_BINDING = 683;
constexpr uint32_t GL_ELEMENT_ARRAY_BUFFER_BINDING = 684;
constexpr uint32_t GL_VERTEX_PROGRAM_TWO_SIDE = 791;
constexpr uint32_t GL_RGBA32F = 824;
constexpr uint32_t GL_RGBA16F = 826;
constexpr uint32_t GL_PROGRAM_LENGTH_ARB = 1096;
constexpr uint32_t GL_PROGRAM_BINDING_ARB = 1103;
constexpr uint32_t GL_LUMINANCE32F_ARB = 1191;
constexpr uint32_t GL_TEXTURE_MAX_ANISOTROPY_EXT = 1946;
constexpr uint32_t GL_COMPRESSED_RGB_S3TC_DXT1_EXT = 2026;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT1_EXT = 2027;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT3_EXT = 2028;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT5_EXT = 2029;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT = 2587;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT = 2588;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT = 2589;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT = 2590;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT = 2591;
constexpr uint32_t GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT = 2592;
constexpr uint32_t GL_FRAMEBUFFER_UNSUPPORTED_EXT = 2593;
constexpr uint32_t GL_COLOR_ATTACHMENT0_EXT = 2595;
constexpr uint32_t GL_DEPTH_ATTACHMENT_EXT = 2611;
constexpr uint32_t GL_RENDERBUFFER_EXT = 2614;
// The two-channel format of the later core sections.
constexpr uint32_t GL_RG = 2716;

namespace KTGLtexture {
// glGenTextures: hands out free texture names 1 to 1200 (all 0 when not enough are free).
void gen_textures(int32_t count, uint32_t* names);
}  // namespace KTGLtexture
void glDeleteTextures(int32_t n, const uint32_t* names);
bool glIsTexture(uint32_t name);
void glTexParameterf(uint32_t target, uint32_t pname, float value);
// Defines a level of one of the four S3TC formats from size bytes of blocks.
void glCompressedTexImage2D(uint32_t target, int32_t level, uint32_t internal_format, int32_t width, int32_t height,
                            int32_t border, int32_t size, const void* data);
// Gives the destination name a texture of the source's size, levels and format and copies every level.
void ktgl_texture_duplicate(uint32_t destination, uint32_t source);
void glGenFramebuffersEXT(int32_t n, uint32_t* names);
void glDeleteFramebuffersEXT(int32_t n, const uint32_t* names);
void glBindFramebufferEXT(uint32_t target, uint32_t name);
// samples: the render-target flag beyond the GL signature.
void glFramebufferTexture2DEXT(uint32_t target, uint32_t attachment, uint32_t texture_target, uint32_t texture,
                               int32_t level, int32_t samples);
void glGenRenderbuffersEXT(int32_t n, uint32_t* names);
void glDeleteRenderbuffersEXT(int32_t n, const uint32_t* names);
void glBindRenderbufferEXT(uint32_t target, uint32_t name);
void glRenderbufferStorageEXT(uint32_t target, uint32_t format, int32_t width, int32_t height);
void glFramebufferRenderbufferEXT(uint32_t target, uint32_t attachment, uint32_t renderbuffer_target,
                                  uint32_t renderbuffer);
void glDrawBuffer(uint32_t buffer);
void glReadBuffer(uint32_t buffer);
// Copies the bound framebuffer's colour texture into its render target (the flag is not read).
void ktgl_framebuffer_load(int32_t flag);
// The frame read-back: the frame's pixels and row pitch; 0.
int32_t ktgl_map_frame_pixels(void** pixels, int32_t* pitch);
void glGenProgramsARB(int32_t n, uint32_t* ids);
void glBindProgramARB(uint32_t target, uint32_t id);
// Loads a shader container (plain or "SLLZ"-packed) into the program bound for the target.
void glProgramStringARB(uint32_t target, int32_t length, const void* string);
void glGetProgramivARB(uint32_t target, uint32_t pname, int32_t* value);
void glGetProgramEnvParameterfvARB(uint32_t target, uint32_t index, float* values);
uint8_t glIsEnabled(uint32_t cap);
void glGetBooleanv(uint32_t pname, uint8_t* value);
void glGetIntegerv(uint32_t pname, int32_t* value);
// Buffer sizes and the row-major modelview (the layer's dense GL ids).
constexpr uint32_t GL_BUFFER_SIZE = 675;
constexpr uint32_t GL_ELEMENT_ARRAY_BUFFER = 682;
void glGetBufferParameteriv(uint32_t target, uint32_t pname, int32_t* params);
