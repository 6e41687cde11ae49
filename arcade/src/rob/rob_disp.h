// The display part of a fighter: what the fighter core sets on it.
#pragma once

#include <cstdint>
#include <vector>

class RobDetail;

// One step of a tint program: from a colour to a colour over a number of frames.
struct RobTintStep {
    float from[3];
    float to[3];
    float frames;
};

// The colour program of a fighter (only character 20 has one): it runs through its three steps
// while the fighter's stance index is above 0 and back again when it returns to 0.
struct RobTintProgram {
    RobDetail* detail = nullptr;
    const RobTintStep* steps = nullptr;
    uint8_t start = 0;
    uint8_t running = 0;
    int32_t state = -1;
    float current[3] = {-1.0f, -1.0f, -1.0f};  // a negative red means no tint
    float delta[3] = {};
    float target[3] = {};

    void clear();
    void setup(RobDetail* detail);
    // Once per frame, from the derived-state step of the base update.
    void update();
    // One step of the colour toward the target; true when all three components arrived.
    bool advance();
};

class RobDisp {
public:
    uint8_t time_stop = 0;         // stops the display's own time
    int32_t held_hand = 0;         // 0 none, 1 or 2 the hand that holds the item
    int32_t round_start_word = 0;
    uint8_t round_start_byte = 0;
    int32_t shadow_slot = 0;
    int32_t disp_flags = 0;
    int32_t side_word = 0;  // display side: 0 none, 1, 2
    float wet = 0.0f;       // wetness of the clothes, 0 to 1, set every frame by the wet cloth effect
    float disp_vector[3] = {};    // kept in the short-replay record of each frame
    uint16_t vector_counter = 0;  // cleared when the short replay sets the vector
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};  // given to every entry of the fighter
    RobTintProgram tint;
};

// The shadow casters of a look: groups of parts whose merged objects stay under 64 distinct
// bones, in part order, and the eligible parts whose own object alone uses 64 bones or more
// (those cast their shadow in their own draw).
struct RobShadowGroups {
    std::vector<std::vector<int32_t>> groups;
    std::vector<int32_t> own_shadow;
};
// `bones` and `eligible` hold 31 entries, one per display part; part 0 never merges.
RobShadowGroups rob_disp_group_shadow_parts(const std::vector<int32_t>* bones, const bool* eligible);

// The entry flags of a fighter's draw: 0x100 and 0x400 while the stage shows fighters in its
// reflection and refraction; with a shadow slot also 0x1, and 0x4 with bit 0 of the display
// flags.
uint32_t rob_disp_entry_flags(int32_t shadow_slot, uint32_t disp_flags);
// The entry flags of body or item part with its part flags: bit 1 keeps it out of the stage's
// reflection and refraction, bit 0 casts no shadow, bit 2 (or an attachment drawn on its own)
// casts its shadow in its own draw.
uint32_t rob_disp_part_entry_flags(uint32_t part_flags, bool attachment);
// The shadow floor value of a fighter from the heights of bones 0, 131, 137, 73 and 102.
float rob_disp_shadow_floor(const float* heights);

// The colour of a fighter: character 3 blends from the neutral colour toward the drink colour
// with its drink points (40 and more: all the way); every other character the neutral one.
void rob_disp_fighter_color(int32_t chara, int32_t drank_point, float* out);

// The spot light a fighter lights itself with, from the matrix of its bone 13 (row-major) and
// the position of light 0 of the set.
struct RobFighterLight {
    float position[3];
    float direction[3];
    float intensity;  // the alpha of the diffuse colour (1, 1, 1, intensity)
};
RobFighterLight rob_fighter_light(int32_t chara, const float* bone, const float* light0);

// Fighter objects are entered with entry flag 0x100 while the first byte is set and 0x400 while
// the second is (the loaded stage shows fighters in its reflection or refraction).
void rob_disp_set_stage_entry_bytes(uint8_t flag100, uint8_t flag400);
