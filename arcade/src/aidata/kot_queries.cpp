// The team-battle progress queries over a defeated-enemy flag set and the loaded store.
#include "arcade/src/aidata/kot_queries.h"

#include <algorithm>
#include <bit>

#include "arcade/src/aidata/gm_kot_dat.h"
#include "arcade/src/aidata/kot_tables.h"

namespace {

// Joins two inputs to answer progress questions: the caller's flag words say which enemies are
// beaten, and the store says which enemy is whose boss or member. Small lookups turn an id into a
// record or null, and the tests build upward from one flag to teams, areas and zones. Nothing is
// cached or written here, so an answer reflects the flags and the store at the time of the call.
// Many queries limit the id before the lookup, so a record the store holds beyond that limit still
// counts as absent.
const GmKotDat* store() { return get_gm_kot_dat(); }

// The limit is tested before the cast: an id such as 65536 would otherwise narrow to team 0.
const KotSpTeamEntry* team_of(uint32_t t)
{
    const GmKotDat* d = store();
    return d && t <= 15 ? d->team(uint16_t(t)) : nullptr;
}

const KotArea* area_of(uint32_t a)
{
    const GmKotDat* d = store();
    return d ? d->area(int32_t(a)) : nullptr;
}

const KotZone* zone_of(uint32_t z)
{
    const GmKotDat* d = store();
    return d ? d->zone(int32_t(z)) : nullptr;
}

bool holds(const std::vector<uint16_t>& list, uint32_t id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

// A missing area counts as a boss not defeated, so callers that need several bosses fail on an
// empty store instead of passing.
bool area_boss_defeated(const uint64_t* f, uint32_t a)
{
    const KotArea* area = area_of(a);
    return area && kot_flag_test(f, area->boss);
}

// Walks the wanderers in store order until the callback returns false. Counting callers return
// true to see the whole list; yes/no callers return their running result, so the first failure
// ends the walk and stays as the answer. Without a store the callback does not run and the caller
// keeps its starting value.
template <class Fn>
void each_wanderer(Fn fn)
{
    const GmKotDat* d = store();
    if (!d) return;
    for (const KotWanderer& w : d->wanderers)
        if (!fn(w)) return;
}

}  // namespace

bool kot_flag_test(const uint64_t* f, uint16_t id)
{
    // Ids come from the data text, so the bound is tested before the word is read; 151 and above
    // read as not defeated. Enemy 70 is bit 6 of word 1 (70 / 64 = 1, 70 % 64 = 6).
    return f && id < kKotFlagCount && (f[id / 64] >> (id % 64) & 1) != 0;
}

// Counts all 192 bits of the three words, including bits 151 to 191, which kot_flag_test does not
// accept.
int32_t kot_count_bits24(const uint64_t* f)
{
    return f ? std::popcount(f[0]) + std::popcount(f[1]) + std::popcount(f[2]) : 0;
}

// The boss is required in both modes; all adds the listed members. A team with an empty member
// list is cleared by its boss alone.
bool kot_team_cleared(const uint64_t* f, uint32_t t, bool all)
{
    const KotSpTeamEntry* team = team_of(t);
    if (!team || !kot_flag_test(f, team->boss)) return false;
    if (!all) return true;
    return std::all_of(team->members.begin(), team->members.end(), [&](uint16_t m) { return kot_flag_test(f, m); });
}

bool kot_area_cleared(const uint64_t* f, uint32_t a, bool all)
{
    const KotArea* area = area_of(a);
    if (!area || a > 8 || !kot_flag_test(f, area->boss)) return false;
    // Areas 6 to 8 are decided by their boss even with all set; areas 0 to 5 then need each listed
    // team cleared, members included.
    if (!all || a > 5) return true;
    return std::all_of(area->teams.begin(), area->teams.end(), [&](uint16_t t) { return kot_team_cleared(f, t, true); });
}

bool kot_zone_cleared(const uint64_t* f, uint32_t z, bool all)
{
    const KotZone* zone = zone_of(z);
    // The boss area decides the result when all is false: the zone's other areas are not looked
    // at. Zone 2 stops here in both modes.
    if (!zone || z > 2 || !kot_area_cleared(f, zone->boss_area, all)) return false;
    if (!all || z == 2) return true;
    return std::all_of(zone->areas.begin(), zone->areas.end(), [&](uint16_t a) { return kot_area_cleared(f, a, true); });
}

int32_t kot_count_cleared_teams(const uint64_t* f, bool all)
{
    int32_t n = 0;
    for (uint32_t t = 0; t <= 15; ++t) n += kot_team_cleared(f, t, all);
    return n;
}

int32_t kot_count_cleared_areas(const uint64_t* f, bool all)
{
    int32_t n = 0;
    for (uint32_t a = 0; a <= 7; ++a) n += kot_area_cleared(f, a, all);
    return n;
}

// Counts records, not distinct enemies: two wanderers naming the same defeated enemy add 2.
int32_t kot_count_defeated_wanderers(const uint64_t* f)
{
    int32_t n = 0;
    each_wanderer([&](const KotWanderer& w) {
        n += kot_flag_test(f, w.enemy);
        return true;
    });
    return n;
}

int32_t kot_team_progress(const uint64_t* f, uint32_t t, bool boss)
{
    const KotSpTeamEntry* team = team_of(t);
    if (!team) return 0;
    int32_t n = 0;
    for (uint16_t m : team->members) n += kot_flag_test(f, m);
    // The boss is added on top of the member count: three beaten members and a beaten boss give 4
    // with boss set, 3 without.
    return n + (boss && kot_flag_test(f, team->boss));
}

int32_t kot_area_team_progress(const uint64_t* f, uint32_t a, bool all)
{
    const KotArea* area = a <= 5 ? area_of(a) : nullptr;
    if (!area) return 0;
    int32_t n = 0;
    for (uint16_t t : area->teams) n += kot_team_cleared(f, t, all);
    return n;
}

int32_t kot_area_progress(const uint64_t* f, uint32_t a)
{
    const KotArea* area = a <= 7 ? area_of(a) : nullptr;
    if (!area) return 0;
    // The area's own boss gives the first point, and areas 6 and 7 end there. With that boss
    // beaten and two teams at 3 and 2, the result is 1 + 3 + 2 = 6.
    int32_t n = kot_flag_test(f, area->boss);
    if (a <= 5)
        for (uint16_t t : area->teams) n += kot_team_progress(f, t, true);
    return n;
}

// Counts entries of the zone's area list, so the boss area adds to the result only if it is listed
// there too.
int32_t kot_zone_progress(const uint64_t* f, uint32_t z, bool all)
{
    const KotZone* zone = z <= 1 ? zone_of(z) : nullptr;
    if (!zone) return 0;
    int32_t n = 0;
    for (uint16_t a : zone->areas) n += kot_area_cleared(f, a, all);
    return n;
}

int32_t kot_zones_cleared(const uint64_t* f, bool all) { return kot_zone_cleared(f, 0, all) + kot_zone_cleared(f, 1, all); }

bool kot_team_boss_ready(const uint64_t* f, uint32_t t)
{
    const KotSpTeamEntry* team = team_of(t);
    // The boss is left out of the count, as boss_cond is compared with beaten members alone. A
    // boss_cond of 0 makes the boss ready at once.
    return team && !kot_flag_test(f, team->boss) && kot_team_progress(f, t, false) >= team->boss_cond;
}

bool kot_area_boss_ready(const uint64_t* f, uint32_t a)
{
    const KotArea* area = a <= 5 ? area_of(a) : nullptr;
    // Passing false counts teams whose boss is beaten, whatever their members: a boss_cond of 3
    // needs three team bosses.
    return area && !kot_flag_test(f, area->boss) && kot_area_team_progress(f, a, false) >= area->boss_cond;
}

bool kot_area_has_team_boss_ready(const uint64_t* f, uint32_t a)
{
    const KotArea* area = a <= 5 ? area_of(a) : nullptr;
    if (!area) return false;
    return std::any_of(area->teams.begin(), area->teams.end(), [&](uint16_t t) { return kot_team_boss_ready(f, t); });
}

bool kot_special_area_open(const uint64_t* f, uint32_t a)
{
    if (a != 6 && a != 7) return false;
    if (area_boss_defeated(f, a)) return false;
    // Area 6 belongs to group 0 and needs the bosses of areas 0 to 3; area 7 belongs to group 1
    // and needs those of 4 and 5.
    const int32_t group = kot_area_group(int32_t(a));
    for (int32_t g = kot_group_first_area(group); g <= kot_group_last_area(group); ++g)
        if (!area_boss_defeated(f, uint32_t(g))) return false;
    return true;
}

bool kot_three_areas_cleared(const uint64_t* f, uint16_t force)
{
    int32_t n = 0;
    for (uint32_t a = 0; a <= 3; ++a) n += area_boss_defeated(f, a);
    // Any three of the four areas are enough, and a nonzero force gives true even without a store.
    return n >= 3 || force != 0;
}

int32_t kot_first_areas_state(const uint64_t* f)
{
    if (!area_boss_defeated(f, 0)) return 0;
    int32_t n = 0;
    for (uint32_t a = 0; a <= 2; ++a) n += area_boss_defeated(f, a);
    // Area 0 is already in the count, so below 2 means neither area 1 nor area 2 is beaten. From 2
    // on the result is 3, rising to 5 once the boss of zone 0's boss area is beaten; an unusable
    // boss area leaves it at 3.
    if (n < 2) return 2;
    const KotZone* zone = zone_of(0);
    if (!zone || zone->boss_area > 8 || !area_of(zone->boss_area)) return 3;
    return area_boss_defeated(f, zone->boss_area) ? 5 : 3;
}

int32_t kot_wanderer_progress(const uint64_t* f, uint32_t a)
{
    int32_t n = 0;
    if (a > 5) return 0;
    each_wanderer([&](const KotWanderer& w) {
        n += kot_flag_test(f, w.enemy) && holds(w.areas, a);
        return true;
    });
    return n;
}

bool kot_area_free_of_wanderers(const uint64_t* f, uint32_t a)
{
    bool free = true;
    // The assignment records the result and also stops the walk at the first undefeated wanderer
    // listing the area. With no store or no wanderers the answer stays true.
    each_wanderer([&](const KotWanderer& w) { return free = kot_flag_test(f, w.enemy) || !holds(w.areas, a); });
    return free;
}

// True when there is nothing to walk, so an empty store passes; kot_all_clear_with_wanderers still
// fails then, because its zone test does.
bool kot_every_wanderer_defeated(const uint64_t* f)
{
    bool all = true;
    each_wanderer([&](const KotWanderer& w) { return all = kot_flag_test(f, w.enemy); });
    return all;
}

bool kot_all_clear_with_wanderers(const uint64_t* f) { return kot_zones_cleared(f, true) >= 2 && kot_every_wanderer_defeated(f); }

// Returns an index into the wanderers, or wanderer_count() when none matches. Without a store it
// returns 0, so compare the result with the count before using it as an index.
uint16_t kot_find_wanderer_by_enemy(uint16_t enemy)
{
    const GmKotDat* d = store();
    if (!d) return 0;
    for (uint32_t n = 0; n < d->wanderer_count(); ++n)
        if (d->wanderers[n].enemy == enemy) return uint16_t(n);
    return uint16_t(d->wanderer_count());
}

uint16_t kot_find_wanderer_cond15()
{
    const GmKotDat* d = store();
    if (!d) return 0;
    for (uint32_t n = 0; n < d->wanderer_count(); ++n)
        if (d->wanderers[n].cond == 15) return uint16_t(n);
    return uint16_t(d->wanderer_count());
}

uint16_t kot_find_wanderer_cond14()
{
    const GmKotDat* d = store();
    if (!d) return 0;
    // The defeated field here comes from the data text, not from a player's flags; a cond 14
    // record without it is passed over.
    for (uint32_t n = 0; n < d->wanderer_count(); ++n)
        if (d->wanderers[n].cond == 14 && d->wanderers[n].defeated) return uint16_t(n);
    return uint16_t(d->wanderer_count());
}

bool kot_zone_free_of_wanderers(const uint64_t* f, uint32_t z)
{
    const KotZone* zone = z <= 1 ? zone_of(z) : nullptr;
    // A missing zone answers false, whereas the area query answers true when it finds no
    // wanderers.
    if (!zone) return false;
    return std::all_of(zone->areas.begin(), zone->areas.end(), [&](uint16_t a) { return kot_area_free_of_wanderers(f, a); });
}

int32_t kot_area_wanderer_count(uint32_t a)
{
    int32_t n = 0;
    if (a > 5) return 0;
    each_wanderer([&](const KotWanderer& w) {
        n += holds(w.areas, a);
        return true;
    });
    return n;
}

int32_t kot_zone_area_count(uint32_t z)
{
    const KotZone* zone = z <= 1 ? zone_of(z) : nullptr;
    return zone ? int32_t(zone->areas.size()) : 0;
}

int32_t kot_area_team_count(uint32_t a)
{
    const KotArea* area = a <= 5 ? area_of(a) : nullptr;
    return area ? int32_t(area->teams.size()) : 0;
}

int32_t kot_team_size(uint32_t t)
{
    const KotSpTeamEntry* team = team_of(t);
    // The extra 1 is the boss, which makes this the highest value kot_team_progress can reach with
    // boss set.
    return team ? int32_t(team->members.size()) + 1 : 0;
}

int32_t kot_area_enemy_total(uint32_t a)
{
    // Areas 6 to 8 hold just their boss and answer 1 without consulting the store.
    if (a == 6 || a == 7 || a == 8) return 1;
    const KotArea* area = a <= 5 ? area_of(a) : nullptr;
    if (!area) return 0;
    // Starts at 1 for the area's boss: teams of 4 and 5 members give 1 + 5 + 6 = 12.
    int32_t n = 1;
    for (uint16_t t : area->teams) n += kot_team_size(t);
    return n;
}

int32_t kot_flag_count() { return int32_t(kKotFlagCount); }

int32_t kot_area_of_enemy(uint16_t e)
{
    const GmKotDat* d = store();
    const KotEnemy* enemy = d ? d->enemy(e) : nullptr;
    if (!enemy) return -1;
    // The lowest matching area wins, either by its boss or by the enemy's team. An enemy with team
    // -1 can match only as an area boss.
    for (int32_t a = 0; a <= 9; ++a) {
        const KotArea* area = d->area(a);
        if (!area) continue;
        if (area->boss == e) return a;
        if (enemy->team != -1 && holds(area->teams, uint32_t(enemy->team))) return a;
    }
    return -1;
}

bool kot_final_boss_defeated(const uint64_t* f) { return area_boss_defeated(f, 8); }

bool kot_both_zones_cleared(const uint64_t* f, bool all) { return kot_zones_cleared(f, all) == 2; }

// Wanderers play no part here, unlike in kot_all_clear_with_wanderers.
bool kot_all_clear(const uint64_t* f) { return kot_both_zones_cleared(f, true); }
