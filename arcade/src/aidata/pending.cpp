// Placeholders of the AI data files and enemy data until it exists.
#include "arcade/src/aidata/aidata_systems.h"

// PENDING(aidata): not built yet; nothing is created.
void create_kot_data() {}
// PENDING(aidata): not built yet; nothing to destroy.
void destroy_kot_data() {}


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


#include "arcade/src/aidata/kot_tables.h"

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

