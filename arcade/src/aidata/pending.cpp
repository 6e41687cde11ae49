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

#include "arcade/src/aidata/kot_tables.h"

// PENDING(aidata): no learned-AI records yet; no record data.
int32_t ai_data_record_size() { return 0; }
// PENDING(aidata): no enemy data yet; outside the table.
int32_t kot_rank_table(int32_t, int32_t) { return -1; }
// PENDING(aidata): no enemy data yet; the level stays.
int32_t kot_adjust_level(int32_t level, int32_t, int32_t) { return level; }
// PENDING(aidata): no enemy data yet; nothing is cleared.
bool kot_zone_cleared(const uint64_t*, int32_t) { return false; }
// PENDING(aidata): no enemy data yet; no progress.
int32_t kot_first_areas_state(const uint64_t*) { return 0; }
// PENDING(aidata): no enemy data yet.
bool kot_wanderer_state(const uint64_t*) { return false; }
// PENDING(aidata): no enemy data yet.
bool kot_all_clear(const uint64_t*) { return false; }
// PENDING(aidata): no enemy data yet.
bool kot_special_area_open(const uint64_t*, int32_t) { return false; }

#include "arcade/src/aidata/gm_kot_dat.h"

// PENDING(aidata): no team-battle game data yet.
const GmKotDat* get_gm_kot_dat() { return nullptr; }

#include "arcade/src/aidata/ai_file_mng.h"
#include "arcade/src/ai/ai_brain.h"

// PENDING(aidata): no learned-AI records yet; nothing is written.
bool ai_data_serialize(const AiBrain*, void*, int32_t, int32_t) { return false; }
// PENDING(aidata): no learned-AI records yet.
float ai_data_ratios(const void*) { return 0.0f; }
// PENDING(aidata): no AI file manager yet; no file is queued.
void ai_file_load_into(int32_t, AiBrain*, int32_t) {}
// PENDING(aidata): no AI file manager yet.
void ai_file_mng_clear() {}
// PENDING(aidata): no AI file manager yet; nothing to request.
bool ai_file_mng_request() { return true; }
// PENDING(aidata): no AI file manager yet; nothing loads.
bool ai_file_mng_loading() { return false; }
// PENDING(aidata): no AI file manager yet.
void ai_file_mng_release() {}
// PENDING(aidata): no AI file manager yet; nothing is busy.
bool ai_file_mng_busy() { return false; }
// PENDING(aidata): no AI file manager yet.
void ai_file_mng_step() {}
// PENDING(aidata): no AI file manager yet; nothing is saved.
void ai_file_mng_save() {}
// PENDING(aidata): no learned-AI records yet; nothing is restored.
bool AiBrain::load_record(const void*) { return false; }
