// Steps the GL layer's own files call on one another; not part of the layer's interface.
#pragma once

#include <cstdint>
#include <cstring>

#include "port/gl/ktgl_context.h"

// Creation flags of the layer's SDK objects: category 15.
constexpr uint32_t kGlObjectFlags = 0xF0000000;
// The path the SDK's private device-context checks report.
constexpr const char* kGsPrivatePath = "sdk/qel_lib4/include/gs/implement/qel_gs_private";

// The size of mip level `level` of a dimension (at least 1).
inline uint32_t ktgl_level_size(uint32_t size, int32_t level)
{
    const uint32_t s = level >= 0 && level < 32 ? size >> level : 0;
    return s ? s : 1;
}

// The parameter block of a single-value call: the value's bits in the first word, zeros
// after, so that a vector parameter named through a single-value call reads no further than
// the block.
struct KtglParamBlock {
    float words[4] = {};
    template <class T>
    explicit KtglParamBlock(T value)
    {
        static_assert(sizeof(T) == 4);
        std::memcpy(words, &value, 4);
    }
};

// The current context (null before creation and after destruction). Every GL call starts by
// reading it, so the layer's own files read the pointer in place rather than through a call.
extern KtglContext* g_ktgl_context;
inline KtglContext* ktgl_current() { return g_ktgl_context; }

// Runs the SDK break hook for a call the layer cannot carry out as asked.
void ktgl_break_hook();

// Buffer objects: release of every record's storage (the records are kept).
void ktgl_buffers_release();
// Textures: release of every entry's handles and level targets and of the render-target
// cache; the destruction frees what storage is left.
void ktgl_textures_release();
void ktgl_textures_destroy();
// The unit and vertex sampler words of a reset context.
void ktgl_textures_reset_samplers();
// The occlusion query objects of the context.
void ktgl_queries_create();
void ktgl_queries_release();

// Client arrays: the null-values step of ktgl_set_attribute_constant for a live context and an
// attribute below 16 (the attribute comes from an array again); nothing without a device
// context.
void ktgl_detach_attribute_constant(KtglContext* c, uint32_t attribute);
// The client arrays of a popped record: the active unit, then every slot specified and
// enabled again as it was.
void ktgl_restore_client_arrays(const KtglClientArrays& record);
