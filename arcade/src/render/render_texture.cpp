// Render textures over the GL layer's framebuffer objects.
#include "arcade/src/render/render_texture.h"

#include <cmath>

#include "arcade/src/render/gpu_event.h"
#include "fw/prj/prj_assert.h"
#include "port/gl/glu.h"
#include "port/gl/ktgl.h"
#include "port/module_heap.h"
#include "sdk/qel_lib4/include/gs/qel_gs_context.h"

namespace {

// Draws into textures through one framebuffer object for each mip level. set_render_target creates
// the colour and depth textures, create_fbo the framebuffer names in m_fb, and attach_level joins
// them; attach_textures and bind_texture_level do the same for textures made elsewhere.
// begin_render and end_render enclose the drawing, after which bind_texture offers the colour
// texture for sampling. release gives everything back and leaves the object ready for a new
// set-up.
constexpr const char* kSourceName = "arcade/src/render_texture";
// Environment parameter slots that begin_render fills with the target size. Programs that use the
// size must read these same numbers.
constexpr uint32_t kVertexTargetSize = 21;
constexpr uint32_t kFragmentTargetSize = 24;

// Combined by OR with kTextureIdRender, so ids stay distinct only while the counter does not reach
// the bits of that base.
uint32_t g_render_texture_id = 0;

// A GL error is printed and work goes on.
void check_gl(int32_t line)
{
    const uint32_t error = glGetError();
    if (error != GL_NO_ERROR) prj::print("** OpenGL ERROR:%s:%d: %s\n", kSourceName, line, gluErrorString(error));
}

// Name 0 means "no texture" to GL, so a null pointer turns into a detach or an unbind.
uint32_t gl_name_of(const TEXTURE* t) { return t ? t->gl_name : 0; }

// A size of 0 gives 0 instead of a division by zero; 256 gives 0.00390625.
float inverse_size(int32_t v) { return std::fabs(float(v)) <= 1e-6f ? 0.0f : 1.0f / float(v); }

// A level that has a framebuffer name.
bool level_in_range(const RenderTexture& rt, int32_t level)
{
    // Both limits are needed: the attach functions change max_level without remaking the
    // framebuffers, so a level can be within max_level and still have no entry in m_fb.
    return level >= 0 && level <= rt.max_level && rt.m_fb && level < rt.fbo_count;
}

}  // namespace

void reset_render_texture_ids() { g_render_texture_id = 0; }

RenderTexture::~RenderTexture() { release(); }

// levels is the highest mip index, so 2 makes levels 0, 1 and 2 with three framebuffers. A format
// of 0 leaves that texture out. After a failure, whatever was already made stays in the object
// until release or the destructor frees it.
int32_t RenderTexture::set_render_target(int32_t width, int32_t height, int32_t levels, uint32_t color_format,
                                         uint32_t depth_format, int32_t target_flag)
{
    if (levels < 0) return -1;
    // Lets a live target be set up again. The check above comes first, so a negative levels leaves
    // the old target intact.
    release();
    if (color_format != 0) {
        color_texture = create_texture_2d(kTextureIdRender | g_render_texture_id, color_format, width, height, levels,
                                          nullptr);
        if (!color_texture) return -1;
        // Counted only after success, so a failed creation does not use up an id.
        ++g_render_texture_id;
        if (color_format == GL_RGBA32F) {
            // Sampling a 32-bit float target then returns single texels, without blending
            // neighbours. The binding of the active unit is left at 0.
            glBindTexture(GL_TEXTURE_2D, color_texture->gl_name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, int32_t(GL_NEAREST));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, int32_t(GL_NEAREST));
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    if (depth_format != 0) {
        // The depth texture has only level 0, whatever levels says; attach_level therefore
        // attaches depth at level 0 alone.
        depth_texture = create_texture_2d(kTextureIdRender | g_render_texture_id, depth_format, width, height, 0,
                                          nullptr);
        if (!depth_texture) return -1;
        ++g_render_texture_id;
    }
    // Must be set before the loop, because attach_level refuses levels above max_level.
    max_level = levels;
    if (create_fbo(levels) != 0) return -1;
    for (int32_t i = 0; i <= levels; ++i) {
        if (attach_level(GL_TEXTURE_2D, gl_name_of(color_texture), i, gl_name_of(depth_texture),
                         i == 0 ? target_flag : 1) != 0) {
            prj::print("RenderTexture::set_render_target() error. width=%d height=%d level=%d, pixel_format=%x, "
                       "depth_format=%x\n",
                       width, height, i, color_format, depth_format);
            return -1;
        }
    }
    return 0;
}

// Overwrites m_fb without freeing it, so callers first release the object or check that m_fb is
// null. The array comes from the module heap and must go back there.
int32_t RenderTexture::create_fbo(int32_t levels)
{
    if (levels < 0) return -1;
    auto* names = static_cast<uint32_t*>(module_heap_alloc(0, sizeof(uint32_t) * (size_t(levels) + 1), "FBO", 0));
    if (!names) {
        prj::print("RenderTexture::create_fbo() : mem_malloc() failed.\n");
        return -1;
    }
    for (int32_t i = 0; i <= levels; ++i) names[i] = 0;
    m_fb = names;
    glGenFramebuffersEXT(levels + 1, m_fb);
    fbo_count = levels + 1;
    // On an error the names stay in m_fb, where release will find them.
    return glGetError() == GL_NO_ERROR ? 0 : -1;
}

int32_t RenderTexture::reserve_fbo(int32_t count)
{
    // An existing reservation is kept and counts as success. The argument is passed on as the
    // highest level, so 2 reserves three framebuffers.
    if (m_fb) {
        prj::print("RenderTexture::reserve_fbo() : allreday reserved\n");
        return 0;
    }
    return create_fbo(count);
}

// Wires one level's framebuffer and tests it for completeness. It ends with framebuffer 0 bound
// even on failure, so a caller's own binding is lost.
int32_t RenderTexture::attach_level(uint32_t texture_target, uint32_t color, int32_t level, uint32_t depth,
                                    int32_t target_flag)
{
    if (!level_in_range(*this, level)) return -1;
    int32_t result = 0;
    GpuEvent outer("set_render_target()");
    {
        GpuEvent bind("glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, this->m_fb)");
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fb[level]);
        check_gl(__LINE__);
    }
    if (color != 0) {
        GpuEvent event("glFramebufferTexture2DEXT() color");
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, texture_target, color, level,
                                  target_flag);
        check_gl(__LINE__);
        // The draw and read buffers belong to the bound framebuffer, so they are set for each
        // level.
        glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    } else {
        GpuEvent event("glFramebufferTexture2DEXT() color 0");
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0, 1);
        check_gl(__LINE__);
        // A target without colour must name no draw or read buffer, or the framebuffer would count
        // as incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    if (level == 0) {
        // A depth texture wins over a depth renderbuffer; with neither, the attachment is cleared
        // so that no earlier depth remains.
        if (depth != 0) {
            GpuEvent event("glFramebufferTexture2DEXT() depth");
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, depth, 0, 1);
        } else if (depth_renderbuffer != 0) {
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth_renderbuffer);
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         depth_renderbuffer);
        } else {
            GpuEvent event("glFramebufferTexture2DEXT() depth 0");
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0, 1);
        }
        check_gl(__LINE__);
    }
    // The status is that of the bound framebuffer, so this must come before the unbind.
    if (check_framebuffer_status() != GL_FRAMEBUFFER_COMPLETE_EXT) {
        prj::print("RenderTexture::set_render_target() error. color=%d, level=%d, depth=%d\n", int32_t(color), level,
                   int32_t(depth));
        result = -1;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    check_gl(__LINE__);
    return result;
}

// Takes a bare GL name and does not store it, so begin_render cannot learn its size and
// bind_texture will not bind it. The result tells only whether the framebuffers could be created.
int32_t RenderTexture::bind_texture_level(uint32_t color, int32_t level, uint32_t depth)
{
    max_level = level;
    int32_t result = 0;
    if (!m_fb) result = create_fbo(level);
    attach_level(GL_TEXTURE_2D, color, level, depth, 1);
    return result;
}

int32_t RenderTexture::attach_textures(uint32_t texture_target, TEXTURE* color, int32_t level, TEXTURE* depth)
{
    max_level = level;
    int32_t result = 0;
    if (!m_fb) result = create_fbo(level);
    // Both pointers are now held by the object: release will call release_texture on them, just as
    // for textures it made itself.
    color_texture = color;
    depth_texture = depth;
    attach_level(texture_target, gl_name_of(color), level, gl_name_of(depth), 1);
    return result;
}

// Makes a level the draw target and publishes its size to the programs. The viewport is not
// touched, so the caller has to set it.
int32_t RenderTexture::begin_render(int32_t level)
{
    if (!level_in_range(*this, level)) return -1;
    GpuEvent event("RenderTexture::begin_render()");
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_fb[level]);
    if (check_framebuffer_status() != GL_FRAMEBUFFER_COMPLETE_EXT) {
        prj::print("RenderTexture::begin_render() error. level=%d\n", level);
        return -1;
    }
    const TEXTURE* t = color_texture ? color_texture : depth_texture;
    const int32_t w = t ? t->get_width(level) : 0;
    const int32_t h = t ? t->get_height(level) : 0;
    const float iw = inverse_size(w);
    const float ih = inverse_size(h);
    // Level 0 of a 512x256 target gives (512, 256, 0.001953125, 0.00390625). Without a texture all
    // four are 0.
    glProgramEnvParameter4fARB(GL_VERTEX_PROGRAM_ARB, kVertexTargetSize, float(w), float(h), iw, ih);
    glProgramEnvParameter4fARB(GL_FRAGMENT_PROGRAM_ARB, kFragmentTargetSize, float(w), float(h), iw, ih);
    return 0;
}

void RenderTexture::end_render()
{
    GpuEvent event("RenderTexture::end_render()");
    // Goes back to framebuffer 0, not to the one bound before, so begin and end pairs cannot be
    // nested.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
}

void RenderTexture::bind_texture(int32_t unit)
{
    // Only the latest unit is remembered. After binding on two units, unbind_texture clears the
    // second alone.
    bound_unit = unit;
    glActiveTexture(GL_TEXTURE0 + uint32_t(unit));
    glBindTexture(color_texture ? color_texture->target : GL_TEXTURE_2D, gl_name_of(color_texture));
    // Unit 0 is made active again because other code here, such as set_render_target, binds
    // without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

void RenderTexture::unbind_texture()
{
    glActiveTexture(GL_TEXTURE0 + uint32_t(bound_unit));
    // Uses the target of the current colour texture, so unbind before that texture is released or
    // replaced.
    glBindTexture(color_texture ? color_texture->target : GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
}

void RenderTexture::resolve(int32_t color, int32_t)
{
    if (color) ktgl_framebuffer_load(color);
}

// May be called repeatedly, since each handle is cleared once freed. max_level keeps its value,
// but the null m_fb makes level_in_range refuse every level.
void RenderTexture::release()
{
    if (depth_texture) release_texture(depth_texture);
    if (color_texture) release_texture(color_texture);
    depth_texture = nullptr;
    color_texture = nullptr;
    if (color_renderbuffer) glDeleteRenderbuffersEXT(1, &color_renderbuffer);
    if (depth_renderbuffer) glDeleteRenderbuffersEXT(1, &depth_renderbuffer);
    color_renderbuffer = 0;
    depth_renderbuffer = 0;
    if (m_fb) {
        // The names are read from the m_fb array, so they must be deleted before the array is
        // freed.
        glDeleteFramebuffersEXT(fbo_count, m_fb);
        module_heap_free(0, m_fb);
    }
    m_fb = nullptr;
    fbo_count = 0;
}

namespace {

int32_t create_renderbuffer(RenderTexture& rt, uint32_t* field, uint32_t attachment, uint32_t format, int32_t width,
                            int32_t height)
{
    // The renderbuffer is attached to the framebuffer of level 0, which must therefore exist
    // already, for example through reserve_fbo.
    if (!rt.m_fb || rt.fbo_count < 1) return -1;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, rt.m_fb[0]);
    *field = 0;
    glGenRenderbuffersEXT(1, field);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, *field);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, format, width, height);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, *field);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    return glGetError() == GL_NO_ERROR ? 0 : -1;
}

}  // namespace

int32_t RenderTexture::create_color_renderbuffer(uint32_t format, int32_t width, int32_t height)
{
    return create_renderbuffer(*this, &color_renderbuffer, GL_COLOR_ATTACHMENT0_EXT, format, width, height);
}

int32_t RenderTexture::create_depth_renderbuffer(uint32_t format, int32_t width, int32_t height)
{
    // attach_level uses this renderbuffer for level 0 whenever it is given no depth texture.
    return create_renderbuffer(*this, &depth_renderbuffer, GL_DEPTH_ATTACHMENT_EXT, format, width, height);
}

// Examines whichever framebuffer is bound, so bind the one in question first. It prints the reason
// for an incomplete one and returns the raw status; acting on it is left to the caller.
uint32_t check_framebuffer_status()
{
    const uint32_t status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE_EXT: break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_FORMATS_EXT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER_EXT\n");
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER_EXT\n");
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED_EXT:
        prj::print("glCheckFramebufferStatusEXT() = GL_FRAMEBUFFER_UNSUPPORTED_EXT\n");
        break;
    default: prj::print("status=%x\n", status); break;
    }
    return status;
}
