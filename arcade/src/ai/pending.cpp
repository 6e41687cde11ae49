// Placeholders of the fighter AI until it exists.
#include "arcade/src/ai/ai_systems.h"

// PENDING(ai): not built yet; nothing is created.
void create_ai_brains() {}
// PENDING(ai): not built yet; nothing to destroy.
void destroy_ai_brains() {}

// PENDING(ai): not built yet; nothing is created.
void create_ai_chip_table() {}
// PENDING(ai): not built yet; nothing to destroy.
void destroy_ai_chip_table() {}
