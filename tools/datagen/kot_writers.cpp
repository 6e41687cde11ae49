// Writer of the team-battle enemy data.
#include "tools/datagen/kot_writers.h"

namespace datagen {

namespace {

// Appends one "key=value" line to the caller's string. The whole data text is built from such
// calls, section after section, and the sample builder fills a KotDataIn and turns its text into
// bytes. Nothing is quoted or escaped, so a value must not hold a line break. The integer overload
// converts to decimal and ends here.
void line(std::string* out, const std::string& key, const std::string& value) { *out += key + "=" + value + "\n"; }
void line(std::string* out, const std::string& key, int64_t value) { line(out, key, std::to_string(value)); }

}  // namespace

// Sections go out in a fixed order: enemies, teams, areas, zones, the optional intruder team,
// wanderers. Entry indices come from list positions, so reordering a list changes the ids that
// other sections refer to.
std::string kot_enemy_data_text(const KotDataIn& in)
{
    std::string out = "# team-battle enemy data\n";
    // An override replaces only this line's value, while the loop still writes the real entries:
    // with two enemies and "-1" the text says kot_enemy.length=-1 and then lists entries 0 and 1.
    line(&out, "kot_enemy.length", in.enemy_length.value_or(std::to_string(in.enemies.size())));
    for (size_t i = 0; i < in.enemies.size(); ++i) {
        const KotEnemyIn& e = in.enemies[i];
        const std::string p = "kot_enemy." + std::to_string(i);
        line(&out, p + ".name", e.name);
        line(&out, p + ".chara", e.chara);
        line(&out, p + ".fileid", e.fileid);
        line(&out, p + ".pr1", e.name + " first line");
        line(&out, p + ".pr2", e.name + " second line");
        line(&out, p + ".costume1", e.costume1);
        line(&out, p + ".costume2", e.costume2);
        line(&out, p + ".equip1", e.equip1);
        line(&out, p + ".equip2", e.equip2);
        line(&out, p + ".advice1", "advice one");
        line(&out, p + ".advice2", "advice two");
        line(&out, p + ".master_name", e.master_name);
        line(&out, p + ".pupil_2d_chara", e.pupil_2d_chara);
        line(&out, p + ".pupil_2d_color", e.pupil_2d_color);
        line(&out, p + ".rank", e.rank);
        // Leaving the key out differs from a title of 0, which is still written.
        if (e.with_title) line(&out, p + ".title", e.title);
        line(&out, p + ".ai_attack_param", e.ai_attack_param);
        // The literal 0 picks the integer overload, since an integral conversion ranks above
        // building a string from a null pointer.
        for (const char* k : {".ai_guard_ta", ".ai_guard_sy", ".ai_retcntr", ".ai_ukemi", ".ai_start_kamae"})
            line(&out, p + k, 0);
        for (int n = 0; n < 7; ++n) line(&out, p + ".ai_type" + std::to_string(n), 0);
        // Counts from 1 to 6, unlike .ai_type, which runs from 0 to 6.
        for (int n = 1; n <= 6; ++n) line(&out, p + ".ai_nagenuke" + std::to_string(n), 0);
    }
    line(&out, "kotsp_team.length", in.team_length.value_or(std::to_string(in.teams.size())));
    for (size_t i = 0; i < in.teams.size(); ++i) {
        const KotTeamIn& t = in.teams[i];
        const std::string p = "kotsp_team." + std::to_string(i);
        line(&out, p + ".name", t.name);
        line(&out, p + ".emblem", t.emblem);
        line(&out, p + ".member", t.members);
        line(&out, p + ".boss", t.boss);
        line(&out, p + ".boss_cond", t.boss_cond);
    }
    line(&out, "kot_area.length", in.area_length.value_or(std::to_string(in.areas.size())));
    for (size_t i = 0; i < in.areas.size(); ++i) {
        const KotAreaIn& a = in.areas[i];
        const std::string p = "kot_area." + std::to_string(i);
        line(&out, p + ".name", a.name);
        line(&out, p + ".team", a.teams);
        line(&out, p + ".boss", a.boss);
        line(&out, p + ".boss_emblem", a.boss_emblem);
        line(&out, p + ".boss_team_name", a.boss_team_name);
        line(&out, p + ".boss_cond", a.boss_cond);
        line(&out, p + ".type", a.type);
    }
    line(&out, "kot_zone.length", in.zone_length.value_or(std::to_string(in.zones.size())));
    for (size_t i = 0; i < in.zones.size(); ++i) {
        const KotZoneIn& z = in.zones[i];
        const std::string p = "kot_zone." + std::to_string(i);
        line(&out, p + ".name", z.name);
        line(&out, p + ".area", z.areas);
        line(&out, p + ".boss_area", z.boss_area);
    }
    // Tests whether a length is set, not its value: 0 still writes all five lines. Entry 0 is the
    // only one written, even for a length of 2.
    if (in.intruder_length) {
        line(&out, "kot_intruder.length", *in.intruder_length);
        line(&out, "kot_intruder.0.emblem", in.intruder_emblem);
        line(&out, "kot_intruder.0.team_name", in.intruder_team_name);
        line(&out, "kot_intruder.0.member_length", in.intruder_member_length);
        line(&out, "kot_intruder.0.member", in.intruder_members);
    }
    line(&out, "kot_wanderer.emblem", in.wanderer_emblem);
    // An empty name still gives a line with nothing after the equals sign.
    if (in.wanderer_team_name) line(&out, "kot_wanderer.team_name", *in.wanderer_team_name);
    line(&out, "kot_wanderer.length", in.wanderer_length.value_or(std::to_string(in.wanderers.size())));
    for (size_t i = 0; i < in.wanderers.size(); ++i) {
        const KotWandererIn& w = in.wanderers[i];
        const std::string p = "kot_wanderer." + std::to_string(i);
        line(&out, p + ".cond", w.cond);
        line(&out, p + ".cond_param0", w.cond_param0);
        line(&out, p + ".reward", w.reward);
        line(&out, p + ".reward_val", w.reward_val);
        line(&out, p + ".area", w.areas);
        line(&out, p + ".stage", w.stage);
        line(&out, p + ".defeated", w.defeated);
        line(&out, p + ".enemy", w.enemy);
    }
    return out;
}

std::vector<uint8_t> sample_kot_enemy_data()
{
    KotDataIn in;
    const char* const charas[] = {"TOR", "GUL", "LIK", "HOV", "BRE", "NEK"};
    for (int32_t i = 0; i < 6; ++i) {
        KotEnemyIn e;
        e.name = "enemy " + std::to_string(i);
        e.chara = charas[i];
        e.fileid = 2500 + 10 * i;
        e.equip1 = "1,2,3";
        e.rank = i;
        in.enemies.push_back(e);
    }
    // Values fill the fields by position, so a field moved in KotTeamIn would shift them. The
    // first team gets emblem 1, member 0 and boss 1, the second emblem 2, member 2 and boss 3.
    in.teams = {{"first team", 1, "0", 1, 0}, {"second team", 2, "2", 3, 0}};
    in.areas = {{"first area", "0", 1, 10, "first bosses", 0, 0}, {"second area", "1", 3, 11, "second bosses", 0, 0}};
    in.zones = {{"zone", "0,1", 1}};
    // Without this the other intruder fields would be ignored.
    in.intruder_length = 1;
    in.intruder_emblem = 20;
    in.intruder_member_length = "1";
    in.intruder_members = "4";
    in.wanderer_emblem = 21;
    // Enemy 5 is the one index that the teams (0 to 3) and the intruders (4) leave free.
    in.wanderers = {{0, 0, 1, 100, "0,1", "0,0", 0, 5}};
    const std::string text = kot_enemy_data_text(in);
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace datagen
