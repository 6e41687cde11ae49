// The team emblem texture cache.
#include "arcade/src/match/team_emblem.h"

#include <new>

#include "arcade/src/aet/sprite.h"
#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/card/system_layer.h"

namespace {

// The entries are filled when requests goes from 0 to 1 and unloaded when the last request is
// released.
struct TeamEmblemCache {
    std::map<uint8_t, TeamEmbInfo> entries;
    int32_t requests = 0;
};

TeamEmblemCache* g_emblems = nullptr;

void add_emblem(std::map<uint8_t, TeamEmbInfo>& entries, uint8_t emblem)
{
    TeamEmbInfo info;
    info.emblem_id = emblem;
    entries.emplace(emblem, info);  // the first entry of a key stays
}

}  // namespace

void team_emblem_cache_create()
{
    // If the allocation fails the pointer stays null, and the other functions here treat that as
    // an empty cache.
    if (!g_emblems) g_emblems = new (std::nothrow) TeamEmblemCache;
}

void team_emblem_cache_destroy()
{
    // Frees the map without unloading sprite sets, so the last team_emblem_cache_release has to
    // come first.
    delete g_emblems;
    g_emblems = nullptr;
}

void team_emblem_cache_request() { team_emblem_cache_request_with(get_gm_kot_dat(), &team_emblem_lookup); }

void team_emblem_cache_request_with(const GmKotDat* data, TeamEmblemLookup lookup)
{
    if (!g_emblems) return;
    // Later requests are only counted and their data and lookup are ignored; each still needs its
    // own release.
    if (g_emblems->requests >= 1) {
        ++g_emblems->requests;
        return;
    }
    g_emblems->requests = 1;
    auto& entries = g_emblems->entries;
    entries.clear();
    if (data) {
        for (uint32_t i = 0; i < data->area_count(); ++i) {
            const KotArea* area = data->area(int32_t(i));
            if (!area) continue;
            add_emblem(entries, area->boss_emblem);
            for (uint16_t id : area->teams)
                if (const KotSpTeamEntry* team = data->team(id)) add_emblem(entries, team->emblem);
        }
        add_emblem(entries, data->intruder_emblem());
        add_emblem(entries, data->wanderer_emblem());
    }
    for (auto& [key, info] : entries) {
        // Emblem 0 keeps its map entry but has no sprites to load.
        if (info.emblem_id == 0) continue;
        // Emblem ids are 1-based and the lookup index is 0-based: emblem 5 asks for index 4.
        if (lookup && lookup(info.emblem_id - 1, &info.sprite_id, &info.sprite_set_id)) {
            spr_load_set(static_cast<uint32_t>(info.sprite_set_id));
        } else {
            // A zero id marks the entry as not loaded, so the loading test and the release skip
            // it; the map key still holds the emblem.
            info.emblem_id = 0;
        }
    }
}

bool team_emblem_cache_loading()
{
    if (!g_emblems) return false;
    for (const auto& [key, info] : g_emblems->entries)
        if (info.emblem_id != 0 && spr_is_set_loading(static_cast<uint32_t>(info.sprite_set_id))) return true;
    return false;
}

void team_emblem_cache_release()
{
    if (!g_emblems) return;
    // After three requests, two releases lower the count to 1 and the third unloads the sets.
    if (g_emblems->requests >= 2) {
        --g_emblems->requests;
        return;
    }
    for (const auto& [key, info] : g_emblems->entries)
        if (info.emblem_id != 0) spr_unload_set(static_cast<uint32_t>(info.sprite_set_id));
    g_emblems->entries.clear();
    g_emblems->requests = 0;
}

const std::map<uint8_t, TeamEmbInfo>* team_emblem_cache_entries() { return g_emblems ? &g_emblems->entries : nullptr; }

int32_t team_emblem_cache_requests() { return g_emblems ? g_emblems->requests : 0; }
