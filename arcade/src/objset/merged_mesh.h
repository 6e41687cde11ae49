// Merged meshes: several skinned objects joined into one object ("MERGE_OBJ") with one mesh,
// one material and at most two submeshes (one triangle strip, one triangle list), over one
// merged skin ("MERGE_SKIN") holding the union of their bones. The records are laid out as in
// an object file, so the object-set buffer code and the object drawing take them unchanged.
#pragma once

#include <cstdint>
#include <set>

#include "arcade/src/objset/objset.h"

// The merged skin's indices of the bones a group's submeshes name, ascending.
using MergeBoneSet = std::set<uint16_t>;

// Index of the first bone of the skin named `name` (by text); -1 when none.
int32_t find_bone_name(const SkinRecord* skin, const char* name);
// The union of the skins' bones, keyed by the address of their name strings: a name stored
// once and shared is one bone, taking the id and inverse bind matrix of the first skin holding
// it. Null, with nothing left allocated, when an allocation fails.
SkinRecord* merge_skins(int32_t count, const SkinRecord* const* skins);
void merge_collect_bones(MergeBoneSet& used, int32_t count, const ObjectRecord* const* objects,
                         const SkinRecord* const* skins, const SkinRecord* merged);
// The merged object of the objects (object i has skin i; every bone name must be in the merged
// skin). Null, with nothing left allocated, when an allocation fails or the merged vertex count
// would reach 0xFFFF (the strip restart index).
ObjectRecord* merge_objects(int32_t count, const ObjectRecord* const* objects, const SkinRecord* const* skins,
                            const SkinRecord* merged);
void free_merged_object(ObjectRecord* object);
void free_merged_skin(SkinRecord* skin);
// Frees the vertex streams of every mesh and clears their pointers.
void free_merged_streams(ObjectRecord* object);
