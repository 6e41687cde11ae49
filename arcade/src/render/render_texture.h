// Render textures: an off-screen target with a colour and a depth texture of the texture
// manager and one GL framebuffer object per mip level.
#pragma once

#include <cstdint>

#include "arcade/src/render/texture.h"

class RenderTexture {
public:
    virtual ~RenderTexture();

    // (Re)creates the textures (ids 0x23000000 | n) and one framebuffer per level; 0 or -1.
    int32_t set_render_target(int32_t width, int32_t height, int32_t max_level, uint32_t color_format,
                              uint32_t depth_format, int32_t target_flag);
    // Attaches GL texture names to the framebuffer of one level; 0 or -1.
    int32_t attach_level(uint32_t texture_target, uint32_t color, int32_t level, uint32_t depth, int32_t target_flag);
    // Uses textures made elsewhere, by GL name (not owned).
    int32_t bind_texture_level(uint32_t color, int32_t level, uint32_t depth);
    // Takes the records (owned from then on) and attaches them at one level.
    int32_t attach_textures(uint32_t texture_target, TEXTURE* color, int32_t level, TEXTURE* depth);
    // Makes count + 1 framebuffers in advance.
    int32_t reserve_fbo(int32_t count);
    int32_t create_fbo(int32_t max_level);
    // Makes a level the draw target and publishes its size to the programs; 0 or -1.
    int32_t begin_render(int32_t level);
    // Back to the frame's own targets.
    static void end_render();
    void bind_texture(int32_t unit);
    void unbind_texture();
    void resolve(int32_t color, int32_t second);
    void release();
    int32_t create_color_renderbuffer(uint32_t format, int32_t width, int32_t height);
    int32_t create_depth_renderbuffer(uint32_t format, int32_t width, int32_t height);

    // The colour texture (or the depth texture of a depth-only target) and its level-0 size.
    TEXTURE* get_texture() const { return color_texture ? color_texture : depth_texture; }
    int32_t get_width() const { return get_texture() ? get_texture()->width : 0; }
    int32_t get_height() const { return get_texture() ? get_texture()->height : 0; }
    uint32_t get_texture_name() const { return get_texture() ? get_texture()->gl_name : 0; }

    TEXTURE* color_texture = nullptr;
    TEXTURE* depth_texture = nullptr;
    int32_t bound_unit = 0;
    int32_t max_level = 0;
    int32_t fbo_count = 0;
    uint32_t* m_fb = nullptr;
    uint32_t color_renderbuffer = 0;
    uint32_t depth_renderbuffer = 0;
};

// A pixel buffer class without function.
class PBuffer {
public:
    virtual ~PBuffer() = default;
    // Called once by the render-pass creation; nothing to do.
    static void module_hook() {}

    int32_t width = 0;
    int32_t height = 0;
};

// Checks the bound framebuffer, printing why it is incomplete; the status.
uint32_t check_framebuffer_status();
// Render texture ids count from 0 again.
void reset_render_texture_ids();
