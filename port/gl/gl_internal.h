// Steps the GL layer's own files call on one another; not part of the layer's interface.
#pragma once

#include <cstdint>

#include "port/gl/ktgl_context.h"

// The current context (null before creation and after destruction).
KtglContext* ktgl_current();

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
