// Placeholders of the object sets until it exists.
#include "arcade/src/objset/objset_systems.h"

// PENDING(objset): not built yet; nothing is created.
void create_objset_loader() {}
// PENDING(objset): not built yet; nothing to destroy.
void destroy_objset_loader() {}

// PENDING(objset): not built yet; nothing is created.
void create_objset_list() {}
// PENDING(objset): not built yet; nothing to destroy.
void destroy_objset_list() {}

// PENDING(objset): not built yet; nothing is created.
void create_objset_store() {}
// PENDING(objset): not built yet; nothing to destroy.
void destroy_objset_store() {}

#include "arcade/src/objset/objset.h"

// PENDING(objset): no object-set database yet.
void objset_db_reset() {}
// PENDING(objset): no object-set database yet; nothing is loaded.
void load_objset_db() {}
// PENDING(objset): no object-set table yet.
void objset_table_build() {}
// PENDING(objset): no object-set table yet.
void objset_table_clear() {}
// PENDING(objset): no object-set database yet.
void objset_db_close() {}
// PENDING(objset): no object sets yet; no load is started.
int32_t request_objset(uint32_t, int32_t) { return 1; }
// PENDING(objset): no object sets yet; nothing is loading.
bool check_objset_loaded(uint32_t, bool) { return false; }
// PENDING(objset): no object sets yet.
void free_objset(uint32_t) {}

// PENDING(objset): nothing constructed at load yet; to build: the list head of the object sets.
void static_objects_objset() {}
// PENDING(objset): nothing constructed at load yet; to build: the vectors, records, matrix and factor of the skinning.
void static_objects_skinning() {}

#include "arcade/src/objset/objset.h"

// PENDING(objset): no object-set database yet; the id is made from the set and the number.
int32_t objset_get_object_id(uint32_t set, int32_t number) { return int32_t(set << 16) | number; }

#include "arcade/src/objset/objset.h"

// PENDING(objset): no object sets are loaded yet; no object.
const ObjectRecord* objset_get_object(int32_t) { return nullptr; }

// PENDING(objset): no object sets are loaded yet; no extension data.
const ExDataHeader* objset_get_object_ex_data(int32_t, ObjDataSpan*) { return nullptr; }

// PENDING(objset): the skinned display is not built yet; no bone is known by name.
Node* SkinDisp::find_bone(const char*) { return nullptr; }

// PENDING(objset): no object buffers yet.
const uint32_t* objset_get_object_buffer(int32_t, int32_t) { return nullptr; }
// PENDING(objset): no object buffers yet; no dynamic buffer is made.
bool objset_build_vertex_buffer(VertexBuffer*, const ObjMeshRecord*) { return false; }
