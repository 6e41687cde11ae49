// The fighters' sound effects as the stage and effect code play them.
#pragma once

#include <cstdint>

constexpr int32_t kRobVoiceLists = 11;
constexpr int32_t kRobSeNameCount = 410;

// The sounds of a character: foot size (0 small, 1 medium, 2 large), the 18 sound-effect
// columns, 11 voice lists with their counts (a list may be absent) and the sound-effect, voice
// and authored-scene cue sheets.
struct RobSoundSet {
    int32_t foot_size_class;
    const char* const* se_cues;
    const char* const* const* voice_lists;
    const uint64_t* voice_counts;
    const char* cue_sheets[3];
};

// The set of a character id: 20 the special set, 0 to 19 its row, any other id row 0.
const RobSoundSet* get_rob_sound_set(int32_t chara);
// The cue names by id: the 410-name table and the 18-name table of the hit sounds; an id
// outside the table reads id 0 (the empty name).
const char* se_name_by_id(int32_t id);
const char* hit_se_name_by_id(int32_t id);
// The voice port of a player: 4 for player 1, 3 for every other.
int32_t rob_voice_port(int32_t player);

// Plays a sound-effect cue on the fighter sound port (2); the request id, 0 when none.
uint32_t play_rob_se(const char* cue_name);
// Plays the fighter sound effect of an id when its name is not empty.
void play_rob_se_by_id(int32_t id);
// Stops the fighters' sound ports.
void stop_rob_sounds();
