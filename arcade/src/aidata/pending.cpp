// Placeholders of the AI data files and enemy data until it exists.
#include "arcade/src/aidata/aidata_systems.h"

// PENDING(aidata): not built yet; nothing is created.
void create_kot_data() {}
// PENDING(aidata): not built yet; nothing to destroy.
void destroy_kot_data() {}

// PENDING(aidata): not built yet; nothing is created.
void create_ai_file_mng() {}
// PENDING(aidata): not built yet; nothing to destroy.
void destroy_ai_file_mng() {}
