// One sprite draw request of the sprite manager: a caller fills a record and puts it; the
// manager keeps a copy in the draw list of its layer and priority until that layer is drawn.
#pragma once

#include <cstdint>

#include "fw/prj/vecmath/matrix4f.h"

struct TEXTURE;

enum SprKind : int32_t {
    SPR_KIND_SPRITE = 0,
    SPR_KIND_LINKED = 1,
    SPR_KIND_LINE = 2,
    SPR_KIND_QUAD = 3,
    SPR_KIND_FRAME = 4,
    SPR_KIND_FONT = 5,
    SPR_KIND_LINES = 6,
};

// Draw flags.
constexpr uint32_t SPR_FLIP_X = 0x10000;
constexpr uint32_t SPR_FLIP_Y = 0x20000;
constexpr uint32_t SPR_ANCHOR_TL = 0x40000;
constexpr uint32_t SPR_ANCHOR_TC = 0x80000;
constexpr uint32_t SPR_ANCHOR_TR = 0x100000;
constexpr uint32_t SPR_ANCHOR_ML = 0x200000;
constexpr uint32_t SPR_ANCHOR_C = 0x400000;
constexpr uint32_t SPR_ANCHOR_MR = 0x800000;
constexpr uint32_t SPR_ANCHOR_BL = 0x1000000;
constexpr uint32_t SPR_ANCHOR_BC = 0x2000000;
constexpr uint32_t SPR_ANCHOR_BR = 0x4000000;
constexpr uint32_t SPR_NO_TRANSFORM = 0x8000000;
constexpr uint32_t SPR_OUTLINE = 0x10000000;
constexpr uint32_t SPR_NO_BLEND = 0x20000000;

// Blend modes.
enum SprBlend : int32_t {
    SPR_BLEND_NORMAL = 0,
    SPR_BLEND_SCREEN = 1,
    SPR_BLEND_ADD = 2,
    SPR_BLEND_MULTIPLY = 3,
    SPR_BLEND_COPY = 4,
};

// Runtime sprite ids: bits 0-15 the index in the set, 16-27 the set index, 28-31 the class
// (0 a sprite, 1 a texture of the set).
constexpr int32_t SPR_ID_TEXTURE = 0x10000000;

struct SprArgs {
    // One vertex of a vertex list.
    struct Quad {
        float x, y, z;
        float u, v;
        uint8_t color[4];
    };

    int32_t kind = SPR_KIND_SPRITE;
    int32_t id = -1;              // runtime sprite id; -1 none
    uint32_t color = 0xFFFFFFFF;  // 0xAARRGGBB
    uint32_t flags = 0;
    int32_t blend_mode = 0;
    int32_t layer = -1;  // -1: the manager's default layer
    int32_t layer_offset = 0;
    int32_t priority = 7;
    int32_t resolution_mode = 9;       // screen mode of position and vertices
    int32_t size_resolution_mode = 9;  // screen mode of size and scale
    float anchor[3] = {0.0f, 0.0f, 0.0f};
    float position[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float skew[2] = {0.0f, 0.0f};
    prj::vecmath::Matrix4f matrix{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    TEXTURE* texture = nullptr;
    int32_t shader = 0;  // 0: the default shader
    Quad* vertices = nullptr;
    uint64_t vertex_count = 0;
    uint32_t state = 0;  // bit 0 size set, bit 1 texture rectangle set
    float size[3] = {0.0f, 0.0f, 0.0f};
    float tex_rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // x, y, width, height in texture pixels
    SprArgs* next = nullptr;  // next record of a multi-texture chain

    // One texture of a draw: the texture, its coordinates per corner and the record's flags.
    struct TexCoord {
        TEXTURE* texture;
        float uv[4][2];
        uint32_t flags;
    };

    // Every field back to its default.
    void reset();
    // Each only when not set already (state bits 0 and 1).
    void set_size(float width, float height);
    void set_tex_rect(float x, float y, float width, float height);
    // Appends other at the end of this record's chain and makes it SPR_KIND_LINKED; both
    // are stored records returned by spr_put.
    void link(SprArgs* other);
    // Copies a vertex list into the frame's vertex pool, placed by position and scale, which
    // then become neutral; a list that does not fit the pool attaches nothing.
    void set_vertices(const Quad* quads, uint64_t count);
    // The record's colour becomes the GL current colour.
    void apply_color() const;

    // Draws one record (a linked record draws nothing by itself).
    static void drawObject(SprArgs* r);
    // Converts position and scale of the record and its chain into the game's screen mode.
    static void correctResolution(SprArgs* r);
    // The four corners (top-left, bottom-left, bottom-right, top-right) and, when asked, the
    // matrix that placed them.
    static void calcVertex(SprArgs* r, float corners[4][3], prj::vecmath::Matrix4f* matrix);
    // One texture entry per record of the chain, r first; the number of entries.
    static int32_t calcTexture(SprArgs* r, TexCoord* out, const float corners[4][3]);
    static void drawGlutFont(SprArgs* r);
};
static_assert(sizeof(SprArgs::Quad) == 24);

// The blend factors of a blend mode (source colour, destination colour, source alpha,
// destination alpha); a mode outside 0 to 4 gives those of 0.
void spr_blend_factors(int32_t blend_mode, uint32_t out[4]);
// Draws one quad with count texture units (up to 8) straight through the GL layer.
void spr_draw_multi_texture(const float corners[4][3], const float coordinates[][4][2], int32_t count);
// The set-up and clean-up of a sprite flush without the attribute stacks and markers.
void sprite_gl_begin();
void sprite_gl_end();

// Puts a record (a sprite's database id becomes its runtime id); the stored copy, or null
// when nothing was stored.
SprArgs* spr_put(SprArgs& args);
// Puts a glyph record; its id is a runtime id.
SprArgs* spr_put_font(SprArgs& args);
