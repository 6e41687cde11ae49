// Placeholders of the object sets until the skinned display exists.
#include "arcade/src/objset/objset_systems.h"

// PENDING(objset): nothing constructed at load yet; to build: the vectors, records, matrix and factor of the skinning.
void static_objects_skinning() {}
