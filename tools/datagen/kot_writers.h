// Writer of the team-battle enemy data "kotrial_enemy_data.txt": key/value lines of the
// enemies (with their AI parameter keys), special teams, areas, zones, the intruder team and
// the wanderers, with knobs for the section lengths and for keys left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace datagen {

struct KotEnemyIn {
    std::string name = "enemy";
    std::string chara;  // the character's file code
    int32_t fileid = -1;
    int32_t costume1 = 0;
    int32_t costume2 = 0;
    std::string equip1 = "";  // comma-separated item ids
    std::string equip2 = "";
    std::string master_name = "master";
    int32_t pupil_2d_chara = 0;
    int32_t pupil_2d_color = 0;
    int32_t rank = 0;
    bool with_title = true;  // false leaves ".title" out
    int32_t title = 0;
    int32_t ai_attack_param = 0;  // written with the other AI keys (all 0)
};

struct KotTeamIn {
    std::string name = "team";
    int32_t emblem = 0;
    std::string members;  // comma-separated enemy ids
    int32_t boss = 0;
    int32_t boss_cond = 0;
};

struct KotAreaIn {
    std::string name = "area";
    std::string teams;  // comma-separated team ids
    int32_t boss = 0;
    int32_t boss_emblem = 0;
    std::string boss_team_name = "boss team";
    int32_t boss_cond = 0;
    int32_t type = 0;
};

struct KotZoneIn {
    std::string name = "zone";
    std::string areas;
    int32_t boss_area = 0;
};

struct KotWandererIn {
    int32_t cond = 0;
    int32_t cond_param0 = 0;
    int32_t reward = 0;
    int32_t reward_val = 0;
    std::string areas;
    std::string stage = "0,0";
    int32_t defeated = 0;
    int32_t enemy = 0;
};

struct KotDataIn {
    std::vector<KotEnemyIn> enemies;
    std::vector<KotTeamIn> teams;
    std::vector<KotAreaIn> areas;
    std::vector<KotZoneIn> zones;
    std::vector<KotWandererIn> wanderers;
    // Length values written in place of the list sizes (e.g. negative or huge).
    std::optional<std::string> enemy_length, team_length, area_length, zone_length, wanderer_length;
    // The intruder section: written when intruder_length is set.
    std::optional<int32_t> intruder_length;
    int32_t intruder_emblem = 0;
    std::string intruder_team_name = "intruders";
    std::string intruder_member_length = "0";
    std::string intruder_members;
    // The wanderer group: no team name leaves ".team_name" out.
    int32_t wanderer_emblem = 0;
    std::optional<std::string> wanderer_team_name = std::string("wanderers");
};

std::string kot_enemy_data_text(const KotDataIn& in);

// The sample root's enemy data: a zone of two areas, each with a special team and its boss, the
// intruder team and a wanderer.
std::vector<uint8_t> sample_kot_enemy_data();

}  // namespace datagen
