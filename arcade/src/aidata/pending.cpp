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

#include "arcade/src/aidata/kot_data.h"

// PENDING(aidata): no enemy data store yet; nothing is requested.
void kot_data_request() {}
// PENDING(aidata): no enemy data store yet; nothing is loading.
bool kot_data_loading() { return false; }
// PENDING(aidata): no enemy data store yet.
void kot_data_parse() {}
// PENDING(aidata): no enemy data store yet.
void kot_data_reset() {}
// PENDING(aidata): no enemy data store yet.
void kot_data_reset2() {}

// PENDING(aidata): nothing constructed at load yet; to build: the AiDataRecord emptied by its own clear.
void static_objects_ai_data() {}
