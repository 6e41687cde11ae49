// The built-in character tables.
#include "arcade/src/rob/rob_chara_data.h"
#include "arcade/src/rob/rob_coli.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "arcade/src/item/chritm_table.h"
#include "arcade/src/motion/mot_db.h"
#include "arcade/src/rob/rob_impl.h"
#include "arcade/src/rob/rob_sound.h"
#include "cs/string_array.h"
#include "fw/prj/prj_assert.h"
#include "sl/qel_sl_relative_ptr.h"

namespace {

// Keeps the per-character tables and the accessors through which they are read. The character
// tables share one row order, the character id, so a row added or moved in one must be added or
// moved in the others. make_row joins them at compile time by storing the addresses of the static
// parameter, stance and shape tables in each RobCharaData. The voice face table is the exception:
// it is filled from the sound sets on first use, and find_chara_anim_name goes through it to
// choose a face motion. A bad index gives null, empty text or a default entry, depending on the
// accessor.
struct RosterRow {
    const char* upper_name;
    const char* short_code;
    const char* file_code;
    const char* kana;
    const char* full_name;
    const char* country;
};

// Row 19 is the test row and must stay, or id 20 would shift. The two codes are not
// interchangeable: row 3 has OGN as its short code and OGU as its file code.
constexpr RosterRow kRoster[kRobCharaCount] = {
    {"TORAN", "TOR", "TOR", "トラン", "Toran Vess", "Canada"},
    {"NELKA", "NEK", "NEK", "ネルカ", "Nelka Storme", "Norway"},
    {"HOVAN", "HOV", "HOV", "ホヴァン", "Hovan Orne", "Ireland"},
    {"OGUN", "OGN", "OGU", "オグン", "Ogun Fe", "Nigeria"},
    {"QUILLAN", "QIL", "QIL", "クィラン", "Quillan Marrow", "Scotland"},
    {"LISKA", "LIK", "LIK", "リスカ", "Liska Orne", "Ireland"},
    {"PELLO", "PEM", "PEM", "ペロ", "Pello Storme", "Norway"},
    {"RISSO", "RIS", "RIS", "リッソ", "Risso Kain", "Italy"},
    {"CIMON", "CIM", "CIM", "シモン", "Cimon Varre", "France"},
    {"BREGG", "BRE", "BRE", "ブレッグ", "Bregg Tallow", "Australia"},
    {"YENNA", "YNN", "YNN", "イェンナ", "Yenna Sorai", "Japan"},
    {"WEK-TAN", "WEK", "WEK", "ウェクタン", "Wek-Tan", "Thailand"},
    {"ILORA", "ILR", "ILR", "イローラ", "Ilora Brandt", "Germany"},
    {"FINCH", "FNH", "FNC", "フィンチ", "Finch Talley", "United States"},
    {"ZEDO", "ZED", "ZED", "ゼド", "Zedo Okura", "Japan"},
    {"SUVI", "SVI", "SUV", "スヴィ", "Suvi", "Finland"},
    {"ROKKO", "RKO", "ROK", "ロッコ", "Rokko Ferro", "Brazil"},
    {"BANRI", "BNI", "BNR", "バンリ", "Banri Tode", "China"},
    {"GULDAR", "GUL", "GUL", "グルダー", "Guldar-Korrin", "Mongolia"},
    {"TEST2", "TE2", "TE2", "", "", ""},
    {"VEXAL", "VXL", "VXL", "ヴェクサル", "Vexal", "Unknown"},
};

// The parameter records: p4 (weight), p9 and p10 by row; the others by the exceptions below.
constexpr float kWeight[kRobCharaCount] = {80, 60, 70, 60, 100, 60, 80, 70, 60, 100, 50,
                                           70, 60, 70, 70, 45,  45, 80, 130, 60, 45};
// One value per row in roster order. A missing entry would compile and read as zero.
constexpr float kP10[kRobCharaCount] = {-0.3f,  -0.3f, -0.2f, -0.3f, -0.3f, -0.25f, -0.3f,
                                        -0.25f, -0.2f, -0.3f, -0.2f, -0.2f, -0.25f, -0.35f,
                                        -0.35f, -0.3f, -0.3f, -0.3f, -0.3f, -0.3f,  0.0f};

// Starts from values common to all and picks out rows by number, so the conditions must follow any
// change of row order. Row 4, for example, gets p[4] 100, p[6] 2.5 and p[9] 0.065.
constexpr RobCharaParams make_params(int32_t row)
{
    RobCharaParams p{};
    p.p[0] = 0.165f;
    p.p[1] = 1.5f;
    p.p[2] = row == 2 ? 60.0f : 50.0f;
    p.p[3] = row == 18 ? 20.0f : 27.0f;
    p.p[4] = kWeight[row];
    p.p[5] = row == 20 ? 90.0f : -1.0f;
    p.p[6] = row == 1 || row == 4 ? 2.5f : row == 7 ? 5.0f : row == 15 ? 2.0f : 3.0f;
    p.p[7] = 2.0f;
    p.p[8] = 1.7f;
    p.p[9] = row == 3 ? -0.06f : row == 4 ? 0.065f : row == 5 ? -0.02f : row == 8 ? -0.08f
             : row == 9 ? 0.05f : row == 10 ? -0.04f : 0.0f;
    p.p[10] = kP10[row];
    p.p[11] = 0.8f;
    return p;
}

template <size_t... I>
constexpr auto make_all_params(std::index_sequence<I...>)
{
    return std::array<RobCharaParams, sizeof...(I)>{make_params(int32_t(I))...};
}

// The test row keeps row 0's values in a record of its own.
constexpr std::array<RobCharaParams, kRobCharaCount> kParams = make_all_params(std::make_index_sequence<kRobCharaCount>{});
// kParams has an entry 19 as well, with weight 60, but make_row points the test row here, where
// the weight is row 0's 80.
constexpr RobCharaParams kTestRowParams = make_params(0);

// The stance records of the character assets: every stance is of kind 0 with its other words
// 0. One table of a record for each stance byte serves every character, so any stance the
// motion data names has one.
constexpr int32_t kKamaeSlots = 256;
constexpr RobKamaeRecord kPlainKamae{0, {0, 1, 1, 0, 1}};

template <size_t... I>
constexpr auto make_kamae_table(std::index_sequence<I...>)
{
    // The index is thrown away; the pack only repeats the one address as many times as there are
    // slots.
    return std::array<const RobKamaeRecord*, sizeof...(I)>{((void)I, &kPlainKamae)...};
}

constexpr std::array<const RobKamaeRecord*, kKamaeSlots> kKamaeTable = make_kamae_table(std::make_index_sequence<kKamaeSlots>{});

// The asset values of a row: the character's object sets 1000 + id (one-skin 2000 + id), motion
// files 100 + id and 200 + id, and the proportions of the fighter skeleton itself (variant 3);
// the test row uses row 0's.
constexpr RobCharaData make_row(int32_t id)
{
    // Only the asset numbers are redirected for the test row. The shape tables below are still
    // looked up by its real id.
    const int32_t asset = id == 19 ? 0 : id;
    RobCharaData row{};
    row.plain_objset_id = 2000 + asset;
    row.objset_id = 1000 + asset;
    row.skeleton_variant = 3;
    // Overwrites the zeros of the value initialisation, so that an unset entry reads as -1.
    for (int32_t& object : row.one_skin_objects) object = -1;
    // An object id holds the set in its upper 16 bits and the index in its lower ones.
    row.plain_objects[0] = (row.plain_objset_id << 16) | 0;
    row.plain_objects[1] = (row.plain_objset_id << 16) | 1;
    // Part objects start at index 1 of the set, not 0. For id 3, part 0 is set 1003 with index 1,
    // or 65732609.
    for (int32_t part = 0; part < 14; ++part) row.part_objects[part] = (row.objset_id << 16) | (part + 1);
    row.mot_file_a = 100 + asset;
    row.mot_file_b = 200 + asset;
    row.shape_table_a = &kRobColiShapeSet.tables[rob_coli_table_index(id, true)];
    row.shape_table_b = &kRobColiShapeSet.tables[rob_coli_table_index(id, false)];
    row.kamae_records = kKamaeTable.data();
    row.params = id == 19 ? &kTestRowParams : &kParams[size_t(id)];
    return row;
}

template <size_t... I>
constexpr auto make_all_rows(std::index_sequence<I...>)
{
    return std::array<RobCharaData, sizeof...(I)>{make_row(int32_t(I))...};
}

constexpr std::array<RobCharaData, kRobCharaCount> kCharaData = make_all_rows(std::make_index_sequence<kRobCharaCount>{});

// Pairs point at each other, as 1 and 2 do, and unpaired parts at themselves, so mirroring twice
// returns the start for parts 0 to 62. Keep both halves of a pair in step when editing. Entry 63
// gives 0.
constexpr int32_t kMirror[64] = {
    0,  2,  1,  4,  3,  6,  5,  8,  7,  10, 9,  12, 11, 13, 15, 14, 16, 17, 18, 19, 20, 21,
    23, 22, 25, 24, 26, 27, 29, 28, 31, 30, 32, 33, 34, 35, 36, 37, 39, 38, 41, 40, 42, 44,
    43, 46, 45, 48, 47, 49, 51, 50, 53, 52, 55, 54, 57, 56, 59, 58, 61, 60, 62, 0,
};

// Indexed by the same part numbers as kMirror. Entries 0, 43, 44 and 63 are empty masks.
constexpr uint32_t kShapeMask[64] = {
    0x0,      0x34,     0x602,    0xe0,     0x1c00,   0x1e0,    0x3c00,    0x38000,
    0xe00000, 0xf8000,  0x3e00000, 0xf8000, 0x3e00000, 0x3ff0,  0xfc000,   0x3f00000,
    0x7,      0x8,      0x104001, 0xe,      0x7,      0x3ffc000, 0xe0,     0x1c00,
    0x1f0,    0x3e00,   0x3ffc000, 0xe38000, 0xfc1f0, 0x3f03e00, 0x34,     0x602,
    0x104001, 0x21e,    0x3ffc000, 0x3ff0,  0x3ff0,   0xfffffff, 0x10403f, 0x10460f,
    0x101e0,  0x403c00, 0x107ff1, 0x0,      0x0,      0x38030,  0xe00600,  0xe00030,
    0x38600,  0x39c0,   0x6181f0, 0x61be00, 0xe4,     0x1c02,   0x3f001f0, 0xffe00,
    0x1f7,    0x3e07,   0xfc007,  0x3f00007, 0xfc1f7, 0x3f03e07, 0x3ff8,   0x0,
};

constexpr int32_t kReactionSets = 7;
constexpr int32_t kReactionRecords = 14;

// Set 0, the push table; the other sets are not read and stay zero.
constexpr RobReactionParams kReactionParams[kReactionSets][kReactionRecords] = {{
    {10240, 8960, 12288, 10752, 8960, 0.73333f, 1, 0.075f, 1.5f, 1.3f, 1.9f, 1.5f, 1, 1},
    {10240, 13056, 7936, 15616, 11776, 0.73333f, 1, 0.075f, 2.6f, 1.5f, 3.2f, 3, 1, 1},
    {14336, 12800, 12288, 13056, 12800, 0.73333f, 1, 0.075f, 1.8f, 1.3f, 2, 1.8f, 1, 1},
    {14336, 12800, 14848, 13056, 12800, 0.73333f, 1, 0.075f, 1.8f, 1.7f, 2, 1.8f, 1, 1},
    {0, 0, 0, 0, 0, 0.73333f, 1, 0.025f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1},
    {10240, 8192, 4864, 7424, 8192, 0.73333f, 1, 0.075f, 1.1f, 1.3f, 1.3f, 1.1f, 1, 1},
    {10240, 7168, 5120, 7936, 7168, 0.73333f, 1, 0.075f, 1.5f, 1.3f, 1.8f, 1.5f, 1, 1},
    {10240, 8192, 8448, 11264, 10240, 0.51333f, 1, 0.065f, 1, 1.8f, 1.2f, 1.9f, 1, 1},
    {-13312, -13312, 12288, -13312, -13312, 0.73333f, 1, 0.4f, 8, 1, 10, 10, 1, 1},
    {-13312, 8448, 12288, 8704, 8448, 0.73333f, 1, 0.4f, 1.1f, 1, 1.3f, 1, 1, 1},
    {10240, 10240, 7424, 15616, 15872, 0.73333f, 1, 0.075f, 2, 1.8f, 3, 3, 1, 1},
    {10240, 8192, 9472, 8704, 8192, 0.73333f, 1, 0.075f, 1.8f, 1.2f, 1.9f, 1.8f, 1, 1},
    {10240, 11520, 8192, 12288, 8704, 0.51333f, 1, 0.075f, 3, 2, 3, 3, 1, 1},
    {10240, 13056, 7936, 14592, 11776, 0.73333f, 1, 0.075f, 2.6f, 1.5f, 3, 3, 1, 1},
}};

bool in_roster(int32_t chara) { return chara >= 0 && chara < kRobCharaCount; }

// The voice face table: per character the face motion that plays with each of its voice lines.
// The lines are the character's voice cues; the face motion of cue "xyz_v1_2" is
// "FACE_XYZ_V1_2". Characters 7 and 20 have an empty list, the test row has none.
struct VoiceFacePair {
    const char* cue;
    const char* face;
};
constexpr int32_t kVoiceFacePairs = 59;
using FaceName = char[32];

struct VoiceFaceTable {
    // Storage for the generated names. The pairs point into it, so a copy of the table would still
    // refer to the original's names.
    FaceName faces[kRobCharaCount][kVoiceFacePairs];
    VoiceFacePair pairs[kRobCharaCount][kVoiceFacePairs + 1];  // ended by a pair with no cue
};

// Fills the static table on the first call and returns the same one afterwards, so the sound sets
// must be available by then. Characters without a set get just the closing pair, which makes a
// lookup end at once.
const VoiceFaceTable& voice_face_table()
{
    static VoiceFaceTable table;
    static bool built = false;
    if (built) return table;
    for (int32_t chara = 0; chara < kRobCharaCount; ++chara) {
        int32_t n = 0;
        const RobSoundSet* set = chara == 7 || chara == 19 || chara == 20 ? nullptr : get_rob_sound_set(chara);
        for (int32_t list = 0; set && list < kRobVoiceLists; ++list) {
            const char* const* cues = set->voice_lists[list];
            // Stops at 59 pairs per character so that the closing pair has room; further cues are
            // left out. Null and empty cues take no place.
            for (uint64_t entry = 0; cues && entry < set->voice_counts[list] && n < kVoiceFacePairs; ++entry) {
                const char* cue = cues[entry];
                if (!cue || !*cue) continue;
                FaceName& face = table.faces[chara][n];
                // The prefix takes 5 of the 32 bytes, which leaves 26 characters of the cue and
                // the terminator; a longer cue is cut.
                std::snprintf(face, sizeof(face), "FACE_%s", cue);
                for (char& ch : face)
                    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
                // Keeps the cue pointer without copying the text, so the strings of the sound set
                // must live as long as the table.
                table.pairs[chara][n++] = {cue, face};
            }
        }
        table.pairs[chara][n] = {nullptr, nullptr};
    }
    built = true;
    return table;
}

// The face motion name of a character's voice cue; null when the character has no list or the
// list has no pair for the cue.
const char* find_voice_face(int32_t chara, const char* cue)
{
    if (!in_roster(chara) || chara == 19 || !cue) return nullptr;
    // Goes through the list up to the pair with no cue. The comparison is exact, and the first
    // match wins if a cue occurs twice.
    for (const VoiceFacePair* p = voice_face_table().pairs[chara]; p->cue; ++p)
        if (std::strcmp(p->cue, cue) == 0) return p->face;
    return nullptr;
}

constexpr int32_t kItemRowWords = 24;
// Costume number that stands for the last row of an item table, however many rows it has.
constexpr int32_t kCostumeLastRow = 12;
constexpr int32_t kLocalNameText = 272;
constexpr uint32_t kNoFaceMotion = 0xFFFFFFFFu;  // no motion of that name
constexpr int32_t kCommonFaceAction = 362;

}  // namespace

const char* get_chara_upper_name(int32_t chara) { return in_roster(chara) ? kRoster[chara].upper_name : ""; }
// Unlike the names, the codes are null for an id outside the roster, so callers have to test
// before using the text.
const char* get_chara_short_code(int32_t chara) { return in_roster(chara) ? kRoster[chara].short_code : nullptr; }
const char* get_chara_file_code(int32_t chara) { return in_roster(chara) ? kRoster[chara].file_code : nullptr; }

const char* get_chara_local_name(int32_t chara)
{
    if (!in_roster(chara)) return "";
    // The localised names lie one after another from text 272 in id order: character 5 is text
    // 277.
    const char* text = string_array_get(kLocalNameText + chara);
    return text ? text : "";
}

// Compares file codes only, with case. "OGU" finds character 3, while its short code "OGN" gives
// kRobCharaNone, as does null.
int32_t find_chara_id_by_name(const char* text)
{
    if (!text) return kRobCharaNone;
    for (int32_t c = 0; c < kRobCharaCount; ++c)
        if (std::strcmp(kRoster[c].file_code, text) == 0) return c;
    return kRobCharaNone;
}

const RobCharaData* get_chara_data_row(int32_t chara) { return in_roster(chara) ? &kCharaData[size_t(chara)] : nullptr; }

const RobColiShape* get_shape_table_a(const RobImpl* rob)
{
    return rob && rob->chara_data ? rob->chara_data->shape_table_a : nullptr;
}

const RobColiShape* get_shape_table_b(const RobImpl* rob)
{
    return rob && rob->chara_data ? rob->chara_data->shape_table_b : nullptr;
}

// Maps a costume to its row of 24 words. The last row is reserved for costume 12: with a
// costume_count of 5, costumes 0 to 3 use rows 0 to 3 and costume 12 uses row 4.
const int32_t* item_table_row(const RobItemTableInfo* table, int32_t costume)
{
    const int32_t* rows = chritm_table_rows(table);
    if (!rows) return nullptr;
    int32_t row = 0;
    if (costume == kCostumeLastRow) {
        row = int32_t(table->costume_count) - 1;
    } else if (costume >= 0 && int64_t(costume) <= int64_t(table->costume_count) - 2) {
        row = costume;
    } else {
        // An unknown costume is reported but still yields row 0. Null comes back only when the
        // table has no rows.
        prj::print("rob_data : illegal costume or one skin !!\n");
        prj::print("costume [%d] do not exist in item_table.\n", costume);
    }
    return rows + int64_t(row) * kItemRowWords;
}

const int32_t* item_table(int32_t chara, int32_t costume) { return item_table_row(chritm_table_of(chara), costume); }

int32_t get_mirror_kind(int32_t part) { return part >= 0 && part < 64 ? kMirror[part] : 0; }

uint32_t get_shape_mask(int32_t part) { return part >= 0 && part < 64 ? kShapeMask[part] : 0; }

const RobReactionParams* get_reaction_params(int32_t set, int32_t record)
{
    // The unsigned cast turns a negative index into a huge one, so a single comparison covers both
    // ends. A bad set or record falls back to 0 and the result is never null.
    if (uint32_t(set) >= uint32_t(kReactionSets)) set = 0;
    if (uint32_t(record) >= uint32_t(kReactionRecords)) record = 0;
    return &kReactionParams[set][record];
}

// Goes from the voice to its cue name, from there to a face name and then to a motion id. Failure
// at any of these steps leads to the same fallback.
void RobImpl::find_chara_anim_name(int32_t voice)
{
    // The face motion of the voice line, else the character's common face motion (action 362).
    const char* face = find_voice_face(chara_id, find_voice_name(voice));
    const uint32_t motion_id = face ? find_mot_id_by_name(face) : kNoFaceMotion;
    if (motion_id != kNoFaceMotion) {
        set_sub_motion(int32_t(motion_id), 0.0f, -1.0f);
        return;
    }
    const int32_t common = get_motion_for_action(kCommonFaceAction);
    // If the common face motion is missing as well, the current sub-motion is left as it is.
    if (common != -1) set_sub_motion(common, 0.0f, -1.0f);
}
