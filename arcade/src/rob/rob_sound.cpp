// "ROB_SOUND": the fighters' swings, impacts, falls, wall slams and voices, the character sound
// sets and the cue-name tables by id.
#include "arcade/src/rob/rob_sound.h"

#include <cstdio>
#include <cstring>

#include "arcade/src/motion/mhd_work.h"
#include "arcade/src/rob/rob_bits.h"
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_hit_impl.h"
#include "arcade/src/rob/rob_hit_work.h"
#include "arcade/src/rob/rob_management.h"
#include "arcade/src/sound/sound.h"
#include "arcade/src/stage/stage_sound.h"
#include "port/hook.h"

namespace {

// Maps fight events to cue names and plays them: effects on port 2, voices on port 3 or 4. Two
// tables are built on first use in static storage, one from ids to names and one with a sound set
// per character. TaskRobSound::init attaches the hook handlers, which send hits to play_impact or
// play_guard and floor and wall contacts to the stage sounds, while ctrl polls the fighters for
// swings and cheers. dest must take the same hooks off again.
constexpr int32_t kSePort = 2;
constexpr int32_t kSoundRows = 20;
// The extra row behind the characters. Tables sized kSoundRows + 1 rely on it being equal to
// kSoundRows.
constexpr int32_t kSpecialSet = 20;
constexpr int32_t kVoiceEntries = 4;

// The 18-name table of the motion headers' hit sounds.
const char* const kHitSeNames[18] = {"", "fd_kick_02st", "fd_kick_02st", "fd_kick_02st", "fd_bigpunch01",
                                     "fd_bigpunch01", "fd_summer", "fd_punch_03st", "fd_kick_01st", "fd_kick_01st",
                                     "fd_punch_03st", "fd_new_punch00", "fd_summer", "fd_summer", "fd_summer",
                                     "fd_summer", "fd_summer", "fd_xqxse_sabaki1"};

// id is used directly as the index into the finished table without a check, so each one must be
// below kRobSeNameCount.
struct SeName {
    int16_t id;
    const char* name;
};
// The named ids of the 410-name table; every other id holds the empty name. Runs of numbered
// names are filled in by rob_se_table().
const SeName kSeNames[] = {
    {1, "fd_gard00"}, {2, "fd_kick_02st"}, {3, "fd_summer"}, {4, "fd_sonic_00st"}, {5, "fd_submission01"},
    {6, "fd_xqxse_hone01"}, {8, "fd_xqxse_hone03"}, {9, "fd_xqxse_hone04"}, {10, "fd_xqxse_shime01"},
    {12, "fd_xqxse_shime03"}, {13, "fd_down0244"}, {14, "fd_LANDING_GROUND_HOVAN"}, {15, "fd_xqxse_quick_foot3"},
    {16, "fd_jump_00"}, {17, "fd_jump_00"}, {18, "fd_backroll_00"}, {19, "fd_punch_03st"}, {20, "fd_new_punch00"},
    {21, "fd_punch_00"}, {22, "fd_bigpunch01"}, {23, "fd_kick_01st"}, {24, "fd_kick_01st"}, {25, "fd_kick_01st"},
    {26, "fd_kick_02st"}, {27, "fd_kaze_p00"}, {28, "fd_xqxse_kaze_foot"}, {29, "fd_kaze_p00"},
    {30, "fd_sinkyaku00"}, {31, "fd_guard_off"}, {32, "fd_xqxse_bregg_swing"}, {37, "fd_drill_c"},
    {38, "fd_xqxse_sabaki1"}, {39, "fd_HIGH_AND_C_KICK"}, {41, "fd_xqxse_spirit"}, {42, "fd_xqxse_inashi"},
    {44, "fd_xqxse_uke2"}, {45, "fd_xqxse_bregg_swing"}, {46, "fd_xqxse_vbone_crash1_2"}, {48, "fd_xqxse_sake2"},
    {51, "fd_xq41_bone_002"}, {53, "fd_effect40"}, {54, "fd_LANDING_GROUND_CIMON"},
    {55, "fd_LANDING_GROUND_QUILLAN"}, {56, "fd_xqxse_quick_foot"}, {57, "fd_DOWNS_TAVIN"},
    {59, "fd_DOWNS_QUILLAN"}, {61, "fd_00005144_04"}, {62, "fd_00005144_05"}, {65, "fd_00011383_02"},
    {67, "fd_00011508_14"}, {68, "fd_bigpunch00"}, {87, "fd_xqxse_hand_slap1"}, {88, "fd_xqxse_hand_slap2"},
    {89, "fd_xqxse_hand_slap3"}, {95, "fd_xqxse_sake1"}, {106, "fd_xqv_kaze_foot_slm"}, {107, "fd_xqv_nigiru"},
    {108, "fd_xqv_cloth01"}, {109, "fd_xqv_cloth02"}, {110, "fd_kaze13"}, {111, "fd_kaze34"},
    {112, "fd_xqv_landing_water"}, {113, "fd_xqxse_damage_high"}, {119, "fd_xqv_new01_hit6"},
    {126, "fd_xqv_new01_hit20"}, {128, "fd_xqv_new01_hit22"}, {132, "fd_xqv_new01_hit31"},
    {136, "fd_xqv_new02_hit1"}, {138, "fd_xqv_new02_hit4"}, {144, "fd_xqv_new02_hit19"},
    {147, "fd_xqv_new02_hit22"}, {150, "fd_xqv_new02_hit31"}, {152, "fd_xqv_new02_hit35"},
    {165, "fd_xqv_new04_hit36"}, {167, "fd_xqv_hit_pierce"}, {168, "fd_xq2_pello_pk"}, {169, "fd_xq2_sinkyaku"},
    {170, "fd_xqv_kaihi06"}, {173, "fd_xqv_kachiai"}, {182, "fd_xqv_scratch09"}, {184, "fd_xqv_scratch_punch"},
    {191, "fd_xqv_qil_high_kick"}, {192, "fd_xqv_qil_high_punch01"}, {193, "fd_xqv_qil_high_punch02"},
    {194, "fd_xqv_lik_high_kick"}, {195, "fd_xqv_brg_high_kick"}, {196, "fd_xqv_brg_lariat"},
    {197, "sy_1"}, {198, "sy_2"}, {199, "sy_3"}, {200, "sy_4"}, {201, "sy_5"}, {202, "sy_6"}, {203, "sy_7"},
    {204, "sy_8"}, {205, "sy_9"}, {206, "sy_ana_ringout_02"}, {207, "sy_Draw"}, {208, "sy_Excellent"},
    {209, "sy_fight"}, {210, "sy_GameOver"}, {211, "sy_Go2"}, {212, "sy_K_O"}, {213, "sy_Ready2"},
    {214, "sy_SuddenDeath"}, {215, "sy_TimeUp"}, {216, "sy_charin00st"}, {217, "sy_select_kettei_B"},
    {218, "sy_cursor_move"}, {219, "sy_xqxse_continue_count"}, {220, "zz_foot_def_l_01"},
    {221, "zz_foot_def_l_02"}, {222, "zz_foot_def_m_01"}, {223, "zz_foot_def_m_02"}, {224, "zz_foot_def_s_01"},
    {225, "zz_foot_def_s_02"}, {226, "zz_foot_mtl_l_01"}, {227, "zz_foot_mtl_l_02"}, {228, "zz_foot_mtl_m_01"},
    {229, "zz_foot_mtl_m_02"}, {230, "zz_foot_mtl_s_01"}, {231, "zz_foot_mtl_s_02"}, {232, "sy_xq4ps2_select"},
    {233, "sy_xq4ps2_success"}, {234, "sy_xq4ps2_fail"}, {235, "button05_04"}, {236, "button02_06"},
    {237, "button11_03"}, {238, "xq5r_b_swing01"}, {244, "xq5r_foot01_3"}, {252, "xq5r_harite01"},
    {255, "xq5r_harite04"}, {262, "xq5r_hit_sp01"}, {269, "xq5r_jump01"}, {274, "xq5r_ofe_move02"},
    {280, "xq5r_step01_2"}, {281, "xq5r_step01_3"}, {289, "xq5r_supper02"}, {293, "xq5r_s_swing01"},
    {302, "xq5r_guard03"}, {305, "xq5r_guard06"}, {306, "xq5r_kick01"}, {307, "xq5r_kick02"},
    {308, "xq5r_punch01"}, {310, "xq5r_swing01"}, {311, "xq5r_swing02"}, {313, "xq5r_swing04"},
    {314, "xq5r_chop06"}, {316, "xq5r_punch06_1"}, {329, "fd_xqxse_kick_counter"}, {333, "xq5r_punch_HACK"},
    {334, "xq5r_bnr_auth_swing"}, {335, "fd_WB04_67_03"}, {336, "fd_WB04_67_04"}, {339, "sy_Draw02"},
    {340, "sy_Excellent02"}, {341, "sy_fight02"}, {342, "sy_K_O02"}, {343, "sy_K_O03"}, {344, "sy_TimeUp02"},
    {345, "xq5rft_guard04"}, {346, "xq5rft_guard06"}, {347, "xq5rft_guard08"}, {348, "xq5rft_guard10"},
    {401, "sy_kovra_sudden_death"}, {402, "sy_kovra_ready"}, {403, "sy_kovra_go"}, {404, "sy_kovra_knockout"},
    {405, "sy_kovra_excellent"}, {406, "sy_kovra_ringout"}, {407, "sy_kovra_times_up"}, {408, "sy_kovra_draw"},
    {409, "sy_kovra_game_over"},
};

// Both ends are included, and the suffix counts up with the id: in the run from 359 with number
// 16, id 361 becomes kovra_guard18.
struct SeRun {
    int16_t first;
    int16_t last;
    const char* prefix;
    int16_t number;  // of the first name
};
// Runs of numbered names: prefix + two digits.
const SeRun kSeRuns[] = {
    {349, 358, "kovra_attack", 1}, {359, 363, "kovra_guard", 16}, {364, 366, "kovra_attack", 11},
    {367, 369, "kovra_guard", 21}, {370, 375, "kovra_attack", 14}, {376, 381, "kovra_guard", 24},
    {382, 391, "kovra_swing", 7}, {392, 400, "sy_kovra_round", 1},
};

// The names live in static storage: nothing of them is on the module's heap.
using CueName = char[40];

// Cuts at 39 characters and always ends the string; null text gives the empty name.
void set_name(CueName& out, const char* text)
{
    size_t i = 0;
    for (; text && text[i] && i + 1 < sizeof(CueName); ++i) out[i] = text[i];
    out[i] = '\0';
}

// Ids that neither list fills keep the zeroed static storage, which reads as an empty name, and
// play_rob_se_by_id stays silent on those. Runs are written after the single names, so on a shared
// id the run would win.
const CueName* rob_se_table()
{
    static CueName table[kRobSeNameCount];
    static bool built = false;
    if (!built) {
        for (const SeName& n : kSeNames) set_name(table[n.id], n.name);
        for (const SeRun& r : kSeRuns)
            for (int32_t id = r.first; id <= r.last; ++id)
                std::snprintf(table[id], sizeof(CueName), "%s%02d", r.prefix, int(r.number + (id - r.first)));
        built = true;
    }
    return table;
}

// The sound group of an attack part, 0 to 62.
const uint8_t kPartGroup[63] = {5, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 1, 2, 3, 4, 4, 4, 4, 4, 4,
                                0, 1, 0, 1, 4, 4, 2, 3, 0, 1, 4, 4, 4, 0, 0, 4, 4, 4, 0, 1, 4, 0,
                                1, 0, 1, 0, 1, 4, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
// The damage level of an attack kind, 0 to 14: 0 mid, 1 low, 2 high.
const uint8_t kKindLevel[15] = {2, 2, 0, 1, 0, 1, 1, 2, 2, 1, 0, 2, 0, 1, 0};

// The light and heavy rows here are repeated as lists in fill_set. A character changing build
// needs both changed, or his cue names would no longer go with the loaded sheet.
const char* const kSheetClass[kSoundRows + 1] = {"middle", "middle", "middle", "light", "heavy", "light", "middle",
                                                 "middle", "cimon", "heavy", "light", "middle", "middle", "middle",
                                                 "middle", "light", "light", "karate", "heavy", "default", "vexal_n"};
const int32_t kFootSize[kSoundRows + 1] = {2, 0, 1, 0, 2, 0, 1, 1, 1, 2, 0, 1, 0, 1, 1, 0, 1, 1, 2, 1, 1};

bool in_rows(int32_t row, std::initializer_list<int32_t> rows)
{
    for (int32_t r : rows)
        if (r == row) return true;
    return false;
}

// The sets hold pointers into the sibling arrays, so the store must stay where it was built; a
// copy would still point into the old one. Voice names exist for the characters alone, which is
// why those two arrays are one row shorter.
struct SoundSetStore {
    RobSoundSet sets[kSoundRows + 1];
    CueName names[kSoundRows + 1][18];
    CueName sheets[kSoundRows + 1][3];
    const char* cue_ptrs[kSoundRows + 1][18];
    CueName voice_names[kSoundRows][kRobVoiceLists][kVoiceEntries];
    const char* voice_ptrs[kSoundRows][kRobVoiceLists][kVoiceEntries];
    const char* const* voice_lists[kSoundRows + 1][kRobVoiceLists];
    uint64_t voice_counts[kSoundRows + 1][kRobVoiceLists];
};

// The lower-case file code of a character: the key of its voice and scene sheets.
void chara_key(int32_t row, char (&key)[8])
{
    const char* code = get_chara_file_code(row);
    // Keeps at most seven letters plus the end mark; a character without a file code gets an empty
    // key.
    std::snprintf(key, sizeof(key), "%s", code ? code : "");
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
}

// Fills one row of 18 cue columns: 0 to 3 swings, 4 to 6 guards, 7 to 14 impacts in plain and
// counter pairs, 15 to 17 damage high, mid and low. play_impact, play_guard and ctrl address these
// columns by number, so the order is fixed.
void fill_set(SoundSetStore& s, int32_t row)
{
    const bool special = row == kSpecialSet;
    const bool light = in_rows(row, {3, 5, 10, 15, 16});
    const bool heavy = in_rows(row, {4, 9, 18});
    const char* n[18];
    // The conditions are tried from left to right and the last name serves the remaining rows: row
    // 3 swings with xq5r_swing01, row 4 with xq5r_s_swing01 and row 0 with xq5r_swing02.
    n[0] = n[1] = light ? "xq5r_swing01" : heavy ? "xq5r_s_swing01" : row == 19 ? "ch_xqxse_kaze_hand" : "xq5r_swing02";
    n[2] = n[3] = light ? "xq5r_swing02" : row == 19 ? "ch_xqxse_kaze_foot" : "xq5r_s_swing01";
    n[4] = row == 19 ? "ch_xqxse_guard_hand" : special ? "kovra_guard23" : "xq5r_guard06";
    n[5] = row == 19 ? "ch_xqxse_guard_foot" : special ? "kovra_guard23" : "xq5r_guard06";
    n[6] = row == 19 ? "ch_xqxse_guard_hand" : "xq5r_guard06";
    n[7] = n[8] = row == 8 ? "fd_xqv_hit_pierce" : row == 17 ? "ch_xqxse_punch_ka" : row == 19 ? "ch_xqxse_punch" : "kovra_attack11";
    n[9] = n[10] = row == 8                ? "fd_xqv_new02_hit4"
                   : row == 17             ? "ch_xqxse_punch_counter_ka"
                   : row == 19             ? "ch_xqxse_punch_counter"
                   : special               ? "fd_xqv_new01_hit31"
                                           : "fd_xqv_new02_hit1";
    n[11] = n[12] = heavy ? "fd_xqv_new04_hit36" : row == 17 ? "ch_xqxse_kick_ka" : row == 19 ? "ch_xqxse_kick" : "fd_xqv_new01_hit22";
    n[13] = n[14] = heavy        ? "fd_xqv_new02_hit35"
                    : row == 17  ? "ch_xqxse_kick_counter_ka"
                    : row == 19  ? "ch_xqxse_kick_counter"
                                 : "fd_xqv_new02_hit22";
    // The damage cues' suffix by build; the two sets of their own carry their own.
    const char* suffix = light ? "_l" : heavy ? "_h" : row == 17 ? "_ka" : row == 19 ? "" : row == 8 ? "_c" : special ? "_v" : "_m";
    // Only the first 15 entries of n are set. The loop has to stop there, as the three damage
    // names are built from the suffix below.
    for (int i = 0; i < 15; ++i) set_name(s.names[row][i], n[i]);
    // Row 3 gives ch_xqxse_damage_high_l, and row 19, with its empty suffix, the bare name.
    std::snprintf(s.names[row][15], sizeof(CueName), "ch_xqxse_damage_high%s", suffix);
    std::snprintf(s.names[row][16], sizeof(CueName), "ch_xqxse_damage_mid%s", suffix);
    std::snprintf(s.names[row][17], sizeof(CueName), "ch_xqxse_damage_low%s", suffix);
    for (int i = 0; i < 18; ++i) s.cue_ptrs[row][i] = s.names[row][i];

    // Row 19 and the special set have no voice key of their own and borrow that of character 0.
    const int32_t voice_row = row == 19 || special ? 0 : row;
    char key[8];
    chara_key(voice_row, key);
    std::snprintf(s.sheets[row][0], sizeof(CueName), "rom/sound/se_ch_%s.csb", kSheetClass[row]);
    std::snprintf(s.sheets[row][1], sizeof(CueName), "rom/sound/vo_%s.csb", key);
    if (special) {
        // The special set has no scene sheet, so its third slot repeats the voice sheet and no
        // slot is left empty.
        set_name(s.sheets[row][2], s.sheets[row][1]);
    } else {
        std::snprintf(s.sheets[row][2], sizeof(CueName), "rom/sound/auth_%s.csb", key);
    }
    for (int32_t l = 0; l < kRobVoiceLists; ++l) {
        // Null lists with a count of 0 keep the special set mute: find_voice_name stops at the
        // null list, even though a voice sheet is named.
        s.voice_lists[row][l] = special ? nullptr : s.voice_ptrs[voice_row][l];
        s.voice_counts[row][l] = special ? 0 : kVoiceEntries;
    }
    RobSoundSet& set = s.sets[row];
    set.foot_size_class = kFootSize[row];
    set.se_cues = s.cue_ptrs[row];
    set.voice_lists = s.voice_lists[row];
    set.voice_counts = s.voice_counts[row];
    for (int i = 0; i < 3; ++i) set.cue_sheets[i] = s.sheets[row][i];
}

// Builds the store on the first call and hands out the same one afterwards, so pointers to its
// sets stay valid until the program ends.
const SoundSetStore& sound_sets()
{
    static SoundSetStore store;
    static bool built = false;
    if (!built) {
        // Each voice list of a character: "<key>_v<list>_<entry>".
        for (int32_t row = 0; row < kSoundRows; ++row) {
            char key[8];
            chara_key(row, key);
            for (int32_t l = 0; l < kRobVoiceLists; ++l)
                for (int32_t e = 0; e < kVoiceEntries; ++e) {
                    std::snprintf(store.voice_names[row][l][e], sizeof(CueName), "%s_v%d_%d", key, int(l), int(e));
                    store.voice_ptrs[row][l][e] = store.voice_names[row][l][e];
                }
        }
        for (int32_t row = 0; row <= kSpecialSet; ++row) fill_set(store, row);
        built = true;
    }
    return store;
}

// A part outside the table takes entry 0, which is group 5. Groups from 5 up have no strike or
// swing cue, so an unknown part stays quiet instead of reading past the table.
int32_t part_group(int32_t part) { return part >= 0 && part < 63 ? kPartGroup[part] : kPartGroup[0]; }
// An attack kind outside the table counts as level 2, high.
int32_t kind_level(int32_t kind) { return kind >= 0 && kind < 15 ? kKindLevel[kind] : kKindLevel[0]; }

const RobSoundSet* set_of(const RobImpl* rob)
{
    return rob ? static_cast<const RobSoundSet*>(rob->sound_set) : nullptr;
}

// A missing set, a column outside the 18 or an empty name is passed over in silence, so callers
// need no checks of their own.
void play_set_cue(const RobSoundSet* set, int32_t column)
{
    if (!set || column < 0 || column >= 18) return;
    const char* name = set->se_cues[column];
    if (name && *name) play_rob_se(name);
}

// One attack-sound entry of a motion header: {uint8 kind; int32 id; int16 hit_type}.
struct AttackSoundEntry {
    uint8_t kind;
    int32_t id;
    int16_t hit_type;
};

// Reads at fixed byte offsets 0, 4 and 8, skipping the three padding bytes after kind. memcpy
// keeps the reads valid when the header data is not aligned.
AttackSoundEntry read_attack_sound(const MhdAttackSound* p)
{
    AttackSoundEntry e{};
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    e.kind = b[0];
    std::memcpy(&e.id, b + 4, sizeof(e.id));
    std::memcpy(&e.hit_type, b + 8, sizeof(e.hit_type));
    return e;
}

// Tells whether a header sound applies to the hit code k from sound_kind. Type 0 covers 1 to 5 and
// type 1 the two counter codes 2 and 3; 2, 3 and 5 match just themselves. No type covers 7, so an
// armor hit without its own sound falls back to the group cues.
bool serves(int16_t hit_type, int32_t k)
{
    switch (hit_type) {
    case 0: return k >= 1 && k <= 5;
    case 1: return k == 2 || k == 3;
    case 2:
    case 3:
    case 5: return k == hit_type;
    default: return false;
    }
}

// Tries sources in order: the fixed cue for code 6, the defender's armor sound for code 7, the
// attacker's header entries, then the two sound sets. The first one that applies ends the search.
void play_impact(RobImpl* att, RobImpl* def, int32_t k)
{
    if (k == 6) {
        play_rob_se("kovra_guard19");
        return;
    }
    if (k == 7 && def && rob_hit::armor(def->state).sound_id != 0) {
        play_rob_se_by_id(rob_hit::armor(def->state).sound_id);
        return;
    }
    if (!att) return;
    for (const MhdAttackSound* p : att->state.mhd.attack_sounds) {
        if (!p) continue;
        const AttackSoundEntry e = read_attack_sound(p);
        if (!serves(e.hit_type, k)) continue;
        if (e.kind == 1) {
            const char* name = hit_se_name_by_id(e.id);
            if (*name) play_rob_se(name);
        } else if (e.kind == 2) {
            play_rob_se_by_id(e.id);
        } else if (e.kind == 3) {
            att->play_voice(e.id);
        }
        // The first matching entry settles the hit even if its name is empty or its kind unknown,
        // so a header can silence both the strike and the damage cue.
        return;
    }
    // The attacker's set gives the strike and the defender's the damage. attack_kind2 of 7 is
    // group 2: column 13 for codes 2 and 3, otherwise 11. attack_kind 3 is level 1, so the
    // defender plays column 17. Group 5 drops the strike but keeps the damage cue.
    const int32_t g = part_group(att->state.mhd.attack_kind2);
    static const int32_t kCounter[5] = {9, 10, 13, 14, 14};
    static const int32_t kPlain[5] = {7, 8, 11, 12, 12};
    if (g < 5) play_set_cue(set_of(att), (k == 2 || k == 3) ? kCounter[g] : kPlain[g]);
    static const int32_t kDamage[3] = {16, 17, 15};  // mid, low, high
    play_set_cue(set_of(def), kDamage[kind_level(att->state.mhd.attack_kind)]);
}

// Folds the event's kind into the codes used below: 0 silent, 2 and 3 counter hits, 6 and 7
// special impacts, 8 and 9 guards, 12 and 13 parries. Kinds not listed become 1, a plain hit.
int32_t sound_kind(int32_t p)
{
    switch (p) {
    case 20: return 0;
    case 4:
    case 14: return 2;
    case 2:
    case 12: return 3;
    case 10: return 5;
    case 9:
    case 17: return 6;
    case 11: return 7;
    case 15: return 8;
    case 16: return 9;
    case 19: return 12;
    case 18: return 13;
    default: return 1;
    }
}

void play_guard(RobImpl* def, int32_t k)
{
    if (!def) return;
    // Code 9 has its own column. For the others flags0 0x20 of the defender chooses between
    // columns 5 and 4.
    const int32_t column = k == 9 ? 6 : (def->state.flags0 & 0x20) ? 5 : 4;
    play_set_cue(set_of(def), column);
}

void rob_sound_on_hit(void*, void* argument)
{
    const HitEvent* e = static_cast<const HitEvent*>(argument);
    if (!e) return;
    const int32_t k = sound_kind(e->kind);
    RobImpl* att = e->attacker;
    RobImpl* def = e->defender;
    switch (k) {
    case 0: return;
    case 12:
        if (!def) return;
        // A parry_sound of 0 means the move names none, and the common parry cue is played.
        if (def->state.action.hit.parry_sound == 0) {
            play_rob_se("fd_xqxse_sabaki1");
        } else {
            play_rob_se_by_id(def->state.action.hit.parry_sound);
        }
        return;
    case 13:
        play_rob_se("fd_xqxse_sabaki1");
        // Passes 8 and not 13, though any code but 9 would select the same guard columns; the
        // guard cue sounds on top of the parry cue.
        play_guard(def, 8);
        return;
    case 8:
    case 9: play_guard(def, k); return;
    default: play_impact(att, def, k); return;
    }
}

void rob_sound_on_floor(void*, void*) { play_stage_down_sound(); }

void rob_sound_on_wall(void*, void* argument)
{
    const RobWallHitEvent* e = static_cast<const RobWallHitEvent*>(argument);
    // break_counted is set by wall_hit when the strike was counted against the wall, and
    // wall_broke then chooses the sound. A null event gets the ordinary wall sound.
    if (e && e->break_counted) {
        play_stage_wall_hit_sound(e->wall_broke != 0);
    } else {
        play_stage_wall_sound();
    }
}

struct SoundHook {
    int32_t event;
    HookFunc func;
};
// init and dest both walk this table, so an event added here is attached and removed without
// further changes. Event 23 is the one wall_hit raises.
const SoundHook kSoundHooks[6] = {{0, rob_sound_on_floor}, {1, rob_sound_on_floor}, {21, rob_sound_on_hit},
                                  {22, rob_sound_on_hit},   {23, rob_sound_on_wall}, {24, rob_sound_on_wall}};

}  // namespace

// Does not return null: a number outside the characters and the special set gets the set of
// character 0.
const RobSoundSet* get_rob_sound_set(int32_t chara)
{
    const SoundSetStore& s = sound_sets();
    if (chara == kSpecialSet) return &s.sets[kSpecialSet];
    if (chara >= 0 && chara < kSoundRows) return &s.sets[chara];
    return &s.sets[0];
}

int32_t rob_voice_port(int32_t player) { return player == 1 ? 4 : 3; }

uint32_t play_rob_se(const char* cue_name) { return play_sound_port(kSePort, cue_name); }

// Ids out of range map to entry 0, which no list fills, so the result is an empty string and not
// null. Callers can therefore test the first character directly.
const char* se_name_by_id(int32_t id)
{
    return rob_se_table()[id >= 0 && id < kRobSeNameCount ? id : 0];
}

const char* hit_se_name_by_id(int32_t id) { return kHitSeNames[id >= 0 && id < 18 ? id : 0]; }

void play_rob_se_by_id(int32_t id)
{
    const char* name = se_name_by_id(id);
    if (*name) play_rob_se(name);
}

// The ports are those of kSePort and rob_voice_port; a change to either has to be made here as
// well.
void stop_rob_sounds()
{
    stop_sound_port(2);
    stop_sound_port(3);
    stop_sound_port(4);
}

const char* RobImpl::find_voice_name(int32_t voice) const
{
    const RobSoundSet* set = set_of(this);
    if (!set || voice == -1) return nullptr;
    // The high part selects the list, the low byte the entry: 0x203 is list 2, entry 3, the name
    // ending in _v2_3. Entry 4 is refused, as each list holds four. Other negative values than -1
    // shift to a negative list and fail the range test.
    const int32_t list = voice >> 8;
    const int32_t entry = voice & 255;
    // A list outside the set's eleven is no voice at all.
    if (list < 0 || list >= kRobVoiceLists) return nullptr;
    const char* const* names = set->voice_lists[list];
    if (!names || uint64_t(entry) >= set->voice_counts[list]) return nullptr;
    const char* name = names[entry];
    return name && *name ? name : nullptr;
}

// The name is looked up before the old voice is stopped, so an unknown voice leaves the one now
// playing alone. A valid one cuts it off, since a player's voices share one port.
void RobImpl::play_voice(int32_t voice)
{
    const char* name = find_voice_name(voice);
    if (!name) return;
    stop_voice();
    play_sound_port(rob_voice_port(player_index), name);
}

void RobImpl::stop_voice()
{
    stop_sound_port(rob_voice_port(player_index));
    // Set on each stop, including the one play_voice makes before a new voice, even if nothing was
    // playing.
    state.results.rsr.flags_b |= 0x10;
}

void RobImpl::play_evade_se()
{
    play_rob_se("fd_LANDING_GROUND_HOVAN");
    play_rob_se("fd_xqxse_sake2");
}

bool TaskRobSound::init()
{
    for (const SoundHook& h : kSoundHooks) hook_add(h.event, h.func, nullptr, 1);
    return true;
}

bool TaskRobSound::ctrl()
{
    for (RobImpl* rob : robs) {
        if (!rob) continue;
        RobState& s = rob->state;
        // swing_played allows one swing per attack. With attack_start 10 the cue comes from frame
        // 11 on; the >= still catches it when the motion steps over that exact frame.
        if (!s.head.swing_played && aflag(s, 14) && s.mot.motion_frame >= s.mhd.attack_start + 1.0f) {
            // If this bit is already set the swing stays silent, yet swing_played is still
            // latched, so the cue does not come late.
            if (!(s.action.hit_bits & 0x01)) {
                const int32_t g = part_group(s.mhd.attack_kind2);
                static const int32_t kSwing[5] = {0, 1, 2, 3, 3};
                if (g < 5) play_set_cue(set_of(rob), kSwing[g]);
            }
            s.head.swing_played = 1;
        }
        // Exactly 4 and not 4 or more, so the cheer belongs to the fourth hit and longer combos do
        // not call it again at the fifth.
        if (rob->opponent && (s.action.last_hit_flags & 0x02) && rob->opponent->state.action.hit_count == 4)
            play_stage_cheer_sound();
    }
    return false;
}

bool TaskRobSound::dest()
{
    robs.clear();
    // Removal repeats the event, function and null context given in init. Hooks left behind would
    // go on playing sounds after the task has ended.
    for (const SoundHook& h : kSoundHooks) hook_remove(h.event, h.func, nullptr);
    return true;
}
