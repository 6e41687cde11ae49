// Placeholders of the object sets until the skinned display exists.
#include "arcade/src/objset/objset_systems.h"

// PENDING(objset): nothing constructed at load yet; to build: the vectors, records, matrix and factor of the skinning.
void static_objects_skinning() {}

#include "arcade/src/objset/objset.h"

// PENDING(objset): the skinned display is not built yet; no extension data is handed out.
const ExDataHeader* objset_get_object_ex_data(int32_t, ObjDataSpan*) { return nullptr; }

// PENDING(objset): the skinned display is not built yet; no bone is known by name.
Node* SkinDisp::find_bone(const char*) { return nullptr; }
