// The built-in character tables: the roster (names and codes by character id), the chara data
// rows, the costume rows of the item tables and the body-part tables of the attack and
// collision code. Character id = roster row, 0 to 20; 21 means none; row 19 is a test row.
#pragma once

#include <cstdint>

class RobImpl;
struct RobColiShape;  // a collision-sphere table of the collision code

// A stance record of a character, six words. Its kind: 1 and 3 keep the stance over the
// actions that otherwise end it; 2 and 3 make every hit on the fighter count as a juggle hit.
// The CPU controller reads words 2, 3 and 5 through the fighter's status snapshot.
struct RobKamaeRecord {
    int32_t kind;
    int32_t words[5];  // words 1 to 5
};
static_assert(sizeof(RobKamaeRecord) == 24);

constexpr int32_t kRobCharaCount = 21;
constexpr int32_t kRobCharaNone = 21;

// The per-character parameter record (twelve floats p0 to p11).
struct RobCharaParams {
    float p[12];
};
static_assert(sizeof(RobCharaParams) == 48);

struct RobCharaData {
    int32_t plain_objset_id;  // the object set of costume 14, the one-skin costume
    int32_t objset_id;        // the object set of every other costume
    uint8_t skeleton_variant;
    int32_t one_skin_objects[13];
    int32_t plain_objects[2];
    int32_t part_objects[14];  // default objects of body parts 1 to 14
    int32_t mot_file_a;        // the character's motion file (its motion header loads with it)
    int32_t mot_file_b;
    const RobColiShape* shape_table_a;  // hit spheres
    const RobColiShape* shape_table_b;  // push spheres
    const RobKamaeRecord* const* kamae_records;  // by stance number, one for every stance byte
    const RobCharaParams* params;
    int32_t gender = 0;  // 1 for a female character
};

// The reaction parameter record (48 bytes); set 0 is the push table of the attack hits.
struct RobReactionParams {
    int16_t angle_down;
    int16_t angle_normal;
    int16_t angle_air;
    int16_t angle_counter;
    int16_t angle_airborne;
    float launch_scale;
    float guard_scale;
    float speed_down;
    float speed_normal;
    float speed_air;
    float speed_counter;
    float speed_airborne;
    float lethal_y_scale;
    float lethal_xz_scale;
};
static_assert(sizeof(RobReactionParams) == 48);

// Display name in upper case; "" for an id outside 0 to 20.
const char* get_chara_upper_name(int32_t chara);
// Three-letter display code; null outside 0 to 20.
const char* get_chara_short_code(int32_t chara);
// Three-letter file code (file, archive and scene names); null outside 0 to 20.
const char* get_chara_file_code(int32_t chara);
// The UI text of the character's name; "" outside 0 to 20.
const char* get_chara_local_name(int32_t chara);
// The first row whose file code equals the text exactly (case matters); 21 when none.
int32_t find_chara_id_by_name(const char* text);
// The chara data row of an id 0 to 20 (the caller passes a valid id).
const RobCharaData* get_chara_data_row(int32_t chara);
// The two shape tables of the fighter's chara data row.
const RobColiShape* get_shape_table_a(const RobImpl* rob);
const RobColiShape* get_shape_table_b(const RobImpl* rob);

// The costume's row of 24 item ids in the character's item table; null when the character has
// no item table or the table has no rows.
const int32_t* item_table(int32_t chara, int32_t costume);

// The left/right counterpart of an attack part number; 0 outside 0 to 63.
int32_t get_mirror_kind(int32_t part);
// The collision spheres an attack part covers; 0 outside 0 to 63.
uint32_t get_shape_mask(int32_t part);
// Reaction parameter record `record` of set `set` (set 7 or more reads set 0, record 14 or
// more reads record 0).
const RobReactionParams* get_reaction_params(int32_t set, int32_t record);

struct RobItemTableInfo;
// The row of a character item table for a costume: costume 12 the last row, other costumes
// their own row when below the last; any other costume logs two lines and gives row 0. Null
// for a missing table or one without rows.
const int32_t* item_table_row(const RobItemTableInfo* table, int32_t costume);
