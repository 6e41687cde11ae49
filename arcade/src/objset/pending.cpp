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
