// The team emblem texture cache: the sprite sets of every emblem the team-battle data uses,
// loaded together on the first request and released together on the last release.
#pragma once

#include <cstdint>
#include <map>

class GmKotDat;

struct TeamEmbInfo {
    uint8_t emblem_id = 0;  // 1-based; 0 none
    int32_t sprite_id = -1;
    int32_t sprite_set_id = -1;
};

using TeamEmblemLookup = bool (*)(int32_t emblem_index, int32_t* sprite_id, int32_t* set_id);

void team_emblem_cache_create();
void team_emblem_cache_destroy();
void team_emblem_cache_request();
bool team_emblem_cache_loading();
void team_emblem_cache_release();

// A request with the given data and emblem lookup (the plain request uses the loaded data and
// the platform's lookup).
void team_emblem_cache_request_with(const GmKotDat* data, TeamEmblemLookup lookup);
// The cache's entries and request count; null and 0 without a cache.
const std::map<uint8_t, TeamEmbInfo>* team_emblem_cache_entries();
int32_t team_emblem_cache_requests();
