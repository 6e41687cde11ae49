// Placeholders of the 2D layout, sprite and text layer until it exists.
#include "arcade/src/aet/aet_systems.h"
#include "arcade/src/aet/font_image.h"

// PENDING(aet): no font images yet; there are no caches to empty.
void font_image_reset() {}
// PENDING(aet): no font images yet; nothing is requested.
void font_image_load() {}
// PENDING(aet): no font images yet; nothing is loading.
bool font_image_is_loading() { return false; }
// PENDING(aet): nothing constructed at load yet; to build: the File request of the font images.
void static_objects_font_image() {}
