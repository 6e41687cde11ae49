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
constexpr uint32_t SPR_ANCHOR_C = 0x400000;
constexpr uint32_t SPR_NO_TRANSFORM = 0x8000000;
constexpr uint32_t SPR_NO_BLEND = 0x20000000;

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

    // Appends other at the end of this record's chain and makes it SPR_KIND_LINKED; both
    // are stored records returned by spr_put.
    void link(SprArgs* other);
};

// Puts a record (a sprite's database id becomes its runtime id); the stored copy, or null
// when nothing was stored.
SprArgs* spr_put(SprArgs& args);
