// The team-battle game data as the match side reads it: areas with their boss emblem and
// special teams, the intruder team and the wanderer group.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GmKotDat {
public:
    struct Area {
        uint8_t boss_emblem = 0;
        std::vector<int32_t> teams;  // special-team ids
    };
    struct Team {
        int32_t id = 0;
        uint8_t emblem = 0;
    };

    int32_t area_count() const { return static_cast<int32_t>(areas.size()); }
    const Area* area(int32_t index) const
    {
        return index >= 0 && index < area_count() ? &areas[static_cast<size_t>(index)] : nullptr;
    }
    const Team* team(int32_t id) const
    {
        for (const Team& t : teams)
            if (t.id == id) return &t;
        return nullptr;
    }
    uint8_t intruder_emblem() const { return intruder; }
    uint8_t wanderer_emblem() const { return wanderer; }

    std::vector<Area> areas;
    std::vector<Team> teams;
    uint8_t intruder = 0;
    uint8_t wanderer = 0;
};

// The loaded team-battle data; null while none is loaded.
const GmKotDat* get_gm_kot_dat();
