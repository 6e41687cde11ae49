// GL state changes of object drawing that the GL state cache records, and the material fields
// both the geometry and the material state read.
#pragma once

#include <cstdint>

struct MaterialRecord;
struct MaterialTextureSlot;
struct SubmeshDrawArgs;

// The material's shader id (stored in place of its name once the set is bound).
int32_t material_shader_id(const MaterialRecord* material);
// The low four bits of a texture slot's kind.
uint32_t texture_slot_kind(const MaterialTextureSlot& slot);

// GL calls that keep the cache in step; each sends only a change where the cache knows the state.
void cache_set_cull_face(bool on);
void cache_set_lighting(bool on);
void cache_set_fog(bool on);
void cache_set_texture_2d(bool on);
void cache_set_two_side(bool on);
void cache_active_texture(uint32_t unit);
void cache_bind_texture_2d(uint32_t name);
void cache_bind_texture_cube(uint32_t name);
void cache_bind_buffer(uint32_t target, uint32_t name);
void cache_blend_func(uint32_t src_rgb, uint32_t dst_rgb, uint32_t src_alpha, uint32_t dst_alpha);
bool cache_cull_face_on();
bool cache_lighting_on();
bool cache_fog_on();
