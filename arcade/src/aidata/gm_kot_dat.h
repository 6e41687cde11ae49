// The team-battle world: the enemies of "./rom/rob_ai/kotrial_enemy_data.txt" with their AI
// parameters, the special teams, areas and zones, the intruder team and the wanderers, in one
// resident store that the boot loads and the team-battle mode reads by id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "arcade/src/ai/ai_param.h"
#include "port/file.h"

// One enemy; also the opponent profile record of the computer opponents. The views point into
// the owned strings of the same record (null while cleared).
struct KotEnemy {
    KotEnemy() = default;
    // A copy is a cleared record: the views would point into the other record's strings.
    KotEnemy(const KotEnemy&) {}
    KotEnemy& operator=(const KotEnemy&) = delete;

    const char* name = nullptr;
    uint8_t chara = 0;
    int32_t fileid = 0;
    const char* pr1 = nullptr;
    const char* pr2 = nullptr;
    uint8_t costume1 = 0;
    uint8_t costume2 = 0;
    uint16_t equip1[24] = {};
    uint16_t equip2[24] = {};
    const char* advice1 = nullptr;
    const char* advice2 = nullptr;
    const char* master_name = nullptr;
    uint8_t pupil_2d_chara = 0;
    uint8_t pupil_2d_color = 0;
    int32_t rank = 0;
    int32_t title = 0;
    std::string name_text, pr1_text, pr2_text, advice1_text, advice2_text, master_name_text;
    int32_t team = -1;  // the team whose members or boss name this enemy
    AiProfileParams ai;
};

// Puts an enemy record into its cleared state.
void kot_profile_clear(KotEnemy* enemy);

struct ProfileRecord;
// A profile of kind 3 from an enemy: its name in both name fields, character, texts, costumes and
// equipment, dated 2008-06-01 02:00:00; a pupil-type enemy shows its master's name, takes its
// pupil look and the intruder team's name as the long name, and its level word is 1.
void kot_profile_from_enemy(ProfileRecord* profile, const KotEnemy* enemy);

struct KotSpTeamEntry {
    const char* name_view = nullptr;
    uint8_t emblem = 0;
    std::vector<uint16_t> members;
    uint16_t boss = 0;
    uint16_t boss_cond = 0;  // members to defeat before the boss
    std::string name;
};

struct KotArea {
    std::string name;
    std::vector<uint16_t> teams;
    uint16_t boss = 0;
    uint8_t boss_emblem = 0;
    std::string boss_team_name;
    uint16_t boss_cond = 0;  // teams to clear before the area boss
    int32_t type = -1;
};

struct KotZone {
    std::string name;
    std::vector<uint16_t> areas;
    uint16_t boss_area = 0;
};

struct KotWanderer {
    int32_t cond = 0;
    int32_t cond_param0 = 0;
    int32_t reward = -1;
    int32_t reward_val = 0;
    std::vector<uint16_t> areas;
    uint16_t enemy = 0;
    int32_t stage[2] = {};
    bool defeated = false;
};

class GmKotDat {
public:
    GmKotDat();
    virtual ~GmKotDat() = default;
    GmKotDat(const GmKotDat&) = delete;
    GmKotDat& operator=(const GmKotDat&) = delete;

    const KotEnemy* enemy(uint16_t id) const { return id < enemies.size() ? &enemies[id] : nullptr; }
    uint32_t enemy_count() const { return uint32_t(enemies.size()); }
    const KotSpTeamEntry* team(uint16_t id) const { return id < teams.size() ? &teams[id] : nullptr; }
    uint32_t team_count() const { return uint32_t(teams.size()); }
    const KotArea* area(int32_t id) const { return uint32_t(id) < areas.size() ? &areas[uint32_t(id)] : nullptr; }
    uint32_t area_count() const { return uint32_t(areas.size()); }
    const KotZone* zone(int32_t id) const { return uint32_t(id) < zones.size() ? &zones[uint32_t(id)] : nullptr; }
    uint32_t zone_count() const { return uint32_t(zones.size()); }
    const KotWanderer* wanderer(uint16_t n) const { return n < wanderers.size() ? &wanderers[n] : nullptr; }
    uint32_t wanderer_count() const { return uint32_t(wanderers.size()); }
    uint32_t intruder_member_count() const { return uint32_t(intruder_members.size()); }
    uint16_t intruder_member(uint16_t i) const { return i < intruder_members.size() ? intruder_members[i] : 0; }
    uint8_t intruder_emblem() const { return intruder_emblem_; }
    uint8_t wanderer_emblem() const { return wanderer_emblem_; }
    const char* intruder_team_name() const { return intruder_team_name_.c_str(); }
    const char* wanderer_team_name() const { return wanderer_team_name_.c_str(); }

    File file;
    int32_t load_count = 0;
    bool parsed = false;
    std::vector<KotEnemy> enemies;
    std::vector<KotSpTeamEntry> teams;
    std::vector<KotArea> areas;
    std::vector<KotZone> zones;
    std::vector<uint16_t> intruder_members;
    uint8_t intruder_emblem_ = 0;
    std::string intruder_team_name_;
    std::vector<KotWanderer> wanderers;
    uint8_t wanderer_emblem_ = 0;
    std::string wanderer_team_name_;
};

// The store made by the start-up list; null before it or when its allocation failed.
GmKotDat* get_gm_kot_dat();

// Empties every list and sets both emblems to 0 and both team names to empty text.
void kot_data_clear(GmKotDat* data);
// Closes the file request and sets the load count to 0.
void kot_data_close(GmKotDat* data);
// The request of a given store; the busy state of a designated store's file request.
void kot_data_request_on(GmKotDat* data);
bool kot_data_loaded_busy(GmKotDat*& data);
// Parses text bytes into a store as a completed load is parsed (the fuzz target's entry).
void kot_data_parse_bytes(GmKotDat* data, const char* bytes, size_t size);
